#pragma once
#include <QRect>
#include <cstdint>
#include <map>
#include <vector>

// Divides the rectangle of one document view into panes by a tree of splits,
// each cutting one cell in two. It remembers which split carries which
// divider and answers what dragging a divider needs: which divider lies under
// the mouse, and over which area a divider may move. Pane and divider numbers
// are the caller's; the grid gives them no meaning.
//
// Rectangles keep both edges inclusive, as QRect's coordinates do: left and
// right are the first and last column. "All zeros" marks an empty half. They
// are kept as plain coordinates because QRect's width() and its right() after
// setWidth() count differently; convert with Rect::toQRect / fromQRect.
class MainViewLayout
{
public:
    struct Rect
    {
        int32_t left = 0;
        int32_t top = 0;
        int32_t right = 0;
        int32_t bottom = 0;

        // Edges included.
        bool contains(int32_t x, int32_t y) const
        {
            return x >= left && x <= right && y >= top && y <= bottom;
        }
        // The smallest rectangle holding both.
        Rect united(const Rect& other) const;
        bool isAllZeros() const { return left == 0 && top == 0 && right == 0 && bottom == 0; }
        QRect toQRect() const { return QRect(QPoint(left, top), QPoint(right, bottom)); }
        static Rect fromQRect(const QRect& rect)
        {
            return Rect{rect.left(), rect.top(), rect.right(), rect.bottom()};
        }
        bool operator==(const Rect& other) const
        {
            return left == other.left && top == other.top && right == other.right && bottom == other.bottom;
        }
        bool operator!=(const Rect& other) const { return !(*this == other); }
    };

    struct Pane
    {
        enum Flag : int32_t {
            VisibilityDecided = 1, // bit 0
            Visible = 2,           // bit 1
            CallerBit2 = 4,
            CallerBit3 = 8
        };

        // Sets bit 0; bit 1 when visible, cleared otherwise.
        void setVisible(bool visible)
        {
            flags |= VisibilityDecided;
            if (visible)
                flags |= Visible;
            else
                flags &= ~Visible;
        }
        // Sets bit 2 and bit 3 when asked; never clears them.
        void addFlags(bool bit2, bool bit3)
        {
            if (bit2) flags |= CallerBit2;
            if (bit3) flags |= CallerBit3;
        }
        bool isVisibilityDecided() const { return (flags & VisibilityDecided) != 0; }
        bool isVisible() const { return (flags & Visible) != 0; }

        Rect rect;                   // given by the last split that named the pane
        int32_t userValues[3] = {}; // for the caller's own use
        int32_t flags = 0;
    };

    struct Split
    {
        int32_t id = 0;
        int32_t firstPane = -1;
        int32_t secondPane = -1;
        // True when the cell is cut into an upper and a lower half (the
        // divider is a horizontal line), false for a left and a right half.
        bool horizontal = true;
        int32_t position = 0;   // y of the cut when horizontal, else x
        int32_t offset = 0;     // added to position when a horizontal divider is hit-tested
        int32_t dividerId = -1; // -1: no divider
        // 0 the cut line is the divider; 1 the whole first half is; 2 the
        // whole second half is.
        int32_t dividerKind = 0;
        int32_t parent = -1;      // index of the split whose half was cut; -1 for the bounds
        int32_t firstChild = -1;  // index of the later split that cut the first half
        int32_t secondChild = -1; // ... the second half
        Rect firstRect;
        Rect secondRect;
    };

    enum DividerKind : int32_t { CutLine = 0, FirstHalf = 1, SecondHalf = 2 };

    explicit MainViewLayout(int32_t paneCount);

    // Back to the root entry only, with these bounds (left not greater than
    // right, top not greater than bottom) and paneCount zeroed panes.
    void reset(const QRect& bounds, int32_t paneCount);

    // Cuts a cell in two: the given half of the split recorded as parentId,
    // or the whole bounds when parentId is not recorded. size is the first
    // half's extent from the near edge, or with a negative size the second
    // half's from the far edge. vertical cuts along x (left and right
    // halves). A cut that leaves one half empty has no divider.
    void splitPane(int32_t id, bool vertical, int32_t size, int32_t dividerId, int32_t parentId,
                   bool secondHalf, int32_t firstPane, int32_t secondPane, int32_t dividerKind);
    // The same with size = the fraction of the cell's extent, rounded; a
    // negative fraction cuts from the far side.
    void splitPaneByFraction(int32_t id, bool vertical, double fraction, int32_t dividerId,
                             int32_t parentId, bool secondHalf, int32_t firstPane, int32_t secondPane,
                             int32_t dividerKind);

    // The divider id under the point, or -1; then paneIndex names the pane
    // under the point (-1 when none or outside the bounds).
    int32_t findDividerAt(int32_t x, int32_t y, int32_t& paneIndex) const;
    // The area over which the divider may be dragged and its orientation;
    // false when no split carries dividerId.
    bool getDividerExtent(int32_t dividerId, int32_t paneId, QRect& area, bool& horizontal) const;
    // Gives the pane the area of the divider's halves, grown by growX and
    // growY on both sides and clipped to the bounds (all zeros when no split
    // carries such an area).
    void setPaneToDividerArea(int32_t dividerId, int32_t paneIndex, int32_t growX, int32_t growY);

    // The index must be below the pane count (std::out_of_range otherwise).
    Pane& getPane(int32_t index);
    const Pane& getPane(int32_t index) const;
    int32_t getPaneCount() const { return static_cast<int32_t>(panes.size()); }

    int32_t getTolerance() const { return tolerance; }
    const Rect& getBounds() const { return bounds; }
    const std::vector<Split>& getSplits() const { return splits; }
    // The index in getSplits of the split recorded as id, or -1.
    int32_t findSplitIndex(int32_t id) const;

private:
    static Split rootEntry();
    void resetPanes(int32_t paneCount);
    // The cell that a split of parentId / secondHalf cuts, and the parent's
    // index (-1 for the bounds).
    Rect cellFor(int32_t parentId, bool secondHalf, int32_t& parentIndex) const;

    int32_t tolerance;
    Rect bounds;
    std::vector<Split> splits;
    std::map<int32_t, int32_t> splitIndexById;
    std::vector<Pane> panes;
};
