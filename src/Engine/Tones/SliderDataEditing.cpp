// Selection, the current line, frequency and count edits, moving and
// resizing with snapping, matching lines and the tone lists of the slider
// set.
#include "Analysis/FrequencyConversion.h"
#include "Analysis/Line.h"
#include "Settings/LinearMapping.h"
#include "Tones/SliderData.h"
#include "Tones/ToneDispatcher.h"
#include <algorithm>
#include <cmath>

namespace
{
// Edits a slider set in memory: which sliders and lines are selected, what frequencies and extents
// they have, and which lines sound as tones. Frequency and count edits act on a slider, then run
// the matching pass so that marks follow the new lines. Moves work in view positions (0 to 1) and
// convert to set coordinates through the mapping, or the other way round for a group. The group
// edits rely on selectedSliders and ratios, so updateSelection has to run after selected flags or
// the list order change. Snapping and matching share process-wide scratch lists, each protected by
// a guard flag.
constexpr double defaultMatchingTolerance = 0.01;
// Candidates of the snapping passes start this far away (in positions), so
// that any real edge is nearer.
constexpr double farAway = 1000.0;

// Process-wide state of the passes below; every set shares it (GUI thread).
struct EditingState
{
    double matchingTolerance = defaultMatchingTolerance;
    // Frequency and line of every visible slider's lines during a matching pass. The pointers are
    // valid only within that pass, so the list is emptied at its end.
    std::vector<std::pair<float, Line*>> matchingScratch;
    bool matchingRunning = false;
    // Sorted edge positions, refilled by each snapping pass; kept here so that repeated drags
    // reuse the allocated memory.
    std::vector<float> snappingScratch;
    bool snappingRunning = false;
};

EditingState& editingState()
{
    static EditingState state;
    return state;
}

// Sets a guard flag for the lifetime of the object; a second pass while one
// runs sees the flag and returns at once.
class PassGuard
{
public:
    // The old flag value must be read before the body sets it: entered records whether this object
    // was the one that raised the flag.
    explicit PassGuard(bool& flag) : flag(flag), entered(!flag) { flag = true; }
    ~PassGuard()
    {
        // A nested guard leaves the flag alone; clearing it would let a further pass overwrite the
        // scratch list the outer pass is still using.
        if (entered)
            flag = false;
    }
    // A copy would lower the flag as soon as either object died.
    PassGuard(const PassGuard&) = delete;
    PassGuard& operator=(const PassGuard&) = delete;
    bool isFirst() const { return entered; }

private:
    bool& flag;
    bool entered;
};

// The number of counted sliders the current list really holds.
size_t countedSliders(const SliderData& data)
{
    // A negative count has to become 0 before the cast, or it would turn into a huge unsigned
    // number and the whole list would count.
    return std::min(static_cast<size_t>(std::max(0, data.count)), data.currentList().size());
}

// The view's extent in pixels along the position axis.
int32_t positionPixels(const DeviceContext& context)
{
    return context.vertical ? context.width : context.height;
}

int32_t pixelDistance(const DeviceContext& context, double positions)
{
    // The tiny addend lifts exact halves, which lrint would otherwise round to the even neighbour:
    // 800 pixels times 0.003125 is 2.5 and gives 3, not 2.
    return static_cast<int32_t>(std::lrint(positionPixels(context) * std::abs(positions) + 1e-11));
}

bool withinHitTolerance(int32_t pixels)
{
    // The limit is inclusive: with a tolerance of 3, a distance of 3 pixels snaps and 4 does not.
    return Slider::metrics().hitTolerance >= pixels;
}

// The value of a sorted list nearest to x (the first of equally near ones)
// and its distance; x and farAway for an empty list.
std::pair<float, double> nearestValue(const std::vector<float>& values, double x)
{
    std::pair<float, double> best{static_cast<float>(x), farAway};
    for (float v : values) {
        const double distance = std::abs(x - v);
        // The strict comparison keeps the earlier value on a tie, which in an ascending list is
        // the lower one.
        if (distance < best.second)
            best = {v, distance};
    }
    return best;
}
}  // namespace

