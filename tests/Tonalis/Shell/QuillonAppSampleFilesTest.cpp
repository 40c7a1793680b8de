// The sample files: the "/install" run writes the test signals into the
// sample folder, and the Help menu's command tops that folder up from the
// shipped samples without replacing the user's files.
#include "TestSupport.h"
#include "Audio/DataSources.h"
#include "Platform/ResourcePath.h"
#include "Shell/QuillonApp.h"
#include "Engine/TestSignalWriter.h"
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <utility>
#include <vector>

namespace {

// The user data folder lies below a temporary folder while this lives.
class UserDataFolderScope
{
public:
    QString path() const { return dir.path(); }

private:
    QTemporaryDir dir;
    UserDataFolder variable{dir.path()};
};

std::vector<std::pair<QString, QStringList>>& programRuns()
{
    static std::vector<std::pair<QString, QStringList>> runs;
    return runs;
}

int recordProgramRun(const QString& program, const QStringList& arguments)
{
    programRuns().emplace_back(program, arguments);
    return 0;
}

// Program runs are recorded, not made, while this lives.
class ProgramRunRecorder
{
public:
    ProgramRunRecorder()
    {
        programRuns().clear();
        CQuillonApp::setProgramRunnerForTesting(&recordProgramRun);
    }
    ~ProgramRunRecorder() { CQuillonApp::setProgramRunnerForTesting(nullptr); }
};

bool writeSampleFile(const QString& path, const QByteArray& text)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(text) == text.size();
}

QByteArray readText(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

TEST(QuillonAppSampleFilesTest, InstallRunMakesTheSampleFolderInTheUserDataFolder)
{
    UserDataFolderScope userData;
    const QString folder = CQuillonApp::getSampleFolder();
    EXPECT_EQ(folder, userData.path() + QStringLiteral("/Brannock Software/Larkspire Video Pro/Sample Files"));
    ASSERT_FALSE(QFileInfo::exists(folder));

    TestSignalWriter::setLengthLimitForTesting(0.5);
    CQuillonApp::copySampleFiles();
    TestSignalWriter::setLengthLimitForTesting(0.0);
    EXPECT_TRUE(QFileInfo(folder).isDir());
    // Every test signal is there; the scale and the two intensity files
    // come with the shipped samples.
    for (const QString& name : TestSignalWriter::fileNames()) {
        const bool shipped = name.startsWith(QLatin1String("01_")) || name.startsWith(QLatin1String("02"));
        EXPECT_EQ(QFileInfo(folder + QLatin1Char('/') + name).isFile(), !shipped) << name.toStdString();
    }
    // The test signals are written through the program's own audio store.
    EXPECT_NE(RecordingDestination::getCreator(), nullptr);
}

TEST(QuillonAppSampleFilesTest, WithEveryTestSignalPresentNoSecondProgramStarts)
{
    UserDataFolderScope userData;
    ProgramRunRecorder recorder;
    const QString folder = CQuillonApp::getSampleFolder();
    for (const QString& name : TestSignalWriter::fileNames())
        ASSERT_TRUE(writeSampleFile(folder + QLatin1Char('/') + name, "sample"));
    ASSERT_TRUE(TestSignalWriter::allFilesExist(folder));

    CQuillonApp::openSampleFiles();
    EXPECT_TRUE(programRuns().empty());
    // The folder the open dialog starts in exists, and the wait cursor is
    // gone again.
    EXPECT_TRUE(QFileInfo(folder).isDir());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);

    // One missing (even one the program never writes): the program runs
    // itself with "/install".
    ASSERT_TRUE(QFile::remove(folder + QStringLiteral("/02a_varyIntensity.flac")));
    CQuillonApp::openSampleFiles();
    ASSERT_EQ(programRuns().size(), 1u);
    EXPECT_EQ(programRuns()[0].second, QStringList{QStringLiteral("/install")});
}

TEST(QuillonAppSampleFilesTest, ShippedSamplesJoinTheUsersFilesWithoutReplacingThem)
{
    // The shipped samples beside the program, made for this test alone.
    const QString shipped = getProgramFolder() + QStringLiteral("Sample Files/");
    if (QFileInfo::exists(shipped))
        GTEST_SKIP() << "shipped samples exist beside this build: " << shipped.toStdString();
    struct RemoveShipped
    {
        QString path;
        ~RemoveShipped() { QDir(path).removeRecursively(); }
    } removeShipped{shipped};
    ASSERT_TRUE(writeSampleFile(shipped + QStringLiteral("vowels.wav"), "shipped vowels"));
    ASSERT_TRUE(writeSampleFile(shipped + QStringLiteral("Singing/scale.wav"), "shipped scale"));
    ASSERT_TRUE(writeSampleFile(shipped + QStringLiteral("speech.wav"), "shipped speech"));

    UserDataFolderScope userData;
    ProgramRunRecorder recorder;
    const QString folder = CQuillonApp::getSampleFolder();
    // The user recorded over one sample already.
    ASSERT_TRUE(writeSampleFile(folder + QStringLiteral("/vowels.wav"), "my own vowels"));
    // The test signals are all there: no "/install" run.
    for (const QString& name : TestSignalWriter::fileNames())
        ASSERT_TRUE(writeSampleFile(folder + QLatin1Char('/') + name, "sample"));

    CQuillonApp::openSampleFiles();
    struct Case
    {
        const char* file;
        QByteArray content;
    };
    const Case cases[] = {
        {"vowels.wav", "my own vowels"},
        {"speech.wav", "shipped speech"},
        {"Singing/scale.wav", "shipped scale"},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.file);
        EXPECT_EQ(readText(folder + QLatin1Char('/') + QString::fromUtf8(row.file)), row.content);
    }
    // A second time changes nothing.
    CQuillonApp::openSampleFiles();
    EXPECT_EQ(readText(folder + QStringLiteral("/vowels.wav")), QByteArray("my own vowels"));
    EXPECT_TRUE(programRuns().empty());
}
