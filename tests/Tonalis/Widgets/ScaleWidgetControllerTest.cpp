#include "Widgets/ScaleWidgetController.h"
#include "Analysis/FrequencyConversion.h"
#include "Analysis/LinLogConverter.h"
#include "ViewWidgets/NumericEditButton.h"
#include "ViewWidgets/NumericEditSpinBox.h"
#include <QComboBox>
#include <QSignalSpy>
#include <functional>
#include <gtest/gtest.h>

namespace {

class ScaleWidgetControllerTest : public testing::Test
{
protected:
    void SetUp() override
    {
        axis.setRange(100.0, 2000.0, false);
        controller.setConverter(&axis);
        controller.init();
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

TEST_F(ScaleWidgetControllerTest, InitialisationSetsRangesUnitsNotesAndValues)
{
    for (NumericEditSpinBox* box : {&minSpin, &maxSpin}) {
        EXPECT_EQ(box->minimum(), 1.0);
        EXPECT_EQ(box->maximum(), 100000.0);
        EXPECT_EQ(box->decimals(), 0);
        EXPECT_EQ(box->suffix(), " Hz");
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

TEST_F(ScaleWidgetControllerTest, ChangesMoveTheAxisAndCommitOnceEach)
{
    const FrequencyConverter& notes = FrequencyConverter::instance();
    QSignalSpy commits(&controller, &ScaleWidgetController::commitScaleChange);
    struct Case
    {
        const char* name;
        std::function<void()> change;
        double min;
        double max;
    };
    const int a3 = notes.naturalNotesListIndex(220.0);
    const Case cases[] = {
        {"lowest note", [&] { emit noteMin.activated(a3); }, notes.noteFrequency(notes.naturalNotesDescending[size_t(a3)]),
         2000.0},
        {"scale maximum", [&] { maxSpin.setValue(3000.0); emit maxSpin.editingFinished(); }, -1.0, 3000.0},
        {"scale minimum", [&] { minSpin.setValue(150.0); emit minSpin.editingFinished(); }, 150.0, 3000.0},
    };
    int expectedCommits = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.change();
        ++expectedCommits;
        EXPECT_EQ(commits.count(), expectedCommits);
        if (c.min > 0.0) {
            EXPECT_NEAR(axis.requiredMin, c.min, 1e-9);
        }
        EXPECT_NEAR(axis.requiredMax, c.max, 1e-9);
    }
    // The other widgets follow: the spin boxes show the note's frequency.
    EXPECT_EQ(minSpin.value(), 150.0);
    EXPECT_EQ(noteMax.currentIndex(), axis.upperNoteListIndex());
}

TEST_F(ScaleWidgetControllerTest, AMinimumAtOrAboveTheMaximumIsRefusedAndShownBack)
{
    QSignalSpy commits(&controller, &ScaleWidgetController::commitScaleChange);
    minSpin.setValue(5000.0);
    emit minSpin.editingFinished();
    EXPECT_EQ(commits.count(), 0);
    EXPECT_EQ(axis.requiredMin, 100.0);
    EXPECT_EQ(minSpin.value(), 100.0);
}

TEST_F(ScaleWidgetControllerTest, AnOutsideChangeIsShownWithoutFeedingBack)
{
    QSignalSpy commits(&controller, &ScaleWidgetController::commitScaleChange);
    QSignalSpy spinChanges(&minSpin, qOverload<double>(&QDoubleSpinBox::valueChanged));
    axis.setRange(440.4, 880.0, false);
    controller.onChangeScaleText();
    EXPECT_EQ(minSpin.value(), 440.0);
    EXPECT_EQ(maxSpin.value(), 880.0);
    EXPECT_EQ(spinChanges.count(), 0);
    EXPECT_EQ(commits.count(), 0);
    EXPECT_EQ(noteMin.currentIndex(), FrequencyConverter::instance().naturalNotesListIndex(440.4));
}

} // namespace
