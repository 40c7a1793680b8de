// Opening files into the main window, the recent-file list, Save As from
// the window, the window state kept between runs and the session restore.
#include "MainWindowTestSupport.h"
#include "DocumentView/VantorView.h"
#include "Options/QuillonOptions.h"
#include "Sessions/FileSession.h"
#include "Settings/SettingsSchema.h"
#include "Shell/StartFolders.h"
#include "Support/AudioTestSupport.h"
#include "Tabs/MdiParentWidget.h"
#include "Tonalis/DocumentView/ModalDialogTestSupport.h"
#include "Util/FrameRange.h"
#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMenu>
#include <QMessageBox>
#include <QScreen>
#include <QSettings>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>
#include <sndfile.h>
#include <sys/stat.h>

namespace {

using MainWindowTestSupport::MainWindowFixture;
using MainWindowTestSupport::product;

// The real window, its post-start-up work taken as done.
class FilesWindow : public MainWindow
{
public:
    FilesWindow() { postStartupDone = true; }
    using MainWindow::FileMenu;
    using MainWindow::getMenuBarMenu;
};

// Makes one second of mono 16-bit WAV at 44100 Hz. One channel means one sample per frame, so the
// file holds exactly 44100 frames, the number the tests look for after opening or saving it.
bool writeMainWindowSine(const QString& path)
{
    std::vector<float> samples(44100);
    // The factor 0.5 keeps the samples well inside the range -1 to 1, so nothing clips in the
    // 16-bit file. At i = 25 the wave has gone through 440 * 25 / 44100, about 0.249, of its first
    // period and is close to its peak of 0.5.
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = float(0.5 * std::sin(2.0 * M_PI * 440.0 * double(i) / 44100.0));
    return AudioTestSupport::writeSoundFile(path, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 44100, samples);
}

// The engine and the directory come from the base fixture and outlast the windows a test creates.
// That lets one test body play several program runs: a window in a block of its own, then
// endRun(), then a new window that finds only what the settings kept.
class MainWindowFilesTest : public MainWindowFixture
{
protected:
    void SetUp() override
    {
        MainWindowFixture::SetUp();
        QSettings settings;
        // Removing a QSettings key also removes what is stored below it, so "mainwindow" clears
        // the whole group that windowValue() and setWindowValue() work on. Without this a test
        // would start with the files, folder or geometry an earlier one left.
        for (const char* key : {"recentFileList", "lastpath", "lastfile", "mainwindow"})
            settings.remove(QLatin1String(key));
        settings.sync();
        sinePath = dir.filePath(QStringLiteral("sine.wav"));
        // A fatal failure in SetUp() keeps the test body from running, so no test works with a
        // missing sound file.
        ASSERT_TRUE(writeMainWindowSine(sinePath));
    }

