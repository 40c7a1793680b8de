/*
 * Drives the insert-silence dialog against a real engine with a WAV file open and compares three
 * things: the text in the duration edit, the length in seconds kept in the engine's options, and
 * the frames added to the session. The fixture builds the engine in a temporary folder. A test
 * opens a file, sets the stored length and then constructs the dialog, in that order, because the
 * edit already shows the stored length right after construction. Buttons are pressed with
 * simulated mouse clicks once the dialog is exposed.
 */
#include "Dialogs/InsertSilenceDialog.h"
#include "Sessions/FileSessionImplementation.h"
#include "Support/EngineTestSupport.h"
#include "TestSupport.h"
#include <QDateTimeEdit>
#include <QDialogButtonBox>
#include <QDir>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <ctime>
#include <gtest/gtest.h>
#include <optional>
#include <memory>

namespace {

// A real engine with one open file: frames frames at rate Hz.
class InsertSilenceDialogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, so the tests use the folder
        // and the engine without checking them again.
        ASSERT_TRUE(dir.isValid());
        engine = EngineTestSupport::makeEngine(dir.path());
    }

    // Writes a one-channel 16-bit file, opens it in a new session and makes that session the
    // active one. The checks here are EXPECTs because ASSERT macros need a function returning
    // void. After a failed write or open the session is therefore still returned and the test goes
    // on, already marked as failed.
    FileSession* openFile(int32_t frames, int rate = 44100)
    {
        const QString path = dir.filePath(QStringLiteral("in.wav"));
        EXPECT_TRUE(AudioTestSupport::writeSoundFile(path, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, rate,
                                                     AudioTestSupport::makeSignal(frames, 1, 3)));
        AppEngineImplementation& implementation = *engine->getImplementation();
        FileSession* session = implementation.createFileSession(false, nullptr);
        EXPECT_TRUE(session->openFile(path, nullptr));
        implementation.setActiveFileSession(session, false);
        return session;
    }

    static int32_t framesOf(const FileSession& session) { return session.getImplementation()->getNumFrames(); }
    // Returns a reference into the engine's options, so a test can both set the seconds that the
    // next dialog starts with and read back what OK stored.
    double& storedLength() { return engine->getOptions().insertSilenceLength; }

    // Finds the edit by its object name and dereferences the result at once, so renaming the
    // widget in the form breaks every test here.
    static QDateTimeEdit& durationEdit(InsertSilenceDialog& dialog)
    {
        return *dialog.findChild<QDateTimeEdit*>(QStringLiteral("m_durationCtrl"));
    }

    static void click(InsertSilenceDialog& dialog, QDialogButtonBox::StandardButton which)
    {
        QPushButton* button = dialog.findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"))->button(which);
        // Leaves this helper and not the calling test, which then runs on to its own checks
        // without a click having happened.
        ASSERT_NE(button, nullptr);
        QTest::mouseClick(button, Qt::LeftButton);
    }

    static void saveShot(QWidget& widget, const QString& name)
    {
        // Saving an image creates no folders, so the results folder is made first. The result of
        // the save is not checked: a missing picture fails no test.
        QDir().mkpath(QStringLiteral(LUMO_TEST_RESULTS_DIR));
        widget.grab().save(QStringLiteral(LUMO_TEST_RESULTS_DIR "/InsertSilenceDialog-") + name
                           + QStringLiteral(".png"));
    }

    // Declared before the engine, so it is destroyed after it: the folder is removed once the
    // engine that was built on it is gone.
    QTemporaryDir dir;
    std::unique_ptr<AppEngine> engine;
};

// Sets a time zone for the process and gives the old one back.
class TimeZoneScope
{
public:
    explicit TimeZoneScope(const char* zone) : variable(std::in_place, "TZ", QByteArray(zone)) { tzset(); }
    ~TimeZoneScope()
    {
        // The old TZ value has to be back before tzset() reads it. A plain member would be
        // destroyed after this body had run, and tzset() would pick up the temporary zone again;
        // the optional lets the body end the variable's scope early.
        variable.reset();
        tzset();
    }

private:
    std::optional<EnvironmentVariableScope> variable;
};

TEST_F(InsertSilenceDialogTest, OkInsertsTheDurationShownAndRemembersIt)
{
    const struct
    {
        double stored;
        QString shown;
        // An invalid QTime means no typing, while QTime(0, 0) is a valid midnight. The third case
        // depends on the difference: it types zero over a stored 3.0 and expects 0.0 remembered
        // and no frames.
        QTime typed;  // null: left as shown
        double remembered;
        // Seconds times the rate of 44100: 2.5 s gives 110250 frames, 1.25 s gives 55125, and the
        // typed 2.25 s gives 99225.
        int32_t insertedFrames;
    } cases[] = {
        {2.5, QStringLiteral("00h00m02s.500"), QTime(), 2.5, 110250},
        {1.25, QStringLiteral("00h00m01s.250"), QTime(), 1.25, 55125},
        {3.0, QStringLiteral("00h00m03s.000"), QTime(0, 0), 0.0, 0},
        {0.5, QStringLiteral("00h00m00s.500"), QTime(0, 0, 2, 250), 2.25, 99225},
    };
    FileSession* session = openFile(44100);
    for (const auto& c : cases) {
        storedLength() = c.stored;
        // One session serves all cases and keeps the silence of the earlier ones, so each
        // insertion is measured as a difference.
        const int32_t before = framesOf(*session);
        InsertSilenceDialog dialog(session, nullptr);
        QDateTimeEdit& edit = durationEdit(dialog);
        EXPECT_EQ(edit.text(), c.shown) << c.stored;
        if (c.typed.isValid())
            edit.setTime(c.typed);
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        if (c.stored == 1.25)
            saveShot(dialog, QStringLiteral("1.25s"));
        click(dialog, QDialogButtonBox::Ok);
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        EXPECT_DOUBLE_EQ(storedLength(), c.remembered) << c.stored;
        EXPECT_EQ(framesOf(*session) - before, c.insertedFrames) << c.stored;
    }
}

