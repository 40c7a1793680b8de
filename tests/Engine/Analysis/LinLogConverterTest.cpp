/*
 * Checks the mapping between frequencies and pixels on a linear or logarithmic axis, and the range
 * handling behind it. A requested range is put in order, limited and perhaps snapped to piano
 * keys. The range that results, together with the pixel interval, sets the scale the conversions
 * use. Zooming, panning, assigning and loading from text change that same state, so the tests read
 * the requested ends from requiredMin and requiredMax and the effective ends by converting
 * positions back to Hz. Most tests build their axis with makeAxis and run a table of cases;
 * expected values are worked out by hand from the span and the pixel count.
 */
#include "Analysis/LinLogConverter.h"
#include "Analysis/LinLogAxisTestSupport.h"
#include "Analysis/FrequencyConversion.h"
#include "TestSupport.h"
#include <gtest/gtest.h>
#include <cmath>
#include <limits>

namespace {

const double notANumber = std::numeric_limits<double>::quiet_NaN();
const double infinity = std::numeric_limits<double>::infinity();

using LinLogAxisTestSupport::makeAxis;

// Reads the end actually in effect, which can differ from requiredMin once the range is snapped to
// key edges.
double bottomFrequency(const LinLogConverter& axis) { return axis.positionToFrequency(0.0); }
double topFrequency(const LinLogConverter& axis) { return axis.positionToFrequency(axis.pixelExtent); }

TEST(LinLogConverterTest, DefaultAxis)
{
    const LinLogConverter axis;
    EXPECT_TRUE(axis.isLogarithmic());
    EXPECT_EQ(axis.frequencyToPixel(16.0), 0);
    EXPECT_EQ(axis.frequencyToPixel(4186.0), 100);
    // The geometric mean lies halfway on a logarithmic axis; a linear one would put these 259 Hz
    // near pixel 6.
    EXPECT_EQ(axis.frequencyToPixel(std::sqrt(16.0 * 4186.0)), 50);
    EXPECT_DOUBLE_EQ(axis.minFrequency, 16.0);
    // A logarithmic span is counted in octaves, here about 8.03; a linear one is counted in Hz.
    EXPECT_DOUBLE_EQ(axis.unitSpan, std::log2(4186.0 / 16.0));
    EXPECT_TRUE(axis.changed);
}

TEST(LinLogConverterTest, SetRange)
{
    const double c0 = FrequencyConverter::instance().c0Frequency;
    struct Case
    {
        int mode;
        double min, max;
        bool snap;
        double expectedMin, expectedMax;
    };
    // Logarithmic ranges start no lower than 1 Hz, linear ones may start at 0, and equal ends are
    // widened by 1 Hz. Key units count 28 to the octave from c0, so edge 131 lies 131 / 28 = 4.68
    // octaves up. Snapping moves the low end down to its key's left edge and the high end up to
    // its key's right edge.
    const Case cases[] = {
        {1, 0, 5000, false, 1, 5000},
        {0, 0, 5000, false, 0, 5000},
        {1, 8000, 100, false, 100, 8000},
        {0, 8000, 100, false, 100, 8000},
        {0, 440, 440, false, 440, 441},
        {1, -5, 0.5, false, 1, 2},          // both ends raised to 1 Hz, then widened
        {0, notANumber, infinity, false, 0, 1},
        {1, 440, 17000, true, c0 * std::exp2(131 / 28.0), c0 * std::exp2(283 / 28.0)},  // A4, C10 key edges
        {1, 15, 19000, true, 15, 19000},    // outside 16..18000: unchanged
        {0, 20000, 20000, true, 20000, 20001},
    };
    for (const Case& c : cases) {
        LinLogConverter axis = makeAxis(c.mode, 16, 4186);
        // Building the axis can leave the flag set, so it is cleared to make the later check speak
        // for this setRange call alone.
        axis.changed = false;
        axis.setRange(c.min, c.max, c.snap);
        // The tolerance scales with the maximum because the expected minimum can be 0, which would
        // leave no tolerance at all.
        EXPECT_NEAR(bottomFrequency(axis), c.expectedMin, 1e-9 * c.expectedMax) << c.min << ".." << c.max;
        EXPECT_NEAR(topFrequency(axis), c.expectedMax, 1e-9 * c.expectedMax) << c.min << ".." << c.max;
        // The flag records the request, so it is set even where the range lies outside the
        // snapping limits and stays unchanged.
        EXPECT_EQ(axis.adjustPianoKeys, c.snap);
        EXPECT_TRUE(axis.changed);
        // Holds even for equal ends and for the NaN and infinity case, so a scale of pixels per
        // unit can be formed from it.
        EXPECT_GT(axis.unitSpan, 0.0);
    }

    // The required range is kept as asked for (after the swap and the limits).
    LinLogConverter axis;
    axis.setRange(17000, 440, true);
    EXPECT_DOUBLE_EQ(axis.requiredMin, 440);
    EXPECT_DOUBLE_EQ(axis.requiredMax, 17000);
    // With reversal off the ends are not swapped: 300 Hz stays at pixel 0 and 200 Hz at pixel 100,
    // so the axis runs downwards.
    axis.allowReversal = false;
    axis.setScaleMode(LinLogConverter::Linear, false);
    axis.setRange(300, 200, false);
    EXPECT_DOUBLE_EQ(axis.requiredMin, 300);
    EXPECT_EQ(axis.frequencyToPixel(300), 0);
    EXPECT_EQ(axis.frequencyToPixel(200), 100);
}

TEST(LinLogConverterTest, PixelFrequencyRoundTrip)
{
    LinLogConverter logAxis = makeAxis(1, 50, 12800, 800);  // 8 octaves, 100 px each
    LinLogConverter linearAxis = makeAxis(0, 0, 1000, 1000);
    for (LinLogConverter* axis : {&logAxis, &linearAxis}) {
        // On the linear axis 5000 Hz lies far beyond the 1000 Hz end; the round trip shows that
        // positions are extrapolated, not clamped to the extent.
        for (double hz : {50.0, 61.7, 440.0, 999.0, 5000.0}) {
            EXPECT_NEAR(axis->positionToFrequency(axis->frequencyToPosition(hz)), hz, 1e-9 * hz);
        }
        for (double px : {0.0, 13.25, 400.0, 777.0})
            EXPECT_NEAR(axis->frequencyToPosition(axis->positionToFrequency(px)), px, 1e-9);
    }
    struct Case
    {
        const LinLogConverter* axis;
        double hz;
        int pixel;
    };
    // 440 Hz is log2(440 / 50) = 3.1375 octaves up, so position 313.75 rounds to pixel 314. A
    // result too large for an int saturates at the largest int instead of overflowing.
    const Case cases[] = {
        {&logAxis, 50, 0},      {&logAxis, 100, 100},   {&logAxis, 440, 314},
        {&logAxis, 12800, 800}, {&logAxis, 0, 0},       // a non-positive frequency is unit 0
        {&linearAxis, 2.5, 3},  {&linearAxis, 3.5, 4},  // halves go up, not to even
        {&linearAxis, -7, -7},  {&linearAxis, 1e300, std::numeric_limits<int>::max()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.axis->frequencyToPixel(c.hz), c.pixel) << c.hz;

    // Flipped and vertical forms mirror within the pixel interval.
    LinLogConverter shifted = makeAxis(0, 0, 1000, 1000);
    // 1000 Hz on 200 pixels is 0.2 pixels per Hz, so 250 Hz lands at 20 + 50 = 70. The mirror is
    // pixelFrom + pixelTo - pixel, here 20 + 220 - 70 = 170.
    shifted.setPixelRange(20, 220);
    EXPECT_EQ(shifted.frequencyToPixel(0), 20);
    EXPECT_EQ(shifted.frequencyToPixel(250), 70);
    EXPECT_EQ(shifted.frequencyToPixelFlipped(250), 170);
    EXPECT_EQ(shifted.frequencyToCoordinate(250), 70);
    shifted.vertical = true;
    EXPECT_EQ(shifted.frequencyToCoordinate(250), 170);
}

TEST(LinLogConverterTest, CoordinateToFrequencyInvertsTheCoordinate)
{
    // Linear 0..1000 Hz on pixels 20..220 (5 Hz a pixel): a mirror that
    // forgot pixelFrom would be 20 px off. Log 50..12800 Hz, 100 px an octave.
    LinLogConverter linearAxis = makeAxis(0, 0, 1000, 1000);
    linearAxis.setPixelRange(20, 220);
    const LinLogConverter logAxis = makeAxis(1, 50, 12800, 800);
    struct Case
    {
        const char* what;
        const LinLogConverter* axis;
        bool vertical;
        double coordinate;
        double hz;
    };
    const Case cases[] = {
        {"linear, across", &linearAxis, false, 70, 250},
        {"linear, across, start", &linearAxis, false, 20, 0},
        {"linear, across, between pixels", &linearAxis, false, 70.5, 252.5},
        {"linear, upright", &linearAxis, true, 170, 250},
        {"linear, upright, top", &linearAxis, true, 20, 1000},
        {"linear, upright, bottom", &linearAxis, true, 220, 0},
        {"log, across", &logAxis, false, 100, 100},
        {"log, across, end", &logAxis, false, 800, 12800},
        {"log, upright", &logAxis, true, 700, 100},
        {"log, upright, top", &logAxis, true, 0, 12800},
        {"log, upright, half an octave", &logAxis, true, 650, 100 * std::sqrt(2.0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A copy, so that setting the orientation does not leak into later cases sharing the same
        // source axis.
        LinLogConverter axis = *c.axis;
        axis.vertical = c.vertical;
        // The added 1 keeps the tolerance above zero for the cases that expect 0 Hz.
        EXPECT_NEAR(axis.coordinateToFrequency(c.coordinate), c.hz, 1e-9 * (c.hz + 1));
        // frequencyToCoordinate yields whole pixels, so the way back can be compared only where
        // the case starts on one; 70.5 is left out.
        if (c.coordinate == std::floor(c.coordinate)) {
            EXPECT_EQ(axis.frequencyToCoordinate(c.hz), static_cast<int>(c.coordinate));
        }
        // Any frequency comes back within half a pixel of its coordinate.
        for (double hz : {61.7, 440.0, 999.0}) {
            const double back = axis.coordinateToFrequency(axis.frequencyToCoordinate(hz));
            // Compared as positions, not in Hz, because one pixel covers a different number of Hz
            // along a logarithmic axis.
            EXPECT_NEAR(axis.frequencyToPosition(back), axis.frequencyToPosition(hz), 0.5) << hz;
        }
    }
}

TEST(LinLogConverterTest, PixelIntervals)
{
    LinLogConverter axis = makeAxis(0, 0, 1000);
    // An extent of 0 is raised to one pixel, which gives 1 / 1000 pixels per Hz rather than a
    // scale of zero.
    axis.setPixelExtent(0);
    EXPECT_DOUBLE_EQ(axis.pixelTo, 1.0);
    EXPECT_DOUBLE_EQ(axis.pixelCentre, 0.5);
    EXPECT_DOUBLE_EQ(axis.pixelsPerUnit, 0.001);

    // The return value is units per pixel, the inverse of pixelsPerUnit, and stays positive
    // because the ends are put in order first.
    EXPECT_DOUBLE_EQ(axis.setPixelRange(300, 100), 5.0);  // swapped: 200 px for 1000 Hz
    EXPECT_DOUBLE_EQ(axis.pixelFrom, 100);
    EXPECT_DOUBLE_EQ(axis.pixelTo, 300);
    EXPECT_DOUBLE_EQ(axis.pixelCentre, 200);
    EXPECT_EQ(axis.frequencyToPixel(500), 200);
}

TEST(LinLogConverterTest, ScaleModeChange)
{
    LinLogConverter axis;
    axis.changed = false;
    // Any non-zero mode tried here counts as logarithmic, so 7 is no change and the flag stays
    // clear even though recomputing was asked for.
    axis.setScaleMode(7, true);  // already logarithmic
    EXPECT_FALSE(axis.changed);

    axis.setRange(440, 880, false);
    axis.setScaleMode(LinLogConverter::Linear, false);
    EXPECT_TRUE(axis.changed);
    EXPECT_EQ(axis.scaleMode, 0);
    EXPECT_FALSE(axis.adjustPianoKeys);

    // Recomputing applies the required range again, snapped to the keys.
    axis.setScaleMode(LinLogConverter::Logarithmic, true);
    const FrequencyConverter& keys = FrequencyConverter::instance();
    EXPECT_TRUE(axis.adjustPianoKeys);
    EXPECT_NEAR(bottomFrequency(axis), keys.keyUnitFrequency(131), 1e-9);
    EXPECT_NEAR(topFrequency(axis), keys.keyUnitFrequency(159 + 4), 1e-9);  // A5 key's right edge
}

TEST(LinLogConverterTest, ZoomAtPixel)
{
    LinLogConverter axis;
    const double centre = axis.positionToFrequency(50);
    const double octaves = axis.unitSpan;
    // A keepFrequency of 0 means whatever frequency is under the pixel now. Factor 2 halves the
    // span, measured in octaves on this axis.
    ASSERT_TRUE(axis.zoomAtPixel(50, 0.0, 2.0, false));
    EXPECT_NEAR(axis.unitSpan, octaves / 2, 1e-12);
    EXPECT_NEAR(axis.positionToFrequency(50), centre, 1e-9 * centre);

    // A zoom that would end at 3 cents is refused and changes nothing.
    LinLogConverter narrow = makeAxis(1, 440, 440 * std::exp2(6 / 1200.0));
    const LinLogConverter before = narrow;
    EXPECT_FALSE(narrow.zoomAtPixel(50, 0.0, 2.0, false));
    EXPECT_DOUBLE_EQ(narrow.minFrequency, before.minFrequency);
    EXPECT_DOUBLE_EQ(narrow.unitSpan, before.unitSpan);
    // Zooming out of it is allowed.
    EXPECT_TRUE(narrow.zoomAtPixel(50, 0.0, 0.5, false));

    // Zooming out past 200000 Hz needs clampMax.
    LinLogConverter wide = makeAxis(1, 1000, 100000);
    EXPECT_FALSE(wide.zoomAtPixel(50, 0.0, 0.5, false));
    EXPECT_DOUBLE_EQ(wide.requiredMax, 100000);
    ASSERT_TRUE(wide.zoomAtPixel(50, 0.0, 0.5, true));
    EXPECT_NEAR(topFrequency(wide), 200000, 1e-6);

    // Factors that describe no stretch are refused.
    for (double factor : {0.0, -2.0, notANumber, infinity}) {
        LinLogConverter axis2;
        EXPECT_FALSE(axis2.zoomAtPixel(50, 0.0, factor, true)) << factor;
        EXPECT_DOUBLE_EQ(axis2.requiredMax, 4186.0);
    }

    // Linear: a minimum pushed below 1 Hz moves the maximum by the same amount.
    LinLogConverter linear = makeAxis(0, 0, 1000);
    // Halving around pixel 0 gives 0..500 Hz; raising the minimum to 1 shifts the whole range to
    // 1..501 and keeps the 500 Hz span.
    ASSERT_TRUE(linear.zoomAtPixel(0, 0.0, 2.0, false));
    EXPECT_DOUBLE_EQ(linear.requiredMin, 1);
    EXPECT_DOUBLE_EQ(linear.requiredMax, 501);

    // keepFrequency stays under the pixel.
    LinLogConverter kept;
    const double underPointer = kept.positionToFrequency(30);
    ASSERT_TRUE(kept.zoomAtPixel(30, underPointer, 3.0, false));
    EXPECT_EQ(kept.frequencyToPixel(underPointer), 30);
}

TEST(LinLogConverterTest, PanByPixels)
{
    struct Case
    {
        int mode;
        double min, max, dx;
        double expectedMin, expectedMax;
    };
    // Moving the pixel centre right by dx brings lower frequencies into view:
    // the curve follows the pointer.
    const Case cases[] = {
        {0, 1000, 2000, -10, 1100, 2100},
        {0, 1000, 2000, 10, 900, 1900},
        {0, 0, 1000, 10, 1, 1001},
        {0, 19000, 20000, -50, 19000, 20000},
        {0, 5000, 30000, -10, 1, 20000},         // a span wider than the limits
        {1, 1, 16, 30, 1, 16},                   // keeps 4 octaves at 1 Hz
        {1, 100, 400, -50, 200, 800},
        {1, 100000, 150000, -100, 200000 / 1.5, 200000},
    };
    for (const Case& c : cases) {
        LinLogConverter axis = makeAxis(c.mode, c.min, c.max);
        // Succeeds even when a limit leaves the range where it was, as with 19000..20000 Hz.
        EXPECT_TRUE(axis.panByPixels(c.dx));
        EXPECT_NEAR(bottomFrequency(axis), c.expectedMin, 1e-9 * c.expectedMax) << c.min << " by " << c.dx;
        EXPECT_NEAR(topFrequency(axis), c.expectedMax, 1e-9 * c.expectedMax) << c.min << " by " << c.dx;
    }
}

TEST(LinLogConverterTest, AssignKeepingExtent)
{
    LinLogConverter source = makeAxis(0, 200, 900, 640);
    LinLogConverter target = makeAxis(1, 16, 4186, 300);
    target.vertical = true;
    // Takes over mode and range but keeps the target's own extent and orientation, so the scale
    // must be worked out anew: 700 Hz on 300 pixels instead of 640.
    target.assignKeepingExtent(source);
    EXPECT_EQ(target.scaleMode, 0);
    EXPECT_DOUBLE_EQ(target.pixelExtent, 300);
    EXPECT_TRUE(target.vertical);
    EXPECT_EQ(target.frequencyToPixel(200), 0);
    EXPECT_EQ(target.frequencyToPixel(900), 300);

    LinLogConverter same = makeAxis(1, 16, 4186, 640);
    same.assignKeepingExtent(source);
    EXPECT_EQ(same.frequencyToPixel(900), 640);
}

TEST(LinLogConverterTest, NoteListIndices)
{
    const LinLogConverter axis;
    EXPECT_EQ(axis.upperNoteListIndex(), 14);  // C8 (96) among 120, 119, 117 ... of the naturals
    // Eight octaves of seven naturals below C8: 14 + 56 = 70.
    EXPECT_EQ(axis.lowerNoteListIndex(), 70);  // C0, the last natural
}

TEST(LinLogConverterTest, ReadsTheLinLogElement)
{
    struct Case
    {
        const char* text;
        int mode;
        double min, max;
        bool snap;
    };
    // Each read starts from a logarithmic 100..8000 Hz axis without snapping.
    const Case cases[] = {
        {"<LinLog scaleMode=\"0\" requiredMin=\"20.5\" requiredMax=\"5000\" adjustPianoKeys=\"false\"/>", 0, 20.5,
         5000, false},
        {"<LinLog scaleMode=\"5\"/>", 1, 100, 8000, false},
        {"<LinLog scaleMode=\"\" requiredMin=\"\"/>", 1, 100, 8000, false},
        {"<LinLog requiredMax=\"50\"/>", 1, 50, 100, false},
        {"<LinLog adjustPianoKeys=\"true\"/>", 1, 100, 8000, true},
        {"<LinLog adjustPianoKeys=\"yes\"/>", 1, 100, 8000, false},
        {"<LinLog requiredMin=\"nan\"/>", 1, 1, 8000, false},
    };
    for (const Case& c : cases) {
        LinLogConverter axis = makeAxis(1, 100, 8000);
        ASSERT_TRUE(axis.loadFromText(QString::fromLatin1(c.text))) << c.text;
        EXPECT_EQ(axis.scaleMode, c.mode) << c.text;
        EXPECT_DOUBLE_EQ(axis.requiredMin, c.min) << c.text;
        EXPECT_DOUBLE_EQ(axis.requiredMax, c.max) << c.text;
        EXPECT_EQ(axis.adjustPianoKeys, c.snap) << c.text;
    }
}

TEST(LinLogConverterTest, WritesWithADecimalPointInACommaLocale)
{
    // Number formatting that follows the locale would write 20,25 here; the scope also covers the
    // read further down, so both directions are tested.
    ThreadLocaleScope german("de_DE.UTF-8");
    if (!german.isValid()) GTEST_SKIP() << "de_DE.UTF-8 is not installed";

    LinLogConverter axis = makeAxis(0, 20.25, 8000.5);
    QString text;
    axis.writeToText(text, false);
    EXPECT_TRUE(text.contains(QStringLiteral("scaleMode=\"0\""))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("requiredMin=\"20.25\""))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("requiredMax=\"8000.5\""))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("adjustPianoKeys=\"false\""))) << text.toStdString();

    // Starts as the default logarithmic 16..4186 Hz axis, so matching values can only have come
    // from the text.
    LinLogConverter copy;
    ASSERT_TRUE(copy.loadFromText(text));
    EXPECT_EQ(copy.scaleMode, 0);
    EXPECT_DOUBLE_EQ(copy.requiredMin, 20.25);
    EXPECT_DOUBLE_EQ(copy.requiredMax, 8000.5);
    EXPECT_EQ(copy.getElementName(), QStringLiteral("LinLog"));
}

TEST(LinLogConverterTest, ValueDescription)
{
    {
        // Lives only to the end of this block; the last check relies on its being gone by then.
        PrintfStringTable table;
        table.texts[63] = QStringLiteral("%s-%s / %i-%i Hz; %s");
        EXPECT_EQ(LinLogConverter().getValueDescription(), QStringLiteral("C0-C8 / 16-4186 Hz; log"));
        // 440.5 Hz shows as 441, rounded half up as for pixels; 1000 Hz is named after its nearest
        // note, B5.
        EXPECT_EQ(makeAxis(0, 440.5, 1000).getValueDescription(), QStringLiteral("A4-B5 / 441-1000 Hz; lin"));
    }
    // Without a string table the built-in text serves.
    EXPECT_EQ(LinLogConverter().getValueDescription(), QStringLiteral("C0-C8 / 16-4186 Hz; log"));
}

} // namespace
