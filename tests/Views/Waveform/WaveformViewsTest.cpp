// The waveform view and the time ruler in a real session (a 2 s tone at
// 8 kHz behind a spectrogram, no GL window), driven as the document view
// drives them: Qt events sent to a view pass its controller's event filter
// and reach the current tool. Each check names the tool index expected and
// the effect on the session's selection, cursor or frequency-view range.
#include "Analysis/AnalyzerDisplayMode.h"
#include "Analysis/FreqViewMarker.h"
#include "Analysis/FreqViewModelInput.h"
#include "Analysis/Line.h"
#include "Analysis/RangeModel.h"
#include "Analysis/TimeRulerEventManager.h"
#include "Analysis/WaveViewModelInput.h"
#include "Axes/AxisLabelPainter.h"
#include "Engine/AppEngine.h"
#include "Markers/FileMarker.h"
#include "Options/AuxWindowLayout.h"
#include "Options/QuillonOptions.h"
#include "Platform/DpiScale.h"
#include "Sessions/FileSession.h"
#include "Settings/FontTable.h"
#include "Tones/SliderData.h"
#include "Views/FrequencyView/FrequencyViewTestSupport.h"
#include "Waveform/TimeRulerView.h"
#include "Waveform/TimeRulerViewStates.h"
#include "Waveform/WaveView.h"
#include "Waveform/WaveViewStates.h"
#include <QGuiApplication>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QWheelEvent>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Qt::AltModifier as the plain int that sendWaveformMouse() takes for its modifiers.
constexpr int waveViewAlt = Qt::AltModifier;

// The logical DPI for the test's life, with the DPI-scaled constants
// computed again on the way in and out.
class WaveformScopedDpi
{
public:
    // The old DPI pair is read in the initialiser list, before the body overwrites it, so the
    // destructor can put back exactly what was there.
    explicit WaveformScopedDpi(int dpi)
        : oldX(DpiScale::instance()->getLogicalDpiX()), oldY(DpiScale::instance()->getLogicalDpiY())
    {
        DpiScale::setDpiForTesting(dpi, dpi);
        // Has to follow the DPI change, because the constants are computed from the DPI in force
        // at the call. In the other order they would keep the old scale.
        AxisLabelPainter::resetPixelConstantsForTesting();
    }
    // Runs on an early return from a failed ASSERT too, so a changed DPI never reaches the next
    // test. As a local of the test body the object goes before TearDown(), so the views are
    // destroyed under the restored DPI.
    ~WaveformScopedDpi()
    {
        DpiScale::setDpiForTesting(oldX, oldY);
        AxisLabelPainter::resetPixelConstantsForTesting();
    }

private:
    int oldX;
    int oldY;
};

// One mouse event through the view's controller; true when a tool took it.
bool sendWaveformMouse(WaveViewBase& view, QEvent::Type type, QPoint p, int modifiers = 0)
{
    // Moves are sent with no button held, even in the middle of a drag. The drag therefore has to
    // live in the controller's current tool and not in the event's button state.
    const Qt::MouseButtons held =
        type == QEvent::MouseButtonRelease || type == QEvent::MouseMove ? Qt::MouseButtons(Qt::NoButton)
                                                                         : Qt::MouseButtons(Qt::LeftButton);
    QMouseEvent event(type, QPointF(p), QPointF(p), QPointF(p), Qt::LeftButton, held,
                      Qt::KeyboardModifiers(modifiers));
    // The filter is called directly and not through the event queue, so the tool has already
    // changed when this returns and a test can check it on the next line.
    return view.getController().eventFilter(&view, &event);
}

// Index of the controller's current tool, to be compared with the index constants of the view
// class under test.
int toolOf(WaveViewBase& view)
{
    return view.getController().getCurrentIndex();
}

// Holds one scene and at most one view of each kind. SetUp() makes only the scene; each test sets
// its options and DPI first and then makes the view it needs, so that the view starts out with
// them.
class WaveformViewsTest : public ::testing::Test
{
protected:
    void SetUp() override { makeScene(2); }
    void TearDown() override
    {
        // The views were built on the session and the parent window that the scene hands out, so
        // they have to go before the scene does.
        waveView.reset();
        ruler.reset();
        scene.reset();
        // Override cursors form a stack that belongs to the whole application. Tests that leave a
        // tool in the middle of a drag could leave entries behind, so the stack is emptied for the
        // next test.
        while (QGuiApplication::overrideCursor())
            QGuiApplication::restoreOverrideCursor();
    }

