/*
 * Checks small engine helpers: a seeded random generator, the seed made from clock values, the
 * rounding of times to text, and a size kept as cx and cy attributes. The generator is compared
 * word by word with std::mt19937 loaded with the same state, and the other results mostly with
 * fixed expected values. The text checks run under a chosen thread locale.
 */
#include "Util/EngineHelpers.h"
#include "Settings/XmlSize.h"
#include "Settings/LoadableFromXML.h"
#include "Util/FrameNumberFormatter.h"
#include "Xml/AdvXMLParser.h"
#include "TestSupport.h"
#include <gtest/gtest.h>
#include <memory>
#include <random>
#include <sstream>

namespace {

// The state words the generator's seeding makes from a value, streamed into
// the standard library's MT19937: it then twists and tempers the same way.
std::mt19937 referenceGenerator(uint32_t x)
{
    std::ostringstream words;
    for (int i = 0; i < 624; ++i) {
        // The upper 16 bits come from x and the lower 16 from the top half of x * 69069, so x = 1
        // gives 69069 >> 16 = 1. Two steps of x follow for each word, all modulo 2^32.
        words << ((x & 0xFFFF0000u) | ((x * 69069u) >> 16)) << ' ';
        x = x * 69069u + 1u;
        x = x * 69069u + 1u;
    }
    std::mt19937 generator;
    std::istringstream in(words.str());
    in >> generator;
    return generator;
}

TEST(EngineHelpersTest, GeneratorFollowsItsSeedingAndTheStandardTwist)
{
    // The large seeds make the multiplication wrap at once, which a wider integer type in the
    // generator would get wrong.
    for (uint32_t seed : {0u, 1u, 4357u, 0x80000000u, 0xFFFFFFFFu}) {
        TimeSeededRandom generator(seed);
        std::mt19937 reference = referenceGenerator(seed);
        // Past the first regeneration of the state.
        for (int i = 0; i < 1500; ++i)
            ASSERT_EQ(generator.next(), reference()) << "seed " << seed << ", word " << i;
    }
    // Seeding again starts over.
    TimeSeededRandom generator(7);
    const uint32_t first = generator.next();
    generator.next();
    generator.seed(7);
    EXPECT_EQ(generator.next(), first);
    // The old seeding differs from the standard library's own.
    EXPECT_NE(TimeSeededRandom(5489).next(), std::mt19937(5489)());
}

TEST(EngineHelpersTest, ClockSeed)
{
    struct Case
    {
        int64_t calendar;
        uint32_t ticks;
        uint32_t counter;
        uint32_t expected;
    };
    // The first rows feed one input at a time, so a failure points to its part. Ticks 0x0102 give
    // 2 x 257^3 + 1 x 257^2 = 34015235.
    const Case cases[] = {
        {0, 0, 0, 0u},
        {0, 1, 0, 16974593u},           // 257^3: the byte hash runs low byte first
        {0, 0x0102, 0, 34015235u},
        {1, 0, 0, 588580609u},          // 257^7 mod 2^32 over eight bytes
        {0, 0, 5, 5u},
        {1700000000, 123456, 3, 4167523471u},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TimeSeededRandom::clockSeed(c.calendar, c.ticks, c.counter), c.expected) << c.calendar;
}

TEST(EngineHelpersTest, GeneratorsMadeInOneTickDiffer)
{
    TimeSeededRandom first;
    TimeSeededRandom second;
    bool differ = false;
    // A single equal pair would not prove the generators alike, so one difference in four draws is
    // enough. Once it is found, || skips further draws.
    for (int i = 0; i < 4; ++i)
        differ = differ || first.next() != second.next();
    EXPECT_TRUE(differ);
}

TEST(EngineHelpersTest, FormatToTextRoundsHalvesUp)
{
    ThreadLocaleScope cLocale;
    ASSERT_TRUE(cLocale.isValid());
    const FrameNumberFormatter seconds(10.0, true);
    // 2.5 is the telling case: rounding halves to even would give 2, while 3.5 becomes 4 either
    // way.
    EXPECT_EQ(seconds.formatToText(2.5, 0), QStringLiteral("3"));
    EXPECT_EQ(seconds.formatToText(3.5, 0), QStringLiteral("4"));
    EXPECT_EQ(seconds.formatToText(2.5, 2), QStringLiteral(" 2.50"));
    const FrameNumberFormatter minutes(59.0, false);
    // 75.5 rounds to 76 seconds before the split into 1 minute and 16 seconds.
    EXPECT_EQ(minutes.formatToText(75.5, 0), QStringLiteral("1:16"));
}

std::unique_ptr<AdvXMLParser::Element> sizeElement()
{
    return std::make_unique<AdvXMLParser::Element>(QStringLiteral("lastRequestedSize"), nullptr);
}

// Reading takes the leading number and ignores what follows, so "12abc" gives 12. An absent or
// empty attribute leaves the caller's value as it was, but text without a number, such as "x",
// gives 0.
TEST(EngineHelpersTest, SizePair)
{
    struct Case
    {
        const char* cx;  // null: attribute absent
        const char* cy;
        int width, height;
    };
    // Each read starts from 11 x 22.
    const Case cases[] = {
        {"640", "480", 640, 480}, {"640", nullptr, 640, 22}, {nullptr, "7", 11, 7},
        {nullptr, nullptr, 11, 22}, {"12abc", " -5", 12, -5}, {"", "x", 11, 0},
    };
    for (const Case& c : cases) {
        auto element = sizeElement();
        if (c.cx) element->getOrAddAttribute(QStringLiteral("cx"))->setText(QString::fromLatin1(c.cx));
        if (c.cy) element->getOrAddAttribute(QStringLiteral("cy"))->setText(QString::fromLatin1(c.cy));
        int width = 11, height = 22;
        readSizePair(*element, width, height);
        EXPECT_EQ(width, c.width) << (c.cx ? c.cx : "-") << "/" << (c.cy ? c.cy : "-");
        EXPECT_EQ(height, c.height) << (c.cx ? c.cx : "-") << "/" << (c.cy ? c.cy : "-");
    }

    ThreadLocaleScope german("de_DE.UTF-8");  // numbers stay plain whatever the locale
    auto element = sizeElement();
    // A German locale may group digits as in 1.920, which must not reach the file format.
    writeSizePair(*element, 1920, -3);
    EXPECT_EQ(element->findAttribute(QStringLiteral("cx"))->getValue(), QStringLiteral("1920"));
    EXPECT_EQ(element->findAttribute(QStringLiteral("cy"))->getValue(), QStringLiteral("-3"));
    int width = 0, height = 0;
    readSizePair(*element, width, height);
    EXPECT_EQ(width, 1920);
    EXPECT_EQ(height, -3);
}

} // namespace
