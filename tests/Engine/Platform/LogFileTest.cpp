/*
 * Tests the log by what it leaves on disk, on standard output and in an application that shows
 * messages. A test opens the single log object with a path, a level and a flag for starting anew,
 * writes directly or through the Logger helpers, then reads the file back as lines without their
 * time stamps. The log object and the application are shared by the whole process, so the fixture
 * resets them around its tests; a reset inside a test stands for the end of one run. A helper
 * program plays the competing instance.
 */
#include "Platform/LogFile.h"
#include "Text/StringTable.h"
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QStringList>
#include <QTemporaryDir>
#include <QtEndian>
#include <gtest/gtest.h>
#include <jack/jack.h>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <thread>
#include <vector>

namespace
{
// Gives an empty array both for a file that cannot be opened and for an empty one. Tests that need
// to tell the two apart ask QFile::exists as well.
QByteArray readLogBytes(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

// The lines of a log file (after its byte-order mark), without line feeds.
QStringList readLines(const QString& path)
{
    const QByteArray bytes = readLogBytes(path);
    if (bytes.size() < 2)
        return {};
    QString text;
    // Starts behind the two bytes of the byte-order mark and joins two bytes, low one first, into
    // each UTF-16 unit: 41 00 becomes "A". An odd byte at the end is ignored rather than read past
    // the array.
    for (int i = 2; i + 1 < bytes.size(); i += 2)
        text += QChar(qFromLittleEndian<quint16>(bytes.constData() + i));
    // Each entry ends in a line feed, so "a\nb\n" splits into "a", "b" and an empty rest. Only
    // that one empty part is dropped; an empty line in the middle would still be seen.
    QStringList lines = text.split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

// The text after the time stamp ("MM/DD/YY HH:MM:SS: ").
QString entryOf(const QString& line)
{
    // The stamp has a fixed width: 8 characters of date, a space, 8 of time, then a colon and a
    // space, 19 in all. What remains starts with the level's tag.
    return line.mid(19);
}

// The helper executable has to lie in the same folder as the test program, whatever the working
// directory is.
QString helperPath()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/LogFileSecondInstanceHelper");
}

// Collects the shown texts in order, so that a test can tell showing from logging.
class ShownMessagesApp : public Logger::AppBase
{
public:
    QString loadString(int) override { return QString(); }
    void showMessage(const QString& text) override { shown << text; }
    QStringList shown;
};

// Makes a text out of its number, so id 7 gives "Text number 7" and no real text table is needed.
// The constructor installs the object as the global table and the destructor puts the former one
// back, so nested tables must go in the reverse order of their making.
class NumberedTextTable : public StringTable
{
public:
    NumberedTextTable() : previous(StringTable::getInstance()) { setInstance(this); }
    ~NumberedTextTable() { setInstance(previous); }
    const QString* getEntry(int) const override { return &entry; }
    void getText(int id, QString& out) const override { getTextW(id, out); }
    void getTextW(int id, QString& out) const override { out = QStringLiteral("Text number %1").arg(id); }
    void formatTextW(int, QString& out, FormatArgs) const override { out.clear(); }
    QString translateUserContent(const QString& text) override { return text; }
    void initTexts() override {}

private:
    StringTable* previous;
    QString entry;
};

// Gives each test a folder of its own and a log object without the state of the test before. The
// folder is deleted along with the fixture.
class LogFileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // The subfolder "user data" does not exist yet: opening the log has to create it, and to
        // cope with the space in its name.
        logPath = dir.filePath(QStringLiteral("user data/LarkspireVideoPro.log"));
        LogFile::resetForTesting();
    }
    void TearDown() override
    {
        // A test may register a local object as the application. If a failed ASSERT leaves the
        // test early, this keeps the pointer from outliving that object.
        Logger::setApplication(nullptr);
        LogFile::resetForTesting();
    }

    QTemporaryDir dir;
    QString logPath;
};

TEST_F(LogFileTest, FreshLogStartsWithByteOrderMarkAndProgramStarted)
{
    LogFile::instance()->open(logPath, 3, true);
    ASSERT_TRUE(LogFile::instance()->hasFile());

    const QByteArray bytes = readLogBytes(logPath);
    ASSERT_GE(bytes.size(), 4);
    EXPECT_EQ(static_cast<unsigned char>(bytes[0]), 0xFF);
    EXPECT_EQ(static_cast<unsigned char>(bytes[1]), 0xFE);
    // A line feed is the unit 0A 00 in this encoding, and no carriage return may stand before it.
    // The length 2 is given because the literal holds a zero byte, at which a plain C string would
    // end.
    EXPECT_EQ(bytes.right(2), QByteArray("\x0A\x00", 2));
    EXPECT_FALSE(bytes.contains(QByteArray("\x0D\x00", 2)));

    const QStringList lines = readLines(logPath);
    ASSERT_EQ(lines.size(), 1);
    const QRegularExpression shape(
        QStringLiteral("^(0[1-9]|1[0-2])/(0[1-9]|[12][0-9]|3[01])/[0-9]{2} ([01][0-9]|2[0-3]):[0-5][0-9]:[0-5][0-9]: "
                       "\\(Message\\) Program started$"));
    EXPECT_TRUE(shape.match(lines[0]).hasMatch()) << lines[0].toStdString();
}

