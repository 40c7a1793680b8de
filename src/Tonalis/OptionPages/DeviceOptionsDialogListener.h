#pragma once

// A page of the options sheet that edits device options and must hear of
// the other device pages' edits. The sheet calls both on the GUI thread.
class DeviceOptionsDialogListener
{
public:
    virtual ~DeviceOptionsDialogListener() = default;

    // Another page changed the sheet's working copy: refresh the controls.
    virtual void onDeviceOptionsChanged() = 0;
    // The device lists changed; the working copy was already refreshed
    // from the engine (unapplied device edits are gone).
    virtual void onPreliminaryChangeDeviceNumber() = 0;
};
