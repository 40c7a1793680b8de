#include "Shell/CrashHandler.h"
#include "Platform/StderrFilter.h"
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QThread>
#include <QSocketNotifier>
#include <QVector>
#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstddef>
#include <exception>
#include <fcntl.h>
#include <new>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

// Xlib's one call used here, declared as <X11/Xlib.h> does: its macros
// (None, Bool, Status, ...) would reach every file of the unity batch.
struct _XDisplay;
using XlibIoErrorHandler = int (*)(_XDisplay*);
extern "C" XlibIoErrorHandler XSetIOErrorHandler(XlibIoErrorHandler handler);

const char* const CCrashHandler::reportFileName = "CrashReport.txt";

namespace {

// --- Fatal crashes ------------------------------------------------------------

// Everything the hooks read is a lock-free atomic set before they are
// installed: a signal handler may neither lock nor see a half-written value.
std::atomic<CCrashHandler::Client*> registeredClient{nullptr};
std::atomic<int> reportFd{-1};
std::atomic<bool> processHooksInstalled{false};
// The thread that handles the crash (0 before the first one).
std::atomic<pid_t> crashingThread{0};

static_assert(std::atomic<CCrashHandler::Client*>::is_always_lock_free);
static_assert(std::atomic<int>::is_always_lock_free);
static_assert(std::atomic<pid_t>::is_always_lock_free);

constexpr std::array<int, 5> fatalSignals = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

// Room for the handler and a client's few calls; the thread's own stack may
// be the one that overflowed.
constexpr std::size_t alternateStackSize = 64 * 1024;

void writeAll(int fd, const char* text, std::size_t length)
{
    while (length > 0) {
        const ssize_t written = ::write(fd, text, length);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        text += written;
        length -= std::size_t(written);
    }
}

// The report line, built without the library (which may allocate or lock):
// "Crash: " + what, the number in decimal when not negative, "\n".
std::size_t formatReportLine(char* line, std::size_t capacity, const char* what, int number)
{
    std::size_t length = 0;
    const auto append = [&](const char* text) {
        for (; *text && length + 1 < capacity; ++text)
            line[length++] = *text;
    };
    append("Crash: ");
    append(what);
    if (number >= 0) {
        char digits[12];
        std::size_t count = 0;
        do {
            digits[count++] = char('0' + number % 10);
            number /= 10;
        } while (number > 0 && count < sizeof digits);
        while (count > 0 && length + 1 < capacity)
            line[length++] = digits[--count];
    }
    line[length++] = '\n';
    return length;
}

[[noreturn]] void endAfterCrash(const char* what, int number)
{
    const pid_t self = ::gettid();
    pid_t first = 0;
    if (!crashingThread.compare_exchange_strong(first, self)) {
        // The client crashed while it was told: end now. Another thread
        // handles the first crash: let it finish and end the process.
        if (first == self)
            ::_exit(1);
        for (;;)
            ::pause();
    }
    char line[64];
    const std::size_t length = formatReportLine(line, sizeof line, what, number);
    const int fd = reportFd.load();
    if (fd >= 0)
        writeAll(fd, line, length);
    // What was written to standard error before the crash comes first; the
    // line itself goes straight to the original, past the filter's thread.
    StderrFilter::flush();
    writeAll(StderrFilter::originalFd(), line, length);
    if (CCrashHandler::Client* client = registeredClient.load())
        client->onCrash();
    ::_exit(1);
}

extern "C" void onFatalSignal(int signalNumber)
{
    endAfterCrash("signal ", signalNumber);
}

void onTerminate()
{
    endAfterCrash("terminate", -1);
}

void onAllocationFailure()
{
    endAfterCrash("out of memory", -1);
}

// The calling thread's alternate signal stack, mapped (not from the heap,
// which a crash may have broken) and given back when the thread ends.
struct AlternateStack
{
    void* memory = nullptr;

