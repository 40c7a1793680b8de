// The document view's marker, filter, ruler, slider and snapping commands
// with the states their actions show, on a real session, and the MIDI
// export dialog.
#include "Analysis/WaveViewModelInput.h"
#include "Tones/SliderTestSupport.h"
#include "Audio/Command.h"
#include "Audio/DataSources.h"
#include "DocumentView/VantorView.h"
#include "Engine/AppEngine.h"
#include "FrequencyView/FrequencyView.h"
#include "FrequencyView/FrequencyViewBase.h"
#include "Markers/FileMarker.h"
#include "Options/QuillonOptions.h"
#include "Options/WindowLayout.h"
#include "Sessions/FileSession.h"
#include "Support/TestScreenshots.h"
#include "Tonalis/DocumentView/ModalDialogTestSupport.h"
#include "Tonalis/DocumentView/VantorViewTestSupport.h"
#include "ToolDialogs/ExportMidiFileDialog.h"
#include "Tones/Slider.h"
#include "Tones/SliderData.h"
#include "Util/FrameRange.h"
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>
#include <algorithm>
#include <functional>
#include <memory>

namespace {

using ::VantorViewTest::Scene;

// Drives a document view's commands directly, as menu actions would, and checks the session data
// together with the enabled and checked state that the matching update operations give an action.
// The base fixture makes the view on demand, laid out only where child views are needed, and reads
// markers, sliders and the command history from its session. A second fixture adds two sliders and
// a context slider for the commands that act on one. Commands that open modal dialogs block until
// these close, so their answers are installed beforehand. Number of commands in the history tells
// whether something was an undoable edit.
void saveViewScreenshot(QWidget& window, const QString& name)
{
    // Pending show and paint events are handled first, so the picture holds the finished window.
    QCoreApplication::processEvents();
    saveTestScreenshot(window, name);
}

// Acts on the next modal window of type T once it shows (while the code
// under test blocks in its exec()).
template <typename T>
class WhenModal
{
public:
    // The answer has to be set up before the blocking call. The timer then fires inside the
    // dialog's own event loop, every 20 ms, until a visible modal window of type T is on top.
    // Several of these can wait at once for different types, since each ignores windows of another
    // type.
    explicit WhenModal(std::function<void(T&)> act)
    {
        timer.setInterval(20);
        // The lambda uses this, which is fine only because the timer is a member: destroying the
        // object destroys the timer and with it the connection.
        QObject::connect(&timer, &QTimer::timeout, [this, act] {
            T* window = qobject_cast<T*>(QApplication::activeModalWidget());
            if (!window || !window->isVisible())
                return;
            // Stopping before acting keeps the action to a single run, even if it runs an event
            // loop itself, as taking a screenshot does.
            timer.stop();
            seen = true;
            act(*window);
        });
        timer.start();
    }
    // Stays false if no such window came up, so tests can also assert that a dialog did not
    // appear.
    bool seen = false;

private:
    QTimer timer;
};

// A file dialog answered with path typed in full, as a user would (non-native
// dialogs only; selectFile would leave a path below a missing folder).
void answerFileDialog(QFileDialog& dialog, const QString& path)
{
    // Finds the line edit by the object name that Qt's own file dialog gives it. A failed
    // assertion leaves only this helper, with the dialog still open.
    QLineEdit* name = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    ASSERT_NE(name, nullptr);
    name->setText(path);
    // QFileDialog::accept is protected, while QDialog's is public. The call is virtual, so the
    // file dialog's own handling of the typed name still runs.
    static_cast<QDialog&>(dialog).accept();
}

// The enabled and checked state an update operation gives a fresh action
// (enabled and unchecked to begin with).
struct State
{
    bool enabled;
    bool checked;
    bool operator==(const State& o) const { return enabled == o.enabled && checked == o.checked; }
};

// Lets a failed comparison print both flags by name instead of raw bytes.
std::ostream& operator<<(std::ostream& out, const State& state)
{
    return out << "{enabled " << state.enabled << ", checked " << state.checked << "}";
}

// Counts the pitch-display command the transcription tool may run first.
class CountingView : public VantorView
{
public:
    using VantorView::VantorView;
    // Counts the call and then runs the real command, so the pitch display still changes as usual.
    void OnDisplayPitch() override
    {
        ++pitchCommands;
        VantorView::OnDisplayPitch();
    }
    int pitchCommands = 0;
};

class VantorViewMarkersTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // Qt's own dialogs are ordinary widgets, which the helpers can find as the active modal
        // widget and search for children. A native dialog would offer neither.
        QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs, true);
        options().windowLayout.windowVisibility = WindowVisibility::defaultWord;
        options().analyzerDisplayMode = 2;
    }
    void TearDown() override
    {
        // A test may end before it has made a view. The session is fetched before the view is
        // destroyed, because it is reached only through the view, and is closed afterwards.
        if (view) {
            FileSession* s = view->getSession();
            view.reset();
            scene.engine->closeFileSession(s);
        }
    }
    Options::QuillonOptions& options() { return scene.engine->getOptions(); }

    // A view on a 2 s tone; laid out when asked (the child views then exist).
    template <typename View = VantorView>
    View& makeView(bool layOut)
    {
        // The typed reference is taken before ownership moves to the base pointer. The object
        // itself stays where it is, so a caller asking for CountingView can go on using its
        // counter.
        auto made = std::make_unique<View>(&parent, nullptr);
        View& result = *made;
        view = std::move(made);
        // session() goes through the view member, so that must be set by now. EXPECT is used
        // because the ASSERT macros need a function returning void.
        EXPECT_TRUE(scene.openTone(session()));
        if (layOut) {
            // The window needs its rectangle before the pass, since a pass over an empty one is
            // refused.
            Scene::placeWindow(session(), window);
            EXPECT_TRUE(view->updateLayout(true));
        }
        return result;
    }
    FileSession* session() const { return view->getSession(); }
    FileMarkerData& markers() const { return session()->getFileMarkerData(); }
    SliderData& sliders() const { return session()->getSliderData(); }
    // Converts seconds to frames at 44100 per second, so 0.25 to 0.5 s becomes frames 11025 to
    // 22050. Equal ends give an empty selection.
    void selectSeconds(double start, double end) const
    {
        session()->getWaveViewModelInput()->setSelection(FrameRange(int32_t(start * 44100), int32_t(end * 44100)),
                                                         0, 0);
    }
    int commands() const { return session()->getCommandHistory()->getCount(); }

    // A new action is used for each query, so nothing carries over from an earlier update. An
    // operation that leaves the action alone therefore reads as enabled and unchecked.
    static State stateOf(void (VtViewBase::*update)(QAction&), VtViewBase& target)
    {
        QAction action(nullptr);
        (target.*update)(action);
        return {action.isEnabled(), action.isChecked()};
    }
    State stateOf(void (VtViewBase::*update)(QAction&)) const { return stateOf(update, *view); }

    Scene scene;
    QWidget parent;
    // Declared after the scene and the parent widget, so it would be destroyed before them even
    // without TearDown.
    std::unique_ptr<VantorView> view;
    const QRect window{0, 0, 1200, 800};
};

