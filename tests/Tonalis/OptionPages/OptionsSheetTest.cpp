/*
 * Tests the options dialog as a whole: which page it opens on, how it closes, which help topic it
 * asks for and how edited device choices reach the engine. The fixture supplies a real engine, a
 * private settings store and two hooks that record saving and help requests. Probe pages put into
 * the sheet's stack show in what order it asks and applies its pages. A sheet stores its geometry
 * when it closes but saves the user settings only when it is destroyed, so a test that counts
 * saves has to destroy it first.
 */
#include "Support/SilentMainApp.h"
#include "Devices/DeviceOptionsManager.h"
#include "Engine/AppEngine.h"
#include "OptionPages/AnalyzerViewSettingsParent.h"
#include "OptionPages/CustomizeOtherDialog.h"
#include "OptionPages/OptionsPage.h"
#include "OptionPages/OptionsSelectorWnd.h"
#include "OptionPages/OptionsSheet.h"
#include "Options/AuxWindowLayout.h"
#include "Options/QuillonOptions.h"
#include "Support/EngineTestSupport.h"
#include "Ui/MainApp.h"
#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <functional>
#include <memory>

namespace {

using SheetFakeMainApp = SilentMainApp;

// A page of the test's own: counts what the sheet asks of it and refuses to
// be closed when told to.
class ProbePage : public OptionsPage
{
public:
    explicit ProbePage(bool refuse = false) : OptionsPage(nullptr), refuse(refuse) {}
    bool OnKillActive() override
    {
        ++killActiveCalls;
        return !refuse;
    }
    void OnOK() override
    {
        ++okCalls;
        // Runs before the flag is cleared, so a test can look at the state in the middle of an
        // apply. An empty std::function would throw when called, hence the check.
        if (whileApplying)
            whileApplying();
        clearModified();
    }

    bool refuse;
    std::function<void()> whileApplying;
    int killActiveCalls = 0;
    int okCalls = 0;
};

// In stack order: a title's index is its page's place in the stack and in the list, and also the
// number stored as the last page, for instance 4 for the colormap editor.
const QStringList sheetTitles = {"Recording", "Playback", "Analyzer Settings", "Analyzer View",
                                 "Colormap Editor", "Scale", "Note Sliders", "Fundamental Ranges",
                                 "Selection", "Keyboard Shortcuts", "Fonts and Colors", "Advanced Settings"};

// The real engine of the test's own (current while it lives), a settings
// store of the test's, and the sheet's settings saving and help recorded.
class OptionsSheetTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        QStandardPaths::setTestModeEnabled(true);
        // Both formats are redirected before the first QSettings object below is made, because a
        // new path holds only for objects created after it.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsFolder().path());
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settingsFolder().path());
        // The folder is shared by the tests of a run, so what an earlier one stored would
        // otherwise still be there.
        QSettings().remove(QStringLiteral("optionsDialog"));
        engine = EngineTestSupport::makeEngine(dir.path());
        engine->setMainApp(&app);
        // The hooks are static and capture this fixture, so TearDown must empty them. A sheet has
        // to be destroyed before that, or its save misses the counter.
        OptionsSheet::setUserSettingsSaver([this] { ++saves; });
        OptionsSheet::setHelpOpener([this](const QString& topic) {
            topics << topic;
            return true;
        });
    }

    void TearDown() override
    {
        OptionsSheet::setUserSettingsSaver({});
        OptionsSheet::setHelpOpener({});
        engine->setMainApp(nullptr);
        QStandardPaths::setTestModeEnabled(false);
    }

    // One folder for the whole process: QSettings keeps its path globally, so the folder must
    // outlive the single fixture.
    static QTemporaryDir& settingsFolder()
    {
        static QTemporaryDir folder;
        return folder;
    }

    // A new QSettings object is enough here: objects on the same file share their values within
    // the process, even before they are written out.
    static bool geometryStored() { return QSettings().contains(QStringLiteral("optionsDialog/geometry")); }

    static QString shownTitle(const OptionsSheet& sheet) { return sheet.getStack()->currentWidget()->windowTitle(); }

    std::unique_ptr<OptionsSheet> makeSheet(OptionsSheet::PageID page)
    {
        return std::make_unique<OptionsSheet>(QStringLiteral("Options"), nullptr, page);
    }

    QTemporaryDir dir;
    SheetFakeMainApp app;
    // Declared after the folder and the application object, so it is destroyed before both.
    std::unique_ptr<AppEngine> engine;
    int saves = 0;
    QStringList topics;
};

}  // namespace

