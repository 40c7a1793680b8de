#include "Audio/FileManager.h"
#include "Shell/StringTableQt.h"
#include "OptionPages/AnalysisViewFrame.h"
#include "Support/EngineTestSupport.h"
#include "Support/TestScreenshots.h"
#include "ToolDialogs/FileProgressDialog.h"
#include "ToolDialogs/IPAChartViewFrame.h"
#include <QDir>
#include <QFile>
#include <QFontMetrics>
#include <QLabel>
#include <QPointer>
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
    StringTableQt strings;
    QTemporaryDir dir;
    std::unique_ptr<AppEngine> engine;
    FileSession* session = nullptr;
    QString source;
    QByteArray sourceBytes;
};

// A clock that moves on by stepMs at every reading: every report of a long
// operation then passes the throttle once the first second is over.
std::function<qint64()> steppingProgressClock(qint64 stepMs)
{
    return [now = qint64(0), stepMs]() mutable { return now += stepMs; };
}

} // namespace

TEST_F(FileProgressDialogTest, SavesTheSessionWithProgressAndAnswersOne)
{
    const QString target = dir.filePath(QStringLiteral("out.wav"));
    // Saving over another file replaces it.
    ASSERT_TRUE(writeAll(target, "an older file"));
    FileProgressDialog dialog(session, target, FileProgressDialog::SaveMode, nullptr, true);
    dialog.getWorker()->setClockForTesting(steppingProgressClock(300));
    auto* bar = dialog.findChild<QProgressBar*>();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Larkspire Video Pro"));
    EXPECT_EQ(dialog.getLabelText(), QStringLiteral("Saving file <b>out.wav</b><br/>"));
    EXPECT_EQ(dialog.windowOpacity(), 0.0);
    int highest = 0;
    bool shot = false;
    QString shownLabel;
    QObject::connect(bar, &QProgressBar::valueChanged, [&](int value) {
        highest = std::max(highest, value);
        if (value >= 50 && !shot) {
            shot = true;
            shownLabel = dialog.getLabelText();
            saveTestScreenshot(dialog, QStringLiteral("FileProgressDialog-saving"));
        }
    });
    EXPECT_EQ(dialog.exec(), QDialog::Accepted);
    EXPECT_FALSE(dialog.wasCanceled());
    EXPECT_TRUE(shot);
    EXPECT_GE(highest, 99);
    EXPECT_EQ(dialog.windowOpacity(), 1.0);
    EXPECT_TRUE(shownLabel.startsWith(QStringLiteral("Saving file <b>out.wav</b><br/>Writing file contents to disk (")))
        << shownLabel.toStdString();
    EXPECT_TRUE(shownLabel.endsWith(QStringLiteral(" seconds left)"))) << shownLabel.toStdString();

    SF_INFO info{};
    EXPECT_EQ(AudioTestSupport::readSoundFile(target, &info), AudioTestSupport::readSoundFile(source));
    EXPECT_EQ(info.frames, frames);
    EXPECT_EQ(session->getFilePath(), target);
    EXPECT_EQ(readAll(source), sourceBytes);
    // Nothing is left beside the target.
    EXPECT_EQ(QDir(dir.path()).entryList({QStringLiteral("out.wav*")}, QDir::Files),
              QStringList{QStringLiteral("out.wav")});
}

// An operation that ends within the first second of its phase is never
// seen: the dialog stays transparent and its label untouched.
TEST_F(FileProgressDialogTest, AnOperationWithinOneSecondNeverShowsTheDialog)
{
    const QString target = dir.filePath(QStringLiteral("quick.wav"));
    FileProgressDialog dialog(session, target, FileProgressDialog::SaveMode, nullptr, false);
    dialog.getWorker()->setClockForTesting([] { return qint64(999); });
    int reports = 0;
    QObject::connect(dialog.getWorker(), &FileProgressWorker::progressChanged, [&] { ++reports; });
    EXPECT_EQ(dialog.exec(), QDialog::Accepted);
    EXPECT_EQ(reports, 0);
    EXPECT_EQ(dialog.windowOpacity(), 0.0);
    EXPECT_EQ(dialog.getLabelText(), QStringLiteral("Saving file <b>quick.wav</b><br/>"));
    EXPECT_EQ(AudioTestSupport::framesOnDisk(target), frames);
}

// A save that does not happen (cancelled before it began) or that fails
// halfway (the disk takes no more) answers Rejected and loses nothing: the
// file that stood at the target is byte for byte as before, the session
// stays on its file. Only the cancel reports wasCanceled; only the failure
// has a reason for the user.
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
        FileProgressDialog dialog(session, target, FileProgressDialog::SaveMode, nullptr, true);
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
        EXPECT_EQ(result, QDialog::Rejected);
        EXPECT_EQ(dialog.wasCanceled(), c.cancelFirst);
        EXPECT_EQ(readAll(target), older);
        expectSourceUntouched();
        // Nothing of the save stays beside the file, hidden or not.
        EXPECT_EQ(QDir(dir.path()).entryList({QStringLiteral("*out.wav*")}, QDir::Files | QDir::Hidden),
                  QStringList{QStringLiteral("out.wav")});
        EXPECT_EQ(dialog.getFailureReason().contains(QString::fromLocal8Bit(std::strerror(EFBIG))), c.diskFull)
            << dialog.getFailureReason().toStdString();
    }
}

