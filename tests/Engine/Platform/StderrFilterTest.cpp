/*
 * Checks a filter that puts a pipe in place of standard error and passes lines on to the original,
 * replacing immediate repeats of a line with counts. The fixture first points descriptor 2 at a
 * temporary file, so that file becomes the original when a test calls install. Tests write to
 * descriptor 2, call flush, and then compare the file's whole content. Further tests cover signal
 * handlers, several writing threads, the end of the process and an original with no reader.
 */
#include "Platform/StderrFilter.h"
#include <QByteArray>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// Repeats the write until every byte is taken, as write may accept only part of them. An error
// other than an interruption ends it silently, so lost bytes show up only in the later comparison.
void writeAllToDescriptor(int fd, const QByteArray& bytes)
{
    const char* data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, data, size_t(left));
        if (written < 0) {
            // A signal arrived before anything was written, so the same bytes are tried again.
            if (errno == EINTR)
                continue;
            return;
        }
        data += written;
        left -= written;
    }
}

const QByteArray portAudioCheckLine =
    "Expression '!jack_port_disconnect( stream->jackClient, stream->local_output_ports[i] )' failed in "
    "'src/hostapi/jack/pa_jack.c', line: 1698\n";

QByteArray repeatLine(long long count)
{
    return "(the line above was repeated " + QByteArray::number(count) + (count == 1 ? " time)\n" : " times)\n");
}

// The process's standard error is a file of the test's own while the filter
// runs (so the filter's "original" is that file), and the real one again
// afterwards.
class StderrFilterTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        realStderr = ::dup(STDERR_FILENO);
        ASSERT_GE(realStderr, 0);
        // Has to happen before a test installs the filter, because whatever descriptor 2 refers to
        // then becomes the original.
        redirectToFreshFile();
    }
    void TearDown() override
    {
        // The reset puts the test's file back on descriptor 2, so it must come before the real
        // standard error is restored. In the other order descriptor 2 would be left on the file.
        StderrFilter::resetForTesting();
        ::dup2(realStderr, STDERR_FILENO);
        ::close(realStderr);
    }

    void redirectToFreshFile()
    {
        const QByteArray path = QFile::encodeName(originalPath());
        // Truncating lets the table test reuse one path for its cases. Appending puts each write
        // at the current end of the file.
        const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND, 0600);
        ASSERT_GE(fd, 0);
        ::dup2(fd, STDERR_FILENO);
        ::close(fd);
    }

    QString originalPath() const { return dir.filePath(QStringLiteral("stderr.txt")); }

    // A file that cannot be opened gives the same empty result as an empty file.
    QByteArray original() const
    {
        QFile file(originalPath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QTemporaryDir dir;
    int realStderr = -1;
};

bool isPipe(int fd)
{
    struct stat status {};
    return ::fstat(fd, &status) == 0 && S_ISFIFO(status.st_mode);
}

} // namespace

TEST_F(StderrFilterTest, LinesPassInOrderAndAFloodOfOneBecomesAHandful)
{
    ASSERT_TRUE(StderrFilter::install());
    EXPECT_TRUE(StderrFilter::isInstalled());
    EXPECT_TRUE(isPipe(STDERR_FILENO));
    // This goes through the C library and the flood below straight to the descriptor; both end up
    // in the same pipe.
    std::fprintf(stderr, "QXcbConnection: a warning of %d words\n", 6);
    constexpr int floodLines = 100000;
    for (int i = 0; i < floodLines; ++i)
        writeAllToDescriptor(STDERR_FILENO, portAudioCheckLine);
    writeAllToDescriptor(STDERR_FILENO, "the last line\n");
    // Lines are passed on by another thread, so without the flush the file could be read too
    // early.
    StderrFilter::flush();

    // The counts are running totals, not increments. Of 100,000 equal lines the first passes and
    // 99,999 are repeats, told on reaching 10, 100, 1000 and 10,000. The total of 99,999 follows
    // when a different line arrives.
    const QByteArray expected = "QXcbConnection: a warning of 6 words\n" + portAudioCheckLine + repeatLine(10)
                                + repeatLine(100) + repeatLine(1000) + repeatLine(10000) + repeatLine(floodLines - 1)
                                + "the last line\n";
    EXPECT_EQ(original(), expected);
}

