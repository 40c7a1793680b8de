/*
 * Turns sample blocks into dB spectra and a pitch, either for the one block ending at a frame or
 * averaged over a range of blocks. The averages are running sums: when the range moves, blocks
 * that left are read and analysed again and subtracted, and new ones are added, so the sums hold
 * only while source, hop and block length stay the same. SpectrumModel has its primary calculator
 * write straight into the writer slot; publish then trades that slot for the ready one under a
 * mutex, and takeFront trades the ready one for the reader's.
 */
#include "Analysis/SpectrumModel.h"
#include "Analysis/FrequencyAnalyzer.h"
#include "Audio/DataSources.h"
#include "Util/Rounding.h"
#include <QMutexLocker>
#include <algorithm>
#include <cmath>

namespace {

// Peaks at or below this are left as they are by the normalisation: a
// silent block would otherwise be lifted to 0 dB.
constexpr double normalizeFloorDb = -150.0;

// The first and last block of a frame range [start, end) whose blocks of
// length frames (block i ending at i hop) lie inside it.
FrameRange blocksInside(int64_t start, int64_t end, int32_t length, int32_t hop)
{
    // Block i starts at i hop - length, so the first that fits is (start + length) / hop rounded
    // up. With length 1024, hop 512 and the range [0, 4096) that is block 2, and the last is 4096
    // / 512 = 8, which gives [2, 9).
    const double firstExact = std::ceil(static_cast<double>(int64_t(length) + start) / hop);
    const int32_t first = std::max<int32_t>(1, clampInt64ToInt32(roundHalfUp(firstExact)));
    int32_t last = clampInt64ToInt32(end / hop);
    if (last < 1)
        last = 0;
    // When no block fits, first lies beyond last and min picks last, so the result still holds one
    // block: [0, 700) with length 1024 and hop 512 gives first 2, last 1 and the range [1, 2).
    return FrameRange(std::min(last, first), clampInt64ToInt32(int64_t(last) + 1));
}

// Which blocks leave and which come when the range moves from current to
// requested; true when the sum is better built anew.
bool planMove(const FrameRange& current, const FrameRange& requested, FrameRange (&remove)[2], FrameRange (&add)[2])
{
    FrameRange inside;
    requested.split(current, inside, remove[0], remove[1], true);
    FrameRange alsoInside;
    current.split(requested, alsoInside, add[0], add[1], true);
    const int64_t removed = int64_t(std::max(0, remove[0].length())) + std::max(0, remove[1].length());
    const bool negativeStart = (!remove[0].isEmpty() && remove[0].start < 0) ||
                               (!remove[1].isEmpty() && remove[1].start < 0);
    // From [2, 9) to [4, 11) two blocks leave and two come: four spectra instead of seven. From
    // [2, 102) to [2, 12) ninety would leave while building anew costs ten, so the sum is rebuilt.
    // Without an overlap nothing in the old sum could be kept.
    return current.isEmpty() || inside.isEmpty() || negativeStart || removed >= requested.length();
}

} // namespace

// ---- LtasAccumulator ------------------------------------------------------------

void LtasAccumulator::reset(int32_t bins)
{
    binCount = std::max(0, bins);
    pending = 0;
    blockCount = 0;
    sum.assign(static_cast<size_t>(binCount), 0.0);
    scratch.assign(static_cast<size_t>(binCount), 0.0);
    power.assign(static_cast<size_t>(binCount), 0.0f);
    current = FrameRange();
    target = FrameRange();
    toRemove[0] = toRemove[1] = FrameRange();
    toAdd[0] = toAdd[1] = FrameRange();
}

void LtasAccumulator::clear()
{
    reset(binCount);
    if (output) {
        std::fill(output->begin(), output->end(), 0.0f);
        // Zeroing counts as writing, so keepLastResultIfNone leaves these zeros in place instead
        // of copying the last published spectrum over them.
        owner->noteOutputWritten();
    }
}

void LtasAccumulator::setTarget(const FrameRange& blocks)
{
    target = blocks;
    toAdd[0] = blocks;
    toAdd[1] = FrameRange();
}

