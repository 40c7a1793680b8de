#include "Analysis/EggContactQuotient.h"
#include "Audio/DataSources.h"
#include "Options/AnalyzerData.h"
#include "Platform/LogFile.h"
#include "Settings/LoadableFromXML.h"
#include "Util/Rounding.h"
#include <algorithm>
#include <cmath>
#include <limits>

namespace SP = SignalProcessing;

// --- RunningMaximum ------------------------------------------------------------

RunningMaximum::RunningMaximum(int32_t capacity) : values(static_cast<size_t>(std::max(capacity, 1)), 0.0f)
{
}

void RunningMaximum::push(float value)
{
    const float currentMaximum = values[maximumPosition];
    values[writePosition] = value;
    if (value >= currentMaximum) {
        maximumPosition = writePosition;
    } else if (writePosition == maximumPosition) {
        // The maximum itself was overwritten by something smaller.
        maximumPosition = static_cast<size_t>(std::max_element(values.begin(), values.end()) - values.begin());
    }
    if (++writePosition == values.size())
        writePosition = 0;
}

// --- ReferencePulse --------------------------------------------------------------

namespace {

// One glottal cycle in 496ths of its height, at 0, 1/99, 2/99 ... 1.
constexpr int pulseTable[ReferencePulse::pointCount] = {
    8,   59,  115, 167, 216, 260, 300, 335, 366, 392, 418, 439, 460, 473, 480, 485, 490, 492, 495, 496,
    496, 495, 494, 491, 489, 485, 479, 474, 469, 463, 457, 451, 444, 434, 425, 416, 406, 396, 386, 375,
    363, 350, 335, 320, 302, 283, 262, 240, 215, 184, 151, 106, 46,  4,   4,   4,   3,   3,   3,   3,
    2,   2,   2,   2,   2,   2,   2,   2,   2,   2,   2,   1,   1,   1,   1,   1,   1,   1,   1,   1,
    1,   1,   1,   1,   1,   1,   1,   1,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   1,   1,
};

}  // namespace

ReferencePulse::ReferencePulse()
{
    constexpr int segments = pointCount - 1;
    double points[pointCount];
    for (int i = 0; i < pointCount; ++i)
        points[i] = std::round(pulseTable[i] / 496.0 * 1e9) / 1e9;   // nine decimal places
    for (int s = 0; s < segments; ++s) {
        const double t0 = static_cast<double>(s) / segments;
        slopes[s] = (points[s + 1] - points[s]) * segments;
        intercepts[s] = points[s] - slopes[s] * t0;
    }
}

const ReferencePulse& ReferencePulse::instance()
{
    static const ReferencePulse pulse;
    return pulse;
}

double ReferencePulse::valueAt(double t) const
{
    constexpr int segments = pointCount - 1;
    int s = 0;
    if (t > 0.0)
        s = std::min(static_cast<int>(t * segments), segments - 1);
    return slopes[s] * t + intercepts[s];
}

void ReferencePulse::resample(float* dst, int32_t count) const
{
    if (count <= 0)
        return;
    if (count < 2) {
        std::fill(dst, dst + count, 0.0f);
        return;
    }
    for (int32_t k = 0; k < count; ++k)
        dst[k] = static_cast<float>(valueAt(static_cast<double>(k) / (count - 1)));
}

// --- Correlator --------------------------------------------------------------------

Correlator::Correlator() = default;
Correlator::~Correlator() = default;

SP::RealFft* Correlator::transformForOrder(int order)
{
    auto found = transforms.find(order);
    if (found != transforms.end())
        return found->second.get();
    auto transform = std::make_unique<SP::RealFft>();
    if (!transform->init(order, SP::FftScaling::InverseDivN)) {
        Logger::printMessage(1, "Correlator init fft for order %i failed. Status code: %i", order, -1);
        return nullptr;
    }
    SP::RealFft* result = transform.get();
    transforms.emplace(order, std::move(transform));
    return result;
}