TEST_F(StderrFilterTest, TheRepeatRuleLineByLine)
{
    struct Case {
        const char* name;
        std::vector<QByteArray> writes;   // each one write to descriptor 2
        QByteArray expected;              // at the original after a flush
    };
    const QByteArray longLine = QByteArray(10000, 'x') + '\n';
    // With its line feed this line has 8192 bytes and is still compared, while the line of 10,000
    // characters above is not.
    const QByteArray longestCompared = QByteArray(8191, 'y') + '\n';
    // Repeats are judged on whole lines, not on writes: the five pieces of the split case join
    // into three equal lines, giving one line and a count of 2. Eleven "z" lines are one line and
    // ten repeats; the 10 is told at once, so the flush adds nothing.
    const Case cases[] = {
        {"one repeat, then another line", {"a\na\nb\n"}, "a\n" + repeatLine(1) + "b\n"},
        {"alternating lines all pass", {"a\nb\na\nb\n"}, "a\nb\na\nb\n"},
        {"a line split over writes", {"spl", "it\nsplit\n", "sp", "lit", "\n"}, "split\n" + repeatLine(2)},
        {"empty lines count too", {"\n\n\n"}, "\n" + repeatLine(2)},
        {"a line without its line feed comes at the flush", {"done\nno line feed yet"}, "done\nno line feed yet"},
        {"a flush tells the count not told yet", {"same\nsame\nsame\n"}, "same\n" + repeatLine(2)},
        {"a count just told is not told again", {QByteArray("z\n").repeated(11)}, "z\n" + repeatLine(10)},
        {"lines too long to compare pass unchanged", {longLine, longLine}, longLine + longLine},
        {"the longest line compared is compared", {longestCompared + longestCompared},
         longestCompared + repeatLine(1)},
        {"a long line ends a run of repeats", {"r\nr\n" + longLine + "r\n"}, "r\n" + repeatLine(1) + longLine + "r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // SetUp runs once for the whole table, so each case repeats its steps in the same order:
        // remove the filter, empty the file, install again.
        StderrFilter::resetForTesting();
        redirectToFreshFile();
        ASSERT_TRUE(StderrFilter::install());
        for (const QByteArray& bytes : c.writes)
            writeAllToDescriptor(STDERR_FILENO, bytes);
        StderrFilter::flush();
        EXPECT_EQ(original(), c.expected);
    }
}

TEST_F(StderrFilterTest, TheRestOfALineBegunBeforeAFlushPassesAsItComes)
{
    ASSERT_TRUE(StderrFilter::install());
    writeAllToDescriptor(STDERR_FILENO, "begun");
    StderrFilter::flush();
    EXPECT_EQ(original(), "begun");
    // The first line feed completes the line already begun at the original. The full line after it
    // is passed on, not counted as a repeat of the one that was split by the flush.
    writeAllToDescriptor(STDERR_FILENO, " and ended\nbegun and ended\nnext\nnext\n");
    StderrFilter::flush();
    EXPECT_EQ(original(), "begun and ended\nbegun and ended\nnext\n" + repeatLine(1));
}

TEST_F(StderrFilterTest, TheOriginalIsWritableAndPassesNothingThroughTheFilter)
{
    // Before an install the original is descriptor 2 itself, so a caller can write to originalFd
    // in either state.
    EXPECT_EQ(StderrFilter::originalFd(), STDERR_FILENO);
    ASSERT_TRUE(StderrFilter::install());
    ASSERT_TRUE(StderrFilter::install()) << "a second install changes nothing";
    const int originalFd = StderrFilter::originalFd();
    EXPECT_NE(originalFd, STDERR_FILENO);
    // Not handed to the programs this one starts.
    EXPECT_TRUE(::fcntl(originalFd, F_GETFD) & FD_CLOEXEC);
    writeAllToDescriptor(originalFd, "Crash: signal 11\n");
    EXPECT_EQ(original(), "Crash: signal 11\n") << "straight there, no flush needed";

    StderrFilter::resetForTesting();
    EXPECT_FALSE(StderrFilter::isInstalled());
    EXPECT_EQ(StderrFilter::originalFd(), STDERR_FILENO);
    EXPECT_FALSE(isPipe(STDERR_FILENO)) << "the file is standard error again";
    writeAllToDescriptor(STDERR_FILENO, "after\n");
    EXPECT_EQ(original(), "Crash: signal 11\nafter\n");
}

// A crash handler's order: flush in the signal handler, then the last words
// straight to the original. What was written before comes first.
namespace {
void flushAndWriteLastWords(int)
{
    StderrFilter::flush();
    static const char line[] = "Crash: signal 10\n";
    // One byte less than the array, to leave out its terminating zero.
    [[maybe_unused]] const ssize_t written = ::write(StderrFilter::originalFd(), line, sizeof line - 1);
}
}

TEST_F(StderrFilterTest, AFlushInASignalHandlerPutsTheLastWordsLast)
{
    ASSERT_TRUE(StderrFilter::install());
    struct sigaction action {}, previous {};
    action.sa_handler = &flushAndWriteLastWords;
    sigemptyset(&action.sa_mask);
    ASSERT_EQ(::sigaction(SIGUSR1, &action, &previous), 0);
    for (int i = 0; i < 50; ++i)
        writeAllToDescriptor(STDERR_FILENO, "QObject::connect: no such signal\n");
    writeAllToDescriptor(STDERR_FILENO, "before the crash\n");
    ::raise(SIGUSR1);
    ::sigaction(SIGUSR1, &previous, nullptr);
    EXPECT_EQ(original(), "QObject::connect: no such signal\n" + repeatLine(10) + repeatLine(49)
                              + "before the crash\nCrash: signal 10\n");
}

TEST_F(StderrFilterTest, WritersOnSeveralThreadsAreNotHeldUpAndTheirRepeatsAddUp)
{
    ASSERT_TRUE(StderrFilter::install());
    constexpr int threadCount = 4;
    constexpr int linesPerThread = 50000;
    std::atomic<int> finished{0};
    QElapsedTimer clock;
    clock.start();
    std::vector<std::thread> writers;
    for (int t = 0; t < threadCount; ++t) {
        writers.emplace_back([&finished] {
            // Each line is far shorter than the size up to which a pipe takes a write in one
            // piece, so lines from different threads do not mix and all compare equal.
            for (int i = 0; i < linesPerThread; ++i)
                writeAllToDescriptor(STDERR_FILENO, portAudioCheckLine);
            finished.fetch_add(1);
        });
    }
    for (std::thread& writer : writers)
        writer.join();
    // 200,000 lines, 27 MB: far more than the pipe holds, so the writers
    // finished only because the filter's thread kept reading.
    EXPECT_EQ(finished.load(), threadCount);
    EXPECT_LT(clock.elapsed(), 120000);
    StderrFilter::flush();
    // The four threads together write 200,000 equal lines, so 199,999 are repeats. The last count
    // told on the way is 100,000, and the flush adds the total.
    const QByteArray expected = portAudioCheckLine + repeatLine(10) + repeatLine(100) + repeatLine(1000)
                                + repeatLine(10000) + repeatLine(100000)
                                + repeatLine(threadCount * linesPerThread - 1);
    EXPECT_EQ(original(), expected);
}

// How the process ends: the atexit work of a normal exit, or a flush before
// _exit, passes on what the pipe still holds. In a child process of the
// test's own (gtest's death test), whose standard error gtest reads.
TEST(StderrFilterDeathTest, WhatThePipeHoldsIsPassedOnWhenTheProcessEnds)
{
    // In this style the child runs the test program afresh instead of going on from a fork, which
    // matters in a program that uses threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The exit codes tell the outcomes apart: 9 for a failed install, 3 for the normal exit and 4
    // for _exit. _exit skips the atexit work, hence the flush before it.
    const auto writeAndEnd = [](bool normalExit) {
        if (!StderrFilter::install())
            ::_exit(9);
        for (int i = 0; i < 1000; ++i)
            writeAllToDescriptor(STDERR_FILENO, "the same words\n");
        writeAllToDescriptor(STDERR_FILENO, "the last words\n");
        if (normalExit)
            std::exit(3);
        StderrFilter::flush();
        ::_exit(4);
    };
    // A regular expression, so the brackets of the count lines are escaped. 1000 equal lines make
    // 999 repeats, told at 10, at 100 and when the last words arrive.
    const char* expected = "the same words\n\\(the line above was repeated 10 times\\)\n"
                           "\\(the line above was repeated 100 times\\)\n"
                           "\\(the line above was repeated 999 times\\)\nthe last words\n";
    EXPECT_EXIT(writeAndEnd(true), testing::ExitedWithCode(3), expected);
    EXPECT_EXIT(writeAndEnd(false), testing::ExitedWithCode(4), expected);
}

// A program started as "lumoapp 2>&1 | head": once the reader of its
// standard error has gone, what is passed on is lost, but the process lives
// and its writers go on.
TEST_F(StderrFilterTest, AnOriginalThatNobodyReadsCostsTheLinesNotTheProcess)
{
    // After the closes below, descriptor 2 is the write end of a pipe without a reader. Writing to
    // it raises SIGPIPE, which by default ends the process.
    int unread[2] = {-1, -1};
    ASSERT_EQ(::pipe(unread), 0);
    ::dup2(unread[1], STDERR_FILENO);
    ::close(unread[1]);
    ::close(unread[0]);
    ASSERT_TRUE(StderrFilter::install());
    // The number makes every line different, so none is held back as a repeat.
    for (int i = 0; i < 1000; ++i)
        writeAllToDescriptor(STDERR_FILENO, "line " + QByteArray::number(i) + '\n');
    StderrFilter::flush();
    // A second round, to show that writing and flushing still return after the original has
    // failed.
    writeAllToDescriptor(STDERR_FILENO, "still writing\n");
    StderrFilter::flush();
    SUCCEED() << "the process was not ended by SIGPIPE";
}
