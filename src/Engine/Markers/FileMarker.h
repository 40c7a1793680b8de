#pragma once
#include "Markers/MarkerIdMap.h"
#include "Settings/LoadableFromXML.h"
#include "Util/FrameRange.h"
#include <QColor>
#include <QMetaType>
#include <QString>
#include <cstdint>
#include <map>
#include <vector>

class QPainter;
class LinearMapping;
class FrameNumberFormatter;
class SearchHistoryData;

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
    // The same description, and the colour word decodes (a point as kind 5)
    // to the same rgb and kind: an edit that changed nothing.
    bool matches(const QString& otherDescription, int32_t rgb, int32_t kind) const;
};

class FileMarkerInfoList : public std::vector<FileMarkerInfo>
{
public:
    using std::vector<FileMarkerInfo>::vector;

    // resolveTemporaryId on every record.
    void resolveTemporaryIds(const MarkerIdMap& idMap, int64_t newFileId);

    // A word kept beside the records; FileMarkerData::copyToInfos clears it.
    uint32_t extra = 0;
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

// Anything a marker strip of the time ruler can show and move: it has a frame
// range and remembers the pixel rectangle it was last drawn in.
class TimeRulerMarker
{
public:
    virtual ~TimeRulerMarker() = default;

    // Stores the range; the result and the meaning of zoom are the
    // implementation's.
    virtual int setRange(FrameRange range, bool zoom) = 0;
    virtual void requestUpdate() = 0;
    virtual FrameRange getRange() const = 0;
    virtual FrameRange getSecondaryRange() const = 0;
    virtual void centerOn(int32_t frame, int32_t halfSpan) = 0;

    // Stores top and bottom of the rectangle alone.
    void setVerticalExtent(int32_t newTop, int32_t newBottom)
    {
        top = newTop;
        bottom = newBottom;
    }

    // The rectangle on the strip in pixels.
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
};

// One marker of a sound file: a point or a range of frames with a
// description, a colour word and the two ids of the metadata database.
//
// Colour word, read as unsigned: below 0xFF000000 the low 24 bits are the
// RGB value (red in bits 0-7) and the top byte is the kind; 0xFFFFFFFE is the
// whole-file marker; 0xFFFFFFFD and 0xFFFFFFFC are the two fixed colours of
// kinds 3 and 4; any other value from 0xFF000000 up is kind 2 with its low 24
// bits as colour.
class FileMarker : public TimeRulerMarker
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
    // Longest description the XML reader takes; longer texts are cut.
    static constexpr int maxXmlDescriptionLength = 32768;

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
    // A copy of other with the file id replaced.
    FileMarker(int64_t newFileId, const FileMarker& other);

    // TimeRulerMarker: setRange stores the range and returns 0; getRange is
    // the range; the secondary range is {0, 0}; the others do nothing.
    int setRange(FrameRange newRange, bool zoom) override;
    void requestUpdate() override {}
    FrameRange getRange() const override { return range; }
    FrameRange getSecondaryRange() const override { return FrameRange(); }
    void centerOn(int32_t, int32_t) override {}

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
    // decodeColorCode of this marker's word and range.
    int32_t getKind() const;
    // The automatic colour of the index-th marker of a kind, packed RGB.
    static uint32_t colorForIndex(int32_t index, int32_t kind);
    static QColor colorForIndexQColor(int32_t index, int32_t kind);
    // Lighten: lightness x factor (at most 0.98) and, unless the factor is
    // exactly 1, saturation x saturationFactor (at most 1). Darken:
    // lightness x 0.8. Packed RGB in and out.
    static uint32_t shadeColor(uint32_t rgb, bool lighten, double factor, double saturationFactor);
    // Draws the small colour sign of a marker kind (0 range, 1 take, 5
    // point; other shapes draw nothing) at the pixel position.
    static void paintColorIcon(uint32_t rgb, int32_t shape, bool highlighted, QPainter* painter, int x, int y);
    // Index of the fixed kinds 2, 3, 4 in the marker views' tables; -1 else.
    static int32_t kindToIndex(int32_t kind);
    // The tile of the marker tile strip that shows a kind (0 add marker,
    // 1 thumb up, 2 thumb down): the strip holds the fixed kinds 2, 3, 4 in
    // the order of the views' tables. -1 for a kind without a tile.
    static int32_t tileIndexOfKind(int32_t kind) { return kindToIndex(kind); }
    // False for the kinds 0, 1 and 5, true for every other value.
    static bool isFixedColorKind(int32_t kind);