    // May be called again within a test to change the display type. That drops the views as well,
    // so the test has to make its view again and fetch anew whatever it read from the old session.
    // A failed ASSERT here leaves only this helper, not the calling test.
    void makeScene(int displayType)
    {
        waveView.reset();
        ruler.reset();
        scene = FrequencyScene::makeToneScene(dir.path(), displayType, false, false);
        ASSERT_TRUE(scene->isOpen()) << scene->getError().toStdString();
        // The press tests rely on an unlocked selection: with the lock on, a plain press moves the
        // cursor instead of starting a selection.
        options().lockSelection2 = false;
        options().enableHoverCursor = false;
    }
    // The geometry is set before the update, so that the mapping the tests read afterwards belongs
    // to this size.
    void makeWaveView(QRect rect = QRect(0, 0, 400, 100))
    {
        waveView = std::make_unique<WaveView>(session(), parent(), 30);
        waveView->setGeometry(rect);
        engine().updateViewsIfIdle();
    }
    // Like makeWaveView(), but a frame is built as well, because the ruler tests go on to read the
    // box's pixel edges.
    void makeRuler(QRect rect = QRect(0, 0, 400, 60))
    {
        ruler = std::make_unique<TimeRulerView>(session(), parent(), 31);
        ruler->setGeometry(rect);
        engine().updateViewsIfIdle();
        ruler->buildFrame();
    }

    // These accessors go through the scene on each call and keep nothing, so they stay right after
    // makeScene() has replaced it.
    FileSession* session() const { return scene->getSession(); }
    MultiOpenGLWindow* parent() const { return scene->getView().getMultiOpenGLWindow(); }
    AppEngine& engine() const { return scene->getEngine(); }
    Options::QuillonOptions& options() const { return engine().getOptions(); }
    FreqViewModelInput& freq() const { return *session()->getFreqViewModelInput(); }
    FrameRange selection() const { return session()->getWaveViewModelInput()->getSelection(); }
    // The pixel of a frame on a view's own mapping.
    static int pixelOf(const WaveViewBase& view, double frame)
    {
        // Rounds to the nearest pixel, so converting the result back gives a frame up to about
        // half a pixel away from the one passed in. Checks on frames allow for this with
        // framesPerPixel().
        return static_cast<int>(std::lround(view.getInput()->frameMapping.map(frame)));
    }

    // Declared first and so destroyed last: the folder is still there while the views and the
    // scene are taken down.
    QTemporaryDir dir;
    std::unique_ptr<FrequencyScene::Scene> scene;
    std::unique_ptr<WaveView> waveView;
    std::unique_ptr<TimeRulerView> ruler;
};

// ---------------------------------------------------------------- waveform view

TEST_F(WaveformViewsTest, AltPressSelectsFromTheTimeCursorAndTheEndFollows)
{
    makeWaveView();
    // A reference to the view's live input, not a copy; later reads see the state after each
    // event.
    const WaveViewModelInput& input = *waveView->getInput();
    ASSERT_GT(input.frameMapping.forwardFactor, 0.0);
    // The time cursor becomes the fixed end of the selection that the Alt press makes.
    engine().setTimeCursor(1000, true, false);
    const int x = pixelOf(*waveView, 5000);
    // The frame is worked out with the view's own conversion, which allows the exact comparison
    // after the press. The nominal 5000 is only met to within one pixel.
    const int32_t pressed = input.pixelToFrame(x);
    ASSERT_NEAR(pressed, 5000, waveView->framesPerPixel());

    sendWaveformMouse(*waveView, QEvent::MouseButtonPress, QPoint(x, 50), waveViewAlt);
    EXPECT_EQ(toolOf(*waveView), WaveView::ModifyDragSelectIndex);
    EXPECT_EQ(selection(), FrameRange(1000, pressed));
    // The pressed end follows the pointer; the cursor's end stays.
    const int further = pixelOf(*waveView, 8000);
    // Sent without Alt: once begun, the drag goes on whether or not the modifier is still
    // reported.
    sendWaveformMouse(*waveView, QEvent::MouseMove, QPoint(further, 50));
    EXPECT_EQ(selection().start, 1000);
    EXPECT_NEAR(selection().end, 8000, 256 + waveView->framesPerPixel());
    sendWaveformMouse(*waveView, QEvent::MouseButtonRelease, QPoint(further, 50));
    EXPECT_EQ(toolOf(*waveView), WaveView::WaitIndex);
}

