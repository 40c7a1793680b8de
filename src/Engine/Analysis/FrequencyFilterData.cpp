/*
 * Keeps a sorted list of frequency bands that is loaded from XML, edited on a frequency view, and
 * drawn and hit-tested there. Numbers read from files pass through one checked parser, after which
 * the edges are ordered and the list is sorted. Drawing and hit testing share the control
 * positions in the context's filter geometry, so what is drawn is also what is hit, provided the
 * layout was computed for the current view size. The selection is a raw pointer into the list, so
 * the methods here that add, remove, replace or sort bands reset it.
 */
#include "Analysis/FrequencyFilterData.h"
#include "Analysis/DeviceContext.h"
#include "Platform/DpiScale.h"
#include "Settings/ColorTable.h"
#include "Text/Conversions.h"
#include "Util/Rounding.h"
#include "Xml/AdvXMLParser.h"
#include <QColor>
#include <algorithm>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <locale.h>

using AdvXMLParser::Element;

namespace {

// These names are the stored form and are shared by the readers and writers. Changing one makes
// the attribute or band element in existing files go unnoticed.
const QString filterName = QStringLiteral("Filter");
const QString lowerName = QStringLiteral("lowerFrequency");
const QString upperName = QStringLiteral("upperFrequency");
const QString enabledName = QStringLiteral("enabled");
const QString strengthName = QStringLiteral("strength");
const QString inclusiveName = QStringLiteral("inclusive");
const QString activeName = QStringLiteral("active");
const QString useCurveName = QStringLiteral("useCurve");

// A strict order on floats that also holds for NaN (read from a damaged
// file as "nan"): NaN sorts after every number. Sorting with plain < would
// break the sort's precondition.
bool floatLess(float a, float b)
{
    // Two NaNs compare as equivalent (false both ways) and a number comes before a NaN, as the
    // sort requires. Example: (5, NaN) gives true, (NaN, 5) and (NaN, NaN) give false.
    const bool aNan = std::isnan(a);
    const bool bNan = std::isnan(b);
    if (aNan || bNan) return !aNan && bNan;
    return a < b;
}

// Whole hertz, rounded to nearest; a value that no int32 holds (NaN, or
// beyond the range) is limited instead of handed to the rounding.
int32_t wholeHertz(float hz)
{
    if (std::isnan(hz)) return 0;
    // The limit is compared as a double because 2147483647 is exact there; as a float it would
    // round up to 2147483648 and the comparison would shift.
    const double limit = static_cast<double>(std::numeric_limits<int32_t>::max());
    const double value = static_cast<double>(hz);
    // Converting a double outside the int32 range to an integer is undefined behaviour, so both
    // ends are caught before the cast.
    if (value >= limit) return std::numeric_limits<int32_t>::max();
    if (value <= -limit) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(roundHalfUp(value));
}

// The band attributes come from the settings embedded in sound files, that
// is from anywhere: a value is taken only when the whole text is a finite
// number in the C form ("." for the decimals, whatever the user's locale).
bool parseFiniteNumber(const QString& text, double& out)
{
    // Created once and kept for the life of the process. Passing the locale to strtod_l leaves the
    // global locale, which other threads may be using, untouched. If the creation fails, every
    // parse returns false and the fields keep their values.
    static const locale_t cLocale = newlocale(LC_NUMERIC_MASK, "C", static_cast<locale_t>(nullptr));
    const std::string narrow = toNarrowString(text.trimmed());
    if (narrow.empty() || !cLocale) return false;
    // Plain decimal numbers only: no hexadecimal forms, no words.
    if (narrow.find_first_not_of("0123456789+-.eE") != std::string::npos) return false;
    // end marks where the conversion stopped. "e" passes the character test but converts nothing,
    // so end stays at the start; "1.5.2" stops before ".2"; "1e999" overflows to infinity. All
    // three are rejected.
    char* end = nullptr;
    const double value = strtod_l(narrow.c_str(), &end, cLocale);
    if (end == narrow.c_str() || *end != '\0' || !std::isfinite(value)) return false;
    // A number such as 1e39 is finite as a double but larger than any float, and the caller's cast
    // to float would be undefined.
    if (std::fabs(value) > static_cast<double>(std::numeric_limits<float>::max())) return false;
    // out is written only on success, so a rejected text leaves the caller's variable as it was.
    out = value;
    return true;
}

// Limits the value from below only: with minimum 0, "-20" becomes 0, while "1,5" is rejected by
// the parser and leaves out unchanged.
void readCheckedFloat(const AdvXMLParser::XMLNode* node, float& out, float minimum)
{
    // This test has to come before getValue, because findAttribute's result is passed on without a
    // check of its own.
    if (!LoadableFromXML::hasValue(node)) return;
    double value = 0.0;
    if (!parseFiniteNumber(node->getValue(), value)) return;
    out = std::max(minimum, static_cast<float>(value));
}

} // namespace

