#pragma once
#include "Analysis/LinLogConverter.h"
#include <cstdint>
#include <vector>

// The fundamental's trajectory of a generated sound when it moves: a
// pattern of discrete notes joined by shaped transitions (StepPattern, read
// through a StepPatternCursor), or a sweep (FundamentalSweep).
//
// Who calls what: the oscillator bank builds the pattern once per sound
// (StepPattern::build with the sound's sample count and the parameter
// set's fields), starts its cursor on it, and then calls
// StepPatternCursor::nextValue exactly once per rendered sample of the
// first partial, never rewinding; the frequency of that sample is
// StepPattern::startFrequency(fundamentalFrom) x 2^(value / 1200). A sweep
// is set up once (FundamentalSweep::setUp) and read at the sweep position
// t, which starts at 0 and grows by 1 / totalSamples per sample.
//
// Invariants: after build, values holds at least one entry, values[0] is 0,
// all lengths are >= 0 and transitionTable holds transitionLength entries.
// nextValue allocates nothing. A pattern must outlive the cursors started
// on it and must not be rebuilt while they read it.

class StepPattern
{
public:
    // The steps of fundamentalType 1, 2, 3, 4, 5 and 8. Fundamentals below
    // 1 Hz or not finite count as 1 Hz, so the interval, and with it the
    // note list, stays finite.
    void build(int32_t totalSamples, double fundamentalFrom, double fundamentalTo, bool returnToStart,
               int32_t fundamentalType, double transitionFraction);

    // The frequency the pattern's cents are relative to: hz, or 1 Hz for a
    // value below 1 Hz or not finite.
    static double startFrequency(double hz);

    // The interval between two fundamentals in cents, as the pattern
    // measures it (an octave is slightly above 1200).
    static double intervalCents(double fromHz, double toHz);

    int32_t samplesPerStep = 0;    // C = N / divisor
    int32_t holdLength = 0;        // C - D: hold of every inner note before its transition
    int32_t transitionLength = 0;  // D
    int32_t totalSamples = 0;      // N
    int32_t valueCount = 0;        // n
    std::vector<double> values;    // cents relative to the start, playing order
    std::vector<double> transitionTable;  // D curve values rising from 0 to 1
    int32_t firstHold = 0;         // E: hold of the first note before the first transition
    int32_t lastLength = 0;        // hold recorded for the last note (the note stays after it)
};

// Reads a StepPattern sample by sample.
class StepPatternCursor
{
public:
    // Binds the cursor to the pattern, both counters 0, segment 0 loaded.
    void start(const StepPattern& stepPattern);

    // Loads the current value, delta and lengths of segment index. With index
    // beyond the last note all four are 0.
    void loadSegment();

    // The pattern's value (cents) at the next sample.
    double nextValue()
    {
        if (index >= pattern->valueCount)
            return currentValue;
        for (;;) {
            if (holdCounter < segmentHold) {
                ++holdCounter;
                return currentValue;
            }
            if (transitionCounter < segmentTransition)
                return currentValue + transitionTable[transitionCounter++] * delta;
            ++index;
            holdCounter = 0;
            transitionCounter = 0;
            if (index >= pattern->valueCount)
                return currentValue;
            loadSegment();
        }
    }

    int32_t index = 0;             // segment j
    int32_t holdCounter = 0;
    int32_t transitionCounter = 0;
    double currentValue = 0.0;     // cents
    double delta = 0.0;            // cents to the next note
    int32_t segmentHold = 0;
    int32_t segmentTransition = 0;

private:
    const StepPattern* pattern = nullptr;
    const double* transitionTable = nullptr;
};

// A linear or logarithmic sweep between two fundamentals, either way.
class FundamentalSweep
{
public:
    // Linear in Hz when linear, else geometric with ends below 1 Hz taken as
    // 1 Hz; ends that are not finite count as 0 Hz (linear) or 1 Hz.
    void setUp(double fundamentalFrom, double fundamentalTo, bool linear);

    // The frequency at sweep position t (0 .. 1): fundamentalFrom at 0,
    // fundamentalTo at 1.
    double frequencyAt(double t) const
    {
        if (flat)
            return flatFrequency;
        return converter.positionToFrequency(descending ? 1.0 - t : t);
    }

    LinLogConverter converter;  // ascending range, position axis 0..1
    bool descending = false;    // fundamentalFrom > fundamentalTo

private:
    bool flat = false;          // both ends the same after the 1 Hz rule
    double flatFrequency = 0.0;
};
