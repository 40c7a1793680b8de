/*
 * Builds the two tone generator pages as live widgets and checks what they show, hide, enable and
 * write into a ToneGeneratorOptions record. A test prepares the record, makes a page through the
 * fixture (constructed, loaded, then shown), finds its widgets by object name, changes them and
 * compares the record. On the first page edits reach the record through storeData, while the noise
 * controls of the second page write into the selected target at once. The engine and its temporary
 * directory are shared by the suite; the record and the pages belong to one test. A page must be
 * shown before its visibility can be checked, because Qt reports the children of a hidden window
 * as not visible.
 */
#include "Engine/AppEngine.h"
#include "Support/EngineTestSupport.h"
#include "Support/TestScreenshots.h"
#include "ToolDialogs/ToneGeneratorDialog.h"
#include "ToolDialogs/ToneGeneratorDialog2.h"
#include "Tones/ToneDispatcher.h"
#include "Tones/ToneGeneratorOptions.h"
#include "ViewWidgets/NumericEditButton.h"
#include "ViewWidgets/NumericEditSpinBox.h"
#include "Xml/AdvXMLParser.h"
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include "TestSupport.h"
#include <gtest/gtest.h>
#include <algorithm>
#include <memory>
#include <vector>

using Options::ToneGeneratorOptions;

namespace {

// Looks a widget up by object name among the page's descendants. The match also needs type T, so
// asking for QWidget lets one loop cover labels, boxes and buttons alike. A miss is reported with
// the name but does not end the test, so the null pointer goes back to the caller.
template <typename T>
T* child(QWidget& page, const char* name)
{
    T* found = page.findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(found, nullptr) << name;
    return found;
}

// Pending layout and paint events are handled first, so the picture shows the state that the test
// has just set.
void savePageScreenshot(QWidget& page, const QString& name)
{
    QCoreApplication::processEvents();
    EXPECT_TRUE(saveTestScreenshot(page, name));
}

// Turns the record into XML text: a document whose root carries the record's element name is
// filled by record.write and then printed into the string. Compact output matters, because a test
// looks for a NoiseParam tag directly after its parent's opening tag, with no white space between
// them.
QString writtenOptions(ToneGeneratorOptions& record)
{
    AdvXMLParser::Document document(record.getElementName());
    record.write(*document.getRoot());
    QString text;
    AdvXMLParser::XmlWriter writer(text, AdvXMLParser::XmlWriter::Compact);
    document.getRoot()->write(writer);
    return text;
}

// Tool tips are compared as whole strings, so this wrapper has to match the page's markup
// character by character. A caller fills the placeholders of its own text first, since arg here
// replaces the wrapper's marker and does not search the inserted text.
QString richParagraph(const QString& text)
{
    return QStringLiteral("<html><head/><body><p>%1</p></body></html>").arg(text);
}

// The space after the opening quote of the style belongs to the expected string; without it the
// exact comparison fails.
QString bold(const char* word)
{
    return QStringLiteral("<span style=\" font-weight:600;\">%1</span>").arg(QString::fromUtf8(word));
}

// How a numeric box was linked: its range, decimals, step, unit and the
// slider's scale.
struct BoxLink
{
    // Object name of the spin box. The partner button's name is derived from it:
    // m_editSpinLacunarity expects m_editSpinLacunarityBtn.
    const char* box;
    double min;
    double max;
    int decimals;
    double step;
    // The unit as the box appends it, including a leading space where there is one: " Hz" but "%".
    const char* suffix;
    bool logarithmic;
};

// Checks one box and its button against the expected link. The fatal checks leave this helper
// alone, so after a missing box or button the caller's loop still goes on to its next entry. The
// trace puts the box name into each failure.
void expectLinked(QWidget& page, const BoxLink& link)
{
    SCOPED_TRACE(link.box);
    auto* box = child<NumericEditSpinBox>(page, link.box);
    ASSERT_NE(box, nullptr);
    EXPECT_DOUBLE_EQ(box->minimum(), link.min);
    EXPECT_DOUBLE_EQ(box->maximum(), link.max);
    EXPECT_EQ(box->decimals(), link.decimals);
    EXPECT_DOUBLE_EQ(box->singleStep(), link.step);
    EXPECT_EQ(box->suffix(), QString::fromUtf8(link.suffix));
    // The link is checked in both directions: the box must know its button, and that button must
    // point back to the same box.
    NumericEditButton* button = box->linkedButton();
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->objectName(), QString::fromLatin1(link.box) + QStringLiteral("Btn"));
    EXPECT_EQ(button->isLogarithmic(), link.logarithmic);
    EXPECT_EQ(button->getSpinBox(), box);
}

// An engine (its tone dispatcher serves the first page), made once for the
// suite, and a record of the pages' own, so that every test starts from the
// defaults.
class ToneGeneratorPagesTest : public ::testing::Test
{
protected:
    // The directory comes first, because the engine is made on its path.
    static void SetUpTestSuite()
    {
        dir = std::make_unique<QTemporaryDir>();
        engine = EngineTestSupport::makeEngine(dir->path());
    }

    static void TearDownTestSuite()
    {
        // The engine goes before the directory that it was given. Resetting both here ends them
        // with the suite instead of leaving them to static destruction at program exit.
        engine.reset();
        dir.reset();
    }

    // A fatal failure here makes googletest skip the test body, so the tests can use the engine's
    // dispatcher without checking it again.
    void SetUp() override
    {
        ASSERT_TRUE(dir->isValid());
        ASSERT_EQ(AppEngine::getCurrent(), engine.get());
        ASSERT_NE(engine->getToneDispatcher(), nullptr);
    }

    // Ends the pages while the record they point to and the shared engine still exist.
    void TearDown() override
    {
        page1.reset();
        page2.reset();
    }

    // Creates, loads and shows the first page, and lets Qt settle before a test looks at it. The
    // page gets the record's address, so a test may change the record later and call loadData
    // again. On a repeated call the new page is built before the old one is destroyed, and the
    // reference returned earlier is then dead; loops therefore fetch page and widgets anew in each
    // round.
    ToneGeneratorDialog& makePage1()
    {
        page1 = std::make_unique<ToneGeneratorDialog>(nullptr, &record);
        page1->loadData();
        page1->show();
        QCoreApplication::processEvents();
        return *page1;
    }

    // Works like makePage1, but can change the record on the way: an empty noiseParams holds six
    // entries once this returns. A test that needs the untouched record has to look at it before
    // the call.
    ToneGeneratorDialog2& makePage2()
    {
        page2 = std::make_unique<ToneGeneratorDialog2>(nullptr, &record);
        page2->loadData();
        page2->show();
        QCoreApplication::processEvents();
        return *page2;
    }

