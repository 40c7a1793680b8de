/*
 * Loads and saves a tone-generator preset as XML, lays a preset over the current options and
 * derives values such as the harmonic count. Plain settings are attributes of the element;
 * resonance nodes and noise settings are child elements, written only when they are in use. read
 * and write must agree on names and on these conditions, or a saved preset comes back different.
 * Enumerations are kept as integers and range-checked on the way in, by read and by the setters.
 */
#include "Tones/ToneGeneratorOptions.h"
#include "Text/StringTable.h"
#include "Util/Rounding.h"
#include "Xml/AdvXMLParser.h"
#include "Xml/XmlValues.h"
#include <algorithm>
#include <cmath>

using AdvXMLParser::Element;
using AdvXMLParser::XMLNode;

namespace Options {

namespace {

// Shared by read and write, so that both use the same spelling for the child elements.
const QString defaultNodeName = QStringLiteral("DefaultNode");
const QString nodesName = QStringLiteral("Nodes");
const QString nodeName = QStringLiteral("Node");
const QString noiseParamsName = QStringLiteral("NoiseParams");
const QString noiseParamName = QStringLiteral("NoiseParam");

// Below this a fundamental gives no usable pitch; it also keeps the partial
// count finite when a file holds 0 or text for a fundamental.
constexpr double lowestFundamental = 1.0;

// Without a string table the text is passed through as it is.
QString translateUserContent(const QString& text)
{
    StringTable* table = StringTable::getInstance();
    return table ? table->translateUserContent(text) : text;
}

// A missing attribute gives an empty string, so read clears an old description or category instead
// of keeping it.
QString attributeText(const Element& element, const QString& name)
{
    const XMLNode* attribute = element.findAttribute(name);
    return AdvXMLParser::isNull(attribute) ? QString() : attribute->getValue();
}

// The child elements named exactly name of the first child element
// listName (none when it is missing).
template <typename Visit>
void forEachListed(const Element& element, const QString& listName, const QString& name, Visit visit)
{
    // A second list of the same name is not looked at.
    const XMLNode* list = element.findChild(listName);
    if (AdvXMLParser::isNull(list)) return;
    for (XMLNode* child : static_cast<const Element*>(list)->getChildren()) {
        // The type is tested first because the cast to Element is unchecked; text between the
        // elements is skipped here.
        if (child->isType(AdvXMLParser::ElementNode) && child->getName() == name)
            visit(*static_cast<Element*>(child));
    }
}

// Ascending time fraction; NaN (a damaged file) after every number, so that
// the sort always sees a strict order.
bool timeFractionLess(const FormantPathNode& a, const FormantPathNode& b)
{
    const bool aNan = std::isnan(a.timeFraction);
    const bool bNan = std::isnan(b.timeFraction);
    // With any NaN involved, the result is true only for a number against NaN. NaN against NaN is
    // false both ways, so such nodes count as equal; a plain < would make NaN equal to every
    // number and break the order the sort needs.
    if (aNan || bNan) return !aNan && bNan;
    return a.timeFraction < b.timeFraction;
}

// Leaves out the target attribute, which read has already used to choose the entry that is filled
// here.
void readNoiseParam(const Element& element, NoiseParam& param)
{
    auto attribute = [&element](const char* name) {
        return LoadableFromXML::valueNode(element.findAttribute(QLatin1String(name)));
    };
    readBoolValue(attribute("enabled"), param.enabled);
    LoadableFromXML::readDouble(attribute("frequency"), param.frequency);
    LoadableFromXML::readDouble(attribute("amplitude"), param.amplitude);
    LoadableFromXML::readInt(attribute("numOvertones"), param.numOvertones);
    LoadableFromXML::readDouble(attribute("lacunarity"), param.lacunarity);
    LoadableFromXML::readDouble(attribute("dbDelta"), param.dbDelta);
}

// The target is passed in separately because it is the key in noiseParams.
void writeNoiseParam(const NoiseParam& param, int32_t target, Element& element)
{
    auto attribute = [&element](const char* name) { return element.getOrAddAttribute(QLatin1String(name)); };
    attribute("enabled")->setBoolValue(param.enabled);
    attribute("frequency")->setDoubleValue(param.frequency);
    attribute("amplitude")->setDoubleValue(param.amplitude);
    attribute("numOvertones")->setIntValue(param.numOvertones);
    attribute("lacunarity")->setDoubleValue(param.lacunarity);
    attribute("dbDelta")->setDoubleValue(param.dbDelta);
    attribute("target")->setIntValue(target);
}

// Stores the value only when it lies in 0 to count - 1; otherwise the field keeps what it had.
// With a count of 4, 3 is stored and 4 ignored. A caller's -1 arrives as a huge unsigned number,
// so one comparison covers both ends.
void setEnumerated(int32_t& field, unsigned value, int32_t count)
{
    if (value < static_cast<unsigned>(count)) field = static_cast<int32_t>(value);
}

} // namespace

// Returns 440 for 440, but 1 for 0.5, 0, negative numbers, NaN and infinity. The result can
// therefore be divided by without a further check.
double ToneGeneratorOptions::usableFundamental(double frequency)
{
    return std::isfinite(frequency) && frequency >= lowestFundamental ? frequency : lowestFundamental;
}

QString ToneGeneratorOptions::getElementName() const
{
    return QStringLiteral("ToneGeneratorOptions");
}

// Fills the record from the element. selectedNodeIndex is not touched, so after the nodes are
// replaced it may point past their end; getSelectedNode checks for that.
void ToneGeneratorOptions::read(Element& element)
{
    auto attribute = [&element](const char* name) { return valueNode(element.findAttribute(QLatin1String(name))); };
    // Enumerations take their default when absent, except while the user's
    // settings are laid over the shipped ones.
    auto enumerated = [&element](const char* name, int32_t& field, int32_t count, int32_t fallback) {
        readEnumerated(element.findAttribute(QLatin1String(name)), field, count, fallback);
    };

    readBoolValue(attribute("readOnly"), readOnly);
    readBoolValue(attribute("isDefault"), isDefault);
    readBoolValue(attribute("overwriteAll"), overwriteAll);
    description = translateUserContent(attributeText(element, QStringLiteral("description")));
    category = translateUserContent(attributeText(element, QStringLiteral("category")));

    enumerated("waveformType", waveformType, waveformTypeCount, SineWave);
    enumerated("fundamentalType", fundamentalType, fundamentalTypeCount, ConstantPitch);
    readDouble(attribute("duration"), duration);
    readBoolValue(attribute("addToEndOfFile"), addToEndOfFile);
    readDouble(attribute("fundamentalFrom"), fundamentalFrom);
    readDouble(attribute("fundamentalTo"), fundamentalTo);
    readBoolValue(attribute("returnToStart"), returnToStart);
    readBoolValue(attribute("limitToOneOctave"), limitToOneOctave);
    readDouble(attribute("transitionFraction"), transitionFraction);
    readDouble(attribute("breathiness"), breathiness);
    enumerated("overtoneNumberType", overtoneNumberType, overtoneNumberTypeCount, SpecifyAmount);
    readInt(attribute("numHarmonics"), numHarmonics);
    readInt(attribute("maxHarmonicFrequency"), maxHarmonicFrequency);
    enumerated("overtoneSpacingType", overtoneSpacingType, overtoneSpacingTypeCount, HarmonicSeries);
    readDouble(attribute("addFactor"), addFactor);
    readDouble(attribute("lacunarity"), lacunarity);
    enumerated("overtoneAmplitudeType", overtoneAmplitudeType, overtoneAmplitudeTypeCount, DbPerOvertone);
    readDouble(attribute("harmonicAmplitudeDelta"), harmonicAmplitudeDelta);
    readBoolValue(attribute("applyFormantFilter"), applyFormantFilter);
    enumerated("magnitudeType", magnitudeType, magnitudeTypeCount, NormalizeAfterFilter);
    readDouble(attribute("fromMagnitude"), fromMagnitude);
    readDouble(attribute("toMagnitude"), toMagnitude);
    readBoolValue(attribute("useVibrato"), useVibrato);
    readDouble(attribute("vibratoFrequency"), vibratoFrequency);
    readDouble(attribute("vibratoAmplitude"), vibratoAmplitude);
    readBoolValue(attribute("useTremolo"), useTremolo);
    readDouble(attribute("tremoloFrequency"), tremoloFrequency);
    readDouble(attribute("tremoloAmplitude"), tremoloAmplitude);

    // Needs applyFormantFilter from the attributes above. With the filter off, any stored nodes
    // are ignored and the old ones dropped, so nothing from an earlier read lingers.
    if (applyFormantFilter) {
        // When the element is missing, the node reads from an element made on the spot, so both
        // cases go through the same read.
        const XMLNode* stored = element.findChild(defaultNodeName);
        if (AdvXMLParser::isNull(stored))
            defaultNode.read(Element(defaultNodeName, nullptr));
        else
            defaultNode.read(*static_cast<const Element*>(stored));
        nodes.clear();
        forEachListed(element, nodesName, nodeName, [this](const Element& child) {
            nodes.emplace_back();
            nodes.back().read(child);
        });
        // File order is not trusted: time fractions 0.5, NaN, 0.2 become 0.2, 0.5, NaN. The sort
        // is stable, so nodes at the same time keep the order they had in the file.
        std::stable_sort(nodes.begin(), nodes.end(), timeFractionLess);
    } else {
        defaultNode.reset();
        nodes.clear();
    }

    enumerated("selectedNoiseTarget", selectedNoiseTarget, noiseTargetCount, FundamentalFrequencyNoise);

    // Emptied first, so targets the element does not name have no entry afterwards.
    noiseParams.clear();
    forEachListed(element, noiseParamsName, noiseParamName, [this](const Element& child) {
        const XMLNode* targetNode = valueNode(child.findAttribute(QStringLiteral("target")));
        // The writer always names the target; an entry without one has no
        // place to go.
        if (!targetNode) return;
        // Starts at -1, outside the valid range, so a target that readInt leaves unset is rejected
        // by the next check.
        int32_t target = -1;
        readInt(targetNode, target);
        if (target < 0 || target >= noiseTargetCount) return;
        // Indexing creates the entry when it is new, which is why the range is checked before. If
        // a target appears twice, the later element is read over the same entry.
        readNoiseParam(child, noiseParams[target]);
    });
}

// The counterpart of read. Since read looks only at the first list of each name, the element
// passed in should not already hold a node or noise list.
void ToneGeneratorOptions::write(Element& element)
{
    auto attribute = [&element](const char* name) { return element.getOrAddAttribute(QLatin1String(name)); };

    attribute("readOnly")->setBoolValue(readOnly);
    attribute("isDefault")->setBoolValue(isDefault);
    attribute("description")->setText(description);
    attribute("category")->setText(category);
    attribute("waveformType")->setIntValue(waveformType);
    attribute("fundamentalType")->setIntValue(fundamentalType);
    attribute("duration")->setDoubleValue(duration);
    attribute("addToEndOfFile")->setBoolValue(addToEndOfFile);
    attribute("fundamentalFrom")->setDoubleValue(fundamentalFrom);
    attribute("fundamentalTo")->setDoubleValue(fundamentalTo);
    attribute("returnToStart")->setBoolValue(returnToStart);
    attribute("limitToOneOctave")->setBoolValue(limitToOneOctave);
    attribute("transitionFraction")->setDoubleValue(transitionFraction);
    attribute("breathiness")->setDoubleValue(breathiness);
    attribute("overtoneNumberType")->setIntValue(overtoneNumberType);
    attribute("numHarmonics")->setIntValue(numHarmonics);
    attribute("maxHarmonicFrequency")->setIntValue(maxHarmonicFrequency);
    attribute("overtoneSpacingType")->setIntValue(overtoneSpacingType);
    attribute("addFactor")->setDoubleValue(addFactor);
    attribute("lacunarity")->setDoubleValue(lacunarity);
    attribute("overtoneAmplitudeType")->setIntValue(overtoneAmplitudeType);
    attribute("harmonicAmplitudeDelta")->setDoubleValue(harmonicAmplitudeDelta);
    attribute("applyFormantFilter")->setBoolValue(applyFormantFilter);
    attribute("magnitudeType")->setIntValue(magnitudeType);
    attribute("fromMagnitude")->setDoubleValue(fromMagnitude);
    attribute("toMagnitude")->setDoubleValue(toMagnitude);
    attribute("useVibrato")->setBoolValue(useVibrato);
    attribute("vibratoFrequency")->setDoubleValue(vibratoFrequency);
    attribute("vibratoAmplitude")->setDoubleValue(vibratoAmplitude);
    attribute("useTremolo")->setBoolValue(useTremolo);
    attribute("tremoloFrequency")->setDoubleValue(tremoloFrequency);
    attribute("tremoloAmplitude")->setDoubleValue(tremoloAmplitude);

    // Stored under the same condition as in read. Nodes held while the filter is off are not
    // saved.
    if (applyFormantFilter) {
        defaultNode.write(*element.getOrAddElement(defaultNodeName));
        // The list element is added only when there are nodes; read takes a missing list as no
        // nodes.
        if (!nodes.empty()) {
            Element* list = element.addElement(nodesName);
            for (const FormantPathNode& node : nodes) node.write(*list->addElement(nodeName));
        }
    }

    attribute("selectedNoiseTarget")->setIntValue(selectedNoiseTarget);

    const bool anyEnabled = std::any_of(noiseParams.begin(), noiseParams.end(),
                                        [](const auto& entry) { return entry.second.enabled; });
    // Disabled entries are left out, so their other settings do not survive saving and loading.
    // When none is enabled, the list element is not added at all.
    if (anyEnabled) {
        Element* list = element.addElement(noiseParamsName);
        for (const auto& [target, param] : noiseParams) {
            if (param.enabled) writeNoiseParam(param, target, *list->addElement(noiseParamName));
        }
    }
}

// Takes over the whole preset, then puts back the parts the user keeps. The fundamental range is
// put back only if the preset does not overwrite all and the caller did not ask for it: with 200
// to 400 Hz here and 100 to 100 in the preset, both flags false leave 200 to 400. overwriteAll has
// no say over the resonances.
void ToneGeneratorOptions::applyPreset(const ToneGeneratorOptions& preset, bool takeResonances,
                                       bool takeFundamentalRange)
{
    // The copy must be taken before the assignment, which replaces every value restored below.
    const ToneGeneratorOptions kept = *this;
    *this = preset;
    if (!takeResonances) {
        defaultNode = kept.defaultNode;
        nodes = kept.nodes;
        // The index belongs to the node list and has to go back with it, or it would select a
        // different node.
        selectedNodeIndex = kept.selectedNodeIndex;
    }
    if (!preset.overwriteAll && !takeFundamentalRange) {
        fundamentalFrom = kept.fundamentalFrom;
        fundamentalTo = kept.fundamentalTo;
    }
}

// Returns how many partials to use and sets limit to the highest frequency allowed, in Hz. At
// 44100 Hz the limit is 22050; a sweep from 440 to 220 Hz then gives 22050 / 220 = 100.2, so 100.
// With SpecifyAmount and numHarmonics 10 the result is 10. With UpToFrequency and 5000 Hz the
// limit is 5000 and the result 22.
int32_t ToneGeneratorOptions::getHarmonicCount(int32_t sampleRate, double& limit) const
{
    limit = sampleRate * 0.5;
    if (overtoneNumberType == UpToFrequency) limit = std::min(limit, static_cast<double>(maxHarmonicFrequency));

    // The lower end of the sweep has room for the most partials, so the count is enough for the
    // whole sweep.
    const double lowest = std::min(usableFundamental(fundamentalFrom), usableFundamental(fundamentalTo));
    // At 1 Hz and any int32 rate the quotient fits an int32.
    int32_t n = static_cast<int32_t>(roundHalfUp(std::floor(limit / lowest)));
    if (overtoneNumberType == SpecifyAmount) n = std::min(n, numHarmonics);
    // At least one partial remains, even when the fundamental lies above the limit or numHarmonics
    // is 0 or negative.
    return std::max(n, 1);
}

// Types not listed, ConstantPitch among them, count as not stepped; a new stepped type has to be
// added here.
bool ToneGeneratorOptions::isSteppedFundamental() const
{
    switch (fundamentalType) {
    case SingleStep:
    case MajorScale:
    case MinorScale:
    case MajorTriad:
    case MinorTriad:
    case FifthFourth:
        return true;
    default:
        return false;
    }
}

// Null when nothing is selected or the index lies outside the list. The pointer refers into nodes,
// so don't keep it across a change of that list.
FormantPathNode* ToneGeneratorOptions::getSelectedNode()
{
    if (selectedNodeIndex >= 0 && static_cast<size_t>(selectedNodeIndex) < nodes.size())
        return &nodes[static_cast<size_t>(selectedNodeIndex)];
    return nullptr;
}

// Shares the bounds check with the other overload, which changes nothing, so the cast does no
// harm.
const FormantPathNode* ToneGeneratorOptions::getSelectedNode() const
{
    return const_cast<ToneGeneratorOptions*>(this)->getSelectedNode();
}

// Never fails: without a selected node, callers read and edit defaultNode itself.
FormantPathNode& ToneGeneratorOptions::getCurrentNode()
{
    FormantPathNode* selected = getSelectedNode();
    return selected ? *selected : defaultNode;
}

const FormantPathNode& ToneGeneratorOptions::getCurrentNode() const
{
    return const_cast<ToneGeneratorOptions*>(this)->getCurrentNode();
}

// Only lengthens the list: existing filters keep their values and a longer list is not cut. The
// path nodes are not touched.
void ToneGeneratorOptions::ensureSixFilters()
{
    if (defaultNode.filters.size() < FormantPathNode::defaultFormantCount)
        defaultNode.filters.resize(FormantPathNode::defaultFormantCount);
}

// Like the setters below, it passes the value through setEnumerated, so an unknown number leaves
// the current choice in place without any report.
void ToneGeneratorOptions::setWaveformType(unsigned value)
{
    setEnumerated(waveformType, value, waveformTypeCount);
}

void ToneGeneratorOptions::setFundamentalType(unsigned value)
{
    setEnumerated(fundamentalType, value, fundamentalTypeCount);
}

// The choice steers getHarmonicCount: SpecifyAmount caps the count by numHarmonics, UpToFrequency
// lowers the frequency limit, and any other type leaves both alone.
void ToneGeneratorOptions::setOvertoneNumberType(unsigned value)
{
    setEnumerated(overtoneNumberType, value, overtoneNumberTypeCount);
}

void ToneGeneratorOptions::setOvertoneSpacingType(unsigned value)
{
    setEnumerated(overtoneSpacingType, value, overtoneSpacingTypeCount);
}

void ToneGeneratorOptions::setOvertoneAmplitudeType(unsigned value)
{
    setEnumerated(overtoneAmplitudeType, value, overtoneAmplitudeTypeCount);
}

void ToneGeneratorOptions::setMagnitudeType(unsigned value)
{
    setEnumerated(magnitudeType, value, magnitudeTypeCount);
}

} // namespace Options

ToneGeneratorSchemaManager& getToneGeneratorSchemaManager()
{
    // Built once, on the first call, even if several threads arrive together; later calls return
    // the same object.
    static ToneGeneratorSchemaManager manager(QStringLiteral("ToneGeneratorOptionsTable"));
    return manager;
}
