#pragma once
#include "Util/FrameRange.h"
#include <QString>
#include <cstdint>
#include <map>
#include <vector>

// Temporary (negative) marker id -> the permanent id a save into the marker
// database gave it.
using MarkerIdMap = std::map<int64_t, int64_t>;

// The plain record of one marker that commands, dialogs and views keep.
struct FileMarkerInfo
{
    int64_t markerId = 0;           // negative while temporary
    int64_t fileId = 0;
    QString description;
    FrameRange range;
    uint32_t color = 0;             // colour word, see FileMarker
    bool selected = false;
    bool comparisonSelected = false;

    // Sets the file id; a temporary marker id found in the map becomes its
    // permanent id.
    void resolveTemporaryId(const MarkerIdMap& idMap, int64_t newFileId);
};

class FileMarkerInfoList : public std::vector<FileMarkerInfo>
{
public:
    using std::vector<FileMarkerInfo>::vector;

    // resolveTemporaryId on every record.
    void resolveTemporaryIds(const MarkerIdMap& idMap, int64_t newFileId);
};

class FileMarker;

// A copy of every stored value of one marker, from which the marker can be
// built again.
struct FileMarkerSnapshot
{
    FileMarkerSnapshot() = default;
    explicit FileMarkerSnapshot(const FileMarker& marker);

    int64_t fileId = 0;
    int64_t markerId = 0;
    FrameRange range;
    QString description;
    uint32_t color = 0;
    bool selected = false;
    bool comparisonSelected = false;
    bool visible = true;
};

// One marker of a sound file: a point or a range of frames with a
// description, a colour word and the two ids of the metadata database.
//
// Colour word, read as unsigned: below 0xFF000000 the low 24 bits are the
// RGB value (red in bits 0-7) and the top byte is the kind; 0xFFFFFFFE is the
// whole-file marker; 0xFFFFFFFD and 0xFFFFFFFC are the two fixed colours of
// kinds 3 and 4; any other value from 0xFF000000 up is kind 2 with its low 24
// bits as colour.
class FileMarker
{
public:
    enum Kind : int32_t {
        RangeKind = 0,
        TakeKind = 1,
        WholeFileKind = 2,
        FixedColorKind3 = 3,
        FixedColorKind4 = 4,
        PointKind = 5
    };

    static constexpr uint32_t wholeFileCode = 0xFFFFFFFEu;   // -2
    static constexpr uint32_t fixedColorCode3 = 0xFFFFFFFDu; // -3
    static constexpr uint32_t fixedColorCode4 = 0xFFFFFFFCu; // -4
    static constexpr uint32_t fixedColor3 = 6400899;         // 0x61AB83
    static constexpr uint32_t fixedColor4 = 1579212;         // 0x1818CC
    // String id of the default description of the whole-file marker.
    static constexpr int wholeFileDescriptionId = 35;

    // Ids 0, empty texts, range {0, 0}, colour 0, not selected, visible.
    FileMarker();
    explicit FileMarker(const FileMarkerInfo& info);
    explicit FileMarker(const FileMarkerSnapshot& snapshot);
    // The colour word from rgb and kind as setColor makes it.
    FileMarker(int64_t fileId, int64_t markerId, const FrameRange& range, const QString& description, int32_t rgb,
               int32_t kind, bool selected);
    // The colour word as given.
    FileMarker(int64_t fileId, int64_t markerId, const FrameRange& range, const QString& description,
               uint32_t colorWord, bool selected);

    // Stores the description and derives the title (up to the first CR, LF
    // or tab) and, for a take range marker, the take number (the first run
    // of decimal digits of the title).
    void setDescription(const QString& text);
    // Kind 2 stores the whole-file code; else a non-negative rgb is stored
    // with the kind in the top byte, a negative one (a special code) as it is.
    void setColor(int32_t rgb, int32_t kind);
    // The RGB of the colour word (the fixed colours for their codes).
    int32_t getRgb() const;

