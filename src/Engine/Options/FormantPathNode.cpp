/*
 * Stores, loads and edits one node of the resonance path. read and write move the node between
 * memory and its XML element, while the setters change the resonance list that the editors work
 * on. The order of that list carries meaning: the first two entries are the formant point that
 * getFormantPoint reports and setFormants replaces, and read sorts by frequency so that they are
 * the two lowest.
 */
#include "Options/FormantPathNode.h"
#include "Settings/LoadableFromXML.h"
#include "Xml/AdvXMLParser.h"
#include <algorithm>
#include <cmath>

using AdvXMLParser::Element;

namespace {

const QString filtersName = QStringLiteral("Filters");
const QString filterName = QStringLiteral("Filter");

// Ascending frequency; NaN (a damaged file) after every number, so that the
// sort always sees a strict order.
bool frequencyLess(const ResonanceFilter& a, const ResonanceFilter& b)
{
    const bool aNan = std::isnan(a.frequency);
    const bool bNan = std::isnan(b.frequency);
    if (aNan || bNan) return !aNan && bNan;
    return a.frequency < b.frequency;
}

} // namespace

void FormantPathNode::read(const Element& element)
{
    if (AdvXMLParser::isNull(element)) return;

    LoadableFromXML::readDouble(element.findAttribute(QStringLiteral("timeFraction")), timeFraction);
    LoadableFromXML::readDouble(element.findAttribute(QStringLiteral("smoothness")), smoothness);
    LoadableFromXML::readUnsigned(element.findAttribute(QStringLiteral("color")), color);

    // Emptied before the list is looked for, so a node element without a "Filters" child ends with
    // no resonances, not with the previous ones.
    filters.clear();
    const AdvXMLParser::XMLNode* list = element.findChild(filtersName);
    if (AdvXMLParser::isNull(list)) return;
    for (const AdvXMLParser::XMLNode* child : static_cast<const Element*>(list)->getChildren()) {
        if (!child->isType(AdvXMLParser::ElementNode) || child->getName() != filterName) continue;
        const auto* filterElement = static_cast<const Element*>(child);
        // Built anew on each pass, so no value carries over from the filter before.
        ResonanceFilter filter;
        readBoolValue(filterElement->findAttribute(QStringLiteral("enabled")), filter.enabled);
        LoadableFromXML::readDouble(filterElement->findAttribute(QStringLiteral("frequency")), filter.frequency);
        LoadableFromXML::readDouble(filterElement->findAttribute(QStringLiteral("bandwidth")), filter.bandwidth);
        filters.push_back(filter);
    }
    // Entries stored as 2500, 800, 1200 Hz become 800, 1200, 2500, which makes the first two the
    // formant point; equal frequencies keep their file order.
    std::stable_sort(filters.begin(), filters.end(), frequencyLess);
}

void FormantPathNode::setFormantsFromRulers(const std::vector<float>& lines)
{
    // Twelve lines set nine resonances. The list never shrinks here: three lines on five
    // resonances change the first three and leave the last two.
    const size_t count = std::min(lines.size(), maxRulerFormants);
    if (filters.size() < count)
        filters.resize(count);
    for (size_t i = 0; i < count; ++i) {
        filters[i].frequency = lines[i];
        filters[i].bandwidth = defaultBandwidth;
    }
}

void FormantPathNode::setTimeFraction(double x)
{
    // The test for NaN comes first because std::min(1.0, x) would return 1.0 for it and move the
    // node to the end of the sound.
    timeFraction = std::isnan(x) ? 0.0 : std::max(0.0, std::min(1.0, x));
}

const double FormantPathNode::defaultFormantFrequencies[FormantPathNode::defaultFormantCount] = {
    800.0, 1200.0, 2500.0, 2700.0, 2900.0, 3500.0};

void FormantPathNode::write(Element& element) const
{
    element.getOrAddAttribute(QStringLiteral("timeFraction"))->setDoubleValue(timeFraction);
    element.getOrAddAttribute(QStringLiteral("smoothness"))->setDoubleValue(smoothness);
    element.getOrAddAttribute(QStringLiteral("color"))->setUnsignedValue(color);
    if (filters.empty()) return;
    Element* list = element.addElement(filtersName);
    for (const ResonanceFilter& filter : filters) {
        Element* filterElement = list->addElement(filterName);
        filterElement->getOrAddAttribute(QStringLiteral("enabled"))->setBoolValue(filter.enabled);
        filterElement->getOrAddAttribute(QStringLiteral("frequency"))->setDoubleValue(filter.frequency);
        filterElement->getOrAddAttribute(QStringLiteral("bandwidth"))->setDoubleValue(filter.bandwidth);
    }
}

QPointF FormantPathNode::getFormantPoint() const
{
    if (filters.size() < 2) return QPointF();
    return QPointF(filters[0].frequency, filters[1].frequency);
}

void FormantPathNode::setFormants(double f1, double f2, const FormantPathNode& source)
{
    if (&source != this) filters = source.filters;
    const size_t oldCount = filters.size();
    // A list of four gains 2900 Hz enabled and 3500 Hz disabled. The filling also guarantees that
    // entries 0 and 1 exist for the assignments below.
    if (oldCount < defaultFormantCount) {
        filters.resize(defaultFormantCount);
        for (size_t i = oldCount; i < defaultFormantCount; ++i) {
            filters[i].frequency = defaultFormantFrequencies[i];
            filters[i].bandwidth = defaultBandwidth;
            // The sixth resonance is offered, but off until the user turns it on.
            filters[i].enabled = i + 1 < defaultFormantCount;
        }
    }
    if (f1 > 0.0) {
        filters[0].frequency = f1;
        filters[0].bandwidth = defaultBandwidth;
    }
    if (f2 > 0.0) {
        filters[1].frequency = f2;
        filters[1].bandwidth = defaultBandwidth;
    }
}
