/*
 * Triggers the commands of a main window and checks the whole round: the command changes an option
 * in the engine, may ask the application for a new layout, and the refreshed entries show the
 * result. The fixture sets up one window per test and connects a LayoutSpy that records the
 * reasons of layout requests. Tests write the engine's options directly to choose a starting
 * state, then press entries through run(), which also refreshes them. Recorded reasons pile up
 * until they are cleared, so a test that checks them for several presses clears them before each
 * one.
 */
#include "MainWindowTestSupport.h"
#include "Analysis/LinLogConverter.h"
#include "Options/AuxWindowLayout.h"
#include "Options/WindowLayout.h"
#include "Ui/MainApp.h"
#include "Ui/MainAppWindow.h"
#include <QAction>
#include <QDockWidget>
#include <QMenuBar>
#include <QStatusBar>
#include <QTest>
#include <functional>
#include <string>

namespace {

using MainWindowTestSupport::MainWindowFixture;
using MainWindowTestSupport::TestMainWindow;

// The reasons of the application's layout requests, in order.
class LayoutSpy : public MainApp
{
public:
    // Each request adds an entry and repeats are kept, so comparing with a list of one reason also
    // fails when a press asks twice. The text is copied, so the caller's pointer need not stay
    // valid.
    void updateLayout(const char* reason, const char*, int32_t) override { reasons.emplace_back(reason); }
    bool openMarkerFile(const FileMarker&, bool&) override { return false; }
    void saveDockLayout(Options::AuxWindowLayout&) override {}
    void restoreDockLayout(const Options::AuxWindowLayout&) override {}
    std::vector<std::string> reasons;
};

// Counts the notices of a changed custom interface. The test only creates it and adds it to no
// list by hand.
struct CustomisationCounter : CustomUIListener
{
    void onCustomUIChanged() override { ++notices; }
    int notices = 0;
};

class MainWindowTogglesTest : public MainWindowFixture
{
protected:
    // The order matters: the base makes the engine the window is built on, and the spy is
    // connected last so that layout requests from the set-up are not recorded.
    void SetUp() override
    {
        MainWindowFixture::SetUp();
        window = std::make_unique<TestMainWindow>();
        window->initMainWindow();
        engine->setMainApp(&app);
    }

    // Undoes SetUp in reverse. The engine outlives the spy and must forget it first; the window
    // then goes while the engine is still there, before the base delivers posted events and
    // restores the quit setting.
    void TearDown() override
    {
        engine->setMainApp(nullptr);
        window.reset();
        MainWindowFixture::TearDown();
    }

    QAction& action(ActionID::Action id)
    {
        QAction* found = window->getActionFromID(id);
        EXPECT_NE(found, nullptr) << id;
        return *found;
    }

    // Triggers the command as a menu entry does, then lets the window
    // refresh its states as it does before any menu opens.
    void run(ActionID::Action id)
    {
        // For a checkable entry, trigger also flips the check mark by Qt's own rule. Checks made
        // after the refresh therefore see the state the window gives the entry, not just Qt's
        // flip.
        action(id).trigger();
        window->refreshActions();
    }

    Options::QuillonOptions& options() { return engine->getOptions(); }
    // Returns a reference into the engine's options, so a test can both set the starting bits and
    // read what a command has done to them.
    int32_t& visibility() { return options().windowLayout.windowVisibility; }

