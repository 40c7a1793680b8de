// Settings profile files: importing them with the messages the user sees,
// a broken file that leaves the store alone, and importing into the
// process-wide store with the profile applied.
#include "Settings/SettingsSchema.h"
#include "Shell/ProfileFiles.h"
#include "Support/TestScreenshots.h"
#include "Tonalis/DocumentView/ModalDialogTestSupport.h"
#include <QApplication>
#include <QFile>
#include <QMessageBox>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Gives each test an exported profile file and a copy of the process-wide store, which is put back
// afterwards. Tests that pass a store of their own do not touch the process-wide one.
class ProfileFilesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // Bits 1, 3 and 12 (2 + 8 + 4096 = 4106) are the three sections that the apply question
        // lists further down. A change here must be matched in that text.
        loud.included = (int64_t(1) << 1) | (int64_t(1) << 3) | (int64_t(1) << 12);
        // The tag identifies the profile across imports. The tests use it to tell this profile
        // from another of the same name.
        loud.tag = QStringLiteral("loud-tag");
        loudPath = dir.filePath(QStringLiteral("Loud.tnpr"));
        loud.exportToFile(QStringLiteral("Loud"), loudPath);
        // A copy and not a reference, so later imports into the process-wide store do not change
        // it.
        savedGlobal = getSettingsSchemaManager();
    }
    // Runs after a failed assertion too, so an imported profile does not stay in the process-wide
    // store for the next test.
    void TearDown() override { getSettingsSchemaManager() = savedGlobal; }

    QString writeFile(const QString& name, const QByteArray& bytes)
    {
        // The file is closed when the function returns, so its bytes are complete before the
        // caller uses the path.
        const QString path = dir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }

    // The box on screen, into the test results.
    static void saveActiveBox(const QString& name)
    {
        // Without a box on screen nothing is saved and nothing fails. Whether a box came up is
        // checked through the answerer's shown list.
        if (QWidget* box = QApplication::activeModalWidget())
            saveTestScreenshot(*box, name);
    }

    QTemporaryDir dir;
    SettingsSchema loud;
    QString loudPath;
    SettingsSchemaManager savedGlobal;
};

QStringList storedNames(const SettingsSchemaManager& manager)
{
    // The names come in the container's own order, and the comparisons with fixed lists depend on
    // that order.
    QStringList names;
    for (const auto& entry : manager.schemas) names.append(entry.first);
    return names;
}

} // namespace

TEST_F(ProfileFilesTest, BrokenFilesAreReportedAndLeaveTheStoreAsItWas)
{
    // The files fail at different stages: not found, no content, no markup, markup that breaks
    // off, and two well-formed documents that are refused for their release version or root
    // element. The one that breaks off already has a name and tag, which must not be enough to add
    // a profile.
    const struct
    {
        const char* name;
        QString path;
    } cases[] = {
        {"missing", dir.filePath(QStringLiteral("missing.tnpr"))},
        {"empty", writeFile(QStringLiteral("empty.tnpr"), QByteArray())},
        {"not XML", writeFile(QStringLiteral("text.tnpr"), "just some words")},
        {"cut off", writeFile(QStringLiteral("cut.tnpr"), "<Tonalis name=\"Half\" tag=\"h\"><TimeZoom")},
        {"newer format", writeFile(QStringLiteral("newer.tnpr"), "<Tonalis releaseVersion=\"8\" name=\"Future\"/>")},
        {"other document", writeFile(QStringLiteral("other.tnpr"), "<Markers name=\"Other\" tag=\"o\"/>")},
    };
    // One store goes through all the cases, so damage done by one file would also show in the
    // rounds after it.
    SettingsSchemaManager store;
    store.schemas[QStringLiteral("Mine")].tag = QStringLiteral("mine");
    store.setCurrentSchema(QStringLiteral("Mine"));
    for (const auto& one : cases) {
        SCOPED_TRACE(one.name);
        ModalDialogs::Answerer answers;
        // The answer is set up before the import, because the box appears while the import is
        // being handled and needs someone to press Ok.
        answers.box(QMessageBox::Ok, [&] { saveActiveBox(QStringLiteral("ProfileFiles_error")); });
        EXPECT_FALSE(ProfileFiles::importProfileFromFile(one.path, store, true));
        // A fatal check, since the lines below read the first element.
        ASSERT_EQ(answers.shown.size(), 1u) << ModalDialogs::describe(answers.shown);
        EXPECT_EQ(answers.shown[0].title, QStringLiteral("Error"));
        EXPECT_EQ(answers.shown[0].text, QStringLiteral("The file %1 could not be loaded.").arg(one.path));
        EXPECT_EQ(storedNames(store), QStringList{QStringLiteral("Mine")});
        EXPECT_EQ(store.currentName, QStringLiteral("Mine"));
    }
}

