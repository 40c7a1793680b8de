/*
 * Ties the playback page's widgets to two sets of device settings: the working copy obtained from
 * the parent dialog and the running engine's own. The first fill happens before the signals are
 * connected and later refills block them, so showing a value does not count as a user's change. A
 * test tone takes one path: stopPlaying fetches the engine's current players, setInstrument picks
 * MIDI or the sine player, and playTone sounds the note. The instrument combos preview through the
 * same methods. Code here that reopens the MIDI devices stops the tones first.
 */
#include "OptionPages/PlaybackSettingsDialog.h"
#include "Analysis/FrequencyConversion.h"
#include "Devices/DeviceOptionsManager.h"
#include "Engine/AppEngine.h"
#include "OptionPages/DeviceOptionsDialogParent.h"
#include "OptionPages/OptionIcons.h"
#include "Options/QuillonOptions.h"
#include "Platform/LogFile.h"
#include "Platform/ResourcePath.h"
#include "Text/Format.h"
#include "Tones/ToneSources.h"
#include "Ui/MainAppWindow.h"
#include "ui_PlaybackSettingsForm.h"
#include <QSignalBlocker>
#include <vector>

namespace {

AppEngine& playbackPageEngine()
{
    // Looked up on each call instead of being kept, so the page follows the current engine if that
    // changes while it is open.
    AppEngine* current = AppEngine::getCurrent();
    return current ? *current : AppEngine::getInstance();
}

// The test's channels: the engine's player also uses 15.
constexpr int lastTestChannel = 14;

}  // namespace

// The parent must not be null, as the working copy is read from it in the initializer list. The
// cross-cast gives the Qt parent widget, or null if the parent is no QWidget.
PlaybackSettingsDialog::PlaybackSettingsDialog(DeviceOptionsDialogParent* parent)
    : OptionsPage(dynamic_cast<QWidget*>(parent)),
      ui(std::make_unique<Ui::PlaybackSettingsForm>()),
      m_deviceParent(parent),
      m_editedDeviceOptions(parent->getEditedDeviceOptions()),
      m_testPlayer(playbackPageEngine().getMidiOutDevice())
{
    m_wavePlayer = playbackPageEngine().getWavePlayer();
    // The speaker-test button's icon.
    registerOptionIcons();
    ui->setupUi(this);
    // The round buttons paint only their icons: the MIDI test takes the
    // speaker test's, or it could not be seen.
    ui->m_testMidiOutputButton->setIcon(ui->m_testWaveOutputButton->icon());
    for (QToolButton* button : {ui->m_testWaveOutputButton, ui->m_testMidiOutputButton})
        button->setIconSize(QSize(22, 22));
    // The sine entry and the owner are set before OnInitDialog fills these combos.
    for (MidiInstrumentCombo* combo : {ui->m_midiOutInstrument, ui->m_overtoneInstrument}) {
        combo->m_withSineEntry = true;
        combo->m_parent = this;
        combo->setMaxVisibleItems(100);
    }
    OnInitDialog();
    setWindowTitle(tr("Playback"));
}

PlaybackSettingsDialog::~PlaybackSettingsDialog()
{
    // The combos are hidden, closing an open list, after this page has
    // become a plain QWidget: they must not call it back by then.
    for (MidiInstrumentCombo* combo : {ui->m_midiOutInstrument, ui->m_overtoneInstrument})
        combo->m_parent = nullptr;
    // A test button may still be held down when the page goes; the player is a member and is still
    // alive here to silence its tone.
    m_testPlayer.stopTones(true);
}

