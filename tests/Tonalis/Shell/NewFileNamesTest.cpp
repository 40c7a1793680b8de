/*
 * Checks the names given to new files, which consist of a fixed prefix, the day and a number that
 * restarts each day. Most tests pass a settings store and a fixed day to nextNewFileName, so the
 * real clock and the user's settings play no part. The last date and number live in the store, but
 * the process also remembers the last number it handed out, which makes the order of calls matter
 * in one test. The last test starts two helper processes on one shared store to check that their
 * numbers do not collide.
 */
#include "Shell/NewFileNames.h"
#include <QDate>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSet>
#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <vector>

namespace {

// Passed in place of the current date, so the expected names can be written out.
const QDate day(2024, 5, 1);

class NewFileNamesTest : public testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(folder.isValid()); }

    // The settings store as an earlier run left it.
    QSettings& store(const QString& lastDate, std::optional<int> fileNum)
    {
        // Each store gets its own file, numbered by the stores made so far: store0.conf, then
        // store1.conf. The object lives on the heap, so the returned reference stays valid when
        // the vector grows.
        settings.emplace_back(std::make_unique<QSettings>(
            folder.filePath(QString("store%1.conf").arg(settings.size())), QSettings::IniFormat));
        QSettings& s = *settings.back();
        // An empty date leaves its key out, as a missing number does below; this is how a test
        // makes a fresh or half-filled store.
        if (!lastDate.isEmpty())
            s.setValue("Settings/LastDate", lastDate);
        if (fileNum)
            s.setValue("Settings/FileNum", *fileNum);
        return s;
    }

    // Declared before the stores, so it is destroyed after them and they can still write their
    // files into it.
    QTemporaryDir folder;
    std::vector<std::unique_ptr<QSettings>> settings;
};

} // namespace

TEST_F(NewFileNamesTest, TheCounterRunsPerDayFromOne)
{
    struct Case
    {
        const char* name;
        QString lastDate;
        std::optional<int> fileNum;
        QStringList names;
    };
    // The stored number is the last one used, so 7 gives 08. Two digits are the minimum width and
    // not a limit: 98 gives 99 and then 100. Any other stored day restarts at 01, a later one
    // included.
    const Case cases[] = {
        {"fresh store", "", std::nullopt, {"lumo2024-05-01_01", "lumo2024-05-01_02"}},
        {"later the same day", "2024-05-01", 7, {"lumo2024-05-01_08"}},
        {"the hundredth", "2024-05-01", 98, {"lumo2024-05-01_99", "lumo2024-05-01_100"}},
        {"a new day restarts", "2024-04-30", 57, {"lumo2024-05-01_01"}},
        {"number from a later day too", "2024-05-02", 3, {"lumo2024-05-01_01"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QSettings& s = store(c.lastDate, c.fileNum);
        QStringList names;
        for (int i = 0; i < c.names.size(); ++i)
            names << nextNewFileName(s, day);
        EXPECT_EQ(names, c.names);
        // The date is rewritten in each case, even when the stored one lay after the day passed
        // in.
        EXPECT_EQ(s.value("Settings/LastDate").toString(), "2024-05-01");
        // The part after the last underscore is the number, so "_08" must be stored as 8.
        EXPECT_EQ(s.value("Settings/FileNum").toInt(), names.last().section('_', -1).toInt());
    }
}

TEST_F(NewFileNamesTest, ADayWithoutANumberContinuesFromTheLastNumberHandedOut)
{
    // This call also sets the number the process remembers. The next line needs it: its store has
    // the day but no number, and continues with 43 although it is a different store.
    EXPECT_EQ(nextNewFileName(store("2024-05-01", 41), day), "lumo2024-05-01_42");
    EXPECT_EQ(nextNewFileName(store("2024-05-01", std::nullopt), day), "lumo2024-05-01_43");
    // On another day the lost number starts again at one.
    EXPECT_EQ(nextNewFileName(store("2024-04-30", std::nullopt), day), "lumo2024-05-01_01");
}

TEST_F(NewFileNamesTest, TheCountIsOnDiskWhenTheNameIsReturned)
{
    const QString path = folder.filePath("written.conf");
    QSettings mine(path, QSettings::IniFormat);
    // The object stays open and is never synced here, so what the file holds was written by
    // nextNewFileName itself.
    nextNewFileName(mine, day);
    nextNewFileName(mine, day);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Read as plain bytes, because a second QSettings on the same path in this process could see
    // values that are not on disk yet.
    const QByteArray text = file.readAll();
    EXPECT_TRUE(text.contains("[Settings]")) << text.constData();
    EXPECT_TRUE(text.contains("FileNum=2")) << text.constData();
    EXPECT_TRUE(text.contains("LastDate=2024-05-01")) << text.constData();
}

TEST_F(NewFileNamesTest, TwoRunningInstancesNeverShareANumber)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Both helpers get the same home and configuration folder, so they share one store and leave
    // the user's settings alone.
    environment.insert("HOME", folder.path());
    environment.insert("XDG_CONFIG_HOME", folder.filePath(".config"));
    QProcess first;
    QProcess second;
    for (QProcess* process : {&first, &second}) {
        process->setProcessEnvironment(environment);
        // Both are started before either is waited for, so that their 50 requests each can
        // overlap.
        process->start(QStringLiteral(LUMO_NEW_FILE_NAMES_HELPER), {"50"});
    }
    QStringList names;
    for (QProcess* process : {&first, &second}) {
        ASSERT_TRUE(process->waitForFinished(60000));
        EXPECT_EQ(process->exitCode(), 0) << process->readAllStandardError().constData();
        names += QString::fromUtf8(process->readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    }
    ASSERT_EQ(names.size(), 100);
    const QString today = QDate::currentDate().toString("yyyy-MM-dd");
    QSet<int> numbers;
    for (const QString& name : names) {
        EXPECT_TRUE(name.startsWith("lumo" + today + "_")) << name.toStdString();
        numbers.insert(name.section('_', -1).toInt());
    }
    QSet<int> expected;
    for (int n = 1; n <= 100; ++n)
        expected.insert(n);
    // With 100 names in total, the set equals 1 to 100 only if there is no duplicate and no gap.
    EXPECT_EQ(numbers, expected) << names.join(' ').toStdString();

    // The folder and file name come from the organisation and application names that the helper
    // sets.
    QSettings written(folder.filePath(".config/Brannock Software/Larkspire Video Pro.conf"), QSettings::IniFormat);
    EXPECT_EQ(written.value("Settings/FileNum").toInt(), 100);
    EXPECT_EQ(written.value("Settings/LastDate").toString(), today);
}
