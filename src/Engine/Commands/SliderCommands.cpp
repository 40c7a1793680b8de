/*
 * Keeps time-bound sliders in step with frame edits and makes slider changes undoable. Slider
 * times in seconds become frames, go through the marker rules and are written back only where a
 * frame moved. Both commands work on the session's sliderData and undo by restoring a whole
 * snapshot. SliderCommand has to be built after its edit, InsertSliderAtSelectionCommand before
 * its own execute, because their constructors read the current slider state.
 */
#include "Commands/SliderCommands.h"
#include "Commands/MarkerCommands.h"
#include "Sessions/FileSessionImplementation.h"
#include "Text/StringTable.h"
#include "Util/Rounding.h"
#include <cmath>
#include <cstdint>

namespace FileManagerCommands {

namespace {

bool usableSecondsPerFrame(double secondsPerFrame)
{
    // NaN already fails the comparison, so isfinite is there for positive infinity.
    return secondsPerFrame > 0.0 && std::isfinite(secondsPerFrame);
}

float toSeconds(int32_t frame, double secondsPerFrame)
{
    return static_cast<float>(frame * secondsPerFrame);
}

// Stores the frames back, touching only the values whose frame changed.
void storeRange(Slider& slider, const FrameRange& old, const FrameRange& now, double secondsPerFrame)
{
    // Each end is tested separately, since a round trip through frames would shift an unmoved
    // time: at 0.01 seconds per frame, 0.123 is frame 12 and would come back as 0.12.
    if (now.start != old.start)
        slider.begin = toSeconds(now.start, secondsPerFrame);
    if (now.end != old.end)
        slider.end = toSeconds(now.end, secondsPerFrame);
}

QString fixedText(int32_t id)
{
    QString text;
    if (const StringTable* table = StringTable::getInstance())
        table->getTextW(id, text);
    return text;
}

void refreshSliders(FileSessionImplementation* session)
{
    if (session) {
        session->sliderData.changed = true;
        session->clearSyncedFlags();
    }
}

}  // namespace

void deleteSliderFrames(SliderData& sliders, const FrameRange& deleted, double secondsPerFrame)
{
    if (deleted.isEmpty() || !usableSecondsPerFrame(secondsPerFrame))
        return;
    std::vector<Slider> kept;
    kept.reserve(sliders.sliders.size());
    for (Slider& slider : sliders.sliders) {
        const FrameRange old(secondsToFrame(slider.begin, secondsPerFrame),
                             secondsToFrame(slider.end, secondsPerFrame));
        FrameRange now = old;
        if (!FileMarkerCommands::applyDeletionRule(now, deleted))
            continue;
        storeRange(slider, old, now, secondsPerFrame);
        kept.push_back(std::move(slider));
    }
    sliders.sliders.swap(kept);
}

void insertSliderFrames(SliderData& sliders, int32_t at, int32_t length, double secondsPerFrame)
{
    if (length <= 0 || !usableSecondsPerFrame(secondsPerFrame))
        return;
    std::vector<Slider> result;
    result.reserve(sliders.sliders.size() + 2);
    for (Slider& slider : sliders.sliders) {
        const FrameRange old(secondsToFrame(slider.begin, secondsPerFrame),
                             secondsToFrame(slider.end, secondsPerFrame));
        FrameRange now = old;
        FrameRange firstPart;
        if (FileMarkerCommands::applyInsertionRule(now, at, length, firstPart)) {
            // Copied while the slider still has its original times. At 0.1 seconds per frame, 5
            // frames inserted at 20 turn a slider from 1.0 to 3.0 into a copy from 1.0 to 2.0 and
            // a later part from 2.5 to 3.5.
            Slider copy = slider;
            storeRange(copy, old, firstPart, secondsPerFrame);
            result.push_back(std::move(copy));
        }
        storeRange(slider, old, now, secondsPerFrame);
        result.push_back(std::move(slider));
    }
    sliders.sliders.swap(result);
}

// --------------------------------------------------------------- SliderCommand

SliderCommand::SliderCommand(FileSessionImplementation* fileSession, const SliderSetState& earlier, int32_t kind)
    : fileSession(fileSession), before(earlier), kind(kind)
{
    if (fileSession)
        fileSession->sliderData.getState(after);
}

void SliderCommand::execute()
{
    if (!fileSession)
        return;
    fileSession->sliderData.setState(after);
    refreshSliders(fileSession);
}

void SliderCommand::undo()
{
    if (!fileSession)
        return;
    fileSession->sliderData.setState(before);
    refreshSliders(fileSession);
}

QString SliderCommand::getDescription() const
{
    return fixedText(40 + kind);
}

// ---------------------------------------------- InsertSliderAtSelectionCommand

InsertSliderAtSelectionCommand::InsertSliderAtSelectionCommand(FileSessionImplementation* fileSession, float pitch,
                                                               int32_t sliderParameter)
    : fileSession(fileSession),
      selection(fileSession ? fileSession->selection : FrameRange()),
      startSeconds(0.0),
      endSeconds(0.0),
      secondsPerFrame(fileSession ? fileSession->secondsPerFrame : 0.0),
      pitch(pitch),
      sliderParameter(sliderParameter)
{
    startSeconds = selection.start * secondsPerFrame;
    endSeconds = selection.end * secondsPerFrame;
    if (fileSession)
        fileSession->sliderData.getState(before);
}

void InsertSliderAtSelectionCommand::execute()
{
    if (!fileSession)
        return;
    SliderData& sliders = fileSession->sliderData;
    if (sliders.temporal) {
        // Deleting and reinserting the same length clears the span without shifting what follows:
        // with frames 20 to 40 selected, a slider at 50 to 60 goes to 30 to 40 and back, while one
        // at 10 to 50 becomes 10 to 20 and 40 to 50.
        deleteSliderFrames(sliders, selection, secondsPerFrame);
        sliders.showAllSliders();
        insertSliderFrames(sliders, selection.start, selection.length(), secondsPerFrame);
        sliders.showAllSliders();
    }
    // Added last, because the deletion above would remove a slider lying exactly on the selection.
    sliders.insertSlider(startSeconds, endSeconds, pitch, sliderParameter);
    refreshSliders(fileSession);
}

void InsertSliderAtSelectionCommand::undo()
{
    if (!fileSession)
        return;
    // The pair of shifts in execute can drop sliders and round times to whole frames, so only the
    // snapshot brings back the exact earlier state.
    fileSession->sliderData.setState(before);
    refreshSliders(fileSession);
}

QString InsertSliderAtSelectionCommand::getDescription() const
{
    return fixedText(40);
}

}  // namespace FileManagerCommands