    // Reads the stored list and not the menu, so a test can check the two apart. A missing key
    // gives an empty list. QSettings objects for the same store share their values within a
    // process, so the fresh object sees what the window has just written.
    static QStringList recentFiles() { return QSettings().value(QStringLiteral("recentFileList")).toStringList(); }
    // A key that is not stored gives an invalid QVariant. The tests use isValid() to tell "never
    // written" from a stored value such as false.
    static QVariant windowValue(const char* key)
    {
        QSettings settings;
        settings.beginGroup(QStringLiteral("mainwindow"));
        return settings.value(QLatin1String(key));
    }
    // Plants a value as if an earlier run had stored it: "maximized" becomes
    // "mainwindow/maximized". Call it before creating the window that is to read it.
    static void setWindowValue(const char* key, const QVariant& value)
    {
        QSettings settings;
        settings.beginGroup(QStringLiteral("mainwindow"));
        settings.setValue(QLatin1String(key), value);
    }
    // The visible recent-file entries of the File menu, in order.
    static std::vector<QAction*> recentEntries(FilesWindow& window)
    {
        // Call this after initMainWindow(), as the menu is used straight away. Hidden entries are
        // left out, so the size of the result is the number of files the user sees, and the index
        // is the place in the menu.
        std::vector<QAction*> entries;
        for (QAction* action : window.getMenuBarMenu(FilesWindow::FileMenu)->actions()) {
            if (action->objectName().startsWith(QStringLiteral("RecentFileEntry")) && action->isVisible())
                entries.push_back(action);
        }
        return entries;
    }
    // Gives -1 without an active session, which keeps that case apart from an empty document with
    // 0 frames. With a selection it would count only the selected frames; the tests make none, so
    // they get the length of the file.
    int32_t activeFrames() const
    {
        FileSession* session = engine->getActiveFileSession();
        return session ? session->getSelectionOrFileRange().length() : -1;
    }
    // What the program does after its window closed: the engine's sessions
    // go with it.
    void endRun()
    {
        // Events the closed window left in the queue are delivered while the sessions still exist.
        QCoreApplication::sendPostedEvents();
        // Closing index 0 each time avoids skipping sessions as the list shrinks. The loop ends
        // only because each close lowers the count.
        while (engine->getFileSessionCount() > 0)
            engine->closeFileSession(engine->getFileSessionManager().getFileSession(0));
    }
    // QFile::copy() does not overwrite, so a name can be used once per test. The check is an
    // EXPECT because gtest's fatal ASSERT macros cannot be used in a function that returns a
    // value.
    QString copyOf(const QString& name)
    {
        const QString path = dir.filePath(name);
        EXPECT_TRUE(QFile::copy(sinePath, path));
        return path;
    }
    // Files named like sound that do not open, each with the start of the
    // reason the window shows: refused before reading, and refused by the
    // decoder.
    struct BadFile
    {
        QString path;
        QString reason;
    };
    // Call it once per test, as mkfifo() fails on a name that exists. Each name ends in .wav, so
    // the suffix alone gives no ground for refusing the file. Callers check that they got all
    // five, since a loop over an empty list would pass without testing anything.
    std::vector<BadFile> makeBadFiles()
    {
        const QString fifo = dir.filePath(QStringLiteral("pipe.wav"));
        // Opening a pipe for reading normally waits until somebody opens it for writing. Nobody
        // does here, so a window that tried to read it would hang the test instead of failing it.
        EXPECT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        const QString garbage = dir.filePath(QStringLiteral("text.wav"));
        QFile file(garbage);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("this is no sound at all, only some words in a file");
        file.close();
        const QString folder = dir.filePath(QStringLiteral("folder.wav"));
        EXPECT_TRUE(QDir().mkpath(folder));
        const QString empty = dir.filePath(QStringLiteral("empty.wav"));
        // The temporary QFile creates the file by opening it and closes it at the end of the
        // statement, which leaves a file of 0 bytes.
        EXPECT_TRUE(QFile(empty).open(QIODevice::WriteOnly));
        // A sound file cut inside its header (one cut in its data opens
        // with the frames that are there).
        const QString cut = copyOf(QStringLiteral("cut.wav"));
        // In a plain PCM WAV file the RIFF header takes bytes 0 to 11 and the "fmt " chunk bytes
        // 12 to 35. A cut at 30 bytes lands inside the format description, before any data chunk.
        EXPECT_TRUE(QFile::resize(cut, 30));
        return {{fifo, QStringLiteral("This is not a regular file.")},
                {folder, QStringLiteral("This is a folder, not a sound file.")},
                {garbage, QStringLiteral("The file could not be read as sound")},
                {empty, QStringLiteral("The file is empty.")},
                {cut, QStringLiteral("The file could not be read as sound")}};
    }
    // What the user sees of the documents: the caption, the tabs of both
    // panes and which document is active.
    struct Documents
    {
        // A snapshot to compare before and after an action. The session and the view are held as
        // plain pointers and compared by identity, so a document that was closed and replaced by
        // one of the same name counts as a change. The pointers are not owned and must not be
        // followed once the document may be gone.
        QString title;
        QStringList tabs;
        FileSession* active = nullptr;
        VantorView* view = nullptr;
        int sessions = 0;
        bool operator==(const Documents& o) const
        {
            return title == o.title && tabs == o.tabs && active == o.active && view == o.view &&
                   sessions == o.sessions;
        }
        // gtest finds this by argument lookup and uses it in failure messages. It prints the
        // title, the tabs and the session count but not the pointers, so two snapshots that print
        // alike can still differ in the active session or view.
        friend void PrintTo(const Documents& d, std::ostream* out)
        {
            *out << (d.title + QStringLiteral(" | tabs ") + d.tabs.join(QStringLiteral(", ")) +
                     QStringLiteral(" | %1 sessions").arg(d.sessions))
                        .toStdString();
        }
    };
    Documents documentsOf(FilesWindow& window) const
    {
        Documents seen;
        seen.title = window.windowTitle();
        if (MdiParentWidget* parent = window.getMdiParent()) {
            // Each tab is written with its pane in front, such as "0:sine.wav", so a tab that
            // moved to the other pane is noticed too. A pane without a tab bar adds nothing.
            for (int pane = 0; pane < 2; ++pane) {
                QTabBar* bar = parent->getTabBar(pane);
                for (int i = 0; bar && i < bar->count(); ++i)
                    seen.tabs << QStringLiteral("%1:%2").arg(pane).arg(bar->tabText(i));
            }
        }
        seen.active = engine->hasActiveFileSession() ? engine->getActiveFileSession() : nullptr;
        seen.view = window.getActiveVantorView();
        seen.sessions = engine->getFileSessionCount();
        return seen;
    }

    // Opens the bad file: it is refused with one box, answered with OK, that
    // names it and tells why (no save question for a half-made view).
    static void openRefusedWithOneBox(FilesWindow& window, const BadFile& bad)
    {
        // The dialog is modal and openFileByPath() does not return until it is answered, so the
        // answer has to be queued before the call.
        ModalDialogs::Answerer answers;
        answers.box(QMessageBox::Ok);
        EXPECT_FALSE(window.openFileByPath(bad.path));
        // Lets anything the failed open has queued run before the boxes are counted, so a late
        // second box would be caught.
        QCoreApplication::processEvents();
        // Guards the access to shown[0]. Being fatal, it leaves only this helper; the calling test
        // goes on with its own checks.
        ASSERT_EQ(answers.shown.size(), 1u) << ModalDialogs::describe(answers.shown);
        EXPECT_EQ(answers.shown[0].title, QStringLiteral("Open Error"));
        EXPECT_EQ(answers.shown[0].text, QStringLiteral("Could not open the file: ") + bad.path);
        // Only the beginning is compared, because the text may go on with details after the
        // reason.
        EXPECT_TRUE(answers.shown[0].informative.startsWith(bad.reason)) << answers.shown[0].informative.toStdString();
    }