// --- FrequencyFilter -----------------------------------------------------------

FrequencyFilter::FrequencyFilter(float lowerFrequency, float upperFrequency, float strength, bool enabled)
    : lowerFrequency(lowerFrequency), upperFrequency(upperFrequency), strength(strength), enabled(enabled)
{
}

FrequencyFilter::~FrequencyFilter() = default;

void FrequencyFilter::read(Element& element)
{
    readCheckedFloat(element.findAttribute(lowerName), lowerFrequency, 0.0f);
    readCheckedFloat(element.findAttribute(upperName), upperFrequency, 0.0f);
    readBoolValue(element.findAttribute(enabledName), enabled);
    readCheckedFloat(element.findAttribute(strengthName), strength, 0.0f);
    // Must follow both edge reads, since either attribute may be absent. A new band (0 to 0) with
    // only lowerFrequency "500" is 500 to 0 at this point and becomes 0 to 500.
    orderEdges();
}

void FrequencyFilter::write(Element& element)
{
    element.getOrAddAttribute(lowerName)->setFloatValue(lowerFrequency);
    element.getOrAddAttribute(upperName)->setFloatValue(upperFrequency);
    element.getOrAddAttribute(enabledName)->setBoolValue(enabled);
    element.getOrAddAttribute(strengthName)->setFloatValue(strength);
}

void FrequencyFilter::orderEdges()
{
    // With a NaN edge the comparison is false and the edges stay as they are.
    if (upperFrequency < lowerFrequency) std::swap(lowerFrequency, upperFrequency);
}

// --- FrequencyFilterData -------------------------------------------------------

FrequencyFilterData::FrequencyFilterData(const FrequencyFilterData& other)
    : LoadableFromXML(other), bands(other.bands), inclusive(other.inclusive), active(other.active),
      useCurve(other.useCurve)
{
}

// The other object's selection points into its own list, so it is never copied. This object's
// selection is dropped too, because assigning the bands may move or shorten the storage it points
// into. Self-assignment returns early and therefore keeps the selection.
FrequencyFilterData& FrequencyFilterData::operator=(const FrequencyFilterData& other)
{
    if (this == &other) return *this;
    bands = other.bands;
    selectedBand = nullptr;
    hoverPart = FilterBandPart::None;
    pressed = false;
    inclusive = other.inclusive;
    active = other.active;
    useCurve = other.useCurve;
    return *this;
}

FrequencyFilterData::~FrequencyFilterData() = default;

void FrequencyFilterData::read(Element& element)
{
    // The selection points into the list that is about to be replaced.
    selectedBand = nullptr;
    bands.clear();
    for (AdvXMLParser::XMLNode* child : element.getChildren()) {
        // The type is tested first because the cast to Element below relies on it. Children of
        // other types or names are skipped.
        if (!child->isType(AdvXMLParser::ElementNode) || child->getName() != filterName) continue;
        // A fresh band for each child, so that an absent attribute falls back to the default and
        // not to the previous band's value.
        FrequencyFilter band;
        band.read(*static_cast<Element*>(child));
        bands.push_back(band);
    }
    readBoolValue(element.findAttribute(inclusiveName), inclusive);
    readBoolValue(element.findAttribute(activeName), active);
    readBoolValue(element.findAttribute(useCurveName), useCurve);
    // Sorting comes last: each band has ordered its edges in its own read by then, and the order
    // depends on the lower edge.
    sortBands();
}