    LayoutSpy app;
    std::unique_ptr<TestMainWindow> window;
};

TEST_F(MainWindowTogglesTest, VisibilityBitsFlipAndTheEntriesShowThemWithTheirLayoutReason)
{
    struct Case
    {
        ActionID::Action id;
        int32_t bit;
        const char* reason;  // null: no layout request of the application
    } cases[] = {
        {ActionID::ID_VIEW_WAVEVIEWSCALE, WindowVisibility::WaveViewScale, "wave view scale state changed"},
        {ActionID::ID_VIEW_EGGHISTORYTIMESCALE, WindowVisibility::EggHistoryTimeScale,
         "egg history time scale state changed"},
        {ActionID::ID_MARKERS_SHOWMARKERSONSPECTROGRAM, WindowVisibility::MarkersOnSpectrogram, nullptr},
        {ActionID::ID_MARKERS_SHOWMARKERSONTIMELINE, WindowVisibility::MarkersOnTimeline, nullptr},
        {ActionID::ID_VIEW_EGG_HISTORY, WindowVisibility::EggHistory, nullptr},
        {ActionID::ID_VIEW_STATUSBAR, WindowVisibility::StatusBar, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        // Read once per case and not per press, so both presses are measured against the same
        // starting value.
        const int32_t before = visibility();
        for (int press = 1; press <= 2; ++press) {
            // Gives each press its own list of reasons; without this the second press would find
            // the first one's reason too.
            app.reasons.clear();
            run(c.id);
            // The first press inverts the bit and the second brings it back. For a bit that was
            // set, press 1 gives true != true, so off, and press 2 gives true != false, so on.
            const bool on = ((before & c.bit) != 0) != (press == 1);
            EXPECT_EQ((visibility() & c.bit) != 0, on) << "press " << press;
            // No other bit moves.
            EXPECT_EQ(visibility() & ~c.bit, before & ~c.bit);
            EXPECT_TRUE(action(c.id).isCheckable());
            EXPECT_EQ(action(c.id).isChecked(), on);
            // A case with a reason must record it exactly once, and a case without one must record
            // nothing at all.
            if (c.reason)
                EXPECT_EQ(app.reasons, std::vector<std::string>{c.reason});
            else
                EXPECT_TRUE(app.reasons.empty());
        }
    }
}

TEST_F(MainWindowTogglesTest, ShortTermAudioAndEggComeAndGoTogetherWhateverTheyWereBefore)
{
    struct Case
    {
        bool audio;
        bool egg;
    } cases[] = {{false, false}, {false, true}, {true, false}, {true, true}};
    // The new state of both panes follows from the audio bit alone. From audio off and EGG on,
    // both end up on, so EGG does not move; from audio on and EGG off, both end up off. Flipping
    // each bit separately would fail in these two mixed cases.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.audio) + "/" + std::to_string(c.egg));
        WindowVisibility::setShortTermAudio(visibility(), c.audio);
        WindowVisibility::setShortTermEgg(visibility(), c.egg);
        run(ActionID::ID_VIEW_SHORTTERMAUDIO);
        EXPECT_EQ((visibility() & WindowVisibility::ShortTermAudio) != 0, !c.audio);
        EXPECT_EQ((visibility() & WindowVisibility::ShortTermEgg) != 0, !c.audio);
        EXPECT_EQ(action(ActionID::ID_VIEW_SHORTTERMAUDIO).isChecked(), !c.audio);
    }
}

TEST_F(MainWindowTogglesTest, OrientationsFollowEachOtherAndTheFourEntriesShowThem)
{
    Options::WindowLayout& layout = options().windowLayout;
    // Both start vertical, and every step builds on the state the one before has left, so the
    // order of the table cannot be changed freely.
    layout.spectrumFrequencyVertical = true;
    layout.spectrogramFrequencyVertical = true;
    struct Step
    {
        ActionID::Action id;
        bool spectrumVertical;
        bool spectrogramVertical;
        const char* reason;
    } steps[] = {
        // A horizontal spectrogram takes the spectrum along.
        {ActionID::ID_SCALEHORIZONTAL_SPECTROGRAM, false, false, "MainWindow::OnScaleHorizontalSpectrogram"},
        // A vertical spectrum takes the spectrogram along.
        {ActionID::ID_SCALEVERTICAL_SPECTRUM, true, true, "MainWindow::OnScaleVerticalSpectrum"},
        // The other two directions move only their own pane.
        {ActionID::ID_SCALEHORIZONTAL_SPECTRUM, false, true, "MainWindow::OnScaleHorizontalSpectrum"},
        {ActionID::ID_SCALEVERTICAL_SPECTROGRAM, false, true, "MainWindow::OnScaleVerticalSpectrogram"},
    };
    // The pair of spectrum and spectrogram goes from vertical/vertical to horizontal/horizontal,
    // back to vertical/vertical, then to horizontal/vertical, where it stays. The last step finds
    // the spectrogram vertical already, yet a layout request is still expected from it.
    for (const Step& step : steps) {
        SCOPED_TRACE(step.id);
        app.reasons.clear();
        run(step.id);
        EXPECT_EQ(layout.spectrumFrequencyVertical, step.spectrumVertical);
        EXPECT_EQ(layout.spectrogramFrequencyVertical, step.spectrogramVertical);
        EXPECT_EQ(app.reasons, std::vector<std::string>{step.reason});
        // Each pane has two entries that must show opposite states, so all four are checked after
        // every step, including those of the pane that was not pressed.
        EXPECT_EQ(action(ActionID::ID_SCALEVERTICAL_SPECTRUM).isChecked(), step.spectrumVertical);
        EXPECT_EQ(action(ActionID::ID_SCALEHORIZONTAL_SPECTRUM).isChecked(), !step.spectrumVertical);
        EXPECT_EQ(action(ActionID::ID_SCALEVERTICAL_SPECTROGRAM).isChecked(), step.spectrogramVertical);
        EXPECT_EQ(action(ActionID::ID_SCALEHORIZONTAL_SPECTROGRAM).isChecked(), !step.spectrogramVertical);
    }
}

TEST_F(MainWindowTogglesTest, FlagCommandsInvertTheirOptionAndTheEntryShowsIt)
{
    Options::WindowLayout& layout = options().windowLayout;
    Options::AnalyzerDisplayType& display = options().getDisplayType();
    Options::QuillonOptions& record = options();
    struct Case
    {
        ActionID::Action id;
        // Points into the engine's live options, so the test reads the very value the command has
        // written.
        bool* flag;
        bool enabled;     // the entry's enabled state after a refresh
        // Five of the vowel chart flags announce a change; playing vowels does not, and neither do
        // the flags of the other groups.
        int customised;   // customisation notices per press
    } cases[] = {
        {ActionID::ID_EGG_DISPLAY_AUDIO, &layout.displayShortTermAudio, true, 0},
        {ActionID::ID_EGG_DISPLAY_D_AUDIO, &layout.displayShortTermDAudio, true, 0},
        {ActionID::ID_EGG_DISPLAY_EGG, &layout.displayShortTermEgg, true, 0},
        {ActionID::ID_EGG_DISPLAY_D_EGG, &layout.displayShortTermDEgg, true, 0},
        {ActionID::ID_EGG_HISTORY_CQ, &layout.eggHistoryShowCQ, true, 0},
        {ActionID::ID_EGG_HISTORY_DEGG_MAX_MIN, &layout.eggHistoryShowMinMax, true, 0},
        {ActionID::ID_EGG_HISTORY_EGG_WAVEGRAM, &layout.eggHistoryShowWavegram, false, 0},
        {ActionID::ID_EGG_HISTORY_DEGG_WAVEGRAM, &layout.eggHistoryShowDEggWavegram, false, 0},
        {ActionID::ID_SPECTRUMCONTEXT_WRITECURSORINFO, &display.writeCursorInfo, true, 0},
        {ActionID::ID_SPECTRUMCONTEXT_WRITEPITCHINFO, &display.writePitchInfo, true, 0},
        {ActionID::ID_VOWELCHARTCONTEXT_LOGARITHMIC, &record.vowelChartIsLog, true, 1},
        {ActionID::ID_VOWELCHARTCONTEXT_CONTROLRULERS, &record.vowelChartControlRulers, true, 1},
        {ActionID::ID_VOWELCHARTCONTEXT_SHOWRESONANCEMATRIX, &record.vowelChartShowResonanceMatrix, true, 1},
        {ActionID::ID_VOWELCHARTCONTEXT_SHOWHARMONICVOWELS, &record.vowelChartHarmonicVowels, true, 1},
        {ActionID::ID_VOWELCHARTCONTEXT_SHOWCONTROLPANEL, &record.vowelChartShowControlPanel, true, 1},
        {ActionID::ID_VOWELCHARTCONTEXT_PLAYVOWELS, &record.vowelChartPlayVowels, true, 0},
    };
    // Lives through all the cases, so its count keeps rising and each press is judged by the
    // difference from the count just before it.
    CustomisationCounter customisation;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        const bool before = *c.flag;
        for (int press = 1; press <= 2; ++press) {
            const int notices = customisation.notices;
            run(c.id);
            // The starting value is whatever the options hold: a flag that was false must be true
            // after press 1 and false again after press 2.
            const bool on = before != (press == 1);
            EXPECT_EQ(*c.flag, on) << "press " << press;
            EXPECT_TRUE(action(c.id).isCheckable());
            EXPECT_EQ(action(c.id).isChecked(), on);
            EXPECT_EQ(action(c.id).isEnabled(), c.enabled);
            EXPECT_EQ(customisation.notices, notices + c.customised);
        }
    }
}