TEST_F(VantorViewMarkersTest, SnappingCommandsStepThroughTheModesAndShowThem)
{
    makeView(false);
    // The first row assumes this start, and each later row starts from the mode the row before
    // left behind.
    options().snapMode = 2;
    struct Row
    {
        const char* command;
        void (VtViewBase::*run)();
        int32_t mode;
        bool notesChecked, peaksChecked, temperedChecked;
    };
    // Modes 1 and 2 snap to notes and to peaks. Modes 0 and 3 both show everything unchecked but
    // remember which target was last on: the tempered command leads from 0 back to 2 and from 3
    // back to 1. Choosing the active target again switches it off, 2 to 0 or 1 to 3.
    const Row rows[] = {
        {"spectral peaks", &VtViewBase::OnSnapoptionsSnaptospectralpeaks, 0, false, false, false},
        {"snap to tempered", &VtViewBase::OnToolbarSnaptotempered, 2, false, true, true},
        {"music notes", &VtViewBase::OnSnapoptionsSnaptomusicnotes, 1, true, false, true},
        {"music notes again", &VtViewBase::OnSnapoptionsSnaptomusicnotes, 3, false, false, false},
        {"snap to tempered from off", &VtViewBase::OnToolbarSnaptotempered, 1, true, false, true},
        {"spectral peaks from notes", &VtViewBase::OnSnapoptionsSnaptospectralpeaks, 2, false, true, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.command);
        const int refreshes = scene.host->actionRefreshes;
        (view.get()->*row.run)();
        EXPECT_EQ(options().snapMode, row.mode);
        EXPECT_GT(scene.host->actionRefreshes, refreshes) << "the actions show the new mode";
        for (const auto& [update, checked] :
             {std::pair{&VtViewBase::OnUpdateSnapoptionsSnaptomusicnotes, row.notesChecked},
              std::pair{&VtViewBase::OnUpdateSnapoptionsSnaptospectralpeaks, row.peaksChecked},
              std::pair{&VtViewBase::OnUpdateToolbarSnaptotempered, row.temperedChecked}}) {
            QAction action(nullptr);
            (view.get()->*update)(action);
            // The update itself has to make the plain action checkable, or its checked state would
            // not show.
            EXPECT_TRUE(action.isCheckable());
            EXPECT_EQ(action.isChecked(), checked);
        }
    }
}

