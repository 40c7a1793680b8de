/*
 * Supplies the vowel chart with toolbar actions and callbacks, and runs the chart commands on
 * whatever dock is there at the time. getVowelChart builds on getVowelChartFrame, whose cast gives
 * null for a missing dock or one of another type, and the commands then leave the chart part out.
 * The OnUpdate methods take enabled and checked states from the chart itself, so the window keeps
 * no copy that could go stale.
 */
#include "Engine/AppEngine.h"
#include "MainWindow/ActionID.h"
#include "MainWindow/MainWindow.h"
#include "ToolDialogs/IPAChartView.h"
#include "ToolDialogs/IPAChartViewFrame.h"
#include <QAction>

// The vowel-chart dock's commands and what the dock borrows from the window.

VowelChartWindowLinks MainWindow::vowelChartLinks()
{
    using namespace ActionID;
    VowelChartWindowLinks links;
    for (ActionID::Action id :
         {ID_SOUNDGENERATOR_STOP, ID_SOUNDGENERATOR_RECORD, ID_VOWELCHART_ADDNODES, ID_VOWELCHART_DELETENODE})
        links.toolbarActions << getActionFromID(id);
    links.toolbarIconSize = getToolbarIconSize();
    // The callbacks may outlive the window: the QPointer turns null when it is destroyed, and they
    // then do nothing.
    QPointer<MainWindow> window = this;
    links.openGenerator = [window] {
        if (window)
            window->OnEditGenerateSound();
    };
    links.updateToolbar = [window] {
        if (window)
            window->updateVowelChartToolbar();
    };
    return links;
}

IPAChartViewFrame* MainWindow::getVowelChartFrame() const
{
    return qobject_cast<IPAChartViewFrame*>(vowelChartDock.data());
}

IPAChartView* MainWindow::getVowelChart() const
{
    IPAChartViewFrame* frame = getVowelChartFrame();
    return frame ? &frame->getChart() : nullptr;
}

void MainWindow::OnVowelChartAddNodes()
{
    if (IPAChartView* chart = getVowelChart())
        chart->onActivateTool();
    updateVowelChartToolbar();
}

void MainWindow::OnUpdateVowelChartAddNodes(QAction& action)
{
    IPAChartView* chart = getVowelChart();
    action.setEnabled(chart != nullptr);
    // Only a checkable action can show as checked, so this goes with setChecked.
    action.setCheckable(true);
    action.setChecked(chart && chart->isInsertMode());
}

void MainWindow::OnVowelChartDeleteNode()
{
    IPAChartView* chart = getVowelChart();
    if (!chart)
        return;
    chart->onDeleteItem();
    chart->refreshScene();
    // The chart is the sender: it is not called back for its own change.
    if (AppEngine* handle = engine())
        handle->commitFormantNodeChange(chart, false, true, true);
    updateVowelChartToolbar();
}

void MainWindow::OnUpdateVowelChartDeleteNode(QAction& action)
{
    IPAChartView* chart = getVowelChart();
    // Enabled as long as the chart holds a node; whether one is selected is not asked.
    action.setEnabled(chart && !chart->getNodes().isEmpty());
}

void MainWindow::OnVowelChartEditVowelPositions()
{
    if (IPAChartViewFrame* frame = getVowelChartFrame())
        frame->toggleEditVowelPositionsMode();
}

void MainWindow::OnUpdateVowelChartEditVowelPositions(QAction& action)
{
    IPAChartView* chart = getVowelChart();
    action.setEnabled(chart != nullptr);
    action.setCheckable(true);
    action.setChecked(chart && chart->isEditingVowels());
}
