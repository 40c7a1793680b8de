/*
 * Drives crash handling from outside and termination signals from inside. The crash hooks end
 * their process, so the fixture starts a helper program in a temporary folder, lets it crash in
 * the way it names, and gathers exit state, marker, report and standard error into one result for
 * the tests to compare. Marker and report outlive a run, so tests that loop over cases delete the
 * ones whose exact content they check. The later tests raise real signals in the test process
 * itself, which is why each first asserts that its notifier is installed.
 */
#include "Shell/CrashHandler.h"
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>
#include <map>
#include <csignal>
#include <functional>
#include <thread>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// How one run of the helper ended and what it left behind.
struct CrashRun
{
    // The defaults describe a failed run, so a result that was not filled in cannot pass
    // expectEndedWithOne().
    bool finished = false;
    QProcess::ExitStatus status = QProcess::CrashExit;
    int exitCode = -1;
    // One "onCrash" line for each call of the client: the helper opens the file for appending, so
    // a second call would show as a second line.
    QByteArray marker;
    QByteArray report;
    QByteArray standardError;
};

class CrashHandlerTest : public testing::Test
{
protected:
    // A fatal failure in SetUp makes googletest skip the test body, so no helper runs without a
    // folder.
    void SetUp() override { ASSERT_TRUE(folder.isValid()); }

    QString path(const char* name) const { return folder.filePath(QString::fromLatin1(name)); }

    // Empty unless a regular file is there (opening a FIFO would block).
    static QByteArray contents(const QString& filePath)
    {
        // lstat() looks at the link itself, so a symbolic link yields empty content even when its
        // target is a regular file.
        struct stat status{};
        if (::lstat(QFile::encodeName(filePath).constData(), &status) != 0 || !S_ISREG(status.st_mode))
            return QByteArray();
        QFile file(filePath);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // Runs the helper once and collects its traces only after waiting for its end. Nothing is
    // deleted here: content left in the folder by an earlier run shows up in the new result too.
    CrashRun crash(const char* way, bool withClient = true, bool filteredStderr = false)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // The sanitizer's own handlers and alternate stacks off: the
        // helper's hooks are the only ones (see CrashHandlerHelper.cpp).
        environment.insert("ASAN_OPTIONS", "handle_segv=0:handle_sigbus=0:handle_sigfpe=0:handle_sigill=0:"
                                           "handle_abort=0:use_sigaltstack=0:detect_leaks=0");
        QProcess process;
        process.setProcessEnvironment(environment);
        QStringList arguments{folder.path(), QString::fromLatin1(way)};
        if (!withClient)
            arguments << "--no-client";
        if (filteredStderr)
            arguments << "--filtered-stderr";
        process.start(QStringLiteral(LUMO_CRASH_HANDLER_HELPER), arguments);
        CrashRun run;
        // False after 30 seconds or when the helper could not be started; expectEndedWithOne()
        // then stops before it looks at the exit values.
        run.finished = process.waitForFinished(30000);
        run.status = process.exitStatus();
        run.exitCode = process.exitCode();
        run.standardError = process.readAllStandardError();
        run.marker = contents(path("marker"));
        run.report = contents(path(CCrashHandler::reportFileName));
        return run;
    }

    static void expectEndedWithOne(const CrashRun& run)
    {
        // ASSERT leaves only this function: the calling test carries on with its own checks.
        ASSERT_TRUE(run.finished);
        EXPECT_EQ(run.status, QProcess::NormalExit) << "killed by a signal: the hooks did not catch it";
        // The helper's own exits use other values: 2 for bad arguments or no marker file, 3 when
        // the crash came back to main, 4 and 5 for failed preparations. So 1 can be told apart
        // from them.
        EXPECT_EQ(run.exitCode, 1) << run.standardError.constData();
    }

    QTemporaryDir folder;
};

// A way to crash the helper, and the line it is to report.
struct CrashWay
{
    const char* way;
    // Compared as the whole report, newline included, so a second line in the file fails the test
    // as well.
    QByteArray line;
};

} // namespace

