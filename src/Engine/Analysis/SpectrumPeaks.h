#pragma once
#include <cstdint>
#include <vector>

class FrequencyAnalyzerBase;
class LinLogConverter;

// One peak of a dB spectrum: the bins it spans, its top bin, and the
// frequency and level refined by a parabola through the top three bins.
struct SpectralPeak
{
    int32_t startBin = 0;
    int32_t peakBin = 0;
    int32_t endBin = 0;
    double frequency = 0.0;  // Hz
    double level = 0.0;      // dB
};

// Fills peak.frequency and peak.level from peak.peakBin: the vertex of the
// parabola through the bin and its two neighbours, or the bin's own
// frequency and value at the first bin and the last two bins.
void interpolatePeak(const float* values, const FrequencyAnalyzerBase& analyzer, SpectralPeak& peak);

// Appends the peaks of bins [firstBin, stopBin) that rise above threshold
// and whose refined frequency lies above 5 Hz. A flat top counts once, at
// its last bin.
void findPeaks(const float* values, const FrequencyAnalyzerBase& analyzer, int firstBin, int stopBin, double threshold,
               std::vector<SpectralPeak>& out);

// Turns a pointer position over a spectrum curve into a frequency, a level
// and a pixel, optionally snapped to the nearest peak. Built for one lookup;
// owns nothing.
class SpectrumPeakLookup
{
public:
    // values: one dB value per bin of the analyser; axis may be null.
    SpectrumPeakLookup(const FrequencyAnalyzerBase& analyzer, const LinLogConverter* axis, const float* values);

    // binPixel is the per-bin pixel table of the view's resampler, ascending
    // on a normal axis and descending on a flipped one. frequency is the
    // pointer's frequency on entry and the result on return.
    void lookup(const std::vector<int>& binPixel, int& pixel, double& frequency, double& level, bool snap) const;

    // The loudest bin among those drawn in the pixel of the frequency's
    // nearest bin (the first of equals); pixel becomes that pixel and level
    // the bin's value.
    int loudestBinInColumn(const std::vector<int>& binPixel, double frequency, int& pixel, double& level) const;
    // The peaks to either side of a bin (both the bin itself when it is a
    // peak). False when the bin's value is not finite.
    bool findNeighbourPeaks(int bin, int& left, int& right) const;
    // The axis position of a frequency, unrounded (mirrored on a vertical
    // axis). Needs an axis.
    double axisCoordinate(double frequency) const;

private:
    const FrequencyAnalyzerBase& analyzer;
    const LinLogConverter* axis;
    const float* values;
    int32_t binCount;
};
