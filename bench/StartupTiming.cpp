// Start-up time of lumoapp against a bare QMainWindow program, measured in
// one run on one virtual X server of the program's own: from the spawn of
// the process until its shown signal (the local server in the runtime
// folder that the main window's first show opens) accepts a connection.
// Every spawn gets a fresh home folder, so lumoapp starts as on its first
// run ever. Ten rounds, each one spawn of the baseline and then one of
// lumoapp; prints the medians and the median of the rounds' ratios with
// its target, and exits 0 whatever they are (1 when a program did not
// start or signal).
//   StartupTiming [LUMOAPP BARE_SHOWN_WINDOW]
#include "TimingSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLocalSocket>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>
#include <QTemporaryDir>
#include <QThread>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr int rounds = 10;
constexpr int startTimeoutMs = 60000;
const char* const shownServerName = "BE9CD044-439E-4c84-9BEE-357BC9726D85";

// One Xvfb for the whole run, on a display it picks itself; stopped by its
// process id.
class VirtualXServer
{
public:
    ~VirtualXServer()
    {
        if (pid <= 0)
            return;
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
    }

    // The display name (":N"), empty when Xvfb did not start.
    QString start()
    {
        int fds[2];
        if (pipe(fds) != 0)
            return {};
        const pid_t parent = getpid();
        pid = fork();
        if (pid < 0)
            return {};
        if (pid == 0) {
            prctl(PR_SET_PDEATHSIG, SIGTERM);
            if (getppid() != parent)
                _exit(127);
            close(fds[0]);
            char fd[16];
            std::snprintf(fd, sizeof fd, "%d", fds[1]);
            const char* args[] = {"Xvfb", "-displayfd", fd, "-screen", "0", "1280x1024x24", "-dpi", "96",
                                  "-nolisten", "tcp", nullptr};
            execvp(args[0], const_cast<char**>(args));
            _exit(127);
        }
        close(fds[1]);
        QByteArray number;
        char c = 0;
        while (read(fds[0], &c, 1) == 1 && c != '\n')
            number.append(c);
        close(fds[0]);
        return number.isEmpty() ? QString() : QStringLiteral(":") + QString::fromLatin1(number);
    }

private:
    pid_t pid = -1;
};

// Seconds from the spawn of program until its shown signal accepts a
// connection; negative when it ended or took longer than startTimeoutMs.
double secondsToShown(const QString& program, const QString& display)
{
    QTemporaryDir home;
    if (!home.isValid())
        return -1.0;
    const QString runtime = home.filePath(QStringLiteral("runtime"));
    QDir().mkpath(runtime);
    QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), display);
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.insert(QStringLiteral("HOME"), home.path());
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral(".config")));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral(".local/share")));
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), home.filePath(QStringLiteral(".cache")));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));

    QProcess process;
    process.setProcessEnvironment(environment);
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    const QString server = runtime + QLatin1Char('/') + QLatin1String(shownServerName);

    const auto begin = std::chrono::steady_clock::now();
    process.start(program, QStringList());
    double seconds = -1.0;
    if (process.waitForStarted(startTimeoutMs)) {
        QLocalSocket socket;
        while (TimingSupport::secondsSince(begin) * 1000 < startTimeoutMs) {
            socket.connectToServer(server);
            if (socket.waitForConnected(0) || socket.state() == QLocalSocket::ConnectedState) {
                seconds = TimingSupport::secondsSince(begin);
                break;
            }
            socket.abort();
            if (process.state() == QProcess::NotRunning)
                break;
            QThread::usleep(500);
        }
    }
    process.terminate();
    if (!process.waitForFinished(10000)) {
        process.kill();
        process.waitForFinished(10000);
    }
    return seconds;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    const QString lumoapp = argc > 2 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(LUMO_STARTUP_PROGRAM);
    const QString bare = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QStringLiteral(LUMO_BARE_SHOWN_PROGRAM);

    VirtualXServer xServer;
    const QString display = xServer.start();
    if (display.isEmpty()) {
        std::printf("could not start Xvfb\n");
        return 1;
    }
    std::printf("lumoapp %s\nbaseline %s\nX server %s, %d rounds\n", qPrintable(lumoapp), qPrintable(bare),
                qPrintable(display), rounds);

    // One unmeasured start of each first: the first spawn after a build
    // reads the program files from the disk.
    if (secondsToShown(bare, display) < 0 || secondsToShown(lumoapp, display) < 0) {
        std::printf("a program did not signal its shown main window within %d s\n", startTimeoutMs / 1000);
        return 1;
    }
    std::vector<double> measured, baseline, ratios;
    for (int round = 0; round < rounds; ++round) {
        const double b = secondsToShown(bare, display);
        const double m = secondsToShown(lumoapp, display);
        if (b < 0 || m < 0) {
            std::printf("round %d: a program did not signal its shown main window within %d s\n", round + 1,
                        startTimeoutMs / 1000);
            return 1;
        }
        std::printf("round %2d: lumoapp %.3f s, baseline %.3f s\n", round + 1, m, b);
        baseline.push_back(b);
        measured.push_back(m);
        ratios.push_back(m / b);
    }
    TimingSupport::reportRatio("start-up until the main window is shown, vs a bare window",
                               TimingSupport::median(measured), TimingSupport::median(baseline),
                               TimingSupport::median(ratios), 3.0, 8, 3);
    return 0;
}
