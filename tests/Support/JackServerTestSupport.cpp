#include "Support/JackServerTestSupport.h"
#include "Devices/DeviceOptionsManager.h"
#include "Devices/PortAudioSystem.h"
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <portaudio.h>
#include <cerrno>
#include <dirent.h>
#include <sys/file.h>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <sys/prctl.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace JackServerTestSupport {
namespace {

// Whether the child has ended; reaps it then.
bool hasEnded(pid_t pid)
{
    int status = 0;
    const pid_t r = waitpid(pid, &status, WNOHANG);
    return r == pid || (r < 0 && errno == ECHILD);
}

// True when some jackd process runs on this machine (ours or anyone's).
bool anyJackdRunning()
{
    DIR* proc = opendir("/proc");
    if (!proc)
        return true;  // cannot tell: assume one does
    bool found = false;
    while (dirent* entry = readdir(proc)) {
        if (entry->d_name[0] < '0' || entry->d_name[0] > '9')
            continue;
        QFile comm(QStringLiteral("/proc/%1/comm").arg(QString::fromLatin1(entry->d_name)));
        if (comm.open(QIODevice::ReadOnly) && comm.readAll().trimmed() == "jackd") {
            found = true;
            break;
        }
    }
    closedir(proc);
    return found;
}

// JACK keeps a machine-wide registry of eight server slots. A server that
// is killed (SIGKILL, a crashed test run) never frees its slot, and a slot
// is reclaimed only by a later server of the same name, so stale slots of
// old test runs pile up until no server starts at all ("Too many servers
// already active"). With no jackd alive nothing uses the registry, and
// removing it lets the next server create a fresh one.
bool removeStaleRegistry()
{
    if (anyJackdRunning())
        return false;
    return QFile::remove(QStringLiteral("/dev/shm/jack-shm-registry"));
}

// Serialises server start-ups of this project's test programs on this
// machine, so that no program removes the registry while another one's
// server is coming up.
class StartLock
{
public:
    StartLock()
    {
        fd = open("/tmp/lumo-test-jackd.lock", O_RDWR | O_CREAT | O_CLOEXEC, 0666);
        if (fd >= 0)
            flock(fd, LOCK_EX);
    }
    ~StartLock()
    {
        if (fd >= 0)
            close(fd);
    }
    StartLock(const StartLock&) = delete;
    StartLock& operator=(const StartLock&) = delete;

private:
    int fd = -1;
};

struct ServerState
{
    std::mutex mutex;
    ServerProcess process{serverName()};
    bool started = false;  // started here and not stopped since
    bool triedAndFailed = false;
    QString failure;
};

ServerState& state()
{
    static ServerState s;
    return s;
}

bool startLocked(ServerState& s, QString* reason)
{
    // A PortAudio initialised before the server has no JACK devices.
    if (Pa_GetDeviceCount() != paNotInitialized) {
        *reason = QStringLiteral("PortAudio was initialised before the JACK server was started");
        return false;
    }
    if (!s.process.start(reason)) {
        *reason = QStringLiteral("the JACK server did not start: ") + *reason;
        return false;
    }
    return true;
}

// Starts the server before the first test when a selected suite needs it.
class JackEnvironment : public testing::Environment
{
public:
    JackEnvironment()
    {
        // Before anything in this process can touch JACK: connect only to
        // our own server, never start one implicitly.
        setenv("JACK_DEFAULT_SERVER", serverName().toUtf8().constData(), 1);
        setenv("JACK_NO_START_SERVER", "1", 1);
    }

    void SetUp() override
    {
        if (!needed())
            return;
        QString why;
        if (!ensureStarted(&why))
            std::fprintf(stderr, "JACK test server not started: %s\n", why.toLocal8Bit().constData());
    }

    void TearDown() override
    {
        // End PortAudio while the server still runs, so that its JACK
        // client is closed on the server rather than given up.
        if (isRunning())
            PortAudioSystem::terminate();
        stop();
    }

private:
    static bool needed()
    {
        const char* forced = std::getenv("LUMO_TEST_JACK");
        if (forced && QByteArray(forced) == "1")
            return true;
        const testing::UnitTest* unit = testing::UnitTest::GetInstance();
        for (int i = 0; i < unit->total_test_suite_count(); ++i) {
            const testing::TestSuite* suite = unit->GetTestSuite(i);
            if (suite->test_to_run_count() > 0 && QByteArray(suite->name()).contains("Jack"))
                return true;
        }
        return false;
    }
};

[[maybe_unused]] testing::Environment* const environment = testing::AddGlobalTestEnvironment(new JackEnvironment);

}

ServerProcess::ServerProcess(QString name) : serverName(std::move(name)) {}

ServerProcess::~ServerProcess()
{
    stop();
}

void ServerProcess::pause()
{
    if (pid > 0)
        kill(pid, SIGSTOP);
}

void ServerProcess::resume()
{
    if (pid > 0)
        kill(pid, SIGCONT);
}

bool ServerProcess::start(QString* reason)
{
    StartLock lock;
    // JACK has room for a few servers at a time on a machine: while the
    // other test programs' servers fill it, a start waits for a place
    // (2 minutes); a registry left by servers that all went is removed.
    for (int tries = 0; tries < 60; ++tries) {
        if (startOnce(reason))
            return true;
        if (!reason->contains(QStringLiteral("Too many servers already active")))
            return false;
        if (!removeStaleRegistry())
            QThread::sleep(2);
    }
    return false;
}