    ~AlternateStack()
    {
        if (!memory)
            return;
        stack_t current{};
        if (::sigaltstack(nullptr, &current) == 0 && current.ss_sp == memory) {
            stack_t off{};
            off.ss_flags = SS_DISABLE;
            ::sigaltstack(&off, nullptr);
        }
        ::munmap(memory, alternateStackSize);
    }
};

thread_local AlternateStack alternateStack;

void installAlternateStack()
{
    if (alternateStack.memory)
        return;
    void* memory = ::mmap(nullptr, alternateStackSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (memory == MAP_FAILED)
        return;
    stack_t stack{};
    stack.ss_sp = memory;
    stack.ss_size = alternateStackSize;
    if (::sigaltstack(&stack, nullptr) != 0) {
        ::munmap(memory, alternateStackSize);
        return;
    }
    alternateStack.memory = memory;
}

// The report is the user's alone and only ever appended to. A link or
// anything but a regular file of this user is refused; a FIFO without a
// reader does not block the opening.
int openReport(const QString& folder)
{
    if (!folder.isEmpty())
        QDir().mkpath(folder);
    const QByteArray path = QFile::encodeName(folder + QLatin1String(CCrashHandler::reportFileName));
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
    if (fd < 0)
        return -1;
    struct stat status{};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) || status.st_uid != ::geteuid()
        || ::fchmod(fd, 0600) != 0) {
        ::close(fd);
        return -1;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

// --- Termination signals --------------------------------------------------------

constexpr std::array<int, 3> terminationSignals = {SIGINT, SIGTERM, SIGHUP};

// The pipe's ends, made once; the write end is -1 while no notifier holds
// the signals.
std::atomic<int> terminationWriteFd{-1};
int terminationPipe[2] = {-1, -1};
struct sigaction previousTerminationActions[terminationSignals.size()];

extern "C" void onTerminationSignal(int signalNumber)
{
    const int savedErrno = errno;
    const int fd = terminationWriteFd.load();
    if (fd >= 0) {
        // A full pipe drops the byte (non-blocking): the ones in it already
        // ask for the same thing.
        const unsigned char byte = static_cast<unsigned char>(signalNumber);
        [[maybe_unused]] const ssize_t written = ::write(fd, &byte, 1);
    }
    errno = savedErrno;
}

bool makeTerminationPipe()
{
    static const bool made = ::pipe2(terminationPipe, O_CLOEXEC | O_NONBLOCK) == 0;
    return made;
}

// Bytes of a notifier that went: they are no request to this one.
void drainTerminationPipe()
{
    unsigned char bytes[256];
    while (::read(terminationPipe[0], bytes, sizeof bytes) > 0) {
    }
}

// --- Loss of the X display ------------------------------------------------------

std::atomic<DisplayLossHandler::Ending> displayLossEnding{nullptr};
QtMessageHandler messageHandlerBeforeDisplayLoss = nullptr;
// The thread that ends the process after the loss (0 before it).
std::atomic<pid_t> displayLossThread{0};

[[noreturn]] void endAfterDisplayLoss()
{
    const pid_t self = ::gettid();
    const QCoreApplication* application = QCoreApplication::instance();
    pid_t first = 0;
    if (!application || QThread::currentThread() != application->thread()) {
        // The GUI thread meets the loss at its event loop's next turn.
        for (int i = 0; i < 300; ++i)
            ::usleep(100 * 1000);
        if (displayLossThread.compare_exchange_strong(first, self)) {
            StderrFilter::flush();
            ::_exit(1);
        }
        for (;;)
            ::pause();
    }
    if (!displayLossThread.compare_exchange_strong(first, self)) {
        // The ending itself met the dead display again: it is over.
        if (first == self)
            ::_exit(1);
        for (;;)
            ::pause();
    }
    if (const DisplayLossHandler::Ending ending = displayLossEnding.load())
        ending();
    // Qt's message of the broken connection, and whatever came after it.
    StderrFilter::flush();
    ::_exit(1);
}

// Xlib ends the process when this returns: it does not.
extern "C" int onDisplayIoError(_XDisplay*)
{
    endAfterDisplayLoss();
}

void onQtMessageAfterDisplayLoss(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (messageHandlerBeforeDisplayLoss)
        messageHandlerBeforeDisplayLoss(type, context, message);
    if (DisplayLossHandler::isLossMessage(message))
        endAfterDisplayLoss();
}

} // namespace

void CCrashHandler::setClient(Client* client)
{
    registeredClient.store(client);
}

CCrashHandler::Client* CCrashHandler::client()
{
    return registeredClient.load();
}

bool CCrashHandler::installProcessHooks(const QString& reportFolder)
{
    if (processHooksInstalled.exchange(true))
        return reportFd.load() >= 0;
    reportFd.store(openReport(reportFolder));
    installThreadHooks();
    std::set_terminate(&onTerminate);
    std::set_new_handler(&onAllocationFailure);
    struct sigaction action{};
    action.sa_handler = &onFatalSignal;
    sigemptyset(&action.sa_mask);
    // One shot: a fault inside the handler itself ends the process with the
    // signal's default action instead of looping.
    action.sa_flags = SA_RESETHAND | SA_ONSTACK;
    for (const int signalNumber : fatalSignals)
        ::sigaction(signalNumber, &action, nullptr);
    return reportFd.load() >= 0;
}

void CCrashHandler::installThreadHooks()
{
    installAlternateStack();
}

TerminationSignalNotifier::TerminationSignalNotifier(QObject* parent) : QObject(parent)
{
    if (!makeTerminationPipe() || terminationWriteFd.load() >= 0)
        return;
    drainTerminationPipe();
    notifier = new QSocketNotifier(terminationPipe[0], QSocketNotifier::Read, this);
    connect(notifier, &QSocketNotifier::activated, this, &TerminationSignalNotifier::readSignals);
    terminationWriteFd.store(terminationPipe[1]);
    struct sigaction action{};
    action.sa_handler = &onTerminationSignal;
    sigemptyset(&action.sa_mask);
    // Other threads' system calls go on after the byte is written.
    action.sa_flags = SA_RESTART;
    for (std::size_t i = 0; i < terminationSignals.size(); ++i)
        ::sigaction(terminationSignals[i], &action, &previousTerminationActions[i]);
}

TerminationSignalNotifier::~TerminationSignalNotifier()
{
    if (!notifier)
        return;
    for (std::size_t i = 0; i < terminationSignals.size(); ++i)
        ::sigaction(terminationSignals[i], &previousTerminationActions[i], nullptr);
    terminationWriteFd.store(-1);
}

void TerminationSignalNotifier::readSignals()
{
    QVector<int> received;
    unsigned char bytes[64];
    ssize_t count = 0;
    while ((count = ::read(terminationPipe[0], bytes, sizeof bytes)) > 0) {
        for (ssize_t i = 0; i < count; ++i)
            received.append(bytes[i]);
    }
    // A receiver may delete this object.
    const QPointer<TerminationSignalNotifier> alive(this);
    for (const int signalNumber : received) {
        if (!alive)
            return;
        emit terminationRequested(signalNumber);
    }
}

void DisplayLossHandler::install(Ending ending)
{
    DisplayLossHandler::Ending none = nullptr;
    if (!ending || !displayLossEnding.compare_exchange_strong(none, ending))
        return;
    XSetIOErrorHandler(&onDisplayIoError);
    messageHandlerBeforeDisplayLoss = qInstallMessageHandler(&onQtMessageAfterDisplayLoss);
}

bool DisplayLossHandler::isLossMessage(const QString& message)
{
    // Qt's xcb platform says it either way: "The X11 connection broke (error
    // 1). Did the X11 server die?" when its event loop finds the connection
    // gone, "The X11 connection broke: I/O error (code 1)" from its Xlib I/O
    // error handler.
    return message.startsWith(QLatin1String("The X11 connection broke"));
}
