#pragma once
#include "Audio/AudioFormat.h"
#include <portaudio.h>
#include <atomic>
#include <cstdint>

class DeviceOptionsManager;
class PlayerBase;
class QMutex;

// PortAudio's sample format for a playback format: 24 bits -> paInt24,
// 32 bits -> paFloat32 (float) or paInt32, anything else -> paInt16.
unsigned long playbackSampleFormat(const PlaybackFormat& format);

// Anything that renders interleaved 32-bit float frames for a player. The
// player calls pull on PortAudio's callback thread while it holds its owner's
// mutex.
class PlayerSource
{
public:
    virtual ~PlayerSource() = default;
    // Fills samples floats (frames * channels, interleaved); false when no
    // more data follows.
    virtual bool render(float* buffer, int samples) = 0;
    // What the player calls; forwards to render unless a source needs the
    // frame count as well.
    virtual bool pull(float* buffer, int samples, int frames)
    {
        (void)frames;
        return render(buffer, samples);
    }
    // The player's stream has ended; code is the player's finish code. It
    // may come on PortAudio's thread or on the thread that stopped the
    // stream.
    virtual void onStreamFinished(int code) { (void)code; }
    // The format of the rendered data; null = cannot play.
    virtual PlaybackFormat* getFormat() = 0;
    // Suggested output latency in milliseconds.
    virtual int getLatency() { return 0; }
    // Frames per callback; 0 lets PortAudio choose.
    virtual int getFramesPerBuffer() { return 0; }
    // How long the source will still play, in milliseconds, or -1 when it
    // cannot tell (tones play until they are stopped). Bounds
    // PlayerBase::waitUntilFinished. Asked in the GUI thread under the
    // owner's mutex.
    virtual int64_t getRemainingMilliseconds() { return -1; }
};

// Sees every buffer a player renders (after its pull), on the player's
// callback thread while the player holds its owner's mutex.
class PlayerListener
{
public:
    virtual ~PlayerListener() = default;
    // The player whose buffers are of interest.
    virtual void setObservedPlayer(PlayerBase* player) = 0;
    virtual void onBufferRendered(PlayerBase* player, float* buffer, int samples, int frames) = 0;
};

// An audio output stream as its owner drives it.
class PlayerBase
{
public:
    virtual ~PlayerBase() = default;
    // The source pulled by the stream callback; set while holding the
    // owner's mutex or while the stream is stopped.
    virtual void setSource(PlayerSource* source) = 0;
    // Optional observer of rendered buffers.
    virtual void setListener(PlayerListener* listener) = 0;
    // Opens the stream when needed and starts it; true when it runs.
    virtual bool start() = 0;
    // Stops (or aborts) and closes the stream.
    virtual void stop(bool abort = false) = 0;
    // Whether the stream is running; lock takes the owner's mutex for the
    // question.
    virtual bool isActive(bool lock = true) = 0;
    // Whether the last pull asked for more.
    virtual bool hasMoreData() const = 0;
    virtual void setHasMoreData(bool more) = 0;
    // Blocks until the stream has ended.
    virtual void waitUntilFinished() = 0;
    // The finish code handed to the source when the stream ends: 2 keeps
    // the source from being told, 1 asks the playback to restart with a new
    // format. The next start sets it back to 0.
    virtual void setFlags(int code) { flags.store(code); }
    int getFlags() const { return flags.load(); }

    // The owner is about to stop the stream itself: its end is not reported
    // to the source.
    void markStopping() { setFlags(2); }
    void abortStream() { stop(true); }

protected:
    std::atomic<int> flags{0};
};

// A player on one PortAudio output stream.
//
// A stream that ends by itself (the source asked for no more data) is only
// marked as ended on PortAudio's thread; it is closed by the owner's thread
// at the next start, stop, isActive or destruction. Closing a stream from
// PortAudio's own thread, or forgetting it unclosed, is not safe.
class PortAudioPlayer : public PlayerBase
{
public:
    // kind: the owner's label of the player's role (0 session playback,
    // 1 tones, 2 test signal, 3 MIDI synthesizer, 4 test sound file,
    // 5 formant synthesis); kept, not acted on. The owner keeps deviceOptions
    // and lock alive as long as the player. useSignalDevice chooses the
    // signal output device of the device options instead of the output.
    PortAudioPlayer(DeviceOptionsManager& deviceOptions, QMutex& lock, int kind, bool useSignalDevice);
    ~PortAudioPlayer() override;
    PortAudioPlayer(const PortAudioPlayer&) = delete;
    PortAudioPlayer& operator=(const PortAudioPlayer&) = delete;

    void setSource(PlayerSource* source) override;
    void setListener(PlayerListener* listener) override;
    bool start() override;
    void stop(bool abort = false) override;
    bool isActive(bool lock = true) override;
    bool hasMoreData() const override { return moreData.load(); }
    void setHasMoreData(bool more) override { moreData.store(more); }
    // Sleeps 250 ms, then 100 ms at a time while the stream runs; gives up
    // (with a warning in the log) once the source's remaining time plus 2 s
    // has passed, or when the stream has rendered nothing for 2 s.
    void waitUntilFinished() override;

    int getKind() const { return kind; }
    // Channel count of the open stream.
    int getChannels() const { return channels; }
    // Whether a stream is open (also one that has ended but is not closed yet).
    bool hasStream() const;
    // Callbacks rendered so far, over all of the player's streams.
    int64_t getRenderedBufferCount() const { return renderedBuffers.load(); }

private:
    static int streamCallback(const void* input, void* output, unsigned long frames,
                              const PaStreamCallbackTimeInfo* timeInfo, PaStreamCallbackFlags statusFlags,
                              void* userData);
    static void finishedCallback(void* userData);
    int renderBuffer(float* output, unsigned long frames);
    void onFinished();
    // Closes a stream that has ended by itself; the owner's thread only.
    void closeEndedStream();
    void closeStream(PaStream* handle, bool abort);

    DeviceOptionsManager& deviceOptions;
    QMutex& lock;
    const int kind;
    const bool useSignalDevice;
    PaStream* stream = nullptr;               // guarded by lock
    std::atomic<bool> ended{false};           // set on PortAudio's thread when the stream ended
    std::atomic<PlayerSource*> source{nullptr};
    PlayerListener* listener = nullptr;       // guarded by lock
    int channels = 0;
    std::atomic<bool> moreData{true};
    std::atomic<int64_t> renderedBuffers{0};  // callbacks so far, for the stall check of waitUntilFinished
};
