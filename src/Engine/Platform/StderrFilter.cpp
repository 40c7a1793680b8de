#include "Platform/StderrFilter.h"
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <limits>
#include <memory>
#include <csignal>
#include <poll.h>
#include <pthread.h>
#include <system_error>
#include <thread>
#include <unistd.h>

// The sanitizers' calls, present only in a sanitised build.
extern "C" void __sanitizer_set_report_fd(void* fd) __attribute__((weak));
extern "C" void __sanitizer_set_death_callback(void (*callback)()) __attribute__((weak));

namespace
{
// The longest line compared, with its line feed.
constexpr std::size_t stderrLineCapacity = 8192;
// What the thread reads at once, and the most it passes on in one write.
constexpr std::size_t stderrChunkSize = 64 * 1024;
// A flush reads what is in the pipe up to this much; writers that keep
// writing meanwhile do not hold it up for ever.
constexpr std::size_t stderrFlushReadLimit = 4 * 1024 * 1024;
constexpr long stderrFlushWaitNanoseconds = 5L * 1000 * 1000 * 1000;

// What flush and originalFd read is a lock-free atomic: they may run in a
// signal handler, on any thread.
std::atomic<int> stderrOriginalFd{-1};
std::atomic<int> stderrControlWriteFd{-1};
std::atomic<pid_t> stderrFilterThreadId{0};
// Flushes asked for (each takes the next number) and the highest number
// whose flush is done.
std::atomic<unsigned long> stderrFlushesAsked{0};
std::atomic<unsigned long> stderrFlushesDone{0};
std::atomic<bool> stderrStopAsked{false};

static_assert(std::atomic<int>::is_always_lock_free);
static_assert(std::atomic<pid_t>::is_always_lock_free);
static_assert(std::atomic<unsigned long>::is_always_lock_free);
static_assert(std::atomic<bool>::is_always_lock_free);

// The descriptors only the installing code and the thread use.
int stderrDataReadFd = -1;
int stderrControlReadFd = -1;
std::thread* stderrFilterThread = nullptr;

void writeAllToOriginalStderr(int fd, const char* bytes, std::size_t length)
{
    while (length > 0) {
        const ssize_t written = ::write(fd, bytes, length);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return;   // nowhere left to tell it
        }
        bytes += written;
        length -= std::size_t(written);
    }
}

// The repeat rule over the bytes read, on the filter's thread only. What it
// passes on is gathered and written at the end of each chunk.
class StderrLineCollapser
{
public:
    explicit StderrLineCollapser(int originalFd) : original(originalFd) {}

    void take(const char* bytes, std::size_t count)
    {
        while (count > 0) {
            const char* newline = static_cast<const char*>(std::memchr(bytes, '\n', count));
            const std::size_t segment = newline ? std::size_t(newline - bytes) + 1 : count;
            if (passingThrough) {
                passOn(bytes, segment);
                passingThrough = newline == nullptr;
            } else if (currentLength + segment > stderrLineCapacity) {
                // Too long to compare: it ends the run of repeats and passes
                // as it is.
                passOnRepeatCount();
                hasPrevious = false;
                passOn(current, currentLength);
                currentLength = 0;
                passOn(bytes, segment);
                passingThrough = newline == nullptr;
            } else {
                std::memcpy(current + currentLength, bytes, segment);
                currentLength += segment;
                if (newline)
                    endLine();
            }
            bytes += segment;
            count -= segment;
        }
        send();
    }

    // Passes on the count not told yet and the line begun; the rest of that
    // line passes on as it comes.
    void finish()
    {
        passOnRepeatCount();
        if (currentLength > 0) {
            hasPrevious = false;
            passOn(current, currentLength);
            currentLength = 0;
            passingThrough = true;
        }
        send();
    }

private:
    void endLine()
    {
        if (hasPrevious && currentLength == previousLength && std::memcmp(current, previous, currentLength) == 0) {
            ++repeats;
            if (repeats == nextReport) {
                passOnRepeatCount();
                nextReport = nextReport <= std::numeric_limits<long long>::max() / 10
                                 ? nextReport * 10
                                 : std::numeric_limits<long long>::max();
            }
        } else {
            passOnRepeatCount();
            passOn(current, currentLength);
            std::memcpy(previous, current, currentLength);
            previousLength = currentLength;
            hasPrevious = true;
            repeats = 0;
            toldRepeats = 0;
            nextReport = 10;
        }
        currentLength = 0;
    }

