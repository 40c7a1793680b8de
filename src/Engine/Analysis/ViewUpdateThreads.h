#pragma once
#include "Platform/GuiThread.h"
#include "Analysis/FreqViewModelInput.h"
#include "Util/FrameRange.h"
#include <QMutex>
#include <QMutexLocker>
#include <QThread>
#include <QWaitCondition>
#include <cstdint>
#include <memory>

class FreqViewModelSpectrogram;
class SpectrumModel;

// What a spectrogram-type update thread computes: one pass of a column model
// (the session's spectrogram, or the EGG history) and the hand-over of its
// batch. The thread holds the analyser's mutex around update only.
class SpectrogramUpdateTarget
{
public:
    virtual ~SpectrogramUpdateTarget() = default;
    // The mutex of the analyser the pass uses; null when there is none.
    virtual QMutex* getAnalyzerMutex() = 0;
    // One pass over the columns state asks for; the model's dirty state is
    // consumed by it.
    virtual void update(const FreqViewModelInput& state) = 0;
    // Hands the finished batch to the view; true when it could not be handed
    // over because the view has not taken the previous one yet.
    virtual bool publish() = 0;
};

// What the spectrum update thread computes.
class SpectrumUpdateTarget
{
public:
    virtual ~SpectrumUpdateTarget() = default;
    // The width of the spectrum pane in pixels; nothing is computed while it
    // is 0 or less.
    virtual int32_t getPixelExtent() = 0;
    // Locks the analyser itself.
    virtual void computeSpectrum(int32_t frame, int32_t totalFrames, bool averaged) = 0;
    virtual void publish() = 0;
    // Takes the newest result out of the hand-over (when no view does).
    virtual void takeFront() = 0;
};

// The adapters over the session's models.
std::unique_ptr<SpectrogramUpdateTarget> makeSpectrogramUpdateTarget(FreqViewModelSpectrogram& model);
std::unique_ptr<SpectrumUpdateTarget> makeSpectrumUpdateTarget(SpectrumModel& model);

// The request hand-over of the view update threads. The GUI thread stores
// its newest request and wakes the worker, or starts it when none runs; the
// worker takes the request, computes, and waits for the next one. "active"
// is set when the worker is started and cleared by the worker (under the
// mutex) as it leaves run, so a request never goes to a worker on its way
// out: it starts a new one once the old one is gone.
class ViewUpdateWorker : public QThread
{
protected:
    ViewUpdateWorker() = default;

    // GUI thread: store() writes the request, under the mutex.
    template <typename Store>
    void postRequest(Store&& store)
    {
        LUMO_ASSERT_GUI_THREAD();
        bool startWorker = false;
        {
            QMutexLocker lock(&mutex);
            store();
            if (active && !stopRequested) {
                pending = 1;
                condition.wakeOne();
            } else {
                startWorker = true;
            }
        }
        if (startWorker) {
            // A worker that has just left run, or one asked to stop without
            // waiting, may still be winding down: it would not take this
            // request, so a new one starts once it is gone.
            wait();
            {
                QMutexLocker lock(&mutex);
                active = true;
                stopRequested = 0;
            }
            start(QThread::NormalPriority);
        }
    }

    // Asks the worker to end and waits for it; at once when it does not run.
    // True when no worker runs afterwards.
    bool stopAndWait();
    // Asks the worker to end without waiting: it finishes its pass and
    // leaves. True when no worker was active.
    bool requestStop();

    // Worker side, at the top of each pass: false when asked to stop, else
    // take() copies the request, under the mutex.
    template <typename Take>
    bool takeRequest(Take&& take)
    {
        QMutexLocker lock(&mutex);
        if (stopRequested)
            return false;
        take();
        return true;
    }

    // Worker side, after a pass: waits for the next request or a stop. With
    // retrySoon, or pauseWhenPending and a request already in, it waits at
    // most a millisecond (letting requests in meanwhile) and returns true.
    bool awaitRequest(bool retrySoon, bool pauseWhenPending);

    // Worker side, last thing in run.
    void leaveWorker();

    mutable QMutex mutex;

private:
    QWaitCondition condition;
    uint8_t pending = 0;
    uint8_t stopRequested = 0;
    bool active = false;
};

