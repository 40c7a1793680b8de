/*
 * Holds what the audio commands share: the description text and, for edits that change the file
 * length, two snapshots of sliders and markers. The "before" pair is copied while the command is
 * constructed, so the live lists must still be unedited then. Without a session nothing is
 * captured or restored.
 */
#include "Commands/AudioFileCommandBase.h"
#include "Sessions/FileSessionImplementation.h"

namespace FileManagerCommands {

AudioFileCommandBase::AudioFileCommandBase(FileSessionImplementation* session, int32_t descriptionId)
    : session(session), descriptionId(descriptionId)
{
}

QString AudioFileCommandBase::describeRange(const FrameRange& range) const
{
    return session ? session->formatRangeDescription(descriptionId, range) : QString();
}

AudioFileModifyFileLengthCommand::AudioFileModifyFileLengthCommand(FileSessionImplementation* session,
                                                                   int32_t descriptionId)
    : AudioFileCommandBase(session, descriptionId)
{
    if (session) {
        session->sliderData.getState(slidersBefore);
        session->markers.copyToInfos(markersBefore);
    }
}

void AudioFileModifyFileLengthCommand::captureAfter()
{
    if (session) {
        session->sliderData.getState(slidersAfter);
        session->markers.copyToInfos(markersAfter);
    }
}

void AudioFileModifyFileLengthCommand::restoreSnapshot(const SliderSetState& sliders,
                                                       const FileMarkerInfoList& markerInfos)
{
    if (!session)
        return;
    // The snapshot's own flag decides, not the mode the live sliders are in now.
    if (sliders.temporal)
        session->sliderData.setState(sliders);
    session->markers.assignFromInfos(markerInfos);
}

void AudioFileModifyFileLengthCommand::resolveMarkerSnapshotIds(const MarkerIdMap& idMap, int64_t fileId)
{
    // Both snapshots are renumbered, since a later undo or redo may put back either one.
    markersBefore.resolveTemporaryIds(idMap, fileId);
    markersAfter.resolveTemporaryIds(idMap, fileId);
}

} // namespace FileManagerCommands
