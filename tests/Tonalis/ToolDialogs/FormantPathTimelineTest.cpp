/*
 * Drives the resonance path timeline with real widgets and synthetic mouse events, both on its own
 * and inside the dialog page that hosts it. A test changes the engine's tone-generator options
 * directly, has the view or page read them again, sends press, move and release events to the
 * viewport, and then compares the options, the nodes and the cursor position. The options are the
 * shared state: the view writes drags and previews into them, and each commit can make the page
 * reload and replace the nodes in the middle of an event. Opening, loading and counting therefore
 * have a fixed order, and nodes are looked up by index after every step.
 */
#include "Graph/Node.h"
#include "Tonalis/ToolDialogs/FormantPathTestSupport.h"
#include "ToolDialogs/FormantPathTimeline2.h"
#include "ToolDialogs/ToneGeneratorDialog3.h"
#include "Settings/ColorTable.h"
#include "TestSupport.h"
#include <QGraphicsScene>
#include <QLabel>
#include <QTest>
#include <QVBoxLayout>
#include <cmath>

using namespace FormantPathTestSupport;

namespace {

// Collects the ticks and labels an axis painter draws.
class TickRecorder : public AxisPaintRecorder
{
public:
    void segment(Segment kind, const QPointF&, const QPointF&) override
    {
        // The baseline is left out of the count, so zero ticks means that the axis has no
        // divisions even if its line is still drawn.
        if (kind != Segment::Baseline)
            ++ticks;
    }
    void label(const QString& text, const QPoint&, bool) override { labels << text; }
    void titleLine(const QString&, const QPoint&, bool) override {}
    int ticks = 0;
    QStringList labels;
};

// Each test opens either the bare timeline or the whole page, except the height test, which builds
// a view in a layout of its own.
class FormantPathTimelineTest : public FormantPathFixture
{
protected:
    void TearDown() override
    {
        // The widgets and the listener go first, while the engine still exists. The page holds a
        // pointer into the engine's options, so it must not outlive them.
        page.reset();
        timeline.reset();
        counter.reset();
        FormantPathFixture::TearDown();
    }

    // The timeline on its own, shown 400 pixels wide.
    FormantPathTimeline2& openTimeline()
    {
        timeline = std::make_unique<FormantPathTimeline2>(nullptr);
        timeline->resize(400, 60);
        timeline->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(timeline.get()));
        // Lays the view out again once it is on screen, so that nodes and mappings belong to the
        // size it really has and not to one from before it was shown.
        timeline->relayout();
        return *timeline;
    }

    // The timeline inside the Resonances page, which reloads (and rebuilds
    // the timeline) on every commit that is not its own.
    FormantPathTimeline2& openPage()
    {
        // The page edits the engine's own options through this pointer, not a copy, which is why
        // the tests can read results straight from tone().
        page = std::make_unique<ToneGeneratorDialog3>(nullptr, &tone());
        page->resize(720, 520);
        page->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(page.get()));
        page->loadData();
        // Tests hold this reference across reloads. A reload replaces the nodes inside the
        // timeline, not the timeline itself, so a Node pointer must not be kept in the same way.
        return *page->getTimeline();
    }

    // Counting starts here. Called after openPage(), it leaves out whatever was committed while
    // the page was opening.
    void countCommits() { counter = std::make_unique<CommitCounter>(); }

    // A point of the timeline's empty space at x: below the nodes' line.
    static QPointF below(const FormantPathTimeline2& view, double x) { return QPointF(x, view.height() - 3); }

    // Gives the node's scene position, which the tests use unchanged as a viewport position. That
    // works only while one scene unit is one viewport pixel and the view is not scrolled.
    static QPointF nodeCentre(const FormantPathTimeline2& view, int index)
    {
        return view.getNodes().at(index)->pos();
    }

    // Null until opened. Tests that loop over cases rely on this to open the timeline in the first
    // pass and reuse it afterwards.
    std::unique_ptr<FormantPathTimeline2> timeline;
    std::unique_ptr<ToneGeneratorDialog3> page;
    std::unique_ptr<CommitCounter> counter;
};

