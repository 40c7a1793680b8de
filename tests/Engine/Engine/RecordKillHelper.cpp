// Records a 440 Hz tone through the engine until it is killed: the test kills
// it with SIGKILL and checks what the recording temp file holds.
//
//   RecordKillHelper <output device list name> <temp base folder>
//
// The tone plays on the output device (a JACK server the caller runs); the
// engine records it through the tone-generator recorder that listens to the
// tone's player, mono 32-bit float at 44100 Hz. After every engine tick that
// grew the take it prints one line
//   TICK <frames> <sum of samples> <sum of magnitudes> <temp file path>
// (sums over all frames so far, in file order). Gives up (exit code 6) after
// 30 s so that a test that never kills it cannot fill the disk; 2 for bad
// arguments, 3 when the device is not listed, 4 when the tone does not play,
// 5 when recording does not start.
#include "Audio/FileManager.h"
#include "Devices/PortAudioPlayer.h"
#include "Devices/Recorders.h"
#include "Engine/AppEngine.h"
#include "Engine/AppEngineImplementation.h"
#include "Engine/AppEngineState.h"
#include "Sessions/FileSession.h"
#include <QByteArray>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMutex>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

namespace
{
// A mono 440 Hz sine at half scale that never ends.
class SineSource : public PlayerSource
{
public:
    SineSource() { format.set(1, 44100, 32, true); }
    bool render(float* buffer, int samples) override
    {
        for (int i = 0; i < samples; ++i, ++n)
            buffer[i] = static_cast<float>(0.5 * std::sin(2.0 * M_PI * 440.0 * static_cast<double>(n) / 44100.0));
        return true;
    }
    PlaybackFormat* getFormat() override { return &format; }

private:
    PlaybackFormat format;
    int64_t n = 0;
};
}

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 3)
        return 2;
    const QString deviceName = QString::fromUtf8(argv[1]);
    const QString tempBase = QString::fromLocal8Bit(argv[2]);

    AppEngine handle(false);
    handle.createImplementation(false);
    AppEngineImplementation* engine = handle.getImplementation();
    AppEngineImplementation::setEngineStarted(true);
    DeviceOptionsManager& devices = engine->getDeviceOptionsManager();
    devices.recordingTempFolder = tempBase + QStringLiteral("/TnTemp/");
    engine->getOptions().clearRecordingTimeM = 0;
    devices.scanDevices(false);
    int output = -1;
    for (size_t i = 0; i < devices.outputDevices.size(); ++i)
        if (output < 0 && devices.outputDevices[i].name == deviceName)
            output = static_cast<int>(i);
    if (output < 0)
        return 3;
    devices.setOutputDevice(output);
    devices.setToneGeneratorInput(true);
    devices.inputSamplingRate2 = 44100;
    devices.inputChannelFormat3 = 0;
    devices.inputBitDepthType = 3;
    engine->initializeEngine();

    QMutex toneMutex;
    SineSource tone;
    PortAudioPlayer tonePlayer(devices, toneMutex, 1, false);
    tonePlayer.setSource(&tone);
    auto recorder = std::make_unique<ToneGeneratorRecorder>(devices, engine->getOptions());
    recorder->setObservedPlayer(&tonePlayer);
    tonePlayer.setListener(recorder.get());
    engine->setRecorder(std::move(recorder));
    if (!tonePlayer.start())
        return 4;

    engine->startRecording();
    if (!engine->getCurrentState() || engine->getCurrentState()->getType() != AppEngineState::RecordingType)
        return 5;
    FileSession* session = engine->getActiveFileSession();
    auto* store = session ? dynamic_cast<FileManager*>(session->getFileManager()) : nullptr;
    if (!store)
        return 5;
    const QByteArray path = store->getRecordingSource().path.toLocal8Bit();

    int32_t printed = 0;
    double sum = 0.0;
    double magnitudes = 0.0;
    std::vector<float> block;
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 30000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        const int32_t frames = store->getNumFrames();
        if (frames <= printed)
            continue;
        block.assign(static_cast<size_t>(frames - printed), 0.0f);
        store->readFloatFrames(block.data(), printed, frames - printed, false, false);
        for (float value : block) {
            sum += value;
            magnitudes += std::fabs(value);
        }
        printed = frames;
        // QByteArray::number writes "." whatever the locale.
        std::printf("TICK %d %s %s %s\n", frames, QByteArray::number(sum, 'g', 17).constData(),
                    QByteArray::number(magnitudes, 'g', 17).constData(), path.constData());
        std::fflush(stdout);
    }
    return 6;
}