    QString sinePath;
};

TEST_F(MainWindowFilesTest, OpenFileNamesTheWindowAndPutsItFirstInTheRecentList)
{
    FilesWindow window;
    window.initMainWindow();
    // The window now has an untouched document. The session count is 1 before and after the open,
    // which shows that the file went into that document and not into a second one.
    window.OnFileNew();
    ASSERT_EQ(engine->getFileSessionCount(), 1);

    ModalDialogs::Answerer answers;
    EXPECT_TRUE(window.openFileByPath(sinePath));
    EXPECT_EQ(engine->getFileSessionCount(), 1) << "the unused new document takes the file";
    EXPECT_EQ(window.windowTitle(), QStringLiteral("sine.wav - ") + product);
    EXPECT_EQ(activeFrames(), 44100);
    const QString native = QDir::toNativeSeparators(sinePath);
    ASSERT_FALSE(recentFiles().isEmpty());
    EXPECT_EQ(recentFiles().first(), native);
    const std::vector<QAction*> entries = recentEntries(window);
    ASSERT_EQ(entries.size(), 1u);
    // The ampersand marks the next character as the menu shortcut, so the first file can be chosen
    // with the key 1. The text holds the bare file name; the whole path is in the action's data.
    EXPECT_EQ(entries[0]->text(), QStringLiteral("&1 sine.wav"));
    EXPECT_EQ(entries[0]->data().toString(), native);
    EXPECT_EQ(window.windowFilePath(), native);
    saveScreenshot(window, QStringLiteral("MainWindowFiles-opened"));

    // Opened again it only comes forward.
    FileSession* sine = engine->getActiveFileSession();
    // Another document has to be active first, or the check that the file comes forward would
    // prove nothing.
    window.OnFileNew();
    ASSERT_NE(engine->getActiveFileSession(), sine);
    // False here does not mean an error: no new file was opened, though the session that already
    // holds it becomes active. The count stays at 2, the sine file and the new document, which is
    // not used up this time.
    EXPECT_FALSE(window.openFileByPath(sinePath));
    EXPECT_EQ(engine->getFileSessionCount(), 2);
    EXPECT_EQ(engine->getActiveFileSession(), sine);
    EXPECT_TRUE(answers.shown.empty());
}

TEST_F(MainWindowFilesTest, RecentListKeepsTheTenNewestOnceEach)
{
    FilesWindow window;
    window.initMainWindow();
    QStringList paths;
    // Eleven paths go into a list that holds ten: f0 to f9 fill it and f10 pushes out f0. What
    // stays is f10 down to f1. None of these files exists, as adding a path does not require it
    // to.
    for (int i = 0; i < 11; ++i) {
        paths << dir.filePath(QStringLiteral("f%1.wav").arg(i));
        window.addRecentFile(paths.last());
    }
    QStringList expected;
    for (int i = 10; i >= 1; --i)
        expected << QDir::toNativeSeparators(paths[i]);
    EXPECT_EQ(recentFiles(), expected) << "the oldest dropped";

    window.addRecentFile(paths[5]);
    // From f10, f9 ... f1 the expected list becomes f5, f10, f9, f8, f7, f6, f4, f3, f2, f1. It is
    // still ten long, so nothing drops off the end.
    expected.removeAll(QDir::toNativeSeparators(paths[5]));
    expected.prepend(QDir::toNativeSeparators(paths[5]));
    EXPECT_EQ(recentFiles(), expected) << "moved to the front, not repeated";
    const std::vector<QAction*> entries = recentEntries(window);
    ASSERT_EQ(entries.size(), 10u);
    EXPECT_EQ(entries[0]->text(), QStringLiteral("&1 f5.wav"));
    // f1 was last before f5 moved and still is, since only the entries above the old place of f5
    // shift down.
    EXPECT_EQ(entries[9]->text(), QStringLiteral("&10 f1.wav"));

    // An entry whose file went: nothing opens, nothing is said, it stays.
    ModalDialogs::Answerer answers;
    // The entry triggered next is f5, which was never created on disk. The count is taken first so
    // that the check does not depend on how many documents the window starts with.
    const int sessions = engine->getFileSessionCount();
    entries[0]->trigger();
    QCoreApplication::processEvents();
    EXPECT_EQ(engine->getFileSessionCount(), sessions);
    EXPECT_TRUE(answers.shown.empty());
    EXPECT_EQ(recentFiles(), expected);

    // One that is there opens.
    const QString there = copyOf(QStringLiteral("there.wav"));
    window.addRecentFile(there);
    // The entries are collected again because the list has changed; the file just added is now at
    // index 0.
    recentEntries(window)[0]->trigger();
    EXPECT_EQ(window.windowTitle(), QStringLiteral("there.wav - ") + product);
    EXPECT_EQ(activeFrames(), 44100);
}

TEST_F(MainWindowFilesTest, RecentListOfTheLastRunShowsAtTheNextStart)
{
    const QString other = copyOf(QStringLiteral("other.wav"));
    {
        // The block destroys this window before endRun() closes the sessions. The second window
        // then has only the stored settings to build its list from.
        FilesWindow window;
        window.initMainWindow();
        window.addRecentFile(sinePath);
        window.addRecentFile(other);
    }
    endRun();

    FilesWindow window;
    window.initMainWindow();
    const std::vector<QAction*> entries = recentEntries(window);
    ASSERT_EQ(entries.size(), 2u) << "shown before any file is opened";
    EXPECT_EQ(entries[0]->text(), QStringLiteral("&1 other.wav"));
    // The file added first comes second, so the order is kept between runs as well as the names.
    EXPECT_EQ(entries[1]->text(), QStringLiteral("&2 sine.wav"));
    EXPECT_EQ(entries[1]->data().toString(), QDir::toNativeSeparators(sinePath));
    entries[1]->trigger();
    EXPECT_EQ(window.windowTitle(), QStringLiteral("sine.wav - ") + product);
    EXPECT_EQ(activeFrames(), 44100);
}

TEST_F(MainWindowFilesTest, FailedOpenTellsWhyAndLeavesNoViewBehind)
{
    const std::vector<BadFile> cases = makeBadFiles();
    ASSERT_EQ(cases.size(), 5u);

    FilesWindow window;
    window.initMainWindow();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        openRefusedWithOneBox(window, c);
        // Checked after each file, so a view or session left behind by one failure is pinned to
        // the file that caused it and not hidden by the next.
        EXPECT_EQ(engine->getFileSessionCount(), 0);
        EXPECT_EQ(window.windowTitle(), product);
        EXPECT_TRUE(recentFiles().isEmpty());
    }

