#include "MainMenuTestSupport.h"
#include "MainWindow/MainWindow.h"
#include <QAction>
#include <QDir>
#include <QMenu>
#include <QMenuBar>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <vector>

namespace {

// The main window with its actions and menus built as its initialisation
// builds them, and a record of the refreshes and marker-list toggles.
class BuiltMainWindow : public MainWindow
{
    Q_OBJECT

public:
    BuiltMainWindow()
    {
        createActions();
        createMenus();
        connectActions();
        createToolBars();
        retranslateUi();
    }

    int refreshes = 0;
    int markerListToggles = 0;

public slots:
    void OnViewMarkerlist() override { ++markerListToggles; }

protected slots:
    void onUpdateActions() override { ++refreshes; }

protected:
    // Shown for a picture only: the start-up signal of a first show is
    // process-wide and belongs to its own tests.
    void showEvent(QShowEvent* event) override { QMainWindow::showEvent(event); }
};

constexpr int S = -1; // a separator

// What the user sees in each menu: every entry of the menus less those the
// program does not offer (export data, video, add ruler, import and export
// markers, the filter shapes and response curve, the amplitude ruler
// entries), separators collapsed.
const std::map<std::string, std::vector<int>> expectedMenus = {
    {"FileMenu", {0, 1, 2, 3, 4, 5, S, 6, S, 7, S, 10}},
    {"EditMenu", {11, 12, S, 13, 14, 15, 16, 17, S, 18, 19, 20, 21, 22, S, 23, 24, 25, 26, 27, S, 28}},
    {"ViewMenu", {29, 30, 31, 32, S, 33, 34, 36, 37, 38, S, 39, 40, S, 41, 42, 43, S, 44, 45, 46, 47, 48, 49,
                  S, 50, S, 52, S, 53, S, 54}},
    {"FiltersMenu", {55, 56, S, 57, 58, S, 59, 60}},
    {"MarkersMenu", {64, 65, 66, S, 67, 68, 69, S, 70, 71, 72, 73, S, 74, 75, S, 76, 77, S, 80}},
    {"SlidersMenu", {81, 82, 83, S, 84, 85, S, 86, 87, 88, 89, 90, 91, S, 92, 93, 94}},
    {"ToolsMenu", {95, 96, 97, 98, 99, S, 100, 101, S, 102, 103, S, 104}},
    {"WindowMenu", {105, 106, 107, 108, S, 109, S, 110, 111}},
    {"HelpMenu", {112, 113, 114, S, 115, S, 116, 117, S, 119, 120}},
    {"SpectrumContext", {125, 126, 127, S, 244, S, 245, 246, S, 247, 248, 249, S, 250, 251, S, 130, 131}},
    {"FrequencyViewContext", {123, 124, S, 13, 14, 15, 16, S, 64, 87, S, 36, 37, S, 132, 133}},
    {"StaffViewContext", {136, 252, 50, S, 253}},
    {"VerticalScaleContext", {254}},
    {"NoteSliderContext", {91, 255, 256, 257}},
    {"FrequencyScaleRulerContext", {258, 259, 52, S, 254, S, 128, 129}},
    {"VowelChartContext", {260, 261, 262, 263, S, 264, S, 265, S, 266, 267}},
    {"MarkerContext", {268, S, 70, 71, 72, 73, S, 76, 77}},
    {"AmplitudeScaleRulerContext", {254, S, 271, 272, 273, 274}},
    {"WaveformContext", {271, 272, 273, 274}},
    {"EggContext", {275, 276, S, 277, 278, S, 279, 280, 281}},
    {"EggHistoryContext", {282, 283, 284, 285}},
};

std::vector<QMenu*> allMenus(BuiltMainWindow& window)
{
    std::vector<QMenu*> menus;
    for (QAction* entry : window.menuBar()->actions())
        menus.push_back(entry->menu());
    for (int value = 0; value < ContextMenuID::contextMenuCount; ++value)
        menus.push_back(window.getContextMenuFromID(ContextMenuID::ContextMenu(value)));
    return menus;
}

} // namespace

