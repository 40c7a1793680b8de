/*
 * Turns the ranges of a profile into drawable bars and finds the bar under a point. The
 * constructor does the whole layout: it splits the view into bands, then sends each range either
 * through addOctaveCopies or straight to addRange, which maps frequencies to axis coordinates and
 * stores the bar. hitTest reads that stored list and has to use the same band arithmetic as
 * addRange.
 */
#include "Ambitus/AmbitusBars.h"
#include "Analysis/LinLogConverter.h"
#include <algorithm>

uint32_t AmbitusBars::blend(uint32_t background, uint32_t color, int t)
{
    uint32_t out = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        const uint32_t b = (background >> shift) & 0xFFu;
        const uint32_t c = (color >> shift) & 0xFFu;
        // The weights add up to 255 but are divided by 256, so a colour channel of 255 comes out
        // as 254 even at t 0.
        const uint32_t mixed = (b * static_cast<uint32_t>(t) + c * static_cast<uint32_t>(255 - t)) / 256u;
        out |= mixed << shift;
    }
    return out;
}

AmbitusBars::AmbitusBars(const Input& in) : input(in)
{
    if (!input.profile || !input.axis)
        return;
    vertical = input.axis->vertical;
    // "Display Singing Voice Ranges" off: no bars, no labels, nothing to press.
    if (!input.profile->displayVoiceRanges)
        return;
    count = static_cast<int>(input.profile->ranges.size());
    if (count <= 0)
        return;
    const int extent = vertical ? input.width : input.height;
    // Whole pixels only: 3 ranges in 100 pixels give bands of 33 and one pixel stays empty; more
    // ranges than pixels give 0.
    bandSize = extent / count;
    const int t = std::clamp(input.transparency, 0, 255);
    for (int i = 0; i < count; ++i) {
        const Options::AmbitusData::Range& range = input.profile->ranges[static_cast<size_t>(i)];
        if (input.repeatAllOctaves && range.center > 0.0) {
            addOctaveCopies(i, range);
            continue;
        }
        double frequency = 0.0;
        if (range.center > 0.0) {
            const bool inside = range.center >= range.innerStart && range.center <= range.innerEnd;
            // A centre outside the solid part gives way to that part's middle: 500 with 200 to 400
            // becomes 300.
            frequency = inside ? range.center : (range.innerStart + range.innerEnd) / 2.0;
        }
        addRange(i, range, blend(input.background, static_cast<uint32_t>(range.getColor()), t), frequency, false);
    }
}

void AmbitusBars::addOctaveCopies(int index, const Options::AmbitusData::Range& range)
{
    const LinLogConverter& axis = *input.axis;
    const double a = axis.positionToFrequency(axis.pixelFrom);
    const double b = axis.positionToFrequency(axis.pixelTo);
    const double lowest = std::min(a, b);
    const double highest = std::max(a, b);
    if (!(lowest > 0.0) || !(highest > lowest))
        return;
    // Halving stops at the first octave not above twice the lowest frequency: 440 over a lowest of
    // 100 goes to 110, then copies follow at 110, 220, 440. The check above keeps lowest positive,
    // because with 0 the centre would shrink to 0 and the doubling would never end.
    double centre = range.center;
    while (centre > 2.0 * lowest) centre /= 2.0;
    // Octave copies keep the range's own colour: the peaks are narrow.
    const uint32_t color = static_cast<uint32_t>(range.getColor());
    for (; centre <= highest; centre *= 2.0) {
        Options::AmbitusData::Range copy(range.displayName, 0.0, 0.1, 0.9, 1.0, range.getColor());
        copy.center = centre;
        copy.setFromCenter(octaveCopyCents);
        addRange(index, copy, color, centre, true);
    }
}

void AmbitusBars::addRange(int index, const Options::AmbitusData::Range& range, uint32_t color, double frequency,
                           bool octaveCopy)
{
    const LinLogConverter& axis = *input.axis;
    AmbitusBar bar;
    bar.rangeIndex = index;
    bar.outerStart = axis.frequencyToCoordinate(range.outerStart);
    bar.innerStart = axis.frequencyToCoordinate(range.innerStart);
    bar.innerEnd = axis.frequencyToCoordinate(range.innerEnd);
    bar.outerEnd = axis.frequencyToCoordinate(range.outerEnd);
    bar.color = color;
    bar.frequency = frequency;
    bar.octaveCopy = octaveCopy;
    const int thickness = bandSize - 2;
    int from = std::min(bar.outerStart, bar.outerEnd);
    int to = std::max(bar.outerStart, bar.outerEnd);
    // A bar whose ends meet is still one pixel long.
    if (to == from)
        ++to;
    if (vertical)
        bar.rect = QRect(index * bandSize + 1, from, thickness, to - from);
    else
        bar.rect = QRect(from, input.height - (index + 1) * bandSize + 1, to - from, thickness);
    list.push_back(bar);
}

const AmbitusBar* AmbitusBars::hitTest(QPoint point) const
{
    if (bandSize < 3)
        return nullptr;
    const int across = vertical ? point.x() : input.height - 1 - point.y();
    // Checked before the division, which would round -1 towards zero and so into band 0.
    if (across < 0)
        return nullptr;
    const int band = across / bandSize;
    const int along = vertical ? point.y() : point.x();
    // Octave copies share one band, so the search goes on past bars that miss; where spans
    // overlap, the first one stored wins.
    for (const AmbitusBar& bar : list) {
        if (bar.rangeIndex != band || !(bar.frequency > 0.0))
            continue;
        const int from = std::min(bar.outerStart, bar.outerEnd);
        const int to = std::max(bar.outerStart, bar.outerEnd);
        if (along >= from && along <= to)
            return &bar;
    }
    return nullptr;
}