// Fills every control first and connects the signals afterwards. The other way round, setting the
// stored values would run the handlers, which write settings, commit devices and mark the page
// modified.
int PlaybackSettingsDialog::OnInitDialog()
{
    ui->m_masterVolume->setRange(0, 500);
    ui->m_masterVolume->setValueFraction(m_editedDeviceOptions->playbackVolume);
    fillDeviceCombos();
    onOutputDeviceChange();
    // The range has to precede the value: a QSlider clamps to its present range, by default 0 to
    // 99, so a velocity of 110 would be cut to 99.
    ui->m_midiVolume->setRange(0, 127);
    ui->m_midiVolume->setValue(m_editedDeviceOptions->midiVelocity);
    fillMidiInstrumentList(ui->m_midiOutInstrument, m_editedDeviceOptions->midiOutInstrument);
    fillMidiInstrumentList(ui->m_overtoneInstrument, m_editedDeviceOptions->tonePlayerInstrument);
    // The loop flag lives in the engine's options, not in the working copy; OnOK writes it back
    // there.
    ui->m_loopSelection->setChecked(playbackPageEngine().getOptions().loopSelection);

    connect(ui->m_midiVolume, &QSlider::valueChanged, this, &PlaybackSettingsDialog::OnMidiVolumeChanged);
    connect(ui->m_midiVolume, &TnSlider::updateLabel, this, &PlaybackSettingsDialog::updateSliderLabels);
    connect(ui->m_masterVolume, &QSlider::valueChanged, this, &PlaybackSettingsDialog::OnMasterVolumeChanged);
    connect(ui->m_masterVolume, &TnSlider::updateLabel, this, &PlaybackSettingsDialog::updateSliderLabels);
    connect(ui->m_loopSelection, &QCheckBox::toggled, this, [this] { SetModified(); });
    connect(ui->m_waveOutputDevice, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &PlaybackSettingsDialog::OnCbnSelchangeWaveoutputdevice);
    connect(ui->m_midiOutputDevice, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &PlaybackSettingsDialog::OnCbnSelchangeMidioutputdevice);
    connect(ui->m_midiInputDevice, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &PlaybackSettingsDialog::OnCbnSelchangeMidiinputdevice);
    connect(ui->m_testWaveOutputButton, &QAbstractButton::clicked, this,
            &PlaybackSettingsDialog::OnBnClickedTestWaveoutput);
    connect(ui->m_testMidiOutputButton, &QAbstractButton::pressed, this,
            &PlaybackSettingsDialog::OnBnPressedTestMidioutput);
    connect(ui->m_testMidiOutputButton, &QAbstractButton::released, this,
            &PlaybackSettingsDialog::OnBnReleasedTestMidioutput);
    // The initial values were set before the connections existed, so the tips need this one
    // explicit call.
    updateSliderLabels();
    OptionsPage::padLabel(ui->m_overtoneInstrumentLabel);
    OptionsPage::padLabel(ui->m_waveOutputDeviceLabel);
    return 1;
}

// Also runs from onPreliminaryChangeDeviceNumber, when the handlers are connected. Without the
// blockers, clearing and refilling a MIDI combo would select and commit devices midway.
void PlaybackSettingsDialog::fillDeviceCombos()
{
    {
        const QSignalBlocker blocker(ui->m_midiOutputDevice);
        ui->m_midiOutputDevice->clear();
        ui->m_midiOutputDevice->addItems(m_editedDeviceOptions->midiOutDevices);
        ui->m_midiOutputDevice->setCurrentIndex(m_editedDeviceOptions->midiOutDeviceIndex);
    }
    {
        const QSignalBlocker blocker(ui->m_midiInputDevice);
        ui->m_midiInputDevice->clear();
        ui->m_midiInputDevice->addItems(m_editedDeviceOptions->midiInDevices);
        ui->m_midiInputDevice->setCurrentIndex(m_editedDeviceOptions->midiInDeviceIndex);
    }
    fillOutputDevices();
}

void PlaybackSettingsDialog::fillOutputDevices()
{
    // Adding to an empty combo makes its first entry current, so a caller has to set the real
    // index after this.
    const QSignalBlocker blocker(ui->m_waveOutputDevice);
    ui->m_waveOutputDevice->clear();
    for (const AudioDeviceEntry& entry : m_editedDeviceOptions->outputDevices)
        ui->m_waveOutputDevice->addItem(entry.name);
}

