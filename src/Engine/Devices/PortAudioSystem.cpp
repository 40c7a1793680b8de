#include "Devices/PortAudioSystem.h"
#include "Devices/JackClientWatch.h"
#include "Platform/LogFile.h"
#include <QMutex>
#include <QMutexLocker>
#include <alsa/asoundlib.h>
#include <jack/jack.h>
#include <portaudio.h>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

namespace
{
constexpr int paDebugLevel = 5;

// ALSA reports configuration and device trouble through this hook (by
// default straight to stderr). Each message becomes one debug line.
extern "C" void alsaErrorHandler(const char* file, int line, const char* function, int err, const char* fmt, ...)
{
    if (!Logger::detail::passesLevel(paDebugLevel))
        return;
    char message[1024];
    va_list args;
    va_start(args, fmt);
    // ALSA's own printf format, formatted the way ALSA means it.
    std::vsnprintf(message, sizeof message, fmt, args);
    va_end(args);
    QString text = QStringLiteral("ALSA ") + QString::fromUtf8(file ? file : "") + QLatin1Char(':') +
                   QString::number(line) + QStringLiteral(" (") + QString::fromUtf8(function ? function : "") +
                   QStringLiteral(") ") + QString::fromUtf8(message);
    if (err != 0)
        text += QStringLiteral(": ") + QString::fromUtf8(snd_strerror(err));
    LogFile::instance()->write(paDebugLevel, text);
}

// Keeps PortAudio initialised until the process ends. PortAudio is not
// terminated from a static destructor: what its end relies on (the watch of
// JACK clients, the log) may be gone by then, and at exit the system closes
// the ALSA devices and the JACK connection anyway. Call
// PortAudioSystem::terminate() at the end of main instead.
struct Guard
{
    QMutex mutex;
    bool exists = false;       // a guard has been made
    bool initialised = false;  // and Pa_Initialize succeeded
    std::function<PortAudioSystem::DeviceList()> override;
};

Guard& guard()
{
    // Never destroyed: the stream ender's thread may still hold it at exit.
    static Guard* instance = new Guard;
    return *instance;
}

// The guard's lock as the GUI thread takes it: a stream end stuck in
// PortAudio may hold it, and then the caller goes on without PortAudio
// rather than wait for it.
// True while PortAudio's start (or fresh start) goes on after the caller
// stopped waiting for it: it holds the guard until it is done.
std::atomic<bool> startPending{false};
// Set when such a start has ended; taken by takeLateStart.
std::atomic<bool> lateStartEnded{false};

class BoundedGuardLock
{
public:
    explicit BoundedGuardLock(Guard& g, const char* what)
        : mutex(g.mutex), locked(!startPending.load() && g.mutex.tryLock(PortAudioSystem::streamEndLimitMs))
    {
        if (!locked)
            Logger::printMessage(1, "PortAudio is busy (starting, or ending a stream that does not return); %s is "
                                 "skipped",
                                 QString::fromLatin1(what));
    }
    ~BoundedGuardLock()
    {
        if (locked)
            mutex.unlock();
    }
    BoundedGuardLock(const BoundedGuardLock&) = delete;
    BoundedGuardLock& operator=(const BoundedGuardLock&) = delete;
    explicit operator bool() const { return locked; }

private:
    QMutex& mutex;
    bool locked;
};

void terminateLocked(Guard& g)
{
    // At the end a callback still inside PortAudio keeps it as it is.
    if (g.initialised && JackClientWatch::portAudioProcessCallInFlight()) {
        Logger::logWarningNarrow("PortAudio: a callback of the JACK client given up has not returned; PortAudio "
                                 "is left as it is");
        return;
    }
    if (g.initialised) {
        const PaError result = Pa_Terminate();
        if (result != paNoError)
            Logger::printMessage(1, "Pa_Terminate returned %s", PortAudioSystem::errorText(result));
    }
    g.initialised = false;
    g.exists = false;
}

void initialiseLocked(Guard& g, bool reinitialise)
{
    // A test's device list stands in for the whole system.
    if (g.override)
        return;
    if (g.exists && !reinitialise)
        return;
    // Terminating frees what a callback still inside PortAudio is using:
    // the next try comes with the next device check.
    if (g.exists && JackClientWatch::portAudioProcessCallInFlight()) {
        Logger::logWarningNarrow("PortAudio: a callback of the JACK client given up has not returned; PortAudio "
                                 "starts afresh later");
        return;
    }
    if (g.exists && JackClientWatch::portAudioServerGone())
        Logger::logWarningNarrow(
            "PortAudio: the JACK server it was connected to has gone; PortAudio starts afresh");
    if (g.exists)
        terminateLocked(g);
    // This build of PortAudio has no hook for its own debug output; ALSA's
    // messages, which are the noisy ones on this platform, go to the log.
    snd_lib_error_set_handler(alsaErrorHandler);
    // libjack's messages (PortAudio's JACK client is opened in here) go to
    // the log, where a repeated one is counted rather than written again.
    jack_set_error_function(&Logger::logJackError);
    jack_set_info_function(&Logger::logJackInfo);
    // The JACK host registers its shutdown callback in here.
    JackClientWatch::PortAudioInitialisation jackHost;
    const PaError result = Pa_Initialize();
    g.exists = true;
    g.initialised = result == paNoError;
    if (!g.initialised)
        Logger::printMessage(1, "Pa_Initialize returned %s", PortAudioSystem::errorText(result));
}

PortAudioSystem::DeviceList scanLocked(Guard& g)
{
    PortAudioSystem::DeviceList list;
    if (!g.initialised)
        return list;
    const PaDeviceIndex count = Pa_GetDeviceCount();
    for (PaDeviceIndex index = 0; index < count; ++index) {
        const PaDeviceInfo* info = Pa_GetDeviceInfo(index);
        if (!info)
            continue;
        PortAudioSystem::DeviceInfo device;
        device.index = index;
        if (const PaHostApiInfo* host = Pa_GetHostApiInfo(info->hostApi)) {
            device.hostApiType = static_cast<int>(host->type);
            device.hostApiName = QByteArray(host->name ? host->name : "");
        }
        device.rawName = QByteArray(info->name ? info->name : "");
        device.name = QString::fromUtf8(device.rawName);
        device.maxInputChannels = info->maxInputChannels;
        device.maxOutputChannels = info->maxOutputChannels;
        device.defaultSampleRate = info->defaultSampleRate;
        device.defaultLowInputLatency = info->defaultLowInputLatency;
        device.defaultLowOutputLatency = info->defaultLowOutputLatency;
        device.defaultHighInputLatency = info->defaultHighInputLatency;
        device.defaultHighOutputLatency = info->defaultHighOutputLatency;
        list.devices.push_back(device);
    }
    const PaDeviceIndex input = Pa_GetDefaultInputDevice();
    const PaDeviceIndex output = Pa_GetDefaultOutputDevice();
    list.defaultInputDevice = input == paNoDevice ? -1 : input;
    list.defaultOutputDevice = output == paNoDevice ? -1 : output;
    return list;
}

int64_t steadyMilliseconds()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// What this file knows of one open stream. PortAudio calls the stream's
// callbacks with the record as their argument; the record hands them on to
// the owner's, unless the stream has been given up (its owner may be gone).
// A record lives until its stream is closed; one given up, or one of a JACK
// host whose server went, lives until the process ends (a late callback of
// PortAudio's may still come with it).
struct StreamRecord
{
    PaStream* stream = nullptr;
    PaStreamCallback* callback = nullptr;
    void* userData = nullptr;
    std::atomic<PaStreamFinishedCallback*> finished{nullptr};
    bool jack = false;
    size_t outputBytesPerFrame = 0;
    // Steady milliseconds of the last callback, or of the start.
    std::atomic<int64_t> lastCallback{0};
    // Started and neither ended by its callback nor being closed.
    std::atomic<bool> running{false};
    std::atomic<bool> abandoned{false};
};

struct StreamRecords
{
    std::mutex mutex;
    std::vector<std::unique_ptr<StreamRecord>> records;
};

StreamRecords& streamRecords()
{
    // Never destroyed: the audio threads use records until the process has
    // gone (PortAudio is not terminated at exit).
    static StreamRecords* instance = new StreamRecords;
    return *instance;
}

StreamRecord* recordFor(PaStream* stream)
{
    StreamRecords& all = streamRecords();
    std::lock_guard<std::mutex> lock(all.mutex);
    for (const std::unique_ptr<StreamRecord>& r : all.records)
        if (r->stream == stream && !r->abandoned.load())
            return r.get();
    return nullptr;
}

// Marks a record given up unless the ender has closed its stream and
// forgotten it meanwhile.
void abandonRecord(StreamRecord* record)
{
    StreamRecords& all = streamRecords();
    std::lock_guard<std::mutex> lock(all.mutex);
    for (const std::unique_ptr<StreamRecord>& r : all.records)
        if (r.get() == record)
            r->abandoned.store(true);
}

void forgetRecord(StreamRecord* record)
{
    StreamRecords& all = streamRecords();
    std::lock_guard<std::mutex> lock(all.mutex);
    all.records.erase(std::remove_if(all.records.begin(), all.records.end(),
                                     [record](const std::unique_ptr<StreamRecord>& r) { return r.get() == record; }),
                      all.records.end());
}

// No callback of a JACK stream reaches its owner once the client is given
// up (one in flight included: it ends in PortAudio without the owner).
void abandonJackRecords()
{
    StreamRecords& all = streamRecords();
    std::lock_guard<std::mutex> lock(all.mutex);
    for (const std::unique_ptr<StreamRecord>& r : all.records)
        if (r->jack)
            r->abandoned.store(true);
}

std::atomic<void (*)()> callbackHookForTesting{nullptr};

int streamCallbackTrampoline(const void* input, void* output, unsigned long frames,
                             const PaStreamCallbackTimeInfo* timeInfo, PaStreamCallbackFlags flags, void* userData)
{
    auto* record = static_cast<StreamRecord*>(userData);
    if (void (*hook)() = callbackHookForTesting.load())
        hook();
    record->lastCallback.store(steadyMilliseconds());
    if (record->abandoned.load()) {
        if (output)
            std::memset(output, 0, frames * record->outputBytesPerFrame);
        return paAbort;
    }
    const int result = record->callback(input, output, frames, timeInfo, flags, record->userData);
    if (result != paContinue)
        record->running.store(false);
    return result;
}

void streamFinishedTrampoline(void* userData)
{
    auto* record = static_cast<StreamRecord*>(userData);
    record->running.store(false);
    PaStreamFinishedCallback* finished = record->finished.load();
    if (finished && !record->abandoned.load())
        finished(record->userData);
}

size_t sampleBytes(PaSampleFormat format)
{
    switch (format & ~paNonInterleaved) {
    case paFloat32:
    case paInt32:
        return 4;
    case paInt24:
        return 3;
    case paInt16:
        return 2;
    default:
        return 1;
    }
}

// Ends streams on a thread of its own, so that a stop that never returns
// (PortAudio waiting for a JACK process thread that JACK has dropped) holds
// up neither the GUI thread nor the program's end. Jobs run one after the
// other; the thread is made on first use and left running until the
// process ends.
class StreamEnder
{
public:
    struct Job
    {
        std::function<void(Job&)> work;
        std::mutex mutex;
        std::condition_variable changed;
        bool done = false;
        bool late = false;
        bool stopWaking = false;
        std::thread waker;
        // Called on the ender's thread after the work, when the caller had
        // stopped waiting (markLate) before it was done.
        std::function<void()> whenLate;

