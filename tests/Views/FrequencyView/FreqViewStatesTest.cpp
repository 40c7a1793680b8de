// The frequency view's mouse tools driven as a user drives them: Qt events
// sent to the view pass its controller's event filter and reach the current
// tool. A real engine with a 2 s tone behind a spectrogram (frequency axis
// vertical, time along x); sliders are a SliderOperationsDouble; the menus
// are a MainApp double. Each row of the table is one event sequence with
// the tool index expected after every event and the effects on the
// session's selection, time cursor, sliders, filter and undo stack.
#include "Analysis/DeviceContext.h"
#include "Analysis/FreqViewModelInput.h"
#include "Analysis/FrequencyFilterData.h"
#include "Analysis/WaveViewModelInput.h"
#include "Audio/Command.h"
#include "Engine/AppEngine.h"
#include "FrequencyView/FreqViewStates.h"
#include "FrequencyView/FrequencyView.h"
#include "Options/QuillonOptions.h"
#include "Selection/SelectionStates.h"
#include "Sessions/FileSession.h"
#include "Tones/SliderData.h"
#include "Ui/MainApp.h"
#include "Views/FrequencyView/FrequencyViewTestSupport.h"
#include "Views/FrequencyView/SliderOperationsDouble.h"
#include "Views/Window/SceneTestSupport.h"
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QCursor>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QThread>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace FreqViewStates;
using FrequencyScene::Scene;

// Held as plain ints because Step::modifiers is an int; mouse() and act() turn them back into
// Qt::KeyboardModifiers when they build an event.
constexpr int freqToolCtrl = Qt::ControlModifier;
constexpr int freqToolAlt = Qt::AltModifier;

// A global, since a Qt message handler is a plain function and cannot carry a pointer to the
// fixture. SetUp empties it, and the table test empties it again for each row once the scene is
// built.
QStringList logLines;

// Messages of other types are swallowed, not passed on to the previous handler, so Qt warnings do
// not show up in the output while a test of this fixture runs.
void captureLog(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    if (type == QtDebugMsg)
        logLines << message;
}

// The override cursor's shape; -1 for the normal cursor.
int cursorShape()
{
    // Qt keeps override cursors on an application-wide stack; this is the top one, or null when
    // the stack is empty.
    const QCursor* cursor = QGuiApplication::overrideCursor();
    return cursor ? static_cast<int>(cursor->shape()) : -1;
}

// The menus the views ask for, with the tool current at that moment.
class FreqMenuSpy : public MainApp
{
public:
    void saveDockLayout(Options::AuxWindowLayout&) override {}
    void restoreDockLayout(const Options::AuxWindowLayout&) override {}
    bool openMarkerFile(const FileMarker&, bool&) override { return false; }
    // Both lists grow by one entry per call, so entry i of toolAtMenu belongs to entry i of menus.
    // An entry of -2 means no view was set.
    bool popupMenuAtWindow(int32_t menu, const QPoint&, bool) override
    {
        menus.push_back(menu);
        toolAtMenu.push_back(view ? view->currentToolIndex() : -2);
        return true;
    }

    // Not owned. makeScene points it at the view of the scene it has just built.
    FrequencyView* view = nullptr;
    // Kept over all scenes of a test: makeScene does not empty it. A row that compares the whole
    // list therefore relies on no earlier row having asked for a menu.
    std::vector<int32_t> menus;
    std::vector<int> toolAtMenu;
};

// Move carries no button, Stroke is a key press with its release, and ToggleTranscribe is a direct
// call on the view instead of an event.
enum class Act { Press, Release, DoubleClick, Move, RightPress, RightRelease, ContextMenu, Stroke, ToggleTranscribe };

class ToolsTest;

// One event (a key stroke is its press and its release) and the tool index
// expected afterwards; check, when given, looks at the effects.
struct Step
{
    Act act;
    QPoint point;
    int modifiers = 0;
    // Compared with the view's current tool index after the act and before check runs. Tests that
    // call act() directly can leave it out, since act() does not look at it.
    int state = 0;
    // Runs after the whole list of steps has been built, so it must not refer to locals of the
    // function that built the list.
    std::function<void()> check = nullptr;
    // Read for Act::Stroke alone. It stands last, so a row that names a key has to give a check
    // first.
    int key = 0;
};

