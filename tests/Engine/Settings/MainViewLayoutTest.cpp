/*
 * Checks how a view's bounds are cut into halves by an ordered list of splits, how panes and
 * dividers get their rectangles from those cuts, and how a point is traced back to a divider or a
 * pane. The tests call reset first, which fixes the bounds and the pane count, then add parent
 * splits before their children, since a parent id is looked up when a split is added. Halves can
 * be handed to panes by number, and later queries read the recorded splits. Rectangles include
 * both edges, so neighbouring halves share the line between them. The expected pixels assume 96
 * dpi unless a test sets another scale.
 */
#include "Settings/MainViewLayout.h"
#include "Platform/DpiScale.h"
#include "TestSupport.h"
#include <gtest/gtest.h>
#include <stdexcept>

// gtest prints a rectangle as its four coordinates.
static void PrintTo(const MainViewLayout::Rect& r, std::ostream* os)
{
    *os << "(" << r.left << ", " << r.top << ", " << r.right << ", " << r.bottom << ")";
}

namespace {

using Rect = MainViewLayout::Rect;

// Rectangles are given as (left, top, right, bottom), edges included.
QRect boundsRect(int left, int top, int right, int bottom)
{
    // The two-point constructor takes the last column and row themselves, whereas QRect's
    // four-number form takes a width and height, so (0, 0, 999, 599) here means 1000 x 600 pixels.
    return QRect(QPoint(left, top), QPoint(right, bottom));
}

// Holds the screen scale at 96 dpi around each test, because the hit tolerance of a layout depends
// on it.
class MainViewLayoutTest : public ::testing::Test
{
protected:
    void SetUp() override { DpiScale::setDpiForTesting(96, 96); }
    // The scale is shared by the whole process, so a test that changed it must not leave its value
    // to the tests that follow.
    void TearDown() override { DpiScale::setDpiForTesting(96, 96); }

    // The root entry is there even before the first splitPane, so back() has something to return.
    // Call this again after adding a split, since the last entry is then another one.
    const MainViewLayout::Split& lastSplit(const MainViewLayout& layout) { return layout.getSplits().back(); }
};

} // namespace

TEST_F(MainViewLayoutTest, NewAndResetGridsHoldOnlyTheRootAndZeroedPanes)
{
    MainViewLayout layout(3);
    EXPECT_EQ(layout.getTolerance(), 2);
    EXPECT_EQ(layout.getBounds(), Rect());
    ASSERT_EQ(layout.getSplits().size(), 1u);
    const MainViewLayout::Split& root = layout.getSplits()[0];
    EXPECT_EQ(root.id, 0);
    EXPECT_EQ(root.firstPane, -1);
    EXPECT_EQ(root.secondPane, -1);
    EXPECT_TRUE(root.horizontal);
    EXPECT_EQ(root.dividerId, -1);
    EXPECT_EQ(root.parent, -1);
    EXPECT_EQ(root.firstChild, -1);
    EXPECT_EQ(root.secondChild, -1);
    EXPECT_EQ(layout.getPaneCount(), 3);

    // Fill a split, a pane rectangle, the flags and a user value first, so that the second reset
    // has something to clear.
    layout.reset(boundsRect(0, 0, 999, 599), 2);
    layout.splitPane(1, false, 200, 4, -1, false, 0, 1, 0);
    layout.getPane(0).setVisible(true);
    layout.getPane(0).userValues[1] = 7;

    // The pane count is replaced, not added to: 49 panes have the numbers 0 to 48, and 49 is the
    // first that throws.
    layout.reset(boundsRect(10, 20, 500, 400), 49);
    EXPECT_EQ(layout.getBounds(), (Rect{10, 20, 500, 400}));
    EXPECT_EQ(layout.getSplits().size(), 1u);
    EXPECT_EQ(layout.findSplitIndex(1), -1);
    ASSERT_EQ(layout.getPaneCount(), 49);
    const MainViewLayout::Pane& pane = layout.getPane(0);
    EXPECT_EQ(pane.rect, Rect());
    EXPECT_EQ(pane.flags, 0);
    EXPECT_EQ(pane.userValues[1], 0);
    EXPECT_THROW(layout.getPane(49), std::out_of_range);
    EXPECT_THROW(layout.getPane(-1), std::out_of_range);
}