// Computes spectrogram columns off the GUI thread. The GUI thread posts the
// newest time-range state with requestUpdate; the thread computes, hands the
// batch over and tells its owner. Requests that arrive during a pass fold
// into the next one (the merging assignment of FreqViewModelInput keeps what
// was not picked up yet), so a burst of requests costs one more pass.
//
// Lock order: the thread's own mutex is released before the analyser's is
// taken; the state is copied under the former.
class FreqViewSpectrogramUpdateThread : public ViewUpdateWorker
{
public:
    // Receives the completion calls, on the worker thread.
    class Owner
    {
    public:
        virtual ~Owner() = default;
        virtual void onSpectrogramColumnsReady(const FrameRange& frames) = 0;
        virtual void onEggHistoryReady(const FrameRange& frames) = 0;
    };

    // A batch the view has not taken is offered again every millisecond, at
    // most this many times in a row; then the thread waits for a request.
    static constexpr int maxRetrySleeps = 101;

    // The model may be null: passes then compute nothing.
    FreqViewSpectrogramUpdateThread(Owner* owner, FreqViewModelSpectrogram* model);
    // target is not owned and must outlive the thread (tests and other
    // column models).
    FreqViewSpectrogramUpdateThread(Owner* owner, SpectrogramUpdateTarget* target);
    ~FreqViewSpectrogramUpdateThread() override;
    FreqViewSpectrogramUpdateThread(const FreqViewSpectrogramUpdateThread&) = delete;
    FreqViewSpectrogramUpdateThread& operator=(const FreqViewSpectrogramUpdateThread&) = delete;

    // GUI thread. Merges the state into the pending request; computes at
    // once on the calling thread when synchronous, else wakes (or starts)
    // the worker.
    void requestUpdate(const FreqViewModelInput& timeRangeModel);
    // One pass over state (whose pending changes are cleared), hand-over and
    // notification; true when the batch was left over.
    bool computeNow(FreqViewModelInput& state);
    // Asks the worker to end; with wait, waits for it (at once when it does
    // not run) and is true when no worker runs afterwards; without, the
    // worker ends after its pass and the result says whether none was
    // active.
    bool stop(bool wait = true);

    void setSynchronous(bool on) { synchronous = on ? 1 : 0; }
    bool isSynchronous() const { return synchronous != 0; }

    // Calls the owner's spectrogram notification.
    virtual void notifyOwner(const FrameRange& frames);

protected:
    void run() override;
    // Derived destructors stop the worker before their part is gone.
    void stopWorker();

    Owner* owner;

private:
    std::unique_ptr<SpectrogramUpdateTarget> ownedTarget;
    SpectrogramUpdateTarget* target;
    int synchronous = 0;
    FreqViewModelInput request;
};

// The same for the EGG history model; notifies onEggHistoryReady.
class EggHistoryUpdateThread : public FreqViewSpectrogramUpdateThread
{
public:
    using FreqViewSpectrogramUpdateThread::FreqViewSpectrogramUpdateThread;
    ~EggHistoryUpdateThread() override;

    void notifyOwner(const FrameRange& frames) override;
};

// Computes the live or averaged spectrum off the GUI thread.
class FreqViewSpectrumUpdateThread : public ViewUpdateWorker
{
public:
    class Owner
    {
    public:
        virtual ~Owner() = default;
        // On the worker thread, after each published spectrum.
        virtual void onSpectrumReady() = 0;
    };

    FreqViewSpectrumUpdateThread(Owner* owner, SpectrumModel* model);
    // target is not owned and must outlive the thread.
    FreqViewSpectrumUpdateThread(Owner* owner, SpectrumUpdateTarget* target);
    ~FreqViewSpectrumUpdateThread() override;
    FreqViewSpectrumUpdateThread(const FreqViewSpectrumUpdateThread&) = delete;
    FreqViewSpectrumUpdateThread& operator=(const FreqViewSpectrumUpdateThread&) = delete;

    // GUI thread. The newest request wins; one during a pass gives one more
    // pass.
    void requestSpectrum(int32_t frame, int32_t totalFrames, bool averaged);
    // As for the spectrogram thread; the requested frame goes back to -1.
    bool stop(bool wait = true);

    int32_t getRequestedFrame() const;

protected:
    void run() override;

private:
    Owner* owner;
    std::unique_ptr<SpectrumUpdateTarget> ownedTarget;
    SpectrumUpdateTarget* target;
    int32_t frame = -1;
    int32_t totalFrames = 0;
    int32_t averaged = 0;
};
