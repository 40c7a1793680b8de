/*
 * Maps frequencies to pixel positions and back along one axis, on a linear or logarithmic scale.
 * The way goes through a unit, which is the frequency itself or the octaves above the lower end,
 * and then along a straight line fixed by a centre and a factor on each side. setRange sets the
 * frequency side, setPixelExtent or setPixelRange the pixel side, and both refresh the factors
 * that the conversions share. Panning, zooming and reading stored values go through setRange.
 */
#include "Analysis/LinLogConverter.h"
#include "Analysis/FrequencyConversion.h"
#include "Text/Format.h"
#include "Text/StringTable.h"
#include "Util/Rounding.h"
#include "Xml/AdvXMLParser.h"
#include <algorithm>
#include <climits>
#include <cmath>
#include <utility>

using AdvXMLParser::Element;

namespace {

const QString scaleModeName = QStringLiteral("scaleMode");
const QString requiredMinName = QStringLiteral("requiredMin");
const QString requiredMaxName = QStringLiteral("requiredMax");
const QString adjustPianoKeysName = QStringLiteral("adjustPianoKeys");

// A range end outside snapLow to snapHigh is not snapped to a piano key. logTop and linearTop are
// the upper limits in Hz for panning on their scale.
constexpr double snapLow = 16.0;
constexpr double snapHigh = 18000.0;
constexpr double logTop = 200000.0;
constexpr double linearTop = 20000.0;
constexpr int descriptionStringId = 63;

// Clamps before the cast, because converting a double outside the range of int is undefined. NaN
// needs its own test first, as it fails both comparisons.
int roundClampedBin(double position)
{
    if (std::isnan(position)) return 0;
    if (position >= static_cast<double>(INT_MAX)) return INT_MAX;
    if (position <= static_cast<double>(INT_MIN)) return INT_MIN;
    return static_cast<int>(roundHalfUp(position));
}

// Uses the limits of int although it returns long, so the value also fits where long has 32 bits.
long wholeHertzBin(double hz)
{
    if (std::isnan(hz)) return 0;
    if (hz >= static_cast<double>(INT_MAX)) return INT_MAX;
    if (hz <= static_cast<double>(INT_MIN)) return INT_MIN;
    return roundHalfUp(hz);
}

} // namespace

LinLogConverter::LinLogConverter()
{
    setRange(16.0, 4186.0, false);
}

LinLogConverter::~LinLogConverter() = default;

// Divides by both spans, so neither may be 0. For 100 to 1600 Hz on a logarithmic scale the units
// run from 0 to 4; over 800 pixels that gives 200 pixels per unit and 0.005 units per pixel.
void LinLogConverter::updateFactors()
{
    unitCentre = (unitMin + unitMax) / 2.0;
    unitSpan = unitMax - unitMin;
    pixelsPerUnit = pixelExtent / unitSpan;
    unitsPerPixel = unitSpan / pixelExtent;
}

void LinLogConverter::setRange(double min, double max, bool adjust)
{
    if (!std::isfinite(min)) min = 0.0;
    if (!std::isfinite(max)) max = 0.0;
    if (isLogarithmic()) {
        // A logarithm needs positive ends, so this scale starts at 1 Hz at the lowest.
        min = std::max(min, 1.0);
        max = std::max(max, 1.0);
    }
    if (allowReversal && min > max) std::swap(min, max);
    // The range as asked for is kept apart from the snapped one below, so a change of scale or a
    // stored setting starts from the request and snapping does not build up.
    requiredMin = min;
    requiredMax = max;
    adjustPianoKeys = adjust;

    if (adjust) {
        const FrequencyConverter& converter = FrequencyConverter::instance();
        if (min >= snapLow && min <= snapHigh) {
            const int unit = converter.keyboardUnits[converter.frequencyToNoteIndex(min, false)];
            min = converter.keyUnitFrequency(unit);
        }
        if (max >= snapLow && max <= snapHigh) {
            const int unit = converter.keyboardUnits[converter.frequencyToNoteIndex(max, false)];
            // The upper end goes 4 key units past the unit of its note, while the lower end sits
            // on the unit itself.
            max = converter.keyUnitFrequency(unit + 4);
        }
    }
    // An empty range would divide by a span of 0; snapping ends outside the
    // snapped band can leave one as well.
    if (std::fabs(max - min) < 1e-11) max = min + 1.0;

    minFrequency = min;
    // Infinite when a linear range starts at 0, which does no harm there: frequencyToUnit reads it
    // on the logarithmic scale only.
    inverseMinFrequency = 1.0 / min;
    if (isLogarithmic()) {
        unitMin = 0.0;
        // The number of octaves in the range: 100 to 1600 Hz gives log2(16) = 4.
        unitMax = std::log2(max / min);
    } else {
        unitMin = min;
        unitMax = max;
    }
    updateFactors();
    changed = true;
}

