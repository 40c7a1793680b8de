// The marker edits of a session and bringing a marker into view.
#include "Analysis/WaveViewModelInput.h"
#include "Audio/Command.h"
#include "Commands/MarkerCommands.h"
#include "Markers/FileMarker.h"
#include "Sessions/FileSessionImplementation.h"
#include "Sessions/FileSessionViewData.h"
#include "Analysis/FreqViewModelInput.h"
#include "Sessions/SessionEngineServices.h"
#include "Util/Rounding.h"
#include <algorithm>

using namespace FileMarkerCommands;

namespace
{
// Colour codes of the marker requests.
constexpr int32_t ordinaryMarkerCode = -1;
// Only a request: addMarker works out the span for it and then stores the marker under
// ordinaryMarkerCode.
constexpr int32_t tenSecondRequestCode = -6;
// Longest stretch of the whole-file marker that showing it brings into view.
constexpr double wholeFileShownSeconds = 30.0;

int32_t markerFramesFor(double seconds, double secondsPerFrame)
{
    // Written as a negated test so that a NaN frame length gives 0 too, like a zero or negative
    // one.
    if (!(secondsPerFrame > 0.0))
        return 0;
    return clampInt64ToInt32(roundHalfUp(seconds / secondsPerFrame));
}

FrameRange columnFrames(const FrameRange& columns, int32_t hop)
{
    // The product is formed in 64 bits because column times hop can pass the 32-bit range. Columns
    // 10 to 20 with a hop of 256 give frames 2560 to 5120.
    return FrameRange(clampInt64ToInt32(int64_t(columns.start) * hop), clampInt64ToInt32(int64_t(columns.end) * hop));
}
}  // namespace

// The span comes from the ten-second request, else from the selection, else from the cursor. The
// marker enters the list first and the command is built from the stored one; a duplicate range
// runs no command and returns the id of the marker that has it.
int64_t FileSessionImplementation::addMarker(FileSessionViewData& view, bool makeCurrent, int32_t code,
                                             const QString& description)
{
    const WaveViewModelInput& wave = view.getWaveViewModelInput();
    const double spf = wave.secondsPerFrame;
    const FrameRange selected = wave.getSelection();
    const double cursorTime = std::max(0, wave.getCursorFrame()) * spf;
    double start = 0.0;
    double end = 0.0;
    if (code == tenSecondRequestCode) {
        // Ten seconds around the cursor; a marker cannot begin before the
        // file does.
        start = std::max(0.0, cursorTime - 5.0);
        // Only the start is held at zero, so a cursor at 3 s gives a marker from 0 to 8 s.
        end = cursorTime + 5.0;
        code = ordinaryMarkerCode;
    } else if (selected.isEmpty()) {
        start = end = cursorTime;
    } else {
        start = selected.start * spf;
        end = selected.end * spf;
    }

    const size_t countBefore = markers.size();
    const int64_t id = markers.addMarker(start, end, spf, description, code, databaseFileId);
    // The same frame range again gives the marker already there.
    if (markers.size() == countBefore)
        return id;
    const FileMarker* added = markers.findMarkerById(id);
    if (added)
        runCommand(new AddMarkerCommand(this, *added, makeCurrent));
    return id;
}

void FileSessionImplementation::changeMarker(FileSessionViewData& view, const FileMarkerInfo& previousInfo,
                                             const FileMarker& marker)
{
    (void)view;
    runCommand(new ChangeMarkerCommand(this, previousInfo, marker));
}

void FileSessionImplementation::setFileDescription(FileSessionViewData& view, const QString& text)
{
    (void)view;
    updateWholeFileMarker();
    if (markers.empty())
        return;
    const FileMarker& wholeFile = markers.markers.front();
    FileMarkerInfo before;
    wholeFile.getInfo(before);
    // The text is set on a copy, so the marker in the list still has its old description when the
    // command receives both states.
    FileMarker changed(wholeFile);
    changed.setDescription(text);
    runCommand(new ChangeMarkerCommand(this, before, changed));
}

