/*
 * Exercises the profile combo of the tool bar and the value controls beside it against a small
 * profile store that SetUp puts in place of the real one. A choice in the combo reaches the
 * window, whose override records the profile's name instead of applying it, so the tests read the
 * outcome from that list, the combo's row and the message bubble. Store and hotkey table are
 * shared by the whole process and are therefore copied before a test and put back after it. Modal
 * dialogs block their caller, so their answers are set up before the command that opens them.
 */
#include "MainWindowToolbarsTestSupport.h"
#include "Analysis/FrequencyConversion.h"
#include "Analysis/LinLogConverter.h"
#include "Dialogs/ProfileManagerDlg.h"
#include "Dialogs/SaveProfileDialog.h"
#include "Engine/AppEngine.h"
#include "Settings/HotkeyTable.h"
#include "Settings/SettingsSchema.h"
#include "Tonalis/DocumentView/ModalDialogTestSupport.h"
#include "ViewWidgets/NumericEditButton.h"
#include "ViewWidgets/NumericEditSpinBox.h"
#include "ViewWidgets/TnSlider.h"
#include "Widgets/ProfileList.h"
#include "Widgets/SlidersSpinBox.h"
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSignalSpy>
#include <QElapsedTimer>
#include <QTest>
#include <QTimer>
#include <QWhatsThis>
#include <functional>

namespace {

using namespace ToolbarTestSupport;

// The main window with the application's part of applying a profile
// recorded, and optionally the tool bars rebuilt from inside it as a
// profile with a toolbar section does.
class ProfilesWindow : public MainWindowTestSupport::TestMainWindow
{
public:
    void applySettingsProfile(SettingsSchema& profile) override
    {
        applied << profile.description;
        // This runs inside the old combo's activated signal, so the combo is replaced while its
        // own handler is still on the stack.
        if (rebuildOnApply)
            createToolBars();
    }

    QStringList applied;
    bool rebuildOnApply = false;
};

// The profile store of the test's own: "Alto" and "Tenor" under "Voice",
// "Lecture" under "Speech".
class ProfilesTest : public ToolbarFixture
{
protected:
    void SetUp() override
    {
        ToolbarFixture::SetUp();
        // Both saved members are copies by value, so the changes made to the shared objects below
        // do not reach them.
        savedProfiles = getSettingsSchemaManager();
        // The profile manager gives the profiles it shows profile commands.
        savedHotkeys = HotkeyTable::getInstance();
        SettingsSchemaManager& store = getSettingsSchemaManager();
        store.schemas.clear();
        store.hiddenNames.clear();
        store.categoryOrder = QStringList{"Voice", "Speech"};
        // No profile counts as the current one when a test begins.
        store.currentSchema = nullptr;
        store.currentName.clear();
        // Each pair is the profile's name followed by its category; the name is also the key in
        // the store.
        for (const auto& entry : {std::pair<const char*, const char*>{"Alto", "Voice"}, {"Tenor", "Voice"},
                                  {"Lecture", "Speech"}}) {
            SettingsSchema profile;
            profile.category = entry.second;
            profile.description = entry.first;
            store.schemas[entry.first] = profile;
        }
        // The scheme has to be in place before the window builds its tool bars, and it holds the
        // tools whose controls the tests look up by name.
        useScheme({{tool(ActionID::ID_FILE_NEW), tool(ActionID::IDC_NUMSLIDERS), tool(ActionID::IDC_DYNRANGETOP),
                    tool(ActionID::IDC_OUTPUTZOOM)},
                   {tool(ActionID::IDC_NOTE_MIN), tool(ActionID::IDC_NOTE_MAX), tool(ActionID::IDC_SCALE_MIN),
                    tool(ActionID::IDC_SCALE_MAX), tool(ActionID::ID_TOOLS_SELECTPROFILE)}});
        window = std::make_unique<ProfilesWindow>();
        window->initMainWindow();
        window->resize(1000, 400);
        window->show();
        // Lets the work queued by showing the window run before a test starts.
        QCoreApplication::processEvents();
    }