// ---------------------------------------------------------------- selection

void SliderData::updateSelection()
{
    // Walks the whole current list, counted or not, in ascending order, so front() is the lowest
    // selected index. Fundamentals of 100, 150 and 200 Hz give the ratios 1, 1.5 and 2.
    selectedSliders.clear();
    ratios.clear();
    const std::vector<Slider>& list = currentList();
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i].selected)
            selectedSliders.push_back(static_cast<int32_t>(i));
    if (selectedSliders.empty())
        return;
    const double first = list[static_cast<size_t>(selectedSliders.front())].fundamental;
    for (int32_t index : selectedSliders) {
        // A first fundamental of 0 would make every ratio infinite.
        const double ratio = first > 0.0 ? list[static_cast<size_t>(index)].fundamental / first : 1.0;
        ratios.push_back(ratio);
    }
    ratios.front() = 1.0;
}

// In fixed mode the pixels become set coordinates: with an extent of 800 and four slots across the
// view, pixel 200 is position 0.25 and slot coordinate 1. The ends are not swapped here, so the
// lower one has to come first.
void SliderData::selectSlidersInRange(std::pair<double, double> range, int32_t a, int32_t b)
{
    if (!temporal) {
        // Without a drawn extent the pixels mean nothing: an empty range.
        if (pixelExtent > 0)
            range = {mapping.unmap(static_cast<double>(a) / pixelExtent),
                     mapping.unmap(static_cast<double>(b) / pixelExtent)};
        else
            range = {NAN, NAN};
    }
    selectionRange = range;
    std::vector<Slider>& list = currentList();
    for (size_t i = 0; i < list.size(); ++i) {
        Slider& slider = list[i];
        // Fixed sliders beyond count stay in the list but lose their selected flag here, so a
        // group edit cannot reach them.
        const bool counted = temporal || static_cast<int32_t>(i) < count;
        // With a NaN range every comparison is false, so this term alone deselects all sliders.
        const bool overlaps = range.second >= slider.begin && range.first <= slider.end;
        const bool insideByTime = slider.begin >= range.first && slider.end <= range.second;
        // A slider that sticks out of the range is still taken when its drawn body extent lies
        // between the two pixels, provided it overlaps the range.
        const bool handleInside = slider.bodyExtent[0][0] >= a && slider.bodyExtent[0][1] <= b;
        slider.selected = counted && overlaps && (insideByTime || handleInside);
    }
    updateSelection();
}

void SliderData::deselectAllLines()
{
    std::vector<Slider>& list = currentList();
    for (size_t k = 0; k < countedSliders(*this); ++k)
        list[k].deselectAllLines();
}

// ---------------------------------------------------------------- current line

namespace
{
Line* currentLineOf(SliderData& data)
{
    Slider* slider = data.getSlider(data.selectedSlider);
    return slider ? slider->findLine(data.selectedLine) : nullptr;
}

void clearCurrentLineMark(SliderData& data)
{
    // selectedSlider and selectedLine are the only way back to the marked line, so callers clear
    // the mark before they change either; otherwise two lines could carry it.
    if (Line* line = currentLineOf(data))
        line->currentLine = false;
}
}  // namespace

void SliderData::setSelectedLine(const SliderLineRef& ref)
{
    clearCurrentLineMark(*this);
    // A reference without a slider leaves no current slider, though its line number is still
    // stored.
    selectedSlider = ref.slider ? ref.sliderIndex : -1;
    selectedLine = ref.lineIndex;
    if (ref.line)
        ref.line->currentLine = true;
}

void SliderData::moveSelectedLine(bool up)
{
    clearCurrentLineMark(*this);
    if (count == 0 || !getSlider(selectedSlider))
        return;
    // May step one past the last line; applySelectedLine wraps it to the other end.
    selectedLine += up ? 1 : -1;
    applySelectedLine();
}

