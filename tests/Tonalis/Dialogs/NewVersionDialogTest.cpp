/*
 * Checks what the new-version dialog shows and does while a check runs, after it answers, and when
 * a version is already known or the dialog is closed early. The check is answered by a shell
 * script that each test writes before showing the dialog, so no network is involved. The script
 * first stores its process id in a file beside itself; the tests read that file to learn that the
 * helper was started, that it was not, or which process must be gone. Outcomes are read from the
 * title, the status label and the link label.
 */
#include "Dialogs/NewVersionDialog.h"
#include "Shell/CheckUpdateThread.h"
#include "Views/Window/FakeSceneTestSupport.h"
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <gtest/gtest.h>
#include <cerrno>
#include <csignal>
#include <functional>
#include <vector>

// The dialog's own check runs the test's helper script "Lumo" from a folder
// of the test's own (in the program: the program's folder).

namespace {

// Must match the dialog's own waiting text to the letter. The first test waits until the label
// differs from it, so any mismatch would end that wait before an answer had arrived.
const QString checkingText = QStringLiteral("<qt>Checking if a new version is available,<br/>please wait...</qt>");

void saveVersionDialogShot(QWidget& dialog, const QString& name)
{
    QDir().mkpath(QStringLiteral(LUMO_TEST_RESULTS_DIR));
    // Lets pending layout and paint events run, so that the picture shows the texts just set.
    QCoreApplication::processEvents();
    dialog.grab().save(QStringLiteral(LUMO_TEST_RESULTS_DIR "/NewVersionDialog-") + name + QStringLiteral(".png"));
}

class NewVersionDialogTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        CheckUpdateThread::setHelperFolderForTesting(folder.path());
    }
    // The helper folder is set through a static function and outlasts the fixture, so it is
    // cleared before the temporary folder disappears.
    void TearDown() override { CheckUpdateThread::setHelperFolderForTesting(QString()); }

    QString path(const QString& name) const { return folder.filePath(name); }

    // Puts a fixed opening before the body: it finds the script's folder and writes the shell's
    // process id there. A body that starts with exec keeps this id, because exec replaces the
    // shell with the command instead of starting a child. Each call truncates the earlier script.
    void writeHelper(const QByteArray& body)
    {
        QFile file(path(QStringLiteral("Lumo")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write("#!/bin/sh\nhere=$(dirname \"$0\")\necho $$ > \"$here/pid\"\n" + body);
        file.close();
        // The owner's execute permission is needed for the script to be started as a program.
        QFile::setPermissions(file.fileName(),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }

    static QLabel* status(NewVersionDialog& dialog) { return dialog.findChild<QLabel*>(QStringLiteral("m_status")); }
    static QLabel* link(NewVersionDialog& dialog)
    {
        return dialog.findChild<QLabel*>(QStringLiteral("m_downloadLink"));
    }

    QTemporaryDir folder;
};

TEST_F(NewVersionDialogTest, ShowsEachOutcomeOfItsOwnCheck)
{
    struct Case
    {
        const char* name;
        // Ends up between single quotes in the script, so it must not contain one. It is an
        // argument of printf and not its format, so a percent sign would be printed as it is.
        QByteArray reply;
        QString title;
        QString status;
        const char* linkAddress; // null: no link shown
    };
    // The running version is 5.2.0.4202. 5.2.1.5000 is newer; 4.0.0.4202 is older and still counts
    // as up to date; 5.2.0 has three parts instead of four and is reported as a problem.
    const std::vector<Case> cases = {
        {"newer", "<version>5.2.1.5000</version>", QStringLiteral("New version available"),
         QStringLiteral("Your version is 5.2.0.4202.\n\nThe latest version is 5.2.1.5000."),
         NewVersionDialog::downloadPageAddress()},
        {"upToDate", "<version>4.0.0.4202</version>", QStringLiteral("Check for new version"),
         QStringLiteral("You already have the latest version (5.2.0.4202)."), nullptr},
        {"unusable", "<version>5.2.0</version>", QStringLiteral("Check for new version"),
         QStringLiteral("There was a problem while checking for a new version.\n"
                        "Check your internet connection and try again."),
         NewVersionDialog::homePageAddress()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeHelper("printf '%s\\n' '" + c.reply + "'\n");
        NewVersionDialog dialog(nullptr);
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        ASSERT_TRUE(FakeScene::waitFor([&] { return status(dialog)->text() != checkingText; }, 20000));
        EXPECT_EQ(dialog.windowTitle(), c.title);
        EXPECT_EQ(status(dialog)->text(), c.status);
        // The waiting text is marked up with <qt>, but a result is plain text, so its line breaks
        // are real newlines and markup in it would be shown literally.
        EXPECT_EQ(status(dialog)->textFormat(), Qt::PlainText);
        // isVisible() is true only while the dialog itself is visible, so this check needs the
        // show() above.
        EXPECT_EQ(link(dialog)->isVisible(), c.linkAddress != nullptr);
        if (c.linkAddress) {
            const QString href = QStringLiteral("href=\"%1\"").arg(QLatin1String(c.linkAddress));
            EXPECT_TRUE(link(dialog)->text().contains(href));
        }
        saveVersionDialogShot(dialog, QString::fromLatin1(c.name));
    }
}

TEST_F(NewVersionDialogTest, StartsCheckingWithItsFormAndOkCloses)
{
    // Keeps the check unanswered for as long as the test needs the waiting state.
    writeHelper("exec sleep 60\n");
    NewVersionDialog dialog(nullptr);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Check for new version"));
    EXPECT_FALSE(dialog.windowFlags() & Qt::WindowContextHelpButtonHint);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    // The check has begun once the helper runs.
    ASSERT_TRUE(FakeScene::waitFor([&] { return QFile(path(QStringLiteral("pid"))).size() > 0; }, 10000));
    // Delivers whatever is already queued, so an unchanged label means that no result has come.
    QCoreApplication::processEvents();
    EXPECT_EQ(status(dialog)->text(), checkingText);
    EXPECT_FALSE(link(dialog)->isVisible());
    saveVersionDialogShot(dialog, QStringLiteral("checking"));
    auto* ok = dialog.findChild<QPushButton*>(QStringLiteral("okButton"));
    ASSERT_NE(ok, nullptr);
    EXPECT_EQ(ok->text(), QStringLiteral("OK"));
    ok->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_FALSE(dialog.isVisible());
}

TEST_F(NewVersionDialogTest, AKnownVersionIsShownWithoutAskingTheHelper)
{
    // The script would answer with a different version than the known one, so the texts below also
    // tell which source was used.
    writeHelper("printf '<version>5.2.1.9999</version>\\n'\n");
    NewVersionDialog dialog(nullptr);
    dialog.setKnownVersion(QStringLiteral("5.2.1.5000"));
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    // Had the helper been asked, the title would change only after it wrote
    // its pid and answered.
    FakeScene::waitFor([&] { return dialog.windowTitle() == QStringLiteral("New version available"); }, 10000);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("New version available"));
    EXPECT_EQ(status(dialog)->text(), QStringLiteral("Your version is 5.2.0.4202.\n\nThe latest version is 5.2.1.5000."));
    EXPECT_TRUE(link(dialog)->isVisible());
    // The script writes this file before it does anything else, so its absence shows that the
    // helper never started.
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("pid"))));
    saveVersionDialogShot(dialog, QStringLiteral("known"));
}