TEST_F(WaveformViewsTest, APressWithinTheScaledToleranceOfTheSelectionEndModifiesIt)
{
    // 144 DPI is 1.5 times the usual 96. It is set before the view is made, so the view is built
    // at the scaled size.
    const WaveformScopedDpi dpi(144);
    makeWaveView();
    engine().setSelection(FrameRange(2000, 8000), 0, 0, true);
    const LinearMapping mapping = waveView->getTimeMapping();
    // Truncated, not rounded as in pixelOf(): the offsets below sit right at the limit of the
    // tolerance, where a base one pixel off would turn the result of a case.
    const int edge = static_cast<int>(std::trunc(mapping.map(8000)));
    struct Case
    {
        int offset;
        int tool;
    };
    // 4 pixels scaled by 1.5 is a tolerance of 6, strictly.
    for (const Case& c : {Case{5, WaveView::ModifyDragSelectIndex}, Case{-5, WaveView::ModifyDragSelectIndex},
                          Case{6, WaveView::EnterDragSelectIndex}}) {
        SCOPED_TRACE(c.offset);
        // With a tolerance of 6, offsets 5 and -5 take hold of the existing end, while 6 is
        // already outside and starts a new selection.
        sendWaveformMouse(*waveView, QEvent::MouseButtonPress, QPoint(edge + c.offset, 50));
        EXPECT_EQ(toolOf(*waveView), c.tool);
        // Goes straight back to waiting without a release, so that each case starts from the same
        // idle tool.
        waveView->getController().setState(WaveView::WaitIndex);
    }
    // The selection is locked: a plain press drags the cursor, Ctrl selects.
    options().lockSelection2 = true;
    // 40 pixels from the edge is far beyond the tolerance of 6, so only the lock and the modifier
    // decide which tool starts.
    sendWaveformMouse(*waveView, QEvent::MouseButtonPress, QPoint(edge + 40, 50));
    EXPECT_EQ(toolOf(*waveView), WaveView::MoveCursorIndex);
    waveView->getController().setState(WaveView::WaitIndex);
    sendWaveformMouse(*waveView, QEvent::MouseButtonPress, QPoint(edge + 40, 50), Qt::ControlModifier);
    EXPECT_EQ(toolOf(*waveView), WaveView::EnterDragSelectIndex);
}

TEST_F(WaveformViewsTest, AClickPlacesTheCursorButTheSpectrumAloneIgnoresPresses)
{
    makeWaveView();
    const int x = pixelOf(*waveView, 6000);
    // Press and release on the same pixel with no move between them: the drag tool that the press
    // enters never gets a distance to select, and the click sets the cursor.
    sendWaveformMouse(*waveView, QEvent::MouseButtonPress, QPoint(x, 50));
    sendWaveformMouse(*waveView, QEvent::MouseButtonRelease, QPoint(x, 50));
    EXPECT_EQ(toolOf(*waveView), WaveView::WaitIndex);
    EXPECT_NEAR(session()->getWaveViewModelInput()->getCursorFrame(), 6000, 256 + waveView->framesPerPixel());

    // Replaces the session and drops the view made above, hence the second makeWaveView() and the
    // cursor read again from the new session.
    makeScene(1);
    makeWaveView();
    EXPECT_FALSE(waveView->showsSelection());
    const int32_t cursor = session()->getWaveViewModelInput()->getCursorFrame();
    // Alt is used because in the other display type it starts a selection tool at once. Here even
    // that press has to leave the tool waiting.
    sendWaveformMouse(*waveView, QEvent::MouseButtonPress, QPoint(100, 50), waveViewAlt);
    EXPECT_EQ(toolOf(*waveView), WaveView::WaitIndex);
    sendWaveformMouse(*waveView, QEvent::MouseButtonRelease, QPoint(100, 50));
    EXPECT_EQ(session()->getWaveViewModelInput()->getCursorFrame(), cursor);
    EXPECT_EQ(waveView->buildFrame().showsSelection, false);
}

