/*
 * Carries out the undoable edits of an audio document on three things that must stay in step: the
 * segment table, the markers with the sliders, and the peak pyramid. The length-changing commands
 * edit the live markers and sliders in their constructors, while the audio stays untouched until
 * execute or perform. Those then change the table under the store mutex, put back the matching
 * snapshots, patch the peaks and notify the session last; undo keeps that order with the opposite
 * steps. The two insert commands first write their frames into a temporary source and map it into
 * the table only when that succeeded.
 */
#include "Commands/AudioFileCommands.h"
#include "Audio/AudioClipboard.h"
#include "Audio/FileManager.h"
#include "Audio/PeakPyramid.h"
#include "Audio/WaveViewLoadListener.h"
#include "Commands/MarkerCommands.h"
#include "Commands/SliderCommands.h"
#include "Platform/LogFile.h"
#include "Sessions/FileSessionImplementation.h"
#include "Settings/Profile.h"
#include "Text/StringTable.h"
#include "Tones/SoundGeneratorState.h"
#include <QMutexLocker>
#include <QRecursiveMutex>
#include <algorithm>
#include <cmath>
#include <memory>
#include <sndfile.h>
#include <vector>

namespace FileManagerCommands {

namespace {

// Both block sizes count frames, not samples. The buffers multiply them by the channel count, so a
// stereo silence block holds 20,000 shorts.
constexpr int32_t silenceBlockFrames = 10000;
constexpr int32_t levelPassBlockFrames = 16384;

// String ids of the texts the commands use.
enum TextId : int32_t {
    // The values are looked up in the string table, so each must stay equal to the id its text has
    // there.
    DeleteText = 17,
    CropText = 18,
    CutText = 19,
    CopyText = 20,
    PasteIntoText = 21,
    PasteOverText = 22,
    RecordText = 23,
    TakeMarkerText = 24,
    InsertSilenceText = 30,
    InsertSoundText = 31,
    RenderingSoundText = 32,
    SoundMarkerText = 33,
    NormalizingSoundText = 34
};

// The session is used unchecked, so a command whose constructor calls this needs a real one. The
// record command's second constructor takes the table directly instead.
SegmentTable* tableOf(FileSessionImplementation* session)
{
    return session->fileManager->getSegmentTable();
}

// Gives null when the session's file manager is of another type than FileManager; the source
// helpers below treat that as having no store to write to.
FileManager* storeOf(FileSessionImplementation* session)
{
    return session ? dynamic_cast<FileManager*>(session->fileManager) : nullptr;
}

// The store mutex around a change of the segment table.
class StoreLock
{
public:
    // A missing session, file manager or mutex means that nothing is locked, so commands can use
    // this without asking first. The mutex is released at the end of the scope, which is why the
    // commands put the table change in a block of its own and restore markers and peaks outside
    // it.
    explicit StoreLock(FileSessionImplementation* session)
    {
        QRecursiveMutex* mutex = session && session->fileManager ? session->fileManager->getMutex() : nullptr;
        if (mutex)
            locker.reset(new QMutexLocker(mutex));
    }

private:
    std::unique_ptr<QMutexLocker> locker;
};

PeakPyramid* peaksOf(FileSessionImplementation* session)
{
    return session ? session->peakData : nullptr;
}

void finish(FileSessionImplementation* session, const FrameRange* selection, bool showWholeFile)
{
    if (session)
        session->onAudioEdited(selection, showWholeFile);
}

QString formatText(int32_t id, int32_t number)
{
    QString text;
    // Without a string table the text stays empty, and the marker is still made.
    if (const StringTable* table = StringTable::getInstance())
        table->formatTextW(id, text, number);
    return text;
}

// A marker over frames [start, end] added to the session's markers; its
// record.
FileMarkerInfo addFrameMarker(FileSessionImplementation* session, const FrameRange& frames, const QString& text,
                              int32_t colorCode)
{
    FileMarkerInfo info;
    const double secondsPerFrame = session->secondsPerFrame;
    // The marker list works in seconds, so the frame numbers are scaled: with 0.001 seconds per
    // frame, frames 500 to 800 become 0.5 to 0.8 s. The record is read back through the returned
    // id, so it carries the id that later removal and renumbering need.
    const int64_t id = session->markers.addMarker(frames.start * secondsPerFrame, frames.end * secondsPerFrame,
                                                  secondsPerFrame, text, colorCode, session->databaseFileId);
    if (const FileMarker* marker = session->markers.findMarkerById(id))
        marker->getInfo(info);
    return info;
}

// The deletion of [a, b) on the live markers and (temporal) sliders.
void applyDeletion(FileSessionImplementation* session, const FrameRange& deleted, bool temporalSliders)
{
    // An empty range is normal here: a crop that keeps the file's start or end has nothing to
    // remove on that side.
    if (!session || deleted.isEmpty())
        return;
    if (temporalSliders) {
        deleteSliderFrames(session->sliderData, deleted, session->secondsPerFrame);
        session->sliderData.showAllSliders();
    }
    session->updateWholeFileMarker();
    // The copy is taken before the deletion because that can empty the list, and the marker to put
    // back would be gone. The list must not be empty at this point.
    const FileMarkerSnapshot first(session->markers.markers.front());
    FileMarkerCommands::deleteMarkerFrames(session->markers, deleted);
    // Deleting everything keeps the whole-file marker as it was.
    if (session->markers.empty())
        session->markers.markers.push_back(FileMarker(first));
}

// The insertion of length frames at at on the live markers and (temporal)
// sliders.
void applyInsertion(FileSessionImplementation* session, int32_t at, int32_t length, bool temporalSliders)
{
    if (!session || length <= 0)
        return;
    if (temporalSliders) {
        insertSliderFrames(session->sliderData, at, length, session->secondsPerFrame);
        session->sliderData.showAllSliders();
    }
    FileMarkerCommands::insertMarkerFrames(session->markers, at, length);
    session->updateWholeFileMarker();
    session->markers.sortMarkers();
}

// Brings in the markers and sliders of audio pasted as [p, q).
void applyPaste(FileSessionImplementation* session, int32_t p, int32_t q, const AudioFileCopyCommand& copy,
                bool targetWasEmpty)
{
    if (!session)
        return;
    const double secondsPerFrame = session->secondsPerFrame;
    // Only sliders bound to time have a place in the audio that could be pasted along with it.
    if (copy.copiedSliders.temporal) {
        SliderData pasted;
        pasted.setState(copy.copiedSliders);
        // The copied sliders count from frame 0, so they are moved to the paste position first.
        // With p = 1000 and q = 1300, what lay at frame 50 of the copy goes to 1050, while the
        // document's own sliders behind the gap move on by 300.
        if (p > 0)
            insertSliderFrames(pasted, 0, p, secondsPerFrame);
        insertSliderFrames(session->sliderData, p, q - p, secondsPerFrame);
        std::vector<Slider>& list = session->sliderData.sliders;
        list.insert(list.end(), pasted.sliders.begin(), pasted.sliders.end());
        session->sliderData.showAllSliders();
    }

    FileMarkerData pasted(session->markers.getIdCounters());
    pasted.assignFromInfos(copy.copiedMarkers);
    FileMarkerData& markers = session->markers;
    // The copied list is taken over only if the paste starts at 0 in a document that had no
    // frames, the copy brings a whole-file marker, and the document has nothing but its default
    // one. A single marker set by the user leads to the other branch.
    if (p <= 0 && targetWasEmpty && !pasted.empty() && pasted.markers.front().isWholeFileMarker()
        && markers.size() == 1 && markers.markers.front().isDefaultWholeFileMarker()) {
        // An empty document takes over the copied list as it is.
        markers.mergeMarkers(pasted, false);
    } else {
        // Both lists are brought to their final positions before they are merged. If the merge
        // came first, opening the gap in the document would move the pasted markers a second time.
        if (p > 0)
            FileMarkerCommands::insertMarkerFrames(pasted, 0, p);
        FileMarkerCommands::insertMarkerFrames(markers, p, q - p);
        markers.mergeMarkers(pasted, true);
    }
}

// A new temporary source of the store, or -1 when none could be made (the
// store answers 0 then, which is the document's own file).
int32_t makeSource(FileSessionImplementation* session)
{
    FileManager* store = storeOf(session);
    if (!store)
        return -1;
    const int32_t id = store->createSourceFile();
    return id > 0 && store->hasSource(id) ? id : -1;
}

// Ids of 0 and below are refused, so a write pass cannot reach the document's own file, which has
// id 0. The channel count must be positive because the callers size their buffers with it.
SoundFile* writableSource(FileSessionImplementation* session, int32_t sourceId)
{
    FileManager* store = storeOf(session);
    if (!store || sourceId <= 0 || !store->hasSource(sourceId))
        return nullptr;
    SoundFile* file = store->getSourceSoundFile(sourceId);
    return file && file->isOpen() && file->info.channels > 0 ? file : nullptr;
}

// Empties the source for a new write pass (a redo renders it again).
bool rewindSource(FileSessionImplementation* session, int32_t sourceId, SoundFile& file)
{
    // The store is used unchecked, so the file must come from writableSource. A failed seek is
    // accepted when the file has no frames, since the next write then starts at the beginning
    // anyway.
    storeOf(session)->truncateSource(sourceId, 0);
    return sf_seek(file.handle, 0, SEEK_SET) >= 0 || file.info.frames == 0;
}

void finishSource(SoundFile& file)
{
    // The source stays open after the pass. libsndfile would otherwise bring the length in the
    // header up to date only when the file is closed.
    sf_command(file.handle, SFC_UPDATE_HEADER_NOW, nullptr, 0);
}

// An insertion whose source is unusable must not map any frames: the list
// is emptied so that the command changes nothing in the table.
void dropUnusableSource(DataCommand& command)
{
    command.segmentList->entries.clear();
    command.segmentList->total = command.range.start;
    // With this id writableSource finds no file, so perform fails for any length above 0 and takes
    // back the markers and sliders the constructor moved.
    command.sourceId = -1;
}

}  // namespace

// ------------------------------------------------------ AudioFileDeleteCommand

AudioFileDeleteCommand::AudioFileDeleteCommand(FileSessionImplementation* session, int32_t start, int32_t end)
    : AudioFileDeleteCommand(session, start, end, DeleteText)
{
}

AudioFileDeleteCommand::AudioFileDeleteCommand(FileSessionImplementation* session, int32_t start, int32_t end,
                                               int32_t descriptionId)
    : DataDeleteCommand(tableOf(session), start, end), AudioFileModifyFileLengthCommand(session, descriptionId)
{
    // The base constructor has taken the "before" snapshots by now, so the live lists may be
    // changed. The audio is still whole: between construction and execute the markers are already
    // ahead of the table.
    applyDeletion(session, range, slidersBefore.temporal);
    captureAfter();
}

void AudioFileDeleteCommand::execute()
{
    {
        StoreLock lock(session);
        DataDeleteCommand::execute();
    }
    // On the first run the live lists are normally in this state already, left so by the
    // constructor. A redo needs the step, because undo has put the earlier state back.
    restoreAfter();
    // The peaks follow the table, so this comes after the deletion. peaksOf may give null, for a
    // command without a session or a session without a pyramid.
    peakEdit.forward(peaksOf(session), [this](PeakPyramid& peaks) { peaks.deleteRange(range); });
    finish(session, &emptyFrameRange(), false);
}

void AudioFileDeleteCommand::undo()
{
    {
        StoreLock lock(session);
        DataDeleteCommand::undo();
    }
    restoreBefore();
    peakEdit.backward(peaksOf(session), [this](PeakPyramid& peaks) { peaks.insertRange(range); });
    // The frames that came back are selected, whereas execute leaves an empty selection because
    // its range no longer exists.
    finish(session, &range, false);
}

QString AudioFileDeleteCommand::getDescription() const
{
    return describeRange(range);
}

void AudioFileDeleteCommand::adjustIds(const MarkerIdMap& idMap, int64_t fileId)
{
    // The snapshots outlive a save. With the old temporary ids, an undo would bring back markers
    // that no longer match the saved ones.
    resolveMarkerSnapshotIds(idMap, fileId);
}

AudioFileCutCommand::AudioFileCutCommand(FileSessionImplementation* session, int32_t start, int32_t end)
    : AudioFileDeleteCommand(session, start, end, CutText)
{
}

// ------------------------------------------------- AudioFileCropToRangeCommand

AudioFileCropToRangeCommand::AudioFileCropToRangeCommand(FileSessionImplementation* session, int32_t keepStart,
                                                         int32_t keepEnd)
    : AudioFileModifyFileLengthCommand(session, CropText),
      keepRange(keepStart, keepEnd),
      deleteHead(tableOf(session), 0, keepStart),
      deleteTail(tableOf(session), keepEnd, session->getNumFrames())
{
    // The tail goes first because both ranges are counted in the uncropped file. Keeping [200,
    // 500) of 1,000 frames removes [500, 1000) and then [0, 200), which leaves 300 frames. With
    // the head gone first, the tail would lie at [300, 800) and the wrong frames would be removed.
    applyDeletion(session, deleteTail.range, slidersBefore.temporal);
    applyDeletion(session, deleteHead.range, slidersBefore.temporal);
    captureAfter();
}

void AudioFileCropToRangeCommand::execute()
{
    {
        // Both halves under one lock: no reader sees the file half cropped.
        StoreLock lock(session);
        deleteTail.execute();
        deleteHead.execute();
    }
    restoreAfter();
    peakEdit.forward(peaksOf(session), [this](PeakPyramid& peaks) { peaks.cropToRange(keepRange); });
    finish(session, &emptyFrameRange(), false);
}

void AudioFileCropToRangeCommand::undo()
{
    {
        StoreLock lock(session);
        // Undone in the reverse order of execute: the head was removed last, and only with it back
        // do the tail's frame numbers fit the table again.
        deleteHead.undo();
        deleteTail.undo();
    }
    restoreBefore();
    // Frames return on both sides of the kept range, so the step given here builds the whole
    // pyramid anew instead of inserting one range. The table has to be complete again before it
    // runs.
    peakEdit.backward(peaksOf(session), [](PeakPyramid& peaks) { peaks.build(nullptr); });
    // keepRange counts in the uncropped file, so it is a valid selection only now that the crop is
    // undone.
    finish(session, &keepRange, false);
}

QString AudioFileCropToRangeCommand::getDescription() const
{
    return describeRange(keepRange);
}

void AudioFileCropToRangeCommand::adjustIds(const MarkerIdMap& idMap, int64_t fileId)
{
    resolveMarkerSnapshotIds(idMap, fileId);
}

// -------------------------------------------------------- AudioFileCopyCommand

AudioFileCopyCommand::AudioFileCopyCommand(FileSessionImplementation* session, int32_t start, int32_t end,
                                           const AudioFileCopyCommand* other)
    : DataCopyCommand(tableOf(session), start, end), AudioFileCommandBase(session, CopyText)
{
    // The new command takes over what the other one gathered, but not its clipboardToken, which
    // stands for that command's own placement on the clipboard.
    if (other) {
        copiedSliders = other->copiedSliders;
        copiedMarkers = other->copiedMarkers;
        copiedXml = other->copiedXml;
    }
}

bool AudioFileCopyCommand::isOnClipboard() const
{
    // The token is compared with the tag of what the clipboard holds now, so a later copy by
    // anyone else makes this false. A token of 0 means nothing was placed; without that test it
    // would equal a tag that was left at 0.
    uint64_t tag = 0;
    return clipboardToken != 0 && ClipboardManager::hasClipboardAudio(&tag) && tag == clipboardToken;
}

void AudioFileCopyCommand::execute()
{
    {
        // The segments are read again on each run, even when the clipboard needs no new content,
        // and under the mutex so that the table cannot change meanwhile.
        StoreLock lock(session);
        copyFromTimeLine();
    }
    // The clipboard still holds this very copy: nothing to put there again.
    if (isOnClipboard())
        return;

    // What lies in the copied range, moved to start at 0.
    const int32_t length = session->getNumFrames();
    const double secondsPerFrame = session->secondsPerFrame;
    // The cuts below work on copies, so copying leaves the document's own sliders and markers
    // alone.
    SliderData sliders(session->sliderData);
    // The vector can hold more entries than count says are in use; the surplus is dropped so that
    // it does not get onto the clipboard.
    if (sliders.count >= 0 && sliders.sliders.size() > static_cast<size_t>(sliders.count))
        sliders.sliders.resize(static_cast<size_t>(sliders.count));
    FileMarkerData markers(session->markers);
    // The tail is cut before the head, as the head's removal would shift it. Copying [200, 500) of
    // 1,000 frames cuts [500, 1000) and then [0, 200), and a marker at frame 300 ends up at 100.
    const FrameRange tail(range.end, length);
    const FrameRange head(0, range.start);
    for (const FrameRange& cut : {tail, head}) {
        if (cut.isEmpty())
            continue;
        FileMarkerCommands::deleteMarkerFrames(markers, cut);
        if (sliders.temporal)
            deleteSliderFrames(sliders, cut, secondsPerFrame);
    }
    sliders.showAllSliders();

    // The marker list has no XML form of its own yet: the copied markers
    // travel in copiedMarkers, the document carries the slider set.
    Profile document;
    // The document gets the address of the local slider set, so the set must live, with its final
    // values, until the records are written below.
    document.registerRecord(&sliders);
    sliders.getState(copiedSliders);
    markers.copyToInfos(copiedMarkers);
    document.writeRegisteredRecords(true, true);
    copiedXml.clear();
    document.writeToText(copiedXml, true);

    // Kept in a variable because the call below gets a bare pointer into these bytes. That call
    // also fills clipboardToken, by which isOnClipboard later knows this copy again.
    const QByteArray comment = copiedXml.toUtf8();
    ClipboardManager::copyToClipboard(session->fileManager, range, &clipboardToken, comment.constData());
}

void AudioFileCopyCommand::undo()
{
    // Copying changed nothing; the lock only waits for readers of the table.
    StoreLock lock(session);
}

QString AudioFileCopyCommand::getDescription() const
{
    return describeRange(range);
}

// --------------------------------------------------- AudioFilePasteIntoCommand

AudioFilePasteIntoCommand::AudioFilePasteIntoCommand(FileSessionImplementation* session, int32_t position,
                                                     const AudioFileCopyCommand& copy)
    : DataPasteIntoCommand(tableOf(session), position, copy.segmentList->total, *copy.segmentList),
      AudioFilePasteMarkersCommand(session, PasteIntoText)
{
    // The table has not changed yet, so a frame count of 0 really means that the document was
    // empty before the paste. The range covers the gap that execute will open, as long as the
    // copied segments in total.
    applyPaste(session, range.start, range.end, copy, session->getNumFrames() == 0);
    captureAfter();
}

void AudioFilePasteIntoCommand::execute()
{
    {
        StoreLock lock(session);
        DataPasteIntoCommand::execute();
    }
    restoreAfter();
    peakEdit.forward(peaksOf(session), [this](PeakPyramid& peaks) { peaks.insertRange(range); });
    finish(session, &range, true);
}

void AudioFilePasteIntoCommand::undo()
{
    {
        StoreLock lock(session);
        DataPasteIntoCommand::undo();
    }
    restoreBefore();
    peakEdit.backward(peaksOf(session), [this](PeakPyramid& peaks) { peaks.deleteRange(range); });
    // The pasted frames are gone, so there is no range left to select.
    finish(session, &emptyFrameRange(), false);
}

QString AudioFilePasteIntoCommand::getDescription() const
{
    return describeRange(range);
}

void AudioFilePasteIntoCommand::adjustIds(const MarkerIdMap& idMap, int64_t fileId)
{
    resolveMarkerSnapshotIds(idMap, fileId);
}

// --------------------------------------------------- AudioFilePasteOverCommand

AudioFilePasteOverCommand::AudioFilePasteOverCommand(FileSessionImplementation* session, int32_t start, int32_t end,
                                                     const AudioFileCopyCommand& copy)
    : DataPasteOverCommand(tableOf(session), start, copy.segmentList->total, *copy.segmentList, end),
      AudioFilePasteMarkersCommand(session, PasteOverText)
{
    // Replacing everything in a document does not make it count as empty: the deletion below
    // touches markers and sliders only, and the frames stay in the table until execute.
    const bool targetWasEmpty = session->getNumFrames() == 0;
    // The old range must go before the paste comes in. In the other order the deletion, which
    // starts at the same frame, would cut into the markers just pasted.
    applyDeletion(session, deleteCommand.range, slidersBefore.temporal);
    applyPaste(session, range.start, range.end, copy, targetWasEmpty);
    captureAfter();
}

void AudioFilePasteOverCommand::execute()
{
    {
        StoreLock lock(session);
        DataPasteOverCommand::execute();
    }
    restoreAfter();
    // Old and new length may differ. When 50 frames replace [100, 300), this swaps that range for
    // 50 frames, and undo swaps [100, 150) for 200.
    peakEdit.forward(peaksOf(session),
                     [this](PeakPyramid& peaks) { peaks.replaceRange(deleteCommand.range, range.length()); });
    finish(session, &range, true);
}

void AudioFilePasteOverCommand::undo()
{
    {
        StoreLock lock(session);
        DataPasteOverCommand::undo();
    }
    restoreBefore();
    peakEdit.backward(peaksOf(session),
                      [this](PeakPyramid& peaks) { peaks.replaceRange(range, deleteCommand.range.length()); });
    finish(session, &deleteCommand.range, false);
}

QString AudioFilePasteOverCommand::getDescription() const
{
    // The text names the range that was overwritten, not the one the pasted audio takes up, which
    // may have another length.
    return describeRange(deleteCommand.range);
}

void AudioFilePasteOverCommand::adjustIds(const MarkerIdMap& idMap, int64_t fileId)
{
    resolveMarkerSnapshotIds(idMap, fileId);
}

// ------------------------------------------------------ AudioFileRecordCommand

AudioFileRecordCommand::AudioFileRecordCommand(FileSessionImplementation* session, int32_t sourceId,
                                               int32_t sourceStart, int32_t sourceEnd, int32_t position,
                                               int32_t takeNumber, bool inTableAlready, int32_t markerEnd)
    : DataInsertCommand(tableOf(session), sourceId, sourceStart, sourceEnd, position),
      AudioFileCommandBase(session, RecordText),
      takeNumber(takeNumber),
      inTableAlready(inTableAlready)
{
    // The marker runs from the insert position to markerEnd, which the caller gives separately
    // from the source range. Its record is kept so that undo can remove the marker by id and a
    // redo can add it again.
    takeMarker = addFrameMarker(session, FrameRange(position, markerEnd), formatText(TakeMarkerText, takeNumber), -5);
}

// Without a session, execute and undo work on nothing but the table: no mutex is taken, there are
// no peaks, and the marker and notification steps are skipped.
AudioFileRecordCommand::AudioFileRecordCommand(SegmentTable* table, int32_t sourceId, int32_t sourceStart,
                                               int32_t sourceEnd, int32_t position)
    : DataInsertCommand(table, sourceId, sourceStart, sourceEnd, position), AudioFileCommandBase(nullptr, RecordText)
{
}

void AudioFileRecordCommand::execute()
{
    // Remembered in a local because the flag is cleared at once. After an undo the frames are no
    // longer in the table, so the next execute must take the other branch and insert them.
    const bool firstRun = inTableAlready;
    if (firstRun) {
        // The recording already put the frames into the time line.
        inTableAlready = false;
        if (session)
            session->updateWholeFileMarker();
    } else {
        {
            StoreLock lock(session);
            DataPasteIntoCommand::execute();
        }
        if (PeakPyramid* peaks = peaksOf(session))
            peaks->insertRange(range);
    }
    if (session) {
        session->markers.addMarkerFromInfo(takeMarker);
        // The first run passes no selection; a redo passes the range it inserted.
        finish(session, firstRun ? nullptr : &range, true);
    }
}

void AudioFileRecordCommand::undo()
{
    {
        StoreLock lock(session);
        DataPasteIntoCommand::undo();
    }
    if (PeakPyramid* peaks = peaksOf(session))
        peaks->deleteRange(range);
    if (session) {
        // This command has no marker snapshots, so it takes out just its own marker and leaves the
        // others as they are.
        session->markers.removeMarkerById(takeMarker.markerId);
        finish(session, &emptyFrameRange(), false);
    }
}

QString AudioFileRecordCommand::getDescription() const
{
    return describeRange(range);
}

void AudioFileRecordCommand::adjustIds(const MarkerIdMap& idMap, int64_t fileId)
{
    // undo looks the marker up by this id, so it must follow the renumbering of a save.
    takeMarker.resolveTemporaryId(idMap, fileId);
}

// ------------------------------------------------------ FindLastRecordCommand

bool FindLastRecordCommand::visit(Command& command)
{
    // Returns true while nothing is found and false at a record command, so a walk that heeds the
    // result stops there. Other commands set found back to null, and a walk without a hit ends
    // with null.
    found = dynamic_cast<AudioFileRecordCommand*>(&command);
    return found == nullptr;
}

// ----------------------------------------------- AudioFileInsertSilenceCommand

AudioFileInsertSilenceCommand::AudioFileInsertSilenceCommand(FileSessionImplementation* session, int32_t length,
                                                             int32_t position, bool selectAfter)
    : DataInsertCommand(tableOf(session), makeSource(session), 0, std::max(0, length), position),
      AudioFileModifyFileLengthCommand(session, InsertSilenceText),
      selectAfter(selectAfter)
{
    // makeSource has already run in the initializer list and answers -1 when the store could not
    // make a source. The markers are moved below all the same, and perform moves them back.
    if (sourceId < 0)
        dropUnusableSource(*this);
    applyInsertion(session, range.start, range.length(), slidersBefore.temporal);
    captureAfter();
}

bool AudioFileInsertSilenceCommand::writeSilence()
{
    SoundFile* file = writableSource(session, sourceId);
    if (!file || !rewindSource(session, sourceId, *file)) {
        Logger::printMessage(1, "Could not insert silence: no temporary source to write");
        return false;
    }
    const int32_t length = range.length();
    // One zeroed block serves for the whole length. 25,000 frames are written as 10,000, 10,000
    // and 5,000.
    std::vector<short> zeros(static_cast<size_t>(silenceBlockFrames) * static_cast<size_t>(file->info.channels), 0);
    for (int32_t done = 0; done < length;) {
        const int32_t n = std::min(silenceBlockFrames, length - done);
        // A negative result counts as 0, so that it cannot lower the frame count.
        const sf_count_t written = std::max<sf_count_t>(0, file->writef_short(zeros.data(), n));
        // libsndfile fills its info record on opening and does not follow later writes, so the
        // count is kept by hand. It is raised before the check, so that a short write is counted
        // too.
        file->info.frames += written;
        if (written != n) {
            Logger::printMessage(1, "Could not insert silence: only %I64i of %i frames written: %s", written, n,
                                 sf_strerror(file->handle));
            return false;
        }
        done += n;
    }
    finishSource(*file);
    return true;
}

bool AudioFileInsertSilenceCommand::perform()
{
    // The source is filled before execute maps it, so the table gets no frames that are not there.
    // A length of 0 has nothing to write and goes straight on to execute.
    if (range.length() > 0 && !writeSilence()) {
        // The history drops the command: the markers and sliders the
        // constructor moved go back.
        restoreBefore();
        finish(session, nullptr, false);
        return false;
    }
    execute();
    return true;
}

void AudioFileInsertSilenceCommand::execute()
{
    {
        StoreLock lock(session);
        DataPasteIntoCommand::execute();
    }
    restoreAfter();
    peakEdit.forward(peaksOf(session), [this](PeakPyramid& peaks) { peaks.insertRange(range); });
    // Without selectAfter a null selection is passed, both here and in undo.
    finish(session, selectAfter ? &range : nullptr, false);
}

void AudioFileInsertSilenceCommand::undo()
{
    {
        StoreLock lock(session);
        DataPasteIntoCommand::undo();
    }
    restoreBefore();
    peakEdit.backward(peaksOf(session), [this](PeakPyramid& peaks) { peaks.deleteRange(range); });
    finish(session, selectAfter ? &emptyFrameRange() : nullptr, false);
}

QString AudioFileInsertSilenceCommand::getDescription() const
{
    return describeRange(range);
}

void AudioFileInsertSilenceCommand::adjustIds(const MarkerIdMap& idMap, int64_t fileId)
{
    resolveMarkerSnapshotIds(idMap, fileId);
}

// ---------------------------------------- AudioFileInsertGeneratedSoundCommand

AudioFileInsertGeneratedSoundCommand::AudioFileInsertGeneratedSoundCommand(FileSessionImplementation* session,
                                                                           int32_t length, int32_t position,
                                                                           int32_t soundNumber, bool selectAfter)
    : DataInsertCommand(tableOf(session), makeSource(session), 0, std::max(0, length), position),
      AudioFileModifyFileLengthCommand(session, InsertSoundText),
      selectAfter(selectAfter),
      soundNumber(soundNumber)
{
    if (sourceId < 0)
        dropUnusableSource(*this);
    applyInsertion(session, range.start, range.length(), slidersBefore.temporal);
    captureAfter();
    // Not part of markersAfter: perform adds it once the sound is there.
    soundMarker = addFrameMarker(session, range, formatText(SoundMarkerText, soundNumber), -1);
}

// Works in up to two passes: the sound is written block by block to the temporary source, and if
// the generator asks for it, the file is then read back and scaled to its level. False means a
// failure or a cancel. The source may then hold part of the sound, but the table does not refer to
// it yet.
bool AudioFileInsertGeneratedSoundCommand::render()
{
    SoundFile* file = writableSource(session, sourceId);
    if (!file || !rewindSource(session, sourceId, *file)) {
        Logger::printMessage(1, "Could not insert generated sound: no temporary source to write");
        return false;
    }
    const int32_t channels = file->info.channels;
    const int32_t length = range.length();

    const Options::ToneGeneratorOptions defaults;
    const Options::ToneGeneratorOptions& options =
        session->toneGeneratorOptions ? *session->toneGeneratorOptions : defaults;
    // The session's rate is cut to a whole number; when it is not set, the store's rate is used.
    const int32_t rate =
        session->samplingRate > 0 ? static_cast<int32_t>(session->samplingRate) : session->fileManager->getSampleRate();
    SoundGeneratorState generator;
    generator.renderGeneratedSound(options, rate, 0);
    // Read before the first block is rendered, when remaining is still the whole sound. Later the
    // difference between the two is the progress.
    const int32_t total = generator.remaining;

    std::unique_ptr<WaveViewLoadListener> progress;
    if (session->mainWindow)
        progress = session->mainWindow->createProgress(QString());
    if (progress)
        progress->beginActionById(RenderingSoundText);
    // Answers whether to go on. Without a listener, or with nothing to measure against, the work
    // cannot be cancelled here.
    auto report = [&progress](int32_t done, int32_t of) {
        return !progress || of <= 0 || progress->reportProgress(done * 100.0 / of);
    };
    // The generator reports while it sums the partials of a long block.
    SoundGeneratorState::ProgressReporter whileSumming;
    // The reporter refers to the local progress pointer, so it must not be kept beyond this
    // method. Without a listener it stays an empty function.
    if (progress)
        whileSumming = [&progress](double percent) { return progress->reportProgress(percent); };

    bool ok = true;
    bool cancelled = false;
    // Every channel of a frame gets the generator's one sample.
    std::vector<float> frames;
    int32_t written = 0;
    // A sound normalised over several blocks is written divided by its first
    // block's level, so that an integer file does not clip it before the
    // level pass; the pass then divides by what is left.
    double provisionalLevel = 1.0;
    // The command's length decides how much of the sound is used.
    while (ok && written < length) {
        const int32_t count = generator.renderNextBlock(whileSumming);
        if (count <= 0) {
            // The end of the sound, or a stop while summing: samples left
            // over tell the two apart.
            cancelled = generator.remaining > 0;
            break;
        }
        // With a first block of level 4, a sample of 2.0 is written as 0.5. If the whole sound
        // turns out to have level 5, the second pass divides by 5 / 4 = 1.25 and gives 0.4, the
        // same as 2.0 / 5.
        if (generator.blockCounter == 1 && generator.postScale) {
            const double first = generator.getLevelValue();
            // A silent or unusable first block keeps the divisor at 1, which avoids a division by
            // zero.
            if (first > 0.0 && std::isfinite(first))
                provisionalLevel = first;
        }
        // The last block is cut to what the command still needs: with 8,192 of 10,000 frames
        // written, a block of 4,096 gives only 1,808.
        const int32_t rendered = std::min(count, length - written);
        frames.resize(static_cast<size_t>(rendered) * static_cast<size_t>(channels));
        const float* mono = generator.output32.data();
        for (int32_t i = 0; i < rendered; ++i) {
            const float v = provisionalLevel == 1.0 ? mono[i] : static_cast<float>(mono[i] / provisionalLevel);
            // Samples are interleaved, so frame i starts at i times the channel count. In stereo
            // the samples a, b become a, a, b, b.
            std::fill_n(frames.begin() + static_cast<std::ptrdiff_t>(i) * channels, channels, v);
        }
        const sf_count_t n = std::max<sf_count_t>(0, file->writef_float(frames.data(), rendered));
        file->info.frames += n;
        written += static_cast<int32_t>(n);
        // A short write, such as on a full disk, counts as a failure, and the listener is then not
        // asked any more.
        if (n != rendered) {
            Logger::printMessage(1, "Could not insert generated sound: only %I64i of %i frames written: %s", n,
                                 rendered, sf_strerror(file->handle));
            ok = false;
        } else if (!report(total - generator.remaining, total)) {
            cancelled = true;
        }
        if (cancelled)
            break;
    }

    // A sound of several blocks learns its peak only at its end. A level
    // that is not a finite number above 0 (silence) leaves it as it is.
    const double level = generator.getLevelValue() / provisionalLevel;
    // Skipped after a failure or cancel, as the source will not be used then. The level tested
    // here is already divided by the provisional one.
    if (ok && !cancelled && generator.postScale && level > 0.0 && std::isfinite(level)) {
        if (progress)
            progress->beginActionById(NormalizingSoundText);
        std::vector<float> block(static_cast<size_t>(levelPassBlockFrames) * static_cast<size_t>(channels));
        // Runs over the frames really written, not over the command's length, so nothing is read
        // past the end of the sound.
        for (int32_t done = 0; ok && done < written;) {
            const int32_t n = std::min(levelPassBlockFrames, written - done);
            // Read and write positions are set apart: the block is rewritten
            // where it was read.
            if (sf_seek(file->handle, done, SEEK_SET | SFM_READ) < 0 || file->readf_float(block.data(), n) != n
                || sf_seek(file->handle, done, SEEK_SET | SFM_WRITE) < 0) {
                ok = false;
                break;
            }
            const size_t samples = static_cast<size_t>(n) * static_cast<size_t>(channels);
            for (size_t i = 0; i < samples; ++i)
                block[i] = static_cast<float>(block[i] / level);
            // These frames replace ones already counted, so info.frames is not raised here as it
            // is in the first pass. Without the seek for writing, the block would land behind the
            // sound, where the first pass stopped.
            if (file->writef_float(block.data(), n) != n) {
                ok = false;
                break;
            }
            done += n;
            // This phase counts from 0 again, with the written frames as its whole. A cancel
            // leaves the source partly scaled, which does no harm because perform then does not
            // map it.
            if (!report(done, written)) {
                cancelled = true;
                break;
            }
        }
        if (!ok)
            Logger::printMessage(1, "Could not bring generated sound to its level: %s", sf_strerror(file->handle));
    }
    // Done after a failure or cancel as well, so that the header agrees with the frames the source
    // holds.
    finishSource(*file);
    // Reached on each way out once the listener exists, so it hears exactly one end.
    if (progress)
        progress->completed(ok && !cancelled);
    return ok && !cancelled;
}

bool AudioFileInsertGeneratedSoundCommand::perform()
{
    if (!session)
        return false;
    // Unlike the silence command, a length of 0 is refused here rather than run as an empty
    // insertion.
    if (range.length() <= 0 || !render()) {
        // Dropped by the history without an undo: put back the markers (the
        // sound marker included) and sliders the constructor changed.
        restoreBefore();
        finish(session, nullptr, false);
        return false;
    }
    {
        StoreLock lock(session);
        DataPasteIntoCommand::execute();
    }
    // This replaces the whole marker list by a snapshot taken before the sound marker was made, so
    // that marker can only be added after it.
    restoreAfter();
    // The sound was rendered again, from options that may have changed since
    // the last run: the pyramid is patched, not put back.
    peakEdit.forward(peaksOf(session), [this](PeakPyramid& peaks) { peaks.insertRange(range); }, false);
    session->cursorFrame = range.start;
    session->markers.addMarkerFromInfo(soundMarker);
    finish(session, selectAfter ? &range : nullptr, true);
    return true;
}

// Does nothing, as perform renders the sound and also does the table, marker and peak steps.
void AudioFileInsertGeneratedSoundCommand::execute()
{
}

void AudioFileInsertGeneratedSoundCommand::undo()
{
    {
        StoreLock lock(session);
        DataPasteIntoCommand::undo();
    }
    // The "before" snapshot has no sound marker either, so it needs no removal of its own.
    restoreBefore();
    peakEdit.backward(peaksOf(session), [this](PeakPyramid& peaks) { peaks.deleteRange(range); });
    finish(session, selectAfter ? &emptyFrameRange() : nullptr, true);
}

QString AudioFileInsertGeneratedSoundCommand::getDescription() const
{
    return describeRange(range);
}

void AudioFileInsertGeneratedSoundCommand::adjustIds(const MarkerIdMap& idMap, int64_t fileId)
{
    resolveMarkerSnapshotIds(idMap, fileId);
    // A redo after a save adds the sound marker again: under its permanent id.
    soundMarker.resolveTemporaryId(idMap, fileId);
}

}  // namespace FileManagerCommands