    static std::unique_ptr<QTemporaryDir> dir;
    static std::unique_ptr<AppEngine> engine;
    // Declared before the pages, so it outlives them when the fixture's members are destroyed in
    // reverse order; both pages hold its address.
    ToneGeneratorOptions record;
    std::unique_ptr<ToneGeneratorDialog> page1;
    std::unique_ptr<ToneGeneratorDialog2> page2;
};

// Static members need a definition outside the class. They stay null until SetUpTestSuite fills
// them.
std::unique_ptr<QTemporaryDir> ToneGeneratorPagesTest::dir;
std::unique_ptr<AppEngine> ToneGeneratorPagesTest::engine;

// ---- page 1: Fundamental & Overtones ---------------------------------------

// The combo lists the movements in its own order and stores each row's item
// data, not the row: loading finds the row by the type, storing writes the
// type back.
TEST_F(ToneGeneratorPagesTest, PitchMovementRowsCarryTheirTypes)
{
    struct Case
    {
        int type;
        int row;
        const char* text;
    };
    // Type 4 is expected in row 2, so loading 4 selects "Major triad" and storing from that row
    // gives 4 again. The numbers agree in the first two rows alone; the other seven would reveal a
    // page that stored the row instead of the type.
    const Case cases[] = {
        {0, 0, "Constant Pitch"}, {1, 1, "Single Step"},    {4, 2, "Major triad"},
        {2, 3, "Major scale"},    {5, 4, "Minor triad"},    {3, 5, "Minor scale"},
        {8, 6, "Fifth + Fourth"}, {6, 7, "Sweep (linear)"}, {7, 8, "Sweep (log)"},
    };
    ToneGeneratorDialog& page = makePage1();
    auto* combo = child<QComboBox>(page, "m_fundamentalTypeCombo");
    ASSERT_EQ(combo->count(), 9);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        record.fundamentalType = c.type;
        page.loadData();
        EXPECT_EQ(combo->currentIndex(), c.row);
        EXPECT_EQ(combo->currentText(), QString::fromUtf8(c.text));

        // An impossible type is put in first, so a store that wrote nothing would leave -1 and
        // fail.
        record.fundamentalType = -1;
        page.storeData();
        EXPECT_EQ(record.fundamentalType, c.type);
    }
}

// Smoothness and "return to start" belong to movements through notes; the
// end of the range to every movement but a constant pitch. A box hides
// with its button.
TEST_F(ToneGeneratorPagesTest, PitchMovementShowsTheControlsItUses)
{
    struct Case
    {
        int type;
        bool stepControls;
        bool rangeEnd;
    };
    // The order makes controls come and go on one page: the constant pitch hides both sets, the
    // single step brings both back, and the linear sweep takes the step controls away again while
    // the end of the range stays.
    const Case cases[] = {
        {ToneGeneratorOptions::ConstantPitch, false, false},
        {ToneGeneratorOptions::SingleStep, true, true},
        {ToneGeneratorOptions::MinorTriad, true, true},
        {ToneGeneratorOptions::FifthFourth, true, true},
        {ToneGeneratorOptions::LinearSweep, false, true},
        {ToneGeneratorOptions::LogSweep, false, true},
    };
    ToneGeneratorDialog& page = makePage1();
    // The lists name the button next to its box, so a box hidden without its button, or the other
    // way round, fails.
    const char* const stepNames[] = {"m_smoothnessLabel", "m_editSpinScaleTransition", "m_editSpinScaleTransitionBtn",
                                     "m_returnToStart"};
    const char* const endNames[] = {"m_fromLabel", "m_toLabel", "m_maxNoteCombo", "m_editSpinScaleMax",
                                    "m_editSpinScaleMaxBtn", "m_octavesOnly"};
    // The start of the range is needed by each movement in the table, as even a constant pitch has
    // to be told its note.
    const char* const alwaysNames[] = {"m_minNoteCombo", "m_editSpinScaleMin", "m_editSpinScaleMinBtn"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        // The type is set in the record and loaded into the page that is already visible, so
        // loadData itself has to update the controls.
        record.fundamentalType = c.type;
        page.loadData();
        for (const char* name : stepNames)
            EXPECT_EQ(child<QWidget>(page, name)->isVisible(), c.stepControls) << name;
        for (const char* name : endNames)
            EXPECT_EQ(child<QWidget>(page, name)->isVisible(), c.rangeEnd) << name;
        for (const char* name : alwaysNames)
            EXPECT_TRUE(child<QWidget>(page, name)->isVisible()) << name;
        if (c.type == ToneGeneratorOptions::LinearSweep)
            savePageScreenshot(page, QStringLiteral("ToneGeneratorPage1_LinearSweep"));
    }
}

// White noise has no pitch and no overtones: the Pitch group goes, the
// stack shows the page with only the second "Apply Resonances", and that
// box is the one stored. The two boxes follow each other both ways.
TEST_F(ToneGeneratorPagesTest, WhiteNoiseKeepsOnlyTheSecondResonanceBox)
{
    ToneGeneratorDialog& page = makePage1();
    auto* waveform = child<QComboBox>(page, "m_waveformTypeCombo");
    auto* first = child<QCheckBox>(page, "m_applyFormantFilter");
    auto* second = child<QCheckBox>(page, "m_applyFormantFilter2");
    auto* stack = child<QStackedWidget>(page, "m_stackedWidget");
    EXPECT_EQ(page.getApplyFormantFilterBox(), first);
    EXPECT_EQ(page.getPitchGroup(), child<QGroupBox>(page, "m_scaleRange_groupBox"));
    EXPECT_EQ(second->toolTip(), first->toolTip());

    // The boxes start unticked. Clicking the first must tick the second, and clicking the second
    // then unticks both, which proves the link in each direction.
    first->click();
    EXPECT_TRUE(second->isChecked());
    second->click();
    EXPECT_FALSE(first->isChecked());

    struct Case
    {
        // Used both as the combo row and as the expected stored value: for these three waveforms
        // the two numbers are the same, unlike the types in the pitch movement combo.
        int waveform;
        bool pitchShown;
        const char* stackPage;
        // The box that storeData has to read for this waveform.
        QCheckBox* stored;
    };
    // White noise stands between two pitched waveforms, so the Pitch group and the first stack
    // page must also return after they were hidden.
    const Case cases[] = {
        {ToneGeneratorOptions::SineWave, true, "page", first},
        {ToneGeneratorOptions::WhiteNoise, false, "page_2", second},
        {ToneGeneratorOptions::CoherentNoise, true, "page", first},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.waveform);
        waveform->setCurrentIndex(c.waveform);
        EXPECT_EQ(page.getPitchGroup()->isVisible(), c.pitchShown);
        EXPECT_EQ(stack->currentWidget()->objectName(), QString::fromLatin1(c.stackPage));
        if (c.waveform == ToneGeneratorOptions::WhiteNoise)
            savePageScreenshot(page, QStringLiteral("ToneGeneratorPage1_WhiteNoise"));

        // Only the stored box is ticked (the link bypassed).
        for (QCheckBox* box : {first, second}) {
            // With the signals blocked the other box does not follow, so the two can hold
            // different states. That is the way to tell which of them the store reads; while
            // linked they would be equal.
            const QSignalBlocker blocker(box);
            box->setChecked(box == c.stored);
        }
        // Starting from false, the record can turn true solely through the ticked box, so reading
        // the other one would fail.
        record.applyFormantFilter = false;
        page.storeData();
        EXPECT_TRUE(record.applyFormantFilter);
        EXPECT_EQ(record.waveformType, c.waveform);
    }
}