    // Colour word, start, end and description equal; ids, flags and the
    // derived texts are not compared.
    bool equals(const FileMarker& other) const;
    // Takes in the other marker: the ranges united, the descriptions joined
    // by CR LF; an ordinary colour word becomes kind 0 (5 for a point).
    // Returns the RGB part of the colour word.
    int32_t merge(const FileMarker& other);

    // One "Marker" element: the description as text, "color" as a signed
    // decimal, "start" and "end". Reading clears both ids and both
    // selection flags, keeps the colour word when "color" is absent, swaps
    // a reversed range and keeps it at or above frame 0, and cuts an
    // overlong description. A number that does not parse reads as 0.
    void readXml(const AdvXMLParser::Element& element);
    void writeXml(AdvXMLParser::Element& element) const;

    // formatFrameRangeText of this marker's range.
    QString formatTimeRange(double secondsPerFrame, const FrameNumberFormatter& formatter, bool detailed) const;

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

// Frames as times of the formatter: 2 decimals when detailed, else whole
// seconds. A point is one time (with the unit when detailed); a range is
// "start - end" with the unit on the end alone (when detailed).
QString formatFrameRangeText(const FrameRange& range, double secondsPerFrame, const FrameNumberFormatter& formatter,
                             bool detailed);

// What a marker list knows of one file.
struct FileMarkerFileInfo
{
    FileMarkerFileInfo();
    // timeFormat is the formatter type for frameCount x secondsPerFrame
    // seconds, seconds not allowed.
    FileMarkerFileInfo(const QString& name, const QString& path, double secondsPerFrame, int32_t frameCount,
                       bool isOpen);

    QString name;                   // file name or the session's display name
    QString path;
    double secondsPerFrame = 0.0;   // 0 when the rate is not known
    int32_t frameCount = 0;
    int32_t timeFormat = 0;         // FrameNumberFormatter type index
    bool isOpen = false;            // from an open session, not the database
};

class FileMarkerDBXMLContent;

// Hit codes of FileMarkerData::hitTest.
enum MarkerHit : int32_t {
    MarkerHitNone = 0,
    MarkerHitInside = 1,
    MarkerHitLeftEdge = 2,
    MarkerHitRightEdge = 3,
    MarkerHitPoint = 5,
    MarkerHitTakeCentre = 6
};

// A marker's range as it comes from outside (a file's marker XML, the
// marker database): ordered and never negative. The end is limited to the
// file's length only once that is known (FileMarkerData::clampRanges).
FrameRange storedMarkerRange(int32_t start, int32_t end);

// The ordered markers of one file. From the second marker on the list is
// sorted by start, then end frame; a session keeps its whole-file marker
// first. As a settings record it is the element "FileMarkers".
class FileMarkerData : public LoadableFromXML
{
public:
    // Most "Marker" elements one read takes; the rest are left out.
    static constexpr int maxXmlMarkers = 100000;

    // Ids come from the given counters, or from one process-wide pair.
    explicit FileMarkerData(FileMarkerIdCounters* idCounters = nullptr);
    // Copies everything but the attached header.
    FileMarkerData(const FileMarkerData& other);
    FileMarkerData& operator=(const FileMarkerData& other);
    ~FileMarkerData() override;

    static FileMarkerIdCounters& defaultIdCounters();
    FileMarkerIdCounters* getIdCounters() const { return idCounters; }
    // The marker counter decremented: a new temporary id.
    int64_t newTemporaryMarkerId();

    // No markers, no file records, no current marker; saved. The id map and
    // the kind filter stay.
    void clear();
    // Same count and FileMarker::equals at every index.
    bool equals(const FileMarkerData& other) const;

