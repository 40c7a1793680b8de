/*
 * Shows a decibel range taken from the options and turns gestures into changes of those options. A
 * gesture goes to the current strategy, which writes an option and calls changed; that notifies
 * the listeners and the engine and ends in refreshRange, which reads the range back. Since
 * refreshRange first checks the display mode, it is also the point where one strategy gives way to
 * the other.
 */
#include "Axes/FreqViewIntensityScale.h"
#include "Analysis/AnalyzerDisplayMode.h"
#include "Engine/AppEngine.h"
#include "Options/AnalyzerData.h"
#include "Options/QuillonOptions.h"
#include "Util/Rounding.h"

namespace {

// "Intensity (dB)" in the painter's title table.
constexpr int intensityTitle = 4;
// Until the first strategy sets it.
constexpr double initialBottom = -90.0;
// The wheel scales the range by 10 % a notch (120 eighths of a degree).
double wheelFactor(int delta)
{
    // A delta of 120 gives 0.9, which turns a range of 100 dB into 90; -120 gives 1.1.
    return 1.0 - delta * 0.1 / 120.0;
}

} // namespace

// ---------------------------------------------------------------- strategies

Options::AnalyzerData& FreqViewIntensityScale::SubType::analyzerData() const
{
    return owner->options().analyzerData;
}

void FreqViewIntensityScale::SubType::changed(bool normalized) const
{
    Options::QuillonOptions& options = owner->options();
    if (normalized)
        options.notifyNormalizedRangeChanged();
    else
        options.notifyOutputZoomChanged();
    // The qualification is needed: the new variable engine already hides the function of that name
    // in its own initialiser.
    if (AppEngine* engine = ScaleWindow::engine())
        engine->requestUpdate(1);
    // Has to stay last: if the display mode has changed, this call replaces the strategy and
    // destroys the object whose method is running. For the same reason callers touch no member
    // after changed returns.
    owner->refreshRange();
}

class FreqViewIntensityScale::RegularSpectrumType : public FreqViewIntensityScale::SubType
{
public:
    using SubType::SubType;

    bool isCurrent() const override { return !owner->options().getDisplayType().getNormalizeSpectrum(); }
    double getValue() const override { return analyzerData().colorMapTop; }

    void dragTo(int, double startValue, int pos) override
    {
        // Measured from the press on each move, so rounding does not build up. At 0.25 dB per
        // pixel, dragging a vertical axis down by 40 pixels raises a top of -20 dB to -10, and the
        // values follow the pointer.
        setTop(startValue + owner->dragDistance(pos) * owner->mapping.inverseFactor);
    }

    void autoScroll(int step) override
    {
        // Scrolls by whole decibels: 11 pixels at 0.25 dB each are 2.75, rounded to 3.
        const double b = roundHalfUp(step * owner->mapping.inverseFactor);
        setTop(analyzerData().colorMapTop + (owner->horizontal ? b : -b));
    }

    // The level under the pointer stays where it is while the top and the
    // range scale about it.
    void zoomByWheel(int, int delta, int pos) override
    {
        const double c = owner->valueUnderPixel(pos);
        const double l = wheelFactor(delta);
        // With -100 to 0 dB shown and the pointer at -40, a factor of 0.9 gives a top of -4 and a
        // bottom of -94, a range of 90.
        const double top = c + (owner->rangeTo - c) * l;
        const double bottom = c - (c - owner->rangeFrom) * l;
        Options::AnalyzerData& data = analyzerData();
        data.setColorMapTop(top);
        data.setColorMapRange(top - bottom);
        // The setters may have clamped either value, so the axis takes its range from the options
        // again and not from top and bottom.
        changed(false);
    }

    void setRange() override
    {
        const Options::AnalyzerData& data = analyzerData();
        owner->rangeFrom = data.colorMapTop - data.colorMapRange;
        owner->rangeTo = data.colorMapTop;
    }

private:
    void setTop(double top)
    {
        Options::AnalyzerData& data = analyzerData();
        const double before = data.colorMapTop;
        // Compares what the setter returns, not the requested top, so dragging on past the limit
        // notifies nobody.
        if (data.setColorMapTop(top) != before)
            changed(false);
    }
};

class FreqViewIntensityScale::NormalizedSpectrumType : public FreqViewIntensityScale::SubType
{
public:
    using SubType::SubType;

    bool isCurrent() const override { return owner->options().getDisplayType().getNormalizeSpectrum(); }
    double getValue() const override { return analyzerData().normalizedSpectrumRange; }

    void dragTo(int, double startValue, int pos) override
    {
        // The top is fixed at 0 dB, so a smaller range is what moves the values down with the
        // pointer: 100 dB less 40 pixels at 0.25 gives 90.
        setRangeOption(startValue - owner->dragDistance(pos) * owner->mapping.inverseFactor);
    }