// Owns the scene and the spies around it. A test calls makeScene, sends events through act() and
// reads the effects through the small accessors, which look at the live session on every call.
class ToolsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        logLines.clear();
        previousHandler = qInstallMessageHandler(captureLog);
        // Override cursors belong to the application, so one left by an earlier test would make
        // cursorShape() wrong here.
        restoreCursor();
    }
    void TearDown() override
    {
        // The engine holds a pointer to menus, and menus is declared after scene and so would be
        // destroyed before it. Detaching the spy and dropping the scene here keeps the engine from
        // reaching a dead object.
        if (scene)
            scene->getEngine().setMainApp(nullptr);
        // Done while captureLog is still installed, so debug messages from closing the scene do
        // not reach the previous handler.
        scene.reset();
        qInstallMessageHandler(previousHandler);
        restoreCursor();
    }
    static void restoreCursor()
    {
        // One restore pops a single cursor from the stack, hence the loop until none is left.
        while (QGuiApplication::overrideCursor())
            QGuiApplication::restoreOverrideCursor();
    }

    // A fresh session: the spectrogram alone (displayType 2) or the spectrum
    // alone with its frequency axis along x (1). The selection is not locked
    // unless a row says so.
    void makeScene(int displayType = 2)
    {
        // The old engine lets go of the spy before its scene is replaced. The new scene is built
        // before the assignment destroys the old one, so for a while both exist.
        if (scene)
            scene->getEngine().setMainApp(nullptr);
        scene = FrequencyScene::makeToneScene(dir.path(), displayType, false, false);
        // A failed ASSERT leaves makeScene but not its caller, so callers must test
        // HasFatalFailure() before they touch view or sliders.
        ASSERT_TRUE(scene->isOpen()) << scene->getError().toStdString();
        view = displayType == 1 ? static_cast<FrequencyView*>(scene->getView().getSpectrum())
                                : static_cast<FrequencyView*>(scene->getView().getSpectrogram());
        ASSERT_NE(view, nullptr);
        auto operations = std::make_unique<SliderOperationsDouble>();
        // The raw pointer is taken before the move, because the view receives the ownership in the
        // next statement. It is good until that view goes away, that is, until the next makeScene
        // or TearDown.
        sliders = operations.get();
        view->setSliderOperations(std::move(operations));
        menus.view = view;
        scene->getEngine().setMainApp(&menus);
        options().lockSelection2 = false;
        // Last, so that a cursor set while the old scene closed or the new one opened is gone and
        // every row begins with cursorShape() at -1.
        restoreCursor();
    }

    // A reference to the engine's live options: writing through it changes what the tools see at
    // the next event. A new scene brings a new engine, so rows do not inherit each other's
    // changes.
    Options::QuillonOptions& options() const { return scene->getEngine().getOptions(); }
    FileSession* session() const { return scene->getSession(); }
    FreqViewModelInput& input() const { return *session()->getFreqViewModelInput(); }
    FrameRange selection() const { return session()->getWaveViewModelInput()->getSelection(); }
    int32_t cursorFrame() const { return session()->getWaveViewModelInput()->getCursorFrame(); }
    // The plain mapping of a pixel to its frame, without snapping. Rows expect it for clicks,
    // cursor moves and ends that were set directly.
    int32_t frameAt(int x) const { return input().pixelToFrame(x); }
    // The frame a selection drag takes at pixel x, worked out by the selection code itself from
    // the current mapping. Rows expect it for an end that was dragged and frameAt for one that was
    // not, so the two must not be exchanged.
    int32_t snapAt(int x) const { return SelectionStates::selectionFrameAtPixel(input().frameToPixel, x); }
    int undoDepth() const
    {
        // A session without a command history counts as depth 0.
        CommandHistory* history = session()->getCommandHistory();
        return history ? history->getPosition() : 0;
    }
    // The pointer travel in pixels at which a press turns into a selection drag. It is read from
    // the options so that the rows follow a changed setting.
    int threshold() const { return options().minSelectionSizePx; }

    // sendEvent delivers at once and returns after the event has been handled, so the event may
    // live on the caller's stack and the effects can be checked right away.
    void send(QEvent& event) { QCoreApplication::sendEvent(view, &event); }
    void mouse(QEvent::Type type, Qt::MouseButton button, QPoint p, int modifiers)
    {
        // Qt reports the buttons held after the event: none for a release, the button itself for a
        // press or double-click. A move is sent with NoButton and so reports none held even in the
        // middle of a drag, which means the tools have to follow the drag by their own state.
        const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
        // The same point serves as local, scene and global position, so positions in the rows are
        // coordinates of the view.
        QMouseEvent event(type, QPointF(p), QPointF(p), QPointF(p), button, held,
                          Qt::KeyboardModifiers(modifiers));
        send(event);
    }
    void act(const Step& step)
    {
        switch (step.act) {
        case Act::Press:
            mouse(QEvent::MouseButtonPress, Qt::LeftButton, step.point, step.modifiers);
            break;
        case Act::Release:
            mouse(QEvent::MouseButtonRelease, Qt::LeftButton, step.point, step.modifiers);
            break;
        case Act::DoubleClick:
            mouse(QEvent::MouseButtonDblClick, Qt::LeftButton, step.point, step.modifiers);
            break;
        case Act::Move:
            mouse(QEvent::MouseMove, Qt::NoButton, step.point, step.modifiers);
            break;
        case Act::RightPress:
            mouse(QEvent::MouseButtonPress, Qt::RightButton, step.point, step.modifiers);
            break;
        case Act::RightRelease:
            mouse(QEvent::MouseButtonRelease, Qt::RightButton, step.point, step.modifiers);
            break;
        case Act::ContextMenu: {
            // Sent as a step of its own, because a right release delivered through sendEvent does
            // not make Qt produce a context menu event.
            QContextMenuEvent event(QContextMenuEvent::Mouse, step.point, step.point,
                                    Qt::KeyboardModifiers(step.modifiers));
            send(event);
            break;
        }
        case Act::Stroke: {
            // Neither event is marked as auto-repeat, so the pair stands for one short stroke.
            QKeyEvent press(QEvent::KeyPress, step.key, Qt::KeyboardModifiers(step.modifiers));
            send(press);
            QKeyEvent release(QEvent::KeyRelease, step.key, Qt::KeyboardModifiers(step.modifiers));
            send(release);
            break;
        }
        case Act::ToggleTranscribe:
            view->toggleTranscribeTool();
            break;
        }
    }

    // Processes events until done() or ms pass; done()'s last answer.
    static bool processUntil(const std::function<bool()>& done, int ms)
    {
        QElapsedTimer clock;
        clock.start();
        // The condition is asked before the clock, so one that already holds returns true without
        // processing any event.
        while (!done()) {
            if (clock.elapsed() > ms)
                return false;
            // Short slices with a check after each let a caller see the ticks of a 25 ms timer one
            // by one; a long slice could run several ticks before done() is asked again.
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            // Gives up the processor for half a millisecond so that the wait does not spin at full
            // load.
            QThread::usleep(500);
        }
        return true;
    }

    // Holds the sound files the scenes open. It is declared before scene and thus removed after
    // it.
    QTemporaryDir dir;
    QtMessageHandler previousHandler = nullptr;
    std::unique_ptr<Scene> scene;
    // Not owned: it points into the current scene, or into a test's own scene, in which case that
    // test has to set it back to null.
    FrequencyView* view = nullptr;
    // Owned by the view, see makeScene.
    SliderOperationsDouble* sliders = nullptr;
    FreqMenuSpy menus;
};

