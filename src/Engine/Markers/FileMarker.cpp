/*
 * Keeps a list of markers over frame ranges of sound files and answers what is selected, what lies
 * under the mouse and how a marker reads as text. Each marker packs kind and RGB into one 32-bit
 * word, and title and take number are derived from description, colour and range, so those must be
 * set first. Index 0 of the list is meant for the whole-file marker; sorting and the duplicate
 * search start at index 1. New markers get negative temporary ids, which an id map later turns
 * into permanent ones. Code that alters the selection must also reset the cached selection answer.
 */
#include "Markers/FileMarker.h"
#include "Options/AuxWindowLayout.h"
#include "Platform/DpiScale.h"
#include "Settings/ColorTable.h"
#include "Settings/LinearMapping.h"
#include "Text/StringTable.h"
#include "Util/FrameNumberFormatter.h"
#include "Util/Rounding.h"
#include <QColor>
#include <QPainter>
#include <QPointF>
#include <QPolygonF>
#include <QRectF>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <iterator>

namespace {

// Gives an empty string when there is no string table, so callers need no check of their own.
QString wholeFileDescription()
{
    QString text;
    if (const StringTable* table = StringTable::getInstance())
        table->getTextW(FileMarker::wholeFileDescriptionId, text);
    return text;
}

// Accepts 0 to 9 only; QChar::isDigit would also take the digits of other scripts.
bool isAsciiDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

bool byRange(const FileMarker& a, const FileMarker& b)
{
    return a.range < b.range;
}

// Red goes into the lowest byte: red 0x12, green 0x34, blue 0x56 give 0x563412. The top byte stays
// zero, which leaves room for the kind.
uint32_t packRgb(const QColor& c)
{
    return static_cast<uint32_t>(c.red()) | (static_cast<uint32_t>(c.green()) << 8)
           | (static_cast<uint32_t>(c.blue()) << 16);
}

// Reverses packRgb and ignores the top byte, so a full colour word with its kind may be passed
// too.
QColor unpackRgb(uint32_t rgb)
{
    return QColor(static_cast<int>(rgb & 0xFFu), static_cast<int>((rgb >> 8) & 0xFFu),
                  static_cast<int>((rgb >> 16) & 0xFFu));
}

// A frame position as a strip pixel, rounded as everywhere else.
int toPixel(const LinearMapping& scale, double frame)
{
    const double pixel = scale.map(frame);
    // A scale without a usable mapping can yield NaN or infinity, which must not reach the integer
    // conversion; such positions become pixel 0.
    return std::isfinite(pixel) ? roundToInt32(pixel) : 0;
}

} // namespace

// ---- FileMarkerInfo ----

void FileMarkerInfo::resolveTemporaryId(const MarkerIdMap& idMap, int64_t newFileId)
{
    fileId = newFileId;
    // Negative ids are temporary. With -3 mapped to 57, id -3 becomes 57; an id missing from the
    // map stays negative, and permanent ids are left alone.
    if (markerId < 0) {
        const auto found = idMap.find(markerId);
        if (found != idMap.end())
            markerId = found->second;
    }
}

// Compares the decoded colour instead of the raw word, so on an empty range the kind counts as
// PointKind whatever the kind byte of an ordinary word says.
bool FileMarkerInfo::matches(const QString& otherDescription, int32_t rgb, int32_t kind) const
{
    if (description != otherDescription)
        return false;
    int32_t ownRgb = 0;
    const int32_t ownKind = FileMarker::decodeColorCode(color, ownRgb, range.start == range.end);
    return ownRgb == rgb && ownKind == kind;
}

void FileMarkerInfoList::resolveTemporaryIds(const MarkerIdMap& idMap, int64_t newFileId)
{
    for (FileMarkerInfo& info : *this)
        info.resolveTemporaryId(idMap, newFileId);
}

// Title and take number are left out because the constructor that takes a snapshot derives them
// again. Unlike FileMarkerInfo as filled by getInfo, the snapshot carries the visible flag.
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
    // Must come after range and colour are set, since both decide whether a take number is
    // extracted.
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
    // The colour has to be set before the description: the test for the whole-file code and the
    // take number both read it. A whole-file marker without text gets the standard one from the
    // string table.
    setColor(rgb, kind);
    setDescription(color == wholeFileCode && description.isEmpty() ? wholeFileDescription() : description);
}

// Takes the colour word as it stands, kind included, where the constructor above builds it from
// RGB and kind.
FileMarker::FileMarker(int64_t fileId, int64_t markerId, const FrameRange& range, const QString& description,
                       uint32_t colorWord, bool selected)
    : fileId(fileId), markerId(markerId), range(range), color(colorWord), selected(selected)
{
    setDescription(color == wholeFileCode && description.isEmpty() ? wholeFileDescription() : description);
}

