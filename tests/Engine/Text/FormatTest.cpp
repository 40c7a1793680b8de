/*
 * Checks formatW, a printf-like formatter that returns a QString, by comparing its result with
 * literal texts. The cases go from integer lengths through floats and texts to arguments that do
 * not fit, and the last test leaves the "C" locale to see the decimal separator change.
 */
#include "Text/Format.h"
#include "TestSupport.h"
#include <gtest/gtest.h>
#include <cstdint>

namespace {

// The formatter follows the calling thread's C locale; pin it to "C" so the
// expected texts hold whatever locale the test runs under.
class FormatTest : public testing::Test
{
protected:
    ThreadLocaleScope cLocale;
};

} // namespace

TEST_F(FormatTest, IntegersFollowTheWindowsLengthRules)
{
    EXPECT_EQ(formatW("%i|%d|%u", 42, -7, 4294967295u), "42|-7|4294967295");
    // "%ld" is 32 bits wide, as on the platform the formats were written for.
    EXPECT_EQ(formatW("%ld", int64_t(4294967297LL)), "1");
    EXPECT_EQ(formatW("%I64i", int64_t(-5000000000LL)), "-5000000000");
    EXPECT_EQ(formatW("%I64u", uint64_t(18446744073709551615ULL)), "18446744073709551615");
    EXPECT_EQ(formatW("%lld", int64_t(-5000000000LL)), "-5000000000");
    EXPECT_EQ(formatW("%08x|%X|%0lX", 255, 0xabcU, 0x80040200U), "000000ff|ABC|80040200");
    // 65537 is 2^16 + 1, and the h length keeps 16 bits, which leaves 1.
    EXPECT_EQ(formatW("%hd", 65537), "1");
    EXPECT_EQ(formatW("%02i:%3d|%-3d|", 5, 7, 7), "05:  7|7  |");
}

TEST_F(FormatTest, FloatsAndStarArguments)
{
    EXPECT_EQ(formatW("%.1f", 1.55), "1.6");
    EXPECT_EQ(formatW("%.6f", 2.0f), "2.000000");
    EXPECT_EQ(formatW("%*.*f", 6, 2, 5.25), "  5.25");
    EXPECT_EQ(formatW("%0*.*f", 6, 3, 5.5), "05.500");
    // 2.5 lies exactly between 2 and 3 and goes to the even neighbour.
    EXPECT_EQ(formatW("%.*f", 0, 2.5), "2");
    EXPECT_EQ(formatW("%g", 0.0001), "0.0001");
}

TEST_F(FormatTest, TextsOfEitherWidth)
{
    // The literal is split before the e because a hex escape would otherwise swallow it as another
    // digit.
    const QString wide = QString::fromUtf8("Gr\xc3\xbc\xc3\x9f" "e");
    EXPECT_EQ(formatW("%s and %S", wide, "narrow"), QString::fromUtf8("Gr\xc3\xbc\xc3\x9f" "e and narrow"));
    EXPECT_EQ(formatW("[%5s][%-5s][%.2s]", QString("ab"), QString("ab"), QString("abcdef")), "[   ab][ab   ][ab]");
    EXPECT_EQ(formatW("%c%c", 'A', QChar(0x00e9)), QString::fromUtf8("A\xc3\xa9"));
    EXPECT_EQ(formatW("%.1f %s remaining (%s)", 1.5, QString("MB"), QString("x")), "1.5 MB remaining (x)");
}

TEST_F(FormatTest, MismatchedOrMissingArgumentsAreHarmless)
{
    // A text given to %d prints as 0 and a number given to %s as nothing; absent arguments give
    // the same results.
    EXPECT_EQ(formatW("%d %s", QString("text"), 5), "0 ");
    EXPECT_EQ(formatW("%d %d %s|"), "0 0 |");
    EXPECT_EQ(formatW("100%% %n done", 3), "100%  done");
    EXPECT_EQ(formatW("trailing %"), "trailing %");
    EXPECT_EQ(formatW("%y"), "%y");
}

TEST_F(FormatTest, DecimalSeparatorFollowsTheThreadLocale)
{
    QString german;
    {
        ThreadLocaleScope comma("de_DE.UTF-8");
        if (!comma.isValid())
            GTEST_SKIP() << "de_DE.UTF-8 is not installed";
        // Formatted inside the scope but compared after it, once the earlier locale is back.
        german = formatW("%.2f", 1.25);
    }
    EXPECT_EQ(german, "1,25");
}