void SliderData::moveSelectedSlider(bool next)
{
    clearCurrentLineMark(*this);
    if (count <= 0)
        return;
    // Wraps around at both ends. Starting from -1 (no current slider), next arrives at 0 and
    // previous at count - 1.
    selectedSlider += next ? 1 : -1;
    if (selectedSlider < 0)
        selectedSlider = count - 1;
    else if (selectedSlider >= count)
        selectedSlider = 0;
    // From an overtone the move lands on the other slider's top overtone.
    if (selectedLine > 0)
        selectedLine = -10000;
    applySelectedLine();
}

void SliderData::applySelectedLine()
{
    Slider* slider = getSlider(selectedSlider);
    if (!slider)
        return;
    // Wraps a number outside the slider's lines. With 5 overtones and 2 undertones, 6 becomes -2
    // and -3 becomes 5; numbers from -2 to 5 stay. A slider without overtones turns a too low
    // number into 0.
    int32_t n = selectedLine;
    if (n < 0 && slider->numUndertones < -n)
        n = slider->numOvertones;
    if (n > slider->numOvertones)
        n = -slider->numUndertones;
    selectedLine = n;
    if (Line* line = slider->findLine(n))
        line->currentLine = true;
}

// ---------------------------------------------------------------- frequencies and counts

namespace
{
void rebuildWithSetOptions(const SliderData& data, Slider& slider)
{
    slider.rebuildLines(data.labelsOn, data.showNoteName, data.showFrequency, data.hideMiddleLabels, true,
                        data.drawOnlyUndertoneOctaves);
    slider.dirty = true;
}
}  // namespace

// A group scales by one common factor, x over the dragged line's nominal frequency. With
// fundamentals 100 and 150 Hz, dragging a 200 Hz line to 220 Hz gives the factor 1.1 and the
// fundamentals 110 and 165 Hz.
void SliderData::setLineFrequency(const SliderLineRef& ref, double x, bool snapToNote)
{
    if (!ref.slider)
        return;
    const double nominal = ref.getNominalFrequency();
    if (ref.slider->selected && selectedSliders.size() >= 2 && ratios.size() == selectedSliders.size()
        && nominal > 0.0) {
        // Below 1 Hz the whole group would lose its frequencies and its
        // ratios with them.
        x = std::max(x, 1.0);
        // Only the dragged line's target is snapped, once for the group; snapping each slider on
        // its own would break the ratios.
        if (snapToNote)
            x = FrequencyConverter::instance().snapToNoteFrequency(x);
        std::vector<Slider>& list = currentList();
        // Read before the loop, because its first round overwrites this very fundamental.
        const double first = list[static_cast<size_t>(selectedSliders.front())].fundamental;
        for (size_t k = 0; k < selectedSliders.size(); ++k) {
            Slider& slider = list[static_cast<size_t>(selectedSliders[k])];
            slider.setFundamental(static_cast<float>(first * (x / nominal) * ratios[k]), false);
            rebuildWithSetOptions(*this, slider);
        }
    } else {
        SliderLineRef single = ref;
        single.setLineFrequency(x, snapToNote);
        rebuildWithSetOptions(*this, *ref.slider);
    }
    highlightMatchingLines();
}

void SliderData::setFundamental(Slider* slider, double x, bool snapToNote)
{
    if (!slider)
        return;
    // The floor of 1 Hz applies before any snapping to a note.
    slider->setFundamental(static_cast<float>(std::max(1.0, x)), snapToNote);
    highlightMatchingLines();
}

void SliderData::setOvertonesUpTo(const SliderLineRef& ref, double x)
{
    if (!ref.slider)
        return;
    ref.slider->setOvertonesUpTo(static_cast<float>(std::max(1.0, x)));
    highlightMatchingLines();
}

void SliderData::setUndertonesDownTo(const SliderLineRef& ref, double x)
{
    if (!ref.slider)
        return;
    ref.slider->setUndertonesDownTo(static_cast<float>(std::max(1.0, x)));
    highlightMatchingLines();
}

void SliderData::removeOvertones(Slider* slider)
{
    if (!slider)
        return;
    slider->removeOvertones();
    highlightMatchingLines();
}

