/*
 * Checks the file helpers against the real file system: names and paths, text files, child
 * processes, random names, copying and removing folders, private temporary folders and the
 * replacement files used while saving. Each test works in a fresh temporary folder owned by the
 * fixture, and tests that depend on user locations redirect these into it. Test data is written
 * and read with plain QFile helpers, so the functions under test are judged by bytes they did not
 * handle themselves. Several tests also need POSIX calls for permissions, ownership and process
 * control.
 */
#include "Platform/FileUtils.h"
#include "Util/Exceptions.h"
#include "TestSupport.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QVector>
#include <QtEndian>
#include <gtest/gtest.h>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
// Missing parent folders are created first, so callers can name nested files directly. A failed
// ASSERT leaves only this helper, not the calling test, which goes on with the failure recorded.
// The file is flushed and closed when the QFile goes out of scope.
void writeTestFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// A file that cannot be opened and an empty file both give an empty array. Where that difference
// matters, the tests also check that the file exists.
QByteArray readTestFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

// Turns the thrown IOException into its message so that a test can compare it. A null string means
// that nothing was thrown; the result of readTextFile itself is not passed on.
QString messageOfRead(const QString& path)
{
    try {
        QString text;
        readTextFile(path, text);
    } catch (const IOException& e) {
        return e.getMessage();
    }
    return QString();
}

// The counterpart for writing: a null string means the write went through without an IOException.
QString messageOfWrite(const QString& path, const QString& text)
{
    try {
        writeTextFile(path, text);
    } catch (const IOException& e) {
        return e.getMessage();
    }
    return QString();
}

// lstat looks at the entry itself, so a symbolic link fails the folder test even when its target
// is a private folder. The permission bits must be exactly 0700: a looser 0755 fails and so does a
// stricter 0500.
bool isPrivateFolderOfOurs(const QString& path)
{
    struct stat info;
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return false;
    return S_ISDIR(info.st_mode) && info.st_uid == ::geteuid() && (info.st_mode & 0777) == 0700;
}

// GoogleTest builds a new fixture object for each test, so no test sees files left by another. The
// QTemporaryDir removes the folder when the fixture is destroyed, provided that its contents can
// still be deleted then.
class FileUtilsTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    // Only builds a name inside the temporary folder; nothing is created on disk.
    QString path(const QString& relative) const { return dir.filePath(relative); }

    QTemporaryDir dir;
};

TEST_F(FileUtilsTest, MakeUniqueFileNameCountsTheTrailingNumberUp)
{
    // A number at the end of the base name is counted up, and without one counting starts at 1. If
    // that name is taken too, the search goes on: with take.wav and take1.wav present the result
    // is take2.wav. A name without a suffix still gets the dot, and a free name comes back
    // unchanged.
    struct Case { QStringList existing; const char* name; const char* expected; };
    const Case cases[] = {
        {{"take.wav"}, "take.wav", "take1.wav"},
        {{"take.wav", "take1.wav"}, "take.wav", "take2.wav"},
        {{"take12.wav"}, "take12.wav", "take13.wav"},
        {{"a5.wav"}, "a5.wav", "a6.wav"},
        {{"7.wav"}, "7.wav", "8.wav"},
        {{"take"}, "take", "take1."},
        {{"v1.2.wav"}, "v1.2.wav", "v1.3.wav"},
        {{}, "free.wav", "free.wav"},
    };
    // Each case gets its own numbered folder, so files made for one case cannot occupy a name that
    // another expects to be free.
    int n = 0;
    for (const Case& c : cases) {
        const QString folder = path(QString::number(n++)) + QLatin1Char('/');
        QDir().mkpath(folder);
        for (const QString& name : c.existing)
            writeTestFile(folder + name, "x");
        EXPECT_EQ(makeUniqueFileName(folder + QLatin1String(c.name)), folder + QLatin1String(c.expected))
            << c.name;
    }
}