    void TearDown() override
    {
        // A bubble left by a test is a top-level widget, and bubble() would find it again in the
        // next test.
        QWhatsThis::hideText();
        window.reset();
        // The window and its pending deletions go first, so that no widget is left showing the
        // test's profiles when the store is put back.
        flushDeletions();
        getSettingsSchemaManager() = savedProfiles;
        HotkeyTable::getInstance() = savedHotkeys;
        ToolbarFixture::TearDown();
    }

    // Looked up anew on each call, which keeps it right after the tool bars were rebuilt and the
    // former combo was replaced.
    QComboBox* combo() const { return window->findChild<QComboBox*>(QStringLiteral("ProfileCombo")); }

    // Matches part of the text because the entries may carry padding, which the tests trim
    // elsewhere. Returns -1 when no entry holds the text.
    int indexOf(const QString& text) const { return combo()->findText(text, Qt::MatchContains); }

    // What a user's choice in the open list does.
    void choose(int index)
    {
        // Qt emits activated only for a choice made by the user, not for setCurrentIndex, so the
        // signal is sent by hand afterwards.
        combo()->setCurrentIndex(index);
        emit combo()->activated(index);
    }

    // The bubble of the what's-this text, while it shows.
    static QWidget* bubble()
    {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            // The bubble's class is private to Qt and has no public header, so it is recognised by
            // its class name.
            if (widget->isVisible() && QLatin1String(widget->metaObject()->className()) == "QWhatsThat")
                return widget;
        }
        return nullptr;
    }

    // Finds a control of the window by object name and type; the result is null if either does not
    // match.
    template <typename T>
    T* control(const char* name) const
    {
        return window->findChild<T*>(QString::fromLatin1(name));
    }

    SettingsSchemaManager savedProfiles;
    HotkeyTable::HotkeyTableInstance savedHotkeys;
    std::unique_ptr<ProfilesWindow> window;
};

// Spells out the whole list in order: the title row, each category followed by its profiles, and
// the manage entry at the end.
TEST_F(ProfilesTest, TheComboListsTheProfilesUnderTheirCategoriesBetweenTheFixedEntries)
{
    QComboBox* box = combo();
    ASSERT_NE(box, nullptr);
    QStringList texts;
    for (int i = 0; i < box->count(); ++i)
        texts << box->itemText(i).trimmed();
    EXPECT_EQ(texts,
              (QStringList{"Settings Profiles", "Voice", "Alto", "Tenor", "Speech", "Lecture", "Manage Profiles"}));
    // Rows 0, 1 and 4 are the title, "Voice" and "Speech"; row 5 is "Lecture", the one profile
    // under "Speech".
    for (int row : {0, 1, 4})
        EXPECT_TRUE(box->itemData(row, SchemaEditorRoles::NotSelectable).toBool()) << row;
    EXPECT_EQ(box->itemData(5, SchemaEditorRoles::SchemaName).toString(), "Lecture");
    EXPECT_EQ(box->currentIndex(), 0);

    // The open list, for a look.
    box->showPopup();
    QWidget* popup = box->view()->window();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(popup));
    saveScreenshot(*popup, QStringLiteral("MainWindowProfileList-open"));
    box->hidePopup();
}