TEST_F(OptionsSheetTest, TheTwelvePagesAreListedInOrderAndArmed)
{
    auto sheet = makeSheet(OptionsSheet::RecordingPage);
    ASSERT_EQ(sheet->getStack()->count(), 12);
    ASSERT_EQ(sheet->getSelector()->count(), 12);
    for (int i = 0; i < 12; ++i) {
        EXPECT_EQ(sheet->getStack()->widget(i)->windowTitle(), sheetTitles.at(i));
        EXPECT_EQ(sheet->getSelector()->item(i)->text(), sheetTitles.at(i));
    }
    ASSERT_EQ(sheet->getPages().size(), 12u);
    for (OptionsPage* page : sheet->getPages())
        EXPECT_TRUE(page->isArmed()) << page->windowTitle().toStdString();
    EXPECT_EQ(sheet->windowTitle(), QStringLiteral("Options"));
    EXPECT_FALSE(sheet->windowFlags() & Qt::WindowContextHelpButtonHint);

    sheet->getSelector()->setCurrentRow(5);
    EXPECT_EQ(shownTitle(*sheet), QStringLiteral("Scale")) << "the list switches the page";
}

// The page ids the main window asks for; 12 is the advanced settings page
// scrolled to the vowel chart's options, once its events have run.
TEST_F(OptionsSheetTest, ThePageAskedForIsShown)
{
    const struct
    {
        OptionsSheet::PageID id;
        const char* title;
        int scrolls;  // after the event loop ran
    } cases[] = {
        {OptionsSheet::RecordingPage, "Recording", 0},
        {OptionsSheet::AnalyzerViewPage, "Analyzer View", 0},
        {OptionsSheet::NoteSlidersPage, "Note Sliders", 0},
        {OptionsSheet::FundamentalRangesPage, "Fundamental Ranges", 0},
        {OptionsSheet::AdvancedSettingsPage, "Advanced Settings", 0},
        {OptionsSheet::VowelChartOptionsPage, "Advanced Settings", 1},
        {OptionsSheet::NavigationPage, "Selection", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        auto sheet = makeSheet(c.id);
        EXPECT_EQ(shownTitle(*sheet), QLatin1String(c.title));
        EXPECT_EQ(sheet->getSelector()->currentRow(), sheet->getStack()->currentIndex());
        // Making the sheet only queues the scroll, and processEvents then runs it; a scroll done
        // right away would already be counted here.
        EXPECT_EQ(sheet->getAdvancedSettingsPage()->vowelChartScrollCount(), 0) << "not before the event loop";
        QCoreApplication::processEvents();
        EXPECT_EQ(sheet->getAdvancedSettingsPage()->vowelChartScrollCount(), c.scrolls);
    }
}

// 0 shows the page stored; a value an edited settings file may hold
// outside the pages shows the first.
TEST_F(OptionsSheetTest, TheLastShownPageComesFromTheOptions)
{
    const struct
    {
        // 12 can be asked for as a page id, the vowel chart's, but it is no stack index: the
        // twelve pages are 0 to 11, so as a stored value it falls back to page 0.
        int stored;
        const char* title;
    } cases[] = {{0, "Recording"}, {4, "Colormap Editor"}, {11, "Advanced Settings"}, {12, "Recording"},
                 {-1, "Recording"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        // Set anew for each case, since sheets write their own page into this field too.
        engine->getOptions().lastOptionsPage = c.stored;
        auto sheet = makeSheet(OptionsSheet::LastShownPage);
        EXPECT_EQ(shownTitle(*sheet), QLatin1String(c.title));
    }
}

TEST_F(OptionsSheetTest, ClosingStoresTheGeometryAndThePageAndSavesTheUserSettings)
{
    auto sheet = makeSheet(OptionsSheet::ColormapEditorPage);
    sheet->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(sheet.get()));
    sheet->resize(900, 640);
    QDir().mkpath(QStringLiteral(LUMO_TEST_RESULTS_DIR));
    sheet->grab().save(QStringLiteral(LUMO_TEST_RESULTS_DIR "/OptionsSheet-colormap.png"));
    EXPECT_FALSE(geometryStored());
    EXPECT_TRUE(sheet->close());
    EXPECT_FALSE(sheet->isVisible());
    EXPECT_TRUE(geometryStored());
    EXPECT_EQ(saves, 0);
    sheet.reset();
    EXPECT_EQ(engine->getOptions().lastOptionsPage, 4);
    EXPECT_EQ(saves, 1);

    auto again = makeSheet(OptionsSheet::LastShownPage);
    EXPECT_EQ(shownTitle(*again), QStringLiteral("Colormap Editor"));
    again->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(again.get()));
    EXPECT_EQ(again->size(), QSize(900, 640)) << "the stored geometry";
}

