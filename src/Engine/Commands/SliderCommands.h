#pragma once
#include "Audio/Command.h"
#include "Tones/SliderData.h"
#include "Util/FrameRange.h"
#include <QString>
#include <cstdint>

class FileSessionImplementation;

namespace FileManagerCommands {

// The deletion and insertion rules of the markers (FileMarkerCommands) on
// the time-bound sliders of the set. Seconds become frames rounded half up;
// a value whose frame a rule changes is stored back as frames x seconds per
// frame, every other value keeps its exact float. A split slider's first
// part is an exact copy placed directly before it. Nothing happens without a
// usable seconds per frame.
void deleteSliderFrames(SliderData& sliders, const FrameRange& deleted, double secondsPerFrame);
void insertSliderFrames(SliderData& sliders, int32_t at, int32_t length, double secondsPerFrame);

// A slider edit the user interface has already made (pushed as done):
// undo puts the earlier state back, execute the one after the edit.
class SliderCommand : public Command
{
public:
    // kind 0..9: the description is string id 40 + kind.
    SliderCommand(FileSessionImplementation* fileSession, const SliderSetState& earlier, int32_t kind);

    void execute() override;
    void undo() override;
    QString getDescription() const override;

    FileSessionImplementation* fileSession;   // not owned
    SliderSetState before;
    SliderSetState after;
    int32_t kind;
};

// Inserts a slider over the session's selection; in temporal mode the
// selected time span is cleared of other sliders first (those inside go,
// those crossing its edges are cut there).
class InsertSliderAtSelectionCommand : public Command
{
public:
    InsertSliderAtSelectionCommand(FileSessionImplementation* fileSession, float pitch, int32_t sliderParameter);

    void execute() override;
    void undo() override;
    QString getDescription() const override;

    FileSessionImplementation* fileSession;   // not owned
    FrameRange selection;
    double startSeconds;
    double endSeconds;
    double secondsPerFrame;
    float pitch;
    int32_t sliderParameter;
    SliderSetState before;
};

}  // namespace FileManagerCommands
