// The document view's lifetime, its colour-map listening, the width of its
// side panels, where its parts lie on screen and how mouse input reaches
// its child views.
#include "DocumentView/PaneLayoutBuilder.h"
#include "DocumentView/VantorView.h"
#include "Engine/AppEngine.h"
#include "Options/QuillonOptions.h"
#include "Options/WindowLayout.h"
#include "Platform/DpiScale.h"
#include "Sessions/FileSession.h"
#include "Sessions/FileSessionOperations.h"
#include "Tonalis/DocumentView/ModalDialogTestSupport.h"
#include "Tonalis/DocumentView/VantorViewTestSupport.h"
#include "Window/MultiOpenGLWindow.h"
#include "Window/OpenGLChildWindow.h"
#include <QApplication>
#include <QContextMenuEvent>
#include <QDialog>
#include <QMouseEvent>
#include <QOpenGLContext>
#include <QPointer>
#include <QWidget>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace {

using ::VantorViewTest::Scene;

// Counts the colour-map notifications it gets.
class ZoomCountingView : public VantorView
{
public:
    using VantorView::VantorView;
    void onOutputZoomChanged() override
    {
        // The count goes up before the call is passed on, so the view under test still reacts as a
        // plain VantorView does.
        ++zoomChanges;
        VantorView::onOutputZoomChanged();
    }
    int zoomChanges = 0;
};

// Takes every mouse and context-menu event of the child it watches.
class EventRecorder : public QObject
{
public:
    // Type and position are copied out, because an event lives only as long as its delivery and a
    // stored pointer to it would dangle.
    struct Seen
    {
        QEvent::Type type;
        QPoint position;
    };

    // Returning true ends the delivery, so the watched child never acts on a recorded event and
    // cannot change the view's state by itself. Other types, a double click among them, return
    // false and go on to the child.
    bool eventFilter(QObject*, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseMove:
            seen.push_back({event->type(), static_cast<QMouseEvent*>(event)->pos()});
            return true;
        case QEvent::ContextMenu:
            seen.push_back({event->type(), static_cast<QContextMenuEvent*>(event)->pos()});
            return true;
        default:
            return false;
        }
    }
    std::vector<Seen> seen;
};

// One point serves as local, window and global position, so a test cannot tell which of them the
// view reads. For Qt, button is the one that caused the event and buttons the state after it: a
// left press is Left/Left, a drag NoButton/Left, a release Left/NoButton.
QMouseEvent mouse(QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons buttons)
{
    return QMouseEvent(type, at, at, at, button, buttons, Qt::NoModifier);
}

class VantorViewTest : public testing::Test
{
protected:
    // GoogleTest builds a new fixture, and with it a new Scene, for each test. These two options
    // fix the starting point; the side panel cases use display mode 2 for the spectrogram.
    void SetUp() override
    {
        options().windowLayout.windowVisibility = WindowVisibility::defaultWord;
        options().analyzerDisplayMode = 2;
    }
    Options::QuillonOptions& options() { return scene.engine->getOptions(); }

    // A view on the tone, laid out in window.
    std::unique_ptr<VantorView> laidOutView(QWidget* parent = nullptr)
    {
        // The order matters: the view's constructor supplies the session, the tone is opened in
        // it, its window gets a rectangle, and then the layout has something to work with. The
        // checks are EXPECT because a fatal ASSERT needs a function returning void, so the view
        // comes back even after a failure.
        auto view = std::make_unique<VantorView>(parent, nullptr);
        EXPECT_TRUE(scene.openTone(view->getSession()));
        Scene::placeWindow(view->getSession(), window);
        EXPECT_TRUE(view->updateLayout(true));
        return view;
    }
    void close(std::unique_ptr<VantorView>& view)
    {
        // The session is read first, since the view cannot be asked after reset(). Taking the
        // pointer by reference leaves the caller's view null, while the session outlives the view
        // and is closed last.
        FileSession* session = view->getSession();
        view.reset();
        scene.engine->closeFileSession(session);
    }

    Scene scene;
    const QRect window{0, 0, 1200, 800};
};