TEST_F(VantorViewMarkersTest, MarkerCommandsAddMergeStepAndDeleteWithTheirEnabledStates)
{
    makeView(false);
    const auto merge = &VtViewBase::OnUpdateMarkersMerge;
    const auto remove = &VtViewBase::OnUpdateMarkerDelete;
    // The file's own marker is there from the start and is counted in the sizes below, but it can
    // be neither merged nor deleted here.
    ASSERT_EQ(markers().size(), 1u) << "the whole-file marker";
    EXPECT_FALSE(stateOf(merge).enabled);
    EXPECT_FALSE(stateOf(remove).enabled);

    struct Add
    {
        const char* name;
        void (VtViewBase::*run)();
        double start, end;      // the selection (seconds)
        int32_t cursorFrame;
        FrameRange expected;
        uint32_t color;         // 0: an ordinary marker's automatic colour
    };
    // Most rows take the selection, such as 0.75 to 1.0 s giving frames 33075 to 44100. With an
    // empty selection the marker becomes a single point at the cursor, frame 70000. The last row
    // ignores its selection and goes by the cursor at 1 s: the range starts at 0 and ends five
    // seconds after the cursor.
    const Add adds[] = {
        {"add", &VtViewBase::OnMarkerAdd, 0.25, 0.5, 0, {11025, 22050}, 0},
        {"add and edit", &VtViewBase::OnMarkerAddandedit, 0.75, 1.0, 0, {33075, 44100}, 0},
        {"thumb up", &VtViewBase::OnMarkerThumbUp, 1.25, 1.5, 0, {55125, 66150}, uint32_t(-3)},
        {"thumb down", &VtViewBase::OnMarkerThumbDown, 0.0, 0.0, 70000, {70000, 70000}, uint32_t(-4)},
        {"range around the cursor", &VtViewBase::OnMarkerInsertrangemarker, 0.1, 0.2, 44100, {0, 6 * 44100}, 0},
    };
    // Ids are kept in the order of adding, so the merge can name the first two markers wherever
    // they stand in the list.
    std::vector<int64_t> ids;
    for (const Add& add : adds) {
        SCOPED_TRACE(add.name);
        selectSeconds(add.start, add.end);
        session()->getWaveViewModelInput()->setCursorFrame(add.cursorFrame);
        const int before = commands();
        (view.get()->*add.run)();
        EXPECT_EQ(commands(), before + 1);
        // The new marker is looked up by its range, which differs in each row, so its position in
        // the list does not matter.
        const auto found = std::find_if(markers().markers.begin(), markers().markers.end(),
                                        [&](const FileMarker& m) { return m.range == add.expected; });
        ASSERT_NE(found, markers().markers.end());
        if (add.color)
            EXPECT_EQ(found->color, add.color);
        else  // an automatic colour, not the request code
            EXPECT_TRUE(found->color != uint32_t(-1) && found->color != uint32_t(-6));
        ids.push_back(found->markerId);
    }
    ASSERT_EQ(markers().size(), 6u);

    // Stepping with the engine selects one marker at a time: delete only.
    scene.engine->setTimeCursor(0, true, false);
    scene.engine->goToNextMarker(false);
    const int64_t firstStep = markers().getCurrentMarkerId();
    // Stepping from time 0 must reach one of the added markers and not the whole-file marker at
    // the front.
    EXPECT_NE(firstStep, markers().markers.front().markerId);
    EXPECT_EQ(stateOf(merge), (State{false, false}));
    EXPECT_EQ(stateOf(remove), (State{true, false}));
    scene.engine->goToNextMarker(false);
    EXPECT_NE(markers().getCurrentMarkerId(), firstStep);
    scene.engine->goToPreviousMarker(false);
    EXPECT_EQ(markers().getCurrentMarkerId(), firstStep);

    // Two selected: both enabled; the merge leaves one over both ranges.
    for (FileMarker& m : markers().markers)
        markers().setMarkerSelected(m.markerId, m.markerId == ids[0] || m.markerId == ids[1]);
    EXPECT_TRUE(stateOf(merge).enabled);
    EXPECT_TRUE(stateOf(remove).enabled);
    // Frames 11025 to 22050 and 33075 to 44100 become 11025 to 44100, so the gap between them is
    // covered too, and six markers become five.
    view->OnMarkersMerge();
    ASSERT_EQ(markers().size(), 5u);
    EXPECT_NE(std::find_if(markers().markers.begin(), markers().markers.end(),
                           [](const FileMarker& m) { return m.range == FrameRange(11025, 44100); }),
              markers().markers.end());
    EXPECT_FALSE(stateOf(merge).enabled) << "one selected marker is left";
    EXPECT_TRUE(stateOf(remove).enabled);

    view->OnMarkerDelete();
    EXPECT_EQ(markers().size(), 4u);
    EXPECT_FALSE(stateOf(remove).enabled);
    ASSERT_TRUE(session()->undo());
    EXPECT_EQ(markers().size(), 5u);

    // The file's description lives on the whole-file marker.
    view->OnMarkerEditfiledescription();
    // Compares the engine's current marker with the session's first one, so the command must have
    // selected it in the data the engine works on.
    EXPECT_EQ(scene.engine->getFileMarkerData().getCurrentMarkerId(), markers().markers.front().markerId);
    EXPECT_TRUE(markers().markers.front().selected);
}

