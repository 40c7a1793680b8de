// The normalize dialog on a real session: the proposals and the stored
// level, the range label and current maximum, and what accepting keeps.
#include "ToolDialogs/NormalizeDialog.h"
#include "Audio/Command.h"
#include "Engine/AppEngine.h"
#include "Engine/AppEngineImplementation.h"
#include "Options/QuillonOptions.h"
#include "Sessions/FileSession.h"
#include "Support/AudioTestSupport.h"
#include "Support/EngineTestSupport.h"
#include "Util/FrameRange.h"
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <clocale>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace {

// Runs the normalize dialog against a real engine and a sound file written to a temporary
// directory, and checks what it shows and what it keeps. Each fixture test first opens a session,
// then sets the stored level or the selection, and only then builds a dialog, because the dialog
// takes its proposals, range and maximum from that state. Accepting writes the chosen level back
// into the engine's options, where the tests read it and the next dialog picks it up. The last
// test needs no engine and checks only how a text is turned into a number.
constexpr int32_t normalizeTestFrames = 44100;

// One second at 44.1 kHz: quiet (0.25) everywhere, 0.5 at frame 15000 and
// 0.75 at frame 30000, so that a range's maximum shows which range was
// measured.
std::vector<float> normalizeTestSignal()
{
    std::vector<float> samples(normalizeTestFrames, 0.0f);
    for (int32_t i = 0; i < normalizeTestFrames; ++i)
        samples[i] = (i % 2 ? 0.25f : -0.25f);
    // Negative on purpose: a range around this frame shows -6.0 dB only if the maximum is taken
    // from absolute values. The largest positive sample there is 0.25, which would give -12.0 dB.
    samples[15000] = -0.5f;
    samples[30000] = 0.75f;
    return samples;
}

// The engine is declared after the directory, so it is destroyed first, while the directory it was
// given still exists.
class NormalizeDialogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure here makes gtest skip the test body, so no test runs with a null engine.
        ASSERT_TRUE(dir.isValid());
        engine = EngineTestSupport::makeEngine(dir.path());
    }

    // Opens a file of these samples (mono, 44.1 kHz) as the active session.
    FileSession* open(const std::vector<float>& samples)
    {
        const QString path = dir.filePath(QStringLiteral("normalize.wav"));
        // EXPECT and not ASSERT, since gtest's fatal assertions work only in functions returning
        // void. The peaks survive 16-bit storage: 0.75, 0.5 and 0.25 are exact fractions of 32768.
        EXPECT_TRUE(AudioTestSupport::writeSoundFile(path, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 44100, samples));
        FileSession* session = engine->createFileSession(false, nullptr);
        EXPECT_TRUE(session->openFile(path, nullptr));
        // The selection calls on the engine name no session, so the new one has to be the active
        // one before a test selects a range.
        engine->getImplementation()->setActiveFileSession(session, false);
        return session;
    }

    // A reference into the engine's options: assigning to it sets what the next dialog finds, and
    // reading it shows what an accepted dialog left there.
    double& stored() { return engine->getOptions().normalizeToDB; }

    // Keeps the order of the box, so comparing the result checks the sorting as well as the
    // entries.
    static QStringList items(const NormalizeDialog& dialog)
    {
        QStringList texts;
        for (int i = 0; i < dialog.getNewAmplitudeCtrl()->count(); ++i)
            texts << dialog.getNewAmplitudeCtrl()->itemText(i);
        return texts;
    }

    // Chooses the entry of that text and presses Ok.
    static void acceptWith(NormalizeDialog& dialog, const QString& entry)
    {
        QComboBox* box = dialog.getNewAmplitudeCtrl();
        const int index = box->findText(entry);
        // findText gives -1 for a missing entry. This assertion leaves only the helper, and the
        // calling test goes on with its own checks.
        ASSERT_GE(index, 0) << entry.toStdString();
        box->setCurrentIndex(index);
        auto* buttons = dialog.findChild<QDialogButtonBox*>();
        ASSERT_NE(buttons, nullptr);
        // Clicking the real button takes the dialog's own accept path. It runs synchronously, so
        // the result can be read on the next line without exec().
        buttons->button(QDialogButtonBox::Ok)->click();
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
    }

    QTemporaryDir dir;
    std::unique_ptr<AppEngine> engine;
};