TEST_F(ToolsTest, EventSequencesSwitchToolsAndActOnTheSession)
{
    struct Row
    {
        std::string name;
        int displayType;
        std::function<void()> setUp;
        // A function instead of a list, because threshold() and the view do not exist while the
        // table is built; it is called once the row's scene is ready and setUp has run.
        std::function<std::vector<Step>()> steps;
    };
    // One height for the rows about time, where only the movement along x matters.
    const int y = 100;
    const std::vector<Row> rows = {
        {"a drag selects from the press to the pointer, the release puts the cursor at its start", 2, [] {},
         [&] {
             // The threshold is inclusive: a move of t - 1 pixels from the press must leave the
             // tool waiting, and a move of t pixels must start the selection.
             const int t = threshold();
             return std::vector<Step>{
                 {Act::Press, {200, y}, 0, EnterDragSelectIndex},
                 {Act::Move, {200 + t - 1, y}, 0, EnterDragSelectIndex,
                  [&] { EXPECT_TRUE(selection().isEmpty()) << "a move shorter than the threshold selects nothing"; }},
                 {Act::Move, {200 + t, y}, 0, DragSelectIndex},
                 {Act::Move, {260, y}, 0, DragSelectIndex,
                  [&] { EXPECT_EQ(selection(), FrameRange(snapAt(200), snapAt(260))); }},
                 {Act::Move, {400, y}, 0, DragSelectIndex,
                  [&] { EXPECT_EQ(selection(), FrameRange(snapAt(200), snapAt(400))); }},
                 {Act::Release, {400, y}, 0, WaitIndex,
                  [&] {
                      EXPECT_EQ(selection(), FrameRange(snapAt(200), snapAt(400)));
                      EXPECT_EQ(cursorFrame(), snapAt(200)) << "the cursor goes to the start, not the release";
                      EXPECT_EQ(input().dragMode, 1);
                      EXPECT_FALSE(view->isToolTimerActive());
                  }},
             };
         }},
        {"a click without a drag puts the cursor at the released frame", 2,
         [&] { scene->getEngine().setSelection(FrameRange(frameAt(500), frameAt(600)), 0, 0, true); },
         [&] {
             // The release is one pixel off the press so that the check can tell the released
             // frame, frameAt(301), from the pressed one. The cursor takes the frame unsnapped.
             return std::vector<Step>{
                 {Act::Press, {300, y}, 0, EnterDragSelectIndex},
                 {Act::Release, {301, y}, 0, WaitIndex,
                  [&] {
                      EXPECT_EQ(cursorFrame(), frameAt(301));
                      EXPECT_TRUE(selection().isEmpty()) << "the click clears the selection";
                  }},
             };
         }},
        {"Alt+press selects from the time cursor to the point and drags the pressed end", 2,
         [&] { scene->getEngine().setTimeCursor(frameAt(100), true, true); },
         [&] {
             // The press takes both ends unsnapped, from the cursor at pixel 100 to pixel 500. The
             // move then replaces the dragged end by a snapped frame and leaves the end at the
             // time cursor alone.
             return std::vector<Step>{
                 {Act::Press, {500, y}, freqToolAlt, ModifyDragSelectIndex,
                  [&] { EXPECT_EQ(selection(), FrameRange(frameAt(100), frameAt(500))); }},
                 {Act::Move, {600, y}, freqToolAlt, ModifyDragSelectIndex,
                  [&] { EXPECT_EQ(selection(), FrameRange(frameAt(100), snapAt(600))); }},
                 {Act::Release, {600, y}, 0, WaitIndex, [&] { EXPECT_EQ(cursorFrame(), frameAt(100)); }},
             };
         }},
        {"a press near a selection edge drags that edge", 2,
         [&] { scene->getEngine().setSelection(FrameRange(frameAt(300), frameAt(500)), 0, 0, true); },
         [&] {
             // The pointer is 2 pixels from the edge at 500, close enough to grab it. The start
             // keeps its exact frame while the end follows the pointer and snaps.
             return std::vector<Step>{
                 {Act::Move, {502, y}, 0, WaitIndex,
                  [&] { EXPECT_EQ(cursorShape(), Qt::SplitHCursor) << "selection-edge cursor"; }},
                 {Act::Press, {502, y}, 0, ModifyDragSelectIndex},
                 {Act::Move, {560, y}, 0, ModifyDragSelectIndex,
                  [&] { EXPECT_EQ(selection(), FrameRange(frameAt(300), snapAt(560))); }},
                 {Act::Release, {560, y}, 0, WaitIndex},
             };
         }},
        {"with lockSelection2 a press moves the cursor, Ctrl+press selects", 2,
         [&] {
             // Set after makeScene, which switches the lock off for each new scene.
             options().lockSelection2 = true;
             scene->getEngine().setSelection(FrameRange(frameAt(600), frameAt(700)), 0, 0, true);
         },
         [&] {
             // The same press at 300 is tried twice: without a modifier it moves the cursor, with
             // Ctrl it begins a selection that replaces the locked one. The old selection at 600
             // to 700 is out of reach of both drags.
             const int t = threshold();
             return std::vector<Step>{
                 {Act::Press, {300, y}, 0, MoveCursorIndex},
                 {Act::Move, {350, y}, 0, MoveCursorIndex,
                  [&] {
                      EXPECT_EQ(cursorFrame(), frameAt(350));
                      EXPECT_EQ(selection(), FrameRange(frameAt(600), frameAt(700))) << "the locked selection stays";
                  }},
                 {Act::Release, {350, y}, 0, WaitIndex, [&] { EXPECT_EQ(cursorFrame(), frameAt(350)); }},
                 {Act::Press, {300, y}, freqToolCtrl, EnterDragSelectIndex},
                 {Act::Move, {300 + t, y}, freqToolCtrl, DragSelectIndex},
                 {Act::Move, {340, y}, freqToolCtrl, DragSelectIndex},
                 {Act::Release, {340, y}, freqToolCtrl, WaitIndex,
                  [&] { EXPECT_EQ(selection(), FrameRange(snapAt(300), snapAt(340))); }},
             };
         }},
        {"within the hit tolerance of either end of the time axis a slider line is not hit", 2,
         [&] {
             scene->getEngine().setSelection(FrameRange(frameAt(300), frameAt(500)), 0, 0, true);
             sliders->addSlider(200.0f);
             // The region covers the whole view, so the distance to the ends of the axis alone
             // decides. With a width of 800, x = 3 and x = 797 are 3 pixels from an end and within
             // 3.5, while x = 4 and x = 796 are 4 pixels away and hit the line.
             sliders->addHitRegion(QRect(0, 0, 800, 400), 0, 0, SliderLineRef::LineItself);
         },
         [&] {
             // Tolerance 3.5: x <= 3 and x >= 797 belong to nothing.
             return std::vector<Step>{
                 {Act::Move, {3, y}, 0, WaitIndex, [&] { EXPECT_EQ(cursorShape(), -1) << "arrow"; }},
                 {Act::Press, {3, y}, 0, EnterDragSelectIndex},
                 {Act::Release, {3, y}, 0, WaitIndex},
                 {Act::Press, {797, y}, 0, EnterDragSelectIndex},
                 {Act::Release, {797, y}, 0, WaitIndex},
                 {Act::Move, {4, y}, 0, WaitIndex,
                  [&] { EXPECT_EQ(cursorShape(), Qt::SizeVerCursor) << "a line drags along frequency"; }},
                 {Act::Press, {4, y}, 0, MoveLineIndex,
                  [&] { EXPECT_EQ(view->getContextSlider(), sliders->sliderPointer(0)); }},
                 {Act::Release, {4, y}, 0, WaitIndex,
                  [&] { EXPECT_EQ(view->getContextSlider(), nullptr) << "the wait state empties the line"; }},
                 {Act::Press, {796, y}, 0, MoveLineIndex},
                 {Act::Release, {796, y}, 0, WaitIndex},
             };
         }},
        {"Ctrl over a slider's band edge passes the edge over for a selection", 2,
         [&] {
             sliders->addSlider(200.0f);
             // The region spans pixels 298 to 302 and so lies on top of the selection's start at
             // 300, set next. Slider edge and selection edge compete for the same pointer
             // position.
             sliders->addHitRegion(QRect(298, 0, 5, 400), 0, 0, SliderLineRef::BandStartEdge);
             scene->getEngine().setSelection(FrameRange(frameAt(300), frameAt(500)), 0, 0, true);
         },
         [&] {
             // Without Ctrl the slider's edge wins over the selection's edge. With Ctrl at 301
             // neither is taken: the cursor stays normal and the press begins a new selection
             // instead of dragging the old edge.
             return std::vector<Step>{
                 {Act::Move, {300, y}, 0, WaitIndex,
                  [&] {
                      EXPECT_EQ(cursorShape(), Qt::SizeHorCursor) << "a band edge drags across frequency";
                      EXPECT_EQ(sliders->count("markEdgesNear"), 1u);
                  }},
                 {Act::Press, {300, y}, 0, ResizeSliderIndex},
                 {Act::Release, {300, y}, 0, WaitIndex},
                 {Act::Move, {301, y}, freqToolCtrl, WaitIndex, [&] { EXPECT_EQ(cursorShape(), -1); }},
                 {Act::Press, {301, y}, freqToolCtrl, EnterDragSelectIndex},
                 {Act::Move, {360, y}, freqToolCtrl, DragSelectIndex},
                 {Act::Move, {380, y}, freqToolCtrl, DragSelectIndex},
                 {Act::Release, {380, y}, freqToolCtrl, WaitIndex,
                  [&] { EXPECT_EQ(selection(), FrameRange(snapAt(301), snapAt(380))); }},
             };
         }},
        {"a double-click inside a slider's band on no line sets its fundamental there", 2,
         [&] { sliders->addSlider(200.0f); },
         [&] {
             // The fake slider's band covers positions 0.2 .. 0.4 of the width.
             const auto fundamentalAt = [this](QPoint p, size_t calls, bool snap) {
                 // Captures by value, because the check runs after the function that built the
                 // steps has returned; a reference to p, calls or snap would dangle by then.
                 return [this, p, calls, snap] {
                     const auto set = sliders->callsNamed("setSliderFundamental");
                     // calls is the total since the scene was made, so an extra call by an earlier
                     // step would fail here too.
                     ASSERT_EQ(set.size(), calls);
                     EXPECT_EQ(set.back().slider, 0);
                     // The expected frequency comes from the view's own mapping of the clicked
                     // point, so the check does not depend on the range of the axis.
                     EXPECT_DOUBLE_EQ(set.back().value, view->getDeviceContext().pointToPositionAndFrequency(p).second);
                     EXPECT_EQ(set.back().flag, snap) << "snapped to a note";
                     // Snap to notes for the next click.
                     options().snapMode = 1;
                 };
             };
             // In a view 800 pixels wide the band covers x from 160 to 320. The clicks at 240 and
             // 200 fall inside it and the click at 600 falls outside. The order matters, since the
             // first check switches snapping on for the second click.
             return std::vector<Step>{
                 {Act::DoubleClick, {240, 150}, 0, WaitIndex, fundamentalAt({240, 150}, 1, false)},
                 {Act::DoubleClick, {200, 90}, 0, WaitIndex, fundamentalAt({200, 90}, 2, true)},
                 {Act::DoubleClick, {200, 80}, freqToolCtrl, WaitIndex,
                  [&] { EXPECT_EQ(sliders->count("setSliderFundamental"), 2u) << "not with Ctrl"; }},
                 {Act::DoubleClick, {600, 80}, 0, WaitIndex,
                  [&] { EXPECT_EQ(sliders->count("setSliderFundamental"), 2u) << "outside every band"; }},
             };
         }},
        {"arrow keys step once per stroke and play the new line once", 2, [&] { sliders->addSlider(200.0f); },
         [&] {
             // n is the total number of calls of op so far, and flag is the direction: true for
             // the next slider or higher line, false for the previous or lower one.
             const auto steps = [&](const char* op, size_t n, bool flag) {
                 return [this, op, n, flag] {
                     const auto calls = sliders->callsNamed(op);
                     ASSERT_EQ(calls.size(), n) << op;
                     EXPECT_EQ(calls.back().flag, flag) << op;
                     // The number of highlights must equal the number of line and slider changes
                     // after every stroke. A key release that played the line again would break
                     // the balance.
                     EXPECT_EQ(sliders->count("setPlayingHighlight"), sliders->count("selectAdjacentLine")
                                                                          + sliders->count("selectAdjacentSlider"));
                 };
             };
             // The first four strokes make two slider steps and two line steps, which gives the 4
             // highlights that the last stroke must not raise.
             return std::vector<Step>{
                 {Act::Stroke, {}, 0, WaitIndex, steps("selectAdjacentSlider", 1, true), Qt::Key_Right},
                 {Act::Stroke, {}, 0, WaitIndex, steps("selectAdjacentSlider", 2, false), Qt::Key_Left},
                 {Act::Stroke, {}, 0, WaitIndex, steps("selectAdjacentLine", 1, true), Qt::Key_Up},
                 {Act::Stroke, {}, 0, WaitIndex, steps("selectAdjacentLine", 2, false), Qt::Key_Down},
                 {Act::Stroke, {}, 0, WaitIndex,
                  [&] { EXPECT_EQ(sliders->count("setPlayingHighlight"), 4u) << "other keys do nothing"; },
                  Qt::Key_A},
             };
         }},
        {"with the frequency axis along x the key pairs swap roles", 1, [&] { sliders->addSlider(200.0f); },
         [&] {
             return std::vector<Step>{
                 {Act::Stroke, {}, 0, WaitIndex,
                  [&] {
                      // Right moves between lines here, where it moved between sliders in the row
                      // before; the tool follows the direction of the frequency axis and not the
                      // key alone.
                      ASSERT_EQ(sliders->count("selectAdjacentLine"), 1u);
                      EXPECT_TRUE(sliders->callsNamed("selectAdjacentLine")[0].flag) << "Right: next higher line";
                  },
                  Qt::Key_Right},
                 {Act::Stroke, {}, 0, WaitIndex,
                  [&] {
                      ASSERT_EQ(sliders->count("selectAdjacentSlider"), 1u);
                      EXPECT_FALSE(sliders->callsNamed("selectAdjacentSlider")[0].flag) << "Down: previous slider";
                  },
                  Qt::Key_Down},
             };
         }},
        {"a press on empty ground of the spectrum alone does nothing", 1, [] {},
         [&] {
             // Tracing has not been allowed in this scene, so the press must not leave the wait
             // state.
             return std::vector<Step>{
                 {Act::Press, {300, y}, 0, WaitIndex},
                 {Act::Release, {300, y}, 0, WaitIndex},
             };
         }},
        {"where the spectrum allows tracing a press traces until the release", 1,
         [&] { view->setTracingAllowed(true); },
         [&] {
             // The same press at 300 as in the row before, now with tracing allowed.
             return std::vector<Step>{
                 {Act::Press, {300, y}, 0, TraceSpectrumIndex},
                 {Act::Move, {320, y}, 0, TraceSpectrumIndex},
                 {Act::Release, {320, y}, 0, WaitIndex},
             };
         }},
        {"the transcribe tool: toggle, press, press inserts a slider, double-click leaves", 2, [&] {
             // Temporal sliders start switched off, so the first check can tell that the toggle
             // turned them on.
             session()->setTemporalSliders(false, true);
         },
         [&] {
             // Toggling only arms the tool; moves and a release leave it armed, and the first
             // press starts the first stretch. Each further press closes the stretch from the
             // previous one, here 150 to 300 and 300 to 420, and opens the next. The last press,
             // its release, the double-click and the final release follow the order in which Qt
             // reports a double-click.
             return std::vector<Step>{
                 {Act::ToggleTranscribe, {}, 0, EnterTranscribeToolIndex,
                  [&] {
                      EXPECT_TRUE(session()->getSliderData().temporal) << "temporal sliders on";
                      EXPECT_EQ(cursorShape(), Qt::BitmapCursor) << "cursor 12";
                      EXPECT_TRUE(view->isTranscribing());
                      // The enter message belongs to the first press, not to the toggle.
                      EXPECT_TRUE(logLines.isEmpty());
                  }},
                 {Act::Move, {150, y}, 0, EnterTranscribeToolIndex},
                 {Act::Release, {150, y}, 0, EnterTranscribeToolIndex},
                 {Act::Press, {150, y}, 0, TranscribeToolIndex,
                  [&] {
                      EXPECT_EQ(logLines, QStringList{"enter transcribe tool"});
                      EXPECT_EQ(cursorFrame(), frameAt(150));
                  }},
                 {Act::Move, {300, y}, 0, TranscribeToolIndex,
                  [&] { EXPECT_EQ(selection(), FrameRange(snapAt(150), snapAt(300))); }},
                 {Act::Release, {300, y}, 0, TranscribeToolIndex},
                 {Act::Press, {300, y}, 0, TranscribeToolIndex,
                  [&] {
                      // The insertion is counted through the undo stack: one stretch, one step.
                      EXPECT_EQ(undoDepth(), 1) << "one slider over the first stretch";
                      EXPECT_EQ(cursorFrame(), frameAt(300));
                      // The next stretch starts here.
                      session()->setTemporalSliders(false, true);
                  }},
                 {Act::Move, {420, y}, 0, TranscribeToolIndex,
                  [&] { EXPECT_EQ(selection(), FrameRange(snapAt(300), snapAt(420))); }},
                 {Act::Press, {420, y}, 0, TranscribeToolIndex,
                  [&] {
                      EXPECT_TRUE(session()->getSliderData().temporal) << "turned on again by the press";
                      // The second stretch adds one more step, and the double-click that follows
                      // is not a further stretch.
                      EXPECT_EQ(undoDepth(), 2);
                  }},
                 {Act::Release, {420, y}, 0, TranscribeToolIndex},
                 {Act::DoubleClick, {420, y}, 0, WaitIndex,
                  [&] {
                      // The ends are unsnapped frames here, although the stretches were selected
                      // with snapped ones.
                      EXPECT_EQ(selection(), FrameRange(frameAt(150), frameAt(420)))
                          << "from the first press to the last point";
                      EXPECT_EQ(cursorFrame(), frameAt(150));
                      // The whole list is compared, so each message must come exactly once however
                      // many stretches were transcribed.
                      EXPECT_EQ(logLines, (QStringList{"enter transcribe tool", "exit transcribe tool"}));
                      EXPECT_EQ(cursorShape(), -1);
                      EXPECT_FALSE(view->isTranscribing());
                  }},
                 {Act::Release, {420, y}, 0, WaitIndex},
             };
         }},
        {"a right release leaves transcribing before the menu the release stands for", 2, [] {},
         [&] {
             // The right press alone keeps the tool; its release ends it. The context menu event
             // comes after that, so the menu must find the wait state.
             return std::vector<Step>{
                 {Act::ToggleTranscribe, {}, 0, EnterTranscribeToolIndex},
                 {Act::Press, {200, y}, 0, TranscribeToolIndex},
                 {Act::Release, {200, y}, 0, TranscribeToolIndex},
                 {Act::RightPress, {250, y}, 0, TranscribeToolIndex},
                 {Act::RightRelease, {250, y}, 0, WaitIndex,
                  [&] { EXPECT_EQ(logLines.last(), QStringLiteral("exit transcribe tool")); }},
                 {Act::ContextMenu, {250, y}, 0, WaitIndex,
                  [&] {
                      EXPECT_EQ(menus.menus, std::vector<int32_t>{1});
                      // The spy notes the tool inside the menu call, which shows that transcribing
                      // had ended before the menu was asked for and not merely after it closed.
                      EXPECT_EQ(menus.toolAtMenu, std::vector<int>{WaitIndex});
                  }},
             };
         }},
        {"toggling an armed transcribe tool returns to the wait state", 2, [] {},
         [&] {
             // No press comes between the two toggles, so neither the enter nor the exit message
             // may appear.
             return std::vector<Step>{
                 {Act::ToggleTranscribe, {}, 0, EnterTranscribeToolIndex},
                 {Act::ToggleTranscribe, {}, 0, WaitIndex,
                  [&] {
                      EXPECT_EQ(cursorShape(), -1);
                      EXPECT_TRUE(logLines.isEmpty()) << "armed only: nothing was transcribed";
                  }},
             };
         }},
    };

    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        makeScene(row.displayType);
        // Without a scene there is no view to send events to, so the remaining rows are given up
        // as well.
        if (HasFatalFailure())
            return;
        // Drops what building the scene may have logged, so the rows can compare the complete
        // list.
        logLines.clear();
        row.setUp();
        // Built after setUp, because the list may read options or positions that setUp has
        // changed.
        const std::vector<Step> steps = row.steps();
        for (size_t i = 0; i < steps.size(); ++i) {
            SCOPED_TRACE("step " + std::to_string(i));
            act(steps[i]);
            // An EXPECT, so a wrong tool does not end the row: later steps still run and may fail
            // as a consequence. The first failing step in the trace is the one to look at.
            EXPECT_EQ(view->currentToolIndex(), steps[i].state);
            if (steps[i].check)
                steps[i].check();
        }
    }
}

