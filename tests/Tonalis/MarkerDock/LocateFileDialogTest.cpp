#include "MarkerDock/LocateFileDialog.h"
#include "Sessions/MarkerDatabase.h"
#include "Support/EngineTestSupport.h"
#include "Views/ViewWidgets/WidgetTestSupport.h"
#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>
#include <functional>
#include <memory>

using WidgetTestSupport::waitFor;

namespace {

bool writeFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write("RIFF") == 4;
}

// A real engine with an open marker database that knows "known.wav";
// "moved.wav" exists beside it unregistered, and "registeredGone.wav" is
// registered but not there.
class LocateFileDialogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs, true);
        ASSERT_TRUE(dir.isValid());
        engine = EngineTestSupport::makeEngine(dir.path());
        ASSERT_TRUE(engine->openMarkerDatabase(dir.filePath(QStringLiteral("db/markers.db")).toUtf8()));
        ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("files/sub")));
        moved = dir.filePath(QStringLiteral("files/moved.wav"));
        known = dir.filePath(QStringLiteral("files/known.wav"));
        gone = dir.filePath(QStringLiteral("files/registeredGone.wav"));
        ASSERT_TRUE(writeFile(moved));
        ASSERT_TRUE(writeFile(known));
        MarkerDatabase& database = engine->getMarkerDatabase();
        ASSERT_GT(database.registerFile(known, 44100, 1000, nullptr, false), 0);
        ASSERT_GT(database.registerFile(gone, 44100, 1000, nullptr, false), 0);
        ASSERT_EQ(database.findFileId(moved), -1);
    }

    QTemporaryDir dir;
    std::unique_ptr<AppEngine> engine;
    QString moved, known, gone;
};

bool warningShown(const LocateFileDialog& dialog)
{
    return !dialog.m_fileExistsWarningCtrl->isHidden();
}

} // namespace

// The form names the file and its old place; it starts on the new
// location with an empty field, OK off and no warning.
TEST_F(LocateFileDialogTest, NamesTheMissingFile)
{
    LocateFileDialog dialog(QStringLiteral("/old/place/<b>take</b>.wav"), QStringLiteral("<b>take</b>.wav"));
    EXPECT_EQ(dialog.size(), QSize(367, 266));
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Locate File"));
    EXPECT_FALSE(dialog.windowFlags().testFlag(Qt::WindowContextHelpButtonHint));
    EXPECT_EQ(dialog.m_topMessage->text(), QStringLiteral("The file '<b>take</b>.wav' cannot be found."));
    EXPECT_EQ(dialog.m_topMessage->textFormat(), Qt::PlainText);
    EXPECT_EQ(dialog.m_originalLocation->text(), QStringLiteral("/old/place/<b>take</b>.wav"));
    EXPECT_TRUE(dialog.m_originalLocation->isReadOnly());
    EXPECT_EQ(dialog.m_fileExistsWarningCtrl->styleSheet(), QStringLiteral("QLabel { color: red; }"));
    EXPECT_TRUE(dialog.m_newRadio->isChecked());
    EXPECT_FALSE(dialog.m_deleteRadio->isChecked());
    EXPECT_TRUE(dialog.m_newLocationCtrl->isEnabled());
    EXPECT_FALSE(dialog.okButton()->isEnabled());
    EXPECT_FALSE(warningShown(dialog));

    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    dialog.m_newLocationCtrl->setText(known);
    QDir().mkpath(QStringLiteral(LUMO_TEST_RESULTS_DIR));
    EXPECT_TRUE(dialog.grab().save(QStringLiteral(LUMO_TEST_RESULTS_DIR "/LocateFileDialog-registered.png")));
}

// OK needs a full path to a regular file the database does not know; a
// registered path also shows the red warning. With the delete option OK
// is on whatever the field holds, and going back re-checks the text at once.
TEST_F(LocateFileDialogTest, OkOnlyForAnUnregisteredRegularFile)
{
    const struct {
        const char* name;
        QString text;
        bool ok;
        bool warning;
    } cases[] = {
        {"empty", QString(), false, false},
        {"missing", dir.filePath(QStringLiteral("files/nothing.wav")), false, false},
        {"registered", known, false, true},
        {"registered and gone", gone, false, true},
        {"a folder", dir.filePath(QStringLiteral("files/sub")), false, false},
        {"relative", QStringLiteral("files/moved.wav"), false, false},
        {"the moved file", moved, true, false},
    };
    const QString keepFolder = QDir::currentPath();
    QDir::setCurrent(dir.path()); // the relative path names a real file
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LocateFileDialog dialog(QStringLiteral("/old/moved.wav"), QStringLiteral("moved.wav"));
        dialog.m_newLocationCtrl->setText(c.text);
        EXPECT_EQ(dialog.okButton()->isEnabled(), c.ok);
        EXPECT_EQ(warningShown(dialog), c.warning);

        dialog.m_deleteRadio->click();
        EXPECT_TRUE(dialog.okButton()->isEnabled());
        EXPECT_FALSE(dialog.m_newLocationCtrl->isEnabled());
        EXPECT_FALSE(dialog.m_browseButton->isEnabled());

        dialog.m_newRadio->click();
        EXPECT_EQ(dialog.okButton()->isEnabled(), c.ok);
        EXPECT_EQ(warningShown(dialog), c.warning);
        EXPECT_TRUE(dialog.m_newLocationCtrl->isEnabled());
        EXPECT_TRUE(dialog.m_browseButton->isEnabled());
    }
    QDir::setCurrent(keepFolder);

    // A text changed while the delete option is on counts when going back.
    LocateFileDialog dialog(QStringLiteral("/old/moved.wav"), QStringLiteral("moved.wav"));
    dialog.m_newLocationCtrl->setText(moved);
    dialog.m_deleteRadio->click();
    dialog.m_newLocationCtrl->setText(known);
    EXPECT_TRUE(dialog.okButton()->isEnabled());
    dialog.m_newRadio->click();
    EXPECT_FALSE(dialog.okButton()->isEnabled());
    EXPECT_TRUE(warningShown(dialog));
}

// The browse button asks for a folder titled "Select New Location" and
// makes the file's name in it the new location; a cancel keeps the field.
TEST_F(LocateFileDialogTest, BrowsedFolderGivesTheFilePath)
{
    const struct {
        const char* name;
        bool pick;
        QString expected;
        bool ok;
    } cases[] = {
        {"folder picked", true, QDir(dir.filePath(QStringLiteral("files"))).filePath(QStringLiteral("moved.wav")), true},
        {"cancelled", false, QStringLiteral("/typed/before.wav"), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LocateFileDialog dialog(QStringLiteral("/old/moved.wav"), QStringLiteral("moved.wav"));
        dialog.m_newLocationCtrl->setText(QStringLiteral("/typed/before.wav"));
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        QString title;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* chooser = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (!chooser || !chooser->isVisible())
                return;
            poll.stop();
            title = chooser->windowTitle();
            if (!c.pick) {
                chooser->reject();
                return;
            }
            // Typed in full, as a user would.
            if (auto* edit = chooser->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
                edit->setText(dir.filePath(QStringLiteral("files")));
            QDialog& plain = *chooser;
            plain.accept();
            if (chooser->isVisible())
                plain.done(QDialog::Accepted);
        });
        poll.start(15);
        QTest::mouseClick(dialog.m_browseButton, Qt::LeftButton);
        EXPECT_EQ(title, QStringLiteral("Select New Location"));
        EXPECT_EQ(dialog.m_newLocationCtrl->text(), c.expected);
        EXPECT_EQ(dialog.okButton()->isEnabled(), c.ok);
    }
}
