#include "Devices/JackClientWatch.h"
#include "Platform/LogFile.h"
#include <dlfcn.h>
#include <jack/jack.h>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace
{
constexpr int debugLevel = 5;

// What is known of one client of this process: the shutdown and process
// callbacks it asked for and whether JACK (or the program) has given it up.
// A client given up is never closed in libjack, and its entry is kept until
// the process ends: JACK and its idle process thread may still hold a
// pointer to it as the argument of their calls.
struct Registration
{
    jack_client_t* client = nullptr;
    JackShutdownCallback callback = nullptr;
    void* argument = nullptr;
    JackProcessCallback process = nullptr;
    void* processArgument = nullptr;
    JackXRunCallback xrun = nullptr;
    void* xrunArgument = nullptr;
    JackSampleRateCallback sampleRate = nullptr;
    void* sampleRateArgument = nullptr;
    bool portAudio = false;
    // JACK told the client that its connection ended, or the program gave
    // the client up (abandonPortAudioClient): nothing of it reaches libjack
    // or PortAudio any more.
    std::atomic<bool> serverGone{false};
    // Process calls handed on to PortAudio and not yet returned.
    std::atomic<int> processCalls{0};
    // Closed by PortAudio after it was given up: only kept. PortAudio's
    // host, which its callbacks take as their argument, is gone then.
    std::atomic<bool> retired{false};
    // Held while PortAudio's shutdown callback runs, and by the close that
    // retires the client: the callback never runs on a host being freed.
    std::mutex callbackMutex;
};

// PortAudio's shutdown callback of a client not yet retired.
void callShutdownCallback(Registration& registration)
{
    std::lock_guard<std::mutex> lock(registration.callbackMutex);
    if (!registration.retired.load() && registration.callback)
        registration.callback(registration.argument);
}

struct Watch
{
    std::mutex mutex;
    // Kept until the client is closed: JACK holds a pointer to each as the
    // argument of its shutdown call.
    std::vector<std::unique_ptr<Registration>> registrations;
    std::atomic<int> portAudioLosses{0};
};

Watch& watch()
{
    // Never destroyed: JACK's threads call in here until the process has
    // gone, also during exit, when static objects go.
    static Watch* instance = new Watch;
    return *instance;
}

thread_local int portAudioInitialisations = 0;
thread_local JackClientWatch::InputPortCapture* portCapture = nullptr;

// libjack's own definition of a function defined here as well.
template <typename Function>
Function realFunction(const char* name)
{
    void* symbol = dlsym(RTLD_NEXT, name);
    if (!symbol)
        Logger::printMessage(1, "JACK: %s not found in libjack", QString::fromLatin1(name));
    return reinterpret_cast<Function>(symbol);
}

Registration* findLocked(Watch& w, jack_client_t* client)
{
    for (const std::unique_ptr<Registration>& r : w.registrations)
        if (r->client == client && !r->retired)
            return r.get();
    return nullptr;
}

Registration* findOrAddLocked(Watch& w, jack_client_t* client)
{
    Registration* registration = findLocked(w, client);
    if (!registration) {
        w.registrations.push_back(std::make_unique<Registration>());
        registration = w.registrations.back().get();
        registration->client = client;
    }
    if (portAudioInitialisations > 0)
        registration->portAudio = true;
    return registration;
}

// Notes one of the callbacks a client asked JACK for; the registration
// is what JACK is given as the argument of the call made here instead.
template <typename Callback>
Registration* rememberCallback(jack_client_t* client, Callback Registration::*slot, void* Registration::*argumentSlot,
                               Callback callback, void* argument)
{
    Watch& w = watch();
    std::lock_guard<std::mutex> lock(w.mutex);
    Registration* registration = findOrAddLocked(w, client);
    registration->*slot = callback;
    registration->*argumentSlot = argument;
    return registration;
}

// Marks a client given up; true when it was not yet.
bool markGone(Registration& registration)
{
    const bool first = !registration.serverGone.exchange(true);
    if (first && registration.portAudio)
        watch().portAudioLosses.fetch_add(1);
    return first;
}

// Whether JACK told client that its server shut down.
bool serverGoneFor(jack_client_t* client)
{
    Watch& w = watch();
    std::lock_guard<std::mutex> lock(w.mutex);
    const Registration* r = findLocked(w, client);
    return r && r->serverGone.load();
}

// Whether client is one JACK still serves: known here (not closed) and not
// given up.
bool liveClient(jack_client_t* client)
{
    Watch& w = watch();
    std::lock_guard<std::mutex> lock(w.mutex);
    const Registration* r = findLocked(w, client);
    return r && !r->serverGone.load();
}

// JACK's notification thread: the server has gone, or it has ended this
// client's connection (a client that kept missing its deadline, say). JACK
// gives the reason; for the client it is the same.
void onInfoShutdown(jack_status_t code, const char* reason, void* argument)
{
    auto* registration = static_cast<Registration*>(argument);
    Logger::printMessage(2, "JACK: the connection of a client ended (status 0x%x): %s", static_cast<int>(code),
                         QString::fromUtf8(reason ? reason : ""));
    // A client given up before has had its callback (and may be retired).
    std::lock_guard<std::mutex> lock(registration->callbackMutex);
    if (!registration->serverGone.load() && !registration->retired.load() && registration->callback)
        registration->callback(registration->argument);
    markGone(*registration);
}

// JACK's process thread. A client given up is not handed on: what it would
// call (PortAudio's host) may be gone.
int onProcess(jack_nframes_t frames, void* argument)
{
    auto* registration = static_cast<Registration*>(argument);
    // Counted before the look at serverGone: whoever gives the client up
    // and then waits for no call in flight cannot miss this one.
    registration->processCalls.fetch_add(1);
    int result = 0;
    if (!registration->serverGone.load() && registration->process)
        result = registration->process(frames, registration->processArgument);
    registration->processCalls.fetch_sub(1);
    return result;
}

// JACK's notification thread; likewise not handed on once given up.
int onXrun(void* argument)
{
    auto* registration = static_cast<Registration*>(argument);
    if (registration->serverGone.load() || !registration->xrun)
        return 0;
    return registration->xrun(registration->xrunArgument);
}

int onSampleRate(jack_nframes_t rate, void* argument)
{
    auto* registration = static_cast<Registration*>(argument);
    if (registration->serverGone.load() || !registration->sampleRate)
        return 0;
    return registration->sampleRate(rate, registration->sampleRateArgument);
}

// A client whose server has gone has nothing left to undo on it, and
// libjack cannot be trusted with it any more: once a server of the same name
// has been started and another client has come and gone, its calls on that
// client read freed memory. Such calls are answered here.
bool answerForGoneServer(jack_client_t* client, const char* name)
{
    if (!serverGoneFor(client))
        return false;
    if (Logger::detail::passesLevel(debugLevel))
        Logger::printMessage(debugLevel, "JACK: %s on a client whose server has gone: done", QString::fromLatin1(name));
    return true;
}
}  // namespace

