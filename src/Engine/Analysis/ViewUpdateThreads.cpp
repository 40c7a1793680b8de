/*
 * Lets one worker thread per view compute spectrogram columns, EGG history or spectra while the
 * GUI thread only stores requests. A request is written under the worker's mutex, copied out by
 * run through takeRequest, computed on a target with that mutex released, published and reported
 * to the owner. awaitRequest then decides between sleeping and another pass. Both run loops must
 * end in leaveWorker, and each destructor has to stop its worker before the target and request
 * fields go.
 */
#include "Analysis/ViewUpdateThreads.h"
#include "Platform/GuiThread.h"
#include "Analysis/FrequencyAnalyzer.h"
#include "Analysis/SpectrogramModel.h"
#include "Analysis/SpectrumModel.h"
#include <QMutexLocker>

namespace {

class SpectrogramModelTarget final : public SpectrogramUpdateTarget
{
public:
    explicit SpectrogramModelTarget(FreqViewModelSpectrogram& model) : model(model) {}

    QMutex* getAnalyzerMutex() override
    {
        // With no analyser the null return makes computeNow run the pass without a lock.
        Analyzer* analyzer = model.getAnalyzer();
        return analyzer ? &analyzer->getMutex() : nullptr;
    }
    void update(const FreqViewModelInput& state) override
    {
        model.update(state, true);
        // Still inside computeNow's analyser lock when there is one, so the dirty state goes
        // together with the pass that used it.
        model.resetDirty();
    }
    bool publish() override { return model.publish(); }

private:
    FreqViewModelSpectrogram& model;
};

class SpectrumModelTarget final : public SpectrumUpdateTarget
{
public:
    explicit SpectrumModelTarget(SpectrumModel& model) : model(model) {}

    // Read again on each pass, so run notices a pane that has closed since the request.
    int32_t getPixelExtent() override { return model.getAxisSettings().pixelCount; }
    void computeSpectrum(int32_t frame, int32_t totalFrames, bool averaged) override
    {
        model.computeSpectrum(frame, totalFrames, averaged);
    }
    void publish() override { model.publish(); }
    void takeFront() override { model.takeFront(); }

private:
    SpectrumModel& model;
};

}  // namespace

std::unique_ptr<SpectrogramUpdateTarget> makeSpectrogramUpdateTarget(FreqViewModelSpectrogram& model)
{
    return std::make_unique<SpectrogramModelTarget>(model);
}

std::unique_ptr<SpectrumUpdateTarget> makeSpectrumUpdateTarget(SpectrumModel& model)
{
    return std::make_unique<SpectrumModelTarget>(model);
}

// --- ViewUpdateWorker ---------------------------------------------------------------

bool ViewUpdateWorker::stopAndWait()
{
    LUMO_ASSERT_GUI_THREAD();
    bool wasActive = false;
    {
        QMutexLocker lock(&mutex);
        wasActive = active;
        if (active) {
            stopRequested = 1;
            condition.wakeOne();
        }
    }
    // Between leaveWorker and the real end of the thread active is already false while isRunning
    // is still true, so both are asked. The mutex is free by now: the worker needs it to see the
    // stop and to leave, and waiting with it held would deadlock.
    if (!wasActive && !isRunning())
        return true;
    return wait();
}

bool ViewUpdateWorker::requestStop()
{
    LUMO_ASSERT_GUI_THREAD();
    QMutexLocker lock(&mutex);
    if (!active)
        return true;
    // The flag stays set until postRequest starts the next worker. A request posted meanwhile
    // therefore waits for this one to end instead of waking it.
    stopRequested = 1;
    condition.wakeOne();
    return false;
}

bool ViewUpdateWorker::awaitRequest(bool retrySoon, bool pauseWhenPending)
{
    QMutexLocker lock(&mutex);
    bool paused = false;
    if (retrySoon || (pauseWhenPending && pending) || stopRequested) {
        // The timed wait lets requests in meanwhile (a plain sleep would
        // hold the GUI thread's request for the millisecond).
        if (!stopRequested)
            condition.wait(&mutex, 1);
        paused = true;
    } else {
        // A wake sent while the worker was computing reaches nobody, so the flags are tested
        // before sleeping, and again after each wake because a wait may end without cause.
        while (!pending && !stopRequested)
            condition.wait(&mutex);
    }
    // Nothing is lost by clearing this, since takeRequest copies the stored request itself. A
    // request that slips in before that copy is taken there but leaves the flag set, which costs
    // one further pass.
    pending = 0;
    return paused;
}

void ViewUpdateWorker::leaveWorker()
{
    QMutexLocker lock(&mutex);
    active = false;
}

// --- FreqViewSpectrogramUpdateThread ----------------------------------------------

FreqViewSpectrogramUpdateThread::FreqViewSpectrogramUpdateThread(Owner* owner, FreqViewModelSpectrogram* model)
    : owner(owner), ownedTarget(model ? makeSpectrogramUpdateTarget(*model) : nullptr), target(ownedTarget.get())
{
}

FreqViewSpectrogramUpdateThread::FreqViewSpectrogramUpdateThread(Owner* owner, SpectrogramUpdateTarget* target)
    : owner(owner), target(target)
{
}

FreqViewSpectrogramUpdateThread::~FreqViewSpectrogramUpdateThread()
{
    stopWorker();
}