void FrequencyFilterData::write(Element& element)
{
    // The children are added in list order. A later read sorts them again, so their order in the
    // file carries no meaning.
    for (FrequencyFilter& band : bands) band.write(*element.addElement(filterName));
    element.getOrAddAttribute(inclusiveName)->setBoolValue(inclusive);
    element.getOrAddAttribute(activeName)->setBoolValue(active);
    element.getOrAddAttribute(useCurveName)->setBoolValue(useCurve);
}

// Overlapping bands are neither merged nor dropped. Example: an enabled band from 99.6 to 200.4 Hz
// gives the pair (100, 200). reserve takes the full list size as an upper bound, since disabled
// bands are left out.
void FrequencyFilterData::collectEnabledBands(BandList& out) const
{
    out.clear();
    out.reserve(bands.size());
    for (const FrequencyFilter& band : bands) {
        if (band.enabled) out.emplace_back(wholeHertz(band.lowerFrequency), wholeHertz(band.upperFrequency));
    }
}

void FrequencyFilterData::sortBands()
{
    // The selection would point at another band after the sort.
    selectedBand = nullptr;
    // The upper edges are compared with the arguments exchanged, which turns that order around:
    // 100-900 comes before 100-500. The stable sort leaves bands with identical edges in their
    // previous order, so repeated sorting does not shuffle them.
    std::stable_sort(bands.begin(), bands.end(), [](const FrequencyFilter& a, const FrequencyFilter& b) {
        if (floatLess(a.lowerFrequency, b.lowerFrequency)) return true;
        if (floatLess(b.lowerFrequency, a.lowerFrequency)) return false;
        return floatLess(b.upperFrequency, a.upperFrequency);
    });
}

// The widths are fixed in pixels and then converted, so a new band looks equally wide wherever it
// lands, whatever the frequency scale. Example: an axis of 600 pixels gives w = 40, hence a band
// of 80 pixels around the given frequency.
void FrequencyFilterData::addBandAt(const LinLogConverter& axis, double frequencyHz)
{
    const int32_t w = static_cast<int32_t>(roundHalfUp(axis.pixelExtent / 15.0));
    const double f0 = axis.positionToFrequency(axis.pixelFrom);
    const double f1 = axis.positionToFrequency(axis.pixelTo);
    // The axis may run in either direction, and std::clamp below needs its lower bound first.
    const double fMin = std::min(f0, f1);
    const double fMax = std::max(f0, f1);
    FrequencyFilter band;
    if (fMin < frequencyHz && frequencyHz < fMax) {
        // Keeps p - w from going below 0: with w = 40, a frequency at pixel 10 gives p = 40 and a
        // band over pixels 0 to 80, no longer centred on it.
        const int p = std::max(w, axis.frequencyToPixel(frequencyHz));
        band.lowerFrequency = static_cast<float>(axis.positionToFrequency(p - w));
        band.upperFrequency = static_cast<float>(axis.positionToFrequency(p + w));
    } else {
        // A frequency exactly on an end of the range, or NaN, also comes here. The band starts w
        // pixels past the last band's upper edge and is 0.6 w wide: with w = 40 and an empty list
        // it covers pixels 40 to 64. The last band is the one with the highest lower edge, which
        // need not have the highest upper edge.
        const int p = bands.empty() ? 0
                                    : axis.frequencyToPixel(std::clamp(
                                          static_cast<double>(bands.back().upperFrequency), fMin, fMax));
        band.lowerFrequency = static_cast<float>(axis.positionToFrequency(p + w));
        band.upperFrequency = static_cast<float>(axis.positionToFrequency(p + 1.6 * w));
    }
    band.strength = inclusive ? 1.0f : 0.0f;
    band.enabled = true;
    // On an axis whose frequencies fall with rising pixels, the two conversions above give the
    // edges in reverse.
    band.orderEdges();
    // Adding may reallocate the list and leave the selection dangling; sortBands clears it right
    // after.
    bands.push_back(band);
    sortBands();
}

