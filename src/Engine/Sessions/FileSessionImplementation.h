#pragma once
#include "Engine/MainAppWindow.h"
#include "Sessions/FileMarker.h"
#include "Tones/SliderData.h"
#include "Util/FrameNumberFormatter.h"
#include "Util/FrameRange.h"
#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

class RecordingDestination;
class PeakPyramid;
class FileSession;
class WaveViewLoadListener;
namespace Options {
class QuillonOptions;
struct ToneGeneratorOptions;
}

// The state of one open sound file shared by the windows that show it, as
// far as the audio commands use it: the audio store, the peak data, the
// markers and sliders, the time texts and the take counters. The windows,
// analysers and the undo history join it later; until then the store and the
// peak data are given from outside and not owned.
class FileSessionImplementation
{
public:
    explicit FileSessionImplementation(RecordingDestination* fileManager = nullptr,
                                       FileMarkerIdCounters* markerIdCounters = nullptr);
    ~FileSessionImplementation();
    FileSessionImplementation(const FileSessionImplementation&) = delete;
    FileSessionImplementation& operator=(const FileSessionImplementation&) = delete;

    // Seconds per frame (both copies) follow the rate; 0 while the rate is 0.
    void setSamplingRate(uint32_t rate);
    // The store's length in frames; 0 without a store.
    int32_t getNumFrames() const;

    // The text of the string id used as a format with the start and end of
    // the range as time texts with three decimals.
    QString formatRangeDescription(int32_t textId, const FrameRange& range) const;

    // Brings the whole-file marker (always the first) to {0, length},
    // creating it when it is missing.
    void updateWholeFileMarker();
    // Makes sure the first marker is a whole-file marker over {0, length}:
    // one found further down the list moves to the front, else a new one is
    // made with the default description and the file's database id.
    void createWholeFileMarker();
    // Called after every audio edit: the file has changed and the whole-file
    // marker follows the new length; with resetView the time texts are chosen
    // for the new length. A non-empty selection becomes the selection with
    // the cursor at its start, an empty one clears it, null leaves it alone;
    // the cursor stays within the new length.
    void onAudioEdited(const FrameRange* selection, bool resetView);
    // Clears storeSynced and unchangedSinceSave.
    void clearSyncedFlags();

    RecordingDestination* fileManager;  // the audio store; not owned yet
    PeakPyramid* peakData = nullptr;    // waveform peaks over the store; not owned yet
    SliderData sliderData;
    SliderSetState sliderSnapshot;      // the slider set before the current slider edit
    FileMarkerData markers;
    std::vector<FileSession*> handles;  // the windows; commands use the first
    int64_t databaseFileId = 0;         // 0 = not registered, negative = temporary
    FrameNumberFormatter timeFormatter;
    double secondsPerFrame = 0.0;
    uint32_t samplingRate = 0;
    double analysisSecondsPerFrame = 0.0; // 1 / samplingRate, for the command texts
    bool storeSynced = false;
    bool unchangedSinceSave = true;
    int32_t recordedTakes = 0;
    int32_t generatedTakes = 0;
    // What the windows show of the last edit until they join the session.
    FrameRange selection;
    int32_t cursorFrame = 0;
    // Lent by the engine, not owned; null when absent.
    Options::QuillonOptions* options = nullptr;
    const Options::ToneGeneratorOptions* toneGeneratorOptions = nullptr;  // null: the defaults
    FileSessionManager::MainAppWindow* mainWindow = nullptr;
};