TEST_F(LogFileTest, OverwriteEmptiesTheFileAndAppendKeepsIt)
{
    LogFile::instance()->open(logPath, 3, true);
    Logger::logMessageWide(QStringLiteral("first run"));
    // Lets go of the file as the end of a run would, so that the next open counts as a new start.
    LogFile::resetForTesting();

    LogFile::instance()->open(logPath, 3, false);
    Logger::logMessageWide(QStringLiteral("second run"));
    QStringList lines = readLines(logPath);
    // Two runs of two lines each: an appending start writes its own "Program started", which puts
    // "second run" at index 3.
    ASSERT_EQ(lines.size(), 4);
    EXPECT_EQ(entryOf(lines[1]), QStringLiteral("(Message) first run"));
    EXPECT_EQ(entryOf(lines[3]), QStringLiteral("(Message) second run"));
    // One byte-order mark, at the start: appending does not add another.
    EXPECT_EQ(readLogBytes(logPath).count(QByteArray("\xFF\xFE", 2)), 1);
    LogFile::resetForTesting();

    LogFile::instance()->open(logPath, 3, true);
    lines = readLines(logPath);
    ASSERT_EQ(lines.size(), 1);
    EXPECT_EQ(entryOf(lines[0]), QStringLiteral("(Message) Program started"));
}

TEST_F(LogFileTest, EveryLevelWritesItsTagAndDebugLinesAreEchoed)
{
    struct Case { int level; const char* tag; };
    const Case cases[] = {
        {0, "(NoLogging) "}, {1, "(Error)   "}, {2, "(Warning) "},
        {3, "(Message) "},   {4, ",Event,"},    {5, "(Debug)   "},
    };
    LogFile::instance()->open(logPath, 5, true);
    // The capture starts after the log is opened, so the start line is not part of the echoed
    // text.
    testing::internal::CaptureStdout();
    for (const Case& c : cases)
        LogFile::instance()->write(c.level, QStringLiteral("line of level %1").arg(c.level));
    const std::string echoed = testing::internal::GetCapturedStdout();

    const QStringList lines = readLines(logPath);
    ASSERT_EQ(lines.size(), 1 + 6);
    for (const Case& c : cases) {
        const QString expected = QLatin1String(c.tag) + QStringLiteral("line of level %1").arg(c.level);
        EXPECT_EQ(entryOf(lines[1 + c.level]), expected);
        // At level 5 the console gets the very same lines.
        EXPECT_NE(echoed.find((lines[1 + c.level] + QLatin1Char('\n')).toStdString()), std::string::npos)
            << c.level;
    }
}

TEST_F(LogFileTest, NothingIsEchoedBelowDebugLevel)
{
    LogFile::instance()->open(logPath, 4, true);
    testing::internal::CaptureStdout();
    Logger::logMessageWide(QStringLiteral("quiet"));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), std::string());
    // The echo depends on the level, not the writing: at level 4 the file still gets the start
    // line and "quiet".
    EXPECT_EQ(readLines(logPath).size(), 2);
}

TEST_F(LogFileTest, RepeatedLineIsWrittenOnceUntilAnotherLineComesBetween)
{
    LogFile::instance()->open(logPath, 3, true);
    LogFile* log = LogFile::instance();
    log->write(3, QStringLiteral("A"));
    log->write(3, QStringLiteral("A"));
    log->write(1, QStringLiteral("A"));   // a repeat whatever its level
    log->write(3, QStringLiteral("B"));
    log->write(3, QStringLiteral("A"));

    // The repeats are told, at the level of the line written, when B comes.
    const QStringList lines = readLines(logPath);
    // Five writes and the start line make five lines: the start, A, the count of two repeats, B,
    // and A again. The last A is written in full because only the line directly before it is
    // compared.
    ASSERT_EQ(lines.size(), 5);
    EXPECT_EQ(entryOf(lines[1]), QStringLiteral("(Message) A"));
    EXPECT_EQ(entryOf(lines[2]), QStringLiteral("(Message) (the message above was repeated 2 times)"));
    EXPECT_EQ(entryOf(lines[3]), QStringLiteral("(Message) B"));
    EXPECT_EQ(entryOf(lines[4]), QStringLiteral("(Message) A"));
}

TEST_F(LogFileTest, LinesAboveTheLevelAreDroppedWithoutBecomingTheLastText)
{
    LogFile::instance()->open(logPath, 3, true);
    LogFile* log = LogFile::instance();
    log->write(3, QStringLiteral("X"));
    log->write(5, QStringLiteral("Y"));   // dropped
    log->write(3, QStringLiteral("X"));   // still a repeat of X
    // This line also brings out the count for X, so the count stands in the file before Y. Had the
    // dropped Y been remembered, the second X would have been written out as a new line.
    log->write(3, QStringLiteral("Y"));   // Y was never the last text
    log->write(4, QStringLiteral("event"));

    QStringList lines = readLines(logPath);
    ASSERT_EQ(lines.size(), 4);
    EXPECT_EQ(entryOf(lines[1]), QStringLiteral("(Message) X"));
    EXPECT_EQ(entryOf(lines[2]), QStringLiteral("(Message) (the message above was repeated 1 time)"));
    EXPECT_EQ(entryOf(lines[3]), QStringLiteral("(Message) Y"));

    // The level can be changed at any time.
    log->setLevel(4);
    EXPECT_EQ(log->getLevel(), 4);
    // The same text was dropped at level 3 just before. Were dropped texts remembered, this one
    // would count as a repeat and no fifth line would appear.
    log->write(4, QStringLiteral("event"));
    lines = readLines(logPath);
    ASSERT_EQ(lines.size(), 5);
    EXPECT_EQ(entryOf(lines[4]), QStringLiteral(",Event,event"));
}

