/*
 * Does the arithmetic on half-open frame ranges: moving and cutting single ranges, merging arrays
 * in place, set operations on lists, and the table of position offsets left by insertions. The
 * cutting functions rest on one shared intersection helper, which turns any result without frames
 * into {0, 0}. Arrays are normalised by dropping points, sorting and then merging, and the list
 * methods hand their own storage to those array functions. Searching and subtracting on a list
 * rely on that normalised order, so normalize() must have run after the last change that could
 * disturb it.
 */
#include "Util/FrameRange.h"
#include "Xml/XmlValues.h"
#include "Text/Format.h"
#include "Util/Rounding.h"
#include "Xml/AdvXMLParser.h"
#include <algorithm>

namespace {

// The constexpr constructor makes this a compile-time constant, so it already holds its value when
// static objects elsewhere are being initialised.
const FrameRange noRange(0, 0);

// The intersection, or {0, 0} when the ranges share no frame (touching
// ranges share none).
FrameRange intersection(const FrameRange& a, const FrameRange& b)
{
    // For disjoint inputs the larger start lies behind the smaller end: [0,5) and [8,9) give
    // [8,5), which must not leave this function.
    const FrameRange result(std::max(a.start, b.start), std::min(a.end, b.end));
    return result.isEmpty() ? noRange : result;
}

} // namespace

// ---- one range ----

FrameRange& FrameRange::shift(int32_t offset)
{
    start += offset;
    end += offset;
    return *this;
}

void FrameRange::moveStartTo(int32_t frame)
{
    if (frame < 0)
        frame = 0;
    // The length is taken before start changes and is kept even when the frame was raised to 0:
    // [10,30) moved to -5 becomes [0,20).
    const int32_t len = end - start;
    start = frame;
    end = frame + len;
}

void FrameRange::moveEndTo(int32_t frame)
{
    // Unlike moveStartTo there is no lower limit: [10,30) with its end moved to 15 becomes
    // [-5,15). shiftToNonNegative can then bring it to [0,20).
    const int32_t len = end - start;
    end = frame;
    start = frame - len;
}

void FrameRange::shiftToNonNegative()
{
    if (start < 0) {
        // Subtracting the negative start lengthens end by the same distance, so this has to happen
        // before start is cleared.
        end -= start;
        start = 0;
    }
}

int32_t FrameRange::centerOn(int32_t frame)
{
    // A centre between two frames rounds up: [10,15) has 12.5 and so 13. Centring it on 20 shifts
    // by 7 to [17,22). The return value is the centre before the move.
    const int32_t centre = static_cast<int32_t>(roundHalfUp((end - start) * 0.5 + start));
    shift(frame - centre);
    return centre;
}

void FrameRange::normalize()
{
    if (end < start)
        std::swap(start, end);
}

void FrameRange::unite(const FrameRange& other)
{
    // Takes the hull, so a gap between the ranges is covered too: [2,4) and [8,9) give [2,9). An
    // empty range still counts with its bounds; {0, 0} pulls a positive start down to 0.
    start = std::min(start, other.start);
    end = std::max(end, other.end);
}

bool FrameRange::contains(const FrameRange& other, bool* overlaps) const
{
    // The flag reports partial overlap only and stays false when other is fully contained. [0,10)
    // against [5,15) returns false with the flag set.
    if (overlaps)
        *overlaps = false;
    if (start <= other.start && other.end <= end)
        return true;
    if (overlaps)
        *overlaps = std::max(start, other.start) < std::min(end, other.end);
    return false;
}

void FrameRange::intersect(const FrameRange& other, FrameRange& out) const
{
    out = intersection(*this, other);
}

// The pieces are computed before any output is written, so an output may be
// the receiver or other itself.
void FrameRange::split(const FrameRange& other, FrameRange& inside, FrameRange& before, FrameRange& after,
                       bool keepOrder) const
{
    // Cuts other, not the receiver. With the receiver [10,20), other [5,30) gives inside [10,20),
    // before [5,10) and after [20,30).
    const FrameRange in = intersection(*this, other);
    FrameRange head = noRange;
    FrameRange tail = noRange;
    if (!in.isEmpty()) {
        if (other.start < start && other.end > start)
            head = FrameRange(other.start, start);
        if (other.end > end && other.start < end)
            tail = FrameRange(end, other.end);
        // Without keepOrder a lone remainder is always found in before: for the receiver [10,20)
        // and other [12,30), before becomes [20,30) and after is empty.
        if (head.isEmpty() && !keepOrder) {
            head = tail;
            tail = noRange;
        }
    } else if (keepOrder && other.start >= end) {
        tail = other;
    } else {
        head = other;
    }
    inside = in;
    before = head;
    after = tail;
}