TEST_F(ProfileFilesTest, ImportTellsWhichProfileIsCurrentAndAddsItOnce)
{
    SettingsSchemaManager store;
    // The same name as in the file but a different tag, so it counts as another profile. The
    // import may not overwrite it and takes the name "Loud1".
    store.schemas[QStringLiteral("Loud")].tag = QStringLiteral("another tag");
    // In the second round the tag "loud-tag" is already in the store as "Loud1". That profile is
    // selected again with the same message, and no "Loud2" appears.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        ModalDialogs::Answerer answers;
        answers.box(QMessageBox::Ok, [&] { saveActiveBox(QStringLiteral("ProfileFiles_imported")); });
        EXPECT_TRUE(ProfileFiles::importProfileFromFile(loudPath, store, true));
        ASSERT_EQ(answers.shown.size(), 1u) << ModalDialogs::describe(answers.shown);
        EXPECT_EQ(answers.shown[0].title, QStringLiteral("Success"));
        EXPECT_EQ(answers.shown[0].text, QStringLiteral("Successfully imported the profile\n\"Loud1\"."));
        EXPECT_EQ(storedNames(store), (QStringList{QStringLiteral("Loud"), QStringLiteral("Loud1")}));
        EXPECT_EQ(store.currentName, QStringLiteral("Loud1"));
        // An imported profile is marked read-only, in contrast to an imported colour map.
        EXPECT_TRUE(store.currentSchema->readOnly);
    }

    ModalDialogs::Answerer quiet;
    // The last argument turns the success message off; the import still returns true.
    EXPECT_TRUE(ProfileFiles::importProfileFromFile(loudPath, store, false));
    // A box might be queued and not shown at once. Handling the pending events gives it the chance
    // to appear before the list is checked.
    QCoreApplication::processEvents();
    EXPECT_TRUE(quiet.shown.empty()) << ModalDialogs::describe(quiet.shown);
}

