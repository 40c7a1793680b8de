/*
 * Opens the tone generator and hands it what it needs from the main window: the playback actions,
 * an icon and a callback that brings the vowel chart forward. OnEditGenerateSound reuses an open
 * dialog, so a new one is built only when none exists.
 */
#include "Engine/AppEngine.h"
#include "MainWindow/ActionID.h"
#include "MainWindow/MainWindow.h"
#include "ToolDialogs/ToneGeneratorDialogBase.h"
#include "Widgets/IconTiles.h"
#include <QDockWidget>

namespace {

// The vowel chart's node tool in its icon strip.
constexpr int nodeToolTile = 3;

} // namespace

void MainWindow::activateVowelChart()
{
    if (!vowelChartDock)
        return;
    vowelChartDock->show();
    vowelChartDock->raise();
}

ToneGeneratorWindowLinks MainWindow::toneGeneratorLinks()
{
    using namespace ActionID;
    ToneGeneratorWindowLinks links;
    for (ActionID::Action id : {ID_MARKER_PREVIOUS, ID_MARKER_NEXT, ID_TOOLS_PLAY, ID_TOOLS_STOPANALYZER})
        links.playbackActions << getActionFromID(id);
    links.toolbarIconSize = getToolbarIconSize();
    // The strip is loaded from the resources only if the window does not hold it yet.
    const QPixmap strip = vowelChartTiles.isNull()
                              ? loadIconTiles(QStringLiteral(":/res/hiresTransportVowelChart@2x.png"))
                              : vowelChartTiles;
    links.nodeToolIcon = iconFromTile(strip, nodeToolTile);
    // The callback may outlive the window. The guarded pointer turns null then, and the call does
    // nothing.
    QPointer<MainWindow> window = this;
    links.activateVowelChart = [window] {
        if (window)
            window->activateVowelChart();
    };
    return links;
}

void MainWindow::OnEditGenerateSound()
{
    AppEngine* handle = engine();
    if (!handle)
        return;
    handle->getRecordingFileSession();
    // Without an active session no dialog opens.
    if (!handle->hasActiveFileSession())
        return;
    if (ToneGeneratorDialogBase* dialog = getToneGeneratorWindow()) {
        dialog->show();
        dialog->raise();
        dialog->activateWindow();
        return;
    }
    // It shows itself and is deleted when closed.
    new ToneGeneratorDialogBase(this, toneGeneratorLinks());
}