        // The caller stops waiting; false when the work is done already.
        bool markLate()
        {
            std::lock_guard<std::mutex> lock(mutex);
            if (done)
                return false;
            late = true;
            return true;
        }

        // Waits until the work is done; false when it took longer.
        bool waitFor(int ms)
        {
            std::unique_lock<std::mutex> lock(mutex);
            return changed.wait_for(lock, std::chrono::milliseconds(ms), [this]() { return done; });
        }

        // From another thread, while the work waits for a JACK process
        // thread that will not answer: PortAudio's shutdown callback is
        // repeated until the work is done (its wait ends on it).
        void startWaking()
        {
            std::lock_guard<std::mutex> lock(mutex);
            if (done || stopWaking || waker.joinable())
                return;
            waker = std::thread([this]() {
                const int64_t until = steadyMilliseconds() + 60000;
                std::unique_lock<std::mutex> lock(mutex);
                while (!stopWaking && steadyMilliseconds() < until) {
                    lock.unlock();
                    JackClientWatch::wakePortAudioHost();
                    lock.lock();
                    changed.wait_for(lock, std::chrono::milliseconds(2), [this]() { return stopWaking; });
                }
            });
        }

        // The work's own end, while it still holds PortAudio: no shutdown
        // callback comes after this.
        void finishWaking()
        {
            std::thread running;
            {
                std::lock_guard<std::mutex> lock(mutex);
                stopWaking = true;
                running = std::move(waker);
            }
            changed.notify_all();
            if (running.joinable())
                running.join();
        }
    };

