// Device changes, the MIDI devices and the tone groups' players, MIDI
// input, and the LTAS relay of the engine.
#include "Analysis/AnalysisView.h"
#include "Platform/GuiThread.h"
#include "Analysis/FrequencyConversion.h"
#include "Analysis/LTASManager.h"
#include "Devices/DeviceChangeMonitor.h"
#include "Devices/MidiOutDevices.h"
#include "Devices/MixerVolumeControl.h"
#include "Devices/PortAudioPlayer.h"
#include "Devices/PortAudioSystem.h"
#include "Devices/Recorders.h"
#include "Engine/AppEngineImplementation.h"
#include "Tones/FormantPlayer.h"
#include "Platform/LogFile.h"
#include "Sessions/FileSession.h"
#include "Sessions/FileSessionViewData.h"
#include "Sessions/FileSessionOperations.h"
#include "Text/Format.h"
#include "Tones/MidiTonePlayers.h"
#include "Tones/ToneDispatcher.h"
#include "Tones/ToneSources.h"
#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>
#include <RtMidi.h>
#include <portaudio.h>
#include <algorithm>
#include <exception>

namespace
{
constexpr int errorLevel = 1;
constexpr int messageLevel = 3;
}  // namespace

// Hands the LTAS thread's completion on; runs on the LTAS thread.
class AppEngineImplementation::LTASRelay : public LTASManager::Client
{
public:
    explicit LTASRelay(AppEngineImplementation& engine) : engine(engine) {}
    void onLTASReady(int32_t passCount) override { engine.onLTASReady(passCount); }

private:
    AppEngineImplementation& engine;
};

// Before a tone starts, a recorder recording the tone players listens to
// that group's output.
class AppEngineImplementation::ToneStartRelay : public ToneDispatcher::Observer
{
public:
    explicit ToneStartRelay(AppEngineImplementation& engine) : engine(engine) {}
    void onToneStarting(int group) override { engine.routeToneGeneratorRecorder(group); }

private:
    AppEngineImplementation& engine;
};

void AppEngineImplementation::ensureDeviceObjects()
{
    if (!guiThreadContext)
        guiThreadContext = std::make_shared<QObject>();
    if (!toneDispatcher)
        toneDispatcher = std::make_unique<ToneDispatcher>();
    if (!pianoMidiPlayer)
        pianoMidiPlayer = std::make_unique<PianoMidiPlayer>(midiOutDevice.get());
    if (!midiTonePlayer2)
        midiTonePlayer2 = std::make_unique<MidiTonePlayer2>(midiOutDevice.get());
    if (!toneStartRelay) {
        toneStartRelay = std::make_shared<ToneStartRelay>(*this);
        toneDispatcher->setObserver(toneStartRelay.get());
    }
    if (!ltasRelay)
        ltasRelay = std::make_shared<LTASRelay>(*this);
    connectLtasRelay();
}

void AppEngineImplementation::connectLtasRelay()
{
    if (ltasManager && ltasRelay)
        ltasManager->setClient(ltasRelay.get());
}

void AppEngineImplementation::shutdownDevices()
{
    closeMidiInput();
    if (ltasManager)
        ltasManager->setClient(nullptr);
    if (toneDispatcher) {
        toneDispatcher->setObserver(nullptr);
        toneDispatcher->stopPlaying(true);
        toneDispatcher->clearTonePlayers();
    }
    if (pianoMidiPlayer)
        pianoMidiPlayer->setDevice(nullptr);
    if (midiTonePlayer2)
        midiTonePlayer2->setDevice(nullptr);
    midiOutDevice.reset();
    toneGroupOutputs[0] = toneGroupOutputs[1] = nullptr;
    // The adapters detach themselves from their players.
    waveAdapterB.reset();
    waveAdapterA.reset();
    if (toneOutputB)
        toneOutputB->stop(true);
    if (toneOutputA)
        toneOutputA->stop(true);
    toneOutputB.reset();
    toneOutputA.reset();
    engineStreams.clear();
    inputVolumeControl.reset();
    // Posted MIDI messages not yet delivered go with their context.
    guiThreadContext.reset();
}

