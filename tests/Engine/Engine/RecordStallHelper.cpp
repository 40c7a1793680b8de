// Records from a JACK input through the engine's own recorder, so that a
// test can stall the whole process (SIGSTOP, SIGCONT) in the middle of a
// take, as an overloaded machine starves it.
//
//   RecordStallHelper <device list name> <temp base folder>
//
// Mono 32-bit float at the server's 44100 Hz. Prints "RECORDING" once the
// take holds frames (its JACK input ports exist then). The line "stop" on
// standard input stops the take, unless the engine has ended it itself (a
// JACK client dropped). Then, after a second for the posted messages:
//   MESSAGE <text, line breaks as \n>      for every message shown
//   TAKE <ms from the start to the take's end> <frames> <rate>
//   SILENT <start> <end>                   for every run of 0.25 s or more
//                                          of exact zeros in the take
//   MARKER <start> <end> <description>     for every marker but the first
//   PEAK <start> <end> <peak>              for each tenth of a second
//   DONE
// Exit codes: 0 after DONE, 2 for bad arguments, 3 when the device is not
// listed, 5 when recording does not start, 6 when nothing came within 20 s
// or no "stop" within 60 s.
#include "Audio/DataSources.h"
#include "Engine/AppEngine.h"
#include "Engine/AppEngineImplementation.h"
#include "Engine/AppEngineState.h"
#include "Markers/FileMarker.h"
#include "Platform/LogFile.h"
#include "Sessions/FileSession.h"
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QString>
#include <poll.h>
#include <unistd.h>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace
{
class PrintingApplication : public Logger::AppBase
{
public:
    QString loadString(int) override { return {}; }
    void showMessage(const QString& text) override { shown.push_back(text); }
    std::vector<QString> shown;
};

// True once a line "stop" has come on standard input.
bool stopAsked(std::string& pending)
{
    pollfd input{STDIN_FILENO, POLLIN, 0};
    while (::poll(&input, 1, 0) > 0 && (input.revents & (POLLIN | POLLHUP))) {
        char buffer[64];
        const ssize_t got = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (got <= 0)
            break;
        pending.append(buffer, static_cast<size_t>(got));
    }
    return pending.find("stop\n") != std::string::npos;
}
}

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 3)
        return 2;
    const QString deviceName = QString::fromUtf8(argv[1]);
    const QString tempBase = QString::fromLocal8Bit(argv[2]);
    PrintingApplication messages;
    Logger::setApplication(&messages);
    // The engine's log beside the take: a failing run shows why.
    LogFile::instance()->open(tempBase + QStringLiteral("/record-stall.log"), 3, true);

    AppEngine handle(false);
    handle.createImplementation(false);
    AppEngineImplementation* engine = handle.getImplementation();
    AppEngineImplementation::setEngineStarted(true);
    DeviceOptionsManager& devices = engine->getDeviceOptionsManager();
    devices.recordingTempFolder = tempBase + QStringLiteral("/TnTemp/");
    engine->getOptions().clearRecordingTimeM = 0;
    engine->getOptions().insertSilenceAfterTake = 0.0;
    devices.scanDevices(false);
    int input = -1;
    for (size_t i = 0; i < devices.inputDevices.size(); ++i)
        if (input < 0 && devices.inputDevices[i].name == deviceName)
            input = static_cast<int>(i);
    if (input < 0)
        return 3;
    devices.selectInputDevice(input);
    devices.inputSamplingRate2 = 44100;
    devices.inputChannelFormat3 = 0;
    devices.inputBitDepthType = 3;
    engine->applySettings();
    engine->initializeEngine();

    bool recording = true;
    QElapsedTimer clock;
    qint64 takeEndMs = -1;
    engine->setStateObserver([&](int type) {
        if (recording && type != AppEngineState::RecordingType) {
            recording = false;
            takeEndMs = clock.elapsed();
        }
    });
    clock.start();
    engine->startRecording();
    if (!engine->getCurrentState() || engine->getCurrentState()->getType() != AppEngineState::RecordingType) {
        LogFile::instance()->flush();
        return 5;
    }
    FileSession* session = engine->getActiveFileSession();
    RecordingDestination* store = session ? session->getFileManager() : nullptr;
    if (!store)
        return 5;

    bool told = false;
    std::string pending;
    while (recording) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        if (!told && store->getNumFrames() > 0) {
            told = true;
            std::printf("RECORDING\n");
            std::fflush(stdout);
        }
        if (!told && clock.elapsed() > 20000)
            return 6;
        if (clock.elapsed() > 60000)
            return 6;
        if (stopAsked(pending) && recording)
            engine->stopPlaybackAndRecording(true, true);
    }
    QElapsedTimer settle;
    settle.start();
    while (settle.elapsed() < 1000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);

    for (QString text : messages.shown)
        std::printf("MESSAGE %s\n", text.replace(QLatin1Char('\n'), QStringLiteral("\\n")).toUtf8().constData());
    const int32_t frames = store->getNumFrames();
    std::printf("TAKE %lld %d 44100\n", static_cast<long long>(takeEndMs), frames);
    std::vector<float> samples(static_cast<size_t>(std::max(0, frames)));
    if (frames > 0)
        store->readFloatFrames(samples.data(), 0, frames, false, false);
    for (int32_t i = 0; i < frames;) {
        int32_t end = i;
        while (end < frames && samples[end] == 0.0f)
            ++end;
        if (end - i >= 11025)
            std::printf("SILENT %d %d\n", i, end);
        i = std::max(end, i + 1);
    }
    const std::vector<FileMarker>& markers = session->getFileMarkerData().markers;
    for (size_t i = 1; i < markers.size(); ++i)
        std::printf("MARKER %d %d %s\n", markers[i].range.start, markers[i].range.end,
                    markers[i].description.toUtf8().constData());
    for (int32_t start = 0; start < frames; start += 4410) {
        const int32_t end = std::min(frames, start + 4410);
        float peak = 0.0f;
        for (int32_t i = start; i < end; ++i)
            peak = std::max(peak, std::fabs(samples[i]));
        std::printf("PEAK %d %d %.4f\n", start, end, peak);
    }
    std::printf("DONE\n");
    std::fflush(stdout);
    engine->setStateObserver({});
    Logger::setApplication(nullptr);
    return 0;
}
