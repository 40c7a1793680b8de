/*
 * Turns two ordered lists of session ids into pane rectangles and hands these to the sessions
 * through setWindowPlacement. Some changes call layout() at once; others only clear the remembered
 * area, so nothing moves until the next setGeometry. normalizeStacks ends the larger
 * rearrangements and keeps the rule that tiling needs windows in both stacks, and that without
 * tiling the windows sit in stack 0. The stacks can be refilled from the session manager, the tab
 * bars or a stored window layout, and saved to the last of these.
 */
#include "Sessions/PaneStackLayout.h"
#include "Options/WindowLayout.h"
#include "Sessions/FileSession.h"
#include "Sessions/FileSessionManagerBase.h"
#include "Ui/MainView.h"
#include <QColor>
#include <QPalette>
#include <algorithm>
#include <utility>

namespace {

// Red in the low byte, then green, then blue.
uint32_t packColor(const QColor& color)
{
    // Red 0x12, green 0x34 and blue 0x56 give 0x563412; the top byte stays 0, so alpha is dropped.
    return static_cast<uint32_t>(color.red()) | (static_cast<uint32_t>(color.green()) << 8)
           | (static_cast<uint32_t>(color.blue()) << 16);
}

// A stored position that lies outside the stack means its start.
int32_t validPosition(int32_t position, size_t size)
{
    // With three windows, position 2 is kept while 3 and -1 become 0. An empty stack also gives 0,
    // so callers still need currentId() to learn that there is no window.
    return position >= 0 && static_cast<size_t>(position) < size ? position : 0;
}

} // namespace

// ---------------------------------------------------------------- Stack

void PaneStackLayout::Stack::addOrSelect(int32_t id)
{
    const int32_t position = indexOf(id);
    if (position >= 0) {
        current = position;
        return;
    }
    ids.push_back(id);
    current = static_cast<int32_t>(ids.size()) - 1;
}

void PaneStackLayout::Stack::remove(int32_t id)
{
    // current may now name a different id or lie past the end. showTwoSessions copes by calling
    // addOrSelect on the same stack afterwards, which sets it again.
    ids.erase(std::remove(ids.begin(), ids.end(), id), ids.end());
}

int32_t PaneStackLayout::Stack::currentId() const
{
    // An emptied stack can have current at -1 (see removeClosedWindows), so both bounds are tested
    // before indexing.
    if (current < 0 || static_cast<size_t>(current) >= ids.size()) return -1;
    return ids[static_cast<size_t>(current)];
}

int32_t PaneStackLayout::Stack::indexOf(int32_t id) const
{
    auto it = std::find(ids.begin(), ids.end(), id);
    return it == ids.end() ? -1 : static_cast<int32_t>(it - ids.begin());
}

// ---------------------------------------------------------------- PaneStackLayout

PaneStackLayout::PaneStackLayout(FileSessionManagerBase* windowSource)
    : windowSource(windowSource), stacks(stackCount)
{
    // The colours are read once, here; a palette change later does not reach the divider.
    const QPalette palette;
    dividerColors[0] = packColor(palette.color(QPalette::Dark));
    dividerColors[1] = packColor(palette.color(QPalette::Window));
    dividerColors[2] = dividerColors[0];
}

void PaneStackLayout::addWindow(int32_t id)
{
    stacks[static_cast<size_t>(currentStack)].addOrSelect(id);
    // The area itself has not changed, so without this the next setGeometry would return early and
    // the new window would get no placement.
    invalidateGeometry();
}

bool PaneStackLayout::setGeometry(const QRect& rect)
{
    // The remembered area doubles as the "already laid out" mark, which is why invalidateGeometry
    // only has to reset it.
    if (rect == area) return false;
    area = rect;
    layout();
    return true;
}

void PaneStackLayout::invalidateGeometry()
{
    area = QRect();
}