TEST_F(FormantPathTimelineTest, ShowsOneNodePerPathNodeAndLetsOnlyInnerNodesMove)
{
    struct Case
    {
        int pathLength;
        std::vector<bool> movable;
    };
    // The first and last nodes are pinned to the ends of the sound. A single node is both first
    // and last, so it is fixed too, and with two nodes nothing can move.
    const Case cases[] = {{1, {false}}, {2, {false, false}}, {3, {false, true, false}},
                          {4, {false, true, true, false}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pathLength);
        setPath(c.pathLength);
        // Later passes reuse the view of the first, so relayout() also has to replace the nodes of
        // the previous, shorter path.
        FormantPathTimeline2& view = timeline ? *timeline : openTimeline();
        view.relayout();
        ASSERT_EQ(view.getNodes().size(), c.pathLength);
        int edgeEnds = 0;
        for (int i = 0; i < c.pathLength; ++i) {
            const Node* node = view.getNodes()[i];
            EXPECT_EQ(bool(node->flags() & QGraphicsItem::ItemIsMovable), c.movable[static_cast<size_t>(i)]) << i;
            EXPECT_NEAR(node->x(), view.xAtFraction(tone().nodes[static_cast<size_t>(i)].timeFraction), 1e-9);
            EXPECT_EQ(node->y(), static_cast<int>(view.height() / 3.0));
            EXPECT_EQ(node->getColor(), ColorTable::toQColor(tone().nodes[static_cast<size_t>(i)].color));
            // With four nodes the edge lists hold 1 + 2 + 2 + 1 = 6 entries, which is 2 x (4 - 1).
            // A single node has none.
            edgeEnds += node->getEdges().size();
        }
        // One edge between each pair of neighbours, listed at both ends.
        EXPECT_EQ(edgeEnds, 2 * (c.pathLength - 1));
        // A rebuild selects nothing of its own and writes nothing.
        EXPECT_EQ(view.getSelectedNode(), nullptr);
        EXPECT_EQ(tone().selectedNodeIndex, -1);
    }
}

TEST_F(FormantPathTimelineTest, OfThreeNodesOnlyTheMiddleOneIsDraggedAndThePointerStaysInTheMargins)
{
    struct Case
    {
        int node;
        double toX;  // may lie outside the widget
        double expectedFraction;
    };
    // The end nodes stay where they are whatever the drag; the middle one
    // follows the pointer, which is held at 15 .. width - 15.
    const Case cases[] = {{0, 250.0, 0.0}, {2, 100.0, 1.0}, {1, 700.0, 1.0}, {1, -300.0, 0.0}};
    FormantPathTimeline2& view = openPage();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.node);
        SCOPED_TRACE(c.toX);
        setPath(3);
        // setPath() writes to the options behind the page's back, so the page must load them
        // before nodes are looked up or pressed.
        page->loadData();
        // Copied after the load, so a difference found later comes from the drag alone.
        const std::vector<FormantPathNode> before = tone().nodes;
        QWidget* viewport = view.viewport();
        const QPointF from = nodeCentre(view, c.node);
        sendMouse(viewport, QEvent::MouseButtonPress, from, Qt::LeftButton);
        // A press selects an end node as well, although it cannot be dragged.
        ASSERT_EQ(tone().selectedNodeIndex, c.node);
        for (int step = 1; step <= 4; ++step) {
            // Covers the way in four equal steps. The last one is exactly toX, so the final move
            // already lies outside the widget in the cases that ask for it.
            const QPointF at(from.x() + (c.toX - from.x()) * step / 4.0, from.y());
            sendMouse(viewport, QEvent::MouseMove, at, Qt::LeftButton);
        }
        // Read before the release, to check the position during the drag, and looked up again
        // because the moves may have replaced the node that was pressed.
        const double xWhileHeld = view.getNodes().at(c.node)->x();
        sendMouse(viewport, QEvent::MouseButtonRelease, QPointF(c.toX, from.y()), Qt::NoButton);

        ASSERT_EQ(view.getNodes().size(), 3);
        EXPECT_GE(xWhileHeld, FormantPathTimeline2::margin);
        EXPECT_LE(xWhileHeld, view.width() - FormantPathTimeline2::margin);
        for (int i = 0; i < 3; ++i) {
            const double fraction = tone().nodes[static_cast<size_t>(i)].timeFraction;
            EXPECT_GE(fraction, 0.0);
            EXPECT_LE(fraction, 1.0);
            // Dragging an end node must leave all three fractions as they were. Dragging the
            // middle one exempts only that node, so its neighbours must not be pushed along.
            if (i != c.node || c.node != 1)
                EXPECT_EQ(fraction, before[static_cast<size_t>(i)].timeFraction) << i;
        }
        if (c.node == 1) {
            EXPECT_NEAR(tone().nodes[1].timeFraction, c.expectedFraction, 1e-9);
            // The page's time text follows the drag.
            const auto* time = page->findChild<QLabel*>(QStringLiteral("m_selectedNodeTime"));
            ASSERT_NE(time, nullptr);
            // The text is the fraction times the 2 s duration: 1.0 gives "2.00s" and 0.0 gives
            // "0.00s".
            EXPECT_EQ(time->text(), QStringLiteral("%1s").arg(2.0 * c.expectedFraction, 0, 'f', 2));
        }
        // A press on a node previews nothing: the default node is its own.
        EXPECT_TRUE(sameFilters(tone().defaultNode.filters, pathNode(9, 0).filters));
    }
}