TEST_F(WaveformViewsTest, SwitchingTheAmplitudeUnitConvertsTheRulersAndPeakSnapping)
{
    // Starts in linear amplitude, so that the first case below is a real change of unit.
    options().windowLayout.waveformUseDB = false;
    options().windowLayout.symmetricWaveform = false;
    makeWaveView();
    RulerData& rulers = session()->getSliderData().amplitudeRulers;
    rulers.clearLines();
    // An amplitude of 0.1 is 20 * log10(0.1) = -20 dB, the two values the cases go back and forth
    // between.
    rulers.addRuler(0.1f);
    EXPECT_FALSE(waveView->isPeakSnapping());

    struct Case
    {
        bool decibels;
        bool symmetric;
        float ruler;
        bool snapping;
    };
    // The cases form a chain: each converts the ruler left by the one before, 0.1 to -20 to 0.1 to
    // -20 to 0.1. Each step changes the unit, so reordering them could leave a step with nothing
    // to convert.
    for (const Case& c : {Case{true, false, -20.0f, true}, Case{false, false, 0.1f, false},
                          Case{true, true, -20.0f, false}, Case{false, true, 0.1f, false}}) {
        SCOPED_TRACE(::testing::Message() << c.decibels << c.symmetric);
        options().windowLayout.waveformUseDB = c.decibels;
        options().windowLayout.symmetricWaveform = c.symmetric;
        // The options are written first and the view told afterwards; the rulers are converted in
        // this call.
        waveView->onCustomUIChanged();
        ASSERT_EQ(rulers.lines.size(), 1u);
        EXPECT_NEAR(rulers.lines[0].value, c.ruler, 1e-4);
        // Snapping needs both conditions, decibels and the layout that is not symmetric, which
        // only the first case meets.
        EXPECT_EQ(waveView->isPeakSnapping(), c.snapping);
    }
}

TEST_F(WaveformViewsTest, TheHoverSnapsToTheLoudestOfTheNearestColumnsOnlyInSkylineDecibels)
{
    struct Case
    {
        bool decibels;
        bool symmetric;
        int loudColumn;       // relative to the pointer
        bool snaps;
        int expectedX;        // relative to the pointer
        float expectedLevel;  // when it snaps
    };
    // The third and second cases together fix the window: column -5 is still searched and +5 is
    // not, so the ten columns run from -5 to +4 around the pointer.
    const Case cases[] = {
        {true, false, 3, true, 3, -3.0f},
        {true, false, -5, true, -5, -3.0f},
        // Beyond the ten nearest columns: the first of the equally loud
        // ones is taken.
        {true, false, 5, true, -5, -40.0f},
        {false, false, 3, false, 0, 0.0f},
        {true, true, 3, false, 0, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.decibels << c.symmetric << c.loudColumn);
        options().windowLayout.waveformUseDB = c.decibels;
        options().windowLayout.symmetricWaveform = c.symmetric;
        // A new view for each case, as the levels written below would otherwise carry over into
        // the next one.
        makeWaveView();
        WaveViewModelOutput& out = *waveView->getOutput();
        ASSERT_TRUE(out.aggregate);
        // The pointer is at column 100, so more than 200 columns keep it and its neighbours well
        // inside the drawn part.
        ASSERT_GT(out.columnCount, 200);
        const int pointer = 100;
        // The columns are a ring: column i is stored at (i + ringOffset) modulo the size of the
        // vector, which need not equal columnCount. Indexing by i alone would hit the wrong
        // columns once the ring has turned.
        const int size = static_cast<int>(out.columns.size());
        for (int i = 0; i < out.columnCount; ++i)
            out.columns[static_cast<size_t>((i + out.ringOffset) % size)].levelDb = -40.0f;
        // One column stands out at -3 dB against -40 dB everywhere else. For an offset of -5 that
        // is column 95, the x the hover has to return.
        out.columns[static_cast<size_t>((pointer + c.loudColumn + out.ringOffset) % size)].levelDb = -3.0f;
        // The 20 is the pointer's y. When nothing snaps it comes back unchanged from getHoverY().
        EXPECT_EQ(waveView->computeHover(pointer, true, 20, true), pointer + c.expectedX);
        if (c.snaps)
            EXPECT_FLOAT_EQ(waveView->getHoverAmplitude(), c.expectedLevel);
        else
            EXPECT_EQ(waveView->getHoverY(), 20);
    }
}

