// The folder a file dialog starts in without a file of its own: an existing
// folder always, and never the working folder the program was started in.
#include "Shell/StartFolders.h"
#include "TestSupport.h"
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// The members are built in the order they stand here, so both temporary folders exist before the
// variables take their paths from them. Destruction runs the other way round: the environment is
// given back first, then the folders are deleted.
class StartFoldersTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(home.isValid() && working.isValid());
        // Documents is not made here, because each case creates or removes it for itself.
        ASSERT_TRUE(QDir().mkpath(recordings()));
        // The program started from a folder of its own (a build folder).
        previousWorking = QDir::currentPath();
        ASSERT_TRUE(QDir::setCurrent(working.path()));
    }
    // The working folder belongs to the whole process, so it is put back before the temporary
    // folder behind it is deleted.
    void TearDown() override { QDir::setCurrent(previousWorking); }

    QString recordings() const { return home.filePath(QStringLiteral("takes")); }
    QString documents() const { return home.filePath(QStringLiteral("Documents")); }

    QTemporaryDir home;
    QTemporaryDir working;
    QString previousWorking;
    // The documents folder is found below this home (no user-dirs file).
    EnvironmentVariableScope homeVariable{"HOME", QFile::encodeName(home.path())};
    EnvironmentVariableScope configVariable{"XDG_CONFIG_HOME", QFile::encodeName(home.filePath(QStringLiteral("config")))};
    EnvironmentVariableScope documentsVariable{"XDG_DOCUMENTS_DIR"};
};

TEST_F(StartFoldersTest, FirstExistingPreferredFolderElseDocumentsElseHome)
{
    struct Case
    {
        const char* what;
        QStringList preferred;
        bool documentsExist;
        QString expected;
    };
    const QString gone = home.filePath(QStringLiteral("gone"));
    const QString file = home.filePath(QStringLiteral("a.wav"));
    // The unnamed QFile closes at the end of the statement and leaves an empty file: a path that
    // exists but is no folder.
    ASSERT_TRUE(QFile(file).open(QIODevice::WriteOnly));
    const Case cases[] = {
        {"the preferred folder", {recordings()}, true, recordings()},
        {"in native separators, with a trailing one", {QDir::toNativeSeparators(recordings() + QStringLiteral("/"))},
         true, recordings()},
        {"the first that exists", {gone, QString(), recordings()}, true, recordings()},
        {"a folder that went: documents", {gone}, true, documents()},
        {"nothing preferred: documents", {}, true, documents()},
        {"a file is no folder", {file}, true, documents()},
        {"a relative path is the working folder's", {QStringLiteral(".")}, true, documents()},
        {"no documents folder: home", {gone}, false, home.path()},
        {"nothing at all: home", {QString()}, false, home.path()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The Documents folder outlives a single case, so each one sets the state it needs. The
        // last two cases both want it gone; removing a folder that is already gone counts as
        // success.
        if (c.documentsExist)
            ASSERT_TRUE(QDir().mkpath(documents()));
        else
            ASSERT_TRUE(QDir(documents()).removeRecursively());
        const QString folder = startFolderFor(c.preferred);
        // The result has to come back in clean form: the second case passes the takes folder with
        // a trailing separator and expects it without one.
        EXPECT_EQ(folder, QDir::cleanPath(c.expected));
        EXPECT_TRUE(QFileInfo(folder).isDir());
        // Canonical paths are compared so that another spelling of the working folder, or a link
        // to it, would be noticed too.
        EXPECT_NE(QDir(folder).canonicalPath(), QDir(working.path()).canonicalPath());
    }
}

} // namespace
