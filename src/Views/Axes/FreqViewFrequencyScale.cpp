/*
 * Converts between window coordinates and frequencies for painting, dragging, zooming and sharing
 * the pointer with other views. Gestures compute a new range on a copy of the session's converter
 * and pass it to the engine. The axis keeps the end frequencies as plain numbers, so updateRange
 * or setAxisExtent has to run after the converter changes.
 */
#include "Axes/FreqViewFrequencyScale.h"
#include "Analysis/AnalyzerDisplayMode.h"
#include "Analysis/FrequencyConversion.h"
#include "Axes/ScaleWindowStates.h"
#include "Engine/AppEngine.h"
#include "Sessions/FileSession.h"
#include "Platform/DpiScale.h"
#include "Tones/SliderData.h"
#include "Ui/MainApp.h"
#include <QContextMenuEvent>
#include <QPainter>

namespace {

// "Frequency (Hz)" in the painter's title table.
constexpr int frequencyTitle = 3;
// Left margin of the ruler labels, in unscaled pixels.
constexpr int rulerLabelMargin = 2;

// A delta of 120 gives 1.1 and -120 gives 0.9, so the factors of one notch each way multiply to
// 0.99, not 1.
double wheelZoomFactor(int delta)
{
    return 1.0 + delta * 0.1 / 120.0;
}

} // namespace

// dragConverter is copied through the member converter, which works because converter is declared
// before it in the class and so is initialised first.
FreqViewFrequencyScale::FreqViewFrequencyScale(FileSession* session, int axisIndex, MultiOpenGLWindow* parent, int id)
    : ScaleWindow(session, &session->getLinLogConverter(axisIndex), nullptr, ScaleWindowStates::FreqScaleWaitIndex,
                  parent, id),
      converter(&session->getLinLogConverter(axisIndex)),
      dragConverter(*converter),
      axisIndex(axisIndex)
{
    horizontal = !converter->vertical;
    painter.timeAxis = false;
    painter.titleIndex = frequencyTitle;
    controller.addState(ScaleWindowStates::FreqScaleWaitIndex,
                        new ScaleWindowStates::FreqScaleWaitState(&controller, this));
    controller.addState(ScaleWindowStates::FreqScaleMoveRulerIndex,
                        new ScaleWindowStates::FreqScaleMoveRulerState(&controller, this));
    // The base constructor got this index too, but the state behind it is created only in the
    // lines above, so it is entered here.
    controller.setState(ScaleWindowStates::FreqScaleWaitIndex);
    refreshOptionsAndPens();
    refreshRulerFont();
    takeConverterRange();
    logAxis = converter->isLogarithmic();
}

FreqViewFrequencyScale::~FreqViewFrequencyScale() = default;

// Keeps the scaled margin and font ready for painting; both must be worked out again when the
// custom UI changes.
void FreqViewFrequencyScale::refreshRulerFont()
{
    rulerLabelX = DpiScale::instance()->scaleXInt(rulerLabelMargin);
    setScaledLabelFont(rulerFont);
}

void FreqViewFrequencyScale::onCustomUIChanged()
{
    ScaleWindow::onCustomUIChanged();
    refreshRulerFont();
}

// The argument is ignored: either way the numbers beside the axis may have changed, so it is
// repainted.
void FreqViewFrequencyScale::onChangeRulers(bool)
{
    drawn = false;
    update();
}

// ---------------------------------------------------------------- range

void FreqViewFrequencyScale::takeConverterRange()
{
    rangeFrom = converter->positionToFrequency(converter->pixelFrom);
    rangeTo = converter->positionToFrequency(converter->pixelTo);
}

// Rereads the end frequencies alone; logAxis is taken at construction and in setAxisExtent.
void FreqViewFrequencyScale::updateRange()
{
    takeConverterRange();
    update();
}

void FreqViewFrequencyScale::setAxisExtent(int extent)
{
    takeConverterRange();
    axisEnd = extent;
    logAxis = converter->isLogarithmic();
    axisStart = 0;
}

// The mirroring is its own inverse: with pixels 10 to 410, coordinate 30 gives position 390, and
// 390 gives 30 again. paintRulerLabels uses the same formula to get from a position back to a
// coordinate.
double FreqViewFrequencyScale::positionOf(int coordinate) const
{
    // A vertical axis counts bottom-up within the converter's pixels.
    return horizontal ? coordinate : converter->pixelTo - coordinate + converter->pixelFrom;
}

// A vertical result is used as it comes, without the mirroring of positionOf: the converter's
// coordinates, unlike its positions, are treated as window coordinates.
int FreqViewFrequencyScale::coordinateOfFrequency(double hz) const
{
    const int pixel = converter->frequencyToCoordinate(hz);
    return horizontal ? pixel + axisStart : pixel;
}

void FreqViewFrequencyScale::updateValueAtPointer(QPoint point)
{
    frequencyAtPointer =
        static_cast<float>(converter->positionToFrequency(positionOf(horizontal ? point.x() : point.y())));
}

// ---------------------------------------------------------------- dragging and the wheel

void FreqViewFrequencyScale::beginDrag()
{
    // Copied by value, so range changes sent out during the drag do not shift the base that dragTo
    // pans from.
    dragConverter = *converter;
}

double FreqViewFrequencyScale::getDragStartValue()
{
    const QPoint anchor = controller.getAnchorPoint();
    return horizontal ? anchor.x() : anchor.y();
}

