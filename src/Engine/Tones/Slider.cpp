/*
 * Models one slider: a fundamental with its overtones and undertones as lines, a span held both as
 * times and as view positions, and the numbers of the selected lines. Setters change the
 * fundamental or the line counts and set dirty; the lines stay as they were until rebuildLines
 * makes them anew and carries their state over by number. Methods that read line values, such as
 * swapUndertoneWithFundamental, therefore work from the last rebuild. Moving the span reaches the
 * times only through updateTimesFromPosition.
 */
#include "Tones/Slider.h"
#include "Analysis/FrequencyConversion.h"
#include "Options/AmbitusData.h"
#include "Platform/DpiScale.h"
#include "Settings/ColorTable.h"
#include "Settings/LinearMapping.h"
#include "Tones/SliderData.h"
#include "Tones/ToneDispatcher.h"
#include <algorithm>
#include <cmath>
#include <memory>

namespace
{
// The largest line count a slider builds: beyond it the lines would not be
// told apart on any screen and building them costs memory and time.
constexpr int32_t maxLineCount = 32767;

std::unique_ptr<SliderMetrics>& metricsStore()
{
    static std::unique_ptr<SliderMetrics> store;
    return store;
}

bool isPowerOfTwo(int32_t n)
{
    // Clearing the lowest set bit leaves zero only for a power of two: 8 & 7 is 0, but 6 & 5 is 4.
    return n > 0 && (n & (n - 1)) == 0;
}

// The locked value of an option (lock bit at lockBit, value just above it),
// else the value asked for.
bool lockedOption(uint32_t lock, uint32_t lockBit, bool asked)
{
    return (lock & lockBit) != 0 ? (lock & (lockBit << 1)) != 0 : asked;
}

int32_t limitCount(double n)
{
    // Written as a negated comparison so that NaN also gives 0. The upper limit is tested before
    // the cast because converting a double too large for int32_t is undefined.
    if (!(n > 0.0))
        return 0;
    return n >= maxLineCount ? maxLineCount : static_cast<int32_t>(n);
}

}  // namespace

// The first slider builds the metrics shared by all sliders, so DpiScale::instance() must already
// be usable by then.
Slider::Slider()
{
    metrics();
}

SliderMetrics& Slider::metrics()
{
    std::unique_ptr<SliderMetrics>& store = metricsStore();
    // Built on first use and again after resetMetrics, which is how a changed scale takes effect.
    // A tolerance set with setHitTolerance is lost in that reset, and references to the old
    // metrics become invalid.
    if (!store) {
        DpiScale& scale = *DpiScale::instance();
        store = std::make_unique<SliderMetrics>();
        store->hitTolerance = scale.scaleY(3.5);
        // Setting the lowest bit makes the size odd, so 12 becomes 13 and the handle has a middle
        // pixel.
        store->handleSize = scale.scaleXInt(12) | 1;
        store->limitHandleOffset = scale.scaleYInt(15);
        store->bodyHandleOffset = scale.scaleYInt(38);
        store->labelMargin = scale.scaleXInt(8);
    }
    return *store;
}

void Slider::setHitTolerance(double pixels)
{
    metrics().hitTolerance = pixels;
}

void Slider::resetMetrics()
{
    metricsStore().reset();
}

void Slider::resetToDefault()
{
    *this = Slider();
}

// ---------------------------------------------------------------- lines

