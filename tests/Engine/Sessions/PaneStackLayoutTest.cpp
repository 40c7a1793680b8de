/*
 * Checks how PaneStackLayout spreads session ids over two stacks and turns a rectangle into window
 * placements. Fakes stand in for the collaborators: the session manager fake owns the sessions,
 * each session records the last placement it was given, and the tab fake supplies an arrangement.
 * A typical test opens windows, sets scale sharing and the tiling mode, then calls setGeometry,
 * since that call makes the placements the assertions read. Whether a call laid the windows out
 * again is judged by comparing the total placement count before and after it.
 */
#include "Sessions/PaneStackLayout.h"
#include "Options/WindowLayout.h"
#include "Sessions/FileSession.h"
#include "Sessions/FileSessionManagerBase.h"
#include "Ui/MainView.h"
#include "Ui/TabUI.h"
#include "Settings/SettingsTestSupport.h"
#include "TestSupport.h"
#include <QPalette>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <ostream>
#include <vector>

// GoogleTest finds PrintTo through argument-dependent lookup, so it has to sit in the global
// namespace beside QRect. Inside the unnamed namespace below it would not be found, and failed
// comparisons would no longer print the rectangle's coordinates.
static void PrintTo(const QRect& r, std::ostream* os)
{
    *os << "QRect(" << r.x() << ", " << r.y() << ", " << r.width() << ", " << r.height() << ")";
}

namespace {

using Ids = std::vector<int32_t>;

class FakeMainView : public MainView
{
public:
    // The two extents are separate fields so that a test can give the wrong direction an absurd
    // value such as 999. If the layout asks with the wrong flag, the expected rectangles no longer
    // match.
    int32_t getScalePartsExtent(bool sideBySide) const override { return sideBySide ? acrossWidth : acrossHeight; }
    int32_t acrossWidth = 0;
    int32_t acrossHeight = 0;
};

struct Placement
{
    QRect rect;
    bool isCurrent = false;
    bool showScale = false;
    // Placed windows are expected to report 0, 1 or 2, so -1 marks a session that has not been
    // placed yet.
    int32_t position = -1;
};

class PaneFakeSession : public FileSession
{
public:
    PaneFakeSession(int32_t id, MainView* view) : id(id), view(view) {}

    int32_t getId() const override { return id; }
    QString getFilePath() const override { return QStringLiteral("/sounds/take%1.wav").arg(id); }
    MainView* getMainView() const override { return view; }
    // Overwrites the previous placement, so only the latest is kept, while the counter still shows
    // that a repeated identical placement took place.
    bool setWindowPlacement(const QRect& rect, bool isCurrent, bool showScale, int32_t position) override
    {
        last = Placement{rect, isCurrent, showScale, position};
        ++placements;
        return true;
    }

    int32_t id;
    // Not owned, and null for sessions added without a view.
    MainView* view;
    Placement last;
    int placements = 0;
};

class FakeSessions : public FileSessionManagerBase
{
public:
    int32_t getFileSessionCount() const override { return static_cast<int32_t>(sessions.size()); }
    // An unknown id gives null, which hasActiveFileSession relies on to report that no session is
    // active.
    FileSession* findFileSession(int32_t id) const override
    {
        for (const auto& s : sessions)
            if (s->id == id) return s.get();
        return nullptr;
    }
    // Positions follow the order of adding. at() throws for a position outside the vector, and a
    // negative one becomes a huge size_t and throws as well.
    FileSession* getFileSession(int32_t position) const override { return sessions.at(static_cast<size_t>(position)).get(); }
    // Activity is looked up instead of stored, so closing the active session leaves none active
    // even though activeId keeps the old number.
    bool hasActiveFileSession() const override { return findFileSession(activeId) != nullptr; }
    FileSession* getActiveFileSession() const override { return findFileSession(activeId); }

    // The returned reference survives later additions, because the vector may move its unique_ptrs
    // but not the sessions they own. It ends when close removes that session.
    PaneFakeSession& add(int32_t id, MainView* view = nullptr)
    {
        sessions.push_back(std::make_unique<PaneFakeSession>(id, view));
        return *sessions.back();
    }
    // The lookup result is dereferenced without a null check, so the id must belong to an open
    // session.
    PaneFakeSession& session(int32_t id) { return *static_cast<PaneFakeSession*>(findFileSession(id)); }
    // Destroys the session but tells the layout nothing. The layout goes on holding the id until
    // removeClosedWindows is called. An unknown id changes nothing.
    void close(int32_t id)
    {
        for (auto it = sessions.begin(); it != sessions.end(); ++it)
            if ((*it)->id == id) {
                sessions.erase(it);
                // Leaves at once because erase invalidated the iterator that the loop would
                // otherwise advance.
                return;
            }
    }
    // Sums over open sessions only, so closing one also takes its count out of the total. Compare
    // totals only across steps that close nothing.
    int totalPlacements() const
    {
        int total = 0;
        for (const auto& s : sessions) total += s->placements;
        return total;
    }