void SliderData::removeUndertones(Slider* slider)
{
    if (!slider)
        return;
    slider->removeUndertones();
    highlightMatchingLines();
}

namespace
{
void setMark(Slider* slider, uint32_t bit, bool on)
{
    if (!slider)
        return;
    if (on)
        slider->marks |= bit;
    else
        slider->marks &= ~bit;
}
}  // namespace

void SliderData::setOvertoneLimitDragged(Slider* slider, bool on)
{
    setMark(slider, Slider::DraggingOvertoneHandle, on);
}

void SliderData::setUndertoneLimitDragged(Slider* slider, bool on)
{
    setMark(slider, Slider::DraggingUndertoneHandle, on);
}

// ---------------------------------------------------------------- moving and resizing

namespace
{
// [firstVisible, endVisible) limited to the current list.
std::pair<size_t, size_t> visibleSpan(const SliderData& data)
{
    const size_t size = data.currentList().size();
    const size_t end = std::min(size, static_cast<size_t>(std::max(0, data.endVisible)));
    // Limiting first by end keeps the span well formed: with 5 sliders, a firstVisible of 7 and an
    // endVisible of 9 give the empty span 5 to 5.
    const size_t first = std::min(end, static_cast<size_t>(std::max(0, data.firstVisible)));
    return {first, end};
}

template <typename Predicate>
void collectEdges(const SliderData& data, std::vector<float>& edges, Predicate take)
{
    edges.clear();
    const std::vector<Slider>& list = data.currentList();
    const auto span = visibleSpan(data);
    for (size_t k = span.first; k < span.second; ++k) {
        const Slider& slider = list[k];
        if (!take(slider))
            continue;
        edges.push_back(slider.posBegin);
        edges.push_back(slider.posEnd);
    }
    // nearestValue settles ties by order, so sorting makes the lower edge win whatever the order
    // of the sliders.
    std::sort(edges.begin(), edges.end());
}
}  // namespace

void SliderData::markEdgesAt(QPoint point, const DeviceContext& context)
{
    // Positions run along x when the context is vertical and along y otherwise, the same choice as
    // in positionPixels.
    const int32_t pixel = context.vertical ? point.x() : point.y();
    std::vector<Slider>& list = currentList();
    const auto span = visibleSpan(*this);
    for (size_t k = span.first; k < span.second; ++k)
        list[k].markEdgeAt(context, pixel);
}

void SliderData::dragEdges(double x, bool snap, const DeviceContext& context)
{
    // The target is worked out once, before any edge moves, so that all edges being dragged arrive
    // at the same position.
    const double to = snap ? snapToSliderEdges(x, context) : x;
    std::vector<Slider>& list = currentList();
    const auto span = visibleSpan(*this);
    for (size_t k = span.first; k < span.second; ++k)
        list[k].dragEdge(static_cast<float>(to), mapping);
}

double SliderData::snapToSliderEdges(double x, const DeviceContext& context)
{
    EditingState& state = editingState();
    const PassGuard guard(state.snappingRunning);
    if (!guard.isFirst())
        return x;
    // Sliders with an edge marked for dragging offer no targets; otherwise the dragged edge could
    // catch on its own old position.
    collectEdges(*this, state.snappingScratch, [](const Slider& slider) { return slider.edgeMode == Slider::NoEdge; });
    const std::pair<float, double> nearest = nearestValue(state.snappingScratch, x);
    // An empty candidate list yields the farAway distance, which comes out as far more pixels than
    // a normal tolerance, so x is returned unsnapped.
    return withinHitTolerance(pixelDistance(context, nearest.second)) ? nearest.first : x;
}