// "Specify amount:" at 1 leaves nothing to space or weight; any other row
// or a number above 1 does. "Up to maximum" needs no box; the other rows
// show the stored value of their own meaning, whatever was typed before.
TEST_F(ToneGeneratorPagesTest, OvertoneNumberRowDecidesTheBoxAndTheRest)
{
    ToneGeneratorDialog& page = makePage1();
    auto* numberRow = child<QComboBox>(page, "m_overtoneNumberCombo");
    auto* number = child<NumericEditSpinBox>(page, "m_editSpinNumHarmonics");
    const char* const dependents[] = {"m_overtoneSpacingCombo", "m_editSpinLacunarity", "m_editSpinLacunarityBtn",
                                      "m_overtoneAmplitudeCombo", "m_editSpinAmplitudeDBDelta",
                                      "m_editSpinAmplitudeDBDeltaBtn"};
    // One entry of a sequence run on the same page. The entries are not independent: what one
    // types or selects is the starting state of the next.
    struct Step
    {
        int row;
        double typed;  // 0: nothing typed
        bool boxShown;
        double shown;
        const char* suffix;
        bool dependentsEnabled;
    };
    // The stored values are 12 overtones and 24000 Hz, and nothing is stored during the run. After
    // 1 is typed, "Up to maximum" hides the box, which still holds 1, yet enables the dependents
    // because the amount no longer counts. Going back to "Specify amount:" shows 12 again, not the
    // typed 1.
    const Step steps[] = {
        {ToneGeneratorOptions::SpecifyAmount, 0, true, 12, "", true},
        {ToneGeneratorOptions::SpecifyAmount, 1, true, 1, "", false},
        {ToneGeneratorOptions::SpecifyAmount, 2, true, 2, "", true},
        {ToneGeneratorOptions::SpecifyAmount, 1, true, 1, "", false},
        {ToneGeneratorOptions::UpToMaximum, 0, false, 1, "", true},
        {ToneGeneratorOptions::SpecifyAmount, 0, true, 12, "", true},
        {ToneGeneratorOptions::UpToFrequency, 0, true, 24000, " Hz", true},
        {ToneGeneratorOptions::SpecifyAmount, 0, true, 12, "", true},
    };
    for (size_t i = 0; i < std::size(steps); ++i) {
        const Step& step = steps[i];
        SCOPED_TRACE(i);
        // The row is set before the number, since a change of row reloads the box and would
        // overwrite what was typed. Selecting the row that is already current changes nothing, so
        // steps 1 to 3 keep working on the typed values.
        numberRow->setCurrentIndex(step.row);
        if (step.typed > 0)
            number->setValue(step.typed);
        EXPECT_EQ(number->isVisible(), step.boxShown);
        EXPECT_EQ(number->linkedButton()->isVisible(), step.boxShown);
        EXPECT_DOUBLE_EQ(number->value(), step.shown);
        // The unit is checked just for a visible box; a hidden one has no meaning to show.
        if (step.boxShown)
            EXPECT_EQ(number->suffix(), QString::fromLatin1(step.suffix));
        for (const char* name : dependents)
            EXPECT_EQ(child<QWidget>(page, name)->isEnabled(), step.dependentsEnabled) << name;
    }
    // The row's tool tip follows its meaning.
    numberRow->setCurrentIndex(ToneGeneratorOptions::SpecifyAmount);
    // For an amount, the box borrows the tip of the row combo itself; for a frequency it gets a
    // text of its own, which its button must share.
    EXPECT_EQ(number->toolTip(), numberRow->toolTip());
    numberRow->setCurrentIndex(ToneGeneratorOptions::UpToFrequency);
    EXPECT_EQ(number->toolTip(), richParagraph(QStringLiteral(
                                     "Add overtones up to this frequency (or half the sampling rate, whichever is "
                                     "lower).")));
    EXPECT_EQ(number->linkedButton()->toolTip(), number->toolTip());
}