// Copies everything, the marker id included, and replaces only the file id.
FileMarker::FileMarker(int64_t newFileId, const FileMarker& other) : FileMarker(other)
{
    fileId = newFileId;
}

// Stores the range as given and returns 0 in every case; the flag is ignored. Title, take number
// and list order are not refreshed here.
int FileMarker::setRange(FrameRange newRange, bool)
{
    range = newRange;
    return 0;
}

// The title is the text before the first CR, LF or tab. For a take that is not a point, the first
// run of digits in the title becomes the take number: "take 12b" followed by a line break and
// "loud" gives the title "take 12b" and the number "12".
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
    // Words from 0xFF000000 upward are special codes without a kind byte, so they are ruled out
    // before the top byte is read as a kind.
    if (color < 0xFF000000u && !isPoint() && (color >> 24) == TakeKind && !title.isEmpty()) {
        int first = 0;
        while (first < title.size() && !isAsciiDigit(title.at(first)))
            ++first;
        int last = first;
        while (last < title.size() && isAsciiDigit(title.at(last)))
            ++last;
        // Without a digit, first and last both equal the title length and the take number stays
        // empty.
        takeNumber = title.mid(first, last - first);
    }
}

// Whole-file kind wins over any RGB. A negative rgb is taken as a ready colour word and the kind
// is dropped, so -1 becomes 0xFFFFFFFF. Otherwise the kind goes into the top byte: kind 2 with
// 0x563412 gives 0x02563412.
void FileMarker::setColor(int32_t rgb, int32_t kind)
{
    if (kind == WholeFileKind)
        color = wholeFileCode;
    else if (rgb >= 0)
        color = (static_cast<uint32_t>(kind) << 24) | (static_cast<uint32_t>(rgb) & 0xFFFFFFu);
    else
        color = static_cast<uint32_t>(rgb);
}

// The two fixed codes stand for set colours and are translated; for other words the low 24 bits
// are the colour.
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

// The description comes last because it derives the take number from the new range and colour. The
// visible flag keeps its value.
void FileMarker::setInfo(const FileMarkerInfo& info)
{
    markerId = info.markerId;
    fileId = info.fileId;
    range = info.range;
    color = info.color;
    selected = info.selected;
    comparisonSelected = info.comparisonSelected;
    setDescription(info.description);
}

// Splits a colour word into RGB and kind. Below 0xFF000000 the top byte is the kind, except that
// an empty range makes it a point. Above, the two fixed codes are recognised and each remaining
// word counts as whole-file.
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

// The kind is worked out anew on each call, so a range that shrinks to one position turns into a
// point while its stored word stays the same.
int32_t FileMarker::getKind() const
{
    int32_t rgb = 0;
    return decodeColorCode(color, rgb, isPoint());
}

uint32_t FileMarker::colorForIndex(int32_t index, int32_t kind)
{
    return packRgb(colorForIndexQColor(index, kind));
}

QColor FileMarker::colorForIndexQColor(int32_t index, int32_t kind)
{
    // Golden-ratio steps of the hue keep neighbouring markers apart.
    double hue = index * 0.618033988749895;
    // Taking off the floor leaves a hue from 0 up to 1, as fromHslF needs, also for a negative
    // index. Index 3 gives 1.854 and so hue 0.854.
    hue -= std::floor(hue);
    double saturation = 0.5;
    double lightness = 0.6;
    if (kind == TakeKind) {
        saturation = 0.25;
        lightness = 0.5;
    } else if (kind == PointKind) {
        lightness = 0.85;
    }
    return QColor::fromHslF(hue, saturation, lightness, 1.0);
}

// Lightening multiplies the lightness by factor and stops at 0.98, just short of white: 0.5 with
// factor 2.5 would be 1.25 and becomes 0.98. Darkening uses a fixed 0.8 and ignores both factors.
// The result has a zero top byte, so a kind passed in with rgb is lost.
uint32_t FileMarker::shadeColor(uint32_t rgb, bool lighten, double factor, double saturationFactor)
{
    const QColor c = unpackRgb(rgb);
    qreal hue = 0, saturation = 0, lightness = 0, alpha = 0;
    c.getHslF(&hue, &saturation, &lightness, &alpha);
    if (hue < 0)
        hue = 0;   // achromatic colours report hue -1
    if (lighten) {
        lightness = std::min(lightness * factor, 0.98);
        if (saturationFactor != 1.0)
            saturation = std::min(saturation * saturationFactor, 1.0);
    } else {
        lightness *= 0.8;
    }
    // Keeps both values within 0 to 1, the range fromHslF accepts, even when a caller passes a
    // negative factor.
    lightness = std::max<qreal>(0.0, std::min<qreal>(lightness, 1.0));
    saturation = std::max<qreal>(0.0, std::min<qreal>(saturation, 1.0));
    return packRgb(QColor::fromHslF(hue, saturation, lightness, 1.0));
}

