/*
 * Passes a window's current selection to the LTAS manager as a single job, named by the database
 * file id, 0 and the session id. The last selection is remembered, so repeating it starts no work.
 * An empty selection, or the end of the object, marks the job deleted and starts the thread again.
 */
#include "Sessions/LtasSelectionFollower.h"
#include "Analysis/FreqViewModelInput.h"
#include "Analysis/LTASManager.h"
#include "Audio/DataSources.h"
#include "Options/QuillonOptions.h"
#include "Sessions/FileSession.h"
#include "Settings/ColorTable.h"

LtasSelectionFollower::LtasSelectionFollower(LTASManager* manager, FileSession* session)
    : manager(manager), session(session)
{
}

LtasSelectionFollower::~LtasSelectionFollower()
{
    clear();
}

void LtasSelectionFollower::update(const FrameRange& selection, int32_t /*totalFrames*/)
{
    if (pendingValid && selection == pending)
        return;
    if (selection.start >= selection.end) {
        clear();
        return;
    }
    pending = selection;
    // Set before the test for a manager, so hasPendingSelection also answers without one.
    pendingValid = true;
    if (!manager || !session)
        return;
    const FreqViewModelInput* freqInput = session->getFreqViewModelInput();
    const int32_t blockLength = freqInput ? freqInput->windowSize : 0;
    manager->addOrUpdateJob(session->getDatabaseFileId(), 0, session->getId(),
                            ColorTable::getColor(selectionColourIndex), session->getFileManager(),
                            session->getSamplingRate(), session->getOptions()->analyzerData, blockLength, selection);
    manager->startThread();
}

void LtasSelectionFollower::clear()
{
    if (!pendingValid)
        return;
    pendingValid = false;
    pending = FrameRange();
    if (!manager || !session)
        return;
    // These three values must match those given in update, since they name the job.
    manager->markJobDeleted(session->getDatabaseFileId(), 0, session->getId());
    manager->startThread();
}
