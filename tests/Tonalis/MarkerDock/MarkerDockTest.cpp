// The marker dock on a real engine and marker database: refreshes by filter
// and search, the widening of a search that finds nothing, selections that
// activate files and move the view, the saved state, notifications from
// other threads, and the dock as the main window builds it.
#include "MainWindow/ActionID.h"
#include "MarkerDock/MarkerDock.h"
#include "MarkerDock/FileMarkerListModel.h"
#include "MarkerDock/MarkerEditorPanel.h"
#include "TestSupport.h"
#include "Tonalis/MainWindow/MainWindowTestSupport.h"
#include "Tonalis/MarkerDock/MarkerDockTestSupport.h"
#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QRadioButton>
#include <QSettings>
#include <QSplitter>
#include <QTextEdit>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <gtest/gtest.h>
#include <thread>

using namespace MarkerDockTestSupport;

namespace {

// Fixture that gives a test its own engine and marker world plus the setup the dock is built from.
// Tests make the dock as a local variable, so it is destroyed before these members. Expected rows
// come from the tree's model and expected selections from the sessions, which lets a test compare
// what is displayed with what the engine holds.
class MarkerDockTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure here keeps the test body from running, which matters because the session
        // pointers in the world may be null when it could not be built.
        ASSERT_TRUE(world.ok);
        // The loop runs over the addresses of the setup's pointers, so that assigning through them
        // fills the setup itself and not copies.
        for (QAction** action : {&setup.addMarker, &setup.thumbUp, &setup.thumbDown, &setup.deleteMarker,
                                 &setup.previousMarker, &setup.nextMarker}) {
            *action = new QAction(&actionOwner);
        }
        // Counts the calls instead of changing the action, so a test can see that the dock asked
        // for an update.
        setup.updateDeleteAction = [this](QAction&) { ++deleteUpdates; };
        // Must come before the dock is made and shown, because the first refresh takes its filter
        // from the history.
        world.history().setShowFilesMode(MarkerView::FilterOpen);
    }

    // The dock shown, as the main window shows it.
    std::unique_ptr<MarkerView> makeShownDock()
    {
        auto dock = std::make_unique<MarkerView>(setup);
        dock->resize(460, 420);
        dock->show();
        // EXPECT and not ASSERT, since a fatal assertion cannot be used in a function that returns
        // a value.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(dock.get()));
        return dock;
    }

    // Reads the top level of the tree, where the files are; marker rows are reached through
    // indexOfMarker instead.
    std::vector<QString> fileRows(const MarkerView& dock) const
    {
        std::vector<QString> names;
        QStandardItemModel& model = *dock.tree->getModel();
        for (int i = 0; i < model.rowCount(); ++i)
            names.push_back(model.index(i, 0).data().toString());
        return names;
    }
    // A row number counts within its parent, so the other column is reached as a sibling of the
    // marker's own index and not by asking the model for a row at the top level.
    QModelIndex cell(const MarkerView& dock, int64_t id, int column) const
    {
        const QModelIndex left = dock.tree->indexOfMarker(id);
        return left.sibling(left.row(), column);
    }
    // Gathers the rows into one selection and applies it in a single call, so the dock gets one
    // selection change for the whole set. Selecting row by row would show it the intermediate
    // selections as well.
    void selectRows(MarkerView& dock, std::vector<int64_t> ids)
    {
        QItemSelection rows;
        // One range per marker from the first to the last column; the end column is inclusive,
        // hence the minus one.
        for (int64_t id : ids)
            rows.select(cell(dock, id, 0), cell(dock, id, FileMarkerListCtrl::columnCount - 1));
        dock.tree->selectionModel()->select(rows, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }

    MarkerWorld world;
    // Parent of the actions the setup points to; declared before the setup, so it is destroyed
    // after it.
    QObject actionOwner;
    MarkerViewSetup setup;
    int deleteUpdates = 0;
};

// These match the file names the world writes. The third is stored in the database but not open,
// so it tells the all-files filter from the open-files one.
const QString a = QStringLiteral("a.wav");
const QString b = QStringLiteral("b.wav");
const QString c = QStringLiteral("c <&>.wav");

} // namespace