TEST_F(VantorViewMarkersTest, FilterCommandsFollowTheBandsAndFeedPlayback)
{
    makeView(false);
    const FrequencyFilterData& filter = sliders().frequencyFilter;
    // The unfiltered source is remembered, and comparing later sources with it by address tells
    // whether playback goes through the filter.
    PlaybackDataSource* store = session()->getPlaybackSource();
    const auto playback = &VtViewBase::OnUpdateFilterFilterplayback;
    const auto apply = &VtViewBase::OnUpdateFilterApplyfilters;
    const auto inclusive = &VtViewBase::OnUpdateFilterIsinclusive;
    const auto exclusive = &VtViewBase::OnUpdateFilterIsexclusive;
    for (auto update : {playback, apply, inclusive, exclusive})
        EXPECT_FALSE(stateOf(update).enabled) << "no bands yet";

    view->OnFilterAddFilter();
    ASSERT_EQ(filter.bands.size(), 1u);
    EXPECT_NE(session()->getPlaybackSource(), store) << "playback reads the filtered stream";
    EXPECT_EQ(stateOf(playback), (State{true, true}));
    EXPECT_EQ(stateOf(apply), (State{true, false}));
    EXPECT_EQ(stateOf(inclusive), (State{true, true}));
    EXPECT_EQ(stateOf(exclusive), (State{true, false}));

    // The two commands are a pair, with one checked at a time. Besides the flag they set the
    // strength of the existing band, 0 for exclusive and 1 for inclusive.
    view->OnFilterIsexclusive();
    EXPECT_FALSE(filter.inclusive);
    EXPECT_FLOAT_EQ(filter.bands[0].strength, 0.0f);
    EXPECT_EQ(stateOf(inclusive), (State{true, false}));
    EXPECT_EQ(stateOf(exclusive), (State{true, true}));
    view->OnFilterIsinclusive();
    EXPECT_TRUE(filter.inclusive);
    EXPECT_FLOAT_EQ(filter.bands[0].strength, 1.0f);

    // Switching the preview off keeps the band, so the action stays enabled and merely loses its
    // check mark. The second call puts the filter back into playback.
    view->OnFilterFilterplayback();
    EXPECT_FALSE(filter.active);
    EXPECT_EQ(session()->getPlaybackSource(), store) << "the preview is off";
    EXPECT_EQ(stateOf(playback), (State{true, false}));
    view->OnFilterFilterplayback();
    EXPECT_NE(session()->getPlaybackSource(), store);

    // Applying is one undoable edit of the whole file (nothing selected).
    selectSeconds(0.0, 0.0);
    view->OnFilterApplyfilters();
    // The count is exactly 1, so adding the band and switching its modes above left nothing in the
    // command history.
    EXPECT_EQ(commands(), 1);

    view->OnFilterDeleteAll();
    EXPECT_TRUE(filter.bands.empty());
    EXPECT_EQ(session()->getPlaybackSource(), store);
    for (auto update : {playback, apply, inclusive, exclusive})
        EXPECT_FALSE(stateOf(update).enabled);
    // The shapes and the response curve have no state of their own.
    QAction untouched(nullptr);
    // Disabled beforehand because a new action is enabled: only so can the test tell an update
    // that does nothing from one that enables.
    untouched.setEnabled(false);
    view->OnUpdateFilterShapeRectangles(untouched);
    EXPECT_FALSE(untouched.isEnabled());
}

TEST_F(VantorViewMarkersTest, RulerCommandsAddOnlyAtAFrequencyAndDeleteOnlyTheSelectedLine)
{
    // The waveform with its amplitude scale.
    options().windowLayout.windowVisibility |= WindowVisibility::WaveView | WindowVisibility::WaveViewScale;
    makeView(true);
    RulerData& rulers = sliders().frequencyRulers;
    // A context frequency of 0 stands for none, so the command must not add a line at 0 Hz.
    scene.engine->setContextMenuFrequency(0.0f);
    view->OnFreqscaleNewruler();
    EXPECT_TRUE(rulers.lines.empty()) << "no frequency under the last context menu";

    // Added from high to low on purpose: the 150 Hz line must still end up first, which shows that
    // the lines are kept in ascending order.
    for (float hz : {300.0f, 150.0f}) {
        scene.engine->setContextMenuFrequency(hz);
        view->OnFreqscaleNewruler();
    }
    ASSERT_EQ(rulers.lines.size(), 2u);
    EXPECT_FLOAT_EQ(rulers.lines[0].value, 150.0f);

    view->OnFreqscaleDeleteRuler();
    EXPECT_EQ(rulers.lines.size(), 2u) << "no line selected";
    // The selection is a pointer into the list of lines. Deleting the line has to reset it, or it
    // would refer to an element that is gone.
    rulers.selectedLine = &rulers.lines[1];
    view->OnFreqscaleDeleteRuler();
    ASSERT_EQ(rulers.lines.size(), 1u);
    EXPECT_FLOAT_EQ(rulers.lines[0].value, 150.0f);
    EXPECT_EQ(rulers.selectedLine, nullptr);
    view->OnFreqscaleDeleteAllRulers();
    EXPECT_TRUE(rulers.lines.empty());

    // A linear amplitude ruler meets a waveform now in decibels: it is
    // converted before the new ruler (at the scale's context amplitude,
    // none recorded yet: 0) joins it.
    RulerData& amplitude = sliders().amplitudeRulers;
    amplitude.setDecibels(false);
    amplitude.addRuler(0.5f);
    options().windowLayout.waveformUseDB = true;
    view->OnAmplitudescaleNewruler();
    EXPECT_TRUE(amplitude.decibels);
    ASSERT_EQ(amplitude.lines.size(), 2u);
    // An amplitude of 0.5 is 20 * log10(0.5) = -6.0206 dB. The new line at 0 dB sorts after it.
    EXPECT_NEAR(amplitude.lines[0].value, -6.0206f, 1e-3f);
    EXPECT_FLOAT_EQ(amplitude.lines[1].value, 0.0f);
    amplitude.selectedLine = &amplitude.lines[0];
    view->OnAmplitudescaleDeleteruler();
    ASSERT_EQ(amplitude.lines.size(), 1u);
    EXPECT_EQ(amplitude.selectedLine, nullptr);
}