// Draws a rectangle for a range, a circle for a take and a triangle for a point; other shapes draw
// nothing. The painter's state is saved and restored, so every path after save() has to reach
// restore().
void FileMarker::paintColorIcon(uint32_t rgb, int32_t shape, bool highlighted, QPainter* painter, int x, int y)
{
    if (!painter)
        return;
    const QColor fill = unpackRgb(rgb);
    qreal hue = 0, saturation = 0, lightness = 0, alpha = 0;
    fill.getHslF(&hue, &saturation, &lightness, &alpha);
    if (hue < 0)
        hue = 0;
    const qreal edgeLightness = highlighted ? std::min<qreal>(lightness * 2.5, 0.98) : lightness * 0.8;
    const QColor edge = QColor::fromHslF(hue, saturation, edgeLightness, 1.0);

    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, true);
    QPen pen(edge);
    pen.setWidthF(highlighted ? 1.5 : 1.0);
    painter->setPen(pen);
    painter->setBrush(QBrush(fill, Qt::SolidPattern));

    DpiScale* dpi = DpiScale::instance();
    const double sx = dpi->getFactorX();
    const double sy = dpi->getFactorY();
    // Scaling enlarges the shape, while x and y are divided by the same factors below and so keep
    // the icon's position. With factor 1.5 and x = 30, x0 is about 20.38, which is drawn at 30.57.
    painter->scale(sx, sy);
    // Half a pixel puts the 1-pixel edge on pixel centres; the small extra
    // in x centres the triangle, whose width is 8 x sqrt(3).
    const double x0 = (x + 0.5 + 0.07179677) / sx;
    const double y0 = (y + 0.5 - 2) / sy;
    switch (shape) {
    case RangeKind:
        painter->drawRect(QRectF(QPointF(x0, y0 + 6), QPointF(x0 + 14, y0 + 14)));
        break;
    case TakeKind:
        // The centre lies half a triangle width to the right, and radius 6 around y0 + 10 spans y0
        // + 4 to y0 + 16, the same height as the triangle.
        painter->drawEllipse(QPointF(x0 + 6.92820323, y0 + 10), 6.0, 6.0);
        break;
    case PointKind: {
        QPolygonF triangle;
        // An equilateral triangle pointing down: side 13.856, height 13.856 x 0.866 = 12.
        triangle << QPointF(x0, y0 + 4) << QPointF(x0 + 13.85640646, y0 + 4) << QPointF(x0 + 6.92820323, y0 + 16);
        painter->drawPolygon(triangle);
        break;
    }
    default:
        break;
    }
    painter->restore();
}

int32_t FileMarker::kindToIndex(int32_t kind)
{
    switch (kind) {
    case WholeFileKind:
        return 0;
    case FixedColorKind3:
        return 1;
    case FixedColorKind4:
        return 2;
    default:
        return -1;
    }
}

// The mask 0xFA leaves out bits 0 and 2, so the values 0, 1, 4 and 5 do not pass it while 2, 3 and
// 8 do. FixedColorKind4 is therefore tested by itself.
bool FileMarker::isFixedColorKind(int32_t kind)
{
    return (kind & 0xFA) != 0 || kind == FixedColorKind4;
}

// Compares content only; ids, selection and visibility do not count.
bool FileMarker::equals(const FileMarker& other) const
{
    return color == other.color && range.start == other.range.start && range.end == other.range.end
           && description == other.description;
}

int32_t FileMarker::merge(const FileMarker& other)
{
    range.unite(other.range);
    // An ordinary colour keeps its RGB but takes the kind of the merged
    // extent, so a merged take is no longer a take; special codes stay.
    if (static_cast<int32_t>(color) >= 0) {
        // The range has already been united, so isPoint() speaks of the merged extent: two points
        // at different positions become a range.
        const uint32_t kind = isPoint() ? static_cast<uint32_t>(PointKind) : static_cast<uint32_t>(RangeKind);
        color = (kind << 24) | (color & 0xFFFFFFu);
    }
    // Runs after the colour change so that the number of a former take is cleared. With the line
    // break in between, the title remains that of this marker.
    setDescription(description + QStringLiteral("\r\n") + other.description);
    return getRgb();
}

QString FileMarker::formatTimeRange(double secondsPerFrame, const FrameNumberFormatter& formatter,
                                    bool detailed) const
{
    return formatFrameRangeText(range, secondsPerFrame, formatter, detailed);
}

// A point yields one time, a range "start - end". Both ends use the same number of digits, but the
// detailed flag itself is handed on for the last time only.
QString formatFrameRangeText(const FrameRange& range, double secondsPerFrame, const FrameNumberFormatter& formatter,
                             bool detailed)
{
    constexpr int capacity = 128;
    const int digits = detailed ? 2 : 0;
    QString start;
    if (range.start == range.end) {
        formatter.format(start, capacity, digits, range.start * secondsPerFrame, detailed);
        return start;
    }
    QString end;
    formatter.format(start, capacity, digits, range.start * secondsPerFrame, false);
    formatter.format(end, capacity, digits, range.end * secondsPerFrame, detailed);
    return start + QStringLiteral(" - ") + end;
}