TEST_F(ToolsTest, FilterButtonsActAtOnceAndTheFilterToolEndsWithoutAHoveredBand)
{
    struct Row
    {
        const char* name;
        bool deleteButton;
        // The tool expected after a move with the button still down: a deleted band leaves nothing
        // to hover and ends the tool, while a disabled band is still there and keeps it.
        int stateAfterMove;
    };
    const Row rows[] = {
        {"delete: the band goes, the next move ends the tool", true, WaitIndex},
        {"on/off: the band is switched off, the tool stays while it is hovered", false, ModifyFrequencyFilterIndex},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        makeScene(2);
        if (HasFatalFailure())
            return;
        session()->addFilterBand(1000.0);
        // A reference to the session's live data, so the checks below see each change at once.
        FrequencyFilterData& filter = session()->getSliderData().frequencyFilter;
        ASSERT_EQ(filter.bands.size(), 1u);
        const DeviceContext& context = view->getDeviceContext();
        ASSERT_NE(context.filterGeometry, nullptr);
        const FilterStrengthSliderGeometry& layout = *context.filterGeometry;
        // The on/off and delete buttons share [enableStart, deleteEnd] along
        // the band's upper edge, on/off in the first half.
        const double quarter = (layout.deleteEnd - layout.enableStart) / 4;
        // Aims at the middle of a button. If the shared range ran from 20 to 60, quarter would be
        // 10, which puts on/off at 30 and delete at 50, each 10 pixels from the border between
        // them at 40.
        const int x = static_cast<int>(row.deleteButton ? layout.deleteEnd - quarter : layout.enableStart + quarter);
        const QPoint at(x, context.axis.frequencyToCoordinate(filter.bands[0].upperFrequency));

        // The hover comes first: it marks the band under the pointer as the selected one before
        // the press acts on it.
        act({Act::Move, at});
        EXPECT_EQ(filter.selectedBand, &filter.bands[0]) << "hovered";
        EXPECT_EQ(cursorShape(), Qt::PointingHandCursor);
        act({Act::Press, at});
        EXPECT_EQ(view->currentToolIndex(), ModifyFrequencyFilterIndex);
        // Checked before the release, since the buttons act on the press.
        if (row.deleteButton) {
            EXPECT_TRUE(filter.bands.empty());
        } else {
            // Has to hold before bands[0] is read in the next line.
            ASSERT_EQ(filter.bands.size(), 1u);
            EXPECT_FALSE(filter.bands[0].enabled);
        }
        // One pixel along the frequency axis is a real move but stays close enough to the edge to
        // keep a remaining band hovered.
        act({Act::Move, at + QPoint(0, 1)});
        EXPECT_EQ(view->currentToolIndex(), row.stateAfterMove);
        act({Act::Release, at + QPoint(0, 1)});
        EXPECT_EQ(view->currentToolIndex(), WaitIndex);
    }
}

