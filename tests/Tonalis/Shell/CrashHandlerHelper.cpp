// Installs the crash hooks with the report in the folder given, registers a
// client that writes "onCrash" to the file "marker" there (unless
// "--no-client"), and then crashes the way its second argument names.
// Reaching the end of main is a failure of the hooks: exit value 3. With
// "--filtered-stderr" the program's standard-error filter is installed
// first, and 100 equal lines and then "before the crash" are written to
// standard error just before the crash.
//
//   CrashHandlerHelper FOLDER WAY [--no-client] [--filtered-stderr]
//
// The sanitised build's AddressSanitizer installs fatal-signal handlers and
// alternate stacks of its own before main. The tests run this program with
// ASAN_OPTIONS handle_segv=0:handle_sigbus=0:handle_sigfpe=0:handle_sigill=0
// :handle_abort=0:use_sigaltstack=0, so ours, installed here after the
// sanitizer's start-up, are the only ones. The crashing functions are not
// instrumented: the sanitizers would report and abort before the fault.
#include "Shell/CrashHandler.h"
#include "Platform/StderrFilter.h"
#include <QByteArray>
#include <QFile>
#include <QString>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <fcntl.h>
#include <new>
#include <stdexcept>
#include <sys/mman.h>
#include <thread>
#include <unistd.h>

#define LUMO_UNINSTRUMENTED __attribute__((noinline, no_sanitize("address", "undefined")))

namespace {

class MarkerClient : public CCrashHandler::Client
{
public:
    explicit MarkerClient(int fd) : fd(fd) {}
    void onCrash() override
    {
        static const char text[] = "onCrash\n";
        [[maybe_unused]] const ssize_t written = ::write(fd, text, sizeof text - 1);
    }

private:
    int fd;
};

volatile int* volatile nullTarget = nullptr;
volatile int zero = 0;
volatile bool stopRecursion = false;

LUMO_UNINSTRUMENTED void writeThroughNull()
{
    *nullTarget = 1;
}

LUMO_UNINSTRUMENTED int divideByZero()
{
    volatile int numerator = 7;
    return numerator / zero;
}

// Each frame keeps a buffer the compiler cannot drop, so the recursion runs
// into the stack's guard page.
LUMO_UNINSTRUMENTED int recurse(int depth)
{
    volatile char buffer[1024];
    buffer[0] = char(depth);
    if (stopRecursion)
        return 0;
    return recurse(depth + 1) + buffer[0];
}

// A file mapped beyond its end: touching the page raises SIGBUS.
LUMO_UNINSTRUMENTED void touchBeyondEndOfFile(const QString& folder)
{
    const QByteArray path = QFile::encodeName(folder + QStringLiteral("empty"));
    const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_TRUNC, 0600);
    void* page = ::mmap(nullptr, 4096, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (fd < 0 || page == MAP_FAILED)
        std::exit(4);
    *static_cast<volatile char*>(page) = 1;
}

struct PureBase
{
    PureBase() { callVirtual(); }
    virtual ~PureBase() = default;
    virtual void run() = 0;
    LUMO_UNINSTRUMENTED void callVirtual() { run(); }
};

struct PureDerived : PureBase
{
    void run() override {}
};

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3)
        return 2;
    const QString folder = QFile::decodeName(argv[1]) + QLatin1Char('/');
    const char* way = argv[2];
    bool withClient = true;
    bool filteredStderr = false;
    for (int i = 3; i < argc; ++i) {
        if (std::strcmp(argv[i], "--no-client") == 0)
            withClient = false;
        else if (std::strcmp(argv[i], "--filtered-stderr") == 0)
            filteredStderr = true;
    }
    if (filteredStderr && !StderrFilter::install())
        return 5;

    const QByteArray markerPath = QFile::encodeName(folder + QStringLiteral("marker"));
    const int markerFd = ::open(markerPath.constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (markerFd < 0)
        return 2;
    static MarkerClient client(markerFd);
    if (withClient)
        CCrashHandler::setClient(&client);
    CCrashHandler handler;
    handler.installProcessHooks(folder);

    if (filteredStderr) {
        static const char repeated[] = "QPainter::begin: Paint device returned engine == 0, type: 1\n";
        for (int i = 0; i < 100; ++i)
            [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, repeated, sizeof repeated - 1);
        static const char last[] = "before the crash\n";
        [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, last, sizeof last - 1);
    }

    const auto is = [way](const char* name) { return std::strcmp(way, name) == 0; };
    if (is("null-write")) {
        writeThroughNull();
    } else if (is("abort")) {
        std::abort();
    } else if (is("divide-by-zero")) {
        return divideByZero();
    } else if (is("illegal-instruction")) {
        __builtin_trap();
    } else if (is("bus-error")) {
        touchBeyondEndOfFile(folder);
    } else if (is("stack-overflow")) {
        return recurse(0);
    } else if (is("thread-stack-overflow")) {
        std::thread thread([&handler] {
            handler.installThreadHooks();
            std::exit(recurse(0));
        });
        thread.join();
    } else if (is("thread-null-write")) {
        std::thread thread([] { writeThroughNull(); });
        thread.join();
    } else if (is("uncaught-exception")) {
        throw std::runtime_error("not caught anywhere");
    } else if (is("pure-virtual-call")) {
        PureDerived object;
    } else if (is("allocation-failure")) {
        // The sanitizer's operator new reports a failed allocation itself
        // and never reaches the handler: call the installed one directly.
        std::new_handler onFailure = std::get_new_handler();
        if (onFailure)
            onFailure();
    } else if (is("client-crashes")) {
        // A client that crashes while it is told: the second fault ends
        // the process at once, without telling the client again.
        struct CrashingClient : CCrashHandler::Client
        {
            explicit CrashingClient(int fd) : fd(fd) {}
            void onCrash() override
            {
                static const char text[] = "onCrash\n";
                [[maybe_unused]] const ssize_t written = ::write(fd, text, sizeof text - 1);
                writeThroughNull();
            }
            int fd;
        };
        static CrashingClient crashing(markerFd);
        CCrashHandler::setClient(&crashing);
        std::abort();
    } else {
        return 2;
    }
    return 3;
}
