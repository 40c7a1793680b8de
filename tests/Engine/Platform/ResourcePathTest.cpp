/*
 * Checks how a resource name becomes a path, first for a made-up program folder in a temporary
 * directory, then for the folder of the running test program. SetUp builds the folders, empties
 * the list of captured warnings and installs a Qt message handler that fills it. A test can
 * therefore compare the returned path and the warnings it caused. TearDown puts the earlier
 * handler back.
 */
#include "Platform/ResourcePath.h"
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Lives outside the fixture because a Qt message handler is a plain function without access to the
// fixture object.
QStringList capturedWarnings;

void captureMessages(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    if (type == QtWarningMsg)
        capturedWarnings << message;
}

// A program folder two levels below a development "Resources" folder:
//   <tmp>/Resources/...   <tmp>/build/bin/  (the program folder)
class ResourcePathTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(root.isValid());
        ASSERT_TRUE(QDir(root.path()).mkpath("build/bin/Sample Files"));
        ASSERT_TRUE(QDir(root.path()).mkpath("Resources/Sample Files"));
        ASSERT_TRUE(QDir(root.path()).mkpath("Resources/Help"));
        // Ends with a slash because the expected paths are formed by appending the name directly.
        programFolder = root.path() + "/build/bin/";
        capturedWarnings.clear();
        previousHandler = qInstallMessageHandler(captureMessages);
    }
    void TearDown() override { qInstallMessageHandler(previousHandler); }

    // The parent folder must exist already, since QFile does not create it. A failed assertion
    // here ends the helper, not the calling test.
    void touch(const QString& relative)
    {
        QFile file(root.path() + "/" + relative);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("x");
    }

    QTemporaryDir root;
    QString programFolder;
    // If an assertion ends SetUp early, TearDown still runs and passes this null, which makes Qt
    // use its default handler.
    QtMessageHandler previousHandler = nullptr;
};

TEST_F(ResourcePathTest, FindsResourceInInstalledOrDevelopmentLayout)
{
    touch("build/bin/DefaultSettings.tn");
    touch("Resources/DefaultSettings.tn");
    touch("Resources/qt_de.qm");

    struct Case
    {
        const char* name;
        QString expected;
    };
    const Case cases[] = {
        // Present in both places: the one next to the executable.
        {"DefaultSettings.tn", programFolder + "DefaultSettings.tn"},
        {"Sample Files/", programFolder + "Sample Files/"},
        // Only in the development layout: the parent steps stay in the path.
        {"qt_de.qm", programFolder + "../../Resources/qt_de.qm"},
        {"Help", programFolder + "../../Resources/Help"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(findResourcePath(programFolder, c.name), c.expected) << c.name;
    EXPECT_TRUE(capturedWarnings.isEmpty());
}

TEST_F(ResourcePathTest, MissingResourceGivesRuntimePathAndOneWarning)
{
    const QString path = findResourcePath(programFolder, "FUGHETTA.TTF");
    EXPECT_EQ(path, programFolder + "FUGHETTA.TTF");
    ASSERT_EQ(capturedWarnings.size(), 1);
    EXPECT_EQ(capturedWarnings.first(),
              "TnGetResourcePath: Could not find exact match for resource 'FUGHETTA.TTF', returning runtime path '"
                  + programFolder + "FUGHETTA.TTF anyway.");
}

TEST_F(ResourcePathTest, LooksBesideTheRunningProgram)
{
    const QString folder = getProgramFolder();
    EXPECT_EQ(folder, QCoreApplication::applicationDirPath() + "/");
    EXPECT_TRUE(QDir(folder).exists());

    // The process id makes it unlikely that such a file exists.
    const QString name = "no-such-resource-" + QString::number(QCoreApplication::applicationPid());
    EXPECT_EQ(TnGetResourcePath(name), folder + name);
    EXPECT_EQ(getResourcePathString(name), folder + name);
    // One warning for each of the two lookups, although the name is the same.
    EXPECT_EQ(capturedWarnings.size(), 2);
}

TEST_F(ResourcePathTest, CurrentTimeIsMillisecondsSinceEpoch)
{
    const qint64 before = QDateTime::currentMSecsSinceEpoch();
    const qint64 now = currentTimeMs();
    const qint64 after = QDateTime::currentMSecsSinceEpoch();
    EXPECT_LE(before, now);
    EXPECT_LE(now, after);
}

} // namespace