void FrequencyFilterData::removeSelectedBand()
{
    if (!selectedBand) return;
    // The index is taken while the pointer still matches the list. The selection is cleared before
    // the erase, which moves later bands down and would make the pointer name a different band.
    const auto index = selectedBand - bands.data();
    selectedBand = nullptr;
    if (index >= 0 && static_cast<size_t>(index) < bands.size()) bands.erase(bands.begin() + index);
}

void FrequencyFilterData::clearBands()
{
    selectedBand = nullptr;
    bands.clear();
}

// Overwrites strengths set one by one, those of disabled bands included. addBandAt gives new bands
// the strength that fits the current mode.
void FrequencyFilterData::setInclusive(bool value)
{
    inclusive = value;
    for (FrequencyFilter& band : bands) band.strength = value ? 1.0f : 0.0f;
}

// band must be null or point into this object's list, because drawBands finds the selected band by
// address and removeSelectedBand computes an index from it.
void FrequencyFilterData::setHover(FrequencyFilter* band, FilterBandPart part, bool isPressed)
{
    selectedBand = band;
    hoverPart = part;
    pressed = isPressed;
}

// --- Metrics and layout --------------------------------------------------------

FrequencyFilterMetrics::FrequencyFilterMetrics(double scale)
    : bandLineWidth(static_cast<float>(3.5 * scale)), thinLineWidth(static_cast<float>(0.9 * scale)),
      lineWidth(static_cast<float>(1.3 * scale)), symbolLineWidth(static_cast<float>(1.5 * scale)),
      hoverLineWidth(static_cast<float>(1.9 * scale)), buttonHalfSize(static_cast<float>(5 * scale)),
      inset(static_cast<float>(2 * scale)), gripHalfLength(static_cast<float>(10 * scale))
{
}

FrequencyFilterMetrics::~FrequencyFilterMetrics() = default;

const FrequencyFilterMetrics& FrequencyFilterMetrics::instance()
{
    // The DPI factor is read in the first call only, so a factor that changes later does not alter
    // these lengths.
    static const FrequencyFilterMetrics metrics(DpiScale::instance()->getFactorY());
    return metrics;
}

// Example for horizontal, extent 400, scale 1: inclusive 10 to 20, exclusive 22 to 32, slider 56
// to 166, band grips around 200, move grip 226 to 246, enable 377 to 387, delete 389 to 399. All
// controls share one edge here, so their ranges must not overlap.
void FilterStrengthSliderGeometry::updateLayout(int32_t extent, bool horizontal, double scale)
{
    const double f = scale > 0.0 ? scale : DpiScale::instance()->getFactorX();
    const double g = 10.0 * f;
    const double h = static_cast<double>(extent / 2);
    start = 5 * f;
    end = extent - 6 * f;
    inclusiveStart = horizontal ? start + 5 * f : 1 * f;
    inclusiveEnd = inclusiveStart + 10 * f;
    exclusiveStart = inclusiveStart + 12 * f;
    exclusiveEnd = exclusiveStart + 10 * f;
    moveGripStart = h + g + 16 * f;
    moveGripEnd = moveGripStart + 2 * g;
    double room;
    if (horizontal) {
        deleteStart = end - 5 * f;
        deleteEnd = end + 5 * f;
        enableStart = deleteStart - 12 * f;
        enableEnd = enableStart + 10 * f;
        room = moveGripStart - exclusiveEnd;
    } else {
        // With a horizontal frequency axis the delete and enable buttons take the same range as
        // the mode buttons. They do not collide, because the former sit on the upper edge and the
        // latter, with the slider, on the lower edge.
        deleteStart = inclusiveStart;
        deleteEnd = inclusiveEnd;
        enableStart = exclusiveStart;
        enableEnd = exclusiveEnd;
        room = end - moveGripEnd;
    }
    // Zero marks "no slider". The early return leaves strengthScale and centreMark at their
    // previous values, so sliderStart has to be checked before they are used, as draw does.
    if (2 * g > room) {
        sliderStart = sliderEnd = 0;
        return;
    }
    // The margin kept free at each end of the slider. In the example above room is 226 - 32 = 194
    // and k is 24.25.
    const double k = room / (8 * f);
    if (horizontal) {
        sliderStart = static_cast<int32_t>(roundHalfUp(exclusiveEnd + k));
        sliderEnd = static_cast<int32_t>(roundHalfUp(h - g - k));
    } else {
        sliderStart = static_cast<int32_t>(roundHalfUp(h + g + k));
        sliderEnd = static_cast<int32_t>(roundHalfUp(end - k));
    }
    strengthScale.setScaleMode(LinLogConverter::Logarithmic, false);
    strengthScale.vertical = !horizontal;
    // A logarithmic scale cannot start at 0, hence the offset of 1: strength 0 maps to 1, strength
    // 1 to about 17.35, the geometric middle, and the far end, 301, is a strength of about 18.35.
    strengthScale.setRange(1.0, 301.0, false);
    strengthScale.setPixelExtent(sliderEnd - sliderStart);
    centreMark = sliderStart + strengthScale.frequencyToCoordinate(1.0 + strengthFactor);
}