// The number box is stored into the field its row means, as a whole
// number; the other field keeps its value, and "Up to maximum" writes
// neither.
TEST_F(ToneGeneratorPagesTest, StoringTheNumberWritesOnlyTheFieldOfItsRow)
{
    struct Case
    {
        int row;
        double typed;
        int numHarmonics;
        int maxHarmonicFrequency;
    };
    // The defaults, 12 and 24000, mark the field that must stay untouched. Typing 8000 under "Up
    // to frequency" gives 12 and 8000, while "Up to maximum" with nothing typed leaves both
    // defaults.
    const Case cases[] = {
        {ToneGeneratorOptions::SpecifyAmount, 7.0, 7, 24000},
        {ToneGeneratorOptions::UpToFrequency, 8000.0, 12, 8000},
        {ToneGeneratorOptions::UpToMaximum, 0.0, 12, 24000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        // Assigning defaults in place keeps the record's address, which the page of the previous
        // round still holds until makePage1 replaces it.
        record = ToneGeneratorOptions();
        ToneGeneratorDialog& page = makePage1();
        child<QComboBox>(page, "m_overtoneNumberCombo")->setCurrentIndex(c.row);
        if (c.typed > 0)
            child<NumericEditSpinBox>(page, "m_editSpinNumHarmonics")->setValue(c.typed);
        page.storeData();
        EXPECT_EQ(record.overtoneNumberType, c.row);
        EXPECT_EQ(record.numHarmonics, c.numHarmonics);
        EXPECT_EQ(record.maxHarmonicFrequency, c.maxHarmonicFrequency);
    }
}

// The spacing factor is the lacunarity for "Multiply by:" and the add
// factor for "Fundamental factor:"; harmonic and octave spacing have none.
TEST_F(ToneGeneratorPagesTest, SpacingFactorBelongsToItsRow)
{
    // Two different factors, so a box that read the wrong field would show the wrong number.
    record.lacunarity = 2.5;
    record.addFactor = 1.25;
    // An amount above 1 keeps the spacing controls enabled.
    record.numHarmonics = 5;
    struct Case
    {
        int row;
        bool shown;
        double value;  // shown, then typed 3.5 and stored
        double lacunarity;
        double addFactor;
    };
    const Case cases[] = {
        {ToneGeneratorOptions::HarmonicSeries, false, 0, 2.5, 1.25},
        {ToneGeneratorOptions::Octaves, false, 0, 2.5, 1.25},
        {ToneGeneratorOptions::MultiplyBy, true, 2.5, 3.5, 1.25},
        {ToneGeneratorOptions::FundamentalFactor, true, 1.25, 2.5, 3.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        // A copy to go back to at the end of the round. Without it the 3.5 stored as lacunarity by
        // "Multiply by:" would still be there for the next case, which expects 2.5.
        ToneGeneratorOptions start = record;
        ToneGeneratorDialog& page = makePage1();
        auto* factor = child<NumericEditSpinBox>(page, "m_editSpinLacunarity");
        child<QComboBox>(page, "m_overtoneSpacingCombo")->setCurrentIndex(c.row);
        EXPECT_EQ(factor->isVisible(), c.shown);
        EXPECT_EQ(factor->linkedButton()->isVisible(), c.shown);
        if (c.shown) {
            EXPECT_DOUBLE_EQ(factor->value(), c.value);
            EXPECT_TRUE(factor->toolTip().contains(QStringLiteral("In mathematical terms:")));
        }
        // The value is set even while the box is hidden. For harmonic and octave spacing the 3.5
        // must then reach neither field, so the store has to go by the row and not by the box.
        factor->setValue(3.5);
        page.storeData();
        EXPECT_EQ(record.overtoneSpacingType, c.row);
        EXPECT_DOUBLE_EQ(record.lacunarity, c.lacunarity);
        EXPECT_DOUBLE_EQ(record.addFactor, c.addFactor);
        record = start;
    }
}

// The two dB rows share the step box, which shows the stored step again on
// each switch (an unstored edit is dropped); "Half intensity/Octave" has
// no step and stores none.
TEST_F(ToneGeneratorPagesTest, AmplitudeRowsShowTheStoredStep)
{
    record.harmonicAmplitudeDelta = -4.5;
    ToneGeneratorDialog& page = makePage1();
    auto* row = child<QComboBox>(page, "m_overtoneAmplitudeCombo");
    auto* step = child<NumericEditSpinBox>(page, "m_editSpinAmplitudeDBDelta");
    EXPECT_EQ(row->currentIndex(), ToneGeneratorOptions::DbPerOvertone);
    // An edit that is not stored. The switch of row that follows must replace it with the record's
    // -4.5.
    step->setValue(-10.0);
    row->setCurrentIndex(ToneGeneratorOptions::TiltPerOctave);
    EXPECT_TRUE(step->isVisible());
    EXPECT_DOUBLE_EQ(step->value(), -4.5);

    // The same unstored edit, this time followed by a row without a step: the store must leave
    // -4.5 in the record and not pick up the -10 typed before the box was hidden.
    step->setValue(-10.0);
    row->setCurrentIndex(ToneGeneratorOptions::HalfPerOctave);
    EXPECT_FALSE(step->isVisible());
    EXPECT_FALSE(step->linkedButton()->isVisible());
    page.storeData();
    EXPECT_EQ(record.overtoneAmplitudeType, ToneGeneratorOptions::HalfPerOctave);
    EXPECT_DOUBLE_EQ(record.harmonicAmplitudeDelta, -4.5);

    row->setCurrentIndex(ToneGeneratorOptions::DbPerOvertone);
    // Typed after the row is selected, because the switch itself puts the stored step back into
    // the box.
    step->setValue(-2.0);
    page.storeData();
    EXPECT_DOUBLE_EQ(record.harmonicAmplitudeDelta, -2.0);
}

// A waveform the page does not offer leaves the combo without a row; the
// store passes that on as a value the setter refuses.
TEST_F(ToneGeneratorPagesTest, WaveformBeyondTheOfferedRowsStaysStored)
{
    // Neither value has a row in the combo, so loading leaves it without a selection, which Qt
    // reports as index -1. The Pitch group stays, as it is hidden for white noise and not for an
    // unknown waveform.
    for (int waveform : {3, 6}) {
        SCOPED_TRACE(waveform);
        record.waveformType = waveform;
        ToneGeneratorDialog& page = makePage1();
        EXPECT_EQ(child<QComboBox>(page, "m_waveformTypeCombo")->currentIndex(), -1);
        EXPECT_TRUE(page.getPitchGroup()->isVisible());
        page.storeData();
        // The -1 from the empty combo must not get into the record; the 3 or 6 loaded before is
        // still there.
        EXPECT_EQ(record.waveformType, waveform);
    }
}

// Everything else loads and stores one to one; the range comes from the
// range controller.
TEST_F(ToneGeneratorPagesTest, LoadAndStoreCarryThePlainFields)
{
    record.transitionFraction = 35.0;
    record.returnToStart = true;
    // 150 to 600 Hz spans two octaves, which does not fit the one-octave limit that a default
    // record has switched on.
    record.limitToOneOctave = false;
    record.fundamentalFrom = 150.0;
    record.fundamentalTo = 600.0;
    record.breathiness = 12.25;
    record.applyFormantFilter = true;
    record.fundamentalType = ToneGeneratorOptions::FifthFourth;
    ToneGeneratorDialog& page = makePage1();
    EXPECT_DOUBLE_EQ(child<NumericEditSpinBox>(page, "m_editSpinScaleMin")->value(), 150.0);
    EXPECT_DOUBLE_EQ(child<NumericEditSpinBox>(page, "m_editSpinScaleMax")->value(), 600.0);
    EXPECT_TRUE(child<QCheckBox>(page, "m_applyFormantFilter2")->isChecked());

    // The loaded values are kept aside and the record is put back to defaults, so after the store
    // the compared values can have come from the page alone and not from a record that was left as
    // it was.
    ToneGeneratorOptions expected = record;
    record = ToneGeneratorOptions();
    page.storeData();
    EXPECT_DOUBLE_EQ(record.transitionFraction, expected.transitionFraction);
    EXPECT_EQ(record.returnToStart, expected.returnToStart);
    EXPECT_EQ(record.limitToOneOctave, expected.limitToOneOctave);
    EXPECT_DOUBLE_EQ(record.fundamentalFrom, expected.fundamentalFrom);
    EXPECT_DOUBLE_EQ(record.fundamentalTo, expected.fundamentalTo);
    EXPECT_DOUBLE_EQ(record.breathiness, expected.breathiness);
    EXPECT_EQ(record.applyFormantFilter, expected.applyFormantFilter);
    EXPECT_EQ(record.fundamentalType, expected.fundamentalType);
}

// Each box of the page with its range, decimals, step, unit and scale.
TEST_F(ToneGeneratorPagesTest, FirstPageBoxesAreLinkedAsTheirFieldsNeed)
{
    // Set before the page loads, so that the shared spacing box stands for the lacunarity when its
    // link is checked.
    record.overtoneSpacingType = ToneGeneratorOptions::MultiplyBy;
    ToneGeneratorDialog& page = makePage1();
    const BoxLink links[] = {
        {"m_editSpinScaleTransition", 0, 100, 0, 1, "%", false},
        {"m_editSpinScaleMin", 0.1, 20000, 1, 1, " Hz", true},
        {"m_editSpinScaleMax", 0.1, 20000, 1, 1, " Hz", true},
        {"m_editSpinBreathiness", 0, 100, 2, 1, "%", false},
        {"m_editSpinNumHarmonics", 1, 100, 0, 1, "", false},
        {"m_editSpinLacunarity", 0, 5, 2, 0.01, "", false},
        {"m_editSpinAmplitudeDBDelta", -32, 32, 2, 0.1, " dB", false},
    };
    for (const BoxLink& link : links)
        expectLinked(page, link);
    child<QComboBox>(page, "m_overtoneNumberCombo")->setCurrentIndex(ToneGeneratorOptions::UpToFrequency);
    // The number box is linked anew with its row: from 1 to 100 on a linear scale for an amount,
    // to 1 to 24000 Hz on a logarithmic one for a frequency.
    expectLinked(page, {"m_editSpinNumHarmonics", 1, 24000, 0, 1, " Hz", true});
    EXPECT_EQ(child<NumericEditSpinBox>(page, "m_editSpinScaleMin")->buttonSymbols(), QAbstractSpinBox::NoButtons);
}

// The tips are rich text; bold words are weight-600 spans.
TEST_F(ToneGeneratorPagesTest, FirstPageToolTipsAreRichText)
{
    ToneGeneratorDialog& page = makePage1();
    struct Case
    {
        const char* name;
        QString text;
    };
    // The smoothness tip appears twice on purpose, for the box and for its button, since both have
    // to carry it.
    const Case cases[] = {
        {"m_fundamentalTypeCombo", QStringLiteral("Select the movement of the pitch between the %1 and the %2 note.")
                                       .arg(bold("from"), bold("to"))},
        {"m_editSpinScaleTransition",
         QStringLiteral("The %1 determines how gradually the pitch changes from one note to the next.")
             .arg(bold("Smoothness"))},
        {"m_editSpinScaleTransitionBtn",
         QStringLiteral("The %1 determines how gradually the pitch changes from one note to the next.")
             .arg(bold("Smoothness"))},
        {"m_applyFormantFilter", QStringLiteral("If checked, the generated sound will be filtered through the current "
                                                "resonances specified on the %1 tab and on the Vowel Chart.")
                                     .arg(bold("Resonances"))},
        {"m_octavesOnly", QStringLiteral("If checked, the pitch movement will always span exactly one octave.")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(child<QWidget>(page, c.name)->toolTip(), richParagraph(c.text)) << c.name;
}

// The page is a tone source for its whole life. One held MIDI key starts
// the range (the end an octave above while "one octave" is on); a chord or
// silence leaves the range; the record changes only when stored.
TEST_F(ToneGeneratorPagesTest, OneHeldMidiKeyStartsThePitchRange)
{
    ToneDispatcher* dispatcher = engine->getToneDispatcher();
    // The steps below expect the end to follow an octave above the start, which needs this
    // default.
    ASSERT_TRUE(record.limitToOneOctave);
    ToneGeneratorDialog& page = makePage1();
    // A reference to the dispatcher's own list, so the search at the end of the test sees the list
    // as it is after the page has gone.
    const auto& sources = dispatcher->getSources();
    // The list is searched for the page's MidiInputSource part. The cast matters because a base
    // class pointer can differ from the address of the page object itself.
    EXPECT_NE(std::find(sources.begin(), sources.end(), static_cast<MidiInputSource*>(&page)), sources.end());
    EXPECT_NE(page.getOwner(), nullptr);
    // Being registered as a source does not make the page's owner the active one.
    EXPECT_NE(dispatcher->getActiveOwner(), page.getOwner());

    auto* from = child<NumericEditSpinBox>(page, "m_editSpinScaleMin");
    auto* to = child<NumericEditSpinBox>(page, "m_editSpinScaleMax");
    ASSERT_DOUBLE_EQ(from->value(), 110.0);
    ASSERT_DOUBLE_EQ(to->value(), 220.0);

    // The second key lies below the first, so that a chord taken for one
    // tone (the lowest id) would show.
    ToneEntry f3;
    // 0x35 is MIDI note 53, F3. initFromNote is given 41, twelve less, and the check below
    // confirms that this means 174.61 Hz.
    f3.initFromNote(0x35 - 12, 0x35 - 12);
    const double f3Hz = f3.frequency;
    ASSERT_NEAR(f3Hz, 174.61, 0.01);
    struct Step
    {
        std::vector<unsigned char> message;
        double from;
        double to;
    };
    // A3 alone gives 220 and, an octave up, 440 Hz. Adding F3 makes a chord, so the range stays.
    // Releasing A3 leaves F3 by itself, and the range moves to about 174.6 and 349.2 Hz. The last
    // message is a note-on with velocity 0, which MIDI defines as a release; the silence after it
    // changes nothing.
    const Step steps[] = {
        {{0x90, 0x39, 0x40}, 220.0, 440.0},            // A3 held alone
        {{0x90, 0x35, 0x40}, 220.0, 440.0},            // F3 as well: a chord
        {{0x80, 0x39, 0x00}, f3Hz, 2.0 * f3Hz},        // A3 let go: F3 alone
        {{0x90, 0x35, 0x00}, f3Hz, 2.0 * f3Hz},        // silence
    };
    for (size_t i = 0; i < std::size(steps); ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(dispatcher->handleMidiMessage(steps[i].message));
        // The box shows one decimal, 174.6 for 174.614 Hz, so the tolerance has to allow for that
        // rounding.
        EXPECT_NEAR(from->value(), steps[i].from, 0.05);
        EXPECT_NEAR(to->value(), steps[i].to, 0.05);
        // The played key moves the boxes while the record still holds its 110 Hz, since nothing
        // has been stored yet.
        EXPECT_DOUBLE_EQ(record.fundamentalFrom, 110.0);
    }
    page.storeData();
    // This tolerance is tighter than the rounding of the box: 174.6 would miss it by about 0.014.
    // The store therefore has to deliver the exact frequency and not the displayed one.
    EXPECT_NEAR(record.fundamentalFrom, f3Hz, 1e-3);
    EXPECT_NEAR(record.fundamentalTo, 2.0 * f3Hz, 1e-3);

    // Without "one octave" only the start moves.
    child<QCheckBox>(page, "m_octavesOnly")->setChecked(false);
    // A3 moves the start back to 220 Hz, while the end keeps the 349.2 Hz left by F3.
    dispatcher->handleMidiMessage({0x90, 0x39, 0x40});
    EXPECT_NEAR(from->value(), 220.0, 0.05);
    EXPECT_NEAR(to->value(), 2.0 * f3Hz, 0.05);
    // Releases the key, because the dispatcher belongs to the shared engine and would carry a held
    // note beyond this test.
    dispatcher->handleMidiMessage({0x80, 0x39, 0x00});

    // The conversion to the base pointer is made while the page still exists; afterwards the
    // pointer serves just as a value to search for.
    const MidiInputSource* gone = page1.get();
    page1.reset();
    EXPECT_EQ(std::find(sources.begin(), sources.end(), gone), sources.end());
}

// Hiding the page fixes the Pitch group at its size; loading lets it go.
TEST_F(ToneGeneratorPagesTest, HidingFixesThePitchGroupUntilTheNextLoad)
{
    ToneGeneratorDialog& page = makePage1();
    QGroupBox* pitch = page.getPitchGroup();
    const QSize shown = pitch->size();
    page.hide();
    // Equal minimum and maximum sizes leave the layout no room to resize the group.
    EXPECT_EQ(pitch->minimumSize(), shown);
    EXPECT_EQ(pitch->maximumSize(), shown);
    page.loadData();
    // A minimum of 0 by 0 and a maximum of QWIDGETSIZE_MAX are Qt's defaults for a widget without
    // size limits.
    EXPECT_EQ(pitch->minimumSize(), QSize(0, 0));
    EXPECT_EQ(pitch->maximumSize(), QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
}

// ---- page 2: Modulation ----------------------------------------------------

// The current target's name stands in the label, a bold line per word, and
// is the selected target.
TEST_F(ToneGeneratorPagesTest, TargetLabelShowsTheNameWordByWord)
{
    // Indexed by row, which is also the target number. Words are parted by a line break inside one
    // bold element.
    const char* const labels[] = {
        "<b>Fundamental<br/>Frequency</b>", "<b>Fundamental<br/>Amplitude</b>", "<b>FM<br/>Frequency</b>",
        "<b>FM<br/>Amplitude</b>",          "<b>AM<br/>Frequency</b>",          "<b>AM<br/>Amplitude</b>",
    };
    ToneGeneratorDialog2& page = makePage2();
    auto* list = child<QListWidget>(page, "m_noiseTarget");
    auto* label = child<QLabel>(page, "m_noiseTargetLabel");
    ASSERT_EQ(list->count(), 6);
    EXPECT_EQ(label->text(), QString::fromLatin1(labels[0]));
    // Runs downwards because row 0 is current at the start: selecting it first would be no change,
    // whereas this way each step, including the last to row 0, is a real switch.
    for (int row = 5; row >= 0; --row) {
        SCOPED_TRACE(row);
        list->setCurrentRow(row);
        EXPECT_EQ(label->text(), QString::fromLatin1(labels[row]));
        EXPECT_EQ(record.selectedNoiseTarget, row);
        EXPECT_EQ(list->item(row)->data(Qt::UserRole).toInt(), row);
    }
    // Here the target changes in the record, not in the list, so loadData has to move the current
    // row and the label.
    record.selectedNoiseTarget = 3;
    page.loadData();
    EXPECT_EQ(list->currentRow(), 3);
    EXPECT_EQ(label->text(), QStringLiteral("<b>FM<br/>Amplitude</b>"));
    savePageScreenshot(page, QStringLiteral("ToneGeneratorPage2"));
}

// A set without noise gets six disabled default entries from the page; the
// writer still writes none until a target is switched on.
TEST_F(ToneGeneratorPagesTest, SetWithoutNoiseGetsSixDisabledEntriesAndWritesNone)
{
    ASSERT_TRUE(record.noiseParams.empty());
    ToneGeneratorDialog2& page = makePage2();
    auto* list = child<QListWidget>(page, "m_noiseTarget");
    ASSERT_EQ(record.noiseParams.size(), 6u);
    // The entries are keyed by target number, and that key is also the row of the target's item in
    // the list.
    for (const auto& [target, param] : record.noiseParams) {
        SCOPED_TRACE(target);
        EXPECT_GE(target, 0);
        EXPECT_LT(target, 6);
        EXPECT_FALSE(param.enabled);
        EXPECT_DOUBLE_EQ(param.frequency, 5.0);
        EXPECT_DOUBLE_EQ(param.amplitude, 1.0);
        EXPECT_EQ(param.numOvertones, 1);
        EXPECT_DOUBLE_EQ(param.lacunarity, 2.0);
        EXPECT_DOUBLE_EQ(param.dbDelta, -6.0);
        EXPECT_EQ(list->item(target)->checkState(), Qt::Unchecked);
    }
    EXPECT_DOUBLE_EQ(child<NumericEditSpinBox>(page, "m_editSpinNoiseFrequency")->value(), 5.0);
    // Searching for the bare name also rules out the enclosing NoiseParams element, so an
    // all-disabled set leaves no trace in the text.
    EXPECT_FALSE(writtenOptions(record).contains(QStringLiteral("NoiseParam")));

    list->item(4)->setCheckState(Qt::Checked);
    // Changing the check state in code does not send itemClicked, so the test emits it as a mouse
    // click on the item would.
    emit list->itemClicked(list->item(4));
    const QString written = writtenOptions(record);
    EXPECT_TRUE(written.contains(QStringLiteral("<NoiseParams><NoiseParam ")));
    // The space after the tag name keeps the enclosing NoiseParams element out of the count, so
    // this finds exactly the one enabled target.
    EXPECT_EQ(written.count(QStringLiteral("<NoiseParam ")), 1);
    EXPECT_TRUE(written.contains(QStringLiteral("target=\"4\"")));
}

// Checking an item switches its target on and makes it current; unchecking
// switches it off and leaves the current item.
TEST_F(ToneGeneratorPagesTest, CheckingATargetSelectsIt)
{
    ToneGeneratorDialog2& page = makePage2();
    auto* list = child<QListWidget>(page, "m_noiseTarget");
    // A frequency other than the default 5, so that the box shows whether it really switched to
    // target 2.
    record.noiseParams[2].frequency = 40.0;
    ASSERT_EQ(list->currentRow(), 0);

    list->item(2)->setCheckState(Qt::Checked);
    emit list->itemClicked(list->item(2));
    EXPECT_TRUE(record.noiseParams[2].enabled);
    EXPECT_EQ(list->currentRow(), 2);
    EXPECT_EQ(record.selectedNoiseTarget, 2);
    EXPECT_DOUBLE_EQ(child<NumericEditSpinBox>(page, "m_editSpinNoiseFrequency")->value(), 40.0);

    list->item(5)->setCheckState(Qt::Checked);
    emit list->itemClicked(list->item(5));
    // Target 2 is switched off while target 5 is current, which tells a page that leaves the
    // selection alone from one that jumps to the clicked item.
    list->item(2)->setCheckState(Qt::Unchecked);
    emit list->itemClicked(list->item(2));
    EXPECT_FALSE(record.noiseParams[2].enabled);
    EXPECT_TRUE(record.noiseParams[5].enabled);
    EXPECT_EQ(list->currentRow(), 5);
}

// The noise boxes write into the selected target at once; overtones are
// whole numbers, and lacunarity and the dB step need more than one.
TEST_F(ToneGeneratorPagesTest, NoiseBoxesWriteTheSelectedTargetAtOnce)
{
    NoiseParam three;
    three.enabled = true;
    three.numOvertones = 3;
    three.lacunarity = 1.5;
    // Prepared before the page is made, so the page must keep this entry as it is.
    record.noiseParams[3] = three;
    record.selectedNoiseTarget = 3;
    ToneGeneratorDialog2& page = makePage2();
    auto* overtones = child<NumericEditSpinBox>(page, "m_editSpinNumHarmonics");
    const char* const dependents[] = {"m_editSpinLacunarity", "m_editSpinLacunarityBtn", "m_editSpinAmplitudeDBDelta",
                                      "m_editSpinAmplitudeDBDeltaBtn"};
    EXPECT_DOUBLE_EQ(overtones->value(), 3.0);
    EXPECT_DOUBLE_EQ(child<NumericEditSpinBox>(page, "m_editSpinLacunarity")->value(), 1.5);

    struct Step
    {
        double overtones;
        bool dependentsEnabled;
    };
    // Starts from 3 overtones and crosses the limit between 1 and 2 in both directions. The record
    // is read straight after each setValue, with no storeData anywhere in this test.
    for (const Step& step : {Step{1, false}, Step{2, true}, Step{1, false}, Step{7, true}}) {
        SCOPED_TRACE(step.overtones);
        overtones->setValue(step.overtones);
        EXPECT_EQ(record.noiseParams[3].numOvertones, static_cast<int>(step.overtones));
        for (const char* name : dependents)
            EXPECT_EQ(child<QWidget>(page, name)->isEnabled(), step.dependentsEnabled) << name;
    }

    child<NumericEditSpinBox>(page, "m_editSpinNoiseFrequency")->setValue(12.5);
    child<NumericEditSpinBox>(page, "m_editSpinNoiseAmplitude")->setValue(30.0);
    // Below the box's lowest value, so it is limited: -40 is expected to arrive in the record as
    // -32.
    child<NumericEditSpinBox>(page, "m_editSpinAmplitudeDBDelta")->setValue(-40.0);
    const NoiseParam& stored = record.noiseParams[3];
    EXPECT_TRUE(stored.enabled);
    EXPECT_DOUBLE_EQ(stored.frequency, 12.5);
    EXPECT_DOUBLE_EQ(stored.amplitude, 30.0);
    EXPECT_DOUBLE_EQ(stored.dbDelta, -32.0);
    EXPECT_DOUBLE_EQ(stored.lacunarity, 1.5);
    EXPECT_FALSE(record.noiseParams[0].enabled);

    // Another target with a single overtone disables them again on showing.
    child<QListWidget>(page, "m_noiseTarget")->setCurrentRow(0);
    EXPECT_FALSE(child<QWidget>(page, "m_editSpinLacunarity")->isEnabled());
    // Showing target 0 fills the boxes with its values, and these must not be written back into
    // target 3, which keeps its 12.5 Hz.
    EXPECT_DOUBLE_EQ(record.noiseParams[3].frequency, 12.5);
}

// The type box offers types 0 and 1 only: any other stored type leaves it
// on its entry, and the next store writes that entry's type.
TEST_F(ToneGeneratorPagesTest, MagnitudeTypesBeyondTheBoxKeepItsEntry)
{
    // Puts the box on its second entry. It is the entry that the unknown types below are expected
    // to leave in place.
    record.magnitudeType = ToneGeneratorOptions::NormalizeBeforeFilter;
    ToneGeneratorDialog2& page = makePage2();
    auto* type = child<QComboBox>(page, "m_magnitudeTypeCombo");
    ASSERT_EQ(type->count(), 2);
    EXPECT_EQ(type->itemText(0), QStringLiteral("Normalize after filter"));
    EXPECT_EQ(type->itemText(1), QStringLiteral("Normalize before filter"));
    EXPECT_EQ(type->currentIndex(), 1);
    for (int stored = 2; stored <= 6; ++stored) {
        SCOPED_TRACE(stored);
        record.magnitudeType = stored;
        page.loadData();
        EXPECT_EQ(type->currentIndex(), 1);
        // A normalising type has one level, labelled "To:".
        EXPECT_TRUE(child<QWidget>(page, "m_editSpinMagnitudeMin")->isVisible());
        EXPECT_FALSE(child<QWidget>(page, "m_editSpinMagnitudeMax")->isVisible());
        EXPECT_FALSE(child<QWidget>(page, "m_editSpinMagnitudeMaxBtn")->isVisible());
        EXPECT_EQ(child<QLabel>(page, "m_magnitudeFromLabel")->text(), QStringLiteral("To:"));
        EXPECT_FALSE(child<QWidget>(page, "m_magnitudeToLabel")->isVisible());
        page.storeData();
        // A stored 5, for example, is loaded without moving the box and comes back from the store
        // as the type of entry 1.
        EXPECT_EQ(record.magnitudeType, ToneGeneratorOptions::NormalizeBeforeFilter);
    }
}

// A modulation is loaded switched on only with a rate and a depth; off, its
// boxes keep what they showed and the next store writes it off.
TEST_F(ToneGeneratorPagesTest, ModulationWithoutRateOrDepthLoadsOff)
{
    // Applied to vibrato and tremolo alike, so one table covers both groups.
    struct Case
    {
        bool use;
        double frequency;
        double amplitude;
        bool checked;
    };
    const Case cases[] = {
        {true, 5.0, 50.0, true},
        {true, 5.0, 0.0, false},
        {true, 0.0, 50.0, false},
        {false, 5.0, 50.0, false},
    };
    ToneGeneratorDialog2& page = makePage2();
    auto* fm = child<QGroupBox>(page, "m_groupBox_Vibrato");
    auto* am = child<QGroupBox>(page, "m_groupBox_Tremolo");
    auto* fmAmplitude = child<NumericEditSpinBox>(page, "m_editSpinVibratoAmplitude");
    auto* amFrequency = child<NumericEditSpinBox>(page, "m_editSpinTremoloFrequency");
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.use << " " << c.frequency << " " << c.amplitude);
        // Marker values that differ from each value in the table. If the load leaves a box alone,
        // the marker is still there afterwards. With a rate of 5 and a depth of 0 the group is
        // off, and the depth box must still show 77.
        fmAmplitude->setValue(77.0);
        amFrequency->setValue(3.0);
        record.useVibrato = record.useTremolo = c.use;
        record.vibratoFrequency = record.tremoloFrequency = c.frequency;
        record.vibratoAmplitude = record.tremoloAmplitude = c.amplitude;
        page.loadData();
        EXPECT_EQ(fm->isChecked(), c.checked);
        EXPECT_EQ(am->isChecked(), c.checked);
        EXPECT_DOUBLE_EQ(fmAmplitude->value(), c.checked ? c.amplitude : 77.0);
        EXPECT_DOUBLE_EQ(amFrequency->value(), c.checked ? c.frequency : 3.0);
        page.storeData();
        EXPECT_EQ(record.useVibrato, c.checked);
        EXPECT_EQ(record.useTremolo, c.checked);
        // Even a modulation that is off has its boxes stored: the record ends with the 77 from the
        // box and not with the 0 or 50 it was loaded from.
        EXPECT_DOUBLE_EQ(record.vibratoAmplitude, c.checked ? c.amplitude : 77.0);
    }
}

// The store step writes the level and both modulations from the controls.
TEST_F(ToneGeneratorPagesTest, SecondPageStoresLevelsAndModulations)
{
    ToneGeneratorDialog2& page = makePage2();
    child<QComboBox>(page, "m_magnitudeTypeCombo")->setCurrentIndex(1);
    child<NumericEditSpinBox>(page, "m_editSpinMagnitudeMin")->setValue(-12.0);
    // With a normalising type this box is hidden, yet its value is still written to toMagnitude.
    child<NumericEditSpinBox>(page, "m_editSpinMagnitudeMax")->setValue(-30.0);
    // The group box's own check mark is the on switch, and it is what useVibrato is stored from.
    child<QGroupBox>(page, "m_groupBox_Vibrato")->setChecked(true);
    child<NumericEditSpinBox>(page, "m_editSpinVibratoFrequency")->setValue(5.25);
    child<NumericEditSpinBox>(page, "m_editSpinVibratoAmplitude")->setValue(40.0);
    child<QGroupBox>(page, "m_groupBox_Tremolo")->setChecked(true);
    child<NumericEditSpinBox>(page, "m_editSpinTremoloFrequency")->setValue(4.5);
    child<NumericEditSpinBox>(page, "m_editSpinTremoloAmplitude")->setValue(20.0);
    page.storeData();
    EXPECT_EQ(record.magnitudeType, ToneGeneratorOptions::NormalizeBeforeFilter);
    EXPECT_DOUBLE_EQ(record.fromMagnitude, -12.0);
    EXPECT_DOUBLE_EQ(record.toMagnitude, -30.0);
    EXPECT_TRUE(record.useVibrato);
    EXPECT_DOUBLE_EQ(record.vibratoFrequency, 5.25);
    EXPECT_DOUBLE_EQ(record.vibratoAmplitude, 40.0);
    EXPECT_TRUE(record.useTremolo);
    EXPECT_DOUBLE_EQ(record.tremoloFrequency, 4.5);
    EXPECT_DOUBLE_EQ(record.tremoloAmplitude, 20.0);
}

// Each box with its range, decimals, step, unit and scale; the dB step is
// narrower than the form's -50..50.
TEST_F(ToneGeneratorPagesTest, SecondPageBoxesAreLinkedAsTheirFieldsNeed)
{
    ToneGeneratorDialog2& page = makePage2();
    // Some object names, such as m_editSpinNumHarmonics, also exist on the first page with other
    // limits: 1 to 20 here, 1 to 100 there. The logarithmic scale is expected here even for ranges
    // that begin at 0, as with the tremolo and noise frequency boxes.
    const BoxLink links[] = {
        {"m_editSpinMagnitudeMin", -100, 0, 0, 1, " dB", false},
        {"m_editSpinMagnitudeMax", -100, 0, 0, 1, " dB", false},
        {"m_editSpinVibratoFrequency", 0, 20, 2, 0.1, " Hz", false},
        {"m_editSpinVibratoAmplitude", 0, 200, 0, 1, " cent", false},
        {"m_editSpinTremoloFrequency", 0, 20, 2, 1, " Hz", true},
        {"m_editSpinTremoloAmplitude", 0, 100, 2, 1, " dB", true},
        {"m_editSpinNoiseFrequency", 0, 1000, 2, 1, " Hz", true},
        {"m_editSpinNoiseAmplitude", 0, 400, 2, 0.1, "%", false},
        {"m_editSpinNumHarmonics", 1, 20, 0, 1, "", false},
        {"m_editSpinLacunarity", 0, 10, 2, 0.1, "", false},
        {"m_editSpinAmplitudeDBDelta", -32, 32, 2, 1, " dB", false},
    };
    for (const BoxLink& link : links)
        expectLinked(page, link);

    // The level boxes share the tip of the type combo, including the button of the upper level,
    // which is hidden for some types.
    const QString typeTip = child<QComboBox>(page, "m_magnitudeTypeCombo")->toolTip();
    EXPECT_EQ(typeTip, richParagraph(QStringLiteral("Set the overall intensity of the generated sound.")));
    EXPECT_EQ(child<QWidget>(page, "m_editSpinMagnitudeMin")->toolTip(), typeTip);
    EXPECT_EQ(child<QWidget>(page, "m_editSpinMagnitudeMaxBtn")->toolTip(), typeTip);
    EXPECT_EQ(child<QWidget>(page, "m_editSpinLacunarity")->toolTip(),
              richParagraph(QStringLiteral("Lacunarity is the frequency ratio of successive overtones (equivalent to "
                                           "the %1 setting for the overtone spacing of the fundamental).")
                                .arg(bold("multiply by"))));
    auto* list = child<QListWidget>(page, "m_noiseTarget");
    EXPECT_EQ(list->font().pointSize(), 9);
    EXPECT_EQ(list->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_TRUE(list->item(0)->flags() & Qt::ItemIsUserCheckable);
    // The list is made exactly six rows high, with 2 pixels added per row, so the six targets fit
    // without the scroll bar that is switched off. A row hint of 16 would give (16 + 2) * 6 = 108.
    EXPECT_EQ(list->height(), (list->sizeHintForRow(0) + 2) * 6);
}

} // namespace
