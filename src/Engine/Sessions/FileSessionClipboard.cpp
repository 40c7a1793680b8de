// The copy buffer of a session and pasting: from its own copy, from another
// session's copy and from the system clipboard.
#include "Analysis/WaveViewModelInput.h"
#include "Audio/AudioClipboard.h"
#include "Audio/DataSources.h"
#include "Audio/FileManager.h"
#include "Audio/SegmentTable.h"
#include "Audio/SoundFile.h"
#include "Commands/AudioFileCommands.h"
#include "Audio/Command.h"
#include "Platform/LogFile.h"
#include "Markers/FileMarker.h"
#include "Sessions/FileSessionImplementation.h"
#include "Sessions/FileSessionViewData.h"
#include "Analysis/FreqViewModelInput.h"
#include "Settings/LoadableFromXML.h"
#include "Settings/Profile.h"
#include "Util/Exceptions.h"
#include "Xml/XmlParser.h"
#include <sndfile.h>
#include <algorithm>
#include <memory>

using namespace FileManagerCommands;

namespace
{
// "The audio you are pasting has a different format" (shown to the user).
constexpr int formatMismatchMessageId = 50;

// A copy command of this store whose own list maps [0, length) onto frames
// [0, length) of the source.
std::unique_ptr<AudioFileCopyCommand> copyOfSource(FileSessionImplementation* session, int32_t sourceId,
                                                   int32_t length, const AudioFileCopyCommand* other)
{
    // The source holds just the copied frames, so the copy's range starts at 0 wherever the audio
    // stood before: a selection of 1000 to 5000 gives range 0 to 4000.
    auto copy = std::make_unique<AudioFileCopyCommand>(session, 0, length, other);
    copy->sourceId = sourceId;
    SegmentEntry entry;
    entry.start = 0;
    entry.sourceId = sourceId;
    entry.delta = 0;
    // One entry covers everything. It has a start but no end, so total has to carry the length:
    // with 4000, frames 0 to 3999 of the copy are the same frames of the source.
    copy->segmentList->entries.assign(1, entry);
    copy->segmentList->total = length;
    return copy;
}

// Loads the mode, label options and slider part that travel with copied
// audio into the slider set. A text that does not parse is logged; the paste
// goes on without it.
void takeEmbeddedSliderSettings(SliderData& target, const QString& text)
{
    if (text.isEmpty())
        return;
    SliderData::LoadSettingsProxy proxy(target, true);
    const QString element = proxy.getElementName();
    try {
        proxy.loadFromText(text, &element);
    } catch (const AdvXMLParser::ParsingException& error) {
        Logger::printMessage(1, "Paste failed to parse embedded XML: %s", error.getErrorText());
    } catch (const NMException& error) {
        Logger::printMessage(1, "Paste failed to parse embedded XML: %s", error.getMessage());
    }
}
}  // namespace

void FileSessionImplementation::resetCopyBuffer()
{
    copyBuffer.reset();
}

// An empty selection returns before the buffer is touched, so an earlier copy stays available for
// pasting.
void FileSessionImplementation::copySelection(FileSessionViewData& view)
{
    const FrameRange range = view.getWaveViewModelInput().getSelection();
    if (range.isEmpty())
        return;
    // The previous copy goes first: its list must not outlive the buffer.
    copyBuffer.reset();
    copyBuffer = std::make_unique<AudioFileCopyCommand>(this, range.start, range.end);
    // Executed directly and not through runCommand, so copying adds no undo step and the buffer
    // keeps ownership of the command.
    copyBuffer->execute();
    Logger::printMessage(3, "Copy from file (%I64i \"%s\"", databaseFileId, copyBuffer->getText());
}

// Requires a filled copy buffer, which is dereferenced unchecked: paste tests it first and
// pasteFromClipboard has just set it. A selection is pasted over; without one the audio goes in at
// the cursor. The new commands are handed to runCommand, which destroys them itself when there is
// no history.
void FileSessionImplementation::pasteCopyBuffer(FileSessionViewData& view)
{
    const FrameRange range = view.getWaveViewModelInput().getSelection();
    if (!range.isEmpty()) {
        runCommand(new AudioFilePasteOverCommand(this, range.start, range.end, *copyBuffer));
        return;
    }
    // Keeps the insert position inside the file: with 500 frames, a cursor at 900 pastes at 500
    // and a cursor at -1 pastes at 0.
    const int32_t cursor = std::max(0, view.getWaveViewModelInput().getCursorFrame());
    const int32_t position = std::min(cursor, view.getFreqViewModelInput().totalFrames);
    runCommand(new AudioFilePasteIntoCommand(this, std::max(0, position), *copyBuffer));
}

void FileSessionImplementation::paste(FileSessionViewData& view)
{
    if (!copyBuffer)
        return;
    // Stops before the selection and cursor are read, because a running recording may still hand
    // over frames and so move the end of the file.
    stopTransport();
    pasteCopyBuffer(view);
}

