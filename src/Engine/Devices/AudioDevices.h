#pragma once
#include "Devices/PortAudioPlayer.h"
#include "Devices/Recorders.h"
#include <cstdint>
#include <functional>
#include <memory>

class DeviceOptionsManager;
namespace Options {
class QuillonOptions;
}

// The file player after shut-down: nothing plays, nothing is pending.
class NullFilePlayer : public PlayerBase
{
public:
    void setSource(PlayerSource*) override {}
    void setListener(PlayerListener*) override {}
    bool start() override { return false; }
    void stop(bool) override {}
    bool isActive(bool) override { return false; }
    bool hasMoreData() const override { return false; }
    void setHasMoreData(bool) override {}
    void waitUntilFinished() override {}
};

// Records nothing; stands in while no input backend is installed.
class NullRecorder : public RecorderBase
{
public:
    bool start() override { return false; }
    void stop(bool) override {}
    void setClient(RecorderClient* newClient) override { client = newClient; }
    RecorderClient* getClient() const { return client; }

private:
    RecorderClient* client = nullptr;
};

// Makes the engine's recorder: the tone-generator recorder when the chosen
// input is the tone-generator pseudo-device, the sound-card recorder
// otherwise. The two kinds come from the input backends, which install their
// makers at start (installRecorderMakers); a kind without a maker records
// nothing.
namespace RecorderFactory
{
using Maker = std::function<std::unique_ptr<RecorderBase>(DeviceOptionsManager&, Options::QuillonOptions&)>;

void setMakers(Maker soundCardRecorder, Maker toneGeneratorRecorder);
std::unique_ptr<RecorderBase> create(DeviceOptionsManager& deviceOptions, Options::QuillonOptions& options);
}