TEST_F(MarkerDockTest, TheFilterChoosesTheFilesAndASearchThatFindsNothingWidensToAll)
{
    auto dock = makeShownDock();
    // Shown: the filter kept in the history (open files) at once.
    EXPECT_EQ(dock->getFilter(), MarkerView::FilterOpen);
    EXPECT_TRUE(dock->getFilterButton(MarkerView::FilterOpen)->isChecked());
    EXPECT_EQ(fileRows(*dock), (std::vector<QString>{a, b}));
    EXPECT_GT(deleteUpdates, 0);

    // An empty text means the filter alone is tested. The word "stored" occurs in the file that is
    // not open, so finding it from a narrower filter proves the widening.
    struct Case
    {
        const char* what;
        int filter;
        QString text;
        std::vector<QString> files;
    };
    const Case cases[] = {
        {"current file", MarkerView::FilterCurrent, QString(), {a}},
        {"all files", MarkerView::FilterAll, QString(), {a, b, c}},
        {"open files", MarkerView::FilterOpen, QString(), {a, b}},
        {"a search found in the open files stays there", MarkerView::FilterOpen, QStringLiteral("bee"), {b}},
        {"found nowhere in the current file: all files", MarkerView::FilterCurrent, QStringLiteral("stored"), {c}},
        {"found nowhere in the open files: all files", MarkerView::FilterOpen, QStringLiteral("stored"), {c}},
        {"found nowhere at all: empty", MarkerView::FilterAll, QStringLiteral("nothingLikeThis"), {}},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.what);
        // Checking a button that is already checked signals nothing. That is the situation in the
        // fourth case, which follows another open-files case, so its search starts from the plain
        // list left by the refresh at the end of the loop.
        dock->getFilterButton(row.filter)->setChecked(true);
        // Checked before the search runs, so this covers the choice of filter and not what a
        // widened search does to it.
        EXPECT_EQ(dock->getFilter(), row.filter);
        EXPECT_EQ(world.history().showFilesMode(), row.filter);
        if (!row.text.isEmpty())
            dock->onSearchText(row.text);
        EXPECT_EQ(fileRows(*dock), row.files);
        // Leave the next case a plain list.
        dock->onUpdateFileMarkers();
    }
    saveScreenshot(*dock, QStringLiteral("MarkerDock-filesAndMarkers"));
}

TEST_F(MarkerDockTest, ANewFilterRepeatsTheSearchAndANotificationShowsThePlainListAgain)
{
    auto dock = makeShownDock();
    // Filled by hand as well as passed to the search, because the last checks compare the text in
    // the box with the stored search text.
    dock->searchBox->setText(QStringLiteral("one"));
    dock->onSearchText(QStringLiteral("one"));
    EXPECT_EQ(dock->getStoredSearchText(), QStringLiteral("one"));
    EXPECT_TRUE(dock->tree->isSearching());
    EXPECT_EQ(world.history().terms.back().term, QStringLiteral("one"));

    // The same search in the new scope.
    dock->getFilterButton(MarkerView::FilterAll)->setChecked(true);
    EXPECT_TRUE(dock->tree->isSearching());
    EXPECT_EQ(dock->getStoredSearchText(), QStringLiteral("one"));
    EXPECT_EQ(fileRows(*dock), (std::vector<QString>{a}));

    // Choosing the filter it has does nothing: the tree is not refilled.
    world.dockList().markers.clear();
    dock->onChangeFilter(MarkerView::FilterAll);
    // The list was emptied just before the call and a refresh would have filled it again, so an
    // empty list shows that none took place. Later tests use the same probe.
    EXPECT_TRUE(world.dockList().markers.empty());

    // Any notification drops the search; the box keeps its text.
    world.handle->notifyFileMarkersChanged(nullptr);
    EXPECT_FALSE(dock->tree->isSearching());
    EXPECT_TRUE(dock->getStoredSearchText().isEmpty());
    EXPECT_EQ(dock->searchBox->text(), QStringLiteral("one"));
    // The rows follow the filter chosen above, so dropping the search does not bring back the
    // open-files filter the dock began with.
    EXPECT_EQ(fileRows(*dock), (std::vector<QString>{a, b, c}));
}

