#include "Engine/AppEngine.h"
#include "Options/QuillonOptions.h"
#include "Shell/QuillonApp.h"

// The application's update check after start-up: one silent check, which
// speaks only when a newer version exists.

namespace {

constexpr int updateCheckDelayMs = 1000;

} // namespace

void CQuillonApp::onPostStartup()
{
    windowCalls().processStartupOptions();
    AppEngine* engine = AppEngine::getCurrent();
    // Safe mode keeps the option off.
    if (!engine || !engine->getOptions().autoCheckUpdates)
        return;
    if (!updateCheck) {
        updateCheck = std::make_unique<SilentUpdateCheck>();
        connect(updateCheck.get(), &SilentUpdateCheck::newVersionFound, this, &CQuillonApp::showNewVersionNotice);
        // At quit a running helper is ended now, not after its 30 s.
        connect(this, &QCoreApplication::aboutToQuit, updateCheck.get(), &SilentUpdateCheck::stop);
    }
    updateCheck->start(updateCheckDelayMs);
}