TEST_F(LogFileTest, NotOpenedLogDropsEveryLevelAboveZero)
{
    LogFile::instance()->write(1, QStringLiteral("too early"));
    LogFile::instance()->open(logPath, 3, true);
    // Only the start line is there: a text written before the log is opened is not kept back for
    // later.
    EXPECT_EQ(readLines(logPath).size(), 1);
}

TEST_F(LogFileTest, HelpersWriteTheirLevelsAndTexts)
{
    LogFile::instance()->open(logPath, 5, true);
    testing::internal::CaptureStdout();
    Logger::logErrorString(QStringLiteral("error string"));
    // The byte E9 alone is not valid UTF-8. The log is expected to hold U+00E9, which is how
    // Latin-1 reads that byte.
    Logger::logErrorNarrow("caf\xE9");
    Logger::logErrorWithReason(QStringLiteral("Open"), QStringLiteral("take.wav"), "no such file");
    Logger::logWarningNarrow("warning");
    Logger::logMessageQString(QStringLiteral("qstring \u00FC"));
    Logger::logMessageNarrow("  \tpadded narrow \n");
    Logger::logDebugNarrow("  debug  ");
    Logger::printMessage(3, "%s has %d channels", "take.wav", 2);
    Logger::printMessageW(2, QStringLiteral("%s at %d Hz"), QStringLiteral("A4"), 440);
    // Level 6 lies above the open level 5 and is dropped, which is why ten calls leave nine
    // expected entries.
    Logger::printMessageW(6, QStringLiteral("level %d is above debug"), 6);
    // At level 5 the lines are echoed as well; the captured text is thrown away to keep it out of
    // the test's output.
    testing::internal::GetCapturedStdout();

    const QStringList expected = {
        QStringLiteral("(Error)   error string"),
        QStringLiteral("(Error)   caf\u00E9"),
        QStringLiteral("(Error)   Open 'take.wav'  Reason: no such file"),
        QStringLiteral("(Warning) warning"),
        QStringLiteral("(Message) qstring \u00FC"),
        QStringLiteral("(Message) padded narrow"),
        QStringLiteral("(Debug)   debug"),
        QStringLiteral("(Message) take.wav has 2 channels"),
        QStringLiteral("(Warning) A4 at 440 Hz"),
    };
    const QStringList lines = readLines(logPath);
    ASSERT_EQ(lines.size(), 1 + expected.size());
    for (int i = 0; i < expected.size(); ++i)
        EXPECT_EQ(entryOf(lines[1 + i]), expected[i]) << i;
}

TEST_F(LogFileTest, LongFormattedTextIsCutAt65535Characters)
{
    LogFile::instance()->open(logPath, 3, true);
    const QString tag = QStringLiteral("(Message) ");
    // Each of the long lines uses another letter. With the same one, the cut texts would be equal
    // and would be counted as repeats instead of being written.
    Logger::printMessageW(3, QStringLiteral("%s"), QString(70000, QLatin1Char('w')));
    Logger::printMessage(3, "%s", std::string(70000, 'n'));
    // A text of exactly the greatest length must pass whole; the check below finds all 65535
    // characters.
    Logger::printMessageW(3, QStringLiteral("%s"), QString(Logger::maxFormattedLength, QLatin1Char('e')));
    // A cut through a surrogate pair drops the whole character.
    Logger::printMessageW(3, QStringLiteral("%s\U0001D11E"), QString(Logger::maxFormattedLength - 1, QLatin1Char('s')));

    const QStringList lines = readLines(logPath);
    ASSERT_EQ(lines.size(), 5);
    // The limit applies to the formatted text alone: the tag of 10 characters comes on top of the
    // 65535.
    EXPECT_EQ(entryOf(lines[1]), tag + QString(65535, QLatin1Char('w')));
    EXPECT_EQ(entryOf(lines[2]), tag + QString(65535, QLatin1Char('n')));
    EXPECT_EQ(entryOf(lines[3]), tag + QString(65535, QLatin1Char('e')));
    // The 65534 letters and the two units of the pair make 65536, one too many. A cut at 65535
    // would keep half of the pair, so both halves go and 65534 characters stay.
    EXPECT_EQ(entryOf(lines[4]), tag + QString(65534, QLatin1Char('s')));
}