// Escape and the window's close stop a save only where it may be
// cancelled; a save without the flag has no Cancel button and no close
// button and runs to its end whatever the user presses.
TEST_F(FileProgressDialogTest, ASaveWithoutTheFlagCannotBeStopped)
{
    // The stopped saves first: a completed one moves the session to its
    // target.
    const struct { const char* name; bool cancellable; bool byEscape; int result; } cases[] = {
        {"Escape, cancellable", true, true, QDialog::Rejected},
        {"close, cancellable", true, false, QDialog::Rejected},
        {"Escape, not cancellable", false, true, QDialog::Accepted},
        {"close, not cancellable", false, false, QDialog::Accepted},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString target = dir.filePath(QLatin1String(c.name).left(5) + QString::number(c.cancellable) +
                                            QStringLiteral(".wav"));
        FileProgressDialog dialog(session, target, FileProgressDialog::SaveMode, nullptr, c.cancellable);
        dialog.getWorker()->setClockForTesting(steppingProgressClock(300));
        auto* cancel = dialog.findChild<QPushButton*>();
        EXPECT_EQ(cancel != nullptr && !cancel->isHidden(), c.cancellable);
        EXPECT_EQ(dialog.windowFlags().testFlag(Qt::WindowCloseButtonHint), c.cancellable);
        EXPECT_FALSE(dialog.windowFlags().testFlag(Qt::WindowContextHelpButtonHint));
        bool pressed = false;
        QObject::connect(dialog.getWorker(), &FileProgressWorker::progressChanged, [&](int percent, int) {
            if (percent < 20 || pressed)
                return;
            pressed = true;
            if (c.byEscape)
                QTest::keyClick(&dialog, Qt::Key_Escape);
            else
                dialog.close();
        });
        EXPECT_EQ(dialog.exec(), c.result);
        EXPECT_TRUE(pressed);
        EXPECT_EQ(dialog.wasCanceled(), c.cancellable);
        if (c.cancellable) {
            expectSourceUntouched();
            EXPECT_FALSE(QFile::exists(target));
        } else {
            EXPECT_EQ(AudioTestSupport::framesOnDisk(target), frames);
        }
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
        FileProgressDialog dialog(target, other, FileProgressDialog::OpenMode, nullptr, false);
        dialog.getWorker()->setClockForTesting(steppingProgressClock(300));
        EXPECT_EQ(dialog.getLabelText(), QStringLiteral("Opening file <b>other.wav</b><br/>"));
        auto* bar = dialog.findChild<QProgressBar*>();
        auto* cancel = dialog.findChild<QPushButton*>();
        ASSERT_NE(cancel, nullptr) << "an open may always be cancelled";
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
        EXPECT_TRUE(dialog.getFailureReason().isEmpty());
        EXPECT_EQ(readAll(other), otherBytes);
        if (c.result == 1) {
            EXPECT_EQ(target->getFilePath(), other);
        }
    }
}

// The worker's throttle and estimate, one phase after another on a clock
// the test sets: nothing in a phase's first second, then at most one report
// every 250 ms; the remaining time is estimated from the time so far.
TEST_F(FileProgressDialogTest, WorkerThrottlesReportsAndEstimatesTheRemainingTime)
{
    FileProgressWorker worker(nullptr, QString(), FileProgressDialog::ExternalMode, nullptr);
    qint64 now = 0;
    worker.setClockForTesting([&now] { return now; });
    std::vector<std::pair<int, int>> reports;
    QStringList texts;
    QObject::connect(&worker, &FileProgressWorker::progressChanged,
                     [&](int percent, int remaining) { reports.emplace_back(percent, remaining); });
    QObject::connect(&worker, &FileProgressWorker::actionTextChanged, [&](const QString& text) { texts << text; });

    worker.beginActionById(548);
    EXPECT_EQ(texts, QStringList{QStringLiteral("Saving file")});
    EXPECT_TRUE(reports.empty()) << "a phase by id keeps the progress shown";

    const struct { qint64 at; double percent; int shownPercent; int remaining; } steps[] = {
        {999, 10, -1, 0},     // the first second stays silent
        {2000, 25, 25, 6},    // 2 s for a quarter: 6 s to go
        {2249, 30, -1, 0},    // within 250 ms of the last report
        {2300, 0, -1, 0},     // nothing to estimate from, but it counts as a report
        {2500, 33, -1, 0},    // ... so this is within 250 ms again
        {2600, 33.5, 34, 5},  // half up; 2600 / 33.5 * 66.5 ms
        {62600, 50, 50, 63},  // rounded to the nearest second
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.at);
        now = step.at;
        reports.clear();
        EXPECT_TRUE(worker.reportProgress(step.percent));
        if (step.shownPercent < 0) {
            EXPECT_TRUE(reports.empty());
        } else {
            EXPECT_EQ(reports, (std::vector<std::pair<int, int>>{{step.shownPercent, step.remaining}}));
        }
    }

    // A new phase with reset shows 0 at once and is silent for its own first
    // second again.
    reports.clear();
    worker.beginAction(QStringLiteral("Building peaks"), true);
    EXPECT_EQ(texts.back(), QStringLiteral("Building peaks"));
    EXPECT_EQ(reports, (std::vector<std::pair<int, int>>{{0, -1}}));
    reports.clear();
    now += 999;
    EXPECT_TRUE(worker.reportProgress(80));
    EXPECT_TRUE(reports.empty());
    now += 1;
    EXPECT_TRUE(worker.reportProgress(80));
    EXPECT_EQ(reports, (std::vector<std::pair<int, int>>{{80, 0}}));

    // A cancel is answered at once, throttled or not, and a later phase does
    // not take it back: the operation must not go on with its next step.
    EXPECT_FALSE(worker.isCancelled());
    worker.onCancel();
    EXPECT_FALSE(worker.reportProgress(81));
    worker.beginAction(QStringLiteral("Next"), true);
    worker.beginActionById(60);
    EXPECT_TRUE(worker.isCancelled());
    now += 5000;
    EXPECT_FALSE(worker.reportProgress(10));
}

