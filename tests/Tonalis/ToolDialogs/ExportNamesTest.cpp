/*
 * Checks the two functions that work out the folder and file name of an export from the stored
 * settings and, when asked, from the recording. Stored names are tried without any session. The
 * fixture then adds one session with a sound file and one never saved, because the answers differ
 * between a session with a file, one without and none at all.
 */
#include "Audio/DataSources.h"
#include "Engine/AppEngine.h"
#include "Engine/AppEngineImplementation.h"
#include "Options/QuillonOptions.h"
#include "Sessions/FileSession.h"
#include "Support/EngineTestSupport.h"
#include "ToolDialogs/ExportNames.h"
#include <QDir>
#include <QTemporaryDir>
#include "TestSupport.h"
#include <gtest/gtest.h>

namespace {

// The result must never lead out of the export folder, whatever was stored.
TEST(ExportNamesTest, StoredNamesAreReducedToABareFileName)
{
    struct Case
    {
        const char* baseName;
        const char* expected;
    };
    // Only what follows the last slash counts, so "sub/folder/" leaves nothing. "." and ".." name
    // folders and become empty too, yet "..png" is an ordinary file name and is kept. "job" shows
    // that the suffix passed in is not added to a stored name.
    const Case cases[] = {
        {"shot.png", "shot.png"},
        {"../../outside.png", "outside.png"},
        {"/etc/cron.d/job", "job"},
        {"sub/folder/", ""},
        {"..", ""},
        {".", ""},
        {"..png", "..png"},
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.baseName);
        EXPECT_EQ(makeExportFileName(nullptr, QString::fromUtf8(c.baseName), false, QStringLiteral("png")),
                  QString::fromUtf8(c.expected));
        // Without a session the recording's name cannot be used.
        EXPECT_EQ(makeExportFileName(nullptr, QString::fromUtf8(c.baseName), true, QStringLiteral("png")),
                  QString::fromUtf8(c.expected));
    }
}

class ExportNamesSessionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        engine = EngineTestSupport::makeEngine(dir.path());
        withFile = EngineTestSupport::openActiveSession(*engine->getImplementation(), dir, 4410);
        ASSERT_NE(withFile, nullptr);
        // A session made without a file, like a new document.
        withoutFile = engine->createFileSession(false, nullptr);
        ASSERT_NE(withoutFile, nullptr);
    }

    QTemporaryDir dir;
    std::unique_ptr<AppEngine> engine;
    // Both sessions are used through plain pointers that the fixture never deletes.
    FileSession* withFile = nullptr;
    FileSession* withoutFile = nullptr;
};

TEST_F(ExportNamesSessionTest, FolderComesFromTheRecordingOnlyWhenAsked)
{
    // Differs from the stored folder and from the recording's, so each result shows where it came
    // from.
    engine->getOptions().defaultRecordingFolder = QStringLiteral("/recordings/default");
    const QString stored = QStringLiteral("/pictures/exports");
    EXPECT_EQ(makeExportFolder(withFile, stored, false), stored);
    EXPECT_EQ(makeExportFolder(withFile, stored, true), QDir(dir.path()).absolutePath());
    // A document not saved yet has no folder: the default recording folder.
    EXPECT_EQ(makeExportFolder(withoutFile, stored, true), QStringLiteral("/recordings/default"));
    // No session at all falls back to the stored folder, not to the default recording folder.
    EXPECT_EQ(makeExportFolder(nullptr, stored, true), stored);
}

TEST_F(ExportNamesSessionTest, NameComesFromTheRecordingOnlyWhenAsked)
{
    EXPECT_EQ(makeExportFileName(withFile, QStringLiteral("shot.png"), false, QStringLiteral("png")),
              QStringLiteral("shot.png"));
    const QString fromFile = makeExportFileName(withFile, QStringLiteral("shot.png"), true, QStringLiteral("png"));
    // The sound file's name is kept in front of the picture's suffix, or
    // its suffix is replaced: never a folder, never the stored base name.
    EXPECT_TRUE(fromFile == QStringLiteral("in.wav.png") || fromFile == QStringLiteral("in.png")) << fromFile.toStdString();
    // Whether "wav" stays depends on the session. If it shows its file's own name and can be saved
    // in place, the whole name is kept and gives "in.wav.png"; otherwise the suffix is replaced,
    // giving "in.png".
    const bool inPlace = withFile->getDisplayName() == withFile->getFileName() && withFile->getFileManager() &&
                         !withFile->getFileManager()->needsSaveAs();
    EXPECT_EQ(fromFile, inPlace ? QStringLiteral("in.wav.png") : QStringLiteral("in.png"));

    // The name of an unsaved document is not fixed here; it only has to be a usable file name: not
    // empty, without a folder, and ending in the picture's suffix.
    const QString unsaved = makeExportFileName(withoutFile, QStringLiteral("shot.png"), true, QStringLiteral("png"));
    EXPECT_FALSE(unsaved.isEmpty());
    EXPECT_FALSE(unsaved.contains(QLatin1Char('/')));
    EXPECT_TRUE(unsaved.endsWith(QStringLiteral(".png"))) << unsaved.toStdString();
}

} // namespace
