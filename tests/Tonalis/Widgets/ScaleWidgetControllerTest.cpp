/*
 * These tests drive one controller that ties two note combos, two spin boxes and their buttons to
 * a shared frequency axis, and check that a change on either side reaches the other. The fixture
 * gives the axis its range, hands it to the controller and then sets up the controls, so each test
 * starts from a filled state. A test then picks rows, finishes a typed entry or alters the axis
 * directly, and reads back the axis, the controls and the count of commitScaleChange signals. The
 * expected notes come from the same FrequencyConverter singleton, whose list runs from high to
 * low, so a larger row means a lower frequency.
 */
#include "Widgets/ScaleWidgetController.h"
#include "Analysis/FrequencyConversion.h"
#include "Analysis/LinLogConverter.h"
#include "Settings/ColorTable.h"
#include "ViewWidgets/NumericEditButton.h"
#include "ViewWidgets/NumericEditSpinBox.h"
#include <QComboBox>
#include <QFont>
#include <QSignalBlocker>
#include <QSignalSpy>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>

namespace {

// The position must lie inside the list, as the lookup has no bounds check.
double listFrequency(int position)
{
    const FrequencyConverter& notes = FrequencyConverter::instance();
    return notes.noteFrequency(notes.naturalNotesDescending[size_t(position)]);
}

double wholeHz(double hz)
{
    // lrint rounds exact halves to the even number in the default rounding mode; the small nudge
    // sends them up instead, so 2.5 gives 3 rather than 2.
    return double(std::lrint(hz + 1e-11));
}

// Chooses a row in one combo with the other one's signals quiet, so a case
// is one handling of the controller.
void chooseRows(QComboBox& first, int firstRow, QComboBox& second, int secondRow)
{
    {
        // The blocker lives only to the end of the inner scope. The first combo therefore changes
        // silently, and its new row counts only once the second combo's signal arrives.
        const QSignalBlocker blocker(first);
        first.setCurrentIndex(firstRow);
    }
    // A combo emits no index change for the row it already shows, so secondRow must differ from
    // the current one for the controller to react.
    second.setCurrentIndex(secondRow);
}

// Member order matters, since destruction runs backwards: the controller goes before the axis and
// widgets it points to, and the child widgets go before their parent, which would otherwise try to
// delete members it doesn't own.
class ScaleWidgetControllerTest : public testing::Test
{
protected:
    void SetUp() override
    {
        axis.setRange(100.0, 2000.0, false);
        controller.setConverter(&axis);
        controller.setupControls();
    }