double FilterStrengthSliderGeometry::pixelToStrength(double pixel) const
{
    double x = pixel - sliderStart;
    // On a vertical scale the position is mirrored within the pixel range: with a range of 0 to
    // 100, 30 becomes 70.
    if (strengthScale.vertical) x = strengthScale.pixelFrom + strengthScale.pixelTo - x;
    // Undoes the mapping 1 + strength x factor: a scale value of 17.35 gives strength 1, a value
    // of 1 gives 0.
    return (strengthScale.positionToFrequency(x) - 1.0) / strengthFactor;
}

double FilterStrengthSliderGeometry::strengthToPixel(double strength) const
{
    return sliderStart + strengthScale.frequencyToCoordinate(1.0 + strength * strengthFactor);
}

// --- Hit test ----------------------------------------------------------------------

FilterBandPart FrequencyFilterData::hitTest(const QPoint& point, const DeviceContext& context,
                                            FrequencyFilter*& band, int32_t hitTolerancePx)
{
    // Works in two steps: the loop finds the nearest band edge along the frequency axis, then the
    // position across the axis decides which control on that edge is meant. band stays set to the
    // nearest band even when the result is None, so callers must look at the returned part.
    band = nullptr;
    const bool vertical = context.vertical;
    const int q = vertical ? point.y() : point.x();
    int best = 10000;
    int part = 0;
    for (FrequencyFilter& candidate : bands) {
        // "<=": on a tie the later test wins, so the lower edge and the
        // later band.
        const int du = std::abs(context.axis.frequencyToCoordinate(candidate.upperFrequency) - q);
        if (du <= best) {
            best = du;
            band = &candidate;
            part = 1;
        }
        const int dl = std::abs(context.axis.frequencyToCoordinate(candidate.lowerFrequency) - q);
        if (dl <= best) {
            best = dl;
            band = &candidate;
            part = 2;
        }
    }
    // The tolerance is inclusive: with 3, an edge 3 pixels away is hit and one 4 pixels away is
    // not.
    if (!band || best > hitTolerancePx) return FilterBandPart::None;
    const int a = vertical ? point.x() : point.y();
    const int extent = vertical ? context.width : context.height;
    const double g = FrequencyFilterMetrics::instance().gripHalfLength;
    // The central grips are tested first and need no layout, so they work without a filter
    // geometry and win over any control that reaches into the middle.
    if (std::abs(a - extent / 2) <= g) return part == 1 ? FilterBandPart::UpperGrip : FilterBandPart::LowerGrip;
    const FilterStrengthSliderGeometry* layout = context.filterGeometry;
    const bool several = bands.size() > 1;
    auto within = [a](double from, double to) { return a >= from && a <= to; };
    // Splits a pair of buttons at the middle of their joint range, so the gap between them still
    // belongs to one of them. Example: for buttons at 10 to 20 and 22 to 32 the split is at 21.
    auto firstHalf = [a](double from, double to) { return a <= (from + to) / 2; };
    // Requiring a positive length also rules out the state with both ends 0, where a click at
    // position 0 would otherwise count as the slider.
    const bool onSlider = layout && layout->sliderEnd > layout->sliderStart && a >= layout->sliderStart &&
                          a <= layout->sliderEnd;
    // With a vertical frequency axis all controls sit on the upper edge, so the lower edge offers
    // only its grip and the plain edge.
    if (layout && vertical && part == 1) {
        if (within(layout->inclusiveStart, layout->exclusiveEnd))
            return firstHalf(layout->inclusiveStart, layout->exclusiveEnd) ? FilterBandPart::InclusiveButton
                                                                           : FilterBandPart::ExclusiveButton;
        if (within(layout->enableStart, layout->deleteEnd))
            return firstHalf(layout->enableStart, layout->deleteEnd) ? FilterBandPart::EnableButton
                                                                     : FilterBandPart::DeleteButton;
        if (several && within(layout->moveGripStart, layout->moveGripEnd)) return FilterBandPart::MoveAllGrip;
        if (onSlider) return FilterBandPart::StrengthSlider;
    } else if (layout && !vertical) {
        // The order of the pair is reversed from the vertical case, because here the delete button
        // lies before the enable button.
        if (part == 1) {
            if (within(layout->deleteStart, layout->enableEnd))
                return firstHalf(layout->deleteStart, layout->enableEnd) ? FilterBandPart::DeleteButton
                                                                         : FilterBandPart::EnableButton;
            if (several && within(layout->moveGripStart, layout->moveGripEnd)) return FilterBandPart::MoveAllGrip;
        } else {
            if (within(layout->inclusiveStart, layout->exclusiveEnd))
                return firstHalf(layout->inclusiveStart, layout->exclusiveEnd) ? FilterBandPart::InclusiveButton
                                                                               : FilterBandPart::ExclusiveButton;
            if (onSlider) return FilterBandPart::StrengthSlider;
        }
    }
    // Reached when the pointer is on an edge but on none of its controls, or when there is no
    // layout.
    return part == 1 ? FilterBandPart::UpperEdge : FilterBandPart::LowerEdge;
}

