// The document view's slider commands: the session's overtone-slider set,
// the transcription tool, and the slider-layout and MIDI files.
#include "DocumentView/VantorView.h"
#include "Engine/AppEngine.h"
#include "FrequencyView/FrequencyView.h"
#include "Options/QuillonOptions.h"
#include "Platform/LogFile.h"
#include "Sessions/FileSession.h"
#include "Settings/LoadableFromXML.h"
#include "ToolDialogs/ExportMidiFileDialog.h"
#include "Tones/SliderData.h"
#include "Util/Exceptions.h"
#include "Util/FrameRange.h"
#include <QAction>
#include <QDialog>
#include <QFileDialog>
#include <QMessageBox>

namespace
{
bool hasSelection(FileSession& session)
{
    const WaveViewModelInput* wave = session.getWaveViewModelInput();
    return wave && !wave->getSelection().isEmpty();
}

void disable(QAction& action) { action.setEnabled(false); }
}  // namespace

// ---------------------------------------------------------------- the slider set

void VantorView::OnSlidersShowsliders()
{
    SliderData& sliders = session->getSliderData();
    sliders.showSliders = !sliders.showSliders;
    refreshAnalyzerViews();
}

void VantorView::OnUpdateSlidersShowsliders(QAction& action)
{
    action.setCheckable(true);
    action.setChecked(session->getSliderData().showSliders);
}

void VantorView::OnToolbarFixslidersonscreen() { session->setTemporalSliders(true, false); }

void VantorView::OnUpdateToolbarFixslidersonscreen(QAction& action)
{
    action.setCheckable(true);
    action.setChecked(!session->getSliderData().temporal);
}

void VantorView::OnUseTranscribeTool()
{
    // The tool draws along the pitch line, so that line must show first.
    if (!options().getDisplayType().isPitchDisplayed())
        OnDisplayPitch();
    if (mainAnalyzerView)
        mainAnalyzerView->toggleTranscribeTool();
    refreshActions(0);
}

void VantorView::OnUpdateUseTranscribeTool(QAction& action)
{
    action.setCheckable(true);
    action.setChecked(mainAnalyzerView && mainAnalyzerView->isTranscribing());
}

void VantorView::OnInsertnoteslider() { session->insertSliderAtSelection(); }

void VantorView::OnUpdateInsertnoteslider(QAction& action) { action.setEnabled(hasSelection(*session)); }

void VantorView::OnToolsDeletenoteslider() { session->deleteSelectedSliders(); }

void VantorView::OnUpdateToolsDeletenoteslider(QAction& action)
{
    action.setEnabled(!session->getSliderData().selectedSliders.empty());
}

void VantorView::OnToolsSpaceslidersevenlyacrossselection() { session->spaceSlidersEvenly(); }

void VantorView::OnUpdateToolsSpaceslidersevenlyacrossselection(QAction& action)
{
    action.setEnabled(hasSelection(*session));
}

void VantorView::OnSlidersSortascending() { session->sortSlidersByPitch(); }

void VantorView::OnUpdateSlidersSortascending(QAction& action) { action.setEnabled(hasSelection(*session)); }

void VantorView::OnUpdateSlidersUselowestundertoneasfundamental(QAction& action) { disable(action); }
void VantorView::OnUpdateNoteslidercontextSelecttimerangeofthisslider(QAction& action) { disable(action); }
void VantorView::OnUpdateNoteslidercontextDeletethisnoteslider(QAction& action) { disable(action); }

void VantorView::OnUpdateNoteslidercontextLocklabelformat(QAction& action)
{
    action.setCheckable(true);
    action.setChecked(false);
    disable(action);
}

// ---------------------------------------------------------------- slider-set files

namespace
{
QString layoutFileFilter()
{
    return VantorView::tr("Overtone Slider Layout Files (*.tn);;All Files (*.*)");
}
}  // namespace

void VantorView::OnFileLoadsliderlayout()
{
    const QString path = QFileDialog::getOpenFileName(parentWidget, tr("Open"), QString(), layoutFileFilter());
    if (!path.isEmpty())
        loadSliderLayout(path);
}

void VantorView::OnFileSavesliderlayout()
{
    // Numbers in the layout file are written with a decimal point.
    LocaleGuard guard;
    const QString path = QFileDialog::getSaveFileName(parentWidget, tr("Save"), QString(), layoutFileFilter());
    if (path.isEmpty())
        return;
    try {
        session->saveLayoutFile(path);
        Logger::printMessage(3, "Saved layout file %s", path);
    } catch (const NMException& error) {
        QMessageBox::warning(parentWidget, tr("Error"), error.getMessage(), QMessageBox::Ok);
    }
}

void VantorView::OnFileExportNoteSliderAsMIDI()
{
    ExportMidiFileDialog dialog(parentWidget);
    if (dialog.exec() != QDialog::Accepted)
        return;
    const QString path = dialog.getFileName();
    try {
        session->exportToneMidiFile(path);
        Logger::printMessage(3, "Exported MIDI file %s", path);
    } catch (const NMException& error) {
        QMessageBox::warning(parentWidget, tr("Error"), error.getMessage(), QMessageBox::Ok);
    }
}