    // Adds a marker over the time range (frames rounded half up); an
    // existing marker (after the first) with the same frame range is
    // returned instead. Codes -5 (take) and -1 (ordinary) get an automatic
    // colour; every other code is used as the RGB value. All markers are
    // deselected and the new one becomes current. Returns its id. Code -2
    // (the whole-file marker) leaves the saved flag as it was.
    int64_t addMarker(double startSeconds, double endSeconds, double secondsPerFrame, const QString& description,
                      int32_t colorCode, int64_t fileId);
    // Adds a marker built from the record unless its id is there already;
    // either way the id becomes current.
    void addMarkerFromInfo(const FileMarkerInfo& info);
    // One row of the database: the kind is decoded (a kind-0 description
    // starting "take" or "Aufnahme" is a take), rows of a hidden kind are
    // skipped while the kind filter is on, the marker is appended unsorted.
    void addFromDatabase(int64_t fileId, int64_t markerId, const FrameRange& range, const QString& description,
                         uint32_t colorWord);
    // Copies of other's markers with the file id replaced, appended
    // unsorted; hidden kinds are left out while the kind filter is on.
    void appendCopiesWithFileId(int64_t newFileId, const FileMarkerData& other);

    FileMarker* findMarkerById(int64_t markerId);
    const FileMarker* findMarkerById(int64_t markerId) const;
    // Erases the marker, keeping the order; false when no marker has the id.
    bool removeMarker(int64_t markerId);
    bool removeMarkerById(int64_t markerId) { return removeMarker(markerId); }
    // Erases every selected marker; true when one or more went.
    bool removeSelected();
    // Merges every further selected marker into the first selected one,
    // which stays selected and becomes current; false (nothing changed)
    // with fewer than two selected. No re-sort.
    bool mergeSelected();
    // Sorts from the second marker on by start, then end frame.
    void sortMarkers();
    void setMarkerId(FileMarker& marker, int64_t newId);
    // temporary id -> permanent id (an existing key takes the new value).
    void recordPermanentId(int64_t temporaryId, int64_t permanentId);

    // The whole-file marker (colour word -2) over {0, frameCount} first in
    // the list: an existing one further down moves to the front, else one
    // is made with the default description. It follows the audio, so the
    // saved flag stays as it was.
    void createWholeFileMarker(int32_t frameCount, int64_t fileId);
    // The first marker's range when it is the whole-file marker, else
    // createWholeFileMarker.
    void updateWholeFileMarker(int32_t frameCount, int64_t fileId);

    // Keeps every range within [0, frameCount] (reversed ones swapped
    // first): for markers read from a file of that length.
    void clampRanges(int32_t frameCount);

    void copyToInfos(FileMarkerInfoList& out) const;
    // Replaces all markers by ones built from the records.
    void assignFromInfos(const FileMarkerInfoList& list);
    // With append: copies of other's markers except its first are appended.
    // Without: the list becomes a copy of other's. Every marker taken over
    // is deselected and gets a new temporary id; the list is re-sorted from
    // its second marker on.
    void copyFrom(const FileMarkerData& other, bool append);
    void mergeMarkers(const FileMarkerData& other, bool append) { copyFrom(other, append); }

    // Each marker's visible flag from the kind filter (enabled or not);
    // nothing without a filter.
    void applyKindVisibility();
    void setKindFilter(SearchHistoryData* filter) { kindFilter = filter; }
    SearchHistoryData* getKindFilter() const { return kindFilter; }
    void setKindFilterEnabled(bool on) { kindFilterEnabled = on; }
    bool isKindFilterEnabled() const { return kindFilterEnabled; }

    int64_t getCurrentMarkerId() const { return currentMarkerId; }
    void setCurrentMarkerId(int64_t markerId) { currentMarkerId = markerId; }
    // Not for the whole-file marker; nothing for an unknown id.
    void setMarkerSelected(int64_t markerId, bool on);
    void setMarkerComparison(int64_t markerId, bool on);
    // Selects exactly that marker (the whole-file marker too) and makes it
    // current.
    void selectOnly(int64_t markerId);
    // moreThanOne: at least two selected; otherwise at least one (cached).
    bool hasSelection(bool moreThanOne = false);
    // The next marker after the frame (frame < 0: after the current one),
    // selected and made current; null when there is none.
    FileMarker* selectNext(int32_t frame);
    // The last marker before the frame (frame < 0: before the current one).
    FileMarker* selectPrevious(int32_t frame);