TEST_F(FormantPathTimelineTest, HeightFollowsTheAxisFontWhateverTheLayoutOffers)
{
    struct Case
    {
        int fontHeight;
        int expectedHeight;  // trunc(2.25 x lrint(1.5 h))
    };
    // For a font height of 14, 1.5 x 14 = 21 and 2.25 x 21 = 47.25, cut to 47. The last height is
    // smaller than the one before, so the view has to shrink as well as grow.
    const Case cases[] = {{14, 47}, {16, 54}, {11, 38}};
    QWidget host;
    auto* layout = new QVBoxLayout(&host);
    // The host owns the view through Qt's parent relation, so it is not deleted here.
    auto* view = new FormantPathTimeline2(&host);
    layout->addWidget(view);
    host.resize(500, 400);
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fontHeight);
        // Overrides the measured height, so the expected pixels do not depend on the fonts of the
        // machine.
        view->getAxisPainter().cachedFontHeight = c.fontHeight;
        view->relayout();
        // Lets the host's pending layout work run. Until then the view's geometry may still be
        // that of the previous case.
        QCoreApplication::processEvents();
        EXPECT_EQ(view->height(), c.expectedHeight);
        EXPECT_EQ(view->sizePolicy().verticalPolicy(), QSizePolicy::Fixed);
        EXPECT_EQ(view->sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);
        EXPECT_EQ(view->width(), host.width() - layout->contentsMargins().left() - layout->contentsMargins().right());
    }
}

TEST_F(FormantPathTimelineTest, PressOnEmptySpacePutsThePathsResonancesThereIntoTheDefaultNode)
{
    struct Case
    {
        double pressX;  // clamped to the margins first
        int sourceNode; // whose resonances hold there
    };
    // Outside the margins the pointer is held at the first or the last
    // node's time.
    const Case cases[] = {{2.0, 0}, {FormantPathTimeline2::margin, 0}, {1000.0, 2}};
    FormantPathTimeline2& view = openPage();
    countCommits();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pressX);
        setPath(3);
        // Gives the press a selection to clear, and a default node that matches no path node. Its
        // first resonance is at 300 + 1000 = 1300, while those of nodes 0 and 2 are at 400 and
        // 600.
        tone().selectedNodeIndex = 1;
        tone().defaultNode = pathNode(9, 0.0);
        page->loadData();
        ASSERT_NE(view.getSelectedNode(), nullptr);
        // Taken after the load, so only commits caused by the press count.
        const int commitsBefore = counter->commits;

        sendMouse(view.viewport(), QEvent::MouseButtonPress, below(view, c.pressX), Qt::LeftButton);

        EXPECT_EQ(tone().selectedNodeIndex, -1);
        EXPECT_EQ(view.getSelectedNode(), nullptr);
        const std::vector<ResonanceFilter>& got = tone().defaultNode.filters;
        const std::vector<ResonanceFilter>& want = tone().nodes[static_cast<size_t>(c.sourceNode)].filters;
        ASSERT_EQ(got.size(), want.size());
        for (size_t k = 0; k < want.size(); ++k) {
            EXPECT_TRUE(got[k].enabled) << k;
            EXPECT_NEAR(got[k].frequency, want[k].frequency, 1e-6) << k;
        }
        // The selection change and the preview were committed.
        EXPECT_GE(counter->commits, commitsBefore + 2);
        EXPECT_TRUE(view.isDragging());
        // The cursor shows the held position and not the raw one: a press at 2 is drawn at the
        // left margin, one at 1000 at the width less the margin.
        EXPECT_NEAR(view.getCursorX(),
                    std::max<double>(FormantPathTimeline2::margin,
                                     std::min<double>(c.pressX, view.width() - FormantPathTimeline2::margin)),
                    1e-9);
        // The page reloaded from inside the press and rebuilt the nodes.
        EXPECT_EQ(view.getNodes().size(), 3);
        // Ends the drag before the next case replaces the path.
        sendMouse(view.viewport(), QEvent::MouseButtonRelease, below(view, c.pressX), Qt::NoButton);
    }
}

