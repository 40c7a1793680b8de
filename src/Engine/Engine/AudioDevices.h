#pragma once
#include <cstdint>
#include <functional>
#include <memory>

class DeviceOptionsManager;
class PlayerSource;
namespace Options {
class QuillonOptions;
}

// An audio output stream as the engine drives it.
class PlayerBase
{
public:
    virtual ~PlayerBase() = default;
    virtual void setSource(PlayerSource* source) = 0;
    virtual bool start() = 0;
    virtual void stop() = 0;
    virtual void abortStream() = 0;
    // The stream should end at its next buffer.
    virtual void markStopping() = 0;
    virtual bool isActive() const = 0;
    virtual bool hasMoreData() const = 0;
};

// The file player after shut-down: nothing plays, nothing is pending.
class NullFilePlayer : public PlayerBase
{
public:
    void setSource(PlayerSource*) override {}
    bool start() override { return false; }
    void stop() override {}
    void abortStream() override {}
    void markStopping() override {}
    bool isActive() const override { return false; }
    bool hasMoreData() const override { return false; }
};

// Receives the recorded buffers, on the recorder's own thread.
class RecorderClient
{
public:
    virtual ~RecorderClient() = default;
    virtual void onAudioInput(const void* bytes, int32_t byteCount) = 0;
};

// An audio input stream.
class RecorderBase
{
public:
    virtual ~RecorderBase() = default;
    virtual bool probeFormat(int32_t /*rate*/, int32_t /*channelFormat*/, int32_t /*bitDepth*/) { return true; }
    virtual bool isFormatSupported() { return false; }
    virtual bool start() = 0;
    virtual void stop() = 0;
    virtual void setClient(RecorderClient* client) = 0;
    virtual void setQuiet(bool) {}
};

// Records nothing; stands in while no input backend is installed.
class NullRecorder : public RecorderBase
{
public:
    bool start() override { return false; }
    void stop() override {}
    void setClient(RecorderClient* newClient) override { client = newClient; }
    RecorderClient* getClient() const { return client; }

private:
    RecorderClient* client = nullptr;
};

// Makes the engine's recorder: the tone-generator recorder when the chosen
// input is the tone-generator pseudo-device, the sound-card recorder
// otherwise. The two kinds come from the input backends, which install their
// makers at start; a kind without a maker records nothing.
namespace RecorderFactory
{
using Maker = std::function<std::unique_ptr<RecorderBase>(DeviceOptionsManager&, Options::QuillonOptions&)>;

void setMakers(Maker soundCardRecorder, Maker toneGeneratorRecorder);
std::unique_ptr<RecorderBase> create(DeviceOptionsManager& deviceOptions, Options::QuillonOptions& options);
}