// Removing a block repeats its read and its analysis and subtracts the result, which cancels only
// if the source still delivers the same samples. A stop request returns false with the sum
// part-way, and accumulate then discards it.
bool LtasAccumulator::processBlocks(const FrameRange& blocks, bool add)
{
    FrequencyAnalyzerBase* analyzer = owner->getAnalyzer();
    const int32_t length = owner->getBlockLength();
    const int32_t hop = owner->getHop();
    for (int32_t i = blocks.start; i < blocks.end; ++i) {
        if (owner->stopRequested())
            return false;
        // The product is formed in 64 bits because i hop can pass the 32-bit range before length
        // is taken off.
        owner->readBlock(clampInt64ToInt32(int64_t(i) * hop - length));
        analyzer->computePowerSpectrum(owner->getSamples(), power.data());
        if (add) {
            for (int32_t k = 0; k < binCount; ++k)
                sum[static_cast<size_t>(k)] += power[static_cast<size_t>(k)];
            ++blockCount;
            ++blocksAdded;
        } else {
            for (int32_t k = 0; k < binCount; ++k)
                sum[static_cast<size_t>(k)] -= power[static_cast<size_t>(k)];
            --blockCount;
            ++blocksRemoved;
        }
    }
    return true;
}

// The sum has to survive for the next move, so the mean, the conversion to dB and the
// normalisation are done in scratch, and values are narrowed to float only in the last loop.
void LtasAccumulator::writeOutput(bool normalize)
{
    if (!output)
        return;
    if (static_cast<int32_t>(output->size()) < binCount)
        output->resize(static_cast<size_t>(binCount));
    owner->noteOutputWritten();
    if (blockCount <= 0) {
        std::fill(scratch.begin(), scratch.end(), 0.0);
        std::fill(output->begin(), output->end(), 0.0f);
        return;
    }
    // The mean power, then dB: 10 log10 of the mean power, not a mean of dB.
    const double scale = 1.0 / blockCount;
    for (int32_t k = 0; k < binCount; ++k)
        scratch[static_cast<size_t>(k)] = sum[static_cast<size_t>(k)] * scale;
    owner->getAnalyzer()->powerToDb(scratch.data());
    if (normalize)
        SpectrumCalculator::normalizeToPeak(scratch.data(), binCount);
    for (int32_t k = 0; k < binCount; ++k)
        (*output)[static_cast<size_t>(k)] = static_cast<float>(scratch[static_cast<size_t>(k)]);
}

bool LtasAccumulator::accumulate(const FrameRange& requested, bool normalize)
{
    if (!owner->getAnalyzer() || owner->getBlockLength() <= 0)
        return false;
    if (requested != current) {
        ++pending;
        target = requested;
        // planMove fills both lists even when it returns true. They are then replaced by a plan
        // that removes nothing and adds the whole requested range to a zeroed sum.
        if (planMove(current, requested, toRemove, toAdd)) {
            std::fill(sum.begin(), sum.end(), 0.0);
            blockCount = 0;
            current = FrameRange();
            toRemove[0] = toRemove[1] = FrameRange();
            toAdd[0] = requested;
            toAdd[1] = FrameRange();
        }
    }
    if (pending == 0) {
        // Nothing moved, but the output may be another result slot than
        // the one last written: it gets the same values again.
        writeOutput(normalize);
        return true;
    }

    bool complete = processBlocks(toRemove[0], false) && processBlocks(toRemove[1], false);
    if (complete) {
        --pending;
        complete = processBlocks(toAdd[0], true) && processBlocks(toAdd[1], true);
    }
    if (!complete) {
        // A sum left half-way would be taken for the target next time and
        // later lose blocks it never had: start over on the next request.
        reset(binCount);
        // reset does not touch the output, so the old values stay there and no write is noted.
        return false;
    }
    pending = 0;
    // current moves on only after every removal and addition has finished, since it must name
    // exactly the blocks that are in the sum.
    current = target;
    toRemove[0] = toRemove[1] = FrameRange();
    toAdd[0] = toAdd[1] = FrameRange();
    writeOutput(normalize);
    return true;
}

