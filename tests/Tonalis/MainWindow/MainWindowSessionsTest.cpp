/*
 * Follows file sessions through the main window: creating, activating and closing documents, the
 * save question on exit, the refresh of actions, and the layout and progress display of edits. The
 * window and the engine share the sessions, so most checks compare the two sides, such as the
 * caption with the active session or the menu with the number of sessions. Views, recorders and
 * listeners are replaced by small fakes that count or record calls. Fakes on a test's stack are
 * detached from the engine before the test ends, because the engine belongs to the fixture and
 * lives longer.
 */
#include "MainWindowTestSupport.h"
#include "DocumentView/VantorView.h"
#include "DocumentView/VtViewBase.h"
#include "Engine/AppEngineImplementation.h"
#include "Engine/AppEngineState.h"
#include "Devices/Recorders.h"
#include "Options/WindowLayout.h"
#include "Settings/CommandNameTable.h"
#include "Sessions/PaneStackLayout.h"
#include "Tabs/MdiParentWidget.h"
#include "ToolDialogs/FileProgressDialog.h"
#include "Ui/MainView.h"
#include "Audio/WaveViewLoadListener.h"
#include "Util/FrameRange.h"
#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QPointer>
#include <QMessageBox>
#include <QTabBar>
#include <QTest>
#include <QTimer>

namespace {

using MainWindowTestSupport::MainWindowFixture;
using MainWindowTestSupport::TestMainWindow;
using MainWindowTestSupport::product;

// Adds nothing to the shared fixture and serves to group these tests under a name of their own.
class MainWindowSessionsTest : public MainWindowFixture
{
};

// A session's document view as the window sees it: it answers the save
// question as told and records the update operations it is asked for.
class SessionsFakeDocumentView : public MainView, public VtViewBase
{
public:
    int32_t getScalePartsExtent(bool) const override { return 0; }
    bool saveModifiedOrAbortClosing() override
    {
        ++saveQuestions;
        // True stands for a user who cancels the question, which has to stop the closing.
        return abortClosing;
    }
    // Keeps the pointer, so a test can check that it was asked about the window's own action and
    // how often.
    void OnUpdateEditUndo(QAction& action) override { undoUpdates.push_back(&action); }
    void OnUpdateEditRedo(QAction& action) override { redoUpdates.push_back(&action); }