TEST_F(FormantPathTimelineTest, DragOverEmptySpaceFollowsThePathAndSurvivesTheRebuilds)
{
    FormantPathTimeline2& view = openPage();
    countCommits();
    QWidget* viewport = view.viewport();
    sendMouse(viewport, QEvent::MouseButtonPress, below(view, 0.0), Qt::LeftButton);
    // Every step commits, the page reloads and every node is made again
    // while the timeline is still inside its own handler.
    for (double x = 0.0; x <= view.width() + 40; x += 37.0)
        sendMouse(viewport, QEvent::MouseMove, below(view, x), Qt::LeftButton);
    EXPECT_GE(counter->commits, 10);
    // The loop goes on to width + 40 in steps of 37, so its last move is more than 3 pixels beyond
    // the right edge whatever the width. The cursor must stop at the margin, where the last node's
    // resonances hold.
    EXPECT_NEAR(view.getCursorX(), view.width() - FormantPathTimeline2::margin, 1e-9);
    for (size_t k = 0; k < 6; ++k)
        EXPECT_NEAR(tone().defaultNode.filters[k].frequency, tone().nodes[2].filters[k].frequency, 1e-6) << k;
    sendMouse(viewport, QEvent::MouseButtonRelease, below(view, 200.0), Qt::NoButton);
    EXPECT_FALSE(view.isDragging());
}

TEST_F(FormantPathTimelineTest, PressWithoutAPathChangesNothing)
{
    setPath(0);
    // Four filters instead of six, one of them disabled and without bandwidth, so that filling up,
    // enabling or replacing them would show.
    tone().defaultNode.filters = {filter(true, 700, 80), filter(false, 1100, 0), filter(true, 2600, 90),
                                  filter(true, 3300, 100)};
    // Copied before the page opens, so loading the page must not alter the filters either.
    const std::vector<ResonanceFilter> before = tone().defaultNode.filters;
    FormantPathTimeline2& view = openPage();
    countCommits();
    sendMouse(view.viewport(), QEvent::MouseButtonPress, below(view, 200.0), Qt::LeftButton);
    sendMouse(view.viewport(), QEvent::MouseMove, below(view, 260.0), Qt::LeftButton);
    sendMouse(view.viewport(), QEvent::MouseButtonRelease, below(view, 260.0), Qt::NoButton);
    EXPECT_TRUE(sameFilters(tone().defaultNode.filters, before));
    EXPECT_EQ(counter->commits, 0);
    EXPECT_TRUE(tone().nodes.empty());
}