// Compares with the text the string table gives now, so a stored text that differs from it counts
// as the user's own.
bool FileMarker::isDefaultWholeFileMarker() const
{
    return color == wholeFileCode && (description.isEmpty() || description == wholeFileDescription());
}

// ---- FileMarkerData ----

FileMarkerData::FileMarkerData(FileMarkerIdCounters* idCounters)
    : idCounters(idCounters ? idCounters : &defaultIdCounters())
{
}

// One set of counters, made on first use, serves every list built without its own. Temporary ids
// thus stay distinct across those lists.
FileMarkerIdCounters& FileMarkerData::defaultIdCounters()
{
    static FileMarkerIdCounters counters;
    return counters;
}

// Counts downward: a counter at 0 gives -1, then -2. The sign is what marks an id as temporary.
int64_t FileMarkerData::newTemporaryMarkerId()
{
    return --idCounters->markers;
}

// The code -5 adds a take and -1 a range or point, both with a colour chosen here; -2 adds without
// marking the list as changed. If a marker after the first already has this range, its id is
// returned and nothing changes, not even the selection.
int64_t FileMarkerData::addMarker(double startSeconds, double endSeconds, double secondsPerFrame,
                                  const QString& description, int32_t colorCode, int64_t fileId)
{
    const FrameRange range(secondsToFrame(startSeconds, secondsPerFrame), secondsToFrame(endSeconds, secondsPerFrame));
    if (markers.size() > 1) {
        for (auto it = markers.begin() + 1; it != markers.end(); ++it)
            if (it->range == range)
                return it->markerId;
    }
    for (FileMarker& marker : markers)
        marker.selected = false;

    const int64_t id = newTemporaryMarkerId();
    int32_t rgb = colorCode;
    // Points get RangeKind as well; decodeColorCode reports them as points because their range is
    // empty.
    int32_t kind = colorCode == -5 ? FileMarker::TakeKind : FileMarker::RangeKind;
    if (colorCode == -5 || colorCode == -1) {
        if (ColorTable::getFlag(ColorTable::AutomaticMarkerColors)) {
            // Turns the id into an index from 0: id -1 gives 0 and id -5 gives 4, so successive
            // ids step through the hues.
            const int64_t index = (id < 0 ? -id : id) - 1;
            rgb = static_cast<int32_t>(FileMarker::colorForIndex(static_cast<int32_t>(index), kind));
        } else {
            const int entry = colorCode == -5                 ? ColorTable::AutoMarker
                              : startSeconds >= endSeconds ? ColorTable::PointMarker
                                                           : ColorTable::RangeMarker;
            // The mask keeps the value non-negative; setColor would take a negative one as a
            // complete colour word.
            rgb = static_cast<int32_t>(ColorTable::getColor(entry) & 0xFFFFFFu);
        }
    }
    markers.push_back(FileMarker(fileId, id, range, description, rgb, kind, false));
    // Not sortMarkers(), which would mark the list as changed even for code -2. Sorting moves the
    // markers, hence the id and not a pointer is returned.
    sortFromSecond();
    // The whole-file marker follows the audio; adding it is no change of
    // the user's markers.
    selectionCacheValid = false;
    if (colorCode != -2)
        markChanged();
    currentMarkerId = id;
    return id;
}

// A marker whose id is already present is not overwritten, but it still becomes the current one.
void FileMarkerData::addMarkerFromInfo(const FileMarkerInfo& info)
{
    if (!findMarkerById(info.markerId)) {
        markers.push_back(FileMarker(info));
        sortMarkers();
        markChanged();
    }
    currentMarkerId = info.markerId;
}

// The pointer leads into the vector and holds only until markers are added, removed or sorted.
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

// currentMarkerId is not adjusted. If it named the removed marker, later steps find no marker for
// it and act as if there were no current one.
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

// Leaves index 0 in place for the whole-file marker; with two markers there is only one left to
// order, so nothing is done. Markers with equal ranges keep their order. Marking the change is
// left to the caller.
void FileMarkerData::sortFromSecond()
{
    if (markers.size() > 2)
        std::stable_sort(markers.begin() + 1, markers.end(), byRange);
}

void FileMarkerData::copyToInfos(FileMarkerInfoList& out) const
{
    out.clear();
    out.extra = 0;
    out.reserve(markers.size());
    for (const FileMarker& marker : markers) {
        FileMarkerInfo info;
        marker.getInfo(info);
        out.push_back(std::move(info));
    }
}