    // Which marker the pixel x of a time strip touches (MarkerHit). x moves
    // to the edge, point or centre that was hit. The tolerance is the
    // shared hit tolerance unless one is given.
    int32_t hitTest(const FrameRange& visibleRange, const LinearMapping& scale, int& x, FileMarker*& hit);
    int32_t hitTest(const FrameRange& visibleRange, const LinearMapping& scale, int& x, FileMarker*& hit,
                    double tolerancePx);
    // The shared pick distance in pixels; 3.5 x the vertical screen factor
    // until the slider settings set it.
    static double getHitTolerance();
    static void setHitTolerance(double pixels);

    // The record of the file, or a shared empty record.
    const FileMarkerFileInfo& getFileInfo(int64_t fileId) const;
    // formatFrameRangeText with the marker's file record.
    QString formatMarkerTimeRange(const FileMarker& marker, bool detailed) const;

    bool isSaved() const { return saved; }
    void setSaved(bool value) { saved = value; }
    bool isNavigating() const { return navigating; }
    void setNavigating(bool on) { navigating = on; }
    FileMarkerDBXMLContent* getHeader() const { return header; }

    size_t size() const { return markers.size(); }
    bool empty() const { return markers.empty(); }

    // "FileMarkers": the attached header's attributes and one "Marker"
    // child per marker. Reading replaces the markers (unsorted, in document
    // order, at most maxXmlMarkers).
    void read(AdvXMLParser::Element& element) override;
    void write(AdvXMLParser::Element& element) override;
    QString getElementName() const override;

    // Reads the markers (and the header, when one is attached) out of a
    // settings document text, such as the one embedded in a sound file,
    // and keeps their ranges within [0, frameCount] (frameCount < 0: no
    // upper limit). A text that does not parse is logged and leaves the
    // list as it was: false.
    bool loadFromEmbeddedText(const QString& text, int32_t frameCount);

    std::vector<FileMarker> markers;
    MarkerIdMap idMap;              // temporary id -> permanent id
    std::map<int64_t, FileMarkerFileInfo> fileInfos;

private:
    // Every change of the list: it is no longer what the database holds.
    void markChanged()
    {
        saved = false;
        selectionCacheValid = false;
    }
    void sortFromSecond();
    // Deselects the current marker and selects the one a step forward or
    // back lands on (see selectNext / selectPrevious).
    FileMarker* selectStep(int32_t frame, bool forward);
    bool isKindHidden(int32_t kind) const;
    void readMarkers(AdvXMLParser::Element& element);

    FileMarkerIdCounters* idCounters;
    FileMarkerDBXMLContent* header = nullptr;
    SearchHistoryData* kindFilter = nullptr;
    bool saved = true;
    bool selectionCacheValid = true;
    bool anySelected = false;
    bool navigating = false;
    bool kindFilterEnabled = false;
    int64_t currentMarkerId = 0;

    friend class FileMarkerDBXMLContent;
};

// The identity of one save of a marker list: written as attributes of
// "FileMarkers" into the sound file, and without markers into the database,
// so that opening a file can tell whether both come from the same save.
class FileMarkerDBXMLContent : public LoadableFromXML
{
public:
    // With an owner the header attaches itself to it (and detaches when
    // destroyed). With fill, tag is a new UUID text and saveTime now.
    explicit FileMarkerDBXMLContent(FileMarkerData* owner = nullptr, bool fill = false);
    ~FileMarkerDBXMLContent() override;
    FileMarkerDBXMLContent(const FileMarkerDBXMLContent&) = delete;
    FileMarkerDBXMLContent& operator=(const FileMarkerDBXMLContent&) = delete;

    // "tag", "computer", "user" as texts, "saveTime" as a 64-bit decimal;
    // an absent attribute (or one that does not parse) keeps its field.
    void read(AdvXMLParser::Element& element) override;
    void write(AdvXMLParser::Element& element) override;
    QString getElementName() const override;

    FileMarkerData* getOwner() const { return owner; }

    QString tag;
    QString computer;
    QString user;
    int64_t saveTime = 0;           // seconds since 1970-01-01 UTC
    uint32_t markerCount = 0;       // shown when the user picks a copy

private:
    FileMarkerData* owner;

    friend class FileMarkerData;
};

// Registers "FileMarker" with the Qt meta-type system. Calling it again does
// no harm.
void registerFileMarkerMetaType();

Q_DECLARE_METATYPE(FileMarker)
