// Settings profile files: importing them with the messages the user sees,
// a broken file that leaves the store alone, and importing into the
// process-wide store with the profile applied.
#include "Settings/SettingsSchema.h"
#include "Shell/ProfileFiles.h"
#include "Tonalis/DocumentView/ModalDialogTestSupport.h"
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class ProfileFilesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        loud.included = (int64_t(1) << 1) | (int64_t(1) << 3) | (int64_t(1) << 12);
        loud.tag = QStringLiteral("loud-tag");
        loudPath = dir.filePath(QStringLiteral("Loud.tnpr"));
        loud.exportToFile(QStringLiteral("Loud"), loudPath);
        savedGlobal = getSettingsSchemaManager();
    }
    void TearDown() override { getSettingsSchemaManager() = savedGlobal; }

    QString writeFile(const QString& name, const QByteArray& bytes)
    {
        const QString path = dir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }

    // The box on screen, into the test results.
    static void saveActiveBox(const QString& name)
    {
        QDir().mkpath(QStringLiteral(LUMO_TEST_RESULTS_DIR));
        if (QWidget* box = QApplication::activeModalWidget())
            box->grab().save(QStringLiteral(LUMO_TEST_RESULTS_DIR "/") + name + QStringLiteral(".png"));
    }

    QTemporaryDir dir;
    SettingsSchema loud;
    QString loudPath;
    SettingsSchemaManager savedGlobal;
};

QStringList storedNames(const SettingsSchemaManager& manager)
{
    QStringList names;
    for (const auto& entry : manager.schemas) names.append(entry.first);
    return names;
}

} // namespace

TEST_F(ProfileFilesTest, BrokenFilesAreReportedAndLeaveTheStoreAsItWas)
{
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
    SettingsSchemaManager store;
    store.schemas[QStringLiteral("Mine")].tag = QStringLiteral("mine");
    store.setCurrentSchema(QStringLiteral("Mine"));
    for (const auto& one : cases) {
        SCOPED_TRACE(one.name);
        ModalDialogs::Answerer answers;
        answers.box(QMessageBox::Ok, [&] { saveActiveBox(QStringLiteral("ProfileFiles_error")); });
        EXPECT_FALSE(ProfileFiles::importProfileFromFile(one.path, store, true));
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
    store.schemas[QStringLiteral("Loud")].tag = QStringLiteral("another tag");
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
        EXPECT_TRUE(store.currentSchema->readOnly);
    }

    ModalDialogs::Answerer quiet;
    EXPECT_TRUE(ProfileFiles::importProfileFromFile(loudPath, store, false));
    QCoreApplication::processEvents();
    EXPECT_TRUE(quiet.shown.empty()) << ModalDialogs::describe(quiet.shown);
}

TEST_F(ProfileFilesTest, ImportAndApplyTakesTheFileIntoTheGlobalStoreAndAppliesIt)
{
    const struct
    {
        const char* name;
        bool apply;
    } cases[] = {{"applied", true}, {"only imported", false}};
    for (const auto& one : cases) {
        SCOPED_TRACE(one.name);
        getSettingsSchemaManager() = savedGlobal;
        const size_t before = getSettingsSchemaManager().schemas.size();
        QStringList appliedTags;
        ModalDialogs::Answerer answers;
        answers.box(QMessageBox::Ok, [&] { saveActiveBox(QStringLiteral("ProfileFiles_applied")); });
        EXPECT_TRUE(ProfileFiles::importAndApplyProfile(loudPath, one.apply,
                                                        [&](SettingsSchema& schema) { appliedTags << schema.tag; }));
        QCoreApplication::processEvents();

        SettingsSchemaManager& global = getSettingsSchemaManager();
        EXPECT_EQ(global.schemas.size(), before + 1);
        ASSERT_NE(global.currentSchema, nullptr);
        EXPECT_EQ(global.currentSchema->tag, QStringLiteral("loud-tag"));
        if (one.apply) {
            EXPECT_EQ(appliedTags, QStringList{QStringLiteral("loud-tag")});
            ASSERT_EQ(answers.shown.size(), 1u) << ModalDialogs::describe(answers.shown);
            EXPECT_EQ(answers.shown[0].title, QStringLiteral("Success"));
            EXPECT_EQ(answers.shown[0].text,
                      QStringLiteral("The settings from the profile \"%1\" were applied.").arg(global.currentName));
        } else {
            EXPECT_TRUE(appliedTags.isEmpty());
            EXPECT_TRUE(answers.shown.empty()) << ModalDialogs::describe(answers.shown);
        }
    }

    // A broken file applies nothing.
    getSettingsSchemaManager() = savedGlobal;
    bool applied = false;
    ModalDialogs::Answerer answers;
    answers.box(QMessageBox::Ok);
    EXPECT_FALSE(ProfileFiles::importAndApplyProfile(writeFile(QStringLiteral("bad.tnpr"), "<Tonalis"), true,
                                                     [&](SettingsSchema&) { applied = true; }));
    EXPECT_FALSE(applied);
    EXPECT_EQ(getSettingsSchemaManager().schemas.size(), savedGlobal.schemas.size());
}
