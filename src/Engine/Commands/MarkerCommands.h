#pragma once
#include "Audio/Command.h"
#include "Markers/FileMarker.h"
#include "Util/FrameRange.h"
#include <QString>
#include <cstdint>

class FileSessionImplementation;

namespace FileMarkerCommands {

// How markers and time-bound sliders follow the audio. An item covers the
// closed span [start, end] (a point has start == end); deleted frames are the
// half-open [a, b).

// Frames [a, b) are removed. False when the item lies inside [a, b], ends
// included, and must be removed; otherwise the item is cut or moved (or left
// when it ends at or before a).
bool applyDeletionRule(FrameRange& item, const FrameRange& deleted);

// length frames are inserted at frame at. A range that crosses the
// insertion point is split: the function returns true, firstPart receives
// [start, at] and the item becomes its later part [at + length, end + length].
// Ranges ending at or before at and points before at stay; everything else
// moves by length.
bool applyInsertionRule(FrameRange& item, int32_t at, int32_t length, FrameRange& firstPart);

// The deletion rule on every marker of the list, the first one included;
// removed markers are erased.
void deleteMarkerFrames(FileMarkerData& markers, const FrameRange& deleted);
// The insertion rule on every marker but the first (the whole-file marker).
// The first part of a split marker is a copy of it with a new temporary id
// placed directly before it; the later part keeps the marker's id.
void insertMarkerFrames(FileMarkerData& markers, int32_t at, int32_t length);

// Marker commands: the session's markers only. The session is not owned and
// must outlive the command.
class FileMarkerCommandBase : public Command
{
public:
    // kind 0 change text, 1 add, 2 delete, 3 merge.
    FileMarkerCommandBase(FileSessionImplementation* fileSession, int32_t kind);

    // The fixed text of string id 36 + kind.
    QString getDescription() const override;

    FileSessionImplementation* fileSession;
    int32_t kind;

protected:
    // The whole-file marker and the views follow; no selection change.
    void refresh();
};

class AddMarkerCommand : public FileMarkerCommandBase
{
public:
    AddMarkerCommand(FileSessionImplementation* fileSession, const FileMarker& newMarker, bool makeCurrent);

    void execute() override;
    void undo() override;
    void adjustIds(const MarkerIdMap& idMap, int64_t fileId) override;

    FileMarkerInfo marker;
    bool makeCurrent;
};

class ChangeMarkerCommand : public FileMarkerCommandBase
{
public:
    ChangeMarkerCommand(FileSessionImplementation* fileSession, const FileMarkerInfo& earlier,
                        const FileMarker& changed);

    void execute() override;
    void undo() override;
    void adjustIds(const MarkerIdMap& idMap, int64_t fileId) override;

    FileMarkerInfo before;
    FileMarkerInfo after;

private:
    void apply(const FileMarkerInfo& info);
};

// Deletion (kind 2) or merging (kind 3) of the selected markers, pushed
// after the session has changed the list: after is the list as it is now.
class ModifyMarkersCommand : public FileMarkerCommandBase
{
public:
    ModifyMarkersCommand(FileSessionImplementation* fileSession, int32_t kind, const FileMarkerInfoList& earlier);

    void execute() override;
    void undo() override;
    void adjustIds(const MarkerIdMap& idMap, int64_t fileId) override;

    FileMarkerInfoList before;
    FileMarkerInfoList after;
};

// Run over the whole history after a save into the marker database: gives
// every command's marker snapshots their permanent ids and the file id.
class AdjustIDsVisitor : public CommandVisitor
{
public:
    AdjustIDsVisitor(const MarkerIdMap& idMap, int64_t fileId) : idMap(idMap), fileId(fileId) {}
    bool visit(Command& command) override;

    const MarkerIdMap& idMap;   // not owned
    int64_t fileId;
};

}  // namespace FileMarkerCommands
