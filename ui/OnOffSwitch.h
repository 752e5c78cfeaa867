#pragma once

#include <QCheckBox>

// An on/off switch: a check box for the keyboard and for screen readers, drawn as a
// track with a knob that sits right when on. The whole widget is its hit area; it has no
// text of its own.
class OnOffSwitch : public QCheckBox
{
    Q_OBJECT
public:
    explicit OnOffSwitch(QWidget* parent = nullptr);

    QSize sizeHint() const override { return {78, 27}; }
    QSize minimumSizeHint() const override { return {40, 20}; }

protected:
    bool hitButton(const QPoint& pos) const override { return rect().contains(pos); }
    void paintEvent(QPaintEvent* event) override;
};