// The frame under a pixel snaps to a multiple of 256 frames when that
// multiple's pixel lies within one pixel.
TEST_F(ToolsTest, SnapFrameAtPixelPrefersMultiplesOf256WithinOnePixel)
{
    makeScene(2);
    ASSERT_FALSE(HasFatalFailure());
    const struct
    {
        double framesPerPixel;
        int pixel;
        // Either the multiple of 256 or, where none is near enough, the pixel times
        // framesPerPixel: pixel 200 at 5 frames per pixel gives 1000.
        int32_t frame;
    } cases[] = {
        {5, 200, 1000},   // 1024 lies 4.8 pixels away
        {50, 10, 512},    // 512 at 10.24
        {10, 100, 1000},  // 1024 at 102.4: 2 pixels off after rounding
        {10, 101, 1024},  // 1 pixel off
        {100, 10, 1024},  // 1024 at 10.24
        {10, 77, 768},    // 768 at 76.8, rounded 77
        {10, 26, 256},    // 256 at 25.6: within a pixel (rounded 26)
        {10, 24, 240},    // two pixels from 26
    };
    FreqViewWaitState probe(nullptr, view);
    // One probe serves all cases, so snapFrameAtPixel has to read the current mapping on each
    // call.
    for (const auto& c : cases) {
        // Origins 0: frame 0 at pixel 0.
        input().frameToPixel = LinearMapping(0.0, c.framesPerPixel, 0.0, 1.0);
        EXPECT_EQ(probe.snapFrameAtPixel(c.pixel), c.frame) << c.framesPerPixel << " frames/px, pixel " << c.pixel;
    }
}

