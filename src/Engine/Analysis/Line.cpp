/*
 * Implements the line records that views draw and pick, the play highlights they share, the sorted
 * ruler list and the cached ruler labels. A line derives its note and cents whenever its value
 * goes through setValueAndNote, and picks its colours at draw time from its own flags and the
 * global play state. The ruler list keeps its selection as a raw pointer into a vector, so
 * operations that may move or replace the storage turn that pointer into an index first and back
 * into a pointer afterwards. Picking by pixel relies on the order that sortLines restores, and
 * dragging or growing the list leaves that call to the caller.
 */
#include "Analysis/Line.h"
#include "Analysis/FrequencyConversion.h"
#include "Settings/ColorTable.h"
#include "Settings/FontTable.h"
#include "Xml/AdvXMLParser.h"
#include <algorithm>
#include <atomic>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <numeric>

using AdvXMLParser::Element;

namespace {

const QString rulerName = QStringLiteral("Ruler");
const QString valueName = QStringLiteral("f");

// These are process-wide, so all views see the same highlights. Relaxed access is enough to read
// each value whole, but it orders nothing between them.
std::atomic<bool> highlightSelected{false};
std::atomic<bool> highlightHovered{false};
std::atomic<uint32_t> playNumber{1};

} // namespace

BaseLine::~BaseLine() = default;

// --- Line ----------------------------------------------------------------------

Line::Line(int32_t number, float value, bool withLabel, bool showNoteName, bool showHz, uint32_t fillColor,
           uint32_t drawColor, int32_t rangeIndex, float rangeCents, bool showNumber,
           const Options::AmbitusData* ambitus)
    : number(number), fillColor(fillColor), drawColor(drawColor), rangeIndex(rangeIndex), rangeCents(rangeCents),
      visible(true)
{
    setValueAndNote(value);
    if (withLabel)
        formatLineLabel(showNumber, showNoteName, showHz, number, value, label, false, rangeIndex, rangeCents,
                        ambitus);
}

Line::Line(float value)
{
    setValueAndNote(value);
}

Line::~Line() = default;

// Sets the value together with the note and cents derived from it, so the three agree. For 442 Hz
// the nearest note is A4 at 440 Hz, and 1200 * log2(442 / 440) gives about 7.9 cents.
void Line::setValueAndNote(float v)
{
    value = v;
    const FrequencyConverter& standard = FrequencyConverter::standardTuningInstance();
    noteIndex = standard.frequencyToNoteIndex(v, false);
    // A value of 0 or below (an amplitude ruler, a line not placed yet) has
    // no note: its deviation would be infinite or not a number.
    const double deviation = 1200.0 * std::log2(static_cast<double>(v) / standard.noteFrequency(noteIndex));
    cents = std::isfinite(deviation) ? static_cast<float>(deviation) : 0.0f;
}

void Line::copyStateFrom(const Line& other)
{
    if (number != other.number) return;
    selected = other.selected;
    marked = other.marked;
}

void Line::resetTo(Line& line, float value, int axis, int32_t pixel)
{
    // The whole record is replaced, so selection, marking, play stamp and the pixel of the other
    // axis fall back to their defaults as well.
    line = Line(value);
    if (axis == 0 || axis == 1) line.axisPixel[axis] = pixel;
}

uint32_t Line::getFillColor() const
{
    return marked ? ColorTable::getColor(ColorTable::MatchingLine) : fillColor;
}

uint32_t Line::getDrawColor() const
{
    // Sounding is tested before selection, so a selected line that is playing shows the playing
    // colour.
    if ((selected && LinePlayState::highlightsSelectedLines()) || (currentLine && LinePlayState::highlightsHoveredLines())
        || playId == LinePlayState::currentPlayNumber())
        return ColorTable::getColor(ColorTable::Playing);
    if (selected) return ColorTable::getColor(ColorTable::Selected);
    return drawColor;
}

// --- LinePlayState -------------------------------------------------------------

bool LinePlayState::highlightsSelectedLines()
{
    return highlightSelected.load(std::memory_order_relaxed);
}

bool LinePlayState::highlightsHoveredLines()
{
    return highlightHovered.load(std::memory_order_relaxed);
}

void LinePlayState::setHighlights(bool selectedLines, bool hoveredLines)
{
    // The two flags are stored separately: a reader on another thread can see the new first flag
    // together with the old second one.
    highlightSelected.store(selectedLines, std::memory_order_relaxed);
    highlightHovered.store(hoveredLines, std::memory_order_relaxed);
}

uint32_t LinePlayState::currentPlayNumber()
{
    return playNumber.load(std::memory_order_relaxed);
}

