/*
 * Tests how a help topic becomes a page in the system's browser and how the help file is looked
 * up. A topic has to be on the list of known pages and must also resolve to a file inside the help
 * folder; otherwise the path is empty and showWebHelp returns false. To watch the opening without
 * starting a browser, a scope object sends file URLs to a recorder while it lives. The tests that
 * need the installed help pages skip themselves when these are not beside the build.
 */
#include "Platform/LogFile.h"
#include "Platform/ResourcePath.h"
#include "Shell/WebHelp.h"
#include "TestSupport.h"
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QUrl>
#include <gtest/gtest.h>

namespace {

// Stands in for the system's browser: records what it was asked to open.
class HelpPageUrlRecorder : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> opened;
public slots:
    // Called by its name through Qt's meta-object system, so it has to stay a slot, and renaming
    // it means changing the string given to setUrlHandler too.
    void open(const QUrl& url) { opened.append(url); }
};

void writeHelpFile(const QString& path)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write("<html></html>\n");
}

// Routes file URLs to the recorder for its lifetime.
class FileUrlHandlerScope
{
public:
    // Only a pointer to the recorder is handed to Qt, so the recorder has to outlive this object.
    // The handler is global for the "file" scheme, and two of these scopes must not overlap.
    explicit FileUrlHandlerScope(HelpPageUrlRecorder& recorder)
    {
        QDesktopServices::setUrlHandler("file", &recorder, "open");
    }
    ~FileUrlHandlerScope() { QDesktopServices::unsetUrlHandler("file"); }
};

} // namespace

TEST(WebHelpTest, OnlyListedPagesInsideTheHelpFolder)
{
    QTemporaryDir root;
    const QString folder = root.filePath("webhelp/en");
    ASSERT_TRUE(QDir().mkpath(folder));
    // A folder that bears the name of a listed page, to show that existing under the right name is
    // not enough.
    ASSERT_TRUE(QDir().mkpath(folder + "/main_navigation.html"));
    writeHelpFile(folder + "/index.html");
    writeHelpFile(folder + "/main_quickstart.html");
    writeHelpFile(folder + "/notes.html");
    writeHelpFile(root.filePath("webhelp/outside.html"));
    // The link has a listed name and lies in the help folder but its target does not, so only
    // resolving the link reveals that it leads out.
    ASSERT_TRUE(QFile::link(root.filePath("webhelp/outside.html"), folder + "/main_ambitus.html"));
    ASSERT_TRUE(QFile::link(folder + "/index.html", folder + "/main_note_sliders.html"));
    // The temporary folder may itself be reached through a link. The expected paths are therefore
    // built from the resolved folder, in the form the function returns.
    const QString canonical = QFileInfo(folder).canonicalFilePath();

    struct Case { QString topic; QString expected; };
    // The topic is compared with the list as it stands, so "./index.html" and the absolute path
    // are refused although both lead to a listed page. The link main_note_sliders.html is
    // accepted, and the answer is its target, index.html.
    const Case cases[] = {
        {"index.html", canonical + "/index.html"},
        {"main_quickstart.html", canonical + "/main_quickstart.html"},
        {"main_note_sliders.html", canonical + "/index.html"}, // a link that stays inside
        {"main_ambitus.html", ""},                             // a link that leads out
        {"main_navigation.html", ""},                          // a folder, not a page
        {"main_egg_display.html", ""},                         // listed, not installed
        {"notes.html", ""},                                    // installed, not listed
        {"../outside.html", ""},
        {"./index.html", ""},
        {"index.html/", ""},
        {folder + "/index.html", ""},
        {"/etc/passwd", ""},
        {"file:///etc/passwd", ""},
        {"https://example.org/index.html", ""},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(helpPagePath(folder, c.topic), c.expected) << c.topic.toStdString();
    EXPECT_EQ(helpPagePath(root.filePath("missing"), "index.html"), "");
}

TEST(WebHelpTest, OpensTheShippedEnglishPageThroughTheSystem)
{
    const QString shipped = getResourcePathString("webhelp/en");
    if (!QFileInfo::exists(shipped + "/index.html"))
        GTEST_SKIP() << "the resources are not beside this build: " << shipped.toStdString();

    HelpPageUrlRecorder recorder;
    {
        FileUrlHandlerScope handler(recorder);
        EXPECT_TRUE(showWebHelp("main_quickstart.html"));
        EXPECT_TRUE(showWebHelp("index.html"));
        // The refused topic must not reach the handler: four calls leave three URLs, in the order
        // of the calls.
        EXPECT_FALSE(showWebHelp("../index.html"));
        EXPECT_TRUE(showWebHelp("main_export_images.html"));
    }
    const QList<QUrl> expected = {
        QUrl::fromLocalFile(QFileInfo(shipped + "/main_quickstart.html").canonicalFilePath()),
        QUrl::fromLocalFile(QFileInfo(shipped + "/index.html").canonicalFilePath()),
        QUrl::fromLocalFile(QFileInfo(shipped + "/main_export_images.html").canonicalFilePath()),
    };
    EXPECT_EQ(recorder.opened, expected);
}

// Works in one direction only: a page that is shipped but not listed could never be opened and
// fails here, while a listed page that is not shipped is allowed.
TEST(WebHelpTest, EveryShippedPageIsAListedTopic)
{
    const QString shipped = getResourcePathString("webhelp/en");
    if (!QFileInfo::exists(shipped))
        GTEST_SKIP() << "the resources are not beside this build: " << shipped.toStdString();
    const QStringList pages = QDir(shipped).entryList({"*.html"}, QDir::Files);
    EXPECT_TRUE(pages.contains("index.html"));
    EXPECT_TRUE(pages.contains("main_quickstart.html"));
    for (const QString& page : pages)
        EXPECT_TRUE(webHelpTopics().contains(page)) << page.toStdString();
}

TEST(WebHelpTest, HelpFileIsOnlyLookedUp)
{
    QTemporaryDir programFolder;
    const QString logPath = programFolder.filePath("log.txt");
    LogFile::instance()->open(logPath, 3, true);
    resetHelpFile(programFolder.path(), QLocale("en_US")); // nothing there: nothing logged
    // The German file appears only after the first call, so the single log entry expected below
    // can come from the second call alone.
    writeHelpFile(programFolder.filePath("TonalisDE.chm"));
    // The folder is passed with a trailing slash here and without one above. The logged path must
    // still have just one slash before the file name.
    resetHelpFile(programFolder.path() + "/", QLocale("de_DE"));
    // The log is let go before its file is read, and the help file entry is then picked out from
    // whatever else was logged.
    LogFile::resetForTesting();
    const QStringList logged = readLogEntries(logPath).filter("Helpfile");
    ASSERT_EQ(logged.size(), 1) << logged.join("|").toStdString();
    EXPECT_TRUE(logged.first().endsWith("Helpfile was set to " + programFolder.path() + "/TonalisDE.chm"))
        << logged.first().toStdString();
}

#include "WebHelpTest.moc"
