/*
 * Tests the helper first as a function that picks a command from the arguments, then as a real
 * process run in a throwaway home folder. Each process gets its home and its server endpoint
 * through the environment, so runs neither touch the user's own folders nor share state. After a
 * run the tests compare exit code, output, connections to the scripted server and which folders
 * are left on disk.
 */
#include "HelperMain.h"
#include "Splash/SplashTestSupport.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <iterator>
#include <unistd.h>

using splashtest::HelperRun;
using splashtest::ReplyScript;
using splashtest::ScriptedReplyServer;

namespace {

// A home and a temporary folder of the test's own, with the main program's
// folders as it leaves them: the recording temporary folder and the cache of
// converted copies and peak files in its cache folder (the caches lie below
// the recording folder's base), and a cache in its private temporary folder
// (where the caches go without such a base).
class HelperSandbox
{
public:
    // Makes only the temporary folders. The three cache and recording paths are merely worked out
    // here, so a test can start without them, fill them or put a link in their place.
    HelperSandbox()
    {
        QDir().mkpath(home() + QStringLiteral("/tmp"));
        const QString privateTemp = home() + QStringLiteral("/tmp/lumoapp-") + QString::number(::geteuid());
        QDir().mkpath(privateTemp);
        // The mode is set explicitly because mkpath leaves it to the umask; this makes the folder
        // accessible to its owner alone.
        QFile::setPermissions(privateTemp, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        cacheFolder = privateTemp + QStringLiteral("/TnCache");
        recordingFolder = home() + QStringLiteral("/.cache/Brannock Software/Larkspire Video Pro/TnTemp");
        programCacheFolder = home() + QStringLiteral("/.cache/Brannock Software/Larkspire Video Pro/TnCache");
    }
    QString home() const { return dir.path(); }

    // Puts one file at the top and one in a subfolder, so that removing the folder takes a
    // recursive delete.
    void fill(const QString& folder) const
    {
        QDir().mkpath(folder + QStringLiteral("/inner"));
        writeFile(folder + QStringLiteral("/take.wav"));
        writeFile(folder + QStringLiteral("/inner/part.bin"));
    }
    static void writeFile(const QString& path)
    {
        QFile file(path);
        // A fatal assertion needs a function returning void, and it leaves only this function: the
        // calling test goes on after a failure.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
        file.write("data");
    }

    // Deletes the whole home when the sandbox is destroyed, so the sandbox must outlive the helper
    // run and the checks on its folders.
    QTemporaryDir dir;
    QString cacheFolder;
    QString recordingFolder;
    QString programCacheFolder;
};

} // namespace

// Rank decides, not position: uninstall beats checkupdate, which beats startup. So
// {"/checkupdate", "/uninstall"} gives Uninstall although it comes second. Words that differ in
// case, carry a trailing blank or have extra characters count for nothing.
TEST(HelperCommand, FirstWordOfTheOrderWinsWholeAndExact)
{
    struct Case
    {
        QStringList arguments;
        HelperCommand command;
    };
    const Case cases[] = {
        {{}, HelperCommand::Nothing},
        {{"/uninstall"}, HelperCommand::Uninstall},
        {{"/checkupdate"}, HelperCommand::CheckUpdate},
        {{"startup"}, HelperCommand::Startup},
        {{"startup", "/uninstall"}, HelperCommand::Uninstall},
        {{"startup", "/checkupdate"}, HelperCommand::CheckUpdate},
        {{"/checkupdate", "/uninstall"}, HelperCommand::Uninstall},
        {{"/Uninstall", "Startup", "/CHECKUPDATE"}, HelperCommand::Nothing},
        {{"/uninstall ", "startup2", "x/checkupdate", "-startup"}, HelperCommand::Nothing},
        {{"uninstall", "checkupdate"}, HelperCommand::Nothing},
    };
    for (const Case& c : cases) {
        // The separator makes blanks inside an argument visible in a failure message, as in
        // "/uninstall |startup2".
        SCOPED_TRACE(c.arguments.join(QLatin1Char('|')).toStdString());
        EXPECT_EQ(chooseHelperCommand(c.arguments), c.command);
    }
}

// The program as it is started: what it prints, its exit code, whether it
// cleaned up and whether it asked for the version. None has a display: only
// "startup" may make a QApplication.
TEST(HelperProgram, CommandLineChoosesOneJob)
{
    struct Case
    {
        QStringList arguments;
        bool cleansUp;
        bool downloads;
    };
    // "startup" appears only beside a word that outranks it, so no row reaches the job that needs
    // a display.
    const Case cases[] = {
        {{}, false, false},
        {{"/unknown"}, false, false},
        {{"/Uninstall"}, false, false},
        {{"/uninstall"}, true, false},
        {{"/uninstall", "/checkupdate"}, true, false},
        {{"startup", "/uninstall"}, true, false},
        {{"/checkupdate"}, false, true},
        {{"/checkupdate", "startup"}, false, true},
    };
    const QByteArray versionLine = "<version>6.1.0.5123</version>\n";
    // Held by pointer, so each sandbox and server keeps its address while the vectors grow. Both
    // vectors live to the end of the test, as the folders and connection counts are read after the
    // runs.
    std::vector<std::unique_ptr<HelperSandbox>> sandboxes;
    std::vector<std::unique_ptr<ScriptedReplyServer>> servers;
    std::vector<HelperRun> runs(std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        sandboxes.push_back(std::make_unique<HelperSandbox>());
        sandboxes.back()->fill(sandboxes.back()->cacheFolder);
        sandboxes.back()->fill(sandboxes.back()->recordingFolder);
        sandboxes.back()->fill(sandboxes.back()->programCacheFolder);
        // Every row gets a listening server, even those expected not to download; otherwise a
        // count of 0 connections would prove nothing. The reply states no length, so its body
        // lasts until the connection closes.
        servers.push_back(std::make_unique<ScriptedReplyServer>(ReplyScript{"HTTP/1.1 200 OK\r\n\r\n" + versionLine}));
        ASSERT_TRUE(servers.back()->isListening());
        runs[i].arguments = cases[i].arguments;
        runs[i].environment = splashtest::helperEnvironment(servers.back()->endpoint(), sandboxes.back()->home());
    }
    // All runs are prepared first and then started together, so one time limit covers the table
    // instead of adding up row by row.
    splashtest::runHelpersSideBySide(runs, 15000);
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.arguments.join(QLatin1Char(' ')).toStdString());
        // Exit code and output mean something only for a run that ended, so the test stops here
        // otherwise.
        ASSERT_TRUE(runs[i].finished);
        EXPECT_EQ(runs[i].exitCode, 0);
        // The body must come out byte for byte, line end included and without the HTTP header; the
        // other commands print nothing.
        EXPECT_EQ(runs[i].output, c.downloads ? versionLine : QByteArray());
        EXPECT_EQ(servers[i]->connections, c.downloads ? 1 : 0);
        EXPECT_EQ(QFileInfo::exists(sandboxes[i]->cacheFolder), !c.cleansUp);
        EXPECT_EQ(QFileInfo::exists(sandboxes[i]->recordingFolder), !c.cleansUp);
        EXPECT_EQ(QFileInfo::exists(sandboxes[i]->programCacheFolder), !c.cleansUp);
        // The rest of the program's cache folder stays.
        EXPECT_TRUE(QFileInfo(QFileInfo(sandboxes[i]->programCacheFolder).path()).isDir());
    }
}

