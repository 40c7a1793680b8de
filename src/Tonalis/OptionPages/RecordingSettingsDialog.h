#pragma once
#include "Audio/AudioFormat.h"
#include "Devices/MixerVolumeControl.h"
#include "OptionPages/DeviceOptionsDialogListener.h"
#include "OptionPages/OptionsPage.h"
#include <QString>
#include <memory>

class DeviceOptionsDialogParent;
class DeviceOptionsManager;
class PortMixerVolumeControl;
namespace Ui {
class RecordingSettingsForm;
}

// The options page "Recording": the input device, its level, the format of
// new recordings, the display of the open file's channels and the folder
// running recordings write into, with the free space left there.
//
// Device and format edits go into the sheet's working copy and reach the
// engine when OnOK commits (500 ms after the last edit and when the sheet
// closes). Three controls act at once instead: another input device
// switches the engine's input (the page is not marked modified; the sheet's
// device-change notice refills the page), the level slider drives the
// device's input volume, and the channel display changes the open file's
// display.
//
// The folder field shows the base folder (the engine keeps its recordings
// in "TnTemp/" below it). A folder is committed only when it exists or was
// just created: OnOK while the folder is missing (half typed, or refused in
// OnKillActive) leaves the recording folder as it was.
//
// Without an input volume control of the device the level slider is
// disabled. The free-space estimate follows the format in use (the open
// file's, else the committed recording format), not the combos.
//
// Every fill blocks its control's signals, so filling runs no handler.
// GUI thread only.
class RecordingSettingsDialog : public OptionsPage, public DeviceOptionsDialogListener, public VolumeControlListener
{
    Q_OBJECT
public:
    explicit RecordingSettingsDialog(DeviceOptionsDialogParent* parent);
    ~RecordingSettingsDialog() override;

    void onDeviceOptionsChanged() override;
    void onPreliminaryChangeDeviceNumber() override;
    void onInputVolumeChanged() override;
    void onOutputVolumeChanged() override {}

    Ui::RecordingSettingsForm& form() { return *ui; }

public slots:
    bool OnInitDialog();
    void OnOK() override;
    bool OnKillActive() override;
    void OnBnClickedSelectTempFolder();
    void OnEnChangeTempFolder();
    void OnCbnSelchangeInputsamplingrate();
    void OnCbnSelchangeInputbitdepth();
    void OnCbnSelchangeChannels();
    void OnEnKillfocusTempFolder();
    void OnCbnSelchangeChannelDisplay();
    void OnCbnSelchangeComboInputsources();
    void OnHScroll(int curVal);
    void onLanguageChange();
    void updateSliderLabels();

private:
    void fillInputDeviceCombo();
    void selectCurrentInputDevice();
    void fillFormatCombos();
    void fillSamplingRateCombo();
    void fillChannelCombo();
    void fillChannelDisplayCombo();
    void updateFreeSpaceText();
    void setVolumeTip(double percent);

    std::unique_ptr<Ui::RecordingSettingsForm> ui;
    DeviceOptionsDialogParent* m_deviceParent;
    DeviceOptionsManager* m_editedDeviceOptions;
    SampleFormatInfo m_currentFormat;
    PortMixerVolumeControl* m_inputVolumeControl = nullptr;
    QString m_channelNames[6];
    QString m_displayNames[6];
    QString m_bitDepthNames[4];
};
