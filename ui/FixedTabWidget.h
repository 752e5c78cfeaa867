#pragma once

#include <QTabWidget>

// A tab control whose tab headers have the height the layout gives, whatever the style and
// the font, so that the tabs' contents have exactly the designed size. A header is as wide
// as the layout says, or wider where the style needs more room for its text.
class FixedTabWidget : public QTabWidget
{
    Q_OBJECT
    Q_PROPERTY(QSize tabSize READ tabSize WRITE setTabSize)
public:
    explicit FixedTabWidget(QWidget* parent = nullptr);

    QSize tabSize() const;
    void setTabSize(const QSize& size);
};
