#pragma once
// The point a test presses to grab one of the document view's dividers,
// for the view's own tests and the main window's.
#include "Settings/MainViewLayout.h"
#include <QPoint>

namespace DividerTestSupport {

// Where a press hits the divider: the middle of its strip, or of its cut
// line; (-1, -1) when the grid carries no such divider.
inline QPoint pointOnDivider(const MainViewLayout& grid, int code)
{
    const auto middle = [](const MainViewLayout::Rect& r) {
        return QPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    };
    for (const MainViewLayout::Split& split : grid.getSplits()) {
        if (split.dividerId != code)
            continue;
        QPoint at;
        switch (split.dividerKind) {
        case MainViewLayout::FirstHalf: at = middle(split.firstRect); break;
        case MainViewLayout::SecondHalf: at = middle(split.secondRect); break;
        default: {
            const QPoint cell = middle(split.firstRect.united(split.secondRect));
            at = split.horizontal ? QPoint(cell.x(), split.position) : QPoint(split.position, cell.y());
            break;
        }
        }
        int pane = -1;
        if (grid.findDividerAt(at.x(), at.y(), pane) == code)
            return at;
    }
    return QPoint(-1, -1);
}

} // namespace DividerTestSupport
