/*
 * Checks the scale page against records that its edits reach at different times. The tuning sits
 * in the process-wide FrequencyConverter and changes as soon as a pitch or notation is entered;
 * the axis and the options belong to the engine and are checked after OnOK; the note name switch
 * goes through a shared action of the main window. The fixture therefore saves and restores the
 * tuning, while prepare gives each case a fresh axis. The note list runs from high to low, so a
 * larger row number means a lower note, which the expected ranges depend on.
 */
#include "Support/SilentMainApp.h"
#include "OptionPages/ScaleOptionsDialog.h"
#include "Ambitus/MusicFont.h"
#include "Analysis/FrequencyConversion.h"
#include "Analysis/LinLogConverter.h"
#include "Engine/AppEngine.h"
#include "Engine/AppEngineImplementation.h"
#include "Options/QuillonOptions.h"
#include "Settings/CommandNameTable.h"
#include "Shell/StringTableQt.h"
#include "Support/EngineTestSupport.h"
#include "Ui/MainApp.h"
#include "Ui/MainAppWindow.h"
#include "ViewWidgets/FontStyleComboBox.h"
#include "ViewWidgets/NumericEditButton.h"
#include "ViewWidgets/NumericEditSpinBox.h"
#include "Widgets/ScaleWidgetController.h"
#include "ui_ScaleOptionsForm.h"
#include <QAbstractButton>
#include <QAction>
#include <QDir>
#include <QLocale>
#include <QSignalBlocker>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace {

using ScalePageFakeMainApp = SilentMainApp;

// The main window as far as the page reaches it: a widget holding the two
// shared label actions under their stored names, counting their triggers.
class ScalePageWindow : public FileSessionManager::MainAppWindow
{
public:
    // The actions can be found by the names from the command table, as children of the widget,
    // which also deletes them. 134 counts as a note name trigger and 135 as a frequency trigger;
    // triggered reports a click or a trigger call but not a plain setChecked, so syncing the state
    // adds nothing to the counts.
    ScalePageWindow()
    {
        for (int command : {134, 135}) {
            auto* action = new QAction(&widget);
            action->setObjectName(CommandNameTable::getName(command));
            action->setCheckable(true);
            QObject::connect(action, &QAction::triggered, [this, command] { ++(command == 134 ? noteNameTriggers : frequencyTriggers); });
        }
    }
    void startLevelMeterTimer() override {}
    void stopLevelMeterTimer() override {}
    void onRecordingStateChanged() override {}
    QWidget* getMainWidget() override { return &widget; }
    void onSelectionEmptyChanged(bool) override {}
    void onLTASThreadFinished() override {}
    QMenu* createFileContextMenu() override { return nullptr; }
    void onInputVolumeChanged() override {}
    void onOutputVolumeChanged() override {}

    QWidget widget;
    int noteNameTriggers = 0;
    int frequencyTriggers = 0;
};

// Counts the engine's level-4 updates, the only ones that tell every
// customisation listener.
class ScalePageUpdateCounter : public CustomUIListener
{
public:
    void onCustomUIChanged() override { ++count; }
    int count = 0;
};

// Row 0 is the highest note, so the frequency falls as the position rises. The position must be a
// valid row.
double scalePageListFrequency(int position)
{
    const FrequencyConverter& notes = FrequencyConverter::instance();
    return notes.noteFrequency(notes.naturalNotesDescending[size_t(position)]);
}

// The nudge of 1e-11 settles halves upwards: lrint under the default rounding mode takes 440.5 to
// the even 440, but with the nudge to 441.
double scalePageWholeHz(double hz)
{
    return double(std::lrint(hz + 1e-11));
}

// The way back from a note number to its row. Returns -1 for a note the list does not hold, which
// is no valid row for scalePageListFrequency.
int scalePageListPosition(int note)
{
    const std::vector<int32_t>& list = FrequencyConverter::instance().naturalNotesDescending;
    for (size_t i = 0; i < list.size(); ++i) {
        if (list[i] == note)
            return int(i);
    }
    return -1;
}

