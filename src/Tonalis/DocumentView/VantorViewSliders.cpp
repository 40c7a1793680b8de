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
#include "Tones/Slider.h"
#include "Tones/SliderData.h"
#include "Util/Exceptions.h"
#include "Util/FrameRange.h"
#include <QAction>
#include <QDialog>
#include <QFileDialog>
#include <QMessageBox>
#include <utility>

namespace
{
bool hasSelection(FileSession& session)
{
    // A session without a wave input counts as having no selection. The null test must stay first,
    // because the second half calls through the pointer.
    const WaveViewModelInput* wave = session.getWaveViewModelInput();
    return wave && !wave->getSelection().isEmpty();
}

// The undo kind of a change of slider pitches ("Change note slider pitch").
constexpr int32_t pitchEditKind = 3;
}  // namespace

// ---------------------------------------------------------------- the slider set

void VantorView::OnSlidersShowsliders()
{
    SliderData& sliders = session->getSliderData();
    // The flag belongs to the session's slider set, where the update operation reads it too. It is
    // flipped before the refresh so that the views redraw from the new value.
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
    // The mark is the inverse of the flag: temporal sliders leave it clear, sliders that are not
    // temporal tick it.
    action.setChecked(!session->getSliderData().temporal);
}

void VantorView::OnUseTranscribeTool()
{
    // The tool draws along the pitch line, so that line must show first.
    if (!options().getDisplayType().isPitchDisplayed())
        OnDisplayPitch();
    // Being a toggle, this both starts and ends the tool, and the pitch test above runs in either
    // direction. Without a main analyzer view the pitch line may still be switched on, but no tool
    // starts.
    if (mainAnalyzerView)
        mainAnalyzerView->toggleTranscribeTool();
    // Comes after the toggle because the action's check mark is read from isTranscribing().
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
    // Depends on the selected sliders, whereas inserting, spacing and sorting depend on the wave
    // selection.
    action.setEnabled(!session->getSliderData().selectedSliders.empty());
}

void VantorView::OnToolsSpaceslidersevenlyacrossselection() { session->spaceSlidersEvenly(); }

void VantorView::OnUpdateToolsSpaceslidersevenlyacrossselection(QAction& action)
{
    action.setEnabled(hasSelection(*session));
}

void VantorView::OnSlidersSortascending() { session->sortSlidersByPitch(); }

void VantorView::OnUpdateSlidersSortascending(QAction& action) { action.setEnabled(hasSelection(*session)); }

Slider* VantorView::contextSlider() const
{
    // Null either when there is no main analyzer view or when that view has no context slider. The
    // answer is fetched anew on each call, so each caller has to test its own result.
    return mainAnalyzerView ? mainAnalyzerView->getContextSlider() : nullptr;
}

void VantorView::OnSlidersUselowestundertoneasfundamental()
{
    // One undoable pitch change, of the context slider or else of every
    // selected slider.
    session->storeSliderState();
    // The state is stored before this call because the swap alters the pitches. A null slider is a
    // valid argument here, and the edit is committed only when the swap returns true.
    if (session->getSliderData().swapUndertoneWithFundamental(contextSlider()))
        session->commitSliderEdit(pitchEditKind);
}

void VantorView::OnUpdateSlidersUselowestundertoneasfundamental(QAction& action)
{
    action.setEnabled(hasSelection(*session) || contextSlider());
}

void VantorView::OnNoteslidercontextSelecttimerangeofthisslider()
{
    if (const Slider* slider = contextSlider()) {
        // The pair is passed on in order as start and end, in seconds: (1.5, 2.0) selects from 1.5
        // s to 2.0 s. Without a context slider the current selection is left alone.
        const std::pair<double, double> range = session->getSliderData().getSliderTimeRange(*slider);
        engine().setSelectionSeconds(range.first, range.second);
    }
}

void VantorView::OnUpdateNoteslidercontextSelecttimerangeofthisslider(QAction& action)
{
    action.setEnabled(contextSlider() != nullptr);
}

void VantorView::OnNoteslidercontextDeletethisnoteslider()
{
    if (const Slider* slider = contextSlider()) {
        // The pointer is not used after this call; code added below should ask contextSlider()
        // again.
        session->deleteSlider(slider);
        refreshActions(0);
    }
}

void VantorView::OnUpdateNoteslidercontextDeletethisnoteslider(QAction& action)
{
    action.setEnabled(contextSlider() != nullptr);
}

void VantorView::OnNoteslidercontextLocklabelformat()
{
    Slider* slider = contextSlider();
    if (!slider)
        return;
    SliderData& sliders = session->getSliderData();
    // Any value but zero counts as locked, here and in the update operation. Locking goes through
    // the slider set, while unlocking needs only the slider.
    if (slider->labelLock == 0)
        sliders.lockLabelFormat(slider);
    else
        slider->unlockLabelFormat();
    // Unlocked, the labels follow the set's options again.
    slider->dirty = true;
    // Both the slider and its set are marked before the views refresh, whichever way the lock
    // went.
    sliders.changed = true;
    refreshAnalyzerViews();
}

void VantorView::OnUpdateNoteslidercontextLocklabelformat(QAction& action)
{
    action.setCheckable(true);
    const Slider* slider = contextSlider();
    // The null test guards the read of labelLock, so with no context slider the action is
    // unchecked as well as disabled.
    action.setChecked(slider && slider->labelLock != 0);
    action.setEnabled(slider != nullptr);
}

// ---------------------------------------------------------------- slider-set files

namespace
{
QString layoutFileFilter()
{
    // Qt separates the entries of a dialog filter with two semicolons. Loading and saving share
    // this text, and the view's tr() keeps it in the view's translation context although this is a
    // free function.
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
    // The guard above lives until the method returns, so it covers the writing further down as
    // well as this dialog. A narrower scope would still have to enclose the save.
    const QString path = QFileDialog::getSaveFileName(parentWidget, tr("Save"), QString(), layoutFileFilter());
    if (path.isEmpty())
        return;
    try {
        session->saveLayoutFile(path);
        // Reached only when the save did not throw. An NMException ends in the message box
        // instead, and other exception types pass through to the caller.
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
    // The name is read only after the dialog was accepted; cancelling returns above with nothing
    // exported.
    const QString path = dialog.getFileName();
    try {
        session->exportToneMidiFile(path);
        Logger::printMessage(3, "Exported MIDI file %s", path);
    } catch (const NMException& error) {
        QMessageBox::warning(parentWidget, tr("Error"), error.getMessage(), QMessageBox::Ok);
    }
}