TEST_F(MarkerDockTest, RefreshesWaitForMarkerStepsAndForTheDockToShow)
{
    auto dock = makeShownDock();
    ASSERT_EQ(fileRows(*dock), (std::vector<QString>{a, b}));

    // While the list is marked as navigating, the dock must not rebuild it, or the step in
    // progress would lose the list it is working on.
    world.dockList().setNavigating(true);
    world.dockList().markers.clear();
    world.handle->notifyFileMarkersChanged(nullptr);
    EXPECT_TRUE(world.dockList().markers.empty());
    world.dockList().setNavigating(false);

    // Hidden: notifications pass it by; showing it refreshes at once.
    dock->hide();
    world.handle->notifyFileMarkersChanged(nullptr);
    // The list has been empty since before the first notification, so this also shows that ending
    // the navigation does not make up for the skipped refresh.
    EXPECT_TRUE(world.dockList().markers.empty());
    dock->show();
    // No events are processed after show(), so the refresh has to happen within that call.
    EXPECT_EQ(fileRows(*dock), (std::vector<QString>{a, b}));
}

TEST_F(MarkerDockTest, SelectingMarkersActivatesTheirFileAndBringsThemIntoView)
{
    auto dock = makeShownDock();
    // Another open file's marker: its session becomes active and the
    // marker current, and the dock's own notification selects its row.
    world.engine->setActiveFileSession(world.sessionA, false);
    dock->onUpdateFileMarkers();
    selectRows(*dock, {world.bee});
    EXPECT_EQ(world.handle->getActiveFileSession(), world.sessionB);
    EXPECT_EQ(world.dockList().getCurrentMarkerId(), world.bee);
    // The current index may be in any column, while indexOfMarker gives the first one, so both are
    // brought to column 0 before comparing.
    EXPECT_EQ(dock->tree->currentIndex().sibling(dock->tree->currentIndex().row(), 0),
              dock->tree->indexOfMarker(world.bee));

    // Two markers of the active file: the view selects the span of both.
    world.engine->setActiveFileSession(world.sessionA, false);
    dock->onUpdateFileMarkers();
    selectRows(*dock, {world.one, world.point});
    // "one" starts at 1.0 s and "point" lies at 2.5 s. At 8000 frames per second the span is 8000
    // to 20000, and it includes the gap between them.
    EXPECT_EQ(world.waveA().getSelection(), FrameRange(rate, rate * 5 / 2));
    EXPECT_EQ(world.dockList().getCurrentMarkerId(), world.one);

    // The whole-file marker becomes current but the view stays.
    const FrameRange before = world.waveA().getSelection();
    // Relies on the whole-file marker being the first in its session's list.
    const int64_t wholeFile = world.listA().markers.front().markerId;
    selectRows(*dock, {wholeFile});
    EXPECT_EQ(world.dockList().getCurrentMarkerId(), wholeFile);
    EXPECT_EQ(world.waveA().getSelection(), before);

    // A marker of a file that is not open only fills the editor: nothing
    // opens and the active session stays.
    dock->getFilterButton(MarkerView::FilterAll)->setChecked(true);
    int64_t stored = 0;
    // The world keeps the id of the closed file but not of its marker. That file holds two
    // markers, so leaving out the whole-file one finds "stored". The dock's list has it because
    // the filter now takes in all files.
    for (const FileMarker& marker : world.dockList().markers) {
        if (marker.fileId == world.closedFileId && !marker.isWholeFileMarker())
            stored = marker.markerId;
    }
    ASSERT_NE(stored, 0);
    selectRows(*dock, {stored});
    EXPECT_EQ(world.handle->getActiveFileSession(), world.sessionA);
    EXPECT_TRUE(world.app.openedFiles.empty());
    ASSERT_NE(dock->getEditor(), nullptr);
    // Compares the beginning, because the panel adds a hint about activating the file after the
    // text of a read-only marker.
    EXPECT_TRUE(dock->getEditor()->getTextField()->toPlainText().startsWith(QStringLiteral("stored")));
    EXPECT_EQ(dock->getEditor()->getCurrentMarkerId(), 0);  // shown, not editable
    saveScreenshot(*dock, QStringLiteral("MarkerDock-storedMarkerInTheEditor"));
}

