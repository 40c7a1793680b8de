/*
 * Cuts one bounding rectangle into panes through a sequence of horizontal and vertical splits,
 * then finds the divider or pane under a point. The splits form a binary tree kept in a flat list,
 * where a split takes its cell from one half of an earlier split or, when its parent id is
 * unknown, from the whole bounds. The bounds have to be set by a reset before the splits are
 * added, and parents before their children, because cells are worked out once, on insertion. Hit
 * testing walks the child links downwards, while the divider queries scan the whole list, since
 * several splits may carry the same divider id.
 */
#include "Settings/MainViewLayout.h"
#include "Platform/DpiScale.h"
#include "Util/Rounding.h"
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace {

int32_t clampToInt32(int64_t value)
{
    // The explicit int64_t argument is needed because the limits are int32_t and std::clamp takes
    // a single type.
    return static_cast<int32_t>(std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

} // namespace

// Plain minimum and maximum with no special case for an empty rectangle: 0,0,0,0 united with
// 100,100,200,200 gives 0,0,200,200.
MainViewLayout::Rect MainViewLayout::Rect::united(const Rect& other) const
{
    return Rect{std::min(left, other.left), std::min(top, other.top), std::max(right, other.right),
                std::max(bottom, other.bottom)};
}

// The hit tolerance is computed once here, and a reset keeps it. Rounding up means a scaled
// distance of 2.5 becomes 3.
MainViewLayout::MainViewLayout(int32_t paneCount)
    : tolerance(static_cast<int32_t>(std::ceil(DpiScale::instance()->scaleX(2.0))))
{
    splits.push_back(rootEntry());
    resetPanes(paneCount);
}

MainViewLayout::Split MainViewLayout::rootEntry()
{
    // The whole bounds; never hit-tested. Its fields are the defaults of
    // Split: no panes, horizontal, no divider, no parent, no children.
    return Split();
}

void MainViewLayout::resetPanes(int32_t paneCount)
{
    // Clearing first gives every pane fresh default values; resize alone would keep the rectangles
    // of the panes that remain.
    panes.clear();
    panes.resize(static_cast<size_t>(std::max<int32_t>(paneCount, 0)));
}

void MainViewLayout::reset(const QRect& newBounds, int32_t paneCount)
{
    splits.clear();
    // Index 0 stays occupied by the root entry, so real splits start at 1. The hit test starts
    // there, and the divider queries treat index 0 as no split.
    splits.push_back(rootEntry());
    bounds = Rect::fromQRect(newBounds);
    // The stored indices refer to the list just cleared, so they must go with it.
    splitIndexById.clear();
    resetPanes(paneCount);
}

int32_t MainViewLayout::findSplitIndex(int32_t id) const
{
    // When an id is used again the map holds its newest split, so lookups no longer reach the
    // older one.
    auto it = splitIndexById.find(id);
    return it == splitIndexById.end() ? -1 : it->second;
}

// Gives the half of the parent that is to be cut. An unknown parent yields the whole bounds and
// sets parentIndex to -1, so no child link is made later.
MainViewLayout::Rect MainViewLayout::cellFor(int32_t parentId, bool secondHalf, int32_t& parentIndex) const
{
    parentIndex = findSplitIndex(parentId);
    if (parentIndex < 0 || parentIndex >= static_cast<int32_t>(splits.size())) {
        parentIndex = -1;
        return bounds;
    }
    const Split& parent = splits[static_cast<size_t>(parentIndex)];
    return secondHalf ? parent.secondRect : parent.firstRect;
}

void MainViewLayout::splitPane(int32_t id, bool vertical, int32_t size, int32_t dividerId, int32_t parentId,
                               bool secondHalf, int32_t firstPane, int32_t secondPane, int32_t dividerKind)
{
    const int32_t n = static_cast<int32_t>(splits.size());
    // The parent is looked up before this split is recorded, so a split that
    // names its own id as parent cuts the earlier split of that id (and never
    // itself, which does not exist yet).
    int32_t parentIndex = -1;
    const Rect cell = cellFor(parentId, secondHalf, parentIndex);
    splitIndexById[id] = n;

    Split split;
    split.id = id;
    split.firstPane = firstPane;
    split.secondPane = secondPane;
    split.horizontal = !vertical;
    split.offset = 0;
    split.dividerId = dividerId;
    split.dividerKind = dividerKind;
    split.parent = parentIndex;
    split.firstRect = cell;
    split.secondRect = cell;

    // The two halves share the line at position.
    bool reachedFarEdge;
    if (vertical) {
        // A size of zero or more is measured from the near edge, a negative one from the far edge.
        // In a cell from 0 to 800, 200 cuts at 200, -200 cuts at 600, and 1000 stops at 800. The
        // 64-bit sum cannot overflow before it is limited.
        const int64_t position = size >= 0 ? std::min<int64_t>(cell.right, int64_t(cell.left) + size)
                                           : std::max<int64_t>(cell.left, int64_t(cell.right) + size);
        split.position = clampToInt32(position);
        split.firstRect.right = split.position;
        split.secondRect.left = split.position;
        reachedFarEdge = split.position == cell.right;
    } else {
        const int64_t position = size >= 0 ? std::min<int64_t>(cell.bottom, int64_t(cell.top) + size)
                                           : std::max<int64_t>(cell.top, int64_t(cell.bottom) + size);
        split.position = clampToInt32(position);
        split.firstRect.bottom = split.position;
        split.secondRect.top = split.position;
        reachedFarEdge = split.position == cell.bottom;
    }

    // A cut that leaves one half empty has no divider.
    if (size == 0) {
        // The other half already covers the whole cell here, and the emptied half becomes all
        // zeros, which is also what its pane receives below.
        split.firstRect = Rect();
        split.dividerId = -1;
    } else if (reachedFarEdge) {
        split.secondRect = Rect();
        split.dividerId = -1;
    }

    // The link lets the hit test descend into this split. A later split of the same half replaces
    // it.
    if (parentIndex >= 0 && parentIndex < n) {
        Split& parent = splits[static_cast<size_t>(parentIndex)];
        if (secondHalf)
            parent.secondChild = n;
        else
            parent.firstChild = n;
    }

    // Pane numbers beyond the pane count name no pane.
    const int32_t paneCount = getPaneCount();
    if (firstPane >= 0 && firstPane < paneCount)
        panes[static_cast<size_t>(firstPane)].rect = split.firstRect;
    if (secondPane >= 0 && secondPane < paneCount)
        panes[static_cast<size_t>(secondPane)].rect = split.secondRect;

    // Must stay the only append after n was taken, because the id map and the parent's link
    // already hold n as this split's index.
    splits.push_back(split);
}

void MainViewLayout::splitPaneByFraction(int32_t id, bool vertical, double fraction, int32_t dividerId,
                                         int32_t parentId, bool secondHalf, int32_t firstPane,
                                         int32_t secondPane, int32_t dividerKind)
{
    int32_t parentIndex = -1;
    const Rect cell = cellFor(parentId, secondHalf, parentIndex);
    // Subtracting as doubles avoids int32 overflow for a very wide cell.
    const double extent = vertical ? double(cell.right) - cell.left : double(cell.bottom) - cell.top;
    const double scaled = extent * fraction;
    int32_t size = 0;
    // An infinite or NaN product leaves the size at 0, which makes a split with an empty first
    // half and no divider. Otherwise 0.25 of 800 gives 200, and -0.25 gives -200, measured from
    // the far edge.
    if (std::isfinite(scaled)) {
        // Kept to the int32 range before rounding; the cut is clamped to the
        // cell anyway.
        const double limited = std::clamp(scaled, -2147483648.0, 2147483647.0);
        size = clampToInt32(roundHalfUp(limited));
    }
    splitPane(id, vertical, size, dividerId, parentId, secondHalf, firstPane, secondPane, dividerKind);
}

// Returns the divider id with paneIndex at -1, or -1 with the pane under the point, if there is
// one. Dividers are tested from the top of the tree down, so an outer divider wins over one nested
// inside it.
int32_t MainViewLayout::findDividerAt(int32_t x, int32_t y, int32_t& paneIndex) const
{
    paneIndex = -1;
    if (!bounds.contains(x, y))
        return -1;

    const int32_t count = static_cast<int32_t>(splits.size());
    if (count <= 1)
        return -1;

    int32_t index = 1;
    int32_t last = 1;
    while (index < count) {
        const Split& split = splits[static_cast<size_t>(index)];
        last = index;
        if (split.dividerId >= 0) {
            bool hit = false;
            switch (split.dividerKind) {
            case CutLine:
                // The tolerance counts on both sides, inclusive: with 3, a line at 200 is hit from
                // 197 to 203.
                if (split.horizontal)
                    hit = std::llabs(int64_t(y) - (int64_t(split.position) + split.offset)) <= tolerance;
                else
                    hit = std::llabs(int64_t(x) - split.position) <= tolerance;
                break;
            case FirstHalf:
                hit = split.firstRect.contains(x, y);
                break;
            case SecondHalf:
                hit = split.secondRect.contains(x, y);
                break;
            default:
                break;
            }
            if (hit)
                return split.dividerId;
        }
        const int32_t coordinate = split.horizontal ? y : x;
        // A point exactly on the cut goes to the second half.
        const int32_t next = coordinate < split.position ? split.firstChild : split.secondChild;
        // Children are always later splits, so the walk ends.
        if (next <= index)
            break;
        index = next;
    }

    // The walk ended at this split, so its halves are the finest division known at the point.
    const Split& split = splits[static_cast<size_t>(last)];
    if (split.firstRect.contains(x, y))
        paneIndex = split.firstPane;
    else if (split.secondRect.contains(x, y))
        paneIndex = split.secondPane;
    return -1;
}

// Unites the cells of all splits carrying the divider. Both output arguments are left untouched
// when the result is false.
bool MainViewLayout::getDividerExtent(int32_t dividerId, int32_t paneId, QRect& area, bool& horizontal) const
{
    // A split without a divider carries none, whatever id it was given.
    if (dividerId < 0)
        return false;

    int carriers = 0;
    Rect extent;
    for (const Split& split : splits) {
        if (split.dividerId != dividerId)
            continue;
        Rect cell = split.firstRect.united(split.secondRect);
        // A divider that fills a half can move within the parent's cell too, so that cell is
        // added; the root entry is excluded.
        if ((split.dividerKind == FirstHalf || split.dividerKind == SecondHalf) && split.parent >= 1
            && split.parent < static_cast<int32_t>(splits.size())) {
            const Split& parent = splits[static_cast<size_t>(split.parent)];
            cell = cell.united(parent.firstRect.united(parent.secondRect));
        }
        if (carriers == 0) {
            extent = cell;
            horizontal = split.horizontal;
        } else {
            extent = extent.united(cell);
        }
        ++carriers;
    }
    if (carriers == 0)
        return false;

    if (carriers > 1) {
        // Despite its name, paneId is looked up as a split id. That split narrows the extent
        // across the divider only, and only if it is cut in the same direction.
        const int32_t index = findSplitIndex(paneId);
        if (index > 0 && index < static_cast<int32_t>(splits.size())) {
            const Split& limit = splits[static_cast<size_t>(index)];
            if (limit.horizontal == horizontal) {
                if (horizontal) {
                    extent.top = limit.firstRect.top;
                    extent.bottom = limit.secondRect.bottom;
                } else {
                    extent.left = limit.firstRect.left;
                    extent.right = limit.secondRect.right;
                }
            }
        }
    }
    area = extent.toQRect();
    return true;
}

// Gives the pane the united area of the halves this divider fills, grown on both sides and cut to
// the bounds. Line dividers fill no half and add nothing.
void MainViewLayout::setPaneToDividerArea(int32_t dividerId, int32_t paneIndex, int32_t growX, int32_t growY)
{
    if (paneIndex < 0 || paneIndex >= getPaneCount())
        return;

    bool found = false;
    Rect area;
    if (dividerId >= 0) {
        for (const Split& split : splits) {
            if (split.dividerId != dividerId)
                continue;
            const Rect* half = nullptr;
            if (split.dividerKind == FirstHalf)
                half = &split.firstRect;
            else if (split.dividerKind == SecondHalf)
                half = &split.secondRect;
            // Empty halves are skipped because their zeros would stretch the union to the origin.
            if (!half || int64_t(half->right) - half->left < 1 || int64_t(half->bottom) - half->top < 1)
                continue;
            area = found ? area.united(*half) : *half;
            found = true;
        }
    }

    Rect result; // all zeros: no area
    if (found) {
        int64_t left = area.left, top = area.top, right = area.right, bottom = area.bottom;
        if (growY > 0) {
            top -= growY;
            bottom += growY;
        }
        if (growX > 0) {
            left -= growX;
            right += growX;
        }
        // With bounds ending at 800, an area from 790 to 800 grown by 5 becomes 785 to 800. An
        // area wholly outside ends up with its edges crossed and yields all zeros.
        left = std::max<int64_t>(left, bounds.left);
        top = std::max<int64_t>(top, bounds.top);
        right = std::min<int64_t>(right, bounds.right);
        bottom = std::min<int64_t>(bottom, bounds.bottom);
        if (left <= right && top <= bottom)
            result = Rect{int32_t(left), int32_t(top), int32_t(right), int32_t(bottom)};
    }
    // Written even when no area was found, so the pane's earlier rectangle is not kept.
    panes[static_cast<size_t>(paneIndex)].rect = result;
}

MainViewLayout::Pane& MainViewLayout::getPane(int32_t index)
{
    // A negative index turns into a huge size_t, so at() throws std::out_of_range for it as for
    // one past the end.
    return panes.at(static_cast<size_t>(index));
}

const MainViewLayout::Pane& MainViewLayout::getPane(int32_t index) const
{
    return panes.at(static_cast<size_t>(index));
}