// ---- SpectrumCalculator ---------------------------------------------------------

SpectrumCalculator::SpectrumCalculator() : accumulator(this) {}

void SpectrumCalculator::setup(WaveViewModelDataSource* s, FrequencyAnalyzerBase* a, PitchFilterBase* filter,
                               int32_t length, bool norm, std::vector<float>* out)
{
    valid.store(0);
    source = s;
    analyzer = a;
    blockLength = std::max(0, length);
    normalize = norm ? 1 : 0;
    // The lower limit of 1 keeps blocksInside from dividing by zero. Any earlier hop is
    // overwritten here, so setHop has to come after setup.
    hop = std::max(1, blockLength / 2);
    binCount = analyzer ? analyzer->getBinCount() : 0;
    samples.assign(static_cast<size_t>(blockLength), 0.0f);
    accumulator.reset(binCount);
    // The old output is detached without being zeroed. The new one is attached only once binCount
    // is known, because setOutput resizes it to that.
    output = nullptr;
    accumulator.setOutput(nullptr);
    if (out)
        setOutput(out);
    // A filter that needs more than one block cannot run on it.
    pitchFilter = (filter && filter->getWindowSize() <= blockLength) ? filter : nullptr;
    resetPitch();
}

void SpectrumCalculator::setHop(int32_t h)
{
    // A new hop gives every block index other frames, and the running sum is not cleared here.
    // Change it only while the sum is empty, as SpectrumModel does by calling this straight after
    // setup.
    hop = std::max(1, h);
}

void SpectrumCalculator::setOutput(std::vector<float>* out)
{
    output = out;
    accumulator.setOutput(out);
    if (output && static_cast<int32_t>(output->size()) != binCount)
        output->resize(static_cast<size_t>(binCount));
}

void SpectrumCalculator::invalidate()
{
    valid.store(0);
    accumulator.clear();
}

void SpectrumCalculator::resetPitch()
{
    pitchResult = PitchEstimate();
}

bool SpectrumCalculator::readBlock(int32_t start)
{
    if (!source)
        return false;
    readSelectedChannelFrames(*source, samples.data(), start, blockLength);
    return true;
}

void SpectrumCalculator::normalizeToPeak(float* values, int32_t count)
{
    if (count <= 0)
        return;
    const float peak = *std::max_element(values, values + count);
    // The negated comparison also returns when the peak is NaN. A peak of -20 dB turns the values
    // -20 and -50 into 0 and -30.
    if (!(peak > static_cast<float>(normalizeFloorDb)))
        return;
    for (int32_t k = 0; k < count; ++k)
        values[k] -= peak;
}

void SpectrumCalculator::normalizeToPeak(double* values, int32_t count)
{
    if (count <= 0)
        return;
    const double peak = *std::max_element(values, values + count);
    if (!(peak > normalizeFloorDb))
        return;
    for (int32_t k = 0; k < count; ++k)
        values[k] -= peak;
}

void SpectrumCalculator::computeBlock(int32_t end, int32_t total)
{
    outputWritten = false;
    const int32_t c = blockLength;
    int64_t toRead = c;
    // A block that runs past the end of the source is padded with silence. With a block of 1024,
    // end 5000 and total 4800, toRead is 824: frames 3976 to 4799 are read and the last 200
    // samples stay zero.
    if (total < end) {
        std::fill(samples.begin(), samples.end(), 0.0f);
        toRead = std::max<int64_t>(0, int64_t(total) + c - end);
    }
    if (toRead <= 0 || total == 0 || c <= 0 || !source || !analyzer) {
        // Neither the output nor the pitch has been touched at this point, so a direct caller
        // still finds the previous block's pitch next to a result marked invalid.
        valid.store(0);
        return;
    }
    readSelectedChannelFrames(*source, samples.data(), int64_t(end) - c, std::min<int64_t>(toRead, c));
    // Without an output, as for the secondary calculator, the samples are still read and the
    // result counts as valid, but no spectrum is computed.
    if (output) {
        if (static_cast<int32_t>(output->size()) < binCount)
            output->resize(static_cast<size_t>(binCount));
        analyzer->computeSpectrumDb(samples.data(), output->data());
        outputWritten = true;
        if (normalize)
            normalizeToPeak(output->data(), binCount);
    }
    valid.store(1);

    resetPitch();
    if (pitchFilter) {
        const int32_t needed = pitchFilter->getWindowSize();
        QMutexLocker lock(&pitchFilterMutex());
        // The pitch window is centred in the block: 2048 of 4096 samples start at offset 1024. The
        // offset cannot be negative because setup drops a filter whose window is longer than the
        // block. The filter lock is taken inside the analyser's lock held by computeSpectrum, and
        // that order has to be kept.
        if (!pitchFilter->estimate(samples.data() + (c - needed) / 2, pitchResult))
            resetPitch();
    }
}

