/*
 * Runs two commands of a live main window and checks the modal dialog each one opens. The fixture
 * shows a TestMainWindow, and runCommand triggers the command's action. That call blocks while the
 * dialog is open, so a polling timer reads the dialog from inside its event loop and closes it.
 * What was read comes back as a SeenDialog, which the tests compare once the dialog has gone. The
 * update check runs against a small shell script in a temporary folder, which takes the place of
 * the helper program.
 */
#include "MainWindowTestSupport.h"
#include "Dialogs/AboutDialog.h"
#include "Dialogs/NewVersionDialog.h"
#include "Input/CursorManager.h"
#include "MainWindow/ActionID.h"
#include "Shell/CheckUpdateThread.h"
#include <QAction>
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>

namespace {

using MainWindowTestSupport::MainWindowFixture;
using MainWindowTestSupport::TestMainWindow;

// What the modal dialog that a command ran showed, read while it was open.
struct SeenDialog
{
    QString className;
    QString title;
    QWidget* parent = nullptr;
    // Starts as true, so a run in which no dialog was seen fails the check that the override
    // cursor is off.
    bool overrideCursor = true;
    QString status;
};

class MainWindowAboutTest : public MainWindowFixture
{
protected:
    void SetUp() override
    {
        MainWindowFixture::SetUp();
        window = std::make_unique<TestMainWindow>();
        window->initMainWindow();
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }

    void TearDown() override
    {
        // The window goes first, while the helper folder and what the base fixture set up are
        // still there.
        window.reset();
        CheckUpdateThread::setHelperFolderForTesting(QString());
        MainWindowFixture::TearDown();
    }

    // Triggers the action and closes the dialog it runs once ready says so
    // (or after 10 s).
    SeenDialog runCommand(ActionID::Action id, const std::function<bool(QWidget&)>& ready)
    {
        SeenDialog seen;
        QTimer poll;
        int waited = 0;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            QWidget* dialog = QApplication::activeModalWidget();
            // Polls without a dialog do not count. With one open, the 500th poll that is not ready
            // falls through, and 500 polls of 20 ms are the 10 s.
            if (!dialog || (!ready(*dialog) && ++waited < 500))
                return;
            poll.stop();
            seen.className = QString::fromLatin1(dialog->metaObject()->className());
            seen.title = dialog->windowTitle();
            seen.parent = dialog->parentWidget();
            seen.overrideCursor = QApplication::overrideCursor() != nullptr;
            if (auto* status = dialog->findChild<QLabel*>(QStringLiteral("m_status")))
                seen.status = status->text();
            saveScreenshot(*dialog, QStringLiteral("MainWindowAbout-") + seen.className);
            dialog->close();
        });
        // Has to start before the trigger, which returns only after the dialog has closed.
        poll.start(20);
        QAction* action = window->getActionFromID(id);
        EXPECT_NE(action, nullptr);
        if (action)
            action->trigger();
        return seen;
    }

    std::unique_ptr<TestMainWindow> window;
};

TEST_F(MainWindowAboutTest, AboutRunsTheDialogOverTheWindowWithTheNormalCursor)
{
    // A wait cursor left by some operation does not show over the dialog.
    CursorManager::setCursor(15);
    ASSERT_NE(QApplication::overrideCursor(), nullptr);
    const SeenDialog seen = runCommand(ActionID::ID_APP_ABOUT, [](QWidget&) { return true; });
    EXPECT_EQ(seen.className, QStringLiteral("CAboutDlg"));
    EXPECT_EQ(seen.title, QStringLiteral("About Larkspire Video Pro"));
    EXPECT_EQ(seen.parent, window.get());
    EXPECT_FALSE(seen.overrideCursor);
    CursorManager::setCursor(0);
}

TEST_F(MainWindowAboutTest, CheckForNewVersionRunsTheDialogsOwnCheck)
{
    QTemporaryDir helperFolder;
    ASSERT_TRUE(helperFolder.isValid());
    QFile helper(helperFolder.filePath(QStringLiteral("Lumo")));
    ASSERT_TRUE(helper.open(QIODevice::WriteOnly));
    helper.write("#!/bin/sh\nprintf '<version>5.2.1.5000</version>\\n'\n");
    helper.close();
    // The script is closed before it is run: its text is flushed by then, and Linux refuses to
    // execute a file still open for writing.
    helper.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    CheckUpdateThread::setHelperFolderForTesting(helperFolder.path());

    // The title serves as the sign that the check has finished. After a timeout the dialog is read
    // as it stands, and the title comparison below fails.
    const SeenDialog seen = runCommand(ActionID::ID_HELP_CHECKFORNEWVERSION, [](QWidget& dialog) {
        return dialog.windowTitle() == QStringLiteral("New version available");
    });
    EXPECT_EQ(seen.className, QStringLiteral("NewVersionDialog"));
    EXPECT_EQ(seen.parent, window.get());
    EXPECT_EQ(seen.title, QStringLiteral("New version available"));
    EXPECT_EQ(seen.status, QStringLiteral("Your version is 5.2.0.4202.\n\nThe latest version is 5.2.1.5000."));
}

} // namespace