void FileSessionImplementation::deleteSelectedMarkers(FileSessionViewData& view)
{
    (void)view;
    FileMarkerInfoList snapshot;
    // Taken before the loop clears any comparison mark, so that the recorded state is the one
    // before the whole edit.
    markers.copyToInfos(snapshot);
    for (FileMarker& marker : markers.markers) {
        if (marker.selected && marker.comparisonSelected) {
            markers.setMarkerComparison(marker.markerId, false);
            if (engine)
                engine->setMarkerComparison(marker.markerId, false);
        }
    }
    if (!markers.removeSelected())
        return;
    // The markers are already gone from the list, so the command is recorded here and not run.
    recordCommand(new ModifyMarkersCommand(this, 2, snapshot));
    if (engine)
        engine->notifyFileMarkersChanged(nullptr);
}

void FileSessionImplementation::mergeSelectedMarkers(FileSessionViewData& view)
{
    (void)view;
    FileMarkerInfoList snapshot;
    markers.copyToInfos(snapshot);
    if (!markers.mergeSelected())
        return;
    recordCommand(new ModifyMarkersCommand(this, 3, snapshot));
    if (engine)
        engine->notifyFileMarkersChanged(nullptr);
}

void FileSessionImplementation::showMarker(FileSessionViewData& view, const FileMarker& marker, bool fitToMarker,
                                           bool selectRange, bool animate)
{
    FreqViewModelInput& freqInput = view.getFreqViewModelInput();
    WaveViewModelInput& waveInput = view.getWaveViewModelInput();
    const double spf = waveInput.secondsPerFrame;

    markers.setCurrentMarkerId(marker.markerId);
    FrameRange r = marker.range;
    FrameRange v = freqInput.getVisibleFrames();

    // A long file is shown from its beginning rather than squeezed whole.
    if (marker.isWholeFileMarker() && r.length() * spf > wholeFileShownSeconds)
        r = FrameRange(0, markerFramesFor(wholeFileShownSeconds, spf));

    const bool isRange = r.start < r.end;
    if (isRange) {
        // The margin is an eightieth of the length on each side: frames 1000 to 1800 get 10 more
        // at both ends, 990 to 1810.
        const int32_t pad = static_cast<int32_t>(roundHalfUp((r.end - r.start) / 80.0));
        const FrameRange padded(std::max(0, r.start - pad), clampInt64ToInt32(int64_t(r.end) + pad));
        // The fit is worked out on a copy; the window's own input must keep its zoom, since only
        // one of the cases below uses the fitted range.
        FreqViewModelInput fitted(freqInput);
        fitted.setVisibleTimeFromFrames(padded);
        fitted.refitToVisibleTime();
        const FrameRange target = columnFrames(fitted.requestedColumns, fitted.hop());
        if (fitToMarker) {
            v = target;
        } else if (r.length() > v.length()) {
            // Too long for the present view, so its beginning is shown; centring would put the
            // start out of sight.
            v.moveStartTo(r.start);
        } else if (v != target) {
            v.centerOn(static_cast<int32_t>(roundHalfUp((r.end - r.start) * 0.5 + r.start)));
        }
    } else {
        v.centerOn(r.start);
    }
    // Centring near the beginning can give a negative start: frame 100 in the middle of a
    // 1000-frame view would begin it at -400.
    v.shiftToNonNegative();

    // The animated path hands the target range and the marker's start to the engine and returns,
    // leaving the zoom and both cursor records untouched here.
    if (animate) {
        if (isRange && selectRange)
            applySelection(view, r);
        if (engine)
            engine->animateViewToRange(*this, v.start, v.length(), r.start);
        return;
    }
    freqInput.zoomToFrameRange(v);
    waveInput.setCursorFrame(r.start);
    cursorFrame = r.start;
    if (isRange && selectRange)
        applySelection(view, r);
    else if (engine)
        engine->updateViewsIfIdle();
}