TEST_F(FileUtilsTest, TrailingSeparators)
{
    struct Case { const char* in; const char* with; const char* without; };
    // A text that already ends in a separator gets no second one. The empty text becomes "/",
    // which names the root folder, so callers must not pass an empty path where that would matter.
    const Case cases[] = {
        {"/a/b", "/a/b/", "/a/b"},
        {"/a/b/", "/a/b/", "/a/b"},
        {"/a/b//", "/a/b//", "/a/b/"},   // only one is removed
        {"", "/", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(withTrailingBackslash(QLatin1String(c.in)), QLatin1String(c.with)) << c.in;
        EXPECT_EQ(withoutTrailingBackslash(QLatin1String(c.in)), QLatin1String(c.without)) << c.in;
    }
}

TEST_F(FileUtilsTest, IsSamePathComparesCleanAbsoluteFormsWithCase)
{
    struct Case { QString a; QString b; bool same; };
    // The test creates none of the paths under /data, so the answer has to come from the text
    // alone. A relative path is completed with the current folder before the comparison.
    const Case cases[] = {
        {"/data/take", "/data/take/", true},
        {"/data/./take", "/data/take", true},
        {"/data/x/../take", "/data/take", true},
        {"/data//take", "/data/take", true},
        {"take", QDir::currentPath() + "/take", true},
        {"/data/Take", "/data/take", false},   // file names are case-sensitive here
        {"/data/take", "/data/take2", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(isSamePath(c.a, c.b), c.same) << c.a.toStdString() << " vs " << c.b.toStdString();
    EXPECT_EQ(normalizePath(QStringLiteral("/Data/./Take.wav")), QStringLiteral("/Data/Take.wav"));
}

TEST_F(FileUtilsTest, PathPieces)
{
    // Dot segments are resolved, but a trailing separator is kept.
    EXPECT_EQ(getAbsoluteNativePath(QStringLiteral("/a/./b/../c/")), QStringLiteral("/a/c/"));
    EXPECT_EQ(getAbsoluteNativePath(QStringLiteral("x.wav")), QDir::currentPath() + QStringLiteral("/x.wav"));
    // Only the last dot starts the suffix, so "take.1.wav" has the base name "take.1". A dot in a
    // folder name does not count, as "/a.b/take" shows below.
    EXPECT_EQ(getFileName(QStringLiteral("/a/take.1.wav"), true), QStringLiteral("take.1.wav"));
    EXPECT_EQ(getFileName(QStringLiteral("/a/take.1.wav"), false), QStringLiteral("take.1"));
    EXPECT_EQ(getFileSuffix(QStringLiteral("/a/take.1.wav")), QStringLiteral("wav"));
    EXPECT_EQ(getFileSuffix(QStringLiteral("/a.b/take")), QString());
    EXPECT_EQ(fileNameOf(QStringLiteral("/a/take.wav")), QStringLiteral("take.wav"));
    EXPECT_EQ(getParentFolder(QStringLiteral("/a/b/take.wav")), QStringLiteral("/a/b"));

    QString folder, base;
    splitFolderAndBaseName(QStringLiteral("/a/b/take.1.wav"), folder, &base);
    EXPECT_EQ(folder, QStringLiteral("/a/b"));
    EXPECT_EQ(base, QStringLiteral("take.1"));
    // The base name is optional and may be null. For a file directly in the root the folder stays
    // "/" and does not become empty.
    splitFolderAndBaseName(QStringLiteral("/take.wav"), folder, nullptr);
    EXPECT_EQ(folder, QStringLiteral("/"));

    QString drive, name, suffix;
    // Unlike splitFolderAndBaseName, this split returns the folder with its trailing separator. It
    // also resolves "..", so "/a/b/../" becomes "/a/", and it gives the suffix without its dot.
    splitPath(QStringLiteral("/a/b/../take.wav"), drive, folder, name, suffix);
    EXPECT_EQ(drive, QString());
    EXPECT_EQ(folder, QStringLiteral("/a/"));
    EXPECT_EQ(name, QStringLiteral("take"));
    EXPECT_EQ(suffix, QStringLiteral("wav"));

    struct Case { const char* in; const char* out; };
    // Only the last suffix is exchanged, and a name without one gains it. A leading "./"
    // disappears, but the path stays relative.
    const Case suffixCases[] = {
        {"dir/take.a.wav", "dir/take.a.mp3"},
        {"take.wav", "take.mp3"},
        {"./take.wav", "take.mp3"},
        {"/take.wav", "/take.mp3"},
        {"/a/take", "/a/take.mp3"},
    };
    for (const Case& c : suffixCases)
        EXPECT_EQ(replaceSuffix(QLatin1String(c.in), QStringLiteral("mp3")), QLatin1String(c.out)) << c.in;
}

TEST_F(FileUtilsTest, WrittenTextReadsBackWithItsByteOrderMark)
{
    // The sample mixes Latin letters with accents, a character outside the 16-bit range and both
    // line endings, so lost surrogates or translated line breaks would show up.
    const QString text = QStringLiteral("<Profile name=\"Stimme \u00E4\u00DF \u0141\u00F3d\u017A\">\n\U0001D11E\r\n</Profile>");
    const QString file = path(QStringLiteral("settings/UserSettings.tn"));
    // The folder has to exist beforehand, because writeTextFile does not create it.
    QDir().mkpath(path(QStringLiteral("settings")));
    writeTextFile(file, text);

    const QByteArray bytes = readTestFile(file);
    // The file is UTF-16LE: two bytes of mark and two for each QChar, with a character outside the
    // 16-bit range counting as two. The size is asserted first because the checks below index into
    // these bytes.
    ASSERT_EQ(bytes.size(), 2 + 2 * text.size());
    EXPECT_EQ(bytes.left(2), QByteArray("\xFF\xFE"));
    // The length is given explicitly because the text contains zero bytes, at which a plain C
    // string would end.
    EXPECT_EQ(bytes.mid(2, 4), QByteArray("<\0P\0", 4));
    EXPECT_EQ(qFromLittleEndian<quint16>(bytes.constData() + 2 + 2 * text.indexOf(QChar(0x141))), 0x141);

    QString read;
    EXPECT_TRUE(readTextFile(file, read));
    EXPECT_EQ(read, text);

    // Writing again replaces the whole file.
    writeTextFile(file, QStringLiteral("short"));
    // The second text is much shorter than the first, so any remainder of the old contents would
    // be read back with it.
    ASSERT_TRUE(readTextFile(file, read));
    EXPECT_EQ(read, QStringLiteral("short"));
}

TEST_F(FileUtilsTest, ReadTextFileFollowsTheByteOrderMark)
{
    const QString text = QStringLiteral("caf\u00E9 \u266B \U0001D11E");
    // Encodes the text by hand in the requested byte order, so the expected bytes do not depend on
    // the byte order of the machine.
    auto utf16 = [&](bool little) {
        QByteArray bytes(2 * text.size(), '\0');
        for (int i = 0; i < text.size(); ++i) {
            if (little)
                qToLittleEndian<quint16>(text.at(i).unicode(), bytes.data() + 2 * i);
            else
                qToBigEndian<quint16>(text.at(i).unicode(), bytes.data() + 2 * i);
        }
        return bytes;
    };
    // toUcs4 joins surrogate pairs, so there is one entry per character: the sample has 9 QChars
    // but 8 code points, which makes 18 bytes as UTF-16 and 32 as UTF-32.
    auto utf32 = [&](bool little) {
        const QVector<uint> codes = text.toUcs4();
        QByteArray bytes(4 * codes.size(), '\0');
        for (int i = 0; i < codes.size(); ++i) {
            if (little)
                qToLittleEndian<quint32>(codes[i], bytes.data() + 4 * i);
            else
                qToBigEndian<quint32>(codes[i], bytes.data() + 4 * i);
        }
        return bytes;
    };
    struct Case { const char* label; QByteArray bytes; };
    // The UTF-32LE mark FF FE 00 00 begins with the UTF-16LE mark FF FE, so a reader must test the
    // longer one first. Without any mark the bytes are taken as UTF-8.
    const Case cases[] = {
        {"UTF-8 without mark", text.toUtf8()},
        {"UTF-8 with mark", QByteArray("\xEF\xBB\xBF") + text.toUtf8()},
        {"UTF-16LE", QByteArray("\xFF\xFE") + utf16(true)},
        {"UTF-16BE", QByteArray("\xFE\xFF") + utf16(false)},
        {"UTF-32LE", QByteArray("\xFF\xFE\0\0", 4) + utf32(true)},
        {"UTF-32BE", QByteArray("\0\0\xFE\xFF", 4) + utf32(false)},
    };
    for (const Case& c : cases) {
        const QString file = path(QLatin1String(c.label));
        writeTestFile(file, c.bytes);
        QString read;
        ASSERT_TRUE(readTextFile(file, read)) << c.label;
        EXPECT_EQ(read, text) << c.label;
    }
    // An empty file is an empty text.
    writeTestFile(path(QStringLiteral("empty")), QByteArray());
    // The old contents make it visible that reading an empty file clears the text.
    QString read = QStringLiteral("old");
    ASSERT_TRUE(readTextFile(path(QStringLiteral("empty")), read));
    EXPECT_EQ(read, QString());
}

TEST_F(FileUtilsTest, TextFileErrorMessages)
{
    // A missing file and one that exists but cannot be opened give different messages, and both
    // contain the full path.
    const QString missing = path(QStringLiteral("missing.tn"));
    EXPECT_EQ(messageOfRead(missing), QStringLiteral("ERROR: File does not exist: ") + missing);
    // A folder exists but cannot be opened as a file.
    EXPECT_EQ(messageOfRead(dir.path()),
              QStringLiteral("ERROR: Could not open file: ") + dir.path() + QStringLiteral(" for reading."));

    // A failed write must not leave the missing folder behind either.
    const QString noFolder = path(QStringLiteral("no such folder/UserSettings.tn"));
    EXPECT_EQ(messageOfWrite(noFolder, QStringLiteral("x")),
              QStringLiteral("ERROR: Could not open file: ") + noFolder + QStringLiteral(" for writing."));
    EXPECT_FALSE(QFileInfo::exists(noFolder));
    EXPECT_EQ(messageOfWrite(dir.path(), QStringLiteral("x")),
              QStringLiteral("ERROR: Could not open file: ") + dir.path() + QStringLiteral(" for writing."));
}

TEST_F(FileUtilsTest, FailedWriteKeepsTheOldFile)
{
    // The file system refuses to grow a file beyond the limit, so the write
    // fails part way through: for a text larger than Qt's write buffer and
    // for one that fits in it (whose failure a buffered write would only meet
    // at commit, putting a cut-off file in place).
    const int sizes[] = {100000, 6000};
    for (int size : sizes) {
        SCOPED_TRACE(size);
        const QString file = path(QStringLiteral("UserSettings.tn"));
        writeTextFile(file, QStringLiteral("old settings"));
        const QByteArray old = readTestFile(file);
        QString message;
        {
            // The limit ends with this block, so the checks below and the setup of the next pass
            // run without it.
            FileSizeLimit limit(4096);
            ASSERT_TRUE(limit.isValid());
            message = messageOfWrite(file, QString(size, QLatin1Char('n')));
        }
        // The message carries the system's reason for the failure, here that of EFBIG, and not
        // just the path.
        EXPECT_EQ(message, QStringLiteral("ERROR: Could not write file: ") + file + QStringLiteral(" (")
                               + QString::fromLocal8Bit(std::strerror(EFBIG)) + QStringLiteral(")."));
        EXPECT_EQ(readTestFile(file), old);
        // Hidden files are listed too, since the temporary files of a save have names that begin
        // with a dot. Only the target may remain after the failure.
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("UserSettings.tn")});
    }
}

TEST_F(FileUtilsTest, WriteIntoReadOnlyFolderKeepsTheOldFile)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "root ignores folder permissions";
    const QString folder = path(QStringLiteral("locked"));
    QDir().mkpath(folder);
    const QString file = folder + QStringLiteral("/UserSettings.tn");
    writeTextFile(file, QStringLiteral("old settings"));
    const QByteArray old = readTestFile(file);
    // Without write permission no entry can be added to or renamed in the folder, although the
    // file itself could still be written.
    ASSERT_TRUE(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner));
    const QString message = messageOfWrite(file, QStringLiteral("new settings"));
    // The permissions are restored before any check, because the temporary folder could not be
    // cleaned up otherwise.
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // Only the start of the message is compared, so it may report either the opening or the
    // writing as the failed step.
    EXPECT_TRUE(message.startsWith(QStringLiteral("ERROR: Could not"))) << message.toStdString();
    EXPECT_EQ(readTestFile(file), old);
}

