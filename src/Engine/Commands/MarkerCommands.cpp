/*
 * Keeps markers in step with edits of the audio and makes changes to markers undoable. Two range
 * rules work out what a deletion or an insertion does to one item, and the marker functions apply
 * them to a whole list. The commands hold copies of marker data rather than pointers and write
 * them back on execute and undo, then refresh the session. Single markers are found again by id,
 * so adjustIds must reach the stored copies whenever temporary ids are resolved.
 */
#include "Commands/MarkerCommands.h"
#include "Options/AuxWindowLayout.h"
#include "Options/QuillonOptions.h"
#include "Sessions/FileSessionImplementation.h"
#include "Sessions/SessionEngineServices.h"
#include "Ui/MainApp.h"
#include "Text/StringTable.h"
#include <algorithm>

namespace FileMarkerCommands {

// ------------------------------------------------------------------ the rules

bool applyDeletionRule(FrameRange& item, const FrameRange& deleted)
{
    // Answers whether the item survives, and adjusts it in place if it does. In the examples
    // below, [10, 20) is deleted.
    const int32_t s = item.start;
    const int32_t e = item.end;
    const int32_t a = deleted.start;
    const int32_t b = deleted.end;
    // An item [5, 10) stays as it is, and so does an empty one at 10.
    if (a >= b || a >= e)
        return true;                   // nothing deleted, or the item ends at or before a
    // This also takes an empty item at 20, whereas [20, 30) survives and moves to [10, 20).
    if (a <= s && e <= b)
        return false;                  // inside [a, b], ends included
    const int32_t length = b - a;
    if (s < b) {
        // [5, 30) loses ten frames and becomes [5, 20); [5, 15) loses five and becomes [5, 10). An
        // item that starts inside, such as [15, 30), keeps its last ten frames, which now stand at
        // [10, 20).
        if (s < a)
            item.end = e - (std::min(b, e) - a);   // loses its overlap with the deleted frames
        else
            item = FrameRange(a, e - length);
        return true;
    }
    item = FrameRange(s - length, e - length);
    return true;
}

bool applyInsertionRule(FrameRange& item, int32_t at, int32_t length, FrameRange& firstPart)
{
    // Answers true when the item was split, and firstPart is set in that case alone; false covers
    // both an unchanged and a moved item.
    const int32_t s = item.start;
    const int32_t e = item.end;
    if (length <= 0)
        return false;
    // With at = 10, the item [0, 10) stays, as does an empty one at 9. An empty item exactly at 10
    // moves along with the frames behind it.
    if ((s < e && e <= at) || (s == e && s < at))
        return false;
    // Inserting 5 frames at 10 splits [5, 20) into firstPart [5, 10) and item [15, 25); the
    // inserted frames belong to neither.
    if (s < at && at < e) {
        firstPart = FrameRange(s, at);
        item = FrameRange(at + length, e + length);
        return true;
    }
    item = FrameRange(s + length, e + length);
    return false;
}

void deleteMarkerFrames(FileMarkerData& markers, const FrameRange& deleted)
{
    if (deleted.isEmpty())
        return;
    std::vector<FileMarker>& list = markers.markers;
    const auto removed = std::remove_if(list.begin(), list.end(), [&deleted](FileMarker& marker) {
        return !applyDeletionRule(marker.range, deleted);
    });
    list.erase(removed, list.end());
}

void insertMarkerFrames(FileMarkerData& markers, int32_t at, int32_t length)
{
    if (length <= 0)
        return;
    std::vector<FileMarker>& list = markers.markers;
    // Starts at 1, so the first entry of the list is left unchanged here.
    for (size_t i = 1; i < list.size(); ++i) {
        FrameRange firstPart;
        if (!applyInsertionRule(list[i].range, at, length, firstPart))
            continue;
        // The original keeps its id and the part behind the insertion; the copy takes the front
        // part under a new temporary id and goes before it, in order of position.
        FileMarker copy = list[i];
        copy.range = firstPart;
        copy.markerId = markers.newTemporaryMarkerId();
        list.insert(list.begin() + static_cast<std::ptrdiff_t>(i), copy);
        // After the insert the original stands at i + 1. Visiting it again would move it twice,
        // for instance from [15, 25) to [20, 30).
        ++i;   // neither part is visited again
    }
}

// -------------------------------------------------------- FileMarkerCommandBase

FileMarkerCommandBase::FileMarkerCommandBase(FileSessionImplementation* fileSession, int32_t kind)
    : fileSession(fileSession), kind(kind)
{
}

QString FileMarkerCommandBase::getDescription() const
{
    QString text;
    // The text number follows from the kind: 37 for adding (kind 1), 36 for changing (kind 0).
    // Without a string table the description is empty.
    if (const StringTable* table = StringTable::getInstance())
        table->getTextW(36 + kind, text);
    return text;
}

void FileMarkerCommandBase::refresh()
{
    if (fileSession)
        fileSession->onAudioEdited(nullptr, false);
}

// ------------------------------------------------------------ AddMarkerCommand

AddMarkerCommand::AddMarkerCommand(FileSessionImplementation* fileSession, const FileMarker& newMarker,
                                   bool makeCurrent)
    : FileMarkerCommandBase(fileSession, 1), makeCurrent(makeCurrent)
{
    newMarker.getInfo(marker);
}

void AddMarkerCommand::execute()
{
    if (!fileSession)
        return;
    fileSession->markers.addMarkerFromInfo(marker);

    // A marker of a kind the marker strips hide would seem not to be there.
    if (fileSession->options) {
        int32_t rgb = 0;
        const int32_t markerKind = FileMarker::decodeColorCode(marker.color, rgb, marker.range.start == marker.range.end);
        SearchHistoryData& visibility = fileSession->options->getSearchHistory();
        // Has to be read before the bit is set below, as afterwards a kind is always visible and
        // the missing layout would go unnoticed.
        const bool anyShownBefore = visibility.hasVisibleMarkerTypes();
        if (!visibility.isMarkerTypeVisible(markerKind))
            visibility.setMarkerTypeBits(SearchHistoryData::markerTypeBit(markerKind), true);
        // With every kind hidden the layout has no strip above the
        // spectrogram; only a new layout makes the one that shows it.
        SessionEngineServices* services = fileSession->getEngine();
        MainApp* application = services ? services->getMainApp() : nullptr;
        if (!anyShownBefore && application)
            application->updateLayout("add marker command", __FILE__, __LINE__);
    }
    refresh();
    // Done after the marker has been added, so the id refers to an entry in the list. A redo makes
    // it current again.
    if (makeCurrent)
        fileSession->markers.setCurrentMarkerId(marker.markerId);
}

void AddMarkerCommand::undo()
{
    // Refreshes if the marker was really removed. A marker kind that execute made visible stays
    // visible.
    if (fileSession && fileSession->markers.removeMarkerById(marker.markerId))
        refresh();
}

void AddMarkerCommand::adjustIds(const MarkerIdMap& idMap, int64_t fileId)
{
    marker.resolveTemporaryId(idMap, fileId);
}

// --------------------------------------------------------- ChangeMarkerCommand

ChangeMarkerCommand::ChangeMarkerCommand(FileSessionImplementation* fileSession, const FileMarkerInfo& earlier,
                                         const FileMarker& changed)
    : FileMarkerCommandBase(fileSession, 0), before(earlier)
{
    changed.getInfo(after);
}

void ChangeMarkerCommand::apply(const FileMarkerInfo& info)
{
    if (!fileSession)
        return;
    // Looked up afresh on every call, since sorting, inserting or replacing the list can move
    // markers in memory.
    FileMarker* marker = fileSession->markers.findMarkerById(info.markerId);
    if (!marker)
        return;   // deleted meanwhile
    marker->setInfo(info);
    // Set after setInfo, so the session's present file id holds whatever id the stored copy
    // carried.
    marker->fileId = fileSession->databaseFileId;
    // The new range may belong elsewhere in the order. Sorting can move entries, so the marker
    // pointer must not be used after it.
    fileSession->markers.sortMarkers();
    refresh();
}

void ChangeMarkerCommand::execute()
{
    apply(after);
}

void ChangeMarkerCommand::undo()
{
    apply(before);
}

void ChangeMarkerCommand::adjustIds(const MarkerIdMap& idMap, int64_t fileId)
{
    before.resolveTemporaryId(idMap, fileId);
    after.resolveTemporaryId(idMap, fileId);
}

// -------------------------------------------------------- ModifyMarkersCommand

ModifyMarkersCommand::ModifyMarkersCommand(FileSessionImplementation* fileSession, int32_t kind,
                                           const FileMarkerInfoList& earlier)
    : FileMarkerCommandBase(fileSession, kind), before(earlier)
{
    // The later state is read from the session here, so the command must be built after the
    // markers were changed; the caller supplies the state from before.
    if (fileSession)
        fileSession->markers.copyToInfos(after);
}

void ModifyMarkersCommand::execute()
{
    if (!fileSession)
        return;
    // Replaces the whole list instead of single markers, so added, removed and changed ones are
    // all covered.
    fileSession->markers.assignFromInfos(after);
    refresh();
}

void ModifyMarkersCommand::undo()
{
    if (!fileSession)
        return;
    fileSession->markers.assignFromInfos(before);
    refresh();
}

void ModifyMarkersCommand::adjustIds(const MarkerIdMap& idMap, int64_t fileId)
{
    // Both states need the resolved ids, because undo and redo each put a complete list back.
    before.resolveTemporaryIds(idMap, fileId);
    after.resolveTemporaryIds(idMap, fileId);
}

// ------------------------------------------------------------ AdjustIDsVisitor

bool AdjustIDsVisitor::visit(Command& command)
{
    // The virtual call lets each command adjust the ids it stores, so the visitor need not know
    // the kinds of command.
    command.adjustIds(idMap, fileId);
    return true;
}

}  // namespace FileMarkerCommands