    void autoScroll(int step) override
    {
        const double b = roundHalfUp(step * owner->mapping.inverseFactor);
        // The signs are opposite to the regular spectrum's, because a larger option lowers the
        // bottom here instead of raising the top.
        setRangeOption(analyzerData().normalizedSpectrumRange + (owner->horizontal ? -b : b));
    }

    // Only the range changes: the top stays at 0 dB wherever the pointer is.
    void zoomByWheel(int, int delta, int) override
    {
        setRangeOption(wheelFactor(delta) * (owner->rangeTo - owner->rangeFrom));
    }

    void setRange() override
    {
        owner->rangeFrom = -analyzerData().normalizedSpectrumRange;
        owner->rangeTo = 0.0;
    }

private:
    void setRangeOption(double range)
    {
        Options::AnalyzerData& data = analyzerData();
        const double before = data.normalizedSpectrumRange;
        if (data.setNormalizedSpectrumRange(range) != before)
            changed(true);
    }
};

// ---------------------------------------------------------------- the axis

FreqViewIntensityScale::FreqViewIntensityScale(FileSession* session, MultiOpenGLWindow* parent, int id)
    : ScaleWindow(session, nullptr, nullptr, WaitStateIndex, parent, id)
{
    rangeFrom = 0.0;
    rangeTo = initialBottom;
    painter.timeAxis = false;
    painter.titleIndex = intensityTitle;
    topDown = false;
    updateSubType();
    // Valid without a null test, as updateSubType creates a strategy whenever there is none.
    subType->setRange();
    update();
}

FreqViewIntensityScale::~FreqViewIntensityScale() = default;

void FreqViewIntensityScale::updateSubType()
{
    if (subType && subType->isCurrent())
        return;
    if (options().getDisplayType().getNormalizeSpectrum())
        subType = std::make_unique<NormalizedSpectrumType>(this);
    else
        subType = std::make_unique<RegularSpectrumType>(this);
}

// Creates a strategy if there is none but does not compare an existing one with the display mode;
// refreshRange does that.
FreqViewIntensityScale::SubType& FreqViewIntensityScale::currentSubType()
{
    if (!subType)
        updateSubType();
    return *subType;
}

void FreqViewIntensityScale::refreshRange()
{
    updateSubType();
    subType->setRange();
    update();
}

void FreqViewIntensityScale::resized(int width, int height)
{
    ScaleWindow::resized(width, height);
    refreshRange();
}

double FreqViewIntensityScale::valueUnderPixel(int pos) const
{
    // On a vertical axis ending at 400, y 100 lies 300 pixels above the end.
    return valueAt(horizontal ? pos : axisEndPixel() - pos);
}

int FreqViewIntensityScale::dragDistance(int pos) const
{
    const QPoint press = controller.getAnchorPoint();
    // A press at (50, 200) moved to y 230 gives 30 on a vertical axis; moved to x 80 it gives -30
    // on a horizontal one.
    return horizontal ? press.x() - pos : pos - press.y();
}

void FreqViewIntensityScale::updateValueAtPointer(QPoint point)
{
    valueAtPointer = valueUnderPixel(horizontal ? point.x() : point.y());
}

void FreqViewIntensityScale::dragTo(int modifiers, double startValue, int pos)
{
    currentSubType().dragTo(modifiers, startValue, pos);
}

void FreqViewIntensityScale::autoScroll(int step)
{
    currentSubType().autoScroll(step);
}

void FreqViewIntensityScale::zoomByWheel(int modifiers, int delta, int pos)
{
    currentSubType().zoomByWheel(modifiers, delta, pos);
}

// An option in dB, not a pixel, which is why dragDistance takes the press position from the
// controller.
double FreqViewIntensityScale::getDragStartValue()
{
    return currentSubType().getValue();
}

void FreqViewIntensityScale::broadcastPointerLeft()
{
    notifyOtherViews(ValueHoverEnded, 0.0, -1, 0.0);
}

void FreqViewIntensityScale::broadcastPointerValue()
{
    notifyOtherViews(IntensityPixel | ValueValid, 0.0, horizontal ? pointerPos - axisStart : pointerPos,
                     valueAtPointer);
}

void FreqViewIntensityScale::fillStatusbar(StatusbarInfo& out)
{
    out.setIntensityText(valueAtPointer);
}

void FreqViewIntensityScale::onCursorChanged(int32_t what, double, int32_t, double value)
{
    if (what & ValueHoverEnded)
        clearPointerTracking();
    if (what & ValueValid) {
        valueAtPointer = value;
        // Placed by value through this axis's own mapping; the sender's pixel is ignored, since
        // its axis may differ in length.
        const int pixel = pixelOf(value);
        pointerPos = horizontal ? pixel + axisStart : axisEndPixel() - pixel;
        update();
    }
}
