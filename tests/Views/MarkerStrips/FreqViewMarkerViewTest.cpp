// The two marker strips in a real session (a 2 s, 440 Hz tone at 8 kHz):
// what they draw and record, and their mouse tools driven as the document
// view drives them (Qt events sent to the strip pass its controller to the
// current state).
#include "Analysis/FreqViewModelInput.h"
#include "Analysis/WaveViewModelInput.h"
#include "Audio/Command.h"
#include "Engine/AppEngine.h"
#include "MarkerStrips/FreqViewMarkerView.h"
#include "MarkerStrips/FreqViewMarkerViewStates.h"
#include "Markers/FileMarker.h"
#include "Options/QuillonOptions.h"
#include "Options/WindowLayout.h"
#include "Sessions/FileSession.h"
#include "Settings/ColorTable.h"
#include "Util/Rounding.h"
#include "Views/Axes/AxesTestSupport.h"
#include "Views/FrequencyView/FrequencyViewTestSupport.h"
#include "Views/GL/GlTestSupport.h"
#include <QCoreApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace {

using Lists = MarkerStripPainter::HitLists;
using View = FreqViewMarkerView;

constexpr uint32_t markerRed = 0x0000E0;   // packed: red in the low byte
constexpr uint32_t markerGreen = 0x30A030;

// Markers are put straight into the session's marker data, a strip is made over one of the two
// model inputs, and the mouse helpers drive it by pixel. Kind 0 is used for ranges, 1 for takes
// and 5 for points. Tests that read the picture or the hit lists draw the strip first.
class MarkerStripTest : public AxesTest::AxesFixture
{
protected:
    void SetUp() override
    {
        AxesTest::AxesFixture::SetUp();
        if (HasFatalFailure())
            return;
        // The time ruler's strip follows the main wave view's range and
        // mapping, which an update fills once the view has a width.
        wave().setPixelWidth(600);
        wave().setUsableWidth(600, false, false);
        engine().updateViewsIfIdle();
    }

    FreqViewModelInput& freq() const { return *session()->getFreqViewModelInput(); }
    WaveViewModelInput& wave() const { return *session()->getWaveViewModelInput(); }
    FileMarkerData& markers() const { return session()->getFileMarkerData(); }
    // Undoable steps: an undo followed by a new change replaces the undone one.
    int historyCount() const { return session()->getCommandHistory()->getPosition(); }

    // The caller owns the strip although it is also given a parent. As a local of the test it is
    // destroyed before the fixture's session, which it was built on.
    template <class Strip>
    std::unique_ptr<Strip> makeStrip(int width)
    {
        auto strip = std::make_unique<Strip>(session(), parent(), 30);
        strip->setGeometry(QRect(0, 0, width, strip->getHeight() + 8));
        return strip;
    }
    std::unique_ptr<View> makeFreqStrip() { return makeStrip<FreqViewMarkerView>(freq().width); }
    // 600 repeats the width SetUp gives the wave view. The strip takes its time mapping from that
    // view, so the two numbers have to change together.
    std::unique_ptr<View> makeRulerStrip() { return makeStrip<TimeRulerMarkerView>(600); }
    std::vector<std::unique_ptr<View>> bothStrips()
    {
        std::vector<std::unique_ptr<View>> strips;
        strips.push_back(makeFreqStrip());
        strips.push_back(makeRulerStrip());
        return strips;
    }

    // A marker of this session's file after the whole-file marker; the list
    // kept in order. Its id is returned.
    int64_t add(FrameRange range, int32_t kind, uint32_t rgb = markerRed, const QString& text = QString(),
                int64_t fileId = 0)
    {
        // Ids count up and are not reused within a test, so a marker added after the list was cut
        // back cannot be taken for one of an earlier round. The id is returned rather than a
        // reference, because a later add can reallocate and reorder the list.
        const int64_t id = nextId++;
        // A fileId of 0 stands for this session's own file. Another id gives a marker that belongs
        // to a different file but is held in this session's list.
        markers().markers.emplace_back(fileId ? fileId : session()->getDatabaseFileId(), id, range, text,
                                       static_cast<int32_t>(rgb), kind, false);
        markers().sortMarkers();
        return id;
    }
    // The id must belong to a marker still in the list, since the result of the lookup is
    // dereferenced at once.
    FileMarker& marker(int64_t id) const { return *markers().findMarkerById(id); }