// Auto-scroll on the view's own 25 ms timer: the pointer in the 15-pixel
// band at the end of the time axis moves the selection's end every tick by
// half the frames of its depth (15 pixels between 16 and 99, the depth
// itself below 16 and from 100 on); moves in the band change nothing.
TEST_F(ToolsTest, AutoScrollMovesTheSelectionEndOnEveryTickOfTheToolTimer)
{
    // The depth counts from the start of the 15-pixel band and is negative towards the end of the
    // axis, so it is -(beyondEdge + 15): 5 pixels inside the view give -10, 25 pixels beyond it
    // -40 and 85 beyond it -100. The step then uses 10, 15 and 100 pixels.
    const struct
    {
        int beyondEdge;  // the pointer's x minus the view's width (negative: inside)
        int depth;       // edgeDepth expected
        int pixels;      // the depth the step is taken from
    } cases[] = {
        {-5, -10, 10},
        {25, -40, 15},
        {85, -100, 100},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.depth);
        makeScene(2);
        ASSERT_FALSE(HasFatalFailure());
        // Zoomed in around the middle, so that both ends can scroll.
        AppEngine& engine = scene->getEngine();
        for (int i = 0; i < 3; ++i) {
            engine.zoomIn(8000);
            // Brings the views up to date with each zoom before the next one, so the mapping read
            // below belongs to the final zoom.
            engine.updateViewsIfIdle();
        }
        const FreqViewModelInput& model = input();
        // More than 15 columns must be hidden on either side, or there might be no room to scroll
        // and the ticks would change nothing.
        ASSERT_GT(model.visibleColumns.start, 15);
        ASSERT_LT(model.visibleColumns.end, model.fileColumns.end - 15);
        const int width = view->timeExtent();
        const double framesPerPixel = model.frameToPixel.inverseFactor;
        // Truncates to whole frames first and halves as integers afterwards. At 2.5 frames per
        // pixel, 15 pixels give 37.5, then 37, then 18. The ticks are compared exactly, so the
        // order of rounding matters.
        const int32_t step = std::abs(static_cast<int32_t>(c.pixels * framesPerPixel) / 2);
        // With a step of 0 the selection would never change and the wait for a tick would run into
        // its time limit.
        ASSERT_GT(step, 0);

        // The first move passes the threshold and starts the drag; the second sets the end at 320,
        // a known position well outside the band.
        act({Act::Press, {200, 100}});
        act({Act::Move, {300, 100}});
        act({Act::Move, {320, 100}});
        ASSERT_EQ(view->currentToolIndex(), DragSelectIndex);
        const FrameRange before = selection();
        ASSERT_EQ(before, FrameRange(snapAt(200), snapAt(320)));
        act({Act::Move, {width + c.beyondEdge, 100}});
        // The scrolling state is not part of the view's interface, so the tool is looked at as the
        // DragSelect it must be.
        auto* drag = dynamic_cast<DragSelect*>(view->currentTool());
        ASSERT_NE(drag, nullptr);
        EXPECT_TRUE(drag->isAutoScrolling());
        EXPECT_TRUE(drag->isScrollingTowardsEnd());
        EXPECT_EQ(drag->getEdgeDepth(), c.depth);
        EXPECT_TRUE(view->isToolTimerActive());
        EXPECT_EQ(selection(), before) << "the move into the band selects nothing";
        // Changes y alone: the depth stays the same, and the selection has to wait for the timer.
        act({Act::Move, {width + c.beyondEdge, 120}});
        EXPECT_EQ(selection(), before) << "nor does a move within it";

        // Two ticks, each one step.
        FrameRange last = before;
        for (int tick = 0; tick < 2; ++tick) {
            // Waits for a change against last, which is renewed after each tick. The limit of 2000
            // ms is far above the 25 ms period, so a slow machine does not fail the test.
            ASSERT_TRUE(processUntil([&] { return selection() != last; }, 2000)) << "tick " << tick;
            EXPECT_EQ(selection().start, before.start);
            // The end advances by exactly one step from where the previous tick left it, with no
            // snapping to a multiple of 256.
            EXPECT_EQ(selection().end, last.end + step) << "tick " << tick;
            last = selection();
        }
        act({Act::Release, {width + c.beyondEdge, 120}});
        EXPECT_EQ(view->currentToolIndex(), WaitIndex);
        EXPECT_FALSE(view->isToolTimerActive()) << "the drag's leave stops the timer";
    }
}