TEST_F(FormantPathTimelineTest, ReleaseOrLeaveRemovesTheCursorLine)
{
    enum class End { Release, Leave };
    for (End end : {End::Release, End::Leave}) {
        SCOPED_TRACE(static_cast<int>(end));
        FormantPathTimeline2& view = timeline ? *timeline : openTimeline();
        sendMouse(view.viewport(), QEvent::MouseButtonPress, below(view, 120.0), Qt::LeftButton);
        // 120 lies well inside the margins of the 400 pixel view, so it is not clamped.
        ASSERT_NEAR(view.getCursorX(), 120.0, 1e-9);
        if (end == End::Release) {
            sendMouse(view.viewport(), QEvent::MouseButtonRelease, below(view, 120.0), Qt::NoButton);
            EXPECT_FALSE(view.isDragging());
        } else {
            QEvent leave(QEvent::Leave);
            QApplication::sendEvent(&view, &leave);
            sendMouse(view.viewport(), QEvent::MouseButtonRelease, below(view, 120.0), Qt::NoButton);
        }
        // -1 stands for no cursor line. It cannot be mistaken for a position, since those start at
        // the margin.
        EXPECT_EQ(view.getCursorX(), -1.0);
    }
}

TEST_F(FormantPathTimelineTest, ADurationWithoutLengthDrawsNoTicksAndKeepsTheMappingsFinite)
{
    struct Case
    {
        double duration;
        bool ticks;
    };
    // NaN needs its own case: it compares false with everything, so a test for duration <= 0 would
    // let it through.
    const Case cases[] = {{2.0, true}, {0.0, false}, {-1.5, false}, {std::nan(""), false}};
    FormantPathTimeline2& view = openTimeline();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.duration);
        tone().duration = c.duration;
        TickRecorder recorder;
        view.getAxisPainter().setRecorder(&recorder);
        view.relayout();
        // The recorder lives only for this pass, so it is detached before it goes out of scope and
        // the painter is left with no dangling pointer.
        view.getAxisPainter().setRecorder(nullptr);
        EXPECT_EQ(recorder.ticks > 0, c.ticks);
        EXPECT_EQ(!recorder.labels.isEmpty(), c.ticks);
        // Dividing by a zero or NaN duration would leave infinite or NaN factors here, and every
        // position mapped with them would be unusable.
        for (const LinearMapping* m : {&view.getTimeMapping(), &view.getFractionMapping()}) {
            EXPECT_TRUE(std::isfinite(m->forwardFactor));
            EXPECT_TRUE(std::isfinite(m->inverseFactor));
            EXPECT_TRUE(std::isfinite(m->centreA));
        }
        EXPECT_FALSE(view.getBackgroundImage().isNull());
        // The nodes are still placed along the widget.
        ASSERT_EQ(view.getNodes().size(), 3);
        // Node positions depend on fractions and not on seconds, so the last node reaches the
        // right end even without a usable duration.
        EXPECT_NEAR(view.getNodes()[2]->x(), view.width() - 1 - FormantPathTimeline2::margin, 1e-9);
    }
}

TEST_F(FormantPathTimelineTest, TimeAxisSpansTheDurationBetweenTheMargins)
{
    tone().duration = 2.0;
    FormantPathTimeline2& view = openTimeline();
    const LinearMapping& time = view.getTimeMapping();
    const double left = FormantPathTimeline2::margin;
    // The last pixel column is width - 1, so with a margin of 15 a 400 pixel view has its axis
    // from 15 to 384. Fraction 0.25 then falls at 15 + 0.25 x 369 = 107.25.
    const double right = view.width() - 1 - FormantPathTimeline2::margin;
    EXPECT_NEAR(time.map(0.0), left, 1e-9);
    EXPECT_NEAR(time.map(2.0), right, 1e-9);
    EXPECT_NEAR(view.xAtFraction(0.25), left + 0.25 * (right - left), 1e-9);
    EXPECT_NEAR(view.fractionAt(left + 0.75 * (right - left)), 0.75, 1e-9);
    // Positions outside the axis give exactly 0 or 1 and are not extrapolated.
    EXPECT_EQ(view.fractionAt(-50.0), 0.0);
    EXPECT_EQ(view.fractionAt(5000.0), 1.0);
    const QImage& background = view.getBackgroundImage();
    // The image is held in device pixels: at a ratio of 2, a view 400 wide needs an image 800
    // wide.
    EXPECT_EQ(background.size(), view.size() * background.devicePixelRatio());
    EXPECT_EQ(background.pixel(view.width() / 2, 1), ColorTable::getQColor(71).rgb());
    saveScreenshot(view, QStringLiteral("FormantPathTimeline2"));
}

}  // namespace
