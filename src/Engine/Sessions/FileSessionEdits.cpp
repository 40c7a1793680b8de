// The audio edits of a session, its recording entry points and the hook that
// brings markers, models and views in line after every audio command.
#include "Analysis/RangeModel.h"
#include "Analysis/StreamFilterCache.h"
#include "Analysis/TimeRulerEventManager.h"
#include "Analysis/WaveViewModelInput.h"
#include "Audio/DataSources.h"
#include "Audio/PeakPyramid.h"
#include "Commands/AudioFileCommands.h"
#include "Commands/AudioTransformCommands.h"
#include "Audio/Command.h"
#include "Audio/DataCommands.h"
#include "Options/QuillonOptions.h"
#include "Platform/LogFile.h"
#include "Sessions/FileSession.h"
#include "Sessions/FileSessionImplementation.h"
#include "Sessions/FileSessionViewData.h"
#include "Analysis/FreqViewModelInput.h"
#include "Sessions/SessionEngineServices.h"
#include "Tones/SoundGeneratorState.h"
#include "Ui/MainView.h"
#include "Util/Rounding.h"
#include <algorithm>
#include <cmath>
#include <memory>

using namespace FileManagerCommands;

namespace
{
// Whole frames of a span in seconds, rounded half up; 0 without a rate or
// for a span that is not positive, and never beyond the frame axis.
int32_t framesForSeconds(double seconds, double secondsPerFrame)
{
    if (!(secondsPerFrame > 0.0) || !(seconds > 0.0))
        return 0;
    const double frames = seconds / secondsPerFrame;
    if (!std::isfinite(frames) || frames >= 2147483647.0)
        return 2147483647;
    return static_cast<int32_t>(roundHalfUp(frames));
}

int32_t cursorOf(const FileSessionViewData& view)
{
    return std::max(0, view.getWaveViewModelInput().getCursorFrame());
}
}  // namespace

// ---------------------------------------------------------------- helpers

void FileSessionImplementation::stopTransport()
{
    if (engine)
        engine->stopPlaybackAndRecording(true, true);
}

bool FileSessionImplementation::runCommand(Command* command)
{
    if (commandHistory)
        return commandHistory->execute(command, false);
    // Without a history the change is made and cannot be undone.
    std::unique_ptr<Command> owned(command);
    return owned->perform();
}

void FileSessionImplementation::recordCommand(Command* command)
{
    if (commandHistory)
        commandHistory->execute(command, true);
    else
        delete command;
}

void FileSessionImplementation::ensureRecordingTempFile(FileSessionViewData& view)
{
    if (!fileManager->hasLoadedFile() && !fileManager->hasRecordingFile())
        startRecordingTempFile(view);
}

void FileSessionImplementation::applySelection(FileSessionViewData& view, const FrameRange& range)
{
    view.getWaveViewModelInput().setSelection(range, 0, 0);
    selection = range;
    if (engine)
        engine->setSelection(*this, range);
}

void FileSessionImplementation::adoptStoreRate()
{
    if (samplingRate == 0 && fileManager->getSampleRate() > 0)
        setSamplingRate(static_cast<uint32_t>(fileManager->getSampleRate()));
}

void FileSessionImplementation::invalidateFilteredStream()
{
    if (filteredStream)
        filteredStream->invalidate();
}

// ---------------------------------------------------------------- audio edits

void FileSessionImplementation::deleteSelection(FileSessionViewData& view)
{
    const FrameRange range = view.getWaveViewModelInput().getSelection();
    if (range.isEmpty())
        return;
    stopTransport();
    // While recordings are cleared after a while, a short history keeps the
    // deleted takes from piling up.
    if (options && options->clearRecordingTimeM > 0.0 && commandHistory)
        commandHistory->setMaxSteps(5);
    runCommand(new AudioFileDeleteCommand(this, range.start, range.end));
}

void FileSessionImplementation::cutSelection(FileSessionViewData& view)
{
    const FrameRange range = view.getWaveViewModelInput().getSelection();
    if (range.isEmpty())
        return;
    stopTransport();
    runCommand(new AudioFileCutCommand(this, range.start, range.end));
}

void FileSessionImplementation::cropToSelection(FileSessionViewData& view)
{
    const FrameRange range = view.getWaveViewModelInput().getSelection();
    if (range.isEmpty())
        return;
    stopTransport();
    runCommand(new AudioFileCropToRangeCommand(this, range.start, range.end));
}

void FileSessionImplementation::replaceSelectionWithSilence(FileSessionViewData& view)
{
    const FrameRange range = view.getWaveViewModelInput().getSelection();
    if (range.isEmpty())
        return;
    stopTransport();
    runCommand(new AudioFileReplaceWithSilenceCommand(this, range.start, range.end));
}

void FileSessionImplementation::fadeSelection(FileSessionViewData& view, bool fadeIn)
{
    const FrameRange range = getSelectionOrFileRange(view);
    if (range.isEmpty())
        return;
    stopTransport();
    runCommand(new AudioFileFadeInOutCommand(this, range.start, range.end, fadeIn));
}

void FileSessionImplementation::applySpectralFilter(FileSessionViewData& view)
{
    const FrameRange range = getSelectionOrFileRange(view);
    if (range.isEmpty())
        return;
    stopTransport();
    runCommand(new AudioFileSpectralFilterCommand(this, range.start, range.end));
}