TEST_F(VantorViewTest, ConstructionMakesAnActiveSessionAttachedToTheView)
{
    auto view = std::make_unique<VantorView>(nullptr, nullptr);
    FileSession* session = view->getSession();
    ASSERT_NE(session, nullptr);
    EXPECT_EQ(session->getMainView(), static_cast<MainView*>(view.get()));
    EXPECT_EQ(scene.engine->getActiveFileSession(), session);
    EXPECT_EQ(scene.host->analysisAttachments, 1);
    // No layout has run at this point, so there must be no GL window yet.
    EXPECT_EQ(view->getMultiOpenGLWindow(), nullptr);
    EXPECT_EQ(view->getController().getCurrentIndex(), int(VantorView::WaitStateIndex));
    EXPECT_FALSE(view->isModified());
    {
        // A new, empty document closes without a question.
        ModalDialogs::Answerer answers;
        // False means that the close is not aborted, which is why it goes together with a true
        // queryClose() here and after the declined save below.
        EXPECT_FALSE(view->saveModifiedOrAbortClosing());
        EXPECT_TRUE(view->queryClose());
        EXPECT_TRUE(answers.shown.empty());
    }
    // The session's own state; declining to save lets the close go on.
    session->setAudioModified(true);
    EXPECT_TRUE(view->isModified());
    {
        ModalDialogs::Answerer answers;
        // Two answers for the two calls below: declining the first question does not spare the
        // second call its own, so two boxes are expected and none without a prepared answer.
        answers.box(QMessageBox::No);
        answers.box(QMessageBox::No);
        EXPECT_FALSE(view->saveModifiedOrAbortClosing());
        EXPECT_TRUE(view->queryClose());
        EXPECT_EQ(answers.shown.size(), 2u);
        EXPECT_EQ(answers.unexpected, 0);
    }
    session->setAudioModified(false);

    // What the view passes on to its host window.
    view->activate();
    ASSERT_EQ(scene.host->activatedPanes.size(), 1u);
    EXPECT_EQ(scene.host->activatedPanes[0], session->getId());
    // Compared as a difference, because refreshes may already have been counted before this step.
    // The window state count below is compared with 1 outright, so nothing earlier in the test may
    // raise it.
    const int refreshes = scene.host->actionRefreshes;
    view->refreshActions(0);
    EXPECT_EQ(scene.host->actionRefreshes, refreshes + 1);
    view->onFileChanged(false);
    EXPECT_EQ(scene.host->windowStateUpdates, 1);
    EXPECT_FALSE(view->closeView()) << "the host kept the view";
    // Without a host window each of them does nothing.
    DocumentHost::set(nullptr);
    view->activate();
    view->refreshActions(0);
    EXPECT_FALSE(view->closeView());
    // Still the one activation from before, so the call made without a host did not reach the old
    // one.
    EXPECT_EQ(scene.host->activatedPanes.size(), 1u);
    // The host is global state that the rest of the test relies on. The checks made while it is
    // null are EXPECT, so a failure there cannot return early and skip this line.
    DocumentHost::set(scene.host.get());

    // The engine's title operation reaches the view's caption text; the
    // display title the main window gave it stays.
    view->setTitle(QStringLiteral("Recording 7"));
    // Set before the retitling, because the modified state is what gives the caption its trailing
    // " * ".
    session->setAudioModified(true);
    int changes = 0;
    // Connected after setTitle() and setAudioModified(), so the count covers nothing but the
    // retitling below.
    QObject::connect(view.get(), &VantorView::windowTitleChanged, [&changes] { ++changes; });
    FileSessionOperations::UpdateWindowTitle retitle;
    retitle.apply(*session);
    EXPECT_EQ(view->getWindowTitle(), FileSessionOperations::UpdateWindowTitle::titleFor(*session));
    EXPECT_TRUE(view->getWindowTitle().endsWith(QStringLiteral(" * "))) << view->getWindowTitle().toStdString();
    EXPECT_EQ(view->getTitle(), QStringLiteral("Recording 7"));
    // The same title a second time must not signal again: two applications, one change.
    retitle.apply(*session);
    EXPECT_EQ(changes, 1);
    session->setAudioModified(false);

    view.reset();
    // The session outlives the view, without a dangling view.
    EXPECT_EQ(session->getMainView(), nullptr);
    scene.engine->closeFileSession(session);
}

