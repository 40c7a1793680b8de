/*
 * Renders an edit of a time-line range into a source the command owns, then points the range at
 * that source. perform checks its preconditions, takes the store mutex and calls the subclass's
 * processBlock; the fades, the normalizing and the banded filter go through renderThrough, which
 * feeds writeRangeInBlocks and transformFrames, while silence and the exact copy write their
 * frames directly. The time line is switched after the source holds exactly as many frames as the
 * range. applied records that switch for undo, and cancellable decides whether a user's stop is
 * obeyed.
 */
#include "Commands/AudioTransformCommands.h"
#include "Analysis/SpectralStreamFilter.h"
#include "Analysis/StreamFilterCache.h"
#include "Audio/FileManager.h"
#include "Audio/PeakPyramid.h"
#include "Audio/SoundFile.h"
#include "Audio/WaveViewLoadListener.h"
#include "Analysis/FadeRampTable.h"
#include "Platform/LogFile.h"
#include "Sessions/FileSessionImplementation.h"
#include <QMutexLocker>
#include <QRecursiveMutex>
#include <algorithm>
#include <cmath>
#include <sndfile.h>

namespace FileManagerCommands {

namespace {

// A null session, or a store of another type, gives null here; the command can still be built, and
// perform then refuses to run.
FileManager* transformStoreOf(FileSessionImplementation* session)
{
    return session ? dynamic_cast<FileManager*>(session->fileManager) : nullptr;
}

// A command built without a store still needs a table to register in; it
// never changes anything there.
SegmentTable* transformTableOf(FileManager* store)
{
    if (store)
        return store->getSegmentTable();
    // Made once, on the first call without a store, and shared by every such command, so the
    // reference handed to the base class stays valid.
    static SegmentTable detached(nullptr);
    return &detached;
}

// Ids 0 and 1 are the document and the recording file: a store that could
// not make a temp source must never hand one of them out as ours.
int32_t newSourceOf(FileManager* store)
{
    if (!store)
        return -1;
    const int32_t id = store->createSourceFile();
    return id >= 2 ? id : -1;
}

}  // namespace

// ------------------------------------------------- AudioFileTransformCommand

AudioFileTransformCommand::AudioFileTransformCommand(FileSessionImplementation* session, int32_t start,
                                                     int32_t end, int32_t descriptionId)
    : DataTransformCommand(transformTableOf(transformStoreOf(session)), start, end, newSourceOf(transformStoreOf(session))),
      AudioFileCommandBase(session, descriptionId), fileManager(transformStoreOf(session))
{
}

AudioFileTransformCommand::~AudioFileTransformCommand() = default;

QString AudioFileTransformCommand::getDescription() const
{
    return describeRange(range);
}

bool AudioFileTransformCommand::perform()
{
    // This test comes first because the following ones call through fileManager.
    if (!fileManager) {
        Logger::printMessage(1, "Could not run %s: the session has no audio store", getText());
        return false;
    }
    // newSourceOf leaves -1 here when no source could be made.
    if (sourceId < 0 || !fileManager->hasSource(sourceId)) {
        Logger::printMessage(1, "Could not run %s: no temp source could be made", getText());
        return false;
    }
    const int32_t total = fileManager->getNumFrames();
    // The end is exclusive: with 1000 frames, [900, 1000) passes, while [900, 1001) and the empty
    // [900, 900) are refused.
    if (range.start < 0 || range.start >= range.end || range.end > total) {
        Logger::printMessage(1, "Could not run %s: the range lies outside the file of %i frames", getText(), total);
        return false;
    }
    // Asked before beginAction, so a command with nothing to do does not open a progress display
    // that completed would have to close.
    if (!changesAudio()) {
        Logger::printMessage(3, "Nothing to change for %s", getText());
        return false;
    }

    // beginAction and completed are called outside the mutex; reportProgress is called while it is
    // held. No return stands between the two calls, so a failed rendering is also reported as
    // completed, with false.
    if (progress)
        progress->beginAction(getDescription(), true);
    bool rendered = false;
    {
        // Held over both the rendering and the switch, so other holders of this mutex do not meet
        // a half-written source or a time line that changes during the reading.
        QMutexLocker lock(fileManager->getMutex());
        // Frames of the own source that another list still refers to are
        // rendered again here (they come back at their full coordinates);
        // stopping half-way would leave that list reading silence.
        cancellable = !ownSourceReferencedElsewhere();
        rendered = processBlock();
        if (rendered) {
            // A processBlock that answers true is still measured: for a range of 40000 frames the
            // source must hold 40000, or the new segment would refer to frames that do not exist.
            const int32_t length = fileManager->getSourceLength(sourceId);
            if (length != range.length()) {
                Logger::printMessage(1, "Could not run %s: %i of %i frames were written", getText(), length,
                                     range.length());
                rendered = false;
            }
        }
        // After a failure the partial frames are dropped, unless another list refers to this
        // source; truncating would then take frames from that list as well.
        if (rendered)
            switchToOwnSource();
        else if (cancellable)
            fileManager->truncateSource(sourceId, 0);
    }
    if (progress)
        progress->completed(rendered);
    if (!rendered)
        return false;
    // Set once the switch has been made, so that undo knows there is something to put back. The
    // peaks and the session are informed after the mutex has been released.
    applied = true;
    afterTableChange();
    return true;
}

void AudioFileTransformCommand::execute()
{
    perform();
}

void AudioFileTransformCommand::undo()
{
    // A perform that failed left the time line alone: nothing to put back.
    if (!applied)
        return;
    switchBack();
    // A second undo in a row finds this false and does nothing; another perform sets it again.
    applied = false;
    afterTableChange();
}

void AudioFileTransformCommand::afterTableChange()
{
    if (!session)
        return;
    // The peaks are renewed before the session is told, so anything it does in response finds them
    // matching the new audio.
    if (session->peakData)
        session->peakData->updateRange(range);
    session->onAudioEdited(&range, false);
}

bool AudioFileTransformCommand::ownSourceReferencedElsewhere() const
{
    auto refersToOwn = [this](const SegmentList& list) {
        return std::any_of(list.entries.begin(), list.entries.end(),
                           [this](const SegmentEntry& entry) { return entry.sourceId == sourceId; });
    };
    if (refersToOwn(segmentTable->mainList))
        return true;
    // The command's own list is skipped by its id, because references there do not count as use by
    // someone else.
    for (const auto& entry : segmentTable->commandLists)
        if (entry.first != id && refersToOwn(entry.second))
            return true;
    return false;
}

// Leaves the frames as they are. The spectral filter relies on this: its frames arrive from the
// source already filtered.
void AudioFileTransformCommand::transformFrames(float*, int32_t, int32_t, int32_t)
{
}

SoundFile* AudioFileTransformCommand::prepareOwnSource()
{
    if (!fileManager || sourceId < 0 || !fileManager->hasSource(sourceId))
        return nullptr;
    SoundFile* file = fileManager->getSourceSoundFile(sourceId);
    if (!file || !file->isOpen()) {
        Logger::printMessage(1, "Could not run %s: the temp source is not open", getText());
        return nullptr;
    }
    // Each rendering starts from an empty file. The explicit seek puts the write pointer back to
    // frame 0, as it could otherwise stand where an earlier rendering ended; SFM_WRITE leaves the
    // read pointer alone.
    file->truncate(0);
    if (sf_seek(file->handle, 0, SEEK_SET | SFM_WRITE) < 0) {
        Logger::printMessage(1, "Could not run %s: %s", getText(), sf_strerror(file->handle));
        return nullptr;
    }
    return file;
}

bool AudioFileTransformCommand::reportProgress(int64_t framesDone)
{
    // An empty range must leave here too, as its length is the divisor below. Otherwise 16384 of
    // 65536 frames are reported as 25.0 percent.
    if (!progress || range.length() <= 0)
        return true;
    const bool goOn = progress->reportProgress(static_cast<double>(framesDone) * 100.0 / range.length());
    // The listener's wish to stop is ignored while cancellable is false; the rendering then runs
    // on to the end.
    if (goOn || !cancellable)
        return true;
    Logger::printMessage(3, "Cancelled: %s", getText());
    return false;
}

void AudioFileTransformCommand::refreshOwnSourceLength(SoundFile& file)
{
    // libsndfile does not update the caller's SF_INFO while frames are written, so the count is
    // asked for again. If the query fails, the old count stays.
    SF_INFO current = {};
    if (file.handle && sf_command(file.handle, SFC_GET_CURRENT_SF_INFO, &current, sizeof(current)) == 0)
        file.info.frames = current.frames;
}

bool AudioFileTransformCommand::renderThrough(WaveViewModelDataSource& source)
{
    SoundFile* file = prepareOwnSource();
    if (!file)
        return false;
    const int32_t channels = file->info.channels;
    // The buffer is sized by the file's channels but filled by the source with its own count, so a
    // difference would overrun it or shift the interleaving.
    if (channels <= 0 || channels != source.getNumChannels()) {
        Logger::printMessage(1, "Could not run %s: the temp source has %i channels, the audio %i", getText(),
                             channels, source.getNumChannels());
        return false;
    }
    // One reusable block: memory does not grow with the range.
    std::vector<float> buffer(static_cast<size_t>(blockFrames) * channels);
    // The three steps share one buffer: read the block, change it in place, append it. The result
    // is the number of frames written, which the loop compares with n.
    return writeRangeInBlocks(*file, [&](int32_t position, int32_t n) -> int64_t {
        source.readFloatFrames(buffer.data(), position, n, false, false);
        transformFrames(buffer.data(), position, n, channels);
        return file->writef_float(buffer.data(), n);
    });
}

bool AudioFileTransformCommand::writeRangeInBlocks(SoundFile& file,
                                                   const std::function<int64_t(int32_t, int32_t)>& writeBlock)
{
    for (int32_t position = range.start; position < range.end;) {
        // Range [100, 40100) is written as blocks at 100, 16484 and 32868 with 16384, 16384 and
        // 7232 frames. The last one may be short, so callbacks must use n and not blockFrames.
        const int32_t n = std::min(blockFrames, range.end - position);
        if (writeBlock(position, n) != n) {
            Logger::printMessage(1, "Could not run %s: %s", getText(), sf_strerror(file.handle));
            refreshOwnSourceLength(file);
            return false;
        }
        position += n;
        // Asked after the block has been written, also after the last one: a cancel at 100 percent
        // still makes the rendering fail.
        if (!reportProgress(position - range.start)) {
            refreshOwnSourceLength(file);
            return false;
        }
    }
    refreshOwnSourceLength(file);
    return true;
}

// ------------------------------------------------- AudioFileFadeInOutCommand

AudioFileFadeInOutCommand::AudioFileFadeInOutCommand(FileSessionImplementation* session, int32_t start,
                                                     int32_t end, bool fadeIn)
    : AudioFileTransformCommand(session, start, end, fadeIn ? 28 : 29), fadeIn(fadeIn)
{
}

bool AudioFileFadeInOutCommand::processBlock()
{
    return fileManager && renderThrough(*fileManager);
}

void AudioFileFadeInOutCommand::transformFrames(float* frames, int32_t first, int32_t n, int32_t channels)
{
    // Fade in climbs the second half of the ramp, fade out falls down the
    // first half.
    const int32_t length = range.length();
    // For range [1000, 5000) a fade in uses ramp values 4000 to 7999 and a fade out 0 to 3999.
    // Counting from the range start, not from the block, keeps the gain continuous across blocks.
    // The 64-bit sum leaves room for the double length.
    const int64_t index = (fadeIn ? static_cast<int64_t>(length) : 0) + (first - range.start);
    gains.resize(static_cast<size_t>(n));
    FadeRampTable::fillRamp(gains.data(), index, n, length);
    // All channels of a frame get the same gain, so the balance between them is kept.
    for (int32_t i = 0; i < n; ++i)
        for (int32_t c = 0; c < channels; ++c)
            frames[static_cast<size_t>(i) * channels + c] *= gains[static_cast<size_t>(i)];
}

// ------------------------------------------------- AudioFileNormalizeCommand

AudioFileNormalizeCommand::AudioFileNormalizeCommand(FileSessionImplementation* session, int32_t start,
                                                     int32_t end, float peakLevel, float targetLevel)
    : AudioFileTransformCommand(session, start, end, 26), peakLevel(peakLevel), targetLevel(targetLevel)
{
}

float AudioFileNormalizeCommand::levelFromDb(double dB)
{
    // 0 dB gives 1.0, 20 dB gives 10.0 and -6 dB about 0.501.
    return static_cast<float>(std::pow(10.0, dB * 0.05));
}

bool AudioFileNormalizeCommand::isNeeded(float peakLevel, float targetLevel)
{
    // A silent range has no level to scale from (the factor would be
    // infinite).
    if (!std::isfinite(peakLevel) || !std::isfinite(targetLevel) || peakLevel == 0.0f)
        return false;
    // A peak of 0.98 against a target of 1.0 differs by 0.02 and is worth doing; 0.99995 is within
    // the tolerance and is left alone.
    return std::fabs(static_cast<double>(peakLevel) - static_cast<double>(targetLevel)) >= 0.0001;
}

bool AudioFileNormalizeCommand::processBlock()
{
    return fileManager && renderThrough(*fileManager);
}

void AudioFileNormalizeCommand::transformFrames(float* frames, int32_t, int32_t n, int32_t channels)
{
    // A peak of 0.5 and a target of 1.0 give factor 2, so a sample of -0.25 becomes -0.5. The
    // division relies on perform having asked changesAudio, which rejects a peak of 0.
    const double factor = static_cast<double>(targetLevel) / static_cast<double>(peakLevel);
    const int64_t samples = static_cast<int64_t>(n) * channels;
    for (int64_t i = 0; i < samples; ++i)
        frames[i] = static_cast<float>(frames[i] * factor);
}

// ---------------------------------------- AudioFileReplaceWithSilenceCommand

AudioFileReplaceWithSilenceCommand::AudioFileReplaceWithSilenceCommand(FileSessionImplementation* session,
                                                                       int32_t start, int32_t end)
    : AudioFileTransformCommand(session, start, end, 25)
{
}

bool AudioFileReplaceWithSilenceCommand::processBlock()
{
    SoundFile* file = prepareOwnSource();
    if (!file)
        return false;
    const int32_t channels = std::max(1, file->info.channels);
    // Integer zeros are zero in every sample format.
    const std::vector<short> zeros(static_cast<size_t>(blockFrames) * channels, 0);
    // The same zero block serves every call, since n never exceeds blockFrames; the position does
    // not matter.
    return writeRangeInBlocks(*file, [&](int32_t, int32_t n) -> int64_t {
        return file->writef_short(zeros.data(), n);
    });
}

// -------------------------------------------- AudioFileSpectralFilterCommand

AudioFileSpectralFilterCommand::AudioFileSpectralFilterCommand(FileSessionImplementation* session, int32_t start,
                                                               int32_t end)
    : AudioFileTransformCommand(session, start, end, 27)
{
    // Without a session the filter keeps its default state, and perform refuses to run anyway.
    if (session)
        filter = session->sliderData.frequencyFilter;
}

namespace
{
// The store with every channel shown: the filtered stream follows the
// channel selection of the view, but a permanent filter has to change all
// channels of the file whatever the view shows.
class AllChannelsSource : public PlaybackDataSource
{
public:
    explicit AllChannelsSource(PlaybackDataSource& store) : store(store) {}
    int32_t getNumFrames() override { return store.getNumFrames(); }
    int32_t mapFramePosition(int32_t frame) override { return store.mapFramePosition(frame); }
    int32_t getNumChannels() override { return store.getNumChannels(); }
    // A two-channel store always answers 1 here, whatever its view has selected; for other channel
    // counts the store's own answer is passed on.
    int32_t getChannelSelection() override { return store.getNumChannels() == 2 ? 1 : store.getChannelSelection(); }
    void readFloatFrames(float* out, int32_t start, int32_t count, bool singleChannel, bool eggChannel) override
    {
        store.readFloatFrames(out, start, count, singleChannel, eggChannel);
    }
    int32_t getSampleRate() override { return store.getSampleRate(); }
    bool renderPlayback(void* out, int32_t sampleCount, int32_t& position) override
    {
        return store.renderPlayback(out, sampleCount, position);
    }
    void convertPlaybackBlock(void* out, int32_t frames, int32_t offset,
                              const WavePlaybackFadeBuffer& fadeBuffer) override
    {
        store.convertPlaybackBlock(out, frames, offset, fadeBuffer);
    }
    bool setPlaybackRange(const FrameRange& range) override { return store.setPlaybackRange(range); }

private:
    // Held by reference: the store must outlive this object, which processBlock keeps on its
    // stack.
    PlaybackDataSource& store;
};
}  // namespace

bool AudioFileSpectralFilterCommand::processBlock()
{
    if (!fileManager)
        return false;
    FrequencyFilterData::BandList bands;
    filter.collectEnabledBands(bands);
    // With no band enabled the inclusive flag plays no part, and the detour through the transform
    // and float samples is avoided.
    if (bands.empty())
        return copyRangeExactly();
    SpectralStreamFilter spectral(fileManager->getSampleRate(), fftSize);
    spectral.setRanges(filter.inclusive, bands);
    AllChannelsSource allChannels(*fileManager);
    // Reads pass from the cache to allChannels and on to the store. The cache is declared last and
    // so destroyed first, before the two objects it was given pointers to.
    StreamFilterCache filtered(&allChannels, &spectral, blockFrames);
    return renderThrough(filtered);
}

bool AudioFileSpectralFilterCommand::copyRangeExactly()
{
    SoundFile* file = prepareOwnSource();
    if (!file)
        return false;
    SegmentList pieces;
    segmentTable->mainList.copyRange(range, pieces);
    const int32_t channels = std::max(1, file->info.channels);
    std::vector<short> zeros;
    for (size_t i = 0; i < pieces.entries.size(); ++i) {
        const SegmentEntry& entry = pieces.entries[i];
        // The piece is clipped to the range, in time-line frames; adding delta turns such a frame
        // into a source frame. With range [100, 300), a piece [150, 300) and delta -50, 150 frames
        // are copied from source frame 100 to target frame 50.
        const int32_t first = std::max(entry.start, range.start);
        const int32_t end = std::min(pieces.entryEnd(i), range.end);
        if (end <= first)
            continue;
        const int32_t target = first - range.start;
        fileManager->copyFrames(entry.sourceId, first + entry.delta, sourceId, target, end - first, nullptr);
        // A source shorter than its segment reads as silence on the time
        // line: the copy gets the same silence, so the frames stay in place.
        refreshOwnSourceLength(*file);
        const int64_t written = file->info.frames;
        // Counted from the range start, not per piece: a piece ending at 300 in a range from 100
        // wants 200 frames, so 180 written leave 20 to fill with zeros.
        const int64_t wanted = static_cast<int64_t>(end) - range.start;
        if (written < wanted) {
            if (sf_seek(file->handle, 0, SEEK_END | SFM_WRITE) < 0)
                return false;
            // The buffer is capped at one block: a gap of 20000 frames is written as 16384 and
            // then 3616 from the same zeros.
            zeros.assign(static_cast<size_t>(std::min<int64_t>(wanted - written, blockFrames)) * channels, 0);
            for (int64_t left = wanted - written; left > 0;) {
                const sf_count_t n = std::min<int64_t>(left, blockFrames);
                if (file->writef_short(zeros.data(), n) != n)
                    return false;
                left -= n;
            }
            // The count has to include the padding before perform measures the source.
            refreshOwnSourceLength(*file);
        }
        if (!reportProgress(wanted))
            return false;
    }
    return true;
}

}  // namespace FileManagerCommands