void FrameRange::splitWithOffset(const FrameRange& other, FrameRange& inside, int32_t& offset, FrameRange& before,
                                 FrameRange& after) const
{
    const FrameRange in = intersection(*this, other);
    FrameRange head = noRange;
    FrameRange tail = noRange;
    int32_t shiftBy = 0;
    if (!in.isEmpty()) {
        // The receiver's start as seen from other's start: receiver [10,20) gives 5 for other
        // [5,30) and -2 for other [12,30). It stays 0 when the ranges share no frame.
        shiftBy = start - other.start;
        if (other.start < in.start)
            head = FrameRange(other.start, in.start);
        if (in.end < other.end)
            tail = FrameRange(in.end, other.end);
        if (head.isEmpty() && !tail.isEmpty()) {
            head = tail;
            tail = noRange;
        }
    } else {
        head = other;
    }
    inside = in;
    offset = shiftBy;
    before = head;
    after = tail;
}

QString FrameRange::toString() const
{
    return formatW("[%i,%i]", start, end);
}

void FrameRange::readFromXML(const AdvXMLParser::Element& element)
{
    readIntValue(element.findAttribute(QStringLiteral("start")), start);
    readIntValue(element.findAttribute(QStringLiteral("end")), end);
}

void FrameRange::writeToXML(AdvXMLParser::Element& element) const
{
    element.getOrAddAttribute(QStringLiteral("start"))->setIntValue(start);
    element.getOrAddAttribute(QStringLiteral("end"))->setIntValue(end);
}

const FrameRange& emptyFrameRange()
{
    return noRange;
}

FrameRange& intersectFrameRanges(FrameRange& out, const FrameRange& a, const FrameRange& b)
{
    out = intersection(a, b);
    return out;
}

void symmetricDifferenceOfFrameRanges(const FrameRange& a, const FrameRange& b, FrameRange& first,
                                      FrameRange& second)
{
    // Overlapping inputs leave what lies on either side of the common part: [0,10) and [5,15) give
    // [0,5) and [10,15). Disjoint inputs come back unchanged.
    const FrameRange common = intersection(a, b);
    FrameRange one;
    FrameRange two;
    if (!common.isEmpty()) {
        one = FrameRange(std::min(a.start, b.start), common.start);
        two = FrameRange(common.end, std::max(a.end, b.end));
    } else {
        one = a;
        two = b;
    }
    // The piece that moves forward keeps its value: for two equal ranges the
    // first piece is the empty range at their end.
    if (one.isEmpty()) {
        one = two;
        two = noRange;
    }
    first = one;
    second = two;
}

// ---- plain arrays ----

int mergeFrameRanges(FrameRange* first, FrameRange* last)
{
    if (!first || last <= first)
        return 0;
    // Each surviving entry absorbs the later ones it meets. Absorbed entries become {0, 0} at
    // once, so the outer loop passes over them when it gets there.
    for (FrameRange* q = first; q != last; ++q) {
        if (q->start >= q->end)
            continue;
        for (FrameRange* r = q + 1; r != last; ++r) {
            if (r->start >= r->end)
                continue;
            // Ending the scan here assumes ascending starts; in an unsorted array, entries behind
            // this one are not compared with q. The strict comparison lets touching ranges merge:
            // [0,5), [5,8), [10,12) become [0,8), [10,12) and the count is 2.
            if (r->start > q->end)
                break;
            // Reached only when the array is not sorted by start; q then grows backwards to take
            // in r.
            if (r->start < q->start) {
                if (r->end >= q->start) {
                    *q = FrameRange(r->start, std::max(q->end, r->end));
                    *r = noRange;
                }
            } else {
                q->end = std::max(q->end, r->end);
                *r = noRange;
            }
        }
    }
    // Drop the points and the absorbed entries, keeping the order of the rest.
    FrameRange* kept = first;
    for (FrameRange* p = first; p != last; ++p) {
        if (p->start != p->end)
            *kept++ = *p;
    }
    std::fill(kept, last, noRange);
    return static_cast<int>(kept - first);
}

int normalizeFrameRanges(FrameRange* array, int count)
{
    if (!array || count <= 0)
        return 0;
    // Points go first, so that they neither take part in the sort nor reach the merge. Sorting by
    // start, then end, gives the merge the order its early break needs.
    FrameRange* const last = std::remove_if(array, array + count,
                                            [](const FrameRange& r) { return r.start == r.end; });
    std::sort(array, last);
    return mergeFrameRanges(array, last);
}

int normalizeFrameRangeArray(FrameRange* array, int count)
{
    const int kept = normalizeFrameRanges(array, count);
    for (int i = kept; i < count; ++i)
        array[i] = noRange;
    return kept;
}

// ---- FrameRangeSet ----

void FrameRangeSet::normalize()
{
    if (empty())
        return;
    // The merge never yields more entries than it was given, so this only cuts off the meaningless
    // rest.
    resize(static_cast<size_t>(normalizeFrameRanges(data(), static_cast<int>(size()))));
}

void FrameRangeSet::mergeOverlapping()
{
    if (empty())
        return;
    resize(static_cast<size_t>(mergeFrameRanges(data(), data() + size())));
}

