// The waveform's amplitude and time axes, the time ruler's time axis and the
// EGG history's axis in a real session (a 2 s tone at 8 kHz), driven as the
// document view drives them: Qt events sent to the axis pass its controller
// to the current state. The views these axes serve are not built yet: a
// fake served view records the selection drags it is asked for.
#include "Analysis/AnalyzerDisplayMode.h"
#include "Analysis/FreqViewModelInput.h"
#include "Analysis/Line.h"
#include "Analysis/RangeModel.h"
#include "Analysis/ViewListeners.h"
#include "Analysis/WaveViewModelInput.h"
#include "Axes/AmplitudeScale.h"
#include "Axes/EggHistoryScale.h"
#include "Axes/ScaleWindowStates.h"
#include "Axes/WaveformTimeScales.h"
#include "Views/Axes/AxesTestSupport.h"
#include "Engine/AppEngine.h"
#include "Options/QuillonOptions.h"
#include "Sessions/FileSession.h"
#include "Tones/SliderData.h"
#include "Ui/MainApp.h"
#include "Util/Rounding.h"
#include "Views/FrequencyView/FrequencyViewTestSupport.h"
#include "Views/GL/GlTestSupport.h"
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QTemporaryDir>
#include <QWheelEvent>
#include <cmath>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace {

using FrequencyScene::Scene;
using AxesTest::FakeServedView;
using AxesTest::repaint;
using AxesTest::stateOf;

// The modifiers are kept as plain ints so that the case tables can combine them with | and use 0
// for none; mouse() and wheel() turn them back into Qt::KeyboardModifiers.
constexpr int waveAxisCtrl = Qt::ControlModifier;
constexpr int waveAxisAlt = Qt::AltModifier;

// The amplitude axis as the tests lay it out: 60 x 220 pixels, the axis
// ending at pixel 200 (a symmetric decibel layout draws it on 0..100).
constexpr int axisEndPx = 200;
// The rectangle is 20 pixels taller than the axis, so a pointer at y 200..219 is still inside the
// widget but past the axis's end. The ruler test uses this to drop a line at y = 210.
const QRect amplitudeRect(0, 0, 60, 220);

// Counts the notifications of the amplitude options while it lives.
class AmplitudeCount : public Options::AmplitudeChangeListener
{
public:
    // Registers itself at once, so the moment of construction decides what is counted: the tests
    // create the counter after the axis and right before the action they check.
    explicit AmplitudeCount(Options::QuillonOptions& options) : options(options)
    {
        options.addAmplitudeChangeListener(this);
    }
    // The counters are locals inside loops while the options live on, so each must unregister
    // before its scope ends; otherwise the options would call a dead object in the next round.
    ~AmplitudeCount() { options.removeAmplitudeChangeListener(this); }
    void onAmplitudeChanged() override { ++count; }

    // Held by reference for the destructor, so the options must outlive the counter.
    Options::QuillonOptions& options;
    int count = 0;
};

class WaveformScalesTest : public AxesTest::AxesFixture
{
protected:
    // Both accessors ask session() anew on each call instead of keeping a reference. The wheel
    // test of the time axes replaces the scene in mid-test, and a kept reference would then point
    // into the old session.
    FreqViewModelInput& freq() const { return *session()->getFreqViewModelInput(); }
    WaveViewModelInput& wave() const { return *session()->getWaveViewModelInput(); }

    // What the time ruler does with the main wave-view input: it draws on
    // width pixels.
    void showTimeRuler(int width) const
    {
        // Sets both the pixel width and the usable width to the same number. The tests call it
        // before the engine update whose output the ruler's axis is then checked against.
        wave().setPixelWidth(width);
        wave().setUsableWidth(width, false, false);
    }
    // Decibels over floor..floor + range, or linear up to max.
    void setAmplitudes(bool decibels, bool symmetric, double floor, double range, double max)
    {
        // Writes the option fields directly and notifies no one. An axis created afterwards starts
        // from these values, but an axis that already exists needs notifyAmplitudeChanged() to
        // learn of them.
        options().windowLayout.waveformUseDB = decibels;
        options().windowLayout.symmetricWaveform = symmetric;
        options().dbFloor = floor;
        options().dbRange = range;
        options().maxAmplitude = max;
    }
    // An amplitude axis laid out as above and painted once (its mapping
    // and converter then span the axis).
    std::unique_ptr<AmplitudeScale> makeAmplitudeScale(int id = 60)
    {
        // The axis end and the geometry must be in place before renderBitmap(), because painting
        // is what fits the mapping and the converter to them. Tests that change the amplitudes
        // later have to paint again before they read either.
        auto axis = std::make_unique<AmplitudeScale>(session(), parent(), id);
        axis->setAxisEnd(axisEndPx);
        axis->setGeometry(amplitudeRect);
        axis->renderBitmap();
        return axis;
    }

