#pragma once
#include "MainWindow/MainWindow.h"
#include "Shell/ShownSignal.h"
#include "Support/EngineTestSupport.h"
#include "Support/SilentMainApp.h"
#include "Support/TestScreenshots.h"
#include "TestSupport.h"
#include <QCoreApplication>
#include <QGuiApplication>
#include <QSettings>
#include <QString>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>
#include <new>
#include <vector>

namespace MainWindowTestSupport {

// The program's name, the end of the main window's title.
const QString product = QStringLiteral("Larkspire Video Pro");

// The main window as the program builds it, with the seams a test needs:
// the post-start-up work is taken as done (it is the start-up's own tests'),
// opening a file only records the path, and a new file's initialisation can
// be made to run out of memory.
// The engine's calls into the application: the shortcut refreshes are
// passed on to the window, as the application object does, and counted.
class ShortcutRelayApp : public SilentMainApp
{
public:
    void updateAcceleratorTable() override
    {
        ++refreshes;
        if (window)
            window->updateAcceleratorTable();
    }
    MainWindow* window = nullptr;
    int refreshes = 0;
};

class TestMainWindow : public MainWindow
{
public:
    TestMainWindow() { postStartupDone = true; }

    using MainWindow::getMenuBarMenu;
    using MainWindow::MenuBarMenu;
    static constexpr MenuBarMenu windowMenu = WindowMenu;

    bool openFileByPath(const QString& path) override
    {
        opened.push_back(path);
        return true;
    }

    void onUpdateActions() override
    {
        ++refreshes;
        MainWindow::onUpdateActions();
    }

    bool isSelectionEmpty() const { return selectionEmpty; }
    void setGlWindow(MultiOpenGLMdiParentWindow* window) { glWindow = window; }

    std::vector<QString> opened;
    int refreshes = 0;
    bool failNewFile = false;

protected:
    void initNewFileSession(FileSession& session) override
    {
        if (failNewFile)
            throw std::bad_alloc();
        MainWindow::initNewFileSession(session);
    }
};

// An engine of the test's own (current while it lives), a runtime folder
// for the shown signal and a settings store of the test's, so shows and
// new-file names touch nothing of the user's.
class MainWindowFixture : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        closeMainWindowShownSignal();
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsFolder().path());
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settingsFolder().path());
        // A first start shows the window maximised from initMainWindow; the
        // tests show their windows themselves when they need them shown.
        QSettings().setValue(QStringLiteral("mainwindow/maximized"), false);
        engine = EngineTestSupport::makeEngine(dir.path());
        // A window closed here must not end the modal loops of later
        // tests: the last window's close would post the application's quit.
        quitOnLastWindowClosed = QGuiApplication::quitOnLastWindowClosed();
        QGuiApplication::setQuitOnLastWindowClosed(false);
        // One an earlier test left is delivered now, while no loop runs.
        QCoreApplication::sendPostedEvents();
    }

    void TearDown() override
    {
        QCoreApplication::sendPostedEvents();
        QGuiApplication::setQuitOnLastWindowClosed(quitOnLastWindowClosed);
        closeMainWindowShownSignal();
    }

    // Kept for the whole run: a store set later by another test must not
    // point into a folder that went.
    static QTemporaryDir& settingsFolder()
    {
        static QTemporaryDir folder;
        return folder;
    }

    static void saveScreenshot(QWidget& window, const QString& name)
    {
        QCoreApplication::processEvents();
        saveTestScreenshot(window, name);
    }

    QTemporaryDir dir;
    // The window's shown signal lives in the test's folder (set before
    // SetUp, given back after the engine went).
    EnvironmentVariableScope runtimeVariable{"XDG_RUNTIME_DIR", dir.path().toLocal8Bit()};
    bool quitOnLastWindowClosed = true;
    std::unique_ptr<AppEngine> engine;
};

} // namespace MainWindowTestSupport
