// The frequency views' time, frequency and intensity axes in a real session
// (a 2 s, 440 Hz tone at 8 kHz), driven through their controllers as the
// document view drives them. The served view of the time axis is a fake
// that records the selection drags it is asked for.
#include "Analysis/FreqViewModelInput.h"
#include "Analysis/LinLogConverter.h"
#include "Analysis/Line.h"
#include "Axes/FreqViewFrequencyScale.h"
#include "Axes/FreqViewIntensityScale.h"
#include "Axes/FreqViewTimeScale.h"
#include "Axes/ScaleWindowStates.h"
#include "Options/QuillonOptions.h"
#include "Tones/SliderData.h"
#include "Util/FrameNumberFormatter.h"
#include "Util/Rounding.h"
#include "Views/Axes/AxesTestSupport.h"
#include "Views/Window/SceneTestSupport.h"
#include <QFontMetrics>
#include <algorithm>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QTimerEvent>
#include <gtest/gtest.h>

namespace {

using namespace AxesTest;

constexpr int ctrl = Qt::ControlModifier;
constexpr int alt = Qt::AltModifier;

// The intensity axis as the tests lay it out: 60 x 220, the axis ending at
// 200, so 0.3 dB a pixel over 60 dB.
constexpr int intensityEnd = 200;

// Counts the notifications of the intensity options while it lives.
class ZoomCount : public Options::OutputZoomListener
{
public:
    explicit ZoomCount(Options::QuillonOptions& options) : options(options) { options.addOutputZoomListener(this); }
    // The loops below make a new counter for each case on the same options, so each one must take
    // itself off the listeners before it dies.
    ~ZoomCount() { options.removeOutputZoomListener(this); }
    void onOutputZoomChanged() override { ++regular; }
    void onNormalizedRangeChanged() override { ++normalized; }

    Options::QuillonOptions& options;
    int regular = 0;
    int normalized = 0;
};

// The time axis with the value under the pointer settable.
class TimeAxis : public FreqViewTimeScale
{
public:
    using FreqViewTimeScale::FreqViewTimeScale;
    // Writes the value directly, without a mouse event, so a test can set times that lie outside
    // the 2 s tone.
    void setValueAtPointer(double seconds) { valueAtPointer = seconds; }
};

// The options, the converter and the rulers belong to the fixture's session and are shared by the
// axes of a test. The helpers therefore write them before they build an axis, and tests that
// change them put them back or set them anew for each case.
class FreqViewScalesTest : public AxesFixture
{
protected:
    Options::AnalyzerData& analyzer() const { return options().analyzerData; }
    FreqViewModelInput& freq() const { return *session()->getFreqViewModelInput(); }
    LinLogConverter& converter() const { return session()->getLinLogConverter(0); }

    std::unique_ptr<FreqViewIntensityScale> makeIntensityScale(bool normalized, double top, double range,
                                                               double normalizedRange)
    {
        options().getDisplayType().normalizeSpectrum = normalized;
        analyzer().colorMapTop = top;
        analyzer().colorMapRange = range;
        analyzer().normalizedSpectrumRange = normalizedRange;
        auto axis = std::make_unique<FreqViewIntensityScale>(session(), parent(), 50);
        axis->setHorizontal(false);
        axis->setAxisEnd(intensityEnd);
        axis->setGeometry(QRect(0, 0, 60, 220));
        // The layout is complete before this drawing, because the tests read the mapping straight
        // after the helper returns.
        axis->renderBitmap();
        return axis;
    }

    // The frequency axis over the session's converter, vertical, as tall as
    // the converter's pixels.
    std::unique_ptr<FreqViewFrequencyScale> makeFrequencyScale()
    {
        auto axis = std::make_unique<FreqViewFrequencyScale>(session(), 0, parent(), 40);
        const int extent = static_cast<int>(converter().pixelTo);
        // Coordinates run from 0 to extent inclusive, so the window needs one row more than the
        // extent.
        axis->setGeometry(QRect(0, 0, 70, extent + 1));
        axis->setAxisExtent(extent);
        axis->renderBitmap();
        return axis;
    }

