// The frequency view's slider and filter tools, driven the way the user
// drives them: mouse events into the spectrogram view's controller, over a
// real engine session (a 2 s, 440 Hz tone). The sliders are a double that
// serves fake sliders under laid-out hit regions and records what the
// tools ask of them; undo entries, filter bands, playback's source, the
// tone dispatcher and the frequency axis are the session's own.
#include "Analysis/DeviceContext.h"
#include "Analysis/FrequencyFilterData.h"
#include "Analysis/LinLogConverter.h"
#include "Engine/AppEngine.h"
#include "FrequencyView/FreqViewSliderTools.h"
#include "FrequencyView/FrequencyView.h"
#include "Options/QuillonOptions.h"
#include "Sessions/FileSession.h"
#include "TestSupport.h"
#include "Tones/Slider.h"
#include "Tones/SliderData.h"
#include "Tones/ToneDispatcher.h"
#include "Audio/Command.h"
#include "Views/FrequencyView/FrequencyViewTestSupport.h"
#include "Views/FrequencyView/SliderOperationsDouble.h"
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

namespace {

using namespace FreqViewStates;

// The tool index of the controller's current state.
int toolIndex(GuiState* state)
{
    // typeid on a dereferenced null pointer to a polymorphic type throws std::bad_typeid, so null
    // is answered first.
    if (!state)
        return -1;
    // The match is on the exact dynamic type. A state class derived from one in the table would
    // not be found under its base and needs a row of its own.
    const std::type_info& type = typeid(*state);
    const struct
    {
        // A reference, because type_info can't be copied. The objects it refers to live until the
        // program ends.
        const std::type_info& type;
        int index;
    } tools[] = {
        {typeid(FreqViewWaitState), WaitIndex},
        {typeid(FreqViewMoveState), MoveLineIndex},
        {typeid(MoveOvertoneLimitState), MoveOvertoneLimitIndex},
        {typeid(MoveUndertoneLimitState), MoveUndertoneLimitIndex},
        {typeid(PlayFocusFrequency), PlayFocusFrequencyIndex},
        {typeid(EnterDragSelect), EnterDragSelectIndex},
        {typeid(DragSelect), DragSelectIndex},
        {typeid(ModifyDragSelect), ModifyDragSelectIndex},
        {typeid(ResizeSlider), ResizeSliderIndex},
        {typeid(RepositionSlider), RepositionSliderIndex},
        {typeid(ZoomFrequencyRange), ZoomFrequencyRangeIndex},
        {typeid(ModifyFrequencyFilter), ModifyFrequencyFilterIndex},
        {typeid(FilterStrengthSlider), FilterStrengthSliderIndex},
        {typeid(MoveCursor), MoveCursorIndex},
    };
    for (const auto& tool : tools)
        if (tool.type == type)
            return tool.index;
    // A state that isn't in the table matches none of the expected indices, so a test that meets
    // one fails at its tool check.
    return -1;
}

// Helpers turn points into frequencies, positions and events, so the tests can state a gesture and
// compare its outcome with the view's own conversions.
class FreqViewSliderToolsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        addSliderDragTexts(strings);
        scene = FrequencyScene::makeToneScene(dir.path(), 2, true, false);
        ASSERT_TRUE(scene->isOpen()) << scene->getError().toStdString();
        session = scene->getSession();
        view = scene->getView().getSpectrogram();
        ASSERT_NE(view, nullptr);
        ASSERT_NE(session->getCommandHistory(), nullptr);
        // The view takes ownership, and the test keeps a plain pointer to inspect the double. That
        // pointer must not be used once another set of operations has been handed to the view.
        auto owned = std::make_unique<SliderOperationsDouble>();
        sliders = owned.get();
        view->setSliderOperations(std::move(owned));
        // Snapping is off by default here, so a dragged line is expected at the pointer's exact
        // frequency. The snapping test sets its own mode for each row.
        options().snapMode = 0;
        // The tests treat y as frequency and x as time, which holds only for a vertical frequency
        // axis. The height leaves room for drags that start at y 200 and go up to 100 pixels away.
        ASSERT_TRUE(context().vertical);
        ASSERT_GT(context().height, 300);
    }

    Options::QuillonOptions& options() { return *session->getOptions(); }
    DeviceContext& context() { return view->getDeviceContext(); }
    int tool() { return toolIndex(view->getController().getCurrentState()); }
    FrequencyFilterData& filter() { return session->getSliderData().frequencyFilter; }
    double frequencyAt(QPoint point) { return context().pointToPositionAndFrequency(point).second; }
    double positionAt(QPoint point) { return context().pointToPositionAndFrequency(point).first; }
    int coordinateOf(double hz) { return context().axis.frequencyToCoordinate(hz); }

    int undoCount() { return session->getCommandHistory()->getCount(); }
    QStringList undoTexts()
    {
        QStringList texts;
        session->getCommandHistory()->getUndoDescriptions(texts);
        return texts;
    }

    bool mouse(QEvent::Type type, QPoint point, Qt::MouseButtons buttons, int modifiers = 0)
    {
        // As Qt reports it, a move has no button of its own. Whether one is held is told by the
        // separate set of buttons, which is what makes a hover differ from a drag.
        const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent event(type, QPointF(point), button, buttons, Qt::KeyboardModifiers(modifiers));
        return view->getController().eventFilter(view, &event);
    }
    void hover(QPoint point, int modifiers = 0) { mouse(QEvent::MouseMove, point, Qt::NoButton, modifiers); }
    void press(QPoint point, int modifiers = 0)
    {
        mouse(QEvent::MouseButtonPress, point, Qt::LeftButton, modifiers);
    }
    void drag(QPoint point, int modifiers = 0) { mouse(QEvent::MouseMove, point, Qt::LeftButton, modifiers); }
    void release(QPoint point, int modifiers = 0)
    {
        mouse(QEvent::MouseButtonRelease, point, Qt::NoButton, modifiers);
    }
    bool wheel(QPoint point, int delta)
    {
        const QPointF at(point);
        QWheelEvent event(at, at, QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase,
                          false);
        return view->getController().eventFilter(view, &event);
    }

    // One band over 300..600 Hz (or the given edges), hovered nowhere yet.
    FrequencyFilter& addBand(float lower = 300.0f, float upper = 600.0f)
    {
        filter().bands.emplace_back(lower, upper);
        // The reference points into the vector. Adding another band or sorting can leave it
        // dangling or on a different band, so tests with two bands go back to the vector.
        return filter().bands.back();
    }
    // The band controls laid out for the view's width (the frequency axis
    // is vertical, so they run along x).
    const FilterStrengthSliderGeometry& geometry()
    {
        // The session owns this layout, and it is filled in just once: a slider end of 0 means
        // that it hasn't been laid out yet. The check below makes sure that the view's context
        // uses the same object, otherwise the computed press points would miss the controls.
        FilterStrengthSliderGeometry& layout = session->getFilterStrengthSliderGeometry(0);
        if (layout.sliderEnd == 0)
            layout.updateLayout(context().width, true, 1.0);
        EXPECT_EQ(context().filterGeometry, &layout);
        return layout;
    }
    // On the upper edge line between the buttons and the strength slider.
    int plainEdgeAcross()
    {
        // Halfway between the last button and the strength slider, so a press here meets the bare
        // edge line.
        return static_cast<int>((geometry().exclusiveEnd + geometry().sliderStart) / 2);
    }

    // Declared before the scene and so destroyed after it: the session closes before its directory
    // is removed.
    QTemporaryDir dir;
    PrintfStringTable strings;
    std::unique_ptr<FrequencyScene::Scene> scene;
    FileSession* session = nullptr;
    FrequencyView* view = nullptr;
    SliderOperationsDouble* sliders = nullptr;
};

