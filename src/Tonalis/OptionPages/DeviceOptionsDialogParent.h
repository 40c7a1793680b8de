#pragma once

class DeviceOptionsDialogListener;
class DeviceOptionsManager;
class QString;

// What the options sheet offers its device pages. Whatever implements it is
// a QWidget (the sheet): a page finds its parent widget by a dynamic cast
// of this interface.
class DeviceOptionsDialogParent
{
public:
    virtual ~DeviceOptionsDialogParent() = default;

    // The engine's committed device options.
    virtual DeviceOptionsManager* getDeviceOptions() = 0;
    // The sheet's working copy, which the device pages read and write.
    virtual DeviceOptionsManager* getEditedDeviceOptions() = 0;
    // Pushes the working copy into the engine; recordingTempFolder null
    // leaves the recording folder as it is.
    virtual void commitDeviceChange(bool withRecordingFormat, const QString* recordingTempFolder) = 0;
    // onDeviceOptionsChanged on every device page but the sender, in
    // registration order.
    virtual void notifyDeviceListeners(DeviceOptionsDialogListener* sender) = 0;
};
