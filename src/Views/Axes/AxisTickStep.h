#pragma once

// The tick step of a linear axis: how far apart the ticks lie, which of
// them are medium and major ticks, and how many decimals the labels need.
//
// The painter measures a probe label and asks fitDecimalSteps (or
// fitMinuteSteps for time axes) whether a step exists whose labels, each
// that size, fit along the axis; a false answer means the labels need more
// decimals than the probe had, so the painter measures a wider probe and
// asks again.
//
// Ticks run from firstTick by minorStep; the tick counter starts at
// firstCounter and counts one per tick: the tick whose counter reaches
// minorPerMajor is a major tick (the counter then restarts at 0), the one at
// mediumIndex a medium tick, every other a minor tick.
struct AxisTickStep
{
    static constexpr int noMedium = 100;

    int mediumIndex = 5;    // counter value of the medium tick; noMedium for none
    int minorPerMajor = 10; // minor steps per major step: 10, 6, 5 or 3
    int decimals = 0;       // decimals of the labels
    int firstCounter = 0;   // counter value of the first tick
    double minorStep = 0.0; // distance between ticks, in axis units
    double firstTick = 0.0; // value of the first tick, in axis units
    double start = 0.0;     // start of the range (minutes for time axes)
    double span = 0.0;      // end - start (minutes for time axes)

    // The value whose label stands for the widest label of start..end: the
    // rounded end (the start when negative) plus one, except that a value
    // ending in 1 is kept (a "1" is narrow in most fonts, its neighbour not).
    static int probeValue(double start, double end);
    // The decimals a step of that size needs: 0 above 1, else
    // ceil(-log10(step)), kept within 0..15.
    static int decimalsFor(double step);

    // A range is worth ticks when its span is positive and finite.
    bool hasTicks() const;

    void setRange(double start, double end);
    // decimals := decimalsFor(span).
    void setDecimalsForSpan(double span);

    // Decimal axes, after setRange: chooses the step for labels size pixels
    // apart on length pixels. False (with decimals raised) when the labels
    // need more decimals than they have; true when the step is set.
    bool fitDecimalSteps(double size, double length);
    // Time axes, after setRange in minutes: minorStep and firstTick come out
    // in seconds; true when the decimals before the call suffice (decimals
    // are updated either way).
    bool fitMinuteSteps(double size, double length);
};
