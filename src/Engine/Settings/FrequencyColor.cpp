#include "Settings/FrequencyColor.h"
#include "Util/Rounding.h"
#include <algorithm>
#include <cmath>

namespace {

constexpr double speedOfLightNmPerSecond = 2.99792458e17;
// Light of 760 nm; every lower frequency is raised by octaves to at least this.
constexpr double lowestVisibleFrequency = speedOfLightNmPerSecond / 760.0;

uint32_t component(double factor, double value)
{
    if (value == 0.0) return 0;
    // factor * value stays within 0..1 for every wavelength that gets here
    // (clamped below), so the rounded value fits the byte.
    const double level = std::min(std::max(factor * value, 0.0), 1.0);
    return static_cast<uint32_t>(roundHalfUp(std::pow(level, 0.8) * 255.0)) & 0xFFu;
}

} // namespace

uint32_t wavelengthToColor(double w)
{
    if (std::isnan(w) || w > 780.0) return 0;

    double red = 0.0;
    double green = 0.0;
    double blue = 0.0;
    if (w <= 440.0) {
        red = (440.0 - w) / 60.0;
        blue = 1.0;
    } else if (w <= 490.0) {
        green = (w - 440.0) / 50.0;
        blue = 1.0;
    } else if (w <= 510.0) {
        green = 1.0;
        blue = (510.0 - w) / 20.0;
    } else if (w <= 580.0) {
        red = (w - 510.0) / 70.0;
        green = 1.0;
    } else if (w <= 645.0) {
        red = 1.0;
        green = (645.0 - w) / 65.0;
    } else {
        red = 1.0;
    }

    double factor = 1.0;
    if (w > 700.0)
        factor = 0.3 + 0.7 * (780.0 - w) / 80.0;
    else if (w < 420.0)
        factor = 0.3 + 0.7 * (w - 380.0) / 40.0;
    // Below about 363 nm the dimming line falls under 0; a negative base
    // would make the power not a number. The light has faded out there.
    if (factor <= 0.0) return 0;

    return component(factor, red) | (component(factor, green) << 8) | (component(factor, blue) << 16);
}

uint32_t frequencyToColor(double frequency)
{
    if (!(frequency > 0.0)) return 0;
    while (frequency < lowestVisibleFrequency) frequency += frequency;
    return wavelengthToColor(speedOfLightNmPerSecond / frequency);
}
