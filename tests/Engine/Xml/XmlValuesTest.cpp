/*
 * Checks how decimal text becomes 32-bit and 64-bit integers: leading blanks and a sign are
 * accepted, reading stops at the first non-digit, and text without a number gives 0. One table
 * runs each text through the signed and the unsigned parser, which part ways on negative and large
 * input. The 64-bit parser is then checked around its own limits.
 */
#include "Xml/XmlValues.h"
#include <QString>
#include <gtest/gtest.h>
#include <cstdint>
#include <limits>

TEST(XmlValuesTest, IntegerTextConversions)
{
    // Negative text read as unsigned wraps while its magnitude fits 32 bits: -2147483649 gives
    // 4294967296 - 2147483649 = 2147483647. Beyond that it is held at 4294967295, as -99999999999
    // shows.
    const struct { const char* text; int32_t asInt; uint32_t asUnsigned; } cases[] = {
        {"-1", -1, 4294967295u},
        {"42", 42, 42},
        {" 42abc", 42, 42},
        {"\t\n+7", 7, 7},
        {"abc", 0, 0},
        {"", 0, 0},
        {"-", 0, 0},
        {"- 5", 0, 0},
        {"2147483647", 2147483647, 2147483647u},
        {"2147483648", 2147483647, 2147483648u},
        {"-2147483648", std::numeric_limits<int32_t>::min(), 2147483648u},
        {"-2147483649", std::numeric_limits<int32_t>::min(), 2147483647u},
        {"99999999999", 2147483647, 4294967295u},
        {"-99999999999", std::numeric_limits<int32_t>::min(), 4294967295u},
        {"4294967295", 2147483647, 4294967295u},
        {"4294967296", 2147483647, 4294967295u},
        {"-5", -5, 4294967291u},
        {"00012", 12, 12},
        {"1.9", 1, 1},
        {"0x10", 0, 0},
        {"123456789012345678901234567890", 2147483647, 4294967295u},
    };
    for (const auto& c : cases) {
        const QString text = QString::fromLatin1(c.text);
        EXPECT_EQ(parseIntText(text), c.asInt) << c.text;
        EXPECT_EQ(parseUnsignedText(text), c.asUnsigned) << c.text;
    }
    EXPECT_EQ(parseInt64Text(QStringLiteral("-5000000000")), -5000000000LL);
    EXPECT_EQ(parseInt64Text(QStringLiteral("99999999999999999999")), std::numeric_limits<int64_t>::max());
    EXPECT_EQ(parseInt64Text(QStringLiteral("-9223372036854775808")), std::numeric_limits<int64_t>::min());
    // Past 2^60 the digits still count: a long number is held at the limit.
    EXPECT_EQ(parseInt64Text(QStringLiteral("9223372036854775807")), std::numeric_limits<int64_t>::max());
    EXPECT_EQ(parseInt64Text(QStringLiteral("9223372036854775808")), std::numeric_limits<int64_t>::max());
    // Wrapped modulo 2^64 this would leave about 9.6e17, a plausible positive number, so looking
    // for a flipped sign would not catch the overflow.
    EXPECT_EQ(parseInt64Text(QStringLiteral("1200000000000000000000")), std::numeric_limits<int64_t>::max());
    EXPECT_EQ(parseInt64Text(QStringLiteral("-1200000000000000000000")), std::numeric_limits<int64_t>::min());
}