void SpectrumCalculator::computeRange(const FrameRange& range, int32_t total, bool keep)
{
    outputWritten = false;
    valid.store(0);
    resetPitch();
    const int32_t c = blockLength;
    const int32_t h = hop;
    // The lower limit h - c is the start of block 1, the earliest block counted.
    const int64_t e = std::max<int64_t>(range.start, int64_t(h) - c);
    const int64_t d = std::min<int64_t>(range.end, total);
    if (e >= d || c <= 0) {
        accumulator.clear();
        return;
    }
    // A range no longer than one block becomes the single block ending at d. The running sum is
    // left alone, so a later, longer range can still move on from it. Only this path yields a
    // pitch; after an average it stays reset.
    if (d - e <= c) {
        computeBlock(static_cast<int32_t>(d), total);
        return;
    }
    const FrameRange blocks = blocksInside(e, d, c, h);
    if (!keep) {
        accumulator.reset(binCount);
        accumulator.setTarget(blocks);
    }
    // A stopped accumulation leaves valid at 0 as set above.
    if (accumulator.accumulate(blocks, normalize != 0))
        valid.store(1);
}

void SpectrumCalculator::computeEndingAt(int32_t endFrame, int32_t total, int32_t length)
{
    computeRange(FrameRange(clampInt64ToInt32(int64_t(endFrame) - length), endFrame), total, true);
}

// ---- PitchAverager ---------------------------------------------------------------

void PitchAverager::setup(WaveViewModelDataSource* s, PitchFilterBase* filter, int32_t h, int32_t length)
{
    source = s;
    pitchFilter = filter;
    lengthFrames = std::max(0, length);
    // With hop 0 the blocks lie a whole averaging length apart. The block length here is the
    // filter's window, not that of the spectrum.
    hop = h != 0 ? h : lengthFrames;
    windowFrames = filter ? std::max(0, filter->getWindowSize()) : 0;
    samples.assign(static_cast<size_t>(windowFrames), 0.0f);
    // Without a hop there are no blocks to count (an LTAS job asks for no
    // pitch at all).
    enabled = (source && pitchFilter && hop > 0 && windowFrames > 0) ? 1 : 0;
    clearSums();
    result = 0.0;
}

void PitchAverager::setSource(WaveViewModelDataSource* s)
{
    source = s;
    // The sums are not cleared here. They belong to the old source, so setDataSourcesLocked calls
    // invalidate first.
    enabled = (source && pitchFilter && hop > 0 && windowFrames > 0) ? 1 : 0;
}

void PitchAverager::clearSums()
{
    pending = 0;
    current = FrameRange();
    target = FrameRange();
    toRemove[0] = toRemove[1] = FrameRange();
    toAdd[0] = toAdd[1] = FrameRange();
    count = 0;
    sum = 0.0;
    mean = 0.0;
}

void PitchAverager::invalidate()
{
    clearSums();
}

double PitchAverager::estimateBlock(int32_t block)
{
    readSelectedChannelFrames(*source, samples.data(), int64_t(block) * hop - windowFrames, windowFrames);
    ++blocksEstimated;
    PitchEstimate estimate;
    QMutexLocker lock(&pitchFilterMutex());
    // The negated test turns a NaN frequency into 0 as well, which callers take as no pitch.
    if (!pitchFilter->estimate(samples.data(), estimate) || !(estimate.frequency > 0.0))
        return 0.0;
    return estimate.frequency;
}