TEST_F(VantorViewTest, ViewDestroyedBeforeItsFirstLayoutMakesNoContextCurrent)
{
    auto view = std::make_unique<VantorView>(nullptr, nullptr);
    FileSession* session = view->getSession();
    // Asserted first, so that a context found current after reset() can only come from the
    // destruction. A view without a layout has no GL children to delete and needs no context for
    // them.
    ASSERT_EQ(QOpenGLContext::currentContext(), nullptr);
    view.reset();
    EXPECT_EQ(QOpenGLContext::currentContext(), nullptr);
    scene.engine->closeFileSession(session);
}

TEST_F(VantorViewTest, TwoViewsOnOneFileEachListenOnceAndLeaveAlone)
{
    auto first = std::make_unique<ZoomCountingView>(nullptr, nullptr);
    FileSession* firstSession = first->getSession();
    // Passing an existing session opens a second view on the same file: it gets a session of its
    // own, but both sessions share one implementation.
    auto second = std::make_unique<ZoomCountingView>(nullptr, firstSession);
    FileSession* secondSession = second->getSession();
    ASSERT_NE(secondSession, firstSession);
    EXPECT_EQ(secondSession->getImplementation(), firstSession->getImplementation());

    // One notification must count once per view. A view registered twice, for instance because the
    // file is shared, would show 2 here.
    options().notifyOutputZoomChanged();
    EXPECT_EQ(first->zoomChanges, 1);
    EXPECT_EQ(second->zoomChanges, 1);

    // The second view goes: the first still hears, once (and nothing
    // reaches the deleted one).
    second.reset();
    scene.engine->closeFileSession(secondSession);
    options().notifyOutputZoomChanged();
    EXPECT_EQ(first->zoomChanges, 2);

    first.reset();
    scene.engine->closeFileSession(firstSession);
    // No view is left to count this. The call itself is the test: it must get through without
    // reaching a deleted listener.
    options().notifyOutputZoomChanged();
}