TEST_F(MarkerDockTest, OpeningAMarkersFileGoesThroughTheApplicationAndIgnoresBadIndexes)
{
    auto dock = makeShownDock();
    int position = -1;
    // The position is an index into the dock's marker list, not a tree row; it stays at -1 if the
    // lookup sets nothing.
    dock->tree->markerAt(cell(*dock, world.one, 0), position);
    ASSERT_GE(position, 0);

    // A failed opening leaves the views as they were.
    world.app.opener = [](const FileMarker&, bool&) { return false; };
    dock->onDoubleClickMarkerFromListCtrl(position, false, true);
    EXPECT_EQ(world.app.openedFiles.size(), 1u);
    // The request was made once, yet the selection is still the empty one the world set up, so the
    // view moves after a successful answer and not before.
    EXPECT_EQ(world.waveA().getSelection(), FrameRange(0, 0));

    // Success without a newly opened file: the return value decides whether the view moves, and
    // "opened" may stay false.
    world.app.opener = [](const FileMarker&, bool& opened) {
        opened = false;
        return true;
    };
    dock->onDoubleClickMarkerFromListCtrl(position, false, true);
    // "one" runs from 1.0 to 1.5 s, which is frames 8000 to 12000.
    EXPECT_EQ(world.waveA().getSelection(), FrameRange(rate, rate * 3 / 2));

    world.app.openedFiles.clear();
    // Just below the range, one past the last marker, and far beyond the end.
    for (int bad : {-1, int(world.dockList().size()), 100000}) {
        dock->onDoubleClickMarkerFromListCtrl(bad, false, true);
        dock->onSelectMarkerFromInactiveFile(bad, false);
        dock->onSelectMarkerForComparison(nullptr, true, bad);
    }
    EXPECT_TRUE(world.app.openedFiles.empty());

    // Comparing a marker of an open file opens nothing and sets its flag.
    dock->onSelectMarkerForComparison(nullptr, true, position);
    EXPECT_TRUE(world.app.openedFiles.empty());
    // Looked up in the session's own list, so the flag must reach the file's marker and not just
    // the dock's list.
    EXPECT_TRUE(world.listA().findMarkerById(world.one)->comparisonSelected);
}

TEST_F(MarkerDockTest, NotificationsFromAnotherThreadArriveOnTheGuiThread)
{
    auto dock = makeShownDock();
    dock->getFilterButton(MarkerView::FilterAll)->setChecked(true);
    ASSERT_EQ(fileRows(*dock), (std::vector<QString>{a, b, c}));

    // A copy, so the engine's marker keeps its old description and the new text can reach the tree
    // by way of onMarkerEdited alone.
    FileMarker edited = *world.listA().findMarkerById(world.one);
    edited.setDescription(QStringLiteral("from the worker"));
    world.dockList().markers.clear();
    // The order matters: the list is rebuilt first, then the edited text and the current marker
    // are applied to the rebuilt rows.
    std::thread worker([&] {
        dock->onMarkersChanged();
        dock->onMarkerEdited(edited);
        dock->onCurrentMarkerChanged(world.point, false);
    });
    // Joined before the check, so the three calls have returned and any work done directly on the
    // worker would already show.
    worker.join();
    // Nothing happened on the worker; everything waits for the GUI loop.
    EXPECT_TRUE(world.dockList().markers.empty());
    QCoreApplication::processEvents();
    EXPECT_EQ(fileRows(*dock), (std::vector<QString>{a, b, c}));
    EXPECT_EQ(cell(*dock, world.one, FileMarkerListCtrl::TextColumn).data().toString(),
              QStringLiteral("from the worker"));
    EXPECT_EQ(dock->tree->currentIndex().sibling(dock->tree->currentIndex().row(), 0),
              dock->tree->indexOfMarker(world.point));

    // The tree's own calls by name, queued the same way.
    int position = -1;
    dock->tree->markerAt(cell(*dock, world.one, 0), position);
    std::thread compare([&] { dock->onSelectMarkerForComparison(nullptr, true, position); });
    compare.join();
    // Called on the GUI thread in the test above, the same function sets the flag without any
    // events being processed; from another thread it has to wait for them.
    EXPECT_FALSE(world.listA().findMarkerById(world.one)->comparisonSelected);
    QCoreApplication::processEvents();
    EXPECT_TRUE(world.listA().findMarkerById(world.one)->comparisonSelected);
}