TEST_F(WaveformViewsTest, TheAmplitudeMappingFollowsTheOptions)
{
    options().windowLayout.waveformUseDB = true;
    options().windowLayout.symmetricWaveform = false;
    // A floor of -35 dB and a range of 30 dB put the top at -5 dB. The two amplitudes checked,
    // about 0.018 and 0.562, are these ends and map to -1 and 1.
    options().dbFloor = -35.0;
    options().dbRange = 30.0;
    makeWaveView();
    const DbAmplitudeMapping& db = waveView->getDbMapping();
    EXPECT_NEAR(db.map(static_cast<float>(std::pow(10.0, -35.0 / 20.0))), -1.0f, 1e-4);
    EXPECT_NEAR(db.map(static_cast<float>(std::pow(10.0, -5.0 / 20.0))), 1.0f, 1e-4);

    options().windowLayout.waveformUseDB = false;
    options().maxAmplitude = 0.5;
    waveView->onCustomUIChanged();
    // The factor scales the largest amplitude to full height: 1 / 0.5 = 2.
    EXPECT_FLOAT_EQ(waveView->getAmplitudeFactor(), 2.0f);
    // A switch of the layout alone remaps the decibels: the symmetric
    // layout mirrors about the centre, so the floor is the centre line.
    options().windowLayout.waveformUseDB = true;
    options().windowLayout.symmetricWaveform = true;
    waveView->onCustomUIChanged();
    EXPECT_FLOAT_EQ(waveView->getDbMapping().lowOutput, 0.0f);
    // Over the wheel: the left inset (none here) and the view's right edge.
    EXPECT_FALSE(waveView->onWheel(0, 120, QPoint(400, 50)));
}

// ---------------------------------------------------------------- time ruler

TEST_F(WaveformViewsTest, ANarrowRangeShowsABoxOfTheScaledMinimumWidth)
{
    const WaveformScopedDpi dpi(144);
    // Narrow, so that the frequency views' shortest span is a few pixels.
    makeRuler(QRect(0, 0, 200, 60));
    ASSERT_EQ(ruler->getMinimumBoxWidth(), 18);
    TimeRulerMarker* box = ruler->getBox();
    ASSERT_NE(box, nullptr);
    // A range of a few pixels on the ruler.
    box->setRange(FrameRange(8000, 8100), true);
    engine().updateViewsIfIdle();
    ruler->buildFrame();
    const FrameRange shown = box->getRange();
    // Guards the test's premise: a range that already fills 18 pixels would give a box of its own
    // width and say nothing about the minimum.
    ASSERT_LT((shown.end - shown.start) * ruler->getInput()->frameMapping.forwardFactor, 18.0);
    const std::pair<int, int> pixels = ruler->getRangeBoxPixels();
    EXPECT_EQ(pixels.second - pixels.first, 18);
    // Centred on the pixel of the range's middle frame.
    const int centre = static_cast<int>(
        std::lround(ruler->getInput()->frameMapping.map(shown.start + (shown.end - shown.start) / 2.0)));
    // 9 is half of the 18 pixel width.
    EXPECT_EQ(pixels.first + 9, centre);
}

TEST_F(WaveformViewsTest, DraggingTheBoxPastTheStartStopsAtFrameZeroWithItsLength)
{
    makeRuler();
    TimeRulerMarker* box = ruler->getBox();
    box->setRange(FrameRange(6000, 10000), true);
    engine().updateViewsIfIdle();
    ruler->buildFrame();
    const FrameRange before = box->getRange();
    // Read after buildFrame(), so that these edges belong to the range just set. The middle keeps
    // the press clear of both edges, where it would resize instead.
    const int middle = (box->left + box->right) / 2;
    const int y = (box->top + box->bottom) / 2;
    sendWaveformMouse(*ruler, QEvent::MouseButtonPress, QPoint(middle, y));
    ASSERT_EQ(toolOf(*ruler), TimeRulerView::MoveIndex);
    // The flag sits in the main input and has to be back at 0 after the release, which the end of
    // the test checks.
    EXPECT_EQ(ruler->getMainInput()->dragging, 1);
    sendWaveformMouse(*ruler, QEvent::MouseMove, QPoint(middle - 300, y));
    engine().updateViewsIfIdle();
    const FrameRange after = box->getRange();
    // The start is clamped to 0 and the end moves along with it, instead of the box being cut off
    // at the front and getting shorter.
    EXPECT_EQ(after.start, 0);
    // One hop of tolerance, because the frequency views show whole hops.
    EXPECT_NEAR(after.length(), before.length(), freq().hop());
    sendWaveformMouse(*ruler, QEvent::MouseButtonRelease, QPoint(middle - 300, y));
    EXPECT_EQ(toolOf(*ruler), TimeRulerView::WaitIndex);
    EXPECT_EQ(ruler->getMainInput()->dragging, 0);
}