ToneDispatcher& AppEngineImplementation::getToneDispatcher()
{
    // Made with the engine and kept until its members go: sessions that
    // show tones leave it in their destructors.
    return *toneDispatcher;
}

WavePlayerAdapter* AppEngineImplementation::getWavePlayerAdapter(int which) const
{
    return which == 0 ? waveAdapterA.get() : which == 1 ? waveAdapterB.get() : nullptr;
}

PortAudioPlayer* AppEngineImplementation::getToneOutput(int which) const
{
    return which == 0 ? toneOutputA.get() : which == 1 ? toneOutputB.get() : nullptr;
}

void AppEngineImplementation::setToneOutputListener(PlayerListener* listener)
{
    if (toneOutputA)
        toneOutputA->setListener(listener);
    if (toneOutputB)
        toneOutputB->setListener(listener);
    if (midiOutDevice)
        midiOutDevice->setPlayerListener(listener);
    if (formantPlayer)
        formantPlayer->getPlayer().setListener(listener);
}

PlayerBase* AppEngineImplementation::getToneGroupOutput(int group) const
{
    return group == 0 || group == 1 ? toneGroupOutputs[group] : nullptr;
}

void AppEngineImplementation::addEngineStream(PlayerBase* player)
{
    if (player && std::find(engineStreams.begin(), engineStreams.end(), player) == engineStreams.end())
        engineStreams.push_back(player);
}

void AppEngineImplementation::removeEngineStream(PlayerBase* player)
{
    engineStreams.erase(std::remove(engineStreams.begin(), engineStreams.end(), player), engineStreams.end());
}

void AppEngineImplementation::rememberDeviceList()
{
    rememberedDevices = std::make_shared<DeviceListFingerprint>();
}

// ---------------------------------------------------------------- streams

std::vector<PlayerBase*> AppEngineImplementation::ownStreams() const
{
    std::vector<PlayerBase*> all = engineStreams;
    if (toneOutputA)
        all.push_back(toneOutputA.get());
    if (toneOutputB)
        all.push_back(toneOutputB.get());
    if (auto* synth = dynamic_cast<FSMidiOutDevice*>(midiOutDevice.get()))
        all.push_back(&synth->getPlayer());
    if (formantPlayer)
        all.push_back(&formantPlayer->getPlayer());
    if (signalPlayer)
        all.push_back(signalPlayer.get());
    return all;
}

AppEngineImplementation::SuspendedStreams AppEngineImplementation::suspendEngineStreams()
{
    SuspendedStreams suspended;
    suspended.valid = true;
    for (PlayerBase* player : ownStreams()) {
        if (std::find(suspended.running.begin(), suspended.running.end(), player) != suspended.running.end())
            continue;
        const bool ran = player->isActive(true);
        // Closed by us: the source is not told that its stream ended.
        player->markStopping();
        player->stop(true);
        if (ran)
            suspended.running.push_back(player);
    }
    // The file player and the recorder (the level meter's input) too:
    // PortAudio's terminate would close their streams behind them.
    filePlayer->markStopping();
    filePlayer->abortStream();
    if (recorder)
        recorder->stop();
    return suspended;
}

void AppEngineImplementation::resumeEngineStreams(const SuspendedStreams& streams)
{
    if (!streams.valid)
        return;
    const std::vector<PlayerBase*> own = ownStreams();
    for (PlayerBase* player : streams.running) {
        // A stream dropped while the devices were rescanned is not ours to
        // start any more.
        if (std::find(own.begin(), own.end(), player) != own.end())
            player->start();
    }
    // The level meter listens again.
    if (currentState && currentState->getType() == AppEngineState::WaitingType && inputMonitoringEnabled &&
        busyCounter == 0)
        currentState->stopMonitoring();
}

// ---------------------------------------------------------------- device changes

