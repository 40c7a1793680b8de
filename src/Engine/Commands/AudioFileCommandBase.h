#pragma once
#include "Markers/FileMarker.h"
#include "Tones/SliderData.h"
#include "Util/FrameRange.h"
#include <QString>
#include <cstdint>

class FileSessionImplementation;

namespace FileManagerCommands {

// Second base of the audio commands: the session they edit and the string id
// of their description. Not a Command itself and never deleted through this
// type (hence the protected destructor).
class AudioFileCommandBase
{
public:
    AudioFileCommandBase(FileSessionImplementation* session, int32_t descriptionId);

    // The menu text for a range: the session's formatRangeDescription with
    // descriptionId; empty without a session.
    QString describeRange(const FrameRange& range) const;

    FileSessionImplementation* session; // not owned
    int32_t descriptionId;

protected:
    ~AudioFileCommandBase() = default;
    AudioFileCommandBase(const AudioFileCommandBase&) = default;
    AudioFileCommandBase& operator=(const AudioFileCommandBase&) = default;
};

// Mixin of the commands that change the length of the file: snapshots of the
// markers and sliders before and after the edit. The constructor takes the
// "before" snapshots; the concrete command applies its edit to the live
// markers and sliders and then calls captureAfter. execute puts the "after"
// snapshots back, undo the "before" ones. A slider snapshot is put back only
// when its sliders are bound to time (temporal): in the other mode audio
// edits leave the sliders alone.
class AudioFileModifyFileLengthCommand : public AudioFileCommandBase
{
public:
    AudioFileModifyFileLengthCommand(FileSessionImplementation* session, int32_t descriptionId);

    // Renumbers the marker snapshots after a save; the concrete command's one
    // override serves this and Command::adjustIds.
    virtual void adjustIds(const MarkerIdMap& idMap, int64_t fileId) = 0;

    // Takes slidersAfter and markersAfter from the session now.
    void captureAfter();
    void restoreBefore() { restoreSnapshot(slidersBefore, markersBefore); }
    void restoreAfter() { restoreSnapshot(slidersAfter, markersAfter); }
    // The sliders only when the snapshot is temporal; the markers always.
    void restoreSnapshot(const SliderSetState& sliders, const FileMarkerInfoList& markerInfos);
    // resolveTemporaryIds on both marker snapshots.
    void resolveMarkerSnapshotIds(const MarkerIdMap& idMap, int64_t fileId);

    SliderSetState slidersBefore;
    SliderSetState slidersAfter;
    FileMarkerInfoList markersBefore;
    FileMarkerInfoList markersAfter;

protected:
    ~AudioFileModifyFileLengthCommand() = default;
    AudioFileModifyFileLengthCommand(const AudioFileModifyFileLengthCommand&) = default;
    AudioFileModifyFileLengthCommand& operator=(const AudioFileModifyFileLengthCommand&) = default;
};

// The length-changing mixin of the paste commands, whose constructors also
// bring in the markers and sliders of the pasted audio.
class AudioFilePasteMarkersCommand : public AudioFileModifyFileLengthCommand
{
public:
    using AudioFileModifyFileLengthCommand::AudioFileModifyFileLengthCommand;

protected:
    ~AudioFilePasteMarkersCommand() = default;
    AudioFilePasteMarkersCommand(const AudioFilePasteMarkersCommand&) = default;
    AudioFilePasteMarkersCommand& operator=(const AudioFilePasteMarkersCommand&) = default;
};

} // namespace FileManagerCommands
