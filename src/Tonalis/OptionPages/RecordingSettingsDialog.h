#pragma once
#include "OptionPages/DeviceOptionsDialogListener.h"
#include "OptionPages/OptionsPage.h"

class DeviceOptionsDialogParent;

// The options page of the recording device and format.
// It edits the options sheet's working copy of the device options and hears
// of the other device pages' edits. For now a titled page without
// controls: OnOK has nothing to commit, and there is nothing to refresh.
class RecordingSettingsDialog : public OptionsPage, public DeviceOptionsDialogListener
{
    Q_OBJECT
public:
    explicit RecordingSettingsDialog(DeviceOptionsDialogParent* parent);

    void onDeviceOptionsChanged() override {}
    void onPreliminaryChangeDeviceNumber() override {}

public slots:
    void OnOK() override {}
};
