// The slider set's XML form: the element "SliderData" with its label
// options, the two slider lists of "Note" elements and the companion records.
#include "Tones/SliderData.h"
#include "Markers/FileMarker.h"
#include "Xml/AdvXMLParser.h"
#include "Xml/XmlValues.h"
#include <algorithm>
#include <cmath>
#include <limits>

using AdvXMLParser::Element;
using AdvXMLParser::XMLNode;

namespace
{
// Fixed mode counts at most this many sliders of a loaded list.
constexpr int32_t loadedFixedLimit = 16;
// Two spans closer than this touch: the first one's end is not written.
constexpr double touchingSpans = 1e-6;

const XMLNode* attributeValue(const Element& element, const char* name)
{
    return LoadableFromXML::valueNode(element.findAttribute(QLatin1String(name)));
}

const Element* childElement(const Element& element, const char* name)
{
    const XMLNode* node = element.findChild(QLatin1String(name), 0, AdvXMLParser::ElementNode);
    return AdvXMLParser::isNull(node) ? nullptr : static_cast<const Element*>(node);
}

// The leading decimal digits after white space (and an optional plus),
// held at the largest 64-bit value.
uint64_t parseUInt64Text(const QString& text)
{
    const QString trimmed = text.trimmed();
    int i = trimmed.startsWith(QLatin1Char('+')) ? 1 : 0;
    uint64_t value = 0;
    constexpr uint64_t maxValue = std::numeric_limits<uint64_t>::max();
    for (; i < trimmed.size() && trimmed.at(i).unicode() >= '0' && trimmed.at(i).unicode() <= '9'; ++i) {
        const uint64_t digit = static_cast<uint64_t>(trimmed.at(i).unicode() - '0');
        value = value > (maxValue - digit) / 10 ? maxValue : value * 10 + digit;
    }
    return value;
}

// The boolean label options in the order they are written; the integer,
// double and text options follow them.
struct BoolOption
{
    const char* name;
    bool SliderData::*field;
};

constexpr BoolOption boolLabelOptions[] = {
    {"allLabelsSameWidth", &SliderData::allLabelsSameWidth},
    {"showNoteName", &SliderData::showNoteName},
    {"showFrequency", &SliderData::showFrequency},
    {"hideMiddleLabels", &SliderData::hideMiddleLabels},
    {"highlightNoteBoundaries", &SliderData::highlightNoteBoundaries},
    {"playTopLabels", &SliderData::playTopLabels},
    {"playBottomLabels", &SliderData::playBottomLabels},
    {"playbackPlay", &SliderData::playbackPlay},
    {"showSliders", &SliderData::showSliders},
    {"drawOnlyUndertoneOctaves", &SliderData::drawOnlyUndertoneOctaves},
};

void readRecord(const Element& element, const char* name, LoadableFromXML& record)
{
    const Element* child = childElement(element, name);
    record.read(child ? *const_cast<Element*>(child) : AdvXMLParser::nullElement);
}

void writeRecord(Element& element, const char* name, LoadableFromXML& record)
{
    record.write(*element.getOrAddElement(QLatin1String(name)));
}
// The format of the document the element lies in: its top element's
// "releaseVersion", 7 when that has none.
int32_t documentFormat(const Element& element)
{
    const Element* top = &element;
    for (const AdvXMLParser::NodeContainer* parent = element.getParent();
         parent != nullptr && !AdvXMLParser::isNull(parent) && parent->isType(AdvXMLParser::ElementNode);
         parent = parent->getParent())
        top = static_cast<const Element*>(parent);
    int32_t format = LoadableFromXML::formatVersion;
    LoadableFromXML::readInt(attributeValue(*top, "releaseVersion"), format);
    return format;
}
}  // namespace

void SliderData::read(Element& element)
{
    LocaleGuard guard;
    if (const XMLNode* value = attributeValue(element, "timestamp"))
        timestamp = parseUInt64Text(value->getValue());
    loadParts(element, true, true, true);
}

