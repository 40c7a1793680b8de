#include "Analysis/FrequencyFilterData.h"
#include "Util/Rounding.h"
#include "Xml/AdvXMLParser.h"
#include <algorithm>
#include <cmath>
#include <limits>

using AdvXMLParser::Element;

namespace {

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
    const double limit = static_cast<double>(std::numeric_limits<int32_t>::max());
    const double value = static_cast<double>(hz);
    if (value >= limit) return std::numeric_limits<int32_t>::max();
    if (value <= -limit) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(roundHalfUp(value));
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
    readFloat(element.findAttribute(lowerName), lowerFrequency);
    readFloat(element.findAttribute(upperName), upperFrequency);
    readBoolValue(element.findAttribute(enabledName), enabled);
    readFloat(element.findAttribute(strengthName), strength);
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
    if (upperFrequency < lowerFrequency) std::swap(lowerFrequency, upperFrequency);
}

// --- FrequencyFilterData -------------------------------------------------------

FrequencyFilterData::FrequencyFilterData(const FrequencyFilterData& other)
    : LoadableFromXML(other), bands(other.bands), inclusive(other.inclusive), active(other.active),
      useCurve(other.useCurve)
{
}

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
        if (!child->isType(AdvXMLParser::ElementNode) || child->getName() != filterName) continue;
        FrequencyFilter band;
        band.read(*static_cast<Element*>(child));
        bands.push_back(band);
    }
    readBoolValue(element.findAttribute(inclusiveName), inclusive);
    readBoolValue(element.findAttribute(activeName), active);
    readBoolValue(element.findAttribute(useCurveName), useCurve);
    sortBands();
}

void FrequencyFilterData::write(Element& element)
{
    for (FrequencyFilter& band : bands) band.write(*element.addElement(filterName));
    element.getOrAddAttribute(inclusiveName)->setBoolValue(inclusive);
    element.getOrAddAttribute(activeName)->setBoolValue(active);
    element.getOrAddAttribute(useCurveName)->setBoolValue(useCurve);
}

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
    std::stable_sort(bands.begin(), bands.end(), [](const FrequencyFilter& a, const FrequencyFilter& b) {
        if (floatLess(a.lowerFrequency, b.lowerFrequency)) return true;
        if (floatLess(b.lowerFrequency, a.lowerFrequency)) return false;
        return floatLess(b.upperFrequency, a.upperFrequency);
    });
}