TEST_F(FileUtilsTest, RunProcessLimitsTheCommandLine)
{
    const QString program = QStringLiteral("/bin/true");
    // The length counted is program, one space and argument. "/bin/true" has 9 characters, so
    // padding(999) yields 989 and the line is 9 + 1 + 989 = 999 long, which is accepted; one
    // character more is refused with -1.
    auto padding = [&](int total) { return QString(total - program.size() - 1, QLatin1Char('p')); };
    EXPECT_EQ(runProcess(program, {padding(999)}, true), 0);
    EXPECT_EQ(runProcess(program, {padding(1000)}, true), -1);
    EXPECT_EQ(runProcess(program, {padding(1000)}, false), -1);
    EXPECT_EQ(runProcess(program, {}, false), 0);
}

TEST_F(FileUtilsTest, RunProcessResults)
{
    // With the last argument true, the exit code of the program is the result.
    EXPECT_EQ(runProcess(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("exit 7")}, true), 7);
    EXPECT_EQ(runProcess(QStringLiteral("/bin/false"), {}, true), 1);
    // Arguments reach the program as they are, not through a shell.
    const QString marker = path(QStringLiteral("a b;c"));
    EXPECT_EQ(runProcess(QStringLiteral("/usr/bin/touch"), {marker}, true), 0);
    EXPECT_TRUE(QFileInfo::exists(marker));

    // A program that cannot be started gives -1, the same value as a command line that is too
    // long, so the text on the error output is what tells the two apart.
    testing::internal::CaptureStderr();
    EXPECT_EQ(runProcess(path(QStringLiteral("no-such-program")), {QStringLiteral("arg")}, true), -1);
    const std::string error = testing::internal::GetCapturedStderr();
    EXPECT_NE(error.find("Could not create process: " + path(QStringLiteral("no-such-program")).toStdString() + " arg"),
              std::string::npos);

    // A program that outlives its time limit is stopped.
    EXPECT_EQ(runProcess(QStringLiteral("/bin/sleep"), {QStringLiteral("30")}, true, 100), -1);
}

