#pragma once
#include "OptionPages/DeviceOptionsDialogListener.h"
#include "OptionPages/OptionsPage.h"
#include "Tones/MidiTonePlayers.h"
#include "ToolDialogs/MidiInstrumentCombo.h"
#include <memory>

class DeviceOptionsDialogParent;
class DeviceOptionsManager;
class WavePlayerAdapter;
namespace Ui {
class PlaybackSettingsForm;
}

// The options page "Playback": the wave output, MIDI output and MIDI input
// devices, the piano and overtone instruments, the master and tone
// generator volumes, looped playback, and two tests: the speaker test plays
// "speakertest.ogg" from the resources (blocking the GUI thread until it
// ends), the MIDI test sounds F4 under the current tuning with the piano
// instrument while its button is held.
//
// The MIDI test changes the program on channels 1 to 14 first; with the
// pure sine as piano instrument (-1) no program is sent and the tone sounds
// on the engine's sine player instead.
//
// The volumes act on the engine at once (the master volume does not mark
// the page); a MIDI device choice is committed and the MIDI devices
// reopened at once. OnOK runs whether or not the page is modified: it writes
// the instruments and the loop flag, commits the working copy and reopens
// the MIDI devices, and never clears the flag. GUI thread only.
class PlaybackSettingsDialog : public OptionsPage, public MidiInstrumentComboParent, public DeviceOptionsDialogListener
{
    Q_OBJECT
public:
    explicit PlaybackSettingsDialog(DeviceOptionsDialogParent* parent);
    ~PlaybackSettingsDialog() override;

    void onDeviceOptionsChanged() override {}
    void onPreliminaryChangeDeviceNumber() override;

    // The instrument combos' owner.
    void instrumentChanged() override { SetModified(); }
    void stopPreview(bool stopImmediately) override { stopPlaying(stopImmediately); }
    void setPreviewInstrument(bool use, int program) override { setInstrument(use, program); }
    void playPreviewNote(float pitch) override { playTone(pitch); }
    float getPreviewPitch() override { return playFrequency(); }

    Ui::PlaybackSettingsForm& form() { return *ui; }
    const MidiTonePlayer2& testPlayer() const { return m_testPlayer; }

public slots:
    void stopPlaying(bool stopImmediately = false);
    void setInstrument(bool useMidi, int midiInstrument);
    void playTone(float frequency);
    // F4 (note index 53) of the current tuning.
    float playFrequency();
    void onOutputDeviceChange();
    void setOutputDevice(int displayDeviceIndex);
    int OnInitDialog();
    void OnMidiVolumeChanged();
    void OnMasterVolumeChanged();
    void commitDeviceChange();
    void OnOK() override;
    void OnCancel() override;
    void OnCbnSelchangeMidioutputdevice();
    void OnCbnSelchangeMidiinputdevice();
    void fillDeviceCombos();
    void fillOutputDevices();
    void OnCbnSelchangeWaveoutputdevice();
    void OnBnClickedTestWaveoutput();
    void OnBnPressedTestMidioutput();
    void OnBnReleasedTestMidioutput();
    void updateSliderLabels();

private:
    std::unique_ptr<Ui::PlaybackSettingsForm> ui;
    DeviceOptionsDialogParent* m_deviceParent;
    DeviceOptionsManager* m_editedDeviceOptions;
    bool m_useMidi = true;
    MidiTonePlayer2 m_testPlayer;
    WavePlayerAdapter* m_wavePlayer = nullptr;
};