TEST(HelperProgram, UninstallWithoutTheFoldersEndsWell)
{
    // The sandbox is left unfilled, so none of the three folders exists and their absence must not
    // turn into an error code.
    HelperSandbox sandbox;
    const HelperRun run = splashtest::runHelper({QStringLiteral("/uninstall")},
                                                splashtest::helperEnvironment(QByteArray(), sandbox.home()));
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.output, QByteArray());
}

// A link in place of a folder is removed by nobody: what it leads to stays.
TEST(HelperProgram, UninstallDoesNotFollowALinkedFolder)
{
    // Lies outside the sandboxes and is shared by both rounds, so the kept file must survive each
    // of them.
    QTemporaryDir elsewhere;
    ASSERT_TRUE(elsewhere.isValid());
    HelperSandbox::writeFile(elsewhere.filePath(QStringLiteral("keep.txt")));
    for (const bool linkTheCache : {false, true}) {
        SCOPED_TRACE(linkTheCache ? "TnCache" : "TnTemp");
        HelperSandbox sandbox;
        const QString linked = linkTheCache ? sandbox.cacheFolder : sandbox.recordingFolder;
        const QString other = linkTheCache ? sandbox.recordingFolder : sandbox.cacheFolder;
        // Only the parent is made, because creating a link fails if something already exists at
        // its path.
        QDir().mkpath(QFileInfo(linked).path());
        ASSERT_TRUE(QFile::link(elsewhere.path(), linked));
        sandbox.fill(other);
        const HelperRun run = splashtest::runHelper({QStringLiteral("/uninstall")},
                                                    splashtest::helperEnvironment(QByteArray(), sandbox.home()));
        ASSERT_TRUE(run.finished);
        EXPECT_EQ(run.exitCode, 0);
        EXPECT_TRUE(QFileInfo::exists(elsewhere.filePath(QStringLiteral("keep.txt"))));
        // The real folder must be gone; without this check a helper that removed nothing at all
        // would pass.
        EXPECT_FALSE(QFileInfo::exists(other));
    }
}