void SliderData::write(Element& element)
{
    LocaleGuard guard;
    element.getOrAddAttribute(QStringLiteral("timestamp"))->setUInt64Value(timestamp);
    writeParts(element, true, true, true);
}

void SliderData::loadParts(Element& element, bool labels, bool withSliders, bool extras)
{
    LocaleGuard guard;
    // A layout document: its set is read whole.
    if (element.getName() == QLatin1String("Tonalis")) {
        if (const Element* child = childElement(element, "SliderData")) {
            read(*const_cast<Element*>(child));
        } else {
            Element empty(getElementName(), nullptr);
            read(empty);
        }
        return;
    }

    if (withSliders) {
        LoadableFromXML::readString(attributeValue(element, "name"), name);
        loadLabelOptions(element, labels, temporal);

        // "Sliders" is always the fixed list and "Notes" the time-bound one;
        // the mode only decides which of them is counted.
        const int32_t format = documentFormat(element);
        const int32_t fixedRead = readSliderList(childElement(element, "Sliders"), fixedSliders, format);
        const int32_t temporalRead = readSliderList(childElement(element, "Notes"), sliders, format);
        if (temporal) {
            count = temporalRead;
            cutBegin = 0;
            cutEnd = count;
        } else {
            count = std::min(fixedRead, loadedFixedLimit);
            setVisibleRange(0.0, count, nullptr, true);
            maxSliders = loadedFixedLimit;
        }
        // The old selection's indices name sliders of the replaced lists.
        updateSelection();

        int32_t stored = count;
        LoadableFromXML::readInt(attributeValue(element, "numSliders"), stored);
        setNumSliders(stored, false);
    }

    if (extras) {
        readRecord(element, "Rulers", frequencyRulers);
        readRecord(element, "AmplitudeRulers", amplitudeRulers);
        readRecord(element, "FrequencyFilter", frequencyFilter);
        readRecord(element, "FileFormat", fileFormat);
    }
    markAllDirty();
}

void SliderData::loadLabelOptions(const Element& element, bool labels, bool& temporalOut)
{
    LocaleGuard guard;
    if (labels) {
        labelsOn = true;
        for (const BoolOption& option : boolLabelOptions)
            readBoolValue(attributeValue(element, option.name), this->*option.field);
        LoadableFromXML::readInt(attributeValue(element, "hitTolerancePx"), hitTolerancePx);
        readBoolValue(attributeValue(element, "highlightMatchingLines"), highlightMatchingLinesOn);
        LoadableFromXML::readDouble(attributeValue(element, "highlightToleranceHz"), highlightToleranceHz);
        LoadableFromXML::readString(attributeValue(element, "dataPointOutputFile"), dataPointOutputFile);
        // Every hit test of sliders, filter bands and markers picks with this
        // one distance.
        FileMarkerData::setHitTolerance(hitTolerancePx);
        Slider::setHitTolerance(hitTolerancePx);
        setMatchingTolerance(highlightToleranceHz);
    }
    // Unlike the label options, an empty "temporal" is a stored false.
    const XMLNode* stored = element.findAttribute(QStringLiteral("temporal"));
    if (!AdvXMLParser::isNull(stored))
        temporalOut = stored->getValue() == QLatin1String("true");
}

