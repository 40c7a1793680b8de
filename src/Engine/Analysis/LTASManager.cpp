/*
 * Keeps a list of averaging jobs that the GUI thread edits and a worker thread computes, with one
 * mutex guarding the records between them. An edit marks a job dirty; run sorts the jobs into
 * dirty and clean, and computeJob works on a snapshot outside the mutex, so edits never wait for a
 * computation. Rounds repeat until no job is dirty or a stop is asked for. After a full pass the
 * client is told, and collectResults then hands the finished curves to the GUI thread. Deletion
 * only flags a job, because the worker may still hold a raw pointer to it.
 */
#include "Analysis/LTASManager.h"
#include "Platform/GuiThread.h"
#include "Audio/DataSources.h"
#include "Options/QuillonOptions.h"
#include <QMutexLocker>
#include <algorithm>

// One curve: what was asked for, what is stale, and the analyser pair with the result. Each record
// sits behind its own unique_ptr, so raw pointers to it stay good when the GUI thread appends to
// jobs during a pass.
struct LTASManager::LtasJob
{
    int64_t fileKey = 0;
    int64_t markerKey = 0;
    int32_t ownerId = -1;
    bool dirty = true;
    bool needsInit = true;
    bool deleted = false;
    FrameRange range;
    uint32_t colour = 0;
    WaveViewModelDataSource* source = nullptr;
    int32_t rate = 0;
    Options::AnalyzerData settings;
    int32_t blockLength = 0;
    bool normalize = false;
    // Every change moves changeSerial; the worker marks the job clean only
    // when nothing changed while it computed. initSerial moves with every
    // change that asks for a new analyser.
    uint64_t changeSerial = 0;
    uint64_t initSerial = 0;
    // The worker's pair; computation is replaced (never re-set up) when the
    // settings change, so a painter holding the old one keeps a whole curve.
    std::shared_ptr<LtasComputation> computation;
    // The pair last handed to the GUI thread by collectResults.
    std::shared_ptr<LtasComputation> shown;

    // Reads blockLength, so a new block length must be stored before this call. A point at frame
    // 10000 with a block of 4096 becomes 7952 to 12048; nothing is clipped to the file here, so a
    // point at frame 0 starts at -2048.
    void setRange(const FrameRange& r)
    {
        range = r;
        // A marker without extent averages one block centred on it.
        if (range.start == range.end) {
            range.start -= blockLength / 2;
            range.end += blockLength / 2;
        }
    }
    // The mutex must be held once the job is in the list. The serials are needed besides the flags
    // because dirty is already true while the worker computes, so the flag alone could not show an
    // edit made meanwhile.
    void changed(bool init)
    {
        dirty = true;
        ++changeSerial;
        if (init) {
            needsInit = true;
            ++initSerial;
        }
    }
};

namespace
{
// The analyser settings whose change asks for a new analyser.
bool sameTransformSettings(const Options::AnalyzerData& a, const Options::AnalyzerData& b)
{
    // Other fields of AnalyzerData may differ without counting here; updateSettings compares the
    // effective window size as well.
    return a.numPointsPerHDTransform == b.numPointsPerHDTransform && a.updatesPerSecond == b.updatesPerSecond &&
           a.windowFunction2 == b.windowFunction2;
}
}

// The constructing thread becomes the one that the owner-thread checks below expect, so the
// manager has to be built on the GUI thread.
LTASManager::LTASManager() : creatorThread(QThread::currentThreadId())
{
}

LTASManager::~LTASManager()
{
    // Has to come before the lock and the clearing: the worker needs the mutex to finish,
    // stopThreadAndWait takes it too, and a running pass still uses pointers into jobs.
    stopThreadAndWait();
    QMutexLocker lock(&mutex);
    takenJobs.clear();
    cleanJobs.clear();
    dirtyJobs.clear();
    jobs.clear();
}

