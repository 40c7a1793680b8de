#pragma once
#include "OptionPages/DeviceOptionsDialogListener.h"
#include "OptionPages/OptionsPage.h"

class DeviceOptionsDialogParent;

// The options page of the playback and MIDI devices.
// It edits the options sheet's working copy of the device options and hears
// of the other device pages' edits. For now a titled page without
// controls: OnOK has nothing to commit, and there is nothing to refresh.
class PlaybackSettingsDialog : public OptionsPage, public DeviceOptionsDialogListener
{
    Q_OBJECT
public:
    explicit PlaybackSettingsDialog(DeviceOptionsDialogParent* parent);

    void onDeviceOptionsChanged() override {}
    void onPreliminaryChangeDeviceNumber() override {}

public slots:
    void OnOK() override {}
};
