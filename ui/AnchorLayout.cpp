/*
 * Lays out a container's direct children from where they stood when the layout was built. Each
 * child's rectangle at that moment and its parsed anchor sides are kept, and setGeometry places
 * each child, one axis at a time, from how far the container's size departs from designSize_.
 * Install creates one layout per widget that carries a design size and has no layout yet. The
 * children must already stand at their design positions then, since addItem takes each one's
 * current geometry as its design.
 */
#include "ui/AnchorLayout.h"

#include "ui/HandlerGuard.h"

#include <QWidget>

#include <algorithm>

namespace {
const char* const DesignSizeProperty = "designSize";
const char* const AnchorsProperty = "anchors";

struct Span
{
    int pos;
    int length;
};

// One axis: anchored at both ends a control stretches, at the far end only it moves,
// at neither it keeps its centre where it was relative to the middle.
Span Place(Span design, int growth, bool nearSide, bool farSide)
{
    // Both sides: the far edge follows the growth, and a shrink past the design length is held at
    // 0 rather than going negative, e.g. length 40 with growth -60 gives 0.
    if (nearSide && farSide)
        return {design.pos, std::max(0, design.length + growth)};
    if (farSide)
        return {design.pos + growth, design.length};
    if (nearSide)
        return design;
    // Neither side: half the growth shifts it, so the centre keeps its place relative to the
    // middle; integer division rounds toward zero, e.g. growth 7 moves it 3 and growth -7 moves it
    // -3.
    return {design.pos + growth / 2, design.length};
}
} // namespace

AnchorLayout::AnchorLayout(QWidget* container)
    : QLayout(container), designSize_(container->property(DesignSizeProperty).toSize())
{
    setContentsMargins(0, 0, 0, 0);
    // Only direct children that are not windows of their own; each addWidget reaches addItem,
    // which records the child's geometry at this moment as its design rectangle.
    for (QWidget* child : container->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (!child->isWindow())
            addWidget(child);
}

AnchorLayout::~AnchorLayout() = default;

void AnchorLayout::Install(QWidget* root)
{
    QList<QWidget*> widgets = root->findChildren<QWidget*>();
    widgets.prepend(root);
    for (QWidget* widget : widgets)
        if (widget->property(DesignSizeProperty).isValid() && !widget->layout())
            new AnchorLayout(widget);
}

int AnchorLayout::ParseAnchors(const QString& text)
{
    int anchors = 0;
    // Unknown words are ignored and repeats change nothing. An empty or unrecognised text gives 0,
    // so the child keeps no side and is centred on both axes, unlike a child without the property,
    // which gets Left | Top.
    for (QStringView side : QStringView(text).split(u',', Qt::SkipEmptyParts)) {
        side = side.trimmed();
        if (side == u"left")
            anchors |= Left;
        else if (side == u"top")
            anchors |= Top;
        else if (side == u"right")
            anchors |= Right;
        else if (side == u"bottom")
            anchors |= Bottom;
    }
    return anchors;
}

void AnchorLayout::addItem(QLayoutItem* item)
{
    QWidget* widget = item->widget();
    const QVariant anchors = widget ? widget->property(AnchorsProperty) : QVariant();
    items_.push_back({std::unique_ptr<QLayoutItem>(item), widget ? widget->geometry() : QRect(),
                      anchors.isValid() ? ParseAnchors(anchors.toString()) : Left | Top});
    invalidate();
}

QLayoutItem* AnchorLayout::itemAt(int index) const
{
    return index >= 0 && index < count() ? items_[size_t(index)].item.get() : nullptr;
}

QLayoutItem* AnchorLayout::takeAt(int index)
{
    if (index < 0 || index >= count())
        return nullptr;
    // Release before erase: ownership passes to the caller, and the unique_ptr would otherwise
    // delete the item being returned.
    QLayoutItem* item = items_[size_t(index)].item.release();
    items_.erase(items_.begin() + index);
    return item;
}

void AnchorLayout::setGeometry(const QRect& rect)
{
    QLayout::setGeometry(rect);
    Guarded([&] {
        // Growth may be negative, e.g. designed 400x300 and given 500x280 gives (100, -20), so a
        // child anchored right only moves 100 to the right.
        const QSize growth = rect.size() - designSize_;
        for (const Anchored& a : items_) {
            QWidget* widget = a.item->widget();
            if (!widget)
                continue;
            // Straight to the widget: the controls' size hints must not bend the design.
            const Span x = Place({a.design.x(), a.design.width()}, growth.width(), a.anchors & Left,
                                 a.anchors & Right);
            const Span y = Place({a.design.y(), a.design.height()}, growth.height(),
                                 a.anchors & Top, a.anchors & Bottom);
            // Positions are relative to rect's origin, which is added back here.
            widget->setGeometry(rect.x() + x.pos, rect.y() + y.pos, x.length, y.length);
        }
    });
}