TEST_F(FileUtilsTest, UuidTexts)
{
    // The expected size of 38 comes from 32 hexadecimal digits, four hyphens and two braces.
    // Upper-case digits would not match.
    const QRegularExpression shape(QStringLiteral("^\\{[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}\\}$"));
    const QString a = createUuidText();
    const QString b = createUuidText();
    EXPECT_EQ(a.size(), 38);
    EXPECT_TRUE(shape.match(a).hasMatch()) << a.toStdString();
    EXPECT_TRUE(shape.match(b).hasMatch()) << b.toStdString();
    EXPECT_NE(a, b);
}

TEST_F(FileUtilsTest, RandomStringUsesTheWholeAlphabet)
{
    const QString alphabet = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789");
    for (int count : {0, 1, 10, 257})
        EXPECT_EQ(randomString(count).size(), count);
    // A negative count gives an empty text, just like zero.
    EXPECT_EQ(randomString(-3), QString());

    // With 20000 characters drawn evenly from 62, the chance that a given one never appears is
    // about e^-325, so a count below 62 points to a gap in the alphabet and not to bad luck.
    const QString many = randomString(20000);
    QSet<QChar> seen;
    for (QChar c : many) {
        ASSERT_TRUE(alphabet.contains(c)) << c.unicode();
        seen.insert(c);
    }
    EXPECT_EQ(seen.size(), 62);
    // Calls in quick succession still differ.
    EXPECT_NE(randomString(16), randomString(16));
}