TEST_F(ProfileFilesTest, ImportAndApplyTakesTheFileIntoTheGlobalStoreAndAppliesItWhenTheUserAgrees)
{
    const struct
    {
        const char* name;
        bool apply;
        QMessageBox::StandardButton answer; // NoButton: no question expected
    } cases[] = {
        {"applied", true, QMessageBox::Yes},
        {"declined: imported, not applied", true, QMessageBox::No},
        {"only imported", false, QMessageBox::NoButton},
    };
    for (const auto& one : cases) {
        SCOPED_TRACE(one.name);
        // Each round starts from the saved store, which does not know the tag. Without this the
        // second round would find the profile already there and the size would not grow by one.
        getSettingsSchemaManager() = savedGlobal;
        const size_t before = getSettingsSchemaManager().schemas.size();
        QStringList appliedTags;
        ModalDialogs::Answerer answers;
        if (one.answer != QMessageBox::NoButton)
            answers.box(one.answer, [&] { saveActiveBox(QStringLiteral("ProfileFiles_apply_question")); });
        // Only the "applied" round gets as far as this answer. In the other rounds it stays
        // unused, which is not an error.
        answers.box(QMessageBox::Ok, [&] { saveActiveBox(QStringLiteral("ProfileFiles_applied")); });
        // The callback does the applying. Collecting the tags shows both which profile reached it
        // and how often.
        EXPECT_TRUE(ProfileFiles::importAndApplyProfile(loudPath, one.apply,
                                                        [&](SettingsSchema& schema) { appliedTags << schema.tag; }));
        QCoreApplication::processEvents();

        SettingsSchemaManager& global = getSettingsSchemaManager();
        EXPECT_EQ(global.schemas.size(), before + 1);
        ASSERT_NE(global.currentSchema, nullptr);
        // This holds in all three rounds: importing makes the profile current, and declining the
        // question does not undo that.
        EXPECT_EQ(global.currentSchema->tag, QStringLiteral("loud-tag"));
        if (!one.apply) {
            EXPECT_TRUE(appliedTags.isEmpty());
            EXPECT_TRUE(answers.shown.empty()) << ModalDialogs::describe(answers.shown);
            continue;
        }
        // The question names what the profile sets, one section a line.
        ASSERT_GE(answers.shown.size(), 1u);
        EXPECT_EQ(answers.shown[0].title, QStringLiteral("Apply Profile"));
        // There is one line for each of the three bits set in SetUp. The name is the one the
        // profile has in the store, which can differ from the one in the file.
        EXPECT_EQ(answers.shown[0].text,
                  QStringLiteral("Apply the settings profile \"%1\" now? It sets:\n\n"
                                 "Time Zoom\nInner Window Layout\nAnalyzer Settings")
                      .arg(global.currentName));
        if (one.answer == QMessageBox::Yes) {
            EXPECT_EQ(appliedTags, QStringList{QStringLiteral("loud-tag")});
            // The question and then the success box. After a No the question remains the only box.
            ASSERT_EQ(answers.shown.size(), 2u) << ModalDialogs::describe(answers.shown);
            EXPECT_EQ(answers.shown[1].title, QStringLiteral("Success"));
            EXPECT_EQ(answers.shown[1].text,
                      QStringLiteral("The settings from the profile \"%1\" were applied.").arg(global.currentName));
        } else {
            EXPECT_TRUE(appliedTags.isEmpty());
            EXPECT_EQ(answers.shown.size(), 1u) << ModalDialogs::describe(answers.shown);
        }
    }

    // A broken file applies nothing.
    getSettingsSchemaManager() = savedGlobal;
    bool applied = false;
    ModalDialogs::Answerer answers;
    // A single Ok is enough, for the error box: without a profile there is no apply question.
    answers.box(QMessageBox::Ok);
    EXPECT_FALSE(ProfileFiles::importAndApplyProfile(writeFile(QStringLiteral("bad.tnpr"), "<Tonalis"), true,
                                                     [&](SettingsSchema&) { applied = true; }));
    EXPECT_FALSE(applied);
    EXPECT_EQ(getSettingsSchemaManager().schemas.size(), savedGlobal.schemas.size());
}