TEST_F(LogFileTest, SystemMessageFollowsTheFormattedText)
{
    LogFile::instance()->open(logPath, 3, true);
    char buffer[256];
    // Uses the returned pointer, not the buffer: this form of strerror_r may return a fixed text
    // and leave the buffer untouched. Asking the system for the text also keeps the test
    // independent of its wording.
    const QString noSuchFile = QString::fromLocal8Bit(strerror_r(ENOENT, buffer, sizeof buffer));
    struct Case { int code; QString expected; };
    // One code the system has a text for, and one it has none for. The second is told in
    // hexadecimal: 100000 is 0x186A0.
    const Case cases[] = {
        {ENOENT, QStringLiteral("(Error)   Error calling getFreeDiskSpace for path '/x': ") + noSuchFile},
        {100000, QStringLiteral("(Error)   Error calling getFreeDiskSpace for path '/x': Unknown error 0x186A0")},
    };
    for (const Case& c : cases) {
        // Set directly before the call, because other library calls in between could change errno.
        errno = c.code;
        Logger::logErrorWithSystemMessage(QStringLiteral("Error calling getFreeDiskSpace for path '%s': "),
                                          QStringLiteral("/x"));
        const QStringList lines = readLines(logPath);
        ASSERT_FALSE(lines.isEmpty());
        EXPECT_EQ(entryOf(lines.last()), c.expected);
        EXPECT_FALSE(lines.last().endsWith(QLatin1Char('\r')));
    }
}

TEST_F(LogFileTest, ShowErrorByIdNeedsAnApplication)
{
    NumberedTextTable table;
    ShownMessagesApp app;
    LogFile::instance()->open(logPath, 3, true);

    Logger::showErrorById(7);
    // Without an application the error is not even logged; the file still has nothing but its
    // start line.
    EXPECT_EQ(readLines(logPath).size(), 1);

    Logger::setApplication(&app);
    Logger::showErrorById(7);
    const QStringList lines = readLines(logPath);
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(entryOf(lines[1]), QStringLiteral("(Error)   Text number 7"));
    EXPECT_EQ(app.shown, QStringList{QStringLiteral("Text number 7")});

    // showMessage only shows.
    Logger::showMessage(QStringLiteral("shown only"));
    EXPECT_EQ(app.shown.size(), 2);
    EXPECT_EQ(readLines(logPath).size(), 2);

    Logger::setApplication(nullptr);
    Logger::showMessage(QStringLiteral("nobody sees this"));
    EXPECT_EQ(app.shown.size(), 2);
}

TEST_F(LogFileTest, SecondInstanceLeavesTheFileAlone)
{
    LogFile::instance()->open(logPath, 3, true);
    Logger::logMessageWide(QStringLiteral("first instance"));
    // A copy of the bytes, not the lines, so that even an added mark or a rewritten time stamp
    // would show.
    const QByteArray before = readLogBytes(logPath);

    QProcess helper;
    helper.start(helperPath(), {logPath, QStringLiteral("second instance")});
    ASSERT_TRUE(helper.waitForFinished(30000)) << helper.errorString().toStdString();
    EXPECT_EQ(helper.exitCode(), 1);   // refused
    EXPECT_EQ(readLogBytes(logPath), before);

    // Once this process lets go, the next instance may write (appending here).
    LogFile::resetForTesting();
    helper.start(helperPath(), {logPath, QStringLiteral("second instance")});
    ASSERT_TRUE(helper.waitForFinished(30000));
    EXPECT_EQ(helper.exitCode(), 0);
    const QStringList lines = readLines(logPath);
    // The helper appends, so the file has this process's start line and text, then the helper's
    // start line and text.
    ASSERT_EQ(lines.size(), 4);
    EXPECT_EQ(entryOf(lines[1]), QStringLiteral("(Message) first instance"));
    EXPECT_EQ(entryOf(lines[3]), QStringLiteral("(Message) second instance"));
}

// At level 0 no file is made, yet the log at this path counts as taken for other instances.
TEST_F(LogFileTest, LogOpenedAtLevelZeroIsStillTaken)
{
    LogFile::instance()->open(logPath, 0, true);
    EXPECT_FALSE(LogFile::instance()->hasFile());
    EXPECT_FALSE(QFile::exists(logPath));

    QProcess helper;
    helper.start(helperPath(), {logPath, QStringLiteral("second instance")});
    ASSERT_TRUE(helper.waitForFinished(30000));
    // The helper asks for level 3, at which it would otherwise create the file and exit with 0.
    // Code 1 therefore shows that it was refused, although there is no file to be seen.
    EXPECT_EQ(helper.exitCode(), 1);
    EXPECT_FALSE(QFile::exists(logPath));
}