void Slider::rebuildLines(bool labelsOn, bool showNoteName, bool showFrequency, bool hideMiddleLabels,
                          bool showNumbers, bool drawOnlyUndertoneOctaves)
{
    // From here on a locked option replaces what the caller asked for.
    labelsOn = lockedOption(labelLock, LockLabelsOn, labelsOn);
    showNoteName = lockedOption(labelLock, LockNoteName, showNoteName);
    showFrequency = lockedOption(labelLock, LockFrequency, showFrequency);
    hideMiddleLabels = lockedOption(labelLock, LockHideMiddleLabels, hideMiddleLabels);
    showNumbers = lockedOption(labelLock, LockNumbers, showNumbers);
    drawOnlyUndertoneOctaves = lockedOption(labelLock, LockUndertoneOctaves, drawOnlyUndertoneOctaves);

    // Old lines in ascending number, so that the selection handed over
    // below stays ascending.
    previousLines.clear();
    previousLines.reserve(undertones.size() + lines.size());
    // Undertones are stored as -1, -2, -3 and so on, so walking them backwards gives the ascending
    // order.
    for (auto it = undertones.rbegin(); it != undertones.rend(); ++it)
        previousLines.push_back(std::move(*it));
    for (Line& line : lines)
        previousLines.push_back(std::move(line));
    undertones.clear();
    lines.clear();

    const Options::AmbitusData& ambitus = getActiveAmbitusData();
    const bool colourByFrequency = ambitus.displayMode != 0;
    const uint32_t octaveColour = ColorTable::getColor(ColorTable::OctaveLine);
    const uint32_t normalColour = ColorTable::getColor(ColorTable::NormalLine);
    const uint32_t labelColour = ColorTable::getColor(ColorTable::LabelBackground);
    auto makeLine = [&](int32_t number, float hz, bool octave, uint32_t background, bool shortLabel) {
        int32_t rangeIndex = -1;
        float rangeCents = 0.0f;
        // With colouring by frequency the matched ambitus colour replaces the background passed
        // in; otherwise the range index stays -1.
        if (colourByFrequency) {
            int32_t colour = 0;
            ambitus.matchFrequency(hz, rangeIndex, rangeCents, colour);
            background = static_cast<uint32_t>(colour);
        }
        Line line(number, hz, labelsOn, shortLabel ? false : showNoteName, shortLabel ? false : showFrequency,
                  octave ? octaveColour : normalColour, background, rangeIndex, rangeCents, showNumbers, &ambitus);
        line.fullLabel = !shortLabel;
        return line;
    };

    // The counts may have been set directly, as setFromState does, so they are limited here before
    // any line is built.
    numOvertones = std::clamp(numOvertones, 0, maxLineCount);
    numUndertones = std::clamp(numUndertones, 0, maxLineCount);
    for (int32_t k = 1; k <= numUndertones; ++k) {
        // Undertone k lies at the fundamental divided by k + 1, so the octaves are k = 1, 3, 7 and
        // so on. Drawing only those leaves gaps in the numbers, and a position in undertones then
        // no longer tells the line's number.
        const bool octave = isPowerOfTwo(k + 1);
        if (drawOnlyUndertoneOctaves && !octave)
            continue;
        bool shortLabel = hideMiddleLabels && k != numUndertones;
        if (hideMiddleLabels && drawOnlyUndertoneOctaves)
            shortLabel = 2 * (k - 1) < numUndertones - 1;
        undertones.push_back(makeLine(-k, fundamental / static_cast<float>(k + 1), octave, labelColour, shortLabel));
    }
    // The fundamental goes in first and no overtone is left out, so lines[n] is the line numbered
    // n; findLine depends on it.
    lines.push_back(
        makeLine(0, fundamental, true, ColorTable::getColor(ColorTable::FundamentalLabelBackground), false));
    for (int32_t n = 1; n <= numOvertones; ++n)
        lines.push_back(makeLine(n, static_cast<float>(n + 1) * fundamental, isPowerOfTwo(n + 1), labelColour,
                                 hideMiddleLabels && n != numOvertones));

    // The selection is rebuilt from the old lines. A line that no longer exists drops out of it:
    // with overtone 3 selected and the count cut to 2, number 3 is gone for good, even if the
    // count grows again.
    selectedNumbers.clear();
    for (const Line& old : previousLines) {
        Line* now = findLine(old.number);
        if (!now)
            continue;
        now->copyStateFrom(old);
        if (old.selected)
            selectedNumbers.push_back(old.number);
    }
    previousLines.clear();
    dirty = false;
}