// What the dialog writes for a report: the phase, the time left in minutes
// from a minute on, else in seconds; no time when it is not known.
TEST_F(FileProgressDialogTest, StatusLineShowsThePhaseAndTheTimeLeft)
{
    QWidget parent;
    auto* dialog = new FileProgressDialog(nullptr, QStringLiteral("/takes/voice.wav"),
                                          FileProgressDialog::ExternalMode, &parent, true);
    const QString base = QStringLiteral(" <b>voice.wav</b><br/>");
    EXPECT_EQ(dialog->getLabelText(), base);
    EXPECT_TRUE(dialog->testAttribute(Qt::WA_DeleteOnClose));
    EXPECT_FALSE(dialog->windowFlags().testFlag(Qt::WindowCloseButtonHint));
    dialog->setActionText(QStringLiteral("Rendering"));
    EXPECT_EQ(dialog->getLabelText(), base) << "the phase shows with the next report";

    const struct { int percent; int remaining; const char* status; } cases[] = {
        {10, 125, "Rendering (2:05 minutes left)"},
        {20, 60, "Rendering (1:00 minutes left)"},
        {30, 90, "Rendering (1:30 minutes left)"},
        {40, 59, "Rendering (59 seconds left)"},
        {50, 7, "Rendering (7 seconds left)"},
        {60, 0, "Rendering (0 seconds left)"},
        {0, -1, "Rendering"},
    };
    auto* bar = dialog->findChild<QProgressBar*>();
    ASSERT_NE(bar, nullptr);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status);
        dialog->updateProgressStatus(c.percent, c.remaining);
        EXPECT_EQ(dialog->getLabelText(), base + QLatin1String(c.status));
        EXPECT_EQ(bar->value(), c.percent);
        EXPECT_EQ(dialog->windowOpacity(), 1.0);
    }
    dialog->updateProgressStatus(34, 125);
    dialog->show();
    saveTestScreenshot(*dialog, QStringLiteral("FileProgressDialog-status"));

    // Driven from outside, the dialog goes when the operation ends.
    QPointer<FileProgressDialog> guard(dialog);
    dialog->getListener()->completed(true);
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_FALSE(dialog->isVisible());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(guard.isNull());
}

// A long file name or a long phase widens the dialog so that the text and
// 50 pixels more fit; short texts leave its width alone.
TEST_F(FileProgressDialogTest, LongTextsWidenTheDialog)
{
    const QString longName = QString(160, QLatin1Char('n')) + QStringLiteral(".wav");
    const QString longPhase = QStringLiteral("Converting ") + QString(120, QLatin1Char('p'));
    const struct { const char* name; QString file; QString phase; bool wider; } cases[] = {
        {"short name and phase", QStringLiteral("a.wav"), QStringLiteral("Saving"), false},
        {"long name", longName, QStringLiteral("Saving"), true},
        {"long phase", QStringLiteral("a.wav"), longPhase, true},
    };
    const int plainWidth = FileProgressDialog(nullptr, QStringLiteral("a.wav"), 2, nullptr, true).width();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FileProgressDialog dialog(nullptr, dir.filePath(c.file), 2, nullptr, true);
        dialog.setActionText(c.phase);
        dialog.updateProgressStatus(5, 7);
        auto* label = dialog.findChild<QLabel*>();
        ASSERT_NE(label, nullptr);
        const QFontMetrics metrics(label->font());
        const QString base = QStringLiteral(" <b>%1</b><br/>").arg(c.file);
        const QString status = c.phase + QStringLiteral(" (7 seconds left)");
        EXPECT_GE(dialog.width(), metrics.horizontalAdvance(base) + 50);
        EXPECT_GE(dialog.width(), metrics.horizontalAdvance(status) + 50);
        EXPECT_EQ(dialog.width() > plainWidth, c.wider);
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
