/*
 * Follows the check for a newer version from the bytes of a reply to the notice over the main
 * window. NewVersionChecker turns a reply into 0 for a newer build, 1 for one that is not newer,
 * or 2 for nothing usable. CheckUpdateThread runs the helper and reports through hasResult;
 * SilentUpdateCheck starts such a thread after a delay and emits newVersionFound, which the tests
 * connect to showNewVersionNoticeOver. The script has to be written before a thread starts.
 * Helpers that must be ended leave their process id in a file, so a test can ask whether they are
 * gone.
 */
#include "Dialogs/NewVersionDialog.h"
#include "Shell/CheckUpdateThread.h"
#include "Views/Window/FakeSceneTestSupport.h"
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QMainWindow>
#include <QMutex>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <cerrno>
#include <csignal>
#include <functional>
#include <utility>
#include <vector>

// The update helper here is a shell script "Lumo" in a folder of the test's
// own, which the checker is pointed at (in the program it is the program's
// own folder). The script prints a reply from a file beside it, or whatever
// a case needs.

namespace {

const QByteArray newerReply = QByteArrayLiteral("<version>5.2.1.5000</version>\n");

// Signal 0 delivers nothing and just asks whether the process exists. A process that has ended but
// was not yet waited for still exists, so true also means that it was reaped. There is no waiting
// here: the tests ask once the thread has ended.
bool processIsGone(qint64 pid)
{
    return ::kill(static_cast<pid_t>(pid), 0) == -1 && errno == ESRCH;
}

// Warnings of the Qt message log, from any thread.
class WarningRecorder
{
public:
    WarningRecorder()
    {
        // Set before the handler goes in, because another thread may log as soon as it is
        // installed. The destructor goes the other way round: the old handler comes back first,
        // then current is cleared. There can be one recorder at a time, since current is shared.
        current = this;
        previous = qInstallMessageHandler(&WarningRecorder::record);
    }
    ~WarningRecorder()
    {
        qInstallMessageHandler(previous);
        current = nullptr;
    }
    QStringList warnings()
    {
        QMutexLocker lock(&mutex);
        return recorded;
    }

private:
    // Static, because Qt takes a plain function pointer; the instance is reached through current.
    // Messages of other types are dropped while a recorder lives, and warnings are not passed on
    // to the previous handler.
    static void record(QtMsgType type, const QMessageLogContext&, const QString& text)
    {
        if (type != QtWarningMsg || !current)
            return;
        QMutexLocker lock(&current->mutex);
        current->recorded << text;
    }
    static inline WarningRecorder* current = nullptr;
    QtMessageHandler previous = nullptr;
    QMutex mutex;
    QStringList recorded;
};

struct Reported
{
    int result;
    QString version;
};

class CheckUpdateThreadTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        CheckUpdateThread::setHelperFolderForTesting(folder.path());
    }

    // Both settings are static and outlive the fixture, so a folder or a limit left in place would
    // reach the tests that run after.
    void TearDown() override
    {
        CheckUpdateThread::setHelperFolderForTesting(QString());
        CheckUpdateThread::setTimeLimitForTesting(0);
    }

    QString path(const QString& name) const { return folder.filePath(name); }

    void writeFile(const QString& name, const QByteArray& content)
    {
        QFile file(path(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(file.write(content), content.size());
    }

    // The helper runs body; it knows its folder as $here.
    void writeHelper(const QByteArray& body)
    {
        // The folder comes from $0, so the script finds its files whatever the working folder is,
        // provided it is started by its full path.
        writeFile(QStringLiteral("Lumo"), "#!/bin/sh\nhere=$(dirname \"$0\")\n" + body);
        QFile::setPermissions(path(QStringLiteral("Lumo")), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                                QFileDevice::ExeOwner);
    }

    // The helper prints reply, exactly.
    void writeReply(const QByteArray& reply)
    {
        writeFile(QStringLiteral("reply.bin"), reply);
        // The bytes come from a file, so quotes, percent signs and NULs in a reply are not touched
        // by the shell. exec puts cat in the shell's place, leaving one process.
        writeHelper("exec cat \"$here/reply.bin\"\n");
    }

    // Runs one check to its end and returns what it reported.
    std::vector<Reported> runCheck(bool silent)
    {
        CheckUpdateThread thread(silent);
        // The spy records in the emitting thread, at the moment of the signal, so after wait() the
        // reports are there without an event loop. It has to be in place before startThread.
        QSignalSpy spy(&thread, &CheckUpdateThread::hasResult);
        thread.startThread();
        EXPECT_TRUE(thread.wait(20000));
        std::vector<Reported> reported;
        for (const QList<QVariant>& arguments : spy)
            reported.push_back({arguments.at(0).toInt(), arguments.at(1).toString()});
        return reported;
    }

    // The helper's process id, which a helper that writes "pid" left.
    qint64 helperPid()
    {
        // Waits for content and not for the file alone: the shell creates the file before echo
        // writes to it. The result is -1 if nothing comes within 10 seconds, which the tests check
        // before they use the id.
        if (!FakeScene::waitFor([this] { return QFile(path(QStringLiteral("pid"))).size() > 0; }, 10000))
            return -1;
        QFile file(path(QStringLiteral("pid")));
        if (!file.open(QIODevice::ReadOnly))
            return -1;
        return file.readAll().trimmed().toLongLong();
    }

    QTemporaryDir folder;
};

// ---------------------------------------------------------------- the reply

TEST(NewVersionCheckerTest, TheFirstWellFormedVersionBetweenTheTagsCounts)
{
    struct Case
    {
        QByteArray reply;
        int result;
        QString version;
    };
    const QString newer = QStringLiteral("5.2.1.5000");
    const std::vector<Case> cases = {
        {newerReply, 0, newer},
        {"<version>5.2.0.4300</version>", 0, QStringLiteral("5.2.0.4300")},
        {"<version>5.2.0.4203</version>", 0, QStringLiteral("5.2.0.4203")},
        {"download failed, retrying\n<version>5.2.0.4203</version>\n", 0, QStringLiteral("5.2.0.4203")},
        {"<version>5.2.0.999999999</version>", 0, QStringLiteral("5.2.0.999999999")},
        {"<version>5.2.1.1234567</version>", 0, QStringLiteral("5.2.1.1234567")},
        {"<version>1.0.0.999999</version>", 0, QStringLiteral("1.0.0.999999")},
        // Only the build numbers are compared.
        {"<version>5.2.0.4202</version>", 1, QStringLiteral("5.2.0.4202")},
        {"<version>5.2.0.4100</version>", 1, QStringLiteral("5.2.0.4100")},
        {"<version>4.0.0.4202</version>", 1, QStringLiteral("4.0.0.4202")},
        {"<version>6.0.0.1</version>", 1, QStringLiteral("6.0.0.1")},
        {"<version>9.9.9.4202</version>", 1, QStringLiteral("9.9.9.4202")},
        {"<version>5.3.0.4100</version>", 1, QStringLiteral("5.3.0.4100")},
        {"<version>0.0.0.0</version>", 1, QStringLiteral("0.0.0.0")},
        // The helper puts its download errors before the line.
        {"connection refused\r\nretrying\n" + newerReply, 0, newer},
        // Empty pieces are dropped: still four numbers.
        {"<version>5.2.0..4300</version>", 0, QStringLiteral("5.2.0..4300")},
        {"<version>5.2..1.5000</version>", 0, QStringLiteral("5.2..1.5000")},
        {"<version>.5.2.1.5000</version>", 0, QStringLiteral(".5.2.1.5000")},
        {"<version>5.2.0.4300.</version>", 0, QStringLiteral("5.2.0.4300.")},
        // 40 characters at most.
        {"<version>5" + QByteArray(31, '.') + "2.0.4300</version>", 0,
         QStringLiteral("5") + QString(31, QLatin1Char('.')) + QStringLiteral("2.0.4300")},
        {"<version>5" + QByteArray(32, '.') + "2.0.4300</version>", 2, QString()},
        // Not four numbers of one to nine digits, or not digits and dots only.
        {"<version>1.2.3.4.5</version>", 2, QString()},
        {"<version>5.2.0.4300abc</version>", 2, QString()},
        {"<version>5.2.0.12345678901</version>", 2, QString()},
        {"<version>5.2.0.0000004300</version>", 2, QString()},
        {"<version>....</version>", 2, QString()},
        {"<version>5.2..4300</version>", 2, QString()},
        {"<version>5.2.0</version>", 2, QString()},
        {"<version>5.3</version>", 2, QString()},
        {"<version>5.2.1.5000.1</version>", 2, QString()},
        {"<version>5.2.1.</version>", 2, QString()},
        {"<version>5.2.1.123456789012345678901234567890</version>", 2, QString()},
        {"<version>5.2.1.-5000</version>", 2, QString()},
        {"<version>5.2.1.+5000</version>", 2, QString()},
        {"<version> 5.2.1.5000</version>", 2, QString()},
        {"<version>5.2.1.5000\n</version>", 2, QString()},
        {"<version>5.2.1.5000<b>!</b></version>", 2, QString()},
        {"<version>5.2.1.\xef\xbc\x95\xef\xbc\x90</version>", 2, QString()}, // full-width digits
        // A NUL inside is no end of the text: what follows it is part of it.
        {QByteArray("<version>5.2.0.9999\0junk</version>", 35), 2, QString()},
        {QByteArray("<version>5.2.0.9999\0</version>", 31), 2, QString()},
        {"<version></version>", 2, QString()},
        // The tags: the first of each, the opening one first; later blocks
        // are ignored.
        {"<version>5.2.0.4300</version>\n<version>1.0.0.1</version>", 0, QStringLiteral("5.2.0.4300")},
        {"<version>5.2.0.4100</version><version>5.2.1.6000</version>", 1, QStringLiteral("5.2.0.4100")},
        {"<version>5.2.0.4300abc</version><version>5.2.0.4300</version>", 2, QString()},
        {"</version><version>5.2.0.4300</version>", 2, QString()},
        {"<version>5.2.1.5000", 2, QString()},
        {"5.2.1.5000</version>", 2, QString()},
        {"</version>5.2.1.5000<version>", 2, QString()},
        {"<version><version>5.2.1.5000</version>", 2, QString()},
        {"<VERSION>5.2.1.5000</VERSION>", 2, QString()},
        {"", 2, QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reply.toStdString());
        // Starts filled, so an unusable reply passes only if handleResult clears the text and does
        // not just leave it alone.
        QString version = QStringLiteral("left over");
        EXPECT_EQ(NewVersionChecker::handleResult(QStringLiteral("5.2.0.4202"), c.reply, version), c.result);
        EXPECT_EQ(version, c.version);
    }
}

TEST(NewVersionCheckerTest, AnOwnVersionOfAnotherFormIsNoComparison)
{
    // Three numbers, five, none, and a last part that is no number. The reply is good each time,
    // so result 2 comes from the own version, and the reply's version is held back too.
    for (const char* own : {"5.2.0", "5.2.0.4202.1", "", "5.2.0.x"}) {
        SCOPED_TRACE(own);
        QString version;
        EXPECT_EQ(NewVersionChecker::handleResult(QString::fromLatin1(own), newerReply, version), 2);
        EXPECT_TRUE(version.isEmpty());
    }
}

TEST(NewVersionCheckerTest, TheLogGetsAShortEscapedExcerptOfAnUnusableReply)
{
    struct Case
    {
        QByteArray reply;
        QString excerpt;
    };
    // Escapes count towards the limit of 200 characters, and a cut leaves room for three dots: 201
    // letters become 197 plus the dots. Each newline takes two characters, so 300 of them give 98
    // pairs, 196 characters, and 199 with the dots; a 99th pair would make 201. A pair is not
    // split to fill the last place.
    const std::vector<Case> cases = {
        {"plain words", QStringLiteral("plain words")},
        {"two\nlines\r\tend", QStringLiteral("two\\nlines\\r\\tend")},
        {"\x1b[31mred\x07", QStringLiteral("\\x1b[31mred\\x07")},
        {QByteArray("a\0b", 3), QStringLiteral("a\\x00b")},
        {"back\\slash", QStringLiteral("back\\\\slash")},
        {"caf\xc3\xa9\x7f", QStringLiteral("caf\\xc3\\xa9\\x7f")},
        {QByteArray(200, 'a'), QString(200, QLatin1Char('a'))},
        {QByteArray(201, 'a'), QString(197, QLatin1Char('a')) + QStringLiteral("...")},
        {QByteArray(300, '\n'), QStringLiteral("\\n").repeated(98) + QStringLiteral("...")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reply.left(40).toStdString());
        const QString excerpt = NewVersionChecker::logExcerpt(c.reply);
        EXPECT_EQ(excerpt, c.excerpt);
        EXPECT_LE(excerpt.size(), NewVersionChecker::logExcerptLength);
    }

    WarningRecorder recorder;
    QString version;
    // "no tags" and its newline are nine characters once escaped, and 188 letters more make 197,
    // the most that fits before the dots.
    NewVersionChecker::handleResult(QStringLiteral("5.2.0.4202"), "no tags\n" + QByteArray(10000, 'x'), version);
    // Has tags but three numbers, so the other message is due. Its excerpt covers the whole reply,
    // including the bytes after the closing tag.
    NewVersionChecker::handleResult(QStringLiteral("5.2.0.4202"), "<version>5.2.0</version>\x1b]0;x", version);
    const QStringList warnings = recorder.warnings();
    ASSERT_EQ(warnings.size(), 2);
    const QString tags = QStringLiteral("NewVersionChecker::handleResult(): No version tags in reply, content was:\n");
    const QString segments =
        QStringLiteral("NewVersionChecker::handleResult(): invalid segments in reply, content was:\n");
    // The prefix ends in a real newline, which is the message's own; a newline of the reply shows
    // up as the two characters of its escape.
    ASSERT_TRUE(warnings[0].startsWith(tags));
    EXPECT_EQ(warnings[0].mid(tags.size()), QStringLiteral("no tags\\n") + QString(188, QLatin1Char('x')) +
                                                QStringLiteral("..."));
    ASSERT_TRUE(warnings[1].startsWith(segments));
    EXPECT_EQ(warnings[1].mid(segments.size()), QStringLiteral("<version>5.2.0</version>\\x1b]0;x"));
}

// ---------------------------------------------------------------- the helper

TEST_F(CheckUpdateThreadTest, ReportsWhatTheHelperPrintedWhenNotSilent)
{
    struct Case
    {
        const char* name;
        QByteArray helper; // a script body, or empty for reply
        QByteArray reply;
        int result;
        QString version;
    };
    // newerReply has 30 bytes, so 4066 letters in front fill the limit of 4096 exactly and the
    // version is still found. With one letter more the whole reply is unusable. The 10 MB helper
    // prints a good line first, which does not count either once the limit is passed.
    const std::vector<Case> cases = {
        {"newer", {}, newerReply, 0, QStringLiteral("5.2.1.5000")},
        {"same build, older release", {}, "<version>4.0.0.4202</version>\n", 1, QStringLiteral("4.0.0.4202")},
        {"newer release, older build", {}, "<version>6.0.0.1</version>\n", 1, QStringLiteral("6.0.0.1")},
        {"three numbers", {}, "<version>5.2.0</version>\n", 2, QString()},
        {"unclosed tag", {}, "<version>5.2.1.5000\n", 2, QString()},
        {"30-digit build", {}, "<version>5.2.1.123456789012345678901234567890</version>\n", 2, QString()},
        {"nothing printed", {}, "", 2, QString()},
        {"exit code not read", "printf '<version>5.2.1.5000</version>\\n'\nexit 254\n", {}, 0,
         QStringLiteral("5.2.1.5000")},
        {"failing silently", "exit 255\n", {}, 2, QString()},
        // Error texts go to standard error, which is not read.
        {"errors only on stderr", "printf '<version>5.2.1.5000</version>\\n' >&2\n", {}, 2, QString()},
        // The reply comes before the tags' line: 4096 bytes in all are read.
        {"4096 bytes", {}, QByteArray(4096 - newerReply.size(), 'e') + newerReply, 0, QStringLiteral("5.2.1.5000")},
        {"4097 bytes", {}, QByteArray(4097 - newerReply.size(), 'e') + newerReply, 2, QString()},
        {"10 MB", "printf '<version>5.2.1.5000</version>\\n'\nexec head -c 10485760 /dev/zero\n", {}, 2, QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.helper.isEmpty())
            writeReply(c.reply);
        else
            writeHelper(c.helper);
        QElapsedTimer clock;
        clock.start();
        const std::vector<Reported> reported = runCheck(false);
        ASSERT_EQ(reported.size(), 1u);
        EXPECT_EQ(reported[0].result, c.result);
        EXPECT_EQ(reported[0].version, c.version);
        // A reply too long ends the helper, it is not read to its end.
        EXPECT_LT(clock.elapsed(), 10000);
    }
}

TEST_F(CheckUpdateThreadTest, NoHelperInTheProgramFolderIsAnUnusableReply)
{
    // One beside the working folder is not the helper: it is never looked
    // for by a relative name.
    QTemporaryDir elsewhere;
    ASSERT_TRUE(elsewhere.isValid());
    // The copy elsewhere gets its reply file as well and would answer with a newer version, so
    // result 2 below shows that it was not run.
    writeReply(newerReply);
    ASSERT_TRUE(QFile::copy(path(QStringLiteral("Lumo")), elsewhere.filePath(QStringLiteral("Lumo"))));
    QFile::setPermissions(elsewhere.filePath(QStringLiteral("Lumo")),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    ASSERT_TRUE(QFile::copy(path(QStringLiteral("reply.bin")), elsewhere.filePath(QStringLiteral("reply.bin"))));
    ASSERT_TRUE(QFile::remove(path(QStringLiteral("Lumo"))));
    // The working folder belongs to the whole process. It is put back right after the check,
    // before a failed ASSERT on the results could leave the test.
    const QString working = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(elsewhere.path()));

    const std::vector<Reported> reported = runCheck(false);
    QDir::setCurrent(working);
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_EQ(reported[0].result, 2);
    EXPECT_TRUE(reported[0].version.isEmpty());
    EXPECT_EQ(runCheck(true).size(), 1u) << "a silent check tells that the helper said nothing";
}

TEST_F(CheckUpdateThreadTest, TheHelperGetsTheOneSwitchAndNoInput)
{
    // The number of arguments and the arguments go into a file, one per line, so the one switch
    // reads "1" and then "/checkupdate". read succeeds if a line comes in and would wait on an
    // input left open; a good result without the second file shows that the input was at its end.
    writeHelper("printf '%s\\n' \"$#\" \"$@\" > \"$here/arguments\"\n"
                "if read line; then echo input > \"$here/input\"; fi\n"
                "printf '<version>5.2.1.5000</version>\\n'\n");
    const std::vector<Reported> reported = runCheck(false);
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_EQ(reported[0].result, 0);
    QFile arguments(path(QStringLiteral("arguments")));
    ASSERT_TRUE(arguments.open(QIODevice::ReadOnly));
    EXPECT_EQ(arguments.readAll(), QByteArray("1\n/checkupdate\n"));
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("input"))));
    EXPECT_EQ(CheckUpdateThread::helperPath(), path(QStringLiteral("Lumo")));
}

