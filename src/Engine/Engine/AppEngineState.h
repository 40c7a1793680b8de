#pragma once
#include "Engine/Timer.h"
#include <memory>

class AppEngineImplementation;

// One state of the engine: waiting, recording or playing a file.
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
    virtual void leave() = 0;
    virtual bool isIdle() const { return false; }
    // The tick of continuous rendering; nothing by default.
    virtual bool tick() { return false; }
    virtual void restartTimer() {}
    virtual void stopPlayback() {}

    // The state of the type, or null for a type that has no state.
    static std::unique_ptr<AppEngineState> create(int type, AppEngineImplementation& engine);

protected:
    AppEngineImplementation& engine;
};

namespace AppEngineStates
{
// Idle: ticked by the engine's timer while view animations run.
class Waiting : public AppEngineState, public Tickable
{
public:
    using AppEngineState::AppEngineState;

    int getType() const override { return WaitingType; }
    bool enter() override;
    void leave() override;
    bool isIdle() const override { return true; }
    bool tick() override;
    void restartTimer() override;
};
}
