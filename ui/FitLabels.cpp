/*
 * Squeezes the font of each label whose text is wider than its room, measuring after each step,
 * down to a floor.
 */
#include "ui/FitLabels.h"

#include <QFontMetrics>
#include <QLabel>

#include <algorithm>

namespace {
// Narrower than this reads badly; such a label is left cut off.
constexpr int NarrowestStretch = 75;

int TextWidth(const QFont& font, const QString& text)
{
    return QFontMetrics(font).horizontalAdvance(text);
}
} // namespace

void FitLabels(QWidget& window)
{
    for (QLabel* label : window.findChildren<QLabel*>()) {
        // Polished first, so the font and margins are the ones the style sets.
        label->ensurePolished();
        const int room =
            label->contentsRect().width() - 2 * label->margin() - std::max(0, label->indent());
        QFont font = label->font();
        const int needed = TextWidth(font, label->text());
        if (label->text().isEmpty() || needed <= room)
            continue;
        // First guess in proportion, e.g. room 90 and needed 120 give 75. Then the stretch drops
        // one percent at a time until the text fits or the floor is reached.
        int stretch = std::max(NarrowestStretch, 100 * room / needed);
        font.setStretch(stretch);
        while (stretch > NarrowestStretch && TextWidth(font, label->text()) > room)
            font.setStretch(--stretch);
        label->setFont(font);
    }
}
