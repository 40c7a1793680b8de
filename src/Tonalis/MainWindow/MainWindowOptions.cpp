// The options sheet and the commands that open it on a page.
#include "Engine/AppEngine.h"
#include "MainWindow/MainWindow.h"
#include "OptionPages/OptionsSheet.h"

// Has the engine update the options first, so that this is done before the sheet is constructed.
// Without an engine the sheet opens all the same.
void MainWindow::showOptionsDialog(OptionsSheet::PageID pageToShow)
{
    if (AppEngine* handle = engine())
        handle->updateOptionsFromEngine();
    // Must be on the heap, since WA_DeleteOnClose makes Qt delete the object itself.
    auto* sheet = new OptionsSheet(tr("Options"), this, pageToShow);
    // exec() deletes it once it has returned; it is not touched afterwards.
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    // Blocks in its own event loop until the sheet is closed, so the commands below return only
    // then.
    sheet->exec();
}

// The one command that asks for LastShownPage; the others each name a fixed page.
void MainWindow::OnToolsOptions() { showOptionsDialog(OptionsSheet::LastShownPage); }
void MainWindow::OnOptionsAudio() { showOptionsDialog(OptionsSheet::RecordingPage); }
void MainWindow::OnOptionsDevice() { showOptionsDialog(OptionsSheet::PlaybackPage); }
void MainWindow::OnOptionsAnalyzer() { showOptionsDialog(OptionsSheet::AnalyzerSettingsPage); }
void MainWindow::OnOptionsAnalyzerview() { showOptionsDialog(OptionsSheet::AnalyzerViewPage); }
void MainWindow::OnOptionsColormap() { showOptionsDialog(OptionsSheet::ColormapEditorPage); }
void MainWindow::OnOptionsScale() { showOptionsDialog(OptionsSheet::ScalePage); }
void MainWindow::OnOptionsSliders() { showOptionsDialog(OptionsSheet::NoteSlidersPage); }
void MainWindow::OnEditfundamentalrangescheme() { showOptionsDialog(OptionsSheet::FundamentalRangesPage); }
void MainWindow::OnVowelchartcontextEditfrequencyranges() { showOptionsDialog(OptionsSheet::VowelChartOptionsPage); }
