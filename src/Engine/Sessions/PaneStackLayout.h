#pragma once
#include "Ui/TabUI.h"
#include <QPoint>
#include <QRect>
#include <QStringList>
#include <cstdint>
#include <vector>

class FileSessionManagerBase;

namespace Options {
class WindowLayout;
}

// Where the file-session windows go inside the main window's drawing area.
// The windows are kept in two stacks of window (session) ids, like two tab
// groups: each stack shows one current window, and one stack is current.
// With tiling off only the first stack holds windows and its current window
// fills the area; with tiling on both stacks are shown at once, one above
// the other or side by side, with a divider in the gap between them. When
// the panes' frequency scales would repeat along the line of panes, only one
// pane shows the scale and gets the extra room.
class PaneStackLayout
{
public:
    class Stack
    {
    public:
        // Makes the first position of id current, appending id when the
        // stack does not hold it.
        void addOrSelect(int32_t id);
        // Removes every occurrence of id, keeping the order; current stays.
        void remove(int32_t id);
        // The id at current, or -1 when current lies outside the stack.
        int32_t currentId() const;
        // The first position of id, or -1.
        int32_t indexOf(int32_t id) const;

        QRect rect;               // the pane after the last layout
        int32_t current = 0;      // position of the current window in ids
        std::vector<int32_t> ids; // in tab order
    };

    enum TilingMode : int32_t { NotTiled = 0, Stacked = 1, SideBySide = 2 };
    static constexpr int32_t stackCount = 2;

    // The window source is not owned and must outlive the layout.
    explicit PaneStackLayout(FileSessionManagerBase* windowSource);

    // The window area's tab bars (not owned; null until set).
    void setArrangementSource(MdiPaneManager::TabUI* source) { arrangementSource = source; }

    // A new session window: added to (or selected in) the current stack.
    void addWindow(int32_t id);
    // False when the rectangle is the one laid out last; otherwise lays the
    // windows out in it.
    bool setGeometry(const QRect& rect);
    // The next setGeometry lays everything out again.
    void invalidateGeometry();
    // Lays the windows out in the area for the current tiling mode.
    void layout();
    // 0 off, 1 stacked, 2 side by side. Switching on moves the current
    // window into the second stack; switching off merges the stacks. Tiling
    // stays off while fewer than two stacks hold windows. False when the
    // mode is already set.
    bool setTilingMode(int32_t mode);
    // Makes the first stack holding id and the first position of id current
    // (laying out again when that changes); false when no stack holds id.
    bool activatePane(int32_t id);
    // Makes the stack current and the position its current window (0 when
    // the position lies outside the stack), then lays out; ignored for a
    // stack index out of range and for the current stack and position.
    void selectWindow(int32_t stackIndex, int32_t position);
    // With tiling on, makes the other stack under the point current when it
    // holds windows; false when tiling is off, the point lies in the current
    // stack or no other stack with windows is there. Nothing is laid out.
    bool selectStackAt(const QPoint& point);
    // The current window of the pane under the point (tiling on; -1 when no
    // pane with windows is there), or of the current stack (tiling off).
    int32_t windowIdAt(const QPoint& point) const;
    // The sound-file paths of the windows in tab order, pane by pane;
    // empty without an arrangement source.
    QStringList getFilePaths() const;
    // Side by side only: the widths the layout would give a total width.
    bool getSideBySideWidths(int32_t totalWidth, int32_t& firstWidth, int32_t& secondX, int32_t& secondWidth) const;
    // Panes side by side share their scale when the frequency axis is
    // vertical, stacked panes when it is horizontal.
    void setScaleSharing(const Options::WindowLayout& layout, bool useSpectrogramAxis);
    // Every open window into the first stack, tiling off, the active window
    // selected.
    void rebuildFromWindowSource();
    // Both stacks from the tab bars, in tab order (the last tab of each
    // becomes its current window).
    void rebuildFromArrangement();
    // Drops the ids of windows that were closed.
    void removeClosedWindows();
    // Stacked tiling with firstId in the top (current) pane and secondId
    // in the lower one.
    void showTwoSessions(int32_t firstId, int32_t secondId);
    // The stacks from the window source, split and tiled as the layout says.
    void restoreFromWindowLayout(const Options::WindowLayout& layout, bool useSpectrogramAxis);
    void saveToWindowLayout(Options::WindowLayout& layout) const;

    int32_t getTilingMode() const { return tilingMode; }
    int32_t getCurrentStack() const { return currentStack; }
    const QRect& getArea() const { return area; }
    const Stack& getStack(int32_t index) const { return stacks[static_cast<size_t>(index)]; }
    const QRect& getDividerLine1() const { return dividerLine1; }
    const QRect& getDividerInner() const { return dividerInner; }
    const QRect& getDividerLine2() const { return dividerLine2; }
    // Packed colours (red in the low byte): line, inner part, line.
    uint32_t getDividerColor(int32_t index) const { return dividerColors[index]; }
    int32_t getGap() const { return gap; }
    bool sharesScaleSideBySide() const { return shareScaleSideBySide; }
    bool sharesScaleStacked() const { return shareScaleStacked; }

private:
    void normalizeStacks();
    // The extent of the first session's scale parts for the tiling mode.
    int32_t sharedScaleExtent() const;
    // Widths of the side-by-side panes for an area width.
    void sideBySideWidths(int32_t totalWidth, int32_t widths[stackCount]) const;
    void placeWindows(const Stack& stack, const QRect& pane, bool showScale, int32_t position) const;
    int32_t stacksWithWindows() const;

    FileSessionManagerBase* windowSource;
    MdiPaneManager::TabUI* arrangementSource = nullptr;
    int32_t currentStack = 0;
    int32_t tilingMode = NotTiled;
    QRect area;
    QRect dividerLine1;
    QRect dividerInner;
    QRect dividerLine2;
    uint32_t dividerColors[3];
    int32_t gap = 10;
    bool shareScaleSideBySide = true;
    bool shareScaleStacked = true;
    std::vector<Stack> stacks;
};