// Blocks without a pitch enter neither sum nor count, so estimates of 100, 0 and 110 Hz average to
// 210 / 2 = 105. Removal skips them in the same way.
void PitchAverager::processBlocks(const FrameRange& blocks, bool add)
{
    for (int32_t i = std::max(0, blocks.start); i < blocks.end; ++i) {
        const double hz = estimateBlock(i);
        if (hz <= 0.0)
            continue;
        if (add) {
            sum += hz;
            ++count;
        } else {
            sum -= hz;
            --count;
        }
    }
}

void PitchAverager::compute(int32_t end, int32_t total, bool keep)
{
    if (!enabled || end < hop || total < hop) {
        result = 0.0;
        return;
    }
    // With a window of 2048, hop 1024, length 8192 and end 20000, start is 11808 and the blocks
    // are [14, 20). Moving end on by 1024 gives [15, 21): one estimate is removed and one added.
    const int64_t start = std::max<int64_t>(int64_t(hop) - windowFrames, int64_t(end) - lengthFrames);
    const int64_t stop = std::min(end, total);
    if (start >= stop) {
        result = 0.0;
        return;
    }
    const FrameRange blocks = blocksInside(start, stop, windowFrames, hop);
    if (blocks.length() <= 1) {
        const double hz = estimateBlock(blocks.start);
        // A lone block without a pitch leaves the previous result standing, whereas an average
        // without any pitched block gives 0. The sums are not used on this path.
        if (hz > 0.0)
            result = hz;
        return;
    }
    if (!keep)
        clearSums();
    if (blocks != current) {
        ++pending;
        target = blocks;
        if (planMove(current, blocks, toRemove, toAdd)) {
            // clearSums also wipes pending, target and the lists planMove has just filled, so the
            // plan to add every block is set again after it.
            clearSums();
            pending = 1;
            target = blocks;
            toAdd[0] = blocks;
        }
    }
    if (pending != 0) {
        processBlocks(toRemove[0], false);
        processBlocks(toRemove[1], false);
        processBlocks(toAdd[0], true);
        processBlocks(toAdd[1], true);
        pending = 0;
        current = target;
        toRemove[0] = toRemove[1] = FrameRange();
        toAdd[0] = toAdd[1] = FrameRange();
    }
    if (count <= 0) {
        // Estimates that differ between adding and removing a block (the
        // sound changed under it) must not leave a negative count.
        count = 0;
        // Setting the sum to zero also drops any rounding residue left by the subtractions.
        sum = 0.0;
    }
    mean = count > 0 ? sum / count : 0.0;
    result = mean;
}

// ---- SpectrumSlot ----------------------------------------------------------------

void SpectrumSlot::clearStatistics()
{
    minimum = 0.0f;
    maximum = 0.0f;
    minimumIndex = 0;
    maximumIndex = 0;
    resampledValid = 0;
    pitch = 0.0;
}

void SpectrumSlot::resample(const FrequencyAxisResampler& resampler)
{
    const int size = std::max(0, resampler.getOutputSize());
    // Only the size is compared, so a new axis of the same size would go unnoticed;
    // setAxisSettings therefore clears the flag in all slots.
    if (resampledValid && static_cast<int>(resampled.size()) == size)
        return;
    // map reads one value per bin of the resampler's set-up and writes one
    // per position.
    if (values.size() < resampler.getBinPixels().size()) {
        // Too few values for the bins: zeros are shown, and the flag stays 0 so that the next call
        // tries again.
        resampled.assign(static_cast<size_t>(size), 0.0f);
        resampledValid = 0;
        return;
    }
    // map may write more positions than are shown. With 803 positions and a size of 800 the buffer
    // first grows to 803 and is cut back only after the edges are corrected.
    resampled.resize(static_cast<size_t>(std::max(size, resampler.getPositionCount())));
    resampler.map(values.data(), resampled.data());
    resampler.correctEdges(resampled.data());
    resampled.resize(static_cast<size_t>(size));
    resampledValid = 1;
}