TEST_F(MainWindowTogglesTest, ClosedQuotientMethodsAreExclusive)
{
    // The position in this array is the value expected in cqMethod, so the entries must stay in
    // this order.
    const ActionID::Action methods[] = {ActionID::ID_EGG_CL_CRITERION_LEVEL, ActionID::ID_EGG_CL_DEGG_MAX_MIN,
                                        ActionID::ID_EGG_CL_CL_DEGG};
    // Each choice differs from the one before it, so every later step has to move the check mark
    // as well as the option.
    for (int chosen : {2, 0, 1}) {
        SCOPED_TRACE(chosen);
        run(methods[chosen]);
        EXPECT_EQ(options().analyzerData.eggOptions.cqMethod, chosen);
        // Looks at all three entries each time, because the one chosen earlier must lose its mark
        // when the new one gains it.
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(action(methods[i]).isChecked(), i == chosen) << i;
    }
}

TEST_F(MainWindowTogglesTest, ShowAllMarkersFirstHidesEveryTypeThenShowsAllThree)
{
    SearchHistoryData& history = options().getSearchHistory();
    // Starts with a single type shown, which is enough for the first press to hide and not to
    // complete the set.
    history.types = SearchHistoryData::PointMarkers;
    struct Step
    {
        uint32_t types;
        const char* text;
    } steps[] = {{0, "Show all markers"}, {7, "Hide all markers"}, {0, "Show all markers"}};
    // The types go from the point type alone to 0, then to 7, which is all three bits, then to 0
    // again. The text names what the next press will do, so it reads "Show all markers" while none
    // is shown.
    for (const Step& step : steps) {
        app.reasons.clear();
        run(ActionID::ID_MARKERS_SHOWALLMARKERS);
        EXPECT_EQ(history.types, step.types);
        EXPECT_EQ(action(ActionID::ID_MARKERS_SHOWALLMARKERS).text(), QString::fromLatin1(step.text));
        EXPECT_EQ(app.reasons, std::vector<std::string>{"show all markers selected"});
        EXPECT_EQ(action(ActionID::ID_MARKERTYPE_RANGE).isChecked(), step.types != 0);
        EXPECT_EQ(action(ActionID::ID_MARKERTYPE_POINT).isChecked(), step.types != 0);
        EXPECT_EQ(action(ActionID::ID_MARKERTYPE_AUTO).isChecked(), step.types != 0);
    }
    // One type through its entry.
    run(ActionID::ID_MARKERTYPE_POINT);
    // The loop has ended with no type shown, so toggling one leaves exactly that one. A single
    // shown type already turns the text back to "Hide all markers".
    EXPECT_EQ(history.types, uint32_t(SearchHistoryData::PointMarkers));
    EXPECT_TRUE(action(ActionID::ID_MARKERTYPE_POINT).isChecked());
    EXPECT_FALSE(action(ActionID::ID_MARKERTYPE_RANGE).isChecked());
    EXPECT_EQ(action(ActionID::ID_MARKERS_SHOWALLMARKERS).text(), QStringLiteral("Hide all markers"));
}