// --- Drawing -----------------------------------------------------------------------

namespace {

struct Rgba
{
    uint8_t r, g, b, a;
};

// The alpha comes from the caller; any alpha in the table colour is ignored.
Rgba tableColour(int index, uint8_t alpha)
{
    const QColor c = ColorTable::getQColor(index);
    return {static_cast<uint8_t>(c.red()), static_cast<uint8_t>(c.green()), static_cast<uint8_t>(c.blue()), alpha};
}

const Rgba grey = {112, 112, 112, 200};

// Draws in coordinates along the frequency axis and across it; the frequency
// axis is vertical (across = x) or horizontal (across = y).
class BandPainter
{
public:
    BandPainter(FilterDrawContext& painter, bool vertical) : painter(painter), vertical(vertical) {}

    void lineColour(const Rgba& c) { painter.setLineColor(c.r, c.g, c.b, c.a); }
    void fillColour(const Rgba& c) { painter.setFillColor(c.r, c.g, c.b, c.a); }
    void width(float w) { painter.setLineWidth(w); }
    // Callers give across before along. Example: across 2 to 8 and along 100 to 110 is drawn at x
    // 2 to 8 with a vertical frequency axis, and at x 100 to 110 with a horizontal one.
    void rect(float across0, float along0, float across1, float along1)
    {
        if (vertical)
            painter.fillRect(across0, along0, across1, along1);
        else
            painter.fillRect(along0, across0, along1, across1);
    }
    void line(float across0, float along0, float across1, float along1)
    {
        if (vertical)
            painter.drawLine(across0, along0, across1, along1);
        else
            painter.drawLine(along0, across0, along1, across1);
    }

    FilterDrawContext& painter;
    bool vertical;
};

} // namespace

