#include "Axes/AxisTickStep.h"
#include "Util/Rounding.h"
#include <climits>
#include <cmath>

namespace {

const int maxDecimals = 15;

double powerOfTen(double exponent)
{
    return std::pow(10.0, exponent);
}

// The counter value of the first tick, so that the tick at firstMajor (in
// minor steps from firstTick) counts up to minorPerMajor.
int firstCounterFor(int minorPerMajor, double firstMajor, double firstTick, double minor)
{
    return minorPerMajor - static_cast<int>((firstMajor - firstTick) / minor + 0.5);
}

} // namespace

int AxisTickStep::probeValue(double start, double end)
{
    const int n = roundToInt32(start < 0.0 ? start : end);
    if (n % 10 == 1 || n == INT32_MAX)
        return n;
    return n + 1;
}

int AxisTickStep::decimalsFor(double step)
{
    if (step > 1.0)
        return 0;
    // Steps of 0 or below (and NaN) would need endless decimals: the most
    // a label is given.
    if (!(step > 0.0))
        return maxDecimals;
    const double needed = std::ceil(-std::log10(step));
    if (needed >= maxDecimals)
        return maxDecimals;
    return needed > 0.0 ? static_cast<int>(needed) : 0;
}

bool AxisTickStep::hasTicks() const
{
    return minorStep > 0.0 && std::isfinite(minorStep) && std::isfinite(firstTick);
}

void AxisTickStep::setRange(double rangeStart, double rangeEnd)
{
    start = rangeStart;
    span = rangeEnd - rangeStart;
    minorStep = 0.0;
    firstTick = 0.0;
    decimals = span > 0.0 && std::isfinite(span) ? decimalsFor(span) : 0;
}

void AxisTickStep::setDecimalsForSpan(double seconds)
{
    decimals = seconds > 0.0 && std::isfinite(seconds) ? decimalsFor(seconds) : 0;
}

bool AxisTickStep::fitDecimalSteps(double size, double length)
{
    const double count = size > 0.0 ? std::floor(length / size) : 0.0;
    // Nothing to divide, or not room for one label: no step, no ticks. The
    // answer is true, since wider probes cannot help.
    if (!(span > 0.0) || !std::isfinite(span) || !std::isfinite(start) || !(count >= 1.0)) {
        minorStep = 0.0;
        return true;
    }
    const double smallest = span / count;
    const int needed = decimalsFor(smallest);
    if (decimals < needed) {
        decimals = needed;
        return false;
    }
    minorPerMajor = 10;
    mediumIndex = 5;
    double major = powerOfTen(std::ceil(std::log10(smallest)));
    const double minor = major * 0.1;
    if (smallest < major * 0.5 && decimalsFor(major * 0.5) <= decimals) {
        major *= 0.5;
        minorPerMajor = 5;
        mediumIndex = noMedium;
    }
    decimals = decimalsFor(major);
    minorStep = minor;
    firstTick = std::ceil(start / minor) * minor;
    double firstMajor = std::ceil(start / major) * major;
    if (firstTick > firstMajor)
        firstMajor += major;
    firstCounter = firstCounterFor(minorPerMajor, firstMajor, firstTick, minor);
    return true;
}

bool AxisTickStep::fitMinuteSteps(double size, double length)
{
    const double count = size > 0.0 ? std::floor(length / size) : 0.0;
    if (!(span > 0.0) || !std::isfinite(span) || !std::isfinite(start) || !(count >= 1.0)) {
        minorStep = 0.0;
        return true;
    }
    const double smallest = span / count;
    double major = powerOfTen(std::ceil(std::log10(smallest)));
    // Below a minute the ticks divide it into seconds: a sixth of 0.1 min.
    double minor = major < 1.0 ? major / 6.0 : major * 0.1;
    minorPerMajor = 10;
    mediumIndex = 5;
    if (smallest < major * 0.5) {
        major *= 0.5;
        minorPerMajor = 5;
        mediumIndex = noMedium;
    }
    // Half and whole minutes are divided into ticks of 10 seconds.
    if (major == 0.5 && minor == 0.1 && minorPerMajor == 5) {
        minor = 1.0 / 6.0;
        minorPerMajor = 3;
    }
    if (major == 1.0 && minor == 0.1 && minorPerMajor == 10) {
        minor = 1.0 / 6.0;
        minorPerMajor = 6;
        mediumIndex = 3;
    }
    const double majorMinutes = minorPerMajor * minor;
    const int newDecimals = majorMinutes * 60.0 > 1.0 ? 0 : decimalsFor(majorMinutes * 60.0);
    const double firstMinor = std::ceil(start / minor) * minor;
    firstTick = firstMinor * 60.0;
    minorStep = minor * 60.0;
    firstCounter = firstCounterFor(minorPerMajor, std::ceil(start / majorMinutes) * majorMinutes, firstMinor, minor);
    const bool enough = decimals >= newDecimals;
    decimals = newDecimals;
    return enough;
}