// The signal numbers are those of Linux, such as 7 for a bus error. In "client-crashes" the helper
// aborts and its client then writes through null: the report must name the first signal, 6, and
// not the 11 that followed.
TEST_F(CrashHandlerTest, EveryWayToCrashTellsTheClientOnceWritesOneLineAndEndsWithOne)
{
    const CrashWay cases[] = {
        {"null-write", "Crash: signal 11\n"},
        {"abort", "Crash: signal 6\n"},
        {"divide-by-zero", "Crash: signal 8\n"},
        {"illegal-instruction", "Crash: signal 4\n"},
        {"bus-error", "Crash: signal 7\n"},
        // Only an alternate stack leaves room for the handler here.
        {"stack-overflow", "Crash: signal 11\n"},
        {"thread-stack-overflow", "Crash: signal 11\n"},
        {"thread-null-write", "Crash: signal 11\n"},
        {"uncaught-exception", "Crash: terminate\n"},
        {"pure-virtual-call", "Crash: terminate\n"},
        {"allocation-failure", "Crash: out of memory\n"},
        // The client's own fault ends the process without a second call.
        {"client-crashes", "Crash: signal 6\n"},
    };
    for (const CrashWay& c : cases) {
        SCOPED_TRACE(c.way);
        // Both files are appended to, so the lines of the previous case would break the exact
        // comparisons below.
        QFile::remove(path("marker"));
        QFile::remove(path(CCrashHandler::reportFileName));
        const CrashRun run = crash(c.way);
        expectEndedWithOne(run);
        EXPECT_EQ(run.marker, "onCrash\n");
        EXPECT_EQ(run.report, c.line);
        EXPECT_TRUE(run.standardError.contains(c.line)) << run.standardError.constData();
    }
}

TEST_F(CrashHandlerTest, WithoutAClientACrashStillEndsWithOneAndItsReportLine)
{
    const CrashWay cases[] = {
        {"null-write", "Crash: signal 11\n"},
        {"abort", "Crash: signal 6\n"},
        {"divide-by-zero", "Crash: signal 8\n"},
        {"uncaught-exception", "Crash: terminate\n"},
    };
    for (const CrashWay& c : cases) {
        SCOPED_TRACE(c.way);
        QFile::remove(path(CCrashHandler::reportFileName));
        const CrashRun run = crash(c.way, false);
        expectEndedWithOne(run);
        // The helper creates the marker before it considers its client, so the file is there but
        // must have stayed empty.
        EXPECT_EQ(run.marker, "");
        EXPECT_EQ(run.report, c.line);
    }
}

// Under the program's standard-error filter the last words still come, and
// after everything written before the crash, on whichever thread it came.
TEST_F(CrashHandlerTest, UnderTheStderrFilterTheCrashLineComesLastAndNothingBeforeItIsLost)
{
    const CrashWay cases[] = {
        {"null-write", "Crash: signal 11\n"},
        {"abort", "Crash: signal 6\n"},
        {"thread-null-write", "Crash: signal 11\n"},
        {"uncaught-exception", "Crash: terminate\n"},
    };
    // The first of the helper's 100 equal lines appears as itself and the other 99 are only
    // counted. The second notice gives the total, 99, and not the 89 since the first notice.
    const QByteArray before = "QPainter::begin: Paint device returned engine == 0, type: 1\n"
                              "(the line above was repeated 10 times)\n"
                              "(the line above was repeated 99 times)\n"
                              "before the crash\n";
    for (const CrashWay& c : cases) {
        SCOPED_TRACE(c.way);
        QFile::remove(path(CCrashHandler::reportFileName));
        const CrashRun run = crash(c.way, true, true);
        expectEndedWithOne(run);
        EXPECT_EQ(run.report, c.line);
        // Earlier output is allowed in front, but nothing may come between these lines and the
        // crash line, or after it.
        EXPECT_TRUE(run.standardError.endsWith(before + c.line)) << run.standardError.constData();
    }
}

