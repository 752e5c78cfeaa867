/*
 * Paints the check box as a rounded track with a base-coloured knob. The track is the highlight
 * colour when checked, and the mid colour when unchecked or disabled. The style's focus frame is
 * drawn on top when the switch has focus.
 */
#include "ui/OnOffSwitch.h"

#include "ui/HandlerGuard.h"

#include <QPainter>
#include <QStyleOptionButton>

OnOffSwitch::OnOffSwitch(QWidget* parent) : QCheckBox(parent)
{
    setCheckable(true);
    // With a fixed policy, layouts keep the switch at its sizeHint of 78 by 27.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void OnOffSwitch::paintEvent(QPaintEvent*)
{
    Guarded([this] {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QPalette& pal = palette();
        const bool on = isChecked();

        // The track fills the widget's height less a small margin; the knob is a circle
        // inside it.
        const QRectF track = QRectF(rect()).adjusted(2, 2, -2, -2);
        // A radius of half the height makes the ends semicircles; at 27 high the track is 23 high.
        const qreal radius = track.height() / 2;
        QColor trackColor = on ? pal.color(QPalette::Highlight) : pal.color(QPalette::Mid);
        if (!isEnabled())
            trackColor = pal.color(QPalette::Disabled, QPalette::Mid);
        painter.setPen(Qt::NoPen);
        painter.setBrush(trackColor);
        painter.drawRoundedRect(track, radius, radius);

        const qreal inset = 3;
        // At the default size the knob is 23 − 6 = 17 across, with its left edge at 5 when off and
        // at 76 − 3 − 17 = 56 when on.
        const qreal knob = track.height() - 2 * inset;
        const qreal left = on ? track.right() - inset - knob : track.left() + inset;
        painter.setBrush(pal.color(QPalette::Base));
        painter.drawEllipse(QRectF(left, track.top() + inset, knob, knob));

        if (hasFocus()) {
            QStyleOptionFocusRect focus;
            focus.initFrom(this);
            focus.rect = rect();
            style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &painter, this);
        }
    });
}
