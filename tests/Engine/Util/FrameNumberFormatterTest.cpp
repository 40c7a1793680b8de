#include "Util/FrameNumberFormatter.h"
#include "TestSupport.h"
#include <gtest/gtest.h>

namespace {

// The time texts follow the calling thread's C locale; the tests fix it to
// "C" so that they do not depend on the machine's locale.
class FrameNumberFormatterTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(cLocale.isValid()); }

    ThreadLocaleScope cLocale;
};

struct TimeCase
{
    int type;
    int digits;
    double seconds;
    bool suffix;
    const char* expected;
};

TEST_F(FrameNumberFormatterTest, FractionalTexts)
{
    const TimeCase cases[] = {
        {0, 2, 5.25, false, " 5.25"},
        {0, 2, 5.25, true, " 5.25s"},
        {0, 2, 15.5, false, "15.50"},
        {0, 1, 1.5, false, " 1.5"},
        {1, 3, 75.5, false, "1:15.500"},
        {1, 3, 75.5, true, "1:15.500m"},
        {1, 3, 59.9996, false, "1:00.000"},
        {1, 1, 59.96, false, "1:00.0"},
        {1, 2, 5.25, false, "0:05.25"},
        {1, 2, 600.0, false, "10:00.00"},
        {2, 1, 3725.5, false, "1:02:05.5"},
        {2, 1, 3725.5, true, "1:02:05.5h"},
        {2, 1, 3599.99, false, "1:00:00.0"},
        {2, 2, 3599.999, false, "1:00:00.00"},
        {2, 3, 7.25, false, "0:00:07.250"},
        // Only a rest that really prints as 60 carries into the minutes.
        {1, 3, 59.9991, false, "0:59.999"},
        {2, 2, 3599.992, false, "0:59:59.99"},
        // A negative time is the sign and the clock text of its magnitude.
        {1, 3, -75.5, false, "-1:15.500"},
        {2, 1, -3725.5, false, "-1:02:05.5"},
        {0, 2, -5.25, false, "-5.25"},
    };
    FrameNumberFormatter formatter(0.0, true);
    for (const TimeCase& c : cases) {
        formatter.setType(c.type);
        QString text;
        const int count = formatter.format(text, 256, c.digits, c.seconds, c.suffix);
        EXPECT_EQ(text, QString::fromLatin1(c.expected))
            << "type " << c.type << ", " << c.digits << " decimals, " << c.seconds << " s";
        EXPECT_EQ(count, text.size());
    }
}

TEST_F(FrameNumberFormatterTest, WholeSecondTexts)
{
    const TimeCase cases[] = {
        {0, 0, 59.0, false, "59"},
        {0, 0, 59.0, true, "59"}, // the seconds form never adds its unit
        {0, 0, 2.5, false, "3"},  // rounded, exact halves upward
        {1, 0, 75.0, false, "1:15"},
        {1, 0, 75.0, true, "1:15m"},
        {1, 0, 5.0, false, "0:05"},
        {1, 0, 119.5, false, "2:00"},
        {2, 0, 3725.0, false, "1:02:05"},
        {2, 0, 3725.0, true, "1:02:05"}, // nor does the hours form
        {2, 0, 36000.0, false, "10:00:00"},
        {1, 0, -75.0, false, "-1:15"},
        {2, 0, -3725.0, false, "-1:02:05"},
    };
    FrameNumberFormatter formatter(0.0, true);
    for (const TimeCase& c : cases) {
        formatter.setType(c.type);
        QString text;
        const int count = formatter.format(text, 256, 0, c.seconds, c.suffix);
        EXPECT_EQ(count, text.size());
        EXPECT_EQ(text, QString::fromLatin1(c.expected)) << "type " << c.type << ", " << c.seconds << " s";
    }
}