TEST_F(ToolsTest, AViewOf30PixelsAlongTimeNeverAutoScrolls)
{
    makeScene(2);
    ASSERT_FALSE(HasFatalFailure());
    // Zoomed in so that the view could scroll either way, and wide enough a
    // selection for the engine's minimum of 100 frames.
    AppEngine& engine = scene->getEngine();
    engine.zoomIn(8000);
    engine.updateViewsIfIdle();
    ASSERT_GT(input().visibleColumns.start, 15);
    ASSERT_LT(input().visibleColumns.end, input().fileColumns.end - 15);
    ASSERT_GE(snapAt(28) - snapAt(5), 100);
    view->setGeometry(QRect(0, 0, 30, 400));
    // 30 pixels are just the two bands of 15, which would leave no room between them for an
    // ordinary drag.
    ASSERT_EQ(view->timeExtent(), 30);
    act({Act::Press, {5, 100}});
    // A move of 7 pixels, which must reach the selection threshold; the ASSERT that follows makes
    // sure of it.
    act({Act::Move, {12, 100}});
    ASSERT_EQ(view->currentToolIndex(), DragSelectIndex);
    // Pixel 28 lies within the last 15 pixels, where a wider view would begin to scroll.
    act({Act::Move, {28, 100}});
    auto* drag = dynamic_cast<DragSelect*>(view->currentTool());
    ASSERT_NE(drag, nullptr);
    EXPECT_FALSE(drag->isAutoScrolling());
    EXPECT_FALSE(view->isToolTimerActive());
    EXPECT_EQ(selection(), FrameRange(snapAt(5), snapAt(28))) << "the move selects";
    act({Act::Release, {28, 100}});
}

