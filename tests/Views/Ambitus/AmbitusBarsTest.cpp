// The bars of a profile on a frequency axis: the blend towards the
// background, the bands across the axis, the octave copies and what a
// point hits. Plain values: no window, no engine.
#include "Ambitus/AmbitusBars.h"
#include "Analysis/LinLogConverter.h"
#include <cmath>
#include <gtest/gtest.h>

namespace {

using Range = Options::AmbitusData::Range;

// A logarithmic axis over 50..5000 Hz on 400 pixels, up or along x.
LinLogConverter makeAmbitusAxis(bool vertical)
{
    LinLogConverter axis;
    axis.vertical = vertical;
    axis.setPixelExtent(400.0);
    axis.setRange(50.0, 5000.0, false);
    return axis;
}

Range rangeWithCentre(double outerStart, double innerStart, double innerEnd, double outerEnd, double centre,
                      int32_t color)
{
    Range range(QStringLiteral("r"), outerStart, innerStart, innerEnd, outerEnd, color);
    range.center = centre;
    return range;
}

AmbitusBars::Input inputFor(const Options::AmbitusData& profile, const LinLogConverter& axis, int width,
                            int height)
{
    AmbitusBars::Input input;
    input.profile = &profile;
    input.axis = &axis;
    input.width = width;
    input.height = height;
    return input;
}

TEST(AmbitusBarsTest, BlendsEachChannelTowardsTheBackground)
{
    struct Case
    {
        uint32_t background;
        uint32_t color;
        int t;
        uint32_t expected;
    };
    const Case cases[] = {
        {0x000000, 0xFFFFFF, 0, 0xFEFEFE},    // a 255 channel at t = 0 gives 254
        {0xFFFFFF, 0x000000, 255, 0xFEFEFE},  // the background at t = 255, also divided by 256
        {0x000000, 0xFFFFFF, 255, 0x000000},
        {0xFF0000, 0x0000FF, 0, 0x0000FE},    // channels never mix
        {0x808080, 0x202020, 128, 0x4F4F4F},  // (128 x 128 + 32 x 127) / 256 = 79
        {0x0000FF, 0x00FF00, 64, 0x00BE3F},   // green (255 x 191) / 256, red (255 x 64) / 256
    };
    for (const Case& c : cases)
        EXPECT_EQ(AmbitusBars::blend(c.background, c.color, c.t), c.expected)
            << std::hex << c.background << " " << c.color << " t " << std::dec << c.t;
}

TEST(AmbitusBarsTest, ProfileWithoutRangesHasNoBarsAndNoHits)
{
    Options::AmbitusData empty;
    empty.ranges.clear();
    const LinLogConverter axis = makeAmbitusAxis(true);
    for (bool repeat : {false, true}) {
        AmbitusBars::Input input = inputFor(empty, axis, 120, 400);
        input.repeatAllOctaves = repeat;
        const AmbitusBars bars(input);
        EXPECT_TRUE(bars.bars().empty());
        for (int x = -1; x <= 121; x += 7)
            for (int y = -1; y <= 401; y += 13) EXPECT_EQ(bars.hitTest(QPoint(x, y)), nullptr);
    }
}

TEST(AmbitusBarsTest, RangesShareTheWidthBesideAVerticalAxisAndStackFromTheBottomBesideAHorizontalOne)
{
    Options::AmbitusData profile;  // the five default voices
    ASSERT_EQ(profile.ranges.size(), 5u);
    const LinLogConverter up = makeAmbitusAxis(true);
    const AmbitusBars columns(inputFor(profile, up, 103, 400));
    ASSERT_EQ(columns.bars().size(), 5u);
    EXPECT_EQ(columns.band(), 20);
    for (int i = 0; i < 5; ++i) {
        const AmbitusBar& bar = columns.bars()[static_cast<size_t>(i)];
        const Range& range = profile.ranges[static_cast<size_t>(i)];
        EXPECT_EQ(bar.rect.left(), 20 * i + 1);
        EXPECT_EQ(bar.rect.width(), 18);
        // The low end is the lower edge on a rising axis.
        EXPECT_EQ(bar.outerStart, up.frequencyToCoordinate(range.outerStart));
        EXPECT_EQ(bar.rect.bottom() + 1, bar.outerStart);
        EXPECT_EQ(bar.rect.top(), up.frequencyToCoordinate(range.outerEnd));
        EXPECT_GT(bar.outerStart, bar.innerStart);
    }
    const LinLogConverter along = makeAmbitusAxis(false);
    const AmbitusBars rows(inputFor(profile, along, 400, 60));
    EXPECT_EQ(rows.band(), 12);
    EXPECT_EQ(rows.bars()[0].rect.top(), 60 - 12 + 1);
    EXPECT_EQ(rows.bars()[4].rect.top(), 1);
    EXPECT_EQ(rows.bars()[0].rect.left(), along.frequencyToCoordinate(profile.ranges[0].outerStart));
}

TEST(AmbitusBarsTest, APressPlaysTheCentreOrTheMiddleOfTheInnerSpan)
{
    Options::AmbitusData profile;
    profile.ranges = {rangeWithCentre(100, 120, 300, 400, 200, 0x0000FF),   // centre inside
                      rangeWithCentre(100, 120, 300, 400, 350, 0x00FF00),   // centre outside the inner span
                      rangeWithCentre(100, 120, 300, 400, 0, 0xFF0000)};    // no centre: drawn, never played
    const LinLogConverter axis = makeAmbitusAxis(true);
    const AmbitusBars bars(inputFor(profile, axis, 90, 400));
    ASSERT_EQ(bars.bars().size(), 3u);
    const int inside = axis.frequencyToCoordinate(250.0);
    struct Case
    {
        QPoint point;
        double frequency;  // 0: no hit
    };
    const Case cases[] = {
        {{15, inside}, 200.0},
        {{45, inside}, 210.0},
        {{75, inside}, 0.0},
        {{15, axis.frequencyToCoordinate(101.0)}, 200.0},  // the fading ends belong to the bar
        {{15, axis.frequencyToCoordinate(90.0)}, 0.0},     // below outerStart
        {{15, axis.frequencyToCoordinate(450.0)}, 0.0},    // above outerEnd
        {{95, inside}, 0.0},                               // past the last band
    };
    for (const Case& c : cases) {
        const AmbitusBar* bar = bars.hitTest(c.point);
        if (c.frequency == 0.0) {
            EXPECT_EQ(bar, nullptr) << c.point.x() << "," << c.point.y();
            continue;
        }
        ASSERT_NE(bar, nullptr) << c.point.x() << "," << c.point.y();
        EXPECT_DOUBLE_EQ(bar->frequency, c.frequency);
    }
}

TEST(AmbitusBarsTest, BandsThinnerThanThreePixelsAreNeverHit)
{
    Options::AmbitusData profile;
    profile.ranges = {rangeWithCentre(100, 120, 300, 400, 200, 0), rangeWithCentre(100, 120, 300, 400, 200, 0)};
    const LinLogConverter axis = makeAmbitusAxis(true);
    const int y = axis.frequencyToCoordinate(200.0);
    EXPECT_NE(AmbitusBars(inputFor(profile, axis, 6, 400)).hitTest(QPoint(1, y)), nullptr);
    const AmbitusBars thin(inputFor(profile, axis, 5, 400));
    EXPECT_EQ(thin.band(), 2);
    for (int x = 0; x < 5; ++x) EXPECT_EQ(thin.hitTest(QPoint(x, y)), nullptr);
}

TEST(AmbitusBarsTest, RepeatedOctavesAreNarrowPeaksInTheRangeColourAcrossTheAxis)
{
    Options::AmbitusData profile;
    profile.ranges = {rangeWithCentre(300, 350, 500, 600, 440, 0x336699),
                      rangeWithCentre(300, 350, 500, 600, 0, 0x996633)};
    const LinLogConverter axis = makeAmbitusAxis(true);
    AmbitusBars::Input input = inputFor(profile, axis, 40, 400);
    input.repeatAllOctaves = true;
    input.transparency = 200;
    input.background = 0xFFFFFF;
    const AmbitusBars bars(input);

    std::vector<double> centres;
    for (const AmbitusBar& bar : bars.bars())
        if (bar.octaveCopy) {
            centres.push_back(bar.frequency);
            EXPECT_EQ(bar.color, 0x336699u);  // not blended
            EXPECT_EQ(bar.innerStart, bar.innerEnd);
            // 20 cents either side.
            EXPECT_EQ(bar.outerStart, axis.frequencyToCoordinate(bar.frequency * std::pow(2.0, -20.0 / 1200)));
        }
    // 440 halved while above twice the lowest 50 Hz, then every octave up to 5000 Hz.
    EXPECT_EQ(centres, (std::vector<double>{55, 110, 220, 440, 880, 1760, 3520}));
    // The range without a centre keeps its blended bar.
    ASSERT_EQ(bars.bars().back().rangeIndex, 1);
    EXPECT_FALSE(bars.bars().back().octaveCopy);
    EXPECT_EQ(bars.bars().back().color, AmbitusBars::blend(0xFFFFFF, 0x996633, 200));

    // Each octave band plays its own octave; between them nothing.
    const AmbitusBar* at440 = bars.hitTest(QPoint(5, axis.frequencyToCoordinate(440.0)));
    const AmbitusBar* at880 = bars.hitTest(QPoint(5, axis.frequencyToCoordinate(880.0)));
    ASSERT_NE(at440, nullptr);
    ASSERT_NE(at880, nullptr);
    EXPECT_DOUBLE_EQ(at440->frequency, 440.0);
    EXPECT_DOUBLE_EQ(at880->frequency, 880.0);
    EXPECT_EQ(bars.hitTest(QPoint(5, axis.frequencyToCoordinate(620.0))), nullptr);
}

} // namespace