// Takes the order of the infos without sorting, so a whole-file marker has to be the first entry.
// Afterwards there is no current marker, which the id 0 stands for.
void FileMarkerData::assignFromInfos(const FileMarkerInfoList& list)
{
    currentMarkerId = 0;
    markers.resize(list.size());
    for (size_t i = 0; i < list.size(); ++i)
        markers[i].setInfo(list[i]);
    markChanged();
}

// Appending leaves out the first marker of the other list, the place of its whole-file marker;
// replacing takes all. The markers taken over are deselected and get new temporary ids, so they
// cannot clash with their sources.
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
    // Has to run before sorting, while the new markers still stand together at the end. Appending
    // a list of 4 to one of 3 makes indices 3 to 5 the new ones.
    for (size_t i = firstNew; i < markers.size(); ++i) {
        markers[i].selected = false;
        markers[i].markerId = newTemporaryMarkerId();
    }
    sortMarkers();
}

// The header is not copied: it points back to one owner, and the destructor of a copy would cut it
// off from the original list. The id counters are shared, so both lists go on drawing distinct
// temporary ids.
FileMarkerData::FileMarkerData(const FileMarkerData& other)
    : LoadableFromXML(other),
      markers(other.markers),
      idMap(other.idMap),
      fileInfos(other.fileInfos),
      idCounters(other.idCounters),
      header(nullptr),
      kindFilter(other.kindFilter),
      saved(other.saved),
      selectionCacheValid(other.selectionCacheValid),
      anySelected(other.anySelected),
      navigating(other.navigating),
      kindFilterEnabled(other.kindFilterEnabled),
      currentMarkerId(other.currentMarkerId)
{
}

FileMarkerData& FileMarkerData::operator=(const FileMarkerData& other)
{
    if (this == &other)
        return *this;
    // The header belongs to this list and stays attached to it.
    markers = other.markers;
    idMap = other.idMap;
    fileInfos = other.fileInfos;
    idCounters = other.idCounters;
    kindFilter = other.kindFilter;
    saved = other.saved;
    selectionCacheValid = other.selectionCacheValid;
    anySelected = other.anySelected;
    navigating = other.navigating;
    kindFilterEnabled = other.kindFilterEnabled;
    currentMarkerId = other.currentMarkerId;
    return *this;
}

// The header may outlive the list and must not keep a pointer to it.
FileMarkerData::~FileMarkerData()
{
    if (header)
        header->owner = nullptr;
}

// An emptied list counts as saved. The cached answer is valid at once, as no markers means no
// selection.
void FileMarkerData::clear()
{
    currentMarkerId = 0;
    fileInfos.clear();
    markers.clear();
    saved = true;
    selectionCacheValid = true;
    anySelected = false;
}

// Compares position by position, so the same markers in another order are not equal.
bool FileMarkerData::equals(const FileMarkerData& other) const
{
    if (markers.size() != other.markers.size())
        return false;
    for (size_t i = 0; i < markers.size(); ++i)
        if (!markers[i].equals(other.markers[i]))
            return false;
    return true;
}

// Nothing is hidden unless the filter is both present and switched on.
bool FileMarkerData::isKindHidden(int32_t kind) const
{
    return kindFilterEnabled && kindFilter && !kindFilter->isMarkerTypeVisible(kind);
}

// An ordinary range whose text starts with "take" or "Aufnahme" (case matters) is loaded as a
// take. The filter is asked after that, so such a marker is judged as a take. Hidden kinds are not
// added at all. Nothing is sorted here; after loading, the caller has to see to the order.
void FileMarkerData::addFromDatabase(int64_t fileId, int64_t markerId, const FrameRange& range,
                                     const QString& description, uint32_t colorWord)
{
    int32_t rgb = 0;
    int32_t kind = FileMarker::decodeColorCode(colorWord, rgb, range.start == range.end);
    if (kind == FileMarker::RangeKind) {
        if (range.start == range.end)
            kind = FileMarker::PointKind;
        else if (description.startsWith(QLatin1String("take")) || description.startsWith(QLatin1String("Aufnahme")))
            kind = FileMarker::TakeKind;
    }
    if (isKindHidden(kind))
        return;
    // Whole-file markers keep their word as read, since setColor would replace it with the one
    // standard code.
    if (kind == FileMarker::WholeFileKind)
        markers.push_back(FileMarker(fileId, markerId, range, description, colorWord, false));
    else
        markers.push_back(FileMarker(fileId, markerId, range, description, rgb, kind, false));
    markChanged();
}

// The copies keep their marker ids and selection, unlike in copyFrom, and are appended unsorted.
// Kinds hidden by this list's filter are skipped.
void FileMarkerData::appendCopiesWithFileId(int64_t newFileId, const FileMarkerData& other)
{
    // Copied first: other may be this list.
    const std::vector<FileMarker> incoming = other.markers;
    for (const FileMarker& marker : incoming) {
        if (isKindHidden(marker.getKind()))
            continue;
        markers.push_back(FileMarker(newFileId, marker));
    }
    markChanged();
}

