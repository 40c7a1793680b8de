// The EGG history's resting tool in a real session (no GL window): which
// tool a press picks (a plain press, the locked selection with and without
// Ctrl, a press by a selection edge, Alt from the time cursor), and the
// wheel zooming only over the view.
#include "Analysis/WaveViewModelInput.h"
#include "Egg/EggHistoryStates.h"
#include "Egg/EggHistoryView.h"
#include "Engine/AppEngine.h"
#include "Options/QuillonOptions.h"
#include "Sessions/FileSession.h"
#include "Views/Egg/EggViewTestSupport.h"
#include <QGuiApplication>
#include <QMouseEvent>
#include <QWheelEvent>
#include <cmath>
#include <gtest/gtest.h>

namespace {

// Each test gets its own scene, and events go straight into the history controller's event filter,
// so no event loop runs and the chosen tool can be read back at once as a state index.
class EggHistoryStatesTest : public ::testing::Test
{
protected:
    // A fatal failure here keeps the test body from running, so no test works on a session whose
    // file did not open.
    void SetUp() override
    {
        EggScene::Options options;
        options.withWindow = false;
        scene = std::make_unique<EggScene::Scene>(options);
        ASSERT_TRUE(scene->isOpen()) << scene->getError().toStdString();
    }
    void TearDown() override
    {
        // Override cursors are a stack shared by the whole application; popping until it is empty
        // keeps one left by a press out of the next test.
        while (QGuiApplication::overrideCursor())
            QGuiApplication::restoreOverrideCursor();
    }

    EggHistoryView& view() const { return *scene->getView().history; }
    Options::QuillonOptions& options() const { return *scene->getSession()->getOptions(); }

    bool mouse(QEvent::Type type, QPoint p, Qt::KeyboardModifiers modifiers = {})
    {
        // Qt reports the buttons held after the event, so a release carries none while a press
        // carries the left one.
        const Qt::MouseButtons held =
            type == QEvent::MouseButtonRelease ? Qt::MouseButtons(Qt::NoButton) : Qt::MouseButtons(Qt::LeftButton);
        QMouseEvent event(type, QPointF(p), QPointF(p), QPointF(p), Qt::LeftButton, held, modifiers);
        return view().getController().eventFilter(&view(), &event);
    }
    int state() { return view().getController().getCurrentIndex(); }
    // Forces the resting state without sending a release, so that the next press is judged from
    // rest.
    void reset() { view().getController().setState(EggHistoryViewStates::WaitIndex); }

    std::unique_ptr<EggScene::Scene> scene;
};

TEST_F(EggHistoryStatesTest, APressPicksTheSelectionTool)
{
    // A selection whose edges lie well inside the view.
    scene->getEngine().setSelection(FrameRange(12000, 24000), 0, 0, true);
    // The edge is worked out from the selection the session reports, not from the 24000 asked for.
    const FrameRange selection = scene->getSession()->getWaveViewModelInput()->getSelection();
    ASSERT_FALSE(selection.isEmpty());
    const int edge = static_cast<int>(std::trunc(view().getTimeMapping().map(selection.end)));
    // The margin of 10 pixels keeps the presses at edge + 3 and edge - 4 inside the view.
    ASSERT_GT(edge, 10);
    ASSERT_LT(edge, view().getRect().width() - 10);
    // Steps 200 pixels towards the middle of an 800 pixel view: an edge at 500 gives 300, an edge
    // at 300 gives 500.
    const int away = edge > 400 ? edge - 200 : edge + 200;

    struct Case
    {
        bool locked;
        Qt::KeyboardModifiers modifiers;
        int x;
        unsigned expected;
        const char* what;
    };
    const Case cases[] = {
        {false, Qt::NoModifier, away, EggHistoryViewStates::EnterDragSelectIndex, "plain press"},
        {true, Qt::NoModifier, away, EggHistoryViewStates::MoveCursorIndex, "locked selection"},
        {true, Qt::ControlModifier, away, EggHistoryViewStates::EnterDragSelectIndex, "locked selection, Ctrl"},
        {false, Qt::NoModifier, edge + 3, EggHistoryViewStates::ModifyDragSelectIndex, "3 pixels from the edge"},
        {false, Qt::NoModifier, edge - 4, EggHistoryViewStates::EnterDragSelectIndex, "4 pixels from the edge"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Set for every case, because the option stays in the session from one case to the next.
        options().lockSelection2 = c.locked;
        ASSERT_TRUE(mouse(QEvent::MouseButtonPress, QPoint(c.x, 20), c.modifiers));
        EXPECT_EQ(state(), int(c.expected));
        reset();
    }
}

TEST_F(EggHistoryStatesTest, AltSelectsFromTheTimeCursorToThePressAndThatEndFollows)
{
    AppEngine& engine = scene->getEngine();
    engine.setTimeCursor(4800, true, false);
    const int x = 600;
    const int32_t pressed = scene->getSession()->getLinkedWaveViewModelInput()->pixelToFrame(x);
    // The press must lie after the cursor, or start and end below would change places.
    ASSERT_GT(pressed, 4800 + 1000);
    ASSERT_TRUE(mouse(QEvent::MouseButtonPress, QPoint(x, 20), Qt::AltModifier));
    EXPECT_EQ(state(), int(EggHistoryViewStates::ModifyDragSelectIndex));
    const FrameRange selection = scene->getSession()->getWaveViewModelInput()->getSelection();
    EXPECT_EQ(selection.start, 4800);
    EXPECT_EQ(selection.end, pressed);
}

TEST_F(EggHistoryStatesTest, TheWheelIsTakenOnlyOverTheView)
{
    const int width = view().getRect().width();
    // For a view 800 wide these are -1, 0, 799 and 800: the inner two are taken, the outer two
    // refused.
    for (int x : {-1, 0, width - 1, width}) {
        const QPointF at(x, 10);
        QWheelEvent event(at, at, QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        EXPECT_EQ(view().getController().eventFilter(&view(), &event), x >= 0 && x < width) << x;
    }
}

} // namespace