TEST_F(LogFileTest, InstanceThatDiedDoesNotKeepTheLog)
{
    QProcess holder;
    holder.start(helperPath(), {logPath, QStringLiteral("holder"), QStringLiteral("60000")});
    // The helper prints "ready" only after it has written its line, so from here on the log is
    // held and its content is settled. The 60 seconds it would wait are cut short by the kill
    // below.
    ASSERT_TRUE(holder.waitForReadyRead(30000));
    ASSERT_EQ(holder.readLine().trimmed(), QByteArray("ready"));

    // While the holder lives, this process writes nothing, yet its lines
    // still pass the level and repeat tests.
    LogFile::instance()->open(logPath, 5, true);
    EXPECT_FALSE(LogFile::instance()->hasFile());
    testing::internal::CaptureStdout();
    Logger::logMessageWide(QStringLiteral("echo only"));
    Logger::logMessageWide(QStringLiteral("echo only"));
    const std::string echoed = testing::internal::GetCapturedStdout();
    EXPECT_NE(echoed.find("(Message) echo only\n"), std::string::npos);
    // The first and the last find agree, so the text was echoed once: the second call was taken as
    // a repeat even though no file is open.
    EXPECT_EQ(echoed.find("echo only"), echoed.rfind("echo only"));
    const QStringList held = readLines(logPath);
    // Opening with the flag for starting anew did not empty the file: the holder's start line and
    // text are both still there.
    ASSERT_EQ(held.size(), 2);
    EXPECT_EQ(entryOf(held[1]), QStringLiteral("(Message) holder"));

    // On Unix this sends SIGKILL, so the holder gets no chance to clean up after itself. The lock
    // file that remains must not count as a running instance.
    holder.kill();
    ASSERT_TRUE(holder.waitForFinished(30000));
    EXPECT_TRUE(QFile::exists(logPath + QStringLiteral(".lock")));   // left behind

    // Opens again without a reset in between: a log object that was refused once can still get the
    // file later.
    LogFile::instance()->open(logPath, 3, true);
    EXPECT_TRUE(LogFile::instance()->hasFile());
    const QStringList lines = readLines(logPath);
    // The repeat of "echo only" from the time without a file does not turn up as a count in the
    // new log.
    ASSERT_EQ(lines.size(), 1);
    EXPECT_EQ(entryOf(lines[0]), QStringLiteral("(Message) Program started"));
}
}

// --- The previous run's log --------------------------------------------------

namespace {

// Gives the nine permission bits without the file type, or 0 if the file cannot be examined, which
// a comparison with 0600 then rejects.
unsigned fileModeOf(const QString& path)
{
    struct stat status {};
    if (::stat(QFile::encodeName(path).constData(), &status) != 0)
        return 0;
    return status.st_mode & 0777u;
}

// A missing file gives an empty list, as does one without lines.
QStringList logEntriesOf(const QString& path)
{
    QStringList entries;
    for (const QString& line : readLines(path))
        entries << entryOf(line);
    return entries;
}

}