// Clicks 8 pixels from the left edge, where the indicator sits, since the middle of a wide button
// may lie beyond its text. A null button ends this helper alone; the calling test goes on with the
// failure recorded.
void clickScalePageButton(QAbstractButton* button)
{
    ASSERT_NE(button, nullptr);
    QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, QPoint(8, button->height() / 2));
}

// A real engine of the test's own whose axis starts at 468 to 2000 Hz
// (logarithmic, unaligned): 468 Hz is nearest to B4 at A4 = 440 Hz and to
// A4 at 442 Hz. The application-wide tuning is put back after each test.
class ScaleOptionsDialogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QLocale::setDefault(QLocale::c());
        ASSERT_TRUE(dir.isValid());
        // The program registers the accidentals' font at start-up.
        MusicFont::registerMusicFont();
        FrequencyConverter& notes = FrequencyConverter::instance();
        savedPitch = notes.a1Freq;
        savedNotation = notes.notation;
        savedSharp = notes.useSharpAccidental;
        notes.a1Freq = 440.0;
        notes.setNotation(FrequencyConverter::English);
        notes.useSharpAccidental = true;
        // The pitch and the accidental are set as plain fields, so the tables are rebuilt
        // afterwards for the note frequencies to follow.
        notes.rebuildTables();
        FileSessionManager::MainAppWindow::setRegistered(&window);
        prepare();
    }

    // The listener and the engine go before the window is unregistered, and the window member
    // outlives both. The engine check covers a SetUp that stopped before prepare.
    void TearDown() override
    {
        updates.reset();
        if (engine)
            engine->setMainApp(nullptr);
        engine.reset();
        FileSessionManager::MainAppWindow::setRegistered(nullptr);
        FrequencyConverter& notes = FrequencyConverter::instance();
        notes.a1Freq = savedPitch;
        notes.setNotation(savedNotation);
        notes.useSharpAccidental = savedSharp;
        notes.rebuildTables();
    }

    // The axis and options every case starts from (one engine for all).
    void prepare()
    {
        if (!engine) {
            engine = EngineTestSupport::makeEngine(dir.path());
            engine->setMainApp(&app);
            // With a file open an update is carried out at once.
            ASSERT_NE(EngineTestSupport::openActiveSession(*engine->getImplementation(), dir, 4410), nullptr);
            updates = std::make_unique<ScalePageUpdateCounter>();
        }
        // A new converter drops what an earlier case left, such as the alignment to piano keys.
        // The count is cleared last so that updates from this preparation do not show up in a
        // test.
        engine->getLinLogConverter() = LinLogConverter();
        engine->getLinLogConverter().setScaleMode(LinLogConverter::Logarithmic, false);
        engine->getLinLogConverter().setRange(468.0, 2000.0, false);
        engine->getOptions().drawTempered = true;
        updates->count = 0;
    }

    LinLogConverter& axis() { return engine->getLinLogConverter(); }

    // The page as the sheet makes it: built, shown, then armed.
    std::unique_ptr<ScaleOptionsDialog> openPage()
    {
        auto page = std::make_unique<ScaleOptionsDialog>(nullptr);
        page->resize(551, 381);
        page->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(page.get()));
        page->arm();
        return page;
    }

    QTemporaryDir dir;
    StringTableQt strings;
    ScalePageFakeMainApp app;
    ScalePageWindow window;
    std::unique_ptr<AppEngine> engine;
    std::unique_ptr<ScalePageUpdateCounter> updates;
    double savedPitch = 440.0;
    int32_t savedNotation = FrequencyConverter::English;
    bool savedSharp = true;
};