int32_t Correlator::correlate(const float* windowSamples, int32_t windowLength, const float* reference,
                              int32_t referenceLength)
{
    if (!windowSamples || !reference || windowLength <= 0 || referenceLength <= 0)
        return -1;
    const int32_t a = std::max(windowLength, referenceLength);
    // The transform length: the power of two at or above 2a, so that the
    // circular correlation does not wrap into the searched lags.
    int order = 0;
    while ((int64_t(1) << order) < 2 * int64_t(a))
        ++order;
    SP::RealFft* transform = transformForOrder(order);
    if (!transform)
        return -1;
    const int32_t n = transform->getSize();

    auto fit = [n](SP::AlignedVector<float>& buffer) {
        if (buffer.size() < static_cast<size_t>(n))
            buffer.resize(static_cast<size_t>(n));
    };
    fit(paddedWindow);
    fit(paddedReference);
    fit(windowSpectrum);
    fit(referenceSpectrum);
    fit(correlation);

    SP::copy(windowSamples, paddedWindow.data(), windowLength);
    SP::zero(paddedWindow.data() + windowLength, n - windowLength);
    SP::copy(reference, paddedReference.data(), referenceLength);
    SP::zero(paddedReference.data() + referenceLength, n - referenceLength);

    transform->forwardPacked(paddedWindow.data(), windowSpectrum.data());
    transform->forwardPacked(paddedReference.data(), referenceSpectrum.data());
    // X = B conj(A), into the window's spectrum; only its real parts are
    // kept, which makes the correlation even in the lag.
    SP::multiplyPackedConj(referenceSpectrum.data(), windowSpectrum.data(), n);
    for (int32_t k = 2; k < n - 1; k += 2)
        windowSpectrum[static_cast<size_t>(k)] = 0.0f;
    transform->inversePacked(windowSpectrum.data(), correlation.data());

    const int32_t first = a / 4;
    int32_t index = 0;
    SP::maxIndex(correlation.data() + first, a - first, index);
    return first + index;
}

// --- ShortTermWaveViewModelBase ---------------------------------------------------------

ShortTermWaveViewModelBase::ShortTermWaveViewModelBase(WaveViewModelDataSource* source) : source(source)
{
}

ShortTermWaveViewModelBase::~ShortTermWaveViewModelBase() = default;

void ShortTermWaveViewModelBase::growBuffers(int32_t count)
{
    if (count <= 0)
        return;
    const size_t size = static_cast<size_t>(count);
    for (auto* buffer : {&audio, &audioDerivative, &egg, &window, &cycle, &eggDerivative}) {
        if (buffer->size() < size)
            buffer->resize(size);
    }
    const size_t interleaved = 2 * size;
    if (readBuffer.size() < interleaved)
        readBuffer.resize(interleaved);
}

bool ShortTermWaveViewModelBase::init(int32_t rate, const Options::AnalyzerData& analyzerData)
{
    const int32_t method = analyzerData.eggOptions.cqMethod == 1 || analyzerData.eggOptions.cqMethod == 2
                               ? analyzerData.eggOptions.cqMethod
                               : 0;
    const float level = static_cast<float>(analyzerData.eggOptions.criterionLevel);
    const bool changed = rate != sampleRate || level != criterionLevel || method != initSettings.method ||
                         analyzerData.useHighPassFilterBeforePitch != filterBeforePitch ||
                         analyzerData.lowestFrequency != initSettings.lowestFrequency ||
                         analyzerData.pitchThreshold != initSettings.pitchThreshold;
    initSettings = {analyzerData.lowestFrequency, analyzerData.pitchThreshold, method};
    sampleRate = rate;
    secondsPerSample = rate > 0 ? 1.0 / rate : 0.0;
    filterBeforePitch = analyzerData.useHighPassFilterBeforePitch;

    double fMin = analyzerData.lowestFrequency;
    if (!(fMin >= 10.0))
        fMin = 10.0;

    // Two periods of the lowest frequency; a block of at least one sample
    // even for a rate that makes no sense.
    const double twoPeriods = 2.0 * rate / fMin;
    int32_t blockOverride = 1;
    if (twoPeriods > 1.0)
        blockOverride = static_cast<int32_t>(
            std::min<long>(roundHalfUp(twoPeriods), Tessavo::NsdfPitchFilter::maxBlockLength));
    pitchFilter.configure(0.0, rate, analyzerData.pitchThreshold, blockOverride);
    pitchFilter.setMinFrequency(fMin);
    blockLength = pitchFilter.getWindowSize();

    {
        // The same line on every machine: the frequency with a decimal point.
        LocaleGuard pointDecimals;
        Logger::printMessage(3, "Initializing ShortTermWaveViewModel to %i Hz, %i Frames/Buffer. fMin: %.2f Hz", rate,
                             blockLength, fMin);
    }

    highPass.design(fMin, rate);
    growBuffers(blockLength);

    criterionLevel = level;
    switch (method) {
    case 1:
        cqMethod = std::make_unique<CQDeterminationMethodTypes::DEggMinMax>(this);
        break;
    case 2:
        cqMethod = std::make_unique<CQDeterminationMethodTypes::CloseDEggOpenCL>(this);
        break;
    default:
        cqMethod = std::make_unique<CQDeterminationMethodTypes::CriterionLevel>(this);
        break;
    }
    dirty = true;
    return changed;
}

