#pragma once
#include <QString>
#include <gtest/gtest.h>
#include <memory>
#include <sys/types.h>

class QTemporaryDir;

class DeviceOptionsManager;

// A private JACK server (dummy back end, 44100 Hz, 256-frame periods, two
// capture and two playback ports) for one test program.
//
// PortAudio scans its devices once per process, when it is first
// initialised, so the server must run before that scan. A global test
// environment therefore starts it before the first test whenever a test
// selected to run belongs to a suite whose name contains "Jack" (for
// example "PortAudioPlayerJackTest"), or when LUMO_TEST_JACK=1 is set.
//
// Every process gets its own server name (CTest runs each test program in
// several shards at once), exported as JACK_DEFAULT_SERVER so that the
// PortAudio JACK host connects to it; JACK_NO_START_SERVER=1 keeps the JACK
// library from starting servers of its own. The server is stopped by its
// process id when the tests end, and dies with the test program if that is
// killed.
namespace JackServerTestSupport {

// One jackd process under a given name (dummy back end, 44100 Hz, 256-frame
// periods, two capture and two playback ports), its output kept in a log
// file. It ends with the test program, also when that is killed, and is
// stopped by its process id.
class ServerProcess
{
public:
    explicit ServerProcess(QString name);
    ~ServerProcess();
    ServerProcess(const ServerProcess&) = delete;
    ServerProcess& operator=(const ServerProcess&) = delete;

    // Starts jackd (waiting up to 2 minutes for a place among the servers
    // JACK allows on the machine) and waits (at most 5 s) until the server
    // answers. False,
    // with a reason, when jackd or jack_wait is missing or the server did
    // not come up.
    bool start(QString* reason);
    // The server's client timeout (jackd -t) for the next start, in
    // milliseconds; 0 for jackd's own.
    void setClientTimeout(int ms) { clientTimeoutMs = ms; }
    // Holds the server (SIGSTOP): it answers nothing until resumed (SIGCONT),
    // as a server that hangs.
    void pause();
    void resume();
    // SIGTERM, then SIGKILL after 15 s; waits for the process.
    void stop();
    // SIGKILL at once, as a server that crashes; waits for the process. Its
    // registry slot is taken over by the next start under the same name.
    void killAtOnce();
    // True while the process runs; reaps it once it ended.
    bool running();
    // The last lines jackd wrote.
    QString log() const;
    const QString& name() const { return serverName; }

private:
    bool startOnce(QString* reason);

    QString serverName;
    int clientTimeoutMs = 0;
    pid_t pid = -1;
    std::unique_ptr<QTemporaryDir> logDir;
    QString logPath;
};

// The name of this process's server ("lumo-test-<pid>").
QString serverName();

// Starts the server unless it runs. False, with a reason, when jackd or
// jack_wait is missing, the server did not come up within 5 s, or PortAudio
// was already initialised without it (its device list would lack JACK).
bool ensureStarted(QString* reason = nullptr);

// True while the server started by this process runs.
bool isRunning();

// Stops the server (SIGTERM, then SIGKILL after 15 s) and waits for it.
void stop();

// True when a test that needs the server must fail rather than skip
// without one: the environment variable CI is "true".
bool mustHaveServer();

// The last lines jackd wrote (for failure messages).
QString serverLog();

// The list name of the server's device, "JACK: system".
QString jackDeviceName();

// Scans the devices (PortAudio is initialised then, so start the server
// first) and chooses the server's device as input, output and signal
// output. False when the lists lack it.
bool chooseJackDevices(DeviceOptionsManager& devices);

}

// In a test body or SetUp: make sure the server runs, else skip with the
// reason (fail instead on CI).
#define LUMO_REQUIRE_JACK_SERVER()                                                                 \
    do {                                                                                           \
        QString lumoJackWhyNot_;                                                                   \
        if (!JackServerTestSupport::ensureStarted(&lumoJackWhyNot_)) {                             \
            if (JackServerTestSupport::mustHaveServer())                                           \
                FAIL() << "JACK server needed: " << lumoJackWhyNot_.toStdString();                 \
            else                                                                                   \
                GTEST_SKIP() << "JACK server unavailable: " << lumoJackWhyNot_.toStdString();      \
        }                                                                                          \
    } while (0)
