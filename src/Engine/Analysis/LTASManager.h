#pragma once
#include "Analysis/FrequencyAnalyzer.h"
#include "Analysis/SpectrumModel.h"
#include "Options/AnalyzerData.h"
#include "Markers/FileMarker.h"
#include "Util/FrameRange.h"
#include <QMutex>
#include <QThread>
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

class FileSession;
class WaveViewModelDataSource;

namespace FreqViewModelLTAS
{
// What a long average asks of the thread it runs on: whether to give up.
using ThreadManager = SpectrumStopChecker;
}

// The analyser and the averaging model of one LTAS curve. The worker owns
// the model's writer slot, the GUI thread its reader slot; painters keep
// the pair alive through the job records they were handed, so a job the
// worker frees never takes a spectrum from under a painter.
struct LtasComputation
{
    FrequencyAnalyzer analyzer;
    SpectrumModel model;
};

// A copy of one job as the GUI thread may look at it, taken under the
// manager's mutex.
struct LtasJobInfo
{
    int64_t fileKey = 0;
    int64_t markerKey = 0;     // 0 for a selection job
    int32_t ownerId = -1;      // the session id; -1 for marker jobs
    uint32_t colour = 0;       // packed RGB, already lightened
    FrameRange range;          // after a point was widened to one block
    int32_t blockLength = 0;
    bool dirty = false;
    bool needsInit = false;
    bool deleted = false;
    // The result last collected for this job (null before the first
    // collection). Its model's reader slot holds the curve; GUI thread only.
    std::shared_ptr<LtasComputation> result;

    // Marker curves belong to no session and show in every view.
    bool isSessionIndependent() const { return ownerId == -1; }
};

// Computes the long-term average spectra of marked stretches of sound (the
// selection of each session, the markers chosen for comparison) on a worker
// thread of its own, one job per curve. Only jobs whose range or settings
// changed are recomputed, and within a job only the blocks that entered or
// left the range. Everything but run is called on the GUI thread.
class LTASManager : public QThread, public FreqViewModelLTAS::ThreadManager
{
public:
    // Told when a pass has finished with every job clean. Called on the
    // worker thread: the client must only hand the news on to its own
    // thread (the manager's mutex is not held then).
    class Client
    {
    public:
        virtual ~Client() = default;
        virtual void onLTASReady(int32_t passCount) = 0;
    };

    LTASManager();
    // Stops the worker and waits for it before the jobs go.
    ~LTASManager() override;
    LTASManager(const LTASManager&) = delete;
    LTASManager& operator=(const LTASManager&) = delete;

    void setClient(Client* c) { client.store(c); }
    Client* getClient() const { return client.load(); }

    // Adds the job of a selection (markerKey 0, the session's id as ownerId)
    // or of a marker (its id, ownerId -1), or updates the matching one. The
    // colour is lightened; a point range is widened to one block centred on
    // it. A change of source, rate, block length, normalisation or the
    // transform settings re-initialises the job's analyser; anything else
    // only recomputes it. Does not start the thread.
    void addOrUpdateJob(int64_t fileKey, int64_t markerKey, int32_t ownerId, uint32_t colour,
                        WaveViewModelDataSource* source, int32_t rate, const Options::AnalyzerData& settings,
                        int32_t blockLength, const FrameRange& range);
    // The matching job is removed at the start of the next pass and leaves
    // the collected results at once.
    void markJobDeleted(int64_t fileKey, int64_t markerKey, int32_t ownerId);
    // The same for every job of the file.
    void markFileJobsDeleted(int64_t fileKey);
    // New normalisation and analyser settings for every job; starts the
    // thread and returns the pass count when a job changed, else 0.
    int32_t updateSettings(bool normalize, const Options::AnalyzerData& settings);
    // After a save renumbered the database ids: jobs of oldFileKey take
    // newFileKey, and the temporary (negative) marker keys of that file
    // found in idMap take their final ids. Collected results follow.
    void remapJobKeys(const MarkerIdMap& idMap, int64_t oldFileKey, int64_t newFileKey);