TEST_F(ProfilesTest, AChosenProfileIsAppliedAndNamedForTwoSeconds)
{
    const int tenor = indexOf("Tenor");
    // Started before the choice, so the measured time is never shorter than the time the name has
    // been up.
    QElapsedTimer sinceChosen;
    sinceChosen.start();
    choose(tenor);
    EXPECT_EQ(window->applied, QStringList{"Tenor"});
    EXPECT_EQ(combo()->currentIndex(), tenor);
    (void)QTest::qWaitFor([] { return bubble() != nullptr; }, 10000);
    QWidget* shown = bubble();
    ASSERT_NE(shown, nullptr);
    // Below the combo box, which names the profile while the bubble is up.
    EXPECT_GT(shown->geometry().bottom(), combo()->mapToGlobal(QPoint(0, combo()->height())).y());
    EXPECT_EQ(combo()->currentText().trimmed(), "Tenor");
    saveScreenshot(*window, QStringLiteral("MainWindowProfileApplied"));
    shown->grab().save(QStringLiteral(LUMO_TEST_RESULTS_DIR "/MainWindowProfileBubble.png"));

    // Still named shortly before the two seconds are up (the screenshots
    // above may have taken that long on a loaded machine: then this look
    // proves nothing and is left out), and no longer soon after.
    const qint64 beforeTheEnd = 1800 - sinceChosen.elapsed();
    // If the screenshots took 600 ms, for example, the wait is 1200 ms and the look happens at
    // about 1800 ms.
    if (beforeTheEnd > 0) {
        // Time itself is tested: the name stays until the two seconds are nearly up.
        QTest::qWait(int(beforeTheEnd));
        // The wait may overrun on a busy machine, so the clock is read again; past 1950 ms the
        // name may rightly be gone.
        if (sinceChosen.elapsed() < 1950) {
            EXPECT_EQ(combo()->currentIndex(), tenor);
        }
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return combo()->currentIndex() == 0; }, 3000));
    // Leaves 50 ms of tolerance below the two seconds for the timer's precision.
    EXPECT_GE(sinceChosen.elapsed(), 1950) << "the name went before the two seconds were up";
    EXPECT_EQ(bubble(), nullptr);
    // Choosing it again applies it again.
    choose(tenor);
    EXPECT_EQ(window->applied, (QStringList{"Tenor", "Tenor"}));
}

TEST_F(ProfilesTest, AMousePressTakesTheMessageDownAtOnce)
{
    choose(indexOf("Alto"));
    (void)QTest::qWaitFor([] { return bubble() != nullptr; }, 10000);
    ASSERT_NE(bubble(), nullptr);
    // The press lands in the central widget, away from both the combo and the bubble, so a click
    // anywhere in the content is enough to end the message.
    QTest::mousePress(window->centralWidget(), Qt::LeftButton, Qt::NoModifier, QPoint(20, 20));
    QTest::mouseRelease(window->centralWidget(), Qt::LeftButton, Qt::NoModifier, QPoint(20, 20));
    // At once: only what the press left queued may run, well inside the bubble's two seconds.
    QCoreApplication::processEvents();
    EXPECT_EQ(combo()->currentIndex(), 0);
    EXPECT_EQ(bubble(), nullptr);
}

TEST_F(ProfilesTest, HeadersTheRestingEntryAndVanishedProfilesApplyNothing)
{
    for (const QString& text : {QStringLiteral("Voice"), QStringLiteral("Speech"), QStringLiteral("Settings Profiles")}) {
        SCOPED_TRACE(text.toStdString());
        // These rows are forced from code, so it is the handler for the choice that has to turn
        // them down, not the list.
        choose(indexOf(text));
        EXPECT_TRUE(window->applied.isEmpty());
    }
    // A profile deleted behind the combo's back.
    const int lecture = indexOf("Lecture");
    // The index was taken before the erase and the combo is not refreshed, so the row still names
    // a profile that the store no longer has.
    getSettingsSchemaManager().schemas.erase(QStringLiteral("Lecture"));
    choose(lecture);
    // The message would be shown by a queued call.
    QCoreApplication::processEvents();
    EXPECT_TRUE(window->applied.isEmpty());
    EXPECT_EQ(bubble(), nullptr);
}

TEST_F(ProfilesTest, ARebuildWhileApplyingLeavesTheNewComboOnTheChoice)
{
    window->rebuildOnApply = true;
    // Turns null when the old combo is destroyed, which tells the two combos apart without
    // touching a dead object.
    const QPointer<QComboBox> before = combo();
    const int alto = indexOf("Alto");
    choose(alto);
    EXPECT_EQ(window->applied, QStringList{"Alto"});
    // The old combo was still emitting its signal during the rebuild, so its end is checked after
    // the deferred deletions have run.
    flushDeletions();
    EXPECT_FALSE(before);
    ASSERT_NE(combo(), nullptr);
    // The choice was made on the old combo; the new one must show the same row, and the bubble
    // must still appear for it.
    EXPECT_EQ(combo()->currentIndex(), alto);
    (void)QTest::qWaitFor([] { return bubble() != nullptr; }, 10000);
    EXPECT_NE(bubble(), nullptr);
    EXPECT_EQ(combo()->currentText().trimmed(), "Alto");
}

