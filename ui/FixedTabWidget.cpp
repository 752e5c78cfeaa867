/*
 * Gives every tab a fixed height and at least a fixed width through a private QTabBar subclass
 * that holds the size. The constructor installs that bar, and tabSize and setTabSize cast to it.
 */
#include "ui/FixedTabWidget.h"

#include <QTabBar>

#include <algorithm>

namespace {
class FixedTabBar : public QTabBar
{
public:
    QSize size;

protected:
    QSize tabSizeHint(int index) const override
    {
        // Text wider than the set width keeps its own width; the height is always the set one.
        return {std::max(size.width(), QTabBar::tabSizeHint(index).width()), size.height()};
    }
    QSize minimumTabSizeHint(int index) const override { return tabSizeHint(index); }
};
} // namespace

FixedTabWidget::FixedTabWidget(QWidget* parent) : QTabWidget(parent)
{
    setTabBar(new FixedTabBar);
}

QSize FixedTabWidget::tabSize() const
{
    return static_cast<const FixedTabBar*>(tabBar())->size;
}

void FixedTabWidget::setTabSize(const QSize& size)
{
    static_cast<FixedTabBar*>(tabBar())->size = size;
    // Without this the bar keeps its old size until something else asks for a new layout.
    tabBar()->updateGeometry();
}
