/*
 * Turns the bins of a spectrum into points along a pixel axis. setup works out once which bins
 * stand alone and which share a pixel; map and mapPower then apply those tables to each new
 * spectrum. The tables hold the single bins first and the pixel groups after them, and both
 * mapping methods follow that order, so their output matches positions index by index.
 * correctEdges then works on such an output with the same positions, so setup has to come first.
 */
#include "Analysis/FrequencyResampler.h"
#include "Analysis/SignalProcessing.h"
#include "Util/Rounding.h"
#include <algorithm>
#include <climits>
#include <cmath>

namespace {

// Converting a NaN or a double outside the int range to int is undefined, so these are caught
// before the cast: NaN becomes pixel 0 and a far-off position sticks at INT_MAX or INT_MIN.
int roundClamped(double position)
{
    if (std::isnan(position)) return 0;
    if (position >= static_cast<double>(INT_MAX)) return INT_MAX;
    if (position <= static_cast<double>(INT_MIN)) return INT_MIN;
    return static_cast<int>(roundHalfUp(position));
}

} // namespace

void FrequencyAxisResampler::setup(int pixels, int binCount, double rate, const LinLogConverter& converter,
                                   int fixed)
{
    axis = converter;
    pixelCount = pixels;
    fixedCount = fixed;
    if (fixed > 0) return;

    binPixel.assign(static_cast<size_t>(std::max(binCount, 0)), 0);
    binPosition.assign(binPixel.size(), 0.0f);
    groups.clear();
    positions.clear();
    firstBin = lastBin = boundaryBin = boundaryPixel = 0;
    sparseCount = 0;
    sparsePositions = 0;
    lastBeyondTop = false;
    if (binCount < 2) {
        // Too few bins to span an axis: the single bin (if any) is the curve.
        if (binCount == 1) {
            binPosition[0] = static_cast<float>(axis.frequencyToPosition(1e-12));
            binPixel[0] = roundClamped(binPosition[0]);
            positions.push_back(binPosition[0]);
            // groups stays empty here, so with sparseCount at 1 the dense part of map and mapPower
            // has nothing to read and this one value is the whole output.
            sparseCount = 1;
            sparsePositions = 1;
        }
        return;
    }

    const double binWidth = rate / (2.0 * binCount);
    for (int i = 0; i < binCount; ++i) {
        // Zero has no finite logarithm, so bin 0 gets a tiny frequency. With a minFrequency of 20
        // its coordinate is about -44 octaves.
        const double hz = i == 0 ? 1e-12 : binWidth * i;
        double coordinate;
        if (axis.isLogarithmic())
            coordinate = hz > 0.0 ? std::log2(hz / axis.minFrequency) : 0.0;
        else
            coordinate = hz;
        const double position = (coordinate - axis.unitCentre) * axis.pixelsPerUnit + axis.pixelCentre;
        binPosition[static_cast<size_t>(i)] = static_cast<float>(position);
        binPixel[static_cast<size_t>(i)] = roundClamped(position);
    }
    auto pixelOf = [&](int bin) { return binPixel[static_cast<size_t>(bin)]; };

    // Keeps the last bin at or left of pixel 0, or bin 0 if there is none.
    for (int i = 0; i < binCount; ++i)
        if (pixelOf(i) <= 0) firstBin = i;
    int below = -1;
    for (int i = 0; i < binCount; ++i)
        if (pixelOf(i) < pixelCount) below = i;
    lastBin = below < 0 ? 0 : below;
    // Moves on to the first bin at or past pixelCount where one exists.
    if (below >= 0 && lastBin < binCount - 1) ++lastBin;

    // Walk down from the top to the first gap of more than one pixel: above
    // it the bins crowd (dense), below it each bin stands alone (sparse).
    const int lowest = std::max(1, firstBin);
    boundaryBin = lowest;
    boundaryPixel = pixelOf(std::min(lowest, binCount - 1));
    // lowest is at least 1, so k - 1 stays a valid bin. Bin pixels -5, 0, 3, 5, 6, 7, 7, 8 on 8
    // pixels give firstBin 1 and lastBin 7, and the walk stops at bin 3, where 5 - 3 exceeds 1.
    for (int k = lastBin; k >= lowest; --k) {
        boundaryBin = k;
        boundaryPixel = pixelOf(k);
        if (pixelOf(k) - pixelOf(k - 1) > 1) break;
    }

    if (firstBin < boundaryBin) {
        for (int k = firstBin; k <= boundaryBin && k < binCount - 1; ++k)
            groups.push_back(pixelOf(k));
        sparseCount = static_cast<int>(groups.size());
    }
    const int storedSparse = sparseCount;

    int denseGroups = 0;
    if (boundaryBin >= lastBin) {
        lastBeyondTop = pixelOf(lastBin) >= pixelCount;
        // groups keeps the entry that sparseCount gives up here; the bin beyond the top gets its
        // position separately at the end.
        if (lastBeyondTop && sparseCount > 0) --sparseCount;
    } else {
        int k = boundaryBin;
        while (k < lastBin) {
            int size = 1;
            while (k + size <= lastBin && pixelOf(k + size) == pixelOf(k))
                ++size;
            groups.push_back(size);
            ++denseGroups;
            k += size;
        }
    }

    // With a dense part, the last sparse entry is the boundary bin, which also opens the first
    // group, so it is left out here. The example above gives groups 0, 3, 5 and then sizes 1, 1,
    // 2; the positions are those of bins 1 and 2, followed by 5, 6 and 7.
    const int taken = std::max(lastBeyondTop ? sparseCount : sparseCount - 1, 0);
    for (int j = 0; j < taken; ++j)
        positions.push_back(binPosition[static_cast<size_t>(firstBin + j)]);
    if (!lastBeyondTop) {
        // Above the boundary neighbouring bins differ by at most one pixel, so the groups fall on
        // consecutive pixels.
        for (int j = 0; j < denseGroups; ++j)
            positions.push_back(static_cast<float>(boundaryPixel + j));
        sparsePositions = taken;
    } else {
        sparsePositions = taken;
        if (taken < storedSparse) {
            positions.push_back(binPosition[static_cast<size_t>(firstBin + taken)]);
            ++sparsePositions;
        }
    }
}