void FreqViewSpectrogramUpdateThread::stopWorker()
{
    stop();
}

void FreqViewSpectrogramUpdateThread::requestUpdate(const FreqViewModelInput& timeRangeModel)
{
    if (synchronous) {
        FreqViewModelInput state = [&] {
            QMutexLocker lock(&mutex);
            request = timeRangeModel;
            // A plain copy: merging into a fresh state would always ask for
            // everything.
            FreqViewModelInput copy(request);
            request.clearPendingChanges();
            return copy;
        }();
        // Outside our mutex: computeNow takes the analyser's.
        computeNow(state);
        return;
    }
    postRequest([&] { request = timeRangeModel; });
}

bool FreqViewSpectrogramUpdateThread::computeNow(FreqViewModelInput& state)
{
    if (!target) {
        state.clearPendingChanges();
        return false;
    }
    // The lock covers update alone; publish and the owner's call run after it is released.
    if (QMutex* analyzerMutex = target->getAnalyzerMutex()) {
        QMutexLocker lock(analyzerMutex);
        target->update(state);
    } else {
        target->update(state);
    }
    state.clearPendingChanges();
    const bool leftOver = target->publish();
    // The owner is told even when the batch was left over, but not when there is no target.
    notifyOwner(state.getVisibleFrames());
    return leftOver;
}

bool FreqViewSpectrogramUpdateThread::stop(bool wait)
{
    return wait ? stopAndWait() : requestStop();
}

void FreqViewSpectrogramUpdateThread::notifyOwner(const FrameRange& frames)
{
    if (owner)
        owner->onSpectrogramColumnsReady(frames);
}

void FreqViewSpectrogramUpdateThread::run()
{
    FreqViewModelInput state;
    // Counts pauses in a row, those for pending requests included. If every batch is left over,
    // passes 1 to 101 each pause and raise this to 101; pass 102 then drops its leftover and
    // sleeps until a request, which resets the count.
    int retries = 0;
    while (takeRequest([&] {
        state = request;
        request.clearPendingChanges();
    })) {
        bool leftOver = computeNow(state);
        // A view that never takes its batch must not keep us spinning.
        if (leftOver && retries >= maxRetrySleeps)
            leftOver = false;
        // A request that came in during the pass waits a millisecond too:
        // a burst of them folds into one more pass.
        if (awaitRequest(leftOver, true))
            ++retries;
        else
            retries = 0;
    }
    leaveWorker();
}

// --- EggHistoryUpdateThread --------------------------------------------------------

EggHistoryUpdateThread::~EggHistoryUpdateThread()
{
    // Before this part is gone: a pass must not reach the base's notifyOwner.
    stopWorker();
}

void EggHistoryUpdateThread::notifyOwner(const FrameRange& frames)
{
    if (owner)
        owner->onEggHistoryReady(frames);
}

// --- FreqViewSpectrumUpdateThread --------------------------------------------------

FreqViewSpectrumUpdateThread::FreqViewSpectrumUpdateThread(Owner* owner, SpectrumModel* model)
    : owner(owner), ownedTarget(model ? makeSpectrumUpdateTarget(*model) : nullptr), target(ownedTarget.get())
{
}

FreqViewSpectrumUpdateThread::FreqViewSpectrumUpdateThread(Owner* owner, SpectrumUpdateTarget* target)
    : owner(owner), target(target)
{
}

FreqViewSpectrumUpdateThread::~FreqViewSpectrumUpdateThread()
{
    // Waits for the worker, which may still be using the target that is destroyed next.
    stop();
}

void FreqViewSpectrumUpdateThread::requestSpectrum(int32_t newFrame, int32_t newTotalFrames, bool newAveraged)
{
    // The three values change under one lock, so a pass cannot mix the frame of one request with
    // the total of another.
    postRequest([&] {
        frame = newFrame;
        totalFrames = newTotalFrames;
        averaged = newAveraged ? 1 : 0;
    });
}

bool FreqViewSpectrumUpdateThread::stop(bool wait)
{
    const bool stopped = wait ? stopAndWait() : requestStop();
    // Taken anew because both stop calls have released it. Without wait a pass may still be
    // running, but it works on its own copies, and takeRequest refuses a stopping worker before it
    // could read the -1.
    QMutexLocker lock(&mutex);
    frame = -1;
    return stopped;
}

int32_t FreqViewSpectrumUpdateThread::getRequestedFrame() const
{
    QMutexLocker lock(&mutex);
    return frame;
}

void FreqViewSpectrumUpdateThread::run()
{
    int32_t passFrame = 0;
    int32_t passTotal = 0;
    bool passAveraged = false;
    // Copied under the mutex: the GUI thread writes them at any time.
    while (takeRequest([&] {
        passFrame = frame;
        passTotal = totalFrames;
        passAveraged = averaged != 0;
    })) {
        // Without a pane there is nothing to show; the next request starts
        // the thread again.
        if (!target || target->getPixelExtent() <= 0)
            break;
        target->computeSpectrum(passFrame, passTotal, passAveraged);
        target->publish();
        if (owner)
            owner->onSpectrumReady();
        // No timed pause here: a request already in starts the next pass at once.
        awaitRequest(false, false);
    }
    // Reached by the break above as well as by a stop; without it active would stay set and later
    // requests would wake a thread that has ended.
    leaveWorker();
}