void Slider::measureLabels(DeviceContext& context, bool showNoteName, bool showFrequency)
{
    const int32_t widest = std::max(numOvertones, numUndertones);
    // One label stands for all: it takes the larger of the two counts, negative as soon as there
    // are undertones, and the highest frequency. With 12 overtones and 3 undertones the number
    // measured is -12.
    const int32_t number = numUndertones > 0 ? -widest : widest;
    const double topHz = lines.empty() ? fundamental : lines.back().value;
    QString text;
    formatLineLabel(true, showNoteName, showFrequency, number, topHz, text, true, -1, 0.0);
    const QSize full = context.textSize(text, 1);
    formatLineLabel(true, false, false, number, topHz, text, true, -1, 0.0);
    const QSize numberOnly = context.textSize(text, 0);
    fullLabelSize[0] = full.width();
    fullLabelSize[1] = full.height();
    numberLabelSize[0] = numberOnly.width();
    numberLabelSize[1] = numberOnly.height();
}

void Slider::updateLinePixels(DeviceContext& context, int view)
{
    // Callers pass the context's own view (context.viewIndex).
    if (view != 0 && view != 1)
        return;
    for (Line& line : undertones)
        line.axisPixel[view] = context.frequencyToAxisCoordinate(line.value);
    for (Line& line : lines)
        line.axisPixel[view] = context.frequencyToAxisCoordinate(line.value);
}

Line* Slider::findLine(int32_t number)
{
    // The const_cast only takes back the const added in this call, as the object itself is not
    // const here.
    return const_cast<Line*>(static_cast<const Slider*>(this)->findLine(number));
}

const Line* Slider::findLine(int32_t number) const
{
    if (number >= 0)
        return static_cast<size_t>(number) < lines.size() ? &lines[static_cast<size_t>(number)] : nullptr;
    // Undertone numbers can have gaps, so they are searched for by number instead of being used as
    // an index.
    for (auto it = undertones.rbegin(); it != undertones.rend(); ++it)
        if (it->number == number)
            return &*it;
    return nullptr;
}

// ---------------------------------------------------------------- frequency

void Slider::setFundamental(float f, bool snapToNote)
{
    fundamental = snapToNote ? static_cast<float>(FrequencyConverter::instance().snapToNoteFrequency(f)) : f;
    dirty = true;
}

void Slider::setNumOvertones(int32_t n)
{
    numOvertones = std::clamp(n, 0, maxLineCount);
    dirty = true;
}

void Slider::removeOvertones()
{
    setNumOvertones(0);
}

void Slider::removeUndertones()
{
    numUndertones = 0;
    dirty = true;
}

// Both limits are found by division: counting up to the limit in steps of
// the fundamental would take for ever on a tiny fundamental. The small
// allowance keeps a limit that is an exact multiple from falling short by
// rounding.
void Slider::setOvertonesUpTo(float x)
{
    // With a fundamental of 100, a limit of 450 gives floor(4.5) - 1 = 3 overtones: 200, 300 and
    // 400. A limit below the fundamental gives -1, which limitCount turns into 0.
    numOvertones = fundamental > 0.0f ? limitCount(std::floor(static_cast<double>(x) / fundamental + 1e-6) - 1.0) : 0;
    dirty = true;
}

void Slider::setUndertonesDownTo(float x)
{
    // The first undertone lies at half the fundamental, so a higher limit leaves none. With a
    // fundamental of 400, a limit of 100 gives 4 - 1 = 3 undertones, while a limit of zero or less
    // is never reached and takes the largest count.
    if (fundamental <= 0.0f || x > fundamental / 2.0f)
        numUndertones = 0;
    else
        numUndertones = x > 0.0f ? limitCount(std::floor(fundamental / static_cast<double>(x) + 1e-6) - 1.0)
                                 : maxLineCount;
    dirty = true;
}

void Slider::swapUndertoneWithFundamental()
{
    const float old = fundamental;
    // The lowest undertone becomes the fundamental and the old fundamental the top overtone: 400
    // with three undertones turns into 100 with three overtones. The count comes from the ratio of
    // the two frequencies, so it also fits when only the octaves were built; lrint removes the
    // rounding error of the float values.
    if (numUndertones > 0 && !undertones.empty()) {
        fundamental = undertones.back().value;
        numOvertones = limitCount(std::lrint(old / fundamental + 1e-11) - 1.0);
        numUndertones = 0;
    } else if (numUndertones == 0 && numOvertones >= 2 && !lines.empty()) {
        // The reverse way, from 100 with three overtones to 400 with three undertones. A single
        // overtone is not enough and leaves the slider unchanged.
        fundamental = lines.back().value;
        numUndertones = limitCount(std::lrint(fundamental / old + 1e-11) - 1.0);
        numOvertones = 0;
    } else {
        return;
    }
    dirty = true;
}