void ShortTermWaveViewModelBase::setCentreFrame(int32_t frame)
{
    if (frame != centreFrame) {
        centreFrame = frame;
        dirty = true;
    }
}

int32_t ShortTermWaveViewModelBase::setDelayMs(double ms)
{
    delayMs = ms;
    // The display buffers grow by the delay: a setting far beyond any
    // sensible delay (about 20 s and more) must not turn into gigabytes.
    constexpr double limit = 1 << 20;
    const double samples = ms / 1000.0 * sampleRate;
    if (!std::isfinite(samples))
        delaySamples = 0;
    else
        delaySamples = static_cast<int32_t>(roundHalfUp(std::max(-limit, std::min(limit, samples))));
    return delaySamples;
}

void ShortTermWaveViewModelBase::setDisplayPeriods(double periods)
{
    // A settings file may hold anything: a huge count would grow the display
    // buffers without bound.
    if (std::isnan(periods))
        return;
    const double clamped = std::max(minDisplayPeriods, std::min(maxDisplayPeriods, periods));
    if (clamped != displayPeriods) {
        displayPeriods = clamped;
        dirty = true;
    }
}

bool ShortTermWaveViewModelBase::hasEggChannel() const
{
    return source && source->getChannelSelection() != 1;
}

void ShortTermWaveViewModelBase::readBlock(int64_t start, int32_t count)
{
    if (count <= 0)
        return;
    growBuffers(count);
    const int32_t first = static_cast<int32_t>(
        std::max<int64_t>(std::numeric_limits<int32_t>::min(), std::min<int64_t>(start, std::numeric_limits<int32_t>::max())));
    blockStart = first;
    blockEnd = static_cast<int32_t>(std::min<int64_t>(int64_t(first) + count, std::numeric_limits<int32_t>::max()));
    blockSize = count;

    const int32_t channels = source ? source->getNumChannels() : 0;
    if (channels <= 0) {
        SP::zero(audio.data(), count);
        SP::zero(egg.data(), count);
        return;
    }
    const size_t interleaved = static_cast<size_t>(channels) * static_cast<size_t>(count);
    if (readBuffer.size() < interleaved)
        readBuffer.resize(interleaved);
    source->readFloatFrames(readBuffer.data(), first, count, false, false);

    if (channels == 1) {
        SP::copy(readBuffer.data(), audio.data(), count);
        SP::copy(readBuffer.data(), egg.data(), count);
        return;
    }
    // Channel 0 is the audio unless the selection puts the audio on the
    // right channel.
    const int32_t selection = source->getChannelSelection();
    const bool audioOnRight = selection == 3 || selection == 5;
    float* left = audioOnRight ? egg.data() : audio.data();
    float* right = audioOnRight ? audio.data() : egg.data();
    const float* frame = readBuffer.data();
    for (int32_t i = 0; i < count; ++i, frame += channels) {
        left[i] = frame[0];
        right[i] = frame[1];
    }
}

void ShortTermWaveViewModelBase::update()
{
    if (!dirty)
        return;
    dirty = false;
    clearDisplay();
    if (!source || blockLength <= 0)
        return;
    readBlock(int64_t(centreFrame) - blockLength / 2, blockLength);
    if (analyze())
        buildDisplay();
}

void ShortTermWaveViewModelBase::clearDisplay()
{
    displayLength = 0;
    displayFraction = 0.0;
    eggDerivativeLength = 0;
    audioDisplayLength = 0;
    audioDerivativeLength = 0;
}

void ShortTermWaveViewModelBase::setSamples(const float* samples)
{
    if (!samples || blockLength <= 0)
        return;
    growBuffers(blockLength);
    SP::copy(samples, egg.data(), blockLength);
    blockSize = blockLength;
}

