/*
 * Tests the controller that ties two note combos, two spin boxes, two slider buttons and an
 * optional octave checkbox to one lower and one upper frequency. The fixture lays real widgets out
 * in a window, and the tests drive them by keys, clicks, signals or direct controller calls. After
 * each change the controller's own values, the spin boxes and the combos are compared with one
 * expected pair. The last test needs no controller: it fills a combo and checks its texts, fonts
 * and colours.
 */
#include "Widgets/FreqRangeWidgetController.h"
#include "Analysis/FrequencyConversion.h"
#include "Settings/ColorTable.h"
#include "ViewWidgets/NumericEditButton.h"
#include "ViewWidgets/NumericEditSpinBox.h"
#include "Widgets/NoteComboFill.h"
#include <QBrush>
#include <QCheckBox>
#include <QAbstractItemView>
#include <QComboBox>
#include <QDir>
#include <QFont>
#include <QGridLayout>
#include <QLabel>
#include <QLocale>
#include <QTest>
#include <functional>
#include <memory>
#include <gtest/gtest.h>

namespace {

// Number formats of the C locale for every control made after it.
struct CLocaleForRangeTest
{
    CLocaleForRangeTest() { QLocale::setDefault(QLocale::c()); }
};

// The process-wide converter at A4 = 440 Hz with English sharp names for
// the test, given back as it was afterwards.
class StandardTuningForRangeTest
{
public:
    StandardTuningForRangeTest()
        : saved(FrequencyConverter::instance().a1Freq), savedNotation(FrequencyConverter::instance().notation),
          savedSharps(FrequencyConverter::instance().useSharpAccidental)
    {
        set(440.0, FrequencyConverter::English, true);
    }
    ~StandardTuningForRangeTest() { set(saved, savedNotation, savedSharps); }

private:
    // The fields are written before rebuildTables() so that the tables are built from the new
    // pitch and naming. Setup and restore both come through here, so neither can leave tables that
    // belong to other settings.
    static void set(double a4, int notation, bool sharps)
    {
        FrequencyConverter& notes = FrequencyConverter::instance();
        notes.a1Freq = a4;
        notes.notation = notation;
        notes.useSharpAccidental = sharps;
        notes.rebuildTables();
    }
    // Filled in the constructor's initializer list, hence before its body overwrites the shared
    // converter.
    double saved;
    int savedNotation;
    bool savedSharps;
};

// Combo row expected for a frequency. A frequency outside the note list gives a negative index and
// is expected at row 0.
int rangeNotePosition(double hz)
{
    const int position = FrequencyConverter::instance().allNotesListIndex(hz);
    return position < 0 ? 0 : position;
}

// Member order matters. The locale and tuning come first, so they are in force before any control
// is built. The controls come after the window that is their parent, so they are destroyed first
// and detach themselves; otherwise the window would delete members it does not own. The controller
// is last and goes before the widgets it was given.
class FreqRangeWidgetControllerTest : public testing::Test
{
protected:
    FreqRangeWidgetControllerTest()
    {
        auto* grid = new QGridLayout(&window);
        // The labels are made with new and belong to the window, which deletes them.
        grid->addWidget(new QLabel(QStringLiteral("Lower"), &window), 0, 0);
        grid->addWidget(&minNote, 0, 1);
        grid->addWidget(&minSpin, 0, 2);
        grid->addWidget(&minButton, 0, 3);
        grid->addWidget(new QLabel(QStringLiteral("Upper"), &window), 1, 0);
        grid->addWidget(&maxNote, 1, 1);
        grid->addWidget(&maxSpin, 1, 2);
        grid->addWidget(&maxButton, 1, 3);
        grid->addWidget(&octaves, 2, 1, 1, 3);
        minButton.setFixedSize(24, 24);
        maxButton.setFixedSize(24, 24);
    }

    // Types a frequency into a spin box as a user would: the number part
    // selected, the digits, Return.
    static void type(QDoubleSpinBox& spin, const char* digits)
    {
        spin.setFocus();
        spin.selectAll();
        QTest::keyClicks(&spin, QString::fromLatin1(digits));
        QTest::keyClick(&spin, Qt::Key_Return);
    }

    // The controller must hold the exact value, while a spin box with one decimal may differ by
    // half a step, 0.05: 123.44 would show as 123.4. The combo rows are worked out from the exact
    // frequencies, not from the rounded display.
    void expectRange(double lower, double upper)
    {
        EXPECT_NEAR(controller->lower, lower, 1e-9);
        EXPECT_NEAR(controller->upper, upper, 1e-9);
        EXPECT_NEAR(minSpin.value(), lower, 0.05);
        EXPECT_NEAR(maxSpin.value(), upper, 0.05);
        EXPECT_EQ(minNote.currentIndex(), rangeNotePosition(lower));
        EXPECT_EQ(maxNote.currentIndex(), rangeNotePosition(upper));
    }