    // A time axis 400 wide from x 40, showing the frequency views' range.
    std::unique_ptr<TimeAxis> makeTimeScale(FakeServedView& view, FrameRange frames)
    {
        // The new range is requested and the views are updated first, since showRange reads the
        // visible frames back from the model.
        freq().zoomToFrameRange(frames);
        engine().updateViewsIfIdle();
        auto axis = std::make_unique<TimeAxis>(session(), &view, parent(), 30);
        axis->setAxisStart(40);
        axis->setGeometry(QRect(0, 0, 400, 24));
        showRange(*axis);
        return axis;
    }
    // What the spectrogram's drawing tells the axis.
    void showRange(TimeAxis& axis)
    {
        const FrameRange visible = freq().getVisibleFrames();
        const double spf = freq().secondsPerFrame;
        // The same visible range is passed twice, in frames and in seconds, so both must come from
        // one reading of the model.
        axis.onRangeShown(visible, TimeRange(visible.start * spf, visible.end * spf));
        axis.renderBitmap();
    }
    FrameRange requestedFrames() const
    {
        // The model keeps its request in whole columns. Multiplied by the hop, the result is a
        // multiple of the hop and may differ a little from the frames a test asked for.
        return FrameRange(freq().requestedColumns.start * freq().hop(), freq().requestedColumns.end * freq().hop());
    }
};

// ---------------------------------------------------------------- intensity

TEST_F(FreqViewScalesTest, RegularWheelKeepsTheLevelUnderThePointer)
{
    // One notch scales the range by 0.9 or 1.1, and the top moves to hold the level at the
    // pointer. At y 50 that level is -20 - 50 * 0.3 = -35 dB, a quarter of the range below the
    // top. With range 54 the top becomes -35 + 13.5 = -21.5.
    struct Case
    {
        const char* name;
        double top, range;
        int y, delta;
        double expectedTop, expectedRange;
        bool keepsPointer;  // not when the top was clamped
    };
    // Before: bottom = top - range at y 200, 0.3 dB a pixel for range 60.
    const Case cases[] = {
        {"zoom in", -20.0, 60.0, 50, 120, -21.5, 54.0, true},
        {"zoom out", -20.0, 60.0, 50, -120, -18.5, 66.0, true},
        {"top clamped at 0 dB", -1.0, 60.0, 50, -120, 0.0, 66.0, false},
        {"top clamped at -50 dB", -49.0, 60.0, 199, 120, -50.0, 54.0, false},
        {"range clamped at 5 dB", -20.0, 5.2, 100, 120, -20.0 - 2.6 * 0.1, 5.0, false},
        {"range clamped at 200 dB", -20.0, 190.0, 50, -120, -15.25, 200.0, false},
    };
    // At the range limits the top still follows the unclamped range: 190 * 1.1 = 209 puts it at
    // -67.5 + 52.25 = -15.25, although the range stops at 200. The level under the pointer then
    // moves, so those cases don't check it either.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto axis = makeIntensityScale(false, c.top, c.range, 30.0);
        // The mapping counts pixels from the axis end upwards, the opposite way to y: y 50 is
        // pixel 150, and -80 + 150 * 0.3 = -35 dB.
        const double before = axis->getMapping().unmap(intensityEnd - c.y);
        // Made after the axis, so that nothing the setup does is counted.
        ZoomCount count(options());
        // The move puts the pointer on the axis before the wheel turns, as the zoom is about the
        // value found there.
        filter(*axis, QEvent::MouseMove, QPoint(20, c.y));
        EXPECT_TRUE(filter(*axis, QEvent::Wheel, QPoint(20, c.y), c.delta));
        EXPECT_NEAR(analyzer().colorMapTop, c.expectedTop, 1e-9);
        EXPECT_NEAR(analyzer().colorMapRange, c.expectedRange, 1e-9);
        EXPECT_EQ(count.regular, 1);
        EXPECT_EQ(count.normalized, 0);
        EXPECT_DOUBLE_EQ(analyzer().normalizedSpectrumRange, 30.0);
        // The axis took the new range at once.
        EXPECT_DOUBLE_EQ(axis->getRangeTo(), analyzer().colorMapTop);
        EXPECT_DOUBLE_EQ(axis->getRangeFrom(), analyzer().colorMapTop - analyzer().colorMapRange);
        if (c.keepsPointer) {
            // The mapping is read again only after a new drawing, which brings it in line with the
            // changed range.
            axis->renderBitmap();
            EXPECT_NEAR(axis->getMapping().unmap(intensityEnd - c.y), before, 1e-9);
        }
    }
}

