/*
 * Builds a main window over a test engine and checks how it joins the rest of the program: its
 * registrations, its docks, its answers to events and what option changes make it do. The fixture
 * makes a new engine for each test that uses it, and the windows are locals of the test bodies, so
 * they go before that engine does. Input is delivered with sendEvent, which returns after the
 * handlers have run, while work the window queues needs a turn of the event loop. Counters and
 * recorded paths in TestMainWindow and in small listener and application classes make the calls
 * visible.
 */
#include "MainWindowTestSupport.h"
#include "Devices/DeviceChangeMonitor.h"
#include "DocumentView/DocumentHost.h"
#include "Shell/ActionsHost.h"
#include "Options/AuxWindowLayout.h"
#include "Options/WindowLayout.h"
#include "Ui/MainApp.h"
#include "Platform/DpiScale.h"
#include "Util/Rounding.h"
#include "Window/MultiOpenGLMdiParentWindow.h"
#include "Sessions/PaneStackLayout.h"
#include "Ui/StatusbarHost.h"
#include <QAction>
#include <QDockWidget>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QEventLoop>
#include <QMouseEvent>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <algorithm>

namespace {

using MainWindowTestSupport::MainWindowFixture;
using MainWindowTestSupport::TestMainWindow;

// Empty, because TEST_F takes the suite's name from the fixture class; set-up and tear-down are
// inherited unchanged.
class MainWindowTest : public MainWindowFixture
{
};

// Hears the window's events as the views' pop-ups do.
class WindowEventProbe : public FileSessionManager::MainWindowListener
{
public:
    void onMainWindowMoved() override {}
    void onMainWindowEvent() override { ++events; }
    void onPopupMenuAboutToShow() override {}
    int events = 0;
};

TEST_F(MainWindowTest, RegistersEverywhereForItsLifetimeOnly)
{
    // Taken outside the inner scope, because notifications are sent through it once more after the
    // window has gone.
    Options::QuillonOptions& options = engine->getOptions();
    {
        TestMainWindow window;
        window.initMainWindow();
        EXPECT_EQ(FileSessionManager::MainAppWindow::getRegistered(), &window);
        // The casts name the base class that is registered. With several bases, the address of a
        // base subobject can differ from that of the window itself, so the pointers must be
        // compared as the same type.
        EXPECT_EQ(DocumentHost::get(), static_cast<DocumentHost*>(&window));
        EXPECT_EQ(StatusbarHost::instance(), static_cast<StatusbarHost*>(&window.getMainStatusBar()));
        EXPECT_EQ(SystemMonitor::getCurrentClient(), static_cast<SystemMonitor::Client*>(&window));
        // TestMainWindow marks the post-start-up work as done without running it, so nothing has
        // made the area by now.
        EXPECT_EQ(window.getGlArea(), nullptr) << "made only by the post-start-up work";
        EXPECT_EQ(window.centralWidget(), window.getMdiParent());
        EXPECT_EQ(window.getPaneHost(), &window.getMdiParent()->getPlaceholder());
        const auto& volume = window.getVolumeListeners();
        // Counts the entries instead of looking for one, so a double registration fails here as
        // well as an absent one.
        EXPECT_EQ(std::count(volume.begin(), volume.end(), static_cast<VolumeControlListener*>(&window)), 1);

        // Registered once: one change, one refresh.
        const int before = window.refreshes;
        // The count was read after initMainWindow, so refreshes during the set-up do not matter. A
        // window registered twice would end at before + 2.
        options.notifyOptionsChanged();
        EXPECT_EQ(window.refreshes, before + 1);

        // The option pages reach the window's actions through the host.
        ASSERT_EQ(ActionsHost::get(), static_cast<ActionsHost*>(&window));
        // Goes through the static host pointer and not through the window, so the count rises only
        // if the call really arrives at this window's onUpdateActions.
        ActionsHost::get()->refreshActions();
        EXPECT_EQ(window.refreshes, before + 2);
    }
    // The closing brace above has destroyed the window, so from here on its destructor's work is
    // checked.
    EXPECT_EQ(FileSessionManager::MainAppWindow::getRegistered(), nullptr);
    EXPECT_EQ(DocumentHost::get(), nullptr);
    EXPECT_EQ(ActionsHost::get(), nullptr);
    EXPECT_EQ(StatusbarHost::instance(), nullptr);
    EXPECT_EQ(SystemMonitor::getCurrentClient(), nullptr);
    // A window that went is no longer told (a stale entry would be a use
    // after free under the sanitizer).
    options.notifyOptionsChanged();
    // These calls have no expectation of their own; coming through them without a crash or a
    // sanitizer report is the result.
    options.notifyOutputZoomChanged();
    options.notifyFrequencyRangeChanged();
    // The engine is the program's: the window never tears it down.
    EXPECT_TRUE(engine->hasImplementation());
}

// A plain TEST, so the fixture's engine does not exist. The handle is declared outside the
// window's scope and outlives it, which keeps the state without an engine in force while the
// window is destroyed.
TEST(MainWindowWithoutEngineTest, BuildsAndLeavesNothingRegistered)
{
    AppEngine handle; // current, without an engine
    {
        TestMainWindow window;
        window.initMainWindow();
        EXPECT_NE(window.getPaneHost(), nullptr);
        // With an engine the MDI parent is the central widget and the pane host is the placeholder
        // inside it; without one the pane host takes the central place itself.
        EXPECT_EQ(window.centralWidget(), window.getPaneHost());
        EXPECT_EQ(window.getMdiParent(), nullptr);
        EXPECT_EQ(window.getActiveViewBase(), nullptr);
        EXPECT_EQ(window.createDocumentView(true, QString(), nullptr), nullptr);
        // QWidget::close returns false when the close event is refused, so this shows that closing
        // works without an engine too.
        EXPECT_TRUE(window.close());
    }
    EXPECT_EQ(FileSessionManager::MainAppWindow::getRegistered(), nullptr);
    EXPECT_EQ(DocumentHost::get(), nullptr);
}

TEST_F(MainWindowTest, ThreeTabifiedDocksAtTheRightNamedBeforeAnyRestore)
{
    TestMainWindow window;
    window.initMainWindow();
    struct Expected
    {
        QDockWidget* dock;
        const char* objectName;
        ActionID::Action action;
    };
    const Expected docks[] = {{window.getAnalysisDock(), "AnalysisViewFrame", ActionID::ID_VIEW_ANALYSIS},
                              {window.getVowelChartDock(), "VowelChartDock", ActionID::ID_VIEW_VOWELCHART},
                              {window.getMarkerDock(), "FileMarkerList", ActionID::ID_VIEW_MARKERLIST}};
    for (const Expected& expected : docks) {
        SCOPED_TRACE(expected.objectName);
        ASSERT_NE(expected.dock, nullptr);
        // saveState and restoreState recognise docks by their object names, so a changed name
        // would lose the dock's place in layouts users have already saved.
        EXPECT_EQ(expected.dock->objectName(), QString::fromLatin1(expected.objectName));
        EXPECT_EQ(window.dockWidgetArea(expected.dock), Qt::RightDockWidgetArea);
        EXPECT_TRUE(window.getActionFromID(expected.action)->isCheckable());
    }
    // Catches a fourth dock, which the loop over the expected three would not notice.
    EXPECT_EQ(window.findChildren<QDockWidget*>().size(), 3);
    EXPECT_EQ(window.getMarkerDock()->windowTitle(), QStringLiteral("Files / Markers"));
    // Qt lists the docks that share the tab group but leaves out the one asked about, so only the
    // other two are looked for.
    const QList<QDockWidget*> tabbed = window.tabifiedDockWidgets(window.getAnalysisDock());
    EXPECT_TRUE(tabbed.contains(window.getVowelChartDock()));
    EXPECT_TRUE(tabbed.contains(window.getMarkerDock()));
    EXPECT_TRUE(window.restoreState(window.saveState()));
}

TEST_F(MainWindowTest, StatusTipsShowTheirFirstLineOnlyWhileTheBarIsOn)
{
    // A reference to the engine's live option, so the window sees each change made in the loop
    // below.
    int32_t& visibility = engine->getOptions().windowLayout.windowVisibility;
    visibility |= WindowVisibility::StatusBar;
    TestMainWindow window;
    window.initMainWindow();
    QStatusBar* bar = window.getMainStatusBar().getStatusBar();
    ASSERT_NE(bar, nullptr);

    struct Case
    {
        bool barOn;
        QString tip;
        QString shown;
    };
    const Case cases[] = {
        {true, QStringLiteral("Copy the selection and put it on the Clipboard\nCopy"),
         QStringLiteral("Copy the selection and put it on the Clipboard")},
        {true, QStringLiteral("One line"), QStringLiteral("One line")},
        {true, QString(), QString()},
        {false, QStringLiteral("Hidden\nHidden"), QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tip.toStdString());
        // Starts each case with an empty bar, so that a text found afterwards was put there by
        // this case's tip and not left by the one before.
        bar->clearMessage();
        if (c.barOn)
            visibility |= WindowVisibility::StatusBar;
        else
            visibility &= ~WindowVisibility::StatusBar;
        QStatusTipEvent tip(c.tip);
        EXPECT_TRUE(QCoreApplication::sendEvent(&window, &tip)) << "handled in every case";
        // The first tip is cut at its line break, so the trailing "Copy" is not shown. In the last
        // case the bar object still exists but its bit is off, so the message stays empty although
        // the event was handled.
        EXPECT_EQ(bar->currentMessage(), c.shown);
    }
}

TEST_F(MainWindowTest, DropAcceptsAndQueuesOneOpenPerUrlInOrder)
{
    TestMainWindow window;
    window.initMainWindow();

    // Declared before the events, because drag and drop events only keep a pointer to their data
    // and do not own it.
    QMimeData urls;
    urls.setUrls({QUrl::fromLocalFile(QStringLiteral("/tmp/first take.wav")),
                  QUrl(QStringLiteral("https://example.invalid/song.wav")),
                  QUrl::fromLocalFile(QStringLiteral("/tmp/second.wav"))});
    QMimeData text;
    text.setText(QStringLiteral("not a file"));

    QDragEnterEvent enterText(QPoint(5, 5), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
    // Cleared by hand, so that an accepted state read after sending can only come from the
    // handling and not from the event's initial value.
    enterText.setAccepted(false);
    QCoreApplication::sendEvent(&window, &enterText);
    EXPECT_FALSE(enterText.isAccepted()) << "only URLs are taken";
    QDragEnterEvent enterUrls(QPoint(5, 5), Qt::CopyAction, &urls, Qt::LeftButton, Qt::NoModifier);
    enterUrls.setAccepted(false);
    QCoreApplication::sendEvent(&window, &enterUrls);
    EXPECT_TRUE(enterUrls.isAccepted());

    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &urls, Qt::LeftButton, Qt::NoModifier);
    drop.setAccepted(false);
    QCoreApplication::sendEvent(&window, &drop);
    EXPECT_TRUE(drop.isAccepted());
    EXPECT_TRUE(window.opened.empty()) << "the drag source must not wait for the opens";
    // Lets the queued opens run. The web address is expected as an empty path that keeps its
    // place, so three URLs give three entries in the order of the drop.
    QCoreApplication::processEvents();
    EXPECT_EQ(window.opened, (std::vector<QString>{QStringLiteral("/tmp/first take.wav"), QString(),
                                                   QStringLiteral("/tmp/second.wav")}));
}

TEST_F(MainWindowTest, ApplicationDeactivationReachesTheWindowListeners)
{
    TestMainWindow window;
    window.initMainWindow();
    WindowEventProbe probe;
    window.addWindowListener(&probe);
    QEvent deactivate(QEvent::ApplicationDeactivate);
    // Sent to the application object and not to the window, so the window has to be watching the
    // application for the probe to hear of it.
    QCoreApplication::sendEvent(qApp, &deactivate);
    EXPECT_EQ(probe.events, 1);
    // The probe is declared after the window and so destroyed before it; it must leave the list
    // while it still exists.
    window.removeWindowListener(&probe);
}

TEST_F(MainWindowTest, PressInTheOtherTiledPaneActivatesItsSession)
{
    TestMainWindow window;
    window.initMainWindow();
    AppEngineImplementation& implementation = *engine->getImplementation();
    FileSession* first = implementation.createFileSession(false, nullptr);
    FileSession* second = implementation.createFileSession(false, nullptr);
    PaneStackLayout& panes = engine->getPaneLayout();
    panes.addWindow(first->getId());
    panes.addWindow(second->getId());
    // The rest needs two stacks with a session in each, so the test stops here if tiling is
    // refused.
    ASSERT_TRUE(panes.setTilingMode(PaneStackLayout::Stacked));
    // Gives the panes real rectangles without showing anything; the presses below aim at their
    // centres, which have to be different points.
    panes.setGeometry(QRect(0, 0, 400, 400));
    const int32_t currentStack = panes.getCurrentStack();
    // The two stacks have the indices 0 and 1, so this gives the one that is not current: 1 gives
    // 0, and 0 gives 1.
    const int32_t otherStack = 1 - currentStack;
    const int32_t currentId = panes.getStack(currentStack).currentId();
    const int32_t otherId = panes.getStack(otherStack).currentId();
    ASSERT_NE(currentId, otherId);
    // Makes the active session agree with the current pane, so the first press starts from a state
    // in which it has nothing to change.
    engine->activateFileSession(currentId);

    // Presses reach the window through its application-wide filter.
    MultiOpenGLMdiParentWindow glArea(&panes);
    window.setGlWindow(&glArea);
    EXPECT_EQ(window.getGlArea(), &glArea);
    const auto press = [&](const QPoint& point) {
        QMouseEvent event(QEvent::MouseButtonPress, point, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&glArea, &event);
    };
    press(panes.getStack(currentStack).rect.center());
    EXPECT_EQ(engine->getActiveFileSession()->getId(), currentId) << "a press in the current pane changes nothing";
    EXPECT_EQ(panes.getCurrentStack(), currentStack);
    press(panes.getStack(otherStack).rect.center());
    EXPECT_EQ(engine->getActiveFileSession()->getId(), otherId);
    EXPECT_EQ(panes.getCurrentStack(), otherStack);
    EXPECT_FALSE(window.activateSessionAt(panes.getStack(otherStack).rect.center())) << "now the current pane";
    // The area is declared after the window and destroyed first, so the window must let go of the
    // pointer before the test ends.
    window.setGlWindow(nullptr);
}

// A window that was never set up (a test of its menus) starts no
// post-start-up work when shown: that work would end the program for want
// of the documents' area, and every later event loop with it.
TEST_F(MainWindowTest, ShowingAWindowNeverSetUpStartsNoPostStartupWork)
{
    {
        // A plain MainWindow, because TestMainWindow marks the post-start-up work as done and
        // would hide the case tested here.
        MainWindow window;
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        QCoreApplication::processEvents();
    }
    // Quitting the application would also end this loop, with code 0. Getting 7 back shows that
    // the timer ended it and that no quit was left pending.
    QEventLoop loop;
    QTimer::singleShot(10, &loop, [&loop] { loop.exit(7); });
    EXPECT_EQ(loop.exec(), 7);
}

TEST_F(MainWindowTest, ToolbarIconSizeFollowsTheOption)
{
    TestMainWindow window;
    // Read from DpiScale, so the expected sizes hold on a display of any scale. With a base of 21,
    // option 1 gives 15.75 and option 0 gives 10.5, a tie, so the rounding has to be the same as
    // the window's. Option 9 lies outside the known values and gets the factor 1.0, like option 2.
    const double base = DpiScale::instance()->scaleY(21.0);
    const struct
    {
        int32_t option;
        double factor;
    } cases[] = {{0, 0.5}, {1, 0.75}, {2, 1.0}, {3, 1.5}, {4, 2.0}, {9, 1.0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.option);
        engine->getOptions().toolbarIconSize = c.option;
        EXPECT_EQ(window.getToolbarIconSize(), int(roundHalfUp(base * c.factor)));
    }
}

} // namespace

