// The slider edits of a session: each snapshots the slider set, changes it
// and records the change as one undoable step of its kind.
#include "Analysis/WaveViewModelInput.h"
#include "Audio/Command.h"
#include "Commands/SliderCommands.h"
#include "Sessions/FileSessionImplementation.h"
#include "Sessions/FileSessionViewData.h"
#include "Options/QuillonOptions.h"
#include "Ui/MainView.h"

using namespace FileManagerCommands;

namespace
{
// The kinds the slider command undoes and redoes by.
enum SliderEditKind : int32_t {
    // These numbers reach SliderCommand unchanged through commitSliderEdit, so they have to agree
    // with the kinds it handles.
    DeleteOneKind = 1,
    DeleteSelectedKind = 2,
    SpreadKind = 6,
    ArrangeKind = 9,
    LineSelectionKind = 10,
    ListKind = 11
};

// The transparency of the sliders over the spectrogram in temporal mode.
constexpr float temporalTransparency = 0.5f;
}  // namespace

// There is one snapshot per session and each call overwrites it. It must be taken right before an
// edit, because commitSliderEdit gives it to the command as the state to return to.
void FileSessionImplementation::snapshotSliders()
{
    sliderData.getState(sliderSnapshot);
}

void FileSessionImplementation::deleteSlider(FileSessionViewData& view, const Slider* slider)
{
    // A slider that is not in the set is refused before the snapshot, which therefore stays as it
    // was.
    if (sliderData.indexOf(slider) < 0)
        return;
    snapshotSliders();
    if (sliderData.deleteSlider(slider))
        commitSliderEdit(view, DeleteOneKind);
}

void FileSessionImplementation::deleteSelectedSliders(FileSessionViewData& view)
{
    snapshotSliders();
    // When nothing was deleted the snapshot just goes unused and no undo step appears; the next
    // edit replaces it.
    if (sliderData.deleteSelectedSliders())
        commitSliderEdit(view, DeleteSelectedKind);
}

void FileSessionImplementation::spreadSelectedSliders(FileSessionViewData& view)
{
    snapshotSliders();
    if (sliderData.spreadSelectedEvenly())
        commitSliderEdit(view, SpreadKind);
}

void FileSessionImplementation::arrangeSelectedSliders(FileSessionViewData& view)
{
    snapshotSliders();
    if (sliderData.sortSelectedByPitch())
        commitSliderEdit(view, ArrangeKind);
}

void FileSessionImplementation::toggleSliderLineSelection(FileSessionViewData& view, int32_t line)
{
    snapshotSliders();
    if (sliderData.toggleLineSelection(line))
        commitSliderEdit(view, LineSelectionKind);
}

void FileSessionImplementation::applySliderList(FileSessionViewData& view, const std::vector<double>& values)
{
    snapshotSliders();
    sliderData.applySliderList(values);
    // Unlike the other edits this one has no result to test, so each applied list becomes an undo
    // step, even one that changes nothing.
    commitSliderEdit(view, ListKind);
}

void FileSessionImplementation::commitSliderEdit(FileSessionViewData& view, int32_t kind)
{
    // The layout is settled before the step is recorded, and the views are refreshed last so that
    // they draw the finished state.
    sliderData.relayout();
    recordCommand(new SliderCommand(this, sliderSnapshot, kind));
    clearSyncedFlags();
    if (MainView* mainView = view.getMainView())
        mainView->refreshViews();
}

// Returns 0.0 after inserting. With an empty selection nothing is inserted and its start time is
// returned: frame 400 at 0.01 seconds per frame gives 4.0.
double FileSessionImplementation::insertSliderAtSelection(FileSessionViewData& view)
{
    const WaveViewModelInput& wave = view.getWaveViewModelInput();
    const FrameRange selected = wave.getSelection();
    if (selected.isEmpty())
        return selected.start * wave.secondsPerFrame;
    // The command takes its span from the session's record of the selection.
    selection = selected;
    runCommand(new InsertSliderAtSelectionCommand(this, 200.0f, 0));
    return 0.0;
}

void FileSessionImplementation::setTemporalSliders(FileSessionViewData& view, bool toggle, bool value)
{
    // The value is inverted: without toggle, true switches temporal mode off. With toggle the
    // value is ignored.
    const bool temporal = toggle ? !sliderData.temporal : !value;
    sliderData.setTemporal(temporal);
    // Set before the view is notified, since the view is handed this session to read from.
    sliderTransparency = temporal ? temporalTransparency : 0.0f;
    if (MainView* mainView = view.getMainView()) {
        mainView->onTransparencyChanged(this);
        mainView->refreshViews();
    }
}

bool FileSessionImplementation::activateToneSelection(ToneDispatcher& dispatcher)
{
    sliderData.toneOwner = true;
    sliderData.changed = true;
    // A reference to the selection's own list, so filling it changes what activate works with. It
    // is emptied first to drop the tones of an earlier call, and activation follows even when no
    // tone is collected.
    ToneEntryList& tones = toneSelection.getSelection(ToneGroups::overtone);
    tones.clear();
    sliderData.collectSelectedTones(tones);
    toneSelection.activate(&dispatcher);
    return !tones.empty();
}

bool FileSessionImplementation::exportToneMidiFile(const QString& path)
{
    // Rounded to piano notes, the tones are written without their bends.
    const bool withPitchBend = !(options && options->midiExportRoundToPianoNotes);
    // Without options the overtones are included; with options only the setting 1 includes them.
    const bool withOvertones = !options || options->midiExport == 1;
    return sliderData.exportMidiFile(path, withPitchBend, withOvertones);
}
