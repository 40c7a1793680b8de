/*
 * Answers the status bar by looking up the current engine at each call, so nothing is cached and
 * the engine may come or go between two calls. All methods go through runningEngine, which counts
 * a handle without an implementation as no engine; the queries then return false, 0 or a default
 * format.
 */
#include "MainWindow/StatusBarEngineAdapter.h"
#include "Engine/AppEngine.h"
#include "Options/QuillonOptions.h"
#include "Sessions/FileSession.h"

namespace {

AppEngine* runningEngine()
{
    AppEngine* engine = AppEngine::getCurrent();
    return engine && engine->hasImplementation() ? engine : nullptr;
}

} // namespace

bool StatusBarEngineAdapter::hasActiveFileSession() const
{
    const AppEngine* engine = runningEngine();
    return engine && engine->hasActiveFileSession();
}

int32_t StatusBarEngineAdapter::getWindowVisibility() const
{
    AppEngine* engine = runningEngine();
    return engine ? engine->getOptions().windowLayout.windowVisibility : 0;
}

SampleFormatInfo StatusBarEngineAdapter::getAudioFormat() const
{
    const AppEngine* engine = runningEngine();
    return engine ? engine->getAudioFormat() : SampleFormatInfo();
}

bool StatusBarEngineAdapter::setChannelDisplay(int32_t format)
{
    AppEngine* engine = runningEngine();
    return engine && engine->setChannelMode(format);
}

void StatusBarEngineAdapter::rebuildPeakData()
{
    AppEngine* engine = runningEngine();
    // A running engine may have no active session; both cases end as null here.
    FileSession* session = engine ? engine->getActiveFileSession() : nullptr;
    if (session)
        session->rebuildPeakData();
}

void StatusBarEngineAdapter::requestUpdate(int32_t level)
{
    if (AppEngine* engine = runningEngine())
        engine->requestUpdate(level);
}