    // px and frameAt go through the strip's own mapping and round to whole numbers, so one does
    // not exactly undo the other. With 16000 frames on 800 pixels, frame 6005 maps to 300.25,
    // which becomes pixel 300 and leads back to frame 6000.
    static int px(const View& strip, int32_t frame) { return roundToInt32(strip.getTimeMapping().map(frame)); }
    static int32_t frameAt(const View& strip, int x) { return roundToInt32(strip.getTimeMapping().unmap(x)); }

    // Moves report no held button, even within a drag. What a move does therefore depends on the
    // state the press left the controller in, and the same call also serves for plain hovering.
    static void mouse(View& strip, QEvent::Type type, int x, int modifiers = 0)
    {
        const Qt::MouseButtons held = type == QEvent::MouseButtonRelease || type == QEvent::MouseMove
                                          ? Qt::MouseButtons(Qt::NoButton)
                                          : Qt::MouseButtons(Qt::LeftButton);
        const QPointF p(x, 5);
        QMouseEvent event(type, p, p, p, Qt::LeftButton, held, Qt::KeyboardModifiers(modifiers));
        QCoreApplication::sendEvent(&strip, &event);
    }
    // A press at from, moves on to each of the points, the release at the last.
    static void drag(View& strip, int from, std::initializer_list<int> to)
    {
        // With an empty list this is a plain click: press and release on the same pixel with no
        // move between them.
        mouse(strip, QEvent::MouseButtonPress, from);
        int last = from;
        for (int x : to) {
            mouse(strip, QEvent::MouseMove, x);
            last = x;
        }
        mouse(strip, QEvent::MouseButtonRelease, last);
    }
    static unsigned stateOf(View& strip) { return static_cast<unsigned>(strip.getController().getCurrentIndex()); }
    // update marks the strip as needing paint. Without it a strip that was already drawn would
    // return false and keep its old picture and hit lists.
    static bool render(View& strip)
    {
        strip.update();
        return strip.renderBitmap();
    }
    static bool onlyBackground(const QImage& image)
    {
        const QRgb background = ColorTable::getQColor(ColorTable::ScaleBackground).rgb();
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (image.pixel(x, y) != background)
                    return false;
        return true;
    }
    // The strip's tools show their cursor as the application's override cursor. When none is set,
    // the arrow is reported.
    static Qt::CursorShape cursorShape()
    {
        const QCursor* cursor = QGuiApplication::overrideCursor();
        return cursor ? cursor->shape() : Qt::ArrowCursor;
    }

    int64_t nextId = 501;
};

// ---------------------------------------------------------------- drawing

TEST_F(MarkerStripTest, TheWholeFileMarkerAloneLeavesTheStripEmpty)
{
    ASSERT_EQ(markers().size(), 1u);
    ASSERT_TRUE(markers().markers.front().isWholeFileMarker());
    for (const auto& strip : bothStrips()) {
        EXPECT_TRUE(strip->renderBitmap());
        EXPECT_TRUE(onlyBackground(strip->getImage()));
        for (const std::vector<int>& list : strip->getHitLists())
            EXPECT_TRUE(list.empty());
        // Drawn once, it paints again only after an update.
        EXPECT_FALSE(strip->renderBitmap());
        EXPECT_TRUE(render(*strip));
    }
}

TEST_F(MarkerStripTest, EachStripPlacesMarkersOnItsOwnTimeAxis)
{
    add({2000, 6000}, 0);
    add({9000, 9000}, 5);
    // The two axes differ, so the same marker lands elsewhere on each.
    freq().frameToPixel.set(0, 16000, 0, 800);
    // At 16000 frames on 800 pixels, frames 2000, 6000 and 9000 fall on 100, 300 and 450. If both
    // factors were equal, a strip using the wrong axis would go unnoticed.
    ASSERT_NE(freq().frameToPixel.forwardFactor, wave().frameMapping.forwardFactor);
    for (const auto& strip : bothStrips()) {
        // The markers have to lie in view on both axes, or the strips would have nothing to record
        // for them.
        const FrameRange visible = strip->getVisibleFrameRange();
        ASSERT_LE(visible.start, 2000);
        ASSERT_GT(visible.end, 9000);
        render(*strip);
        // A range records both of its edges in one list, while a point records its single position
        // in another.
        EXPECT_EQ(strip->getHitLists()[MarkerStripPainter::RangeEdgeList],
                  (std::vector<int>{px(*strip, 2000), px(*strip, 6000)}));
        EXPECT_EQ(strip->getHitLists()[MarkerStripPainter::PointList], (std::vector<int>{px(*strip, 9000)}));
    }
}

