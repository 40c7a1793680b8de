#pragma once
#include "Audio/AudioFormat.h"
#include "Devices/JackClientWatch.h"
#include "Devices/PortAudioPlayer.h"
#include <QMutex>
#include <QString>
#include <portaudio.h>
#include <atomic>
#include <cstdint>
#include <vector>

class DeviceOptionsManager;
namespace Options {
class QuillonOptions;
}

// Helpers on the recording format record (all pure).
// Bytes of one recorded frame: (bit-depth type 1..3: 4, else 2) x (channel
// format non-zero: 2, else 1).
int32_t recordedBytesPerFrame(const SampleFormatInfo& format);
// 2 when the channel format is non-zero, else 1.
int32_t recordedChannelCount(const SampleFormatInfo& format);
// PortAudio format to record in: types 1 and 3 -> paFloat32 (24-bit
// recordings are captured as floats), 2 -> paInt32, else paInt16.
unsigned long inputSampleFormat(const SampleFormatInfo& format);
// Bytes per sample {2, 3, 4, 4} by bit-depth type x channels x rate.
int64_t formatBytesPerSecond(const SampleFormatInfo& format);
// 0 -> 0, 1 -> 1, 2 <-> 3, 4 <-> 5 (other values unchanged).
int32_t mirroredChannelFormat(int32_t format);

// Receives recorded buffers: the engine state that is current.
class RecorderClient
{
public:
    virtual ~RecorderClient() = default;
    // One recorded buffer, on the recorder's thread.
    virtual void onAudioInput(const void* bytes, int32_t byteCount) = 0;
    // The format to record in.
    virtual SampleFormatInfo* getInputFormat() = 0;
};

// An audio input.
class RecorderBase
{
public:
    virtual ~RecorderBase() = default;
    // Adapts rate, channel format and bit-depth type to what the input takes;
    // false when no usable format was found.
    virtual bool probeFormat(int32_t& rate, int32_t& channelFormat, int32_t& bitDepthType)
    {
        (void)rate;
        (void)channelFormat;
        (void)bitDepthType;
        return true;
    }
    virtual bool isFormatSupported(int32_t rate, int32_t channelFormat, int32_t bitDepthType)
    {
        (void)rate;
        (void)channelFormat;
        (void)bitDepthType;
        return false;
    }
    virtual bool start() = 0;
    virtual void stop(bool unused = false) = 0;
    virtual void setClient(RecorderClient* client) = 0;
    virtual void setQuiet(bool quiet) { (void)quiet; }
    // The message that no recording device exists may be shown again (the
    // device lists were rebuilt).
    virtual void allowNoDeviceMessage() {}
};

// Records from the chosen input device through a PortAudio input stream.
class PortAudioRecorder : public RecorderBase
{
public:
    explicit PortAudioRecorder(DeviceOptionsManager& deviceOptions);
    ~PortAudioRecorder() override;
    PortAudioRecorder(const PortAudioRecorder&) = delete;
    PortAudioRecorder& operator=(const PortAudioRecorder&) = delete;

    // Tries the format and mends it: a rejected channel count swaps mono and
    // stereo, a rejected rate (or device) takes the device's default rate.
    // Each of the two mends is tried at most once.
    bool probeFormat(int32_t& rate, int32_t& channelFormat, int32_t& bitDepthType) override;
    bool isFormatSupported(int32_t rate, int32_t channelFormat, int32_t bitDepthType) override;
    bool start() override;
    void stop(bool unused = false) override;
    // Also allows the no-recording-device message again: a state that takes
    // the recorder is a new attempt.
    void setClient(RecorderClient* client) override;
    void setQuiet(bool on) override { quiet = on; }
    void allowNoDeviceMessage() override;

    bool isOpen() const;

protected:
    // Opens and closes a blocking input stream in the format: PortAudio's
    // error code, 0 on success, -1 without an input device.
    virtual int testOpen(int32_t rate, int32_t channelFormat, int32_t bitDepthType);
    // The input device's default sample rate (0 when unknown).
    virtual double defaultSampleRate();
    // PortAudio's name of the input device, "invalid device" without one.
    virtual QString paDeviceName();

private:
    static int streamCallback(const void* input, void* output, unsigned long frames,
                              const PaStreamCallbackTimeInfo* timeInfo, PaStreamCallbackFlags statusFlags,
                              void* userData);

    DeviceOptionsManager& deviceOptions;
    mutable QMutex mutex;
    PaStream* stream = nullptr;  // guarded by mutex
    std::atomic<RecorderClient*> client{nullptr};  // read by the stream callback
    bool quiet = false;
    bool noDeviceMessageShown = false;
    int32_t bytesPerFrame = 0;
    // Every start after a stop opens a new stream, and on JACK that means
    // new ports: what other clients had connected to the ports of the last
    // stream on the same device is connected to the new ones before they
    // run, so that a take does not begin without its input. All guarded by
    // mutex.
    JackClientWatch::StreamPorts streamPorts;
    int streamDevice = -1;
    std::vector<std::vector<std::string>> lastConnections;
    int lastConnectionsDevice = -1;
};

// Records what a player of the tone generator plays, by listening to it.
class ToneGeneratorRecorder : public RecorderBase, public PlayerListener
{
public:
    ToneGeneratorRecorder(DeviceOptionsManager& deviceOptions, Options::QuillonOptions& options);
    ~ToneGeneratorRecorder() override;

    // Only the tone generator's rate is supported.
    bool probeFormat(int32_t& rate, int32_t& channelFormat, int32_t& bitDepthType) override;
    bool isFormatSupported(int32_t rate, int32_t channelFormat, int32_t bitDepthType) override;
    bool start() override;
    // After it returns, no more buffers reach the client.
    void stop(bool unused = false) override;
    void setClient(RecorderClient* client) override;
    void setQuiet(bool on) override;

    void setObservedPlayer(PlayerBase* player) override;
    // Hands the buffer to the client as floats (4 bytes each), mixed down
    // to mono ((L + R) x 0.5) or duplicated to stereo as the recording needs.
    void onBufferRendered(PlayerBase* player, float* buffer, int samples, int frames) override;

    bool isRunning() const;

private:
    DeviceOptionsManager& deviceOptions;
    mutable QMutex mutex;
    bool running = false;
    RecorderClient* client = nullptr;
    bool quiet = false;
    int32_t bytesPerFrame = 0;
    int32_t channels = 1;
    std::vector<float> work;
    PlayerBase* observedPlayer = nullptr;
};

// Installs the recorder factory's makers of the two recorders above.
void installRecorderMakers();
