#pragma once
#include "Analysis/TimeRulerEventManager.h"
#include "Util/FrameRange.h"
#include <cstdint>

class FileSession;
class LTASManager;

// Turns the selection changes of one session window into the selection job
// of that window. Owned by the window's view data.
class LtasSelectionFollower final : public SelectionFollower
{
public:
    // The colour table entry of the selection's curve.
    static constexpr int selectionColourIndex = 13;

    LtasSelectionFollower(LTASManager* manager, FileSession* session);
    // Drops the job when a selection is pending.
    ~LtasSelectionFollower();
    LtasSelectionFollower(const LtasSelectionFollower&) = delete;
    LtasSelectionFollower& operator=(const LtasSelectionFollower&) = delete;

    // Nothing when the selection is the pending one; an empty selection ends
    // following; else the selection job takes it and the thread starts.
    void update(const FrameRange& selection, int32_t totalFrames) override;
    // Drops the pending selection and its job.
    void clear();

    bool hasPendingSelection() const { return pendingValid; }
    const FrameRange& getPendingSelection() const { return pending; }

private:
    LTASManager* manager;
    FileSession* session;
    FrameRange pending;
    bool pendingValid = false;
};