int32_t SliderData::readSliderList(const Element* listElement, std::vector<Slider>& list, int32_t format)
{
    list.clear();
    if (listElement == nullptr || AdvXMLParser::isNull(listElement))
        return 0;

    // Every child element counts in the ordinals, whatever its name, so a
    // slider without a stored begin keeps the slot it was written in.
    int32_t ordinal = 0;
    for (const XMLNode* node : listElement->getChildren()) {
        if (!node->isType(AdvXMLParser::ElementNode))
            continue;
        if (node->getName() == QLatin1String("Note") || node->getName() == QLatin1String("Slider")) {
            Slider slider;
            slider.load(*static_cast<const Element*>(node), format);
            if (slider.begin < 0.0f)
                slider.begin = static_cast<float>(ordinal);
            list.push_back(std::move(slider));
        }
        ++ordinal;
    }

    std::stable_sort(list.begin(), list.end(), [](const Slider& a, const Slider& b) { return a.begin < b.begin; });
    // A missing end reaches the next slider, the last one's the slot after
    // the list; when foreign children pushed the last begin that far, it
    // keeps one slot rather than being dropped as empty.
    for (size_t i = 0; i < list.size(); ++i) {
        Slider& slider = list[i];
        if (slider.end >= 0.0f)
            continue;
        if (i + 1 < list.size())
            slider.end = list[i + 1].begin;
        else if (const float slotCount = static_cast<float>(list.size()); slider.begin < slotCount)
            slider.end = slotCount;
        else
            slider.end = slider.begin + 1.0f;
    }
    list.erase(std::remove_if(list.begin(), list.end(), [](const Slider& s) { return !(s.begin < s.end); }),
               list.end());
    return static_cast<int32_t>(list.size());
}

void SliderData::writeParts(Element& element, bool labels, bool withSliders, bool extras)
{
    LocaleGuard guard;
    if (withSliders) {
        writeLabelOptions(element, labels);
        element.getOrAddAttribute(QStringLiteral("name"))->setText(name);
        element.getOrAddAttribute(QStringLiteral("numSliders"))->setIntValue(count);
        writeSliderList(element, QStringLiteral("Notes"), sliders);
        if (!temporal)
            writeSliderList(element, QStringLiteral("Sliders"), fixedSliders);
    }
    if (extras) {
        if (!frequencyRulers.lines.empty())
            writeRecord(element, "Rulers", frequencyRulers);
        if (!amplitudeRulers.lines.empty())
            writeRecord(element, "AmplitudeRulers", amplitudeRulers);
        if (!frequencyFilter.bands.empty())
            writeRecord(element, "FrequencyFilter", frequencyFilter);
        writeRecord(element, "FileFormat", fileFormat);
    }
}

void SliderData::writeLabelOptions(Element& element, bool labels)
{
    LocaleGuard guard;
    const auto attribute = [&element](const char* name) { return element.getOrAddAttribute(QLatin1String(name)); };
    if (labels) {
        for (const BoolOption& option : boolLabelOptions)
            attribute(option.name)->setBoolValue(this->*option.field);
        attribute("hitTolerancePx")->setIntValue(hitTolerancePx);
        attribute("highlightMatchingLines")->setBoolValue(highlightMatchingLinesOn);
        attribute("highlightToleranceHz")->setDoubleValue(highlightToleranceHz);
        attribute("dataPointOutputFile")->setText(dataPointOutputFile);
    }
    attribute("temporal")->setBoolValue(temporal);
}

void SliderData::writeSliderList(Element& element, const QString& listName, const std::vector<Slider>& list)
{
    if (list.empty())
        return;
    LocaleGuard guard;
    Element* listElement = element.getOrAddElement(listName);
    // Written again into the same element, the list replaces its old copy.
    listElement->deleteChildren();
    for (size_t i = 0; i < list.size(); ++i) {
        const bool touchesNext =
            i + 1 < list.size() && std::fabs(static_cast<double>(list[i + 1].begin) - list[i].end) < touchingSpans;
        list[i].save(*listElement->addElement(QStringLiteral("Note")), touchesNext);
    }
}

void SliderData::LoadSettingsProxy::read(Element& element)
{
    LocaleGuard guard;
    bool storedTemporal = false;
    target.loadLabelOptions(element, true, storedTemporal);
    target.setTemporal(storedTemporal);
    if (!storedTemporal && withParts)
        target.loadParts(element, false, true, true);
}
