/*
 * Drives the main window's vowel chart dock through the window's own actions and checks that the
 * chart, the engine and the action states stay in step. The fixture replaces the shared preset
 * manager and resets the engine's tone generator options before a test builds its window, so each
 * chart starts from known vowels and nodes. Nodes added to the chart are counted again in the
 * engine's options, and a listener confirms that a deletion is announced. The preset manager
 * outlives a test, so the fixture has to put it back.
 */
#include "MainWindowTestSupport.h"
#include "Engine/EngineListeners.h"
#include "Graph/Node.h"
#include "MainWindow/ActionID.h"
#include "Options/IPAChartData.h"
#include "Tones/ToneGeneratorOptions.h"
#include "ToolDialogs/IPAChartView.h"
#include "ToolDialogs/IPAChartViewFrame.h"
#include "ToolDialogs/ToneGeneratorDialogBase.h"
#include "ToolDialogs/VowelChartPanel.h"
#include <QAction>
#include <QPushButton>
#include <QToolBar>

namespace {

using MainWindowTestSupport::MainWindowFixture;
using MainWindowTestSupport::TestMainWindow;

// Counts the engine's ruler notices that reach someone other than the chart.
class RulerNoticeCounter : public AppEngineListener
{
public:
    void onChangeRulers(bool argument) override
    {
        ++notices;
        lastArgument = argument;
    }
    int notices = 0;
    bool lastArgument = false;
};

// The window's vowel-chart presets: "Standard" (read-only) and "Own",
// "Standard" current; the program's presets are put back afterwards.
class MainWindowVowelChartTest : public MainWindowFixture
{
protected:
    void SetUp() override
    {
        MainWindowFixture::SetUp();
        // This copy has to be taken before the manager is overwritten below, because TearDown
        // assigns it back.
        savedPresets = getIPAChartSchemaManager();
        IPAChartSchemaManager presets;
        IPAChartData standard;
        standard.category = QStringLiteral("IPA");
        standard.description = QStringLiteral("Cardinal vowels");
        // The tests count these three vowels, both in the engine's chart data and among the
        // chart's items, so a change here must be matched there.
        standard.vowels = {{"i", 240, 2400}, {"u", 250, 595}, {"a", 850, 1610}};
        standard.readOnly = standard.isDefault = true;
        presets.schemas[QStringLiteral("Standard")] = standard;
        // Own starts as a full copy of Standard, so both protecting flags have to be switched off
        // again.
        IPAChartData own = standard;
        own.category = QStringLiteral("Own");
        own.readOnly = own.isDefault = false;
        presets.schemas[QStringLiteral("Own")] = own;
        presets.setCurrentSchema(QStringLiteral("Standard"));
        getIPAChartSchemaManager() = presets;
        // Fresh options drop nodes left in the engine, which the exact node counts of the deletion
        // test depend on.
        engine->getToneGeneratorOptions() = Options::ToneGeneratorOptions();
    }

    void TearDown() override
    {
        // A dialog that still exists goes before the presets are restored and the base fixture is
        // torn down.
        if (ToneGeneratorDialogBase* dialog = getToneGeneratorWindow())
            delete dialog;
        getIPAChartSchemaManager() = savedPresets;
        MainWindowFixture::TearDown();
    }

    static IPAChartViewFrame& frameOf(TestMainWindow& window)
    {
        auto* frame = qobject_cast<IPAChartViewFrame*>(window.getVowelChartDock());
        // A GoogleTest ASSERT macro returns without a value and so cannot be used in a function
        // that returns a reference.
        EXPECT_NE(frame, nullptr);
        return *frame;
    }