TEST_F(FrameNumberFormatterTest, TypeChoice)
{
    struct Case
    {
        double duration;
        bool allowSeconds;
        int expectedIndex;
    };
    const Case cases[] = {
        {0.0, true, 0},    {0.0, false, 1},    {59.9, true, 0},    {59.5, false, 1},
        {30.0, false, 1},  {60.0, true, 1},    {3599.0, true, 1},  {3599.99, false, 1},
        {3600.0, true, 2}, {3600.0, false, 2}, {1e12, true, 2},
    };
    for (const Case& c : cases) {
        const FrameNumberFormatter constructed(c.duration, c.allowSeconds);
        EXPECT_EQ(constructed.getTypeIndex(), c.expectedIndex) << c.duration << " s, seconds " << c.allowSeconds;
        FrameNumberFormatter changed(0.0, true);
        changed.setTypeForDuration(c.duration, c.allowSeconds);
        // setTypeForDuration has no special case for 0: 0 s without seconds
        // is below an hour, so minutes, as from the constructor.
        EXPECT_EQ(changed.getTypeIndex(), c.expectedIndex) << c.duration << " s, seconds " << c.allowSeconds;
    }

    // The chosen type is the one that formats.
    const FrameNumberFormatter hours(3600.0, true);
    EXPECT_EQ(hours.format(1, 3725.5), "1:02:05.5");
    EXPECT_EQ(hours.getType(), HoursType::shared());
    EXPECT_EQ(FrameNumberFormatter(59.0, true).format(2, 5.25), " 5.25");
    EXPECT_EQ(FrameNumberFormatter(60.0, true).format(0, 75.0), "1:15");
}

TEST_F(FrameNumberFormatterTest, SetTypeIgnoresUnknownIndex)
{
    FrameNumberFormatter formatter(75.0, true);
    formatter.setType(2);
    EXPECT_EQ(formatter.getTypeIndex(), 2);
    formatter.setType(3);
    formatter.setType(-1);
    EXPECT_EQ(formatter.getTypeIndex(), 2);
    EXPECT_EQ(formatter.getType(), HoursType::shared());
}

TEST_F(FrameNumberFormatterTest, TextLongerThanCapacityIsCut)
{
    FrameNumberFormatter formatter(75.0, true); // minutes
    QString text;
    EXPECT_EQ(formatter.format(text, 8, 3, 75.5, false), 8); // "1:15.500" fits exactly
    EXPECT_EQ(text, "1:15.500");
    EXPECT_EQ(formatter.format(text, 8, 3, 75.5, true), -1);
    EXPECT_EQ(text, "1:15.500");
    EXPECT_EQ(formatter.format(text, 3, 0, 75.0, true), -1);
    EXPECT_EQ(text, "1:1");
    EXPECT_EQ(formatter.format(text, 0, 0, 75.0, false), -1);
    EXPECT_TRUE(text.isEmpty());

    // The same contract on the types themselves.
    EXPECT_EQ(SecondsType::shared()->formatWithFraction(text, 4, 2, 5.25, false), -1);
    EXPECT_EQ(text, " 5.2");
    EXPECT_EQ(HoursType::shared()->formatWhole(text, 100, 3725, false), 7);
    EXPECT_EQ(text, "1:02:05");

    // The short form has room for 128 characters.
    formatter.setType(0);
    EXPECT_EQ(formatter.format(200, 1.0).size(), 128);
}

TEST_F(FrameNumberFormatterTest, DecimalSeparatorFollowsThreadLocale)
{
    QString minutes;
    QString normal;
    {
        ThreadLocaleScope comma("de_DE.UTF-8");
        if (!comma.isValid())
            GTEST_SKIP() << "de_DE.UTF-8 is not installed";
        const FrameNumberFormatter formatter(75.0, true);
        minutes = formatter.format(3, 59.9996);
        normal = formatter.format(3, 75.5);
    }
    EXPECT_EQ(minutes, "1:00,000");
    EXPECT_EQ(normal, "1:15,500");
}

} // namespace