// A marker key other than 0 decides together with the file key, and ownerId is then ignored. Only
// selection jobs, with marker key 0, are told apart by their owner, so sessions 3 and 4 on one
// file keep separate curves.
bool LTASManager::keysMatch(const LtasJob& job, int64_t fileKey, int64_t markerKey, int32_t ownerId)
{
    if (job.fileKey != fileKey)
        return false;
    if (markerKey != 0)
        return job.markerKey == markerKey;
    return job.markerKey == 0 && job.ownerId == ownerId;
}

// A job flagged as deleted is still found until run erases it, which is what lets addOrUpdateJob
// bring it back.
LTASManager::LtasJob* LTASManager::findMatch(int64_t fileKey, int64_t markerKey, int32_t ownerId) const
{
    for (const auto& job : jobs)
        if (keysMatch(*job, fileKey, markerKey, ownerId))
            return job.get();
    return nullptr;
}

// Call with the mutex held. The result handed out is shown, not computation, so a reader gets only
// a pair that collectResults has already taken over.
LtasJobInfo LTASManager::describe(const LtasJob& job)
{
    LtasJobInfo info;
    info.fileKey = job.fileKey;
    info.markerKey = job.markerKey;
    info.ownerId = job.ownerId;
    info.colour = job.colour;
    info.range = job.range;
    info.blockLength = job.blockLength;
    info.dirty = job.dirty;
    info.needsInit = job.needsInit;
    info.deleted = job.deleted;
    info.result = job.shown;
    return info;
}

void LTASManager::addOrUpdateJob(int64_t fileKey, int64_t markerKey, int32_t ownerId, uint32_t colour,
                                 WaveViewModelDataSource* source, int32_t rate,
                                 const Options::AnalyzerData& settings, int32_t blockLength,
                                 const FrameRange& range)
{
    LUMO_ASSERT_OWNER_THREAD(creatorThread);
    const uint32_t shaded = FileMarker::shadeColor(colour, true, 1.1, 1.1);
    QMutexLocker lock(&mutex);
    LtasJob* job = findMatch(fileKey, markerKey, ownerId);
    if (!job) {
        auto created = std::make_unique<LtasJob>();
        created->fileKey = fileKey;
        created->markerKey = markerKey;
        created->ownerId = ownerId;
        created->colour = shaded;
        created->source = source;
        created->rate = rate;
        created->settings = settings;
        created->blockLength = blockLength;
        created->normalize = normalize;
        created->setRange(range);
        created->changed(true);
        jobs.push_back(std::move(created));
        return;
    }
    // needsInit is part of the test so that a request not yet served stays in force and takes the
    // newest source and settings. It also moves initSerial again, which keeps a worker busy with
    // the older values from clearing needsInit.
    const bool reinit = job->needsInit || job->fileKey != fileKey || job->markerKey != markerKey ||
                        job->ownerId != ownerId || job->source != source || job->rate != rate ||
                        job->blockLength != blockLength || job->normalize != normalize ||
                        !sameTransformSettings(job->settings, settings);
    if (reinit) {
        job->fileKey = fileKey;
        job->markerKey = markerKey;
        job->ownerId = ownerId;
        job->source = source;
        job->rate = rate;
        job->blockLength = blockLength;
        job->settings = settings;
    }
    job->colour = shaded;
    job->normalize = normalize;
    // Revives a job flagged as deleted. The worker erases under the same mutex, so the job is
    // either still here to be revived or gone and created anew above.
    job->deleted = false;
    job->setRange(range);
    job->changed(reinit);
}

// Applies the key rules of keysMatch to the collected copies; with wholeFile set, the marker and
// owner keys are not looked at. takenJobs belongs to the GUI thread, so no lock is taken.
void LTASManager::dropCollected(int64_t fileKey, int64_t markerKey, int32_t ownerId, bool wholeFile)
{
    takenJobs.erase(std::remove_if(takenJobs.begin(), takenJobs.end(),
                                   [&](const LtasJobInfo& info) {
                                       if (info.fileKey != fileKey)
                                           return false;
                                       if (wholeFile)
                                           return true;
                                       if (markerKey != 0)
                                           return info.markerKey == markerKey;
                                       return info.markerKey == 0 && info.ownerId == ownerId;
                                   }),
                    takenJobs.end());
}