// ------------------------------------------------------------ libjack's calls

extern "C" {

// Registered as an info-shutdown callback, which JACK calls in place of the
// plain one and which tells why.
void jack_on_shutdown(jack_client_t* client, JackShutdownCallback callback, void* argument)
{
    using Real = void (*)(jack_client_t*, JackInfoShutdownCallback, void*);
    static const Real real = realFunction<Real>("jack_on_info_shutdown");
    if (!real)
        return;
    Watch& w = watch();
    Registration* registration = nullptr;
    {
        std::lock_guard<std::mutex> lock(w.mutex);
        registration = findOrAddLocked(w, client);
        registration->callback = callback;
        registration->argument = argument;
    }
    real(client, &onInfoShutdown, registration);
}

int jack_set_process_callback(jack_client_t* client, JackProcessCallback callback, void* argument)
{
    using Real = int (*)(jack_client_t*, JackProcessCallback, void*);
    static const Real real = realFunction<Real>("jack_set_process_callback");
    if (!real)
        return -1;
    return real(client, &onProcess,
                rememberCallback(client, &Registration::process, &Registration::processArgument, callback, argument));
}

int jack_set_xrun_callback(jack_client_t* client, JackXRunCallback callback, void* argument)
{
    using Real = int (*)(jack_client_t*, JackXRunCallback, void*);
    static const Real real = realFunction<Real>("jack_set_xrun_callback");
    if (!real)
        return -1;
    return real(client, &onXrun,
                rememberCallback(client, &Registration::xrun, &Registration::xrunArgument, callback, argument));
}

int jack_set_sample_rate_callback(jack_client_t* client, JackSampleRateCallback callback, void* argument)
{
    using Real = int (*)(jack_client_t*, JackSampleRateCallback, void*);
    static const Real real = realFunction<Real>("jack_set_sample_rate_callback");
    if (!real)
        return -1;
    return real(client, &onSampleRate,
                rememberCallback(client, &Registration::sampleRate, &Registration::sampleRateArgument, callback, argument));
}

// A port of a client given up has no connections left to undo; asking
// libjack fails, and PortAudio reports each failure on standard error.
int jack_port_disconnect(jack_client_t* client, jack_port_t* port)
{
    using Real = int (*)(jack_client_t*, jack_port_t*);
    static const Real real = realFunction<Real>("jack_port_disconnect");
    if (answerForGoneServer(client, "jack_port_disconnect"))
        return 0;
    return real ? real(client, port) : -1;
}

int jack_deactivate(jack_client_t* client)
{
    using Real = int (*)(jack_client_t*);
    static const Real real = realFunction<Real>("jack_deactivate");
    if (answerForGoneServer(client, "jack_deactivate"))
        return 0;
    return real ? real(client) : -1;
}

// Noted for the capture of this thread (a stream being opened).
jack_port_t* jack_port_register(jack_client_t* client, const char* name, const char* type, unsigned long flags,
                                unsigned long bufferSize)
{
    using Real = jack_port_t* (*)(jack_client_t*, const char*, const char*, unsigned long, unsigned long);
    static const Real real = realFunction<Real>("jack_port_register");
    jack_port_t* port = real ? real(client, name, type, flags, bufferSize) : nullptr;
    if (port && portCapture && (flags & JackPortIsInput))
        portCapture->note(client, port);
    return port;
}

int jack_port_unregister(jack_client_t* client, jack_port_t* port)
{
    using Real = int (*)(jack_client_t*, jack_port_t*);
    static const Real real = realFunction<Real>("jack_port_unregister");
    if (answerForGoneServer(client, "jack_port_unregister"))
        return 0;
    return real ? real(client, port) : -1;
}

int jack_client_close(jack_client_t* client)
{
    using Real = int (*)(jack_client_t*);
    static const Real real = realFunction<Real>("jack_client_close");
    // A client of a gone server is left as it is (its memory and its
    // process thread, which waits for a server that never answers): closing
    // it is what libjack cannot do safely any more.
    const bool gone = answerForGoneServer(client, "jack_client_close");
    const int result = gone ? 0 : real ? real(client) : -1;
    Watch& w = watch();
    std::lock_guard<std::mutex> lock(w.mutex);
    if (gone) {
        // Kept (see Registration): only no longer PortAudio's current client.
        if (Registration* r = findLocked(w, client)) {
            std::lock_guard<std::mutex> callbackLock(r->callbackMutex);
            r->retired.store(true);
        }
        return result;
    }
    // Closed: JACK calls none of its callbacks any more.
    w.registrations.erase(std::remove_if(w.registrations.begin(), w.registrations.end(),
                                         [client](const std::unique_ptr<Registration>& r) {
                                             return r->client == client && !r->retired.load();
                                         }),
                          w.registrations.end());
    return result;
}

}  // extern "C"