void FileSessionImplementation::normalizeSelection(FileSessionViewData& view, double dB)
{
    const FrameRange range = getSelectionOrFileRange(view);
    if (range.isEmpty() || !peakData)
        return;
    const float peak = peakData->getMaxAbsAmplitude(range);
    const float target = AudioFileNormalizeCommand::levelFromDb(dB);
    if (!AudioFileNormalizeCommand::isNeeded(peak, target))
        return;
    stopTransport();
    runCommand(new AudioFileNormalizeCommand(this, range.start, range.end, peak, target));
}

void FileSessionImplementation::insertSilence(FileSessionViewData& view, double seconds)
{
    const int32_t position = std::min(cursorOf(view), getNumFrames());
    stopTransport();
    ensureRecordingTempFile(view);
    // A new document learns its rate from the recording file just made.
    adoptStoreRate();
    const int32_t frames = framesForSeconds(seconds, secondsPerFrame);
    runCommand(new AudioFileInsertSilenceCommand(this, frames, position, true));
}

void FileSessionImplementation::insertGeneratedSound(FileSessionViewData& view)
{
    const Options::ToneGeneratorOptions defaults;
    const Options::ToneGeneratorOptions& tone = toneGeneratorOptions ? *toneGeneratorOptions : defaults;
    // The end of the file once a recording has handed over its last frames.
    stopTransport();
    const int32_t position = getNumFrames();
    ensureRecordingTempFile(view);
    adoptStoreRate();
    // As many frames as the generator renders at the rate the command uses.
    const int32_t rate = samplingRate > 0 ? static_cast<int32_t>(samplingRate) : fileManager->getSampleRate();
    const int32_t frames = SoundGeneratorState::sampleCountFor(tone.duration, rate);
    // A duration that gives no frame (0 or less, or no rate to count in)
    // would leave an undo step that changes nothing.
    if (frames <= 0)
        return;
    ++generatedTakes;
    runCommand(new AudioFileInsertGeneratedSoundCommand(this, frames, position, generatedTakes, true));
}

// ---------------------------------------------------------------- recording

bool FileSessionImplementation::startRecordingTempFile(FileSessionViewData& view)
{
    fileManager->adoptCurrentFileFormat();
    // The frequency views follow the recording position.
    view.getFreqViewModelInput().setReticuleSyncMode(0);
    fileManager->prepareRecordingFile();
    if (!fileManager->hasRecordingFile()) {
        Logger::logErrorString(QStringLiteral("Cannot create temp file for recording."));
        return false;
    }
    // A new document has its format only now, from the file just made: the
    // input restarts in it once the take holds frames (a take cut short by a
    // failed write included).
    fileManager->adoptCurrentFileFormat();
    adoptStoreRate();
    return true;
}

void FileSessionImplementation::finishRecording(FileSessionViewData& view, int32_t startFrame)
{
    adoptStoreRate();
    const int32_t before = getNumFrames();
    const double postRoll = options ? options->insertSilenceAfterTake : 0.0;
    if (postRoll > 0.0) {
        FreqViewModelInput& freqInput = view.getFreqViewModelInput();
        WaveViewModelInput& waveInput = view.getWaveViewModelInput();
        const FrameRange visible = freqInput.getVisibleFrames();
        fileManager->appendSilence(framesForSeconds(postRoll, secondsPerFrame));
        const int32_t after = getNumFrames();
        if (peakData && after > before)
            peakData->updateRange(FrameRange(before, after));
        waveInput.growToFileLength(after, true);
        waveInput.setCursorFrame(before);
        cursorFrame = before;
        freqInput.setFrameRange(visible);
    }

    const int32_t count = getNumFrames();
    const int32_t sourceId = fileManager->getRecordingSourceId();
    const int32_t sourceLength = fileManager->getSourceLength(sourceId);
    ++recordedTakes;
    // The store holds the take already: the command's first run only brings
    // the markers and views in line. The take is the last (count - start)
    // frames of the recording source before the post-roll.
    runCommand(new AudioFileRecordCommand(this, sourceId, sourceLength - (count - startFrame), sourceLength,
                                          startFrame, recordedTakes, true, before));
}

void FileSessionImplementation::playLastTake(FileSessionViewData& view)
{
    stopTransport();
    if (!commandHistory)
        return;
    FindLastRecordCommand finder;
    commandHistory->visitUndoable(finder);
    if (!finder.found)
        return;
    const FrameRange take = finder.found->range;
    applySelection(view, take);
    view.getTimeRuler().updateWaveViewRange(false);
    view.getWaveViewModelInput().setCursorFrame(take.start);
    cursorFrame = take.start;
    if (engine) {
        engine->setTimeCursor(*this, take.start);
        engine->playSelection(*this);
    }
}

// ---------------------------------------------------------------- channel mode

bool FileSessionImplementation::setChannelMode(int32_t mode)
{
    if (mode == fileManager->getChannelSelection())
        return false;
    const bool changed = fileManager->setChannelSelection(mode);
    sliderData.fileFormat.channelType = mode;
    if (changed)
        invalidateFilteredStream();
    clearSyncedFlags();
    return changed;
}

// ---------------------------------------------------------------- small operations

void FileSessionImplementation::updateTimeFormatter(FileSessionViewData& view)
{
    timeFormatter.setTypeForDuration(getNumFrames() * view.getWaveViewModelInput().secondsPerFrame, true);
}

bool FileSessionImplementation::rebuildPeakData(FileSessionViewData& view, WaveViewLoadListener* progress)
{
    view.getLinkedWaveViewModelInput().invalidate(0);
    if (!peakData || !peakData->build(progress))
        return false;
    view.getLinkedWaveViewModelOutput().markFull();
    return true;
}