void LTASManager::markJobDeleted(int64_t fileKey, int64_t markerKey, int32_t ownerId)
{
    LUMO_ASSERT_OWNER_THREAD(creatorThread);
    {
        QMutexLocker lock(&mutex);
        if (LtasJob* job = findMatch(fileKey, markerKey, ownerId)) {
            job->deleted = true;
            // Making the job dirty sends a running pass round once more, and the start of that
            // round erases the job.
            job->changed(false);
        }
    }
    dropCollected(fileKey, markerKey, ownerId, false);
}

void LTASManager::markFileJobsDeleted(int64_t fileKey)
{
    LUMO_ASSERT_OWNER_THREAD(creatorThread);
    {
        QMutexLocker lock(&mutex);
        for (auto& job : jobs) {
            if (job->fileKey == fileKey) {
                job->deleted = true;
                job->changed(false);
            }
        }
    }
    dropCollected(fileKey, 0, 0, true);
}

int32_t LTASManager::updateSettings(bool normalizeSetting, const Options::AnalyzerData& settings)
{
    LUMO_ASSERT_OWNER_THREAD(creatorThread);
    bool anyChanged = false;
    {
        QMutexLocker lock(&mutex);
        // Kept in the manager too, because jobs added later take their normalisation from here.
        normalize = normalizeSetting;
        for (auto& job : jobs) {
            bool jobChanged = false;
            if (job->normalize != normalize) {
                job->normalize = normalize;
                jobChanged = true;
            }
            // The effective window size depends on the sample rate, so it is compared for each job
            // at that job's own rate; the same new settings may matter to one job and not to
            // another.
            if (job->settings.getEffectiveWindowSize(job->rate) != settings.getEffectiveWindowSize(job->rate) ||
                !sameTransformSettings(job->settings, settings)) {
                job->settings = settings;
                jobChanged = true;
            }
            if (jobChanged) {
                job->changed(true);
                anyChanged = true;
            }
        }
    }
    // Called after the locked block has ended, because startThread takes the mutex itself. If the
    // worker already runs, it picks up the dirty jobs in its next round.
    return anyChanged ? startThread() : 0;
}

void LTASManager::remapJobKeys(const MarkerIdMap& idMap, int64_t oldFileKey, int64_t newFileKey)
{
    LUMO_ASSERT_OWNER_THREAD(creatorThread);
    // The file key is replaced first, since the marker test looks for the new one. With file -1
    // becoming 7 and marker -3 mapped to 42, the pair (-1, -3) becomes (7, 42). Jobs are not
    // marked as changed: no computation uses the keys, so finished curves stay valid.
    auto remap = [&](int64_t& fileKey, int64_t& markerKey) {
        if (fileKey == oldFileKey)
            fileKey = newFileKey;
        if (fileKey == newFileKey && markerKey < 0) {
            const auto found = idMap.find(markerKey);
            if (found != idMap.end())
                markerKey = found->second;
        }
    };
    {
        QMutexLocker lock(&mutex);
        for (auto& job : jobs)
            remap(job->fileKey, job->markerKey);
    }
    for (LtasJobInfo& info : takenJobs)
        remap(info.fileKey, info.markerKey);
}

int32_t LTASManager::startThread()
{
    LUMO_ASSERT_OWNER_THREAD(creatorThread);
    {
        QMutexLocker lock(&mutex);
        // A running worker needs no start: it looks for dirty jobs under this mutex before it
        // clears running.
        if (running || shutDownDone)
            return passCount;
        running = true;
        stopRequested.store(false);
    }
    // A worker that has decided to end may still be returning from run:
    // let it go before starting again.
    wait();
    start(QThread::InheritPriority);
    // Locked again because the worker just started may already be counting a pass.
    QMutexLocker lock(&mutex);
    return passCount;
}