    // No answers are queued here, as no box is expected. The open returns false for a path with
    // nothing there and for an empty path, but stays silent, unlike for the five files above.
    ModalDialogs::Answerer answers;
    EXPECT_FALSE(window.openFileByPath(dir.filePath(QStringLiteral("missing.wav"))));
    EXPECT_FALSE(window.openFileByPath(QString()));
    QCoreApplication::processEvents();
    EXPECT_TRUE(answers.shown.empty()) << "a missing file is not worth a message";
}

TEST_F(MainWindowFilesTest, FailedOpenIntoTheUntouchedFirstDocumentKeepsIt)
{
    const std::vector<BadFile> cases = makeBadFiles();
    ASSERT_EQ(cases.size(), 5u);

    FilesWindow window;
    window.initMainWindow();
    window.OnFileNew();
    ASSERT_EQ(engine->getFileSessionCount(), 1);
    // The session and view pointers are kept, not only the titles. A window that closed the
    // document and made a fresh one in its place would show the same caption but fail the
    // comparison.
    FileSession* first = engine->getActiveFileSession();
    VantorView* firstView = window.getActiveVantorView();
    ASSERT_NE(firstView, nullptr);
    const QString firstTitle = firstView->getTitle();
    const QString windowTitle = window.windowTitle();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        openRefusedWithOneBox(window, c);
        // The document is still there, as it was.
        EXPECT_EQ(engine->getFileSessionCount(), 1);
        EXPECT_EQ(engine->getActiveFileSession(), first);
        EXPECT_EQ(window.getActiveVantorView(), firstView);
        EXPECT_EQ(firstView->getTitle(), firstTitle);
        EXPECT_EQ(window.windowTitle(), windowTitle);
        EXPECT_TRUE(recentFiles().isEmpty());
    }

    // It still takes the next file that opens, and nothing asks about it.
    ModalDialogs::Answerer answers;
    EXPECT_TRUE(window.openFileByPath(sinePath));
    EXPECT_EQ(engine->getFileSessionCount(), 1);
    // The same session object as at the start now holds the file, which shows that five failed
    // opens did not stop the document from counting as unused.
    EXPECT_EQ(engine->getActiveFileSession(), first);
    EXPECT_EQ(activeFrames(), 44100);
    EXPECT_EQ(window.windowTitle(), QStringLiteral("sine.wav - ") + product);
    EXPECT_TRUE(answers.shown.empty()) << ModalDialogs::describe(answers.shown);
}

TEST_F(MainWindowFilesTest, FailedOpenBesideOpenFilesLeavesTheWindowAsItWasEvenBehindTheMessage)
{
    const std::vector<BadFile> cases = makeBadFiles();
    const QString other = copyOf(QStringLiteral("other.wav"));
    FilesWindow window;
    window.initMainWindow();
    window.resize(900, 600);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    ASSERT_TRUE(window.openFileByPath(sinePath));
    // The sine file fills a document of its own, so this open adds a second session instead of
    // replacing it.
    ASSERT_TRUE(window.openFileByPath(other));
    // The older of the two is the one being worked in: closing the failed
    // view must not hand the window to the newest.
    FileSession* sine = engine->getFileSessionManager().getFileSession(0);
    // Session 0 is the file opened first. Making it active sets it apart from the newest one, so a
    // window that fell back to the last opened document would be found out.
    window.onActivateFileSession(sine->getId());
    QCoreApplication::processEvents();
    const Documents before = documentsOf(window);
    ASSERT_EQ(before.active, sine);
    ASSERT_EQ(before.sessions, 2);
    ASSERT_EQ(before.title, QStringLiteral("sine.wav - ") + product);
    // Tabs stay in the order of opening although the first file is active again. The extra
    // parentheses keep the comma inside the braces from splitting the macro's arguments.
    ASSERT_EQ(before.tabs, (QStringList{QStringLiteral("0:sine.wav"), QStringLiteral("0:other.wav")}))
        << testing::PrintToString(before);
    const QStringList recent = recentFiles();

    for (const BadFile& bad : cases) {
        SCOPED_TRACE(bad.path.toStdString());
        ModalDialogs::Answerer answers;
        Documents behindTheBox;
        bool shot = false;
        // This function runs while the message box is still open. The snapshot therefore shows
        // what the user sees behind the box, where a half-opened tab or a changed caption would be
        // visible even if it were cleaned up afterwards.
        answers.box(QMessageBox::Ok, [&] {
            QCoreApplication::processEvents();
            behindTheBox = documentsOf(window);
            if (!shot)
                saveScreenshot(window, QStringLiteral("MainWindowFiles-failedOpenMessage"));
            shot = true;
        });
        EXPECT_FALSE(window.openFileByPath(bad.path));
        QCoreApplication::processEvents();
        ASSERT_EQ(answers.shown.size(), 1u) << ModalDialogs::describe(answers.shown);
        EXPECT_EQ(answers.shown[0].title, QStringLiteral("Open Error"));
        EXPECT_TRUE(answers.shown[0].informative.startsWith(bad.reason)) << answers.shown[0].informative.toStdString();
        // This holds only if the failed view is gone, and the earlier document active again,
        // before the message is shown. Clean-up after the box was answered would pass the next
        // check but not this one.
        EXPECT_EQ(behindTheBox, before) << "behind the box";
        EXPECT_EQ(documentsOf(window), before) << "afterwards";
        EXPECT_EQ(recentFiles(), recent);
    }

    // A path with nothing there is not worth a message, and changes nothing.
    ModalDialogs::Answerer answers;
    EXPECT_FALSE(window.openFileByPath(dir.filePath(QStringLiteral("missing.wav"))));
    QCoreApplication::processEvents();
    EXPECT_TRUE(answers.shown.empty()) << ModalDialogs::describe(answers.shown);
    EXPECT_EQ(documentsOf(window), before);
    saveScreenshot(window, QStringLiteral("MainWindowFiles-afterFailedOpens"));
}

