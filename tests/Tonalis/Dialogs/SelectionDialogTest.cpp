// The set-selection dialog on a real engine's active session: edits apply at
// once, Cancel gives back the selection it found to the frame, OK keeps the
// fields' selection and moves the cursor.
#include "Analysis/WaveViewModelInput.h"
#include "Dialogs/SelectionDialog.h"
#include "Engine/AppEngine.h"
#include "Sessions/FileSession.h"
#include "Tonalis/DocumentView/VantorViewTestSupport.h"
#include "Util/FrameRange.h"
#include <QCoreApplication>
#include <QDateTimeEdit>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QDir>
#include <algorithm>
#include <gtest/gtest.h>
#include <vector>

namespace {

using ::VantorViewTest::Scene;

// The expected frames are seconds times this rate, so 0.5 s is frame 22050. It divides by 4
// without remainder, which lets quarter-second edits be compared exactly.
constexpr int selectionRate = 44100;

class SelectionDialogTest : public testing::Test
{
protected:
    // The session has to exist and be the active one before the tone is opened in it. A failed
    // assertion here skips the test body, but TearDown still runs and closes the session.
    void SetUp() override
    {
        session = scene.engine->createFileSession(false, nullptr);
        scene.engine->setActiveFileSession(session);
        ASSERT_TRUE(scene.openTone(session, 2.0));
    }
    // Dialogs are locals of the test bodies, so they are gone before the session they were built
    // on is closed here.
    void TearDown() override { scene.engine->closeFileSession(session); }

    WaveViewModelInput& wave() { return *session->getWaveViewModelInput(); }
    FrameRange selection() { return wave().getSelection(); }
    void select(int32_t start, int32_t end) { scene.engine->setSelection(FrameRange(start, end), 0, 0, true); }
    // Sets the field as an edit would, rounded to the nearest millisecond: 0.25 becomes 250. The
    // added 0.5 rounds correctly only for times that are not negative, and the time must stay
    // below 24 hours, where QTime wraps.
    static void setSeconds(QDateTimeEdit* field, double seconds)
    {
        field->setTime(QTime(0, 0).addMSecs(static_cast<int>(seconds * 1000.0 + 0.5)));
    }
    // The inverse of setSeconds: milliseconds since midnight, as seconds.
    static double seconds(QDateTimeEdit* field) { return QTime(0, 0).msecsTo(field->time()) / 1000.0; }

