#pragma once
// An analyser of bins a fixed width apart, bin 0 at 1e-12 Hz, nearest bin
// with ties going up: all the lookups of the readout and peak code need of
// one, without a transform.
#include "Analysis/FrequencyAnalyzer.h"
#include <algorithm>
#include <vector>

class FakeFrequencyAnalyzer : public FrequencyAnalyzerBase
{
public:
    FakeFrequencyAnalyzer(int bins, double width) : width(width), frequencies(static_cast<size_t>(bins))
    {
        for (int i = 0; i < bins; ++i) frequencies[static_cast<size_t>(i)] = i == 0 ? 1e-12 : width * i;
    }
    void analyzeRange(const float*, float*, FrequencyAxisResampler&) override {}
    double setIntensityRange(double, double) override { return 0.0; }
    void computeSpectrumDb(const float*, float*) override {}
    double getBinFrequency(int bin) const override { return frequencies[static_cast<size_t>(bin)]; }
    double binToFrequency(double bin) const override { return bin * width; }
    int nearestBin(double hz) const override
    {
        const int n = static_cast<int>(frequencies.size());
        int i = static_cast<int>(std::lower_bound(frequencies.begin(), frequencies.end(), hz) - frequencies.begin());
        i = std::min(i, n - 1);
        if (i >= 1 && frequencies[static_cast<size_t>(i)] - hz > hz - frequencies[static_cast<size_t>(i - 1)]) --i;
        return i;
    }
    const std::vector<double>& getBinFrequencies() const override { return frequencies; }
    int getBinCount() const override { return static_cast<int>(frequencies.size()); }
    void computePowerSpectrum(const float*, float*) override {}
    void powerToDb(double*) override {}
    void computeIntensityColumn(const float*, float*, FrequencyAxisResampler&) override {}
    void computeMagnitudeSpectrum(const float*, float*) override {}

private:
    double width;
    std::vector<double> frequencies;
};