bool FileMarkerData::removeSelected()
{
    const auto removed = std::remove_if(markers.begin(), markers.end(), [](const FileMarker& m) { return m.selected; });
    if (removed == markers.end())
        return false;
    markers.erase(removed, markers.end());
    markChanged();
    return true;
}

// Joins all selected markers into the first of them and needs at least two. With indices 2, 4 and
// 5 of six selected, 4 and 5 go into 2 and four markers remain.
bool FileMarkerData::mergeSelected()
{
    // The list size serves as "none found yet", as it is no valid index.
    size_t target = markers.size();
    int selectedCount = 0;
    for (size_t i = 0; i < markers.size(); ++i) {
        if (!markers[i].selected)
            continue;
        ++selectedCount;
        if (target == markers.size())
            target = i;
    }
    if (selectedCount < 2)
        return false;
    for (size_t i = target + 1; i < markers.size(); ++i)
        if (markers[i].selected)
            markers[target].merge(markers[i]);
    // Deselected for a moment so that removeSelected() erases only the markers merged into it.
    markers[target].selected = false;
    const int64_t targetId = markers[target].markerId;
    removeSelected();
    // Markers before the target are never erased, so its index holds.
    markers[target].selected = true;
    currentMarkerId = targetId;
    markChanged();
    return true;
}

// Moves the current-marker id along with the marker, so it stays current when a temporary id is
// replaced. The id 0 means no current marker and is not followed.
void FileMarkerData::setMarkerId(FileMarker& marker, int64_t newId)
{
    if (currentMarkerId == marker.markerId && currentMarkerId != 0)
        currentMarkerId = newId;
    marker.markerId = newId;
}

// Only notes the pair, replacing an earlier entry for the same temporary id; the markers
// themselves are not touched.
void FileMarkerData::recordPermanentId(int64_t temporaryId, int64_t permanentId)
{
    idMap[temporaryId] = permanentId;
}

// Leaves an existing whole-file marker at the front untouched, its range included;
// updateWholeFileMarker is the one that refreshes the range. A negative frame count is taken as 0.
void FileMarkerData::createWholeFileMarker(int32_t frameCount, int64_t fileId)
{
    if (!markers.empty() && markers.front().isWholeFileMarker())
        return;
    const FrameRange whole(0, std::max<int32_t>(0, frameCount));
    // A whole-file marker further down (a list put together from elsewhere)
    // moves to the front rather than getting a twin.
    const auto found = std::find_if(markers.begin(), markers.end(),
                                    [](const FileMarker& m) { return m.isWholeFileMarker(); });
    if (found != markers.end()) {
        // Brings the found marker forward and shifts those before it by one: A, B, W, C becomes W,
        // A, B, C.
        std::rotate(markers.begin(), found, found + 1);
        markers.front().range = whole;
    } else {
        markers.insert(markers.begin(), FileMarker(fileId, newTemporaryMarkerId(), whole, QString(),
                                                   FileMarker::wholeFileCode, false));
    }
    // The marker that used to be first takes its sorted place.
    sortFromSecond();
    selectionCacheValid = false;
}

void FileMarkerData::updateWholeFileMarker(int32_t frameCount, int64_t fileId)
{
    if (!markers.empty() && markers.front().isWholeFileMarker())
        markers.front().range = FrameRange(0, std::max<int32_t>(0, frameCount));
    else
        createWholeFileMarker(frameCount, fileId);
}

// Negative positions are raised to 0, so a start of -20 becomes 0. There is no upper limit here,
// as the length of the file is not known; clampRanges applies that one.
FrameRange storedMarkerRange(int32_t start, int32_t end)
{
    FrameRange range(start, end);
    range.normalize();
    range.start = std::max<int32_t>(range.start, 0);
    range.end = std::max<int32_t>(range.end, 0);
    return range;
}

// Brings both ends into 0 to frameCount. At 1000 frames, 900 to 1200 becomes 900 to 1000, while
// 1100 to 1200 shrinks to a point at 1000. The list is marked as changed only if a range really
// moved.
void FileMarkerData::clampRanges(int32_t frameCount)
{
    const int32_t limit = std::max<int32_t>(0, frameCount);
    bool changed = false;
    for (FileMarker& marker : markers) {
        FrameRange r = marker.range;
        r.normalize();
        r.start = std::min(std::max<int32_t>(r.start, 0), limit);
        r.end = std::min(std::max<int32_t>(r.end, 0), limit);
        if (r != marker.range) {
            marker.range = r;
            // The take number depends on whether the marker is a point.
            marker.setDescription(marker.description);
            changed = true;
        }
    }
    if (changed)
        markChanged();
}

// Sets the flags from the filter even when kindFilterEnabled is off; without a filter they stay as
// they are.
void FileMarkerData::applyKindVisibility()
{
    if (!kindFilter)
        return;
    for (FileMarker& marker : markers)
        marker.visible = kindFilter->isMarkerTypeVisible(marker.getKind());
}