    std::vector<std::unique_ptr<PaneFakeSession>> sessions;
    // The tests number their sessions from 1, so -1 matches none and means that nothing is active.
    int32_t activeId = -1;
};

class FakeTabs : public MdiPaneManager::TabUI
{
public:
    int32_t getTabCount(int32_t pane) const override
    {
        // The range check guards the two-element array; other panes report no tabs.
        return pane == 0 || pane == 1 ? static_cast<int32_t>(tabs[pane].size()) : 0;
    }
    int32_t getTabSessionId(int32_t pane, int32_t tab) const override
    {
        return pane == 0 || pane == 1 ? tabs[pane].at(static_cast<size_t>(tab)) : -1;
    }
    Ids tabs[2];
};

// Member order matters: the layout is given the address of sessions, and session 1 points at view.
// Declared last, the layout is destroyed before both.
class PaneStackLayoutTest : public ::testing::Test
{
protected:
    // Windows 1..n in the window source, rebuilt into the first stack.
    void open(int n)
    {
        // Only window 1 carries the view, so the scale extents set in a test can reach the layout
        // through that window alone.
        for (int id = 1; id <= n; ++id) sessions.add(id, id == 1 ? &view : nullptr);
        // No session is active at this point unless a test set activeId, and the last window
        // opened then becomes the current one.
        layout.rebuildFromWindowSource();
    }
    Ids ids(int stack) const { return layout.getStack(stack).ids; }
    int32_t current(int stack) const { return layout.getStack(stack).current; }
    // A vertical frequency axis: side-by-side panes share the scale.
    static Options::WindowLayout axis(bool vertical)
    {
        Options::WindowLayout l;
        // Both flags get the same value, so the expected result holds whichever of them the layout
        // reads.
        l.spectrogramFrequencyVertical = vertical;
        l.spectrumFrequencyVertical = vertical;
        return l;
    }

