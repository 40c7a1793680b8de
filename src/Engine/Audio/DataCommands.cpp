/*
 * Undoable edits of a segment table, all built on moving entries between the table's main list and
 * a list of the command's own. Construction registers the command and that list under a fresh key,
 * and the destructor takes both out again and has the table compact the sources they named.
 * Between the two, execute and undo cut a range into the own list or insert that list at the
 * range. Main list changes run under the owner's store mutex when there is an owner, and the owner
 * is told of them.
 */
#include "Audio/DataCommands.h"
#include "Audio/FileManagerBase.h"
#include <QMutexLocker>
#include <QRecursiveMutex>
#include <memory>
#include <vector>

namespace FileManagerCommands {

namespace {

// Holds the mutex until the end of the scope, or does nothing for null, so a table without an
// owner works unlocked through the same code.
class OptionalLock
{
public:
    explicit OptionalLock(QRecursiveMutex* mutex)
    {
        if (mutex)
            locker.reset(new QMutexLocker(mutex));
    }

private:
    std::unique_ptr<QMutexLocker> locker;
};

}

// ---------------------------------------------------------------- DataCommand

DataCommand::DataCommand(SegmentTable* table, int32_t start, int32_t end, int32_t sourceId)
    : id(table->nextCommandKey++), segmentTable(table), range(start, end), segmentList(nullptr), sourceId(sourceId)
{
    // The command keeps this address for its whole life, so the map must not move the entry when
    // other keys are added. The destructor compares the same address to see whether the list is
    // still its own.
    segmentList = &table->commandLists[id];
    segmentList->entries.clear();
    // total is an end coordinate, not a length; DataInsertCommand likewise sets it to sourceEnd
    // for an entry that begins at sourceStart.
    segmentList->total = end;
    table->commands[id] = this;
}

DataCommand::~DataCommand()
{
    SegmentTable* table = segmentTable;
    // A closing table is left alone: nothing is unregistered and no source is compacted.
    if (table->closing)
        return;
    // After the table was cleared, the key may belong to a newer command or
    // the list may be gone: then there is nothing of ours left to release.
    auto command = table->commands.find(id);
    auto list = table->commandLists.find(id);
    if (command == table->commands.end() || command->second != this || list == table->commandLists.end()
        || &list->second != segmentList)
        return;

    // The ids are collected while the list still exists, because segmentList points into the map
    // element erased below. Compaction comes last, when the table no longer lists this command's
    // references.
    std::vector<int32_t> sources;
    if (sourceId >= 0)
        sources.push_back(sourceId);
    segmentList->collectSourceIds(sources);
    table->commandLists.erase(list);
    table->commands.erase(command);
    segmentList = nullptr;
    for (int32_t source : sources)
        table->compactSource(source);
}

QString DataCommand::getText() const
{
    return getDescription() + QLatin1Char(' ') + range.toString();
}

QRecursiveMutex* DataCommand::storeMutex() const
{
    FileManagerBase* owner = segmentTable->getOwner();
    return owner ? owner->getStoreMutex() : nullptr;
}

void DataCommand::cutIntoOwnList()
{
    OptionalLock lock(storeMutex());
    segmentTable->mainList.cutRange(range, segmentList, true);
}

void DataCommand::insertOwnList()
{
    OptionalLock lock(storeMutex());
    segmentTable->mainList.insertList(*segmentList, range, true);
}

void DataCommand::notifyTableChanged()
{
    if (FileManagerBase* owner = segmentTable->getOwner())
        owner->onSegmentTableChanged();
}

// ---------------------------------------------------------- DataDeleteCommand

DataDeleteCommand::DataDeleteCommand(SegmentTable* table, int32_t start, int32_t end)
    : DataCommand(table, start, end, -1)
{
}

// An empty or reversed range changes nothing and notifies nobody. undo makes the same test, so
// both directions skip together.
void DataDeleteCommand::execute()
{
    if (range.start >= range.end)
        return;
    cutIntoOwnList();
    notifyTableChanged();
}

void DataDeleteCommand::undo()
{
    if (range.start >= range.end)
        return;
    insertOwnList();
    notifyTableChanged();
}

// ------------------------------------------------------- DataPasteIntoCommand

DataPasteIntoCommand::DataPasteIntoCommand(SegmentTable* table, int32_t position, int32_t listEnd,
                                           const SegmentList& copiedList)
    : DataCommand(table, position, listEnd, -1)
{
    *segmentList = copiedList;
    if (segmentList->entries.empty()) {
        // Nothing was copied: pasting it must not lengthen the time line.
        range.end = range.start;
        return;
    }
    // moveTo returns the shift it applied. A list that ends at 150 and moves by -80 to position 20
    // gives the range [20, 70), as long as what was copied.
    range.end += segmentList->moveTo(position);
}

DataPasteIntoCommand::DataPasteIntoCommand(SegmentTable* table, int32_t start, int32_t end, int32_t sourceId)
    : DataCommand(table, start, end, sourceId)
{
}

void DataPasteIntoCommand::execute()
{
    if (range.start >= range.end)
        return;
    insertOwnList();
    notifyTableChanged();
}

// Cutting fills the own list again, so a redo has the entries to insert.
void DataPasteIntoCommand::undo()
{
    if (range.start >= range.end)
        return;
    cutIntoOwnList();
    notifyTableChanged();
}

// ---------------------------------------------------------- DataInsertCommand

DataInsertCommand::DataInsertCommand(SegmentTable* table, int32_t sourceId, int32_t sourceStart, int32_t sourceEnd,
                                     int32_t position)
    : DataPasteIntoCommand(table, position, position + (sourceEnd - sourceStart), sourceId)
{
    // The base constructor computed an end before the start for reversed bounds; making the range
    // empty turns execute and undo into no-ops.
    if (sourceEnd <= sourceStart) {
        range.end = range.start;
        return;
    }
    // The entry is first laid at the source's own coordinates and then shifted. For source frames
    // [100, 150) at position 20, the list goes from 100 with total 150 to position 20, matching
    // the range [20, 70) set by the base constructor.
    segmentList->entries.push_back({sourceStart, sourceId, 0});
    segmentList->total = sourceEnd;
    segmentList->moveTo(position);
}

// ------------------------------------------------------- DataPasteOverCommand

DataPasteOverCommand::DataPasteOverCommand(SegmentTable* table, int32_t position, int32_t listEnd,
                                           const SegmentList& copiedList, int32_t replacedEnd)
    : DataPasteIntoCommand(table, position, listEnd, copiedList), deleteCommand(table, position, replacedEnd)
{
}

// The old frames go first, so that the insertion at the same position does not shift them out of
// the range deleteCommand covers. With nothing to paste, this is a plain delete.
void DataPasteOverCommand::execute()
{
    deleteCommand.execute();
    if (range.start < range.end)
        insertOwnList();
    notifyTableChanged();
}

// Exact reverse of execute: the pasted frames must be gone before the replaced ones return to the
// same position. deleteCommand sends its own notification when it puts something back.
void DataPasteOverCommand::undo()
{
    if (range.start < range.end)
        cutIntoOwnList();
    notifyTableChanged();
    deleteCommand.undo();
}

// ------------------------------------------------------------ DataCopyCommand

DataCopyCommand::DataCopyCommand(SegmentTable* table, int32_t start, int32_t end) : DataCommand(table, start, end, -1)
{
}

// Reads the main list without changing it, so no notification follows. An empty range leaves the
// own list empty.
void DataCopyCommand::copyFromTimeLine()
{
    if (range.start >= range.end)
        return;
    OptionalLock lock(storeMutex());
    segmentTable->mainList.copyRange(range, *segmentList);
}

// ------------------------------------------------------- DataTransformCommand

DataTransformCommand::DataTransformCommand(SegmentTable* table, int32_t start, int32_t end, int32_t sourceId)
    : DataCommand(table, start, end, sourceId)
{
}

// The range [1000, 1500) ends up showing frames [0, 500) of the own source, and the entries it
// replaced land in the own list for switchBack. Without an owner to ask, the range's length stands
// in for the source's length.
void DataTransformCommand::switchToOwnSource()
{
    if (range.start >= range.end)
        return;
    OptionalLock lock(storeMutex());
    FileManagerBase* owner = segmentTable->getOwner();
    segmentTable->restoreSourceCoordinates(sourceId, owner ? owner->getSourceLength(sourceId) : range.length());
    segmentTable->replaceRangeWithSource(sourceId, range, segmentList);
    notifyTableChanged();
}

// The null argument means the entries taken out are not collected; switchToOwnSource can map the
// range again from sourceId and range alone.
void DataTransformCommand::switchBack()
{
    if (range.start >= range.end)
        return;
    OptionalLock lock(storeMutex());
    segmentTable->mainList.replaceRange(*segmentList, range, nullptr);
    notifyTableChanged();
}

}
