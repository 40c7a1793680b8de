#pragma once
#include "Analysis/FrequencyFilterData.h"
#include "Commands/AudioFileCommandBase.h"
#include "Audio/DataCommands.h"
#include <QString>
#include <cstdint>
#include <functional>
#include <vector>

class FileManager;
class SoundFile;
class FileSessionImplementation;
class WaveViewLoadListener;
class WaveViewModelDataSource;

namespace FileManagerCommands {

// Changes the audio of a range without changing its length. Like every edit
// it leaves the existing audio alone: the range is rendered into a source of
// the command's own and the range of the time line is pointed at it; undo
// points the range back at the old segments, so an undo is exact whatever
// the rendering did. Every perform renders again from frame 0, from the
// segments that are under the range at that moment.
//
// The session stops playback and recording before it builds a transform.
class AudioFileTransformCommand : public DataTransformCommand, public AudioFileCommandBase
{
public:
    // Rendering streams the range in blocks of this many frames.
    static constexpr int32_t blockFrames = 16384;

    // Makes the command's own (empty) source in the store's format.
    AudioFileTransformCommand(FileSessionImplementation* session, int32_t start, int32_t end,
                              int32_t descriptionId);
    ~AudioFileTransformCommand() override;

    // Renders the range under the store mutex, then switches the range over
    // to the own source; the peaks and the session follow. False (and the
    // time line as it was) when the user cancelled through the progress
    // listener, the own source could not be made or written, or the command
    // has nothing to change; the history then drops the command.
    bool perform() override;
    // perform without a result, for callers that run the command directly.
    void execute() override;
    void undo() override;
    // The session's range text with the description id.
    QString getDescription() const override;

    // Renders the transformed range into the own source from frame 0; runs
    // with the store mutex held. False when cancelled or the source could
    // not be written.
    virtual bool processBlock() = 0;

    // Progress and cancellation while rendering; null (the default) renders
    // without. Not owned.
    void setProgressListener(WaveViewLoadListener* listener) { progress = listener; }

    FileManager* fileManager;  // the session's store; not owned

protected:
    // Whether the command would change anything at all.
    virtual bool changesAudio() const { return true; }
    // Transforms n interleaved frames that start at time-line frame first.
    virtual void transformFrames(float* frames, int32_t first, int32_t n, int32_t channels);

    // The common rendering: the range read from source block by block,
    // transformFrames, appended to the own source as float frames.
    bool renderThrough(WaveViewModelDataSource& source);
    // The own source emptied and ready for writing from frame 0; null when it
    // cannot be written.
    SoundFile* prepareOwnSource();
    // Frames of the range written so far; false once the user cancelled.
    bool reportProgress(int64_t framesDone);
    // The own source's frame count as the library sees it after writing.
    void refreshOwnSourceLength(SoundFile& file);
    // Fills the own source with the range block by block: writeBlock(position,
    // n) appends the n frames that stand at time-line frame position and
    // answers how many it wrote. Stops, false, at a short write or a cancel;
    // the source's frame count is up to date afterwards either way.
    bool writeRangeInBlocks(SoundFile& file, const std::function<int64_t(int32_t, int32_t)>& writeBlock);

    WaveViewLoadListener* progress = nullptr;
    // The range points at the own source (set by a successful perform).
    bool applied = false;

private:
    void afterTableChange();
    // True when a list other than the own one (the time line, another
    // command) refers to the own source.
    bool ownSourceReferencedElsewhere() const;

    bool cancellable = true;
};

// Fade in or out over the whole range. The gain of frame k of a range of L
// frames is value L + k (fade in) or k (fade out) of the 2L-point fade ramp
// (1 minus a Hann window); the gains are computed block by block.
class AudioFileFadeInOutCommand : public AudioFileTransformCommand
{
public:
    AudioFileFadeInOutCommand(FileSessionImplementation* session, int32_t start, int32_t end, bool fadeIn);

    bool processBlock() override;

    bool fadeIn;

protected:
    void transformFrames(float* frames, int32_t first, int32_t n, int32_t channels) override;

private:
    std::vector<float> gains;  // one block's gains
};

// Multiplies the range by targetLevel / peakLevel.
class AudioFileNormalizeCommand : public AudioFileTransformCommand
{
public:
    AudioFileNormalizeCommand(FileSessionImplementation* session, int32_t start, int32_t end, float peakLevel,
                              float targetLevel);

    // The linear level of a level in dB: 10^(dB x 0.05).
    static float levelFromDb(double dB);
    // The session's rule for building the command at all: a peak that is
    // not 0 and differs from the target by 0.0001 or more.
    static bool isNeeded(float peakLevel, float targetLevel);

    bool processBlock() override;

    float peakLevel;
    float targetLevel;

protected:
    bool changesAudio() const override { return isNeeded(peakLevel, targetLevel); }
    void transformFrames(float* frames, int32_t first, int32_t n, int32_t channels) override;
};

// Writes silence over the range (integer zeros: nothing is read).
class AudioFileReplaceWithSilenceCommand : public AudioFileTransformCommand
{
public:
    AudioFileReplaceWithSilenceCommand(FileSessionImplementation* session, int32_t start, int32_t end);

    bool processBlock() override;
};

// Runs the range through a spectral filter made from a copy of the session's
// filter bands, so later edits of the bands do not change what a redo
// renders. Without enabled bands every frequency passes and the range is
// copied sample for sample.
class AudioFileSpectralFilterCommand : public AudioFileTransformCommand
{
public:
    static constexpr int32_t fftSize = 4096;

    AudioFileSpectralFilterCommand(FileSessionImplementation* session, int32_t start, int32_t end);

    bool processBlock() override;

    FrequencyFilterData filter;

private:
    // The range copied from its segments in the files' own sample type.
    bool copyRangeExactly();
};

}  // namespace FileManagerCommands