    Scene scene;
    FileSession* session = nullptr;
};

TEST_F(SelectionDialogTest, CancelAfterSeveralEditsRestoresTheFramesExactly)
{
    // Not on a millisecond: the fields cannot hold these frames.
    select(12345, 23456);
    // Makes sure the engine stored these exact frames, since the last check of this test compares
    // against them.
    ASSERT_EQ(selection(), FrameRange(12345, 23456));
    SetSelectionDialog dialog(session, nullptr);
    // Frame 12345 lies at about 0.27993 s, which a millisecond field can only show rounded or cut,
    // hence the tolerance of 1 ms.
    EXPECT_NEAR(seconds(dialog.startField()), 12345.0 / selectionRate, 0.001);
    EXPECT_NEAR(seconds(dialog.lengthField()), 11111.0 / selectionRate, 0.001);

    setSeconds(dialog.startField(), 0.5);
    // Only the start is compared. The end field still shows frame 23456, about 0.53188 s, in
    // milliseconds, and that need not lead back to the same frame.
    EXPECT_EQ(selection().start, selectionRate / 2) << "applied while typing";
    setSeconds(dialog.endField(), 1.5);
    EXPECT_EQ(selection(), FrameRange(selectionRate / 2, selectionRate + selectionRate / 2));
    EXPECT_DOUBLE_EQ(seconds(dialog.lengthField()), 1.0);
    // A new length moves the end and leaves the start alone: 0.5 s + 0.25 s gives an end of 0.75
    // s, frame 33075.
    setSeconds(dialog.lengthField(), 0.25);
    EXPECT_DOUBLE_EQ(seconds(dialog.endField()), 0.75);
    EXPECT_EQ(selection(), FrameRange(selectionRate / 2, selectionRate * 3 / 4));

    dialog.show();
    QDir().mkpath(QStringLiteral(LUMO_TEST_RESULTS_DIR));
    dialog.grab().save(QStringLiteral(LUMO_TEST_RESULTS_DIR "/SelectionDialog.png"));
    // The fields could not supply the old selection: 0.280 s would come back as frame 12348, not
    // 12345. This passes only if the original frames were kept apart from the fields.
    dialog.reject();
    EXPECT_EQ(selection(), FrameRange(12345, 23456));
}

TEST_F(SelectionDialogTest, OkKeepsTheSelectionAndPutsTheCursorAtItsStart)
{
    select(100, 200);
    SetSelectionDialog dialog(session, nullptr);
    // The end goes first so that the start never passes it. Frame 200 is under 5 ms, so a start of
    // 0.25 s set first would lie beyond the end.
    setSeconds(dialog.endField(), 1.0);
    setSeconds(dialog.startField(), 0.25);
    dialog.accept();
    EXPECT_EQ(selection(), FrameRange(selectionRate / 4, selectionRate));
    EXPECT_EQ(wave().getCursorFrame(), selectionRate / 4);
}

TEST_F(SelectionDialogTest, WithoutASelectionTheStartIsTheCursor)
{
    // With no selection left, the cursor at frame 22050 is what should give the dialog its start
    // time.
    scene.engine->clearSelection(true);
    scene.engine->setTimeCursor(selectionRate / 2, false, true);
    ASSERT_EQ(wave().getCursorFrame(), selectionRate / 2);
    SetSelectionDialog dialog(session, nullptr);
    EXPECT_DOUBLE_EQ(seconds(dialog.startField()), 0.5);
    // Only the end is edited, so the start of the resulting selection must come from the cursor;
    // 1.25 s is frame 55125.
    setSeconds(dialog.endField(), 1.25);
    EXPECT_EQ(selection(), FrameRange(selectionRate / 2, selectionRate + selectionRate / 4));
    dialog.accept();
}

TEST_F(SelectionDialogTest, WithoutASelectionItOpensOnTheEmptySelectionAtTheCursorAndOkSelectsNothing)
{
    scene.engine->clearSelection(true);
    scene.engine->setTimeCursor(selectionRate * 3 / 2, false, true);
    // Keeps the empty selection as the engine reports it, so the later comparisons assume nothing
    // about its frame numbers except that start is not below end.
    const FrameRange none = selection();
    ASSERT_FALSE(none.start < none.end);
    SetSelectionDialog dialog(session, nullptr);
    // Start, then end: never an end before the start.
    EXPECT_DOUBLE_EQ(seconds(dialog.startField()), 1.5);
    EXPECT_DOUBLE_EQ(seconds(dialog.endField()), 1.5);
    EXPECT_DOUBLE_EQ(seconds(dialog.lengthField()), 0.0);
    dialog.show();
    QDir().mkpath(QStringLiteral(LUMO_TEST_RESULTS_DIR));
    dialog.grab().save(QStringLiteral(LUMO_TEST_RESULTS_DIR "/SelectionDialog-noSelection.png"));
    dialog.accept();
    EXPECT_EQ(selection(), none) << "OK untouched selects nothing";
    EXPECT_EQ(wave().getCursorFrame(), selectionRate * 3 / 2);

    // Nor does Cancel after an edit, or an end typed back onto the start.
    SetSelectionDialog again(session, nullptr);
    setSeconds(again.endField(), 1.75);
    EXPECT_EQ(selection(), FrameRange(selectionRate * 3 / 2, selectionRate * 7 / 4));
    // An end equal to the start must bring back the very selection found at opening, not just some
    // other empty range.
    setSeconds(again.endField(), 1.5);
    EXPECT_EQ(selection(), none);
    // Makes a real selection again, so that the Cancel that follows has something to undo.
    setSeconds(again.endField(), 1.75);
    again.reject();
    EXPECT_EQ(selection(), none);
}

TEST_F(SelectionDialogTest, FieldsRunStartEndLengthDownTheDialogAndInTabOrder)
{
    select(selectionRate / 4, selectionRate);
    SetSelectionDialog dialog(session, nullptr);
    dialog.show();
    // The rows are compared by y() below, so pending events run first to let the layout place the
    // widgets.
    QCoreApplication::processEvents();
    const std::vector<QWidget*> fields{dialog.startField(), dialog.endField(), dialog.lengthField()};
    const char* labels[] = {"Start:", "End:", "Length:"};
    auto* grid = dialog.findChild<QGridLayout*>(QStringLiteral("gridLayout"));
    ASSERT_NE(grid, nullptr);
    for (int row = 0; row < 3; ++row) {
        SCOPED_TRACE(row);
        auto* label = qobject_cast<QLabel*>(grid->itemAtPosition(row, 0)->widget());
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->text(), QString::fromLatin1(labels[row]));
        EXPECT_EQ(grid->itemAtPosition(row, 1)->widget(), fields[size_t(row)]);
        if (row > 0)
            EXPECT_GT(fields[size_t(row)]->y(), fields[size_t(row) - 1]->y());
    }
    // Tab goes start, end, length, then the buttons.
    auto* buttons = dialog.findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
    ASSERT_NE(buttons, nullptr);
    std::vector<QWidget*> order;
    QWidget* widget = dialog.startField();
    // The focus chain is a ring that can also hold other widgets, so the walk records just the
    // three fields and OK, each at its first visit. The limit of 50 steps ends it if one of them
    // is never reached.
    for (int steps = 0; steps < 50 && order.size() < 4; ++steps, widget = widget->nextInFocusChain()) {
        const bool field = std::find(fields.begin(), fields.end(), widget) != fields.end();
        const bool ok = widget == buttons->button(QDialogButtonBox::Ok);
        if ((field || ok) && std::find(order.begin(), order.end(), widget) == order.end())
            order.push_back(widget);
    }
    EXPECT_EQ(order, (std::vector<QWidget*>{fields[0], fields[1], fields[2], buttons->button(QDialogButtonBox::Ok)}));
    dialog.grab().save(QStringLiteral(LUMO_TEST_RESULTS_DIR "/SelectionDialog-order.png"));
    dialog.reject();
}

