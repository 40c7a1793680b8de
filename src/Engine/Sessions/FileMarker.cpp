/*
 * Keeps the markers of an audio file, each a frame range with a description and a packed color
 * word, and converts them to and from the info and snapshot records. The color word holds the kind
 * in its top byte and the color in the lower three, while words from 0xFF000000 up are special
 * codes. In the list the first position is set apart: sorting, the search for duplicates and
 * appending start at the second marker. New markers get temporary ids from a counter that runs
 * downwards and may be shared by several lists; negative ids are later exchanged for final ones
 * through an id map.
 */
#include "Sessions/FileMarker.h"
#include "Settings/ColorTable.h"
#include "Text/StringTable.h"
#include "Util/Rounding.h"
#include <QColor>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>

namespace {

// Stays empty while there is no string table, so callers have to cope with an empty description.
QString wholeFileDescription()
{
    QString text;
    if (const StringTable* table = StringTable::getInstance())
        table->getTextW(FileMarker::wholeFileDescriptionId, text);
    return text;
}

bool isAsciiDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

bool byRange(const FileMarker& a, const FileMarker& b)
{
    return a.range < b.range;
}

} // namespace

// ---- FileMarkerInfo ----

void FileMarkerInfo::resolveTemporaryId(const MarkerIdMap& idMap, int64_t newFileId)
{
    // The file id is replaced in any case, the marker id only when it is negative and the map
    // knows it; an unknown temporary id stays as it is.
    fileId = newFileId;
    if (markerId < 0) {
        const auto found = idMap.find(markerId);
        if (found != idMap.end())
            markerId = found->second;
    }
}

void FileMarkerInfoList::resolveTemporaryIds(const MarkerIdMap& idMap, int64_t newFileId)
{
    for (FileMarkerInfo& info : *this)
        info.resolveTemporaryId(idMap, newFileId);
}

// Unlike the info record that getInfo fills, a snapshot also carries visible.
FileMarkerSnapshot::FileMarkerSnapshot(const FileMarker& marker)
    : fileId(marker.fileId),
      markerId(marker.markerId),
      range(marker.range),
      description(marker.description),
      color(marker.color),
      selected(marker.selected),
      comparisonSelected(marker.comparisonSelected),
      visible(marker.visible)
{
}

// ---- FileMarker ----

FileMarker::FileMarker() = default;

FileMarker::FileMarker(const FileMarkerInfo& info)
    : fileId(info.fileId),
      markerId(info.markerId),
      range(info.range),
      color(info.color),
      selected(info.selected),
      comparisonSelected(info.comparisonSelected)
{
    // Called in the body, after range and color are set, because setDescription reads both to
    // decide about takeNumber.
    setDescription(info.description);
}

FileMarker::FileMarker(const FileMarkerSnapshot& snapshot)
    : fileId(snapshot.fileId),
      markerId(snapshot.markerId),
      range(snapshot.range),
      color(snapshot.color),
      selected(snapshot.selected),
      comparisonSelected(snapshot.comparisonSelected),
      visible(snapshot.visible)
{
    setDescription(snapshot.description);
}

FileMarker::FileMarker(int64_t fileId, int64_t markerId, const FrameRange& range, const QString& description,
                       int32_t rgb, int32_t kind, bool selected)
    : fileId(fileId), markerId(markerId), range(range), selected(selected)
{
    setColor(rgb, kind);
    // color is tested rather than kind, as setColor has already turned kind and rgb into the final
    // word.
    setDescription(color == wholeFileCode && description.isEmpty() ? wholeFileDescription() : description);
}

FileMarker::FileMarker(int64_t fileId, int64_t markerId, const FrameRange& range, const QString& description,
                       uint32_t colorWord, bool selected)
    : fileId(fileId), markerId(markerId), range(range), color(colorWord), selected(selected)
{
    setDescription(color == wholeFileCode && description.isEmpty() ? wholeFileDescription() : description);
}

// Derives title and takeNumber from the text, so description should be changed through here. The
// title ends at the first line break or tab, and takeNumber is the first run of digits in it: for
// a take that is not a point, "Take 12b3\nloud" gives the title "Take 12b3" and the number "12".
// Other markers, and titles without digits, have an empty takeNumber.
void FileMarker::setDescription(const QString& text)
{
    description = text;
    int cut = text.size();
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n') || c == QLatin1Char('\t')) {
            cut = i;
            break;
        }
    }
    title = text.left(cut);
    takeNumber.clear();
    if (color < 0xFF000000u && !isPoint() && (color >> 24) == TakeKind && !title.isEmpty()) {
        int first = 0;
        while (first < title.size() && !isAsciiDigit(title.at(first)))
            ++first;
        int last = first;
        while (last < title.size() && isAsciiDigit(title.at(last)))
            ++last;
        takeNumber = title.mid(first, last - first);
    }
}

