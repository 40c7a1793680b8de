/*
 * Finds the peaks of a spectrum in one pass over its bins and answers what lies under a pointer on
 * the drawn curve. Peak search and snapping both end in interpolatePeak, which turns a whole bin
 * into a finer frequency and level. A pointer lookup first settles on a bin of the pointer's pixel
 * column, then, when snapping, walks outward to the peaks around it and chooses one. The values
 * array must outlive the lookup object, which keeps only the pointer.
 */
#include "Analysis/SpectrumPeaks.h"
#include "Analysis/FrequencyAnalyzer.h"
#include "Analysis/LinLogConverter.h"
#include "Util/Rounding.h"
#include <algorithm>
#include <climits>
#include <cmath>
#include <functional>

namespace {

constexpr double lowestPeakFrequency = 5.0;

int roundClampedPeak(double position)
{
    // Converting NaN or an out-of-range double to int is undefined in C++, so these cases are
    // settled before the cast.
    if (std::isnan(position)) return 0;
    if (position >= static_cast<double>(INT_MAX)) return INT_MAX;
    if (position <= static_cast<double>(INT_MIN)) return INT_MIN;
    return static_cast<int>(roundHalfUp(position));
}

bool isDescending(const std::vector<int>& binPixel)
{
    // Only the two ends are compared; a table with fewer than two entries, or with equal ends,
    // counts as ascending.
    return binPixel.size() >= 2 && binPixel.front() > binPixel.back();
}

} // namespace

void interpolatePeak(const float* values, const FrequencyAnalyzerBase& analyzer, SpectralPeak& peak)
{
    const int k = peak.peakBin;
    const int count = static_cast<int>(analyzer.getBinFrequencies().size());
    if (k > 0 && k < count - 2) {
        const double below = values[k - 1];
        const double centre = values[k];
        const double above = values[k + 1];
        const double b = above + below - 2.0 * centre;
        double position = k;
        double level = centre;
        // b is zero when the three values lie on a straight line, which has no vertex; the bin
        // itself then stands. With values 0, 4, 2 around bin k, b is -6, so the position becomes k
        // + 1/6 and the level about 4.08.
        if (b != 0.0) {
            position = k + (below - above) / (2.0 * b);
            level = centre - (below - above) * (below - above) / (8.0 * b);
        }
        peak.frequency = analyzer.binToFrequency(position);
        peak.level = level;
    } else {
        peak.frequency = analyzer.getBinFrequency(k);
        peak.level = values[k];
    }
}

void findPeaks(const float* values, const FrequencyAnalyzerBase& analyzer, int firstBin, int stopBin, double threshold,
               std::vector<SpectralPeak>& out)
{
    const int binCount = analyzer.getBinCount();
    // The walk never looks past the range it was given (nor past the data).
    stopBin = std::min(stopBin, binCount);
    int i = std::max(firstBin, 0);
    while (i < stopBin) {
        while (i < stopBin && values[i] <= threshold)
            ++i;
        if (i >= stopBin) break;
        SpectralPeak peak;
        peak.startBin = i >= 2 ? i - 1 : 0;
        while (i + 1 < stopBin && values[i + 1] >= values[i])
            ++i;
        peak.peakBin = i;
        // The descent stops at a valley or at the threshold. With threshold 0 and values 0 3 5 2 4
        // 0, the first peak is bin 2 with span 0 to 4 and the second is bin 4 with span 3 to 5, so
        // neighbouring spans can overlap.
        while (i + 1 < stopBin && values[i + 1] <= values[i] && values[i + 1] > threshold)
            ++i;
        peak.endBin = std::min(i + 1, binCount - 1);
        interpolatePeak(values, analyzer, peak);
        if (peak.frequency > lowestPeakFrequency) out.push_back(peak);
        ++i;
    }
}

SpectrumPeakLookup::SpectrumPeakLookup(const FrequencyAnalyzerBase& analyzer, const LinLogConverter* axis,
                                       const float* values)
    : analyzer(analyzer), axis(axis), values(values), binCount(analyzer.getBinCount())
{
}

double SpectrumPeakLookup::axisCoordinate(double frequency) const
{
    const double position = axis->frequencyToPosition(frequency);
    // Mirrors within the axis: from 0 to 100, position 30 becomes 70.
    return axis->vertical ? axis->pixelTo - position + axis->pixelFrom : position;
}

