#pragma once
#include "Audio/AudioFormat.h"
#include "Analysis/FadeRampTable.h"
#include "Devices/PortAudioPlayer.h"
#include "Util/FrameRange.h"
#include <cstdint>
#include <vector>

class PlaybackDataSource;

// What the fade controller tells the playback state. Called on the file
// player's callback thread (under the player's mutex), except where the
// caller of a controller operation runs it itself.
class PlaybackControllerListener
{
public:
    virtual ~PlaybackControllerListener() = default;
    // A stop's fade-out has begun.
    virtual void onStopFadeStarted() = 0;
    // A fade-out has reached silence (and the position has jumped).
    virtual void onFadeOutFinished() = 0;
    // The reported position went backwards (a loop or a seek back).
    virtual void onPositionReset() = 0;
    virtual void playerThreadEnded(int32_t exitCode) = 0;
    // The next job belongs to another session: true when its audio cannot
    // go on in the running stream (the controller then stops).
    virtual bool onSourceSwitch(const PlaybackFormat* format) = 0;
};

// Session playback: reads the session's audio, keeps the play position,
// plays the range or the whole file once or in a loop, and shapes every
// start, stop, jump and loop with a fade-out to silence and a fade-in, each
// one fade length long. Every operation, and pull, runs under the file
// player's mutex.
class FadeController : public PlayerSource
{
public:
    // The piece of an output buffer that the jobs are filling.
    struct PullContext
    {
        float* buffer = nullptr;
        int32_t offset = 0;      // samples into buffer
        int32_t framesLeft = 0;
        bool moreData = true;
        // The buffer's frame width for the whole pull: a switch to another
        // session's source may change the controller's own count midway.
        int32_t channels = 1;
    };

    struct FadeJob
    {
        class FadeJobType;

        int32_t sessionId = -1;   // -1 = any session
        int32_t jumpTarget = -1;  // -1 = none
        int32_t framesLeft = 0;
        int32_t progress = 0;     // frames into the ramp
        bool begun = false;
        const FadeJobType* type = nullptr;
    };

    FadeController();
    ~FadeController() override;
    FadeController(const FadeController&) = delete;
    FadeController& operator=(const FadeController&) = delete;

    // --- configuration
    void configureFormat(const PlaybackFormat& format, int32_t latency, int32_t framesPerBuffer);
    // Also forgets the range (and its fade zone) and moves the file's fade
    // zone to the new length.
    void setFadeLength(int32_t frames, bool linear);
    void setLength(int32_t frames);
    void setRange(const FrameRange& range);
    void setLoop(bool loop);
    void seek(int32_t frame, int32_t sessionId);
    void start(bool fromZero);
    // Fades out and stops; the frames until silence.
    int32_t stopWithFadeOut();
    void resume() { playing = true; }
    int32_t getPosition() const { return position; }

    void setSource(PlaybackDataSource* newSource) { source = newSource; }
    void setListener(PlaybackControllerListener* newListener) { listener = newListener; }
    void setSessionId(int32_t id) { sessionId = id; }
    void setGain(float newGain) { gain = newGain; }
    PlaybackDataSource* getSource() const { return source; }
    int32_t getSessionId() const { return sessionId; }
    float getGain() const { return gain; }

    bool isPlaying() const { return playing; }
    bool isSilent() const { return silent; }
    bool isTracking() const { return tracking; }
    bool getLoop() const { return loop; }
    int32_t getRenderPosition() const { return renderPosition; }
    int32_t getFadeLength() const { return fadeLength; }
    const FrameRange& getRange() const { return range; }
    const FrameRange& getRangeFadeZone() const { return rangeFadeZone; }
    const FrameRange& getFileFadeZone() const { return fileFadeZone; }
    const FadeRampTable& getRampTable() const { return rampTable; }
    int32_t getChannels() const { return channels; }
    // The job queue, front first.
    int32_t getJobCount() const { return jobs.size(); }
    const FadeJob& getJob(int32_t index) const { return jobs.at(index); }

    // --- PlayerSource
    bool render(float* buffer, int32_t samples) override;
    bool pull(float* buffer, int32_t samples, int32_t frames) override;
    void onStreamFinished(int32_t code) override;
    PlaybackFormat* getFormat() override { return &format; }
    int32_t getLatency() override { return latency; }
    int32_t getFramesPerBuffer() override { return framesPerBuffer; }

private:
    // Jobs in a ring that only allocates when it is full, so that the
    // callback path does not allocate in steady playback.
    class JobQueue
    {
    public:
        JobQueue();
        int32_t size() const { return count; }
        bool empty() const { return count == 0; }
        FadeJob& at(int32_t i) { return ring[static_cast<size_t>((head + i) & mask)]; }
        const FadeJob& at(int32_t i) const { return ring[static_cast<size_t>((head + i) & mask)]; }
        FadeJob& front() { return at(0); }
        FadeJob& back() { return at(count - 1); }
        void push(const FadeJob& job);
        void popFront();
        void truncate(int32_t newCount) { count = newCount < count ? newCount : count; }
        void clear() { head = count = 0; }

    private:
        std::vector<FadeJob> ring;
        int32_t head = 0;
        int32_t count = 0;
        int32_t mask = 0;
    };

    void runJobs(PullContext& context);
    void renderFromSource(float* out, int32_t frames, bool& moreData);
    void applyRamp(float* buffer, int32_t frames, int32_t progress) const;
    bool checkBoundary(const FrameRange& window, const FrameRange& zone, int32_t jumpTarget);
    void queueFadeOut(const FadeJob::FadeJobType& type, int32_t jumpTarget);
    void queueFadeIn(int32_t jumpTarget, int32_t jobSessionId);
    // Drops the jobs from the first that has not begun to the end.
    void removeJobsNotBegun();