    QWidget parent;
    QComboBox noteMin{&parent};
    QComboBox noteMax{&parent};
    NumericEditSpinBox minSpin{&parent};
    NumericEditButton minButton{&parent};
    NumericEditSpinBox maxSpin{&parent};
    NumericEditButton maxButton{&parent};
    LinLogConverter axis;
    ScaleWidgetController controller{nullptr, &noteMin, &noteMax, &minSpin, &minButton, &maxSpin, &maxButton};
};

TEST_F(ScaleWidgetControllerTest, SetupGivesRangesUnitsNotesAndValues)
{
    for (NumericEditSpinBox* box : {&minSpin, &maxSpin}) {
        EXPECT_EQ(box->minimum(), 1.0);
        EXPECT_EQ(box->maximum(), 100000.0);
        EXPECT_EQ(box->decimals(), 0);
        EXPECT_EQ(box->suffix(), " Hz");
        EXPECT_EQ(box->buttonSymbols(), QAbstractSpinBox::NoButtons);
    }
    EXPECT_TRUE(minButton.isLogarithmic());
    EXPECT_TRUE(maxButton.isLogarithmic());
    EXPECT_EQ(minSpin.value(), 100.0);
    EXPECT_EQ(maxSpin.value(), 2000.0);
    const FrequencyConverter& notes = FrequencyConverter::instance();
    ASSERT_EQ(noteMin.count(), int(notes.naturalNotesDescending.size()));
    // Highest first.
    EXPECT_EQ(noteMin.itemText(0), notes.getNoteName(notes.naturalNotesDescending.front()));
    EXPECT_EQ(noteMin.currentIndex(), axis.lowerNoteListIndex());
    EXPECT_EQ(noteMax.currentIndex(), axis.upperNoteListIndex());
}

TEST_F(ScaleWidgetControllerTest, NoteCombosShowOctaveBandsWithBoldCs)
{
    // High: pure red, low: pure blue (red in the low byte).
    ColorTable::ColorTableInstance saved = ColorTable::getInstance();
    // The colour table is shared by the whole process. The saved copy is put back right after the
    // combo is filled and before the first assertion, so a failing ASSERT can't leave these
    // colours behind for other tests.
    ColorTable::getInstance().setColor(ColorTable::NoteComboHigh, 0x0000FFu);
    ColorTable::getInstance().setColor(ColorTable::NoteComboLow, 0xFF0000u);
    QComboBox combo;
    ScaleWidgetController::fillNoteCombo(&combo, 5);
    ColorTable::getInstance() = saved;

    const FrequencyConverter& notes = FrequencyConverter::instance();
    ASSERT_EQ(combo.count(), int(notes.naturalNotesDescending.size()));
    EXPECT_EQ(combo.currentIndex(), 5);
    // Gives -1 for a note that isn't in the list, which the ASSERT_GE below catches before the row
    // is used.
    const auto rowOf = [&](int note) {
        for (int row = 0; row < combo.count(); ++row) {
            if (notes.naturalNotesDescending[size_t(row)] == note)
                return row;
        }
        return -1;
    };
    const auto background = [&](int row) { return combo.itemData(row, Qt::BackgroundRole).value<QColor>(); };
    // A row without a font of its own counts as not bold.
    const auto bold = [&](int row) {
        const QVariant font = combo.itemData(row, Qt::FontRole);
        return font.isValid() && font.value<QFont>().bold();
    };
    struct Case
    {
        int note;
        QColor colour;
        bool bold;
    };
    // Band 0 is C10 alone; band 1 (white) runs from B9 down to C9; band 2
    // takes the gradient at 2/11; the eleventh C (C0) ends band 10, at 10/11.
    const Case cases[] = {
        {120, QColor(255, 0, 0), true},
        {119, QColor(Qt::white), false},
        {108, QColor(Qt::white), true},
        {107, QColor(int(255 - 255 * (2.0f / 11.0f) + 0.5), 0, int(255 * (2.0f / 11.0f) + 0.5)), false},
        {96, QColor(int(255 - 255 * (2.0f / 11.0f) + 0.5), 0, int(255 * (2.0f / 11.0f) + 0.5)), true},
        {0, QColor(int(255 - 255 * (10.0f / 11.0f) + 0.5), 0, int(255 * (10.0f / 11.0f) + 0.5)), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.note);
        const int row = rowOf(c.note);
        ASSERT_GE(row, 0);
        // Adding a half before the cut to int rounds each channel separately: at 2/11 red is 208.6
        // and blue 46.4, giving (209, 0, 46); at 10/11 the result is (23, 0, 232).
        EXPECT_EQ(background(row), c.colour);
        EXPECT_EQ(bold(row), c.bold);
        EXPECT_FALSE(combo.itemData(row, Qt::UserRole).isValid());
    }
}

// Each change, then the axis and the number of commits it gave.
TEST_F(ScaleWidgetControllerTest, ChangesMoveTheAxisInOrderAndCommitOnceEach)
{
    QSignalSpy commits(&controller, &ScaleWidgetController::commitScaleChange);
    const int a3 = FrequencyConverter::instance().naturalNotesListIndex(220.0);
    struct Case
    {
        const char* name;
        std::function<void()> change;
        double min;
        double max;
        bool aligned;
        int commits;
    };
    // The cases share one fixture and run in order, each from the range the last one left: the
    // final case types 7000 against the 5000 set before it, and the ends swap. Equal notes are
    // spread by one row: row 30 twice raises the maximum to row 29, but row 0 has nothing above
    // it, so there the minimum drops to row 1.
    const Case cases[] = {
        {"the same note in both", [&] { chooseRows(noteMin, 30, noteMax, 30); }, wholeHz(listFrequency(30)),
         wholeHz(listFrequency(29)), true, 1},
        {"the highest note in both", [&] { chooseRows(noteMax, 0, noteMin, 0); }, wholeHz(listFrequency(1)),
         wholeHz(listFrequency(0)), true, 1},
        {"\"from\" above \"to\"", [&] { chooseRows(noteMax, a3 + 4, noteMin, a3); },
         wholeHz(listFrequency(a3 + 4)), wholeHz(listFrequency(a3)), true, 1},
        {"typed 100 to 5000 Hz",
         [&] {
             minSpin.setValue(100.0);
             emit minSpin.editingFinished();
             maxSpin.setValue(5000.0);
             emit maxSpin.editingFinished();
         },
         100.0, 5000.0, false, 2},
        {"a minimum typed above the maximum", [&] { minSpin.setValue(7000.0); emit minSpin.editingFinished(); },
         5000.0, 7000.0, false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Dropping the earlier signals makes the count belong to this case alone; the typed range
        // expects two, one for each editingFinished.
        commits.clear();
        c.change();
        EXPECT_EQ(commits.count(), c.commits);
        EXPECT_DOUBLE_EQ(axis.requiredMin, c.min);
        EXPECT_DOUBLE_EQ(axis.requiredMax, c.max);
        EXPECT_EQ(axis.adjustPianoKeys, c.aligned);
        // Aligned ends lie on piano-key edges, below and above the notes.
        if (c.aligned) {
            EXPECT_LT(axis.minFrequency, c.min);
        } else {
            EXPECT_DOUBLE_EQ(axis.minFrequency, c.min);
        }
        // The controls show the range the axis holds.
        EXPECT_EQ(minSpin.value(), wholeHz(axis.requiredMin));
        EXPECT_EQ(maxSpin.value(), wholeHz(axis.requiredMax));
        // A negative row from the axis is expected to show as row 0, the highest note.
        EXPECT_EQ(noteMin.currentIndex(), std::max(axis.lowerNoteListIndex(), 0));
        EXPECT_EQ(noteMax.currentIndex(), std::max(axis.upperNoteListIndex(), 0));
    }
}

TEST_F(ScaleWidgetControllerTest, AReloadShowsTheAxisWithoutCommittingOrFeedingBack)
{
    QSignalSpy commits(&controller, &ScaleWidgetController::commitScaleChange);
    QSignalSpy spinChanges(&minSpin, qOverload<double>(&QDoubleSpinBox::valueChanged));
    QSignalSpy comboChanges(&noteMin, qOverload<int>(&QComboBox::currentIndexChanged));
    // As the tool bar's controller over the engine's own axis: an aligned
    // range set elsewhere is shown and stays aligned.
    axis.setRange(440.4, 880.0, true);
    // Kept from before the reload, to prove that showing 440.4 as 440 doesn't move the aligned
    // lower edge.
    const double alignedMin = axis.minFrequency;
    controller.onChangeScaleText(false, false);
    EXPECT_EQ(minSpin.value(), 440.0);
    EXPECT_EQ(maxSpin.value(), 880.0);
    EXPECT_EQ(noteMin.currentIndex(), FrequencyConverter::instance().naturalNotesListIndex(440.4));
    EXPECT_TRUE(axis.adjustPianoKeys);
    EXPECT_DOUBLE_EQ(axis.minFrequency, alignedMin);
    // Silent controls matter here: a change signal could carry the rounded 440 back into the axis
    // as if it had been typed.
    EXPECT_EQ(spinChanges.count(), 0);
    EXPECT_EQ(comboChanges.count(), 0);
    EXPECT_EQ(commits.count(), 0);

    // With the defaults the boxes' values are taken (unaligned) and committed.
    controller.onChangeScaleText();
    // The box holds only whole hertz, so taking its value replaces the axis's 440.4 with 440.
    EXPECT_DOUBLE_EQ(axis.requiredMin, 440.0);
    EXPECT_FALSE(axis.adjustPianoKeys);
    EXPECT_EQ(commits.count(), 1);
}

} // namespace