TEST_F(ScaleOptionsDialogTest, OpensOnTheAxisTheTuningAndTheSwitchesUnmodified)
{
    std::unique_ptr<ScaleOptionsDialog> page = openPage();
    Ui::ScaleOptionsForm& form = page->form();
    EXPECT_EQ(page->windowTitle(), "Scale");
    EXPECT_EQ(form.m_editSpinScaleMin->value(), 468.0);
    EXPECT_EQ(form.m_editSpinScaleMax->value(), 2000.0);
    // Among the listed notes 468 Hz lies 28 Hz above A4 (440) and about 25.9 Hz below B4 (about
    // 493.9), so B4 is chosen.
    EXPECT_EQ(form.m_minNoteCombo->currentIndex(), scalePageListPosition(59)); // B4
    EXPECT_TRUE(form.m_scaleLogButton->isChecked());
    EXPECT_TRUE(form.m_sharpButton->isChecked());
    EXPECT_EQ(form.m_sharpLabel->text(), "#");
    EXPECT_EQ(form.m_flatLabel->text(), "b");
    EXPECT_EQ(form.m_editSpinConcertPitch->value(), 440.0);
    EXPECT_EQ(form.m_editSpinConcertPitch->minimum(), 340.0);
    EXPECT_EQ(form.m_editSpinConcertPitch->maximum(), 540.0);
    EXPECT_EQ(form.m_editSpinConcertPitch->suffix(), " Hz");
    ASSERT_EQ(form.m_pitchNotationList->count(), 3);
    EXPECT_EQ(form.m_pitchNotationList->itemText(0), "Helmholtz   (C2-C,c-c5, Concert A = a1)");
    EXPECT_EQ(form.m_pitchNotationList->itemText(2), "Piano with 88 Keys (A1-C88, Concert A = A49)");
    EXPECT_EQ(form.m_pitchNotationList->currentIndex(), 1);
    EXPECT_TRUE(form.m_drawTemperedButton->isChecked());
    EXPECT_EQ(form.m_displayNote->isChecked(), engine->getDefaultSliderData().showNoteName);
    EXPECT_TRUE(form.m_scaleLogButton->toolTip().endsWith("the same size.\""));
    for (QAbstractButton* box : {static_cast<QAbstractButton*>(form.m_displayNote), static_cast<QAbstractButton*>(form.m_displayFrequency),
                                 static_cast<QAbstractButton*>(form.m_drawTemperedButton)})
        EXPECT_FALSE(box->icon().isNull());
    EXPECT_FALSE(page->isModified());
    EXPECT_FALSE(page->isApplyPending());
    QDir().mkpath(QStringLiteral(LUMO_TEST_RESULTS_DIR));
    QCoreApplication::processEvents();
    page->grab().save(QStringLiteral(LUMO_TEST_RESULTS_DIR "/ScaleOptionsDialog.png"));
}