int AppEngineImplementation::checkDeviceCount(bool skipScanner)
{
    // A connection that JACK dropped is handled (and PortAudio started
    // afresh) before the lists are compared.
    checkAudioConnection();
    int code = DeviceCheckSkipped;
    if (!skipScanner) {
        // While recording or playing only the rescan is noted; the stop
        // sequence carries it out.
        if (!currentState || currentState->getType() != AppEngineState::WaitingType) {
            if (currentState)
                currentState->onDevicesChanged();
            else
                deviceRescanPending = true;
            return DeviceCheckListChanged;
        }
        if (!rememberedDevices)
            rememberDeviceList();
        const std::shared_ptr<DeviceListFingerprint> before = rememberedDevices;
        const SuspendedStreams suspended = suspendEngineStreams();
        PortAudioSystem::ensureInitialised(true);
        if (!PortAudioSystem::isInitialised()) {
            code = DeviceCheckFailed;
        } else {
            rememberDeviceList();
            const DeviceListFingerprint& after = *rememberedDevices;
            if (after.getLineCount() != before->getLineCount())
                code = DeviceCheckCountChanged;
            else if (after.getDeviceOrderDigest() == before->getDeviceOrderDigest())
                code = DeviceCheckUnchanged;
            else
                code = DeviceCheckListChanged;
        }
        portAudioJustInitialised = PortAudioSystem::isInitialised();
        switch (code) {
        case DeviceCheckCountChanged:
        case DeviceCheckFailed:
            Logger::logMessageString(
                formatW(QStringLiteral("Device Change: Number of audio devices has changed. Devlister returned %d"), code));
            rescanDevicesInternal(false);
            break;
        case DeviceCheckListChanged:
            // Waiting rescans at once (through the stop sequence's hook).
            currentState->onDevicesChanged();
            break;
        default:
            break;
        }
        portAudioJustInitialised = false;
        resumeEngineStreams(suspended);
        return code;
    }
    Logger::logMessageString(
        formatW(QStringLiteral("Device Change: Number of audio devices has changed. Devlister returned %d"), code));
    rescanDevices();
    return code;
}

bool AppEngineImplementation::checkAudioConnection()
{
    if (handlingConnectionLoss || shuttingDown)
        return false;
    // A start of PortAudio that outlasted its caller has ended: the lists
    // are made anew from it.
    if (PortAudioSystem::takeLateStart()) {
        handlingConnectionLoss = true;
        rescanDevicesInternal(false);
        handlingConnectionLoss = false;
        return true;
    }
    if (!PortAudioSystem::audioConnectionInterrupted())
        return false;
    handlingConnectionLoss = true;
    // Stops and closes then no longer wait for the client.
    PortAudioSystem::giveUpJackConnection("its streams stopped answering");
    // One loss is told once, also when PortAudio's fresh start has to wait
    // for a callback still in it (the next check tries again).
    const int loss = PortAudioSystem::jackServerLosses();
    const bool newLoss = loss != handledConnectionLoss;
    handledConnectionLoss = loss;
    const int type = currentState ? currentState->getType() : AppEngineState::WaitingType;
    if (newLoss)
        Logger::logWarningNarrow("Audio connection interrupted: recording and playback stop, PortAudio starts afresh");
    // The stop keeps what a take has recorded; the rescan closes every
    // stream of the engine before PortAudio goes down under it, and
    // starts again what ran.
    rescanDevicesInternal(true);
    // A take that ended is told in a box. A playback that stopped, or the
    // loss while idle, is told in a notice, which holds nothing up: sound
    // comes back by itself once the server does (the device poll keeps
    // looking for it).
    if (newLoss && type == AppEngineState::RecordingType)
        postUserMessage(QStringLiteral("Recording stopped because the audio connection was interrupted.\n"
                                       "What was recorded up to this point is kept."));
    else if (newLoss && type == AppEngineState::PlaybackFileType)
        postUserMessage(QStringLiteral("Playback stopped because the audio connection was interrupted."), false);
    else if (newLoss)
        postUserMessage(QStringLiteral("The audio connection was interrupted."), false);
    handlingConnectionLoss = false;
    return true;
}