TEST_F(WaveformViewsTest, PressesOnTheBoxPickItsEdgesAndItsMiddleBand)
{
    makeRuler();
    TimeRulerMarker* box = ruler->getBox();
    box->setRange(FrameRange(4000, 12000), true);
    engine().updateViewsIfIdle();
    ruler->buildFrame();
    ASSERT_EQ(ruler->getHitTolerance(), 4);
    const int middleY = (box->top + box->bottom) / 2;
    const int middleX = (box->left + box->right) / 2;
    struct Case
    {
        const char* name;
        QPoint point;
        int tool;
    };
    // Pairs on either side of each limit. With a tolerance of 4, an edge is hit at 3 pixels and
    // missed at 4. The middle band reaches 12 pixels from the centre line and ends before 13. The
    // first case lies 20 below the centre, so the edges are not bound to that band.
    const Case cases[] = {
        {"leftEdge", QPoint(box->left + 3, middleY + 20), TimeRulerView::ResizeLeftIndex},
        {"leftEdgeOutside", QPoint(box->left - 3, middleY), TimeRulerView::ResizeLeftIndex},
        {"rightEdge", QPoint(box->right - 3, middleY), TimeRulerView::ResizeRightIndex},
        {"middle", QPoint(middleX, middleY + 12), TimeRulerView::MoveIndex},
        {"offTheMiddleBand", QPoint(middleX, middleY + 13), TimeRulerView::EnterDragSelectIndex},
        {"besideTheBox", QPoint(box->left - 4, middleY), TimeRulerView::EnterDragSelectIndex},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sendWaveformMouse(*ruler, QEvent::MouseButtonPress, c.point);
        EXPECT_EQ(toolOf(*ruler), c.tool);
        // A drag target is set exactly when the press took hold of the box, and stays null when it
        // starts a new selection.
        EXPECT_EQ(ruler->dragTarget != nullptr, c.tool != TimeRulerView::EnterDragSelectIndex);
        ruler->getController().setState(TimeRulerView::WaitIndex);
    }
}

TEST_F(WaveformViewsTest, ResizingTheLeftEdgeKeepsTheRightOne)
{
    makeRuler();
    TimeRulerMarker* box = ruler->getBox();
    box->setRange(FrameRange(4000, 12000), true);
    engine().updateViewsIfIdle();
    ruler->buildFrame();
    const FrameRange before = box->getRange();
    const int y = (box->top + box->bottom) / 2;
    sendWaveformMouse(*ruler, QEvent::MouseButtonPress, QPoint(box->left, y));
    ASSERT_EQ(toolOf(*ruler), TimeRulerView::ResizeLeftIndex);
    // Frame 2000 lies before the old start of 4000, so this drag makes the range longer.
    const int x = pixelOf(*ruler, 2000);
    sendWaveformMouse(*ruler, QEvent::MouseMove, QPoint(x, y));
    engine().updateViewsIfIdle();
    // Two roundings add up here: the pointer's whole pixel and the frequency views' whole hop.
    EXPECT_NEAR(box->getRange().start, 2000, ruler->framesPerPixel() + freq().hop());
    // The frequency views show whole hops on their columns: the kept end
    // moves by less than one frame per column.
    EXPECT_LT(box->getRange().start, before.start);
    EXPECT_NEAR(box->getRange().end, before.end, freq().visibleColumns.length());
    sendWaveformMouse(*ruler, QEvent::MouseButtonRelease, QPoint(x, y));
    EXPECT_EQ(toolOf(*ruler), TimeRulerView::WaitIndex);
}