TEST_F(NewVersionDialogTest, AResultAfterTheDialogWasHiddenIsDropped)
{
    NewVersionDialog dialog(nullptr);
    // The dialog has never been shown here, which counts as hidden. The version is the one that
    // changes title and text in the test above, so taking it would be noticed.
    dialog.handleVersionResult(0, QStringLiteral("5.2.1.5000"));
    EXPECT_EQ(status(dialog)->text(), checkingText);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Check for new version"));
}

TEST_F(NewVersionDialogTest, ClosingDuringACheckEndsTheHelperAtOnce)
{
    writeHelper("exec sleep 60\n");
    qint64 pid = -1;
    QElapsedTimer clock;
    {
        NewVersionDialog dialog(nullptr);
        dialog.show();
        ASSERT_TRUE(FakeScene::waitFor([&] { return QFile(path(QStringLiteral("pid"))).size() > 0; }, 10000));
        QFile file(path(QStringLiteral("pid")));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        pid = file.readAll().trimmed().toLongLong();
        // kill() reads zero and negative ids as groups of processes, so only a positive id may go
        // on to the check at the end.
        ASSERT_GT(pid, 0);
        dialog.reject();
        // Starts once reject() has returned, so the two seconds below cover the destruction of the
        // dialog at the end of this block.
        clock.start();
    }
    EXPECT_LT(clock.elapsed(), 2000);
    // Signal 0 delivers nothing and only asks whether the process exists. A child that has ended
    // but was not waited for still exists, so ESRCH shows that the helper was also reaped.
    EXPECT_TRUE(::kill(static_cast<pid_t>(pid), 0) == -1 && errno == ESRCH);
}

} // namespace