// Where the slider drags start: well inside the view, away from its ends.
const QPoint pressPoint(300, 200);

// ---------------------------------------------------------------- slider drags

TEST_F(FreqViewSliderToolsTest, EachSliderDragIsOneUndoEntryOfItsKind)
{
    // What the last move should have handed the sliders.
    enum class Value { None, Frequency, Position };
    // One drag and the traces it should leave: the tool and flags while the button is held, the
    // calls in their order, and the value of the last move. A null undo text means that no entry
    // is expected.
    struct Case
    {
        const char* what;
        int32_t kind;        // the hit under the press
        int32_t line;
        double fundamental;  // of the pressed slider
        std::vector<QPoint> moves;  // relative to the press
        int tool;            // while the button is held
        uint32_t dragFlags;  // raised on the slider while the button is held
        const char* undoText;  // null: no entry
        std::vector<std::string> ops;
        Value value;
        // Subtracted from the pointer's y. A positive value therefore means a point higher up, at
        // a higher frequency, and a negative one a point lower down.
        int towardsHigher;  // pixels from the pointer to the point whose frequency counts
    };
    // These handles sit a fixed number of pixels away from the frequency they stand for, so the
    // expected value has to allow for that distance.
    const int limit = limitHandleOffset();
    const int reposition = repositionHandleOffset();
    // The call lists can be traced from the moves. In the start edge row the edges are marked
    // once, two moves give two calls, and the end of the drag clears the marks. In the diagonal
    // row the moves after the sixth have ratios of 1, 2 and 1.5, all below the 3 that would settle
    // a direction.
    const Case cases[] = {
        {"line", SliderLineRef::LineItself, 1, 100.0, {{0, -10}, {0, -25}}, MoveLineIndex, 0,
         "Change note slider pitch", {"moveLineTo", "moveLineTo"}, Value::Frequency, 0},
        {"overtone limit", SliderLineRef::OvertoneLimitHandle, 0, 60.0, {{0, -10}, {0, -30}},
         MoveOvertoneLimitIndex, SliderOperations::OvertoneLimitDrag, "Change number of overtones",
         {"setOvertoneLimit", "setOvertoneLimit"}, Value::Frequency, -limit},
        {"undertone limit", SliderLineRef::UndertoneLimitHandle, 0, 3000.0, {{0, 10}, {0, 30}},
         MoveUndertoneLimitIndex, SliderOperations::UndertoneLimitDrag, "Change number of undertones",
         {"setUndertoneLimit", "setUndertoneLimit"}, Value::Frequency, limit},
        {"band start edge", SliderLineRef::BandStartEdge, 0, 100.0, {{-20, 0}, {-50, 3}}, ResizeSliderIndex, 0,
         "Resize note slider", {"markEdgesNear", "moveMarkedEdges", "moveMarkedEdges", "clearLineMarks"},
         Value::Position, 0},
        {"band end edge", SliderLineRef::BandEndEdge, 0, 100.0, {{20, 0}}, ResizeSliderIndex, 0,
         "Resize note slider", {"markEdgesNear", "moveMarkedEdges", "clearLineMarks"}, Value::Position, 0},
        // Six moves count for nothing; the seventh decides.
        {"reposition along time", SliderLineRef::RepositionHandle, 0, 100.0f,
         {{1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}, {6, 0}, {40, 1}, {70, 2}}, RepositionSliderIndex,
         SliderOperations::RepositionDrag, "Move note slider", {"moveSliderTo", "moveSliderTo"}, Value::Position,
         0},
        {"reposition along pitch", SliderLineRef::RepositionHandle, 0, 100.0f,
         {{0, -1}, {0, -2}, {0, -3}, {0, -4}, {0, -5}, {0, -6}, {1, -40}, {2, -70}}, RepositionSliderIndex,
         SliderOperations::RepositionDrag, "Change note slider pitch", {"moveLineTo", "moveLineTo"},
         Value::Frequency, reposition},
        {"reposition, six moves only", SliderLineRef::RepositionHandle, 0, 100.0f,
         {{10, 0}, {20, 0}, {30, 0}, {40, 0}, {50, 0}, {60, 0}}, RepositionSliderIndex,
         SliderOperations::RepositionDrag, "Change note slider pitch", {}, Value::None, 0},
        // Neither direction three times the other: undecided throughout.
        {"reposition diagonally", SliderLineRef::RepositionHandle, 0, 100.0f,
         {{1, -1}, {2, -2}, {3, -3}, {4, -4}, {5, -5}, {6, -6}, {20, -20}, {30, -15}, {40, -60}},
         RepositionSliderIndex, SliderOperations::RepositionDrag, "Change note slider pitch", {}, Value::None, 0},
        // Playing a label is no edit.
        {"label", SliderLineRef::Label, 0, 100.0, {{2, 0}, {4, 1}}, PlayFocusFrequencyIndex, 0, nullptr,
         {"setSelectedLine", "setPlayingHighlight", "setPlayingHighlight"}, Value::None, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Over empty ground first, so that no mark of the last case is left.
        sliders->clearHitRegions();
        hover(QPoint(700, 350));
        // Calls caused by the hover over empty ground must not count towards this case.
        sliders->calls.clear();
        // Sliders of earlier cases stay in the set, but their hit regions are gone, so the press
        // can only find the new one.
        const int32_t index = sliders->addSlider(c.fundamental, 3, 2);
        // Eleven pixels square with the press point in the middle, so it reaches five pixels to
        // either side.
        sliders->addHitRegion(QRect(pressPoint - QPoint(5, 5), QSize(11, 11)), index, c.line, c.kind);
        const int before = undoCount();

        hover(pressPoint);
        press(pressPoint);
        EXPECT_EQ(tool(), c.tool);
        EXPECT_EQ(view->getContextSlider(), sliders->sliderPointer(index));
        QPoint last = pressPoint;
        // The tool and the flag have to hold from the first move on, including the moves a
        // reposition drag lets pass before it settles on a direction.
        for (const QPoint& move : c.moves) {
            last = pressPoint + move;
            drag(last);
            EXPECT_EQ(tool(), c.tool);
            // The mask keeps bits 3 to 5, where the drag flags of these cases lie. Other flags of
            // the slider don't matter while the button is held.
            EXPECT_EQ(sliders->fake(index).flags & 0x38u, c.dragFlags);
        }
        if (c.kind == SliderLineRef::RepositionHandle) {
            EXPECT_EQ(sliders->fake(index).dragMode, SliderOperations::repositionDragMode);
        }
        // Nothing is committed before the drag ends.
        EXPECT_EQ(undoCount(), before);
        release(last);

        EXPECT_EQ(tool(), WaitIndex);
        // This mask is wider than the one above: bits 0 to 2 have to be clear too once the drag is
        // over.
        EXPECT_EQ(sliders->fake(index).flags & 0x3Fu, 0u);
        EXPECT_EQ(sliders->fake(index).dragMode, 0);
        // A drag that moved nothing still gets its entry, as the rows with an empty call list
        // show. The label row is the one without.
        EXPECT_EQ(undoCount(), before + (c.undoText ? 1 : 0));
        if (c.undoText) {
            // The newest entry comes first. value(0) gives an empty string for an empty list, so a
            // missing entry fails the comparison and doesn't crash.
            EXPECT_EQ(undoTexts().value(0), QString::fromLatin1(c.undoText));
        }
        // Compares names, number and order at once, so an extra call fails as surely as a missing
        // one.
        EXPECT_EQ(sliders->opNames(), c.ops);

        if (c.value != Value::None) {
            // A resize ends by clearing its marks, and that call carries no position. The value to
            // check is in the move before it.
            const std::string op = c.ops.back() == "clearLineMarks" ? "moveMarkedEdges" : c.ops.back();
            const auto made = sliders->callsNamed(op);
            ASSERT_FALSE(made.empty());
            const QPoint counted = last - QPoint(0, c.towardsHigher);
            const double expected = c.value == Value::Frequency ? frequencyAt(counted) : positionAt(counted);
            // The tolerance is relative, but not below 1e-9: 100 Hz may be off by 1e-7, and a
            // position of 0.5 by 1e-9.
            EXPECT_NEAR(made.back().value, expected, 1e-9 * std::max(1.0, expected));
        }
        view->getController().setState(WaitIndex);
    }
}

// The modifiers matter on the move, not on the press. Alt turns note snapping into its opposite.
// Ctrl asks for a neighbouring slider and takes its nearest line, without note snapping even where
// the mode has it on.
TEST_F(FreqViewSliderToolsTest, ALineDragSnapsByTheSnapModeAltReversingItOrWithCtrlToTheNeighbour)
{
    const int32_t moved = sliders->addSlider(200.0f, 3);
    // Its lines lie at 330, 660, 990 and 1320 Hz, so a pointer at 1000 Hz is 10 Hz from the third.
    const int32_t neighbour = sliders->addSlider(330.0f, 4);
    sliders->neighbourIndex = neighbour;
    sliders->addHitRegion(QRect(pressPoint - QPoint(5, 5), QSize(11, 11)), moved, 0, SliderLineRef::LineItself);
    // The neighbour's second overtone (990 Hz) lies nearest the pointer.
    const QPoint nearThirdLine(pressPoint.x(), coordinateOf(1000.0));
    const struct
    {
        const char* what;
        int snapMode;
        int modifiers;
        QPoint to;
        double expectedHz;  // 0: the frequency at the point
        bool snapToNote;
    } cases[] = {
        {"no snapping", 0, 0, pressPoint + QPoint(0, -20), 0.0, false},
        {"notes", 1, 0, pressPoint + QPoint(0, -20), 0.0, true},
        {"notes, Alt: off", 1, Qt::AltModifier, pressPoint + QPoint(0, -20), 0.0, false},
        {"off, Alt: notes", 3, Qt::AltModifier, pressPoint + QPoint(0, -20), 0.0, true},
        {"Ctrl: the neighbour's nearest line", 1, Qt::ControlModifier, nearThirdLine, 990.0, false},
        {"Ctrl+Alt: the neighbour asked for with Alt", 0, Qt::ControlModifier | Qt::AltModifier, nearThirdLine,
         990.0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The drag of the row before may have changed the pitch, so the slider goes back to where
        // it started.
        sliders->fake(moved).fundamental = 200.0f;
        sliders->calls.clear();
        options().snapMode = c.snapMode;
        press(pressPoint);
        ASSERT_EQ(tool(), MoveLineIndex);
        drag(c.to, c.modifiers);
        release(c.to, c.modifiers);

        const auto moves = sliders->callsNamed("moveLineTo");
        // Exactly one, for the one move: the release must not move the line a second time.
        ASSERT_EQ(moves.size(), 1u);
        // An expected 0 stands for the pointer's own frequency. The wider tolerance leaves room
        // for values that have passed through a float.
        EXPECT_NEAR(moves[0].value, c.expectedHz > 0 ? c.expectedHz : frequencyAt(c.to), 1e-3);
        EXPECT_EQ(moves[0].flag, c.snapToNote);
        const bool ctrl = (c.modifiers & Qt::ControlModifier) != 0;
        const auto asked = sliders->callsNamed("getNeighbourSlider");
        // Without Ctrl the neighbour must not even be asked for. With it, the question carries the
        // state of Alt.
        ASSERT_EQ(asked.size(), ctrl ? 1u : 0u);
        if (ctrl) {
            EXPECT_EQ(asked[0].flag, (c.modifiers & Qt::AltModifier) != 0);
        }
    }
}

// The tool compares the new frequency with the line's own, so a purely sideways move is dropped.
// The drag as a whole still ends in an undo entry, since its first move did change the pitch.
TEST_F(FreqViewSliderToolsTest, AMoveToTheLinesOwnFrequencyChangesNothing)
{
    const int32_t index = sliders->addSlider(100.0f);
    sliders->addHitRegion(QRect(pressPoint - QPoint(5, 5), QSize(11, 11)), index, 0, SliderLineRef::LineItself);
    press(pressPoint);
    const QPoint to = pressPoint + QPoint(0, -20);
    drag(to);
    ASSERT_EQ(sliders->count("moveLineTo"), 1u);
    // The same frequency at another time: the line is there already.
    drag(to + QPoint(30, 0));
    EXPECT_EQ(sliders->count("moveLineTo"), 1u);
    release(to);
    EXPECT_EQ(undoTexts().value(0), QStringLiteral("Change note slider pitch"));
}

// The limit stops at the fundamental. With the fundamental at the press point, 60 pixels past it
// on the wrong side must hand over the fundamental itself and bring the count down from 5 to 0.
TEST_F(FreqViewSliderToolsTest, ALimitBeyondTheFundamentalLeavesNoOvertonesOrUndertones)
{
    const struct
    {
        const char* what;
        int32_t kind;
        QPoint to;  // beyond the fundamental
        const char* op;
    } cases[] = {
        {"overtones, below", SliderLineRef::OvertoneLimitHandle, pressPoint + QPoint(0, 60), "setOvertoneLimit"},
        {"undertones, above", SliderLineRef::UndertoneLimitHandle, pressPoint + QPoint(0, -60), "setUndertoneLimit"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        sliders->clearHitRegions();
        // The fundamental sits at the press.
        const float f0 = static_cast<float>(frequencyAt(pressPoint));
        const int32_t index = sliders->addSlider(f0, 5, 5);
        sliders->addHitRegion(QRect(pressPoint - QPoint(5, 5), QSize(11, 11)), index, 0, c.kind);
        press(pressPoint);
        drag(c.to);
        release(c.to);
        const auto made = sliders->callsNamed(c.op);
        ASSERT_EQ(made.size(), 1u);
        EXPECT_FLOAT_EQ(static_cast<float>(made[0].value), f0);
        const bool overtones = c.kind == SliderLineRef::OvertoneLimitHandle;
        EXPECT_EQ(overtones ? sliders->fake(index).overtones : sliders->fake(index).undertones, 0);
        // The double records across rows, and the count of one call above is meant for a single
        // row.
        sliders->calls.clear();
    }
}

// A tool entered without a context slider (from code, not a press on one)
// moves nothing and raises no flag, but still closes its undo entry.
TEST_F(FreqViewSliderToolsTest, WithoutAContextSliderTheToolsChangeNothingButStillCommit)
{
    const struct
    {
        unsigned index;
        const char* undoText;
    } cases[] = {
        {MoveOvertoneLimitIndex, "Change number of overtones"},
        {MoveUndertoneLimitIndex, "Change number of undertones"},
        {RepositionSliderIndex, "Change note slider pitch"},
        {MoveLineIndex, "Change note slider pitch"},
    };
    // It has no hit region, so it can't become the context slider. Its flags show whether a tool
    // reaches for some other slider when it has none of its own.
    const int32_t bystander = sliders->addSlider(100.0f);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.index);
        const int before = undoCount();
        ASSERT_TRUE(view->getController().setState(c.index));
        // Nine moves are more than the six a reposition drag ignores, so that tool also gets as
        // far as choosing a direction and must still do nothing.
        for (int step = 1; step <= 9; ++step)
            drag(pressPoint + QPoint(10 * step, 0));
        release(pressPoint + QPoint(90, 0));
        EXPECT_EQ(tool(), WaitIndex);
        // The message is evaluated only when the check fails, and then the list has a first
        // element. front() is never called on an empty list.
        EXPECT_TRUE(sliders->calls.empty()) << sliders->calls.front().op;
        EXPECT_EQ(sliders->fake(bystander).flags, 0u);
        EXPECT_EQ(undoCount(), before + 1);
        // The sideways drag would suit a move in time, but without a slider the reposition tool
        // keeps its pitch text.
        EXPECT_EQ(undoTexts().value(0), QString::fromLatin1(c.undoText));
    }
}

// A state switch that is not a release (a tool that hands over, a view
// that resets its tool) still ends the drag with its undo entry.
TEST_F(FreqViewSliderToolsTest, AnInterruptedDragStillCommitsOnce)
{
    const int32_t index = sliders->addSlider(100.0f, 2);
    sliders->addHitRegion(QRect(pressPoint - QPoint(5, 5), QSize(11, 11)), index, 0,
                          SliderLineRef::OvertoneLimitHandle);
    press(pressPoint);
    drag(pressPoint + QPoint(0, -30));
    ASSERT_EQ(tool(), MoveOvertoneLimitIndex);
    // Counted after the last move and just before the tool is left, so the one new entry must come
    // from leaving it.
    const int before = undoCount();
    view->leaveTool();
    EXPECT_EQ(tool(), WaitIndex);
    EXPECT_EQ(undoCount(), before + 1);
    EXPECT_EQ(sliders->fake(index).flags, 0u);
    // The release that follows is the wait state's and pushes nothing.
    release(pressPoint + QPoint(0, -30));
    EXPECT_EQ(undoCount(), before + 1);
}

// ---------------------------------------------------------------- playing labels

TEST_F(FreqViewSliderToolsTest, APressedLabelSoundsUntilReleaseAndSlidingPlaysEachNewLabel)
{
    ToneDispatcher* dispatcher = session->getToneDispatcher();
    ASSERT_NE(dispatcher, nullptr);
    const int32_t index = sliders->addSlider(200.0f, 3);
    const QPoint fundamentalLabel = pressPoint;
    const QPoint overtoneLabel = pressPoint + QPoint(0, -40);
    const QPoint offLabels = pressPoint + QPoint(0, -100);
    sliders->addHitRegion(QRect(fundamentalLabel - QPoint(5, 5), QSize(11, 11)), index, 0, SliderLineRef::Label);
    sliders->addHitRegion(QRect(overtoneLabel - QPoint(5, 5), QSize(11, 11)), index, 2, SliderLineRef::Label);
    // Gives the ids in the dispatcher's own order. The rows expect at most one tone per group, so
    // that order has no influence here.
    const auto soundingIds = [dispatcher](TonePlayer::ToneGroup group) {
        std::vector<int32_t> ids;
        for (const ToneEntry& tone : dispatcher->getTones(nullptr, group))
            ids.push_back(tone.id);
        return ids;
    };
    const std::vector<int32_t> none;

    const struct
    {
        const char* what;
        bool playTopLabels;
        // Sounding after the press, after sliding to the overtone, after
        // sliding off the labels: group 0, then group 1.
        std::vector<int32_t> pressed[2], onOvertone[2], off[2];
    } cases[] = {
        {"overtone group alone", false, {none, {1000}}, {none, {1002}}, {none, none}},
        // A fundamental brings the slider's selected overtone along in group 1.
        {"top labels", true, {{1000}, {1002}}, {{1002}, none}, {none, none}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        session->getSliderData().playTopLabels = c.playTopLabels;
        // Pressing a label selects its line, so the selection has to be put back before each row.
        // The second row needs it for the tone in group 1.
        sliders->fake(index).selectedLine = 2;
        hover(fundamentalLabel);
        press(fundamentalLabel);
        ASSERT_EQ(tool(), PlayFocusFrequencyIndex);
        EXPECT_EQ(soundingIds(ToneGroups::piano), c.pressed[0]);
        EXPECT_EQ(soundingIds(ToneGroups::overtone), c.pressed[1]);
        drag(overtoneLabel);
        // The view's context line follows the pointer to the new label while the button stays
        // down.
        EXPECT_EQ(view->contextSliderLine.lineIndex, 2);
        EXPECT_EQ(soundingIds(ToneGroups::piano), c.onOvertone[0]);
        EXPECT_EQ(soundingIds(ToneGroups::overtone), c.onOvertone[1]);
        drag(overtoneLabel + QPoint(2, 0));  // still the same label: nothing new
        EXPECT_EQ(soundingIds(ToneGroups::overtone), c.onOvertone[1]);
        // Leaving the labels silences both groups without ending the drag.
        drag(offLabels);
        EXPECT_EQ(soundingIds(ToneGroups::piano), c.off[0]);
        EXPECT_EQ(soundingIds(ToneGroups::overtone), c.off[1]);
        // Back onto a label first, so that the release ends the drag on a label and not on empty
        // ground.
        drag(fundamentalLabel);
        release(fundamentalLabel);
        EXPECT_EQ(tool(), WaitIndex);
        EXPECT_EQ(soundingIds(ToneGroups::piano), none);
        EXPECT_EQ(soundingIds(ToneGroups::overtone), none);
        const auto highlights = sliders->callsNamed("setPlayingHighlight");
        ASSERT_FALSE(highlights.empty());
        // The last highlight call has to be the one that switches it off, or the label would stay
        // lit after its tone has stopped.
        EXPECT_FALSE(highlights.back().flag);
        sliders->calls.clear();
    }
}

// ---------------------------------------------------------------- filter bands

TEST_F(FreqViewSliderToolsTest, AFilterButtonActsAtOnceAndTheToolEndsOnceTheBandIsGone)
{
    // The delete button needs some width, or the middle of it would not be a point that hits it.
    ASSERT_GT(geometry().deleteEnd, geometry().deleteStart);
    // Both ends of the last row are this same point, and the middle of two equal values is the
    // value itself.
    const double edge = plainEdgeAcross();
    const auto across = [](double from, double to) { return static_cast<int>(std::lround((from + to) / 2)); };
    // The part numbers are compared with the hover part and choose the checks in the switch below.
    // After a removal the tool stays until the next move and only then gives way to the wait
    // state, even when another band is left.
    const struct
    {
        const char* what;
        int bands;
        double acrossFrom, acrossTo;  // where along the upper edge the press lands (filled below)
        int part;
        int toolAfterPress;
        int toolAfterMove;
        bool bandsLeft;
    } rows[] = {
        {"remove", 1, geometry().deleteStart, geometry().deleteEnd, 6, ModifyFrequencyFilterIndex, WaitIndex,
         false},
        {"remove one of two", 2, geometry().deleteStart, geometry().deleteEnd, 6, ModifyFrequencyFilterIndex,
         WaitIndex, true},
        {"inclusive", 1, geometry().inclusiveStart, geometry().inclusiveStart + 1, 7, ModifyFrequencyFilterIndex,
         ModifyFrequencyFilterIndex, true},
        {"exclusive", 1, geometry().exclusiveEnd - 1, geometry().exclusiveEnd, 8, ModifyFrequencyFilterIndex,
         ModifyFrequencyFilterIndex, true},
        {"on/off", 1, geometry().enableStart, geometry().enableStart + 1, 9, ModifyFrequencyFilterIndex,
         ModifyFrequencyFilterIndex, true},
        {"strength", 1, geometry().sliderStart + 2.0, geometry().sliderStart + 2.0, 10, FilterStrengthSliderIndex,
         FilterStrengthSliderIndex, true},
        {"edge", 1, edge, edge, 1, ModifyFrequencyFilterIndex, ModifyFrequencyFilterIndex, true},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        filter().bands.clear();
        // Starts as the opposite of what the press should produce: on for the exclusive button and
        // off for the others, so the inclusive button also has something to change.
        filter().inclusive = r.part == 8;
        if (r.bands == 2)
            addBand(1500.0f, 2000.0f);
        addBand(300.0f, 600.0f);
        // The higher band was added first. Sorting puts the bands in order before the hover looks
        // for one.
        filter().sortBands();
        session->updatePlaybackFilter();
        // Kept only for its address, to see later whether playback has moved to another source.
        PlaybackDataSource* filtered = session->getPlaybackSource();
        const int undoBefore = undoCount();

        const QPoint at(across(r.acrossFrom, r.acrossTo), coordinateOf(600.0));
        hover(at);
        // The press acts on what the hover found. A wrong part here means that the layout put the
        // point elsewhere, and the checks after it would say nothing about the button.
        ASSERT_EQ(static_cast<int>(filter().hoverPart), r.part);
        // Points into the vector of bands. The removal rows must not read through it after the
        // press, because the element it points to is gone.
        FrequencyFilter* pressed = filter().selectedBand;
        ASSERT_NE(pressed, nullptr);
        press(at);
        EXPECT_EQ(tool(), r.toolAfterPress);
        EXPECT_TRUE(filter().pressed);
        switch (r.part) {
        case 6:
            EXPECT_EQ(filter().bands.size(), static_cast<size_t>(r.bands - 1));
            // The band that was pressed starts at 300 Hz, so this makes sure that the other one
            // survived.
            for (const FrequencyFilter& band : filter().bands)
                EXPECT_NE(band.lowerFrequency, 300.0f);
            // The hover record let go of the band before it went.
            EXPECT_EQ(filter().selectedBand, nullptr);
            break;
        case 7:
            EXPECT_TRUE(filter().inclusive);
            break;
        case 8:
            EXPECT_FALSE(filter().inclusive);
            // The exclusive button does two things: it switches the mode and sets the strength of
            // the pressed band to 0.
            EXPECT_EQ(pressed->strength, 0.0f);
            break;
        case 9:
            EXPECT_FALSE(pressed->enabled);
            break;
        default:
            break;
        }
        // Playback has the change already: its filter went with the last band.
        if (r.part == 6 && !r.bandsLeft) {
            EXPECT_NE(session->getPlaybackSource(), filtered);
        }

        // A few pixels are enough. For a removal this is the move that ends the tool, and for the
        // other rows it must leave the tool in place.
        drag(at + QPoint(3, 4));
        EXPECT_EQ(tool(), r.toolAfterMove);
        release(at + QPoint(3, 4));
        EXPECT_EQ(tool(), WaitIndex);
        EXPECT_FALSE(filter().pressed);
        EXPECT_EQ(!filter().bands.empty(), r.bandsLeft);
        // Filter edits are not undoable.
        EXPECT_EQ(undoCount(), undoBefore);
    }
}

// The edge lines carry the whole band along, while the grips in the middle move one edge, or both
// about the centre with Ctrl. Distances are compared in pixels, since equal pixel steps need not
// be equal steps in Hz.
TEST_F(FreqViewSliderToolsTest, DraggingABandEdgeOrGripMovesTheBandAsItsPartSays)
{
    // Well away from the buttons and the strength slider, and at the grips
    // in the middle.
    const int edgeAcross = plainEdgeAcross();
    const int gripAcross = context().width / 2;
    enum class Expect { KeepsWidth, UpperOnly, LowerOnly, Symmetric };
    const struct
    {
        const char* what;
        int across;
        bool onUpper;  // pressed on the upper edge, else the lower
        int modifiers;
        int move;  // pixels along y
        int part;
        Expect expect;
    } cases[] = {
        {"upper edge line", edgeAcross, true, 0, -30, 1, Expect::KeepsWidth},
        {"lower edge line", edgeAcross, false, 0, 25, 2, Expect::KeepsWidth},
        {"upper grip", gripAcross, true, 0, -30, 3, Expect::UpperOnly},
        {"lower grip", gripAcross, false, 0, 20, 4, Expect::LowerOnly},
        {"upper grip, Ctrl", gripAcross, true, Qt::ControlModifier, -20, 3, Expect::Symmetric},
        {"lower grip, Ctrl", gripAcross, false, Qt::ControlModifier, 20, 4, Expect::Symmetric},
    };
    const int undoBefore = undoCount();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        filter().bands.clear();
        // The list was just emptied and gets no second band, so this reference stays good for the
        // whole row.
        FrequencyFilter& band = addBand(300.0f, 600.0f);
        const int upper = coordinateOf(600.0);
        const int lower = coordinateOf(300.0);
        const int width = lower - upper;  // y grows downwards, towards lower frequencies
        // As the tool takes it: in whole pixels, from the lower edge.
        const int centre = lower + (upper - lower) / 2;
        const QPoint at(c.across, c.onUpper ? upper : lower);
        const QPoint to = at + QPoint(0, c.move);
        // The modifier is already down during the hover and stays down to the release, as it would
        // be for a user who holds Ctrl throughout.
        hover(at, c.modifiers);
        ASSERT_EQ(static_cast<int>(filter().hoverPart), c.part);
        press(at, c.modifiers);
        ASSERT_EQ(tool(), ModifyFrequencyFilterIndex);
        drag(to, c.modifiers);

        const int newUpper = coordinateOf(band.upperFrequency);
        const int newLower = coordinateOf(band.lowerFrequency);
        EXPECT_LT(band.lowerFrequency, band.upperFrequency);
        switch (c.expect) {
        case Expect::KeepsWidth:
            // One pixel of slack, because the edges go from whole pixels to a frequency and back.
            EXPECT_NEAR(newLower - newUpper, width, 1);
            EXPECT_NEAR(c.onUpper ? newUpper : newLower, to.y(), 1);
            break;
        case Expect::UpperOnly:
            EXPECT_NEAR(newUpper, to.y(), 1);
            // The edge that isn't held must keep its frequency itself, not just its pixel.
            EXPECT_FLOAT_EQ(band.lowerFrequency, 300.0f);
            break;
        case Expect::LowerOnly:
            EXPECT_NEAR(newLower, to.y(), 1);
            EXPECT_FLOAT_EQ(band.upperFrequency, 600.0f);
            break;
        // The pointer's distance from the centre becomes half the width. The halving rounds
        // towards the lower edge: with edges at 199 and 300 the centre is 300 - 50 = 250, not 249.
        case Expect::Symmetric:
            EXPECT_NEAR(centre - newUpper, std::abs(to.y() - centre), 1);
            EXPECT_NEAR(newLower - centre, std::abs(to.y() - centre), 1);
            break;
        }
        // Playback follows each move.
        EXPECT_NE(session->getPlaybackSource(), nullptr);
        release(to, c.modifiers);
        EXPECT_EQ(undoCount(), undoBefore);
    }
}

// Each move adds its distance from the previous point. Taking both moves from the press would give
// 10 + 25 = 35 pixels, not 25.
TEST_F(FreqViewSliderToolsTest, TheMoveAllGripShiftsEveryBandByThePointersMovement)
{
    ASSERT_GT(geometry().moveGripEnd, geometry().moveGripStart);
    addBand(300.0f, 600.0f);
    addBand(1500.0f, 2000.0f);
    filter().sortBands();
    // Copied before the drag, since the tool changes the bands in place.
    const std::vector<float> edges = {filter().bands[0].lowerFrequency, filter().bands[0].upperFrequency,
                                      filter().bands[1].lowerFrequency, filter().bands[1].upperFrequency};
    std::vector<int> before;
    for (float hz : edges)
        before.push_back(coordinateOf(hz));
    // The move-all grip is on the edge line too. This press is on the upper edge of the lower
    // band, yet the other band has to move as well.
    const QPoint at(static_cast<int>((geometry().moveGripStart + geometry().moveGripEnd) / 2), coordinateOf(600.0));
    hover(at);
    ASSERT_EQ(filter().hoverPart, FilterBandPart::MoveAllGrip);
    press(at);
    drag(at + QPoint(0, -10));
    drag(at + QPoint(0, -25));  // 15 more from the last point, 25 in all
    ASSERT_EQ(tool(), ModifyFrequencyFilterIndex);
    const float after[] = {filter().bands[0].lowerFrequency, filter().bands[0].upperFrequency,
                           filter().bands[1].lowerFrequency, filter().bands[1].upperFrequency};
    // Both bands keep their order, so the same index means the same edge before and after. Moving
    // up by 25 pixels makes y smaller by 25.
    for (size_t i = 0; i < 4; ++i)
        EXPECT_NEAR(coordinateOf(after[i]), before[i] - 25, 1) << i;
    release(at + QPoint(0, -25));
}

TEST_F(FreqViewSliderToolsTest, TheStrengthFollowsThePointerAndSnapsToOneNearTheCentre)
{
    const FilterStrengthSliderGeometry& g = geometry();
    ASSERT_LT(g.sliderStart, g.sliderEnd);
    const double tolerance = sliders->tolerance;
    const int centre = static_cast<int>(std::lround(g.centreMark));
    // The two rows beside the centre are rounded away from the limit in question. With a centre at
    // 50.3 and a tolerance of 4 they give 54, which is 3.7 away and snaps, and 55, which is 4.7
    // away and doesn't.
    const struct
    {
        const char* what;
        int x;
        double strength;  // < 0: the geometry's strength at x
    } cases[] = {
        {"start", g.sliderStart, -1},
        {"end", g.sliderEnd, -1},
        {"past the end: clamped", g.sliderEnd + 30, g.pixelToStrength(g.sliderEnd)},
        {"within the tolerance of the centre", static_cast<int>(std::floor(g.centreMark + tolerance)), 1.0},
        {"just beyond it", static_cast<int>(std::ceil(g.centreMark + tolerance + 0.5)), -1},
    };
    FrequencyFilter& band = addBand(300.0f, 600.0f);
    const int undoBefore = undoCount();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Set back before each row, so the strength read after the press doesn't depend on the
        // drag before it.
        band.strength = 0.5f;
        const QPoint at(g.sliderStart + 2, coordinateOf(600.0));
        hover(at);
        ASSERT_EQ(filter().hoverPart, FilterBandPart::StrengthSlider);
        press(at);
        ASSERT_EQ(tool(), FilterStrengthSliderIndex);
        // The press sets the strength where it lands.
        EXPECT_NEAR(band.strength, g.pixelToStrength(at.x()), 1e-5);
        const QPoint to(c.x, at.y() + 40);  // off the edge: only the position along the slider counts
        drag(to);
        // A negative entry in the table stands for the geometry's own value at that pixel. Past
        // the end the table gives the strength at the end instead.
        EXPECT_NEAR(band.strength, c.strength < 0 ? g.pixelToStrength(c.x) : c.strength, 1e-5);
        if (c.strength == 1.0) {
            // The pointer is beside the centre pixel, so the strength of 1 comes from the snapping
            // and not from the position itself.
            EXPECT_NE(c.x, centre);
        }
        release(to);
        EXPECT_FALSE(filter().pressed);
    }
    EXPECT_EQ(undoCount(), undoBefore);
}