// Brings another session's copied audio into this store and makes it this session's copy buffer.
// Nothing is inserted into the document here; that takes a later paste. On false the existing copy
// buffer is unchanged.
bool FileSessionImplementation::importCopyBuffer(FileSessionViewData& view, FileSessionImplementation& other)
{
    const AudioFileCopyCommand* otherCopy = other.getCopyBuffer();
    // A session's own copy already refers to its own store, so there is nothing to import.
    if (!otherCopy || !other.fileManager || &other == this)
        return false;
    const int32_t rate = other.fileManager->getSampleRate();
    const int32_t channels = other.fileManager->getNumChannels();
    // Taken before startRecordingTempFile, which creates a recording file and would turn the
    // answer to false. The slider settings further down depend on it too.
    const bool wasEmpty = !fileManager->hasLoadedFile() && !fileManager->hasRecordingFile();
    // A document with audio accepts only its own rate and channel count: 48000 Hz stereo is
    // refused by a 44100 Hz one. An empty document takes on the format of the copy instead, and
    // does so before its recording file is made.
    if (!wasEmpty && !fileManager->hasFileFormat(rate, channels)) {
        Logger::showErrorById(formatMismatchMessageId);
        return false;
    }
    if (wasEmpty) {
        if (const SampleFormatInfo* format = other.fileManager->getAudioFormat())
            fileManager->setAudioFormat(*format);
        startRecordingTempFile(view);
    }
    const int32_t sourceId = fileManager->copyFromFileManager(other.fileManager, otherCopy);
    // The store has logged why; the copy buffer stays as it was.
    if (sourceId < 0)
        return false;
    std::unique_ptr<AudioFileCopyCommand> copy = copyOfSource(this, sourceId, otherCopy->range.length(), otherCopy);
    // Only a document that was empty takes over the settings; one with audio keeps its own.
    if (wasEmpty)
        takeEmbeddedSliderSettings(sliderData, otherCopy->copiedXml);
    copyBuffer.reset();
    copyBuffer = std::move(copy);
    return true;
}

// Writes the clipboard audio to a new source of this store, wraps it as a copy command, makes that
// the copy buffer and pastes it at once. The returns with false all come before the buffer is
// replaced, so the previous copy survives them.
bool FileSessionImplementation::pasteFromClipboard(FileSessionViewData& view)
{
    ClipboardReader reader;
    if (!ClipboardManager::openClipboardSoundFile(reader))
        return false;
    const bool wasEmpty = !fileManager->hasLoadedFile() && !fileManager->hasRecordingFile();
    if (!wasEmpty && !fileManager->hasFileFormat(reader.getSampleRate(), reader.getNumChannels())) {
        Logger::showErrorById(formatMismatchMessageId);
        return false;
    }
    // Creating and filling a source is done through FileManager itself, not through the type of
    // the member.
    FileManager* store = dynamic_cast<FileManager*>(fileManager);
    if (!store) {
        Logger::logErrorString(QStringLiteral("Could not paste audio from clipboard: the document has no audio store"));
        return false;
    }
    if (wasEmpty) {
        // Only the format is read from the image.
        store->adoptSoundFileFormat(const_cast<SoundFile&>(reader.getSoundFile()));
        startRecordingTempFile(view);
    }

    const int32_t sourceId = store->createSourceFile();
    // The id is tested before the lookup, so a failed creation ends in the null branch below.
    SoundFile* target = sourceId > 0 && store->hasSource(sourceId) ? store->getSourceSoundFile(sourceId) : nullptr;
    if (!target || !reader.copyInto(*target)) {
        Logger::logErrorString(QStringLiteral("Could not paste audio from clipboard: no temp source could be written"));
        return false;
    }
    const int32_t frames = reader.getNumFrames();
    target->info.frames = frames;
    std::unique_ptr<AudioFileCopyCommand> copy = copyOfSource(this, sourceId, frames, nullptr);

    // Copies of this program carry the slider set and markers of the copied
    // range as the file's comment.
    const char* comment = sf_get_string(reader.getSoundFile().handle, SF_STR_COMMENT);
    // sf_get_string gives null when the file has no comment.
    if (comment && *comment) {
        const QString text = QString::fromUtf8(comment);
        // The audio copy is complete by now, so a text that fails to parse costs only the sliders
        // and markers. They are read into local records first, and the copy is filled only after
        // reading succeeded.
        try {
            SliderData sliders;
            FileMarkerData copiedMarkers(markers.getIdCounters());
            Profile document;
            // The document keeps pointers to both records, which are declared before it and
            // therefore outlive it.
            document.registerRecord(&sliders);
            document.registerRecord(&copiedMarkers);
            document.loadFromText(text);
            document.readRegisteredRecords(false);
            const bool hasSliders = sliders.count > 0 || !sliders.sliders.empty();
            if (hasSliders || !copiedMarkers.empty()) {
                // Markers from another program's file stay within the sound
                // they came with.
                copiedMarkers.clampRanges(frames);
                sliders.getState(copy->copiedSliders);
                copiedMarkers.copyToInfos(copy->copiedMarkers);
                copy->copiedXml = text;
            }
            if (wasEmpty)
                takeEmbeddedSliderSettings(sliderData, text);
        } catch (const AdvXMLParser::ParsingException& error) {
            Logger::printMessage(1, "Paste failed to parse embedded XML: %s", error.getErrorText());
        } catch (const NMException& error) {
            Logger::printMessage(1, "Paste failed to parse embedded XML: %s", error.getMessage());
        } catch (const std::exception& error) {
            Logger::printMessage(1, "Paste failed to parse embedded XML: %s", error.what());
        }
    }

    copyBuffer.reset();
    copyBuffer = std::move(copy);
    stopTransport();
    pasteCopyBuffer(view);
    // Done on the first paste only; while storeSynced stays set, later pastes skip it.
    if (!storeSynced) {
        fileManager->syncFiles(true);
        storeSynced = true;
    }
    fileManager->adoptCurrentFileFormat();
    // Read after the paste, so the follow position matches wherever the cursor stands now; a
    // negative cursor counts as 0.
    view.getFreqViewModelInput().lastFollowFrame = std::max(0, view.getWaveViewModelInput().getCursorFrame());
    return true;
}