TEST_F(VantorViewMarkersTest, AmplitudeRulerNeedsTheWaveformsScale)
{
    // Without a layout pass there are no child views, and so no amplitude scale to take a value
    // from.
    makeView(false);
    view->OnAmplitudescaleNewruler();
    EXPECT_TRUE(sliders().amplitudeRulers.lines.empty());
}

TEST_F(VantorViewMarkersTest, SliderCommandsAndTheirStates)
{
    makeView(false);
    // The starting value is read and not assumed, so the test holds for either default. The second
    // call below restores it.
    const bool shown = sliders().showSliders;
    view->OnSlidersShowsliders();
    EXPECT_NE(sliders().showSliders, shown);
    EXPECT_EQ(stateOf(&VtViewBase::OnUpdateSlidersShowsliders), (State{true, !shown}));
    view->OnSlidersShowsliders();

    const bool temporal = sliders().temporal;
    view->OnToolbarFixslidersonscreen();
    EXPECT_NE(sliders().temporal, temporal);
    // The check mark is the inverse of the flag: sliders are fixed on screen when they are not
    // temporal. After the switch the flag is the opposite of the old value, so the mark equals the
    // old value.
    EXPECT_EQ(stateOf(&VtViewBase::OnUpdateToolbarFixslidersonscreen).checked, temporal);
    if (!sliders().temporal)
        view->OnToolbarFixslidersonscreen();
    // The commands below place sliders in time, so they need the temporal mode.
    ASSERT_TRUE(sliders().temporal);

    // The selection-bound commands.
    const auto insert = &VtViewBase::OnUpdateInsertnoteslider;
    const auto spread = &VtViewBase::OnUpdateToolsSpaceslidersevenlyacrossselection;
    const auto sort = &VtViewBase::OnUpdateSlidersSortascending;
    selectSeconds(0.0, 0.0);
    for (auto update : {insert, spread, sort})
        EXPECT_FALSE(stateOf(update).enabled);
    // The command is run although its action is disabled, and must itself refuse to insert without
    // a selection.
    view->OnInsertnoteslider();
    EXPECT_TRUE(sliders().sliders.empty());
    selectSeconds(0.5, 1.5);
    for (auto update : {insert, spread, sort})
        EXPECT_TRUE(stateOf(update).enabled);
    view->OnInsertnoteslider();
    ASSERT_EQ(sliders().sliders.size(), 1u);
    EXPECT_FLOAT_EQ(sliders().sliders[0].begin, 0.5f);

    sliders().selectedSliders.clear();
    EXPECT_FALSE(stateOf(&VtViewBase::OnUpdateToolsDeletenoteslider).enabled);
    // Selected as the set keeps it: the slider's flag, and the list from it.
    sliders().sliders[0].selected = true;
    // The index list is derived from the sliders' flags. Setting a flag alone would leave the list
    // empty and the delete action disabled.
    sliders().updateSelection();
    ASSERT_EQ(sliders().selectedSliders, std::vector<int32_t>{0});
    EXPECT_TRUE(stateOf(&VtViewBase::OnUpdateToolsDeletenoteslider).enabled);
    view->OnToolsDeletenoteslider();
    EXPECT_TRUE(sliders().sliders.empty());

    // Without a context slider the context commands are off; the undertone
    // swap follows the selection then.
    for (auto update : {&VtViewBase::OnUpdateNoteslidercontextSelecttimerangeofthisslider,
                        &VtViewBase::OnUpdateNoteslidercontextDeletethisnoteslider,
                        &VtViewBase::OnUpdateNoteslidercontextLocklabelformat})
        EXPECT_EQ(stateOf(update), (State{false, false}));
    const auto swap = &VtViewBase::OnUpdateSlidersUselowestundertoneasfundamental;
    // The selection of 0.5 to 1.5 s is enough to enable the swap even though the only slider has
    // just been deleted.
    EXPECT_TRUE(stateOf(swap).enabled);
    selectSeconds(0.0, 0.0);
    EXPECT_FALSE(stateOf(swap).enabled);
}

// Two temporal sliders, 0.2 .. 0.6 s and 1.0 .. 1.4 s at 200 Hz, the first
// one with two undertones and line 1 built, and the first as the slider the
// main analysis view's last context menu opened on.
class VantorViewContextSliderTest : public VantorViewMarkersTest
{
protected:
    void SetUp() override
    {
        VantorViewMarkersTest::SetUp();
        // The main analyser view is a child view, so it exists only after a layout pass. The
        // assertion below depends on it.
        makeView(true);
        main = dynamic_cast<FrequencyView*>(view->getMainAnalyzerView());
        ASSERT_NE(main, nullptr);
        if (!sliders().temporal)
            view->OnToolbarFixslidersonscreen();
        ASSERT_TRUE(sliders().temporal);
        ASSERT_TRUE(sliders().insertSlider(0.2, 0.6, 200.0f, 1));
        ASSERT_TRUE(sliders().insertSlider(1.0, 1.4, 200.0f, 1));
        ASSERT_EQ(sliders().count, 2);
        Slider& first = sliders().sliders[0];
        first.numUndertones = 2;
        // The lines are rebuilt after the count changes, so that the slider has its undertones at
        // 200 / 2 = 100 Hz and 200 / 3 = 66.67 Hz.
        first.rebuildLines(true, true, false, false, true, false);
        // The selection is emptied because it would enable the swap by itself and hide the effect
        // of the context slider.
        selectSeconds(0.0, 0.0);
    }
    // Stands in for opening the context menu on the first slider. The reference holds the slider's
    // address as well as its index, so call this again after the set of sliders has changed.
    void pointAtFirst() { main->contextSliderLine = SliderLineRef(0, &sliders().sliders[0], 0); }