bool ShortTermWaveViewModelBase::analyze()
{
    period = 0;
    const int32_t n = blockLength;
    if (n <= 0 || blockSize < n || !cqMethod)
        return false;

    // The fundamental, on the high-passed EGG when so set.
    bool found;
    if (filterBeforePitch) {
        // The delay line starts at the block's first sample rather than at
        // 0: the EGG rides on an offset, and a zeroed delay line would put
        // the filter's step response, far larger than the filtered cycles,
        // at the start of every block.
        highPass.primeWith(egg[0]);
        highPass.filterBlock(egg.data(), cycle.data(), n);
        found = pitchFilter.estimate(cycle.data(), pitch);
    } else {
        found = pitchFilter.estimate(egg.data(), pitch);
    }
    if (!found || !(pitch.frequency > 0.0))
        return false;

    // The period.
    const double periodSamples = sampleRate / pitch.frequency;
    const int32_t p = static_cast<int32_t>(std::min<double>(roundHalfUp(std::min(periodSamples, 1e9)), n));
    if (p <= 0)
        return false;
    period = p;

    // The reference pulse over one period.
    if (referencePulse.size() < static_cast<size_t>(p))
        referencePulse.resize(static_cast<size_t>(p));
    ReferencePulse::instance().resample(referencePulse.data(), p);

    // Where the correlation window starts: half a period away from
    // the EGG minimum of the first period (after leading silence).
    const int32_t w = static_cast<int32_t>(std::min<long>(roundHalfUp(1.8 * p), n));
    windowLength = w;
    searchStart = 0;
    if (n >= p + w) {
        int32_t m = 0;
        const float minimum = SP::minIndex(egg.data(), p, m);
        int32_t zeros = 0;
        if (m == 0 && minimum == 0.0f) {
            while (zeros < blockSize && egg[static_cast<size_t>(zeros)] == 0.0f)
                ++zeros;
            if (zeros >= blockSize - p)
                return false;
            int32_t index = 0;
            SP::minIndex(egg.data() + zeros, p, index);
            m = zeros + index;
        }
        if (m < zeros + p / 2)
            m += p / 2;
        else
            m -= p / 2;
        // After a long run of leading zeros the window would reach past the
        // block: it ends at the block's end instead.
        searchStart = std::min(m, blockSize - w);
    }

    // The correlation window, normalised to 0..1.
    SP::copy(egg.data() + searchStart, window.data(), w);
    float windowMin = 0.0f;
    float windowMax = 0.0f;
    SP::minMax(window.data(), w, windowMin, windowMax);
    SP::addC(-windowMin, window.data(), w);
    if (windowMax > windowMin)
        SP::multiplyC(1.0f / (windowMax - windowMin), window.data(), w);

    // The cycle that matches the reference pulse best.
    const int32_t best = correlator.correlate(window.data(), w, referencePulse.data(), p);
    if (best < 0)
        return false;
    cycleStart = best + searchStart - 1;
    if (cycleStart < 0 || p + cycleStart > n)
        cycleStart = 0;

    // The derivative, the normalised cycle, the instants.
    const int32_t end = std::min(cycleStart + p, blockSize - 1);
    return measureCycle(cycleStart, end - cycleStart);
}

bool ShortTermWaveViewModelBase::analyzeCycle(const float* rawCycle, int32_t length, int32_t cyclePeriod)
{
    if (!rawCycle || length < 1 || cyclePeriod <= 0 || !cqMethod)
        return false;
    growBuffers(length + 1);
    SP::copy(rawCycle, egg.data(), length + 1);
    blockSize = length + 1;
    period = cyclePeriod;
    cycleStart = 0;
    return measureCycle(0, length);
}

bool ShortTermWaveViewModelBase::measureCycle(int32_t start, int32_t length)
{
    cycleLength = length;
    // A cycle needs two samples for a crossing between them.
    if (length < 2 || !cqMethod)
        return false;
    const int32_t p = period;

    // The derivative; its extremes are where the folds close and open
    // fastest.
    const float* raw = egg.data() + start;
    for (int32_t k = 0; k < length; ++k)
        eggDerivative[static_cast<size_t>(k)] = raw[k + 1] - raw[k];
    float derivativeMin = 0.0f;
    float derivativeMax = 0.0f;
    SP::minMaxIndex(eggDerivative.data(), length, derivativeMin, openingIndex, derivativeMax, closingIndex);
    SP::addC(-derivativeMin, eggDerivative.data(), length);
    if (derivativeMax > derivativeMin)
        SP::multiplyC(1.0f / (derivativeMax - derivativeMin), eggDerivative.data(), length);

    // The cycle itself, normalised to 0..1.
    SP::copy(raw, cycle.data(), length);
    float maximum = 0.0f;
    SP::minMax(cycle.data(), length, cycleMin, maximum);
    cycleRange = maximum - cycleMin;
    SP::addC(-cycleMin, cycle.data(), length);
    if (cycleRange > 0.0f)
        SP::multiplyC(1.0f / cycleRange, cycle.data(), length);

    // The instants and the quotients.
    if (!cqMethod->determine())
        return false;
    const float periodFloat = static_cast<float>(p);
    closingPhase = closingPosition / periodFloat;
    openingPhase = openingPosition / periodFloat;
    if (openingPosition >= closingPosition) {
        contactQuotient = (openingPosition - closingPosition) / periodFloat;
        closingPhaseWrapped = closingPhase;
    } else {
        contactQuotient = (openingPosition - closingPosition + periodFloat) / periodFloat;
        closingPhaseWrapped = closingPhase - 1.0f;
    }
    return true;
}