int FrequencyAxisResampler::map(const float* binValues, float* out) const
{
    int n = 0;
    for (int j = 0; j < sparsePositions; ++j)
        out[n++] = binValues[firstBin + j];
    // With lastBeyondTop set, the entry of groups at sparseCount is a pixel number, not a group
    // size, and must not be read as one.
    if (!lastBeyondTop) {
        int bin = boundaryBin;
        for (size_t g = static_cast<size_t>(sparseCount); g < groups.size(); ++g) {
            const int size = groups[g];
            float top = binValues[bin];
            // std::max keeps its first argument when the comparison fails, so a NaN in a later bin
            // is passed over while one in the group's first bin stays.
            for (int k = 1; k < size; ++k)
                top = std::max(top, binValues[bin + k]);
            out[n++] = top;
            bin += size;
        }
    }
    return n;
}

int FrequencyAxisResampler::mapPower(const float* complexValues, float* out) const
{
    int n = 0;
    for (int j = 0; j < sparsePositions; ++j) {
        const float* bin = complexValues + 2 * static_cast<ptrdiff_t>(firstBin + j);
        out[n++] = bin[0] * bin[0] + bin[1] * bin[1];
    }
    if (!lastBeyondTop && static_cast<size_t>(sparseCount) < groups.size()) {
        const int denseGroups = static_cast<int>(groups.size()) - sparseCount;
        // The spectrum holds at least the bins of our set-up.
        const int readable = static_cast<int>(binPixel.size()) - boundaryBin;
        SignalProcessing::maxPowerGroups(complexValues + 2 * static_cast<ptrdiff_t>(boundaryBin), readable,
                                         groups.data() + sparseCount, denseGroups, out + n);
        n += denseGroups;
    }
    return n;
}

void FrequencyAxisResampler::correctEdges(float* out) const
{
    const size_t n = positions.size();
    if (n < 2) return;
    const float p0 = positions[0];
    const float p1 = positions[1];
    // Points at -2 and 2 with values 10 and 20 give 10 + 10 * 2 / 4 = 15 at pixel 0. Equal
    // positions are skipped, as they would divide by zero.
    if (p0 < 0.0f && p1 != p0)
        out[0] = out[0] + (out[1] - out[0]) * (0.0f - p0) / (p1 - p0);
    const float pa = positions[n - 2];
    const float pb = positions[n - 1];
    if (pb > static_cast<float>(pixelCount) && pb != pa)
        out[n - 1] = out[n - 2] + (out[n - 1] - out[n - 2]) * (static_cast<float>(pixelCount) - pa) / (pb - pa);
}