    IPAChartSchemaManager savedPresets;
};

TEST_F(MainWindowVowelChartTest, TheDockKeepsItsSavedNameAndLendsThePanelTheWindowsActions)
{
    TestMainWindow window;
    window.initMainWindow();
    IPAChartViewFrame& frame = frameOf(window);
    // Qt matches dock widgets to a saved window layout by object name, so renaming the dock would
    // lose its stored position.
    EXPECT_EQ(frame.objectName(), QStringLiteral("VowelChartDock"));
    EXPECT_EQ(frame.widget()->objectName(), QStringLiteral("IPAChartViewFrame"));
    EXPECT_EQ(window.getVowelChart(), &frame.getChart());
    EXPECT_EQ(IPAChartView::instance(), &frame.getChart());
    // The engine's chart in use is the current preset from the start.
    EXPECT_EQ(engine->getIPAChartData().vowels.size(), 3u);

    QToolBar* toolbar = frame.getPanel()->getToolbar();
    ASSERT_NE(toolbar, nullptr);
    using namespace ActionID;
    const QList<QAction*> shown = toolbar->actions();
    // The separator counts as an action too: two sound actions, the separator and two node actions
    // make five.
    ASSERT_EQ(shown.size(), 5);
    // Pointers are compared because the toolbar must hold the window's own action objects; copies
    // would not share their checked and enabled state.
    EXPECT_EQ(shown[0], window.getActionFromID(ID_SOUNDGENERATOR_STOP));
    EXPECT_EQ(shown[1], window.getActionFromID(ID_SOUNDGENERATOR_RECORD));
    EXPECT_TRUE(shown[2]->isSeparator());
    EXPECT_EQ(shown[3], window.getActionFromID(ID_VOWELCHART_ADDNODES));
    EXPECT_EQ(shown[4], window.getActionFromID(ID_VOWELCHART_DELETENODE));
    EXPECT_EQ(toolbar->iconSize(), QSize(window.getToolbarIconSize(), window.getToolbarIconSize()));
}

TEST_F(MainWindowVowelChartTest, TheNodeCommandsReachTheChartAndTheDeletionIsCommittedToTheOthers)
{
    TestMainWindow window;
    window.initMainWindow();
    IPAChartView& chart = *window.getVowelChart();
    QAction& add = *window.getActionFromID(ActionID::ID_VOWELCHART_ADDNODES);
    QAction& remove = *window.getActionFromID(ActionID::ID_VOWELCHART_DELETENODE);

    add.trigger();
    EXPECT_TRUE(chart.isInsertMode());
    EXPECT_TRUE(add.isChecked());
    // The action is a toggle, so the second trigger leaves insert mode again and the check mark
    // follows.
    add.trigger();
    EXPECT_FALSE(chart.isInsertMode());
    EXPECT_FALSE(add.isChecked());

    chart.addNode(QPointF(10, 10));
    chart.addNode(QPointF(40, 40));
    chart.addNode(QPointF(80, 20));
    ASSERT_EQ(engine->getToneGeneratorOptions().nodes.size(), 3u);
    chart.setSelectedNode(chart.getNodes().at(1));
    // The selection was set on the chart directly, so the toolbar is refreshed explicitly before
    // the action's state is read.
    window.updateVowelChartToolbar();
    EXPECT_TRUE(remove.isEnabled());

    // Created only after the nodes were added, so that just the notices of the deletion are
    // counted.
    RulerNoticeCounter other;
    remove.trigger();
    EXPECT_EQ(chart.getNodes().size(), 2);
    EXPECT_EQ(engine->getToneGeneratorOptions().nodes.size(), 2u);
    EXPECT_EQ(other.notices, 1);
    EXPECT_TRUE(other.lastArgument);

    // Only one node was selected by hand. Two more triggers still empty the chart, so a remaining
    // node must become selected after each deletion.
    remove.trigger();
    remove.trigger();
    EXPECT_TRUE(chart.getNodes().isEmpty());
    EXPECT_FALSE(remove.isEnabled());
}

TEST_F(MainWindowVowelChartTest, EditVowelPositionsSwitchesTheDocksEditingAndTheOptionTogglesReachIt)
{
    TestMainWindow window;
    window.initMainWindow();
    window.show();
    IPAChartViewFrame& frame = frameOf(window);
    frame.show();
    frame.raise();
    QAction& edit = *window.getActionFromID(ActionID::ID_VOWELCHARTCONTEXT_EDITVOWELPOSITIONS);
    VowelChartPanel& panel = *frame.getPanel();

    edit.trigger();
    EXPECT_TRUE(frame.getChart().isEditingVowels());
    EXPECT_EQ(frame.getChart().getVowelItems().size(), 3);
    // isVisibleTo ignores whether the panel itself is on screen, so the check depends only on the
    // widget's own hidden state.
    EXPECT_TRUE(panel.m_profileWidget->isVisibleTo(&panel));
    // The check mark is read only after an action update, here and again after editing ends.
    window.onUpdateActions();
    EXPECT_TRUE(edit.isChecked());
    saveScreenshot(window, QStringLiteral("MainWindowVowelChart_editing"));

    // A context-menu toggle's customisation notice refills the dock's list.
    FontStyleComboBox& list = *panel.m_schemeList;
    // The last entry is spoiled on purpose: its proper text can return only if the toggle below
    // causes the list to be refilled.
    list.setItemText(list.count() - 1, QStringLiteral("stale"));
    window.getActionFromID(ActionID::ID_VOWELCHARTCONTEXT_LOGARITHMIC)->trigger();
    EXPECT_EQ(list.itemText(list.count() - 1), QStringLiteral("Edit Vowel Chart"));
    // The refill must keep the current preset and must not end editing.
    EXPECT_EQ(list.currentData(SchemaEditorRoles::SchemaName).toString(), QStringLiteral("Standard"));
    EXPECT_TRUE(frame.getChart().isEditingVowels());

    edit.trigger();
    EXPECT_FALSE(frame.getChart().isEditingVowels());
    EXPECT_FALSE(panel.m_profileWidget->isVisibleTo(&panel));
    window.onUpdateActions();
    EXPECT_FALSE(edit.isChecked());
    saveScreenshot(window, QStringLiteral("MainWindowVowelChart_normal"));
}

TEST_F(MainWindowVowelChartTest, TheGeneratorButtonOpensTheToneGenerator)
{
    TestMainWindow window;
    window.initMainWindow();
    window.show();
    // The generator window is found through a global function, so one left open earlier would make
    // the check after the click meaningless.
    ASSERT_EQ(getToneGeneratorWindow(), nullptr);
    frameOf(window).getPanel()->m_openGeneratorButton->click();
    ASSERT_NE(getToneGeneratorWindow(), nullptr);
    EXPECT_EQ(getToneGeneratorWindow()->parentWidget(), &window);
}

} // namespace
