#pragma once
#include "Analysis/LinLogConverter.h"
#include <vector>

// Maps the bins of one spectrum onto the pixels of a frequency axis. Where
// bins lie more than one pixel apart (the low end of a logarithmic axis)
// every bin is a point of its own at its fractional pixel position; where
// they crowd, each pixel gets one point, the maximum of its bins. The
// points cover the axis with one point at or beyond each end; correctEdges
// pulls the end values onto the axis ends.
class FrequencyAxisResampler
{
public:
    // Builds the tables for binCount bins of a spectrum at rate Hz (bin i at
    // rate / (2 binCount) * i, bin 0 at 1e-12 Hz) on pixelCount pixels of
    // the axis. A positive fixedCount only stores the axis, pixelCount and
    // fixedCount and keeps the previous tables.
    void setup(int pixelCount, int binCount, double rate, const LinLogConverter& converter, int fixedCount = 0);

    // One value per position into out (room for getPositionCount() floats);
    // returns the number of positions. Allocates nothing.
    int map(const float* binValues, float* out) const;
    // The same on the power re^2 + im^2 of the bins of a spectrum of
    // interleaved (re, im) pairs, read straight from it: no power array, and
    // bins no position reads are never squared. complexValues holds at least
    // the bin count of the set-up. Gives exactly what map gives on power()'s
    // values, except that a point of several bins is NaN when any of them
    // is.
    int mapPower(const float* complexValues, float* out) const;
    // Replaces the first and last values by the straight line through the
    // two outermost points at pixel 0 and pixelCount, where those points lie
    // outside the axis.
    void correctEdges(float* out) const;

    const std::vector<float>& getPositions() const { return positions; }
    int getPositionCount() const { return static_cast<int>(positions.size()); }
    // What consumers size their buffers by: fixedCount when positive, else
    // the number of positions.
    int getOutputSize() const { return fixedCount > 0 ? fixedCount : getPositionCount(); }
    int getFixedCount() const { return fixedCount; }
    int getPixelCount() const { return pixelCount; }
    const LinLogConverter& getAxis() const { return axis; }

    // The per-bin tables and the group table, for the painters and the
    // cursor lookup.
    const std::vector<int>& getBinPixels() const { return binPixel; }
    const std::vector<float>& getBinPositions() const { return binPosition; }
    int getFirstBin() const { return firstBin; }
    int getLastBin() const { return lastBin; }
    int getBoundaryBin() const { return boundaryBin; }
    int getBoundaryPixel() const { return boundaryPixel; }
    int getSparseCount() const { return sparseCount; }
    bool isLastBeyondTop() const { return lastBeyondTop; }
    // Number of positions taken from single bins (before the dense part).
    int getSparsePositionCount() const { return sparsePositions; }

private:
    int pixelCount = 0;
    LinLogConverter axis;
    std::vector<int> binPixel;
    std::vector<float> binPosition;
    int firstBin = 0;
    int lastBin = 0;
    int boundaryBin = 0;
    int boundaryPixel = 0;
    int sparseCount = 0;
    bool lastBeyondTop = false;
    // First the pixels of the sparse bins, then the sizes of the dense groups.
    std::vector<int> groups;
    int sparsePositions = 0;
    std::vector<float> positions;
    int fixedCount = 0;
};