TEST_F(InsertSilenceDialogTest, CancelChangesNothing)
{
    FileSession* session = openFile(44100);
    storedLength() = 2.5;
    InsertSilenceDialog dialog(session, nullptr);
    // Seven seconds differ from the stored 2.5, so a Cancel that kept or inserted the typed length
    // would show in the checks below.
    durationEdit(dialog).setTime(QTime(0, 0, 7));
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    click(dialog, QDialogButtonBox::Cancel);
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_DOUBLE_EQ(storedLength(), 2.5);
    EXPECT_EQ(framesOf(*session), 44100);
}

TEST_F(InsertSilenceDialogTest, TheEditHoldsZeroToOneMillisecondShortOfADay)
{
    const struct
    {
        // 90000 s are 25 hours, which would read 01h00m00s.000 if they wrapped into the next day.
        // 1.0019 s are 1001.9 ms, shown as 1.001; rounding would give 1.002.
        double stored;
        QString shown;
    } cases[] = {
        {86399.999, QStringLiteral("23h59m59s.999")},
        // A hand-edited settings file: the nearest length the edit can show,
        // not the same time of another day.
        {90000.0, QStringLiteral("23h59m59s.999")},
        {-4.0, QStringLiteral("00h00m00s.000")},
        // Milliseconds are cut, not rounded.
        {1.0019, QStringLiteral("00h00m01s.001")},
    };
    {
        // Without a session (which holds the options) the edit starts at
        // zero, and OK does nothing.
        storedLength() = 2.5;
        InsertSilenceDialog dialog(nullptr, nullptr);
        EXPECT_EQ(durationEdit(dialog).text(), QStringLiteral("00h00m00s.000"));
        dialog.OnOK();
        EXPECT_DOUBLE_EQ(storedLength(), 2.5);
    }
    // A hundred frames are enough, as this test inserts nothing.
    FileSession* session = openFile(100);
    for (const auto& c : cases) {
        storedLength() = c.stored;
        InsertSilenceDialog dialog(session, nullptr);
        QDateTimeEdit& edit = durationEdit(dialog);
        EXPECT_EQ(edit.text(), c.shown) << c.stored;
        // Stepping past the end of the day stops at its last millisecond.
        edit.setTime(QTime(23, 59, 59, 999));
        edit.setSelectedSection(QDateTimeEdit::HourSection);
        // An hour more than 23:59:59.999 would wrap to 00h59m59s.999 if the edit let the day run
        // over.
        edit.stepBy(1);
        EXPECT_EQ(edit.text(), QStringLiteral("23h59m59s.999"));
    }
}

TEST_F(InsertSilenceDialogTest, ThreeHoursAreThreeHoursOnTheDayTheClocksGoForward)
{
    // Declared first so that it is destroyed last: both dialogs live and die while the zone is
    // still set.
    const TimeZoneScope berlin("Europe/Berlin");
    const QDate changeDay(2025, 3, 30);
    // The day really is an hour short in local time here (02:00 is 03:00).
    ASSERT_EQ(QDateTime(changeDay, QTime(0, 0)).msecsTo(QDateTime(changeDay, QTime(3, 0))), 2 * 3600 * 1000);

    // A low rate keeps three hours of silence small.
    constexpr int rate = 1000;
    FileSession* session = openFile(rate, rate);
    storedLength() = 0.0;
    // The third argument gives the dialog the change day as its date, so the test does not depend
    // on the day it runs.
    InsertSilenceDialog dialog(session, nullptr, changeDay);
    durationEdit(dialog).setTime(QTime(3, 0));
    EXPECT_EQ(durationEdit(dialog).text(), QStringLiteral("03h00m00s.000"));
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    click(dialog, QDialogButtonBox::Ok);
    EXPECT_DOUBLE_EQ(storedLength(), 3 * 3600.0);
    // 1000 frames from the file plus 10800 s at 1000 Hz make 10801000. Counting elapsed local time
    // on this day would insert two hours and give 7201000.
    EXPECT_EQ(framesOf(*session), rate + 3 * 3600 * rate);

    // And a stored three hours shows as three hours on that day.
    InsertSilenceDialog again(session, nullptr, changeDay);
    EXPECT_EQ(durationEdit(again).text(), QStringLiteral("03h00m00s.000"));
}

} // namespace