int32_t PaneStackLayout::sharedScaleExtent() const
{
    // Without a session to measure, the extent is 0 and the panes are divided as if there were no
    // scale. The first session stands for all of them.
    if (windowSource == nullptr || windowSource->getFileSessionCount() < 1) return 0;
    const FileSessionHandle* first = windowSource->getFileSession(0);
    if (first == nullptr) return 0;
    const MainView* view = first->getMainView();
    return view ? view->getScalePartsExtent(tilingMode == SideBySide) : 0;
}

void PaneStackLayout::placeWindows(const Stack& stack, const QRect& pane, bool showScale, int32_t position) const
{
    if (windowSource == nullptr) return;
    for (size_t i = 0; i < stack.ids.size(); ++i) {
        FileSessionHandle* session = windowSource->findFileSession(stack.ids[i]);
        if (session == nullptr) continue;
        // Windows that are not current get the same rectangle, with only the second argument
        // false. The position is 0 for untiled and side-by-side panes, 1 for the top pane and 2
        // for the lower one.
        session->setWindowPlacement(pane, static_cast<int32_t>(i) == stack.current, showScale, position);
    }
}

void PaneStackLayout::sideBySideWidths(int32_t totalWidth, int32_t widths[stackCount]) const
{
    const int32_t n = stackCount;
    const int32_t s = shareScaleSideBySide ? sharedScaleExtent() : 0;
    const int32_t total = totalWidth - gap * (n - 1);
    // The scale extent comes off before the division, so that the drawing parts of the panes come
    // out equal. A total width of 1010 with a gap of 10 and a shared scale of 60 gives w = 470,
    // hence widths of 530 and 470.
    const int32_t w = (total - s) / n;
    int32_t left = total;
    for (int32_t i = 0; i < n; ++i) {
        int32_t width;
        // The last pane takes what is left, including the pixel lost by the division: a width of
        // 1011 without sharing gives 500 and 501.
        if (i == n - 1)
            width = left;
        else
            width = w + ((i == 0 || !shareScaleSideBySide) ? s : 0);
        widths[i] = width;
        left -= width;
    }
}

void PaneStackLayout::layout()
{
    const int32_t n = stackCount;
    if (tilingMode == NotTiled) {
        for (Stack& stack : stacks) {
            stack.rect = area;
            placeWindows(stack, area, true, 0);
        }
    } else if (tilingMode == Stacked) {
        // When the scale is not shared, s is 0 and both panes simply get h; the second argument of
        // placeWindows then lets each show its own scale.
        const int32_t s = shareScaleStacked ? sharedScaleExtent() : 0;
        const int32_t h = (area.height() - gap * (n - 1) - s) / n;
        int32_t y = 0;
        // The last stack is the top pane.
        for (int32_t i = n - 1; i >= 0; --i) {
            Stack& stack = stacks[static_cast<size_t>(i)];
            const bool top = i == n - 1;
            // The top pane goes without the scale and the lower one gets its extent on top. A
            // height of 610, a gap of 10 and a scale of 40 give h = 280: the top pane is 280 high,
            // and the lower one starts at 290 with 320.
            const int32_t height = (top && shareScaleStacked) ? h : h + s;
            stack.rect = QRect(0, y, area.width(), height);
            placeWindows(stack, stack.rect, !(top && shareScaleStacked), top ? 1 : 2);
            y += height + gap;
        }
        // QRect::bottom() is the last row inside the pane, so one more is the first row of the
        // gap. After a top pane of 280 rows with a gap of 10, the lines lie on rows 280 and 289
        // and the inner part covers 281 to 288.
        const QRect divider(0, stacks[static_cast<size_t>(n - 1)].rect.bottom() + 1, area.width(), gap);
        dividerLine1 = QRect(divider.left(), divider.top(), divider.width(), 1);
        dividerLine2 = QRect(divider.left(), divider.bottom(), divider.width(), 1);
        dividerInner = QRect(divider.left(), divider.top() + 1, divider.width(), gap - 2);
    } else if (tilingMode == SideBySide) {
        int32_t widths[stackCount];
        sideBySideWidths(area.width(), widths);
        int32_t x = 0;
        for (int32_t i = 0; i < n; ++i) {
            Stack& stack = stacks[static_cast<size_t>(i)];
            stack.rect = QRect(x, 0, widths[i], area.height());
            placeWindows(stack, stack.rect, i == 0 || !shareScaleSideBySide, 0);
            x += widths[i] + gap;
        }
        // right() is likewise the last column inside the pane, so the divider starts one column
        // further on.
        const QRect divider(stacks[0].rect.right() + 1, 0, gap, area.height());
        dividerLine1 = QRect(divider.left(), divider.top(), 1, divider.height());
        dividerLine2 = QRect(divider.right(), divider.top(), 1, divider.height());
        dividerInner = QRect(divider.left() + 1, divider.top(), gap - 2, divider.height());
    }
}

