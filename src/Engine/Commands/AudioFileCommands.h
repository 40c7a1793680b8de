#pragma once
#include "Commands/AudioFileCommandBase.h"
#include "Commands/AudioFileRecordCommand.h"
#include "Audio/DataCommands.h"
#include "Audio/PeakPyramid.h"
#include "Markers/FileMarker.h"
#include "Tones/SliderData.h"
#include "Util/FrameRange.h"
#include <QString>
#include <cstdint>

class FileSessionImplementation;

// The undoable edits of a session's audio that change its length or move
// audio through the clipboard. None changes audio in place: they rewrite the
// segment table (under the store mutex) and render new audio into new
// temporary sources; undo puts the old entries back. Markers and, in
// temporal mode, sliders follow every change of length; the peak data
// follows the table, and each command keeps the pyramid as it was on both
// sides of its edit, so that undo and redo put it back instead of computing
// it again. Every command needs a session with a store, which must outlive
// it; user-interface thread only.
namespace FileManagerCommands {

// Removes [start, end).
class AudioFileDeleteCommand : public DataDeleteCommand, public AudioFileModifyFileLengthCommand
{
public:
    AudioFileDeleteCommand(FileSessionImplementation* session, int32_t start, int32_t end);

    void execute() override;
    void undo() override;
    QString getDescription() const override;
    void adjustIds(const MarkerIdMap& idMap, int64_t fileId) override;

protected:
    AudioFileDeleteCommand(FileSessionImplementation* session, int32_t start, int32_t end, int32_t descriptionId);

private:
    PeakPyramidEdit peakEdit;
};

// A delete described as a cut; the copy to the clipboard is a command of
// its own.
class AudioFileCutCommand : public AudioFileDeleteCommand
{
public:
    AudioFileCutCommand(FileSessionImplementation* session, int32_t start, int32_t end);
};

// Keeps [keepStart, keepEnd) and deletes the rest.
class AudioFileCropToRangeCommand : public Command, public AudioFileModifyFileLengthCommand
{
public:
    AudioFileCropToRangeCommand(FileSessionImplementation* session, int32_t keepStart, int32_t keepEnd);

    void execute() override;
    void undo() override;
    QString getDescription() const override;
    void adjustIds(const MarkerIdMap& idMap, int64_t fileId) override;

    FrameRange keepRange;
    DataDeleteCommand deleteHead;   // [0, keep start)
    DataDeleteCommand deleteTail;   // [keep end, file length)

private:
    PeakPyramidEdit peakEdit;
};

// The session's copy buffer: the entries of [start, end) in its own list,
// the markers and sliders of the range moved to start at 0, and the same
// audio on the system clipboard. Not pushed on the history.
class AudioFileCopyCommand : public DataCopyCommand, public AudioFileCommandBase
{
public:
    // With other (a copy of another session), its copied markers, sliders
    // and text are taken over.
    AudioFileCopyCommand(FileSessionImplementation* session, int32_t start, int32_t end,
                         const AudioFileCopyCommand* other = nullptr);

    // Refreshes the own list; unless the clipboard still holds this copy,
    // gathers the range's markers and sliders and puts the audio on the
    // clipboard with them as the WAV file's comment.
    void execute() override;
    void undo() override;
    QString getDescription() const override;

    // The clipboard still holds the audio this command put there, so a paste
    // can use the own list instead of decoding the clipboard.
    bool isOnClipboard() const;

    uint64_t clipboardToken = 0;
    SliderSetState copiedSliders;
    FileMarkerInfoList copiedMarkers;
    QString copiedXml;
};

// Pastes a copy of the same store at position.
class AudioFilePasteIntoCommand : public DataPasteIntoCommand, public AudioFilePasteMarkersCommand
{
public:
    AudioFilePasteIntoCommand(FileSessionImplementation* session, int32_t position, const AudioFileCopyCommand& copy);

    void execute() override;
    void undo() override;
    QString getDescription() const override;
    void adjustIds(const MarkerIdMap& idMap, int64_t fileId) override;

private:
    PeakPyramidEdit peakEdit;
};

// Replaces [start, end) by a copy of the same store.
class AudioFilePasteOverCommand : public DataPasteOverCommand, public AudioFilePasteMarkersCommand
{
public:
    AudioFilePasteOverCommand(FileSessionImplementation* session, int32_t start, int32_t end,
                              const AudioFileCopyCommand& copy);

    void execute() override;
    void undo() override;
    // Describes the replaced range.
    QString getDescription() const override;
    void adjustIds(const MarkerIdMap& idMap, int64_t fileId) override;

private:
    PeakPyramidEdit peakEdit;
};

// Inserts length frames of silence at position, rendered into a new source
// of its own.
class AudioFileInsertSilenceCommand : public DataInsertCommand, public AudioFileModifyFileLengthCommand
{
public:
    AudioFileInsertSilenceCommand(FileSessionImplementation* session, int32_t length, int32_t position,
                                  bool selectAfter);

    // False (and the session as before the command was made) when no source
    // could be made or written: the history then drops the command.
    bool perform() override;
    void execute() override;
    void undo() override;
    QString getDescription() const override;
    void adjustIds(const MarkerIdMap& idMap, int64_t fileId) override;

    bool selectAfter;

private:
    bool writeSilence();
    PeakPyramidEdit peakEdit;
};

// Inserts length frames of the tone generator's sound at position, rendered
// into a new source of its own, with a marker "Sound n" over them. Rendering
// reports progress to the main window and can be cancelled there: perform
// then returns false and the session is as it was before the command was
// made.
class AudioFileInsertGeneratedSoundCommand : public DataInsertCommand, public AudioFileModifyFileLengthCommand
{
public:
    AudioFileInsertGeneratedSoundCommand(FileSessionImplementation* session, int32_t length, int32_t position,
                                         int32_t soundNumber, bool selectAfter);

    bool perform() override;
    // Everything happens in perform.
    void execute() override;
    void undo() override;
    QString getDescription() const override;
    void adjustIds(const MarkerIdMap& idMap, int64_t fileId) override;

    bool selectAfter;
    int32_t soundNumber;
    FileMarkerInfo soundMarker;

private:
    // Renders into the own source; false when cancelled or failed.
    bool render();
    PeakPyramidEdit peakEdit;
};

}  // namespace FileManagerCommands