    void passOnRepeatCount()
    {
        if (repeats == toldRepeats)
            return;
        char line[80];
        const int length = std::snprintf(line, sizeof line, "(the line above was repeated %lld %s)\n", repeats,
                                         repeats == 1 ? "time" : "times");
        if (length > 0)
            passOn(line, std::min(std::size_t(length), sizeof line - 1));
        toldRepeats = repeats;
    }

    void passOn(const char* bytes, std::size_t count)
    {
        if (outLength + count > sizeof out)
            send();
        if (count > sizeof out) {
            writeAllToOriginalStderr(original, bytes, count);
            return;
        }
        std::memcpy(out + outLength, bytes, count);
        outLength += count;
    }

    void send()
    {
        writeAllToOriginalStderr(original, out, outLength);
        outLength = 0;
    }

    const int original;
    // The line being read; passingThrough while the rest of a line that
    // was passed on already (too long, or begun before a flush) comes.
    char current[stderrLineCapacity];
    std::size_t currentLength = 0;
    bool passingThrough = false;
    // The last line passed on, and its repeats since.
    char previous[stderrLineCapacity];
    std::size_t previousLength = 0;
    bool hasPrevious = false;
    long long repeats = 0;
    long long toldRepeats = 0;
    long long nextReport = 10;
    char out[stderrChunkSize];
    std::size_t outLength = 0;
};

// Reads once what the pipe holds (up to a chunk). False at its end: no
// writer is left.
bool readStderrChunk(int fd, StderrLineCollapser& collapser, char* buffer, std::size_t& total)
{
    for (;;) {
        const ssize_t count = ::read(fd, buffer, stderrChunkSize);
        if (count > 0) {
            collapser.take(buffer, std::size_t(count));
            total += std::size_t(count);
            return true;
        }
        if (count == 0)
            return false;
        if (errno == EINTR)
            continue;
        return errno == EAGAIN || errno == EWOULDBLOCK;
    }
}

void runStderrFilter(int dataFd, int controlFd, int originalFd)
{
    stderrFilterThreadId.store(::gettid());
    // The process's signals are the other threads' business; an original
    // that is a pipe nobody reads any more gives EPIPE here, not SIGPIPE.
    // Faults of this thread's own still reach the crash handler.
    sigset_t blocked;
    sigfillset(&blocked);
    for (const int fault : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS})
        sigdelset(&blocked, fault);
    ::pthread_sigmask(SIG_BLOCK, &blocked, nullptr);
    const std::unique_ptr<StderrLineCollapser> collapser(new StderrLineCollapser(originalFd));
    const std::unique_ptr<char[]> buffer(new char[stderrChunkSize]);
    bool dataOpen = true;
    for (;;) {
        pollfd fds[2] = {{controlFd, POLLIN, 0}, {dataOpen ? dataFd : -1, POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) {
            // Ending here would leave the writers blocked once the pipe is
            // full: a failure (out of memory) is waited out instead.
            if (errno != EINTR) {
                const timespec pause{0, 10 * 1000 * 1000};
                ::nanosleep(&pause, nullptr);
            }
            continue;
        }
        std::size_t total = 0;
        if (fds[1].revents != 0)
            dataOpen = readStderrChunk(dataFd, *collapser, buffer.get(), total);
        if ((fds[0].revents & POLLIN) == 0)
            continue;
        char requests[64];
        while (::read(controlFd, requests, sizeof requests) > 0) {
        }
        // Every flush numbered up to here asked after its bytes were in the
        // pipe: reading the pipe empty now passes them on.
        const unsigned long asked = stderrFlushesAsked.load();
        const bool stop = stderrStopAsked.load();
        total = 0;
        while (dataOpen && total < stderrFlushReadLimit) {
            const std::size_t before = total;
            dataOpen = readStderrChunk(dataFd, *collapser, buffer.get(), total);
            if (total == before)
                break;
        }
        collapser->finish();
        stderrFlushesDone.store(asked);
        if (stop)
            return;
    }
}

// A normal exit: what is written from here on goes straight to the
// original, and what the pipe holds is passed on before the process ends.
void finishStderrFilterAtExit()
{
    const int original = stderrOriginalFd.load();
    if (original < 0)
        return;
    ::dup2(original, STDERR_FILENO);
    StderrFilter::flush();
}

void flushStderrFilterBeforeSanitizerDeath()
{
    StderrFilter::flush();
}

void sendSanitizerReportsTo(int fd)
{
    if (__sanitizer_set_report_fd)
        __sanitizer_set_report_fd(reinterpret_cast<void*>(static_cast<std::intptr_t>(fd)));
}

void closeStderrFilterFd(int& fd)
{
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}
}