uint32_t LinePlayState::nextPlayNumber()
{
    // fetch_add returns the number before the increment, so 1 is added again to get the new one.
    // From 4294967295 the sum wraps to 0, and the branch below then makes it 1.
    uint32_t next = playNumber.fetch_add(1, std::memory_order_relaxed) + 1;
    // After four billion plays the number would come round to 0, the mark
    // of lines that never sounded.
    if (next == 0) {
        playNumber.store(1, std::memory_order_relaxed);
        next = 1;
    }
    return next;
}

void LinePlayState::resetPlayNumber()
{
    // Colours compare stamps for equality only, so a line still stamped 1 would show as playing
    // again after this. Line stamps have to be cleared along with the counter.
    playNumber.store(1, std::memory_order_relaxed);
}

// --- RulerData -----------------------------------------------------------------

RulerData::RulerData() = default;

RulerData::RulerData(const RulerData& other)
    : LoadableFromXML(other), lines(other.lines), decibels(other.decibels)
{
    // The other's selection points into its own list.
    const int index = other.selectedIndex();
    if (index >= 0) selectedLine = &lines[static_cast<size_t>(index)];
}

RulerData& RulerData::operator=(const RulerData& other)
{
    if (this == &other) return *this;
    const int index = other.selectedIndex();
    lines = other.lines;
    decibels = other.decibels;
    selectedLine = index >= 0 ? &lines[static_cast<size_t>(index)] : nullptr;
    return *this;
}

RulerData::~RulerData() = default;

int RulerData::indexOf(const Line* line) const
{
    if (!line || lines.empty()) return -1;
    // Compared by address range only, so a stale pointer is never read.
    const Line* first = lines.data();
    const Line* end = first + lines.size();
    // std::less gives a total order even for pointers into unrelated memory, where the built-in
    // comparison promises nothing. The subtraction below is reached only for a pointer inside the
    // list.
    if (std::less<const Line*>()(line, first) || !std::less<const Line*>()(line, end)) return -1;
    return static_cast<int>(line - first);
}

int RulerData::selectedIndex() const
{
    return indexOf(selectedLine);
}

void RulerData::addRuler(float value)
{
    // Growing the list may move it: keep the selection by position.
    const int index = selectedIndex();
    // The new line goes to the end, so the index taken above still names the selected line until
    // sortLines moves it.
    lines.emplace_back(value);
    selectedLine = index >= 0 ? &lines[static_cast<size_t>(index)] : nullptr;
    sortLines();
}

void RulerData::clearLines()
{
    selectedLine = nullptr;
    lines.clear();
}

void RulerData::removeLine(const Line* line)
{
    const int found = indexOf(line);
    if (found < 0) return;
    const size_t removed = static_cast<size_t>(found);
    int index = selectedIndex();
    if (index == static_cast<int>(removed))
        index = -1;
    else if (index > static_cast<int>(removed))
        --index;
    lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(removed));
    selectedLine = index >= 0 ? &lines[static_cast<size_t>(index)] : nullptr;
}

void RulerData::growTo(size_t count)
{
    if (lines.size() >= count) return;
    // Growing the list may move it: keep the selection by position.
    const int index = selectedIndex();
    lines.resize(count, Line(0.0f));
    selectedLine = index >= 0 ? &lines[static_cast<size_t>(index)] : nullptr;
}

void RulerData::sortLines()
{
    // Sort a permutation so that the selection follows its line. Values are
    // finite here (read and setDecibels keep them so), which the comparison
    // needs for a strict order.
    const int selected = selectedIndex();
    std::vector<size_t> order(lines.size());
    std::iota(order.begin(), order.end(), size_t{0});
    // The sort is stable, so rulers of equal value keep their relative order. Values 440, 220, 330
    // give the order 1, 2, 0, and a selection on 440 moves from index 0 to 2.
    std::stable_sort(order.begin(), order.end(),
                     [this](size_t a, size_t b) { return lines[a].value < lines[b].value; });
    std::vector<Line> sorted;
    sorted.reserve(lines.size());
    int newSelected = -1;
    for (size_t i = 0; i < order.size(); ++i) {
        if (static_cast<int>(order[i]) == selected) newSelected = static_cast<int>(i);
        sorted.push_back(std::move(lines[order[i]]));
    }
    lines = std::move(sorted);
    // Set only after the sorted list is in place, because the addresses of the old elements no
    // longer count.
    selectedLine = newSelected >= 0 ? &lines[static_cast<size_t>(newSelected)] : nullptr;
}