// The whole-file marker cannot be selected this way, and unknown ids are ignored.
void FileMarkerData::setMarkerSelected(int64_t markerId, bool on)
{
    FileMarker* marker = findMarkerById(markerId);
    if (!marker || marker->isWholeFileMarker())
        return;
    marker->selected = on;
    selectionCacheValid = false;
}

void FileMarkerData::setMarkerComparison(int64_t markerId, bool on)
{
    if (FileMarker* marker = findMarkerById(markerId)) {
        marker->comparisonSelected = on;
        selectionCacheValid = false;
    }
}

// An unknown id clears the selection and is still stored as current.
void FileMarkerData::selectOnly(int64_t markerId)
{
    for (FileMarker& marker : markers)
        marker.selected = marker.markerId == markerId;
    currentMarkerId = markerId;
    // The selection changed, so the cached answer is stale.
    selectionCacheValid = false;
}

// The question for more than one is counted afresh and stops at the second hit. The simple
// question uses the cache, so code that sets a selected flag directly must reset
// selectionCacheValid.
bool FileMarkerData::hasSelection(bool moreThanOne)
{
    if (moreThanOne) {
        int count = 0;
        for (const FileMarker& marker : markers)
            if (marker.selected && ++count >= 2)
                return true;
        return false;
    }
    if (!selectionCacheValid) {
        anySelected = std::any_of(markers.begin(), markers.end(), [](const FileMarker& m) { return m.selected; });
        selectionCacheValid = true;
    }
    return anySelected;
}

namespace {

// The marker a step forward lands on: the first starting after frame, or
// with a negative frame the one after the current marker (the first when
// there is no current one; the current one again at the end of the list).
FileMarker* markerAfter(std::vector<FileMarker>& markers, FileMarker* current, int32_t frame)
{
    if (frame >= 0) {
        // The first hit is the nearest one only because the list is sorted by range. A marker
        // starting at 0 is never reached here, as frame is at least 0.
        for (FileMarker& marker : markers)
            if (marker.range.start > frame)
                return &marker;
        return nullptr;
    }
    // front() needs a non-empty list, which selectStep has checked.
    if (!current)
        return &markers.front();
    // The subtraction is valid only for a pointer into this same vector.
    const size_t index = static_cast<size_t>(current - markers.data());
    return index + 1 < markers.size() ? &markers[index + 1] : current;
}

// A step back: the last marker starting before frame (else the current
// one), or with a negative frame the one before the current marker.
FileMarker* markerBefore(std::vector<FileMarker>& markers, FileMarker* current, int32_t frame)
{
    if (frame < 0) {
        if (!current)
            return nullptr;
        const size_t index = static_cast<size_t>(current - markers.data());
        return index > 0 ? &markers[index - 1] : current;
    }
    FileMarker* found = nullptr;
    // Runs through the whole list and keeps the last match: with starts 100 and 300 and frame 250,
    // the marker at 100 is found.
    for (FileMarker& marker : markers)
        if (marker.range.start < frame)
            found = &marker;
    return found ? found : current;
}

} // namespace

FileMarker* FileMarkerData::selectNext(int32_t frame)
{
    return selectStep(frame, true);
}

FileMarker* FileMarkerData::selectPrevious(int32_t frame)
{
    return selectStep(frame, false);
}

FileMarker* FileMarkerData::selectStep(int32_t frame, bool forward)
{
    if (markers.empty())
        return nullptr;
    FileMarker* current = findMarkerById(currentMarkerId);
    // Only the current marker is deselected, before the search. If the search ends on the same
    // marker again, it is selected anew below.
    if (current)
        current->selected = false;
    FileMarker* found = forward ? markerAfter(markers, current, frame) : markerBefore(markers, current, frame);
    selectionCacheValid = false;
    // currentMarkerId is kept, so the next step can still start from that marker although it is no
    // longer selected.
    if (!found)
        return nullptr;
    found->selected = true;
    currentMarkerId = found->markerId;
    return found;
}

namespace {
// Negative: not set yet; the first reader takes the screen default.
std::atomic<double> sharedHitTolerance{-1.0};
}

double FileMarkerData::getHitTolerance()
{
    double value = sharedHitTolerance.load();
    if (value < 0.0) {
        value = 3.5 * DpiScale::instance()->getFactorY();
        double unset = -1.0;
        // If another thread has set a value in the meantime, the exchange fails and puts that
        // value into unset, so all callers get the same tolerance.
        if (!sharedHitTolerance.compare_exchange_strong(unset, value))
            value = unset;
    }
    return value;
}