// The order is that of the texts, not of the levels. "-10.0 dB" follows "-1.0 dB" because '.'
// sorts before '0', and precedes "-2.0 dB" because '1' sorts before '2'. "0.0 dB" comes last
// because '-' sorts before the digits.
TEST_F(NormalizeDialogTest, TheStoredLevelJoinsTheProposalsInCharacterOrderAndIsChosen)
{
    FileSession* session = open(normalizeTestSignal());
    struct Case
    {
        double stored;
        std::vector<const char*> list;
        const char* chosen;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const std::vector<Case> cases = {
        {-0.5, {"-0.1 dB", "-0.5 dB", "-1.0 dB", "-2.0 dB", "-3.0 dB"}, "-0.5 dB"},
        {-1.5, {"-0.1 dB", "-0.5 dB", "-1.0 dB", "-1.5 dB", "-2.0 dB", "-3.0 dB"}, "-1.5 dB"},
        {-12.0, {"-0.1 dB", "-0.5 dB", "-1.0 dB", "-12.0 dB", "-2.0 dB", "-3.0 dB"}, "-12.0 dB"},
        {-10.0, {"-0.1 dB", "-0.5 dB", "-1.0 dB", "-10.0 dB", "-2.0 dB", "-3.0 dB"}, "-10.0 dB"},
        {-6.0, {"-0.1 dB", "-0.5 dB", "-1.0 dB", "-2.0 dB", "-3.0 dB", "-6.0 dB"}, "-6.0 dB"},
        {0.0, {"-0.1 dB", "-0.5 dB", "-1.0 dB", "-2.0 dB", "-3.0 dB", "0.0 dB"}, "0.0 dB"},
        // Duplicates are merged, also after rounding to one decimal.
        {-2.0, {"-0.1 dB", "-0.5 dB", "-1.0 dB", "-2.0 dB", "-3.0 dB"}, "-2.0 dB"},
        {-2.96, {"-0.1 dB", "-0.5 dB", "-1.0 dB", "-2.0 dB", "-3.0 dB"}, "-3.0 dB"},
        // A stored level that is no number (a damaged settings file) is not
        // proposed: the default is chosen instead.
        {nan, {"-0.1 dB", "-0.5 dB", "-1.0 dB", "-2.0 dB", "-3.0 dB"}, "-0.5 dB"},
        {-inf, {"-0.1 dB", "-0.5 dB", "-1.0 dB", "-2.0 dB", "-3.0 dB"}, "-0.5 dB"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        stored() = c.stored;
        NormalizeDialog dialog(session, nullptr);
        QStringList expected;
        for (const char* text : c.list)
            expected << QString::fromLatin1(text);
        EXPECT_EQ(items(dialog), expected);
        EXPECT_EQ(dialog.getNewAmplitudeCtrl()->currentText(), QString::fromLatin1(c.chosen));
        // With no free typing, the current text can only be one of the listed entries.
        EXPECT_FALSE(dialog.getNewAmplitudeCtrl()->isEditable());
    }
}

TEST_F(NormalizeDialogTest, AcceptingKeepsTheChosenLevelForNextTimeAndCancellingDoesNot)
{
    FileSession* session = open(normalizeTestSignal());
    struct Case
    {
        const char* entry;
        double level;
    };
    const Case cases[] = {{"-2.0 dB", -2.0}, {"-0.1 dB", -0.1}, {"-3.0 dB", -3.0}, {"-0.5 dB", -0.5}};
    // Differs from the first entry, as each later entry differs from the one before it, so a
    // dialog that stored nothing would fail in every round.
    stored() = -1.5;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        NormalizeDialog dialog(session, nullptr);
        acceptWith(dialog, QString::fromLatin1(c.entry));
        EXPECT_DOUBLE_EQ(dialog.getTargetLevelDb(), c.level);
        EXPECT_DOUBLE_EQ(stored(), c.level);
        // The next dialog proposes it.
        NormalizeDialog next(session, nullptr);
        EXPECT_EQ(next.getNewAmplitudeCtrl()->currentText(), QString::fromLatin1(c.entry));
        EXPECT_DOUBLE_EQ(next.getTargetLevelDb(), c.level);
    }

    stored() = -12.0;
    NormalizeDialog cancelled(session, nullptr);
    // Row 0 is "-0.1 dB", so the box no longer shows the stored -12.0 when Cancel is pressed. The
    // target level must stay at -12.0 too: moving the box alone does not change it.
    cancelled.getNewAmplitudeCtrl()->setCurrentIndex(0);
    auto* buttons = cancelled.findChild<QDialogButtonBox*>();
    ASSERT_NE(buttons, nullptr);
    buttons->button(QDialogButtonBox::Cancel)->click();
    EXPECT_EQ(cancelled.result(), QDialog::Rejected);
    EXPECT_DOUBLE_EQ(stored(), -12.0);
    EXPECT_DOUBLE_EQ(cancelled.getTargetLevelDb(), -12.0);
}

TEST_F(NormalizeDialogTest, LevelTextsAndReadingKeepTheDotUnderAGermanLocale)
{
    FileSession* session = open(normalizeTestSignal());
    // Both locales the program could meet: Qt's default locale, and the C
    // library's numeric locale (which printf and strtod follow).
    const QLocale previousDefault;
    // Copied into a string because later setlocale calls may overwrite the buffer the returned
    // pointer refers to.
    const std::string previousNumeric = std::setlocale(LC_NUMERIC, nullptr);
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    // The locale's name is spelled differently between systems. A failed setlocale returns null
    // and changes nothing, so the second spelling is tried only then.
    const bool cGerman = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") || std::setlocale(LC_NUMERIC, "de_DE.utf8");
    // The check that the German locale is really in effect.
    EXPECT_EQ(QLocale().toString(1.5), QStringLiteral("1,5"));
    if (cGerman) {
        char probe[16];
        std::snprintf(probe, sizeof probe, "%.1f", 1.5);
        EXPECT_STREQ(probe, "1,5");
    }

    stored() = -1.5;
    {
        NormalizeDialog dialog(session, nullptr);
        EXPECT_EQ(items(dialog), (QStringList{QStringLiteral("-0.1 dB"), QStringLiteral("-0.5 dB"),
                                              QStringLiteral("-1.0 dB"), QStringLiteral("-1.5 dB"),
                                              QStringLiteral("-2.0 dB"), QStringLiteral("-3.0 dB")}));
        EXPECT_EQ(dialog.getNewAmplitudeCtrl()->currentText(), QStringLiteral("-1.5 dB"));
        EXPECT_EQ(dialog.getCurrentAmplitudeCtrl()->text(), QStringLiteral("-2.5 dB"));
        // Moves the stored value away from -1.5, so the check after accepting proves a write.
        // Reading "-1.5 dB" with a decimal comma would stop at the dot and store -1.0.
        stored() = 0.0;
        acceptWith(dialog, QStringLiteral("-1.5 dB"));
        EXPECT_DOUBLE_EQ(stored(), -1.5);
    }

    // Both locales are process-wide and would leak into later tests. The checks above do not leave
    // the test early, so this is reached even when they fail.
    std::setlocale(LC_NUMERIC, previousNumeric.c_str());
    QLocale::setDefault(previousDefault);
    EXPECT_TRUE(cGerman) << "the German C locale is not installed; only Qt's locale was tried";
}

// The label's times are frames divided by 44100: 11025 gives 0.250, and 15001 gives 0.340. Each
// number is padded to six places, hence the two spaces before it.
TEST_F(NormalizeDialogTest, TheLabelAndCurrentMaximumDescribeTheSelectionOrTheWholeFile)
{
    FileSession* session = open(normalizeTestSignal());
    struct Case
    {
        FrameRange selection; // empty: none
        const char* label;
        const char* maximum;
    };
    const Case cases[] = {
        // 0.75 at frame 30000: 20 log10(0.75) = -2.5 dB.
        {FrameRange(), "Normalizing time range  0.000 to  1.000s.", "-2.5 dB"},
        // 0.5 at frame 15000: -6.0 dB; the 0.75 lies outside.
        {FrameRange(11025, 22050), "Normalizing time range  0.250 to  0.500s.", "-6.0 dB"},
        // Only the quiet samples: 20 log10(0.25) = -12.0 dB; the end frame
        // itself is not part of the range.
        {FrameRange(15001, 30000), "Normalizing time range  0.340 to  0.680s.", "-12.0 dB"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        if (c.selection.start < c.selection.end)
            engine->setSelection(c.selection, 0, 0, true);
        else
            engine->clearSelection(true);
        NormalizeDialog dialog(session, nullptr);
        // With no selection the dialog covers the whole file, from 0 to 44100, with the end frame
        // excluded.
        const FrameRange expected =
            c.selection.start < c.selection.end ? c.selection : FrameRange(0, normalizeTestFrames);
        EXPECT_EQ(dialog.getRangeStart(), expected.start);
        EXPECT_EQ(dialog.getRangeEnd(), expected.end);
        EXPECT_EQ(dialog.getTimeRangeLabel()->text(), QString::fromLatin1(c.label));
        EXPECT_EQ(dialog.getCurrentAmplitudeCtrl()->text(), QString::fromLatin1(c.maximum));
    }
}

TEST_F(NormalizeDialogTest, ASilentRangeShowsMinusInfinityAndAcceptingChangesNothing)
{
    FileSession* session = open(std::vector<float>(normalizeTestFrames, 0.0f));
    stored() = -3.0;
    NormalizeDialog dialog(session, nullptr);
    EXPECT_EQ(dialog.getCurrentAmplitudeCtrl()->text(), QStringLiteral("-inf dB"));
    acceptWith(dialog, QStringLiteral("-1.0 dB"));
    // Counted after accepting, so the comparison covers only the normalizing itself. No gain can
    // raise silence to a level, so no command may be added, yet the chosen -1.0 is still stored.
    const int32_t before = session->getCommandHistory()->getCount();
    session->normalizeSelection(dialog.getTargetLevelDb());
    EXPECT_EQ(session->getCommandHistory()->getCount(), before);
    EXPECT_DOUBLE_EQ(stored(), -1.0);
}

TEST_F(NormalizeDialogTest, TypingIntoTheCurrentMaximumChangesNeitherItNorTheLevel)
{
    FileSession* session = open(normalizeTestSignal());
    stored() = -2.0;
    NormalizeDialog dialog(session, nullptr);
    dialog.show();
    dialog.activateWindow();
    // Keyboard focus takes effect only in an active window, so the typing waits for it.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Normalize"));
    EXPECT_FALSE(dialog.windowFlags() & Qt::WindowContextHelpButtonHint);
    QLineEdit* field = dialog.getCurrentAmplitudeCtrl();
    field->setFocus();
    QTest::keyClick(field, Qt::Key_End);
    // In an editable field this would remove the final "B" and the next line would append "-60".
    // The text must stay whole.
    QTest::keyClick(field, Qt::Key_Backspace);
    QTest::keyClicks(field, QStringLiteral("-60"));
    EXPECT_EQ(field->text(), QStringLiteral("-2.5 dB"));
    dialog.grab().save(QStringLiteral(LUMO_TEST_RESULTS_DIR "/NormalizeDialog.png"));
    acceptWith(dialog, QStringLiteral("-2.0 dB"));
    EXPECT_DOUBLE_EQ(dialog.getTargetLevelDb(), -2.0);
}

TEST(NormalizeDialogTextTest, TheLeadingNumberOfATextIsReadInTheCLocale)
{
    struct Case
    {
        const char* text;
        double value;
    };
    const Case cases[] = {
        {"-2.0 dB", -2.0}, {"-0.1 dB", -0.1}, {"0.0 dB", 0.0}, {"-12.0 dB", -12.0},
        {"3 dB", 3.0},     {"dB", 0.0},       {"", 0.0},       {"-1,5 dB", -1.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_DOUBLE_EQ(NormalizeDialog::leadingNumber(QString::fromLatin1(c.text)), c.value);
    }
}

} // namespace