// Closing asks each page in stack order and applies it before the next one
// is asked; a refusal stops there and keeps the sheet open.
TEST_F(OptionsSheetTest, ARefusingPageKeepsTheSheetOpenAfterThePagesBeforeItApplied)
{
    auto sheet = makeSheet(OptionsSheet::RecordingPage);
    ProbePage* probes[5];
    for (int i = 0; i < 5; ++i) {
        probes[i] = new ProbePage(i == 3);
        // The probes come before the twelve real pages, which move up by five. The stack becomes
        // their parent and deletes them with the sheet.
        sheet->getStack()->insertWidget(i, probes[i]);
    }
    sheet->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(sheet.get()));
    EXPECT_FALSE(sheet->close());
    EXPECT_TRUE(sheet->isVisible());
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        // With the refusal at 3, probes 0 to 2 are asked and applied, 3 is asked but not applied,
        // and 4 is not even asked.
        EXPECT_EQ(probes[i]->killActiveCalls, i <= 3 ? 1 : 0);
        EXPECT_EQ(probes[i]->okCalls, i < 3 ? 1 : 0);
    }
    EXPECT_FALSE(geometryStored());

    // Escape takes the same path.
    QTest::keyClick(sheet.get(), Qt::Key_Escape);
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_EQ(probes[3]->killActiveCalls, 2);
    EXPECT_EQ(probes[4]->killActiveCalls, 0);
    EXPECT_FALSE(geometryStored());

    // Once probe 3 gives way, the round reaches probe 4 and the real pages behind it; only then
    // may the sheet hide and store its geometry.
    probes[3]->refuse = false;
    QPushButton* ok = sheet->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok);
    ASSERT_NE(ok, nullptr);
    QTest::mouseClick(ok, Qt::LeftButton);
    EXPECT_FALSE(sheet->isVisible());
    EXPECT_EQ(probes[4]->okCalls, 1);
    EXPECT_TRUE(geometryStored());
}