// A file holding the whole user settings (devices, folders, recording at
// start) brings them only when the user agrees; the apply question then
// names them alone, since the other sections are not looked at.
TEST_F(ProfileFilesTest, TheWholeUserSettingsComeAlongOnlyWhenTheUserAgrees)
{
    // Bit 6, value 64, stands for the whole user settings.
    constexpr int64_t whole = int64_t(1) << 6;
    SettingsSchema everything;
    // Bit 1 is set as well, so that something is left after a No: 66 becomes 2.
    everything.included = whole | (int64_t(1) << 1);
    everything.tag = QStringLiteral("whole-tag");
    const QString path = dir.filePath(QStringLiteral("Whole.tnpr"));
    // The name holds markup on purpose. A box that interpreted it would show a bold word and lose
    // the tags.
    everything.exportToFile(QStringLiteral("<b>Whole</b>"), path);

    const struct
    {
        const char* name;
        QMessageBox::StandardButton answer;
        int64_t kept;
    } cases[] = {
        {"agreed", QMessageBox::Yes, whole | (int64_t(1) << 1)},
        {"declined", QMessageBox::No, int64_t(1) << 1},
    };
    for (const auto& one : cases) {
        SCOPED_TRACE(one.name);
        SettingsSchemaManager store;
        ModalDialogs::Answerer answers;
        // Starts with a value other than PlainText, so the check below also fails if the lambda
        // never saw a message box.
        Qt::TextFormat format = Qt::AutoText;
        // The box can be reached as the active modal widget only while it is open, so its format
        // has to be read inside this callback.
        answers.box(one.answer, [&] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()))
                format = box->textFormat();
            saveActiveBox(QStringLiteral("ProfileFiles_whole_question"));
        });
        // The question comes although messages are turned off, because the answer decides what is
        // imported.
        EXPECT_TRUE(ProfileFiles::importProfileFromFile(path, store, false));
        QCoreApplication::processEvents();
        ASSERT_EQ(answers.shown.size(), 1u) << ModalDialogs::describe(answers.shown);
        EXPECT_EQ(answers.shown[0].title, QStringLiteral("Import Profile"));
        // The name from the file is shown as it is, not as markup.
        EXPECT_EQ(format, Qt::PlainText);
        EXPECT_TRUE(answers.shown[0].text.startsWith(QStringLiteral("The profile \"<b>Whole</b>\" holds all user settings")))
            << answers.shown[0].text.toStdString();
        ASSERT_NE(store.currentSchema, nullptr);
        // Declining removes bit 6 alone and the import still succeeds, so the profile remains with
        // its other section.
        EXPECT_EQ(store.currentSchema->included, one.kept);

        // The same file again only selects the profile: nothing is asked.
        ModalDialogs::Answerer again;
        // This covers the declined round too: the stored profile lacks bit 6 by then, and
        // importing the file again does not bring the question back.
        EXPECT_TRUE(ProfileFiles::importProfileFromFile(path, store, false));
        QCoreApplication::processEvents();
        EXPECT_TRUE(again.shown.empty()) << ModalDialogs::describe(again.shown);
        EXPECT_EQ(store.schemas.size(), 1u);
    }

    // The process-wide store must not know the tag yet, or the first of the two questions would
    // not come.
    getSettingsSchemaManager() = savedGlobal;
    bool applied = false;
    {
        ModalDialogs::Answerer answers;
        // The answers are used in order: Yes to taking the whole settings along, then No to
        // applying them now.
        answers.box(QMessageBox::Yes);
        answers.box(QMessageBox::No);
        EXPECT_TRUE(ProfileFiles::importAndApplyProfile(path, true, [&](SettingsSchema&) { applied = true; }));
        QCoreApplication::processEvents();
        ASSERT_EQ(answers.shown.size(), 2u) << ModalDialogs::describe(answers.shown);
        EXPECT_EQ(answers.shown[1].title, QStringLiteral("Apply Profile"));
        EXPECT_TRUE(answers.shown[1].text.endsWith(QStringLiteral("It sets:\n\nAll user settings")))
            << answers.shown[1].text.toStdString();
        EXPECT_FALSE(applied);
    }

    // Applied after all: the success box names the profile as plain text too.
    ModalDialogs::Answerer applying;
    // The profile is in the process-wide store from the call before, so the import question does
    // not come again. This Yes goes to the apply question and the Ok below to the success box, two
    // boxes in all.
    applying.box(QMessageBox::Yes);
    Qt::TextFormat successFormat = Qt::AutoText;
    applying.box(QMessageBox::Ok, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()))
            successFormat = box->textFormat();
    });
    EXPECT_TRUE(ProfileFiles::importAndApplyProfile(path, true, [&](SettingsSchema&) { applied = true; }));
    QCoreApplication::processEvents();
    ASSERT_EQ(applying.shown.size(), 2u) << ModalDialogs::describe(applying.shown);
    EXPECT_TRUE(applied);
    EXPECT_EQ(applying.shown[1].title, QStringLiteral("Success"));
    EXPECT_TRUE(applying.shown[1].text.contains(QStringLiteral("\"<b>Whole</b>\"")))
        << applying.shown[1].text.toStdString();
    EXPECT_EQ(successFormat, Qt::PlainText);
}