    static StreamEnder& instance()
    {
        // Never destroyed: its thread may still be in PortAudio at exit.
        static StreamEnder* ender = new StreamEnder;
        return *ender;
    }

    void post(const std::shared_ptr<Job>& job)
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            jobs.push_back(job);
            if (!started) {
                started = true;
                std::thread([this]() { run(); }).detach();
            }
        }
        wake.notify_one();
    }

private:
    void run()
    {
        for (;;) {
            std::shared_ptr<Job> job;
            {
                std::unique_lock<std::mutex> lock(mutex);
                wake.wait(lock, [this]() { return !jobs.empty(); });
                job = jobs.front();
                jobs.pop_front();
            }
            job->work(*job);
            job->finishWaking();
            bool wasLate = false;
            {
                std::lock_guard<std::mutex> lock(job->mutex);
                job->done = true;
                wasLate = job->late;
            }
            job->changed.notify_all();
            if (wasLate && job->whenLate)
                job->whenLate();
        }
    }

    std::mutex mutex;
    std::condition_variable wake;
    std::deque<std::shared_ptr<Job>> jobs;
    bool started = false;
};

// Runs work on the ender's thread and waits for it at most limitMs; true
// when it was done in time. Otherwise whenLate runs once it is.
bool runBounded(std::function<void()> work, int limitMs, std::function<void()> whenLate = {})
{
    auto job = std::make_shared<StreamEnder::Job>();
    job->work = [work = std::move(work)](StreamEnder::Job&) { work(); };
    job->whenLate = std::move(whenLate);
    StreamEnder::instance().post(job);
    if (job->waitFor(limitMs))
        return true;
    return !job->markLate();
}