void PlaybackSettingsDialog::onOutputDeviceChange()
{
    // Signals are not blocked here. Once connected, a changed index runs the selection handler:
    // setOutputDevice then finds equal indices and returns, but the page is still marked modified.
    ui->m_waveOutputDevice->setCurrentIndex(m_editedDeviceOptions->outputDeviceIndex);
}

void PlaybackSettingsDialog::setOutputDevice(int displayDeviceIndex)
{
    if (displayDeviceIndex == m_editedDeviceOptions->outputDeviceIndex)
        return;
    m_editedDeviceOptions->setOutputDevice(displayDeviceIndex);
    const QSignalBlocker blocker(ui->m_waveOutputDevice);
    // The index is read back from the working copy, so the combo shows what the options object
    // holds, not merely what was asked for.
    ui->m_waveOutputDevice->setCurrentIndex(m_editedDeviceOptions->outputDeviceIndex);
}

void PlaybackSettingsDialog::OnCbnSelchangeWaveoutputdevice()
{
    setOutputDevice(ui->m_waveOutputDevice->currentIndex());
    SetModified();
}

void PlaybackSettingsDialog::OnCbnSelchangeMidiinputdevice()
{
    m_editedDeviceOptions->selectMidiInDevice(ui->m_midiInputDevice->currentIndex());
    commitDeviceChange();
    SetModified();
}

void PlaybackSettingsDialog::OnCbnSelchangeMidioutputdevice()
{
    m_editedDeviceOptions->selectMidiOutDevice(ui->m_midiOutputDevice->currentIndex());
    commitDeviceChange();
    SetModified();
}

// The order matters: silence the tones, detach the test player so that it cannot reach the old
// device during the change, commit, reopen, and only then take the new device and wave player from
// the engine.
void PlaybackSettingsDialog::commitDeviceChange()
{
    stopPlaying(true);
    m_testPlayer.setDevice(nullptr);
    m_deviceParent->commitDeviceChange(false, nullptr);
    AppEngine& engine = playbackPageEngine();
    engine.openMidiDevices();
    m_testPlayer.setDevice(engine.getMidiOutDevice());
    m_wavePlayer = engine.getWavePlayer();
}

void PlaybackSettingsDialog::OnMasterVolumeChanged()
{
    const float fraction = ui->m_masterVolume->getValueFraction();
    m_editedDeviceOptions->playbackVolume = fraction;
    playbackPageEngine().setPlaybackVolume(fraction);
    if (FileSessionManager::MainAppWindow* window = FileSessionManager::MainAppWindow::getRegistered())
        window->notifyVolumeControlListeners(false);
}

void PlaybackSettingsDialog::OnMidiVolumeChanged()
{
    AppEngine& engine = playbackPageEngine();
    const int velocity = ui->m_midiVolume->value();
    m_editedDeviceOptions->midiVelocity = velocity;
    // The velocity goes to the engine's options as well as the working copy, so it applies without
    // a commit.
    engine.getDeviceOptionsManager().midiVelocity = velocity;
    engine.setPlaybackVolume(ui->m_masterVolume->getValueFraction());
    SetModified();
}

void PlaybackSettingsDialog::updateSliderLabels()
{
    struct Tip
    {
        TnSlider* slider;
        QString format;
    };
    const Tip tips[] = {
        {ui->m_midiVolume, tr("Set the volume for Tone Generator Playback: %.0f%%")},
        {ui->m_masterVolume, tr("Set the Master Volume for all audio playback: %.0f%%")},
    };
    for (const Tip& tip : tips) {
        // The double factor avoids integer division and the lower bound of 1 avoids dividing by
        // zero. A velocity of 64 out of 127 gives 50.39, shown as 50%.
        const double percent = 100.0 * tip.slider->value() / std::max(1, tip.slider->maximum());
        const QString text = formatW(tip.format, percent);
        tip.slider->setToolTip(text);
        tip.slider->setTipText(text);
    }
}

