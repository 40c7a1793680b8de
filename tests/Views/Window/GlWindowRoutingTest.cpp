// Where the GL window sends the mouse, wheel, leave, context-menu and drop
// events of its native window: two sessions side by side (A left, B right),
// events sent to the window as Qt delivers them.
#include "Views/Window/SceneTestSupport.h"
#include "Engine/AppEngine.h"
#include "Engine/StubMainWindow.h"
#include "Sessions/FileSession.h"
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QDropEvent>
#include <QGuiApplication>
#include <QMimeData>
#include <QMouseEvent>
#include <QUrl>
#include <QWheelEvent>
#include <dlfcn.h>

using namespace FakeScene;

namespace {

const QPoint inA(100, 100);
const QPoint inB(500, 100);
const QPoint alsoInB(520, 120);

bool sendGlWindowMouse(QWindow& window, QEvent::Type type, QPoint at, Qt::MouseButton button = Qt::NoButton,
                       Qt::MouseButtons buttons = Qt::NoButton)
{
    QMouseEvent event(type, at, window.mapToGlobal(at), button, buttons, Qt::NoModifier);
    return QCoreApplication::sendEvent(&window, &event);
}

bool sendWheel(QWindow& window, QPoint at)
{
    QWheelEvent event(at, window.mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    return QCoreApplication::sendEvent(&window, &event);
}

bool sendPlain(QWindow& window, QEvent::Type type)
{
    QEvent event(type);
    return QCoreApplication::sendEvent(&window, &event);
}

// The two sessions' views with A active and its session window hovered.
struct Panes
{
    explicit Panes(FakeScene::Scene& scene)
        : window(scene.getWindow()), a(scene.getView(0)), b(scene.getView(1)), idA(a->getSession()->getId()),
          idB(b->getSession()->getId())
    {
        scene.getEngine().activateFileSession(idA);
    }
    void clear()
    {
        a->events.clear();
        b->events.clear();
    }
    SceneGlWindow& window;
    FakeDocumentView* a;
    FakeDocumentView* b;
    int idA;
    int idB;
};

// Records the files the main window is asked to open; registered while it
// exists, as the main window registers itself.
class OpeningMainWindow : public StubMainWindow
{
public:
    OpeningMainWindow() { setRegistered(this); }
    ~OpeningMainWindow() { setRegistered(nullptr); }
    bool openFileByPath(const QString& path) override
    {
        opened << path;
        return true;
    }
    QStringList opened;
};

} // namespace

TEST(GlWindowRoutingTest, AMoveIntoTheOtherPaneTellsTheFirstItLeftOnceBeforeTheMoveArrives)
{
    LUMO_SHOWN_SCENE_OR_SKIP(scene, FakeScene::SceneOptions());
    Panes panes(scene);
    ASSERT_TRUE(sendGlWindowMouse(panes.window, QEvent::MouseMove, inA));
    ASSERT_EQ(panes.a->eventsOf(QEvent::MouseMove).size(), 1u);
    EXPECT_TRUE(panes.a->eventsOf(QEvent::Leave).empty());

    ASSERT_TRUE(sendGlWindowMouse(panes.window, QEvent::MouseMove, inB));
    ASSERT_TRUE(sendGlWindowMouse(panes.window, QEvent::MouseMove, alsoInB));
    const auto leaves = panes.a->eventsOf(QEvent::Leave);
    const auto moves = panes.b->eventsOf(QEvent::MouseMove);
    ASSERT_EQ(leaves.size(), 1u);
    ASSERT_EQ(moves.size(), 2u);
    EXPECT_LT(leaves[0].sequence, moves[0].sequence);
    EXPECT_EQ(moves[0].position, inB);
    EXPECT_TRUE(panes.b->eventsOf(QEvent::Leave).empty());
    EXPECT_EQ(panes.a->eventsOf(QEvent::MouseMove).size(), 1u);
    EXPECT_EQ(scene.getWindow().getHoveredObject(), panes.b->getMultiOpenGLWindow());
}

TEST(GlWindowRoutingTest, AWheelOverTheOtherPaneActivatesItsSessionBeforeReachingIt)
{
    LUMO_SHOWN_SCENE_OR_SKIP(scene, FakeScene::SceneOptions());
    Panes panes(scene);
    ASSERT_TRUE(sendWheel(panes.window, inB));
    const auto wheels = panes.b->eventsOf(QEvent::Wheel);
    ASSERT_EQ(wheels.size(), 1u);
    EXPECT_EQ(wheels[0].activeSessionId, panes.idB);
    EXPECT_EQ(scene.getEngine().getActiveFileSession()->getId(), panes.idB);
    EXPECT_TRUE(panes.a->eventsOf(QEvent::Wheel).empty());
}

// A drag that began on a child of A keeps every mouse event but the wheel
// in A, wherever the pointer goes, until the grab ends.
TEST(GlWindowRoutingTest, DuringAGrabMovesOverTheOtherPaneReachTheGrabbingSession)
{
    LUMO_SHOWN_SCENE_OR_SKIP(scene, FakeScene::SceneOptions());
    Panes panes(scene);
    panes.window.setGrabObject(panes.a->getMultiOpenGLWindow());
    ASSERT_TRUE(sendGlWindowMouse(panes.window, QEvent::MouseMove, inB, Qt::NoButton, Qt::LeftButton));
    ASSERT_TRUE(sendGlWindowMouse(panes.window, QEvent::MouseButtonRelease, inB, Qt::LeftButton));
    ASSERT_TRUE(sendWheel(panes.window, inB));
    EXPECT_EQ(panes.a->eventsOf(QEvent::MouseMove).size(), 1u);
    EXPECT_EQ(panes.a->eventsOf(QEvent::MouseButtonRelease).size(), 1u);
    EXPECT_TRUE(panes.b->eventsOf(QEvent::MouseMove).empty());
    EXPECT_EQ(panes.b->eventsOf(QEvent::Wheel).size(), 1u);

    panes.window.setGrabObject(nullptr);
    panes.clear();
    ASSERT_TRUE(sendGlWindowMouse(panes.window, QEvent::MouseMove, alsoInB));
    EXPECT_EQ(panes.b->eventsOf(QEvent::MouseMove).size(), 1u);
    EXPECT_TRUE(panes.a->eventsOf(QEvent::MouseMove).empty());
}

// Presses go to the active session; the main window (here the scene) makes
// the session under the press active first.
TEST(GlWindowRoutingTest, APressInTheOtherPaneReachesItsSessionOnceActive)
{
    LUMO_SHOWN_SCENE_OR_SKIP(scene, FakeScene::SceneOptions());
    Panes panes(scene);
    ASSERT_TRUE(sendGlWindowMouse(panes.window, QEvent::MouseButtonPress, inB, Qt::LeftButton, Qt::LeftButton));
    const auto presses = panes.b->eventsOf(QEvent::MouseButtonPress);
    ASSERT_EQ(presses.size(), 1u);
    EXPECT_EQ(presses[0].activeSessionId, panes.idB);
    EXPECT_TRUE(panes.a->eventsOf(QEvent::MouseButtonPress).empty());
}

// A QWindow gets no QContextMenuEvent on xcb: the right release stands for
// one, and a platform's own mouse-reason event is then not passed on twice.
TEST(GlWindowRoutingTest, ARightReleaseIsFollowedByOneContextMenuAtItsPosition)
{
    LUMO_SHOWN_SCENE_OR_SKIP(scene, FakeScene::SceneOptions());
    Panes panes(scene);
    ASSERT_TRUE(sendGlWindowMouse(panes.window, QEvent::MouseButtonPress, inA, Qt::RightButton, Qt::RightButton));
    ASSERT_TRUE(sendGlWindowMouse(panes.window, QEvent::MouseButtonRelease, inA, Qt::RightButton));
    ASSERT_TRUE(sendGlWindowMouse(panes.window, QEvent::MouseButtonRelease, inA + QPoint(5, 0), Qt::LeftButton));
    {
        QContextMenuEvent mouseMenu(QContextMenuEvent::Mouse, inA, panes.window.mapToGlobal(inA));
        EXPECT_TRUE(QCoreApplication::sendEvent(&panes.window, &mouseMenu));
    }
    std::vector<QEvent::Type> types;
    for (const ReceivedEvent& event : panes.a->events)
        types.push_back(event.type);
    EXPECT_EQ(types, (std::vector<QEvent::Type>{QEvent::MouseButtonPress, QEvent::MouseButtonRelease,
                                                QEvent::ContextMenu, QEvent::MouseButtonRelease}));
    EXPECT_EQ(panes.a->eventsOf(QEvent::ContextMenu).at(0).position, inA);

    panes.clear();
    QContextMenuEvent keyMenu(QContextMenuEvent::Keyboard, inA, panes.window.mapToGlobal(inA));
    EXPECT_TRUE(QCoreApplication::sendEvent(&panes.window, &keyMenu));
    EXPECT_EQ(panes.a->eventsOf(QEvent::ContextMenu).size(), 1u);
}

// The window's Leave goes to the active session; the session the pointer
// was over hears of it too, once.
TEST(GlWindowRoutingTest, LeavingTheWindowTellsTheActiveAndTheHoveredSession)
{
    LUMO_SHOWN_SCENE_OR_SKIP(scene, FakeScene::SceneOptions());
    Panes panes(scene);
    ASSERT_TRUE(sendGlWindowMouse(panes.window, QEvent::MouseMove, inB));
    panes.clear();
    EXPECT_TRUE(sendPlain(panes.window, QEvent::Leave));
    EXPECT_EQ(panes.a->eventsOf(QEvent::Leave).size(), 1u);
    EXPECT_EQ(panes.b->eventsOf(QEvent::Leave).size(), 1u);
    EXPECT_EQ(scene.getWindow().getHoveredObject(), nullptr);
    EXPECT_TRUE(sendPlain(panes.window, QEvent::Leave));
    EXPECT_EQ(panes.a->eventsOf(QEvent::Leave).size(), 2u);
    EXPECT_EQ(panes.b->eventsOf(QEvent::Leave).size(), 1u);
}

// Local files open one by one in list order; a web address is no file.
TEST(GlWindowRoutingTest, ADropOpensItsLocalFilesInOrder)
{
    LUMO_SHOWN_SCENE_OR_SKIP(scene, FakeScene::SceneOptions());
    OpeningMainWindow mainWindow;
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile("/tmp/first.wav"), QUrl("http://example.com/remote.wav"),
                  QUrl::fromLocalFile("/tmp/second file.wav")});
    QDragEnterEvent enter(QPoint(50, 50), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    enter.ignore();
    EXPECT_TRUE(QCoreApplication::sendEvent(&scene.getWindow(), &enter));
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(50, 50), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    EXPECT_TRUE(QCoreApplication::sendEvent(&scene.getWindow(), &drop));
    EXPECT_EQ(mainWindow.opened, (QStringList{"/tmp/first.wav", "/tmp/second file.wav"}));

    QMimeData text;
    text.setText("not a file");
    QDragEnterEvent textEnter(QPoint(50, 50), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
    textEnter.ignore();
    EXPECT_TRUE(QCoreApplication::sendEvent(&scene.getWindow(), &textEnter));
    EXPECT_FALSE(textEnter.isAccepted());
    QDropEvent textDrop(QPointF(50, 50), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
    EXPECT_TRUE(QCoreApplication::sendEvent(&scene.getWindow(), &textDrop));
    EXPECT_EQ(mainWindow.opened.size(), 2);
}

namespace {

// The X server's test extension, looked up at run time (no headers here):
// real button events, as a user's click makes them.
struct XTest
{
    using OpenDisplay = void* (*)(const char*);
    using CloseDisplay = int (*)(void*);
    using Flush = int (*)(void*);
    using FakeMotion = int (*)(void*, int, int, int, unsigned long);
    using FakeButton = int (*)(void*, unsigned int, int, unsigned long);

    XTest()
    {
        x11 = dlopen("libX11.so.6", RTLD_NOW);
        xtst = dlopen("libXtst.so.6", RTLD_NOW);
        if (!x11 || !xtst)
            return;
        openDisplay = reinterpret_cast<OpenDisplay>(dlsym(x11, "XOpenDisplay"));
        closeDisplay = reinterpret_cast<CloseDisplay>(dlsym(x11, "XCloseDisplay"));
        flush = reinterpret_cast<Flush>(dlsym(x11, "XFlush"));
        motion = reinterpret_cast<FakeMotion>(dlsym(xtst, "XTestFakeMotionEvent"));
        button = reinterpret_cast<FakeButton>(dlsym(xtst, "XTestFakeButtonEvent"));
        if (openDisplay && closeDisplay && flush && motion && button)
            display = openDisplay(nullptr);
    }
    ~XTest()
    {
        if (display)
            closeDisplay(display);
        if (xtst)
            dlclose(xtst);
        if (x11)
            dlclose(x11);
    }
    bool isValid() const { return display != nullptr; }
    void click(QPoint global, unsigned int which)
    {
        motion(display, -1, global.x(), global.y(), 0);
        button(display, which, 1, 0);
        button(display, which, 0, 0);
        flush(display);
    }

    void* x11 = nullptr;
    void* xtst = nullptr;
    void* display = nullptr;
    OpenDisplay openDisplay = nullptr;
    CloseDisplay closeDisplay = nullptr;
    Flush flush = nullptr;
    FakeMotion motion = nullptr;
    FakeButton button = nullptr;
};

} // namespace

// The same through the X server: a real right click on the window gives one
// context menu, after the release.
TEST(GlWindowRoutingTest, ARealRightClickOnXcbGivesOneContextMenu)
{
    if (QGuiApplication::platformName() != "xcb")
        GTEST_SKIP() << "not on xcb";
    XTest xtest;
    if (!xtest.isValid())
        GTEST_SKIP() << "no X test extension";
    LUMO_SHOWN_SCENE_OR_SKIP(scene, FakeScene::SceneOptions());
    Panes panes(scene);
    xtest.click(panes.window.mapToGlobal(inA), 3);
    EXPECT_TRUE(waitFor([&] { return !panes.a->eventsOf(QEvent::MouseButtonRelease).empty(); }, 5000));
    waitFor([] { return false; }, 200);   // anything that would come later
    std::vector<QEvent::Type> clicks;
    for (const ReceivedEvent& event : panes.a->events)
        if (event.type != QEvent::MouseMove && event.type != QEvent::Leave)
            clicks.push_back(event.type);
    EXPECT_EQ(clicks, (std::vector<QEvent::Type>{QEvent::MouseButtonPress, QEvent::MouseButtonRelease,
                                                 QEvent::ContextMenu}));
}