// Starts PortAudio (afresh with reinitialise) on the ender's thread: its
// JACK host opens a client, which a server that hangs keeps waiting for
// minutes. Past the limit the caller goes on without PortAudio (startPending:
// no devices, no streams), and takeLateStart tells once it has started.
void initialiseBounded(bool reinitialise)
{
    Guard& g = guard();
    {
        BoundedGuardLock lock(g, "the device scan");
        if (!lock || g.override || (g.exists && !reinitialise))
            return;
    }
    startPending.store(true);
    const bool inTime = runBounded(
        [reinitialise]() {
            Guard& gg = guard();
            QMutexLocker lock(&gg.mutex);
            initialiseLocked(gg, reinitialise);
        },
        PortAudioSystem::deviceScanLimitMs,
        []() {
            startPending.store(false);
            lateStartEnded.store(true);
            Logger::logWarningNarrow("PortAudio has started after all; the devices are scanned again");
        });
    if (inTime)
        startPending.store(false);
    else
        Logger::printMessage(1, "PortAudio did not start within %d ms (a JACK server that does not answer?); the "
                                "devices are scanned once it has",
                             PortAudioSystem::deviceScanLimitMs);
}

}  // namespace

namespace PortAudioSystem
{
bool takeLateStart()
{
    return lateStartEnded.exchange(false);
}

bool isStarting()
{
    return startPending.load();
}

void ensureInitialised(bool reinitialise)
{
    initialiseBounded(reinitialise);
}

void terminate()
{
    if (startPending.load())
        return;
    // Closing the JACK client waits for its server, too.
    if (!runBounded(
            []() {
                Guard& g = guard();
                QMutexLocker lock(&g.mutex);
                terminateLocked(g);
            },
            deviceScanLimitMs))
        Logger::printMessage(1, "PortAudio did not end within %d ms; it is left to the end of the process",
                             deviceScanLimitMs);
}

bool hasGuard()
{
    if (startPending.load())
        return true;
    Guard& g = guard();
    BoundedGuardLock lock(g, "a look at its state");
    if (!lock)
        return false;
    return g.exists;
}

bool jackServerKnows(const QByteArray& clientName)
{
    jack_status_t status = static_cast<jack_status_t>(0);
    jack_client_t* client = jack_client_open("lumo-device-probe", JackNoStartServer, &status);
    if (!client)
        return false;
    bool known = true;
    if (!clientName.isEmpty()) {
        char* uuid = jack_get_uuid_for_client_name(client, clientName.constData());
        known = uuid != nullptr;
        if (uuid)
            jack_free(uuid);
    }
    jack_client_close(client);
    return known;
}

bool jackHostLost()
{
    return JackClientWatch::portAudioServerGone();
}

bool jackHostConnected()
{
    return JackClientWatch::portAudioClientConnected();
}

int jackServerLosses()
{
    return JackClientWatch::portAudioServerLosses();
}

PaError openStream(PaStream** stream, const PaStreamParameters* input, const PaStreamParameters* output,
                   double sampleRate, unsigned long framesPerBuffer, PaStreamFlags flags,
                   PaStreamCallback* callback, void* userData)
{
    Guard& g = guard();
    BoundedGuardLock lock(g, "opening a stream");
    if (!lock)
        return paDeviceUnavailable;
    bool jack = false;
    for (const PaStreamParameters* side : {input, output}) {
        const PaDeviceInfo* device = side && side->device >= 0 ? Pa_GetDeviceInfo(side->device) : nullptr;
        const PaHostApiInfo* host = device ? Pa_GetHostApiInfo(device->hostApi) : nullptr;
        if (host && host->type == paJACK)
            jack = true;
    }
    if (jack && JackClientWatch::portAudioServerGone())
        return paDeviceUnavailable;
    // A blocking stream has no callbacks to watch.
    if (!callback)
        return Pa_OpenStream(stream, input, output, sampleRate, framesPerBuffer, flags, callback, userData);
    auto record = std::make_unique<StreamRecord>();
    record->callback = callback;
    record->userData = userData;
    record->jack = jack;
    if (output)
        record->outputBytesPerFrame = (output->sampleFormat & paNonInterleaved)
                                          ? 0
                                          : sampleBytes(output->sampleFormat) * static_cast<size_t>(std::max(0, output->channelCount));
    const PaError error = Pa_OpenStream(stream, input, output, sampleRate, framesPerBuffer, flags,
                                        &streamCallbackTrampoline, record.get());
    if (error != paNoError)
        return error;
    record->stream = *stream;
    Pa_SetStreamFinishedCallback(*stream, &streamFinishedTrampoline);
    StreamRecords& all = streamRecords();
    std::lock_guard<std::mutex> recordsLock(all.mutex);
    all.records.push_back(std::move(record));
    return error;
}

void setFinishedCallback(PaStream* stream, PaStreamFinishedCallback* callback)
{
    if (StreamRecord* record = recordFor(stream))
        record->finished.store(callback);
    else
        Pa_SetStreamFinishedCallback(stream, callback);
}

PaError startStream(PaStream* stream)
{
    Guard& g = guard();
    BoundedGuardLock lock(g, "starting a stream");
    if (!lock)
        return paDeviceUnavailable;
    if (JackClientWatch::portAudioServerGone() && Pa_GetStreamHostApiType(stream) == paJACK)
        return paDeviceUnavailable;
    StreamRecord* record = recordFor(stream);
    if (record) {
        record->lastCallback.store(steadyMilliseconds());
        record->running.store(true);
    }
    const PaError error = Pa_StartStream(stream);
    if (error != paNoError && record)
        record->running.store(false);
    return error;
}

namespace
{
// The stop and close of one stream, on the ender's thread.
void endStreamNow(StreamEnder::Job& job, PaStream* stream, StreamEnd end, const QString& what,
                  StreamRecord* record)
{
    Guard& g = guard();
    QMutexLocker lock(&g.mutex);
    // Whatever returns, the shutdown callbacks of a waker end while
    // PortAudio is still held: a re-initialisation frees what they touch.
    struct WakingEnd
    {
        StreamEnder::Job& job;
        ~WakingEnd() { job.finishWaking(); }
    } wakingEnd{job};
    // Closing frees the stream, which the gone host's shutdown callback
    // still walks: Pa_Terminate closes it, once nothing walks the list.
    const auto jackGone = [&]() {
        return JackClientWatch::portAudioServerGone() && Pa_GetStreamHostApiType(stream) == paJACK;
    };
    const bool serverGone = jackGone();
    if (end != StreamEnd::Close || serverGone) {
        const bool stop = end == StreamEnd::Stop;
        PaError error = paNoError;
        const auto halt = [&]() { error = stop ? Pa_StopStream(stream) : Pa_AbortStream(stream); };
        if (serverGone)
            JackClientWatch::runWhilePortAudioWaitsForItsServer(halt);
        else
            halt();
        // Stopping a stream that was not started is no failure here.
        if (error != paNoError && !(jackGone() && error == paStreamIsStopped))
            Logger::printMessage(1, stop ? "Pa_StopStream (%s) returned %s" : "Pa_AbortStream (%s) returned %s",
                                 what, errorText(error));
    }
    // The client may have been given up while the stop waited. The stream
    // stays for Pa_Terminate; its record for good.
    if (jackGone()) {
        if (record)
            record->abandoned.store(true);
        return;
    }
    const PaError error = Pa_CloseStream(stream);
    if (error != paNoError)
        Logger::printMessage(1, "Pa_CloseStream (%s) returned %s", what, errorText(error));
    if (record && !record->abandoned.load())
        forgetRecord(record);
}
}  // namespace

void closeStream(PaStream* stream, StreamEnd end, const char* label)
{
    StreamRecord* record = recordFor(stream);
    // Read now: once the job runs, the ender may free the record.
    const bool jack = !record || record->jack;
    if (record)
        record->running.store(false);
    const QString what = QString::fromLatin1(label);
    auto job = std::make_shared<StreamEnder::Job>();
    job->work = [stream, end, what, record](StreamEnder::Job& self) { endStreamNow(self, stream, end, what, record); };
    StreamEnder::instance().post(job);
    if (job->waitFor(streamEndLimitMs) || !job->markLate())
        return;
    // Past the limit the stream is as good as gone: no callback of it
    // reaches its owner any more, and the stop finishes on its own.
    if (record)
        abandonRecord(record);
    Logger::printMessage(1, "PortAudio: the %s stream did not stop within %d ms; it is given up", what,
                         streamEndLimitMs);
    if (jack) {
        giveUpJackConnection("a stream did not stop in time");
        job->startWaking();
    }
}

bool audioConnectionInterrupted()
{
    if (JackClientWatch::portAudioServerGone())
        return true;
    const int64_t now = steadyMilliseconds();
    StreamRecords& all = streamRecords();
    std::lock_guard<std::mutex> lock(all.mutex);
    for (const std::unique_ptr<StreamRecord>& r : all.records)
        if (r->jack && r->running.load() && !r->abandoned.load() && now - r->lastCallback.load() > streamStallLimitMs)
            return true;
    return false;
}

void giveUpJackConnection(const char* reason)
{
    JackClientWatch::abandonPortAudioClient(reason);
    abandonJackRecords();
}

void setCallbackHookForTesting(void (*hook)())
{
    callbackHookForTesting.store(hook);
}

bool isInitialised()
{
    Guard& g = guard();
    BoundedGuardLock lock(g, "a look at its state");
    if (!lock)
        return false;
    return g.initialised;
}

DeviceList scanDevices()
{
    initialiseBounded(false);
    Guard& g = guard();
    BoundedGuardLock lock(g, "the device scan");
    if (!lock)
        return DeviceList();
    if (g.override)
        return g.override();
    return scanLocked(g);
}

QString entryNameFor(const DeviceInfo& device)
{
    switch (device.hostApiType) {
    case hostApiAlsa:
        return QStringLiteral("ALSA: ") + device.name;
    case hostApiJack:
        return QStringLiteral("JACK: ") + device.name;
    default:
        return QString();
    }
}

QString errorText(int paError)
{
    const char* text = Pa_GetErrorText(static_cast<PaError>(paError));
    return QString::fromUtf8(text ? text : "");
}

void setDeviceListOverrideForTesting(std::function<DeviceList()> provider)
{
    Guard& g = guard();
    QMutexLocker lock(&g.mutex);
    g.override = std::move(provider);
}
}  // namespace PortAudioSystem