void AppEngineImplementation::rescanDevices()
{
    rescanDevicesInternal(!portAudioJustInitialised);
}

void AppEngineImplementation::rescanDevicesInternal(bool reinitialise)
{
    Logger::logMessageString(QStringLiteral("rescannning devices"));
    deviceRescanPending = false;
    stopPlaybackAndRecording(false, false);
    stopPlayingSelectedFrequencies(true);
    if (inputVolumeControl)
        inputVolumeControl->close();
    // A rescan tells of no missing device by itself: the level meter
    // started again below stays quiet, and the next recording attempt says
    // it. Every stream of the engine is closed before PortAudio goes down under
    // it, and what ran starts again on the new device lists.
    const SuspendedStreams suspended = suspendEngineStreams();
    deviceOptions.scanDevices(reinitialise);
    portAudioJustInitialised = false;
    rememberDeviceList();
    if (recorder)
        deviceOptions.updateSupportedInputFormats(*recorder);
    if (inputVolumeControl)
        inputVolumeControl->open(deviceOptions.getInputPaDevice());
    notifyDeviceChangeListeners(true, 0);
    if (midiDevicesOpened)
        openMidiDevices();
    resumeEngineStreams(suspended);
}

void AppEngineImplementation::changeInputDevice(int index)
{
    if (index == deviceOptions.getInputDeviceIndex())
        return;
    AppEngineState* remembered = currentState;
    stopPlaybackAndRecording(false, true);
    const bool wasToneGenerator = deviceOptions.isToneGeneratorInput();
    const QString oldName = deviceOptions.getInputDeviceName();
    deviceOptions.selectInputDevice(index);
    const bool isToneGenerator = deviceOptions.isToneGeneratorInput();
    const QString newName = deviceOptions.getInputDeviceName();
    Logger::printMessage(messageLevel, "Changing input device from '%s' to '%s'", oldName, newName);
    const bool switchedKind = wasToneGenerator != isToneGenerator;
    if (switchedKind) {
        setMidiOutDevice(nullptr);
        recreateRecorder();
    }
    if (recorder)
        deviceOptions.updateSupportedInputFormats(*recorder);
    if (inputVolumeControl) {
        inputVolumeControl->close();
        inputVolumeControl->open(deviceOptions.getInputPaDevice());
    }
    notifyDeviceChangeListeners(true, 0);
    if (switchedKind)
        openMidiDevices();
    if (remembered)
        remembered->restart();
}

void AppEngineImplementation::recreateInputVolumeControl()
{
    FileSessionManager::MainAppWindow* window = FileSessionManager::MainAppWindow::getRegistered();
    if (!window)
        return;
    std::unique_ptr<PortMixerVolumeControl> control = createVolumeControl(true, window);
    inputVolumeControl = std::move(control);
    inputVolumeControl->open(deviceOptions.getInputPaDevice());
}

// ---------------------------------------------------------------- MIDI devices

void AppEngineImplementation::setMidiOutDevice(std::unique_ptr<MidiOutDevice> device)
{
    // The players forget the old device before it goes.
    pianoMidiPlayer->setDevice(device.get());
    midiTonePlayer2->setDevice(device.get());
    midiOutDevice = std::move(device);
}

void AppEngineImplementation::pinMidiOutDevice(std::unique_ptr<MidiOutDevice> device)
{
    midiOutDevicePinned = device != nullptr;
    setMidiOutDevice(std::move(device));
}

