#pragma once
#include <QWidget>
#include <vector>

// Walks of whole widget trees, depth first, for dialogs that lay
// themselves out once and then keep their size.

// Fixes the widget and every widget below it at its current size, except
// the widgets in exclusions and everything below them. exclusions may be
// null; otherwise it must be sorted by pointer value (std::less).
void fixWidgetSizes(QWidget* widget, const std::vector<QWidget*>* exclusions);

// Re-runs every layout of the tree, the innermost first: the children's
// layouts, then the widget's own nested layouts, then its layout.
void relayoutWidgetTree(QWidget* widget);
