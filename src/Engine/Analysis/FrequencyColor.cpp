/*
 * Turns a frequency into a packed colour: doubling brings it to light of 760 nm or shorter, the
 * wavelength picks one linear segment of the spectrum, and component dims and bends each channel
 * before the three are packed.
 */
#include "Analysis/FrequencyColor.h"
#include <cmath>

namespace {

constexpr double speedOfLightNmPerSecond = 2.99792458e17;
// Light of 760 nm; every lower frequency is raised by octaves to at least this.
constexpr double lowestVisibleFrequency = 394463760526315.75;

int32_t component(double factor, double value)
{
    if (value == 0.0) return 0;
    return static_cast<int32_t>(std::lrint(std::pow(factor * value, 0.8) * 255.0));
}

} // namespace

int32_t frequencyToColor(double frequency)
{
    // The negated test also catches NaN. Zero or a negative value must not pass, as doubling would
    // never reach the limit.
    if (!(frequency > 0.0)) return 0;
    while (frequency < lowestVisibleFrequency) frequency *= 2.0;
    // 440 Hz doubled 40 times gives about 619.7 nm, so red is 1, green about 0.39 (byte 120) and
    // blue 0.
    const double w = speedOfLightNmPerSecond / frequency;

    double red = 0.0;
    double green = 0.0;
    double blue = 0.0;
    if (w >= 380.0 && w < 440.0) {
        red = (440.0 - w) / 60.0;
        blue = 1.0;
    } else if (w >= 440.0 && w < 490.0) {
        green = (w - 440.0) / 50.0;
        blue = 1.0;
    } else if (w >= 490.0 && w < 510.0) {
        green = 1.0;
        blue = (510.0 - w) / 20.0;
    } else if (w >= 510.0 && w < 580.0) {
        red = (w - 510.0) / 70.0;
        green = 1.0;
    } else if (w >= 580.0 && w < 645.0) {
        red = 1.0;
        green = (645.0 - w) / 65.0;
    } else if (w >= 645.0 && w <= 780.0) {
        red = 1.0;
    } else {
        // Outside the visible band (shorter than 380 nm): black.
        return 0;
    }

    double factor = 1.0;
    if (w < 420.0)
        factor = 0.3 + 0.7 * (w - 380.0) / 40.0;
    else if (w > 700.0)
        factor = 0.3 + 0.7 * (780.0 - w) / 80.0;

    return component(factor, red) | (component(factor, green) << 8) | (component(factor, blue) << 16);
}