TEST_F(MainWindowFilesTest, OpenDialogStartsInTheLastFolderAndRemembersIt)
{
    FilesWindow window;
    window.initMainWindow();
    QSettings().setValue(QStringLiteral("lastpath"), dir.path());
    ModalDialogs::Answerer answers;
    answers.file(sinePath);
    window.OnFileOpen();
    ASSERT_EQ(answers.shown.size(), 1u) << ModalDialogs::describe(answers.shown);
    EXPECT_EQ(answers.shown[0].title, QStringLiteral("Open Audio File"));
    // For a file dialog the recorded informative text is the folder it starts in, which is
    // compared with the stored "lastpath".
    EXPECT_EQ(answers.shown[0].informative, QFileInfo(dir.path()).absoluteFilePath());
    EXPECT_TRUE(answers.shown[0].filter.startsWith(QStringLiteral("Audio Files (")));
    EXPECT_TRUE(answers.shown[0].filter.contains(QStringLiteral("*.wav")));
    EXPECT_EQ(window.windowTitle(), QStringLiteral("sine.wav - ") + product);
    QSettings settings;
    EXPECT_EQ(settings.value(QStringLiteral("lastpath")).toString(), QFileInfo(dir.path()).absoluteFilePath());
    EXPECT_EQ(settings.value(QStringLiteral("lastfile")).toString(), sinePath);

    // Cancelled: nothing opens and nothing is remembered.
    settings.remove(QStringLiteral("lastfile"));
    answers.file(QString());
    window.OnFileOpen();
    EXPECT_EQ(engine->getFileSessionCount(), 1);
    EXPECT_FALSE(settings.contains(QStringLiteral("lastfile")));

    // A whole path typed in: its folder is the one remembered, not the
    // folder the dialog showed.
    const QString elsewhere = dir.filePath(QStringLiteral("elsewhere"));
    ASSERT_TRUE(QDir().mkpath(elsewhere));
    const QString typed = QDir(elsewhere).filePath(QStringLiteral("typed.wav"));
    ASSERT_TRUE(QFile::copy(sinePath, typed));
    answers.file(typed);
    window.OnFileOpen();
    EXPECT_EQ(window.windowTitle(), QStringLiteral("typed.wav - ") + product);
    EXPECT_EQ(settings.value(QStringLiteral("lastpath")).toString(), QFileInfo(elsewhere).absoluteFilePath());
    answers.file(QString());
    window.OnFileOpen();
    // The answerer has lived through four dialogs: the sine file, a cancel, the typed path and
    // this cancel. Index 3 is therefore the last one, which was opened after the typed path had
    // been stored.
    ASSERT_EQ(answers.shown.size(), 4u) << ModalDialogs::describe(answers.shown);
    EXPECT_EQ(answers.shown[3].informative, QFileInfo(elsewhere).absoluteFilePath()) << "the next open starts there";
}