    static void mouse(QObject* target, QEvent::Type type, QPoint p, int modifiers = 0,
                      Qt::MouseButton button = Qt::LeftButton)
    {
        // Only presses report a button as held. Moves report none even in the middle of a drag, so
        // a drag in these tests is carried by the state the axis entered on the press, not by the
        // event's buttons.
        const Qt::MouseButtons held = type == QEvent::MouseButtonRelease || type == QEvent::MouseMove
                                          ? Qt::MouseButtons(Qt::NoButton)
                                          : Qt::MouseButtons(button);
        // The same point serves as local, window and global position. sendEvent() delivers
        // synchronously, so the effects can be checked as soon as the helper returns.
        QMouseEvent event(type, QPointF(p), QPointF(p), QPointF(p), button, held, Qt::KeyboardModifiers(modifiers));
        QCoreApplication::sendEvent(target, &event);
    }
    static void wheel(QObject* target, QPoint p, int delta, int modifiers = 0)
    {
        // The delta goes into the vertical angle delta and the pixel delta stays empty, as with an
        // ordinary mouse wheel, where 120 is one notch. Positive means away from the user.
        const QPointF at(p);
        QWheelEvent event(at, at, QPoint(), QPoint(0, delta), Qt::NoButton,
                          Qt::KeyboardModifiers(modifiers), Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(target, &event);
    }
};

// ---------------------------------------------------------------- amplitude values

TEST_F(WaveformScalesTest, DecibelFloorKeepsTheTopAtOrBelowZeroAndTheRangeInBounds)
{
    struct Case
    {
        // The stored floor and range, then the value x handed to applyAmplitudeValue() as the new
        // floor. The expected range is the stored one kept within 1..150 dB, and the expected
        // floor is x kept between -150 and minus that range. In the first row x = -20 with a range
        // of 60 would end at +40, so the floor becomes -60 and the top 0.
        double floor, range, x;
        double expectedFloor, expectedRange;
        int notifications;
    };
    const Case cases[] = {
        {-55.0, 60.0, -20.0, -60.0, 60.0, 1},   // the top would be +40 dB
        {-60.0, 40.0, -10.0, -40.0, 40.0, 1},
        {-60.0, 30.0, 5.0, -30.0, 30.0, 1},     // a positive floor
        {-60.0, 30.0, 40.0, -30.0, 30.0, 1},    // beyond the range: no floor above 0 dB
        {-60.0, 30.0, -100.0, -100.0, 30.0, 1},
        {-60.0, 30.0, -200.0, -150.0, 30.0, 1},
        {-60.0, 0.5, -0.5, -1.0, 1.0, 1},       // the stored range goes back as 1 dB first
        {-60.0, 200.0, -100.0, -150.0, 150.0, 1},
        {-60.0, 0.5, -60.0, -60.0, 1.0, 1},     // only the range changed
        {-60.0, 30.0, -60.0, -60.0, 30.0, 0},   // nothing changed
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "floor " << c.floor << " range " << c.range << " x " << c.x);
        setAmplitudes(true, false, c.floor, c.range, 1.0);
        auto axis = makeAmplitudeScale();
        // Created after the axis, so nothing that happens while the axis is built or painted can
        // enter the count.
        AmplitudeCount count(options());
        axis->applyAmplitudeValue(c.x);
        EXPECT_DOUBLE_EQ(options().dbFloor, c.expectedFloor);
        EXPECT_DOUBLE_EQ(options().dbRange, c.expectedRange);
        // A change of both floor and range still gives a single notification, and values that come
        // out as they were stored give none.
        EXPECT_EQ(count.count, c.notifications);
        // The axis hears of it like every other amplitude listener.
        EXPECT_DOUBLE_EQ(axis->getRangeFrom(), c.expectedFloor);
        EXPECT_DOUBLE_EQ(axis->getRangeTo(), c.expectedFloor + c.expectedRange);
    }
}

TEST_F(WaveformScalesTest, LinearMaximumStaysWithinItsBounds)
{
    // The rows pin the limits 5e-5 and 1.1: 2.0 comes back as 1.1, and both 1e-6 and the negative
    // -3.0 as 5e-5. The value is limited before it is compared with the stored one, so 1e-9 on a
    // maximum already at 5e-5 changes nothing and notifies no one.
    struct Case
    {
        bool symmetric;
        double max, x, expected;
        int notifications;
    };
    const Case cases[] = {
        {false, 1.0, 0.5, 0.5, 1},   {true, 1.0, 0.5, 0.5, 1},  {false, 1.0, 2.0, 1.1, 1},
        {false, 1.0, 1e-6, 5e-5, 1}, {false, 1.0, -3.0, 5e-5, 1}, {false, 1.0, 1.0, 1.0, 0},
        {false, 5e-5, 1e-9, 5e-5, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "max " << c.max << " x " << c.x << " symmetric " << c.symmetric);
        setAmplitudes(false, c.symmetric, -60.0, 55.0, c.max);
        auto axis = makeAmplitudeScale();
        AmplitudeCount count(options());
        axis->applyAmplitudeValue(c.x);
        EXPECT_DOUBLE_EQ(options().maxAmplitude, c.expected);
        EXPECT_EQ(count.count, c.notifications);
        // The symmetric linear axis mirrors the maximum around zero; the plain one starts at zero.
        // The applied value itself is limited the same way in both layouts.
        EXPECT_DOUBLE_EQ(axis->getRangeFrom(), c.symmetric ? -c.expected : 0.0);
        EXPECT_DOUBLE_EQ(axis->getRangeTo(), c.expected);
        // The decibel values are not touched.
        EXPECT_DOUBLE_EQ(options().dbFloor, -60.0);
        EXPECT_DOUBLE_EQ(options().dbRange, 55.0);
    }
}

// ---------------------------------------------------------------- amplitude input