namespace {

// The application's layout requests, counted.
class LayoutCountingApp : public MainApp
{
public:
    void updateLayout(const char*, const char*, int32_t) override { ++layouts; }
    bool openMarkerFile(const FileMarker&, bool&) override { return false; }
    void saveDockLayout(Options::AuxWindowLayout&) override {}
    void restoreDockLayout(const Options::AuxWindowLayout&) override {}
    int layouts = 0;
};

TEST_F(MainWindowTest, MarkerTypeTogglesLayOutAgainOnlyWhenAnyTypeShowsOrNoneDoes)
{
    TestMainWindow window;
    window.initMainWindow();
    LayoutCountingApp app;
    // Set after initMainWindow, so layout requests made during the set-up are not counted.
    engine->setMainApp(&app);
    SearchHistoryData& history = engine->getOptions().getSearchHistory();
    history.types = 1 | 4;

    struct Step
    {
        int bit;
        uint32_t types;
        int layouts;
    };
    // Hiding the last shown type and showing the first again change what
    // is laid out; the others only what is drawn.
    const Step steps[] = {{1, 4, 0}, {4, 0, 1}, {2, 2, 2}, {1, 3, 2}};
    // The layouts column is a running total. From 5, toggling 1 leaves 4 and asks for nothing;
    // toggling 4 leaves 0 and makes the first request; toggling 2 shows a type again and makes the
    // second; toggling 1 gives 3 and the total stays at 2.
    for (const Step& step : steps) {
        SCOPED_TRACE(step.bit);
        const int refreshes = window.refreshes;
        window.toggleMarkerType(step.bit);
        EXPECT_EQ(history.types, step.types);
        EXPECT_EQ(app.layouts, step.layouts);
        EXPECT_EQ(window.refreshes, refreshes + 1);
    }
    // The engine belongs to the fixture and outlives the local application object, so it must not
    // keep the pointer.
    engine->setMainApp(nullptr);
}

} // namespace