// A group changes its times first and derives the positions; a single slider changes its position
// first and derives the times. Neither path sorts the list, so it may be out of order by begin
// until the next relayout.
void SliderData::moveSlider(const SliderLineRef& ref, double x, bool snap, const DeviceContext& context)
{
    Slider* moved = ref.slider;
    if (!moved)
        return;
    if (moved->selected && selectedSliders.size() >= 2) {
        // The group moves by the same time; no snapping.
        const double centre = (moved->posBegin + moved->posEnd) / 2.0;
        // Taken before the loop, which moves this slider too. If the centre lies at 4.0 s and x at
        // 4.5 s, delta is -0.5 and each begin and end grows by 0.5 s.
        const double delta = mapping.unmap(centre) - mapping.unmap(x);
        std::vector<Slider>& list = currentList();
        for (int32_t index : selectedSliders) {
            Slider& slider = list[static_cast<size_t>(index)];
            slider.begin = static_cast<float>(slider.begin - delta);
            slider.end = static_cast<float>(slider.end - delta);
            slider.updatePositionFromTimes(mapping);
        }
        return;
    }
    moved->centreAt(static_cast<float>(x));
    if (snap)
        snapSliderToNeighbours(*moved, context);
    // Has to follow the snapping, which adjusts only the positions; the times would otherwise keep
    // the unsnapped place.
    moved->updateTimesFromPosition(mapping);
}

// Tries both edges and shifts the slider as a whole, so its width stays the same. Only positions
// change; the caller derives the times. Returns false when neither edge is near enough or another
// snapping pass is running.
bool SliderData::snapSliderToNeighbours(Slider& slider, const DeviceContext& context)
{
    EditingState& state = editingState();
    const PassGuard guard(state.snappingRunning);
    if (!guard.isFirst())
        return false;
    const Slider* moved = &slider;
    collectEdges(*this, state.snappingScratch,
                 [moved](const Slider& other) { return !other.selected && &other != moved; });
    const std::pair<float, double> toBegin = nearestValue(state.snappingScratch, slider.posBegin);
    const std::pair<float, double> toEnd = nearestValue(state.snappingScratch, slider.posEnd);
    const int32_t f = pixelDistance(context, toBegin.second);
    const int32_t h = pixelDistance(context, toEnd.second);
    const float width = slider.posEnd - slider.posBegin;
    // The end wins only when strictly nearer in whole pixels. With a tolerance of 3, distances of
    // 2 for the begin and 1 for the end snap the end; 2 and 2 snap the begin.
    if (h < f && withinHitTolerance(h)) {
        slider.posEnd = toEnd.first;
        slider.posBegin = toEnd.first - width;
        return true;
    }
    if (withinHitTolerance(f)) {
        slider.posBegin = toBegin.first;
        slider.posEnd = toBegin.first + width;
        return true;
    }
    return false;
}

int32_t SliderData::findSliderAt(double position) const
{
    const std::vector<Slider>& list = currentList();
    const auto span = visibleSpan(*this);
    // Both ends are inclusive, so a position on the border of two touching sliders belongs to the
    // one with the lower index.
    for (size_t k = span.first; k < span.second; ++k)
        if (list[k].posBegin <= position && position <= list[k].posEnd)
            return static_cast<int32_t>(k);
    return -1;
}

// With two sliders the answer is the other one. With more, preferPrevious picks the left
// neighbour; without it, or for slider 0, the current slider is taken if there is one and it is
// not slider itself. Of 5 sliders with slider 1 current, slider 3 gets 2 with preferPrevious and 1
// without. index is written only when a slider is found.
Slider* SliderData::referenceSliderFor(const Slider* slider, int32_t& index, bool preferPrevious)
{
    const int32_t own = indexOf(slider);
    if (count <= 1 || own < 0 || own >= count)
        return nullptr;
    int32_t candidate = own - 1;
    if (count == 2) {
        candidate = 1 - own;
    } else if (!preferPrevious || own == 0) {
        const bool currentExists = selectedSlider >= 0 && selectedSlider < count;
        if (own == selectedSlider)
            candidate = own == 0 ? 1 : own - 1;
        else if (currentExists)
            candidate = selectedSlider;
        else if (own == 0)
            candidate = 1;
    }
    if (candidate < 0)
        return nullptr;
    index = candidate;
    return getSlider(candidate);
}

// ---------------------------------------------------------------- matching, sounding, tones