void FileMarkerData::setHitTolerance(double pixels)
{
    // Negative, infinite and NaN values become 0, since a negative one would mean "not set". With
    // 0, no point, edge or take centre is hit any more, only the inside of ranges.
    sharedHitTolerance.store(std::isfinite(pixels) && pixels >= 0.0 ? pixels : 0.0);
}

int32_t FileMarkerData::hitTest(const FrameRange& visibleRange, const LinearMapping& scale, int& x,
                                FileMarker*& hit)
{
    return hitTest(visibleRange, scale, x, hit, getHitTolerance());
}

// Points are tried in a pass of their own first, so a point lying on a range can still be caught.
// On a hit at a point, an edge or a take centre, x is moved to the exact pixel. Callers must go by
// the return value: hit may have been written even when MarkerHitNone comes back.
int32_t FileMarkerData::hitTest(const FrameRange& visibleRange, const LinearMapping& scale, int& x, FileMarker*& hit,
                                double tolerancePx)
{
    if (markers.size() <= 1)
        return MarkerHitNone;
    // The fraction is dropped and the limit itself is already too far: 3.5 becomes 3 and catches
    // distances of 0 to 2 pixels.
    const int t = static_cast<int>(tolerancePx);
    const int32_t first = visibleRange.start;
    const int32_t last = visibleRange.end;
    // Works in 64 bits so that the difference of two extreme pixel values cannot overflow.
    auto far = [](int64_t a, int64_t b, int64_t limit) { return std::llabs(a - b) >= limit; };
    for (FileMarker& marker : markers) {
        if (marker.isWholeFileMarker() || !marker.visible || !marker.isPoint())
            continue;
        if (marker.range.start < first || marker.range.start >= last)
            continue;
        const int p = toPixel(scale, marker.range.start);
        if (!far(x, p, t)) {
            hit = &marker;
            x = p;
            return MarkerHitPoint;
        }
    }
    for (FileMarker& marker : markers) {
        if (marker.isWholeFileMarker() || !marker.visible || marker.isPoint())
            continue;
        // Only ranges overlapping the visible part count; one that ends just where the view starts
        // is left out.
        if (marker.range.start >= last || marker.range.end <= first)
            continue;
        if (marker.getKind() == FileMarker::TakeKind) {
            // Computed in double because end minus start could overflow in 32 bits. A take from
            // 100 to 300 has its centre at 200.
            const double centre = (static_cast<double>(marker.range.end) - marker.range.start) * 0.5 + marker.range.start;
            const int c = toPixel(scale, centre);
            // A take can be caught at its centre only, hence twice the tolerance; its edges and
            // inside are not tested.
            if (!far(x, c, 2 * static_cast<int64_t>(t))) {
                hit = &marker;
                x = c;
                return MarkerHitTakeCentre;
            }
            continue;
        }
        if (marker.range.start >= marker.range.end)
            continue;
        const int left = toPixel(scale, marker.range.start);
        const int right = toPixel(scale, marker.range.end);
        hit = &marker;
        // The left edge is tested first, so it wins on a range so narrow that both edges are
        // within reach.
        if (!far(x, left, t)) {
            x = left;
            return MarkerHitLeftEdge;
        }
        if (!far(x, right, t)) {
            x = right;
            return MarkerHitRightEdge;
        }
        if (left < x && x < right)
            return MarkerHitInside;
    }
    return MarkerHitNone;
}

FileMarkerFileInfo::FileMarkerFileInfo() : FileMarkerFileInfo(QString(), QString(), 0.0, 0, false)
{
}

FileMarkerFileInfo::FileMarkerFileInfo(const QString& name, const QString& path, double secondsPerFrame,
                                       int32_t frameCount, bool isOpen)
    : name(name), path(path), secondsPerFrame(secondsPerFrame), frameCount(frameCount), isOpen(isOpen)
{
    // The total length picks the time format, for example 441000 frames of 1/44100 s make 10 s.
    // Only the type index is kept, so all markers of the file can be shown in the same format.
    const FrameNumberFormatter formatter(frameCount * secondsPerFrame, false);
    timeFormat = formatter.getTypeIndex();
}

// An unknown id yields one shared empty record instead of an error. For known ids the reference
// leads into the map and ends when the entry is removed, as clear() does.
const FileMarkerFileInfo& FileMarkerData::getFileInfo(int64_t fileId) const
{
    const auto found = fileInfos.find(fileId);
    if (found != fileInfos.end())
        return found->second;
    static const FileMarkerFileInfo none;
    return none;
}

// The type stored for the file replaces the one the formatter starts with. For an unknown file
// secondsPerFrame is 0, so every time comes out as zero.
QString FileMarkerData::formatMarkerTimeRange(const FileMarker& marker, bool detailed) const
{
    const FileMarkerFileInfo& info = getFileInfo(marker.fileId);
    FrameNumberFormatter formatter(0.0, true);
    formatter.setType(info.timeFormat);
    return marker.formatTimeRange(info.secondsPerFrame, formatter, detailed);
}
