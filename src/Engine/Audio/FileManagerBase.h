#pragma once
#include "Util/FrameRange.h"
#include <cstdint>
#include <map>
#include <vector>

class QRecursiveMutex;
class SegmentTable;
class TransferProgress;
struct SourceFile;

// The narrow side of the audio store that the segment table, its data
// commands and consolidation use to manage source files.
class FileManagerBase
{
public:
    virtual ~FileManagerBase() = default;

    // Closes the holes inside the source's file in place and truncates it.
    virtual void applyBlockMoves(int32_t id, const std::vector<FrameRange>& holes) = 0;
    // A new empty temporary source open for reading and writing.
    virtual int32_t createSourceFile() = 0;
    virtual int32_t getRecordingSourceId() = 0;
    virtual void copyFrames(int32_t srcId, int32_t srcFrame, int32_t dstId, int32_t dstFrame, int32_t count,
                            TransferProgress* progress) = 0;
    virtual SourceFile* getSourceForWrite(int32_t id) = 0;
    // The source's persistent flag: files the user owns are never compacted.
    virtual bool isSourceModified(int32_t id) = 0;
    virtual int32_t getSourceLength(int32_t id) = 0;
    virtual void truncateSource(int32_t id, int32_t frames) = 0;
    virtual void getSourceLengths(std::map<int32_t, int32_t>& lengths, int32_t& nextId) = 0;
    virtual SegmentTable* getSegmentTable() = 0;
    // Called by the data commands after each change of the main list.
    virtual void onSegmentTableChanged() {}
    virtual void reserved() {}
    // The store mutex that analysis threads read under; compaction and
    // coordinate restoration hold it while they rewrite sources. Null for
    // stand-ins without readers.
    virtual QRecursiveMutex* getStoreMutex() { return nullptr; }
};