TEST_F(SelectionDialogTest, AStartAfterTheEndShowsAPositiveLength)
{
    select(selectionRate / 4, selectionRate / 2);
    SetSelectionDialog dialog(session, nullptr);
    // The start passes the end at 0.5 s, so the length shown is the distance between them, 1.0 -
    // 0.5 = 0.5 s, and neither field is moved to restore the order.
    setSeconds(dialog.startField(), 1.0);
    EXPECT_DOUBLE_EQ(seconds(dialog.lengthField()), 0.5);
    EXPECT_DOUBLE_EQ(seconds(dialog.endField()), 0.5) << "the end stays as typed";
    dialog.reject();
    EXPECT_EQ(selection(), FrameRange(selectionRate / 4, selectionRate / 2));
}

TEST_F(SelectionDialogTest, TheStartFieldOpensOnItsLargestNonZeroSectionButHours)
{
    struct Case
    {
        double start;
        QDateTimeEdit::Section section;
    };
    // 3605 s is 1:00:05 and opens on the seconds although its hour is not zero; 3720 s is 1:02:00
    // and opens on the hours. A start of zero falls back to the seconds.
    const Case cases[] = {{1.0, QDateTimeEdit::SecondSection},
                          {0.0, QDateTimeEdit::SecondSection},
                          {120.0, QDateTimeEdit::MinuteSection},
                          {3605.0, QDateTimeEdit::SecondSection},
                          {3720.0, QDateTimeEdit::HourSection}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.start);
        // The model's own range: the times lie beyond the tone.
        const auto frame = static_cast<int32_t>(c.start * selectionRate);
        wave().setSelection(FrameRange(frame, frame + selectionRate), 0, 0);
        // If the model limits the range to the two-second tone, the later starts cannot be set up.
        // The skip leaves the whole test, so the remaining cases do not run either.
        if (wave().getSelection().start != frame)
            GTEST_SKIP() << "the model keeps the selection within the file";
        SetSelectionDialog dialog(session, nullptr);
        EXPECT_EQ(dialog.startField()->currentSection(), c.section);
        dialog.reject();
    }
}

} // namespace