TEST_F(MainWindowTogglesTest, WithOnlyTheSpectrumBothPianoEntriesToggleTheSpectrumsPiano)
{
    // Mode 1 has the spectrum's bit without the spectrogram's, and in this mode the two entries
    // act on one and the same visibility bit.
    options().analyzerDisplayMode = 1;
    const int32_t before = visibility();
    const bool shown = (before & WindowVisibility::PianoOnSpectrum) != 0;
    run(ActionID::ID_VIEW_PIANO);
    EXPECT_EQ((visibility() & WindowVisibility::PianoOnSpectrum) != 0, !shown);
    EXPECT_EQ(visibility() & ~WindowVisibility::PianoOnSpectrum, before & ~WindowVisibility::PianoOnSpectrum);
    EXPECT_EQ(action(ActionID::ID_VIEW_PIANO).isChecked(), !shown);
    // The entry that was not pressed has to follow, because both show the same bit.
    EXPECT_EQ(action(ActionID::ID_VIEW_SPECTRUM_PIANO).isChecked(), !shown);
    EXPECT_EQ(app.reasons, std::vector<std::string>{"piano visibility changed"});
    run(ActionID::ID_VIEW_SPECTRUM_PIANO);
    // Pressing the other entry undoes the first press, so the whole value is back where it was and
    // not just the piano's bit.
    EXPECT_EQ(visibility(), before);
    EXPECT_EQ(action(ActionID::ID_VIEW_PIANO).isChecked(), shown);
}