TEST_F(FileUtilsTest, CopyFolderContentsKeepsOrReplacesExistingFiles)
{
    const QString source = path(QStringLiteral("source"));
    const QString target = path(QStringLiteral("target"));
    writeTestFile(source + QStringLiteral("/a.txt"), "new a");
    writeTestFile(source + QStringLiteral("/b.txt"), "new b");
    writeTestFile(source + QStringLiteral("/.hidden"), "hidden");
    writeTestFile(source + QStringLiteral("/sub/deeper/c.txt"), "new c");
    writeTestFile(target + QStringLiteral("/a.txt"), "old a");
    writeTestFile(target + QStringLiteral("/sub/deeper/c.txt"), "old c");

    // Files that are kept do not count as a failure; the result is still true.
    ASSERT_TRUE(copyFolderContents(source, target, false));
    EXPECT_EQ(readTestFile(target + QStringLiteral("/a.txt")), QByteArray("old a"));
    EXPECT_EQ(readTestFile(target + QStringLiteral("/b.txt")), QByteArray("new b"));
    EXPECT_EQ(readTestFile(target + QStringLiteral("/sub/deeper/c.txt")), QByteArray("old c"));
    // Hidden files of the source are left out of the copy.
    EXPECT_FALSE(QFileInfo::exists(target + QStringLiteral("/.hidden")));

    ASSERT_TRUE(copyFolderContents(source, target, true));
    EXPECT_EQ(readTestFile(target + QStringLiteral("/a.txt")), QByteArray("new a"));
    EXPECT_EQ(readTestFile(target + QStringLiteral("/sub/deeper/c.txt")), QByteArray("new c"));

    // A copy into the source's own tree would copy itself without end.
    EXPECT_FALSE(copyFolderContents(source, source + QStringLiteral("/sub"), false));
}

TEST_F(FileUtilsTest, CreateUniqueFolderMakesARandomFolder)
{
    // The base folder does not exist yet and is created along with the random one.
    const QString base = path(QStringLiteral("store"));
    const QString a = createUniqueFolder(base);
    const QString b = createUniqueFolder(base + QLatin1Char('/'));
    // The base is escaped because a temporary path may contain characters with a meaning in
    // patterns. Whether or not the base ends in a separator, the result has exactly one before the
    // ten random characters and one at the end.
    const QRegularExpression shape(QRegularExpression::escape(base) + QStringLiteral("/[A-Za-z0-9]{10}/$"));
    EXPECT_TRUE(shape.match(a).hasMatch()) << a.toStdString();
    EXPECT_TRUE(shape.match(b).hasMatch()) << b.toStdString();
    EXPECT_NE(a, b);
    EXPECT_TRUE(QFileInfo(a).isDir());
    EXPECT_TRUE(QFileInfo(b).isDir());
    // An empty base gives an empty result instead of a folder at the root or in the current
    // folder.
    EXPECT_EQ(createUniqueFolder(QString()), QString());
}

TEST_F(FileUtilsTest, TempFolderIsPrivate)
{
    // The redirected TMPDIR keeps this test away from the temporary folder that a running program
    // may be using.
    EnvironmentVariableScope tmp("TMPDIR", QFile::encodeName(dir.path()));
    const QString folder = getTempFolder();
    // The effective user id is part of the name, so accounts that share one temporary folder get
    // separate ones.
    EXPECT_EQ(folder, dir.path() + QStringLiteral("/lumoapp-") + QString::number(::geteuid()) + QLatin1Char('/'));
    EXPECT_TRUE(isPrivateFolderOfOurs(folder));

    // A folder of ours that others may read is closed.
    ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0755), 0);
    // The second call keeps the same folder and brings its mode back from 0755 to 0700.
    EXPECT_EQ(getTempFolder(), folder);
    EXPECT_TRUE(isPrivateFolderOfOurs(folder));

    // Only a name is returned; creating the file is left to the caller.
    const QString file = createTempFileName();
    EXPECT_TRUE(file.startsWith(folder)) << file.toStdString();
    EXPECT_FALSE(QFileInfo::exists(file));
}