// ---------------------------------------------------------------- frequency zoom

TEST_F(FreqViewSliderToolsTest, TheFrequencyZoomKeepsTheLinesFrequencyOnItsPixelAndRefusesTooWideARange)
{
    const int32_t index = sliders->addSlider(440.0f);
    const QPoint onLine(pressPoint.x(), coordinateOf(440.0));
    sliders->addHitRegion(QRect(onLine - QPoint(5, 5), QSize(11, 11)), index, 0, SliderLineRef::LineItself);
    // The zoom tool works on the view's context line. It is set by hand here, because the state is
    // entered from code and no press has chosen a line.
    view->contextSliderLine = sliders->lineRef(index, 0);
    ASSERT_TRUE(view->getController().setState(ZoomFrequencyRangeIndex));
    // A reference to the session's axis, so the reads after each wheel step see the new range.
    const LinLogConverter& axis = session->getLinLogConverter(0);
    const int anchorPixel = axis.frequencyToPixel(440.0);
    const double span = axis.unitSpan;

    EXPECT_TRUE(wheel(onLine, 120));
    // One notch forward divides the span by 1.1, so the view shows a narrower range.
    EXPECT_NEAR(axis.unitSpan, span / 1.1, span * 1e-6);
    // The frequency under the line is the anchor of the zoom. The pixel of slack is for rounding
    // to whole pixels.
    EXPECT_NEAR(axis.frequencyToPixel(440.0), anchorPixel, 1);
    // Moves along the line keep the tool.
    hover(onLine + QPoint(2, 0));
    EXPECT_EQ(tool(), ZoomFrequencyRangeIndex);

    // A zoom out by a factor of 120 would pass the axis's upper limit: it
    // is refused, not clamped.
    const double zoomed = axis.unitSpan;
    const double top = axis.requiredMax;
    EXPECT_TRUE(wheel(onLine, -1190));
    // Compared exactly: a refused zoom must not write the axis at all, not even with nearly the
    // same values. The event still counts as handled.
    EXPECT_EQ(axis.unitSpan, zoomed);
    EXPECT_EQ(axis.requiredMax, top);

    // Off the line the wait state takes the move over.
    hover(onLine + QPoint(0, 60));
    EXPECT_EQ(tool(), WaitIndex);
}

