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

// One jack_on_shutdown registration: the client, the callback it asked for
// and whether JACK has called it.
struct Registration
{
    jack_client_t* client = nullptr;
    JackShutdownCallback callback = nullptr;
    void* argument = nullptr;
    bool portAudio = false;
    std::atomic<bool> serverGone{false};
};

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
    static Watch instance;
    return instance;
}

thread_local int portAudioInitialisations = 0;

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
        if (r->client == client)
            return r.get();
    return nullptr;
}

// Whether JACK told client that its server shut down.
bool serverGoneFor(jack_client_t* client)
{
    Watch& w = watch();
    std::lock_guard<std::mutex> lock(w.mutex);
    const Registration* r = findLocked(w, client);
    return r && r->serverGone.load();
}

// JACK's notification thread: the server has gone.
void onShutdown(void* argument)
{
    auto* registration = static_cast<Registration*>(argument);
    if (registration->callback)
        registration->callback(registration->argument);
    registration->serverGone.store(true);
    if (registration->portAudio)
        watch().portAudioLosses.fetch_add(1);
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

void jack_on_shutdown(jack_client_t* client, JackShutdownCallback callback, void* argument)
{
    using Real = void (*)(jack_client_t*, JackShutdownCallback, void*);
    static const Real real = realFunction<Real>("jack_on_shutdown");
    if (!real)
        return;
    Watch& w = watch();
    Registration* registration = nullptr;
    {
        std::lock_guard<std::mutex> lock(w.mutex);
        registration = findLocked(w, client);
        if (!registration) {
            w.registrations.push_back(std::make_unique<Registration>());
            registration = w.registrations.back().get();
            registration->client = client;
        }
        registration->callback = callback;
        registration->argument = argument;
        registration->portAudio = portAudioInitialisations > 0;
    }
    real(client, &onShutdown, registration);
}

int jack_deactivate(jack_client_t* client)
{
    using Real = int (*)(jack_client_t*);
    static const Real real = realFunction<Real>("jack_deactivate");
    if (answerForGoneServer(client, "jack_deactivate"))
        return 0;
    return real ? real(client) : -1;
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
    // Closed: JACK calls none of its callbacks any more.
    Watch& w = watch();
    std::lock_guard<std::mutex> lock(w.mutex);
    w.registrations.erase(std::remove_if(w.registrations.begin(), w.registrations.end(),
                                         [client](const std::unique_ptr<Registration>& r) {
                                             return r->client == client;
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
        if (r->portAudio && r->serverGone.load())
            return true;
    return false;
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
        if (r->portAudio && !r->serverGone.load())
            return true;
    return false;
}

void runWhilePortAudioWaitsForItsServer(const std::function<void()>& call)
{
    JackShutdownCallback callback = nullptr;
    void* argument = nullptr;
    {
        Watch& w = watch();
        std::lock_guard<std::mutex> lock(w.mutex);
        for (const std::unique_ptr<Registration>& r : w.registrations)
            if (r->portAudio && r->serverGone.load() && r->callback) {
                callback = r->callback;
                argument = r->argument;
            }
    }
    if (!callback) {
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
            callback(argument);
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