bool PaneStackLayout::setTilingMode(int32_t mode)
{
    if (mode == tilingMode) return false;
    // The windows are not placed here; the new mode shows only after the next setGeometry or
    // layout() call.
    invalidateGeometry();
    // Changing between stacked and side by side is neither a split nor a merge: both stacks keep
    // their windows and only the mode changes.
    const bool split = tilingMode == NotTiled && (mode == Stacked || mode == SideBySide);
    const bool merge = (tilingMode == Stacked || tilingMode == SideBySide) && mode == NotTiled;
    tilingMode = mode;

    if (split) {
        Stack& first = stacks[0];
        if (first.current >= 0 && static_cast<size_t>(first.current) < first.ids.size()) {
            const int32_t id = first.ids[static_cast<size_t>(first.current)];
            first.ids.erase(first.ids.begin() + first.current);
            // The window before the moved one becomes current. Ids 7, 8, 9 with 8 current leave 7,
            // 9 with 7 current, and 8 goes to the second stack.
            first.current = first.current >= 1 ? first.current - 1 : 0;
            stacks[1].addOrSelect(id);
        }
        currentStack = 1;
    } else if (merge) {
        // The id has to be read before the stacks are joined, because afterwards the old stack is
        // empty and positions have shifted.
        const int32_t noted = stacks[static_cast<size_t>(currentStack)].currentId();
        Stack& first = stacks[0];
        for (size_t i = 1; i < stacks.size(); ++i) {
            first.ids.insert(first.ids.end(), stacks[i].ids.begin(), stacks[i].ids.end());
            stacks[i].ids.clear();
            stacks[i].current = 0;
        }
        currentStack = 0;
        first.current = std::max(first.indexOf(noted), 0);
    }
    // Splitting a single window leaves the first stack empty; this call turns tiling off again and
    // moves the window back. The method still returns true then.
    normalizeStacks();
    return true;
}

int32_t PaneStackLayout::stacksWithWindows() const
{
    return static_cast<int32_t>(
        std::count_if(stacks.begin(), stacks.end(), [](const Stack& stack) { return !stack.ids.empty(); }));
}

void PaneStackLayout::normalizeStacks()
{
    if (stacksWithWindows() >= 2) return;
    tilingMode = NotTiled;
    currentStack = 0;
    // The whole Stack is swapped, so the current position travels with its ids. If both stacks are
    // empty there is nothing to move.
    if (stacks[0].ids.empty() && !stacks[1].ids.empty()) std::swap(stacks[0], stacks[1]);
}

bool PaneStackLayout::activatePane(int32_t id)
{
    for (size_t i = 0; i < stacks.size(); ++i) {
        const int32_t position = stacks[i].indexOf(id);
        if (position < 0) continue;
        // When the window is already current the placement is left alone, yet the result is still
        // true because the id was found.
        if (static_cast<int32_t>(i) != currentStack || stacks[i].current != position) {
            currentStack = static_cast<int32_t>(i);
            stacks[i].current = position;
            layout();
        }
        return true;
    }
    return false;
}