// Runs answer on the first modal dialog of type T that opens, from the
// event loop it runs in.
template <typename T>
class ModalAnswer
{
public:
    // Create this before the call that opens the dialog, because that call returns only when the
    // dialog has closed. The timer has no limit of its own and keeps looking every 20 ms until a
    // matching dialog is active.
    explicit ModalAnswer(std::function<void(T&)> answer) : answer(std::move(answer))
    {
        QObject::connect(&timer, &QTimer::timeout, [this] {
            if (auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget())) {
                // Stopped before the answer runs, so an answer that spins an event loop of its own
                // is not entered a second time.
                timer.stop();
                ++seen;
                // The qualifier picks the member; the constructor's parameter of the same name has
                // already been moved from.
                this->answer(*dialog);
            }
        });
        timer.start(20);
    }
    int seen = 0;

private:
    std::function<void(T&)> answer;
    // Declared after the function it calls and therefore destroyed before it.
    QTimer timer;
};

TEST_F(ProfilesTest, TheLastEntryOpensTheManagerAndTheComboFollowsItsChanges)
{
    // Deletes "Lecture" and then rejects the dialog. The checks below expect the profile to be
    // gone all the same, so leaving the manager this way does not undo a deletion.
    ModalAnswer<ProfileManagerDlg> answer([](ProfileManagerDlg& dialog) {
        const int row = dialog.schemeList->findText(QStringLiteral("Lecture"), Qt::MatchContains);
        if (row >= 0) {
            dialog.schemeList->setCurrentIndex(row);
            dialog.deleteSchemeButton->click();
        }
        dialog.reject();
    });
    // Returns after the manager has closed, so the combo's new state can be checked right away.
    choose(combo()->count() - 1);
    EXPECT_EQ(answer.seen, 1);
    EXPECT_TRUE(window->applied.isEmpty());
    EXPECT_EQ(combo()->currentIndex(), 0);
    EXPECT_EQ(indexOf("Lecture"), -1);
    EXPECT_EQ(getSettingsSchemaManager().schemas.count(QStringLiteral("Lecture")), 0u);
    // The manage entry is still the last one and still opens the manager.
    EXPECT_EQ(combo()->itemText(combo()->count() - 1), "Manage Profiles");
}