// ------------------------------------------------------------ PortAudio's host

namespace JackClientWatch
{
PortAudioInitialisation::PortAudioInitialisation()
{
    ++portAudioInitialisations;
}

PortAudioInitialisation::~PortAudioInitialisation()
{
    --portAudioInitialisations;
}

bool portAudioServerGone()
{
    Watch& w = watch();
    std::lock_guard<std::mutex> lock(w.mutex);
    for (const std::unique_ptr<Registration>& r : w.registrations)
        if (r->portAudio && !r->retired && r->serverGone.load())
            return true;
    return false;
}

bool abandonPortAudioClient(const char* reason)
{
    bool abandoned = false;
    Watch& w = watch();
    std::lock_guard<std::mutex> lock(w.mutex);
    for (const std::unique_ptr<Registration>& r : w.registrations)
        if (r->portAudio && !r->retired && markGone(*r)) {
            abandoned = true;
            Logger::printMessage(2, "JACK: PortAudio's client is given up: %s", QString::fromUtf8(reason));
        }
    return abandoned;
}

bool portAudioProcessCallInFlight()
{
    Watch& w = watch();
    std::lock_guard<std::mutex> lock(w.mutex);
    for (const std::unique_ptr<Registration>& r : w.registrations)
        if (r->portAudio && r->serverGone.load() && r->processCalls.load() > 0)
            return true;
    return false;
}

bool wakePortAudioHost()
{
    Registration* given = nullptr;
    {
        Watch& w = watch();
        std::lock_guard<std::mutex> lock(w.mutex);
        for (const std::unique_ptr<Registration>& r : w.registrations)
            if (r->portAudio && !r->retired && r->serverGone.load() && r->callback)
                given = r.get();
    }
    // A client given up is never erased: the pointer stays good.
    if (!given)
        return false;
    callShutdownCallback(*given);
    return true;
}

int portAudioServerLosses()
{
    return watch().portAudioLosses.load();
}

bool portAudioClientConnected()
{
    Watch& w = watch();
    std::lock_guard<std::mutex> lock(w.mutex);
    for (const std::unique_ptr<Registration>& r : w.registrations)
        if (r->portAudio && !r->retired && !r->serverGone.load())
            return true;
    return false;
}

InputPortCapture::InputPortCapture() : outer(portCapture)
{
    portCapture = this;
}

InputPortCapture::~InputPortCapture()
{
    portCapture = outer;
}

void InputPortCapture::note(void* client, void* port)
{
    // Ports of one client only: a stream has them all on PortAudio's.
    if (captured.client && captured.client != client)
        return;
    captured.client = client;
    captured.ports.push_back(port);
}

StreamPorts InputPortCapture::take()
{
    StreamPorts result = std::move(captured);
    captured = StreamPorts();
    return result;
}

std::vector<std::vector<std::string>> connectionsOf(const StreamPorts& stream)
{
    std::vector<std::vector<std::string>> result;
    auto* client = static_cast<jack_client_t*>(stream.client);
    if (!client || !liveClient(client))
        return result;
    for (void* handle : stream.ports) {
        std::vector<std::string> peers;
        if (const char** names = jack_port_get_connections(static_cast<jack_port_t*>(handle))) {
            for (const char** name = names; *name; ++name)
                peers.emplace_back(*name);
            jack_free(names);
        }
        result.push_back(std::move(peers));
    }
    return result;
}

int connectAgain(const StreamPorts& stream, const std::vector<std::vector<std::string>>& peers)
{
    auto* client = static_cast<jack_client_t*>(stream.client);
    if (!client || !liveClient(client))
        return 0;
    int made = 0;
    for (size_t i = 0; i < stream.ports.size() && i < peers.size(); ++i) {
        auto* port = static_cast<jack_port_t*>(stream.ports[i]);
        for (const std::string& peer : peers[i]) {
            // A client that has gone since took its ports along: asking
            // for them would only log JACK's complaint.
            if (!jack_port_by_name(client, peer.c_str()) || jack_port_connected_to(port, peer.c_str()))
                continue;
            if (jack_connect(client, peer.c_str(), jack_port_name(port)) == 0)
                ++made;
        }
    }
    return made;
}

void runWhilePortAudioWaitsForItsServer(const std::function<void()>& call)
{
    Registration* given = nullptr;
    {
        Watch& w = watch();
        std::lock_guard<std::mutex> lock(w.mutex);
        for (const std::unique_ptr<Registration>& r : w.registrations)
            if (r->portAudio && !r->retired && r->serverGone.load() && r->callback)
                given = r.get();
    }
    if (!given) {
        call();
        return;
    }
    // The host waits on a condition its callback signals; a signal given
    // before the wait began is lost, so it is given again until call ends.
    std::mutex mutex;
    std::condition_variable finished;
    bool done = false;
    std::thread repeater([&]() {
        std::unique_lock<std::mutex> lock(mutex);
        while (!done) {
            lock.unlock();
            callShutdownCallback(*given);
            lock.lock();
            finished.wait_for(lock, std::chrono::milliseconds(2), [&]() { return done; });
        }
    });
    call();
    {
        std::lock_guard<std::mutex> lock(mutex);
        done = true;
    }
    finished.notify_all();
    repeater.join();
}
}  // namespace JackClientWatch
