#pragma once
#include <QMetaType>
#include <QString>
#include <cstdint>
#include <utility>
#include <vector>

namespace AdvXMLParser { class Element; }

// A half-open span [start, end) of sample frames: selections, visible spans,
// marker extents, edit ranges. start == end is a point; the canonical empty
// range is {0, 0}.
struct FrameRange
{
    int32_t start = 0;
    int32_t end = 0;

    FrameRange() = default;
    constexpr FrameRange(int32_t s, int32_t e) : start(s), end(e) {}

    int32_t length() const { return end - start; }
    bool isEmpty() const { return start >= end; }

    FrameRange& shift(int32_t offset);
    void moveStartTo(int32_t frame);
    void moveEndTo(int32_t frame);
    void shiftToNonNegative();
    int32_t centerOn(int32_t frame);
    void normalize();
    void unite(const FrameRange& other);
    bool contains(const FrameRange& other, bool* overlaps = nullptr) const;
    void intersect(const FrameRange& other, FrameRange& out) const;
    void split(const FrameRange& other, FrameRange& inside, FrameRange& before, FrameRange& after,
               bool keepOrder) const;
    void splitWithOffset(const FrameRange& other, FrameRange& inside, int32_t& offset, FrameRange& before,
                         FrameRange& after) const;
    QString toString() const;                       // "[%i,%i]"
    void readFromXML(const AdvXMLParser::Element& element);   // attributes "start", "end"
    void writeToXML(AdvXMLParser::Element& element) const;

    bool operator==(const FrameRange& o) const { return start == o.start && end == o.end; }
    bool operator!=(const FrameRange& o) const { return !(*this == o); }
    bool operator<(const FrameRange& o) const { return start < o.start || (start == o.start && end < o.end); }
};

// The shared {0, 0} that callers pass to mean "no range".
const FrameRange& emptyFrameRange();
FrameRange& intersectFrameRanges(FrameRange& out, const FrameRange& a, const FrameRange& b);
void symmetricDifferenceOfFrameRanges(const FrameRange& a, const FrameRange& b, FrameRange& first,
                                      FrameRange& second);

// Returns the new count; entries behind it carry no meaning.
int normalizeFrameRanges(FrameRange* array, int count);
// As normalizeFrameRanges, then sets the left-over entries to {0, 0}.
int normalizeFrameRangeArray(FrameRange* array, int count);
// Merges overlapping and touching entries in place without sorting.
int mergeFrameRanges(FrameRange* first, FrameRange* last);

// A list of frame ranges with the set operations of the segment table, the
// edit commands and the view models.
class FrameRangeSet : public std::vector<FrameRange>
{
public:
    using std::vector<FrameRange>::vector;

    void normalize();
    void mergeOverlapping();
    bool findRange(const FrameRange& range, bool* overlaps = nullptr, FrameRange* found = nullptr) const;
    void intersectAndSubtract(const FrameRangeSet& other, FrameRangeSet& inside, FrameRangeSet& outside,
                              bool merge) const;
    bool clipOverlaps(FrameRangeSet& out) const;
};

// {basePosition, offset}: from basePosition on, positions move by offset.
using InsertedRangeTable = std::vector<std::pair<int32_t, int32_t>>;
void recordInsertedRange(int32_t& total, const FrameRange& range, InsertedRangeTable& table);

// Registers "FrameRange" and "FrameRangeSet" with the Qt meta-type system so
// that both can travel in queued signals. Called once at start-up; calling it
// again does no harm.
void registerFrameRangeMetaTypes();

Q_DECLARE_METATYPE(FrameRange)
Q_DECLARE_METATYPE(FrameRangeSet)