    bool abortClosing = false;
    int saveQuestions = 0;
    std::vector<QAction*> undoUpdates;
    std::vector<QAction*> redoUpdates;
};

// The command values of a menu's entries, -1 for a separator and -2 for an
// action of no command (by the shared actions' object names).
std::vector<int> entriesOf(const QMenu& menu)
{
    std::vector<int> entries;
    for (QAction* action : menu.actions()) {
        // Tested first because a separator usually has no object name either and would otherwise
        // be taken for an action without a command.
        if (action->isSeparator())
            entries.push_back(-1);
        else if (action->objectName().isEmpty())
            entries.push_back(-2);
        else
            entries.push_back(CommandNameTable::getId(action->objectName()));
    }
    return entries;
}

TEST_F(MainWindowSessionsTest, NewDocumentGetsANewFileNameTheCurrentPaneAndTheCaption)
{
    TestMainWindow window;
    window.initMainWindow();
    // Without a document the caption is the product name alone; with one it is the title, " - "
    // and the product name.
    EXPECT_EQ(window.windowTitle(), product);

    VantorView* view = window.createDocumentView(true, QString(), nullptr);
    ASSERT_NE(view, nullptr);
    FileSession* session = view->getSession();
    ASSERT_NE(session, nullptr);
    EXPECT_TRUE(view->getTitle().startsWith(QStringLiteral("lumo"))) << view->getTitle().toStdString();
    EXPECT_EQ(session->getFileName(), view->getTitle());
    EXPECT_EQ(engine->getActiveFileSession(), session);
    const PaneStackLayout& panes = engine->getPaneLayout();
    // The pane layout refers to sessions by id, so the new document has to be the current one of
    // the current stack.
    EXPECT_EQ(panes.getStack(panes.getCurrentStack()).currentId(), session->getId());
    EXPECT_EQ(window.windowTitle(), view->getTitle() + QStringLiteral(" - ") + product);
    EXPECT_EQ(window.getActiveVantorView(), view);
    for (ActionID::Action id : {ActionID::ID_FILE_SAVE, ActionID::ID_FILE_SAVE_AS, ActionID::ID_FILE_SAVEALL,
                                ActionID::ID_FILE_CLOSE})
        EXPECT_TRUE(window.getActionFromID(id)->isVisible()) << id;

    // A second new document gets the next name.
    VantorView* second = window.createDocumentView(true, QString(), nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second->getTitle(), view->getTitle());
    EXPECT_EQ(engine->getFileSessionCount(), 2);
    // The window list: one entry per session, the active one first, the
    // rest hidden.
    std::vector<QString> listed;
    // The menu holds other commands too, and unused entries of the list stay in it hidden, so both
    // the name and the visibility are checked.
    for (QAction* action : window.getMenuBarMenu(TestMainWindow::windowMenu)->actions()) {
        if (action->objectName().startsWith(QStringLiteral("WindowListEntry")) && action->isVisible())
            listed.push_back(action->text());
    }
    // The active document leads, so the newer one is number 1. The ampersand makes the digit the
    // entry's shortcut key.
    EXPECT_EQ(listed, (std::vector<QString>{QStringLiteral("&1 ") + second->getTitle(),
                                            QStringLiteral("&2 ") + view->getTitle()}));

    // Closing the active one leaves the other's caption.
    EXPECT_TRUE(window.closeDocumentView(second));
    QCoreApplication::processEvents();
    EXPECT_EQ(engine->getFileSessionCount(), 1);
    // The remaining session is made active explicitly, so the caption check does not depend on
    // which one the closing selects.
    engine->setActiveFileSession(session);
    window.updateWindowState();
    EXPECT_EQ(window.windowTitle(), view->getTitle() + QStringLiteral(" - ") + product);
    // Closing no view at all is refused with false and leaves the open document as it is.
    EXPECT_FALSE(window.closeDocumentView(nullptr));
    EXPECT_TRUE(window.closeDocumentView(view));
    QCoreApplication::processEvents();
    EXPECT_EQ(engine->getFileSessionCount(), 0);
    EXPECT_EQ(window.windowTitle(), product);
    // With the last document gone, the save command disappears again along with the title in the
    // caption.
    EXPECT_FALSE(window.getActionFromID(ActionID::ID_FILE_SAVE)->isVisible());
}

TEST_F(MainWindowSessionsTest, ATabClickedMakesTheCaptionAndTheWindowListFollow)
{
    TestMainWindow window;
    window.initMainWindow();
    window.resize(900, 600);
    window.show();
    // The click below needs a window that is really on screen, with its tabs laid out.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    VantorView* first = window.createDocumentView(true, QString(), nullptr);
    VantorView* second = window.createDocumentView(true, QString(), nullptr);
    ASSERT_TRUE(first && second);
    QCoreApplication::processEvents();
    // The document created last is the active one, so the click on the first tab is a real change.
    ASSERT_EQ(window.windowTitle(), second->getTitle() + QStringLiteral(" - ") + product);
    QTabBar* bar = window.getMdiParent()->getTabBar(0);
    ASSERT_NE(bar, nullptr);
    ASSERT_EQ(bar->count(), 2);
    ASSERT_EQ(bar->tabText(0), first->getTitle());

    // Aims at the middle of the first tab, whose text was just checked to be the first document's
    // title.
    QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->tabRect(0).center());
    QCoreApplication::processEvents();
    EXPECT_EQ(engine->getActiveFileSession(), first->getSession());
    EXPECT_EQ(window.windowTitle(), first->getTitle() + QStringLiteral(" - ") + product);
    QAction* entry = nullptr;
    for (QAction* action : window.getMenuBarMenu(TestMainWindow::windowMenu)->actions()) {
        // The entry numbered 0 is the top of the window list and carries the digit 1 in its text.
        if (action->objectName() == QStringLiteral("WindowListEntry0"))
            entry = action;
    }
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->text(), QStringLiteral("&1 ") + first->getTitle()) << "the active document first";
}