// ---- SpectrumModel ---------------------------------------------------------------

SpectrumModel::SpectrumModel()
{
    primary.setOutput(&results[writer].values);
}

SpectrumModel::~SpectrumModel() = default;

void SpectrumModel::setup(WaveViewModelDataSource* source, FrequencyAnalyzer* a, PitchFilterBase* pitchFilter,
                          bool normalize, double averagingSeconds, double pitchSeconds, double updatesPerSecond)
{
    analyzer = a;
    QMutex dummy;
    // The analyser is stored first because the lock is the new analyser's own. Without one, a
    // local mutex stands in so that the locker has something to hold; it is declared earlier and
    // so outlives the locker.
    QMutexLocker lock(analyzer ? &analyzer->getMutex() : &dummy);

    const int32_t window = analyzer ? analyzer->getWindowLength() : 0;
    const double rate = analyzer ? analyzer->getRate() : 0.0;
    primary.setup(source, analyzer, pitchFilter, window, normalize, nullptr);
    // The average spans at least one window: at 48000 Hz, 0.1 s is 4800 frames, but a window of
    // 8192 raises it to 8192, and computeRange then takes its single-block path.
    averagingFrames = std::max<int32_t>(window, roundToInt32(rate * averagingSeconds));
    int32_t frames = 0;
    if (updatesPerSecond >= 1.0) {
        // 25 updates per second at 48000 Hz give a hop of 1920 frames. If this rounds to 0, the
        // spectrum keeps its half-block hop and the pitch averager uses its whole length.
        frames = roundToInt32(rate / updatesPerSecond);
        if (frames != 0)
            primary.setHop(frames);
    }
    pitchAverager.setup(source, pitchFilter, frames, roundToInt32(rate * pitchSeconds));
    // The analyser's mutex is already held, so the variant that does not lock is called. It also
    // gives the secondary the new block length and hop.
    if (secondary)
        setDataSourcesLocked(source, secondary->getSource());

    const size_t bins = static_cast<size_t>(std::max(0, primary.getBinCount()));
    // All three slots are rewritten, the reader's too, so no reader may be using its slot during
    // setup.
    for (SpectrumSlot& slot : results) {
        slot.values.assign(bins, 0.0f);
        slot.clearStatistics();
    }
    {
        QMutexLocker slotLock(&mutex);
        // A result published before the setup but not yet fetched is withheld from the reader.
        readyFull = 0;
        lastPublished = -1;
    }
    primary.setOutput(&results[writer].values);
}

void SpectrumModel::setDataSourcesLocked(WaveViewModelDataSource* primarySource,
                                         WaveViewModelDataSource* secondarySource)
{
    // The sums must go before the sources change; otherwise later moves would subtract spectra of
    // the new source from a sum made of the old one.
    primary.invalidate();
    pitchAverager.invalidate();
    if (secondary)
        secondary->invalidate();
    primary.setSource(primarySource);
    pitchAverager.setSource(primarySource);
    if (secondarySource) {
        if (!secondary)
            secondary = std::make_unique<SpectrumCalculator>();
        secondary->setup(secondarySource, analyzer, nullptr, primary.getBlockLength(), primary.getNormalize(),
                         nullptr);
        secondary->setHop(primary.getHop());
    } else {
        secondary.reset();
    }
}

void SpectrumModel::setDataSources(WaveViewModelDataSource* primarySource, WaveViewModelDataSource* secondarySource)
{
    QMutex dummy;
    QMutexLocker lock(analyzer ? &analyzer->getMutex() : &dummy);
    setDataSourcesLocked(primarySource, secondarySource);
}

void SpectrumModel::setAxisSettings(const FrequencyViewSettings& settings)
{
    axisSettings = settings;
    resampler.setup(settings.pixelCount, settings.binCount, settings.rate, settings.axis, settings.fixedCount);
    for (SpectrumSlot& slot : results)
        slot.resampledValid = 0;
}