    // Borrowed from the view, which owns the child views through its layout. It is valid only as
    // long as the view and this pane's object live.
    FrequencyView* main = nullptr;
};

TEST_F(VantorViewContextSliderTest, ContextCommandsAreOnOnlyWithAContextSlider)
{
    const auto time = &VtViewBase::OnUpdateNoteslidercontextSelecttimerangeofthisslider;
    const auto remove = &VtViewBase::OnUpdateNoteslidercontextDeletethisnoteslider;
    const auto lock = &VtViewBase::OnUpdateNoteslidercontextLocklabelformat;
    const auto swap = &VtViewBase::OnUpdateSlidersUselowestundertoneasfundamental;
    // With no context slider, no selected slider and no selected time, the swap has nothing to
    // work on and is off like the others.
    for (auto update : {time, remove, lock, swap})
        EXPECT_EQ(stateOf(update), (State{false, false}));
    // Nothing happens without one either.
    const int before = commands();
    // The commands are called past their disabled actions and must leave sliders, history and
    // selection as they were.
    view->OnNoteslidercontextSelecttimerangeofthisslider();
    view->OnNoteslidercontextDeletethisnoteslider();
    view->OnNoteslidercontextLocklabelformat();
    EXPECT_EQ(sliders().count, 2);
    EXPECT_EQ(commands(), before);
    EXPECT_TRUE(session()->getWaveViewModelInput()->getSelection().isEmpty());

    pointAtFirst();
    for (auto update : {time, remove, swap})
        EXPECT_EQ(stateOf(update), (State{true, false}));
    EXPECT_EQ(stateOf(lock), (State{true, false}));
}

TEST_F(VantorViewContextSliderTest, LockCopiesTheSetsLabelOptionsAndUnlockClearsThem)
{
    pointAtFirst();
    const auto lock = &VtViewBase::OnUpdateNoteslidercontextLocklabelformat;
    // One option is on and the other off, yet both lock bits must be set: the bits say that an
    // option is fixed for this slider, not what its value is.
    sliders().showFrequency = true;
    sliders().showNoteName = false;
    view->OnNoteslidercontextLocklabelformat();
    const Slider& first = sliders().sliders[0];
    EXPECT_NE(first.labelLock & Slider::LockFrequency, 0u);
    EXPECT_NE(first.labelLock & Slider::LockNoteName, 0u);
    EXPECT_EQ(stateOf(lock), (State{true, true}));
    EXPECT_EQ(sliders().sliders[1].labelLock, 0u) << "only the context slider";

    // The same command acts as a switch, so running it on a locked slider clears the bits again.
    view->OnNoteslidercontextLocklabelformat();
    EXPECT_EQ(first.labelLock, 0u);
    EXPECT_TRUE(first.dirty) << "its labels follow the set again";
    EXPECT_EQ(stateOf(lock), (State{true, false}));
}

TEST_F(VantorViewContextSliderTest, SelectTimeRangeSelectsTheSlidersSpan)
{
    pointAtFirst();
    view->OnNoteslidercontextSelecttimerangeofthisslider();
    const WaveViewModelInput& wave = *session()->getWaveViewModelInput();
    const FrameRange selected = wave.getSelection();
    // Frames are turned back into seconds for the comparison. The tolerance of 1 ms is about 44
    // frames, which leaves room for rounding.
    EXPECT_NEAR(selected.start * wave.secondsPerFrame, 0.2, 1e-3);
    EXPECT_NEAR(selected.end * wave.secondsPerFrame, 0.6, 1e-3);
}

TEST_F(VantorViewContextSliderTest, DeleteAndSwapAreOneUndoableStepEach)
{
    pointAtFirst();
    const int before = commands();
    view->OnSlidersUselowestundertoneasfundamental();
    // The lowest undertone (200 / 3 Hz) becomes the fundamental.
    EXPECT_NEAR(sliders().sliders[0].fundamental, 200.0 / 3.0, 1e-3);
    EXPECT_FLOAT_EQ(sliders().sliders[1].fundamental, 200.0f) << "only the context slider";
    EXPECT_EQ(commands(), before + 1);
    ASSERT_TRUE(session()->undo());
    // Undo must bring back the old fundamental, not merely remove the entry from the history.
    EXPECT_FLOAT_EQ(sliders().sliders[0].fundamental, 200.0f);

    // The context line is pointed at the slider again, since the swap and its undo have both
    // changed the set in between.
    pointAtFirst();
    view->OnNoteslidercontextDeletethisnoteslider();
    ASSERT_EQ(sliders().count, 1);
    // The slider that began at 1.0 s has moved up to index 0, which shows that the right one was
    // deleted.
    EXPECT_FLOAT_EQ(sliders().sliders[0].begin, 1.0f);
    ASSERT_TRUE(session()->undo());
    EXPECT_EQ(sliders().count, 2);
}