TEST_F(FileUtilsTest, TempFolderPlantedByOthersIsNotUsed)
{
    const QString tmp = path(QStringLiteral("shared tmp"));
    // The link's target is an ordinary folder of the same user, so following the link would hide
    // the problem; only looking at the link itself reveals it.
    const QString elsewhere = path(QStringLiteral("elsewhere"));
    QDir().mkpath(tmp);
    QDir().mkpath(elsewhere);
    EnvironmentVariableScope tmpOverride("TMPDIR", QFile::encodeName(tmp));
    // The fallback lies in the cache folder, which is redirected as well so that the user's real
    // cache is not touched.
    EnvironmentVariableScope cacheOverride("XDG_CACHE_HOME", QFile::encodeName(path(QStringLiteral("cache"))));
    // Someone put a link where our folder would be.
    ASSERT_TRUE(QFile::link(elsewhere, tmp + QStringLiteral("/lumoapp-") + QString::number(::geteuid())));

    const QString folder = getTempFolder();
    // Neither the cache folder nor its subfolders existed before, so the fallback has to create
    // the whole chain.
    EXPECT_EQ(folder, path(QStringLiteral("cache/lumoapp/tmp/")));
    EXPECT_TRUE(isPrivateFolderOfOurs(folder));
}

TEST_F(FileUtilsTest, EnsurePrivateFolderRefusesWhatIsNotSafe)
{
    const QString fresh = path(QStringLiteral("a/b/private"));
    // Missing parents are created on the way. The second call finds the folder in place and
    // accepts it, also with a trailing separator.
    EXPECT_TRUE(ensurePrivateFolder(fresh));
    EXPECT_TRUE(isPrivateFolderOfOurs(fresh));
    EXPECT_TRUE(ensurePrivateFolder(fresh + QLatin1Char('/')));

    const QString open = path(QStringLiteral("open"));
    QDir().mkpath(open);
    // The mode is set with chmod because the one given by mkpath depends on the umask. A folder
    // open to writing by all is refused, unlike the 0755 folder that getTempFolder closes and
    // keeps: tightening the mode would not remove what others had already put in.
    ASSERT_EQ(::chmod(QFile::encodeName(open).constData(), 0777), 0);
    EXPECT_FALSE(ensurePrivateFolder(open));

    const QString link = path(QStringLiteral("link"));
    // The link points to the private folder accepted above, so the refusal is due to the link
    // alone.
    ASSERT_TRUE(QFile::link(fresh, link));
    EXPECT_FALSE(ensurePrivateFolder(link));

    const QString file = path(QStringLiteral("file"));
    writeTestFile(file, "x");
    EXPECT_FALSE(ensurePrivateFolder(file));
    EXPECT_FALSE(ensurePrivateFolder(QString()));
    EXPECT_FALSE(ensurePrivateFolder(QStringLiteral("/")));
}

TEST_F(FileUtilsTest, RemoveFolderRecursivelyStaysInsideTheFolder)
{
    // This folder lies outside the one to be removed and is reached only through links, one to the
    // folder and one to the file in it. Removal must delete the links and leave their targets.
    const QString victim = path(QStringLiteral("victim"));
    writeTestFile(victim + QStringLiteral("/precious.txt"), "keep");
    const QString doomed = path(QStringLiteral("doomed"));
    writeTestFile(doomed + QStringLiteral("/sub/file.txt"), "x");
    ASSERT_TRUE(QFile::link(victim, doomed + QStringLiteral("/sub/link")));
    ASSERT_TRUE(QFile::link(victim + QStringLiteral("/precious.txt"), doomed + QStringLiteral("/file-link")));

    EXPECT_TRUE(removeFolderRecursively(doomed));
    EXPECT_FALSE(QFileInfo::exists(doomed));
    // The contents are compared rather than the mere existence, so an emptied file is noticed too.
    EXPECT_EQ(readTestFile(victim + QStringLiteral("/precious.txt")), QByteArray("keep"));

    // A link to a folder is not a folder to empty.
    const QString link = path(QStringLiteral("link-to-victim"));
    ASSERT_TRUE(QFile::link(victim, link));
    EXPECT_FALSE(removeFolderRecursively(link));
    EXPECT_EQ(readTestFile(victim + QStringLiteral("/precious.txt")), QByteArray("keep"));
}

TEST_F(FileUtilsTest, RemoveFolderRecursivelyRefusesEmptyPath)
{
    // An empty path must not mean the current folder.
    const QString previous = QDir::currentPath();
    // The current folder is moved to the scratch folder first, so an empty path mistaken for it
    // would cost only this file.
    writeTestFile(path(QStringLiteral("canary")), "alive");
    ASSERT_TRUE(QDir::setCurrent(dir.path()));
    const bool removed = removeFolderRecursively(QString());
    // The current folder is process-wide, so it is put back before the checks and before the
    // temporary folder is deleted.
    QDir::setCurrent(previous);
    EXPECT_FALSE(removed);
    EXPECT_TRUE(QFileInfo::exists(path(QStringLiteral("canary"))));
}