void PaneStackLayout::selectWindow(int32_t stackIndex, int32_t position)
{
    if (stackIndex < 0 || stackIndex >= static_cast<int32_t>(stacks.size())) return;
    Stack& stack = stacks[static_cast<size_t>(stackIndex)];
    if (stackIndex == currentStack && position == stack.current) return;
    currentStack = stackIndex;
    stack.current = validPosition(position, stack.ids.size());
    layout();
}

bool PaneStackLayout::selectStackAt(const QPoint& point)
{
    if (tilingMode == NotTiled) return false;
    // The current stack is tested first, so a click inside it never counts as a change.
    if (stacks[static_cast<size_t>(currentStack)].rect.contains(point)) return false;
    for (size_t i = 0; i < stacks.size(); ++i) {
        if (static_cast<int32_t>(i) == currentStack) continue;
        if (!stacks[i].ids.empty() && stacks[i].rect.contains(point)) {
            currentStack = static_cast<int32_t>(i);
            return true;
        }
    }
    return false;
}

int32_t PaneStackLayout::windowIdAt(const QPoint& point) const
{
    // Without tiling the point is not looked at; the current window answers for any position.
    if (tilingMode == NotTiled) return stacks[static_cast<size_t>(currentStack)].currentId();
    for (const Stack& stack : stacks)
        if (!stack.ids.empty() && stack.rect.contains(point)) return stack.currentId();
    return -1;
}

QStringList PaneStackLayout::getFilePaths() const
{
    // The order comes from the tab bars, not from the stacks, and tabs whose session cannot be
    // found are skipped.
    QStringList paths;
    if (arrangementSource == nullptr || windowSource == nullptr) return paths;
    for (int32_t i = 0; i < stackCount; ++i) {
        const int32_t count = arrangementSource->getTabCount(i);
        for (int32_t j = 0; j < count; ++j) {
            const FileSessionHandle* session = windowSource->findFileSession(arrangementSource->getTabSessionId(i, j));
            if (session) paths << session->getFilePath();
        }
    }
    return paths;
}

bool PaneStackLayout::getSideBySideWidths(int32_t totalWidth, int32_t& firstWidth, int32_t& secondX,
                                          int32_t& secondWidth) const
{
    if (tilingMode != SideBySide) return false;
    int32_t widths[stackCount];
    // Uses the same calculation as layout(), so the numbers match the real panes. The outputs stay
    // untouched when the method returns false.
    sideBySideWidths(totalWidth, widths);
    firstWidth = widths[0];
    secondX = firstWidth + gap;
    secondWidth = widths[1];
    return true;
}

void PaneStackLayout::setScaleSharing(const Options::WindowLayout& layout, bool useSpectrogramAxis)
{
    shareScaleSideBySide = useSpectrogramAxis ? layout.spectrogramFrequencyVertical : layout.spectrumFrequencyVertical;
    // Exactly one of the two flags is set after this. Nothing is laid out or invalidated here, so
    // the caller has to see to that.
    shareScaleStacked = !shareScaleSideBySide;
}

void PaneStackLayout::rebuildFromWindowSource()
{
    tilingMode = NotTiled;
    for (Stack& stack : stacks) {
        stack.ids.clear();
        stack.current = 0;
    }
    currentStack = 0;
    if (windowSource == nullptr) return;
    const int32_t count = windowSource->getFileSessionCount();
    for (int32_t i = 0; i < count; ++i) {
        const FileSessionHandle* session = windowSource->getFileSession(i);
        if (session) stacks[0].addOrSelect(session->getId());
    }
    if (windowSource->hasActiveFileSession()) {
        const FileSessionHandle* active = windowSource->getActiveFileSession();
        // This can call layout() straight away, using the area remembered so far.
        if (active) activatePane(active->getId());
    }
}