TEST_F(MainViewLayoutTest, ToleranceIsTwoPixelsScaledToTheScreen)
{
    struct Case
    {
        int dpi;
        int tolerance;
    };
    // 2 x 120/96 = 2.5 gives 3 and 2 x 72/96 = 1.5 gives 2, so halves go up.
    const Case cases[] = {{96, 2}, {72, 2}, {120, 3}, {144, 3}, {192, 4}};
    for (const Case& c : cases) {
        DpiScale::setDpiForTesting(c.dpi, c.dpi);
        EXPECT_EQ(MainViewLayout(1).getTolerance(), c.tolerance) << c.dpi << " dpi";
    }
}

TEST_F(MainViewLayoutTest, SplittingTheBoundsCutsTwoHalvesSharingTheLine)
{
    struct Case
    {
        const char* name;
        bool vertical;
        int size;
        // Counted from the near edge when positive and from the far edge when negative, then held
        // within the cell: -150 gives 599 - 150 = 449.
        int position;
        Rect first, second;
        // -1 where the split loses its divider. That happens when a size of 0 or one reaching the
        // far edge leaves one half empty. A negative size that overshoots stops at 0 but keeps
        // both the divider and a first half of one row.
        int dividerId;
    };
    const Case cases[] = {
        {"horizontal 200", false, 200, 200, {0, 0, 999, 200}, {0, 200, 999, 599}, 4},
        {"horizontal -150", false, -150, 449, {0, 0, 999, 449}, {0, 449, 999, 599}, 4},
        {"horizontal to the far edge", false, 800, 599, {0, 0, 999, 599}, {}, -1},
        {"horizontal exactly the extent", false, 599, 599, {0, 0, 999, 599}, {}, -1},
        {"horizontal size 0", false, 0, 0, {}, {0, 0, 999, 599}, -1},
        {"horizontal -1000 stops at the top", false, -1000, 0, {0, 0, 999, 0}, {0, 0, 999, 599}, 4},
        {"vertical 300", true, 300, 300, {0, 0, 300, 599}, {300, 0, 999, 599}, 4},
        {"vertical -1", true, -1, 998, {0, 0, 998, 599}, {998, 0, 999, 599}, 4},
        {"vertical to the far edge", true, 5000, 999, {0, 0, 999, 599}, {}, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MainViewLayout layout(2);
        layout.reset(boundsRect(0, 0, 999, 599), 2);
        layout.splitPane(1, c.vertical, c.size, 4, -1, false, 0, 1, 0);
        ASSERT_EQ(layout.getSplits().size(), 2u);
        const MainViewLayout::Split& split = lastSplit(layout);
        EXPECT_EQ(split.id, 1);
        EXPECT_EQ(split.horizontal, !c.vertical);
        EXPECT_EQ(split.position, c.position);
        EXPECT_EQ(split.offset, 0);
        EXPECT_EQ(split.firstRect, c.first);
        EXPECT_EQ(split.secondRect, c.second);
        EXPECT_EQ(split.dividerId, c.dividerId);
        EXPECT_EQ(split.dividerKind, 0);
        // A split of the whole bounds has parent -1, not index 0, although the root sits at that
        // index.
        EXPECT_EQ(split.parent, -1);
        EXPECT_EQ(layout.findSplitIndex(1), 1);
        EXPECT_EQ(layout.getPane(0).rect, c.first);
        EXPECT_EQ(layout.getPane(1).rect, c.second);
    }
}

TEST_F(MainViewLayoutTest, SplittingAHalfLinksParentAndChild)
{
    MainViewLayout layout(4);
    layout.reset(boundsRect(0, 0, 999, 599), 4);
    layout.splitPane(10, false, 200, 4, -1, false, 0, -1, 0);
    // Cuts the lower half of split 10, rows 200 to 599, at x 300.
    layout.splitPane(20, true, 300, 5, 10, true, 1, 2, 0);
    // Cuts the upper half from its right edge, 999 - 100 = 899.
    layout.splitPane(30, true, -100, 6, 10, false, -1, 3, 1);

    const auto& splits = layout.getSplits();
    ASSERT_EQ(splits.size(), 4u);
    // Children and parents are linked by index in the list, not by id: index 2 is split 20 and
    // index 3 is split 30.
    EXPECT_EQ(splits[1].secondChild, 2);
    EXPECT_EQ(splits[1].firstChild, 3);
    EXPECT_EQ(splits[2].parent, 1);
    EXPECT_EQ(splits[3].parent, 1);
    EXPECT_EQ(splits[2].firstRect, (Rect{0, 200, 300, 599}));
    EXPECT_EQ(splits[2].secondRect, (Rect{300, 200, 999, 599}));
    EXPECT_EQ(splits[3].position, 899);
    EXPECT_EQ(splits[3].firstRect, (Rect{0, 0, 899, 200}));
    EXPECT_EQ(splits[3].secondRect, (Rect{899, 0, 999, 200}));
    EXPECT_EQ(splits[3].dividerKind, 1);

    // Panes take the halves that named them; -1 names none.
    EXPECT_EQ(layout.getPane(0).rect, (Rect{0, 0, 999, 200}));
    // Pane 0 above still has the full upper half although split 30 cut it, because a later cut
    // changes only the panes it names. Panes 0 and 3 therefore overlap.
    EXPECT_EQ(layout.getPane(1).rect, (Rect{0, 200, 300, 599}));
    EXPECT_EQ(layout.getPane(2).rect, (Rect{300, 200, 999, 599}));
    EXPECT_EQ(layout.getPane(3).rect, (Rect{899, 0, 999, 200}));

    // A parent id that is not recorded cuts the whole bounds.
    layout.splitPane(40, true, 100, -1, 12345, true, -1, -1, 0);
    EXPECT_EQ(lastSplit(layout).parent, -1);
    EXPECT_EQ(lastSplit(layout).firstRect, (Rect{0, 0, 100, 599}));

    // Pane numbers beyond the pane count name no pane.
    layout.splitPane(50, true, 100, -1, -1, false, 4, 99, 0);
    EXPECT_EQ(layout.getPaneCount(), 4);
}

TEST_F(MainViewLayoutTest, ARepeatedIdPointsAtTheNewSplitAndMayCutTheOldOne)
{
    MainViewLayout layout(2);
    layout.reset(boundsRect(0, 0, 999, 599), 2);
    layout.splitPane(7, false, 200, 4, -1, false, -1, -1, 0);
    // The same id again, as the parent of itself: the cell is the earlier
    // split's second half.
    layout.splitPane(7, true, 500, 5, 7, true, 0, 1, 0);
    ASSERT_EQ(layout.getSplits().size(), 3u);
    // Looking up an id yields the latest split that carries it. The parent was resolved before the
    // new entry was added, so it is index 1 and the split does not become its own parent.
    EXPECT_EQ(layout.findSplitIndex(7), 2);
    EXPECT_EQ(lastSplit(layout).parent, 1);
    EXPECT_EQ(layout.getSplits()[1].secondChild, 2);
    EXPECT_EQ(layout.getPane(0).rect, (Rect{0, 200, 500, 599}));
    EXPECT_EQ(layout.getPane(1).rect, (Rect{500, 200, 999, 599}));
}

TEST_F(MainViewLayoutTest, SplitByFractionRoundsTheCellsExtent)
{
    struct Case
    {
        bool vertical;
        double fraction;
        int position;
    };
    const Case cases[] = {
        {false, 0.25, 150},   // 600 x 0.25 = 150
        {false, -0.25, 450},  // 600 - 150
        {false, 0.0, 0},
        {true, 0.5, 500},     // 999 x 0.5 = 499.5, half up
        // -499.5 rounds half up to -499: 999 - 499
        {true, -0.5, 500},
        {true, 2.0, 999},     // beyond the cell: the far edge
    };
    for (const Case& c : cases) {
        MainViewLayout layout(1);
        // The bottom edge is 600 here, so the extent, taken as bottom minus top, is 600 even
        // though the cell has 601 rows.
        layout.reset(boundsRect(0, 0, 999, 600), 1);
        layout.splitPaneByFraction(1, c.vertical, c.fraction, 4, -1, false, -1, -1, 0);
        EXPECT_EQ(lastSplit(layout).position, c.position) << c.vertical << " " << c.fraction;
    }

    // The extent is that of the parent's half.
    MainViewLayout layout(1);
    layout.reset(boundsRect(0, 0, 999, 600), 1);
    layout.splitPane(1, false, 200, 4, -1, false, -1, -1, 0);
    // The lower half runs from 200 to 600, an extent of 400.
    layout.splitPaneByFraction(2, false, 0.5, 5, 1, true, -1, -1, 0);
    EXPECT_EQ(lastSplit(layout).position, 400); // 200 + 400 x 0.5
}

TEST_F(MainViewLayoutTest, StraightDividerIsHitWithinTheTolerance)
{
    MainViewLayout layout(2);
    layout.reset(boundsRect(0, 0, 999, 599), 2);
    layout.splitPane(1, false, 200, 4, -1, false, 0, 1, 0);

    struct Case
    {
        int x, y;
        int divider;
        int pane;
    };
    // With a tolerance of 2 the line at y 200 is hit from 198 to 202 inclusive. A hit names no
    // pane, a miss inside the bounds names the pane under the point, and a point outside names
    // neither.
    const Case cases[] = {
        {500, 198, 4, -1},
        {500, 202, 4, -1},
        {500, 197, -1, 0},
        {500, 203, -1, 1},
        {0, 0, -1, 0},
        {999, 599, -1, 1},
        {1000, 100, -1, -1},  // outside the bounds
        {-1, 100, -1, -1},
        {500, 600, -1, -1},
    };
    for (const Case& c : cases) {
        // Starts at a value that no case expects, which shows that the pane is written on each
        // outcome, including -1.
        int pane = 42;
        EXPECT_EQ(layout.findDividerAt(c.x, c.y, pane), c.divider) << c.x << "," << c.y;
        EXPECT_EQ(pane, c.pane) << c.x << "," << c.y;
    }
}

TEST_F(MainViewLayoutTest, FindDividerWalksDownTheHalfUnderThePoint)
{
    MainViewLayout layout(5);
    layout.reset(boundsRect(0, 0, 999, 599), 5);
    // The walk goes from a split to the child in the half holding the point, and tests each
    // split's divider before going deeper. That order decides which divider wins where two are
    // close together.
    layout.splitPane(1, false, 200, 4, -1, false, 0, -1, 0);     // y 200
    layout.splitPane(2, true, 300, 5, 1, true, 1, -1, 0);        // lower half, x 300
    // Right part of the lower half: a strip of 10 rows at its top is the
    // divider (kind 1), the rest is pane 2.
    layout.splitPane(3, false, 10, 6, 2, true, -1, 2, 1);        // y 200..210
    // A split without divider in the upper half: y 100.
    layout.splitPane(4, false, 100, -1, 1, false, 3, 4, 0);

    struct Case
    {
        const char* name;
        int x, y;
        int divider;
        int pane;
    };
    const Case cases[] = {
        {"vertical divider in the lower half", 301, 400, 5, -1},
        {"x 300 in the upper half is no divider", 300, 50, -1, 3},
        {"on the strip near the line", 600, 201, 4, -1}, // the straight divider at 200 comes first
        {"on the strip", 600, 205, 6, -1},
        {"strip's lower edge included", 600, 210, 6, -1},
        {"below the strip", 600, 300, -1, 2},
        {"left of the vertical divider", 100, 400, -1, 1},
        {"the dividerless line belongs to both halves: the first wins", 500, 100, -1, 3},
        {"below the dividerless line", 500, 101, -1, 4},
    };
    for (const Case& c : cases) {
        int pane = 42;
        EXPECT_EQ(layout.findDividerAt(c.x, c.y, pane), c.divider) << c.name;
        EXPECT_EQ(pane, c.pane) << c.name;
    }

    // A second-half divider (kind 2).
    MainViewLayout other(2);
    other.reset(boundsRect(0, 0, 99, 99), 2);
    other.splitPane(1, true, -5, 9, -1, false, 0, -1, 2); // x 94..99 is the divider
    int pane = 42;
    EXPECT_EQ(other.findDividerAt(96, 50, pane), 9);
    // The point lies in the first half, so the search ends at pane 0.
    EXPECT_EQ(other.findDividerAt(91, 50, pane), -1); // 3 away from the line at 94, not a straight divider
    EXPECT_EQ(pane, 0);

    // With no split besides the root nothing is hit and no pane named.
    MainViewLayout empty(1);
    empty.reset(boundsRect(0, 0, 99, 99), 1);
    EXPECT_EQ(empty.findDividerAt(50, 50, pane), -1);
    EXPECT_EQ(pane, -1);
}

TEST_F(MainViewLayoutTest, DividerExtentCoversTheCellsOfItsSplits)
{
    MainViewLayout layout(6);
    layout.reset(boundsRect(0, 0, 999, 599), 6);
    layout.splitPane(1, true, 300, 4, -1, false, 0, -1, 0);   // x 300
    layout.splitPane(2, false, 200, 5, 1, true, -1, -1, 0);   // right: y 200
    layout.splitPane(3, false, 250, 5, 1, false, -1, -1, 0);  // left: y 250, the same divider
    layout.splitPane(4, false, 100, 6, 2, true, -1, -1, 0);   // right lower: y 300
    layout.splitPane(5, false, 10, 7, 4, false, -1, -1, 1);   // strip y 200..210 of (300,200,999,300)
    // The id 8 passed here is not kept, so asking for divider 8 below finds nothing.
    layout.splitPane(6, false, 0, 8, -1, false, -1, -1, 0);   // size 0: no divider

    struct Case
    {
        const char* name;
        int divider;
        // Matched against split ids. It matters only when several splits share the divider: split
        // 4 is cut in the same direction and its cell starts at y 200, so the united area loses
        // the rows above, while its columns stay 0 to 999.
        int paneId;
        bool found;
        QRect area;
        bool horizontal;
    };
    // Divider 5 unites the cells left and right of x 300 into the whole bounds. For the strip, the
    // cell of split 5 ends at y 300, and adding its parent's cell extends the area to 599.
    const Case cases[] = {
        {"straight vertical", 4, -1, true, boundsRect(0, 0, 999, 599), false},
        {"two splits, paneId not recorded", 5, 777, true, boundsRect(0, 0, 999, 599), true},
        {"two splits limited by split 4", 5, 4, true, boundsRect(0, 200, 999, 599), true},
        {"two splits, split 1 runs the other way", 5, 1, true, boundsRect(0, 0, 999, 599), true},
        {"strip: the parent's cell is added", 7, -1, true, boundsRect(300, 200, 999, 599), true},
        {"a single split ignores paneId", 6, 4, true, boundsRect(300, 200, 999, 599), true},
        {"no split carries it", 99, -1, false, QRect(1, 2, 3, 4), true},
        {"a split without divider carries none", 8, -1, false, QRect(1, 2, 3, 4), true},
        {"-1 is no divider", -1, -1, false, QRect(1, 2, 3, 4), true},
    };
    for (const Case& c : cases) {
        // Preset values show that a failed lookup leaves both outputs untouched.
        QRect area(1, 2, 3, 4);
        bool horizontal = true;
        EXPECT_EQ(layout.getDividerExtent(c.divider, c.paneId, area, horizontal), c.found) << c.name;
        EXPECT_EQ(area, c.area) << c.name;
        EXPECT_EQ(horizontal, c.horizontal) << c.name;
    }

    // Both edges are inclusive: the whole bounds are 1000 x 600 pixels.
    QRect area;
    bool horizontal = false;
    ASSERT_TRUE(layout.getDividerExtent(4, -1, area, horizontal));
    EXPECT_EQ(area.right(), 999);
    EXPECT_EQ(area.bottom(), 599);
    EXPECT_EQ(area.width(), 1000);
}

TEST_F(MainViewLayoutTest, PaneTakesTheDividerAreaGrownAndClipped)
{
    MainViewLayout layout(3);
    layout.reset(boundsRect(0, 0, 999, 599), 3);
    layout.splitPane(1, true, 300, 4, -1, false, -1, -1, 0);   // straight: never an area
    layout.splitPane(2, false, 10, 7, 1, true, -1, -1, 1);     // strip (300,0,999,10)
    layout.splitPane(3, false, -10, 7, 1, false, -1, -1, 2);   // strip (0,589,300,599)
    // The position stops at the cell's left edge, x 300, and the divider id is kept, so the empty
    // width alone rules this strip out.
    layout.splitPane(4, true, -5000, 8, 1, true, -1, -1, 1);   // first half 0 wide: skipped

    struct Case
    {
        const char* name;
        int divider, growX, growY;
        Rect expected;
    };
    const Case cases[] = {
        {"both strips united", 7, 0, 0, {0, 0, 999, 599}},
        {"straight divider", 4, 3, 3, {}},
        {"too thin", 8, 0, 0, {}},
        {"unknown", 55, 2, 2, {}},
    };
    for (const Case& c : cases) {
        // A nonzero start shows that a divider without a usable strip clears the pane's rectangle
        // instead of leaving the old one.
        layout.getPane(0).rect = Rect{1, 1, 1, 1};
        layout.setPaneToDividerArea(c.divider, 0, c.growX, c.growY);
        EXPECT_EQ(layout.getPane(0).rect, c.expected) << c.name;
    }

    MainViewLayout strip(1);
    strip.reset(boundsRect(0, 0, 999, 599), 1);
    strip.splitPane(1, false, 200, -1, -1, false, -1, -1, 0);
    strip.splitPane(2, false, 20, 7, 1, true, -1, -1, 1);       // (0,200,999,220)
    // Growing by 5 and 4 gives (-5, 196, 1004, 224), and the bounds then cut x back to 0 and 999.
    strip.setPaneToDividerArea(7, 0, 5, 4);
    EXPECT_EQ(strip.getPane(0).rect, (Rect{0, 196, 999, 224})); // x clipped, y grown
    // The area is worked out from the splits again, so the growth of the previous call does not
    // add up.
    strip.setPaneToDividerArea(7, 0, -5, -4);                  // negative growth: none
    EXPECT_EQ(strip.getPane(0).rect, (Rect{0, 200, 999, 220}));
    // Pane numbers out of range are ignored here, whereas getPane throws for them.
    strip.setPaneToDividerArea(7, 5, 0, 0);                    // no such pane: nothing
    strip.setPaneToDividerArea(7, -1, 0, 0);
}

TEST_F(MainViewLayoutTest, PaneFlags)
{
    MainViewLayout::Pane pane;
    pane.setVisible(true);
    // Bit 1 records that visibility was decided and bit 2 that the pane is visible, so hiding it
    // leaves 1 rather than 0.
    EXPECT_EQ(pane.flags, 3);
    pane.setVisible(false);
    EXPECT_EQ(pane.flags, 1);
    EXPECT_TRUE(pane.isVisibilityDecided());
    EXPECT_FALSE(pane.isVisible());
    // The two arguments set bits 4 and 8. False leaves a bit as it was, so flags can be added this
    // way but not removed.
    pane.addFlags(true, false);
    EXPECT_EQ(pane.flags, 5);
    pane.addFlags(false, false);
    EXPECT_EQ(pane.flags, 5);
    pane.addFlags(false, true);
    EXPECT_EQ(pane.flags, 13);
    // Changing the visibility keeps the added bits: 13 becomes 15.
    pane.setVisible(true);
    EXPECT_EQ(pane.flags, 15);
}

TEST_F(MainViewLayoutTest, RectConvertsToQRectKeepingTheLastColumn)
{
    const Rect rect{10, 20, 110, 220};
    const QRect q = rect.toQRect();
    EXPECT_EQ(q.left(), 10);
    EXPECT_EQ(q.right(), 110);
    // Both edge columns count: 110 - 10 + 1 = 101.
    EXPECT_EQ(q.width(), 101);
    EXPECT_EQ(q.bottom(), 220);
    EXPECT_EQ(Rect::fromQRect(q), rect);
    // A width of 1000 from x 0 ends at column 999, so converting from QRect must use its inclusive
    // right edge, not left plus width.
    EXPECT_EQ(Rect::fromQRect(QRect(0, 0, 1000, 600)), (Rect{0, 0, 999, 599}));
}