TEST(MainWindowMenusTest, EntriesAsTheUserSeesThem)
{
    // A settings store of its own without recent files: the File menu shows
    // those of the last run, which in a test run is whatever an earlier test
    // opened. Kept for the whole run, so no later store points into a
    // folder that went.
    static QTemporaryDir store;
    ASSERT_TRUE(store.isValid());
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, store.path());
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, store.path());
    QSettings().remove(QStringLiteral("recentFileList"));
    BuiltMainWindow window;
    const std::vector<QMenu*> menus = allMenus(window);
    ASSERT_EQ(window.menuBar()->actions().size(), 9);
    std::vector<std::string> order;
    for (QMenu* menu : menus) {
        const std::string name = menu->objectName().toStdString();
        SCOPED_TRACE(name);
        order.push_back(name);
        const auto expected = expectedMenus.find(name);
        ASSERT_NE(expected, expectedMenus.end());
        EXPECT_EQ(effectiveEntries(menu), expected->second);
        EXPECT_TRUE(menu->separatorsCollapsible());
    }
    const std::vector<std::string> expectedOrder = {
        "FileMenu", "EditMenu", "ViewMenu", "FiltersMenu", "MarkersMenu", "SlidersMenu", "ToolsMenu",
        "WindowMenu", "HelpMenu", "SpectrumContext", "FrequencyViewContext", "StaffViewContext",
        "VerticalScaleContext", "NoteSliderContext", "FrequencyScaleRulerContext", "VowelChartContext",
        "MarkerContext", "AmplitudeScaleRulerContext", "WaveformContext", "EggContext", "EggHistoryContext"};
    EXPECT_EQ(order, expectedOrder);

    const QStringList titles = {QStringLiteral("&File"),    QStringLiteral("&Edit"),    QStringLiteral("&View"),
                                QStringLiteral("F&ilters"), QStringLiteral("&Markers"), QStringLiteral("&Sliders"),
                                QStringLiteral("&Tools"),   QStringLiteral("&Window"),  QStringLiteral("&Help")};
    for (int i = 0; i < titles.size(); ++i)
        EXPECT_EQ(menus[size_t(i)]->title(), titles[i]);
}

TEST(MainWindowMenusTest, RemovedEntriesKeepTheirActionsAndSharedOnesStandInSeveralMenus)
{
    BuiltMainWindow window;
    // Taken out of the menus, the commands stay for hot keys and tool bars.
    for (int value : {8, 35, 51, 61, 62, 63, 78, 79, 269, 270}) {
        SCOPED_TRACE(value);
        QAction* action = window.getActionFromID(ActionID::Action(value));
        ASSERT_NE(action, nullptr);
        EXPECT_TRUE(action->associatedWidgets().isEmpty());
    }
    // The transport keys work anywhere in the window.
    for (int value = 95; value <= 99; ++value)
        EXPECT_TRUE(window.actions().contains(window.getActionFromID(ActionID::Action(value)))) << value;
    // One action, several menus: a state set in one shows in all.
    QAction* staffLines = window.getActionFromID(ActionID::ID_DISPLAYSTAFFLINESANDCLEF);
    QMenu* staffContext = window.getContextMenuFromID(ContextMenuID::StaffViewContext);
    EXPECT_TRUE(staffContext->actions().contains(staffLines));
    EXPECT_TRUE(window.menuBar()->actions()[2]->menu()->actions().contains(staffLines));
    EXPECT_TRUE(window.getContextMenuFromID(ContextMenuID::FrequencyViewContext)
                    ->actions()
                    .contains(window.getActionFromID(ActionID::ID_EDIT_CUT)));
}

TEST(MainWindowMenusTest, WindowConnectionsAndRefreshes)
{
    BuiltMainWindow window;
    // Both marker-list entries toggle the same list.
    window.getActionFromID(ActionID::ID_VIEW_MARKERLIST)->trigger();
    window.getActionFromID(ActionID::ID_VIEW_MARKERLIST_TWO)->trigger();
    EXPECT_EQ(window.markerListToggles, 2);
    // Undo and redo refresh the states after they ran.
    window.refreshes = 0;
    window.getActionFromID(ActionID::ID_EDIT_UNDO)->trigger();
    window.getActionFromID(ActionID::ID_EDIT_REDO)->trigger();
    EXPECT_EQ(window.refreshes, 2);
    // Every menu refreshes before it opens.
    window.refreshes = 0;
    for (QMenu* menu : allMenus(window))
        emit menu->aboutToShow();
    EXPECT_EQ(window.refreshes, 21);
}

TEST(MainWindowMenusTest, MarkersMenuOnScreen)
{
    BuiltMainWindow window;
    window.resize(640, 200);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QMenu* markers = window.menuBar()->actions()[4]->menu();
    markers->popup(window.mapToGlobal(QPoint(40, 40)));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(markers));
    // Exactly one separator row between "D&elete marker" and the marker
    // list entry, though the two removed entries stood between them.
    const QRect deleteMarker = markers->actionGeometry(window.getActionFromID(ActionID::ID_MARKER_DELETE));
    const QRect markerList = markers->actionGeometry(window.getActionFromID(ActionID::ID_VIEW_MARKERLIST_TWO));
    const QRect merge = markers->actionGeometry(window.getActionFromID(ActionID::ID_MARKERS_MERGE));
    const QRect showTimeline =
        markers->actionGeometry(window.getActionFromID(ActionID::ID_MARKERS_SHOWMARKERSONTIMELINE));
    EXPECT_EQ(markerList.top() - deleteMarker.bottom(), merge.top() - showTimeline.bottom());
    QDir().mkpath(QStringLiteral(LUMO_TEST_RESULTS_DIR));
    window.grab().save(QStringLiteral(LUMO_TEST_RESULTS_DIR "/MainWindowMenus-window.png"));
    markers->grab().save(QStringLiteral(LUMO_TEST_RESULTS_DIR "/MainWindowMenus-markers.png"));
    markers->hide();
}

#include "MainWindowMenusTest.moc"
