// Plays one sound file through the engine's file player to a named output
// device and waits until the engine is back in Waiting.
//
//   PlaybackToDeviceHelper <sound file> <output device list name> <temp base folder>
//                          [--stop-band <lower Hz> <upper Hz>]
//
// With --stop-band the session's frequency filter is switched on with that
// one exclusive band at strength 0, so the filtered stream is what plays.
//
// A program of its own because PortAudio scans its devices once per process:
// the caller sets ALSA_CONFIG_PATH (an ALSA configuration with the device)
// in this program's environment before that scan. The fade length is 10 ms,
// playback does not loop and the volume is 1. Prints "PLAYED <ms>" and exits
// with 0 once the engine has returned to Waiting; 2 for bad arguments, 3 when
// the device is not listed, 4 when the file does not open, 5 when playback
// does not start, 6 when it does not end within 20 s, 7 when the filter
// stage was not set up.
#include "Devices/PortAudioSystem.h"
#include "Engine/AppEngine.h"
#include "Engine/AppEngineImplementation.h"
#include "Engine/AppEngineState.h"
#include "Analysis/FrequencyFilterData.h"
#include "Sessions/FileSession.h"
#include "Sessions/FileSessionImplementation.h"
#include <QCoreApplication>
#include <QElapsedTimer>
#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 4)
        return 2;
    const QString soundFile = QString::fromLocal8Bit(argv[1]);
    const QString deviceName = QString::fromUtf8(argv[2]);
    const QString tempBase = QString::fromLocal8Bit(argv[3]);
    bool stopBand = false;
    float lowerHz = 0.0f;
    float upperHz = 0.0f;
    if (argc > 4) {
        if (argc != 7 || QByteArray(argv[4]) != "--stop-band")
            return 2;
        bool lowerOk = false;
        bool upperOk = false;
        lowerHz = QByteArray(argv[5]).toFloat(&lowerOk);
        upperHz = QByteArray(argv[6]).toFloat(&upperOk);
        if (!lowerOk || !upperOk || !(lowerHz >= 0.0f) || !(upperHz > lowerHz))
            return 2;
        stopBand = true;
    }

    int result = 0;
    {
        AppEngine handle(false);
        handle.createImplementation(false);
        AppEngineImplementation* engine = handle.getImplementation();
        DeviceOptionsManager& devices = engine->getDeviceOptionsManager();
        devices.recordingTempFolder = tempBase + QStringLiteral("/TnTemp/");
        devices.playbackVolume = 1.0f;
        engine->getOptions().fadeInOutTimeMs2 = 10;
        engine->getOptions().loopSelection = false;
        engine->getOptions().loopEntireFile = false;
        devices.scanDevices(false);
        int output = -1;
        for (size_t i = 0; i < devices.outputDevices.size(); ++i)
            if (output < 0 && devices.outputDevices[i].name == deviceName)
                output = static_cast<int>(i);
        if (output < 0) {
            for (const auto& entry : devices.outputDevices)
                std::fprintf(stderr, "listed: %s\n", entry.name.toUtf8().constData());
            return 3;
        }
        devices.setOutputDevice(output);
        // The file device mixes nothing: a synthesizer stream on it would
        // write its own blocks into the same file.
        devices.midiOutDeviceIndex = 0;
        engine->initializeEngine();

        FileSession* session = engine->createFileSession(false, nullptr);
        if (!session->openFile(soundFile, nullptr))
            return 4;
        engine->setActiveFileSession(session, false);
        if (stopBand) {
            FileSessionImplementation* impl = session->getImplementation();
            FrequencyFilterData& filter = impl->sliderData.frequencyFilter;
            filter.active = true;
            filter.inclusive = false;
            filter.bands = {FrequencyFilter(lowerHz, upperHz, 0.0f)};
            filter.selectedBand = nullptr;
            impl->updatePlaybackFilter(*session->getViewData());
            if (!impl->filteredStream)
                return 7;
        }

        QElapsedTimer clock;
        clock.start();
        engine->startPlayback(0);
        const auto type = [engine] {
            return engine->getCurrentState() ? engine->getCurrentState()->getType() : -1;
        };
        if (type() != AppEngineState::PlaybackFileType) {
            result = 5;
        } else {
            while (type() != AppEngineState::WaitingType && clock.elapsed() < 20000)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            if (type() != AppEngineState::WaitingType)
                result = 6;
        }
        if (result == 0) {
            std::printf("PLAYED %lld\n", static_cast<long long>(clock.elapsed()));
            std::fflush(stdout);
        }
        handle.shutdownEngine();
    }
    // Every stream is closed: PortAudio can end in order.
    PortAudioSystem::terminate();
    return result;
}