float ShortTermWaveViewModelBase::crossingPosition(int32_t x) const
{
    const float here = cycle[static_cast<size_t>(x)];
    const float slope = cycle[static_cast<size_t>(x) + 1] - here;
    if (slope == 0.0f)
        return static_cast<float>(x);
    // Kept between the two samples: where the level does not lie between
    // them the straight line would put the instant outside the step.
    const float fraction = std::max(0.0f, std::min(1.0f, (criterionLevel - here) / slope));
    return static_cast<float>(x) + fraction;
}

void ShortTermWaveViewModelBase::buildDisplay()
{
    const int32_t p = period;
    if (p <= 0)
        return;
    const int32_t n = blockLength;

    // Three periods centred on the analysed cycle.
    const int32_t analysedStart = cycleStart;
    int32_t shift = 0;
    displayLength = p;
    displayFraction = 0.0;
    if (displayPeriods > 1.0) {
        displayLength = static_cast<int32_t>(roundHalfUp(p * displayPeriods));
        const double half = (displayLength - p) / 2.0;
        shift = static_cast<int32_t>(roundHalfUp(half));
        cycleStart -= shift;
        displayFraction = half - shift;
    }

    // The stretch shown must lie in the block, the sample after it
    // included; otherwise it is read afresh.
    const int32_t needed = displayLength + 1 + std::max(delaySamples, 0);
    growBuffers(needed);
    cycleOffset = analysedStart;
    if (cycleStart < 0 || analysedStart + shift + p > n || cycleStart + displayLength + 1 > blockSize) {
        readBlock(int64_t(blockStart) + cycleStart, needed);
        cycleStart = 0;
        cycleOffset = shift;
    }

    // The audio shown lags the EGG by the delay.
    audioDisplayStart = std::max(cycleStart + delaySamples, 0);

    // The EGG shown, scaled so that the analysed cycle spans 0..1.
    const float* raw = egg.data() + cycleStart;
    SP::addC(raw, -cycleMin, cycle.data(), displayLength + 1);
    if (cycleRange > 0.0f)
        SP::multiplyC(1.0f / cycleRange, cycle.data(), displayLength + 1);

    // Its derivative, up to the block's end.
    eggDerivativeLength = std::max(0, std::min(displayLength, blockSize - 1 - cycleStart));
    for (int32_t k = 0; k < eggDerivativeLength; ++k)
        eggDerivative[static_cast<size_t>(k)] = raw[k + 1] - raw[k];
    auto normalise = [](float* values, int32_t count) {
        if (count <= 0)
            return;
        float low = 0.0f;
        float high = 0.0f;
        SP::minMax(values, count, low, high);
        if (high > 0.0f && high - low > 0.0f) {
            SP::addC(-low, values, count);
            SP::multiplyC(1.0f / (high - low), values, count);
        }
    };
    normalise(eggDerivative.data(), eggDerivativeLength);

    // The audio from its (delayed) start, and its derivative.
    audioDisplayLength = std::max(0, std::min(blockSize - audioDisplayStart, displayLength));
    audioDerivativeLength = std::max(0, std::min(audioDisplayLength, blockSize - 1 - audioDisplayStart));
    float* audioShown = audio.data() + audioDisplayStart;
    for (int32_t k = 0; k < audioDerivativeLength; ++k)
        audioDerivative[static_cast<size_t>(k)] = audioShown[k + 1] - audioShown[k];
    normalise(audioDerivative.data(), audioDerivativeLength);
    normalise(audioShown, audioDisplayLength);
}

// --- The methods ----------------------------------------------------------------------