float Slider::lowestFrequency() const
{
    // Reads the lowest line that was built, whereas lowestUndertoneFrequency calculates from the
    // count. With a fundamental of 400, five undertones and only octaves drawn, this gives 100 and
    // the other about 66.7.
    return numUndertones > 0 && !undertones.empty() ? undertones.back().value : fundamental;
}

float Slider::topOvertoneFrequency() const
{
    return static_cast<float>(numOvertones + 1) * fundamental;
}

float Slider::lowestUndertoneFrequency() const
{
    return fundamental / static_cast<float>(numUndertones + 1);
}

// ---------------------------------------------------------------- position

void Slider::updatePositionFromTimes(const LinearMapping& mapping)
{
    // Must follow a change of the times or of the mapping, as the positions are not derived on
    // demand.
    posBegin = static_cast<float>(mapping.map(begin));
    posEnd = static_cast<float>(mapping.map(end));
}

void Slider::updateTimesFromPosition(const LinearMapping& mapping)
{
    begin = static_cast<float>(mapping.unmap(posBegin));
    end = static_cast<float>(mapping.unmap(posEnd));
}

float Slider::moveTo(float p)
{
    // The width is taken before posBegin changes. The times keep their old values until
    // updateTimesFromPosition is called; the same holds for centreAt.
    const float width = posEnd - posBegin;
    posBegin = p;
    posEnd = p + width;
    return posEnd;
}

void Slider::centreAt(float x)
{
    const float half = (posEnd - posBegin) / 2.0f;
    posBegin = x - half;
    posEnd = x + half;
}

void Slider::dragEdge(float x, const LinearMapping& mapping)
{
    if (edgeMode == BeginEdge) {
        posBegin = x;
        // An edge dragged past the other one trades places with it, and the drag goes on with the
        // opposite edge. Dragging the begin of 0.2 to 0.5 up to 0.6 gives 0.5 to 0.6 with EndEdge,
        // so begin never ends up after end.
        if (posBegin > posEnd) {
            std::swap(posBegin, posEnd);
            edgeMode = EndEdge;
        }
    } else if (edgeMode == EndEdge) {
        posEnd = x;
        if (posEnd < posBegin) {
            std::swap(posBegin, posEnd);
            edgeMode = BeginEdge;
        }
    } else {
        return;
    }
    updateTimesFromPosition(mapping);
}

void Slider::markEdgeAt(const DeviceContext& context, int32_t pixel)
{
    const double tolerance = metrics().hitTolerance;
    // The begin is tested first, so it wins when a narrow slider has both edges within the
    // tolerance.
    if (std::abs(pixel - context.positionToPixel(posBegin)) <= tolerance)
        edgeMode = BeginEdge;
    else if (std::abs(pixel - context.positionToPixel(posEnd)) <= tolerance)
        edgeMode = EndEdge;
    else
        edgeMode = NoEdge;
}

// ---------------------------------------------------------------- selection

void Slider::setLineSelected(Line& line, bool on)
{
    // The line's own mark and selectedNumbers must change together, so selections go through here.
    // The list is kept ascending and free of duplicates, which lower_bound needs.
    line.setSelected(on);
    const auto at = std::lower_bound(selectedNumbers.begin(), selectedNumbers.end(), line.number);
    if (on) {
        if (at == selectedNumbers.end() || *at != line.number)
            selectedNumbers.insert(at, line.number);
    } else {
        selectedNumbers.erase(std::remove(selectedNumbers.begin(), selectedNumbers.end(), line.number),
                              selectedNumbers.end());
    }
}

void Slider::deselectAllLines()
{
    selectedNumbers.clear();
    reservedNumbers.clear();
    for (Line& line : undertones)
        line.setSelected(false);
    for (Line& line : lines)
        line.setSelected(false);
}