TEST_F(FileUtilsTest, RemoveFolderRecursivelyRefusesTheRoot)
{
    // Tried in a child process whose root is a scratch folder, so that a
    // fault costs a canary file and not the machine.
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs chroot";
    const QString jail = path(QStringLiteral("jail"));
    writeTestFile(jail + QStringLiteral("/canary"), "alive");
    // The name is encoded before the fork, so the child has little left to do before it enters the
    // jail.
    const QByteArray jailName = QFile::encodeName(jail);

    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // chroot does not change the current folder, so without the chdir the "." below would
        // still refer to a place outside the jail. Exit code 3 marks a failed setup, 1 a removal
        // and 0 the expected refusal. _exit skips the destructors and exit handlers, which would
        // otherwise delete the parent's temporary folder.
        if (::chroot(jailName.constData()) != 0 || ::chdir("/") != 0)
            ::_exit(3);
        // The call stands to the left of ||, so every spelling of the root is tried even after one
        // has been removed.
        bool anyRemoved = false;
        for (const char* root : {"/", "//", "/.", "/canary/..", "."})
            anyRemoved = removeFolderRecursively(QString::fromLatin1(root)) || anyRemoved;
        ::_exit(anyRemoved ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // A child killed by a signal has no exit code, so a normal end is established first.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(readTestFile(jail + QStringLiteral("/canary")), QByteArray("alive"));
}

TEST_F(FileUtilsTest, ShortPathIfNonAscii)
{
    struct Case { const char* name; bool create; bool exists; bool expectPath; };
    // A path in plain ASCII is returned whether or not the file exists. One with other characters
    // is returned only if the file is there, or if the create flag allows an empty file to be made
    // for it; otherwise the result is empty.
    const Case cases[] = {
        {"missing.wav", false, false, true},
        {"existing \xC3\xA4.wav", false, true, true},
        {"missing \xC3\xA4.wav", false, false, false},
        {"created \xC3\xA4.wav", true, false, true},
    };
    for (const Case& c : cases) {
        // The names are given as UTF-8 bytes, where C3 A4 is a single letter.
        const QString file = path(QString::fromUtf8(c.name));
        if (c.exists)
            writeTestFile(file, "data");
        const QString result = getShortPathIfNonAscii(file, c.create);
        EXPECT_EQ(result, c.expectPath ? file : QString()) << c.name;
        if (c.create) {
            EXPECT_TRUE(QFileInfo::exists(file)) << c.name;
            EXPECT_EQ(QFileInfo(file).size(), 0) << c.name;
        }
    }
    // Relative paths come back absolute.
    EXPECT_EQ(getShortPathIfNonAscii(QStringLiteral("take.wav"), false), QDir::currentPath() + QStringLiteral("/take.wav"));
}

TEST_F(FileUtilsTest, FoldersFilesAndFreeSpace)
{
    const QString file = path(QStringLiteral("x/y/z/take.wav"));
    // All missing parents are created, but not the file itself.
    EXPECT_TRUE(createFolderForFile(file));
    EXPECT_TRUE(QFileInfo(path(QStringLiteral("x/y/z"))).isDir());
    EXPECT_FALSE(QFileInfo::exists(file));

    writeTestFile(path(QStringLiteral("from")), "from");
    writeTestFile(path(QStringLiteral("to")), "to");
    // Without the last argument set, an existing target blocks the rename and both files stay as
    // they were, which the second attempt relies on.
    EXPECT_FALSE(renameFile(path(QStringLiteral("from")), path(QStringLiteral("to")), false));
    EXPECT_EQ(readTestFile(path(QStringLiteral("to"))), QByteArray("to"));
    EXPECT_TRUE(renameFile(path(QStringLiteral("from")), path(QStringLiteral("to")), true));
    EXPECT_EQ(readTestFile(path(QStringLiteral("to"))), QByteArray("from"));
    EXPECT_FALSE(fileExists(path(QStringLiteral("from"))));
    EXPECT_TRUE(removeFile(path(QStringLiteral("to"))));
    // Removing a file that is already gone counts as a failure.
    EXPECT_FALSE(removeFile(path(QStringLiteral("to"))));
    EXPECT_FALSE(fileExists(QString()));

    quint64 bytes = 0;
    EXPECT_TRUE(getFreeDiskSpace(dir.path(), bytes));
    EXPECT_GT(bytes, 0u);
    // A failed query must set the amount to 0; the 123 makes sure that an untouched value is not
    // mistaken for that.
    bytes = 123;
    EXPECT_FALSE(getFreeDiskSpace(path(QStringLiteral("no such folder")), bytes));
    EXPECT_EQ(bytes, 0u);
}

TEST_F(FileUtilsTest, UserDataFolderLiesInTheDataLocation)
{
    // Redirecting the data location keeps the user's real folder untouched. The call is also
    // expected to create the folder and to return it with a trailing separator.
    EnvironmentVariableScope data("XDG_DATA_HOME", QFile::encodeName(path(QStringLiteral("share"))));
    const QString folder = getUserDataFolder();
    EXPECT_EQ(folder, path(QStringLiteral("share/Brannock Software/Larkspire Video Pro/")));
    EXPECT_TRUE(QFileInfo(folder).isDir());
}
}