bool ServerProcess::startOnce(QString* reason)
{
    const QString jackd = QStandardPaths::findExecutable(QStringLiteral("jackd"));
    const QString jackWait = QStandardPaths::findExecutable(QStringLiteral("jack_wait"));
    if (jackd.isEmpty() || jackWait.isEmpty()) {
        *reason = QStringLiteral("jackd or jack_wait is not installed");
        return false;
    }
    logDir = std::make_unique<QTemporaryDir>();
    if (!logDir->isValid()) {
        *reason = QStringLiteral("no temporary folder for the server's log");
        return false;
    }
    logPath = logDir->filePath(QStringLiteral("jackd.log"));

    const QByteArray program = QFile::encodeName(jackd);
    const QByteArray nameBytes = serverName.toUtf8();
    std::vector<QByteArray> args = {program, "--no-realtime", "-n", nameBytes};
    if (clientTimeoutMs > 0) {
        args.push_back("-t");
        args.push_back(QByteArray::number(clientTimeoutMs));
    }
    for (const char* a : {"-d", "dummy", "-r", "44100", "-p", "256", "-C", "2", "-P", "2"})
        args.push_back(a);
    std::vector<char*> argv;
    for (QByteArray& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    const int logFd = open(QFile::encodeName(logPath).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (logFd < 0) {
        *reason = QStringLiteral("cannot create the server's log file");
        return false;
    }
    const pid_t parent = getpid();
    const pid_t child = fork();
    if (child < 0) {
        close(logFd);
        *reason = QStringLiteral("fork failed");
        return false;
    }
    if (child == 0) {
        // Only async-signal-safe calls until exec. The server ends with us,
        // even when the test program is killed.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (getppid() != parent)
            _exit(127);
        dup2(logFd, STDOUT_FILENO);
        dup2(logFd, STDERR_FILENO);
        const int devNull = open("/dev/null", O_RDONLY);
        if (devNull >= 0)
            dup2(devNull, STDIN_FILENO);
        execv(argv[0], argv.data());
        _exit(127);
    }
    close(logFd);
    pid = child;

    QProcess wait;
    wait.start(jackWait, {QStringLiteral("-s"), serverName, QStringLiteral("-w"), QStringLiteral("-t"),
                          QStringLiteral("5")});
    const bool finished = wait.waitForFinished(8000);
    if (!finished) {
        wait.kill();
        wait.waitForFinished(1000);
    }
    const bool up = finished && wait.exitStatus() == QProcess::NormalExit && wait.exitCode() == 0 &&
                    QString::fromLocal8Bit(wait.readAllStandardOutput()).contains(QStringLiteral("available"));
    if (!up || !running()) {
        stop();
        *reason = log();
        return false;
    }
    return true;
}

void ServerProcess::killAtOnce()
{
    if (pid <= 0)
        return;
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    pid = -1;
}

void ServerProcess::stop()
{
    if (pid <= 0)
        return;
    kill(pid, SIGTERM);
    // A server that has to be killed keeps its registry slot (see
    // removeStaleRegistry), so it gets ample time to shut down on a busy
    // machine.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    while (!hasEnded(pid)) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    pid = -1;
}

bool ServerProcess::running()
{
    if (pid > 0 && hasEnded(pid))
        pid = -1;
    return pid > 0;
}

QString ServerProcess::log() const
{
    if (logPath.isEmpty())
        return {};
    QFile f(logPath);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll().right(2000));
}

QString serverName()
{
    return QStringLiteral("lumo-test-%1").arg(static_cast<qint64>(getpid()));
}

bool ensureStarted(QString* reason)
{
    ServerState& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    QString local;
    QString& why = reason ? *reason : local;
    if (s.started) {
        if (s.process.running())
            return true;
        s.started = false;
        why = QStringLiteral("the JACK server ended: ") + s.process.log();
        return false;
    }
    if (s.triedAndFailed) {
        why = s.failure;
        return false;
    }
    if (!startLocked(s, &why)) {
        s.triedAndFailed = true;
        s.failure = why;
        return false;
    }
    s.started = true;
    return true;
}

bool isRunning()
{
    ServerState& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.process.running();
}

void stop()
{
    ServerState& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.process.stop();
    s.started = false;
}

bool mustHaveServer()
{
    const char* ci = std::getenv("CI");
    return ci && QByteArray(ci) == "true";
}

QString serverLog()
{
    ServerState& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.process.log();
}

QString jackDeviceName()
{
    return QStringLiteral("JACK: system");
}

bool chooseJackDevices(DeviceOptionsManager& devices)
{
    devices.scanDevices(false);
    int input = -1;
    int output = -1;
    for (size_t i = 0; i < devices.inputDevices.size(); ++i)
        if (input < 0 && devices.inputDevices[i].name == jackDeviceName())
            input = static_cast<int>(i);
    for (size_t i = 0; i < devices.outputDevices.size(); ++i)
        if (output < 0 && devices.outputDevices[i].name == jackDeviceName())
            output = static_cast<int>(i);
    if (input < 0 || output < 0)
        return false;
    devices.selectInputDevice(input);
    devices.setOutputDevice(output);
    devices.setSignalOutDevice(output);
    return true;
}

}