void Slider::toneForLine(int32_t sliderIndex, const Line& line, ToneEntry& tone) const
{
    // Stereo: sliders in the left half of the view sound on side 1.
    const int side = (posBegin + posEnd) / 2.0f < 0.5f ? 1 : 2;
    // Line -3 of slider 2 gets the id 2000 - 3 + 1000 = 2997. The ids of neighbouring sliders stay
    // apart as long as the overtones of one and the undertones of the next number fewer than 1000
    // together.
    tone.initFromDeviation(sliderIndex * 1000 + line.number + 1000, line.value, line.noteIndex, line.cents, side);
}

void Slider::appendSelectedTones(int32_t sliderIndex, ToneEntryList& list) const
{
    for (int32_t number : selectedNumbers) {
        // Tones are added in ascending line number; a number without a line is passed over.
        const Line* line = findLine(number);
        if (!line)
            continue;
        ToneEntry tone;
        toneForLine(sliderIndex, *line, tone);
        list.push_back(tone);
    }
}

void Slider::clearSoundingMarks()
{
    for (Line& line : undertones)
        line.playId = 0;
    for (Line& line : lines)
        line.playId = 0;
}

void Slider::collectLineFrequencies(std::vector<std::pair<float, Line*>>& list)
{
    // The list receives pointers into undertones and lines, so it must not be used after the next
    // rebuildLines, which replaces those elements.
    for (Line& line : undertones) {
        line.marked = false;
        list.emplace_back(line.value, &line);
    }
    for (Line& line : lines) {
        line.marked = false;
        list.emplace_back(line.value, &line);
    }
}

// ---------------------------------------------------------------- lock

void Slider::lockLabelFormat(bool labelsOnValue, bool showNoteName, bool showFrequency, bool hideMiddleLabels,
                             bool showNumbers, bool drawOnlyUndertoneOctaves)
{
    // Sets the lock bit of each option; the value bit just above it is added only for options that
    // are on. From then on rebuildLines ignores its arguments for them, until labelLock changes.
    labelLock = AllLockBits;
    if (labelsOnValue)
        labelLock |= LockLabelsOn << 1;
    if (showNoteName)
        labelLock |= LockNoteName << 1;
    if (showFrequency)
        labelLock |= LockFrequency << 1;
    if (hideMiddleLabels)
        labelLock |= LockHideMiddleLabels << 1;
    if (showNumbers)
        labelLock |= LockNumbers << 1;
    if (drawOnlyUndertoneOctaves)
        labelLock |= LockUndertoneOctaves << 1;
}

// ---------------------------------------------------------------- state

void Slider::getState(SliderState& state) const
{
    state.fundamental = fundamental;
    state.begin = begin;
    state.end = end;
    // The bits are kept unchanged in a signed field, and setFromState casts them back.
    state.labelLock = static_cast<int32_t>(labelLock);
    state.numOvertones = numOvertones;
    state.numUndertones = numUndertones;
    state.selectedNumbers = selectedNumbers;
}

void Slider::setFromState(const SliderState& state)
{
    // Starts from defaults so that nothing of the former slider remains. The positions are not
    // part of the state, so updatePositionFromTimes has to follow before they are used.
    resetToDefault();
    fundamental = state.fundamental;
    numOvertones = state.numOvertones;
    numUndertones = state.numUndertones;
    labelLock = static_cast<uint32_t>(state.labelLock);
    begin = state.begin;
    end = state.end;
    // The lines must exist before the selection can be applied, and labelLock must be set before
    // they are built. The label options given here are provisional: dirty is set again below, and
    // the next rebuild carries the selection over by number.
    rebuildLines(false, false, false, false, true, false);
    selectNumbers(state.selectedNumbers);
    dirty = true;
}

void Slider::selectNumbers(const std::vector<int32_t>& numbers)
{
    // Numbers without a line, such as an overtone beyond the count, are ignored; the order and
    // repeats do not matter.
    for (int32_t number : numbers)
        if (Line* line = findLine(number))
            setLineSelected(*line, true);
}
