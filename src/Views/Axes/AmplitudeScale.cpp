/*
 * Turns drags, wheel notches and auto-scroll steps on the waveform's value axis into new amplitude
 * options, and sets up the axis from those options. The input methods compute a floor, range or
 * maximum and pass it to applyAmplitudeValue or applyDecibels, which clamp it, store it and notify
 * the listeners. The axis is itself a listener: onAmplitudeChanged re-reads the options into
 * rangeFrom, rangeTo and the converter, so the input methods leave those alone. Pointer readout,
 * context menu and cursor messages convert through that same converter.
 */
#include "Axes/AmplitudeScale.h"
#include "Analysis/AnalyzerDisplayMode.h"
#include "Analysis/Line.h"
#include "Axes/ScaleWindowStates.h"
#include "Engine/AppEngine.h"
#include "Sessions/FileSession.h"
#include "Tones/SliderData.h"
#include "Ui/MainApp.h"
#include "Util/Rounding.h"
#include <QContextMenuEvent>
#include <algorithm>

namespace {

// Rows of the title table.
constexpr int amplitudeTitle = 6;
constexpr int decibelTitle = 4;
// The ruler lines are picked on the first axis of their pixels.
constexpr int rulerAxis = 0;
// A wheel notch (120) scales by this much.
constexpr double wheelStepPerNotch = 0.1;
constexpr double notch = 120.0;
// An auto-scroll step moves a decibel floor by a tenth of its pixels' worth.
constexpr double decibelScrollFactor = 0.1;

} // namespace

AmplitudeScale::AmplitudeScale(FileSession* session, MultiOpenGLWindow* parent, int id)
    : ScaleWindow(session, nullptr, nullptr, ScaleWindowStates::AmplitudeScaleWaitIndex, parent, id),
      amplitudeOptions(&options())
{
    horizontal = false;
    converter.setScaleMode(LinLogConverter::Linear, false);
    converter.adjustPianoKeys = false;
    painter.timeAxis = false;
    topDown = false;
    // Has to match useDecibels, which starts false: readAmplitudeOptions changes the title only
    // when the unit differs from the one it last saw.
    painter.titleIndex = amplitudeTitle;
    readAmplitudeOptions();
    amplitudeOptions->addAmplitudeChangeListener(this);
    controller.addState(ScaleWindowStates::AmplitudeScaleWaitIndex,
                        new ScaleWindowStates::AmplitudeScaleWaitState(&controller, this));
    controller.addState(ScaleWindowStates::AmplitudeScaleMoveRulerIndex,
                        new ScaleWindowStates::AmplitudeScaleMoveRulerState(&controller, this, &converter));
    controller.setState(ScaleWindowStates::AmplitudeScaleWaitIndex);
    axisEnd = painter.horizontalAxisHeight();
}

AmplitudeScale::~AmplitudeScale()
{
    // The options keep a pointer to this axis, which would dangle after destruction.
    amplitudeOptions->removeAmplitudeChangeListener(this);
}

// ---------------------------------------------------------------- options

void AmplitudeScale::readAmplitudeOptions()
{
    const Options::QuillonOptions& o = *amplitudeOptions;
    symmetric = o.windowLayout.symmetricWaveform;
    if (o.windowLayout.waveformUseDB != useDecibels) {
        useDecibels = o.windowLayout.waveformUseDB;
        painter.titleIndex = useDecibels ? decibelTitle : amplitudeTitle;
    }
    if (useDecibels) {
        halfAxis = symmetric;
        rangeFrom = o.dbFloor;
        rangeTo = o.dbFloor + o.dbRange;
    } else {
        // The linear symmetric axis uses its full length, since its range already runs from
        // -maxAmplitude to maxAmplitude; only the decibel axis is halved.
        halfAxis = false;
        rangeFrom = symmetric ? -o.maxAmplitude : 0.0;
        rangeTo = o.maxAmplitude;
    }
    converter.setRange(rangeFrom, rangeTo, false);
}

void AmplitudeScale::onAmplitudeChanged()
{
    readAmplitudeOptions();
    update();
}

void AmplitudeScale::onCustomUIChanged()
{
    // Read first, so that the base class works with the new title and range.
    readAmplitudeOptions();
    ScaleWindow::onCustomUIChanged();
}

void AmplitudeScale::applyDecibels(double floor, double range)
{
    Options::QuillonOptions& o = *amplitudeOptions;
    // The range is settled first because the floor's upper bound depends on it. A floor of -20
    // with a range of 60 becomes -60, putting the top at 0 dB. As the range is at most 150, that
    // bound is never below lowestDbFloor.
    const double keptRange = std::clamp(range, minDbRange, maxDbRange);
    // The top (floor + range) never passes 0 dB, whatever the floor asked.
    const double keptFloor = std::clamp(floor, lowestDbFloor, -keptRange);
    if (keptRange == o.dbRange && keptFloor == o.dbFloor)
        return;
    o.dbRange = keptRange;
    o.dbFloor = keptFloor;
    o.notifyAmplitudeChanged();
    if (AppEngine* handle = engine())
        handle->updateViewsIfIdle();
}

void AmplitudeScale::applyAmplitudeValue(double x)
{
    Options::QuillonOptions& o = *amplitudeOptions;
    if (useDecibels) {
        applyDecibels(x, o.dbRange);
        return;
    }
    const double v = x < minAmplitude ? minAmplitude : std::min(x, maxAmplitudeLimit);
    if (v == o.maxAmplitude)
        return;
    o.maxAmplitude = v;
    o.notifyAmplitudeChanged();
    if (AppEngine* handle = engine())
        handle->updateViewsIfIdle();
}

