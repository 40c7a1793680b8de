#include "Tones/TestSignalWriter.h"
#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// With no test signals defined, a folder lacks none of them and writing
// them leaves the folder as it was (a missing folder is not created).
TEST(TestSignalWriterTest, NoSignalsAreWrittenAndNoneAreMissing)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString missing = dir.filePath(QStringLiteral("Test Signals"));
    EXPECT_TRUE(TestSignalWriter::allFilesExist(dir.path()));
    EXPECT_TRUE(TestSignalWriter::allFilesExist(missing));

    TestSignalWriter::writeAll(dir.path());
    TestSignalWriter::writeAll(missing);
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());
}