TEST_F(MainWindowFilesTest, OpenDialogWithoutItsLastFolderStartsInTheRecordingFolderNotTheWorkingOne)
{
    FilesWindow window;
    window.initMainWindow();
    const QString recordings = dir.filePath(QStringLiteral("takes"));
    ASSERT_TRUE(QDir().mkpath(recordings));
    // The program was started from a folder of its own, as from its build
    // folder.
    const QString started = QDir::currentPath();
    // An empty directory stands in for the folder the program was started from. A file dialog
    // given no folder would tend to show the current directory, which is what this test rules out.
    QTemporaryDir working;
    ASSERT_TRUE(QDir::setCurrent(working.path()));
    struct Case
    {
        const char* what;
        QVariant lastPath; // invalid: none stored
        QString recordingFolder;
        QString expected;
    };
    // Each row is one open with its own stored folder and recording folder. The third takes its
    // expected value from startFolderFor() with no folders given, so this test does not fix which
    // folder that is. The last row has both folders in place and shows which goes first.
    const Case cases[] = {
        {"first open: the recording folder", QVariant(), QDir::toNativeSeparators(recordings), recordings},
        {"the last folder went", dir.filePath(QStringLiteral("gone")), recordings, recordings},
        {"neither folder", QVariant(), dir.filePath(QStringLiteral("gone")), startFolderFor({})},
        {"the last folder wins", dir.path(), recordings, QFileInfo(dir.path()).absoluteFilePath()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QSettings settings;
        // An invalid value means the key has to be missing, not stored empty. Removing it also
        // clears what the row before or its dialog left, so the rows do not depend on one another.
        if (c.lastPath.isValid())
            settings.setValue(QStringLiteral("lastpath"), c.lastPath);
        else
            settings.remove(QStringLiteral("lastpath"));
        // Set after the window was initialised, so the window has to read the option at each open
        // and not keep a copy from its start.
        engine->getOptions().defaultRecordingFolder = c.recordingFolder;
        ModalDialogs::Answerer answers;
        answers.file(QString());
        window.OnFileOpen();
        ASSERT_EQ(answers.shown.size(), 1u) << ModalDialogs::describe(answers.shown);
        EXPECT_EQ(answers.shown[0].informative, c.expected);
        // Canonical paths have symbolic links resolved, so the same folder reached by two
        // spellings, as with a linked temporary directory, is still recognised as the same.
        EXPECT_NE(QDir(answers.shown[0].informative).canonicalPath(), QDir(working.path()).canonicalPath());
    }
    // The old folder is restored before the temporary one is deleted at the end of the scope, so
    // the process does not stay in a directory that is gone.
    QDir::setCurrent(started);
}

TEST_F(MainWindowFilesTest, SaveAsCopyTakesTheNewNameEverywhere)
{
    FilesWindow window;
    window.initMainWindow();
    ASSERT_TRUE(window.openFileByPath(sinePath));
    const QString target = dir.filePath(QStringLiteral("saved"));
    ASSERT_TRUE(QDir().mkpath(target));
    const QString copy = QDir(target).filePath(QStringLiteral("copy.wav"));

    ModalDialogs::Answerer answers;
    // The name is given without a suffix, and the file is expected as copy.wav. The suffix is thus
    // added by the saving side, and the title, tab, recent list and session path must all carry
    // the completed name.
    answers.typedName(QDir(target).filePath(QStringLiteral("copy")));
    window.OnFileSaveAs();
    ASSERT_EQ(answers.shown.size(), 1u) << ModalDialogs::describe(answers.shown);
    EXPECT_EQ(AudioTestSupport::framesOnDisk(copy), 44100);
    EXPECT_EQ(window.windowTitle(), QStringLiteral("copy.wav - ") + product);
    EXPECT_EQ(documentsOf(window).tabs, QStringList{QStringLiteral("0:copy.wav")});
    // The new name goes in front and the original stays in the list, as it was opened too.
    EXPECT_EQ(recentFiles(), (QStringList{QDir::toNativeSeparators(copy), QDir::toNativeSeparators(sinePath)}));
    EXPECT_EQ(recentEntries(window).at(0)->text(), QStringLiteral("&1 copy.wav"));
    // Saving under a new name also moves the default recording folder to the folder saved into.
    EXPECT_EQ(engine->getOptions().defaultRecordingFolder, QDir::toNativeSeparators(QFileInfo(copy).absolutePath()));
    EXPECT_EQ(engine->getActiveFileSession()->getFilePath(), copy);
    saveScreenshot(window, QStringLiteral("MainWindowFiles-savedAs"));

    // Save and Save All have nothing to do now.
    window.OnFileSave();
    EXPECT_TRUE(window.SaveAllModified());
    // The count is still the one dialog from Save As, so neither call asked anything. True from
    // SaveAllModified() means that nothing stands in the way of going on.
    EXPECT_EQ(answers.shown.size(), 1u);
}

TEST_F(MainWindowFilesTest, SaveAllAsksEachModifiedFileAndStopsAtTheFirstCancel)
{
    FilesWindow window;
    window.initMainWindow();
    ASSERT_TRUE(window.openFileByPath(sinePath));
    const QString other = copyOf(QStringLiteral("other.wav"));
    window.OnFileNew();
    ASSERT_TRUE(window.openFileByPath(other));
    ASSERT_EQ(engine->getFileSessionCount(), 2);
    // Only the flag is set and the sound is left as it is, which is enough to make both files
    // count as unsaved.
    for (int32_t i = 0; i < engine->getFileSessionCount(); ++i)
        engine->getFileSessionManager().getFileSession(i)->setAudioModified(true);

    {
        ModalDialogs::Answerer answers;
        answers.box(QMessageBox::Cancel);
        // Cancel ends the whole round: the result is false and the second modified file is not
        // asked about.
        EXPECT_FALSE(window.SaveAllModified());
        ASSERT_EQ(answers.shown.size(), 1u) << ModalDialogs::describe(answers.shown);
        // other.wav is session 1 but active, so the questions do not simply follow the session
        // order.
        EXPECT_EQ(answers.shown[0].text, QStringLiteral("Do you want to save the changes made to other.wav?"))
            << "the active file first";
    }
    {
        // The cancelled round left both files marked as modified, so both are asked about again.
        // Answering No to each lets the call succeed without saving.
        ModalDialogs::Answerer answers;
        answers.box(QMessageBox::No);
        answers.box(QMessageBox::No);
        EXPECT_TRUE(window.SaveAllModified());
        EXPECT_EQ(answers.shown.size(), 2u);
        EXPECT_EQ(answers.unexpected, 0);
    }
}

TEST_F(MainWindowFilesTest, FirstStartCoversThreeQuartersOfTheScreenThenMaximises)
{
    FilesWindow window;
    // SetUp() removed the stored window group, so this start finds no earlier size or place.
    window.initMainWindow();
    QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    const QRect area = screen->availableGeometry();
    EXPECT_TRUE(window.windowState() & Qt::WindowMaximized);
    // geometry() of a maximised window is the maximised area, so the size it would return to has
    // to come from normalGeometry(). The fallback serves platforms that give no valid normal
    // geometry.
    const QRect normal = window.normalGeometry().isValid() ? window.normalGeometry() : window.geometry();
    // An available area of 1920 x 1080 gives 1440 x 810. For a width of 1366 the result is 1024.5,
    // which std::lround() takes up to 1025; plain truncation would be one pixel off.
    EXPECT_EQ(normal.size(),
              QSize(int(std::lround(area.width() * 0.75)), int(std::lround(area.height() * 0.75))));
}

TEST_F(MainWindowFilesTest, QuitStoresTheWindowAndItsFilesAndTheNextStartRestoresThem)
{
    const QString other = copyOf(QStringLiteral("other.wav"));
    {
        FilesWindow window;
        window.initMainWindow();
        ASSERT_TRUE(window.openFileByPath(sinePath));
        window.OnFileNew();
        ASSERT_TRUE(window.openFileByPath(other));
        // The first file is made active so that the stored active file differs from the one opened
        // last.
        window.onActivateFileSession(engine->getFileSessionManager().getFileSession(0)->getId());
        ASSERT_EQ(engine->getActiveFileSession()->getFilePath(), sinePath);
        // The state is written on close, while the sessions are still there to be listed. endRun()
        // comes after it, or the stored file list would have nothing to hold.
        window.close();
    }
    endRun();
    EXPECT_FALSE(windowValue("geometry").toByteArray().isEmpty());
    EXPECT_FALSE(windowValue("savestate").toByteArray().isEmpty());
    EXPECT_TRUE(windowValue("maximized").toBool());
    // The window started maximised and was never in its normal state, so there is no normal size
    // worth storing and the key must be missing, not hold the maximised size.
    EXPECT_FALSE(windowValue("size").isValid()) << "closed maximised: the normal size stays as it was";
    EXPECT_FALSE(windowValue("pos").isValid());
    EXPECT_EQ(windowValue("sessionFiles").toStringList(), (QStringList{sinePath, other}));
    EXPECT_EQ(windowValue("activeSessionFile").toString(), sinePath);

    // The next start: the files come back, the active one active, and the
    // list only holds what really came back.
    setWindowValue("sessionFiles", QStringList{sinePath, dir.filePath(QStringLiteral("gone.wav")), other});
    {
        FilesWindow window;
        window.initMainWindow();
        window.restoreSession();
        // Three paths were stored and gone.wav does not exist, so two sessions come back. The
        // missing one does not stop the file after it.
        EXPECT_EQ(engine->getFileSessionCount(), 2);
        ASSERT_TRUE(engine->hasActiveFileSession());
        EXPECT_EQ(engine->getActiveFileSession()->getFilePath(), sinePath);
        // Read before the window closes, so the cleaned list comes from the restore itself and not
        // from storing on quit.
        EXPECT_EQ(windowValue("sessionFiles").toStringList(), (QStringList{sinePath, other}));
        saveScreenshot(window, QStringLiteral("MainWindowFiles-restored"));
        window.close();
    }
    endRun();

    // Not maximised: the place and size are stored and come back.
    setWindowValue("maximized", false);
    // An uneven size, unlikely to be met by a default, so a match in the next run points to the
    // stored value.
    const QSize size(812, 604);
    {
        FilesWindow window;
        window.initMainWindow();
        EXPECT_FALSE(window.isMaximized());
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        window.resize(size);
        // Lets the resize take effect before close() stores the size.
        QCoreApplication::processEvents();
        window.close();
    }
    EXPECT_FALSE(windowValue("maximized").toBool());
    EXPECT_EQ(windowValue("size").toSize(), size);
    EXPECT_TRUE(windowValue("pos").isValid());
    {
        FilesWindow window;
        window.initMainWindow();
        EXPECT_FALSE(window.isMaximized());
        // This window is never shown, so the size must already be set by initMainWindow().
        EXPECT_EQ(window.size(), size);
    }
}

TEST_F(MainWindowFilesTest, SessionRestoreSkipsWhatFailsAndObeysTheOption)
{
    const QString garbage = dir.filePath(QStringLiteral("text.wav"));
    {
        // The block closes the file, which writes its buffered text to disk before a window tries
        // to open it.
        QFile file(garbage);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("no sound here");
    }
    setWindowValue("activeSessionFile", QString());

    engine->getOptions().reopenLastSession = false;
    setWindowValue("sessionFiles", QStringList{sinePath});
    {
        FilesWindow window;
        window.initMainWindow();
        window.restoreSession();
        EXPECT_EQ(engine->getFileSessionCount(), 0);
        // With the option off the list is neither used nor cleared. The window goes without
        // close() here, as closing stores the list of open files anew.
        EXPECT_EQ(windowValue("sessionFiles").toStringList(), QStringList{sinePath}) << "left untouched";
    }

    engine->getOptions().reopenLastSession = true;
    // The broken file comes first, so the sine file opens only if the restore goes on after a
    // failure.
    setWindowValue("sessionFiles", QStringList{garbage, sinePath});
    {
        FilesWindow window;
        window.initMainWindow();
        ModalDialogs::Answerer answers;
        answers.box(QMessageBox::Ok);
        window.restoreSession();
        ASSERT_EQ(answers.shown.size(), 1u) << ModalDialogs::describe(answers.shown);
        EXPECT_EQ(answers.shown[0].title, QStringLiteral("Open Error"));
        EXPECT_EQ(engine->getFileSessionCount(), 1);
        // The file that failed is dropped from the stored list, so it will not bring up the same
        // message at the next start.
        EXPECT_EQ(windowValue("sessionFiles").toStringList(), QStringList{sinePath});
        window.close();
    }
}

} // namespace

