/*
 * Holds a list of frequency ranges, brings it to and from XML, and finds the range nearest to a
 * measured frequency. What is stored depends on displayMode, so updateRanges turns it into the
 * bounds, and in mode 2 also into centres, colours and order. Reading ends with that step, and
 * code that changes the mode, the radius, a centre or a period has to call it as well. The names
 * exist twice: name is what gets stored, displayName is its translation and can be rebuilt at
 * will. Two functions at the end hand out the process-wide profile store and the profile in use.
 */
#include "Options/AmbitusData.h"
#include "Settings/FrequencyColor.h"
#include "Settings/ColorTable.h"
#include "Text/StringTable.h"
#include "Xml/AdvXMLParser.h"
#include <algorithm>
#include <cmath>

using AdvXMLParser::Element;
using AdvXMLParser::XMLNode;

namespace Options {

namespace {

// The natural logarithm of one cent.
const double centLog = std::log(2.0) / 1200.0;
// The lower edge of visible light; mode 2 raises a centre by octaves to it
// for the range's colour.
constexpr double visibleLightFrequency = 3.8e14;

const QString rangeName = QStringLiteral("Range");

QString translateAmbitusContent(const QString& text)
{
    // Without a string table the text passes through untranslated.
    StringTable* table = StringTable::getInstance();
    return table ? table->translateUserContent(text) : text;
}

QString ambitusAttributeText(const Element& element, const QString& name)
{
    const XMLNode* attribute = element.findAttribute(name);
    // A missing attribute gives a null string, so a caller cannot tell it from an empty one.
    return AdvXMLParser::isNull(attribute) ? QString() : attribute->getValue();
}

void readRange(const Element& element, AmbitusData::Range& range)
{
    auto attribute = [&element](const char* name) {
        return LoadableFromXML::valueNode(element.findAttribute(QLatin1String(name)));
    };

    LoadableFromXML::readString(attribute("name"), range.name);
    // Derived from the name just read, so it has to follow that line; the translation itself is
    // not written to the file.
    range.displayName = translateAmbitusContent(range.name);
    LoadableFromXML::readDouble(attribute("outerStart"), range.outerStart);
    LoadableFromXML::readDouble(attribute("innerStart"), range.innerStart);
    LoadableFromXML::readDouble(attribute("innerEnd"), range.innerEnd);
    LoadableFromXML::readDouble(attribute("outerEnd"), range.outerEnd);
    LoadableFromXML::readDouble(attribute("center"), range.center);
    LoadableFromXML::readDouble(attribute("period"), range.period);
    LoadableFromXML::readInt(attribute("customColor"), range.customColor);
    LoadableFromXML::readInt(attribute("octave"), range.octave);
    // The 3 is the number of ColorSource values and has to grow with that enumeration.
    LoadableFromXML::readEnumerated(attribute("color"), range.color, 3, 0);
}

void writeRange(const AmbitusData::Range& range, Element& element)
{
    auto attribute = [&element](const char* name) { return element.getOrAddAttribute(QLatin1String(name)); };

    // displayName and colorFrequency are left out: the reader translates the first again, and
    // updateRanges computes the second.
    attribute("name")->setText(range.name);
    attribute("center")->setDoubleValue(range.center);
    attribute("period")->setDoubleValue(range.period);
    attribute("octave")->setIntValue(range.octave);
    attribute("customColor")->setIntValue(range.customColor);
    attribute("outerStart")->setDoubleValue(range.outerStart);
    attribute("innerStart")->setDoubleValue(range.innerStart);
    attribute("innerEnd")->setDoubleValue(range.innerEnd);
    attribute("outerEnd")->setDoubleValue(range.outerEnd);
    attribute("color")->setIntValue(range.color);
}

} // namespace

// --------------------------------------------------------------------- Range

AmbitusData::Range::Range(const QString& name, double outerStart, double innerStart, double innerEnd,
                          double outerEnd, int32_t customColor)
    : name(name),
      displayName(name),
      outerStart(outerStart),
      innerStart(innerStart),
      innerEnd(innerEnd),
      outerEnd(outerEnd),
      color(CustomColor),
      customColor(customColor)
{
}

int32_t AmbitusData::Range::getColor() const
{
    // A custom colour is returned as it stands; the other two sources are looked up at each call,
    // so they follow a change of the colour table.
    if (color == CustomColor) return customColor;
    const uint32_t value =
        ColorTable::getColor(color == VoiceColor ? ColorTable::RangeVoice : ColorTable::RangeOvertone);
    // The top byte of a table value carries no colour.
    return static_cast<int32_t>(value & 0xFFFFFFu);
}

double AmbitusData::Range::setFromCenter(double cents)
{
    // Both inner bounds fall on the centre, and the outer ones lie equally far away in cents, not
    // in Hz. With a centre of 440 and 20 cents the factor is 2^(20/1200), about 1.0116, which
    // gives about 434.95 and 445.11. A centre of 0 makes all four bounds 0.
    innerStart = center;
    innerEnd = center;
    outerEnd = center * std::exp(centLog * cents);
    outerStart = center * std::exp(-centLog * cents);
    return outerStart;
}

// --------------------------------------------------------------- AmbitusData

AmbitusData::AmbitusData()
{
    setDefaults();
}

AmbitusData::~AmbitusData() = default;

QString AmbitusData::getElementName() const
{
    return QStringLiteral("AmbitusData");
}

bool AmbitusData::isNotDefault() const
{
    return !isDefault;
}

void AmbitusData::setDefaults()
{
    readOnly = true;
    isDefault = true;
    isVisible = true;
    displayVoiceRanges = true;
    displayNoteLines = true;
    showCentDistOnLabels = true;
    repeatAllOctaves = false;
    displayMode = 0;
    centRadius = 20.0;

    // Red sits in the lowest byte, so 0xFF968C means red 140, green 150, blue 255, and 0x0080FF
    // means red 255, green 128, blue 0.
    constexpr int32_t voiceColor = 16750220;     // 0xFF968C
    constexpr int32_t overtoneColor = 33023;     // 0x0080FF
    ranges.clear();
    // The four numbers are outer start, inner start, inner end and outer end, in rising order. No
    // centre is given, as mode 0 does not need one; a switch to mode 1 without setting centres
    // would draw all bounds to 0.
    ranges.emplace_back(QStringLiteral("Bass"), 73.4, 87.3, 294.0, 330.0, voiceColor);
    ranges.emplace_back(QStringLiteral("Tenor"), 124.0, 131.0, 494.0, 587.0, voiceColor);
    ranges.emplace_back(QStringLiteral("Alto"), 147.0, 165.0, 784.0, 880.0, voiceColor);
    ranges.emplace_back(QStringLiteral("Soprano"), 220.0, 260.0, 1047.0, 1319.0, voiceColor);
    ranges.emplace_back(QStringLiteral("Overtones"), 330.0, 392.0, 2349.0, 3520.0, overtoneColor);
}

void AmbitusData::updateRanges(bool adoptDisplayNames)
{
    // Mode 0 passes both branches, so its explicit bounds stay as they are. In modes 1 and 2 the
    // bounds are overwritten, whatever was read or set before.
    if (displayMode == 1) {
        for (Range& range : ranges) range.setFromCenter(centRadius);
    } else if (displayMode == 2) {
        for (Range& range : ranges) {
            // Written as a negation so that a NaN period is caught too, along with zero and
            // negative ones.
            if (!(range.period > 0.0))
                range.center = 0.0;
            else if (range.octave <= 0)
                range.center = range.period * std::pow(2.0, range.octave);
            else
                range.center = (1.0 / range.period) * std::pow(2.0, range.octave);

            // With a period of 86400 and octave 24 the centre is 2^24 / 86400, about 194.18.
            // Doubling it 41 times gives about 4.27e14, the first value not below the edge of
            // visible light. A centre of 0 must skip the loop, since doubling would never lift it.
            range.colorFrequency = range.center;
            if (range.colorFrequency > 0.0)
                while (range.colorFrequency < visibleLightFrequency) range.colorFrequency *= 2.0;
            // The colour has 24 bits: it fits the record's signed field.
            range.customColor = static_cast<int32_t>(frequencyToColor(range.colorFrequency));
            // Needs the centre computed above, so it comes last for each range.
            range.setFromCenter(centRadius);
        }
        // Sorting changes positions, so an index obtained from matchFrequency earlier may now name
        // another range. Ranges with equal colour frequency keep their order, and those without a
        // valid period, at 0, come first.
        std::stable_sort(ranges.begin(), ranges.end(),
                         [](const Range& a, const Range& b) { return a.colorFrequency < b.colorFrequency; });
    }

    // Replaces the stored names, so the next write saves the translated text and retranslateNames
    // starts from it.
    if (adoptDisplayNames)
        for (Range& range : ranges) range.name = range.displayName;
}

void AmbitusData::retranslateNames()
{
    // Starts from the stored name each time, so that repeated changes of language do not translate
    // a translation.
    for (Range& range : ranges) range.displayName = translateAmbitusContent(range.name);
}

int32_t AmbitusData::matchFrequency(float frequency, int32_t& rangeIndex, float& cents, int32_t& colour) const
{
    colour = static_cast<int32_t>(frequencyToColor(frequency));
    if (displayMode == 0) return colour;

    const double centsPerLog = 1200.0 / std::log(2.0);
    // Finite, so that an infinite distance, as a centre of 0 gives, does not win either.
    double bestDistance = 1e9;
    double bestCents = 0.0;
    int32_t bestIndex = -1;
    for (size_t i = 0; i < ranges.size(); ++i) {
        const double d = std::log(static_cast<double>(frequency) / ranges[i].center) * centsPerLog;
        double distance = std::fabs(d);
        if (repeatAllOctaves) {
            // With octaves ignored, the distance is taken to the nearest octave of the centre. For
            // 890 against 440 it is about 1219.6 cents and becomes 19.6; 1190 becomes 10, as the
            // next octave is closer.
            distance = std::fmod(distance, 1200.0);
            if (distance >= 600.0) distance = 1200.0 - distance;
        }
        // Not a number (no centre, no frequency) never wins.
        if (distance < bestDistance) {
            // The comparison is strict, so the first of two equally near ranges wins. bestCents
            // keeps the unfolded value with its sign, which the distance has lost.
            bestDistance = distance;
            bestCents = d;
            bestIndex = static_cast<int32_t>(i);
        }
    }

    // From here on -1 stands for no match. cents is not written in that case, so callers have to
    // test rangeIndex before using it.
    rangeIndex = -1;
    if (bestIndex < 0 || bestDistance > centRadius || !showCentDistOnLabels) return colour;

    // fmod keeps the sign, so both sides need folding: 1190 becomes -10 and -1190 becomes 10. The
    // limits swap sides, 600 giving -600 and -600 giving 600.
    double folded = std::fmod(bestCents, 1200.0);
    if (folded >= 600.0)
        folded -= 1200.0;
    else if (folded <= -600.0)
        folded += 1200.0;
    rangeIndex = bestIndex;
    cents = static_cast<float>(folded);
    return colour;
}

void AmbitusData::read(Element& element)
{
    // Emptied first, so an element without ranges leaves an empty list, not the default voices.
    ranges.clear();
    for (XMLNode* child : element.getChildren()) {
        if (!child->isType(AdvXMLParser::ElementNode) || child->getName() != rangeName) continue;
        // A new object for each element, so that a missing attribute gives the starting values of
        // Range and nothing from the range before.
        Range range;
        readRange(*static_cast<Element*>(child), range);
        ranges.push_back(range);
    }

    // These two are assigned in any case: a missing attribute replaces the former text, unlike the
    // flags and numbers below.
    category = translateAmbitusContent(ambitusAttributeText(element, QStringLiteral("category")));
    description = translateAmbitusContent(ambitusAttributeText(element, QStringLiteral("description")));

    auto attribute = [&element](const char* name) { return valueNode(element.findAttribute(QLatin1String(name))); };
    readInt(attribute("rangeBorder"), rangeBorder);
    readBoolValue(attribute("readOnly"), readOnly);
    readBoolValue(attribute("isDefault"), isDefault);
    readBoolValue(attribute("isVisible"), isVisible);
    readBoolValue(attribute("displayVoiceRanges"), displayVoiceRanges);
    readBoolValue(attribute("displayNoteLines"), displayNoteLines);
    readBoolValue(attribute("showCentDistOnLabels"), showCentDistOnLabels);
    readDouble(attribute("centRadius"), centRadius);
    readBoolValue(attribute("repeatAllOctaves"), repeatAllOctaves);
    readEnumerated(attribute("displayMode"), displayMode, 3, 0);

    // Has to come after centRadius and displayMode are read, as both steer it. With false the
    // stored names stay in their original wording, so reading and writing a file does not turn
    // them into translations.
    updateRanges(false);
}

void AmbitusData::write(Element& element)
{
    auto attribute = [&element](const char* name) { return element.getOrAddAttribute(QLatin1String(name)); };

    attribute("category")->setText(category);
    attribute("description")->setText(description);
    attribute("rangeBorder")->setIntValue(rangeBorder);
    attribute("readOnly")->setBoolValue(readOnly);
    attribute("isDefault")->setBoolValue(isDefault);
    attribute("isVisible")->setBoolValue(isVisible);
    attribute("displayVoiceRanges")->setBoolValue(displayVoiceRanges);
    attribute("displayNoteLines")->setBoolValue(displayNoteLines);
    attribute("showCentDistOnLabels")->setBoolValue(showCentDistOnLabels);
    attribute("displayMode")->setIntValue(displayMode);
    attribute("centRadius")->setDoubleValue(centRadius);
    attribute("repeatAllOctaves")->setBoolValue(repeatAllOctaves);

    // Ranges already in the element would come back on the next read.
    for (;;) {
        // Searches from the start each time, because the removal has just changed the children;
        // the loop ends when none is found.
        XMLNode* old = element.findChild(rangeName, 0, AdvXMLParser::ElementNode);
        if (AdvXMLParser::isNull(old)) break;
        old->removeFromParent();
    }
    for (const Range& range : ranges) writeRange(range, *element.addElement(rangeName));
}

} // namespace Options

AmbitusSchemaManager& getAmbitusSchemaManager()
{
    // Built on the first call, so its construction does not hang on the order in which globals of
    // different source files are set up.
    static AmbitusSchemaManager manager(QStringLiteral("AmbitusDataTable"));
    return manager;
}

Options::AmbitusData& getActiveAmbitusData()
{
    // Lives until the program ends, so the reference may be kept, but what it shows changes when
    // another profile is copied in.
    static Options::AmbitusData active;
    return active;
}
