#include "Audio/FileManager.h"
#include "OptionPages/AnalysisViewFrame.h"
#include "Support/EngineTestSupport.h"
#include "ToolDialogs/FileProgressDialog.h"
#include "ToolDialogs/IPAChartViewFrame.h"
#include <QDir>
#include <QFile>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include "TestSupport.h"
#include <gtest/gtest.h>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <sys/resource.h>

namespace {

QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeAll(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// A real engine with "in.wav" (ten seconds of test signal) open in the
// active session.
class FileProgressDialogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        engine = EngineTestSupport::makeEngine(dir.path());
        session = EngineTestSupport::openActiveSession(*engine->getImplementation(), dir, frames);
        ASSERT_NE(session, nullptr);
        source = dir.filePath(QStringLiteral("in.wav"));
        sourceBytes = readAll(source);
        ASSERT_FALSE(sourceBytes.isEmpty());
    }

    // The session as the user sees it is still the one of "in.wav".
    void expectSourceUntouched()
    {
        EXPECT_EQ(readAll(source), sourceBytes);
        EXPECT_EQ(session->getFilePath(), source);
        EXPECT_EQ(AudioTestSupport::framesOnDisk(source), frames);
    }

    static constexpr int32_t frames = 441000;
    QTemporaryDir dir;
    std::unique_ptr<AppEngine> engine;
    FileSession* session = nullptr;
    QString source;
    QByteArray sourceBytes;
};


} // namespace

TEST_F(FileProgressDialogTest, SavesTheSessionWithProgressAndAnswersOne)
{
    const QString target = dir.filePath(QStringLiteral("out.wav"));
    // Saving over another file replaces it.
    ASSERT_TRUE(writeAll(target, "an older file"));
    int kind = FileProgressDialog::SaveSession;
    FileProgressDialog dialog(session, target, &kind, nullptr, true);
    auto* bar = dialog.findChild<QProgressBar*>();
    ASSERT_NE(bar, nullptr);
    int highest = 0;
    bool shot = false;
    QObject::connect(bar, &QProgressBar::valueChanged, [&](int value) {
        highest = std::max(highest, value);
        if (value >= 50 && !shot) {
            shot = true;
            QDir().mkpath(QStringLiteral(LUMO_TEST_RESULTS_DIR));
            dialog.grab().save(QStringLiteral(LUMO_TEST_RESULTS_DIR "/FileProgressDialog-saving.png"));
        }
    });
    EXPECT_EQ(dialog.exec(), 1);
    EXPECT_FALSE(dialog.wasCanceled());
    EXPECT_TRUE(shot);
    EXPECT_EQ(highest, 100);

    SF_INFO info{};
    EXPECT_EQ(AudioTestSupport::readSoundFile(target, &info), AudioTestSupport::readSoundFile(source));
    EXPECT_EQ(info.frames, frames);
    EXPECT_EQ(session->getFilePath(), target);
    EXPECT_EQ(readAll(source), sourceBytes);
    // Nothing is left beside the target.
    EXPECT_EQ(QDir(dir.path()).entryList({QStringLiteral("out.wav*")}, QDir::Files),
              QStringList{QStringLiteral("out.wav")});
}

// A save that does not happen (cancelled before it began) or that fails
// halfway (the disk takes no more) answers 0 and wasCanceled, and loses
// nothing: the file that stood at the target is byte for byte as before,
// the session stays on its file.
TEST_F(FileProgressDialogTest, ACancelledOrFailedSaveKeepsEveryFileAsItWas)
{
    const QString target = dir.filePath(QStringLiteral("out.wav"));
    const QByteArray older = QByteArray("an older file ").repeated(100);
    const struct { const char* name; bool cancelFirst; bool diskFull; } cases[] = {
        {"Cancel before the save began", true, false},
        {"disk full halfway", false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(writeAll(target, older));
        int kind = FileProgressDialog::SaveSession;
        FileProgressDialog dialog(session, target, &kind, nullptr, true);
        auto* cancel = dialog.findChild<QPushButton*>();
        ASSERT_NE(cancel, nullptr);
        ASSERT_EQ(cancel->text(), QStringLiteral("Cancel"));
        if (c.cancelFirst)
            QTimer::singleShot(0, cancel, [cancel] { QTest::mouseClick(cancel, Qt::LeftButton); });
        int result = -1;
        {
            std::unique_ptr<FileSizeLimit> limit;
            if (c.diskFull)
                limit = std::make_unique<FileSizeLimit>(64 * 1024);
            result = dialog.exec();
        }
        EXPECT_EQ(result, 0);
        EXPECT_TRUE(dialog.wasCanceled());
        EXPECT_EQ(readAll(target), older);
        expectSourceUntouched();
        // Nothing of the save stays beside the file, hidden or not.
        EXPECT_EQ(QDir(dir.path()).entryList({QStringLiteral("*out.wav*")}, QDir::Files | QDir::Hidden),
                  QStringList{QStringLiteral("out.wav")});
        // A failure says why; a cancel needs no reason.
        EXPECT_EQ(dialog.getFailureReason().contains(QString::fromLocal8Bit(std::strerror(EFBIG))), c.diskFull)
            << dialog.getFailureReason().toStdString();
    }
}

TEST_F(FileProgressDialogTest, OpensAFileWithProgressAndStopsWhereCancelled)
{
    const QString other = dir.filePath(QStringLiteral("other.wav"));
    ASSERT_TRUE(AudioTestSupport::writeSoundFile(other, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 44100,
                                                 AudioTestSupport::makeSignal(frames, 1, 3)));
    const QByteArray otherBytes = readAll(other);
    const struct { const char* name; bool cancelHalfway; int result; } cases[] = {
        {"Cancel while the peaks are built", true, 0},
        {"to the end", false, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FileSession* target = engine->getImplementation()->createFileSession(false, nullptr);
        int kind = FileProgressDialog::OpenSession;
        FileProgressDialog dialog(target, other, &kind, nullptr, false);
        auto* bar = dialog.findChild<QProgressBar*>();
        auto* cancel = dialog.findChild<QPushButton*>();
        bool clicked = false;
        QObject::connect(bar, &QProgressBar::valueChanged, [&](int value) {
            if (c.cancelHalfway && value > 0 && !clicked) {
                clicked = true;
                QTest::mouseClick(cancel, Qt::LeftButton);
            }
        });
        EXPECT_EQ(dialog.exec(), c.result);
        EXPECT_EQ(dialog.wasCanceled(), c.result == 0);
        EXPECT_EQ(clicked, c.cancelHalfway);
        EXPECT_EQ(readAll(other), otherBytes);
        if (c.result == 1) {
            EXPECT_EQ(target->getFilePath(), other);
        }
    }
}

TEST(EmptyDocksTest, AreWidgetsOfTheirParent)
{
    // The vowel chart reads the engine's tone-generator record.
    QTemporaryDir dir;
    auto engine = EngineTestSupport::makeEngine(dir.path());
    QWidget parent;
    auto* chart = new IPAChartViewFrame(&parent);
    auto* analysis = new AnalysisViewFrame(&parent);
    EXPECT_EQ(chart->parentWidget(), &parent);
    EXPECT_EQ(analysis->parentWidget(), &parent);
}