// Kind 2 with rgb 0x112233 packs to 0x02112233. A negative rgb is itself a special code and is
// stored bit for bit, ignoring kind: -2 becomes 0xFFFFFFFE. The whole-file kind wins over both.
void FileMarker::setColor(int32_t rgb, int32_t kind)
{
    if (kind == WholeFileKind)
        color = wholeFileCode;
    else if (rgb >= 0)
        color = (static_cast<uint32_t>(kind) << 24) | (static_cast<uint32_t>(rgb) & 0xFFFFFFu);
    else
        color = static_cast<uint32_t>(rgb);
}

int32_t FileMarker::getRgb() const
{
    if (color == fixedColorCode4)
        return static_cast<int32_t>(fixedColor4);
    if (color == fixedColorCode3)
        return static_cast<int32_t>(fixedColor3);
    return static_cast<int32_t>(color & 0xFFFFFFu);
}

void FileMarker::getInfo(FileMarkerInfo& out) const
{
    out.markerId = markerId;
    out.fileId = fileId;
    out.description = description;
    out.range = range;
    out.color = color;
    out.selected = selected;
    out.comparisonSelected = comparisonSelected;
}

void FileMarker::setInfo(const FileMarkerInfo& info)
{
    markerId = info.markerId;
    fileId = info.fileId;
    range = info.range;
    color = info.color;
    selected = info.selected;
    comparisonSelected = info.comparisonSelected;
    // Last, since it depends on the range and color just taken over.
    setDescription(info.description);
}

// Splits a word into kind and color: 0x02112233 gives kind 2 and rgb 0x112233, or PointKind with
// the same rgb for a point. From 0xFF000000 up isPoint has no effect, and every code other than
// the two fixed colors counts as the whole-file kind.
int32_t FileMarker::decodeColorCode(uint32_t word, int32_t& rgb, bool isPoint)
{
    if (word < 0xFF000000u) {
        rgb = static_cast<int32_t>(word & 0xFFFFFFu);
        return isPoint ? static_cast<int32_t>(PointKind) : static_cast<int32_t>(word >> 24);
    }
    if (word == fixedColorCode4) {
        rgb = static_cast<int32_t>(fixedColor4);
        return FixedColorKind4;
    }
    if (word == fixedColorCode3) {
        rgb = static_cast<int32_t>(fixedColor3);
        return FixedColorKind3;
    }
    rgb = static_cast<int32_t>(word & 0xFFFFFFu);
    return WholeFileKind;
}

uint32_t FileMarker::colorForIndex(int32_t index, int32_t kind)
{
    // Golden-ratio steps of the hue keep neighbouring markers apart.
    double hue = index * 0.618033988749895;
    // Keeps only the fraction, as the hue must lie between 0 and 1: index 2 gives 1.236 and so
    // 0.236. With floor this holds for a negative index too.
    hue -= std::floor(hue);
    double saturation = 0.5;
    double lightness = 0.6;
    if (kind == TakeKind) {
        saturation = 0.25;
        lightness = 0.5;
    } else if (kind == PointKind) {
        lightness = 0.85;
    }
    const QColor c = QColor::fromHslF(hue, saturation, lightness, 1.0);
    // Red goes into the lowest byte and blue into the third; the top byte stays 0 for setColor to
    // put the kind in.
    return static_cast<uint32_t>(c.red()) | (static_cast<uint32_t>(c.green()) << 8)
           | (static_cast<uint32_t>(c.blue()) << 16);
}

// Compares with the text of the current string table, so a default description stored in another
// language counts as the user's own.
bool FileMarker::isDefaultWholeFileMarker() const
{
    return color == wholeFileCode && (description.isEmpty() || description == wholeFileDescription());
}

// ---- FileMarkerData ----

FileMarkerData::FileMarkerData(FileMarkerIdCounters* idCounters)
    : idCounters(idCounters ? idCounters : &defaultIdCounters())
{
}

FileMarkerIdCounters& FileMarkerData::defaultIdCounters()
{
    static FileMarkerIdCounters counters;
    return counters;
}

int64_t FileMarkerData::newTemporaryMarkerId()
{
    return --idCounters->markers;
}