// ---------------------------------------------------------------- today's slider set

// The session's set as the tools reach it without a double: nothing to
// hit or move, and the shared pick distance unless a stored set chose one.
TEST_F(FreqViewSliderToolsTest, TheSessionsEmptySetOffersNoSlidersAndTheSliderHitTolerance)
{
    // Made separately and queried directly, while the view still has the double. The view gets a
    // set of its own further down.
    const std::unique_ptr<SliderOperations> own = makeSessionSliderOperations(session);
    // The answers below are those of an empty set, so a session that came with sliders would make
    // them meaningless.
    ASSERT_TRUE(session->getSliderData().currentList().empty());
    EXPECT_FALSE(own->hasSliders());
    EXPECT_TRUE(own->hitTest(pressPoint, context()).isEmpty());
    EXPECT_EQ(own->findSliderAtPosition(0.5f), -1);
    EXPECT_EQ(own->getSlider(0), nullptr);
    // This tolerance is shared by the whole program and not a property of the set, so it has to be
    // put back at the end of the test.
    Slider::setHitTolerance(7.0);
    EXPECT_DOUBLE_EQ(own->hitTolerance(), 7.0);

    // A press on a band edge within that tolerance still reaches the filter.
    view->setSliderOperations(makeSessionSliderOperations(session));
    addBand(300.0f, 600.0f);
    // Six pixels off the edge is inside the tolerance of 7 set above, but would miss with a
    // tolerance below 6.
    const QPoint nearEdge(plainEdgeAcross(), coordinateOf(600.0) + 6);
    hover(nearEdge);
    press(nearEdge);
    EXPECT_EQ(tool(), ModifyFrequencyFilterIndex);
    release(nearEdge);
    // Undoes the changed tolerance for the tests that follow. There is no fatal check between the
    // change and this line, so a failed expectation doesn't skip it.
    Slider::resetMetrics();
}

} // namespace
