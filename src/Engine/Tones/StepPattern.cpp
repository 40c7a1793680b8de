#include "Tones/StepPattern.h"
#include "Tones/FormantPath.h"
#include "Tones/ToneGeneratorOptions.h"
#include "Util/Rounding.h"
#include <algorithm>
#include <cmath>

namespace {

struct StepTable
{
    std::vector<double> steps;  // cents, walked cyclically
    bool scale = false;         // first note twice as long, top note repeated on the way back
};

StepTable stepTableFor(int32_t fundamentalType, double interval)
{
    switch (fundamentalType) {
    case 2: return {{200, 200, 100, 200, 200, 200, 100}, true};
    case 3: return {{200, 100, 200, 200, 100, 200, 200}, true};
    case 4: return {{400, 300, 500}, false};
    case 5: return {{300, 400, 500}, false};
    case 8: return {{700, 500}, false};
    default: return {{interval}, false};  // a single step over the whole interval
    }
}

// Cents per unit of natural logarithm: 1 / ln of a hundredth of a tempered
// semitone, worked out in this order so that an octave comes out a hair
// above 1200 cents and the top note of an octave pattern is reached.
double centsPerNeper()
{
    static const double k = 1.0 / std::log(std::pow(std::pow(2.0, 1.0 / 12.0), 0.01));
    return k;
}

}  // namespace

double StepPattern::startFrequency(double hz)
{
    return Options::ToneGeneratorOptions::usableFundamental(hz);
}

double StepPattern::intervalCents(double fromHz, double toHz)
{
    return std::log(startFrequency(toHz) / startFrequency(fromHz)) * centsPerNeper();
}

void StepPattern::build(int32_t sampleCount, double fundamentalFrom, double fundamentalTo, bool returnToStart,
                        int32_t fundamentalType, double transitionFraction)
{
    double interval = intervalCents(fundamentalFrom, fundamentalTo);
    const bool descending = interval < 0.0;
    if (descending)
        interval = -interval;
    StepTable table = stepTableFor(fundamentalType, interval);
    if (descending)
        std::reverse(table.steps.begin(), table.steps.end());
    const size_t stepCount = table.steps.size();

    values.assign(1, 0.0);
    double sum = 0.0;
    size_t next = 0;
    size_t forwardSteps = 0;
    // A step of 0 (a single step over no interval) would never get anywhere.
    while (table.steps[next] > 0.0 && sum + table.steps[next] <= interval) {
        sum += table.steps[next];
        values.push_back(sum);
        next = (next + 1) % stepCount;
        ++forwardSteps;
    }

    if (returnToStart) {
        double v = values.back();
        if (table.scale)
            values.push_back(v);
        // Back down through the same steps in reverse; without a step up
        // there is nothing to walk back.
        size_t back = (next + stepCount - 1) % stepCount;
        for (size_t walked = 0; walked < forwardSteps && std::fabs(v) > 1e-11; ++walked) {
            v -= table.steps[back];
            values.push_back(v);
            back = (back + stepCount - 1) % stepCount;
        }
    }
    if (values.size() >= 2 && values[values.size() - 1] == values[values.size() - 2])
        values.pop_back();
    if (descending) {
        for (double& value : values)
            value = -value;
    }

    totalSamples = std::max(sampleCount, 0);
    valueCount = static_cast<int32_t>(values.size());
    const int32_t divisor = table.scale ? valueCount + 2 : fundamentalType == 1 ? valueCount : valueCount + 1;
    samplesPerStep = totalSamples / std::max(divisor, 1);

    // Below a smoothness of 0 the transition would have a negative length.
    TransitionShape shape = transitionShape(transitionFraction, 0.2, 0.5);
    if (!(shape.fraction > 0.0))
        shape.fraction = 0.0;
    const double c = samplesPerStep;
    transitionLength = std::max(truncToInt32(c * shape.fraction), 0);
    holdLength = samplesPerStep - transitionLength;
    const int32_t scaleShare = table.scale ? 1 : 0;
    firstHold = truncToInt32(c * (scaleShare + 1) - transitionLength + c * shape.fraction * 0.5);
    const int64_t lastStart = static_cast<int64_t>(divisor - 2) * samplesPerStep + firstHold;
    lastLength = static_cast<int32_t>(std::max<int64_t>(totalSamples - lastStart, 0));

    transitionTable.resize(static_cast<size_t>(transitionLength));
    if (transitionLength > 0) {
        const QEasingCurve curve = transitionCurve(shape.control);
        const double last = transitionLength - 1;
        transitionTable[0] = curve.valueForProgress(0.0);
        for (int32_t k = 1; k < transitionLength; ++k)
            transitionTable[static_cast<size_t>(k)] = curve.valueForProgress(k / last);
    }
}

void StepPatternCursor::start(const StepPattern& stepPattern)
{
    pattern = &stepPattern;
    transitionTable = stepPattern.transitionTable.data();
    index = 0;
    holdCounter = 0;
    transitionCounter = 0;
    loadSegment();
}

void StepPatternCursor::loadSegment()
{
    const int32_t n = pattern ? pattern->valueCount : 0;
    if (index >= n) {
        currentValue = 0.0;
        delta = 0.0;
        segmentHold = 0;
        segmentTransition = 0;
        return;
    }
    currentValue = pattern->values[static_cast<size_t>(index)];
    if (index < n - 1) {
        delta = pattern->values[static_cast<size_t>(index) + 1] - currentValue;
        segmentHold = index == 0 ? pattern->firstHold : pattern->holdLength;
        segmentTransition = pattern->transitionLength;
    } else {
        delta = 0.0;
        segmentHold = pattern->lastLength;
        segmentTransition = 0;
    }
}

void FundamentalSweep::setUp(double fundamentalFrom, double fundamentalTo, bool linear)
{
    // The ends as the converter takes them: not finite is 0 Hz, and on a
    // logarithmic axis below 1 Hz is 1 Hz.
    const auto effective = [linear](double hz) {
        return linear ? (std::isfinite(hz) ? hz : 0.0) : StepPattern::startFrequency(hz);
    };
    const double from = effective(fundamentalFrom);
    const double to = effective(fundamentalTo);
    converter.allowReversal = true;
    converter.setScaleMode(linear ? LinLogConverter::Linear : LinLogConverter::Logarithmic, false);
    converter.setRange(from, to, false);
    converter.setPixelExtent(1.0);
    descending = from > to;
    // Ends that meet would be widened by the converter into a 1 Hz sweep;
    // they are one frequency.
    flat = std::fabs(to - from) < 1e-11;
    flatFrequency = from;
}