namespace CQDeterminationMethodTypes {

bool CriterionLevel::determine()
{
    ShortTermWaveViewModelBase& m = *model;
    const int32_t length = m.cycleLength;
    if (length < 1)
        return false;
    const float* cycle = m.cycle.data();
    const float c = m.criterionLevel;
    const int32_t last = length - 1;

    // The closing: the last sample below the level before the first rise.
    int32_t closing = 0;
    bool wrap = false;
    if (cycle[0] < c) {
        while (closing < last && cycle[closing + 1] < c)
            ++closing;
    } else {
        // The cycle starts in contact: the closing lies near its end.
        wrap = cycle[last] >= c;
    }

    // The opening: the last sample at or above the level before it drops.
    int32_t opening = std::min(closing + 1, last);
    if (cycle[opening] >= c) {
        while (opening < last && cycle[opening + 1] >= c)
            ++opening;
    }

    // The closing before the final stretch of contact.
    if (wrap) {
        int32_t j = last;
        while (j > 0 && cycle[j] >= c)
            --j;
        closing = cycle[j] < c ? j : 0;
    }

    // The positions, refined between samples where the level is crossed.
    m.closingIndex = closing;
    m.openingIndex = opening;
    m.closingPosition = (closing > 0 && closing < last) ? m.crossingPosition(closing) : static_cast<float>(closing);
    m.openingPosition = opening < last ? m.crossingPosition(opening) : static_cast<float>(opening);
    return true;
}

bool DEggMinMax::determine()
{
    ShortTermWaveViewModelBase& m = *model;
    const int32_t length = m.cycleLength;
    if (length < 1)
        return false;
    const float* cycle = m.cycle.data();
    int32_t opening = m.openingIndex;
    if (cycle[opening] > 0.8f) {
        // Still on the contact plateau: the opening is the first dEGG
        // minimum once the EGG has come down from it.
        int32_t j = opening;
        while (j < length && cycle[j] > 0.8f)
            ++j;
        if (j >= length) {
            opening = length;
        } else {
            int32_t index = 0;
            SP::minIndex(m.eggDerivative.data() + j, length - j, index);
            opening = j + index;
        }
    }
    m.openingIndex = opening;
    m.closingPosition = static_cast<float>(m.closingIndex);
    m.openingPosition = static_cast<float>(opening);
    return true;
}

bool CloseDEggOpenCL::determine()
{
    ShortTermWaveViewModelBase& m = *model;
    const int32_t length = m.cycleLength;
    if (length < 2)
        return false;
    const float* cycle = m.cycle.data();
    const float c = m.criterionLevel;
    const int32_t k = m.closingIndex;

    // j walks over the samples up to the search end e; the search wraps to
    // the start of the cycle, up to just before the closing, when the end of
    // the cycle has no crossing. An empty range after a wrap has none.
    int32_t e = length - 1;
    int32_t j = k + 1;
    bool wrapped = false;
    if (k + 1 >= length - 1) {
        wrapped = true;
        j = 0;
        e = k - 1;
    }
    auto skipBelow = [&]() {
        while (j < e && cycle[j + 1] < c)
            ++j;
    };
    auto skipAtOrAbove = [&]() {
        while (j < e && cycle[j + 1] >= c)
            ++j;
    };
    // After a wrap: from sample 0 over the samples below the level; false
    // when the range ends still below it.
    auto riseFromStart = [&]() {
        if (e < 0)
            return false;
        j = 0;
        if (cycle[0] < c) {
            skipBelow();
            if (j == e && cycle[e] < c)
                return false;
        }
        return true;
    };
    if (e < 0)
        return false;

    // Up to the first sample at or above the level.
    if (cycle[j] < c) {
        skipBelow();
        if (j == e && cycle[e] < c) {
            if (wrapped)
                return false;
            e = k - 1;
            if (!riseFromStart())
                return false;
        }
        ++j;
        if (j >= e) {
            e = k - 2;
            if (!riseFromStart())
                return false;
            ++j;
        }
    }

    // On to the last sample at or above the level before it drops.
    if (j < length && cycle[j] >= c) {
        skipAtOrAbove();
        if (j == e && cycle[e] >= c) {
            j = 0;
            if (cycle[0] < c)
                skipBelow();
            ++j;
            if (j >= e)
                j = 0;
            if (cycle[j] >= c)
                skipAtOrAbove();
        }
    }

    // The opening between j and the sample after it.
    m.openingIndex = j;
    m.closingPosition = static_cast<float>(k);
    m.openingPosition = j < e ? m.crossingPosition(j) : static_cast<float>(j);
    return true;
}

}  // namespace CQDeterminationMethodTypes