void SliderData::highlightMatchingLines()
{
    EditingState& state = editingState();
    const PassGuard guard(state.matchingRunning);
    if (!guard.isFirst())
        return;
    std::vector<std::pair<float, Line*>>& lines = state.matchingScratch;
    lines.clear();
    std::vector<Slider>& list = currentList();
    const auto span = visibleSpan(*this);
    for (size_t k = span.first; k < span.second; ++k)
        list[k].collectLineFrequencies(lines);
    std::stable_sort(lines.begin(), lines.end(),
                     [](const std::pair<float, Line*>& a, const std::pair<float, Line*>& b) { return a.first < b.first; });
    const float tolerance = static_cast<float>(state.matchingTolerance);
    size_t i = 0;
    while (i < lines.size()) {
        const float q = lines[i].first;
        size_t runEnd = i + 1;
        // Distances are measured from the lowest line of the run, not from the previous line, so
        // no run is wider than the tolerance. At 0.01 Hz, lines at 100.000 and 100.006 form a run
        // and one at 100.012 starts the next. The strict comparison means a tolerance of 0 matches
        // nothing.
        while (runEnd < lines.size() && lines[runEnd].first - q < tolerance)
            ++runEnd;
        // A line alone in its run has no partner and gets no mark.
        if (runEnd == i + 1) {
            ++i;
            continue;
        }
        for (size_t k = i; k < runEnd; ++k)
            lines[k].second->marked = true;
        i = runEnd;
    }
    // The lines point into the sliders; nothing may keep them.
    lines.clear();
}

void SliderData::clearLineStates()
{
    LinePlayState::resetPlayNumber();
    std::vector<Slider>& list = currentList();
    for (size_t k = 0; k < countedSliders(*this); ++k)
        list[k].clearSoundingMarks();
}

void SliderData::collectSelectedTones(ToneEntryList& list) const
{
    list.clear();
    const std::vector<Slider>& current = currentList();
    for (size_t k = 0; k < countedSliders(*this); ++k)
        current[k].appendSelectedTones(static_cast<int32_t>(k), list);
}

bool SliderData::collectPlayingTones(int32_t mode, ToneEntryList& list) const
{
    if (mode != 1)
        return false;
    // Cleared only after the mode test, so other modes leave the caller's list as it was. Mode 1
    // returns true even when nothing sounds and the list ends up empty.
    list.clear();
    if (selectionPlaying)
        collectSelectedTones(list);
    if (currentLinePlaying) {
        const Slider* slider = getSlider(selectedSlider);
        const Line* line = slider ? slider->findLine(selectedLine) : nullptr;
        // The stored numbers alone are not enough: moving the current line clears its mark first
        // and may then return early, leaving the numbers in place.
        if (line && line->currentLine) {
            // The current line's id lies above every slider's ids (count,
            // not its slider index), so that it sounds beside the same
            // line selected.
            ToneEntry tone;
            slider->toneForLine(count, *line, tone);
            list.insertSorted(tone);
        }
    }
    return true;
}

void SliderData::setPlayingHighlight(bool on)
{
    currentLinePlaying = on;
    // setHighlights takes both switches together, so the one for selected lines is passed back
    // unchanged. The switches are shared by all sets, while currentLinePlaying belongs to this
    // one.
    LinePlayState::setHighlights(LinePlayState::highlightsSelectedLines(), on);
}

void SliderData::setSelectionPlaying(bool on)
{
    selectionPlaying = on;
    LinePlayState::setHighlights(on, LinePlayState::highlightsHoveredLines());
}

void SliderData::resetProcessState()
{
    EditingState& state = editingState();
    // Also lowers both guard flags and empties the scratch lists, so this must not be called from
    // inside a matching or snapping pass.
    state = EditingState();
    LinePlayState::resetPlayNumber();
    LinePlayState::setHighlights(false, false);
    Slider::resetMetrics();
}

double SliderData::matchingTolerance()
{
    return editingState().matchingTolerance;
}

void SliderData::setMatchingTolerance(double hz)
{
    // Takes effect with the next matching pass; marks already set are not recomputed here.
    editingState().matchingTolerance = hz;
}
