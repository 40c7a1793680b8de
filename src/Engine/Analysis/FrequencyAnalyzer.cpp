#include "Analysis/FrequencyAnalyzer.h"
#include "Analysis/FrequencyResampler.h"
#include "Platform/LogFile.h"
#include <QMutexLocker>
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <iostream>
#include <thread>

using namespace SignalProcessing;

namespace {

const double kPi = 3.14159265358979323846;

// 10 / ln 10 turns a natural logarithm of a power into decibels.
const float kDbPerNeper = 10.0f / std::log(10.0f);

const double kLn2 = 0.69314718055994530942;

// Frequency of the lowest bin: logarithmic axes must never meet 0 Hz.
const double kLowestBinFrequency = 1e-12;

// The test tones of the self-calibration: the frequencies at pixels 2 to 11
// of a 12-pixel logarithmic axis over the analyser's bins, as that axis
// computes them (ends below 1 Hz raised to 1 Hz, a reversed range swapped,
// an empty one widened by 1 Hz).
std::vector<double> calibrationFrequencies(double lowest, double highest)
{
    lowest = std::isfinite(lowest) ? std::max(lowest, 1.0) : 1.0;
    highest = std::isfinite(highest) ? std::max(highest, 1.0) : 1.0;
    if (lowest > highest)
        std::swap(lowest, highest);
    if (std::fabs(highest - lowest) < 1e-11)
        highest = lowest + 1.0;
    std::vector<double> frequencies;
    for (int pixel = 2; pixel <= 11; ++pixel)
        frequencies.push_back(static_cast<float>(lowest * std::pow(highest / lowest, pixel / 12.0)));
    return frequencies;
}

QMutex& assignMutex()
{
    static QMutex mutex;
    return mutex;
}

}  // namespace

void FrequencyAnalyzer::fillWindow(int32_t type, float* coefficients, int32_t length)
{
    if (length <= 0)
        return;
    set(1.0f, coefficients, length);
    auto cosineSum = [&](double a0, double a1, double a2, double a3) {
        if (length < 2)
            return;
        for (int32_t n = 0; n < length; ++n) {
            const double x = 2.0 * kPi * n / (length - 1);
            coefficients[n] = static_cast<float>(a0 - a1 * std::cos(x) + a2 * std::cos(2.0 * x) - a3 * std::cos(3.0 * x));
        }
    };
    switch (type) {
    case Hamming:
        windowHamming(coefficients, length);
        break;
    case Hann:
        windowHann(coefficients, length);
        break;
    case Blackman:
        windowBlackmanOptimal(coefficients, length);
        break;
    case Nuttall:
        cosineSum(0.355768, 0.487396, 0.144232, 0.012604);
        break;
    case Bartlett:
        windowBartlett(coefficients, length);
        break;
    case BlackmanNuttall:
        cosineSum(0.3635819, 0.4891775, 0.1365995, 0.0106411);
        break;
    default:
        break;
    }
}