TEST_F(MarkerStripTest, TheTimeRulerStripWithoutMarkersOnTheTimeLineDrawsNothingYetRecords)
{
    add({2000, 6000}, 0, markerRed, QStringLiteral("a"));
    add({7000, 9000}, 1, markerGreen, QStringLiteral("take 2"));
    add({11000, 11000}, 5);
    // Held by reference, so clearing and setting the bit below changes the live options that the
    // strip looks at when it draws.
    int32_t& visibility = options().windowLayout.windowVisibility;
    visibility &= ~WindowVisibility::MarkersOnTimeline;
    auto strip = makeRulerStrip();
    render(*strip);
    EXPECT_TRUE(onlyBackground(strip->getImage()));
    // A copy, because a later render fills the strip's own lists anew and the two are compared at
    // the end.
    const Lists hidden = strip->getHitLists();
    EXPECT_EQ(hidden[MarkerStripPainter::RangeEdgeList], (std::vector<int>{px(*strip, 2000), px(*strip, 6000)}));
    // A take is recorded in the bar list by its start alone: 7000 appears, 9000 does not.
    EXPECT_EQ(hidden[MarkerStripPainter::BarList], (std::vector<int>{px(*strip, 7000)}));
    EXPECT_EQ(hidden[MarkerStripPainter::PointList], (std::vector<int>{px(*strip, 11000)}));

    // Hidden, the markers can still be picked.
    mouse(*strip, QEvent::MouseButtonPress, (px(*strip, 2000) + px(*strip, 6000)) / 2);
    EXPECT_EQ(stateOf(*strip), View::MoveStateIndex);
    mouse(*strip, QEvent::MouseButtonRelease, (px(*strip, 2000) + px(*strip, 6000)) / 2);

    visibility |= WindowVisibility::MarkersOnTimeline;
    render(*strip);
    EXPECT_FALSE(onlyBackground(strip->getImage()));
    EXPECT_EQ(strip->getHitLists()[MarkerStripPainter::PointList], hidden[MarkerStripPainter::PointList]);
}

// ---------------------------------------------------------------- moving