void LTASManager::requestLtasThreadStop()
{
    LUMO_ASSERT_OWNER_THREAD(creatorThread);
    // Only raises the flag, which run reads between jobs and the model reads through its stop
    // checker. running stays set until the worker itself ends.
    stopRequested.store(true);
}

void LTASManager::stopThreadAndWait()
{
    LUMO_ASSERT_OWNER_THREAD(creatorThread);
    stopRequested.store(true);
    // Must be done without the mutex, which the worker takes to store its result and to leave run;
    // holding it here would deadlock.
    wait();
    QMutexLocker lock(&mutex);
    running = false;
}

void LTASManager::shutDown()
{
    LUMO_ASSERT_OWNER_THREAD(creatorThread);
    {
        QMutexLocker lock(&mutex);
        // Nothing sets this back, so later calls of startThread just return the pass count. Jobs
        // can still be added, but they are not computed.
        shutDownDone = true;
    }
    stopThreadAndWait();
}

bool LTASManager::hasPendingJobs() const
{
    QMutexLocker lock(&mutex);
    // Deleting a job also makes it dirty, hence the second test: a job waiting only to be erased
    // is no pending work.
    return std::any_of(jobs.begin(), jobs.end(), [](const auto& job) { return job->dirty && !job->deleted; });
}

int32_t LTASManager::collectResults()
{
    LUMO_ASSERT_OWNER_THREAD(creatorThread);
    std::vector<LtasJobInfo> taken;
    {
        QMutexLocker lock(&mutex);
        taken.reserve(cleanJobs.size());
        // The worker fills cleanJobs job by job, so a call during a pass takes the ones that are
        // clean so far.
        for (LtasJob* job : cleanJobs) {
            if (!job->computation)
                continue;
            job->computation->model.takeFront();
            // Set before describe, which copies shown into the record.
            job->shown = job->computation;
            taken.push_back(describe(*job));
        }
    }
    // The previous results are released here, on the GUI thread, after the
    // new ones were taken.
    takenJobs.swap(taken);
    return static_cast<int32_t>(takenJobs.size());
}

int32_t LTASManager::jobCount() const
{
    QMutexLocker lock(&mutex);
    return static_cast<int32_t>(jobs.size());
}

LtasJobInfo LTASManager::jobAt(int32_t index) const
{
    QMutexLocker lock(&mutex);
    // The worker can erase jobs between a call of jobCount and this one, so an index that was
    // valid may now lie past the end. The caller then gets a default record with file key 0 and no
    // result.
    if (index < 0 || static_cast<size_t>(index) >= jobs.size())
        return LtasJobInfo();
    return describe(*jobs[static_cast<size_t>(index)]);
}

std::optional<LtasJobInfo> LTASManager::findJob(int64_t fileKey, int64_t markerKey, int32_t ownerId) const
{
    QMutexLocker lock(&mutex);
    if (const LtasJob* job = findMatch(fileKey, markerKey, ownerId))
        return describe(*job);
    return std::nullopt;
}

int32_t LTASManager::getPassCount() const
{
    QMutexLocker lock(&mutex);
    return passCount;
}

bool LTASManager::getNormalize() const
{
    QMutexLocker lock(&mutex);
    return normalize;
}