// Both player pointers are fetched afresh before use, as the engine may have reopened its devices
// since the last call. The wave player may be null.
void PlaybackSettingsDialog::stopPlaying(bool stopImmediately)
{
    AppEngine& engine = playbackPageEngine();
    engine.stopPlayingSelectedFrequencies();
    m_testPlayer.setDevice(engine.getMidiOutDevice());
    m_testPlayer.stopTones(stopImmediately);
    m_wavePlayer = engine.getWavePlayer();
    if (m_wavePlayer)
        m_wavePlayer->stopTones(stopImmediately);
}

void PlaybackSettingsDialog::setInstrument(bool useMidi, int midiInstrument)
{
    stopPlaying(false);
    // The pure sine (-1) is no MIDI program: it sounds on the sine player.
    m_useMidi = useMidi && midiInstrument >= 0;
    // With no MIDI device the program is not sent, yet m_useMidi stays true, so playTone still
    // takes the MIDI branch. Program 0 counts as MIDI; only negative values go to the sine player.
    if (m_useMidi && m_testPlayer.getDevice())
        m_testPlayer.setInstrument(midiInstrument & 0xFF, lastTestChannel);
}

void PlaybackSettingsDialog::playTone(float frequency)
{
    std::vector<ToneEntry> tones(1);
    tones[0].initFromFrequency(1, frequency);
    if (m_useMidi)
        m_testPlayer.playTones(tones);
    else if (m_wavePlayer)
        m_wavePlayer->playTones(tones);
}

float PlaybackSettingsDialog::playFrequency()
{
    // The index counts semitones from C0: 4 * 12 + 5 = 53 for F4. It is not a MIDI note number,
    // which would be 65.
    return static_cast<float>(FrequencyConverter::instance().noteFrequency(53));
}

void PlaybackSettingsDialog::OnBnPressedTestMidioutput()
{
    // The program is read from the combo at each press, so a choice not yet confirmed with OK can
    // be heard.
    setInstrument(true, getSelectedMidiProgram(ui->m_midiOutInstrument));
    stopPlaying(false);
    playTone(playFrequency());
}

void PlaybackSettingsDialog::OnBnReleasedTestMidioutput()
{
    stopPlaying(false);
}

void PlaybackSettingsDialog::OnBnClickedTestWaveoutput()
{
    // The player gets the working copy, so the test uses the output device selected on the page
    // even before it is committed. If the file cannot be opened, the failure is only logged.
    auto player = std::make_unique<SoundFilePlayer>(*m_editedDeviceOptions, QString());
    if (!player->open(getResourcePathString(QStringLiteral("speakertest.ogg")))) {
        Logger::logErrorNarrow("Could not locate speakertest file");
        return;
    }
    player->playBlocking();
}

void PlaybackSettingsDialog::OnOK()
{
    stopPlaying(true);
    // Instruments and loop flag go straight into the engine's options, and listeners are notified
    // once the flag is set. The MIDI devices are reopened last, after the commit.
    AppEngine& engine = playbackPageEngine();
    DeviceOptionsManager& options = engine.getDeviceOptionsManager();
    options.setMidiOutInstrument(getSelectedMidiProgram(ui->m_midiOutInstrument));
    options.setTonePlayerInstrument(getSelectedMidiProgram(ui->m_overtoneInstrument));
    engine.getOptions().loopSelection = ui->m_loopSelection->isChecked();
    engine.getOptions().notifyOptionsChanged();
    m_deviceParent->commitDeviceChange(false, nullptr);
    engine.openMidiDevices();
}

void PlaybackSettingsDialog::OnCancel()
{
    stopPlaying(true);
    playbackPageEngine().openMidiDevices();
}

void PlaybackSettingsDialog::onPreliminaryChangeDeviceNumber()
{
    fillDeviceCombos();
    // fillDeviceCombos leaves the output combo on its first entry, so the stored index is restored
    // here, blocked to keep the page unmodified.
    const QSignalBlocker blocker(ui->m_waveOutputDevice);
    ui->m_waveOutputDevice->setCurrentIndex(m_editedDeviceOptions->outputDeviceIndex);
}