TEST_F(FreqViewScalesTest, NormalisedWheelChangesOnlyTheRange)
{
    // The normalised axis has its top fixed at 0 dB, so the pointer's place plays no part: y 50
    // and y 190 both turn 30 into 27.
    struct Case
    {
        double range;
        int y, delta;
        double expected;
        int notifications;
    };
    // A notification is expected only if the range changes. At 5 dB a zoom in is clamped back to 5
    // and none is sent, while 195 still grows to the limit of 200 and sends one.
    const Case cases[] = {
        {30.0, 50, 120, 27.0, 1}, {30.0, 190, 120, 27.0, 1}, {30.0, 50, -120, 33.0, 1},
        {5.0, 50, 120, 5.0, 0},   {195.0, 50, -120, 200.0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "range " << c.range << " y " << c.y << " delta " << c.delta);
        auto axis = makeIntensityScale(true, -20.0, 60.0, c.range);
        ZoomCount count(options());
        filter(*axis, QEvent::MouseMove, QPoint(20, c.y));
        filter(*axis, QEvent::Wheel, QPoint(20, c.y), c.delta);
        EXPECT_NEAR(analyzer().normalizedSpectrumRange, c.expected, 1e-9);
        EXPECT_EQ(count.normalized, c.notifications);
        EXPECT_EQ(count.regular, 0);
        EXPECT_DOUBLE_EQ(analyzer().colorMapTop, -20.0);
        EXPECT_DOUBLE_EQ(analyzer().colorMapRange, 60.0);
        EXPECT_DOUBLE_EQ(axis->getRangeTo(), 0.0);
        // The range is stored as a positive width, and the axis runs from its negative up to 0.
        EXPECT_DOUBLE_EQ(axis->getRangeFrom(), -c.expected);
    }
}

TEST_F(FreqViewScalesTest, IntensityDragAndAutoScroll)
{
    struct Case
    {
        const char* name;
        bool normalized;
        int pressY, moveY;  // moveY -1: a press and release only; 0: autoScroll(step)
        int step;
        double expectedTop, expectedNormalized;
        int notifications;
    };
    // The regular axis moves 0.3 dB a pixel: 20 pixels up take 6 dB off the top, 30 down add 9. On
    // the normalised axis the same 20 pixels widen the range by 20 * 0.15 = 3 dB, and a scroll
    // step of 10 gives 1.5 dB, rounded to 2.
    const Case cases[] = {
        // Dragging up on a vertical axis lowers the top.
        {"regular up", false, 100, 80, 0, -26.0, 30.0, 1},
        {"regular down", false, 100, 130, 0, -11.0, 30.0, 1},
        {"regular in place", false, 100, -1, 0, -20.0, 30.0, 0},
        {"normalised up", true, 100, 80, 0, -20.0, 33.0, 1},  // 0.15 dB a pixel
        {"regular scroll at the top", false, 0, 0, 10, -23.0, 30.0, 1},
        {"regular scroll at the end", false, 0, 0, -10, -17.0, 30.0, 1},
        {"normalised scroll at the top", true, 0, 0, 10, -20.0, 32.0, 1},  // 1.5 dB rounds up
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto axis = makeIntensityScale(c.normalized, -20.0, 60.0, 30.0);
        ZoomCount count(options());
        // The value -1 takes this branch too but sends no move, so the release comes at the press
        // position. Such a click must change nothing and notify nobody.
        if (c.moveY != 0) {
            filter(*axis, QEvent::MouseMove, QPoint(20, c.pressY));
            filter(*axis, QEvent::MouseButtonPress, QPoint(20, c.pressY));
            EXPECT_EQ(stateOf(*axis), ScaleWindow::MoveStateIndex);
            if (c.moveY > 0)
                filter(*axis, QEvent::MouseMove, QPoint(20, c.moveY));
            filter(*axis, QEvent::MouseButtonRelease, QPoint(20, c.moveY > 0 ? c.moveY : c.pressY));
            EXPECT_EQ(stateOf(*axis), ScaleWindow::WaitStateIndex);
        } else {
            // The scroll step is handed over directly, with no press and no timer; pressY is
            // unused in these cases.
            axis->autoScroll(c.step);
        }
        EXPECT_NEAR(analyzer().colorMapTop, c.expectedTop, 1e-9);
        EXPECT_NEAR(analyzer().normalizedSpectrumRange, c.expectedNormalized, 1e-9);
        // The sum of both counters fits either mode, and it also catches a second notification of
        // the other kind.
        EXPECT_EQ(count.regular + count.normalized, c.notifications);
    }
}

TEST_F(FreqViewScalesTest, IntensityModeFollowsTheOptionsOnResize)
{
    auto axis = makeIntensityScale(false, -20.0, 60.0, 30.0);
    EXPECT_EQ(axis->getPainter().titleIndex, 4);
    EXPECT_DOUBLE_EQ(axis->getRangeFrom(), -80.0);
    // The mode is compared by the identity of its subtype object: an update with unchanged options
    // must keep the object it has.
    const FreqViewIntensityScale::SubType* regular = axis->getSubType();
    axis->updateSubType();
    EXPECT_EQ(axis->getSubType(), regular);
    options().getDisplayType().normalizeSpectrum = true;
    // The rectangle is the same as before. Setting it must still make the axis look at the options
    // again and swap its subtype and range.
    axis->setGeometry(QRect(0, 0, 60, 220));
    EXPECT_NE(axis->getSubType(), regular);
    EXPECT_DOUBLE_EQ(axis->getRangeFrom(), -30.0);
    EXPECT_DOUBLE_EQ(axis->getRangeTo(), 0.0);
}