void LinLogConverter::setScaleMode(int mode, bool recompute)
{
    const int32_t normalised = mode != Linear ? Logarithmic : Linear;
    if (normalised == scaleMode) return;
    scaleMode = normalised;
    changed = true;
    // Starts from the requested ends and turns key snapping on, whatever it was before. Without
    // recompute the factors still belong to the old scale until setRange is called.
    if (recompute) setRange(requiredMin, requiredMax, true);
}

void LinLogConverter::setPixelExtent(double n)
{
    if (unitSpan <= 0.0) unitSpan = 1.0;
    pixelFrom = 0.0;
    // At least one pixel, so the divisions below are defined.
    pixelTo = std::max(n, 1.0);
    pixelExtent = pixelTo - pixelFrom;
    pixelCentre = pixelFrom + pixelExtent / 2.0;
    pixelsPerUnit = pixelExtent / unitSpan;
    unitsPerPixel = unitSpan / pixelExtent;
}

// Returns the units per pixel. The two ends must differ, since the extent is a divisor; 50 to 850
// gives an extent of 800 and a centre of 450.
double LinLogConverter::setPixelRange(double from, double to)
{
    if (allowReversal && from > to) std::swap(from, to);
    if (unitSpan <= 0.0) unitSpan = 1.0;
    pixelFrom = from;
    pixelTo = to;
    pixelExtent = to - from;
    pixelCentre = from + pixelExtent / 2.0;
    pixelsPerUnit = pixelExtent / unitSpan;
    unitsPerPixel = unitSpan / pixelExtent;
    return unitsPerPixel;
}

double LinLogConverter::frequencyToUnit(double hz) const
{
    if (!isLogarithmic()) return hz;
    // Written as a negation so that NaN is caught as well; such input lands on the lower end of
    // the range.
    if (!(hz > 0.0)) return 0.0;
    return std::log2(hz * inverseMinFrequency);
}

double LinLogConverter::unitToFrequency(double unit) const
{
    return isLogarithmic() ? std::exp2(unit) * minFrequency : unit;
}

double LinLogConverter::unitToPosition(double unit) const
{
    // Measuring from the centres lets zoomAtPixel shift the whole axis by moving pixelCentre
    // alone.
    return (unit - unitCentre) * pixelsPerUnit + pixelCentre;
}

double LinLogConverter::positionToUnit(double position) const
{
    return (position - pixelCentre) * unitsPerPixel + unitCentre;
}

double LinLogConverter::frequencyToPosition(double hz) const
{
    return unitToPosition(frequencyToUnit(hz));
}

double LinLogConverter::positionToFrequency(double position) const
{
    return unitToFrequency(positionToUnit(position));
}

int LinLogConverter::frequencyToPixel(double hz) const
{
    return roundClampedBin(frequencyToPosition(hz));
}

int LinLogConverter::frequencyToPixelFlipped(double hz) const
{
    // Mirrors the pixel within its range, for axes where high frequencies are on top: with pixels
    // 0 to 800, 200 becomes 600. coordinateToFrequency undoes the same mirroring.
    return roundClampedBin(pixelTo + pixelFrom) - frequencyToPixel(hz);
}

int LinLogConverter::frequencyToCoordinate(double hz) const
{
    return vertical ? frequencyToPixelFlipped(hz) : frequencyToPixel(hz);
}

double LinLogConverter::coordinateToFrequency(double coordinate) const
{
    return positionToFrequency(vertical ? pixelTo - coordinate + pixelFrom : coordinate);
}

void LinLogConverter::assignKeepingExtent(const LinLogConverter& other)
{
    // With the same extent and orientation everything is copied, the pixel offset included.
    // Otherwise only the frequency side is taken over, and the pixel range starts at 0 again.
    if (other.pixelExtent == pixelExtent && other.vertical == vertical) {
        *this = other;
        return;
    }
    const double extent = pixelExtent;
    const bool wasVertical = vertical;
    *this = other;
    setPixelExtent(extent);
    vertical = wasVertical;
}

// A positive dx moves the picture towards higher pixels, so lower frequencies come in: 100 to 1600
// Hz over 800 pixels, moved by 200, becomes 50 to 800 Hz. At a limit the other end is set from the
// span, so a logarithmic view stops there without changing its zoom.
bool LinLogConverter::panByPixels(double dx)
{
    const double centre = pixelCentre + dx;
    auto frequencyAt = [&](double position) {
        return unitToFrequency((position - centre) * unitsPerPixel + unitCentre);
    };
    double min = frequencyAt(0.0);
    double max = frequencyAt(pixelExtent);
    if (isLogarithmic()) {
        if (min < 1.0) {
            min = 1.0;
            max = std::exp2(unitSpan);
        }
        if (max > logTop) {
            max = logTop;
            min = logTop * std::exp2(-unitSpan);
        }
    } else {
        if (min < 1.0) {
            min = 1.0;
            max = std::min(unitSpan + 1.0, linearTop);
        }
        if (max > linearTop) {
            max = linearTop;
            min = std::max(linearTop - unitSpan, 1.0);
        }
    }
    setRange(min, max, false);
    return true;
}

