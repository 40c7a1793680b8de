#include "Util/FrameNumberFormatter.h"
#include "Text/Format.h"
#include "Util/Rounding.h"
#include <climits>
#include <cmath>
#include <cstdint>

namespace {

// Hands out at most capacity characters of text, the way a fixed wide
// buffer of that size would receive them.
int deliver(QString& out, int capacity, const QString& text)
{
    if (capacity < 0)
        capacity = 0;
    if (text.size() > capacity) {
        out = text.left(capacity);
        return -1;
    }
    out = text;
    return text.size();
}

// A time split into whole minutes and the seconds that remain, for the
// fractional forms. When the remaining seconds would print as 60 with the
// given decimals, they become 0 and the minutes go up by one, so that
// 59.9996 s reads 1:00.000 and never 0:60.000.
struct MinuteSplit
{
    int64_t minutes;
    double rest;
};

MinuteSplit splitMinutes(double seconds, int digits)
{
    MinuteSplit split;
    split.minutes = static_cast<int64_t>(roundHalfUp(std::floor(seconds / 60.0)));
    split.rest = std::fmod(seconds, 60.0);
    // Decide by the printed rounding itself, so that exactly the rests that
    // would show as "60" carry (59.9994 with 3 decimals still reads 59.999).
    if (formatW("%.*f", digits, split.rest).startsWith(QLatin1String("60"))) {
        split.rest = 0.0;
        split.minutes += 1;
    }
    return split;
}

// Negative times are written as a minus sign and the clock text of their
// magnitude (-0:15.500), not with a sign on every field.
QString signPrefix(bool negative)
{
    return negative ? QStringLiteral("-") : QString();
}

} // namespace

// ---- SecondsType ----

const SecondsType* SecondsType::shared()
{
    static const SecondsType* const type = new SecondsType;
    return type;
}

int SecondsType::formatWithFraction(QString& out, int capacity, int digits, double seconds,
                                    bool unitSuffix) const
{
    const int width = digits + 3;
    return deliver(out, capacity, formatW(unitSuffix ? "%*.*fs" : "%*.*f", width, digits, seconds));
}

int SecondsType::formatWhole(QString& out, int capacity, int seconds, bool /*unitSuffix*/) const
{
    return deliver(out, capacity, formatW("%i", seconds));
}

// ---- MinutesType ----

const MinutesType* MinutesType::shared()
{
    static const MinutesType* const type = new MinutesType;
    return type;
}

int MinutesType::formatWithFraction(QString& out, int capacity, int digits, double seconds,
                                    bool unitSuffix) const
{
    const bool negative = seconds < 0.0;
    const MinuteSplit split = splitMinutes(std::fabs(seconds), digits);
    const int width = digits + 3;
    return deliver(out, capacity,
                   signPrefix(negative)
                       + formatW(unitSuffix ? "%i:%0*.*fm" : "%i:%0*.*f", split.minutes, width, digits, split.rest));
}

int MinutesType::formatWhole(QString& out, int capacity, int seconds, bool unitSuffix) const
{
    const bool negative = seconds < 0;
    const int64_t magnitude = negative ? -static_cast<int64_t>(seconds) : seconds;
    return deliver(out, capacity,
                   signPrefix(negative)
                       + formatW(unitSuffix ? "%i:%02im" : "%i:%02i", magnitude / 60, magnitude % 60));
}

// ---- HoursType ----

const HoursType* HoursType::shared()
{
    static const HoursType* const type = new HoursType;
    return type;
}

int HoursType::formatWithFraction(QString& out, int capacity, int digits, double seconds,
                                  bool unitSuffix) const
{
    const bool negative = seconds < 0.0;
    const MinuteSplit split = splitMinutes(std::fabs(seconds), digits);
    const int width = digits + 3;
    return deliver(out, capacity,
                   signPrefix(negative)
                       + formatW(unitSuffix ? "%i:%02i:%0*.*fh" : "%i:%02i:%0*.*f", split.minutes / 60,
                                 split.minutes % 60, width, digits, split.rest));
}

int HoursType::formatWhole(QString& out, int capacity, int seconds, bool /*unitSuffix*/) const
{
    const bool negative = seconds < 0;
    const int64_t magnitude = negative ? -static_cast<int64_t>(seconds) : seconds;
    const int64_t hours = magnitude / 3600;
    return deliver(out, capacity,
                   signPrefix(negative)
                       + formatW("%i:%02i:%02i", hours, magnitude / 60 - 60 * hours, magnitude % 60));
}

// ---- FrameNumberFormatter ----

FrameNumberFormatter::FrameNumberFormatter(double durationSeconds, bool allowSeconds)
{
    types[SecondsIndex] = SecondsType::shared();
    types[MinutesIndex] = MinutesType::shared();
    types[HoursIndex] = HoursType::shared();
    current = types[SecondsIndex];
    if (durationSeconds == 0.0)
        setType(allowSeconds ? SecondsIndex : MinutesIndex);
    else
        setTypeForDuration(durationSeconds, allowSeconds);
}

void FrameNumberFormatter::setType(int index)
{
    if (index < SecondsIndex || index > HoursIndex)
        return;
    typeIndex = index;
    current = types[index];
}

void FrameNumberFormatter::setTypeForDuration(double seconds, bool allowSeconds)
{
    if (seconds < 60.0 && allowSeconds)
        setType(SecondsIndex);
    else if (seconds / 60.0 >= 60.0) // more than 59 whole minutes
        setType(HoursIndex);
    else
        setType(MinutesIndex);
}

int FrameNumberFormatter::format(QString& out, int capacity, int digits, double seconds, bool unitSuffix) const
{
    if (digits != 0)
        return current->formatWithFraction(out, capacity, digits, seconds, unitSuffix);
    long whole = roundHalfUp(seconds);
    if (whole > INT_MAX) whole = INT_MAX;
    if (whole < INT_MIN) whole = INT_MIN;
    return current->formatWhole(out, capacity, static_cast<int>(whole), unitSuffix);
}

QString FrameNumberFormatter::format(int digits, double seconds) const
{
    QString text;
    format(text, 128, digits, seconds, false);
    return text;
}