TEST_F(CrashHandlerTest, TheReportIsTheUsersAloneAndKeepsEarlierCrashes)
{
    const QString report = path(CCrashHandler::reportFileName);
    {
        QFile earlier(report);
        ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
        earlier.write("Crash: signal 6\n");
    }
    // Set explicitly because the mode of a newly created file depends on the umask. The run has to
    // narrow 0644 to 0600.
    ASSERT_EQ(::chmod(QFile::encodeName(report).constData(), 0644), 0);

    const CrashRun run = crash("null-write");
    expectEndedWithOne(run);
    EXPECT_EQ(run.report, "Crash: signal 6\nCrash: signal 11\n");
    struct stat status{};
    ASSERT_EQ(::stat(QFile::encodeName(report).constData(), &status), 0);
    // The mask drops the file type bits that st_mode also carries.
    EXPECT_EQ(status.st_mode & 0777, 0600u);
}

TEST_F(CrashHandlerTest, AReportThatIsNoRegularFileIsLeftAloneAndTheCrashEndsAllTheSame)
{
    const QByteArray report = QFile::encodeName(path(CCrashHandler::reportFileName));
    const QString target = path("someone-elses-file");
    struct Case
    {
        const char* name;
        // Puts the obstacle at the report's path. An ASSERT that fails inside leaves only the
        // lambda, not the test.
        std::function<void()> prepare;
    };
    const Case cases[] = {
        {"a symbolic link",
         [&] {
             QFile file(target);
             ASSERT_TRUE(file.open(QIODevice::WriteOnly));
             file.write("kept\n");
             // Closing flushes the text, so it is in the file before the helper starts.
             file.close();
             ASSERT_EQ(::symlink(QFile::encodeName(target).constData(), report.constData()), 0);
         }},
        // Opening a FIFO nobody reads would block the start-up.
        {"a FIFO", [&] { ASSERT_EQ(::mkfifo(report.constData(), 0600), 0); }},
        {"a folder", [&] { ASSERT_EQ(::mkdir(report.constData(), 0700), 0); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Of the two calls after this one, unlink() takes away a link or FIFO and rmdir() an empty
        // folder. The one that does not fit just fails, so their results are ignored. Unlinking
        // the symbolic link leaves its target in place for the check after the loop.
        QFile::remove(path("marker"));
        ::unlink(report.constData());
        ::rmdir(report.constData());
        c.prepare();
        const CrashRun run = crash("abort");
        expectEndedWithOne(run);
        EXPECT_EQ(run.marker, "onCrash\n");
        // The report's path holds no regular file here, so standard error is where the line has to
        // show.
        EXPECT_TRUE(run.standardError.contains("Crash: signal 6\n")) << run.standardError.constData();
    }
    EXPECT_EQ(contents(target), "kept\n");
}

namespace {

// Passing null as the new action makes sigaction() a pure query. The word struct is needed because
// the function of the same name hides the type.
struct sigaction dispositionOf(int signalNumber)
{
    struct sigaction action{};
    ::sigaction(signalNumber, nullptr, &action);
    return action;
}

} // namespace

TEST(TerminationSignalNotifierTest, EachTerminationSignalArrivesAsItsNumberOnTheGuiThread)
{
    TerminationSignalNotifier notifier;
    ASSERT_TRUE(notifier.isInstalled());
    QThread* receivedOn = nullptr;
    // A direct connection runs the lambda on the emitting thread, so receivedOn shows where the
    // emission happened. A queued one would move the call to the notifier's thread and hide a
    // wrong one.
    QObject::connect(&notifier, &TerminationSignalNotifier::terminationRequested, &notifier,
                     [&receivedOn] { receivedOn = QThread::currentThread(); }, Qt::DirectConnection);
    QSignalSpy spy(&notifier, &TerminationSignalNotifier::terminationRequested);
    struct Case
    {
        int signalNumber;
        // The handler then runs on that thread, not on the GUI thread.
        bool fromAnotherThread;
    };
    const Case cases[] = {{SIGINT, false}, {SIGTERM, false}, {SIGHUP, false}, {SIGTERM, true}, {SIGINT, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.signalNumber << (c.fromAnotherThread ? " from another thread" : ""));
        spy.clear();
        receivedOn = nullptr;
        // raise() aims at the calling thread, while kill() addresses the whole process.
        if (c.fromAnotherThread)
            std::thread([&c] { ::raise(c.signalNumber); }).join();
        else
            ASSERT_EQ(::kill(::getpid(), c.signalNumber), 0);
        // The count is looked at first because wait() waits for a further emission and would time
        // out if the only one had already come.
        ASSERT_TRUE(spy.count() > 0 || spy.wait(5000));
        ASSERT_EQ(spy.count(), 1);
        EXPECT_EQ(spy.at(0).at(0).toInt(), c.signalNumber);
        EXPECT_EQ(receivedOn, notifier.thread());
    }
}

TEST(TerminationSignalNotifierTest, AFloodOfSignalsNeverBlocksTheSender)
{
    // More bytes than a pipe holds: a blocking write in the handler would
    // hang here for good.
    TerminationSignalNotifier notifier;
    ASSERT_TRUE(notifier.isInstalled());
    QSignalSpy spy(&notifier, &TerminationSignalNotifier::terminationRequested);
    // No event loop runs during this loop, so a reader that depends on one gets no turn. 200000 is
    // far above the 65536 bytes a Linux pipe holds by default.
    for (int i = 0; i < 200000; ++i)
        ::raise(SIGTERM);
    ASSERT_TRUE(spy.wait(5000));
    // The number of emissions is left open, since signals that find no room may be dropped; at
    // least one has to arrive.
    EXPECT_GT(spy.count(), 0);
    for (const QList<QVariant>& arguments : spy)
        EXPECT_EQ(arguments.at(0).toInt(), SIGTERM);
}

TEST(TerminationSignalNotifierTest, OneInstanceAtATimeAndTheEarlierDispositionsComeBack)
{
    // Each signal's own: a process started in the background of a shell
    // begins with SIGINT ignored, and the others at their defaults.
    const int caught[] = {SIGINT, SIGTERM, SIGHUP};
    std::map<int, void (*)(int)> before;
    for (const int signalNumber : caught)
        before[signalNumber] = dispositionOf(signalNumber).sa_handler;
    {
        TerminationSignalNotifier first;
        ASSERT_TRUE(first.isInstalled());
        EXPECT_NE(dispositionOf(SIGTERM).sa_handler, before[SIGTERM]);
        {
            // Destroyed at the end of this scope, so the SIGHUP below also shows that its
            // destructor left the first one's handlers in place.
            TerminationSignalNotifier second;
            EXPECT_FALSE(second.isInstalled());
        }
        // The refused second one took nothing from the first.
        QSignalSpy spy(&first, &TerminationSignalNotifier::terminationRequested);
        ::raise(SIGHUP);
        ASSERT_TRUE(spy.count() > 0 || spy.wait(5000));
        EXPECT_EQ(spy.at(0).at(0).toInt(), SIGHUP);
        // Caught, but never read before the notifier goes.
        ::raise(SIGTERM);
    }
    for (const int signalNumber : caught)
        EXPECT_EQ(dispositionOf(signalNumber).sa_handler, before[signalNumber]) << signalNumber;

    // The signal the first one caught but never read is no request to the
    // next.
    TerminationSignalNotifier next;
    // Also shows that the destroyed first instance gave up its place.
    ASSERT_TRUE(next.isInstalled());
    QSignalSpy spy(&next, &TerminationSignalNotifier::terminationRequested);
    ::raise(SIGINT);
    ASSERT_TRUE(spy.count() > 0 || spy.wait(5000));
    // A leftover SIGTERM would show as a second emission or as the wrong number in the next check.
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.at(0).at(0).toInt(), SIGINT);
}