    // Passing false hands the controller a null switch, although the checkbox still exists in the
    // window.
    void make(bool withSwitch, double lower, double upper)
    {
        controller = std::make_unique<FreqRangeWidgetController>(nullptr, &minNote, &maxNote, &minSpin, &minButton,
                                                                 &maxSpin, &maxButton,
                                                                 withSwitch ? &octaves : nullptr);
        controller->initialize(lower, upper);
    }

    CLocaleForRangeTest cLocale;
    StandardTuningForRangeTest tuning;
    QWidget window;
    QComboBox minNote{&window};
    QComboBox maxNote{&window};
    NumericEditSpinBox minSpin{&window};
    NumericEditButton minButton{&window};
    NumericEditSpinBox maxSpin{&window};
    NumericEditButton maxButton{&window};
    QCheckBox octaves{QStringLiteral("Octaves only"), &window};
    std::unique_ptr<FreqRangeWidgetController> controller;
};

TEST_F(FreqRangeWidgetControllerTest, OctaveRuleKeepsTheDirectionTheRangeRan)
{
    octaves.setChecked(true);
    make(true, 100.0, 200.0);
    for (QDoubleSpinBox* spin : {static_cast<QDoubleSpinBox*>(&minSpin), static_cast<QDoubleSpinBox*>(&maxSpin)}) {
        EXPECT_EQ(spin->minimum(), 0.1);
        EXPECT_EQ(spin->maximum(), 20000.0);
        EXPECT_EQ(spin->decimals(), 1);
        EXPECT_EQ(spin->suffix(), QStringLiteral(" Hz"));
        EXPECT_EQ(spin->buttonSymbols(), QAbstractSpinBox::NoButtons);
    }
    EXPECT_TRUE(minButton.isLogarithmic());
    expectRange(100.0, 200.0);
    // setFocus() gives a widget keyboard focus only once its window is active, so the window is
    // shown and activated before any row types.
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

    // Each row starts from the range the row before it left, so rows can't be reordered or removed
    // alone. A new lower end keeps the old direction: 440 lies above the old upper end 200, yet
    // the upper end goes to 880, not 220. A new upper end is measured against the lower end in
    // place: 300 is below 440, so the lower end becomes 600 and the range falls; later 18000 is
    // above 220, so the lower end becomes 9000 and it rises again.
    const struct
    {
        const char* name;
        std::function<void()> action;
        double lower;
        double upper;
    } cases[] = {
        // The search passes other A notes on the way; the range stays rising.
        {"A4 chosen as the lower note", [&] { minNote.setFocus(); QTest::keyClicks(&minNote, QStringLiteral("A4")); },
         440.0, 880.0},
        // Below the old lower: the lower end goes an octave above it.
        {"upper 300 typed", [&] { type(maxSpin, "300"); }, 600.0, 300.0},
        // The range fell before: the upper end an octave below.
        {"lower 500 typed", [&] { type(minSpin, "500"); }, 500.0, 250.0},
        {"switch off, lower 300 typed", [&] { QTest::mouseClick(&octaves, Qt::LeftButton); type(minSpin, "300"); },
         300.0, 250.0},
        {"switch checked again", [&] { QTest::mouseClick(&octaves, Qt::LeftButton); }, 300.0, 150.0},
        {"a sounding tone as the lower end", [&] { controller->setOneFrequency(220.0, true); }, 220.0, 110.0},
        // Above the combo's highest note (C10): its first entry, the spin box
        // the frequency itself.
        {"a sounding tone above the notes as the upper end", [&] { controller->setOneFrequency(18000.0, false); },
         9000.0, 18000.0},
        // A drag on the slider button changes the spin box's value: applied at once.
        {"lower from the slider button", [&] { emit minButton.valueChanged(1000.0); }, 1000.0, 2000.0},
    };
    // 18000 Hz is beyond the list, so the row above shows position 0.
    ASSERT_EQ(FrequencyConverter::instance().allNotesListIndex(18000.0), -1);
    for (const auto& c : cases) {
        // Puts the row's name into failure messages, since the checks themselves sit in the shared
        // helper.
        SCOPED_TRACE(c.name);
        c.action();
        expectRange(c.lower, c.upper);
    }
    // Two rows clicked the box, once off and once on.
    EXPECT_TRUE(octaves.isChecked());

    window.resize(window.sizeHint());
    // Saving a pixmap does not create folders, so the path is made first.
    QDir().mkpath(QStringLiteral(LUMO_TEST_RESULTS_DIR));
    EXPECT_TRUE(window.grab().save(QStringLiteral(LUMO_TEST_RESULTS_DIR "/FreqRangeWidgetController.png")));
}

TEST_F(FreqRangeWidgetControllerTest, WithoutSwitchTheEndsMoveAlone)
{
    // A checked box the controller was not given counts for nothing.
    octaves.setChecked(true);
    make(false, 100.0, 200.0);
    // Two clicks send both toggles and leave the box checked.
    octaves.click();
    octaves.click();
    expectRange(100.0, 200.0);
    // Setting the index from code emits currentIndexChanged, so the controller takes over the
    // note's frequency. Under the octave rule the lower end would have become 220; here it stays
    // at 100.
    maxNote.setCurrentIndex(rangeNotePosition(440.0));
    expectRange(100.0, 440.0);
    controller->setOneFrequency(50.0, true);
    expectRange(50.0, 440.0);
    // A falling pair is kept as given, not swapped.
    controller->setFrequencies(300.0, 150.0);
    expectRange(300.0, 150.0);
}

TEST_F(FreqRangeWidgetControllerTest, NoteComboListsEveryNoteInOctaveBands)
{
    // Ten octaves of twelve notes plus the closing C10 make 121 rows, highest first. Row 63 is
    // note 120 - 63 = 57, A4.
    FreqRangeWidgetController::fillNoteCombo(&minNote, 63);
    const FrequencyConverter& notes = FrequencyConverter::instance();
    ASSERT_EQ(minNote.count(), 121);
    EXPECT_EQ(minNote.currentIndex(), 63);
    EXPECT_EQ(minNote.itemText(0), QStringLiteral("C10"));
    EXPECT_EQ(minNote.itemText(120), QStringLiteral("C0"));
    // A#4 is note 58, at position 120 - 58.
    EXPECT_EQ(minNote.itemText(62), QString(QStringLiteral("A")) + QChar(0x266F) + QStringLiteral("4"));
    for (int row = 0; row < minNote.count(); ++row) {
        const int note = notes.allNotesDescending[size_t(row)];
        EXPECT_FALSE(minNote.itemText(row).contains(QLatin1Char('#'))) << row;
        // Only the C notes, whose number divides by twelve, are bold, marking where each octave
        // starts.
        EXPECT_EQ(minNote.itemData(row, Qt::FontRole).value<QFont>().bold(), note % 12 == 0) << row;
    }
    const auto background = [&](int row) { return minNote.itemData(row, Qt::BackgroundRole).value<QBrush>().color(); };
    // One band per octave from C up to B, with C10 alone on top, gives eleven. Row 13 is note 107,
    // the B of octave 8, so it opens the third band; row 120 is in the last, index 10.
    const std::vector<uint32_t> bands = noteComboBandColors();
    ASSERT_EQ(bands.size(), 11u);
    // The mask keeps the three colour bytes. Red is the lowest byte and blue the highest, so
    // 0x030201 would be red 1, green 2, blue 3.
    const uint32_t high = ColorTable::getColor(ColorTable::NoteComboHigh) & 0xFFFFFFu;
    EXPECT_EQ(bands[0], high);
    // C10 alone in the first band; B9 down to C9 the second (white); B8 the
    // third; C0 the last.
    EXPECT_EQ(background(0), QColor(int(high & 0xFF), int((high >> 8) & 0xFF), int(high >> 16)));
    EXPECT_EQ(background(1), QColor(Qt::white));
    EXPECT_EQ(background(12), QColor(Qt::white));
    EXPECT_NE(background(13), QColor(Qt::white));
    EXPECT_NE(background(13), background(0));
    EXPECT_EQ(background(120), QColor(int(bands[10] & 0xFF), int((bands[10] >> 8) & 0xFF), int(bands[10] >> 16)));

    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    minNote.setCurrentIndex(62);
    minNote.showPopup();
    // The popup list is a top-level window of its own, so it is waited for and grabbed separately
    // from the test window.
    QWidget* popup = minNote.view()->window();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(popup));
    QDir().mkpath(QStringLiteral(LUMO_TEST_RESULTS_DIR));
    EXPECT_TRUE(popup->grab().save(QStringLiteral(LUMO_TEST_RESULTS_DIR "/FreqRangeWidgetController-notes.png")));
    minNote.hidePopup();
}

} // namespace
