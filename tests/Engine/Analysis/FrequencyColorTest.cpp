/*
 * Checks the mapping from a frequency in Hz to a packed colour, with fixed values along the
 * visible band, black for unusable input, and equal colours for tones whole octaves apart below
 * light.
 */
#include "Analysis/FrequencyColor.h"
#include <gtest/gtest.h>
#include <cmath>
#include <limits>

namespace {

constexpr double speedOfLight = 2.99792458e17;  // nm per second

// Takes a wavelength in nm and returns the frequency in Hz: 600 gives about 5.0e14.
double wavelength(double nm)
{
    return speedOfLight / nm;
}

} // namespace

TEST(FrequencyColorTest, ColoursAlongTheVisibleBand)
{
    struct Case
    {
        const char* what;
        double frequency;
        int32_t expected;
    };
    // Red sits in the lowest byte, green in the next and blue above it, so 255 | (190 << 8) is red
    // 255 with green 190.
    const Case cases[] = {
        {"400 nm: violet, dimmed near the short end", wavelength(400), 131 | (181 << 16)},
        {"450 nm: blue with some green", wavelength(450), (70 << 8) | (255 << 16)},
        {"500 nm: green with falling blue", wavelength(500), (255 << 8) | (146 << 16)},
        {"530 nm: green with rising red", wavelength(530), 94 | (255 << 8)},
        {"600 nm: orange", wavelength(600), 255 | (190 << 8)},
        {"700.5 nm: red, just dimmed", wavelength(700.5), 254},
        {"760 nm: the dimmed deep red where octaves start", 394463760526315.75, 141},
        {"440 Hz, raised by 40 octaves to 619.7 nm", 440.0, 255 | (120 << 8)},
        {"300 nm: beyond violet is black", wavelength(300), 0},
        {"zero", 0.0, 0},
        {"negative", -440.0, 0},
        {"not a number", std::numeric_limits<double>::quiet_NaN(), 0},
        {"infinity", std::numeric_limits<double>::infinity(), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(frequencyToColor(c.frequency), c.expected);
    }
}

TEST(FrequencyColorTest, OctavesBelowLightShareTheirColour)
{
    for (double f : {55.0, 261.6, 1e-3, 1.2e11}) {
        SCOPED_TRACE(f);
        const int32_t colour = frequencyToColor(f);
        EXPECT_NE(colour, 0);
        // Doubling a double is exact, so the colours can be compared for equality.
        EXPECT_EQ(frequencyToColor(f * 2), colour);
        EXPECT_EQ(frequencyToColor(f * 1024), colour);
        EXPECT_EQ(colour & ~0xFFFFFF, 0);
    }
    // The smallest positive double still reaches the visible band.
    EXPECT_NE(frequencyToColor(std::numeric_limits<double>::denorm_min()), 0);
}
