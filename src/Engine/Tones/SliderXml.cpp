// One slider's XML form, the element "Note".
#include "Settings/LoadableFromXML.h"
#include "Tones/Slider.h"
#include "Xml/AdvXMLParser.h"
#include "Xml/XmlValues.h"
#include <algorithm>
#include <cmath>

using AdvXMLParser::Element;

namespace
{
// Documents above this format carry the short attribute names with span
// and lock word.
constexpr int32_t lastLongNameFormat = 2;
// Stored values are held to what the lines can be built from: below 1 Hz
// a limit drag would add lines without end, and a count beyond the largest
// line count would build lines that no screen tells apart.
constexpr float lowestLoadedFundamental = 1.0f;
constexpr int32_t largestLoadedCount = 32767;

const AdvXMLParser::XMLNode* sliderAttributeValue(const Element& element, const char* name)
{
    return LoadableFromXML::valueNode(element.findAttribute(QLatin1String(name)));
}

// The line numbers of a selection text ("0,2,"): every non-empty token.
std::vector<int32_t> selectionNumbers(const QString& text)
{
    std::vector<int32_t> numbers;
    for (const QString& token : text.split(QLatin1Char(','), Qt::SkipEmptyParts))
        numbers.push_back(parseIntText(token));
    return numbers;
}
}  // namespace

void Slider::load(const Element& element, int32_t format)
{
    LocaleGuard guard;
    resetToDefault();
    const bool shortNames = format > lastLongNameFormat;
    LoadableFromXML::readFloat(sliderAttributeValue(element, shortNames ? "f" : "fundamental"), fundamental);
    LoadableFromXML::readInt(sliderAttributeValue(element, shortNames ? "o" : "numOvertones"), numOvertones);
    LoadableFromXML::readInt(sliderAttributeValue(element, shortNames ? "u" : "numUndertones"), numUndertones);
    // Negative: not stored; the list reading fills the span in.
    begin = -1.0f;
    end = -1.0f;
    if (shortNames) {
        LoadableFromXML::readFloat(sliderAttributeValue(element, "b"), begin);
        LoadableFromXML::readFloat(sliderAttributeValue(element, "e"), end);
        LoadableFromXML::readUnsigned(sliderAttributeValue(element, "r"), labelLock);
        // A span that is not a number counts as not stored, so that the list
        // can be sorted.
        if (!std::isfinite(begin))
            begin = -1.0f;
        if (!std::isfinite(end))
            end = -1.0f;
    }
    if (!(std::isfinite(fundamental) && fundamental >= lowestLoadedFundamental))
        fundamental = lowestLoadedFundamental;
    numOvertones = std::clamp(numOvertones, 0, largestLoadedCount);
    numUndertones = std::clamp(numUndertones, 0, largestLoadedCount);

    rebuildLines(false, false, false, false, true, false);
    selectedNumbers.clear();
    QString selection;
    LoadableFromXML::readString(sliderAttributeValue(element, shortNames ? "l" : "selection"), selection);
    selectNumbers(selectionNumbers(selection));
    dirty = true;
}

void Slider::save(Element& element, bool omitEnd) const
{
    LocaleGuard guard;
    const auto attribute = [&element](const char* name) { return element.getOrAddAttribute(QLatin1String(name)); };
    attribute("f")->setFloatValue(fundamental);
    if (numOvertones != 0)
        attribute("o")->setIntValue(numOvertones);
    if (numUndertones != 0)
        attribute("u")->setIntValue(numUndertones);
    attribute("b")->setFloatValue(begin);
    if (!omitEnd)
        attribute("e")->setFloatValue(end);
    if (labelLock != 0)
        attribute("r")->setUnsignedValue(labelLock);
    if (!selectedNumbers.empty()) {
        QString selection;
        for (int32_t number : selectedNumbers)
            selection += QString::number(number) + QLatin1Char(',');
        attribute("l")->setText(selection);
    }
}