void FrequencyAnalyzer::init(int32_t newRate, int32_t points, int32_t framesPerBuffer, int32_t type, double calibration)
{
    rate = newRate;
    fftPoints = std::max<int32_t>(0, points);
    windowLength = std::max<int32_t>(0, std::min(fftPoints, framesPerBuffer));
    binCount = fftPoints / 2;

    binWidth = fftPoints > 0 ? static_cast<double>(rate) / fftPoints : 0.0;
    binFrequencies.resize(static_cast<size_t>(binCount));
    for (int32_t i = 1; i < binCount; ++i)
        binFrequencies[static_cast<size_t>(i)] = binWidth * i;
    if (binCount > 0)
        binFrequencies[0] = kLowestBinFrequency;

    windowType = type;
    window.assign(static_cast<size_t>(windowLength), 1.0f);
    fillWindow(windowType, window.data(), windowLength);

    fftInput.assign(static_cast<size_t>(fftPoints) + 2, 0.0f);

    fft.clear();
    const int order = fftPoints > 0 ? static_cast<int>(std::lrint(std::log(static_cast<double>(fftPoints)) / std::log(2.0))) : 0;
    // A size that is not a power of two still gets a transform of its own
    // size, so that the buffers always match the transform.
    const bool ready = fftPoints > 0 && (fftPoints == (1 << std::min(order, 30)) ? fft.init(order) : fft.initSize(fftPoints));
    if (!ready)
        Logger::printMessage(1, "Init fft for order %i failed. Status code: %i", order, -1);

    fftOutput.assign(static_cast<size_t>(fftPoints) + 2, 0.0f);
    calibrationDb = 0.0;

    if (calibration != 0.0)
        calibrationDb = calibration;
    else
        calibrate();

    Logger::printMessage(3, "Initializing FrequencyAnalyzer to %i Hz, %i Points, %i Frames/Buffer", newRate, points, framesPerBuffer);
}

void FrequencyAnalyzer::calibrate()
{
    if (binCount < 2 || windowLength <= 0 || rate <= 0 || !fft.isValid())
        return;
    const double highest = static_cast<float>(binFrequencies[static_cast<size_t>(binCount - 1)]);
    AlignedVector<float> toneBuffer(static_cast<size_t>(windowLength));
    AlignedVector<float> magnitudes(static_cast<size_t>(binCount));
    double loudest = 0.0;
    for (double frequency : calibrationFrequencies(binFrequencies[1], highest)) {
        if (frequency < 50.0 || frequency > 5000.0)
            continue;
        tone(toneBuffer.data(), windowLength, 1.0f, frequency / rate);
        transformBlock(toneBuffer.data());
        magnitude(fftOutput.data(), magnitudes.data(), binCount);
        int k = 0;
        const double y1 = maxIndex(magnitudes.data(), binCount, k);
        double peak = y1;
        // A parabola through the peak bin and its neighbours finds the top
        // of a tone that falls between bins.
        if (k > 0 && k < binCount - 2) {
            const double y0 = magnitudes[static_cast<size_t>(k - 1)];
            const double y2 = magnitudes[static_cast<size_t>(k + 1)];
            const double curvature = y0 + y2 - 2.0 * y1;
            if (curvature != 0.0)
                peak = y1 - (y0 - y2) * (y0 - y2) / (8.0 * curvature);
        }
        loudest = std::max(loudest, peak);
    }
    // No usable tone (too few bins in 50..5000 Hz): stay uncalibrated rather
    // than divide by zero.
    if (loudest > 0.0 && std::isfinite(loudest))
        calibrationDb = 20.0 * std::log10(1.0 / loudest);
}

void FrequencyAnalyzer::assignSettings(const FrequencyAnalyzer& other)
{
    if (rate == other.rate && windowLength == other.windowLength && fftPoints == other.fftPoints
        && binCount == other.binCount && windowType == other.windowType && binWidth == other.binWidth
        && calibrationDb == other.calibrationDb)
        return;
    {
        static int instanceCounter = 0;
        QMutexLocker lock(&assignMutex());
        ++instanceCounter;
        std::cout << "initializing FrequencyAnalyzer instance " << instanceCounter << " in thread "
                  << std::this_thread::get_id() << std::endl;
    }
    init(static_cast<int32_t>(other.fftPoints * other.binWidth), other.fftPoints, other.windowLength, other.windowType,
         other.calibrationDb);
}

void FrequencyAnalyzer::transformBlock(const float* input)
{
    // The window product is the copy into the transform's input; the
    // padding behind it was zeroed by init and is never written again.
    multiply(window.data(), input, fftInput.data(), windowLength);
    fft.forward(fftInput.data(), fftOutput.data());
}

void FrequencyAnalyzer::flooredPower(float* out) const
{
    power(fftOutput.data(), out, binCount);
    thresholdLT(out, binCount, powerFloor);
}

