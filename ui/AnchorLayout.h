#pragma once

#include <QLayout>
#include <QRect>

#include <memory>
#include <vector>

// Qt has no anchors, so the layout files record them as data: a container's dynamic
// property "designSize" is the size its children were laid out for, and each child's
// dynamic property "anchors" names the sides it keeps its distance to ("left,top,right,
// bottom", any of them; a child without the property keeps left and top). This layout
// moves and stretches the children as their container's size departs from the design.
class AnchorLayout : public QLayout
{
    Q_OBJECT
public:
    enum Side { Left = 1, Top = 2, Right = 4, Bottom = 8 };

    // Takes every child widget of container as it stands now.
    explicit AnchorLayout(QWidget* container);
    ~AnchorLayout() override;

    // Lays out every widget under root (root too) that has a design size.
    static void Install(QWidget* root);

    static int ParseAnchors(const QString& text);

    QSize sizeHint() const override { return designSize_; }
    QSize minimumSize() const override { return {0, 0}; }
    void setGeometry(const QRect& rect) override;
    void addItem(QLayoutItem* item) override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    int count() const override { return int(items_.size()); }

private:
    struct Anchored
    {
        std::unique_ptr<QLayoutItem> item;
        QRect design;
        int anchors;
    };
    QSize designSize_;
    std::vector<Anchored> items_;
};
