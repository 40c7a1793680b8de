/*
 * Runs the MIDI export dialog through exec() on an engine's main options and checks which ways of
 * ending it change them. Opening the dialog first brings up a file chooser; cancelling that ends
 * everything, while a chosen path leads on to the dialog with the mode, the rounding box and the
 * path. Both windows block, so a queue of answers is laid out before exec() in the order in which
 * the windows appear. Only the Save button may write the two MIDI options back.
 */
#include "ToolDialogs/ExportMidiFileDialog.h"
#include "Engine/AppEngine.h"
#include "Options/QuillonOptions.h"
#include "Support/EngineTestSupport.h"
#include "Tonalis/DocumentView/ModalDialogTestSupport.h"
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include "TestSupport.h"
#include <gtest/gtest.h>
#include <memory>

namespace {

// The dialog on a real engine's main options.
class ExportMidiFileDialogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        engine = EngineTestSupport::makeEngine(dir.path());
    }

    // Refers to the engine's live options, so a test sees what the dialog wrote without fetching
    // them again.
    Options::QuillonOptions& options() { return engine->getOptions(); }

    // Finds a child by object name and type; a miss is reported with the name.
    template <class T> static T* part(QWidget& dialog, const char* name)
    {
        T* found = dialog.findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }

    // Comes before the engine, so that the folder is removed only after the engine is gone.
    QTemporaryDir dir;
    std::unique_ptr<AppEngine> engine;
};

TEST_F(ExportMidiFileDialogTest, ChooserOpensWithTheDialogAndOnlySaveStoresTheOptions)
{
    // The four ways out. All but Save must leave the stored options alone.
    enum class End { ChooserCancelled, Save, Cancel, SecondChooserCancelled };
    struct Case
    {
        const char* name;
        int storedMode;
        bool storedRound;
        End end;
        int chosenMode; // set in the dialog before it ends (-1: left as shown)
        // Ignored when chosenMode is -1, because both controls are then left as shown.
        bool chosenRound;
        int result;
        int modeAfter;
        bool roundAfter;
    };
    // "saved as shown" lists false as the chosen rounding, but its mode of -1 means nothing is
    // set, so the stored true survives. The cancelled cases choose 0 and true against a stored 1
    // and false, so a wrongly stored choice would be noticed.
    const Case cases[] = {
        {"chooser cancelled", 1, true, End::ChooserCancelled, -1, false, QDialog::Rejected, 1, true},
        {"saved", 1, false, End::Save, 0, true, QDialog::Accepted, 0, true},
        {"saved as shown", 0, true, End::Save, -1, false, QDialog::Accepted, 0, true},
        {"overtones saved", 0, true, End::Save, 1, false, QDialog::Accepted, 1, false},
        {"cancel button", 1, false, End::Cancel, 0, true, QDialog::Rejected, 1, false},
        {"second chooser cancelled", 1, false, End::SecondChooserCancelled, 0, true, QDialog::Rejected, 1, false},
    };
    const QString path = QDir(dir.path()).filePath(QStringLiteral("tones.mid"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Set before the dialog is made, and again for each case, as a saved case changes them.
        options().midiExport = c.storedMode;
        options().midiExportRoundToPianoNotes = c.storedRound;
        QWidget owner;
        ExportMidiFileDialog dialog(&owner);

        bool shownAsStored = false;
        ModalDialogs::Answerer answers;
        // An empty path is how the chooser reports being cancelled.
        answers.file(c.end == End::ChooserCancelled ? QString() : path);
        // After a cancelled chooser the dialog itself must not appear. No answer is queued for it,
        // and the count of unexpected windows is checked after exec().
        if (c.end != End::ChooserCancelled) {
            answers.dialog<ExportMidiFileDialog>([&](ExportMidiFileDialog& shown) {
                auto* mode = part<QComboBox>(shown, "m_optionsList");
                auto* round = part<QCheckBox>(shown, "m_roundToPianoNotesButton");
                auto* name = part<QLineEdit>(shown, "fileNameEdit");
                // Taken before the controls are changed below.
                shownAsStored = mode->currentIndex() == c.storedMode && round->isChecked() == c.storedRound;
                // The field shows the path with the platform's separators, while getFileName() is
                // compared with the plain path further down.
                EXPECT_EQ(name->text(), QDir::toNativeSeparators(path));
                EXPECT_TRUE(name->isReadOnly()) << "the path comes from the chooser only";
                if (c.chosenMode >= 0) {
                    mode->setCurrentIndex(c.chosenMode);
                    round->setChecked(c.chosenRound);
                }
                QDir().mkpath(QStringLiteral(LUMO_TEST_RESULTS_DIR));
                shown.grab().save(QStringLiteral(LUMO_TEST_RESULTS_DIR "/ExportMidiFileDialog-%1.png")
                                      .arg(QString::fromLatin1(c.name).replace(QLatin1Char(' '), QLatin1Char('-'))));
                auto* buttons = shown.findChild<QDialogButtonBox*>();
                if (c.end == End::Save)
                    buttons->button(QDialogButtonBox::Save)->click();
                else if (c.end == End::Cancel)
                    buttons->button(QDialogButtonBox::Cancel)->click();
                else
                    part<QPushButton>(shown, "fileNameBrowse")->click();
            });
            // Used by the Browse click inside the callback, so it has to stand behind the dialog's
            // own answer in the queue.
            if (c.end == End::SecondChooserCancelled)
                answers.file(QString());
        }
        // Cancelling the second chooser ends the whole dialog as Rejected, although its Cancel
        // button was never pressed.
        EXPECT_EQ(dialog.exec(), c.result);
        EXPECT_EQ(answers.unexpected, 0) << ModalDialogs::describe(answers.shown);
        ASSERT_GE(answers.shown.size(), 1u);
        EXPECT_EQ(answers.shown[0].kind, QStringLiteral("file"));
        EXPECT_EQ(answers.shown[0].title, QStringLiteral("Save"));
        EXPECT_EQ(answers.shown[0].filter, QStringLiteral("MIDI Files (*.mid)"));
        if (c.end != End::ChooserCancelled)
            EXPECT_TRUE(shownAsStored) << "the options as stored when the dialog opened";
        if (c.end == End::SecondChooserCancelled) {
            // Chooser, dialog, chooser again.
            ASSERT_EQ(answers.shown.size(), 3u) << ModalDialogs::describe(answers.shown);
            // The second chooser starts at the path chosen first.
            EXPECT_EQ(QDir(answers.shown[2].informative).filePath(answers.shown[2].text), path);
        }
        EXPECT_EQ(options().midiExport, c.modeAfter);
        EXPECT_EQ(options().midiExportRoundToPianoNotes, c.roundAfter);
        if (c.result == QDialog::Accepted)
            EXPECT_EQ(dialog.getFileName(), path);
    }
}

} // namespace