bool FrameRangeSet::findRange(const FrameRange& range, bool* overlaps, FrameRange* found) const
{
    if (overlaps)
        *overlaps = false;
    if (empty())
        return false;
    // First entry whose start is not below range.start.
    const auto lower = std::lower_bound(begin(), end(), range.start,
                                        [](const FrameRange& entry, int32_t s) { return entry.start < s; });
    // In a normalised list only the entry with the same start, or else the one just before, can
    // contain the range. In {[0,10), [20,30)}, the range [22,25) finds [20,30) this way.
    const FrameRange* candidate = nullptr;
    if (lower != end() && lower->start == range.start)
        candidate = &*lower;
    else if (lower != begin())
        candidate = &*(lower - 1);
    if (candidate && candidate->start <= range.start && range.end <= candidate->end) {
        if (found)
            *found = *candidate;
        return true;
    }
    if (overlaps) {
        // In a normalised list only these two entries can overlap the range
        // without containing it.
        const bool atLower = lower != end() && lower->start < range.end;
        const bool beforeLower = lower != begin() && (lower - 1)->end > range.start;
        *overlaps = atLower || beforeLower;
    }
    return false;
}

void FrameRangeSet::intersectAndSubtract(const FrameRangeSet& other, FrameRangeSet& inside, FrameRangeSet& outside,
                                         bool merge) const
{
    // Built apart first, so that inside or outside may be one of the inputs.
    FrameRangeSet in;
    FrameRangeSet out;
    const size_t n = size();
    size_t first = 0;
    for (const FrameRange& piece : other) {
        if (piece.start >= piece.end)
            continue; // covers no frame
        // Entries that end before the piece cannot touch it or any later
        // piece: ends ascend in a normalised list.
        while (first < n && ((*this)[first].end <= piece.start || (*this)[first].start >= (*this)[first].end))
            ++first;
        // Everything in the piece before position is already sorted into in or out. Entries [0,10)
        // and [20,30) against the piece [5,25) give in [5,10), [20,25) and out [10,20). Pieces
        // must ascend as well, because first never moves back.
        int32_t position = piece.start;
        for (size_t j = first; j < n && (*this)[j].start < piece.end; ++j) {
            const FrameRange& cover = (*this)[j];
            if (cover.start >= cover.end)
                continue;
            if (cover.start > position)
                out.push_back(FrameRange(position, cover.start));
            const FrameRange common = intersection(cover, piece);
            if (!common.isEmpty())
                in.push_back(common);
            position = std::max(position, cover.end);
        }
        if (position < piece.end)
            out.push_back(FrameRange(position, piece.end));
    }
    // Results are appended to what the outputs already hold. outside is then normalised together
    // with its earlier content, while inside is merged only on request.
    inside.insert(inside.end(), in.begin(), in.end());
    outside.insert(outside.end(), out.begin(), out.end());
    outside.normalize();
    if (merge)
        inside.mergeOverlapping();
}

bool FrameRangeSet::clipOverlaps(FrameRangeSet& out) const
{
    if (size() < 2) {
        if (&out != this)
            out = *this;
        return false;
    }
    FrameRangeSet pieces;
    pieces.push_back(front());
    bool gap = false;
    size_t next = 1;
    for (;;) {
        // Entries are expected in ascending order of start. One ending by lastEnd adds nothing and
        // is skipped; a later one loses its covered front. [0,10), [5,15), [20,25) become [0,10),
        // [10,15), [20,25), and the gap before 20 makes the result true.
        const int32_t lastEnd = pieces.back().end;
        while (next < size() && (*this)[next].end <= lastEnd)
            ++next;
        if (next == size())
            break;
        const FrameRange& e = (*this)[next++];
        if (e.start > lastEnd)
            gap = true;
        pieces.push_back(FrameRange(std::max(lastEnd, e.start), e.end));
    }
    out = std::move(pieces);
    return gap;
}

// ---- offset table ----

void recordInsertedRange(int32_t& total, const FrameRange& range, InsertedRangeTable& table)
{
    const int32_t length = range.end - range.start;
    const int32_t oldTotal = total;
    total = oldTotal + length;
    if (range.start >= oldTotal)
        return; // nothing after the insertion point moves
    // Pairs are kept ascending by basePosition + offset.
    auto found = std::lower_bound(table.begin(), table.end(), range.start,
                                  [](const std::pair<int32_t, int32_t>& pair, int32_t position) {
                                      return pair.first + pair.second < position;
                                  });
    // The offset in force just before the insertion point converts range.start back to a base
    // position. With total 100 and an empty table, inserting [20,30) stores {20,10}; inserting
    // [50,55) next finds offset 10, so it stores base 40 with offset 15.
    const int32_t prevOffset = found == table.begin() ? 0 : (found - 1)->second;
    const bool reuse = found != table.end()
                       && (found->first + found->second == range.start || found->first == range.start - prevOffset);
    if (!reuse)
        found = table.insert(found, std::make_pair(range.start - prevOffset, prevOffset));
    // Every position from the insertion point on moves by the inserted length, so all later pairs
    // grow too and their ascending order is kept.
    for (auto it = found; it != table.end(); ++it)
        it->second += length;
}

void registerFrameRangeMetaTypes()
{
    qRegisterMetaType<FrameRange>("FrameRange");
    qRegisterMetaType<FrameRangeSet>("FrameRangeSet");
}