int SpectrumPeakLookup::loudestBinInColumn(const std::vector<int>& binPixel, double frequency, int& pixel,
                                           double& level) const
{
    const int usable = std::min(binCount, static_cast<int>(binPixel.size()));
    if (usable <= 0) {
        pixel = 0;
        level = 0.0;
        return 0;
    }
    // The clamp keeps k to bins that have both a value and a pixel, since the table may be shorter
    // than the spectrum.
    const int k = std::min(std::max(analyzer.nearestBin(frequency), 0), usable - 1);
    pixel = binPixel[static_cast<size_t>(k)];
    const auto begin = binPixel.begin();
    const auto end = begin + usable;
    // equal_range needs the order the table is sorted in, hence the reversed comparison for a
    // descending one. For pixels 10 10 11 11 11 12 and bin 3, the run is bins 2 to 4.
    const bool descending = isDescending(binPixel);
    std::pair<std::vector<int>::const_iterator, std::vector<int>::const_iterator> run;
    if (descending)
        run = std::equal_range(begin, end, pixel, std::greater<int>());
    else
        run = std::equal_range(begin, end, pixel);
    const int lo = static_cast<int>(run.first - begin);
    const int hi = static_cast<int>(run.second - begin);
    if (descending && lo == 0) {
        level = values[k];
        return k;
    }
    int best = lo;
    for (int i = lo + 1; i < hi; ++i)
        if (values[i] > values[best]) best = i;
    level = values[best];
    return best;
}

bool SpectrumPeakLookup::findNeighbourPeaks(int b, int& left, int& right) const
{
    const float a = values[b];
    if (!std::isfinite(a)) return false;
    // The flat run around b is widened first, so that a bin inside a plateau is judged by the
    // values beyond it. A run touching either end of the data does not count as a peak here.
    int lo = b;
    while (lo > 0 && values[lo - 1] == a)
        --lo;
    int hi = b;
    while (hi < binCount - 1 && values[hi + 1] == a)
        ++hi;
    if (lo > 0 && a > values[lo - 1] && hi < binCount - 1 && a > values[hi + 1]) {
        left = right = b;
        return true;
    }
    // On each side the first loop goes down to the valley and the second climbs the next peak;
    // where the curve already rises outward, the first loop does not move. Values 1 5 3 2 4 0 from
    // bin 2 give left 1 and right 4. A side without another rise ends at the edge of the data.
    int l = b;
    while (l > 0 && values[l - 1] <= values[l])
        --l;
    while (l > 0 && values[l - 1] >= values[l])
        --l;
    int r = b;
    while (r < binCount - 1 && values[r + 1] <= values[r])
        ++r;
    while (r < binCount - 1 && values[r + 1] >= values[r])
        ++r;
    left = l;
    right = r;
    return true;
}

void SpectrumPeakLookup::lookup(const std::vector<int>& binPixel, int& pixel, double& frequency, double& level,
                                bool snap) const
{
    const int b = loudestBinInColumn(binPixel, frequency, pixel, level);
    int left = b;
    int right = b;
    if (snap && binCount > 0 && findNeighbourPeaks(b, left, right)) {
        int chosen = left;
        if (left != right) {
            if (axis) {
                const double centre = axisCoordinate(analyzer.getBinFrequency(b));
                const double toLeft = std::fabs(axisCoordinate(analyzer.getBinFrequency(left)) - centre);
                const double toRight = std::fabs(axisCoordinate(analyzer.getBinFrequency(right)) - centre);
                // Distance is measured along the axis, as the user sees it, not in hertz; a tie
                // goes to the right.
                chosen = toLeft < toRight ? left : right;
            } else {
                chosen = values[left] > values[right] ? left : right;
            }
        }
        SpectralPeak peak;
        peak.peakBin = chosen;
        interpolatePeak(values, analyzer, peak);
        frequency = peak.frequency;
        level = peak.level;
    } else if (binCount > 0) {
        frequency = analyzer.getBinFrequency(b);
    }
    // With an axis the pixel follows the final frequency, snapped or not. Without one it stays
    // that of the pointer's column, even if snapping moved the frequency.
    if (axis)
        pixel = roundClampedPeak(axisCoordinate(frequency));
    else
        pixel = std::max(pixel, 0) - (isDescending(binPixel) ? 1 : 0);
}