void RulerData::moveLine(Line* line, int axis, int32_t coordinate, float value)
{
    const int index = indexOf(line);
    if (index < 0) return;
    Line& moved = lines[static_cast<size_t>(index)];
    moved.setValueAndNote(value);
    if (axis == 0 || axis == 1) moved.axisPixel[axis] = coordinate;
}

Line* RulerData::findLineNear(int32_t coordinate, int axis, double pickDistance)
{
    if (axis != 0 && axis != 1) return nullptr;
    int64_t best = 10000;
    Line* found = nullptr;
    for (Line& line : lines) {
        // Widened to 64 bits before subtracting, so pixels at opposite ends of the int32 range
        // cannot overflow.
        const int64_t distance = std::llabs(static_cast<int64_t>(line.axisPixel[axis]) - coordinate);
        // With lines at pixels 100, 140 and 150 and a coordinate of 143, the distances are 43, 3
        // and 7: the walk stops at the third and keeps the second. An equal distance does not stop
        // it, so the later of two lines on the same pixel is found.
        if (distance > best) break;
        best = distance;
        found = &line;
    }
    if (found && static_cast<double>(best) <= pickDistance) return found;
    return nullptr;
}

void RulerData::setDecibels(bool flag)
{
    // Without this return a repeated call would convert the values twice.
    if (flag == decibels) return;
    for (Line& line : lines) {
        const double v = line.value;
        // An amplitude of 0.5 becomes about -6.02 dB, and the factor 0.05 (1/20) takes it back. A
        // negative amplitude has no logarithm, so the check below leaves it as it is.
        const double converted = flag ? 20.0 * std::log10(v) : std::pow(10.0, v * 0.05);
        // Beyond the float range the narrowing would be undefined.
        if (std::isfinite(converted) && std::fabs(converted) <= static_cast<double>(FLT_MAX))
            line.value = static_cast<float>(converted);
    }
    decibels = flag;
    // A value kept as it was (a linear 0 among levels below 0 dB) can end up
    // out of order, and picking needs the order.
    sortLines();
}

void RulerData::read(Element& element)
{
    // Cleared before the lines go, so that it never points at a destroyed line.
    selectedLine = nullptr;
    lines.clear();
    float value = 0.0f;
    for (AdvXMLParser::XMLNode* child : element.getChildren()) {
        if (!child->isType(AdvXMLParser::ElementNode) || child->getName() != rulerName) continue;
        // Starts from the previous value, so children with 440, no "f" and 880 are read as 440,
        // 440, 880. A non-finite number is dropped the same way and does not become the value
        // carried forward.
        float read = value;
        readFloat(valueNode(static_cast<Element*>(child)->findAttribute(valueName)), read);
        // "inf" or an overflowing number would break the sort's order.
        if (std::isfinite(read)) value = read;
        lines.emplace_back(value);
    }
    // The stored order is not relied on; the list is sorted whatever order the children came in.
    sortLines();
}

void RulerData::write(Element& element)
{
    // Only the values are stored. Neither the selection nor the decibels flag goes into the
    // element, and a read leaves that flag unchanged.
    for (const Line& line : lines)
        element.addElement(rulerName)->getOrAddAttribute(valueName)->setFloatValue(line.value);
}

QString RulerData::getElementName() const
{
    return QStringLiteral("Rulers");
}

// --- RulerLabelCache -----------------------------------------------------------

namespace {

// Builds the text for a number on first use and returns the stored one afterwards. Map entries do
// not move when others are added, so the returned reference stays valid as long as the cache keeps
// the entry.
const QStaticText& cachedLabel(std::map<int, QStaticText>& cache, int n, const char* pattern)
{
    auto it = cache.find(n);
    if (it == cache.end()) {
        // The number replaces %1, so 3 turns the plain pattern into an italic f with the subscript
        // R3.
        QStaticText text(QString::fromLatin1(pattern).arg(n));
        text.setTextFormat(Qt::RichText);
        text.setPerformanceHint(QStaticText::AggressiveCaching);
        it = cache.emplace(n, text).first;
    }
    return it->second;
}

} // namespace

const QStaticText& RulerLabelCache::get(int n)
{
    return cachedLabel(plain, n, "<i>f</i><sub>R%1</sub>");
}

const QStaticText& RulerLabelCache::getWithColon(int n)
{
    // The two forms need separate maps because both are keyed by the number alone.
    return cachedLabel(withColon, n, "<i>f</i><sub>R%1</sub>: ");
}

void setScaledLabelFont(QFont& font)
{
    FontTable::getFont(FontTable::Scales).applyToQFont(font, 1.2);
}