// On screen: with "enableHoverCursor" a hover over empty ground draws the
// cross (time and frequency lines) through the pointer.
TEST_F(ToolsTest, AHoverOnTheShownSpectrogramDrawsTheCrossAtThePointer)
{
    // This test builds its own scene with a real window instead of calling makeScene, so the
    // fixture's scene stays null and TearDown has nothing to detach. The local name hides the
    // fixture's options().
    FrequencyScene::SceneOptions options;
    options.displayType = 2;
    options.windowSize = QSize(640, 360);
    options.showPitch = false;
    options.wavPath = dir.path() + QStringLiteral("/shown.wav");
    // The file must exist before the scene is built from these options.
    ASSERT_TRUE(FrequencyScene::writeSineWav(options.wavPath, 8000, 2.0, 440.0));
    // Asked before the scene is built, so a machine without a suitable GL context leaves the test
    // early.
    if (!probeGl33Core(false))
        LUMO_LEAVE_WITHOUT_GL("no 3.3 core GL context");
    Scene shown(options);
    ASSERT_TRUE(shown.isOpen()) << shown.getError().toStdString();
    if (!shown.show())
        LUMO_LEAVE_WITHOUT_GL("the GL window was not shown and painted");
    // The picture must be complete before the first capture; a spectrogram still filling in would
    // change pixels that the comparison puts down to the cross.
    ASSERT_TRUE(shown.waitForAnalysis());
    shown.getEngine().getOptions().enableHoverCursor = true;
    // act() sends to view, so it has to point into this local scene.
    view = shown.getView().getSpectrogram();
    const QImage before = shown.captureFrame();
    ASSERT_FALSE(before.isNull());

    const QPoint at(300, 250);
    act({Act::Move, at});
    EXPECT_EQ(view->currentToolIndex(), WaitIndex);
    const QImage after = shown.captureFrame();
    ASSERT_FALSE(after.isNull());
    SceneTest::saveShot(after, QStringLiteral("FreqViewStates-hoverCross"));
    // The local scene is destroyed at the end of the test, before TearDown, and the fixture must
    // not keep a pointer into it.
    view = nullptr;

    // The cross changes most of its column and of its row; the column 40
    // pixels beside it keeps its colours but where the row crosses it.
    int columnChanged = 0;
    int besideChanged = 0;
    for (int row = 0; row < after.height(); ++row) {
        // The comparison adds 1 for each pixel that differs between the two captures and 0
        // otherwise.
        columnChanged += after.pixel(at.x(), row) != before.pixel(at.x(), row);
        besideChanged += after.pixel(at.x() + 40, row) != before.pixel(at.x() + 40, row);
    }
    int rowChanged = 0;
    for (int column = 0; column < after.width(); ++column)
        rowChanged += after.pixel(column, at.y()) != before.pixel(column, at.y());
    // For a frame of 640 x 360 this asks for more than 180 changed pixels in the column, more than
    // 320 in the row and fewer than 18 in the column beside. Half is enough because the cross need
    // not change every pixel it passes.
    EXPECT_GT(columnChanged, after.height() / 2);
    EXPECT_GT(rowChanged, after.width() / 2);
    EXPECT_LT(besideChanged, after.height() / 20) << "the spectrogram itself stays";
}

} // namespace