void AppEngineImplementation::openMidiOutDevice()
{
    if (midiOutDevicePinned) {
        setMidiOutDevice(std::move(midiOutDevice));
        return;
    }
    const int m = deviceOptions.midiOutDeviceIndex;
    if (m < 1) {
        setMidiOutDevice(nullptr);
        return;
    }
    const bool needNew = !midiOutDevice || (m == 1 && !dynamic_cast<FSMidiOutDevice*>(midiOutDevice.get())) ||
                         (m >= 2 && !dynamic_cast<RtMidiOutDevice*>(midiOutDevice.get()));
    if (needNew) {
        setMidiOutDevice(nullptr);
        if (m == 1)
            setMidiOutDevice(std::make_unique<FSMidiOutDevice>(deviceOptions));
        else
            setMidiOutDevice(std::make_unique<RtMidiOutDevice>());
    }
    if (midiOutDevice->getPortCount() == 0)
        return;
    midiOutDevice->open(m == 1 ? 1u : static_cast<unsigned int>(m - 2));
    Logger::logMessageString(QStringLiteral("Opened midiOutDevice"));
}

void AppEngineImplementation::openMidiDevices()
{
    midiDevicesOpened = true;
    toneDispatcher->stopPlaying(true);
    toneGroupOutputs[0] = toneGroupOutputs[1] = nullptr;
    try {
        openMidiOutDevice();
        if (!toneOutputA) {
            toneOutputA = std::make_unique<PortAudioPlayer>(deviceOptions, toneMutex, 1, false);
            waveAdapterA = std::make_unique<WavePlayerAdapter>(toneOutputA.get(), &toneMutex, 44100.0f);
        }
        const float rate = static_cast<float>(deviceOptions.waveGeneratorSamplingRate2);
        const int32_t latency = deviceOptions.waveGeneratorLatency;
        waveAdapterA->setFormat(rate, latency, options.playSlidersInStereo ? 2 : 1);
        auto* toneRecorder = dynamic_cast<ToneGeneratorRecorder*>(recorder.get());
        if (deviceOptions.midiOutInstrument < 0 && deviceOptions.tonePlayerInstrument < 0) {
            if (!waveAdapterB) {
                toneOutputB.reset();
                toneOutputB = std::make_unique<PortAudioPlayer>(deviceOptions, secondToneMutex, 1, false);
                waveAdapterB = std::make_unique<WavePlayerAdapter>(toneOutputB.get(), &secondToneMutex, 44100.0f);
            }
            waveAdapterB->setFormat(rate, latency, 1);
            toneDispatcher->setTonePlayer(0, waveAdapterB.get());
            toneDispatcher->setTonePlayer(1, waveAdapterA.get());
            toneGroupOutputs[0] = toneOutputB.get();
            toneGroupOutputs[1] = toneOutputA.get();
        } else {
            waveAdapterB.reset();
            toneOutputB.reset();
            auto* synth = dynamic_cast<FSMidiOutDevice*>(midiOutDevice.get());
            PlayerBase* synthOutput = synth ? &synth->getPlayer() : nullptr;
            if (deviceOptions.midiOutInstrument < 0) {
                waveAdapterA->setFormat(rate, latency, 1);
                toneDispatcher->setTonePlayer(0, waveAdapterA.get());
                toneGroupOutputs[0] = toneOutputA.get();
            } else {
                pianoMidiPlayer->setInstrument(deviceOptions.midiOutInstrument);
                toneDispatcher->setTonePlayer(0, pianoMidiPlayer.get());
                toneGroupOutputs[0] = synthOutput;
            }
            if (deviceOptions.tonePlayerInstrument < 0) {
                toneDispatcher->setTonePlayer(1, waveAdapterA.get());
                toneGroupOutputs[1] = toneOutputA.get();
            } else {
                midiTonePlayer2->setInstrument(deviceOptions.tonePlayerInstrument);
                toneDispatcher->setTonePlayer(1, midiTonePlayer2.get());
                toneGroupOutputs[1] = synthOutput;
            }
        }
        applyTuning();
        setToneOutputListener(toneRecorder);
        applyPlaybackVolume();
        closeMidiInput();
        if (deviceOptions.midiInDeviceIndex >= 1) {
            if (RtMidiIn* input = getSharedMidiIn()) {
                RtMidiErrorCallback onError = [](RtMidiError::Type type, const std::string& text, void* user) {
                    midiErrorCallback(static_cast<int>(type), text, user);
                };
                input->setErrorCallback(onError, this);
                input->setCallback(&AppEngineImplementation::midiInputCallback, this);
                input->openPort(static_cast<unsigned int>(deviceOptions.midiInDeviceIndex - 1), "RtMidi Input");
                midiIn = input;
            }
        }
    } catch (const std::exception& error) {
        Logger::printMessage(errorLevel, "openMidi: %s", QString::fromLocal8Bit(error.what()));
    }
}

