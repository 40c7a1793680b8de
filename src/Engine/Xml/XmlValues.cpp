#include "Xml/XmlValues.h"
#include "Text/Conversions.h"
#include "Xml/AdvXMLParser.h"
#include <cstdlib>
#include <limits>
#include <string>

namespace {

bool isSpace(QChar c)
{
    const ushort u = c.unicode();
    return u == ' ' || (u >= '\t' && u <= '\r');
}

// Sign and magnitude of a leading decimal number (after white space and an
// optional sign). A magnitude above `limit` is held at limit + 1, so the
// callers can saturate without overflow.
struct DecimalText
{
    bool negative = false;
    bool hasDigits = false;
    uint64_t magnitude = 0;
};

DecimalText scanDecimal(const QString& text, uint64_t limit)
{
    DecimalText result;
    int i = 0;
    const int n = text.size();
    while (i < n && isSpace(text.at(i))) ++i;
    if (i < n && (text.at(i) == QLatin1Char('+') || text.at(i) == QLatin1Char('-'))) {
        result.negative = text.at(i) == QLatin1Char('-');
        ++i;
    }
    for (; i < n; ++i) {
        const ushort u = text.at(i).unicode();
        if (u < '0' || u > '9') break;
        result.hasDigits = true;
        const unsigned digit = u - '0';
        result.magnitude = result.magnitude > (limit - digit) / 10 ? limit + 1 : result.magnitude * 10 + digit;
    }
    return result;
}

// The leading decimal number of the text, held to the range of Int.
template <typename Int>
Int parseSignedText(const QString& text)
{
    const uint64_t maxMagnitude = static_cast<uint64_t>(std::numeric_limits<Int>::max()) + 1;
    const DecimalText d = scanDecimal(text, maxMagnitude);
    if (d.negative) {
        if (d.magnitude >= maxMagnitude) return std::numeric_limits<Int>::min();
        return static_cast<Int>(-static_cast<Int>(d.magnitude));
    }
    if (d.magnitude >= maxMagnitude) return std::numeric_limits<Int>::max();
    return static_cast<Int>(d.magnitude);
}

} // namespace

int32_t parseIntText(const QString& text)
{
    return parseSignedText<int32_t>(text);
}

int64_t parseInt64Text(const QString& text)
{
    return parseSignedText<int64_t>(text);
}

uint32_t parseUnsignedText(const QString& text)
{
    const uint64_t maxValue = std::numeric_limits<uint32_t>::max();
    const DecimalText d = scanDecimal(text, maxValue);
    if (d.magnitude > maxValue) return std::numeric_limits<uint32_t>::max();
    const uint32_t value = static_cast<uint32_t>(d.magnitude);
    return d.negative ? static_cast<uint32_t>(0u - value) : value;
}

double parseDoubleText(const QString& text)
{
    // strtod follows the calling thread's C locale (uselocale), which is what
    // the settings code relies on inside a LocaleGuard.
    const std::string narrow = toNarrowString(text);
    return std::strtod(narrow.c_str(), nullptr);
}

// The readers convert any node with content; a value of blanks only reads
// as 0 (false).
namespace {

bool hasContent(const AdvXMLParser::XMLNode* node)
{
    return !AdvXMLParser::isNull(node) && !node->isEmpty();
}

} // namespace

void readIntValue(const AdvXMLParser::XMLNode* node, int32_t& out)
{
    if (hasContent(node)) out = parseIntText(node->getValue());
}

void readBoolValue(const AdvXMLParser::XMLNode* node, bool& out)
{
    if (hasContent(node)) out = node->getValue() == QLatin1String("true");
}

void readXmlFloat(const AdvXMLParser::XMLNode* node, float& out)
{
    if (AdvXMLParser::isNull(node)) return;
    out = static_cast<float>(parseDoubleText(node->getValue()));
}