TEST_F(MainWindowSessionsTest, NewFileOutOfMemoryReportsAndLeavesNoSessionOrView)
{
    TestMainWindow window;
    window.initMainWindow();
    // Makes the creation of the new file fail, so the window has to report it and clean up what it
    // had begun.
    window.failNewFile = true;
    QString boxTitle;
    QString boxText;
    // The critical box is modal: answer it from the event loop it runs.
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            boxTitle = box->windowTitle();
            boxText = box->text();
            // Ends the box's event loop, which lets the blocked createDocumentView return.
            box->accept();
        }
    });
    answer.start(20);

    // The timer is already running here, because this call does not come back until the box is
    // answered.
    EXPECT_EQ(window.createDocumentView(true, QString(), nullptr), nullptr);
    answer.stop();
    EXPECT_EQ(boxTitle, QStringLiteral("Not enough Memory"));
    EXPECT_EQ(boxText, QStringLiteral("Not enough memory"));
    EXPECT_EQ(engine->getFileSessionCount(), 0);
    EXPECT_FALSE(engine->hasActiveFileSession());
    const PaneStackLayout& panes = engine->getPaneLayout();
    // A session id left in one of the stacks would point to a document that no longer exists.
    for (int32_t stack = 0; stack < PaneStackLayout::stackCount; ++stack)
        EXPECT_TRUE(panes.getStack(stack).ids.empty()) << stack;
    EXPECT_EQ(window.windowTitle(), product);
    EXPECT_EQ(window.getActiveViewBase(), nullptr);
}

TEST_F(MainWindowSessionsTest, FileTabMenuHasTheTilingEntriesOnlyWithTwoSessions)
{
    TestMainWindow window;
    window.initMainWindow();
    AppEngineImplementation& implementation = *engine->getImplementation();
    // The same markers that entriesOf returns for a separator and for an action without a command.
    const int S = -1;
    const int explorer = -2;
    const std::vector<int> common = {ActionID::ID_FILE_SAVE, ActionID::ID_FILE_CLOSE,
                                     ActionID::ID_WINDOW_CLOSEALLBUTACTIVE, explorer, S};

    // The session is created directly in the engine; the menu depends on the number of sessions
    // and needs no document view.
    implementation.createFileSession(false, nullptr);
    // The menu has a Qt parent as well, but deleting a child first takes it off its parent, so
    // this ownership does not lead to a second deletion. It is declared after the window and so
    // goes before it.
    std::unique_ptr<QMenu> one(window.createFileContextMenu());
    ASSERT_NE(one, nullptr);
    std::vector<int> expected = common;
    expected.push_back(ActionID::ID_WINDOW_TILING_OFF);
    EXPECT_EQ(entriesOf(*one), expected);
    EXPECT_EQ(one->parent(), window.getMdiParent());
    // Position 3 is the entry without a command in the common part, so its text is what identifies
    // it.
    EXPECT_EQ(one->actions().at(3)->text(), QStringLiteral("Show in Explorer"));

    implementation.createFileSession(false, nullptr);
    std::unique_ptr<QMenu> two(window.createFileContextMenu());
    expected = common;
    // The two tiling commands come between the separator and the command that turns tiling off.
    expected.insert(expected.end(), {ActionID::ID_WINDOW_TILEHORIZONTALLY, ActionID::ID_WINDOW_TILEVERTICALLY,
                                      ActionID::ID_WINDOW_TILING_OFF});
    EXPECT_EQ(entriesOf(*two), expected);
}

// Takes the input "from the device" without one; counts its starts.
class FakeRecorder : public RecorderBase
{
public:
    bool start() override
    {
        ++starts;
        // Reports success, so the engine goes on as if a device had started.
        return true;
    }
    void stop(bool) override { ++stops; }
    // The client is dropped, so no audio is ever delivered and the test sees just the starts and
    // stops.
    void setClient(RecorderClient*) override {}
    int starts = 0;
    int stops = 0;
};

// A listener that ignores its values; it is there so that level monitoring has somebody to report
// to.
struct LevelProbe : InputLevelListener
{
    void onInputLevel(float, float) override {}
};