    // Starts the worker when it does not run (with the inherited priority)
    // and returns the number of completed passes.
    int32_t startThread();
    // Asks the worker to stop; the running pass ends at its next block.
    // Does not wait.
    void requestLtasThreadStop();
    // Asks the worker to stop and returns once it no longer runs. Jobs left
    // dirty are computed again from scratch by the next start.
    void stopThreadAndWait();
    // The last stop, before the stores go: waits like stopThreadAndWait, and
    // from then on startThread does nothing (closing windows would start the
    // worker again on stores about to be freed).
    void shutDown();
    // Whether jobs not deleted still wait to be computed.
    bool hasPendingJobs() const;

    // Makes the newest result of every clean job the one the GUI thread
    // reads, and keeps those jobs as the collected results. Returns their
    // number. Called on the GUI thread after the client was told.
    int32_t collectResults();
    // The results of the last collection, less jobs deleted since.
    const std::vector<LtasJobInfo>& getCollectedResults() const { return takenJobs; }

    // Copies of the current jobs, taken under the mutex.
    int32_t jobCount() const;
    LtasJobInfo jobAt(int32_t index) const;
    std::optional<LtasJobInfo> findJob(int64_t fileKey, int64_t markerKey, int32_t ownerId) const;

    int32_t getPassCount() const;
    bool getNormalize() const;

    // FreqViewModelLTAS::ThreadManager: asked before every block.
    bool isStopRequested() override { return stopRequested.load(); }

protected:
    void run() override;

private:
    struct LtasJob;
    // The job whose keys match, or null; the mutex is held.
    LtasJob* findMatch(int64_t fileKey, int64_t markerKey, int32_t ownerId) const;
    static LtasJobInfo describe(const LtasJob& job);
    static bool keysMatch(const LtasJob& job, int64_t fileKey, int64_t markerKey, int32_t ownerId);
    // One dirty job, computed outside the mutex.
    void computeJob(LtasJob& job);
    void dropCollected(int64_t fileKey, int64_t markerKey, int32_t ownerId, bool wholeFile);

    mutable QMutex mutex;
    std::atomic<bool> stopRequested{false};
    std::atomic<Client*> client{nullptr};
    int32_t passCount = 0;
    bool normalize = false;
    // Set by startThread and cleared by the worker when it decides to end,
    // both under the mutex, so that a job added while a pass ends is never
    // left waiting for a start that did nothing.
    bool running = false;
    bool shutDownDone = false;  // under the mutex
    std::vector<std::unique_ptr<LtasJob>> jobs;
    std::vector<LtasJob*> dirtyJobs;   // worker only
    std::vector<LtasJob*> cleanJobs;   // under the mutex
    std::vector<LtasJobInfo> takenJobs; // GUI thread only
    Qt::HANDLE creatorThread;
};

// What the session registry needs of the LTAS thread when a session closes,
// and the id remapping after a save. LTASManagerJobControl gives the
// engine's manager; tests may set a double in its place.
class LTASJobControl
{
public:
    virtual ~LTASJobControl() = default;
    // Asks the thread to stop and returns only once it no longer runs, so
    // that no pass reads a store that is about to go.
    virtual void stopThreadAndWait() = 0;
    // The queued jobs of that database file are not to be computed.
    virtual void markFileJobsDeleted(int64_t fileId) = 0;
    // Whether jobs of other files are still queued.
    virtual bool hasPendingJobs() const = 0;
    // Starts the thread again on the queued jobs.
    virtual void restartThread() = 0;
    // After a save turned temporary marker and file ids into permanent ones.
    virtual void remapJobKeys(const MarkerIdMap& idMap, int64_t oldFileId, int64_t newFileId) = 0;
};

// The engine's view of the manager.
class LTASManagerJobControl : public LTASJobControl
{
public:
    explicit LTASManagerJobControl(LTASManager& manager) : manager(manager) {}
    void stopThreadAndWait() override { manager.stopThreadAndWait(); }
    void markFileJobsDeleted(int64_t fileId) override { manager.markFileJobsDeleted(fileId); }
    bool hasPendingJobs() const override { return manager.hasPendingJobs(); }
    void restartThread() override { manager.startThread(); }
    void remapJobKeys(const MarkerIdMap& idMap, int64_t oldFileId, int64_t newFileId) override
    {
        manager.remapJobKeys(idMap, oldFileId, newFileId);
    }

private:
    LTASManager& manager;
};