TEST_F(LogFileTest, StartingAnewKeepsThePreviousLogAsDotOne)
{
    const QString kept = logPath + QStringLiteral(".1");
    LogFile::instance()->open(logPath, 3, true);
    Logger::logMessageWide(QStringLiteral("first run"));
    LogFile::resetForTesting();
    // Sets a known mode of 0600 instead of relying on the umask. After the next start the kept
    // file and the new one must both have it.
    ASSERT_TRUE(QFile::setPermissions(logPath, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    // Comparing bytes covers the time stamps too: the kept file has to be the old one as it was,
    // not a copy written anew.
    const QByteArray firstRun = readLogBytes(logPath);

    LogFile::instance()->open(logPath, 3, true);
    EXPECT_EQ(readLogBytes(kept), firstRun);
    EXPECT_EQ(logEntriesOf(logPath), QStringList{QStringLiteral("(Message) Program started")});
    // Both stay the user's alone.
    EXPECT_EQ(fileModeOf(logPath), 0600u);
    EXPECT_EQ(fileModeOf(kept), 0600u);
    Logger::logMessageWide(QStringLiteral("second run"));
    LogFile::resetForTesting();
    const QByteArray secondRun = readLogBytes(logPath);
    // If both runs had left the same bytes, the next check could not tell whether ".1" had been
    // replaced.
    ASSERT_NE(secondRun, firstRun);

    // One generation: the older ".1" goes.
    LogFile::instance()->open(logPath, 3, true);
    EXPECT_EQ(readLogBytes(kept), secondRun);
    LogFile::resetForTesting();

    // Appending keeps the lines where they are; nothing is moved.
    const QByteArray thirdRun = readLogBytes(logPath);
    LogFile::instance()->open(logPath, 3, false);
    EXPECT_EQ(readLogBytes(kept), secondRun);
    // Only the beginning is compared, because the appending start adds a line of its own at the
    // end.
    EXPECT_TRUE(readLogBytes(logPath).startsWith(thirdRun));
}

TEST_F(LogFileTest, NothingIsMovedThatWouldLoseALog)
{
    const QString kept = logPath + QStringLiteral(".1");
    // Each case starts with an "older run" in ".1", or a folder in its place, and a "previous run"
    // in the log itself. The flags say how this is changed before the open under test and what
    // must be left afterwards.
    struct Case {
        const char* name;
        int level;
        bool emptyPrevious;  // the start-up makes the file before the log opens
        bool keptIsFolder;   // ".1" cannot be replaced
        bool previousStaysInFront;
    };
    const Case cases[] = {
        {"an empty previous log keeps the older .1", 3, true, false, false},
        {"level 0 writes no log and moves none", 0, false, false, true},
        {"a .1 that cannot be replaced: the lines are appended", 3, false, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LogFile::resetForTesting();
        // What stands at ".1" depends on the case before: one call removes a folder, the other a
        // file, and the one that does not apply does nothing.
        QDir(kept).removeRecursively();
        QFile::remove(kept);
        QFile::remove(logPath);
        LogFile::instance()->open(logPath, 3, true);
        Logger::logMessageWide(QStringLiteral("older run"));
        LogFile::resetForTesting();
        const QByteArray olderRun = readLogBytes(logPath);
        if (c.keptIsFolder) {
            QFile::remove(logPath);
            // The subfolder keeps ".1" from being empty, since an empty folder could simply be
            // removed to make room for the log.
            ASSERT_TRUE(QDir().mkpath(kept + QStringLiteral("/inside")));
        } else {
            // QFile::rename does not overwrite, so this works only because ".1" was removed above.
            ASSERT_TRUE(QFile::rename(logPath, kept));
        }
        // The log's path is free at this point, so this start has nothing to move and the older
        // run stays in ".1" while the previous run is written.
        LogFile::instance()->open(logPath, 3, true);
        Logger::logMessageWide(QStringLiteral("previous run"));
        LogFile::resetForTesting();
        if (c.emptyPrevious) {
            QFile empty(logPath);
            ASSERT_TRUE(empty.open(QIODevice::WriteOnly | QIODevice::Truncate));
        }
        // Read after the file may have been emptied, so in that case it holds no bytes at all.
        const QByteArray previousRun = readLogBytes(logPath);

        LogFile::instance()->open(logPath, c.level, true);
        if (!c.keptIsFolder)
            EXPECT_EQ(readLogBytes(kept), olderRun);
        else
            EXPECT_TRUE(QFileInfo(kept).isDir());
        // The comparison of the beginning fits both cases that set the flag: at level 0 the file
        // stays as it was, and with the folder in the way new lines follow the old ones.
        if (c.previousStaysInFront)
            EXPECT_TRUE(readLogBytes(logPath).startsWith(previousRun));
    }
}

TEST_F(LogFileTest, SecondInstanceMovesNothingAndTheNextStartKeepsTheLastLog)
{
    const QString kept = logPath + QStringLiteral(".1");
    QProcess holder;
    holder.start(helperPath(), {logPath, QStringLiteral("holder"), QStringLiteral("60000")});
    ASSERT_TRUE(holder.waitForReadyRead(30000));
    ASSERT_EQ(holder.readLine().trimmed(), QByteArray("ready"));
    const QByteArray live = readLogBytes(logPath);

    // A second start while the first runs: the first one's live log stays.
    LogFile::instance()->open(logPath, 3, true);
    // The refusal has to come before any moving or emptying. Otherwise the running instance would
    // go on writing to a file that had been renamed or cut under it.
    EXPECT_FALSE(LogFile::instance()->hasFile());
    EXPECT_FALSE(QFile::exists(kept));
    EXPECT_EQ(readLogBytes(logPath), live);
    // Ends the refused attempt, so that the open below acts as a new start of the program.
    LogFile::resetForTesting();

    // The first one dies; the next start keeps what it wrote.
    holder.kill();
    ASSERT_TRUE(holder.waitForFinished(30000));
    LogFile::instance()->open(logPath, 3, true);
    EXPECT_TRUE(LogFile::instance()->hasFile());
    EXPECT_EQ(readLogBytes(kept), live);
    EXPECT_EQ(logEntriesOf(kept), (QStringList{QStringLiteral("(Message) Program started"),
                                            QStringLiteral("(Message) holder")}));
}

// --- Repeated messages ---------------------------------------------------------

namespace {

const QString repeatCountPrefix = QStringLiteral("(the message above was repeated ");

// How many times each text was logged, as the log tells it: a written line
// counts once, a count line adds the repeats it tells beyond the count
// told before it.
QMap<QString, qint64> loggedTotals(const QStringList& entries)
{
    QMap<QString, qint64> totals;
    QString last;
    // The number of the last count line for this text. Count lines give running totals, so only
    // the difference is added: a text followed by counts of 10 and 100 gives 1 + 10 + 90 = 101.
    qint64 told = 0;
    for (const QString& entry : entries) {
        // The tags of levels 1, 2, 3 and 5 are padded to 10 characters. Those of levels 0 and 4
        // have other widths, so entries of these levels cannot be added up here.
        const QString text = entry.mid(10);   // after the tag
        if (text.startsWith(repeatCountPrefix)) {
            // Takes the first word after the prefix: "9999 times)" gives 9999.
            const qint64 count = text.mid(repeatCountPrefix.size()).section(QLatin1Char(' '), 0, 0).toLongLong();
            totals[last] += count - told;
            told = count;
        } else {
            totals[text] += 1;
            last = text;
            told = 0;
        }
    }
    return totals;
}

}

TEST_F(LogFileTest, RepeatsAreCountedAtPowersOfTenAndTheFinalCountIsTold)
{
    enum class Ending { AnotherMessage, Flush, Close };
    // One run of the same error, the way it ends, and the entries it must leave.
    struct Case {
        const char* name;
        int writes;   // of the same error
        Ending ending;
        QStringList expected;   // after "Program started"
    };
    const QString error = QStringLiteral("(Error)   Pa_OpenStream returned Invalid device");
    const auto count = [](const char* number) {
        return QStringLiteral("(Error)   (the message above was repeated %1)").arg(QLatin1String(number));
    };
    const QString other = QStringLiteral("(Message) something else");
    // The first write is the line itself, so 10000 writes are 9999 repeats: counts come at 10, 100
    // and 1000, and the ending tells 9999. With 11 writes the tenth repeat has just been told, so
    // the ending adds nothing.
    const Case cases[] = {
        {"a flood, ended by another message", 10000, Ending::AnotherMessage,
         {error, count("10 times"), count("100 times"), count("1000 times"), count("9999 times"), other}},
        {"a flood, ended by a flush", 10000, Ending::Flush,
         {error, count("10 times"), count("100 times"), count("1000 times"), count("9999 times")}},
        {"a flood, ended by closing the log", 10000, Ending::Close,
         {error, count("10 times"), count("100 times"), count("1000 times"), count("9999 times")}},
        {"one repeat", 2, Ending::AnotherMessage, {error, count("1 time"), other}},
        {"a count just told is not told again", 11, Ending::AnotherMessage, {error, count("10 times"), other}},
        {"no repeat, no count", 1, Ending::Close, {error}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LogFile::resetForTesting();
        QFile::remove(logPath + QStringLiteral(".1"));
        LogFile::instance()->open(logPath, 3, true);
        for (int i = 0; i < c.writes; ++i)
            Logger::printMessage(1, "Pa_OpenStream returned %s", "Invalid device");
        switch (c.ending) {
        case Ending::AnotherMessage: Logger::logMessageWide(QStringLiteral("something else")); break;
        // Unlike a reset, a flush leaves the log open, so the file is read below while it is still
        // held.
        case Ending::Flush: Logger::flush(); break;
        case Ending::Close: LogFile::resetForTesting(); break;
        }
        QStringList entries = logEntriesOf(logPath);
        ASSERT_FALSE(entries.isEmpty());
        entries.removeFirst();
        EXPECT_EQ(entries, c.expected);
    }

    // After a flush the counting goes on where it was.
    LogFile::resetForTesting();
    LogFile::instance()->open(logPath, 3, true);
    for (int i = 0; i < 5; ++i)
        Logger::logErrorWide(QStringLiteral("again"));
    Logger::flush();
    // Five writes made 4 repeats, which the flush told. These ten are repeats 5 to 14, so a count
    // appears at 10 and the reset tells 14; the flush did not set the counter back to zero.
    for (int i = 0; i < 10; ++i)
        Logger::logErrorWide(QStringLiteral("again"));
    LogFile::resetForTesting();
    EXPECT_EQ(logEntriesOf(logPath),
              (QStringList{QStringLiteral("(Message) Program started"), QStringLiteral("(Error)   again"),
                           QStringLiteral("(Error)   (the message above was repeated 4 times)"),
                           QStringLiteral("(Error)   (the message above was repeated 10 times)"),
                           QStringLiteral("(Error)   (the message above was repeated 14 times)")}));
}

TEST_F(LogFileTest, AlternatingMessagesAreAllKeptAndCountLinesAreEchoed)
{
    testing::internal::CaptureStdout();
    LogFile::instance()->open(logPath, 5, true);
    for (int i = 0; i < 500; ++i) {
        Logger::logErrorWide(QStringLiteral("first"));
        Logger::logWarningNarrow("second");
    }
    for (int i = 0; i < 3; ++i)
        Logger::logDebugNarrow("echoed");
    // Must come before the capture ends: the two repeats of "echoed" are below the first count at
    // 10, so only closing the log brings out their line.
    LogFile::resetForTesting();
    const std::string echoed = testing::internal::GetCapturedStdout();

    const QStringList entries = logEntriesOf(logPath);
    // The start line, 1000 alternating lines of which none repeats the one before it, then
    // "echoed" and its count.
    ASSERT_EQ(entries.size(), 1 + 1000 + 2);
    for (int i = 0; i < 500; ++i) {
        // Pair i takes the entries 1 + 2i and 2 + 2i, behind the start line.
        ASSERT_EQ(entries[1 + 2 * i], QStringLiteral("(Error)   first")) << i;
        ASSERT_EQ(entries[2 + 2 * i], QStringLiteral("(Warning) second")) << i;
    }
    EXPECT_EQ(entries.last(), QStringLiteral("(Debug)   (the message above was repeated 2 times)"));
    EXPECT_NE(echoed.find("(Debug)   (the message above was repeated 2 times)\n"), std::string::npos);
}

TEST_F(LogFileTest, MessagesFromSeveralThreadsAddUp)
{
    struct Case {
        const char* name;
        bool ownText;   // each thread its own text, or all the same one
    };
    const Case cases[] = {{"one text from every thread", false}, {"a text of each thread's own", true}};
    constexpr int threadCount = 4;
    constexpr int writesPerThread = 2500;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LogFile::resetForTesting();
        QFile::remove(logPath + QStringLiteral(".1"));
        LogFile::instance()->open(logPath, 3, true);
        std::vector<std::thread> threads;
        for (int t = 0; t < threadCount; ++t) {
            // The number is copied because the loop goes on changing it; the case can be a
            // reference because the threads are joined before the loop moves on to the next one.
            threads.emplace_back([t, &c] {
                const QString text = c.ownText ? QStringLiteral("thread %1 failed").arg(t) : QStringLiteral("failed");
                for (int i = 0; i < writesPerThread; ++i)
                    Logger::logErrorWide(text);
            });
        }
        for (std::thread& thread : threads)
            thread.join();
        // Comes after the joins, so that no write can arrive later, and brings out the last count,
        // without which the totals would fall short.
        LogFile::resetForTesting();

        const QStringList entries = logEntriesOf(logPath);
        const QMap<QString, qint64> totals = loggedTotals(entries);
        if (c.ownText) {
            // How the threads take turns is not known, so the number of lines is not either. Only
            // the total of each text is fixed, and the start line adds one more text to the map.
            ASSERT_EQ(totals.size(), 1 + threadCount);
            for (int t = 0; t < threadCount; ++t)
                EXPECT_EQ(totals.value(QStringLiteral("thread %1 failed").arg(t)), writesPerThread) << t;
        } else {
            EXPECT_EQ(totals.value(QStringLiteral("failed")), threadCount * writesPerThread);
            // The 10000 equal writes leave at most the start line, the text and the counts 10,
            // 100, 1000 and 9999. More lines would mean that the threads had broken the run of
            // repeats.
            EXPECT_LE(entries.size(), 6);
        }
    }
}

TEST_F(LogFileTest, AudioServerLibraryHooksLogTrimmedAndMarkedLines)
{
    LogFile::instance()->open(logPath, 3, true);
    Logger::logJackError("Cannot connect to server socket err = No such file or directory\n");
    // Dropped at level 3, since this hook writes at debug level. It does not interrupt the repeats
    // either: the error after it is counted as one.
    Logger::logJackInfo("not at this level");
    Logger::logJackError("Cannot connect to server socket err = No such file or directory\n");
    LogFile::instance()->setLevel(5);
    testing::internal::CaptureStdout();
    // A different text that passes the level, so it first brings out the count for the error,
    // under the error's own tag.
    Logger::logJackInfo("  jack_client_open: opened  ");
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(logEntriesOf(logPath),
              (QStringList{QStringLiteral("(Message) Program started"),
                           QStringLiteral("(Error)   JACK: Cannot connect to server socket err = No such file or directory"),
                           QStringLiteral("(Error)   (the message above was repeated 1 time)"),
                           QStringLiteral("(Debug)   JACK: jack_client_open: opened")}));
}

// The JACK library itself, through the hooks as the engine installs them:
// a client that finds no server says so in the log, not on standard error.
// (The hooks stay installed for the rest of the process.)
TEST_F(LogFileTest, TheAudioServerLibrarysMessagesReachTheLogThroughTheHooks)
{
    // At level 1 errors are written and nothing is echoed to standard output.
    LogFile::instance()->open(logPath, 1, true);
    jack_set_error_function(&Logger::logJackError);
    jack_set_info_function(&Logger::logJackInfo);
    // The process number in the name makes it practically certain that no server of that name is
    // running.
    const QByteArray server = "lumo-no-such-server-" + QByteArray::number(QCoreApplication::applicationPid());
    testing::internal::CaptureStderr();
    jack_status_t status = static_cast<jack_status_t>(0);
    // One option keeps the library from starting a server by itself; the other tells it that a
    // server name follows as an extra argument after the status.
    jack_client_t* client = jack_client_open("lumo-log-test", static_cast<jack_options_t>(JackNoStartServer | JackServerName),
                                             &status, server.constData());
    const std::string printed = testing::internal::GetCapturedStderr();
    // If a server did answer, its client is closed first and the check below then fails.
    if (client)
        jack_client_close(client);
    EXPECT_EQ(client, nullptr);

    // The dot at the end asks for at least one character after the mark, so an empty message from
    // the library does not count.
    const QStringList fromJack = logEntriesOf(logPath).filter(QRegularExpression(QStringLiteral("^\\(Error\\)   JACK: .")));
    ASSERT_FALSE(fromJack.isEmpty()) << printed;
    // Cuts off the tag of 10 characters and the 6 of "JACK: ", because standard error would show
    // the library's text without them.
    for (const QString& entry : fromJack)
        EXPECT_EQ(printed.find(entry.mid(16).toStdString()), std::string::npos) << entry.toStdString();
}

// A flood still going on when the process exits gets its final count. In a
// child process of the test's own (gtest's death test); the log's path
// comes to it in the environment.
TEST(LogFileDeathTest, TheExitTellsTheCountOfAFloodStillGoingOn)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("exit.log"));
    // The child runs this function from its start too: the parent's path
    // stays.
    if (qEnvironmentVariableIsEmpty("LUMO_LOG_EXIT_TEST_PATH"))
        qputenv("LUMO_LOG_EXIT_TEST_PATH", QFile::encodeName(path));
    // Captures nothing and takes the path from the environment: in the child, the local path names
    // a different temporary folder from the one the parent reads.
    const auto floodAndExit = [] {
        LogFile::instance()->open(QFile::decodeName(qgetenv("LUMO_LOG_EXIT_TEST_PATH")), 3, true);
        for (int i = 0; i < 25; ++i)
            Logger::logErrorWide(QStringLiteral("the device is gone"));
        // Unlike an abort, std::exit still runs exit handlers and the destructors of static
        // objects, so the log can write its last count there. Of the 25 writes 24 are repeats: 10
        // is told on the way and 24 at the exit.
        std::exit(0);
    };
    EXPECT_EXIT(floodAndExit(), testing::ExitedWithCode(0), "");
    // Removed so that another run of this test in the same process does not take over the path of
    // a deleted folder.
    qunsetenv("LUMO_LOG_EXIT_TEST_PATH");
    EXPECT_EQ(logEntriesOf(path),
              (QStringList{QStringLiteral("(Message) Program started"), QStringLiteral("(Error)   the device is gone"),
                           QStringLiteral("(Error)   (the message above was repeated 10 times)"),
                           QStringLiteral("(Error)   (the message above was repeated 24 times)")}));
}