// Closes the window twice, first with the save question cancelled and then with it confirmed.
// Cancelling has to undo the preparation for closing: the input, the timer and the level
// monitoring run again, and neither the shutdown mark nor a busy count stays behind.
TEST_F(MainWindowSessionsTest, CancelledCloseKeepsTheWindowAndRestartsTheEngine)
{
    AppEngineImplementation& implementation = *engine->getImplementation();
    auto ownRecorder = std::make_unique<FakeRecorder>();
    // Ownership moves to the engine on the next line, so this plain pointer is kept for reading
    // the counters.
    FakeRecorder* recorder = ownRecorder.get();
    implementation.setRecorder(std::move(ownRecorder));
    ASSERT_TRUE(implementation.switchToState(AppEngineState::WaitingType));
    // Monitoring is set up step by step, with an input device, the option and a listener in place
    // before it is enabled.
    implementation.getDeviceOptionsManager().inputDevices = {AudioDeviceEntry{QStringLiteral("Input"), 0, 0}};
    implementation.getOptions().enableLevelMeter = true;
    LevelProbe levels;
    implementation.addLevelMeterListener(&levels);
    engine->enableInputMonitoring();
    // Without running monitoring, the restart checked further down would prove nothing.
    ASSERT_TRUE(implementation.isLevelMonitoring());
    FileSession* session = EngineTestSupport::openActiveSession(implementation, dir, 4410);
    ASSERT_NE(session, nullptr);
    SessionsFakeDocumentView view;
    view.abortClosing = true;
    // The session keeps a pointer to a view on this stack, which is why it is set back to null at
    // the end.
    session->setMainView(&view);

    TestMainWindow window;
    window.initMainWindow();
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    // Read after the window is shown, so starts caused by building it do not count; the cancelled
    // close must then add exactly one.
    const int startsBefore = recorder->starts;
    EXPECT_FALSE(window.close()) << "the user cancelled the save question";
    EXPECT_GE(recorder->stops, 1) << "the preparation stopped the input";
    EXPECT_EQ(recorder->starts, startsBefore + 1);
    EXPECT_TRUE(implementation.isLevelMonitoring());
    EXPECT_EQ(view.saveQuestions, 1);
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(engine->getFileSessionCount(), 1);
    // What the preparation stopped runs again.
    EXPECT_TRUE(implementation.getTimer().isActive());
    EXPECT_FALSE(implementation.isShuttingDown());
    // A busy count above 0 would mean that the cancelled close had begun something it did not end.
    EXPECT_EQ(implementation.getBusyCounter(), 0);

    // Confirmed: the window closes, the engine stays for the program's own
    // orderly tear-down after the event loop.
    view.abortClosing = false;
    EXPECT_TRUE(window.close());
    // The second close asks again and does not rely on the earlier answer.
    EXPECT_EQ(view.saveQuestions, 2);
    EXPECT_TRUE(engine->hasImplementation());
    // The view and the listener are about to go out of scope while the engine lives on, so both
    // are removed from it.
    session->setMainView(nullptr);
    implementation.removeLevelMeterListener(&levels);
}

TEST_F(MainWindowSessionsTest, RefreshAsksTheViewAndFollowsTheSelection)
{
    AppEngineImplementation& implementation = *engine->getImplementation();
    FileSession* session = EngineTestSupport::openActiveSession(implementation, dir, 44100);
    ASSERT_NE(session, nullptr);
    SessionsFakeDocumentView view;
    session->setMainView(&view);
    TestMainWindow window;
    window.initMainWindow();

    // Building the toolbars may refresh already: count from here.
    view.undoUpdates.clear();
    view.redoUpdates.clear();
    window.onUpdateActions();
    // One refresh asks the view once for undo and once for redo, each time with the window's own
    // action.
    ASSERT_EQ(view.undoUpdates.size(), 1u);
    EXPECT_EQ(view.undoUpdates[0], window.getActionFromID(ActionID::ID_EDIT_UNDO));
    ASSERT_EQ(view.redoUpdates.size(), 1u);
    EXPECT_EQ(view.redoUpdates[0], window.getActionFromID(ActionID::ID_EDIT_REDO));
    EXPECT_TRUE(window.isSelectionEmpty());

    // The engine tells only changes; a repeated value refreshes nothing.
    engine->setSelection(FrameRange(100, 20000), 0, 0, false);
    // Taken after the selection is set in the engine, so the difference shows what the
    // notification alone causes.
    const int before = window.refreshes;
    window.onSelectionEmptyChanged(false);
    EXPECT_EQ(window.refreshes, before + 1);
    EXPECT_FALSE(window.isSelectionEmpty());
    // The window already holds this state, so the count stays at one above the start.
    window.onSelectionEmptyChanged(false);
    EXPECT_EQ(window.refreshes, before + 1);

    engine->clearSelection(false);
    window.onSelectionEmptyChanged(true);
    EXPECT_TRUE(window.isSelectionEmpty());

    // Without a view nothing is asked.
    const size_t asked = view.undoUpdates.size();
    // With the view detached, a refresh has nobody to ask and must cope with that; the number of
    // recorded calls stays as it was.
    session->setMainView(nullptr);
    window.onUpdateActions();
    EXPECT_EQ(view.undoUpdates.size(), asked);
}