    void getInfo(FileMarkerInfo& out) const;
    // Takes every field of the record; visible stays.
    void setInfo(const FileMarkerInfo& info);

    // The kind of a colour word and its RGB; a point always decodes as kind 5.
    static int32_t decodeColorCode(uint32_t word, int32_t& rgb, bool isPoint);
    // The automatic colour of the index-th marker of a kind, packed RGB.
    static uint32_t colorForIndex(int32_t index, int32_t kind);

    // The whole-file code with an empty description or the default one.
    bool isDefaultWholeFileMarker() const;
    bool isWholeFileMarker() const { return color == wholeFileCode; }
    bool isPoint() const { return range.start == range.end; }

    int64_t fileId = 0;
    int64_t markerId = 0;           // negative while temporary; 0 when read from XML
    QString description;
    QString title;                  // derived
    QString takeNumber;             // derived
    FrameRange range;
    uint32_t color = 0;
    bool selected = false;
    bool comparisonSelected = false;
    bool visible = true;
};

// The pair of counters from which temporary (negative) ids are taken. Lists
// that share a pair never hand out the same id twice.
struct FileMarkerIdCounters
{
    int32_t files = 0;
    int32_t markers = 0;
};

// The ordered markers of one file. From the second marker on the list is
// sorted by start, then end frame; a session keeps its whole-file marker
// first.
class FileMarkerData
{
public:
    // Ids come from the given counters, or from one process-wide pair.
    explicit FileMarkerData(FileMarkerIdCounters* idCounters = nullptr);

    static FileMarkerIdCounters& defaultIdCounters();
    FileMarkerIdCounters* getIdCounters() const { return idCounters; }
    // The marker counter decremented: a new temporary id.
    int64_t newTemporaryMarkerId();

    // Adds a marker over the time range (frames rounded half up); an
    // existing marker (after the first) with the same frame range is
    // returned instead. Codes -5 (take) and -1 (ordinary) get an automatic
    // colour; every other code is used as the RGB value. All markers are
    // deselected and the new one becomes current. Returns its id.
    int64_t addMarker(double startSeconds, double endSeconds, double secondsPerFrame, const QString& description,
                      int32_t colorCode, int64_t fileId);
    // Adds a marker built from the record unless its id is there already;
    // either way the id becomes current.
    void addMarkerFromInfo(const FileMarkerInfo& info);
    FileMarker* findMarkerById(int64_t markerId);
    const FileMarker* findMarkerById(int64_t markerId) const;
    // Erases the marker, keeping the order; false when no marker has the id.
    bool removeMarker(int64_t markerId);
    bool removeMarkerById(int64_t markerId) { return removeMarker(markerId); }
    // Sorts from the second marker on by start, then end frame.
    void sortMarkers();

    void copyToInfos(FileMarkerInfoList& out) const;
    // Replaces all markers by ones built from the records.
    void assignFromInfos(const FileMarkerInfoList& list);
    // With append: copies of other's markers except its first are appended.
    // Without: the list becomes a copy of other's. Every marker taken over
    // is deselected and gets a new temporary id; the list is re-sorted from
    // its second marker on.
    void copyFrom(const FileMarkerData& other, bool append);
    void mergeMarkers(const FileMarkerData& other, bool append) { copyFrom(other, append); }

    int64_t getCurrentMarkerId() const { return currentMarkerId; }
    void setCurrentMarkerId(int64_t markerId) { currentMarkerId = markerId; }
    bool isSaved() const { return saved; }
    void setSaved(bool value) { saved = value; }

    size_t size() const { return markers.size(); }
    bool empty() const { return markers.empty(); }

    std::vector<FileMarker> markers;
    MarkerIdMap idMap;              // temporary id -> permanent id

private:
    // Every change of the list: it is no longer what the database holds.
    void markChanged() { saved = false; }
    void sortFromSecond();

    FileMarkerIdCounters* idCounters;
    bool saved = true;
    int64_t currentMarkerId = 0;
};
