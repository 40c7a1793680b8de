#pragma once
#include <atomic>
#include "Devices/FadeController.h"
#include "Tones/PlaybackToneHighlighter.h"
#include "Devices/Recorders.h"
#include "Platform/Timer.h"
#include "Util/FrameRange.h"
#include <QMutex>
#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

class AppEngineImplementation;
class FileSession;

// Least-squares line of play frames against transport-clock seconds; the
// playback tick uses it to place the cursor between the player's buffers.
class PlaybackFrameEstimator
{
public:
    void clear() { *this = PlaybackFrameEstimator(); }
    void addPoint(double x, double y);
    int32_t getCount() const { return count; }
    double getIntercept() const { return intercept; }
    double getSlope() const { return slope; }

private:
    int32_t count = 0;
    double sumY = 0.0;
    double sumX = 0.0;
    double sumXX = 0.0;
    double sumYY = 0.0;
    double sumXY = 0.0;
    double intercept = 0.0;
    double slope = 0.0;
};

// One state of the engine: waiting, recording or playing a file. The engine
// forwards the user's requests to the current state, which decides what
// they mean now. GUI thread, except onAudioInput of the recorder clients.
class AppEngineState
{
public:
    enum Type { WaitingType = 0, RecordingType = 1, PlaybackFileType = 2 };

    explicit AppEngineState(AppEngineImplementation& engine) : engine(engine) {}
    virtual ~AppEngineState() = default;
    AppEngineState(const AppEngineState&) = delete;
    AppEngineState& operator=(const AppEngineState&) = delete;

    virtual int getType() const = 0;
    // False when the state cannot be entered now.
    virtual bool enter() = 0;
    virtual void leave() {}
    // A view update unless the engine is busy.
    virtual void requestViewUpdate();
    virtual void goToStart() {}
    virtual void goToEnd();
    virtual void togglePlayback(bool) {}
    virtual void toggleRecording() {}
    virtual void stopSelectedFrequencies() {}
    virtual bool isRecordingToneGenerator() const { return false; }
    virtual void stopMonitoring() {}
    virtual void stopPlayback() {}
    virtual bool isIdle() const { return false; }
    virtual bool allowsCursorMove() const { return true; }
    virtual void onCursorMoved(int32_t frame, bool syncReticule)
    {
        (void)frame;
        (void)syncReticule;
    }
    virtual void onSelectionChanged(bool activateAnalysis);
    virtual void setCursorPosition(int32_t frame, bool flag)
    {
        (void)frame;
        (void)flag;
    }
    virtual void onPlayerThreadEnded(int32_t exitCode) { (void)exitCode; }
    virtual void stopRecording() {}
    virtual void restart() {}
    virtual bool notifyViewClick(int32_t flags, int32_t x, int32_t y)
    {
        (void)flags;
        (void)x;
        (void)y;
        return true;
    }
    virtual void finishRecording() {}
    // Devices changed: rescanned by the stop sequence once the state ends.
    virtual void onDevicesChanged();
    virtual void startLevelMeter() {}
    virtual void updatePlaybackVolume() {}
    // The tick of continuous rendering; nothing by default.
    virtual bool tick() { return false; }
    virtual void restartTimer() {}

    // The state of the type, or null for a type that has no state.
    static std::unique_ptr<AppEngineState> create(int type, AppEngineImplementation& engine);

protected:
    AppEngineImplementation& engine;
};

namespace AppEngineStates
{
// Idle, with input monitoring for the level meter; ticked by the engine's
// timer while view animations run.
class Waiting : public AppEngineState, public RecorderClient, public Tickable
{
public:
    using AppEngineState::AppEngineState;

    // A play request this soon after playback stopped is taken for the
    // second click of the stop and ignored.
    static constexpr int64_t replayGuardMs = 80;

    int getType() const override { return WaitingType; }
    bool enter() override;
    void leave() override;
    bool isIdle() const override { return true; }
    void goToStart() override;
    void setCursorPosition(int32_t frame, bool flag) override;
    void onSelectionChanged(bool activateAnalysis) override;
    void togglePlayback(bool) override;
    void toggleRecording() override;
    void stopSelectedFrequencies() override;
    void stopMonitoring() override;
    void onDevicesChanged() override;
    void startLevelMeter() override;
    bool tick() override;
    void restartTimer() override;

    // Recorder's thread: only hands the block's extremes to the level
    // meter; the GUI thread's level-meter tick notifies the listeners.
    void onAudioInput(const void* bytes, int32_t byteCount) override;
    SampleFormatInfo* getInputFormat() override;

private:
    std::vector<float> samples;  // recorder's thread only
    // The sample type of the format last handed to the recorder.
    std::atomic<int32_t> inputBitDepthType{0};
};

// Recording into a session; ticked by frame swaps.
class Recording : public AppEngineState, public RecorderClient, public Tickable
{
public:
    using AppEngineState::AppEngineState;

    // Frames after which a recording with a clear time restarts; 0 = never.
    static int32_t clearLimitFrames(double clearMinutes, double secondsPerFrame);