void PaneStackLayout::rebuildFromArrangement()
{
    if (arrangementSource == nullptr) return;
    invalidateGeometry();
    for (int32_t i = 0; i < stackCount; ++i) {
        Stack& stack = stacks[static_cast<size_t>(i)];
        stack.ids.clear();
        stack.current = 0;
        const int32_t count = arrangementSource->getTabCount(i);
        for (int32_t j = 0; j < count; ++j) {
            const int32_t id = arrangementSource->getTabSessionId(i, j);
            // A repeated id is selected rather than added twice: tabs 7, 8, 7 give ids 7, 8 with 7
            // current.
            if (id >= 0) stack.addOrSelect(id);
        }
    }
    // This can only switch tiling off. With windows in both stacks, the mode and the current stack
    // stay as they were before the rebuild.
    normalizeStacks();
}

void PaneStackLayout::removeClosedWindows()
{
    for (Stack& stack : stacks) {
        auto closed = [this](int32_t id) { return windowSource == nullptr || windowSource->findFileSession(id) == nullptr; };
        stack.ids.erase(std::remove_if(stack.ids.begin(), stack.ids.end(), closed), stack.ids.end());
        const int32_t last = static_cast<int32_t>(stack.ids.size()) - 1;
        // If the current window was the last of three and is closed, position 2 becomes 1. An
        // emptied stack gets -1.
        if (stack.current > last) stack.current = last;
    }
    normalizeStacks();
}

void PaneStackLayout::showTwoSessions(int32_t firstId, int32_t secondId)
{
    tilingMode = Stacked;
    currentStack = 1;
    // Each id is first taken out of the stack it must not be in, so that neither window appears in
    // both panes. Stack 1 is the top pane, hence firstId goes there.
    stacks[1].remove(secondId);
    stacks[0].remove(firstId);
    stacks[1].addOrSelect(firstId);
    stacks[0].addOrSelect(secondId);
    invalidateGeometry();
}

void PaneStackLayout::restoreFromWindowLayout(const Options::WindowLayout& layout, bool useSpectrogramAxis)
{
    rebuildFromWindowSource();
    // Comes after the rebuild because that may lay out at once, and would do so in an empty
    // rectangle if the area were already cleared.
    invalidateGeometry();
    setScaleSharing(layout, useSpectrogramAxis);

    // The record keeps its indices non-negative, but a layout built in
    // memory may not: a negative split takes the first pane's windows all
    // into the second, and normalising below puts them back.
    if (layout.tilingMode != Stacked && layout.tilingMode != SideBySide) return;
    Stack& first = stacks[0];
    Stack& second = stacks[1];
    const size_t split = static_cast<size_t>(std::max(layout.splitPaneIndex, 0));
    // A split at or past the end would leave the second pane empty, so the windows stay untiled
    // with the active one selected. Five windows and a split of 2 give stacks of two and three.
    if (split >= first.ids.size()) return;
    second.ids.assign(first.ids.begin() + static_cast<std::ptrdiff_t>(split), first.ids.end());
    first.ids.resize(split);
    first.current = validPosition(layout.firstPaneActiveIndex, first.ids.size());
    second.current = validPosition(layout.secondPaneActiveIndex, second.ids.size());
    tilingMode = layout.tilingMode;
    // A split at 0 leaves the first stack empty: tiling goes off again and
    // the windows return to the first stack.
    normalizeStacks();
}

void PaneStackLayout::saveToWindowLayout(Options::WindowLayout& layout) const
{
    layout.tilingMode = tilingMode;
    // The size of the first stack is the index at which restoring starts the second one. With
    // tiling off this is the full window count, and restoring ignores it.
    layout.splitPaneIndex = static_cast<int32_t>(stacks[0].ids.size());
    layout.firstPaneActiveIndex = stacks[0].current;
    layout.secondPaneActiveIndex = stacks[1].current;
}
