/*
 * Ties a listener's registration to its lifetime: the constructor joins an engine handle and
 * remembers it, and the destructor leaves that same handle.
 */
#include "Engine/EngineListeners.h"
#include "Engine/AppEngine.h"

AppEngineListener::AppEngineListener()
{
    AppEngine* handle = AppEngine::getCurrent();
    if (handle && handle->hasImplementation()) {
        handle->addAppEngineListener(this);
        registeredWith = handle;
    }
}

AppEngineListener::~AppEngineListener()
{
    // The handle it joined may be a temporary one that is gone by now.
    if (registeredWith && AppEngine::isAlive(registeredWith))
        registeredWith->removeAppEngineListener(this);
}

DeviceChangeListener::DeviceChangeListener()
{
    AppEngine& handle = AppEngine::getInstance();
    if (handle.hasImplementation()) {
        handle.addDeviceChangeListener(this);
        registeredWith = &handle;
    }
}

// Leaves the handle stored at construction instead of asking getInstance() again.
DeviceChangeListener::~DeviceChangeListener()
{
    // Null when the handle had no engine.
    if (registeredWith && AppEngine::isAlive(registeredWith))
        registeredWith->removeDeviceChangeListener(this);
}