bool LinLogConverter::zoomAtPixel(int pixel, double keepFrequency, double factor, bool clampMax)
{
    // A factor of 0, below 0 or not a number has no stretch to show.
    if (!(factor > 0.0) || !std::isfinite(factor)) return false;
    // Keeps the pixel at the same fraction of the view. With factor 2 at pixel 200 of 800, the new
    // ends are at 100 and 500, and 200 is still a quarter of the way along.
    const double left = pixel - pixel / factor;
    const double right = pixel + (pixelExtent - pixel) / factor;
    double min = positionToFrequency(left);
    double max = positionToFrequency(right);
    if (min < 1.0) {
        // Moves the upper end up by as many Hz as the lower end is raised to reach 1.
        max += 1.0 - min;
        min = 1.0;
    }
    if (max > logTop) {
        // Refusing here leaves the converter untouched, as nothing has been stored yet.
        if (!clampMax) return false;
        max = logTop;
    }
    if (!(min < max)) return false;
    // With 1200 cents to the octave, zooming in ends at a range of 5 cents; zooming out from there
    // is still allowed.
    if (factor >= 1.0 && 1200.0 * std::log2(max / min) <= 5.0) return false;

    setRange(min, max, false);
    if (keepFrequency != 0.0) {
        // Rounding and the limits above can move the kept frequency off its pixel, so the axis is
        // shifted by the difference. The shift lasts until the pixel side is set again. A
        // keepFrequency of 0 asks for none.
        const int now = frequencyToPixel(keepFrequency);
        if (now != pixel) pixelCentre += pixel - now;
    }
    return true;
}

int LinLogConverter::upperNoteListIndex() const
{
    // Looks up the requested end, not the snapped one.
    return FrequencyConverter::instance().naturalNotesListIndex(requiredMax);
}

int LinLogConverter::lowerNoteListIndex() const
{
    return FrequencyConverter::instance().naturalNotesListIndex(requiredMin);
}

void LinLogConverter::read(Element& element)
{
    // The scale has to be settled before setRange below, which clamps and derives the units
    // according to it.
    if (hasValue(element.findAttribute(scaleModeName))) {
        int32_t mode = scaleMode;
        readInt(element.findAttribute(scaleModeName), mode);
        const int32_t normalised = mode != Linear ? Logarithmic : Linear;
        if (normalised != scaleMode) {
            scaleMode = normalised;
            changed = true;
        }
    }
    double min = requiredMin;
    double max = requiredMax;
    bool adjust = adjustPianoKeys;
    readDouble(valueNode(element.findAttribute(requiredMinName)), min);
    readDouble(valueNode(element.findAttribute(requiredMaxName)), max);
    readBoolValue(valueNode(element.findAttribute(adjustPianoKeysName)), adjust);
    setRange(min, max, adjust);
}

void LinLogConverter::write(Element& element)
{
    element.getOrAddAttribute(scaleModeName)->setIntValue(scaleMode);
    // Stores the requested ends, so that read passes setRange the same input again and snapping is
    // worked out anew.
    element.getOrAddAttribute(requiredMinName)->setDoubleValue(requiredMin);
    element.getOrAddAttribute(requiredMaxName)->setDoubleValue(requiredMax);
    element.getOrAddAttribute(adjustPianoKeysName)->setBoolValue(adjustPianoKeys);
}

QString LinLogConverter::getElementName() const
{
    return QStringLiteral("LinLog");
}

QString LinLogConverter::getValueDescription() const
{
    const FrequencyConverter& converter = FrequencyConverter::instance();
    const QString low = converter.getNoteName(converter.frequencyToNoteIndex(requiredMin, false));
    const QString high = converter.getNoteName(converter.frequencyToNoteIndex(requiredMax, false));
    const QString mode = isLogarithmic() ? QStringLiteral("log") : QStringLiteral("lin");
    const long lowHz = wholeHertzBin(requiredMin);
    const long highHz = wholeHertzBin(requiredMax);
    QString text;
    // Both branches take the same values in the same order, so a change to one has to be made in
    // the other. The fallback for 16 to 4186 Hz ends in "16-4186 Hz; log" on the logarithmic
    // scale.
    if (const StringTable* table = StringTable::getInstance())
        table->formatTextW(descriptionStringId, text, low, high, lowHz, highHz, mode);
    else
        text = formatW("%s-%s / %i-%i Hz; %s", low, high, lowHz, highHz, mode);
    return text;
}
