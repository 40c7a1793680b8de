#pragma once
#include "Analysis/SignalProcessing.h"
#include <QMutex>
#include <cstdint>
#include <vector>

class FrequencyAxisResampler;

// Base of the analysers run over a frame range. Users hold the mutex around
// every computation: an analyser keeps per-call state in its buffers.
class Analyzer
{
public:
    virtual ~Analyzer() = default;
    // One column of display values from one block of samples.
    virtual void analyzeRange(const float* input, float* output, FrequencyAxisResampler& resampler) = 0;

    QMutex& getMutex() { return mutex; }

private:
    QMutex mutex;
};

class FrequencyAnalyzerBase : public Analyzer
{
public:
    // Sets the display scale and offset of computeIntensityColumn so that
    // it yields 0 at topDb - rangeDb and 1 at topDb; returns the scale.
    virtual double setIntensityRange(double topDb, double rangeDb) = 0;
    // Calibrated dB spectrum of one block of getWindowLength() samples into
    // getBinCount() values.
    virtual void computeSpectrumDb(const float* input, float* output) = 0;
    virtual double getBinFrequency(int bin) const = 0;
    virtual double binToFrequency(double bin) const = 0;
    virtual int nearestBin(double hz) const = 0;
    virtual const std::vector<double>& getBinFrequencies() const = 0;
    virtual int getBinCount() const = 0;
    // Power spectrum of one block, floored at the smallest normal float.
    virtual void computePowerSpectrum(const float* input, float* output) = 0;
    // getBinCount() power values to calibrated dB, in place.
    virtual void powerToDb(double* values) = 0;
    // Display intensities of one block on the points of the resampler.
    virtual void computeIntensityColumn(const float* input, float* output, FrequencyAxisResampler& resampler) = 0;
    // Magnitude spectrum of getFftPoints() samples already windowed and
    // padded (the buffer holds getFftPoints() + 2 floats and is not changed).
    virtual void computeMagnitudeSpectrum(const float* fftInput, float* output) = 0;
};

// Windowed, zero-padded real FFT of one block of mono samples, with the
// power of each bin in decibels plus a calibration offset under which a
// full-scale pure tone reads about 0 dB.
class FrequencyAnalyzer : public FrequencyAnalyzerBase
{
public:
    // Window codes (the setting "windowFunction2"); unknown codes are the
    // rectangle.
    enum WindowType : int32_t
    {
        Rectangle = 0,
        Hamming = 1,
        Hann = 2,
        Blackman = 3,
        Nuttall = 4,
        Bartlett = 5,
        BlackmanNuttall = 6,
    };

    // Empty: every field 0, no buffers; init before use.
    FrequencyAnalyzer() = default;
    ~FrequencyAnalyzer() override = default;
    FrequencyAnalyzer(const FrequencyAnalyzer&) = delete;
    FrequencyAnalyzer& operator=(const FrequencyAnalyzer&) = delete;

    // (Re)builds everything for fftPoints points (a power of two) and blocks
    // of min(fftPoints, framesPerBuffer) samples. A calibrationDb of exactly
    // 0 calibrates the analyser with test tones; any other value is taken.
    void init(int32_t rate, int32_t fftPoints, int32_t framesPerBuffer, int32_t windowType, double calibrationDb);

    // Makes this analyser compute what other computes, calibration included;
    // does nothing when the settings are already the same.
    void assignSettings(const FrequencyAnalyzer& other);

    void analyzeRange(const float* input, float* output, FrequencyAxisResampler& resampler) override;
    double setIntensityRange(double topDb, double rangeDb) override;
    void computeSpectrumDb(const float* input, float* output) override;
    // The same levels for the bins a view shows, firstBin..binEnd-1 (cut to
    // 0..getBinCount()), written to output[firstBin..binEnd-1]; the other
    // entries of output are not touched. Each level has the bits the whole
    // spectrum gives it: only the power and logarithm of the other bins are
    // saved, the transform is the same.
    void computeSpectrumDb(const float* input, float* output, int firstBin, int binEnd);
    double getBinFrequency(int bin) const override { return binFrequencies[static_cast<size_t>(bin)]; }
    double binToFrequency(double bin) const override { return bin * binWidth; }
    int nearestBin(double hz) const override;
    const std::vector<double>& getBinFrequencies() const override { return binFrequencies; }
    int getBinCount() const override { return binCount; }
    void computePowerSpectrum(const float* input, float* output) override;
    void powerToDb(double* values) override;
    void computeIntensityColumn(const float* input, float* output, FrequencyAxisResampler& resampler) override;
    void computeMagnitudeSpectrum(const float* fftInput, float* output) override;

    int32_t getRate() const { return rate; }
    int32_t getWindowLength() const { return windowLength; }
    int32_t getFftPoints() const { return fftPoints; }
    int32_t getWindowType() const { return windowType; }
    double getBinWidth() const { return binWidth; }
    double getCalibrationDb() const { return calibrationDb; }
    double getDisplayScale() const { return displayScale; }
    double getDisplayOffset() const { return displayOffset; }
    const float* getWindow() const { return window.data(); }

    // Fills length coefficients of the window of the given code.
    static void fillWindow(int32_t windowType, float* coefficients, int32_t length);

    // The floor of every power value: the smallest normal float.
    static constexpr float powerFloor = 1.17549435e-38f;

private:
    // Window one block straight into fftInput, in one pass over it, and
    // transform it into fftOutput. fftInput[windowLength..fftPoints-1] are
    // zeroed once by init and stay zero: only this writes fftInput, and the
    // transform preserves its input.
    void transformBlock(const float* input);
    // Power of bins 0..binCount-1 into out, floored.
    void flooredPower(float* out) const;
    void calibrate();

    int32_t rate = 0;
    int32_t windowLength = 0;
    int32_t fftPoints = 0;
    int32_t binCount = 0;
    int32_t windowType = 0;
    double binWidth = 0.0;
    std::vector<double> binFrequencies;
    SignalProcessing::AlignedVector<float> window;
    SignalProcessing::AlignedVector<float> fftInput;
    SignalProcessing::AlignedVector<float> fftOutput;
    SignalProcessing::RealFft fft;
    double calibrationDb = 0.0;
    double displayScale = 0.0;
    double displayOffset = 0.0;
};