// The clean-up at start trusts the list only as far as the file fits: a
// damaged or planted entry never makes it remove a file the program did not
// make.
TEST_F(FileUtilsTest, LeftoverReplacementFilesAreRemovedOnlyWhenTheyAreOurs)
{
    const UserDataFolder data(path(QStringLiteral("data")));
    // The list is a folder of small files ending in ".pending", each holding the path of one
    // temporary file.
    const QString pending = getUserDataFolder() + QStringLiteral("PendingSaves/");
    ASSERT_TRUE(QDir().mkpath(pending));
    // A temporary has a leading dot, the target's name, a marker and a random part. The eight
    // characters here are accepted, while the three in shortRandom are too few.
    const QString ours = path(QStringLiteral(".take.wav.lumosave-Ab3dE6gH"));
    const QString foreign = path(QStringLiteral("take.wav"));
    const QString linked = path(QStringLiteral(".link.wav.lumosave-Ab3dE6gH"));
    const QString folder = path(QStringLiteral(".dir.wav.lumosave-Ab3dE6gH"));
    const QString shortRandom = path(QStringLiteral(".take.wav.lumosave-Ab3"));
    for (const QString& file : {ours, foreign, shortRandom})
        writeTestFile(file, "audio");
    // The name has the right form, so only the kind of entry can rule it out. The folder below is
    // refused for the same reason.
    ASSERT_TRUE(QFile::link(foreign, linked));
    ASSERT_TRUE(QDir().mkpath(folder));
    struct Case
    {
        const char* name;
        QString listed;
        bool removed;
    };
    const Case cases[] = {
        {"a temporary of ours", ours, true},
        {"a file of another name", foreign, false},
        {"a link with our name", linked, false},
        {"a folder with our name", folder, false},
        {"a name with too short a random part", shortRandom, false},
        {"a relative path", QStringLiteral(".take.wav.lumosave-Ab3dE6gH"), false},
    };
    // Numbering gives each case its own entry, even though the names in them are alike.
    int index = 0;
    for (const Case& c : cases)
        writeTestFile(pending + QString::number(index++) + QStringLiteral(".pending"), QFile::encodeName(c.listed));
    // The result counts the files removed, one, and not the six entries that were worked through.
    EXPECT_EQ(removeLeftoverReplacementFiles(), 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The relative entry is not looked up, since its name would be resolved against the
        // current folder and not against the scratch folder.
        if (c.listed.startsWith(QLatin1Char('/'))) {
            // exists() follows links, so a link whose target had been deleted would seem to be
            // gone; isSymLink makes it count as still present.
            EXPECT_EQ(QFileInfo(c.listed).exists() || QFileInfo(c.listed).isSymLink(), !c.removed);
        }
    }
    EXPECT_TRUE(QFileInfo(foreign).exists());
    // Every entry is taken off the list.
    EXPECT_EQ(QDir(pending).entryList(QDir::Files | QDir::Hidden), QStringList());
}

// Another instance's start must not take the temporary of a save that is
// still running; once the save is over its entry is gone as well.
TEST_F(FileUtilsTest, AReplacementInProgressIsLeftAloneAndLeavesNoEntry)
{
    const UserDataFolder data(path(QStringLiteral("data")));
    const QString target = path(QStringLiteral("UserSettings.tn"));
    writeTestFile(target, "old");
    QString temporary;
    // The name comes back through the second argument and the result is an open descriptor, which
    // the caller has to close.
    const int fd = createReplacementFile(target, temporary);
    ASSERT_GE(fd, 0);
    EXPECT_TRUE(isReplacementFileName(fileNameOf(temporary)));
    // The temporary lies next to its target because a rename is atomic only within one file
    // system.
    EXPECT_EQ(QFileInfo(temporary).absolutePath(), QFileInfo(target).absolutePath());
    ASSERT_EQ(::write(fd, "new", 3), 3);
    ::close(fd);
    // The descriptor is already closed here, so the file stays protected between writing and
    // replacing without this descriptor being held open.
    EXPECT_EQ(removeLeftoverReplacementFiles(), 0);
    EXPECT_TRUE(QFileInfo::exists(temporary));
    ASSERT_TRUE(replaceFileAtomically(temporary, target));
    EXPECT_EQ(readTestFile(target), QByteArray("new"));
    // The temporary becomes the target by the replacement, so neither its name nor its entry in
    // the list may remain.
    EXPECT_FALSE(QFileInfo::exists(temporary));
    const QString pending = getUserDataFolder() + QStringLiteral("PendingSaves/");
    EXPECT_EQ(QDir(pending).entryList(QDir::Files | QDir::Hidden), QStringList());
}