    int getType() const override { return RecordingType; }
    bool enter() override;
    void leave() override;
    void requestViewUpdate() override {}
    void togglePlayback(bool) override;
    void toggleRecording() override;
    bool isRecordingToneGenerator() const override;
    bool allowsCursorMove() const override { return false; }
    void goToStart() override;
    void goToEnd() override;
    void onSelectionChanged(bool activateAnalysis) override;
    void stopRecording() override;
    void restart() override;
    void finishRecording() override;
    bool tick() override;

    void onAudioInput(const void* bytes, int32_t byteCount) override;
    SampleFormatInfo* getInputFormat() override;

    void setDeviceToRestore(int32_t device) { deviceToRestore = device; }
    int32_t getDeviceToRestore() const { return deviceToRestore; }
    FileSession* getSession() const { return session; }
    int32_t getStartFrame() const { return startFrame; }
    int32_t getRecordedFrames() const { return recordedFrames; }
    int32_t getClearLimit() const { return clearLimit; }

    // The text the user is shown when the recording file took fewer frames
    // than a block held: the folder and the system's reason for the error
    // number.
    static QString writeFailureText(const QString& folder, int error);

private:
    // Takes what the recorder delivered and writes it to the session's file;
    // false when nothing new had come. A failed write is kept in
    // writeError; the next tick stops the recording, and nothing more is
    // written until then.
    bool appendIncoming();
    // Between buffers: the other windows' animations take a step, and the
    // cursor moves on by the time since the last buffer.
    void advanceBetweenBuffers();

    QMutex lock;
    std::vector<char> incoming;  // guarded by lock
    int64_t bufferTime = 0;      // guarded by lock
    int64_t lastBufferTime = 0;  // bufferTime at the last tick
    std::vector<char> working;
    std::vector<float> samples;
    FileSession* session = nullptr;
    int32_t startFrame = 0;
    int32_t recordedFrames = 0;
    PlaybackFrameEstimator estimator;
    int32_t clearLimit = 0;
    int32_t deviceToRestore = -1;
    // The first failed write of this recording (0: none) and the folder of
    // its file; told to the user once, when the state is left.
    int writeError = 0;
    QString writeErrorFolder;
};

// Playing a session's audio through the file player; ticked by frame swaps.
class PlaybackFile : public AppEngineState, public PlaybackControllerListener, public Tickable
{
public:
    explicit PlaybackFile(AppEngineImplementation& engine);

    int getType() const override { return PlaybackFileType; }
    bool enter() override;
    void leave() override;
    void requestViewUpdate() override {}
    void togglePlayback(bool) override;
    void toggleRecording() override;
    void stopPlayback() override;
    void goToStart() override;
    void setCursorPosition(int32_t frame, bool flag) override;
    void onCursorMoved(int32_t frame, bool syncReticule) override;
    void onSelectionChanged(bool activateAnalysis) override;
    void onPlayerThreadEnded(int32_t exitCode) override;
    void restart() override;
    void updatePlaybackVolume() override;
    bool tick() override;

    // PlaybackControllerListener (file player's thread, under its mutex).
    // These only leave news for the GUI thread's next tick.
    void onStopFadeStarted() override { resetEstimatorPending.store(1); }
    void onFadeOutFinished() override;
    void onPositionReset() override;
    void playerThreadEnded(int32_t exitCode) override;
    bool onSourceSwitch(const PlaybackFormat* format) override;

    FadeController& getFadeController() { return fadeController; }
    FileSession* getSession() const { return session; }
    void setLoop(bool loop);
    // The selection changed while playing: looping and the range's end
    // follow it.
    void setSelection(const FrameRange& range);
    bool isStopping() const { return stopping; }
    int32_t getStopFrame() const { return stopFrame; }

private:
    // Moves the wave cursor to the estimated play position f (from the
    // clock reading t and the controller's position p); false, with f the
    // cursor, when it is less than a column on and nothing needs drawing.
    bool moveCursorToPlayPosition(double t, int32_t p, int32_t& f);
    // GUI thread: applies what the player's callback left (a position
    // reset, a fade's start or end) to the estimator, the clock and the
    // flags, which only the GUI thread touches.
    void takeCallbackNews();
    // The fade controller set up for the session's file.
    void configure(bool withPosition);
    // The fade tail left after a stop plays out of this buffer.
    class TailSource : public PlayerSource
    {
    public:
        bool render(float* buffer, int samples) override;
        PlaybackFormat* getFormat() override { return &format; }
        std::vector<float> tail;
        size_t offset = 0;
        PlaybackFormat format;
    };

    FadeController fadeController;
    TailSource fadeBuffer;
    bool forceUpdate = false;
    bool resetEstimator = false;
    bool syncReticule = false;
    // Left by the callback, taken by takeCallbackNews.
    std::atomic<bool> positionResetPending{false};
    std::atomic<bool> syncReticulePending{false};
    std::atomic<int> resetEstimatorPending{-1};   // -1 nothing new, else the value last asked for
    int32_t stopFrame = 0;
    FrameRange playbackRange;
    FileSession* session = nullptr;
    bool stopping = false;
    bool active = true;
    PlaybackFrameEstimator estimator;
    // Sounds the slider under the playback position while the session's
    // slider set asks for it; gone (and silent) outside playback.
    std::unique_ptr<PlaybackToneHighlighter> toneHighlighter;
};
}