    FakeMainView view;
    FakeSessions sessions;
    PaneStackLayout layout{&sessions};
};

// Works on a bare Stack without the fixture. In the fourth row remove leaves current at 3 although
// only two ids remain: bringing it back into range is not remove's job, and the test of
// removeClosedWindows covers that at layout level.
TEST(PaneStackLayoutStackTest, AddOrSelectAndRemove)
{
    struct Case
    {
        Ids ids;
        int32_t current;
        bool add;
        int32_t id;
        Ids expectedIds;
        int32_t expectedCurrent;
    } cases[] = {
        {{}, 0, true, 7, {7}, 0},
        {{1, 2}, 0, true, 3, {1, 2, 3}, 2},
        {{1, 2, 1}, 2, true, 1, {1, 2, 1}, 0},   // the first position of a held id
        {{1, 2, 1, 3}, 3, false, 1, {2, 3}, 3},  // every occurrence; current stays
        {{1, 2}, 1, false, 9, {1, 2}, 1},
    };
    for (const Case& c : cases) {
        PaneStackLayout::Stack stack;
        stack.ids = c.ids;
        stack.current = c.current;
        if (c.add)
            stack.addOrSelect(c.id);
        else
            stack.remove(c.id);
        EXPECT_EQ(stack.ids, c.expectedIds) << (c.add ? "add " : "remove ") << c.id;
        EXPECT_EQ(stack.current, c.expectedCurrent) << (c.add ? "add " : "remove ") << c.id;
    }
}

TEST_F(PaneStackLayoutTest, ConstructionGivesTwoEmptyUntiledStacksAndPaletteDividerColours)
{
    // Before setScaleSharing is called, panes share the scale in both directions.
    EXPECT_TRUE(layout.sharesScaleSideBySide());
    EXPECT_TRUE(layout.sharesScaleStacked());
    EXPECT_EQ(layout.getTilingMode(), 0);
    EXPECT_EQ(layout.getCurrentStack(), 0);
    EXPECT_TRUE(ids(0).empty());
    EXPECT_TRUE(ids(1).empty());
    EXPECT_TRUE(layout.getArea().isNull());
    EXPECT_EQ(layout.getGap(), 10);
    const QPalette palette;
    const QColor dark = palette.color(QPalette::Dark);
    const QColor window = palette.color(QPalette::Window);
    // Red goes in the lowest byte, then green, then blue, with alpha left out. Components 1, 2, 3
    // would pack to 1 + 2 * 256 + 3 * 65536 = 197121. The colours are read from the palette so the
    // test does not depend on the desktop theme.
    const uint32_t packedDark = uint32_t(dark.red()) | uint32_t(dark.green()) << 8 | uint32_t(dark.blue()) << 16;
    const uint32_t packedWindow =
        uint32_t(window.red()) | uint32_t(window.green()) << 8 | uint32_t(window.blue()) << 16;
    EXPECT_EQ(layout.getDividerColor(0), packedDark);
    EXPECT_EQ(layout.getDividerColor(1), packedWindow);
    EXPECT_EQ(layout.getDividerColor(2), packedDark);
}

TEST_F(PaneStackLayoutTest, TilingSplitsTheCurrentWindowOffAndMergesBackInOrder)
{
    open(3);  // 1, 2, 3 with 3 current
    ASSERT_EQ(current(0), 2);
    EXPECT_TRUE(layout.setTilingMode(2));
    EXPECT_EQ(layout.getTilingMode(), 2);
    // Window 3 was current at position 2 and moves to the second stack. The first stack's current
    // drops to 1, its new last position.
    EXPECT_EQ(ids(0), (Ids{1, 2}));
    EXPECT_EQ(current(0), 1);
    EXPECT_EQ(ids(1), (Ids{3}));
    EXPECT_EQ(layout.getCurrentStack(), 1);
    EXPECT_TRUE(layout.getArea().isNull());

    // Between the two tiled modes nothing moves.
    EXPECT_TRUE(layout.setTilingMode(1));
    EXPECT_EQ(ids(0), (Ids{1, 2}));
    EXPECT_EQ(ids(1), (Ids{3}));
    // Setting the mode that is already in force reports no change.
    EXPECT_FALSE(layout.setTilingMode(1));

    EXPECT_TRUE(layout.setTilingMode(0));
    // Merging appends the second stack to the first, so [1, 2] and [3] become [1, 2, 3].
    EXPECT_EQ(ids(0), (Ids{1, 2, 3}));
    EXPECT_TRUE(ids(1).empty());
    EXPECT_EQ(current(0), 2);  // the window that was current stays current
    EXPECT_EQ(layout.getCurrentStack(), 0);
}

TEST_F(PaneStackLayoutTest, SplittingOffTheFirstWindowKeepsPositionZeroCurrent)
{
    open(3);
    // Window 1 leaves from position 0. Stepping current back by one, as happened when window 3
    // left in the previous test, would give -1 here.
    layout.selectWindow(0, 0);
    EXPECT_TRUE(layout.setTilingMode(1));
    EXPECT_EQ(ids(0), (Ids{2, 3}));
    EXPECT_EQ(current(0), 0);
    EXPECT_EQ(ids(1), (Ids{1}));
}

TEST_F(PaneStackLayoutTest, TilingASingleWindowOrNoneSwitchesStraightBackOff)
{
    for (int n : {0, 1}) {
        FakeSessions source;
        PaneStackLayout single(&source);
        for (int id = 1; id <= n; ++id) source.add(id);
        single.rebuildFromWindowSource();
        // The call returns true although tiling does not last: splitting off the sole window, or
        // none, would leave the first stack empty. A caller has to read getTilingMode to learn the
        // outcome.
        EXPECT_TRUE(single.setTilingMode(1)) << n << " windows";
        EXPECT_EQ(single.getTilingMode(), 0) << n << " windows";
        EXPECT_EQ(single.getCurrentStack(), 0);
        // The braces make a vector holding the single value 1; with parentheses it would be one
        // element of value 0.
        EXPECT_EQ(single.getStack(0).ids, n == 1 ? Ids{1} : Ids{});
        EXPECT_TRUE(single.getStack(1).ids.empty());
    }
}

TEST_F(PaneStackLayoutTest, SideBySidePanesGiveTheSharedScaleToTheFirstPane)
{
    view.acrossWidth = 40;
    view.acrossHeight = 999;  // must not be asked for side by side
    open(3);
    layout.setTilingMode(2);
    ASSERT_TRUE(layout.setGeometry(QRect(0, 0, 1000, 700)));

    // 1000 - 10 for the gap - 40 for the scale leaves 950, so 475 per pane. The first pane adds
    // the scale and gets 515, and the second starts at 515 + 10 = 525.
    EXPECT_EQ(layout.getStack(0).rect, QRect(0, 0, 515, 700));
    EXPECT_EQ(layout.getStack(1).rect, QRect(525, 0, 475, 700));
    // The 10 pixel gap is made of a 1 pixel line, an 8 pixel inner strip and another 1 pixel line:
    // 515, 516 to 523, 524.
    EXPECT_EQ(layout.getDividerLine1(), QRect(515, 0, 1, 700));
    EXPECT_EQ(layout.getDividerInner(), QRect(516, 0, 8, 700));
    EXPECT_EQ(layout.getDividerLine2(), QRect(524, 0, 1, 700));

    // Windows of one stack share a rectangle and the scale setting, and differ only in isCurrent.
    // Each stack has its own current window, so both 2 and 3 are marked.
    struct Expect
    {
        int32_t id;
        QRect rect;
        bool isCurrent;
        bool showScale;
    } expected[] = {
        {1, QRect(0, 0, 515, 700), false, true},
        {2, QRect(0, 0, 515, 700), true, true},
        {3, QRect(525, 0, 475, 700), true, false},
    };
    for (const Expect& e : expected) {
        const Placement& p = sessions.session(e.id).last;
        EXPECT_EQ(p.rect, e.rect) << "window " << e.id;
        EXPECT_EQ(p.isCurrent, e.isCurrent) << "window " << e.id;
        EXPECT_EQ(p.showScale, e.showScale) << "window " << e.id;
        // Side by side, as when untiled, the position is 0; only stacked panes are numbered.
        EXPECT_EQ(p.position, 0) << "window " << e.id;
    }

    int32_t firstWidth = 0, secondX = 0, secondWidth = 0;
    ASSERT_TRUE(layout.getSideBySideWidths(1001, firstWidth, secondX, secondWidth));
    // (991 - 40) / 2 = 475 and the remainder to the last pane.
    EXPECT_EQ(firstWidth, 515);
    EXPECT_EQ(secondX, 525);
    EXPECT_EQ(secondWidth, 476);
}

TEST_F(PaneStackLayoutTest, SideBySidePanesWithAHorizontalAxisEachShowTheirScale)
{
    view.acrossWidth = 40;
    open(2);
    layout.setScaleSharing(axis(false), true);
    layout.setTilingMode(2);
    layout.setGeometry(QRect(0, 0, 1001, 300));
    // Without sharing, the 40 is not set aside: 1001 - 10 = 991 gives 495 and 496, the odd pixel
    // going to the second pane.
    EXPECT_EQ(layout.getStack(0).rect, QRect(0, 0, 495, 300));
    EXPECT_EQ(layout.getStack(1).rect, QRect(505, 0, 496, 300));
    EXPECT_TRUE(sessions.session(1).last.showScale);
    EXPECT_TRUE(sessions.session(2).last.showScale);
}

TEST_F(PaneStackLayoutTest, StackedPanesPutTheSecondStackOnTopAndTheScaleBelow)
{
    view.acrossHeight = 30;
    view.acrossWidth = 999;
    open(2);
    layout.setScaleSharing(axis(false), true);  // horizontal axis: stacked panes share
    layout.setTilingMode(1);
    ASSERT_TRUE(layout.setGeometry(QRect(0, 0, 800, 600)));

    // 600 - 10 - 30 = 560 gives 280 per pane. The upper pane ends at 280, the gap fills 280 to
    // 289, and the lower pane starts at 290 with 280 + 30 = 310 rows.
    EXPECT_EQ(layout.getStack(1).rect, QRect(0, 0, 800, 280));
    EXPECT_EQ(layout.getStack(0).rect, QRect(0, 290, 800, 310));
    EXPECT_EQ(layout.getDividerLine1(), QRect(0, 280, 800, 1));
    EXPECT_EQ(layout.getDividerInner(), QRect(0, 281, 800, 8));
    EXPECT_EQ(layout.getDividerLine2(), QRect(0, 289, 800, 1));

    const Placement& top = sessions.session(2).last;
    EXPECT_EQ(top.rect, QRect(0, 0, 800, 280));
    EXPECT_TRUE(top.isCurrent);
    EXPECT_FALSE(top.showScale);
    // Stacked panes are numbered from the top, so the second stack gets 1 and the first gets 2.
    EXPECT_EQ(top.position, 1);
    const Placement& lower = sessions.session(1).last;
    EXPECT_EQ(lower.rect, QRect(0, 290, 800, 310));
    EXPECT_TRUE(lower.isCurrent);
    EXPECT_TRUE(lower.showScale);
    EXPECT_EQ(lower.position, 2);

    int32_t a = 0, b = 0, c = 0;
    // Widths exist only for side-by-side tiling, so the query fails while the panes are stacked.
    EXPECT_FALSE(layout.getSideBySideWidths(800, a, b, c));
}

TEST_F(PaneStackLayoutTest, StackedPanesWithAVerticalAxisSplitEvenlyAndBothShowTheirScale)
{
    view.acrossHeight = 30;
    open(2);
    layout.setScaleSharing(axis(true), false);  // vertical axis: stacked panes do not share
    layout.setTilingMode(1);
    layout.setGeometry(QRect(0, 0, 800, 601));
    // (601 - 10) / 2 = 295 for each pane. Unlike the side-by-side split, the odd row goes to
    // neither: the lower pane covers rows 305 to 599.
    EXPECT_EQ(layout.getStack(1).rect, QRect(0, 0, 800, 295));
    EXPECT_EQ(layout.getStack(0).rect, QRect(0, 305, 800, 295));
    EXPECT_TRUE(sessions.session(2).last.showScale);
    EXPECT_TRUE(sessions.session(1).last.showScale);
}

TEST_F(PaneStackLayoutTest, UntiledLayoutFillsTheAreaAndShowsOnlyTheCurrentWindow)
{
    open(3);
    sessions.activeId = 2;
    // The active session is read during the rebuild. Without this second one, window 3 would still
    // be current from open.
    layout.rebuildFromWindowSource();
    const QRect area(5, 6, 640, 480);
    ASSERT_TRUE(layout.setGeometry(area));
    // Hidden windows are placed too, with the full area and isCurrent false, so the flag alone
    // tells them from the visible one.
    for (int32_t id : {1, 2, 3}) {
        const Placement& p = sessions.session(id).last;
        EXPECT_EQ(p.rect, area);
        EXPECT_EQ(p.isCurrent, id == 2) << id;
        EXPECT_TRUE(p.showScale);
        EXPECT_EQ(p.position, 0);
    }
}

TEST_F(PaneStackLayoutTest, TheSameGeometryIsLaidOutOnceUntilInvalidated)
{
    open(2);
    EXPECT_TRUE(layout.setGeometry(QRect(0, 0, 400, 300)));
    const int placed = sessions.totalPlacements();
    EXPECT_GT(placed, 0);
    EXPECT_FALSE(layout.setGeometry(QRect(0, 0, 400, 300)));
    EXPECT_EQ(sessions.totalPlacements(), placed);
    // No session has id 7, so the layout must cope with an id it cannot resolve. The total still
    // grows because windows 1 and 2 are placed again.
    layout.addWindow(7);  // adding invalidates
    EXPECT_TRUE(layout.setGeometry(QRect(0, 0, 400, 300)));
    EXPECT_GT(sessions.totalPlacements(), placed);
}

TEST_F(PaneStackLayoutTest, ActivatingAndSelectingWindows)
{
    open(3);
    layout.setTilingMode(2);  // [1, 2] current 1, [3]; stack 1 current
    layout.setGeometry(QRect(0, 0, 1000, 500));

    int placed = sessions.totalPlacements();
    // An id held by neither stack leaves the current stack, the current positions and the
    // placements as they were.
    EXPECT_FALSE(layout.activatePane(42));
    EXPECT_EQ(layout.getCurrentStack(), 1);
    EXPECT_EQ(current(0), 1);
    EXPECT_EQ(sessions.totalPlacements(), placed);

    EXPECT_TRUE(layout.activatePane(3));  // already current: no new layout
    EXPECT_EQ(sessions.totalPlacements(), placed);

    // Changes two things at once: the current stack goes from 1 to 0, and that stack's current
    // from window 2 to window 1.
    EXPECT_TRUE(layout.activatePane(1));
    EXPECT_EQ(layout.getCurrentStack(), 0);
    EXPECT_EQ(current(0), 0);
    EXPECT_GT(sessions.totalPlacements(), placed);

    // The rows run on one layout and each starts from the state the previous one left, so their
    // order matters. The last row lays out only because the fourth had moved the first stack to
    // position 1.
    struct Case
    {
        int32_t stack;
        int32_t position;
        int32_t expectedStack;
        int32_t expectedCurrent;  // of the expected stack
        bool laysOut;
    } cases[] = {
        {2, 0, 0, 0, false},   // no such stack
        {-1, 0, 0, 0, false},
        {0, 0, 0, 0, false},   // already current
        {0, 1, 0, 1, true},
        {1, 5, 1, 0, true},    // beyond the stack: its first window
        {0, -3, 0, 0, true},   // a negative position is no position either
    };
    for (const Case& c : cases) {
        // Taken anew for each row, since earlier rows may have added placements.
        placed = sessions.totalPlacements();
        layout.selectWindow(c.stack, c.position);
        EXPECT_EQ(layout.getCurrentStack(), c.expectedStack) << c.stack << "," << c.position;
        EXPECT_EQ(current(c.expectedStack), c.expectedCurrent) << c.stack << "," << c.position;
        EXPECT_EQ(sessions.totalPlacements() > placed, c.laysOut) << c.stack << "," << c.position;
    }
}

TEST_F(PaneStackLayoutTest, PointsPickPanesOnlyWhileTiled)
{
    view.acrossWidth = 40;
    open(3);
    // Untiled: the current window whatever the point; the stack never changes.
    EXPECT_EQ(layout.windowIdAt(QPoint(-50, -50)), 3);
    EXPECT_FALSE(layout.selectStackAt(QPoint(10, 10)));

    layout.setTilingMode(2);
    layout.setGeometry(QRect(0, 0, 1000, 500));  // [1, 2] at x 0..514, [3] at 525..
    // The gap covers x 515 to 524, so 520 hits no pane, and y 900 lies below the 500 pixel height.
    // The first point gives 2 because that is the current window of [1, 2].
    struct Case
    {
        QPoint point;
        int32_t windowId;
    } cases[] = {{QPoint(10, 10), 2}, {QPoint(600, 10), 3}, {QPoint(520, 10), -1}, {QPoint(10, 900), -1}};
    for (const Case& c : cases) EXPECT_EQ(layout.windowIdAt(c.point), c.windowId) << c.point.x() << "," << c.point.y();

    const int placed = sessions.totalPlacements();
    EXPECT_FALSE(layout.selectStackAt(QPoint(600, 10)));  // already the current stack
    EXPECT_FALSE(layout.selectStackAt(QPoint(520, 10)));  // the gap
    EXPECT_TRUE(layout.selectStackAt(QPoint(10, 10)));
    EXPECT_EQ(layout.getCurrentStack(), 0);
    // Picking a stack by point changes only which stack is current; unlike selectWindow it places
    // no windows.
    EXPECT_EQ(sessions.totalPlacements(), placed);
}

TEST_F(PaneStackLayoutTest, RebuildingFromTheWindowSourceSelectsTheActiveWindow)
{
    open(3);
    layout.setTilingMode(1);
    sessions.activeId = 1;
    // Drops the tiling made above: the ids return to source order in one stack, and active window
    // 1 puts current at 0.
    layout.rebuildFromWindowSource();
    EXPECT_EQ(layout.getTilingMode(), 0);
    EXPECT_EQ(ids(0), (Ids{1, 2, 3}));
    EXPECT_TRUE(ids(1).empty());
    EXPECT_EQ(current(0), 0);
    EXPECT_EQ(layout.getCurrentStack(), 0);
}

TEST_F(PaneStackLayoutTest, RebuildingFromTheTabBarsFollowsTabOrder)
{
    open(4);
    FakeTabs tabs;
    layout.rebuildFromArrangement();  // no arrangement source: nothing happens
    EXPECT_EQ(ids(0), (Ids{1, 2, 3, 4}));

    // The layout reads the bars afresh at each rebuild, so the edits to tabs below take effect
    // without setting the source again.
    layout.setArrangementSource(&tabs);
    layout.setTilingMode(2);
    // The tab without a session, -1, is skipped, which gives [4, 1]. The last id added to each
    // stack ends up current, hence position 1 in both.
    tabs.tabs[0] = {4, -1, 1};
    tabs.tabs[1] = {3, 2};
    layout.rebuildFromArrangement();
    EXPECT_EQ(ids(0), (Ids{4, 1}));
    EXPECT_EQ(current(0), 1);
    EXPECT_EQ(ids(1), (Ids{3, 2}));
    EXPECT_EQ(current(1), 1);
    EXPECT_EQ(layout.getTilingMode(), 2);
    EXPECT_TRUE(layout.getArea().isNull());

    // Every tab moved into the second bar: the stacks are normalised.
    tabs.tabs[0] = {};
    tabs.tabs[1] = {1, 2, 3, 4};
    layout.rebuildFromArrangement();
    EXPECT_EQ(layout.getTilingMode(), 0);
    EXPECT_EQ(ids(0), (Ids{1, 2, 3, 4}));
    EXPECT_TRUE(ids(1).empty());
}

TEST_F(PaneStackLayoutTest, FilePathsFollowTheTabBarsAndSkipUnknownSessions)
{
    open(3);
    EXPECT_TRUE(layout.getFilePaths().isEmpty());
    FakeTabs tabs;
    // Session 99 does not exist and adds no path. The first bar is read before the second, giving
    // 2, 3, 1, although the untiled stack itself holds 1, 2, 3.
    tabs.tabs[0] = {2, 99};
    tabs.tabs[1] = {3, 1};
    layout.setArrangementSource(&tabs);
    EXPECT_EQ(layout.getFilePaths(), (QStringList{QStringLiteral("/sounds/take2.wav"), QStringLiteral("/sounds/take3.wav"),
                                                 QStringLiteral("/sounds/take1.wav")}));
}

TEST_F(PaneStackLayoutTest, RemovingClosedWindowsLowersCurrentAndSwitchesTilingOff)
{
    open(4);
    layout.setTilingMode(2);                  // [1, 2, 3] current 2, [4]
    // Closing window 3 shortens the first stack to two ids, so current 2 would lie past the end
    // and is lowered to 1.
    sessions.close(3);
    layout.removeClosedWindows();
    EXPECT_EQ(ids(0), (Ids{1, 2}));
    EXPECT_EQ(current(0), 1);
    EXPECT_EQ(layout.getTilingMode(), 2);

    sessions.close(4);                        // the whole second stack
    layout.removeClosedWindows();
    // Tiling needs windows in both stacks; once the second is empty, the mode and the current
    // stack both fall back to 0.
    EXPECT_EQ(layout.getTilingMode(), 0);
    EXPECT_EQ(layout.getCurrentStack(), 0);
    EXPECT_EQ(ids(0), (Ids{1, 2}));
    EXPECT_TRUE(ids(1).empty());
    // Nothing to pick in an empty pane.
    EXPECT_EQ(layout.getStack(1).current, -1);
}

TEST_F(PaneStackLayoutTest, ShowingTwoSessionsStacksThemWithTheFirstOnTop)
{
    open(3);
    layout.showTwoSessions(1, 3);
    EXPECT_EQ(layout.getTilingMode(), 1);
    EXPECT_EQ(layout.getCurrentStack(), 1);
    // The second stack is drawn on top when stacked, so the first argument goes there alone. The
    // other windows stay in the first stack, with window 3 current at position 1 of [2, 3].
    EXPECT_EQ(ids(1), (Ids{1}));
    EXPECT_EQ(ids(0), (Ids{2, 3}));
    EXPECT_EQ(current(0), 1);
    layout.setGeometry(QRect(0, 0, 800, 610));
    EXPECT_EQ(sessions.session(1).last.position, 1);
    EXPECT_EQ(sessions.session(3).last.position, 2);
    EXPECT_TRUE(sessions.session(3).last.isCurrent);
}

// The split index is the number of windows that go to the first stack, and the active indices
// count within their own stack. An index outside its stack falls back to 0. When there is no
// second stack, the stored indices are ignored and the last window is current. With a split of 0
// or less, the second stack's active index carries over to the merged one.
TEST_F(PaneStackLayoutTest, RestoringFromTheWindowLayout)
{
    struct Case
    {
        const char* what;
        int32_t tilingMode, split, firstActive, secondActive;
        int32_t expectedMode;
        Ids first, second;
        // An empty second stack is expected to report 0 here but -1 after removeClosedWindows, so
        // emptiness has to be judged by ids and not by current.
        int32_t firstCurrent, secondCurrent;
    } cases[] = {
        {"split after the first", 2, 1, 0, 1, 2, {1}, {2, 3}, 0, 1},
        {"stacked", 1, 2, 1, 0, 1, {1, 2}, {3}, 1, 0},
        {"indices beyond the stacks", 2, 1, 4, 9, 2, {1}, {2, 3}, 0, 0},
        {"negative indices", 2, 2, -1, -5, 2, {1, 2}, {3}, 0, 0},
        {"split beyond the windows", 2, 5, 0, 0, 0, {1, 2, 3}, {}, 2, 0},
        {"not tiled", 0, 1, 0, 0, 0, {1, 2, 3}, {}, 2, 0},
        // Every window in the second pane: normalised back into the first.
        {"split at 0", 1, 0, 0, 1, 0, {1, 2, 3}, {}, 1, 0},
        {"negative split", 2, -2, 0, 2, 0, {1, 2, 3}, {}, 2, 0},
    };
    for (const Case& c : cases) {
        FakeSessions source;
        for (int id = 1; id <= 3; ++id) source.add(id);
        PaneStackLayout restored(&source);
        Options::WindowLayout stored;
        stored.tilingMode = c.tilingMode;
        stored.splitPaneIndex = c.split;
        stored.firstPaneActiveIndex = c.firstActive;
        stored.secondPaneActiveIndex = c.secondActive;
        // With a horizontal axis, sharing moves from side-by-side to stacked panes, which the last
        // two expectations check.
        stored.spectrogramFrequencyVertical = false;
        restored.restoreFromWindowLayout(stored, true);
        EXPECT_EQ(restored.getTilingMode(), c.expectedMode) << c.what;
        EXPECT_EQ(restored.getStack(0).ids, c.first) << c.what;
        EXPECT_EQ(restored.getStack(1).ids, c.second) << c.what;
        EXPECT_EQ(restored.getStack(0).current, c.firstCurrent) << c.what;
        EXPECT_EQ(restored.getStack(1).current, c.secondCurrent) << c.what;
        EXPECT_TRUE(restored.getArea().isNull()) << c.what;
        EXPECT_FALSE(restored.sharesScaleSideBySide()) << c.what;
        EXPECT_TRUE(restored.sharesScaleStacked()) << c.what;
    }
}

TEST_F(PaneStackLayoutTest, RestoringAFileWithNegativeIndicesNeverLeavesANegativeCurrent)
{
    open(3);
    // A hand-edited settings file: the record reads the values it is given.
    Options::WindowLayout stored;
    readFrom(stored, QStringLiteral("<WindowLayout tilingMode=\"2\" splitPaneIndex=\"1\" "
                                    "firstPaneActiveIndex=\"-4\" secondPaneActiveIndex=\"-1\"/>"));
    layout.restoreFromWindowLayout(stored, true);
    EXPECT_EQ(layout.getTilingMode(), 2);
    EXPECT_EQ(ids(0), (Ids{1}));
    EXPECT_EQ(ids(1), (Ids{2, 3}));
    EXPECT_EQ(current(0), 0);
    EXPECT_EQ(current(1), 0);
    layout.setGeometry(QRect(0, 0, 600, 400));
    // Both panes must mark a current window. A current of -1 would match no position, and neither
    // pane would have a window to show.
    EXPECT_TRUE(sessions.session(1).last.isCurrent);
    EXPECT_TRUE(sessions.session(2).last.isCurrent);
}

TEST_F(PaneStackLayoutTest, SavingAndRestoringGiveTheSameStacks)
{
    open(4);
    layout.setTilingMode(1);
    // Picks window 2 in the first stack so that the saved index is 1, distinct from the fallback
    // of 0.
    layout.selectWindow(0, 1);
    Options::WindowLayout stored;
    layout.saveToWindowLayout(stored);
    EXPECT_EQ(stored.tilingMode, 1);
    // The stacks are [1, 2, 3] and [4], so the split is 3. The values checked here are positions
    // and not ids, so the round trip depends on both stacks, read in sequence, matching the order
    // of the window source.
    EXPECT_EQ(stored.splitPaneIndex, 3);
    EXPECT_EQ(stored.firstPaneActiveIndex, 1);
    EXPECT_EQ(stored.secondPaneActiveIndex, 0);

    PaneStackLayout restored(&sessions);
    restored.restoreFromWindowLayout(stored, false);
    EXPECT_EQ(restored.getTilingMode(), 1);
    EXPECT_EQ(restored.getStack(0).ids, ids(0));
    EXPECT_EQ(restored.getStack(1).ids, ids(1));
    EXPECT_EQ(restored.getStack(0).current, 1);
}

} // namespace