    bool playing = false;
    bool loop = false;
    int32_t fadeLength = 0;
    FrameRange range;
    FrameRange fileRange;
    FrameRange rangeFadeZone;
    FrameRange fileFadeZone;
    FadeRampTable rampTable;
    JobQueue jobs;
    PlaybackDataSource* source = nullptr;
    PlaybackControllerListener* listener = nullptr;
    int32_t sessionId = -1;
    int32_t position = 0;
    int32_t renderPosition = 0;
    bool tracking = true;
    bool silent = true;
    PlaybackFormat format;
    int32_t latency = 0;
    int32_t framesPerBuffer = 0;
    int32_t channels = 1;
    float gain = 1.0f;
    // Within one pull: the end of the output, and the frames a source read
    // delivered beyond the piece that asked (aheadFrames of them, for the
    // source frames from aheadPosition, placed at aheadOut).
    float* pieceEnd = nullptr;
    float* aheadOut = nullptr;
    int32_t aheadPosition = 0;
    int32_t aheadFrames = 0;
    bool aheadMore = true;
};

// The behaviour of one kind of fade job: one shared immutable object per
// kind, made on first use.
class FadeController::FadeJob::FadeJobType
{
public:
    virtual ~FadeJobType() = default;
    // Runs once, before the job renders its first frames.
    virtual void begin(FadeJob& job, FadeController& controller) const = 0;
    // Shapes frames just rendered, progress frames into the ramp.
    virtual void apply(const FadeController& controller, float* buffer, int32_t frames, int32_t progress) const = 0;
    // After frames were rendered; true when the job is done.
    virtual bool advance(FadeJob& job, FadeController& controller, PullContext& context, int32_t frames) const = 0;
    virtual int32_t type() const = 0;
    virtual bool isFadeOut() const = 0;

protected:
    static bool plainAdvance(FadeJob& job, FadeController& controller, int32_t frames);
    static void fadeInBegin(FadeJob& job, FadeController& controller);
    static void rampApply(const FadeController& controller, float* buffer, int32_t frames, int32_t progress);
    static bool fadeOutEnd(FadeJob& job, FadeController& controller, int32_t frames);
    static void thenStop(FadeController& controller);
    static void stopFadeBegin(FadeController& controller);
};

namespace FadeJobTypes
{

using FadeJobType = FadeController::FadeJob::FadeJobType;

// Plays frames unchanged up to a fade zone.
class NoFading : public FadeJobType
{
public:
    static const NoFading& instance();
    void begin(FadeController::FadeJob&, FadeController&) const override {}
    void apply(const FadeController&, float*, int32_t, int32_t) const override {}
    bool advance(FadeController::FadeJob& job, FadeController& controller, FadeController::PullContext& context,
                 int32_t frames) const override;
    int32_t type() const override { return 0; }
    bool isFadeOut() const override { return false; }
};

class FadeIn : public FadeJobType
{
public:
    static const FadeIn& instance();
    void begin(FadeController::FadeJob& job, FadeController& controller) const override;
    void apply(const FadeController& controller, float* buffer, int32_t frames, int32_t progress) const override;
    bool advance(FadeController::FadeJob& job, FadeController& controller, FadeController::PullContext& context,
                 int32_t frames) const override;
    int32_t type() const override { return 1; }
    bool isFadeOut() const override { return false; }
};

class FadeOut : public FadeJobType
{
public:
    static const FadeOut& instance();
    void begin(FadeController::FadeJob&, FadeController&) const override {}
    void apply(const FadeController& controller, float* buffer, int32_t frames, int32_t progress) const override;
    bool advance(FadeController::FadeJob& job, FadeController& controller, FadeController::PullContext& context,
                 int32_t frames) const override;
    int32_t type() const override { return 2; }
    bool isFadeOut() const override { return true; }
};

class FadeOutAndStop : public FadeOut
{
public:
    static const FadeOutAndStop& instance();
    bool advance(FadeController::FadeJob& job, FadeController& controller, FadeController::PullContext& context,
                 int32_t frames) const override;
    int32_t type() const override { return 3; }
};

class StopPlaybackAndFadeOut : public FadeOutAndStop
{
public:
    static const StopPlaybackAndFadeOut& instance();
    void begin(FadeController::FadeJob& job, FadeController& controller) const override;
    int32_t type() const override { return 4; }
};

}  // namespace FadeJobTypes

// Holds a rendered fade-out tail: it replaces the source of a stream that
// already runs, so that the tail keeps sounding after playback has ended,
// and ends the stream once the tail is used up.
class PlaybackFadeTailBuffer : public PlayerSource
{
public:
    explicit PlaybackFadeTailBuffer(PlaybackControllerListener* owner = nullptr) : owner(owner) {}

    void setOwner(PlaybackControllerListener* newOwner) { owner = newOwner; }
    // Room for samples floats, into which the caller renders the tail.
    float* prepare(int32_t samples);
    int32_t getRemaining() const { return remaining; }

    bool render(float*, int32_t) override { return false; }
    bool pull(float* buffer, int32_t samples, int32_t frames) override;
    void onStreamFinished(int32_t code) override;
    PlaybackFormat* getFormat() override { return nullptr; }
    int32_t getLatency() override { return 0; }
    int32_t getFramesPerBuffer() override { return 0; }

private:
    PlaybackControllerListener* owner = nullptr;
    std::vector<float> buffer;
    int32_t readPosition = 0;
    int32_t remaining = 0;
};
