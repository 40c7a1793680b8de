#pragma once
#include "Audio/SegmentTable.h"
#include "Audio/Command.h"
#include "Util/FrameRange.h"
#include <cstdint>

class QRecursiveMutex;

namespace FileManagerCommands {

// A command tied to a frame range of a store's segment table. Its own
// segment list lives in the table under the command's key, so compaction
// sees what it removed or will insert; destroying the command lets the table
// compact the sources that list referenced.
class DataCommand : public Command
{
public:
    DataCommand(SegmentTable* table, int32_t start, int32_t end, int32_t sourceId);
    ~DataCommand() override;

    // The description, a blank and the range as "[start,end]".
    QString getText() const override;

    int32_t id;
    SegmentTable* segmentTable;
    FrameRange range;
    SegmentList* segmentList;
    int32_t sourceId;

protected:
    // The owner's store mutex, or null.
    QRecursiveMutex* storeMutex() const;
    // Main list: cut range into the own list / insert the own list at range.
    void cutIntoOwnList();
    void insertOwnList();
    void notifyTableChanged();
};

// Removes [start, end) from the time line; undo puts it back.
class DataDeleteCommand : public DataCommand
{
public:
    DataDeleteCommand(SegmentTable* table, int32_t start, int32_t end);
    void execute() override;
    void undo() override;
};

// Inserts a copy of a copied list at a position; undo takes it out again.
class DataPasteIntoCommand : public DataCommand
{
public:
    // range = [position, listEnd + the shift that moves the list to position]
    DataPasteIntoCommand(SegmentTable* table, int32_t position, int32_t listEnd, const SegmentList& copiedList);
    void execute() override;
    void undo() override;

protected:
    // For subclasses that build the own list themselves.
    DataPasteIntoCommand(SegmentTable* table, int32_t start, int32_t end, int32_t sourceId);
};

// Inserts source frames [sourceStart, sourceEnd) of a source at a position.
class DataInsertCommand : public DataPasteIntoCommand
{
public:
    DataInsertCommand(SegmentTable* table, int32_t sourceId, int32_t sourceStart, int32_t sourceEnd,
                      int32_t position);
};

// Replaces [position, replacedEnd) by a copy of a copied list.
class DataPasteOverCommand : public DataPasteIntoCommand
{
public:
    DataPasteOverCommand(SegmentTable* table, int32_t position, int32_t listEnd, const SegmentList& copiedList,
                         int32_t replacedEnd);
    void execute() override;
    void undo() override;

    // The replaced range, with its own registration in the same table.
    DataDeleteCommand deleteCommand;
};

// Base of the copy commands: the own list holds the copied entries.
class DataCopyCommand : public DataCommand
{
public:
    DataCopyCommand(SegmentTable* table, int32_t start, int32_t end);

protected:
    // Copies the entries of range from the time line into the own list.
    void copyFromTimeLine();
};

// Base of the transforms: they render range into their own source from
// frame 0 and point the range at it; the own list keeps the replaced entries.
class DataTransformCommand : public DataCommand
{
public:
    DataTransformCommand(SegmentTable* table, int32_t start, int32_t end, int32_t sourceId);

protected:
    // After rendering: brings references to the own source back to its full
    // coordinates, then maps range onto frames [0, length) of it.
    void switchToOwnSource();
    // Puts the replaced entries back.
    void switchBack();
};

}