TEST_F(FreqViewScalesTest, IntensityPointerIsSharedAndShown)
{
    StatusbarDouble statusbar;
    auto first = makeIntensityScale(false, -20.0, 60.0, 30.0);
    auto second = makeIntensityScale(false, -20.0, 60.0, 30.0);
    // Only the first axis gets the event. The second has to learn the level through what the axes
    // share.
    filter(*first, QEvent::MouseMove, QPoint(20, 50));
    EXPECT_NEAR(first->getValueAtPointer(), -35.0, 1e-9);
    EXPECT_EQ(statusbar.last.intensityText, QStringLiteral("-35.0 dB"));
    // The other axis puts its line at the same level.
    EXPECT_NEAR(second->getValueAtPointer(), -35.0, 1e-9);
    // Both axes have the same size and range, so the shared level of -35 dB falls on the same row,
    // 50.
    EXPECT_EQ(second->getPointerPos(), 50);
    QEvent leave(QEvent::Leave);
    first->getController().eventFilter(first.get(), &leave);
    // Once the pointer leaves the first axis, the second must drop its line as well; a position of
    // 0 or less stands for no line.
    EXPECT_LE(second->getPointerPos(), 0);
}

// ---------------------------------------------------------------- frequency

TEST_F(FreqViewScalesTest, FrequencyAxisShowsTheConverter)
{
    auto axis = makeFrequencyScale();
    EXPECT_EQ(stateOf(*axis), ScaleWindowStates::FreqScaleWaitIndex);
    EXPECT_FALSE(axis->isHorizontal());
    EXPECT_EQ(axis->getFrequencyAxisIndex(), 0);
    EXPECT_EQ(axis->getPainter().titleIndex, 3);
    EXPECT_EQ(axis->isLogAxis(), converter().isLogarithmic());
    EXPECT_NEAR(axis->getRangeFrom(), converter().positionToFrequency(converter().pixelFrom), 1e-6);
    EXPECT_NEAR(axis->getRangeTo(), converter().positionToFrequency(converter().pixelTo), 1e-6);

    StatusbarDouble statusbar;
    // The coordinate is a whole pixel, so the frequency read back may miss 440 Hz by part of a
    // pixel. The tolerance below is therefore scaled by the converter's units per pixel.
    const int y = converter().frequencyToCoordinate(440.0);
    filter(*axis, QEvent::MouseMove, QPoint(20, y));
    EXPECT_NEAR(axis->getFrequencyAtPointer(), 440.0, 440.0 * converter().unitsPerPixel);
    // The expected text is built from the frequency the axis reports, not from 440, because the
    // pixel rounding can change the whole number of Hz.
    EXPECT_EQ(statusbar.last.frequencyText,
              QStringLiteral("%1 Hz").arg(static_cast<int>(roundHalfUp(axis->getFrequencyAtPointer()))));
    EXPECT_TRUE(statusbar.last.noteText.trimmed().startsWith(QStringLiteral("A4"))) << statusbar.last.noteText.toStdString();
}

TEST_F(FreqViewScalesTest, FrequencyDragKeepsTheGrabbedFrequencyUnderThePointer)
{
    auto axis = makeFrequencyScale();
    // This is a copy on purpose: converter() returns a reference to the live object, which the
    // drag changes.
    const LinLogConverter before = converter();
    const double grabbed = before.coordinateToFrequency(200);
    filter(*axis, QEvent::MouseMove, QPoint(20, 200));
    filter(*axis, QEvent::MouseButtonPress, QPoint(20, 200));
    ASSERT_EQ(stateOf(*axis), ScaleWindow::MoveStateIndex);
    // Two moves in a row show that the shift does not drift: after the second one the frequency
    // grabbed at 200 must lie at 120.
    filter(*axis, QEvent::MouseMove, QPoint(20, 150));
    filter(*axis, QEvent::MouseMove, QPoint(20, 120));
    EXPECT_NEAR(converter().coordinateToFrequency(120), grabbed, 1e-6 * grabbed);
    // A drag shifts the range but must not zoom it, so the span stays as it was.
    EXPECT_NEAR(converter().unitSpan, before.unitSpan, 1e-9);
    filter(*axis, QEvent::MouseButtonRelease, QPoint(20, 120));
    EXPECT_EQ(stateOf(*axis), ScaleWindowStates::FreqScaleWaitIndex);

    // The wheel zooms by 1.1 a notch about the frequency under the pointer.
    const LinLogConverter unzoomed = converter();
    const double under = unzoomed.coordinateToFrequency(150);
    filter(*axis, QEvent::MouseMove, QPoint(20, 150));
    filter(*axis, QEvent::Wheel, QPoint(20, 150), 120);
    // Unlike on the intensity axis, zooming in divides the span by 1.1 and does not multiply it by
    // 0.9.
    EXPECT_NEAR(converter().unitSpan, unzoomed.unitSpan / 1.1, 1e-6 * unzoomed.unitSpan);
    EXPECT_NEAR(converter().coordinateToFrequency(150), under, 0.01 * under);
}

