#include "Sessions/FileSessionImplementation.h"
#include "Audio/DataSources.h"
#include "Text/StringTable.h"
#include <algorithm>

FileSessionImplementation::FileSessionImplementation(RecordingDestination* fileManager,
                                                     FileMarkerIdCounters* markerIdCounters)
    : fileManager(fileManager), markers(markerIdCounters), timeFormatter(0.0, true)
{
}

FileSessionImplementation::~FileSessionImplementation() = default;

void FileSessionImplementation::setSamplingRate(uint32_t rate)
{
    samplingRate = rate;
    secondsPerFrame = rate ? 1.0 / rate : 0.0;
    analysisSecondsPerFrame = secondsPerFrame;
}

int32_t FileSessionImplementation::getNumFrames() const
{
    return fileManager ? std::max<int32_t>(0, fileManager->getNumFrames()) : 0;
}

QString FileSessionImplementation::formatRangeDescription(int32_t textId, const FrameRange& range) const
{
    const QString startText = timeFormatter.format(3, range.start * analysisSecondsPerFrame);
    const QString endText = timeFormatter.format(3, range.end * analysisSecondsPerFrame);
    QString text;
    if (const StringTable* table = StringTable::getInstance())
        table->formatTextW(textId, text, startText, endText);
    return text;
}

void FileSessionImplementation::updateWholeFileMarker()
{
    if (!markers.empty() && markers.markers.front().isWholeFileMarker())
        markers.markers.front().range = FrameRange(0, getNumFrames());
    else
        createWholeFileMarker();
}

void FileSessionImplementation::createWholeFileMarker()
{
    std::vector<FileMarker>& list = markers.markers;
    if (!list.empty() && list.front().isWholeFileMarker())
        return;
    const FrameRange whole(0, getNumFrames());
    // A whole-file marker further down (a list put together from elsewhere)
    // moves to the front rather than getting a twin.
    const auto found = std::find_if(list.begin(), list.end(),
                                    [](const FileMarker& m) { return m.isWholeFileMarker(); });
    if (found != list.end()) {
        std::rotate(list.begin(), found, found + 1);
        list.front().range = whole;
    } else {
        QString description;
        if (const StringTable* table = StringTable::getInstance())
            table->getTextW(FileMarker::wholeFileDescriptionId, description);
        list.insert(list.begin(), FileMarker(databaseFileId, markers.newTemporaryMarkerId(), whole, description,
                                             FileMarker::wholeFileCode, false));
    }
    // The marker that used to be first now takes its sorted place.
    markers.sortMarkers();
}

void FileSessionImplementation::onAudioEdited(const FrameRange* newSelection, bool resetView)
{
    clearSyncedFlags();
    updateWholeFileMarker();
    if (newSelection) {
        if (newSelection->isEmpty()) {
            selection = FrameRange();
        } else {
            selection = *newSelection;
            cursorFrame = newSelection->start;
        }
    }
    cursorFrame = std::min(std::max(cursorFrame, 0), getNumFrames());
    if (resetView)
        timeFormatter.setTypeForDuration(getNumFrames() * secondsPerFrame, true);
}

void FileSessionImplementation::clearSyncedFlags()
{
    storeSynced = false;
    unchangedSinceSave = false;
}