TEST_F(MainWindowFilesTest, ProfileFileJoinsTheProfilesInsteadOfOpeningAsSound)
{
    // The profile manager is global to the process. This copy is put back at the end, so the
    // profile loaded here does not reach the tests that run later.
    const SettingsSchemaManager savedProfiles = getSettingsSchemaManager();
    SettingsSchema loud;
    loud.included = int64_t(1) << 1;
    loud.tag = QStringLiteral("main-window-loud");
    // The suffix is told apart in any case.
    const QString profilePath = dir.filePath(QStringLiteral("Loud.TNPR"));
    loud.exportToFile(QStringLiteral("Loud"), profilePath);

    FilesWindow window;
    window.initMainWindow();
    {
        ModalDialogs::Answerer answers;
        EXPECT_TRUE(window.openFileByPath(profilePath));
        QCoreApplication::processEvents();
        EXPECT_EQ(engine->getFileSessionCount(), 0);
        EXPECT_TRUE(recentFiles().isEmpty());
        // Other boxes are allowed; what must not appear is the error of a file that failed to open
        // as sound.
        for (const ModalDialogs::Shown& shown : answers.shown)
            EXPECT_NE(shown.title, QStringLiteral("Open Error")) << ModalDialogs::describe(answers.shown);
        const SettingsSchemaManager& global = getSettingsSchemaManager();
        ASSERT_NE(global.currentSchema, nullptr);
        // The tag was set on the exported profile, so finding it here shows that the current
        // profile is the one from the file and not one that was there before.
        EXPECT_EQ(global.currentSchema->tag, QStringLiteral("main-window-loud"));
        EXPECT_TRUE(global.currentSchema->readOnly);
        saveScreenshot(window, QStringLiteral("MainWindowFiles-profile"));
    }
    {
        // A broken profile file says so once, as a profile file.
        const QString broken = dir.filePath(QStringLiteral("broken.tnpr"));
        QFile file(broken);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The text breaks off inside a tag, so it cannot be read as XML.
        file.write("<Tonalis name=");
        file.close();
        // Counted after the first profile has joined, so the comparison covers the broken file
        // alone.
        const size_t before = getSettingsSchemaManager().schemas.size();
        ModalDialogs::Answerer answers;
        answers.box(QMessageBox::Ok);
        EXPECT_FALSE(window.openFileByPath(broken));
        QCoreApplication::processEvents();
        ASSERT_EQ(answers.shown.size(), 1u) << ModalDialogs::describe(answers.shown);
        // The wording differs from the "Could not open the file: " of failed sound files, which
        // shows that the suffix sent the file down the profile path even though it could not be
        // read.
        EXPECT_EQ(answers.shown[0].text, QStringLiteral("The file %1 could not be loaded.").arg(broken));
        EXPECT_EQ(getSettingsSchemaManager().schemas.size(), before);
        EXPECT_EQ(engine->getFileSessionCount(), 0);
    }
    getSettingsSchemaManager() = savedProfiles;
}