// Each edit on a fresh page, then what the engine's axis, the tuning and the
// options hold after the apply, and the update it asked for.
TEST_F(ScaleOptionsDialogTest, EditsReachTheRecordsOnTheApply)
{
    const int a3 = scalePageListPosition(45);
    struct Case
    {
        const char* name;
        std::function<void(Ui::ScaleOptionsForm&)> edit;
        // Also gives the expected number of updates: one after the apply of a modified page, none
        // otherwise.
        bool modified;
        double min; // after the apply
        double max;
        bool aligned;
        std::function<void()> check; // more of the record after the apply
    };
    // Signals of the first combo are blocked, so the page hears of one change with both rows
    // already in place. Without this it would act on the first row paired with the old second one.
    const auto choose = [](QComboBox* first, int firstRow, QComboBox* second, int secondRow) {
        {
            const QSignalBlocker blocker(first);
            first->setCurrentIndex(firstRow);
        }
        second->setCurrentIndex(secondRow);
    };
    // Chosen notes become whole Hz and align the axis. Row 30 in both combos would give an empty
    // range, so the upper end moves to row 29, the next higher note; at row 0 nothing lies above,
    // so the lower end moves to row 1. Ends chosen the wrong way round, "from" at a3 and "to" at
    // a3 + 3, are swapped. Typed values leave the axis unaligned, while switching to linear aligns
    // it with its range kept. The notation already in use and the note name switch leave the page
    // unmodified and ask for no update.
    const Case cases[] = {
        {"the same note in both",
         [&](Ui::ScaleOptionsForm& f) { choose(f.m_minNoteCombo, 30, f.m_maxNoteCombo, 30); }, true,
         scalePageWholeHz(scalePageListFrequency(30)), scalePageWholeHz(scalePageListFrequency(29)), true, {}},
        {"the highest note in both",
         [&](Ui::ScaleOptionsForm& f) { choose(f.m_maxNoteCombo, 0, f.m_minNoteCombo, 0); }, true,
         scalePageWholeHz(scalePageListFrequency(1)), scalePageWholeHz(scalePageListFrequency(0)), true, {}},
        {"\"from\" above \"to\"",
         [&](Ui::ScaleOptionsForm& f) { choose(f.m_maxNoteCombo, a3 + 3, f.m_minNoteCombo, a3); }, true,
         scalePageWholeHz(scalePageListFrequency(a3 + 3)), scalePageWholeHz(scalePageListFrequency(a3)), true, {}},
        {"typed 100 to 5000 Hz",
         [](Ui::ScaleOptionsForm& f) {
             // setValue alone does not count as finished typing; the signal that follows stands
             // for Enter or leaving the field.
             f.m_editSpinScaleMin->setValue(100.0);
             emit f.m_editSpinScaleMin->editingFinished();
             f.m_editSpinScaleMax->setValue(5000.0);
             emit f.m_editSpinScaleMax->editingFinished();
         },
         true, 100.0, 5000.0, false, {}},
        {"linear", [](Ui::ScaleOptionsForm& f) { clickScalePageButton(f.m_scaleLinearButton); }, true, 468.0,
         2000.0, true, [&] { EXPECT_EQ(axis().scaleMode, LinLogConverter::Linear); }},
        {"flat accidental", [](Ui::ScaleOptionsForm& f) { clickScalePageButton(f.m_flatButton); }, true, 468.0,
         2000.0, false, [] { EXPECT_FALSE(FrequencyConverter::instance().useSharpAccidental); }},
        {"no tempered lines", [](Ui::ScaleOptionsForm& f) { clickScalePageButton(f.m_drawTemperedButton); }, true,
         468.0, 2000.0, false, [&] { EXPECT_FALSE(engine->getOptions().drawTempered); }},
        {"concert pitch 442 Hz",
         [](Ui::ScaleOptionsForm& f) {
             f.m_editSpinConcertPitch->setValue(442.0);
             emit f.m_editSpinConcertPitch->editingFinished();
         },
         true, 468.0, 2000.0, false, [] { EXPECT_EQ(FrequencyConverter::instance().a1Freq, 442.0); }},
        {"the notation in use", [](Ui::ScaleOptionsForm& f) { f.m_pitchNotationList->setCurrentIndex(1); }, false,
         468.0, 2000.0, false, [] { EXPECT_EQ(FrequencyConverter::instance().notation, 1); }},
        {"show note name",
         [](Ui::ScaleOptionsForm& f) { clickScalePageButton(f.m_displayNote); }, false, 468.0, 2000.0, false,
         [&] { EXPECT_EQ(window.noteNameTriggers, 1); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        prepare();
        // prepare does not reset this counter, and the last case expects exactly one trigger.
        window.noteNameTriggers = 0;
        std::unique_ptr<ScaleOptionsDialog> page = openPage();
        c.edit(page->form());
        EXPECT_EQ(page->isModified(), c.modified);
        page->OnOK();
        EXPECT_DOUBLE_EQ(axis().requiredMin, c.min);
        EXPECT_DOUBLE_EQ(axis().requiredMax, c.max);
        EXPECT_EQ(axis().adjustPianoKeys, c.aligned);
        EXPECT_EQ(updates->count, c.modified ? 1 : 0);
        EXPECT_FALSE(page->isModified());
        if (c.check)
            c.check();
        // The combos show the notes nearest to the ends under the tuning.
        EXPECT_EQ(page->form().m_minNoteCombo->currentIndex(), axis().lowerNoteListIndex());
        EXPECT_EQ(page->form().m_maxNoteCombo->currentIndex(), axis().upperNoteListIndex());
        page.reset();
        // The tuning is global and prepare leaves it alone, so the pitch and accidental cases
        // would carry over into the next one. The notation needs no reset, as no case here changes
        // it.
        FrequencyConverter& notes = FrequencyConverter::instance();
        notes.a1Freq = 440.0;
        notes.useSharpAccidental = true;
        notes.rebuildTables();
    }
}

TEST_F(ScaleOptionsDialogTest, AConcertPitchReachesTheNoteTableAtOnce)
{
    std::unique_ptr<ScaleOptionsDialog> page = openPage();
    Ui::ScaleOptionsForm& form = page->form();
    ASSERT_EQ(form.m_minNoteCombo->currentIndex(), scalePageListPosition(59)); // B4 at 440 Hz
    form.m_editSpinConcertPitch->setValue(442.0);
    emit form.m_editSpinConcertPitch->editingFinished();

    // Before any apply: the application's note table, the page's range in
    // Hz, and its combos on the notes nearest to it now.
    const FrequencyConverter& notes = FrequencyConverter::instance();
    // Twelve semitones above the reference is one octave, twice the pitch: 884 Hz for 442.
    // Checking both shows that more than the reference entry has followed.
    EXPECT_DOUBLE_EQ(notes.noteFrequency(FrequencyConverter::ReferenceNote), 442.0);
    EXPECT_DOUBLE_EQ(notes.noteFrequency(FrequencyConverter::ReferenceNote + 12), 884.0);
    EXPECT_DOUBLE_EQ(page->converter().requiredMin, 468.0);
    EXPECT_DOUBLE_EQ(page->converter().requiredMax, 2000.0);
    // At 442 Hz the gaps turn round: A4 is 26 Hz below 468 and B4 about 28.1 Hz above, so the
    // combo moves to the lower note although the range in Hz stays.
    EXPECT_EQ(form.m_minNoteCombo->currentIndex(), scalePageListPosition(57)); // A4 at 442 Hz
    EXPECT_TRUE(page->isModified());
    EXPECT_EQ(form.m_editSpinConcertPitchBtn->isLogarithmic(), false);
}

TEST_F(ScaleOptionsDialogTest, AnotherNotationRenamesTheNotesAtOnceAndMarksThePage)
{
    std::unique_ptr<ScaleOptionsDialog> page = openPage();
    Ui::ScaleOptionsForm& form = page->form();
    // Taken before the change, to prove that the text is really different afterwards; a match with
    // getNoteName alone could come from names that never changed.
    const QString englishTop = form.m_minNoteCombo->itemText(0);
    // The enumeration value serves as the row number, so the list must keep the order of the
    // enumeration.
    form.m_pitchNotationList->setCurrentIndex(FrequencyConverter::German);
    EXPECT_EQ(FrequencyConverter::instance().notation, FrequencyConverter::German);
    EXPECT_TRUE(page->isModified());
    const FrequencyConverter& notes = FrequencyConverter::instance();
    ASSERT_EQ(form.m_minNoteCombo->count(), int(notes.naturalNotesDescending.size()));
    EXPECT_EQ(form.m_minNoteCombo->itemText(0), notes.getNoteName(notes.naturalNotesDescending.front()));
    EXPECT_NE(form.m_minNoteCombo->itemText(0), englishTop);
    EXPECT_EQ(form.m_minNoteCombo->currentIndex(), page->converter().lowerNoteListIndex());
}

} // namespace