// Returns the id of the new marker, or that of an existing one with the same frames, in which case
// selection, current marker and change state stay as they were. Ranges are compared after rounding
// to frames, so slightly different seconds may meet the same marker.
int64_t FileMarkerData::addMarker(double startSeconds, double endSeconds, double secondsPerFrame,
                                  const QString& description, int32_t colorCode, int64_t fileId)
{
    const FrameRange range(secondsToFrame(startSeconds, secondsPerFrame), secondsToFrame(endSeconds, secondsPerFrame));
    // The first marker is left out: a user's marker may cover the same range as the one in first
    // place.
    if (markers.size() > 1) {
        for (auto it = markers.begin() + 1; it != markers.end(); ++it)
            if (it->range == range)
                return it->markerId;
    }
    for (FileMarker& marker : markers)
        marker.selected = false;

    const int64_t id = newTemporaryMarkerId();
    int32_t rgb = colorCode;
    int32_t kind = colorCode == -5 ? FileMarker::TakeKind : FileMarker::RangeKind;
    // -5 and -1 ask for a color to be chosen here. Other codes go to setColor unchanged, where a
    // value from 0 up is a plain color and a negative one a special code.
    if (colorCode == -5 || colorCode == -1) {
        if (ColorTable::getFlag(ColorTable::AutomaticMarkerColors)) {
            // Turns the id into an index from 0, so that ids -1, -2, -3 give 0, 1, 2 and
            // successive markers get successive hues.
            const int64_t index = (id < 0 ? -id : id) - 1;
            rgb = static_cast<int32_t>(FileMarker::colorForIndex(static_cast<int32_t>(index), kind));
        } else {
            const int entry = colorCode == -5                 ? ColorTable::AutoMarker
                              : startSeconds >= endSeconds ? ColorTable::PointMarker
                                                           : ColorTable::RangeMarker;
            rgb = static_cast<int32_t>(ColorTable::getColor(entry) & 0xFFFFFFu);
        }
    }
    markers.push_back(FileMarker(fileId, id, range, description, rgb, kind, false));
    sortFromSecond();
    // The whole-file marker follows the audio; adding it is no change of
    // the user's markers.
    if (colorCode != -2)
        markChanged();
    currentMarkerId = id;
    return id;
}

void FileMarkerData::addMarkerFromInfo(const FileMarkerInfo& info)
{
    // A marker whose id is already in the list is not updated, only made current.
    if (!findMarkerById(info.markerId)) {
        markers.push_back(FileMarker(info));
        sortMarkers();
        markChanged();
    }
    currentMarkerId = info.markerId;
}

FileMarker* FileMarkerData::findMarkerById(int64_t markerId)
{
    for (FileMarker& marker : markers)
        if (marker.markerId == markerId)
            return &marker;
    return nullptr;
}

const FileMarker* FileMarkerData::findMarkerById(int64_t markerId) const
{
    return const_cast<FileMarkerData*>(this)->findMarkerById(markerId);
}

bool FileMarkerData::removeMarker(int64_t markerId)
{
    const auto found = std::find_if(markers.begin(), markers.end(),
                                    [markerId](const FileMarker& m) { return m.markerId == markerId; });
    if (found == markers.end())
        return false;
    markers.erase(found);
    markChanged();
    return true;
}

void FileMarkerData::sortMarkers()
{
    sortFromSecond();
    markChanged();
}

// Stable, so markers with equal ranges keep their order. Up to two markers leave nothing to sort,
// as the first keeps its place.
void FileMarkerData::sortFromSecond()
{
    if (markers.size() > 2)
        std::stable_sort(markers.begin() + 1, markers.end(), byRange);
}

void FileMarkerData::copyToInfos(FileMarkerInfoList& out) const
{
    out.clear();
    out.reserve(markers.size());
    for (const FileMarker& marker : markers) {
        FileMarkerInfo info;
        marker.getInfo(info);
        out.push_back(std::move(info));
    }
}

// Takes the list in its given order without sorting, so its first entry takes the first place that
// later sorts leave alone.
void FileMarkerData::assignFromInfos(const FileMarkerInfoList& list)
{
    currentMarkerId = 0;
    markers.resize(list.size());
    for (size_t i = 0; i < list.size(); ++i)
        markers[i].setInfo(list[i]);
    markChanged();
}

// Replaces this list by the other or, with append, adds all but the other's first marker. Markers
// taken over get new temporary ids, so the copies do not share ids with their source.
void FileMarkerData::copyFrom(const FileMarkerData& other, bool append)
{
    size_t firstNew = 0;
    if (append) {
        if (other.markers.empty())
            return;
        // Copied first: other may be this list.
        const std::vector<FileMarker> incoming(other.markers.begin() + 1, other.markers.end());
        firstNew = markers.size();
        markers.insert(markers.end(), incoming.begin(), incoming.end());
    } else if (&other != this) {
        markers = other.markers;
    }
    // When appending, the markers already here keep their ids and selection; otherwise firstNew is
    // 0 and the loop covers the whole list.
    for (size_t i = firstNew; i < markers.size(); ++i) {
        markers[i].selected = false;
        markers[i].markerId = newTemporaryMarkerId();
    }
    // Also marks the list as changed, so no separate call is needed.
    sortMarkers();
}