TEST_F(MarkerDockTest, TheSplitterStateRoundTripsAndEmptyBytesLeaveItAsBuilt)
{
    auto dock = makeShownDock();
    QSplitter& splitter = *dock->getSplitter();
    const QList<int> built = splitter.sizes();
    dock->restoreSplitterState(QByteArray());
    EXPECT_EQ(splitter.sizes(), built);

    splitter.setSizes({120, 240});
    const QByteArray saved = dock->saveSplitterState();
    // Read back instead of expecting 120 and 240, since a splitter fits the requested sizes to the
    // space it has.
    const QList<int> moved = splitter.sizes();
    // Moved well away from the saved position, so that a restore that did nothing would fail the
    // comparison.
    splitter.setSizes({300, 60});
    dock->restoreSplitterState(saved);
    EXPECT_EQ(splitter.sizes(), moved);
    EXPECT_TRUE(dock->recentSearches().isEmpty());
}

// Builds the real main window, so the dock gets its actions from there and not from the hand-made
// setup above.
class MarkerDockWindowTest : public MainWindowTestSupport::MainWindowFixture
{
};

TEST_F(MarkerDockWindowTest, TheMainWindowsDockHoldsTheMarkerViewWithItsToolBar)
{
    MainWindowTestSupport::TestMainWindow window;
    window.initMainWindow();
    QDockWidget* dock = window.getMarkerDock();
    ASSERT_NE(dock, nullptr);
    EXPECT_EQ(dock->objectName(), QStringLiteral("FileMarkerList"));
    EXPECT_EQ(dock->windowTitle(), QStringLiteral("Files / Markers"));
    MarkerView* view = window.getMarkerView();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(dock->widget(), view);
    EXPECT_EQ(view->windowTitle(), QStringLiteral("Files / Markers"));

    // Add (with the thumb markers in its menu), delete, previous, next, search.
    const QList<QAction*> entries = view->getToolBar()->actions();
    // Fatal, because the checks below index into the list.
    ASSERT_EQ(entries.size(), 5);
    // A widget in a tool bar is represented by an action of its own, so the button and the search
    // box are found through widgetForAction, while the other entries are the window's command
    // actions themselves.
    EXPECT_EQ(view->getToolBar()->widgetForAction(entries[0]), view->getAddMarkerButton());
    EXPECT_EQ(view->getAddMarkerButton()->defaultAction(), window.getActionFromID(ActionID::ID_MARKER_ADD));
    EXPECT_EQ(view->getAddMarkerButton()->popupMode(), QToolButton::MenuButtonPopup);
    EXPECT_EQ(view->getAddMarkerButton()->menu()->actions(),
              (QList<QAction*>{window.getActionFromID(ActionID::ID_MARKER_THUMB_UP),
                               window.getActionFromID(ActionID::ID_MARKER_THUMB_DOWN)}));
    EXPECT_EQ(entries[1], window.getActionFromID(ActionID::ID_MARKER_DELETE));
    EXPECT_EQ(entries[2], window.getActionFromID(ActionID::ID_MARKER_PREVIOUS));
    EXPECT_EQ(entries[3], window.getActionFromID(ActionID::ID_MARKER_NEXT));
    EXPECT_EQ(view->getToolBar()->widgetForAction(entries[4]), view->searchBox);
    EXPECT_FALSE(view->getToolBar()->isMovable());

    // The search command gives the box the focus.
    window.show();
    dock->show();
    dock->raise();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    window.activateWindow();
    // A widget gets the keyboard focus only in the active window, and the window system may not
    // activate a test window by itself.
    QApplication::setActiveWindow(&window);
    window.OnMarkerSearch();
    EXPECT_TRUE(QTest::qWaitFor([&] { return view->searchBox->hasFocus(); }, 2000));

    // The dock's state goes into and comes out of the settings.
    QSettings settings;
    settings.beginGroup(QStringLiteral("mainwindow"));
    window.saveMarkerViewState(settings);
    EXPECT_EQ(settings.value(QStringLiteral("fileMarkerList")).toByteArray(), view->saveSplitterState());
    // Empty because no search was run; the search command above only moved the focus.
    EXPECT_TRUE(settings.value(QStringLiteral("recentMarkerSearches")).toStringList().isEmpty());
    // Reads the same keys back, so it has to run before the group is closed.
    window.restoreMarkerViewState(settings);
    settings.endGroup();
    window.hide();
}
