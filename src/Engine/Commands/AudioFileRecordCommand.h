#pragma once
#include "Commands/AudioFileCommandBase.h"
#include "Audio/DataCommands.h"
#include "Markers/FileMarker.h"
#include <cstdint>

class FileSessionImplementation;

namespace FileManagerCommands {

// Makes one recording take undoable. While recording, the store has already
// appended the take to the recording source and the time line, so the first
// execute only refreshes the whole-file marker; a redo inserts the frames
// again. The take gets a marker ("take n").
class AudioFileRecordCommand : public DataInsertCommand, public AudioFileCommandBase
{
public:
    // Source frames [sourceStart, sourceEnd) of sourceId (the take with any
    // post-roll) at position; the take marker covers [position, markerEnd].
    // The session must have a store.
    AudioFileRecordCommand(FileSessionImplementation* session, int32_t sourceId, int32_t sourceStart,
                           int32_t sourceEnd, int32_t position, int32_t takeNumber, bool inTableAlready,
                           int32_t markerEnd);
    // A take of a table without a session: no marker, no peaks or views, and
    // the frames are inserted on every execute.
    AudioFileRecordCommand(SegmentTable* table, int32_t sourceId, int32_t sourceStart, int32_t sourceEnd,
                           int32_t position);

    void execute() override;
    void undo() override;
    QString getDescription() const override;
    void adjustIds(const MarkerIdMap& idMap, int64_t fileId) override;

    int32_t takeNumber = 0;
    bool inTableAlready = false;
    FileMarkerInfo takeMarker;
};

// Run over the undoable commands from the newest: stops at the most recent
// recording and leaves it in found (null when there is none).
class FindLastRecordCommand : public CommandVisitor
{
public:
    bool visit(Command& command) override;

    AudioFileRecordCommand* found = nullptr;
};

}  // namespace FileManagerCommands