TEST_F(VantorViewContextSliderTest, WithoutAContextSliderTheSwapWorksOnTheSelectedSliders)
{
    // No context line is set in this test. With one undertone each, the lowest is 200 / 2 = 100
    // Hz, and both sliders must change because both are selected.
    for (Slider& slider : sliders().sliders) {
        slider.numUndertones = 1;
        slider.rebuildLines(true, true, false, false, true, false);
        slider.selected = true;
    }
    sliders().updateSelection();
    view->OnSlidersUselowestundertoneasfundamental();
    for (const Slider& slider : sliders().sliders)
        EXPECT_FLOAT_EQ(slider.fundamental, 100.0f);
}

TEST_F(VantorViewMarkersTest, TranscribeToolShowsThePitchFirstAndLeavesItOn)
{
    auto& counting = makeView<CountingView>(true);
    ASSERT_NE(view->getMainAnalyzerView(), nullptr);
    // Pitch display starts off, so the first use of the tool has to switch it on through the
    // command that CountingView counts.
    options().getDisplayType().displayPitch = 0;
    const auto update = &VtViewBase::OnUpdateUseTranscribeTool;
    EXPECT_EQ(stateOf(update), (State{true, false}));

    const int refreshes = scene.host->actionRefreshes;
    view->OnUseTranscribeTool();
    EXPECT_EQ(counting.pitchCommands, 1);
    EXPECT_TRUE(options().getDisplayType().isPitchDisplayed());
    EXPECT_TRUE(view->getMainAnalyzerView()->isTranscribing());
    EXPECT_EQ(stateOf(update), (State{true, true}));
    EXPECT_GT(scene.host->actionRefreshes, refreshes);

    // The second use ends transcribing. The count stays at 1 and the pitch stays visible, so
    // leaving the tool does not undo what entering it switched on.
    view->OnUseTranscribeTool();
    EXPECT_EQ(counting.pitchCommands, 1) << "the pitch already shows";
    EXPECT_FALSE(view->getMainAnalyzerView()->isTranscribing());
    EXPECT_TRUE(options().getDisplayType().isPitchDisplayed());
    EXPECT_EQ(stateOf(update), (State{true, false}));
}

TEST_F(VantorViewMarkersTest, MidiExportCommandWritesTheSlidersOrShowsTheError)
{
    makeView(false);
    parent.show();
    sliders().temporal = true;
    addTemporalSlider(sliders(), 0.25, 1.0, 440.0f);
    QTemporaryDir out;
    // An ordinary file used as if it were a folder makes writing below it fail, whatever rights
    // the test runs with.
    QFile plain(out.filePath(QStringLiteral("plain")));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();

    struct Case
    {
        const char* name;
        QString path;      // empty: the dialog's file chooser is cancelled
        bool written;
        bool errorShown;
    };
    const Case cases[] = {
        {"cancelled", QString(), false, false},
        {"written", out.filePath(QStringLiteral("tones.mid")), true, false},
        {"below a regular file", out.filePath(QStringLiteral("plain/tones.mid")), false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new set of answers for each case keeps the list of dialogs shown, and the count of
        // unexpected ones, separate.
        ModalDialogs::Answerer answers;
        answers.file(c.path);
        // Cancelling the file chooser ends the command, so the export dialog gets an answer only
        // when a path was chosen.
        if (!c.path.isEmpty()) {
            answers.dialog<ExportMidiFileDialog>([](ExportMidiFileDialog& shown) {
                shown.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Save)->click();
            });
        }
        if (c.errorShown)
            answers.box(QMessageBox::Ok, [] {
                if (QWidget* box = QApplication::activeModalWidget())
                    saveViewScreenshot(*box, QStringLiteral("MidiExport-error"));
            });
        view->OnFileExportNoteSliderAsMIDI();
        EXPECT_EQ(answers.unexpected, 0) << ModalDialogs::describe(answers.shown);
        ASSERT_GE(answers.shown.size(), 1u);
        EXPECT_EQ(answers.shown[0].kind, QStringLiteral("file"));
        // The error box, if there is one, comes last, after the file chooser and the export
        // dialog.
        const bool boxShown = answers.shown.back().kind == QStringLiteral("box");
        EXPECT_EQ(boxShown, c.errorShown) << ModalDialogs::describe(answers.shown);
        if (c.errorShown && boxShown) {
            EXPECT_EQ(answers.shown.back().title, QStringLiteral("Error"));
            EXPECT_TRUE(answers.shown.back().text.contains(c.path)) << answers.shown.back().text.toStdString();
        }
        if (!c.path.isEmpty()) {
            QFile file(c.path);
            // A Standard MIDI File starts with the four bytes MThd. If the file cannot be opened,
            // the expression is false without reading, which is what the failing case expects.
            EXPECT_EQ(file.open(QIODevice::ReadOnly) && file.read(4) == "MThd", c.written);
        }
    }
    // Exporting only reads the sliders, so it must not appear as an undoable edit.
    EXPECT_EQ(commands(), 0);
}

