#include "Devices/DeviceOptionsManager.h"
#include "Platform/FileUtils.h"

DeviceOptionsManager::DeviceOptionsManager()
{
    // Without a private temp folder there is no safe default: an empty base
    // makes the store refuse to create its folder rather than use "TnTemp/"
    // relative to wherever the program runs.
    const QString base = getTempFolder();
    if (!base.isEmpty())
        recordingTempFolder = base + QStringLiteral("TnTemp/");
}

DeviceOptionsManager::~DeviceOptionsManager() = default;