TEST_F(MarkerStripTest, AMoveStopsAtTheVisibleEndsWithItsLengthKept)
{
    struct Case
    {
        const char* name;
        bool ruler;
        int shift;       // pixels, far past an end
    };
    for (const Case& c : {Case{"frequency strip, right", false, 2000}, Case{"frequency strip, left", false, -2000},
                          Case{"time-ruler strip, right", true, 2000}, Case{"time-ruler strip, left", true, -2000}}) {
        SCOPED_TRACE(c.name);
        // Cuts the list back to the whole-file marker, which stays first in the sorted list, so
        // the marker of the previous case is gone.
        markers().markers.resize(1);
        const int64_t id = add({6000, 8000}, 0);
        auto strip = c.ruler ? makeRulerStrip() : makeFreqStrip();
        const FrameRange visible = strip->getVisibleFrameRange();
        // The marker is 2000 frames long, so the visible part must be clearly longer for a move to
        // have room.
        ASSERT_GT(visible.length(), 4000);
        // Both levels are set high beforehand. A lower value after the drag shows that the strip
        // asked for an update of its own view: the wave view for the ruler strip, the frequency
        // view for the other.
        freq().updateLevel = 6;
        wave().updateLevel = WaveViewModelInputBase::Nothing;
        const int before = historyCount();
        // A quarter of the way into the marker rather than its middle, so a move that centred the
        // marker under the pointer would fail the next check.
        const int grab = px(*strip, 6500);

        mouse(*strip, QEvent::MouseButtonPress, grab);
        ASSERT_EQ(stateOf(*strip), View::MoveStateIndex);
        EXPECT_EQ(strip->getCurrentMarkerId(), id);
        mouse(*strip, QEvent::MouseMove, grab + 10);
        // The grab point stays where it was on the marker.
        EXPECT_EQ(marker(id).range.start, frameAt(*strip, px(*strip, 6000) + 10));
        EXPECT_EQ(marker(id).range.length(), 2000);
        mouse(*strip, QEvent::MouseMove, grab + c.shift);
        // The end that reaches the limit stops there and the other keeps its distance. With a
        // visible end of 16000, for example, the marker would stop at 14000 to 16000.
        const FrameRange expected = c.shift > 0 ? FrameRange(visible.end - 2000, visible.end)
                                                : FrameRange(visible.start, visible.start + 2000);
        EXPECT_EQ(marker(id).range, expected);
        if (c.ruler)
            EXPECT_LE(wave().updateLevel, WaveViewModelInputBase::Range);
        else
            EXPECT_LE(freq().updateLevel, 4);
        mouse(*strip, QEvent::MouseButtonRelease, grab + c.shift);
        EXPECT_EQ(stateOf(*strip), View::WaitStateIndex);

        // One undoable change for the whole drag.
        EXPECT_EQ(historyCount(), before + 1);
        // A single undo has to take back both moves of the drag, and it restores the exact frames
        // rather than values rounded to pixels.
        ASSERT_TRUE(session()->undo());
        EXPECT_EQ(marker(id).range, FrameRange(6000, 8000));
    }
}

TEST_F(MarkerStripTest, AClickWithoutMovingCommitsOnlyFromAnEdge)
{
    const int64_t id = add({6000, 8000}, 0);
    auto strip = makeFreqStrip();
    render(*strip);
    int before = historyCount();
    // A press in the body starts a move, and a move that went nowhere adds no undo step.
    drag(*strip, (px(*strip, 6000) + px(*strip, 8000)) / 2, {});
    EXPECT_EQ(historyCount(), before);

    before = historyCount();
    // A press on an edge starts a resize, whose release commits even though the pointer did not
    // move. The range stays exactly as it was, because no position was read back from a pixel.
    drag(*strip, px(*strip, 6000), {});
    EXPECT_EQ(historyCount(), before + 1);
    EXPECT_EQ(marker(id).range, FrameRange(6000, 8000));
}

// ---------------------------------------------------------------- resizing