void AppEngineImplementation::closeMidiInput()
{
    if (!midiIn)
        return;
    // After these no callback runs with this engine as its user data.
    try {
        midiIn->cancelCallback();
        midiIn->closePort();
    } catch (const std::exception& error) {
        Logger::printMessage(errorLevel, "openMidi: %s", QString::fromLocal8Bit(error.what()));
    }
    midiIn = nullptr;
}

void AppEngineImplementation::closeMidiDevices()
{
    stopPlaybackAndRecording(false, true);
    stopPlayingSelectedFrequencies(true);
    toneDispatcher->clearTonePlayers();
    toneGroupOutputs[0] = toneGroupOutputs[1] = nullptr;
    if (midiOutDevicePinned) {
        pianoMidiPlayer->setDevice(nullptr);
        midiTonePlayer2->setDevice(nullptr);
    } else {
        setMidiOutDevice(nullptr);
    }
    midiDevicesOpened = false;
    notifyDeviceChangeListeners(true, 0);
}

void AppEngineImplementation::applyTuning()
{
    ::applyTuning(midiOutDevice.get(), FrequencyConverter::instance(), FrequencyConverter::standardTuningInstance());
}

// ---------------------------------------------------------------- MIDI input

void AppEngineImplementation::midiInputCallback(double timeStamp, std::vector<unsigned char>* message, void* userData)
{
    (void)timeStamp;
    auto* engine = static_cast<AppEngineImplementation*>(userData);
    if (!engine || !message)
        return;
    engine->postMidiInput(*message);
}

void AppEngineImplementation::midiErrorCallback(int type, const std::string& text, void* userData)
{
    (void)userData;
    Logger::printMessage(messageLevel, "RtMidi %i: %s", type, QString::fromLocal8Bit(text.c_str()));
}

void AppEngineImplementation::postMidiInput(const std::vector<unsigned char>& message)
{
    // RtMidi's thread: nothing of the engine is touched here. The copy
    // travels to the GUI thread, where the dispatcher and its sources live.
    QObject* context = guiThreadContext.get();
    if (!context || message.size() < 3)
        return;
    std::vector<unsigned char> copy(message.begin(), message.end());
    QMetaObject::invokeMethod(
        context, [this, copy]() { handleMidiInput(copy); }, Qt::QueuedConnection);
}

void AppEngineImplementation::handleMidiInput(const std::vector<unsigned char>& message)
{
    LUMO_ASSERT_GUI_THREAD();
    if (toneDispatcher)
        toneDispatcher->handleMidiMessage(message);
}

// ---------------------------------------------------------------- LTAS relay

void AppEngineImplementation::onLTASReady(int32_t passCount)
{
    (void)passCount;
    // The LTAS thread: only the main window's queued hand-over.
    if (FileSessionManager::MainAppWindow* window = FileSessionManager::MainAppWindow::getRegistered())
        window->onLTASThreadFinished();
}

void AppEngineImplementation::onLTASReadyInUIThread()
{
    LUMO_ASSERT_GUI_THREAD();
    if (ltasManager)
        ltasManager->collectResults();
    FileSessionOperations::LTASReadyCommand ready;
    applyToFileSessions(ready);
    if (FileSession* session = getActiveFileSession()) {
        if (AnalysisViewAdapter* adapter = session->getViewData()->getAnalysisViewAdapter())
            adapter->rerun();
    }
    if (currentState)
        currentState->requestViewUpdate();
}