void FrequencyAnalyzer::analyzeRange(const float* input, float* output, FrequencyAxisResampler& resampler)
{
    computeIntensityColumn(input, output, resampler);
}

double FrequencyAnalyzer::setIntensityRange(double topDb, double rangeDb)
{
    // A zero range would turn every intensity into infinity or NaN; the
    // narrowest range still gives a step at the top.
    if (!(std::fabs(rangeDb) >= 1e-9))
        rangeDb = 1e-9;
    const double bottom = topDb - rangeDb;
    const double span = topDb - bottom;
    displayScale = (1.0 / span) * kDbPerNeper;
    displayOffset = (calibrationDb - (bottom + topDb) / 2.0) / span + 0.5;
    return displayScale;
}

void FrequencyAnalyzer::computeSpectrumDb(const float* input, float* output)
{
    computeSpectrumDb(input, output, 0, binCount);
}

void FrequencyAnalyzer::computeSpectrumDb(const float* input, float* output, int firstBin, int binEnd)
{
    if (!fft.isValid())
        return;
    firstBin = std::max(firstBin, 0);
    binEnd = std::min(binEnd, binCount);
    if (firstBin >= binEnd)
        return;
    transformBlock(input);
    // Power, floor, logarithm, dB scale and calibration in one pass over
    // the bins asked for: this is the analyser's hot loop. The kernel treats
    // every bin alike wherever it sits, so a range gives the whole
    // spectrum's bits.
    powerLog2Levels(fftOutput.data() + 2 * static_cast<ptrdiff_t>(firstBin), output + firstBin, binEnd - firstBin,
                    powerFloor, decibelsPerLog2, static_cast<float>(calibrationDb));
}

void FrequencyAnalyzer::computePowerSpectrum(const float* input, float* output)
{
    if (!fft.isValid())
        return;
    transformBlock(input);
    flooredPower(output);
}

void FrequencyAnalyzer::powerToDb(double* values)
{
    thresholdLT(values, binCount, static_cast<double>(powerFloor));
    ln(values, binCount);
    multiplyC(static_cast<double>(kDbPerNeper), values, binCount);
    addC(calibrationDb, values, binCount);
}

void FrequencyAnalyzer::computeIntensityColumn(const float* input, float* output, FrequencyAxisResampler& resampler)
{
    if (!fft.isValid())
        return;
    // The resampler reads one value per bin of its own set-up; one made for
    // a larger spectrum would read past ours.
    if (resampler.getBinPixels().size() > static_cast<size_t>(binCount))
        return;
    transformBlock(input);
    // Powers straight from the spectrum onto the axis: only the bins the
    // axis shows are squared, and no power array is written in between.
    const int count = resampler.mapPower(fftOutput.data(), output);
    // displayScale applies to the natural logarithm; log2 x = ln x / ln 2.
    log2Levels(output, output, count, powerFloor, static_cast<float>(displayScale * kLn2), static_cast<float>(displayOffset));
    resampler.correctEdges(output);
}

void FrequencyAnalyzer::computeMagnitudeSpectrum(const float* buffer, float* output)
{
    if (!fft.isValid())
        return;
    fft.forward(buffer, fftOutput.data());
    magnitude(fftOutput.data(), output, binCount);
}

int FrequencyAnalyzer::nearestBin(double hz) const
{
    if (binFrequencies.empty())
        return 0;
    auto found = std::lower_bound(binFrequencies.begin(), binFrequencies.end(), hz);
    int index = static_cast<int>(found - binFrequencies.begin());
    index = std::min(index, binCount - 1);
    if (index >= 1) {
        const double upper = binFrequencies[static_cast<size_t>(index)];
        const double lower = binFrequencies[static_cast<size_t>(index - 1)];
        if (upper - hz > hz - lower)
            return index - 1;
    }
    return index;
}