TEST_F(MarkerStripTest, AnEdgeFollowsThePointerAndSwapsWithTheOtherAsTheyCross)
{
    // state is the one expected right after the press, before the edges can cross. expected is
    // given in ideal frames and is adjusted to whole pixels below.
    struct Case
    {
        const char* name;
        int32_t pressAt;                 // frame of the edge pressed
        unsigned state;
        std::vector<int32_t> moves;      // frames the pointer moves to
        FrameRange expected;
    };
    // In the third case the left edge is taken to 10000, past the end at 8000, so 8000 becomes the
    // start and 10000 the end. In the fifth the pointer goes on to 11000 and takes the new end
    // with it, giving 8000 to 11000.
    const std::vector<Case> cases = {
        {"left edge in", 6000, View::ResizeLeftStateIndex, {7000}, {7000, 8000}},
        {"right edge out", 8000, View::ResizeRightStateIndex, {9000}, {6000, 9000}},
        {"left edge past the end", 6000, View::ResizeLeftStateIndex, {10000}, {8000, 10000}},
        {"right edge past the start", 8000, View::ResizeRightStateIndex, {4000}, {4000, 6000}},
        // Past the end and on: the pointer now drags the end.
        {"left edge across and on", 6000, View::ResizeLeftStateIndex, {10000, 11000}, {8000, 11000}},
        {"left edge across and back", 6000, View::ResizeLeftStateIndex, {10000, 5000}, {5000, 8000}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        markers().markers.resize(1);
        const int64_t id = add({6000, 8000}, 0);
        auto strip = makeFreqStrip();
        // Moves land on whole pixels; the expectations are taken there.
        std::vector<int> xs;
        for (int32_t f : c.moves)
            xs.push_back(px(*strip, f));
        FrameRange expected(frameAt(*strip, px(*strip, c.expected.start)),
                            frameAt(*strip, px(*strip, c.expected.end)));
        // An edge that still has one of the original frames was not dragged and so was not
        // rounded. For 8000 to 10000 the start is put back to exactly 8000, while the end keeps
        // the frame read from its pixel.
        if (c.expected.start == 6000 || c.expected.start == 8000)
            expected.start = c.expected.start;
        if (c.expected.end == 6000 || c.expected.end == 8000)
            expected.end = c.expected.end;

        mouse(*strip, QEvent::MouseButtonPress, px(*strip, c.pressAt));
        ASSERT_EQ(stateOf(*strip), c.state);
        for (int x : xs)
            mouse(*strip, QEvent::MouseMove, x);
        mouse(*strip, QEvent::MouseButtonRelease, xs.back());
        EXPECT_EQ(marker(id).range, expected);

        // In order, so drawn and picked like any range (the current one).
        render(*strip);
        // The press made this marker the current one, so its two edges are looked for in the
        // current list.
        EXPECT_EQ(strip->getHitLists()[MarkerStripPainter::CurrentList],
                  (std::vector<int>{px(*strip, expected.start), px(*strip, expected.end)}));
        int x = (px(*strip, expected.start) + px(*strip, expected.end)) / 2;
        FileMarker* hit = nullptr;
        EXPECT_EQ(strip->hitTestAt(x, hit), MarkerHitInside);
        // Compares addresses, so the hit must be the marker in the session's list itself and not a
        // copy of it.
        EXPECT_EQ(hit, &marker(id));
    }
}

TEST_F(MarkerStripTest, ResizingStaysInsideTheVisibleRange)
{
    const int64_t range = add({6000, 8000}, 0);
    const int64_t point = add({10000, 10000}, 5);
    auto strip = makeFreqStrip();
    const FrameRange visible = strip->getVisibleFrameRange();
    // The pointer goes 5000 pixels past the edge, but the end stops at the last visible frame
    // while the start keeps its exact value.
    drag(*strip, px(*strip, 8000), {px(*strip, 8000) + 5000});
    EXPECT_EQ(marker(range).range, FrameRange(6000, visible.end));
    // The start is dragged to a pixel far left of the strip and stops at the first visible frame,
    // so the range now fills the view.
    drag(*strip, px(*strip, 6000), {-5000});
    EXPECT_EQ(marker(range).range, FrameRange(visible.start, visible.end));

    // A point moves as a whole.
    mouse(*strip, QEvent::MouseButtonPress, px(*strip, 10000));
    // The range now covers the point as well, so this also shows that a point is picked before the
    // body of a range around it.
    EXPECT_EQ(stateOf(*strip), View::ResizePointStateIndex);
    mouse(*strip, QEvent::MouseMove, px(*strip, 12000));
    mouse(*strip, QEvent::MouseButtonRelease, px(*strip, 12000));
    const int32_t at = frameAt(*strip, px(*strip, 12000));
    EXPECT_EQ(marker(point).range, FrameRange(at, at));
    // This takes back the drag of the point alone, the last change made.
    ASSERT_TRUE(session()->undo());
    EXPECT_EQ(marker(point).range, FrameRange(10000, 10000));
}

TEST_F(MarkerStripTest, ShiftSlowsMovesAndResizes)
{
    struct Case
    {
        const char* name;
        int32_t pressAt;
        bool movesStart;    // the start follows (a move or the left edge)
        bool movesEnd;
    };
    for (const Case& c : {Case{"move", 7000, true, true}, Case{"left edge", 6000, true, false},
                          Case{"right edge", 8000, false, true}}) {
        SCOPED_TRACE(c.name);
        markers().markers.resize(1);
        const int64_t id = add({6000, 8000}, 0);
        auto strip = makeFreqStrip();
        const int from = px(*strip, c.pressAt);
        // Shift seen first 10 px on; the next 100 px count 8.
        mouse(*strip, QEvent::MouseButtonPress, from);
        // The first move already carries Shift, yet its 10 pixels count in full: the slowing
        // applies from the position where Shift is first seen.
        mouse(*strip, QEvent::MouseMove, from + 10, Qt::ShiftModifier);
        mouse(*strip, QEvent::MouseMove, from + 110, Qt::ShiftModifier);
        mouse(*strip, QEvent::MouseButtonRelease, from + 110, Qt::ShiftModifier);
        const FrameRange range = marker(id).range;
        // 18 is the 10 pixels at full speed plus 100 * 0.08 = 8 slowed ones.
        if (c.movesStart)
            EXPECT_EQ(range.start, frameAt(*strip, px(*strip, 6000) + 18));
        else
            EXPECT_EQ(range.start, 6000);
        // In a move the end follows from the start and the kept length of 2000. Reading it from
        // its own pixel could differ by the rounding. In a resize the dragged end does come from
        // its pixel.
        if (c.movesEnd)
            EXPECT_EQ(range.end, c.movesStart ? range.start + 2000 : frameAt(*strip, px(*strip, 8000) + 18));
        else
            EXPECT_EQ(range.end, 8000);
    }
}

// ---------------------------------------------------------------- picking

TEST_F(MarkerStripTest, PressingAnotherFilesMarkerActivatesItsSessionFirst)
{
    QTemporaryDir otherDir;
    const QString path = otherDir.filePath(QStringLiteral("other.wav"));
    ASSERT_TRUE(FrequencyScene::writeSineWav(path, 8000, 1.0, 220.0));
    FileSession* other = engine().createFileSession(true, nullptr);
    other->initNewFile();
    const int64_t otherFile = other->getDatabaseFileId();
    // The two sessions need different file ids, or the second marker would count as one of this
    // session's own.
    ASSERT_NE(otherFile, session()->getDatabaseFileId());

    const int64_t own = add({2000, 4000}, 0);
    const int64_t foreign = add({6000, 8000}, 0, markerGreen, QString(), otherFile);
    auto strip = makeFreqStrip();

    struct Case
    {
        const char* name;
        int64_t id;
        int32_t frame;
        FileSession* active;
    };
    for (const Case& c : {Case{"this file's marker", own, 3000, session()},
                          Case{"another file's marker", foreign, 7000, other}}) {
        SCOPED_TRACE(c.name);
        // Creating the other session or the previous case may have changed the active session, so
        // each case starts from this one.
        engine().setActiveFileSession(session());
        ASSERT_EQ(engine().getActiveFileSession(), session());
        // A plain click is enough: the press does the picking, and without a move neither marker
        // is shifted.
        drag(*strip, px(*strip, c.frame), {});
        EXPECT_EQ(engine().getActiveFileSession(), c.active);
        // The engine's marker data has to name the picked marker too, not just the session that
        // became active.
        EXPECT_EQ(engine().getFileMarkerData().getCurrentMarkerId(), c.id);
        // The session made active showed the marker.
        EXPECT_EQ(c.active->getFileMarkerData().getCurrentMarkerId(), c.id);
    }
}

TEST_F(MarkerStripTest, APressBesideEveryMarkerPicksNothing)
{
    const int64_t id = add({6000, 8000}, 0);
    auto strip = makeFreqStrip();
    // The strip's own current id and the one in the marker data are given different values, so the
    // checks below can tell whether the press touched either of them.
    strip->setCurrentMarkerId(id);
    markers().setCurrentMarkerId(0);
    // After the only range, where hitTest has looked at it without a hit.
    mouse(*strip, QEvent::MouseButtonPress, px(*strip, 12000));
    // With nothing picked the controller stays in the waiting state, so the release that follows
    // has no drag to finish.
    EXPECT_EQ(stateOf(*strip), View::WaitStateIndex);
    EXPECT_EQ(markers().getCurrentMarkerId(), 0);
    EXPECT_EQ(strip->getCurrentMarkerId(), id);
    mouse(*strip, QEvent::MouseButtonRelease, px(*strip, 12000));
}

TEST_F(MarkerStripTest, TheCursorShowsWhatThePointerWouldGrab)
{
    add({6000, 8000}, 0);
    add({10000, 10000}, 5);
    add({12000, 14000}, 1);
    auto strip = makeFreqStrip();
    struct Case
    {
        const char* name;
        int32_t frame;
        Qt::CursorShape shape;
    };
    for (const Case& c : {Case{"range body", 7000, Qt::PointingHandCursor}, Case{"left edge", 6000, Qt::SizeHorCursor},
                          Case{"right edge", 8000, Qt::SizeHorCursor}, Case{"point", 10000, Qt::SizeHorCursor},
                          Case{"take centre", 13000, Qt::PointingHandCursor}, Case{"nothing", 4000, Qt::ArrowCursor}}) {
        SCOPED_TRACE(c.name);
        // No button was pressed, so this is hovering: the cursor follows from what lies under the
        // pointer, without any marker being picked up.
        mouse(*strip, QEvent::MouseMove, px(*strip, c.frame));
        EXPECT_EQ(cursorShape(), c.shape);
    }
    // The closed hand while moving; after the release the rule again.
    mouse(*strip, QEvent::MouseButtonPress, px(*strip, 7000));
    EXPECT_EQ(cursorShape(), Qt::ClosedHandCursor);
    mouse(*strip, QEvent::MouseMove, px(*strip, 4000));
    mouse(*strip, QEvent::MouseButtonRelease, px(*strip, 4000));
    // The range has followed the pointer by 3000 frames to about 3000 to 5000. Frame 4000, which
    // gave the arrow in the loop above, is now inside it.
    EXPECT_EQ(cursorShape(), Qt::PointingHandCursor);
}

TEST_F(MarkerStripTest, ADoubleClickSelectsTheMarkersRange)
{
    add({2000, 4000}, 0);
    const int64_t id = add({6000, 8000}, 0);
    auto strip = makeFreqStrip();
    const int x = px(*strip, 7000);
    // Follows the order in which Qt reports a double click: press, release, double click in place
    // of the second press, release.
    mouse(*strip, QEvent::MouseButtonPress, x);
    mouse(*strip, QEvent::MouseButtonRelease, x);
    mouse(*strip, QEvent::MouseButtonDblClick, x);
    mouse(*strip, QEvent::MouseButtonRelease, x);
    // The selection takes the marker's own frames, not the pixel that was clicked. The first
    // marker is there so that picking the wrong one would show.
    EXPECT_EQ(wave().getSelection(), FrameRange(6000, 8000));
    EXPECT_EQ(markers().getCurrentMarkerId(), id);
}

TEST_F(MarkerStripTest, ShowsBothStripsForTheEye)
{
    add({800, 3000}, 0, markerRed, QStringLiteral("Vowel a"));
    add({3600, 7000}, 1, markerGreen, QStringLiteral("take 3"));
    // This range begins at 6400, before the take ends at 7000, so the picture shows the current
    // marker overlapping another one.
    const int64_t current = add({6400, 9000}, 0, 0xE06000, QStringLiteral("current"));
    add({10000, 10000}, 5, 0x00C0F0);
    // Ten frames are a tiny part of the 16000 in the file, which shows how a very short range is
    // drawn.
    add({12000, 12010}, 0, markerRed);
    markers().setCurrentMarkerId(current);
    auto top = makeFreqStrip();
    auto ruler = makeRulerStrip();
    render(*top);
    render(*ruler);
    // The strips can differ in width, so the sheet takes the larger one. The 4 extra rows are the
    // gap between them.
    QImage sheet(std::max(top->getImage().width(), ruler->getImage().width()),
                 top->getImage().height() + ruler->getImage().height() + 4, QImage::Format_RGB32);
    // A new QImage starts with undefined pixels. The fill gives the gap and the part beside the
    // narrower strip a definite colour.
    sheet.fill(Qt::white);
    QPainter p(&sheet);
    p.drawImage(0, 0, top->getImage());
    p.drawImage(0, top->getImage().height() + 4, ruler->getImage());
    p.end();
    EXPECT_FALSE(onlyBackground(top->getImage()));
    // The sheet is saved at twice its size, and an empty result from saveTestImage fails the test.
    EXPECT_FALSE(GlTestSupport::saveTestImage(sheet.scaled(sheet.size() * 2), QStringLiteral("MarkerStrips")).isEmpty());
}

} // namespace