TEST_F(MainWindowSessionsTest, ShownWindowWithADocument)
{
    // Adds the status bar to the visible parts without clearing the others, and does so before the
    // window is built.
    engine->getOptions().windowLayout.windowVisibility |= WindowVisibility::StatusBar;
    TestMainWindow window;
    window.initMainWindow();
    VantorView* view = window.createDocumentView(true, QString(), nullptr);
    ASSERT_NE(view, nullptr);
    window.resize(1024, 720);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_TRUE(isMainWindowShownSignalled());
    // Puts text in the bar so that it can be seen in the screenshot.
    window.getMainStatusBar().getStatusBar()->showMessage(QStringLiteral("Status line"));
    saveScreenshot(window, QStringLiteral("MainWindowShown"));
    EXPECT_TRUE(window.windowTitle().endsWith(QStringLiteral(" - ") + product));
    EXPECT_TRUE(window.closeDocumentView(view));
    QCoreApplication::processEvents();
}

} // namespace

namespace {

// The layout skips an area equal to its last one, and setGeometry tells by its result whether it
// laid anything out. This is used to show that updateLayout forces a new pass even though the area
// stays the same.
TEST_F(MainWindowSessionsTest, LayoutUpdateLaysThePanesOutAgainWithTheOptionsScaleSharing)
{
    TestMainWindow window;
    window.initMainWindow();
    PaneStackLayout& panes = engine->getPaneLayout();
    const QRect area(0, 0, 640, 480);
    panes.setGeometry(area);
    ASSERT_FALSE(panes.setGeometry(area)) << "an unchanged area is not laid out again";

    Options::WindowLayout& layout = engine->getOptions().windowLayout;
    for (bool vertical : {false, true}) {
        SCOPED_TRACE(vertical);
        // Both views get the same direction. With a vertical frequency axis, panes side by side
        // share the scale; with a horizontal one, stacked panes do.
        layout.spectrogramFrequencyVertical = vertical;
        layout.spectrumFrequencyVertical = vertical;
        window.updateLayout("test", "MainWindowSessionsTest", __LINE__);
        EXPECT_EQ(panes.sharesScaleSideBySide(), vertical);
        EXPECT_EQ(panes.sharesScaleStacked(), !vertical);
        // The area is the same 640 by 480 as before, so true means that the update made the old
        // layout invalid.
        EXPECT_TRUE(panes.setGeometry(area));
    }
}

TEST_F(MainWindowSessionsTest, EditProgressOnlyForAnActiveSessionWithItsLabel)
{
    TestMainWindow window;
    window.initMainWindow();
    EXPECT_EQ(window.createProgress(QString()), nullptr) << "no active session";

    FileSession* session = EngineTestSupport::openActiveSession(*engine->getImplementation(), dir, 4410);
    ASSERT_NE(session, nullptr);
    // An empty title falls back to "Edit file", while "Generating" is shown as given.
    for (const auto& [title, label] : {std::pair<QString, QString>{QString(), QStringLiteral("Edit file")},
                                       {QStringLiteral("Generating"), QStringLiteral("Generating")}}) {
        std::unique_ptr<WaveViewLoadListener> progress = window.createProgress(title);
        ASSERT_NE(progress, nullptr);
        const auto dialogs = window.findChildren<FileProgressDialog*>();
        // Exactly one also shows that the dialog of the previous round is gone.
        ASSERT_EQ(dialogs.size(), 1);
        QPointer<FileProgressDialog> dialog = dialogs.front();
        EXPECT_EQ(dialog->windowTitle(), label);
        EXPECT_EQ(dialog->parentWidget(), &window);
        // Creating the reporter does not put its dialog on screen yet.
        EXPECT_FALSE(dialog->isVisible());
        // True lets the edit go on.
        EXPECT_TRUE(progress->reportProgress(50.0));
        // The edit's end closes the dialog and it goes; so it does when the
        // engine drops the reporter without an end.
        if (title.isEmpty())
            progress->completed(true);
        progress.reset();
        // The dialog is released by a deferred delete, and no event loop is running here to carry
        // it out, so those events are delivered explicitly.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(dialog.isNull());
    }
}

TEST_F(MainWindowSessionsTest, LanguageChangeRetranslatesTheWindowsOwnTexts)
{
    TestMainWindow window;
    window.initMainWindow();
    QAction* about = window.getActionFromID(ActionID::ID_APP_ABOUT);
    EXPECT_EQ(about->text(), QStringLiteral("&About Larkspire Video"));
    // Replaces the text by something no translation yields, so the old text can only return if the
    // window sets it again.
    about->setText(QStringLiteral("stale"));
    QEvent change(QEvent::LanguageChange);
    // sendEvent delivers at once, so the text can be checked without running the event loop.
    QCoreApplication::sendEvent(&window, &change);
    EXPECT_EQ(about->text(), QStringLiteral("&About Larkspire Video"));
}

} // namespace