// Sets the line width but never the line colour, which the caller must have chosen. Without
// setColour the fill colour in effect is used as well. The pressed colour appears only on a
// highlighted grip.
void FrequencyFilter::drawGrip(DeviceContext& context, float edgePos, float acrossPos, bool highlighted,
                               bool isPressed, bool setColour, bool small, bool vertical)
{
    if (!context.painter) return;
    const FrequencyFilterMetrics& m = FrequencyFilterMetrics::instance();
    BandPainter paint(*context.painter, vertical);
    if (setColour)
        paint.fillColour(tableColour(highlighted && isPressed ? ColorTable::ActiveHandleFill
                                                              : ColorTable::SizerHandleFill,
                                     220));
    paint.width(highlighted ? m.hoverLineWidth : m.lineWidth);
    // The edge line runs across the view: "along the edge" is across.
    const float halfAcross = small ? m.symbolLineWidth : m.gripHalfLength;
    // At scale 1 a normal grip measures 20 pixels across by 8 along, and the small knob 3 by 10.
    const float halfAlong = small ? m.buttonHalfSize : 2 * m.inset;
    paint.rect(acrossPos - halfAcross, edgePos - halfAlong, acrossPos + halfAcross, edgePos + halfAlong);
}

void FrequencyFilter::draw(DeviceContext& context, bool detailed, FilterBandPart partValue, bool isPressed,
                           bool inclusiveBands, bool severalBands) const
{
    if (!context.painter) return;
    const FrequencyFilterMetrics& m = FrequencyFilterMetrics::instance();
    const bool vertical = context.vertical;
    BandPainter paint(*context.painter, vertical);
    // The numbers compared below are the values of FilterBandPart, so renumbering that enum would
    // highlight the wrong controls.
    const int part = static_cast<int>(partValue);
    const float u = static_cast<float>(context.axis.frequencyToCoordinate(upperFrequency));
    const float l = static_cast<float>(context.axis.frequencyToCoordinate(lowerFrequency));
    const float extent = static_cast<float>(vertical ? context.width : context.height);
    const int bandIndex = enabled ? ColorTable::FrequencyFilter : ColorTable::DisabledFrequencyFilter;
    const Rgba frame = tableColour(ColorTable::SizerHandleFrame, 255);

    paint.width(m.bandLineWidth);
    // The plain bar spans the view between the two edges and needs no layout.
    if (!detailed) {
        paint.lineColour(tableColour(bandIndex, 220));
        paint.rect(std::trunc(m.bandLineWidth), u, extent - m.bandLineWidth, l);
        return;
    }
    paint.lineColour(frame);
    drawGrip(context, u, extent * 0.5f, part == 3, isPressed, true, false, vertical);
    drawGrip(context, l, extent * 0.5f, part == 4, isPressed, true, false, vertical);
    const FilterStrengthSliderGeometry* layout = context.filterGeometry;
    // The two edge grips are already drawn by now; everything further takes its position from the
    // layout.
    if (!layout) return;
    if (severalBands)
        drawGrip(context, u, static_cast<float>((layout->moveGripStart + layout->moveGripEnd) / 2), part == 5,
                 isPressed, part == 5, false, vertical);

    const Rgba band = tableColour(bandIndex, 255);
    const float bhs = m.buttonHalfSize;
    const float in = m.inset;
    paint.fillColour(band);
    // Delete button with its X, on the upper edge.
    paint.lineColour(part == 6 ? frame : grey);
    paint.width(m.thinLineWidth);
    const float d0 = static_cast<float>(layout->deleteStart), d1 = static_cast<float>(layout->deleteEnd);
    paint.rect(d0, u - bhs, d1, u + bhs);
    paint.lineColour(part == 6 ? Rgba{210, 26, 26, 255} : Rgba{124, 20, 20, 255});
    paint.width(m.symbolLineWidth);
    paint.line(d0 + in, u - bhs + in, d1 - in, u + bhs - in);
    paint.line(d0 + in, u + bhs - in, d1 - in, u - bhs + in);

    // The mode buttons and the slider: on the upper edge when the frequency
    // axis is vertical, on the lower one otherwise.
    const float e = vertical ? u : l;
    const float i0 = static_cast<float>(layout->inclusiveStart), i1 = static_cast<float>(layout->inclusiveEnd);
    // The button of the current mode keeps the strong frame unless the pointer is over the other
    // one, so only one of the two is emphasised at a time.
    paint.lineColour(part == 7 || (inclusiveBands && part != 8) ? frame : grey);
    paint.width(inclusiveBands ? m.lineWidth : m.thinLineWidth);
    paint.rect(i0, e - bhs, i1, e + bhs);
    paint.lineColour({134, 172, 98, 255});
    paint.width(m.symbolLineWidth);
    paint.line(i0 + bhs, e - (bhs - in), i0 + bhs, e + (bhs - in));
    paint.line(i0 + in, e, i1 - in, e);

    const float x0 = static_cast<float>(layout->exclusiveStart), x1 = static_cast<float>(layout->exclusiveEnd);
    paint.lineColour(part == 8 || (!inclusiveBands && part != 7) ? frame : grey);
    paint.width(!inclusiveBands ? m.lineWidth : m.thinLineWidth);
    paint.rect(x0, e - bhs, x1, e + bhs);
    paint.lineColour({210, 26, 26, 255});
    paint.width(m.symbolLineWidth);
    paint.line(x0 + in, e, x1 - in, e);

    // Enable button with its check mark, on the upper edge.
    const float n0 = static_cast<float>(layout->enableStart), n1 = static_cast<float>(layout->enableEnd);
    paint.lineColour(part == 9 ? frame : grey);
    paint.width(m.thinLineWidth);
    paint.rect(n0, u - bhs, n1, u + bhs);
    if (enabled) {
        paint.lineColour({69, 131, 55, 255});
        paint.width(m.symbolLineWidth);
        // The check mark is two strokes. At scale 1 (in = 2, bhs = 5) it runs from 2 across and u
        // + 1 along, through 4 and u + 3, to 8 and u - 3, measured across from the button's start.
        paint.line(n0 + in, u - bhs + 3 * in, n0 + 2 * in, u - bhs + 4 * in);
        paint.line(n0 + 2 * in, u - bhs + 4 * in, n1 - in, u - bhs + in);
    }

    // A start of 0 means that the layout found no room for a slider.
    if (layout->sliderStart >= 1) {
        // The end marks stand one symbol line width outside the slider range, leaving room for the
        // knob, whose half width is the same, at either end.
        const float s0 = static_cast<float>(layout->sliderStart) - m.symbolLineWidth;
        const float s1 = static_cast<float>(layout->sliderEnd) + m.symbolLineWidth;
        paint.lineColour({0, 0, 0, 128});
        paint.width(m.bandLineWidth);
        paint.line(s0, e, s1, e);
        paint.lineColour(part == 10 ? frame : tableColour(bandIndex, 220));
        paint.fillColour(band);
        paint.width(m.lineWidth);
        const float centre = static_cast<float>(layout->centreMark) + in / 4;
        paint.line(centre, e - bhs, centre, e + bhs);
        paint.width(part == 10 ? m.hoverLineWidth : m.lineWidth);
        paint.line(s0, e - bhs, s0, e + bhs);
        paint.line(s1, e - bhs, s1, e + bhs);
        drawGrip(context, e, static_cast<float>(layout->strengthToPixel(strength)), part == 10, isPressed, true, true,
                 vertical);
    }
}

void FrequencyFilterData::drawBands(DeviceContext& context, bool detailed) const
{
    if (!context.painter) return;
    const bool several = bands.size() > 1;
    for (const FrequencyFilter& band : bands) {
        FilterBandPart part = FilterBandPart::None;
        // Only the selected band shows the hovered part, with one exception: the move-all grip
        // lights up on every band, since it stands for all of them. pressed goes to each band but
        // takes effect only on a highlighted grip.
        if (&band == selectedBand)
            part = hoverPart;
        else if (hoverPart == FilterBandPart::MoveAllGrip)
            part = FilterBandPart::MoveAllGrip;
        band.draw(context, detailed, part, pressed, inclusive, several);
    }
}
