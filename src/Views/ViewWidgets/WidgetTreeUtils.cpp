/*
 * Freezes the current sizes of a widget tree, or re-runs its layouts, by recursion through the
 * child widgets.
 */
#include "ViewWidgets/WidgetTreeUtils.h"
#include <QLayout>
#include <algorithm>
#include <functional>

namespace {
bool isExcluded(QWidget* widget, const std::vector<QWidget*>* exclusions)
{
    // std::less gives a total order even for unrelated pointers, which the built-in comparison
    // does not promise.
    return exclusions && std::binary_search(exclusions->begin(), exclusions->end(), widget, std::less<QWidget*>());
}

void relayout(QLayout* layout)
{
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem* item = layout->itemAt(i);
        // A nested layout runs before the one that holds it, so the outer one works with fresh
        // size hints.
        if (QLayout* inner = item->layout())
            relayout(inner);
        else
            item->invalidate();
    }
    layout->invalidate();
    layout->activate();
}
} // namespace

void fixWidgetSizes(QWidget* widget, const std::vector<QWidget*>* exclusions)
{
    widget->setFixedSize(widget->size());
    // A copy: fixing a size may make a layout add or drop children.
    const QObjectList children = widget->children();
    for (QObject* child : children) {
        QWidget* childWidget = qobject_cast<QWidget*>(child);
        // Children alone are tested, so the widget passed in at the top is fixed even when it is
        // listed.
        if (childWidget && !isExcluded(childWidget, exclusions))
            fixWidgetSizes(childWidget, exclusions);
    }
}

void relayoutWidgetTree(QWidget* widget)
{
    for (QObject* child : widget->children())
        if (QWidget* childWidget = qobject_cast<QWidget*>(child))
            relayoutWidgetTree(childWidget);
    if (QLayout* layout = widget->layout())
        relayout(layout);
}