void FreqViewFrequencyScale::dragTo(int, double startValue, int pos)
{
    // Always from the drag's start, so that rounding does not add up over
    // the moves.
    LinLogConverter copy = dragConverter;
    // Positions grow upwards on a vertical axis, hence the swapped operands: a press at 200 moved
    // up to 180 shifts by 20, as does a horizontal move from 200 to 220.
    const double shift = horizontal ? pos - startValue : startValue - pos;
    if (copy.panByPixels(shift))
        if (AppEngine* handle = engine())
            handle->setFrequencyRange(copy);
}

void FreqViewFrequencyScale::autoScroll(int step)
{
    // Starts from the current converter, not the drag's copy, so that successive scroll steps add
    // up.
    LinLogConverter copy = *converter;
    if (!copy.panByPixels(horizontal ? -step : step))
        return;
    // A later move inside the axis drags on from the scrolled range.
    dragConverter = copy;
    if (AppEngine* handle = engine())
        handle->setFrequencyRange(copy);
}

void FreqViewFrequencyScale::zoomByWheel(int, int delta, int pos)
{
    LinLogConverter copy = *converter;
    // The converter's own pixel of the pointer, so that the frequency under
    // it stays there.
    const double pixel = horizontal ? pos - axisStart : positionOf(pos);
    if (copy.zoomAtPixel(static_cast<int>(pixel), 0.0, wheelZoomFactor(delta), true))
        if (AppEngine* handle = engine())
            handle->setFrequencyRange(copy);
}

// ---------------------------------------------------------------- hover sharing and readout

void FreqViewFrequencyScale::broadcastPointerLeft()
{
    notifyOtherViews(FrequencyHoverEnded, 0.0, -1, 0.0);
}

void FreqViewFrequencyScale::broadcastPointerValue()
{
    // The frequency is the only argument flagged as valid; the -1 and 0.0 merely fill the pixel
    // and value places.
    notifyOtherViews(FrequencyValid, converter->coordinateToFrequency(pointerPos), -1, 0.0);
}

void FreqViewFrequencyScale::onCursorChanged(int32_t what, double frequency, int32_t, double)
{
    // The end flag is handled first, so a message carrying both flags leaves the pointer line at
    // the new frequency.
    if (what & FrequencyHoverEnded)
        clearPointerTracking();
    if (what & FrequencyValid) {
        frequencyAtPointer = static_cast<float>(frequency);
        pointerPos = coordinateOfFrequency(frequency);
        update();
    }
}

void FreqViewFrequencyScale::fillStatusbar(StatusbarInfo& out)
{
    // Negated so that NaN is turned away along with 0, the initial value, and negative
    // frequencies.
    if (!(frequencyAtPointer > 0.0f))
        return;
    out.setFrequencyText(frequencyAtPointer, 0);
    out.frequency = frequencyAtPointer;
    formatLineLabel(false, true, false, 0, frequencyAtPointer, out.noteText, false, -1, 0.0);
}

// ---------------------------------------------------------------- menu

void FreqViewFrequencyScale::contextMenuEvent(QContextMenuEvent* event)
{
    // The document view hands the event on in this window's coordinates.
    const QPoint local = event->pos();
    const int coordinate = horizontal ? local.x() : local.y();
    SliderData& sliders = session->getSliderData();
    Line* line = sliders.frequencyRulers.findLineNear(coordinate, getAxisIndex(), sliders.hitTolerancePx);
    // Stored even when null, so that a click away from the rulers clears the line an earlier click
    // selected.
    sliders.frequencyRulers.selectedLine = line;
    const double hz = converter->positionToFrequency(positionOf(coordinate));
    // Set before the menu pops up, so that the ruler and the frequency already belong to this
    // click when it opens.
    if (AppEngine* handle = engine())
        handle->setContextMenuFrequency(static_cast<float>(hz));
    if (MainApp* app = mainApp())
        app->popupMenuAtWindow(rulerMenu, mapToGlobal(local), line != nullptr);
}

// ---------------------------------------------------------------- painting

void FreqViewFrequencyScale::paint(QPainter& p)
{
    // The base paints first, so that the ruler numbers lie on top of the axis.
    ScaleWindow::paint(p);
    if (!horizontal)
        paintRulerLabels(p);
}

void FreqViewFrequencyScale::paintRulerLabels(QPainter& p)
{
    const RulerData& rulers = session->getSliderData().frequencyRulers;
    if (rulers.lines.empty())
        return;
    const LinLogConverter& axis = session->getLinLogConverter(getFrequencyAxisIndex());
    // The painter belongs to the caller, so its pen and font are put back after the loop.
    const QPen previousPen = p.pen();
    const QFont previousFont = p.font();
    p.setPen(painter.pen);
    p.setFont(rulerFont);
    // Numbers follow the order of the list, not the frequency: the third line is labelled 3
    // wherever it lies, and removing an earlier one renumbers those after it.
    int number = 1;
    for (const Line& line : rulers.lines) {
        double y = axis.frequencyToPosition(line.value);
        if (axis.vertical)
            y = axis.pixelTo - y + axis.pixelFrom;
        // drawStaticText takes the top left corner, so the number hangs below the ruler's
        // position.
        p.drawStaticText(rulerLabelX, static_cast<int>(y), rulerLabels.get(number));
        ++number;
    }
    p.setPen(previousPen);
    p.setFont(previousFont);
}
