#pragma once
#include <cstdint>

class AppEngine;
class FileMarker;

// Hears about changes the engine announces to every view. The constructor
// registers it with the current engine handle (when that handle has an
// engine); the destructor unregisters it from the handle it joined, when that
// handle still exists.
class AppEngineListener
{
public:
    AppEngineListener();
    virtual ~AppEngineListener();
    AppEngineListener(const AppEngineListener&) = delete;
    AppEngineListener& operator=(const AppEngineListener&) = delete;

    virtual void onAppEngineNotification() {}
    virtual void onChangeRulers(bool) {}

private:
    AppEngine* registeredWith = nullptr;
};

// Hears about audio-device changes. Registers with the program-wide engine
// handle (nothing when it has no engine).
class DeviceChangeListener
{
public:
    DeviceChangeListener();
    virtual ~DeviceChangeListener();
    DeviceChangeListener(const DeviceChangeListener&) = delete;
    DeviceChangeListener& operator=(const DeviceChangeListener&) = delete;

    virtual void onDeviceChange(bool initial, int reason) = 0;

private:
    AppEngine* registeredWith = nullptr;
};

// Hears about marker changes; added and removed explicitly through the
// engine handle.
class FileMarkerListener
{
public:
    virtual ~FileMarkerListener() = default;
    virtual void onMarkersChanged() = 0;
    virtual void onMarkerEdited(const FileMarker& marker) = 0;
    virtual void onCurrentMarkerChanged(int64_t markerId, bool focusDescription) = 0;
    virtual void onMarkerListReserved() {}
};