// An edit younger than its page's apply delay is applied when the user
// leaves with Escape, as with OK; the editor that has the focus hands its
// text over first.
TEST_F(OptionsSheetTest, EscapeAppliesAFreshEdit)
{
    auto sheet = makeSheet(OptionsSheet::RecordingPage);
    auto* page = new ProbePage;
    auto* editor = new QLineEdit(page);
    QString handedOver;
    QString handedOverBeforeApply;
    // editingFinished comes when the editor loses the focus. The text travels in two steps: from
    // the editor to handedOver, and from there to handedOverBeforeApply when OnOK runs. The second
    // is "42" only if the focus was cleared before the apply.
    QObject::connect(editor, &QLineEdit::editingFinished, [&] { handedOver = editor->text(); });
    page->whileApplying = [&] { handedOverBeforeApply = handedOver; };
    sheet->getStack()->insertWidget(0, page);
    // Inserting in front leaves the old page current, so the probe has to be chosen by hand; an
    // editor on a hidden page could not take the focus.
    sheet->getStack()->setCurrentIndex(0);
    // An unarmed page ignores SetModified, and no apply would be pending below.
    page->arm();
    sheet->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(sheet.get()));
    // Keyboard focus takes effect only in the active window; without this the editor would have no
    // focus to lose.
    QApplication::setActiveWindow(sheet.get());
    editor->setFocus();
    QTest::keyClicks(editor, QStringLiteral("42"));
    page->SetModified();
    // The apply delay is still running, so the one apply counted below must come from Escape and
    // not from the timer.
    ASSERT_TRUE(page->isApplyPending());

    QTest::keyClick(sheet.get(), Qt::Key_Escape);
    EXPECT_EQ(page->okCalls, 1) << "applied at once";
    EXPECT_FALSE(page->isModified());
    EXPECT_FALSE(sheet->isVisible());
    EXPECT_TRUE(geometryStored());
    EXPECT_EQ(handedOverBeforeApply, QStringLiteral("42")) << "the focus was cleared before the pages applied";
    sheet.reset();
    EXPECT_EQ(saves, 1);
}

TEST_F(OptionsSheetTest, HelpOpensTheTopicOfThePageShown)
{
    const struct
    {
        OptionsSheet::PageID id;
        int tab;  // of the analyzer view page, -1 for others
        const char* topic;
    } cases[] = {
        {OptionsSheet::RecordingPage, -1, "main_recording_settings.html"},
        {OptionsSheet::AnalyzerViewPage, 0, "main_analyzer_output.html"},
        {OptionsSheet::AnalyzerViewPage, 1, "main_egg_display.html"},
        {OptionsSheet::ColormapEditorPage, -1, "main_colormap_editor.html"},
        {OptionsSheet::VowelChartOptionsPage, -1, "main_advanced_settings.html"},
        {OptionsSheet::FundamentalRangesPage, -1, "main_ambitus.html"},
        {OptionsSheet::NavigationPage, -1, "main_navigation.html"},
        {OptionsSheet::KeyboardShortcutsPage, -1, "main_keyboard_shortcuts.html"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.topic);
        auto sheet = makeSheet(c.id);
        // This page has a topic for each tab tested, so the page id alone does not settle which
        // one opens.
        if (c.tab >= 0)
            sheet->getAnalyzerViewPage()->getTabWidget()->setCurrentIndex(c.tab);
        topics.clear();
        sheet->OnShowHelp();
        EXPECT_EQ(topics, QStringList{QLatin1String(c.topic)});
    }

    auto sheet = makeSheet(OptionsSheet::ScalePage);
    topics.clear();
    // The cases above call the slot itself; this click shows that the Help button is connected to
    // it.
    QTest::mouseClick(sheet->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Help), Qt::LeftButton);
    EXPECT_EQ(topics, QStringList{QStringLiteral("main_scale_settings.html")});
}