// A document saved the first time by Save asks for its name as Save As
// does, and its tab and the caption take the new name at once.
TEST_F(MainWindowFilesTest, FirstSaveOfANewDocumentNamesItsTabAtOnce)
{
    FilesWindow window;
    window.initMainWindow();
    window.OnFileNew();
    FileSession* session = engine->getActiveFileSession();
    ASSERT_NE(session, nullptr);
    ASSERT_TRUE(session->getFilePath().isEmpty());
    // Gives the new document content, so that Save has something to write.
    session->insertSilence(0.5);
    window.updateWindowState();
    // value(0) gives an empty string if there is no tab, where indexing would fail. The old name
    // is used only in the failure message below.
    const QString untitled = documentsOf(window).tabs.value(0);
    const QString target = dir.filePath(QStringLiteral("named"));

    ModalDialogs::Answerer answers;
    answers.typedName(target);
    window.OnFileSave();
    ASSERT_EQ(answers.shown.size(), 1u) << ModalDialogs::describe(answers.shown);
    // The typed name had no suffix, so "named" has become "named.wav", in the same session object
    // that was untitled before.
    EXPECT_EQ(session->getFilePath(), target + QStringLiteral(".wav"));
    const Documents seen = documentsOf(window);
    EXPECT_EQ(seen.title, QStringLiteral("named.wav - ") + product);
    EXPECT_EQ(seen.tabs, QStringList{QStringLiteral("0:named.wav")}) << "was " << untitled.toStdString();
    saveScreenshot(window, QStringLiteral("MainWindowFiles-firstSave"));
}