TEST_F(FreqViewScalesTest, RulerDraggedOutIsRemovedAndInsideReSorted)
{
    RulerData& rulers = session()->getSliderData().frequencyRulers;
    struct Case
    {
        const char* name;
        int releaseY;  // a coordinate of the axis
        std::vector<float> expected;
    };
    const int top = converter().frequencyToCoordinate(2000.0);
    // The ruler at 500 Hz is the one dragged. Released near 2000 Hz it takes the frequency of that
    // pixel, rounded to whole Hz, and moves from the middle to the end of the list. Row 0 already
    // counts as outside, though it is a coordinate of the window.
    const Case cases[] = {
        {"inside", top, {200.0f, 1000.0f, static_cast<float>(roundHalfUp(converter().coordinateToFrequency(top)))}},
        {"outside, above", -5, {200.0f, 1000.0f}},
        {"outside, on the top row", 0, {200.0f, 1000.0f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        rulers.clearLines();
        for (float hz : {200.0f, 500.0f, 1000.0f})
            rulers.addRuler(hz);
        // The controller finds a ruler by its pixel on the axis, so the pixels are set by hand
        // here. Index 0 matches the axis index given in makeFrequencyScale.
        for (Line& line : rulers.lines)
            line.axisPixel[0] = converter().frequencyToCoordinate(line.value);
        auto axis = makeFrequencyScale();
        const int y = converter().frequencyToCoordinate(500.0);
        // One pixel beside the ruler is still close enough to grab it.
        filter(*axis, QEvent::MouseMove, QPoint(20, y + 1));
        filter(*axis, QEvent::MouseButtonPress, QPoint(20, y + 1));
        ASSERT_EQ(stateOf(*axis), ScaleWindowStates::FreqScaleMoveRulerIndex);
        // The rulers were added in ascending order, so the one at 500 Hz has index 1.
        ASSERT_EQ(axis->getGrabbedRuler(), &rulers.lines[1]);
        filter(*axis, QEvent::MouseMove, QPoint(20, c.releaseY));
        filter(*axis, QEvent::MouseButtonRelease, QPoint(20, c.releaseY));
        EXPECT_EQ(stateOf(*axis), ScaleWindowStates::FreqScaleWaitIndex);
        // The grabbed ruler is a pointer into the line list. Removing or sorting lines changes
        // that list, so the pointer must be gone after the release.
        EXPECT_EQ(axis->getGrabbedRuler(), nullptr);
        std::vector<float> values;
        for (const Line& line : rulers.lines)
            values.push_back(line.value);
        // The vectors are compared in order, which checks the sorting along with the values.
        EXPECT_EQ(values, c.expected);
    }
    rulers.clearLines();
}

TEST_F(FreqViewScalesTest, MenuPicksTheRulerNearThePoint)
{
    RulerData& rulers = session()->getSliderData().frequencyRulers;
    rulers.clearLines();
    rulers.addRuler(1000.0f);
    rulers.lines[0].axisPixel[0] = converter().frequencyToCoordinate(1000.0);
    auto axis = makeFrequencyScale();
    struct Case
    {
        int y;
        bool onRuler;
    };
    const int rulerY = rulers.lines[0].axisPixel[0];
    // The order matters: the first case selects the ruler, so the second, 40 pixels away, also
    // shows that an old selection is cleared.
    for (const Case& c : {Case{rulerY + 1, true}, Case{rulerY + 40, false}}) {
        SCOPED_TRACE(testing::Message() << "y " << c.y);
        // The recorded menus would otherwise pile up, and the comparison with a single entry would
        // fail in the second case.
        menus.menus.clear();
        menus.extras.clear();
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(20, c.y));
        // sendEvent delivers the event before it returns, so the results can be checked right
        // away.
        QCoreApplication::sendEvent(axis.get(), &event);
        ASSERT_EQ(menus.menus, std::vector<int32_t>{5});
        EXPECT_EQ(menus.extras, std::vector<bool>{c.onRuler});
        EXPECT_EQ(rulers.selectedLine, c.onRuler ? &rulers.lines[0] : nullptr);
        // The point is the window's own: no offset is taken off it.
        EXPECT_NEAR(engine().getContextMenuFrequency(), converter().coordinateToFrequency(c.y), 0.5);
    }
    rulers.clearLines();
}

// ---------------------------------------------------------------- time

TEST_F(FreqViewScalesTest, TimeAxisPressesStartSelectionDragsShiftedByTheInset)
{
    struct Case
    {
        const char* name;
        int modifiers;
        bool nearEdge;
        int expectedMode;  // -1: the axis is dragged
    };
    // Two rules of precedence show here: Control wins over Alt, and a press near a selection edge
    // gives mode 2 even with Alt held.
    const Case cases[] = {
        {"Control and Alt", ctrl | alt, false, 0},
        {"Control", ctrl, false, 0},
        {"Alt", alt, false, 1},
        {"edge", 0, true, 2},
        {"edge with Alt", alt, true, 2},
        {"plain", 0, false, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeServedView view(session());
        auto axis = makeTimeScale(view, FrameRange(2000, 10000));
        EXPECT_EQ(stateOf(*axis), ScaleWindowStates::TimeScaleWaitIndex);
        const QPoint p(120, 10);
        // The fake view has its own coordinates, which start at the axis start of 40. The press at
        // x 120 is x 80 there; y is passed on unchanged.
        if (c.nearEdge)
            view.edgeX = p.x() - 40;
        EXPECT_TRUE(filter(*axis, QEvent::MouseButtonPress, p, c.modifiers));
        if (c.expectedMode < 0) {
            EXPECT_TRUE(view.modes.empty());
            EXPECT_EQ(stateOf(*axis), ScaleWindow::MoveStateIndex);
        } else {
            ASSERT_EQ(view.modes.size(), 1u);
            EXPECT_EQ(view.modes[0], c.expectedMode);
            EXPECT_EQ(view.points[0], QPoint(p.x() - 40, p.y()));
        }
        // The release ends whichever drag the press began, so no case leaves one open.
        filter(*axis, QEvent::MouseButtonRelease, p);
    }
}

TEST_F(FreqViewScalesTest, TimeAxisNearASelectionEdgeShowsTheSplitCursor)
{
    options().enableHoverCursor = false;
    FakeServedView view(session());
    auto axis = makeTimeScale(view, FrameRange(2000, 10000));
    // A cursor is set beforehand, so that the -1 below shows that the move near the edge took it
    // away.
    freq().setCursorFrame(3000);
    // The edge at 60 in the view lies at x 100 on the axis, exactly where the move goes.
    view.edgeX = 60;
    EXPECT_TRUE(filter(*axis, QEvent::MouseMove, QPoint(100, 10)));
    ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::SplitHCursor);
    EXPECT_EQ(freq().cursorFrame, -1);
    options().enableHoverCursor = true;
}

TEST_F(FreqViewScalesTest, TimeAxisDragKeepsTheGrabbedTimeUnderThePointer)
{
    FakeServedView view(session());
    auto axis = makeTimeScale(view, FrameRange(4000, 8000));
    const double grabbed = axis->getMapping().unmap(200);
    filter(*axis, QEvent::MouseMove, QPoint(200, 10));
    filter(*axis, QEvent::MouseButtonPress, QPoint(200, 10));
    filter(*axis, QEvent::MouseMove, QPoint(150, 10));
    // Dragging to the left brings later times into sight, so the start of the range must grow.
    EXPECT_GT(requestedFrames().start, 4000);
    // Within a pixel and the frames of a column.
    EXPECT_NEAR(axis->getMapping().unmap(150), grabbed,
                axis->getMapping().inverseFactor + freq().hop() * freq().secondsPerFrame);
    // Range notifications during the drag are ignored.
    const double from = axis->getRangeFrom();
    axis->onRangeShown(FrameRange(0, 100), TimeRange(0.0, 0.1));
    EXPECT_DOUBLE_EQ(axis->getRangeFrom(), from);
    filter(*axis, QEvent::MouseButtonRelease, QPoint(150, 10));
}

TEST_F(FreqViewScalesTest, TimeAxisAutoScrollsByClampedStepsAndStopsAtTheFileEnd)
{
    const int32_t total = freq().totalFrames;
    // With more than 12000 frames the range 4000..8000 and the last 4000 frames cannot overlap, so
    // the cases in the middle have room to scroll both ways.
    ASSERT_GT(total, 12000);
    struct Case
    {
        const char* name;
        FrameRange range;
        int x;       // the pointer in an end zone (axisStart 40, 400 wide: lo 55, hi 384)
        int pixels;  // the pixels' worth scrolled, before halving
    };
    // The step is the distance into the end zone, at most 15: x 50 is 55 - 50 = 5, and x 400 is
    // 384 - 400 = -16, cut to -15. A positive step scrolls forward, which is impossible once the
    // range touches the file end.
    const Case cases[] = {
        {"start zone", FrameRange(4000, 8000), 50, 5},
        {"far zone, step -16", FrameRange(4000, 8000), 400, -15},
        {"forward at the end", FrameRange(total - 4000, total), 50, 0},
        {"backward at the end", FrameRange(total - 4000, total), 400, -15},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeServedView view(session());
        auto axis = makeTimeScale(view, c.range);
        const FrameRange before = requestedFrames();
        const double framesPerPixel = axis->getMapping().inverseFactor / freq().secondsPerFrame;
        // About 4000 frames over some 360 pixels are 11 frames a pixel, so 5 pixels give about 56
        // frames, halved to 28. The division comes after the rounding and truncates towards 0.
        const int32_t shift = static_cast<int32_t>(roundHalfUp(c.pixels * framesPerPixel)) / 2;
        // What the model makes of the shifted range (it keeps whole columns).
        FreqViewModelInput expected = freq();
        FrameRange shifted = before;
        shifted.shift(shift);
        if (shift != 0)
            expected.zoomToFrameRange(shifted);
        filter(*axis, QEvent::MouseMove, QPoint(200, 10));
        filter(*axis, QEvent::MouseButtonPress, QPoint(200, 10));
        // Moving into the zone starts the timer and must not drag the range along: the expected
        // range is the one before the press, shifted by a single tick.
        filter(*axis, QEvent::MouseMove, QPoint(c.x, 10));
        ASSERT_TRUE(axis->isAutoScrollTimerActive());
        // One tick of the axis's own timer.
        QTimerEvent tick(axis->autoScrollTimerId());
        // The event goes straight to the controller, so the test takes one step without waiting
        // for the timer.
        EXPECT_TRUE(axis->getController().eventFilter(axis.get(), &tick));
        EXPECT_EQ(freq().requestedColumns, expected.requestedColumns) << "shift " << shift;
        // Without this check a shift lost in the rounding to whole columns would pass unnoticed,
        // as the model's copy would lose it too.
        if (shift == 0)
            EXPECT_EQ(requestedFrames(), before);
        else
            EXPECT_NE(requestedFrames(), before);
        filter(*axis, QEvent::MouseButtonRelease, QPoint(c.x, 10));
        EXPECT_FALSE(axis->isAutoScrollTimerActive());
    }
}

TEST_F(FreqViewScalesTest, TimeReadoutUsesTheSessionsTimeForm)
{
    FakeServedView view(session());
    auto axis = makeTimeScale(view, FrameRange(4000, 8000));
    FrameNumberFormatter& formatter = session()->getTimeFormatter();
    // The formatter belongs to the session, so its type is noted here and put back at the end.
    const int typeBefore = formatter.getTypeIndex();
    struct Case
    {
        int type;
        double seconds;
        const char* expected;
    };
    // Seconds are padded to a fixed width, hence the space before 1.50s. A negative time has an
    // empty text, yet the number itself still reaches the status bar as -1.
    const Case cases[] = {
        {FrameNumberFormatter::SecondsIndex, 12.5, "12.50s"},
        {FrameNumberFormatter::SecondsIndex, 1.5, " 1.50s"},
        {FrameNumberFormatter::MinutesIndex, 75.5, "1:15.50m"},
        {FrameNumberFormatter::SecondsIndex, -1.0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        formatter.setType(c.type);
        axis->setValueAtPointer(c.seconds);
        StatusbarInfo info;
        axis->fillStatusbar(info);
        EXPECT_DOUBLE_EQ(info.time, c.seconds);
        EXPECT_EQ(info.timeText, QString::fromLatin1(c.expected));
    }
    formatter.setType(typeBefore);
}

} // namespace

// ---------------------------------------------------------------- label boxes

namespace {

// The boxes of the labels one drawing draws, in the axis font.
class LabelBoxes : public AxisPaintRecorder
{
public:
    // The font has to be the one the axis draws with, or the measured boxes would not match the
    // labels.
    explicit LabelBoxes(const QFont& font) : metrics(font) {}
    void segment(Segment, const QPointF&, const QPointF&) override {}
    void label(const QString& text, const QPoint& origin, bool turned) override
    {
        // Only the size of this rectangle is used; its own offset is dropped and the origin passed
        // in takes its place. A text 20 wide and 10 high, turned at (30, 5), covers x 20 to 30 and
        // y 5 to 25.
        const QRect box = metrics.boundingRect(text);
        texts.push_back(text);
        // Turned, the text reads downwards from its origin and lies left of it.
        boxes.push_back(turned ? QRect(origin.x() - box.height(), origin.y(), box.height(), box.width())
                               : QRect(origin, box.size()));
    }
    void titleLine(const QString&, const QPoint&, bool) override {}

    QFontMetrics metrics;
    // Texts and boxes grow together, so the same index names the same label in both.
    std::vector<QString> texts;
    std::vector<QRect> boxes;
};

} // namespace

// A label at a tick at the very end of a vertical axis whose end is the
// image's edge would be cut in half by it: it is moved inside, and never
// onto its neighbour. Over 0 dB the title stands at the top, so the top
// tick has no label.
TEST_F(FreqViewScalesTest, LabelsAtTheEndsOfAVerticalAxisLieInsideItsImage)
{
    struct Case
    {
        const char* name;
        bool frequency;
        bool logarithmic;
        bool rotated;
        const char* bottomLabel;
    };
    const Case cases[] = {
        {"intensity", false, false, false, "-60"},
        {"intensity, turned labels", false, false, true, "-60"},
        {"linear frequency", true, false, false, "0"},
        {"logarithmic frequency", true, true, false, nullptr},
        {"logarithmic frequency, turned labels", true, true, true, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        options().windowLayout.useVerticalScaleText = c.rotated;
        // The base type lets the checks below run on either axis, while each branch does its own
        // setup through the concrete type before it hands the axis over.
        std::unique_ptr<ScaleWindow> axis;
        if (c.frequency) {
            converter().vertical = true;
            converter().setScaleMode(c.logarithmic ? LinLogConverter::Logarithmic : LinLogConverter::Linear, false);
            converter().setPixelExtent(300);
            // A logarithmic axis cannot start at 0, so it starts at 50 Hz. The mode is set before
            // the range.
            converter().setRange(c.logarithmic ? 50.0 : 0.0, 5000.0, false);
            auto frequency = std::make_unique<FreqViewFrequencyScale>(session(), 0, parent(), 40);
            frequency->onCustomUIChanged();
            frequency->setGeometry(QRect(0, 0, 70, 301));
            frequency->setAxisExtent(301);
            axis = std::move(frequency);
        } else {
            options().getDisplayType().normalizeSpectrum = false;
            analyzer().colorMapTop = 0.0;
            analyzer().colorMapRange = 60.0;
            auto intensity = std::make_unique<FreqViewIntensityScale>(session(), parent(), 50);
            intensity->onCustomUIChanged();
            intensity->setHorizontal(false);
            // No axis end is set here, unlike in makeIntensityScale, since the test is about an
            // axis that reaches the edge of its image.
            intensity->setGeometry(QRect(0, 0, 60, 240));
            axis = std::move(intensity);
        }
        LabelBoxes labels(axis->getPainter().font);
        // The recorder is attached before the update and the drawing, so that it sees each label
        // of that drawing.
        axis->getPainter().setRecorder(&labels);
        axis->update();
        ASSERT_TRUE(axis->renderBitmap());
        // The recorder is declared after the axis and so dies first at the end of the loop body.
        // The painter must not keep a pointer to it.
        axis->getPainter().setRecorder(nullptr);
        const QImage& image = axis->getImage();
        SceneTest::saveShot(image, QStringLiteral("Axes-label-ends-%1").arg(QString::fromLatin1(c.name).replace(' ', '-').remove(',')));

        // Without enough labels the loops below would pass without checking anything.
        ASSERT_GE(labels.boxes.size(), 3u);
        // The image size is in device pixels and the boxes are in logical ones: at a ratio of 2,
        // an image of 120 x 480 stands for 60 x 240.
        const QRect inside(QPoint(0, 0), image.size() / image.devicePixelRatioF());
        for (size_t i = 0; i < labels.boxes.size(); ++i) {
            EXPECT_TRUE(inside.contains(labels.boxes[i])) << labels.texts[i].toStdString();
            // Starting at i + 1 compares each pair once and no box with itself.
            for (size_t j = i + 1; j < labels.boxes.size(); ++j)
                EXPECT_FALSE(labels.boxes[i].intersects(labels.boxes[j]))
                    << labels.texts[i].toStdString() << " and " << labels.texts[j].toStdString();
        }
        if (c.bottomLabel)
            EXPECT_NE(std::find(labels.texts.begin(), labels.texts.end(), QString::fromLatin1(c.bottomLabel)),
                      labels.texts.end())
                << "the bottom label is drawn";
        // On the linear frequency axis 0 is the wanted bottom label, so only the intensity axis is
        // checked for its absence.
        if (!c.frequency)
            EXPECT_EQ(std::find(labels.texts.begin(), labels.texts.end(), QStringLiteral("0")), labels.texts.end())
                << "the top tick lies under the title";
    }
    options().windowLayout.useVerticalScaleText = false;
}
