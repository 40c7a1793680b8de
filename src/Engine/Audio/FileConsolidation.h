#pragma once
#include "Audio/FileManagerBase.h"
#include <cstdint>
#include <map>
#include <vector>

class SegmentTable;
class WaveViewLoadListener;

// Stands in for the store during the dry run that sizes a consolidation's
// progress: it keeps source lengths and counts the frames that would be
// copied, and touches no audio.
class CountTransferFileManager : public FileManagerBase
{
public:
    // Copies the store's source lengths and next source id; without a store
    // it starts empty with ids from 2 (0 and 1 are the document's and the
    // recording's).
    explicit CountTransferFileManager(FileManagerBase* store = nullptr);

    void applyBlockMoves(int32_t id, const std::vector<FrameRange>& holes) override;
    int32_t createSourceFile() override;
    int32_t getRecordingSourceId() override { return -1; }
    // Counts; with an adapter the count is added to it as a real copy would.
    void copyFrames(int32_t srcId, int32_t srcFrame, int32_t dstId, int32_t dstFrame, int32_t count,
                    TransferProgress* progress) override;
    SourceFile* getSourceForWrite(int32_t) override { return nullptr; }
    bool isSourceModified(int32_t) override { return false; }
    int32_t getSourceLength(int32_t id) override;
    void truncateSource(int32_t id, int32_t frames) override { lengths[id] = frames; }
    void getSourceLengths(std::map<int32_t, int32_t>&, int32_t&) override {}
    SegmentTable* getSegmentTable() override { return nullptr; }

    int32_t transferred = 0;
    int32_t nextSourceId = 2;
    std::map<int32_t, int32_t> lengths;
};

// Rewrites the target source so that it holds the time line frame for frame:
// afterwards the main list is the single entry {0, target, 0} and every
// command list still yields the same audio (kept frames of the target that
// the rewrite would overwrite are first copied into new temp sources). The
// sources the time line alone used are compacted. Runs under the owner's
// store mutex. With a sink, a dry run first counts the frames to copy so
// that the percentage reaches 100 with the last chunk.
// False (with a log line) when a copy, a new source or the final truncation
// failed. Even then the table refers only to frames that are still where it
// says, so nothing of the document is lost: a failure before the target is
// rewritten leaves the time line on its sources; a failure while it is
// rewritten leaves the main list on the sources and the displaced frames.
bool consolidateFile(SegmentTable& table, int32_t target, WaveViewLoadListener* progress);

// The frames a consolidation of the table into target would copy, counted
// by a dry run that touches no audio.
int32_t countConsolidationFrames(const SegmentTable& table, int32_t target);

// Copies every frame of the source that command lists reference but the
// time line does not into new temp sources and redirects those references,
// so that the source can be released. False when a copy failed (the
// references that could not be moved stay on the source).
bool protectKeptReferences(SegmentTable& table, int32_t sourceId);