TEST_F(VantorViewMarkersTest, SavingASliderLayoutWritesItOrShowsTheErrorAndChangesNothing)
{
    makeView(false);
    parent.show();
    QTemporaryDir out;
    QFile plain(out.filePath(QStringLiteral("plain")));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    // Set to a known value so that the check after the failed save can notice if saving altered
    // the set.
    sliders().showSliders = false;

    const QString bad = out.filePath(QStringLiteral("plain/layout.tn"));
    QString errorTitle;
    {
        // Both answers wait from the start because the command returns only after the file dialog
        // and the error box have closed. Each reacts to its own window type, so the order they are
        // made in does not matter.
        WhenModal<QMessageBox> error([&](QMessageBox& box) {
            errorTitle = box.windowTitle();
            saveViewScreenshot(box, QStringLiteral("SliderLayout-save-error"));
            box.accept();
        });
        WhenModal<QFileDialog> ask([&](QFileDialog& d) { answerFileDialog(d, bad); });
        view->OnFileSavesliderlayout();
        EXPECT_TRUE(ask.seen);
        EXPECT_TRUE(error.seen);
    }
    EXPECT_EQ(errorTitle, QStringLiteral("Error"));
    EXPECT_FALSE(sliders().showSliders) << "the session's set stays as it was";
    // Only the file made above may be in the folder, so a failed save must not leave a partial
    // file beside it either.
    EXPECT_EQ(QDir(out.path()).entryList(QDir::Files), QStringList{QStringLiteral("plain")}) << "nothing written";
    EXPECT_EQ(commands(), 0);

    const QString good = out.filePath(QStringLiteral("layout.tn"));
    {
        // No box is expected, but one that came up unanswered would block the test forever. This
        // closes it, and the check of seen then reports it.
        WhenModal<QMessageBox> error([&](QMessageBox& box) { box.accept(); });
        WhenModal<QFileDialog> ask([&](QFileDialog& d) { answerFileDialog(d, good); });
        view->OnFileSavesliderlayout();
        EXPECT_TRUE(ask.seen);
        EXPECT_FALSE(error.seen);
    }
    EXPECT_TRUE(QFile::exists(good));

    // Cancelling the dialog writes nothing.
    const QString never = out.filePath(QStringLiteral("never.tn"));
    {
        WhenModal<QFileDialog> ask([&](QFileDialog& d) {
            // A name is chosen before the dialog is rejected, so a command that ignored the result
            // and took the name would be caught.
            d.selectFile(never);
            d.reject();
        });
        view->OnFileSavesliderlayout();
        EXPECT_TRUE(ask.seen);
    }
    EXPECT_FALSE(QFile::exists(never));
}

TEST_F(VantorViewMarkersTest, LoadingASliderLayoutTakesTheChosenFile)
{
    makeView(false);
    parent.show();
    QTemporaryDir out;
    const QString saved = out.filePath(QStringLiteral("saved.tn"));
    {
        // The file to load is made by the save command itself, so the case also shows that what is
        // saved can be loaded again.
        WhenModal<QFileDialog> ask([&](QFileDialog& d) { answerFileDialog(d, saved); });
        view->OnFileSavesliderlayout();
    }
    ASSERT_TRUE(QFile::exists(saved));
    QFile other(out.filePath(QStringLiteral("other.tn")));
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    // Exists and can be read, but is no layout, so the error in the third case comes from the
    // contents and not from opening the file.
    other.write("not a layout");
    other.close();

    struct Case
    {
        const char* name;
        QString path;  // empty: the dialog is cancelled
        bool errorShown;
    };
    const Case cases[] = {
        {"cancelled", QString(), false},
        {"a saved layout", saved, false},
        {"some other file", other.fileName(), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QString title;
        QString text;
        WhenModal<QMessageBox> error([&](QMessageBox& box) {
            title = box.windowTitle();
            text = box.text();
            box.accept();
        });
        WhenModal<QFileDialog> ask([&](QFileDialog& d) {
            // Checked while the dialog is open, because it is gone once the command returns. Only
            // an existing file may be picked.
            EXPECT_EQ(d.fileMode(), QFileDialog::ExistingFile);
            EXPECT_EQ(d.nameFilters(),
                      (QStringList{QStringLiteral("Overtone Slider Layout Files (*.tn)"), QStringLiteral("All Files (*.*)")}));
            if (c.path.isEmpty())
                d.reject();
            else
                answerFileDialog(d, c.path);
        });
        view->OnFileLoadsliderlayout();
        EXPECT_TRUE(ask.seen);
        // Both ways matter: a bad file must bring the box up, while cancelling or loading a good
        // layout must not.
        EXPECT_EQ(error.seen, c.errorShown);
        if (c.errorShown) {
            EXPECT_EQ(title, QStringLiteral("Error"));
            EXPECT_TRUE(text.contains(c.path)) << text.toStdString();
        }
    }
}

TEST_F(VantorViewMarkersTest, AddingARulerThroughTheMenuShowsTheNotice)
{
    makeView(false);
    parent.show();
    QString title;
    QString text;
    // Title and text are copied while the box is open, since it cannot be read after the command
    // has returned.
    WhenModal<QMessageBox> notice([&](QMessageBox& box) {
        title = box.windowTitle();
        text = box.text();
        saveViewScreenshot(box, QStringLiteral("RulerThroughMenu-notice"));
        box.accept();
    });
    view->OnFreqscaleAddRulerThroughMenu();
    EXPECT_TRUE(notice.seen);
    EXPECT_EQ(title, QStringLiteral("Larkspire Video Pro"));
    EXPECT_EQ(text, QStringLiteral("This feature is not yet implemented."));
    // The command only shows its notice, so the session must have no new ruler.
    EXPECT_TRUE(sliders().frequencyRulers.lines.empty());
}

} // namespace
