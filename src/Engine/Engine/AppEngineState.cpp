#include "Engine/AppEngineState.h"
#include "Engine/AppEngineImplementation.h"

std::unique_ptr<AppEngineState> AppEngineState::create(int type, AppEngineImplementation& engine)
{
    switch (type) {
    case WaitingType:
        return std::make_unique<AppEngineStates::Waiting>(engine);
    default:
        return nullptr;
    }
}

namespace AppEngineStates
{
bool Waiting::enter()
{
    if (RecorderBase* recorder = engine.getRecorder())
        recorder->stop();
    engine.getTimer().setClient(this);
    return true;
}

void Waiting::leave()
{
    engine.getTimer().stop();
}

bool Waiting::tick()
{
    // Only running view animations want more ticks; sessions bring them.
    return false;
}

void Waiting::restartTimer()
{
    engine.getTimer().start(5);
}
}