TEST_F(WaveformViewsTest, WithMarkersShownTheTopMarginIsTheMarkerFontHeightAndFour)
{
    const WaveformScopedDpi dpi(144);
    makeRuler();
    options().windowLayout.windowVisibility |= WindowVisibility::MarkersOnTimeline;
    // Without a visible marker type the margin could stay 0 for another reason than the one
    // tested.
    ASSERT_TRUE(options().getSearchHistory().hasVisibleMarkerTypes());
    // Several markers at the main output's last update.
    auto* main = dynamic_cast<MainWaveViewModelOutput*>(session()->getWaveViewModelOutput());
    ASSERT_NE(main, nullptr);
    main->hasSeveralMarkers = 1;
    // Returns whether the margin changed: true here, and false on the second call, which finds the
    // same height again.
    EXPECT_TRUE(ruler->updateTopMargin());
    EXPECT_EQ(ruler->getTopMargin(), ruler->getMarkerFontHeight() + 4);
    EXPECT_FALSE(ruler->updateTopMargin());

    // Only the visibility bit is cleared. The marker flag is still 1, so the margin falls to 0
    // because of the option alone.
    options().windowLayout.windowVisibility &= ~WindowVisibility::MarkersOnTimeline;
    EXPECT_TRUE(ruler->updateTopMargin());
    EXPECT_EQ(ruler->getTopMargin(), 0);
}

// The overview keeps its waveform through every change that recomputes it:
// an edit, a marker of this file, and the marker notice every open file's
// ruler hears when another file changed (after a recording, for one).
TEST_F(WaveformViewsTest, TheOverviewStaysDrawnAfterEditsAndMarkerChanges)
{
    // As in the running program: marker notices reach the listeners.
    engine().enableInputMonitoring();
    makeRuler();
    const WaveViewModelOutput& overview = *ruler->getOutput();
    // Counts the columns with data in the visible part of the sound. It captures the live output
    // by reference, so each call counts the current state.
    const auto filledColumns = [&overview] {
        int filled = 0;
        for (int32_t c = overview.visibleClipped.start; c < overview.visibleClipped.end; ++c) {
            // From a column number to its place in the ring. With range.start 100, ringOffset 5
            // and 512 slots, column 110 is in slot 15. The sum has to be non-negative before the
            // cast to size_t, so the visible part must not begin before range.start.
            const size_t slot = size_t(c - overview.range.start + overview.ringOffset) % overview.columns.size();
            filled += isEmptyWaveColumn(overview.columns[slot]) ? 0 : 1;
        }
        return filled;
    };
    ASSERT_EQ(overview.aggregate, 1);
    // Makes sure there is a waveform to lose before the changes are tried.
    ASSERT_GT(filledColumns(), 300);

    // The changes are applied one after another to the same session, so each meets the state left
    // by those before it: the cut takes 4000 of the 16000 frames, and the silence goes into what
    // is left.
    const struct
    {
        const char* change;
        std::function<void()> make;
    } changes[] = {
        {"cut",
         [this] {
             engine().setSelection(FrameRange(4000, 8000), 0, 0, true);
             engine().cutSelection();
         }},
        {"silence inserted", [this] { session()->insertSilence(0.25); }},
        {"marker added", [this] { session()->addMarker(false, -1, QStringLiteral("here")); }},
        {"another file's markers", [this] { engine().notifyFileMarkersChanged(nullptr); }},
        {"marker edited", [this] { ruler->onMarkerEdited(FileMarker()); }},
        {"current marker", [this] { ruler->onCurrentMarkerChanged(0, false); }},
    };
    for (const auto& c : changes) {
        SCOPED_TRACE(c.change);
        c.make();
        engine().updateViewsIfIdle();
        ruler->buildFrame();
        // With nothing visible the comparison below would be 0 against 0 and pass without testing
        // anything.
        ASSERT_FALSE(overview.visibleClipped.isEmpty());
        // Every column of the sound holds its peaks.
        EXPECT_EQ(filledColumns(), overview.visibleClipped.length());
    }
}

TEST_F(WaveformViewsTest, TheRulerNeverSnapsItsHoverToPeaks)
{
    // The very options under which the waveform view does snap, so the refusal comes from the
    // ruler itself.
    options().windowLayout.waveformUseDB = true;
    options().windowLayout.symmetricWaveform = false;
    makeRuler();
    EXPECT_FALSE(ruler->isPeakSnapping());
    const int x = ruler->computeHover(100, true, 30, true);
    EXPECT_EQ(x, 100);
    EXPECT_EQ(ruler->getHoverY(), 30);
    // The wheel over the left inset is not the ruler's.
    ASSERT_EQ(ruler->getLeftInset(), 12);
    EXPECT_FALSE(ruler->onWheel(Qt::ControlModifier, 120, QPoint(11, 30)));
    // The inset covers x from 0 to 11. Pixel 12 is the first on which the ruler takes the wheel.
    EXPECT_TRUE(ruler->onWheel(Qt::ControlModifier, 120, QPoint(12, 30)));
}

} // namespace