bool StderrFilter::install()
{
    if (stderrOriginalFd.load() >= 0)
        return true;
    // Without a standard error the pipe could take descriptor 2 itself.
    if (::fcntl(STDERR_FILENO, F_GETFD) < 0)
        return false;
    int data[2] = {-1, -1};
    int control[2] = {-1, -1};
    int original = -1;
    const auto giveUp = [&] {
        closeStderrFilterFd(data[0]);
        closeStderrFilterFd(data[1]);
        closeStderrFilterFd(control[0]);
        closeStderrFilterFd(control[1]);
        closeStderrFilterFd(original);
        return false;
    };
    if (::pipe2(data, O_CLOEXEC) != 0 || ::pipe2(control, O_CLOEXEC | O_NONBLOCK) != 0)
        return giveUp();
    // Only the thread's end is non-blocking, so that a flush can read the
    // pipe empty; the writers' end stays as standard error always is.
    ::fcntl(data[0], F_SETFL, ::fcntl(data[0], F_GETFL) | O_NONBLOCK);
    // As large as an unprivileged process may make it (1 MiB by default);
    // the default size is kept when that is refused.
    ::fcntl(data[1], F_SETPIPE_SZ, 1 << 20);
    original = ::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
    if (original < 0)
        return giveUp();

    stderrStopAsked.store(false);
    stderrFlushesAsked.store(0);
    stderrFlushesDone.store(0);
    try {
        const int dataFd = data[0], controlFd = control[0], originalFd = original;
        stderrFilterThread = new std::thread([dataFd, controlFd, originalFd] {
            runStderrFilter(dataFd, controlFd, originalFd);
        });
    } catch (const std::system_error&) {
        return giveUp();
    }
    if (::dup2(data[1], STDERR_FILENO) < 0) {
        // No writer will come: the thread ends at the pipe's end.
        closeStderrFilterFd(data[1]);
        stderrFilterThread->join();
        delete stderrFilterThread;
        stderrFilterThread = nullptr;
        return giveUp();
    }
    closeStderrFilterFd(data[1]);
    stderrDataReadFd = data[0];
    stderrControlReadFd = control[0];
    stderrControlWriteFd.store(control[1]);
    stderrOriginalFd.store(original);

    sendSanitizerReportsTo(original);
    if (__sanitizer_set_death_callback)
        __sanitizer_set_death_callback(&flushStderrFilterBeforeSanitizerDeath);
    static const bool exitHookRegistered = std::atexit(&finishStderrFilterAtExit) == 0;
    (void)exitHookRegistered;
    return true;
}

bool StderrFilter::isInstalled()
{
    return stderrOriginalFd.load() >= 0;
}

void StderrFilter::flush()
{
    const int control = stderrControlWriteFd.load();
    if (control < 0 || ::gettid() == stderrFilterThreadId.load())
        return;
    const unsigned long ticket = stderrFlushesAsked.fetch_add(1) + 1;
    // Non-blocking: a full pipe holds requests enough to wake the thread.
    const char request = 1;
    [[maybe_unused]] const ssize_t written = ::write(control, &request, 1);
    timespec start{};
    ::clock_gettime(CLOCK_MONOTONIC, &start);
    for (;;) {
        if (stderrFlushesDone.load() >= ticket)
            return;
        timespec now{};
        ::clock_gettime(CLOCK_MONOTONIC, &now);
        const long long waited = (now.tv_sec - start.tv_sec) * 1000000000LL + (now.tv_nsec - start.tv_nsec);
        if (waited >= stderrFlushWaitNanoseconds)
            return;
        const timespec pause{0, 1000 * 1000};
        ::nanosleep(&pause, nullptr);
    }
}

int StderrFilter::originalFd()
{
    const int original = stderrOriginalFd.load();
    return original >= 0 ? original : STDERR_FILENO;
}

void StderrFilter::resetForTesting()
{
    int original = stderrOriginalFd.load();
    if (original < 0)
        return;
    ::dup2(original, STDERR_FILENO);
    stderrStopAsked.store(true);
    const char request = 1;
    [[maybe_unused]] const ssize_t written = ::write(stderrControlWriteFd.load(), &request, 1);
    stderrFilterThread->join();
    delete stderrFilterThread;
    stderrFilterThread = nullptr;
    stderrFilterThreadId.store(0);
    sendSanitizerReportsTo(STDERR_FILENO);
    int control = stderrControlWriteFd.exchange(-1);
    stderrOriginalFd.store(-1);
    closeStderrFilterFd(control);
    closeStderrFilterFd(stderrControlReadFd);
    closeStderrFilterFd(stderrDataReadFd);
    closeStderrFilterFd(original);
}