// ---------------------------------------------------------------- geometry

int AmplitudeScale::drawnAxisEnd() const
{
    const int end = axisEndPixel();
    return halfAxis ? end / 2 : end;
}

double AmplitudeScale::windowSize() const
{
    return horizontal ? localRect.width() : localRect.height();
}

double AmplitudeScale::converterPosition(int x, int y) const
{
    // Window y grows downwards and the converter counts upwards, so y is mirrored within its
    // extent: with pixels 0 to 200, y = 50 becomes 150.
    return horizontal ? x : converter.pixelTo - y + converter.pixelFrom;
}

// ---------------------------------------------------------------- input

void AmplitudeScale::updateValueAtPointer(QPoint point)
{
    valueAtPointer = converter.positionToFrequency(converterPosition(point.x(), point.y()));
}

void AmplitudeScale::dragTo(int, double startValue, int pos)
{
    const QPoint anchor = controller.getAnchorPoint();
    // On a vertical axis a downward drag is positive. The distance is taken from the anchor and
    // applied to the value at the press, so successive moves do not compound. In a 400-pixel
    // window, 100 pixels down turn a linear 0.8 into 0.8 * 1.25 = 1.0.
    const int d = horizontal ? anchor.x() - pos : pos - anchor.y();
    if (useDecibels) {
        applyAmplitudeValue(d * mapping.inverseFactor + startValue);
    } else {
        const double size = windowSize();
        if (size > 0.0)
            applyAmplitudeValue((d / size + 1.0) * startValue);
    }
}

void AmplitudeScale::autoScroll(int step)
{
    const Options::QuillonOptions& o = *amplitudeOptions;
    if (useDecibels) {
        // The step's worth is rounded to a whole number before the tenth is taken. A step of 20 at
        // 0.5 dB per pixel gives 10 and shifts the floor by 1 dB; one worth 0.4 dB rounds to 0 and
        // moves nothing.
        const long b = roundHalfUp(step * mapping.inverseFactor);
        const double shift = decibelScrollFactor * static_cast<double>(b);
        applyAmplitudeValue(horizontal ? o.dbFloor + shift : o.dbFloor - shift);
    } else {
        const double size = windowSize();
        if (size > 0.0)
            applyAmplitudeValue(o.maxAmplitude * (1.0 - step / size));
    }
}

void AmplitudeScale::zoomByWheel(int, int delta, int pos)
{
    // A delta of 120 gives 0.9 and narrows the range, -120 gives 1.1 and widens it.
    const double l = 1.0 - delta * wheelStepPerNotch / notch;
    if (!useDecibels) {
        applyAmplitudeValue(amplitudeOptions->maxAmplitude * l);
        return;
    }
    // The level under the pointer stays where it is: the axis is drawn
    // bottom-up from its end (the upper half's end in the symmetric layout).
    const double c = valueAt(drawnAxisEnd() - pos);
    // Both distances from c shrink by l. For -100..0 with c = -40 and l = 0.9 the floor is -94 and
    // the range 90, so c stays 60 % up the axis. With l = 1.1 they are -106 and 110, and
    // applyDecibels lowers the floor to -110 to hold the top at 0 dB, which shifts c.
    const double floor = c - (c - rangeFrom) * l;
    const double range = (rangeTo - c) * l + c - floor;
    // Skipped rather than clamped: the floor was computed for this range and would not fit one
    // raised to 1 dB.
    if (range >= minDbRange)
        applyDecibels(floor, range);
}

double AmplitudeScale::getDragStartValue()
{
    return useDecibels ? amplitudeOptions->dbFloor : amplitudeOptions->maxAmplitude;
}

void AmplitudeScale::broadcastPointerLeft()
{
    notifyOtherViews(ValueHoverEnded, 0.0, -1, 0.0);
}

void AmplitudeScale::broadcastPointerValue()
{
    notifyOtherViews(ValueValid, 0.0, 0, valueAtPointer);
}

void AmplitudeScale::contextMenuEvent(QContextMenuEvent* event)
{
    const QPoint pos = event->pos();
    contextAmplitude = static_cast<float>(converter.positionToFrequency(converterPosition(pos.x(), pos.y())));
    SliderData& sliders = session->getSliderData();
    Line* line = sliders.amplitudeRulers.findLineNear(horizontal ? pos.x() : pos.y(), rulerAxis,
                                                       sliders.hitTolerancePx);
    // Assigned even when null, so that a line picked by an earlier menu does not stay selected.
    sliders.amplitudeRulers.selectedLine = line;
    if (MainApp* app = mainApp())
        app->popupMenuAtWindow(rulerMenu, mapToGlobal(pos), line != nullptr);
}

// ---------------------------------------------------------------- drawing and readouts

bool AmplitudeScale::paintBackground(QPainter& p)
{
    // The mapping of this repaint spans the same pixels, so the rulers and
    // the pointer value agree with the labels.
    converter.setPixelExtent(drawnAxisEnd());
    return ScaleWindow::paintBackground(p);
}

void AmplitudeScale::fillStatusbar(StatusbarInfo& out)
{
    out.setIntensityText(valueAtPointer);
}

void AmplitudeScale::onCursorChanged(int32_t what, double, int32_t, double value)
{
    // The bits are tested separately and hiding comes first, so a message carrying both ends with
    // the pointer at the new value.
    if (what & ValueHoverEnded)
        clearPointerTracking();
    if (what & ValueValid) {
        valueAtPointer = value;
        pointerPos = converter.frequencyToPixelFlipped(value);
        update();
    }
}
