// Feeds arbitrary bytes, as the marker database file, to MarkerDatabase:
// opens it (schema checks and upgrades), reads what it holds, registers a
// file, searches, saves that file's markers and reads them back, renames and
// deletes the file.
//
// Promises checked: every marker read is ordered and never negative; a save
// that reports itself committed (the list counts as saved) reads back as
// the markers saved; a file renamed is found under its new path.
#include "FuzzSupport.h"
#include "Markers/FileMarker.h"
#include "Sessions/MarkerDatabase.h"
#include <cstddef>
#include <cstdint>
#include <cstdio>

using FuzzSupport::finding;

namespace {

const QString soundPath = FuzzSupport::markerDatabaseSoundPath();
const QString renamedPath = QStringLiteral("/nonexistent/lumo-fuzz/renamed.wav");
constexpr int rate = FuzzSupport::markerDatabaseRate;
constexpr int32_t frames = FuzzSupport::markerDatabaseFrames;

void checkRanges(const FileMarkerData& list)
{
    for (const FileMarker& marker : list.markers)
        if (marker.range.start < 0 || marker.range.start > marker.range.end)
            finding("a marker read from the database with a reversed or negative range");
}

// The same markers, in the same order: ranges, descriptions and what the
// colour words stand for (the database stores a point's word as kind 5).
bool sameMarkers(const FileMarkerData& a, const FileMarkerData& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        const FileMarker& x = a.markers[i];
        const FileMarker& y = b.markers[i];
        int32_t rgbX = 0;
        int32_t rgbY = 0;
        if (x.range != y.range || x.description != y.description
            || FileMarker::decodeColorCode(x.color, rgbX, x.isPoint()) != FileMarker::decodeColorCode(y.color, rgbY, y.isPoint())
            || rgbX != rgbY)
            return false;
    }
    return true;
}

// The list as one line per marker, for the report of a finding.
void printList(const char* what, const FileMarkerData& list)
{
    std::fprintf(stderr, "%s (%zu markers):\n", what, list.size());
    for (const FileMarker& marker : list.markers)
        std::fprintf(stderr, "  [%d, %d] color %08x \"%s\"\n", marker.range.start, marker.range.end, marker.color,
                     qPrintable(marker.description));
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzSupport::startTarget("MarkerDatabaseFuzz");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString path = FuzzSupport::writeInput(QStringLiteral("markers.db"), data, size);
    {
        MarkerDatabase db;
        if (db.open(path)) {
            FileMarkerData inactive(db.getIdCounters());
            db.loadInactiveFileMarkers(inactive, true);
            checkRanges(inactive);

            QString xml;
            int64_t fileId = db.registerFile(soundPath, rate, frames, &xml, false);
            FileMarkerData list(db.getIdCounters());
            if (fileId > 0) {
                db.activateFile(fileId);
                db.loadFileMarkers(fileId, list);
                checkRanges(list);
            }
            FileMarkerData found(db.getIdCounters());
            db.searchMarkers(list, found, QStringLiteral("take"), MarkerDatabase::SearchDescriptions | MarkerDatabase::SearchPaths,
                             fileId);
            checkRanges(found);
            db.searchMarkers(list, found, QStringLiteral("\"(* NEAR/"), MarkerDatabase::SearchDescriptions, fileId);
            db.saveTemporaryMarkers(fileId, list);

            // The session's list after an edit: its whole-file marker and
            // markers of its own.
            list.clear();
            list.createWholeFileMarker(frames, fileId);
            list.addMarker(0.5, 1.0, 1.0 / rate, QStringLiteral("take 1"), -5, fileId);
            list.addMarker(2.0, 2.0, 1.0 / rate, QStringLiteral("point"), 0x3366CC, fileId);
            list.addMarker(3.0, 4.5, 1.0 / rate, QStringLiteral("range\nsecond line"), -1, fileId);
            list.setSaved(false);
            db.saveFileAndMarkers(fileId, soundPath, rate, frames, xml, list);
            if (list.isSaved()) {
                FileMarkerData back(db.getIdCounters());
                db.loadFileMarkers(fileId, back);
                if (!sameMarkers(back, list)) {
                    printList("saved", list);
                    printList("read back", back);
                    finding("markers read back after a committed save differ from those saved");
                }
            }
            if (fileId > 0 && db.renameFile(fileId, renamedPath)) {
                if (db.findFileId(renamedPath) != fileId)
                    finding("a renamed file is not found under its new path");
                db.deleteFile(fileId);
            }
        }
    }
    FuzzSupport::clearTempFolder();
    return 0;
}