TEST_F(CheckUpdateThreadTest, ASilentCheckReportsOnlyANewerVersionOrNoReplyAtAll)
{
    struct Case
    {
        const char* name;
        QByteArray reply;
        bool reported;
    };
    // A reply that is there but unusable stays unreported, while an empty one is reported. So the
    // two reports of this table differ: 0 for the newer version and 2 for nothing.
    const std::vector<Case> cases = {
        {"newer", newerReply, true},
        {"up to date", "<version>4.0.0.4202</version>\n", false},
        {"bad segments", "<version>5.2.0</version>\n", false},
        {"no tags", "<html>moved</html>\n", false},
        {"nothing", "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeReply(c.reply);
        const std::vector<Reported> reported = runCheck(true);
        EXPECT_EQ(reported.size(), c.reported ? 1u : 0u);
        if (!reported.empty()) {
            EXPECT_EQ(reported[0].result, c.reply.isEmpty() ? 2 : 0);
        }
    }
}

TEST_F(CheckUpdateThreadTest, AHelperOverTheTimeLimitIsEndedAndGivesNoReply)
{
    // 400 ms against a helper that sleeps 30 s: the 5 s allowed below leave room for the limit to
    // act and are far too short for the helper to end by itself.
    CheckUpdateThread::setTimeLimitForTesting(400);
    // It prints its reply, but does not end in time: no reply counts.
    writeHelper("echo $$ > \"$here/pid\"\nprintf '<version>5.2.1.5000</version>\\n'\nexec sleep 30\n");
    QElapsedTimer clock;
    clock.start();
    const std::vector<Reported> reported = runCheck(false);
    EXPECT_LT(clock.elapsed(), 5000);
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_EQ(reported[0].result, 2);
    // The shell wrote its own id and exec kept that id for sleep, so this is the process that
    // overran the limit.
    const qint64 pid = helperPid();
    ASSERT_GT(pid, 0);
    EXPECT_TRUE(processIsGone(pid));
}

TEST_F(CheckUpdateThreadTest, AnInterruptionEndsTheWaitAndTheHelperWithoutAReport)
{
    // Also a helper that closed its output and goes on running.
    for (const QByteArray& rest : {QByteArray("exec sleep 60\n"), QByteArray("exec sleep 60 >/dev/null\n")}) {
        SCOPED_TRACE(rest.toStdString());
        // Without this the second round would read the id of the first helper at once and ask
        // about the wrong process.
        QFile::remove(path(QStringLiteral("pid")));
        writeHelper("echo $$ > \"$here/pid\"\n" + rest);
        CheckUpdateThread thread(false);
        QSignalSpy spy(&thread, &CheckUpdateThread::hasResult);
        thread.startThread();
        // Also waits until the helper runs, so the interruption meets a check that has its helper
        // going and not one still starting.
        const qint64 pid = helperPid();
        ASSERT_GT(pid, 0);
        QElapsedTimer clock;
        clock.start();
        thread.requestInterruption();
        ASSERT_TRUE(thread.wait(5000));
        EXPECT_LT(clock.elapsed(), 2000);
        // An interrupted check says nothing, not even the result 2 that a helper over its time
        // limit gets.
        EXPECT_EQ(spy.count(), 0);
        EXPECT_TRUE(processIsGone(pid));
    }
}

// ---------------------------------------------------------------- the check after start-up

TEST_F(CheckUpdateThreadTest, ANewerVersionShowsItsNoticeOverTheVisibleWindowAfterTheThreadsSignal)
{
    writeReply(newerReply);
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Main window"));
    window.resize(640, 420);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    SilentUpdateCheck check;
    int finished = 0;
    QObject::connect(&check, &SilentUpdateCheck::checkFinished, [&] { ++finished; });
    struct Seen
    {
        QString title;
        QString status;
        bool linkShown = false;
        QWidget* parent = nullptr;
        bool threadReleasedMeanwhile = false;
    } seen;
    int notices = 0;
    QPointer<CheckUpdateThread> thread;
    // showNewVersionNoticeOver does not return before the dialog closes, so the timer that reads
    // and closes the dialog is started ahead of it. The timer is local and lives until the dialog
    // is answered.
    QObject::connect(&check, &SilentUpdateCheck::newVersionFound, [&](const QString& version) {
        ++notices;
        // Not inside the thread's signal: the thread is still there, and
        // its finished() is still to come (or just came).
        QTimer answer;
        QElapsedTimer clock;
        clock.start();
        QObject::connect(&answer, &QTimer::timeout, [&] {
            // The dialog stays open until the check has finished, or for about 10 seconds. After
            // that the button is clicked anyway, so a finish that does not come ends in a failed
            // expectation and not in a test that hangs.
            auto* dialog = qobject_cast<NewVersionDialog*>(QApplication::activeModalWidget());
            // The thread's end reaches the check while the dialog is open,
            // as a user reading it would let it.
            if (!dialog || (finished == 0 && clock.elapsed() < 10000))
                return;
            // Stopped first, because processEvents below could fire the timer again inside its own
            // handler.
            answer.stop();
            seen.title = dialog->windowTitle();
            seen.status = dialog->findChild<QLabel*>(QStringLiteral("m_status"))->text();
            seen.linkShown = dialog->findChild<QLabel*>(QStringLiteral("m_downloadLink"))->isVisible();
            seen.parent = dialog->parentWidget();
            // Read here, with the dialog still open: the check has to let go of its thread
            // although the notice call has not returned.
            seen.threadReleasedMeanwhile = finished == 1 && check.getThread() == nullptr;
            QDir().mkpath(QStringLiteral(LUMO_TEST_RESULTS_DIR));
            QCoreApplication::processEvents();
            dialog->grab().save(QStringLiteral(LUMO_TEST_RESULTS_DIR "/NewVersionDialog-startupNotice.png"));
            dialog->findChild<QPushButton*>(QStringLiteral("okButton"))->click();
        });
        answer.start(20);
        showNewVersionNoticeOver(&window, version);
    });
    check.start(0);
    thread = check.getThread();
    ASSERT_NE(thread, nullptr);
    check.start(0);
    EXPECT_EQ(check.getThread(), thread.data()) << "one check at a time";

    // The wait runs the event loop, through which the notice, the finish and the deletion of the
    // thread arrive.
    ASSERT_TRUE(FakeScene::waitFor([&] { return notices == 1 && finished == 1 && !thread; }, 20000));
    EXPECT_EQ(seen.title, QStringLiteral("New version available"));
    EXPECT_EQ(seen.status, QStringLiteral("Your version is 5.2.0.4202.\n\nThe latest version is 5.2.1.5000."));
    EXPECT_TRUE(seen.linkShown);
    EXPECT_EQ(seen.parent, &window);
    EXPECT_TRUE(seen.threadReleasedMeanwhile);
    // The thread is gone: a second notice could only be a queued signal.
    QCoreApplication::processEvents();
    EXPECT_EQ(notices, 1);
}

TEST_F(CheckUpdateThreadTest, NoNoticeWithoutANewerVersionOrAVisibleWindow)
{
    struct Case
    {
        const char* name;
        QByteArray reply;
        bool windowShown;
    };
    const std::vector<Case> cases = {
        {"same build", "<version>4.0.0.4202</version>\n", true},
        {"older build", "<version>6.0.0.1</version>\n", true},
        {"three numbers", "<version>5.2.0</version>\n", true},
        {"nothing printed", "", true},
        {"newer, window hidden", newerReply, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeReply(c.reply);
        QMainWindow window;
        if (c.windowShown) {
            window.show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        }
        // A dialog that should not be there is counted and closed at once. Left open, it would
        // block the wait and the test would hang.
        int dialogs = 0;
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, [&] {
            if (QWidget* modal = QApplication::activeModalWidget()) {
                ++dialogs;
                modal->close();
            }
        });
        watch.start(10);
        SilentUpdateCheck check;
        int finished = 0;
        QObject::connect(&check, &SilentUpdateCheck::checkFinished, [&] { ++finished; });
        QObject::connect(&check, &SilentUpdateCheck::newVersionFound,
                         [&](const QString& version) { showNewVersionNoticeOver(&window, version); });
        check.start(0);
        QPointer<CheckUpdateThread> thread = check.getThread();
        ASSERT_TRUE(FakeScene::waitFor([&] { return finished == 1 && !thread; }, 20000));
        // The thread is gone: a dialog could only come from a queued signal.
        QCoreApplication::processEvents();
        EXPECT_EQ(dialogs, 0);
        EXPECT_TRUE(window.findChildren<NewVersionDialog*>().isEmpty());
    }
    // No window at all.
    showNewVersionNoticeOver(nullptr, QStringLiteral("5.2.1.5000"));
}

TEST_F(CheckUpdateThreadTest, TheCheckStartsAfterItsDelayAndAStopEndsItAtOnce)
{
    // Sleeps far longer than the test allows, so the helper is gone only if the check ended it.
    // The pid file doubles as the sign that a helper started.
    writeHelper("echo $$ > \"$here/pid\"\nexec sleep 60\n");
    {
        // Stopped before the delay ran out: the helper never starts.
        SilentUpdateCheck check;
        check.start(150);
        ASSERT_NE(check.getThread(), nullptr);
        // The thread object is there from the call on, but it does not run until the delay is
        // over.
        EXPECT_FALSE(check.getThread()->isRunning());
        check.stop();
        EXPECT_EQ(check.getThread(), nullptr);
        // Time itself is tested: the delay runs out and still no helper starts.
        QTest::qWait(300);
        EXPECT_FALSE(QFile::exists(path(QStringLiteral("pid"))));
        // A stop is final for this object, which is why the second half below makes a new one.
        check.start(0);
        EXPECT_EQ(check.getThread(), nullptr) << "nothing starts after a stop";
    }
    // Quitting during a check waits a slice, not the helper's 30 s.
    SilentUpdateCheck check;
    int notices = 0;
    QObject::connect(&check, &SilentUpdateCheck::newVersionFound, [&] { ++notices; });
    check.start(100);
    // Returns when the helper has written its id, so the delay of 100 ms is over and the stop
    // below meets a running thread.
    const qint64 pid = helperPid();
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(check.getThread()->isRunning());
    QElapsedTimer clock;
    clock.start();
    // Has to return with the thread ended and its helper reaped: the checks that follow ask at
    // once and do not wait.
    check.stop();
    EXPECT_LT(clock.elapsed(), 2000);
    EXPECT_EQ(check.getThread(), nullptr);
    EXPECT_TRUE(processIsGone(pid));
    // The thread is gone: a notice could only be a queued signal.
    QCoreApplication::processEvents();
    EXPECT_EQ(notices, 0);
}

TEST_F(CheckUpdateThreadTest, DestroyingARunningCheckEndsTheHelper)
{
    writeHelper("echo $$ > \"$here/pid\"\nexec sleep 60\n");
    qint64 pid = -1;
    QElapsedTimer clock;
    {
        SilentUpdateCheck check;
        check.start(0);
        pid = helperPid();
        ASSERT_GT(pid, 0);
        // Started as the last step of the block, so the time measured is that of the destructor,
        // which runs at the closing brace.
        clock.start();
    }
    EXPECT_LT(clock.elapsed(), 2000);
    EXPECT_TRUE(processIsGone(pid));
}

} // namespace