// Unchanged device choices: only the velocity reaches the engine; the other
// edits stay in the working copy.
TEST_F(OptionsSheetTest, CommittingUnchangedDevicesCopiesOnlyTheVelocity)
{
    DeviceOptionsManager& committed = engine->getDeviceOptionsManager();
    committed.midiVelocity = 100;
    auto sheet = makeSheet(OptionsSheet::PlaybackPage);
    EXPECT_NE(sheet->getEditedDeviceOptions(), &committed);
    EXPECT_EQ(sheet->getDeviceOptions(), &committed);
    DeviceOptionsManager& edited = *sheet->getEditedDeviceOptions();
    const DeviceOptionsManager before = committed;
    edited.midiVelocity = 77;
    // Whatever the engine's record holds, the edit differs from it: 48000 becomes 22050, another
    // rate becomes 48000. An edit equal to the old value would prove nothing.
    edited.inputSamplingRate2 = before.inputSamplingRate2 == 48000 ? 22050 : 48000;
    edited.inputChannelFormat3 = before.inputChannelFormat3 == 0 ? 1 : 0;
    edited.midiOutInstrument = before.midiOutInstrument + 3;
    // Lets a device notice reach the sheet, which would overwrite the working copy; the instrument
    // still 3 higher at the end shows that none came.
    engine->addDeviceChangeListener(sheet.get());
    AppEngineState* state = engine->getCurrentState();

    sheet->commitDeviceChange(false, nullptr);
    // Taken off before the sheet is destroyed, because the engine belongs to the fixture and lives
    // longer.
    engine->removeDeviceChangeListener(sheet.get());
    EXPECT_EQ(committed.midiVelocity, 77);
    EXPECT_EQ(committed.inputSamplingRate2, before.inputSamplingRate2);
    EXPECT_EQ(committed.inputChannelFormat3, before.inputChannelFormat3);
    EXPECT_EQ(committed.midiOutInstrument, before.midiOutInstrument);
    EXPECT_EQ(committed.recordingTempFolder, before.recordingTempFolder);
    EXPECT_EQ(committed.outputDeviceIndex, before.outputDeviceIndex);
    // The same state object as before: the commit did not move the engine to another state.
    EXPECT_EQ(engine->getCurrentState(), state);
    EXPECT_EQ(edited.midiOutInstrument, before.midiOutInstrument + 3) << "no device change was told";
}

// A new output device closes the MIDI devices, whose notice replaces the
// working copy by the engine's record (unapplied device edits go) before
// the MIDI choices are compared.
TEST_F(OptionsSheetTest, ANewOutputDeviceRefreshesTheWorkingCopyThroughTheEngine)
{
    DeviceOptionsManager& committed = engine->getDeviceOptionsManager();
    // The record is prepared before the sheet is made, so that sheet and engine start from the
    // same devices.
    committed.outputDevices = {{QStringLiteral("ALSA: first"), 8, 0}, {QStringLiteral("ALSA: second"), 8, 1}};
    committed.outputDevice = QStringLiteral("ALSA: first");
    committed.outputDeviceIndex = 0;
    auto sheet = makeSheet(OptionsSheet::PlaybackPage);
    // The sheet hears the program's engine; here it is the test's.
    engine->addDeviceChangeListener(sheet.get());
    DeviceOptionsManager& edited = *sheet->getEditedDeviceOptions();
    // Only the index is edited; the name "ALSA: second" has to come from the device list in the
    // course of the commit.
    edited.outputDeviceIndex = 1;
    edited.midiOutInstrument = committed.midiOutInstrument + 3;
    edited.midiVelocity = 64;

    sheet->commitDeviceChange(false, nullptr);
    engine->removeDeviceChangeListener(sheet.get());
    EXPECT_EQ(committed.outputDeviceIndex, 1);
    EXPECT_EQ(committed.outputDevice, QStringLiteral("ALSA: second"));
    // The velocity survives where the instrument does not: it must be in the engine's record
    // before the notice overwrites the working copy with that record.
    EXPECT_EQ(committed.midiVelocity, 64);
    EXPECT_EQ(edited.outputDeviceIndex, committed.outputDeviceIndex);
    EXPECT_EQ(edited.outputDevice, committed.outputDevice);
    EXPECT_EQ(edited.midiOutInstrument, committed.midiOutInstrument) << "the unapplied edit went";
    EXPECT_EQ(edited.midiVelocity, committed.midiVelocity);
    EXPECT_EQ(edited.midiInDeviceIndex, committed.midiInDeviceIndex);
    EXPECT_EQ(edited.midiOutDeviceIndex, committed.midiOutDeviceIndex);
    EXPECT_EQ(edited.recordingTempFolder, committed.recordingTempFolder);
}