TEST_F(VantorViewTest, SidePanelWidthOnlyWhenVerticalIsZeroWhileTheAxisIsHorizontal)
{
    auto view = std::make_unique<VantorView>(nullptr, nullptr);
    // A reference into the engine's live options, so the assignments in the loop are what the view
    // reads. The view is never laid out here; its width has to follow from the options alone.
    Options::WindowLayout& layout = options().windowLayout;
    const int piano = DpiScale::instance()->scaleXInt(70);
    const int staff = layout.maxStaffWidth;
    // Piano and staff bits for both views. The display mode decides which pair and which axis flag
    // count: 2 and 3 use the spectrogram's, 1 the spectrum's. That is why mode 2 with nothing but
    // PianoOnSpectrum expects 0.
    const int32_t all = WindowVisibility::PianoOnSpectrogram | WindowVisibility::StaffOnSpectrogram |
                        WindowVisibility::PianoOnSpectrum | WindowVisibility::StaffOnSpectrum;

    const struct
    {
        const char* name;
        int type;
        bool spectrogramVertical;
        bool spectrumVertical;
        int32_t bits;
        int onlyWhenVertical;   // expected with true; -1: not 0
        int always;             // expected with false; -1: not 0
    } cases[] = {
        {"spectrogram, vertical", 2, true, true, all, staff + piano, staff + piano},
        {"spectrogram, piano only", 2, true, true, WindowVisibility::PianoOnSpectrogram, piano, piano},
        {"spectrogram, staff only", 3, true, false, WindowVisibility::StaffOnSpectrogram, staff, staff},
        {"spectrogram, nothing beside it", 2, true, true, WindowVisibility::PianoOnSpectrum, 0, 0},
        {"spectrogram, horizontal", 2, false, false, all, 0, -1},
        {"spectrogram horizontal, spectrum vertical", 3, false, true, all, 0, -1},
        {"spectrum, vertical", 1, false, true, all, staff + piano, staff + piano},
        {"spectrum, horizontal", 1, true, false, all, 0, -1},
        {"spectrum, horizontal, nothing beside it", 1, true, false, WindowVisibility::PianoOnSpectrogram, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        options().analyzerDisplayMode = static_cast<uint32_t>(c.type);
        layout.spectrogramFrequencyVertical = c.spectrogramVertical;
        layout.spectrumFrequencyVertical = c.spectrumVertical;
        layout.windowVisibility = c.bits;
        // -1 stands for "some width, not pinned down". For "spectrogram, horizontal" the values
        // are 0 and -1: asked with true the width must be exactly 0, asked with false merely
        // greater than 0.
        if (c.onlyWhenVertical < 0)
            EXPECT_GT(view->getSidePanelWidth(true), 0);
        else
            EXPECT_EQ(view->getSidePanelWidth(true), c.onlyWhenVertical);
        if (c.always < 0)
            EXPECT_GT(view->getSidePanelWidth(false), 0);
        else
            EXPECT_EQ(view->getSidePanelWidth(false), c.always);
        // The pane stacks ask the same through the engine's interface.
        EXPECT_EQ(static_cast<MainView*>(view.get())->getScalePartsExtent(true), view->getSidePanelWidth(true));
    }
    // The loop wrote to the shared options and its last case left the spectrum's axis horizontal,
    // so both axes are vertical again before the view is destroyed.
    layout.spectrogramFrequencyVertical = true;
    layout.spectrumFrequencyVertical = true;
    FileSession* session = view->getSession();
    view.reset();
    scene.engine->closeFileSession(session);
}

TEST_F(VantorViewTest, ViewPartsRectIsTheUnionOfTheChosenPartsOnScreen)
{
    // Declared ahead of the views that get it as parent, so that on an early return the unique_ptr
    // destroys its view first.
    QWidget parent;
    parent.setGeometry(37, 53, 300, 200);
    parent.show();
    // Asked from the widget instead of assuming (37, 53), since a window manager may place the
    // window elsewhere or add a frame.
    const QPoint origin = parent.mapToGlobal(QPoint(0, 0));
    const int32_t everything = 0x7FFFFFFF;

    // Nothing present: one pixel at the parent's corner.
    auto view = std::make_unique<VantorView>(&parent, nullptr);
    QRect out;
    QRect inner;
    // The first rectangle is in screen coordinates, the second in window coordinates. With no part
    // present the result is a 1 by 1 rectangle, not an empty one, even though all part bits are
    // set.
    view->getViewPartsRect(everything, &out, &inner);
    EXPECT_EQ(inner, QRect(0, 0, 1, 1));
    EXPECT_EQ(out, QRect(origin, QSize(1, 1)));
    FileSession* first = view->getSession();
    view.reset();
    scene.engine->closeFileSession(first);

    view = laidOutView(&parent);
    // The expected values are taken from the children after the layout, so the test holds for
    // whatever sizes the layout chooses.
    const QRect spectrogram = view->getChildView(PaneLayout::PaneMainAnalyzer)->getRect();
    const QRect scale = view->getChildView(PaneLayout::PaneFrequencyScale)->getRect();
    const QRect ruler = view->getChildView(PaneLayout::PaneTimeRuler)->getRect();
    const struct
    {
        const char* name;
        int32_t parts;
        QRect expected;   // window coordinates
    } cases[] = {
        {"spectrogram", 1 << 24, spectrogram},
        {"frequency scale", 1 << 6, scale},
        {"spectrogram and frequency scale", (1 << 24) | (1 << 6), spectrogram.united(scale)},
        {"time ruler", 1 << 3, ruler},
        {"a spectrum that is not there", 1 << 25, QRect(0, 0, 1, 1)},
        {"a wave view that is not there", 1 << 7, QRect(0, 0, 1, 1)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        view->getViewPartsRect(c.parts, &out, &inner);
        EXPECT_EQ(inner, c.expected);
        // Both results differ by the parent's origin alone. With an origin of (37, 53), an absent
        // part gives (0, 0, 1, 1) inside and (37, 53, 1, 1) on screen.
        EXPECT_EQ(out, c.expected.translated(origin));
    }
    // With the scales the time ruler's part grows by its time scale.
    view->getViewPartsRect((1 << 3) | (1 << 26), &out, &inner);
    EXPECT_EQ(inner, ruler.united(view->getChildView(PaneLayout::PaneTimeRulerTimeScale)->getRect()));
    close(view);
}

TEST_F(VantorViewTest, MousePressReachesTheChildUnderItUntilTheRelease)
{
    auto view = laidOutView();
    for (int32_t pane : {PaneLayout::PaneFrequencyScale, PaneLayout::PaneTimeRuler, PaneLayout::PaneMainAnalyzer}) {
        SCOPED_TRACE(pane);
        OpenGLChildWindow* child = view->getChildView(pane);
        ASSERT_NE(child, nullptr);
        // A new recorder for each pane, so the indices below start at 0 and hold nothing from the
        // pane before.
        EventRecorder recorder;
        child->installEventFilter(&recorder);
        const QRect r = child->getRect();
        const QPoint at = r.center();
        // Children get positions relative to their own corner: for a child at (100, 50), the
        // window point (130, 80) arrives as (30, 30).
        const QPoint inChild = at - r.topLeft();

        QMouseEvent press = mouse(QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
        EXPECT_TRUE(view->handleEvent(&press));
        EXPECT_EQ(view->getController().getCurrentIndex(), int(VantorView::DeferStateIndex));
        // The grab belongs to the window that holds the children, not to the pressed child, so the
        // following events come in there and are forwarded.
        EXPECT_EQ(view->getGlArea()->getGrabObject(), view->getMultiOpenGLWindow());
        // Everything goes to that child now, even outside its rectangle.
        const QPoint outside(window.right() - 2, window.bottom() - 2);
        QMouseEvent drag = mouse(QEvent::MouseMove, outside, Qt::NoButton, Qt::LeftButton);
        EXPECT_TRUE(view->handleEvent(&drag));
        // Slightly off the press position, so that a release reported at the old point would be
        // noticed.
        const QPoint releaseAt = at + QPoint(2, 1);
        QMouseEvent release = mouse(QEvent::MouseButtonRelease, releaseAt, Qt::LeftButton, Qt::NoButton);
        EXPECT_TRUE(view->handleEvent(&release));
        EXPECT_EQ(view->getController().getCurrentIndex(), int(VantorView::WaitStateIndex));
        EXPECT_EQ(view->getGlArea()->getGrabObject(), nullptr);

        // Fatal, because the lines below index into the vector. The exact count is checked later,
        // so that a missing hover move does not hide the first three results.
        ASSERT_GE(recorder.seen.size(), 3u);
        EXPECT_EQ(recorder.seen[0].type, QEvent::MouseButtonPress);
        EXPECT_EQ(recorder.seen[0].position, inChild);
        EXPECT_EQ(recorder.seen[1].type, QEvent::MouseMove);
        EXPECT_EQ(recorder.seen[1].position, outside - r.topLeft());
        EXPECT_EQ(recorder.seen[2].type, QEvent::MouseButtonRelease);
        EXPECT_EQ(recorder.seen[2].position, releaseAt - r.topLeft());
        // The release inside the window is followed by a hover move there.
        ASSERT_EQ(recorder.seen.size(), 4u);
        EXPECT_EQ(recorder.seen[3].type, QEvent::MouseMove);
        EXPECT_EQ(recorder.seen[3].position, releaseAt - r.topLeft());
        child->removeEventFilter(&recorder);
    }
    close(view);
}

TEST_F(VantorViewTest, PressOnADividerReachesNoChild)
{
    auto view = laidOutView();
    // The strip between the views and the time ruler carries its divider.
    const QRect strip = PaneLayout::paneGeometry(view->getGrid().getPane(28));
    ASSERT_FALSE(strip.isEmpty());
    EventRecorder recorder;
    OpenGLChildWindow* filler = view->getChildView(28);
    ASSERT_NE(filler, nullptr);
    filler->installEventFilter(&recorder);

    QMouseEvent press = mouse(QEvent::MouseButtonPress, strip.center(), Qt::LeftButton, Qt::LeftButton);
    EXPECT_TRUE(view->handleEvent(&press));
    // A press on the divider is handled, but leads to the resize state instead of the defer state
    // that a press on a child starts.
    EXPECT_EQ(view->getController().getCurrentIndex(), int(VantorView::ResizeStateIndex));
    // Released where it was pressed, so no drag takes place and the controller just returns to
    // waiting.
    QMouseEvent release = mouse(QEvent::MouseButtonRelease, strip.center(), Qt::LeftButton, Qt::NoButton);
    EXPECT_TRUE(view->handleEvent(&release));
    EXPECT_EQ(view->getController().getCurrentIndex(), int(VantorView::WaitStateIndex));
    // Checked after the release, so it also rules out a hover move of the kind that follows a
    // release over a child.
    EXPECT_TRUE(recorder.seen.empty());
    filler->removeEventFilter(&recorder);
    close(view);
}

TEST_F(VantorViewTest, MovesAndContextMenusReachTheChildUnderThePointer)
{
    auto view = laidOutView();
    OpenGLChildWindow* scale = view->getChildView(PaneLayout::PaneFrequencyScale);
    OpenGLChildWindow* ruler = view->getChildView(PaneLayout::PaneTimeRuler);
    EventRecorder onScale;
    EventRecorder onRuler;
    scale->installEventFilter(&onScale);
    ruler->installEventFilter(&onRuler);

    const QPoint overScale = scale->getRect().center();
    // No button is held, so the move goes to the child under the pointer without a press or a grab
    // before it.
    QMouseEvent move = mouse(QEvent::MouseMove, overScale, Qt::NoButton, Qt::NoButton);
    view->handleEvent(&move);
    ASSERT_EQ(onScale.seen.size(), 1u);
    EXPECT_EQ(onScale.seen[0].position, overScale - scale->getRect().topLeft());

    // A context menu keeps the window's coordinates.
    const QPoint overRuler = ruler->getRect().center();
    QContextMenuEvent menu(QContextMenuEvent::Mouse, overRuler, overRuler);
    EXPECT_TRUE(view->handleEvent(&menu));
    // Exactly one event: the earlier move over the frequency scale must not have reached the ruler
    // as well.
    ASSERT_EQ(onRuler.seen.size(), 1u);
    EXPECT_EQ(onRuler.seen[0].type, QEvent::ContextMenu);
    EXPECT_EQ(onRuler.seen[0].position, overRuler);

    // While a modal dialog is open a move only resets the cursor.
    QDialog dialog;
    dialog.setModal(true);
    dialog.show();
    // Waits until Qt reports the dialog as the active modal widget; a move sent before that could
    // still be treated as an ordinary one.
    ASSERT_TRUE(::VantorViewTest::waitFor([] { return QApplication::activeModalWidget() != nullptr; }, 5000));
    QMouseEvent blocked = mouse(QEvent::MouseMove, overScale, Qt::NoButton, Qt::NoButton);
    // The same point reached the scale before. Now the move is reported as not handled and the
    // recorder's count stays at 1.
    EXPECT_FALSE(view->handleEvent(&blocked));
    EXPECT_EQ(onScale.seen.size(), 1u);
    dialog.hide();

    scale->removeEventFilter(&onScale);
    ruler->removeEventFilter(&onRuler);
    close(view);
}

TEST_F(VantorViewTest, EventFilterActivatesTheSessionUnderAPressAndConsumesNothing)
{
    // The filter is called directly with a plain QObject, so neither a layout nor a real child
    // window is needed.
    auto view = std::make_unique<VantorView>(nullptr, nullptr);
    QObject watched;
    QMouseEvent press = mouse(QEvent::MouseButtonPress, QPoint(40, 30), Qt::LeftButton, Qt::LeftButton);
    // False lets the event go on to its receiver: the press is noticed for the activation, but not
    // taken away.
    EXPECT_FALSE(view->eventFilter(&watched, &press));
    ASSERT_EQ(scene.host->activationPoints.size(), 1u);
    EXPECT_EQ(scene.host->activationPoints[0], QPoint(40, 30));
    QMouseEvent moveEvent = mouse(QEvent::MouseMove, QPoint(41, 30), Qt::NoButton, Qt::NoButton);
    EXPECT_FALSE(view->eventFilter(&watched, &moveEvent));
    // Still the single point from the press, so a move does not activate a session.
    EXPECT_EQ(scene.host->activationPoints.size(), 1u);
    close(view);
}

} // namespace