TEST_F(MainWindowTogglesTest, ScaleModeAndAnalyserPanes)
{
    LinLogConverter& converter = engine->getLinLogConverter();
    // Linear and logarithmic are chosen in turn, so at least one of the two presses has to change
    // the mode, whichever was set at the start.
    run(ActionID::ID_TOOLBAR_SCALELINEAR);
    EXPECT_EQ(converter.scaleMode, int32_t(LinLogConverter::Linear));
    EXPECT_TRUE(action(ActionID::ID_TOOLBAR_SCALELINEAR).isChecked());
    EXPECT_FALSE(action(ActionID::ID_TOOLBAR_SCALELOG).isChecked());
    run(ActionID::ID_TOOLBAR_SCALELOG);
    EXPECT_EQ(converter.scaleMode, int32_t(LinLogConverter::Logarithmic));
    EXPECT_FALSE(action(ActionID::ID_TOOLBAR_SCALELINEAR).isChecked());
    EXPECT_TRUE(action(ActionID::ID_TOOLBAR_SCALELOG).isChecked());

    // Starts from the spectrogram's bit alone, so the spectrum's bit, tested as 1 at the end, can
    // only come from the command.
    options().analyzerDisplayMode = 2;
    run(ActionID::ID_TOOLBAR_ANALYZER_SPECTRUM);
    EXPECT_TRUE(action(ActionID::ID_TOOLBAR_ANALYZER_SPECTRUM).isChecked());
    // Compared with the option and not with a fixed value: the test leaves open whether the
    // spectrogram stays shown, but its entry must tell the truth either way.
    EXPECT_EQ(action(ActionID::ID_TOOLBAR_ANALYZER_SPECTROGRAM).isChecked(),
              (options().analyzerDisplayMode & 2u) != 0);
    EXPECT_EQ(options().analyzerDisplayMode & 1u, 1u);
}

TEST_F(MainWindowTogglesTest, DocksShowAndHideAndFullScreenDropsTheBars)
{
    // A child of a window that is not shown reports isVisible as false, so the checks on docks and
    // bars below would mean nothing without this.
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    const struct
    {
        ActionID::Action id;
        QDockWidget* dock;
    } docks[] = {{ActionID::ID_VIEW_MARKERLIST, window->getMarkerDock()},
                 {ActionID::ID_VIEW_VOWELCHART, window->getVowelChartDock()},
                 {ActionID::ID_VIEW_ANALYSIS, window->getAnalysisDock()}};
    for (const auto& entry : docks) {
        SCOPED_TRACE(entry.id);
        // Read from the dock instead of assumed, so the test holds whether the dock starts shown
        // or hidden; the second press has to restore that state.
        const bool before = entry.dock->isVisible();
        run(entry.id);
        EXPECT_EQ(entry.dock->isVisible(), !before);
        EXPECT_EQ(action(entry.id).isChecked(), !before);
        run(entry.id);
        EXPECT_EQ(entry.dock->isVisible(), before);
        EXPECT_EQ(action(entry.id).isChecked(), before);
    }

    // Sets the option and has the bar made before entering full screen, so that there is a visible
    // status bar to lose and to get back.
    WindowVisibility::setStatusBar(visibility(), true);
    window->createStatusBar();
    run(ActionID::ID_VIEW_FULLSCREEN);
    EXPECT_TRUE(options().windowLayout.fullScreen);
    EXPECT_TRUE(window->isFullScreen() || window->windowState().testFlag(Qt::WindowFullScreen));
    EXPECT_FALSE(window->menuBar()->isVisible());
    EXPECT_FALSE(window->statusBar()->isVisible());
    saveScreenshot(*window, QStringLiteral("MainWindowFullScreen"));
    // The same command leaves full screen again, and both bars must return without any further
    // call from the test.
    run(ActionID::ID_VIEW_FULLSCREEN);
    EXPECT_FALSE(options().windowLayout.fullScreen);
    EXPECT_FALSE(window->windowState().testFlag(Qt::WindowFullScreen));
    EXPECT_TRUE(window->menuBar()->isVisible());
    EXPECT_TRUE(window->statusBar()->isVisible());
    saveScreenshot(*window, QStringLiteral("MainWindowAfterFullScreen"));
}

} // namespace