// Goes through three ways out of the save dialog: saving with a success box, saving and moving on
// to the manager, and escaping without a save. Each must leave the combo on row 0 and apply
// nothing.
TEST_F(ProfilesTest, AfterTheSaveCommandTheComboShowsTheStoreOnItsTitleRow)
{
    struct Case
    {
        const char* what;
        std::function<void(SaveProfileDialog&)> act;
        bool boxShown;       // the success box
        bool managerOpened;
        const char* added;   // the profile the store gained, if any
    };
    const Case cases[] = {
        {"save",
         [](SaveProfileDialog& dialog) {
             dialog.getNameEdit()->setText(QStringLiteral("Bass"));
             dialog.OnBnClickedWriteSettingsToProfile();
         },
         true, false, "Bass"},
        {"advanced",
         [](SaveProfileDialog& dialog) {
             dialog.getNameEdit()->setText(QStringLiteral("Bass"));
             dialog.m_advancedButton->click();
         },
         false, true, "Bass"},
        {"escape", [](SaveProfileDialog& dialog) { dialog.reject(); }, false, false, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The first two cases both add "Bass", so it is removed and the combo refreshed before
        // each case.
        getSettingsSchemaManager().schemas.erase(QStringLiteral("Bass"));
        window->OnUpdateSelectProfile();
        {
            // Moves the combo off its title row without signals, so that finding it on row 0
            // afterwards proves the command put it there.
            const QSignalBlocker blocker(combo());
            combo()->setCurrentIndex(indexOf("Lecture"));
        }
        // The answers are registered in the order in which the dialogs are expected, and before
        // the command blocks in the first of them.
        ModalDialogs::Answerer answers;
        answers.dialog<SaveProfileDialog>(c.act);
        if (c.boxShown)
            answers.box(QMessageBox::Ok);
        if (c.managerOpened)
            answers.dialog<ProfileManagerDlg>([](ProfileManagerDlg& dialog) { dialog.reject(); });
        window->OnToolsSaveprofile();

        QStringList kinds;
        // A dialog is noted by its recorded text, a message box by kind and title, giving entries
        // such as "box:Success".
        for (const ModalDialogs::Shown& shown : answers.shown)
            kinds << (shown.kind == "dialog" ? shown.text : shown.kind + ":" + shown.title);
        QStringList expected{"SaveProfileDialog"};
        if (c.boxShown)
            expected << "box:Success";
        if (c.managerOpened)
            expected << "ProfileManagerDlg";
        EXPECT_EQ(kinds, expected);
        EXPECT_EQ(answers.unexpected, 0);
        EXPECT_EQ(combo()->currentIndex(), 0);
        EXPECT_EQ(getSettingsSchemaManager().schemas.count(QStringLiteral("Bass")), c.added ? 1u : 0u);
        // A missing entry gives -1 and the title row is 0, so a profile that is listed has an
        // index above 0.
        EXPECT_EQ(indexOf("Bass") > 0, c.added != nullptr);
        EXPECT_TRUE(window->applied.isEmpty());
    }
}

// Sets values in the engine, refreshes the controls and checks that they follow without emitting a
// change, since a change would travel back and overwrite the engine's values.
TEST_F(ProfilesTest, RefreshingTheValueControlsFeedsNothingBack)
{
    Options::AnalyzerData& analyzer = engine->getOptions().analyzerData;
    // The fractions make a write back visible: the sliders show whole numbers, 12 for -12.7 and 60
    // for 60.9, so a value returned from them would have lost its decimals.
    analyzer.colorMapTop = -12.7;
    analyzer.colorMapRange = 60.9;
    SliderData& sliders = engine->getCurrentSliderData();
    sliders.setNumSliders(5, true);
    // Cleared after the set-up, so that a flag found set at the end could only come from the
    // refresh.
    sliders.changed = false;
    LinLogConverter& axis = engine->getLinLogConverter();
    axis.setRange(220.0, 1760.0, false);
    axis.changed = false;

    auto* brightness = control<TnSlider>("DynRangeTopSlider");
    auto* contrast = control<TnSlider>("OutputZoomSlider");
    auto* count = control<QWidget>("NumSlidersBox")->findChild<SlidersSpinBox*>();
    auto* minSpin = control<QWidget>("ScaleMinBox")->findChild<NumericEditSpinBox*>();
    auto* maxSpin = control<QWidget>("ScaleMaxBox")->findChild<NumericEditSpinBox*>();
    ASSERT_TRUE(brightness && contrast && count && minSpin && maxSpin);
    // The spies are attached after the values are set in the engine and just before the refresh,
    // so they count what the refresh itself emits.
    QSignalSpy brightnessSpy(brightness, &QSlider::valueChanged);
    QSignalSpy countSpy(count, qOverload<double>(&QDoubleSpinBox::valueChanged));
    QSignalSpy minSpy(minSpin, qOverload<double>(&QDoubleSpinBox::valueChanged));
    window->refreshActions();

    EXPECT_EQ(brightness->value(), 12);
    EXPECT_EQ(contrast->value(), 60);
    EXPECT_EQ(count->value(), 5.0);
    EXPECT_EQ(minSpin->value(), 220.0);
    EXPECT_EQ(maxSpin->value(), 1760.0);
    EXPECT_EQ(brightnessSpy.count(), 0);
    EXPECT_EQ(countSpy.count(), 0);
    EXPECT_EQ(minSpy.count(), 0);
    // The engine kept what it had.
    EXPECT_DOUBLE_EQ(analyzer.colorMapTop, -12.7);
    EXPECT_DOUBLE_EQ(analyzer.colorMapRange, 60.9);
    EXPECT_FALSE(sliders.changed);
    EXPECT_FALSE(axis.changed);
    const FrequencyConverter& notes = FrequencyConverter::instance();
    EXPECT_EQ(control<QComboBox>("NoteMinCombo")->currentIndex(), notes.naturalNotesListIndex(220.0));
    EXPECT_EQ(control<QComboBox>("NoteMaxCombo")->currentIndex(), notes.naturalNotesListIndex(1760.0));
}

TEST_F(ProfilesTest, ALowestFrequencyOfNoAvailableNoteKeepsTheComboWhereItWas)
{
    auto* noteMin = control<QComboBox>("NoteMinCombo");
    ASSERT_NE(noteMin, nullptr);
    {
        // Placed without the scale controller hearing of it: a choice of a
        // note would move the range.
        const QSignalBlocker blocker(noteMin);
        noteMin->setCurrentIndex(3);
    }
    LinLogConverter& axis = engine->getLinLogConverter();
    const FrequencyConverter& notes = FrequencyConverter::instance();
    // Far above the highest note the list holds.
    axis.requiredMin = notes.noteFrequency(150);
    // Makes sure the case is real: the frequency has no entry in the note list.
    ASSERT_EQ(axis.lowerNoteListIndex(), -1);
    window->refreshActions();
    // Passing the -1 on to the combo would clear its selection; the refresh has to leave row 3
    // alone.
    EXPECT_EQ(noteMin->currentIndex(), 3);
}

TEST_F(ProfilesTest, TheSliderCountFixesTheSlidersFirstAndSetsTheCount)
{
    auto* count = control<QWidget>("NumSlidersBox")->findChild<SlidersSpinBox*>();
    ASSERT_NE(count, nullptr);
    // Signals are not blocked here, so the change reaches the engine just as an edit in the box
    // would.
    count->setValue(9);
    EXPECT_EQ(engine->getCurrentSliderData().count, 9);
    // Nothing follows a refresh of the same value.
    window->refreshActions();
    EXPECT_EQ(count->value(), 9.0);
    EXPECT_EQ(engine->getCurrentSliderData().count, 9);
}

TEST_F(ProfilesTest, AProfileKeyAppliesItsProfileAndAFreeSlotNothing)
{
    HotkeyTable::HotkeyTableInstance& table = HotkeyTable::getInstance();
    // The table is a reference to the shared instance, while this is a copy to restore it from.
    const HotkeyTable::HotkeyTableInstance savedTable = table;
    SettingsSchemaManager* savedManager = HotkeyTable::profileManager;
    HotkeyTable::profileManager = &getSettingsSchemaManager();
    table.assignProfileSlot(QStringLiteral("Lecture"));
    const int slot = table.findProfileCommandIndex(QStringLiteral("Lecture"));
    ASSERT_GE(slot, HotkeyTable::firstProfileCommand);

    window->OnToolsSelectprofileCmd(slot);
    EXPECT_EQ(window->applied, QStringList{"Lecture"});
    // Picks a command other than the one "Lecture" received: the first profile command, or the one
    // after it if "Lecture" took the first.
    const int freeSlot = slot == HotkeyTable::firstProfileCommand ? slot + 1 : HotkeyTable::firstProfileCommand;
    window->OnToolsSelectprofileCmd(freeSlot);
    // A profile the store lost is not applied either.
    getSettingsSchemaManager().schemas.erase(QStringLiteral("Lecture"));
    // The slot is the same as before and only the store has changed, so the list of applied
    // profiles must not grow.
    window->OnToolsSelectprofileCmd(slot);
    EXPECT_EQ(window->applied, QStringList{"Lecture"});

    table = savedTable;
    // The fixture's TearDown restores the table but not this static pointer, so it is put back
    // here.
    HotkeyTable::profileManager = savedManager;
}

} // namespace