void SpectrumModel::setFrequencyAxis(const LinLogConverter& converter)
{
    // With no pixels set the converter is not stored; the next setAxisSettings brings its own
    // axis.
    if (axisSettings.pixelCount == 0)
        return;
    axisSettings.axis = converter;
    setAxisSettings(axisSettings);
}

void SpectrumModel::invalidate()
{
    QMutex dummy;
    QMutexLocker lock(analyzer ? &analyzer->getMutex() : &dummy);
    // This zeroes the writer slot only. Readers keep the published spectrum until the next
    // publish.
    primary.invalidate();
    if (secondary)
        secondary->invalidate();
    pitchAverager.invalidate();
}

void SpectrumModel::keepLastResultIfNone()
{
    // Nothing could be computed (no frame to read): the writer slot is
    // not the one published last, so it takes that one's values to leave
    // the previous spectrum on screen rather than an older one.
    if (primary.wroteOutput() || lastPublished < 0 || lastPublished == writer)
        return;
    // The reader may hold the published slot by now. Only values is copied, while resample writes
    // just resampled and its flag.
    results[writer].values = results[lastPublished].values;
}

void SpectrumModel::computeSpectrum(int32_t frame, int32_t totalFrames, bool averaged)
{
    if (!analyzer)
        return;
    QMutexLocker lock(&analyzer->getMutex());
    SpectrumSlot& slot = results[writer];
    double pitch = 0.0;
    if (averaged) {
        primary.computeEndingAt(frame, totalFrames, averagingFrames);
        pitch = primary.getPitchResult().frequency;
        if (pitchAverager.isEnabled()) {
            pitchAverager.compute(frame, totalFrames, true);
            // The averager's mean replaces the calculator's pitch, which is 0 unless the range
            // shrank to a single block.
            pitch = pitchAverager.getResult();
        }
        keepLastResultIfNone();
    } else {
        primary.computeBlock(frame, totalFrames);
        pitch = primary.getPitchResult().frequency;
        keepLastResultIfNone();
    }
    slot.resampledValid = 0;
    slot.pitch = pitch;
}

void SpectrumModel::computeLtasIncremental(const FrameRange& range, int32_t totalFrames)
{
    if (!analyzer)
        return;
    QMutexLocker lock(&analyzer->getMutex());
    // After a stop the slot keeps its earlier values, so check isValid on the primary calculator
    // before using the result.
    primary.computeRangeIncremental(range, totalFrames);
    results[writer].resampledValid = 0;
}

// The statistics are computed without the mutex because the writer slot belongs to the computing
// thread until the swap. Of equal extremes the first index is reported.
void SpectrumModel::publish()
{
    SpectrumSlot& slot = results[writer];
    if (!slot.values.empty()) {
        const auto minimum = std::min_element(slot.values.begin(), slot.values.end());
        const auto maximum = std::max_element(slot.values.begin(), slot.values.end());
        slot.minimum = *minimum;
        slot.maximum = *maximum;
        slot.minimumIndex = static_cast<int32_t>(minimum - slot.values.begin());
        slot.maximumIndex = static_cast<int32_t>(maximum - slot.values.begin());
    } else {
        slot.minimum = slot.maximum = 0.0f;
        slot.minimumIndex = slot.maximumIndex = 0;
    }
    {
        QMutexLocker lock(&mutex);
        lastPublished = writer;
        // Swapping keeps the three indices distinct. From writer 0, ready 1, reader 2, a publish
        // gives 1, 0, 2 and a takeFront then 1, 2, 0. If nobody fetched the ready slot, its older
        // result becomes the next one to be overwritten.
        std::swap(writer, ready);
        readyFull = 1;
    }
    // Without this the next computation would write into the slot just published.
    primary.setOutput(&results[writer].values);
}

SpectrumSlot& SpectrumModel::takeFront()
{
    QMutexLocker lock(&mutex);
    // The flag stops a second call from swapping the older slot back; with nothing new, the same
    // slot is returned again.
    if (readyFull) {
        std::swap(reader, ready);
        readyFull = 0;
    }
    return results[reader];
}
