/*
 * Checks the mapping from a frequency to a colour: a frequency below light is doubled until it
 * reaches the visible band, and the wavelength found there decides the colour. The frequency tests
 * compare known points, the equality of octaves and inputs without a colour, which give 0. One
 * test ties frequencyToColor to wavelengthToColor, and the last one checks the wavelength mapping
 * alone.
 */
#include "Settings/FrequencyColor.h"
#include <gtest/gtest.h>
#include <cmath>
#include <limits>

namespace {

constexpr double speedOfLight = 2.99792458e17;  // nm per second

// Takes nanometres and returns the frequency in hertz: 500 nm gives 2.99792458e17 / 500 =
// 5.99584916e14.
double wavelength(double nm)
{
    return speedOfLight / nm;
}

// Red sits in the lowest byte and blue in the third, so (255, 190, 0) is 0x0000BEFF.
constexpr uint32_t colorCode(uint32_t red, uint32_t green, uint32_t blue)
{
    return red | (green << 8) | (blue << 16);
}

} // namespace

TEST(FrequencyColorTest, ColoursAlongTheVisibleBand)
{
    struct Case
    {
        const char* what;
        double frequency;
        uint32_t expected;
    };
    // The band for octaves starts at 760 nm. One representable step below that frequency needs
    // another doubling and lands at 380 nm, so the colour jumps from deep red to violet.
    // Frequencies are only raised, so 300 nm light stays outside and is black.
    const Case cases[] = {
        {"400 nm: violet, dimmed near the short end", wavelength(400), 131 | (181 << 16)},
        {"450 nm: blue with some green", wavelength(450), (70 << 8) | (255 << 16)},
        {"500 nm: green with falling blue", wavelength(500), (255 << 8) | (146 << 16)},
        {"530 nm: green with rising red", wavelength(530), 94 | (255 << 8)},
        {"600 nm: orange", wavelength(600), 255 | (190 << 8)},
        {"700.5 nm: red, just dimmed", wavelength(700.5), 254},
        {"760 nm: the dimmed deep red where octaves start", wavelength(760), 141},
        {"just below 760 nm light: an octave up, at 380 nm", std::nextafter(wavelength(760), 0.0), 97 | (97 << 16)},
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
    // Even 1.2e11 * 1024 = 1.2288e14 Hz is still below the band, so the multiplied values take the
    // same path upwards. Doubling is exact in binary, hence the exact comparison.
    for (double f : {55.0, 261.6, 1e-3, 1.2e11}) {
        SCOPED_TRACE(f);
        const uint32_t colour = frequencyToColor(f);
        EXPECT_NE(colour, 0u);
        EXPECT_EQ(frequencyToColor(f * 2), colour);
        EXPECT_EQ(frequencyToColor(f * 1024), colour);
        EXPECT_EQ(colour & ~0xFFFFFFu, 0u);
    }
    EXPECT_EQ(frequencyToColor(440.0), frequencyToColor(880.0));
    // The smallest positive double still reaches the visible band.
    EXPECT_NE(frequencyToColor(std::numeric_limits<double>::denorm_min()), 0u);
}

TEST(FrequencyColorTest, FrequencyColourIsTheColourOfItsTransposedWavelength)
{
    // 440 Hz lies 40 octaves below light of 619.7 nm.
    const double nm = speedOfLight / std::ldexp(440.0, 40);
    EXPECT_EQ(frequencyToColor(440.0), wavelengthToColor(nm));
}

// Both ends dim alike: at 380 and at 780 nm a full component falls to 97. The long end is a sharp
// edge, with 780 still lit and 780.5 black.
TEST(FrequencyColorTest, WavelengthColours)
{
    struct Case
    {
        double nm;
        uint32_t expected;
    };
    // Each band's ends, where one component reaches 0 or 1, and points
    // inside; the dimming at both ends of the band.
    const Case cases[] = {
        {370.0, colorCode(55, 0, 48)},   // below 380 the dimming goes on
        {380.0, colorCode(97, 0, 97)},
        {400.0, colorCode(131, 0, 181)},
        {420.0, colorCode(106, 0, 255)},
        {440.0, colorCode(0, 0, 255)},
        {465.0, colorCode(0, 146, 255)},
        {490.0, colorCode(0, 255, 255)},
        {500.0, colorCode(0, 255, 146)},
        {510.0, colorCode(0, 255, 0)},
        {545.0, colorCode(146, 255, 0)},
        {580.0, colorCode(255, 255, 0)},
        {600.0, 0x0000BEFFu},
        {645.0, colorCode(255, 0, 0)},
        {700.0, colorCode(255, 0, 0)},
        {740.0, colorCode(181, 0, 0)},
        {780.0, colorCode(97, 0, 0)},
        {780.5, 0},
        {1000.0, 0},
        // Where the dimming line falls below 0 the light has faded out (and
        // a negative base must not reach the power function).
        {362.0, 0},
        {300.0, 0},
        {0.0, 0},
        {-5.0, 0},
        {std::numeric_limits<double>::quiet_NaN(), 0},
        {std::numeric_limits<double>::infinity(), 0},
        {-std::numeric_limits<double>::infinity(), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nm);
        EXPECT_EQ(wavelengthToColor(c.nm), c.expected);
    }
}