// Takes a snapshot under the mutex, computes without it, and marks the job clean under it again if
// no edit came in between.
void LTASManager::computeJob(LtasJob& job)
{
    // What the pass works from, copied while the GUI thread cannot change it.
    FrameRange range;
    uint64_t changeSerial = 0;
    uint64_t initSerial = 0;
    bool init = false;
    WaveViewModelDataSource* source = nullptr;
    int32_t rate = 0;
    int32_t blockLength = 0;
    bool jobNormalize = false;
    Options::AnalyzerData settings;
    {
        QMutexLocker lock(&mutex);
        range = job.range;
        changeSerial = job.changeSerial;
        initSerial = job.initSerial;
        init = job.needsInit || !job.computation;
        if (init) {
            source = job.source;
            rate = job.rate;
            blockLength = job.blockLength;
            jobNormalize = job.normalize;
            settings = job.settings;
        }
    }

    // Read without the mutex, which is sound because this thread alone replaces the pointer.
    std::shared_ptr<LtasComputation> computation = job.computation;
    if (init) {
        computation = std::make_shared<LtasComputation>();
        // Calibration 0: the analyser calibrates itself.
        computation->analyzer.init(rate, settings.numPointsPerHDTransform, blockLength, settings.windowFunction2,
                                   0.0);
        // No pitch and no averaging length or update rate of its own: the
        // averaging hop stays half a block.
        computation->model.setup(source, &computation->analyzer, nullptr, jobNormalize, 0.0, 0.0, 0.0);
        // The manager is the stop checker itself, so a stop request also ends a long average
        // partway.
        computation->model.setStopChecker(this);
    }
    WaveViewModelDataSource* reader = init ? source : nullptr;
    if (!reader) {
        QMutexLocker lock(&mutex);
        reader = job.source;
    }
    const int32_t totalFrames = reader ? reader->getNumFrames() : 0;
    computation->model.computeLtasIncremental(range, totalFrames);
    // Read once, so that the choice between invalidate and publish agrees with the clean test
    // below even if a stop arrives in between.
    const bool stopped = isStopRequested();
    if (stopped) {
        // A block loop cut short leaves a sum that does not match its range:
        // the next pass starts this job's sum afresh.
        computation->model.invalidate();
    } else {
        computation->model.publish();
    }
    // Only the worker replaces the pair; the GUI thread reads it under the
    // mutex in collectResults.
    QMutexLocker lock(&mutex);
    job.computation = computation;
    // Holds after a stop as well: the new analyser is ready and only the sum has to be redone. If
    // initSerial has moved, needsInit stays set and the next round builds another pair.
    if (init && job.initSerial == initSerial)
        job.needsInit = false;
    // If the snapshot had serial 4 and an edit made it 5, the job stays dirty and run computes it
    // again.
    if (!stopped && job.changeSerial == changeSerial) {
        job.dirty = false;
        cleanJobs.push_back(&job);
    }
}

void LTASManager::run()
{
    for (;;) {
        {
            QMutexLocker lock(&mutex);
            // Deleted jobs go here and nowhere else, so the raw pointers of
            // the two lists stay valid for the whole pass.
            jobs.erase(std::remove_if(jobs.begin(), jobs.end(), [](const auto& job) { return job->deleted; }),
                       jobs.end());
            dirtyJobs.clear();
            cleanJobs.clear();
            for (auto& job : jobs)
                (job->dirty ? dirtyJobs : cleanJobs).push_back(job.get());
        }
        // Walked without the mutex: the GUI thread never touches dirtyJobs, and the records it
        // points to are erased only at the top of this loop.
        for (LtasJob* job : dirtyJobs) {
            if (isStopRequested())
                break;
            computeJob(*job);
        }
        int32_t finishedPass = -1;
        {
            QMutexLocker lock(&mutex);
            // A stopped pass is not counted and the client is not told; dirty jobs wait for the
            // next start.
            if (isStopRequested()) {
                running = false;
                return;
            }
            const bool anyDirty =
                std::any_of(jobs.begin(), jobs.end(), [](const auto& job) { return job->dirty; });
            // Jobs deleted during the pass count as dirty too, so the next round erases them.
            if (anyDirty)
                continue;
            ++passCount;
            finishedPass = passCount;
            running = false;
        }
        // Loaded once, so the null test and the call use the same pointer. running is already
        // false here, and startThread waits for this call to return before it starts the worker
        // again.
        if (Client* c = client.load())
            c->onLTASReady(finishedPass);
        return;
    }
}