TEST_F(WaveformScalesTest, WheelScalesAboutTheValueUnderThePointer)
{
    struct Case
    {
        const char* name;
        bool decibels, symmetric;
        double floor, range, max;
        int delta, y;
        bool direct;  // the axis's end is not reached by a wheel event
        double expectedFloor, expectedRange, expectedMax;
        int notifications;
    };
    // A notch changes the range or the maximum by 10 %. In the first row y = 50 is 150 pixels
    // above the axis's end, at 0.3 dB a pixel: -100 + 45 = -55 dB. The range shrinks from 60 to 54
    // dB, of which three quarters, 40.5 dB, lie below the pointer, so the floor becomes -55 - 40.5
    // = -95.5. A notch that would take 1.05 dB to 0.945 is dropped whole, while 140 * 1.1 = 154 is
    // cut to 150.
    const Case cases[] = {
        {"dB zoom in", true, false, -100.0, 60.0, 1.0, 120, 50, false, -95.5, 54.0, 1.0, 1},
        // The upper half: the pointer is mapped with half the axis end.
        {"dB symmetric", true, true, -100.0, 60.0, 1.0, 120, 50, false, -97.0, 54.0, 1.0, 1},
        {"dB below 1 dB", true, false, -10.0, 1.05, 1.0, 120, 50, false, -10.0, 1.05, 1.0, 0},
        // At the bottom only the range changes, and the views hear of it.
        {"dB at the bottom", true, false, -80.0, 40.0, 1.0, -120, axisEndPx, true, -80.0, 44.0, 1.0, 1},
        {"dB above 150 dB", true, false, -150.0, 140.0, 1.0, -120, axisEndPx, true, -150.0, 150.0, 1.0, 1},
        {"linear toward the user", false, false, -60.0, 55.0, 0.5, -120, 50, false, -60.0, 55.0, 0.55, 1},
        {"linear clamped", false, false, -60.0, 55.0, 1.05, -120, 50, false, -60.0, 55.0, 1.1, 1},
        {"linear at the limit", false, false, -60.0, 55.0, 1.1, -120, 50, false, -60.0, 55.0, 1.1, 0},
        {"linear away", false, true, -60.0, 55.0, 0.5, 120, 50, false, -60.0, 55.0, 0.45, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setAmplitudes(c.decibels, c.symmetric, c.floor, c.range, c.max);
        auto axis = makeAmplitudeScale();
        // Only the symmetric decibel layout halves the drawn axis. There y = 50 is 50 of 100
        // pixels up, which is -70 dB, and with 54 dB the floor must be -70 - 27 = -97.
        const int drawnEnd = c.symmetric && c.decibels ? axisEndPx / 2 : axisEndPx;
        // Read before the event, as the level that has to be under the pointer again after the
        // zoom.
        const double before = axis->getMapping().unmap(drawnEnd - c.y);
        AmplitudeCount count(options());
        if (c.direct) {
            axis->zoomByWheel(0, c.delta, c.y);
        } else {
            // The move has to come first: a wheel event without one changes nothing, as the next
            // test shows.
            mouse(axis.get(), QEvent::MouseMove, QPoint(20, c.y));
            wheel(axis.get(), QPoint(20, c.y), c.delta);
        }
        EXPECT_NEAR(options().dbFloor, c.expectedFloor, 1e-9);
        EXPECT_NEAR(options().dbRange, c.expectedRange, 1e-9);
        EXPECT_NEAR(options().maxAmplitude, c.expectedMax, 1e-9);
        EXPECT_EQ(count.count, c.notifications);
        // The mapping follows the new options only after a repaint. Linear rows are left out
        // because their zoom changes the maximum alone, so the value at the pointer does change:
        // at y = 50 a maximum of 0.5 gives 0.375, and one of 0.55 gives 0.4125.
        if (c.decibels && !c.direct && c.notifications > 0) {
            repaint(*axis);
            EXPECT_NEAR(axis->getMapping().unmap(drawnEnd - c.y), before, 1e-9);
        }
    }
}

TEST_F(WaveformScalesTest, WheelWithoutAMoveBeforeChangesNothing)
{
    setAmplitudes(true, false, -100.0, 60.0, 1.0);
    auto axis = makeAmplitudeScale();
    AmplitudeCount count(options());
    // The event carries a position of its own, the same one the zoom cases use, yet without an
    // earlier move over the axis it must leave the options alone.
    wheel(axis.get(), QPoint(20, 50), 120);
    EXPECT_EQ(count.count, 0);
    EXPECT_DOUBLE_EQ(options().dbRange, 60.0);
}

TEST_F(WaveformScalesTest, DragAndAutoScrollMoveTheAmplitudes)
{
    // The mapping spans 200 pixels: 0.3 dB a pixel over 60 dB.
    struct Case
    {
        const char* name;
        bool decibels;
        double floor, max;
        int pressY, moveY;  // moveY 0: autoScroll(step) instead of a drag
        int step;
        double expectedFloor, expectedMax;
    };
    // Dragging 20 pixels down moves the decibel floor by 20 * 0.3 = 6 dB, so the level grabbed
    // stays with the pointer. Auto-scrolling is finer: step 20 is also worth 6, but moves the
    // floor by 0.6 dB. Step -5 is worth -1.5, which rounds to -1 and raises the floor by 0.1. The
    // linear rows scale the maximum by 1/220 of itself a pixel, 220 being the widget's height: 44
    // pixels down give 0.5 * 1.2 = 0.6, and step 22 gives 0.5 * 0.9 = 0.45.
    const Case cases[] = {
        {"dB drag down", true, -100.0, 1.0, 100, 120, 0, -94.0, 1.0},
        {"dB drag up", true, -100.0, 1.0, 100, 80, 0, -106.0, 1.0},
        {"linear drag down", false, -100.0, 0.5, 100, 144, 0, -100.0, 0.6},
        {"dB scroll at the top", true, -100.0, 1.0, 0, 0, 20, -100.6, 1.0},
        {"dB scroll at the end", true, -100.0, 1.0, 0, 0, -5, -99.9, 1.0},  // -1.5 rounds up
        {"linear scroll at the top", false, -100.0, 0.5, 0, 0, 22, -100.0, 0.45},
        {"linear scroll at the end", false, -100.0, 0.5, 0, 0, -22, -100.0, 0.55},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setAmplitudes(c.decibels, false, c.floor, 60.0, c.max);
        auto axis = makeAmplitudeScale();
        if (c.moveY != 0) {
            mouse(axis.get(), QEvent::MouseMove, QPoint(20, c.pressY));
            mouse(axis.get(), QEvent::MouseButtonPress, QPoint(20, c.pressY));
            // The press alone enters the move state, before any movement, and the release must
            // lead back to the amplitude axis's own wait state.
            EXPECT_EQ(stateOf(*axis), ScaleWindow::MoveStateIndex);
            mouse(axis.get(), QEvent::MouseMove, QPoint(20, c.moveY));
            mouse(axis.get(), QEvent::MouseButtonRelease, QPoint(20, c.moveY));
            EXPECT_EQ(stateOf(*axis), ScaleWindowStates::AmplitudeScaleWaitIndex);
        } else {
            axis->autoScroll(c.step);
        }
        EXPECT_NEAR(options().dbFloor, c.expectedFloor, 1e-9);
        EXPECT_NEAR(options().maxAmplitude, c.expectedMax, 1e-9);
    }
}

TEST_F(WaveformScalesTest, AmplitudeOptionsSetTitleHalfAxisAndRange)
{
    setAmplitudes(false, false, -100.0, 60.0, 0.5);
    auto axis = makeAmplitudeScale();
    EXPECT_EQ(axis->getPainter().titleIndex, 6);
    EXPECT_FALSE(axis->isHorizontal());
    EXPECT_EQ(axis->getAxisEnd(), axisEndPx);
    EXPECT_EQ(stateOf(*axis), ScaleWindowStates::AmplitudeScaleWaitIndex);

    // One axis through the four layouts: the title follows every switch.
    struct Case
    {
        bool decibels, symmetric;
        int title;
        bool halfAxis;
        double from, to;
        int converterEnd;  // the pixels the converter spans after a repaint
        double valueAt50;  // under the pointer at y = 50
    };
    // The converter spans half the axis only when decibels and symmetry come together. The values
    // at y = 50 follow from the span: 50 of 100 pixels over 60 dB give -70, 150 of 200 over
    // -0.5..0.5 give 0.25, over 0..0.5 they give 0.375, and over 60 dB they give -55.
    const Case cases[] = {
        {true, true, 4, true, -100.0, -40.0, 100, -70.0},
        {false, true, 6, false, -0.5, 0.5, 200, 0.25},
        {false, false, 6, false, 0.0, 0.5, 200, 0.375},
        {true, false, 4, false, -100.0, -40.0, 200, -55.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "decibels " << c.decibels << " symmetric " << c.symmetric);
        setAmplitudes(c.decibels, c.symmetric, -100.0, 60.0, 0.5);
        // The fields were set silently, so this call is what makes the existing axis switch its
        // title, layout and range.
        options().notifyAmplitudeChanged();
        EXPECT_EQ(axis->getPainter().titleIndex, c.title);
        EXPECT_EQ(axis->isHalfAxis(), c.halfAxis);
        EXPECT_DOUBLE_EQ(axis->getRangeFrom(), c.from);
        EXPECT_DOUBLE_EQ(axis->getRangeTo(), c.to);
        // The change has to invalidate the painted bitmap. The converter and the pointer value are
        // checked only after the new painting below.
        EXPECT_FALSE(axis->isDrawn());
        axis->renderBitmap();
        EXPECT_DOUBLE_EQ(axis->getConverter().pixelTo, c.converterEnd);
        // From the second round on the pointer already rests at 50. Going over 51 makes the move
        // to 50 a real change of position, so the check does not depend on how a repeated position
        // is treated.
        mouse(axis.get(), QEvent::MouseMove, QPoint(20, 51));
        mouse(axis.get(), QEvent::MouseMove, QPoint(20, 50));
        EXPECT_NEAR(axis->getValueAtPointer(), c.valueAt50, 1e-9);
    }
}

TEST_F(WaveformScalesTest, PointerValueIsSharedWithTheSessionsOtherViews)
{
    setAmplitudes(true, false, -100.0, 60.0, 1.0);
    auto first = makeAmplitudeScale(60);
    auto second = makeAmplitudeScale(61);
    // Only the first axis gets the event; whatever the second one shows must have reached it
    // through the session both were created with.
    mouse(first.get(), QEvent::MouseMove, QPoint(20, 50));
    EXPECT_EQ(first->getPointerPos(), 50);
    // The other axis shows the pointer at the same level.
    EXPECT_NEAR(second->getValueAtPointer(), -55.0, 1e-9);
    EXPECT_EQ(second->getPointerPos(), 50);
    StatusbarInfo info;
    first->fillStatusbar(info);
    EXPECT_EQ(info.intensityText, QStringLiteral("-55.0 dB"));

    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(first.get(), &leave);
    // A position of 0 or below stands for no pointer. Leaving the first axis has to clear the
    // second one as well.
    EXPECT_LE(first->getPointerPos(), 0);
    EXPECT_LE(second->getPointerPos(), 0);
}

TEST_F(WaveformScalesTest, RulerLinesAreGrabbedAndPickedForTheMenu)
{
    setAmplitudes(true, false, -100.0, 60.0, 1.0);
    auto axis = makeAmplitudeScale();
    RulerData& rulers = session()->getSliderData().amplitudeRulers;
    // Starts from no lines, so lines[0] below is surely the one added here. Its pixel is set by
    // hand because no waveform is there to draw it; 100 is where -70 dB falls, 30 dB above the
    // floor at 0.3 dB a pixel.
    rulers.clearLines();
    rulers.addRuler(-70.0f);
    rulers.lines[0].axisPixel[0] = 100;  // where the waveform drew it

    // The menu over the line: its value and the line become the context.
    QContextMenuEvent onLine(QContextMenuEvent::Mouse, QPoint(20, 101), QPoint(20, 101));
    QCoreApplication::sendEvent(axis.get(), &onLine);
    // The pointer is one pixel below the line: near enough to pick it, but the context value is
    // the pointer's own level, -100 + 99 * 0.3 = -70.3 dB, and not the line's -70.
    EXPECT_NEAR(axis->getContextAmplitude(), -100.0 + 99 * 0.3, 1e-4);
    EXPECT_EQ(rulers.selectedLine, &rulers.lines[0]);
    QContextMenuEvent offLine(QContextMenuEvent::Mouse, QPoint(20, 150), QPoint(20, 150));
    QCoreApplication::sendEvent(axis.get(), &offLine);
    // A menu away from the line must clear the earlier selection, or the menu's actions would
    // still find the old line as their context.
    EXPECT_EQ(rulers.selectedLine, nullptr);
    // The same menu is asked for both times; the extra flag is what tells a request on a line from
    // one beside it.
    EXPECT_EQ(menus.menus, (std::vector<int32_t>{AmplitudeScale::rulerMenu, AmplitudeScale::rulerMenu}));
    EXPECT_EQ(menus.extras, (std::vector<bool>{true, false}));

    // A drag moves the line to the level under the pointer; released
    // outside the axis the line goes.
    mouse(axis.get(), QEvent::MouseButtonPress, QPoint(20, 100));
    EXPECT_EQ(stateOf(*axis), ScaleWindowStates::AmplitudeScaleMoveRulerIndex);
    mouse(axis.get(), QEvent::MouseMove, QPoint(20, 60));
    mouse(axis.get(), QEvent::MouseButtonRelease, QPoint(20, 60));
    EXPECT_EQ(stateOf(*axis), ScaleWindowStates::AmplitudeScaleWaitIndex);
    ASSERT_EQ(rulers.lines.size(), 1u);
    // y = 60 is 140 pixels above the axis's end: -100 + 42 = -58 dB. The tolerance allows for the
    // line's value being a float.
    EXPECT_NEAR(rulers.lines[0].value, -58.0f, 1e-4);
    // The drag also has to keep the line's pixel up to date, since the next press looks for the
    // line at y = 60 with no repaint in between.
    EXPECT_EQ(rulers.lines[0].axisPixel[0], 60);
    mouse(axis.get(), QEvent::MouseButtonPress, QPoint(20, 60));
    // y = 210 is past the axis's end at 200 though still inside the 220-pixel widget, so the axis
    // and not the widget decides that the line is removed.
    mouse(axis.get(), QEvent::MouseMove, QPoint(20, 210));
    mouse(axis.get(), QEvent::MouseButtonRelease, QPoint(20, 210));
    EXPECT_TRUE(rulers.lines.empty());
    // Nothing of the amplitude options moved.
    EXPECT_DOUBLE_EQ(options().dbFloor, -100.0);
}

// ---------------------------------------------------------------- EGG history

TEST_F(WaveformScalesTest, EggHistoryAxisIsFixedAndSilent)
{
    EggHistoryScale axis(session(), parent(), 70);
    axis.setGeometry(QRect(0, 0, 50, 200));
    axis.renderBitmap();
    EXPECT_FALSE(axis.isHorizontal());
    EXPECT_DOUBLE_EQ(axis.getRangeFrom(), 0.0);
    EXPECT_DOUBLE_EQ(axis.getRangeTo(), 1.0);
    EXPECT_EQ(axis.getPainter().titleIndex, 10);
    EXPECT_FALSE(axis.getPainter().timeAxis);
    mouse(&axis, QEvent::MouseMove, QPoint(20, 100));
    mouse(&axis, QEvent::MouseButtonPress, QPoint(20, 100));
    // The press leaves the axis in the plain wait state: unlike the amplitude axis, this one
    // cannot be dragged.
    EXPECT_EQ(stateOf(axis), ScaleWindow::WaitStateIndex);
    mouse(&axis, QEvent::MouseButtonRelease, QPoint(20, 100));
    // A move over the axis came earlier, so the wheel's lack of effect is not just that of a wheel
    // without a pointer.
    wheel(&axis, QPoint(20, 100), 120);
    EXPECT_DOUBLE_EQ(axis.getRangeTo(), 1.0);
    StatusbarInfo info;
    axis.fillStatusbar(info);
    EXPECT_TRUE(info.intensityText.isEmpty());
    EXPECT_TRUE(info.timeText.isEmpty());
}

// ---------------------------------------------------------------- time axes

TEST_F(WaveformScalesTest, WaveformTimeAxisFollowsTheLinkedWaveView)
{
    // Declared before the axis that holds its address, so that it is destroyed after it.
    FakeServedView view(session());
    WaveViewTimeScale axis(session(), &view, parent(), 80);
    axis.setGeometry(QRect(0, 0, 333, 24));
    // Setting the geometry alone passes the width on to the linked wave view's input; with no axis
    // start set, that is the full 333 pixels.
    EXPECT_EQ(session()->getLinkedWaveViewModelInput()->pixelWidth, 333);

    // The waveform under the spectrogram shows the frequency views' frames;
    // the engine's update tells the axis, which shows them in seconds.
    struct Case
    {
        const char* name;
        FrameRange frames;  // empty: as the scene opened
    };
    const Case cases[] = {{"whole", FrameRange()}, {"part", FrameRange(4000, 8000)}, {"later", FrameRange(9000, 11000)}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (!c.frames.isEmpty()) {
            // The table is const, so the zoom is given a modifiable copy.
            FrameRange frames = c.frames;
            freq().zoomToFrameRange(frames);
        }
        // The zoom changes only the input. This update computes the output and notifies the axis,
        // which is not called directly here.
        scene->getEngine().updateViewsIfIdle();
        const double spf = freq().secondsPerFrame;
        const FrameRange visible = freq().getVisibleFrames();
        // The width of one column in seconds, the unit of the tolerance below. The assertion after
        // it keeps a missing output from turning the tolerance into zero.
        const double column = session()->getLinkedWaveViewModelOutput()->framesPerColumn * spf;
        ASSERT_GT(column, 0.0);
        // Columns are whole: the ends may fall short by up to two of them.
        EXPECT_NEAR(axis.getRangeFrom(), visible.start * spf, 2 * column);
        EXPECT_NEAR(axis.getRangeTo(), visible.end * spf, 2 * column);
        EXPECT_FALSE(axis.isDrawn());
        // A new axis takes the range at once.
        WaveViewTimeScale later(session(), &view, parent(), 88);
        EXPECT_DOUBLE_EQ(later.getRangeFrom(), axis.getRangeFrom());
        EXPECT_DOUBLE_EQ(later.getRangeTo(), axis.getRangeTo());
        // Marks the axis as drawn again. Without it the isDrawn() check of the next round would
        // hold even if the update had not reached the axis.
        axis.renderBitmap();
    }
}

TEST_F(WaveformScalesTest, TimeAxisPressesStartSelectionDragsInTheServedView)
{
    struct Case
    {
        const char* name;
        int modifiers;
        bool nearEdge;
        int expectedMode;  // -1: the axis is dragged instead
    };
    // Near an edge the mode is 2 whether or not Control is held. Away from an edge Alt selects
    // mode 1, and Control with Alt mode 0; a press with neither starts the axis's own drag and
    // must not reach the view.
    const Case cases[] = {
        {"Control and Alt", waveAxisCtrl | waveAxisAlt, false, 0},
        {"Alt", waveAxisAlt, false, 1},
        {"edge", 0, true, 2},
        {"edge with Control", waveAxisCtrl, true, 2},
        {"plain", 0, false, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeServedView view(session());
        WaveViewTimeScale axis(session(), &view, parent(), 81);
        axis.setAxisStart(40);
        axis.setGeometry(QRect(0, 0, 440, 24));
        axis.renderBitmap();
        const QPoint p(120, 10);
        if (c.nearEdge)
            view.edgeX = p.x();  // the view's x is the axis's: no inset shift
        mouse(&axis, QEvent::MouseButtonPress, p, c.modifiers);
        if (c.expectedMode < 0) {
            EXPECT_TRUE(view.modes.empty());
            EXPECT_EQ(stateOf(axis), ScaleWindow::MoveStateIndex);
        } else {
            // Asserted rather than expected, because the next lines index the recorded calls.
            ASSERT_EQ(view.modes.size(), 1u);
            EXPECT_EQ(view.modes[0], c.expectedMode);
            EXPECT_EQ(view.points[0], p);
        }
        mouse(&axis, QEvent::MouseButtonRelease, p);
    }
}

TEST_F(WaveformScalesTest, WheelZoomsTheWaveRangeOrTheFrequencyViews)
{
    // The waveform's axis zooms the wave-view range with Control, the time
    // ruler's without it; otherwise the frequency views' hop changes.
    struct Case
    {
        const char* name;
        bool timeRuler;
        int modifiers;
        bool waveRange;
    };
    const Case cases[] = {
        {"waveform", false, 0, false},
        {"waveform with Control", false, waveAxisCtrl, true},
        {"time ruler", true, 0, true},
        {"time ruler with Control", true, waveAxisCtrl, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh session each time, on a file of its own.
        QTemporaryDir own;
        // The old scene is torn down before the new one is built. From here on session(), freq()
        // and wave() refer to the new session, so the view and the axis are created after this
        // point.
        scene.reset();
        scene = FrequencyScene::makeToneScene(own.path(), 2, false, false);
        ASSERT_TRUE(scene->isOpen());
        FakeServedView view(session());
        std::unique_ptr<TimeScaleBase> axis;
        if (c.timeRuler)
            axis = std::make_unique<TimeRulerTimeScale>(session(), &view, parent(), 82);
        else
            axis = std::make_unique<WaveViewTimeScale>(session(), &view, parent(), 82);
        axis->setGeometry(QRect(0, 0, 400, 24));
        // The axis needs a range from the engine before it is painted; the wheel then works on a
        // mapping that fits the file.
        scene->getEngine().updateViewsIfIdle();
        axis->renderBitmap();
        const FrameRange waveBefore = wave().visibleFrames;
        const int32_t hopBefore = freq().hop();
        mouse(axis.get(), QEvent::MouseMove, QPoint(200, 10));
        wheel(axis.get(), QPoint(200, 10), 120, c.modifiers);
        // A notch away from the user narrows by 10 %: the wave-view range
        // itself, or the frequency views' hop (the wave range keeping its
        // width).
        EXPECT_EQ(wave().visibleFrames.length(),
                  c.waveRange ? roundToInt32(waveBefore.length() * 0.9) : waveBefore.length());
        // Checked in all four cases: the hop shrinks even where the wave range is the one that
        // narrows. What tells the cases apart is the length of the wave range, which for 10000
        // frames would go to 9000 or stay.
        EXPECT_LT(freq().hop(), hopBefore);
    }
}

TEST_F(WaveformScalesTest, TimeRulerDragMovesTheWaveRangeOnly)
{
    // The frequency views show a part, the ruler a wider range around it.
    FrameRange part(6000, 8000);
    freq().zoomToFrameRange(part);
    scene->getEngine().updateViewsIfIdle();
    FakeServedView view(session());
    TimeRulerTimeScale axis(session(), &view, parent(), 83);
    axis.setGeometry(QRect(0, 0, 400, 24));
    showTimeRuler(400);
    wave().setVisibleRangeClamped(FrameRange(2000, 12000));
    // The clamped range is only input so far. The engine computes the output from it, and
    // onFullUpdate() then makes the axis take that output over before it is painted.
    scene->getEngine().updateViewsIfIdle();
    axis.onFullUpdate();
    axis.renderBitmap();
    // An empty range would leave no usable mapping, and the time read at pixel 200 below would
    // mean nothing.
    ASSERT_GT(axis.getRangeTo(), axis.getRangeFrom());
    EXPECT_EQ(axis.getAxisLength(), session()->getWaveViewModelOutput()->columnCount);

    const FrameRange waveBefore = wave().visibleFrames;
    const FrameRange freqBefore = freq().getVisibleFrames();
    const int32_t cursorBefore = wave().getCursorFrame();
    const double grabbed = axis.getMapping().unmap(200);
    mouse(&axis, QEvent::MouseMove, QPoint(200, 10));
    mouse(&axis, QEvent::MouseButtonPress, QPoint(200, 10));
    mouse(&axis, QEvent::MouseMove, QPoint(150, 10));
    mouse(&axis, QEvent::MouseButtonRelease, QPoint(150, 10));
    // Dragging 50 pixels to the left brings later audio into view, so the start grows. With 10000
    // frames on about 400 pixels, some 25 frames a pixel, that is roughly 1250 frames.
    EXPECT_GT(wave().visibleFrames.start, waveBefore.start);
    EXPECT_EQ(wave().visibleFrames.length(), waveBefore.length());
    EXPECT_EQ(wave().getCursorFrame(), cursorBefore);
    EXPECT_EQ(freq().getVisibleFrames(), freqBefore);
    // The axis followed through its listener: the time grabbed is under the
    // pointer again (within a pixel).
    axis.renderBitmap();
    // The inverse factor is the seconds one pixel is worth, which makes it the one-pixel
    // tolerance.
    EXPECT_NEAR(axis.getMapping().unmap(150), grabbed, axis.getMapping().inverseFactor);
}

TEST_F(WaveformScalesTest, TimeRulerAutoScrollStopsForwardAtTheFileEnd)
{
    FrameRange part(6000, 8000);
    freq().zoomToFrameRange(part);
    scene->getEngine().updateViewsIfIdle();
    FakeServedView view(session());
    TimeRulerTimeScale axis(session(), &view, parent(), 84);
    axis.setGeometry(QRect(0, 0, 400, 24));
    showTimeRuler(400);
    const int32_t total = freq().totalFrames;
    // The file must reach beyond frame 12000, or the range 2000..12000 of the cases would be
    // clamped and leave no room to scroll forward.
    ASSERT_GT(total, 12000);

    struct Case
    {
        const char* name;
        FrameRange range;
        int step;
        int pixels;  // the pixels' worth scrolled, before halving
    };
    // Steps forward are cut to 15 pixels, and so is -50 to -15, but -120 passes unchanged. At 25
    // frames a pixel it scrolls by 3000 / 2 = 1500 frames, so the start goes from 2000 to about
    // 500 and the file's beginning is not what limits it. At the file's end forward steps do
    // nothing while backward ones still work.
    const Case cases[] = {
        {"forward", FrameRange(2000, 12000), 10, 10},
        {"forward clamped", FrameRange(2000, 12000), 50, 15},
        {"backward clamped", FrameRange(2000, 12000), -50, -15},
        {"backward kept", FrameRange(2000, 12000), -120, -120},
        {"forward at the end", FrameRange(4000, total), 10, 0},
        {"backward at the end", FrameRange(4000, total), -10, -10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each round scrolls the range, so it is set afresh. The assertion below makes sure that
        // clamping left it as given, since the expected start is counted from the table's value.
        wave().setVisibleRangeClamped(c.range);
        scene->getEngine().updateViewsIfIdle();
        ASSERT_EQ(wave().visibleFrames, c.range);
        axis.onFullUpdate();
        axis.renderBitmap();
        // The mapping gives seconds a pixel, so dividing by the seconds a frame lasts gives frames
        // a pixel. It is read before the scroll, as the scroll is computed from the same mapping.
        const double framesPerPixel = axis.getMapping().inverseFactor / wave().secondsPerFrame;
        // The cast comes before the division, so the halving is integer division toward zero: at
        // 25 frames a pixel, 15 pixels are 375 frames and the shift is 187, backward -187.
        const int32_t shift = static_cast<int32_t>(roundHalfUp(c.pixels * framesPerPixel)) / 2;
        axis.autoScroll(c.step);
        EXPECT_EQ(wave().visibleFrames.start, c.range.start + shift);
        EXPECT_EQ(wave().visibleFrames.length(), c.range.length());
    }
}

TEST_F(WaveformScalesTest, TimeRulerPointerFollowsTheHoveredFrame)
{
    FakeServedView view(session());
    TimeRulerTimeScale axis(session(), &view, parent(), 85);
    axis.setAxisStart(20);
    axis.setGeometry(QRect(0, 0, 420, 24));
    showTimeRuler(400);
    scene->getEngine().updateViewsIfIdle();
    axis.onFullUpdate();
    axis.renderBitmap();
    const double middle = (axis.getRangeFrom() + axis.getRangeTo()) / 2.0;
    const int32_t frame = secondsToFrame(middle, wave().secondsPerFrame);
    axis.onCursorMoved(3, frame);
    // The pointer is counted from the widget's edge, so the axis start of 20 is added to half the
    // axis length. One pixel is allowed because the time was rounded to a whole frame.
    EXPECT_NEAR(axis.getPointerPos(), 20 + axis.getAxisLength() / 2.0, 1.0);
    // A negative frame means that nothing is hovered, and the pointer has to go.
    axis.onCursorMoved(3, -1);
    EXPECT_LE(axis.getPointerPos(), 0);
}

// ---------------------------------------------------------------- screenshot

TEST_F(WaveformScalesTest, AxesPaintReadably)
{
    setAmplitudes(true, false, -60.0, 60.0, 1.0);
    auto amplitude = makeAmplitudeScale();
    repaint(*amplitude);
    EggHistoryScale egg(session(), parent(), 71);
    egg.setGeometry(QRect(0, 0, 60, 220));
    egg.renderBitmap();
    FakeServedView view(session());
    WaveViewTimeScale time(session(), &view, parent(), 86);
    time.setAxisStart(12);
    time.setGeometry(QRect(0, 0, 500, 28));
    TimeRulerTimeScale ruler(session(), &view, parent(), 87);
    ruler.setAxisStart(12);
    ruler.setGeometry(QRect(0, 0, 500, 28));
    showTimeRuler(470);
    FrameRange part(4000, 12000);
    freq().zoomToFrameRange(part);
    // Runs after both time axes exist and the ruler has its width, so that both have their ranges
    // before they are painted.
    scene->getEngine().updateViewsIfIdle();
    time.renderBitmap();
    ruler.renderBitmap();

    const QImage images[] = {amplitude->getImage(), egg.getImage(), time.getImage(), ruler.getImage()};
    // Large enough for the layout below: the time axes reach 150 + 500 = 650 pixels across, the
    // upright ones 220 down.
    QImage sheet(660, 230, QImage::Format_RGB32);
    sheet.fill(Qt::white);
    {
        // The painter lives in a block of its own so that it has finished with the sheet before
        // the sheet is saved.
        QPainter p(&sheet);
        p.drawImage(0, 0, images[0]);
        p.drawImage(70, 0, images[1]);
        p.drawImage(150, 20, images[2]);
        p.drawImage(150, 70, images[3]);
    }
    for (const QImage& image : images) {
        // Asserted because reading a pixel of a null image would be invalid.
        ASSERT_FALSE(image.isNull());
        // Labels were drawn: the image is not one colour.
        const QRgb first = image.pixel(0, 0);
        bool varied = false;
        for (int y = 0; y < image.height() && !varied; ++y)
            for (int x = 0; x < image.width() && !varied; ++x)
                varied = image.pixel(x, y) != first;
        EXPECT_TRUE(varied);
    }
    // The sheet is saved for a person to look at; an empty result counts as a failure to save it.
    EXPECT_FALSE(GlTestSupport::saveTestImage(sheet, QStringLiteral("WaveformScales")).isEmpty());
}

} // namespace
