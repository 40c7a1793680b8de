// The slider set's lists, layout, modes, structural edits and undo
// snapshots. Selection and editing are in SliderDataEditing.cpp, the XML
// form in SliderDataXml.cpp, drawing and hit testing in SliderDrawing.cpp.
#include "Tones/SliderData.h"
#include "Analysis/Line.h"
#include "Platform/LogFile.h"
#include "Tones/MidiFileWriter.h"
#include "Tones/ToneDispatcher.h"
#include "Xml/AdvXMLParser.h"
#include <QElapsedTimer>
#include <QThread>
#include <algorithm>
#include <cmath>

namespace
{
// The fixed list never counts more sliders than this when it is rebuilt
// from a list of values.
constexpr int32_t defaultMaxSliders = 16;

// time = (position - 0.5) x (visEnd - visBegin) + (visBegin + visEnd) / 2
double timeAtPosition(double position, double visBegin, double visEnd)
{
    // The middle of the view is the anchor: with a view from 10 to 20, position 0.25 gives -0.25 x
    // 10 + 15 = 12.5. Positions outside 0 ... 1 extrapolate past the view, and an empty view gives
    // its one time for any position.
    return (position - 0.5) * (visEnd - visBegin) + (visBegin + visEnd) / 2.0;
}

// Index of the first slider of list[from, to) whose begin is not below
// value, compared in 32-bit floats.
int32_t firstBeginNotBelow(const std::vector<Slider>& list, double value)
{
    // The begins are stored as 32-bit floats, so the key is rounded the same way; otherwise a
    // slider stored from this very value could compare as below it.
    const float key = static_cast<float>(value);
    // The binary search needs the list in ascending order of begin, which sortByBegin restores in
    // relayout after structural edits. With no match the result is the list's size, so callers
    // must treat it as an end index.
    const auto found = std::lower_bound(list.begin(), list.end(), key,
                                        [](const Slider& slider, float v) { return slider.begin < v; });
    return static_cast<int32_t>(found - list.begin());
}

// The frequency line n of the slider stands for (n + 1 times the
// fundamental, an undertone -n at 1 / (n + 1)); 0 when it has no positive,
// finite frequency.
float nominalFrequency(const Slider& slider, int32_t line)
{
    const double factor = line >= 0 ? line + 1.0 : 1.0 / (1.0 - line);
    const float hz = static_cast<float>(slider.fundamental * factor);
    // NaN fails the first comparison and infinity the second test, so callers need to check for 0
    // and nothing else.
    return hz > 0.0f && std::isfinite(hz) ? hz : 0.0f;
}

// Stable, so sliders with equal begins keep their order. Sorting moves the sliders within the
// vector: an index or pointer taken before it may afterwards mean another slider.
void sortByBegin(std::vector<Slider>& list)
{
    std::stable_sort(list.begin(), list.end(), [](const Slider& a, const Slider& b) { return a.begin < b.begin; });
}
}  // namespace

SliderData::SliderData() = default;

SliderData::SliderData(AdvXMLParser::Element& element)
{
    read(element);
}

SliderData::SliderData(const SliderData& other) = default;
SliderData& SliderData::operator=(const SliderData& other) = default;
SliderData::~SliderData() = default;

QString SliderData::getElementName() const
{
    return QStringLiteral("SliderData");
}

// ---------------------------------------------------------------- accessors

Slider* SliderData::getSlider(int32_t index)
{
    // Shares the range checks of the const overload. Casting const away is allowed because this
    // object is not const here.
    return const_cast<Slider*>(static_cast<const SliderData*>(this)->getSlider(index));
}

const Slider* SliderData::getSlider(int32_t index) const
{
    const std::vector<Slider>& list = currentList();
    // Both limits matter: setNumSliders can lower count and leave the spare sliders in the list.
    // With five sliders stored and a count of 3, index 3 gives null although the element exists.
    if (index < 0 || index >= count || static_cast<size_t>(index) >= list.size())
        return nullptr;
    return &list[static_cast<size_t>(index)];
}

Slider* SliderData::getSelectedSlider()
{
    return getSlider(selectedSlider);
}

// Compares addresses, not values, so a copy of a slider or a slider of another set gives -1.
// Unlike getSlider it also finds spare sliders beyond count.
int32_t SliderData::indexOf(const Slider* slider) const
{
    const std::vector<Slider>& list = currentList();
    for (size_t i = 0; i < list.size(); ++i)
        if (&list[i] == slider)
            return static_cast<int32_t>(i);
    return -1;
}

// In fixed mode begin and end are slot units, not seconds, so the times come from the slider's
// place in the visible range and change whenever that range does.
std::pair<double, double> SliderData::getSliderTimeRange(const Slider& slider) const
{
    if (temporal)
        return {slider.begin, slider.end};
    return {timeAtPosition(slider.posBegin, visBegin, visEnd), timeAtPosition(slider.posEnd, visBegin, visEnd)};
}

double SliderData::temporalEnd() const
{
    // The temporal list outlives the switch to fixed mode, so its last slider can still supply an
    // end in seconds; the fixed list is the fallback.
    if (!temporal && !sliders.empty())
        return sliders.back().end;
    const std::vector<Slider>& list = currentList();
    return list.empty() ? 0.0 : list.back().end;
}

void SliderData::markAllDirty()
{
    changed = true;
    std::vector<Slider>& list = currentList();
    // Clamped on both sides, because callers may reach this before count has been brought back in
    // line with the list.
    const int32_t counted = std::min(std::max(0, count), static_cast<int32_t>(list.size()));
    for (int32_t k = 0; k < counted; ++k)
        list[static_cast<size_t>(k)].dirty = true;
}

void SliderData::clearLineMarks()
{
    // Runs over the whole list, spare sliders beyond count included, so that none comes back with
    // an old drag state when count grows.
    for (Slider& slider : currentList()) {
        slider.marks &= ~static_cast<uint32_t>(Slider::Repositioning);
        slider.edgeMode = Slider::NoEdge;
    }
}

// ---------------------------------------------------------------- layout

bool SliderData::setVisibleRange(double begin, double end, const RangeKey* key, bool force)
{
    // Stored before the early return, because getSliderTimeRange, setTemporal and insertSlider
    // convert with these values even when no layout is done.
    visBegin = begin;
    visEnd = end;
    // Without force, fixed sliders stay where they are on the screen, and temporal ones are laid
    // out again unless the key matches the last one. A null key matches nothing, so relayout gets
    // through in temporal mode. False means that no position was changed.
    if (!force && (!temporal || (key && *key == rangeKey)))
        return false;
    rangeKey = key ? *key : RangeKey();
    // An empty range maps nothing; the sliders keep their positions.
    if (end != begin && std::isfinite(begin) && std::isfinite(end))
        mapping.set(begin, end, 0.0, 1.0);

    std::vector<Slider>& list = currentList();
    // The search finds the first slider beginning in the view; the loop then steps back over those
    // that began earlier but still reach into it. With a view from 10 to 20 and sliders 4-8, 8-12
    // and 12-15, the search gives 2, the end 12 steps back to 1, and the end 8 stops it there.
    int32_t first = firstBeginNotBelow(list, begin);
    while (first > 0 && list[static_cast<size_t>(first) - 1].end > begin)
        --first;
    firstVisible = first;
    // The lower limit keeps the range from running backwards when end lies below begin; the loop
    // below then does nothing.
    endVisible = std::max(first, firstBeginNotBelow(list, end));
    if (!temporal)
        endVisible = std::min(endVisible, std::max(0, count));
    for (int32_t k = firstVisible; k < endVisible; ++k)
        list[static_cast<size_t>(k)].updatePositionFromTimes(mapping);
    highlightMatchingLines();
    return true;
}

// Common last step of the structural edits. Sorting comes first, since the ranges and the
// selection go by list index; count is then clamped, and the visible range against count, before
// anything uses them. Pointers and indices held by a caller may no longer mean the same slider
// afterwards.
void SliderData::relayout()
{
    std::vector<Slider>& list = currentList();
    sortByBegin(list);
    // In temporal mode there are no spare sliders: count follows the list's size.
    if (temporal)
        count = static_cast<int32_t>(list.size());
    count = std::min(std::max(0, count), static_cast<int32_t>(list.size()));
    firstVisible = std::min(std::max(0, firstVisible), count);
    endVisible = std::min(std::max(firstVisible, endVisible), count);
    updateSelection();
    setVisibleRange(visBegin, visEnd, nullptr, false);
    markAllDirty();
    // Fixed mode needs this call, because the unforced setVisibleRange above returns before its
    // own highlighting.
    highlightMatchingLines();
}

void SliderData::showAllSliders()
{
    firstVisible = 0;
    // Both ends are raised before relayout, which clamps the visible range to count and would
    // otherwise keep the old limit.
    count = endVisible = static_cast<int32_t>(currentList().size());
    relayout();
}

void SliderData::trimListToCount()
{
    // Destroys the spare sliders beyond count, which setNumSliders would otherwise bring back with
    // their old frequencies and lines. If count exceeds the list's size, default sliders are
    // appended.
    currentList().resize(static_cast<size_t>(std::max(0, count)));
}

// ---------------------------------------------------------------- count and mode

void SliderData::setNumSliders(int32_t n, bool force)
{
    if (!force && (temporal || n == count))
        return;
    n = std::min(std::max(0, n), maxSliders);
    count = n;
    std::vector<Slider>& list = currentList();
    // The list grows but does not shrink here, so raising the count again restores earlier
    // sliders. A new slider takes the slot after the existing ones: with three in the list it gets
    // begin 3 and end 4.
    while (list.size() < static_cast<size_t>(n)) {
        Slider slider;
        slider.begin = static_cast<float>(list.size());
        slider.end = slider.begin + 1.0f;
        list.push_back(std::move(slider));
    }
    firstVisible = 0;
    endVisible = count;
    for (int32_t k = 0; k < count; ++k)
        list[static_cast<size_t>(k)].rebuildLines(labelsOn, showNoteName, showFrequency, hideMiddleLabels, true,
                                                  drawOnlyUndertoneOctaves);
    highlightMatchingLines();
    // Slot units from the first begin to the last end are mapped onto 0 ... 1: four sliders over 0
    // to 4 are each 0.25 wide. With equal ends the old mapping stays, as a range of zero width
    // cannot be scaled.
    if (n > 0) {
        const double first = list.front().begin;
        const double last = list[static_cast<size_t>(n) - 1].end;
        if (last != first)
            mapping.set(first, last, 0.0, 1.0);
        for (int32_t k = firstVisible; k < endVisible; ++k)
            list[static_cast<size_t>(k)].updatePositionFromTimes(mapping);
    }
    markAllDirty();
}

void SliderData::setTemporal(bool on)
{
    if (temporal == on)
        return;
    if (on) {
        // The fixed sliders are turned into timed ones just when no temporal list exists yet; a
        // list left from earlier is taken up again with its own times. The copies get begin and
        // end in seconds in place of slot units.
        if (sliders.empty()) {
            const int32_t last = std::min(endVisible, static_cast<int32_t>(fixedSliders.size()));
            for (int32_t k = std::max(0, firstVisible); k < last; ++k) {
                Slider copy = fixedSliders[static_cast<size_t>(k)];
                copy.begin = static_cast<float>(timeAtPosition(copy.posBegin, visBegin, visEnd));
                copy.end = static_cast<float>(timeAtPosition(copy.posEnd, visBegin, visEnd));
                sliders.push_back(std::move(copy));
            }
        }
        // The mode has to change before the layout, since currentList and the choices in
        // setVisibleRange depend on it.
        temporal = true;
        setVisibleRange(visBegin, visEnd, nullptr, true);
    } else {
        leaveTemporal();
    }
    changed = true;
    count = static_cast<int32_t>(currentList().size());
    for (Slider& slider : currentList())
        slider.dirty = true;
}

void SliderData::leaveTemporal()
{
    temporal = false;
    // Takes the sliders whose begin lies from visBegin up to, but not including, visEnd. The
    // temporal list itself is left intact, and cutBegin and cutEnd record which stretch of it was
    // copied.
    const int32_t from = firstBeginNotBelow(sliders, visBegin);
    // Without the lower limit a reversed view would give assign an invalid range and a negative
    // count.
    const int32_t to = std::max(from, firstBeginNotBelow(sliders, visEnd));
    fixedSliders.assign(sliders.begin() + from, sliders.begin() + to);
    cutBegin = from;
    cutEnd = to;
    count = endVisible = to - from;
    firstVisible = 0;
    // The limit grows with the cut, so a later setNumSliders does not drop sliders: 20 copied
    // sliders give 20, while 3 give 16.
    maxSliders = std::max(count, defaultMaxSliders);
    highlightMatchingLines();
}

// ---------------------------------------------------------------- structural edits

bool SliderData::insertSlider(double begin, double end, float fundamental, int32_t numOvertones)
{
    Slider slider;
    // A frequency of zero or below, or NaN, leaves the new slider at its default of 220 Hz.
    if (fundamental > 0.0f)
        slider.setFundamental(fundamental, false);
    if (numOvertones != 0)
        slider.setNumOvertones(numOvertones);
    if (temporal) {
        slider.begin = static_cast<float>(begin);
        slider.end = static_cast<float>(end);
        slider.updatePositionFromTimes(mapping);
    } else {
        // Raises the limit along with the count, so that an inserted slider still fits when
        // setNumSliders applies the limit.
        ++maxSliders;
        // Two mappings are at work here: this one takes seconds of the view to positions, while
        // the member mapping then takes these positions back to slot units. The stretch is cut at
        // the view's edges, and an empty view gives the full width.
        const LinearMapping visible(visBegin, visEnd, 0.0, 1.0);
        const bool mappable = visEnd != visBegin;
        slider.posBegin = static_cast<float>(std::max(0.0, mappable ? visible.map(begin) : 0.0));
        slider.posEnd = static_cast<float>(std::min(1.0, mappable ? visible.map(end) : 1.0));
        slider.updateTimesFromPosition(mapping);
    }
    slider.rebuildLines(labelsOn, showNoteName, showFrequency, hideMiddleLabels, true, drawOnlyUndertoneOctaves);
    ++count;
    std::vector<Slider>& list = currentList();
    // In fixed mode the new slider replaces the first spare one, if there is one: with a count of
    // 3 and five stored, count becomes 4 and list[3] is overwritten. Appending it would put it
    // behind the spares, outside count.
    if (!temporal && static_cast<int32_t>(list.size()) >= count)
        list[static_cast<size_t>(count) - 1] = std::move(slider);
    else
        list.push_back(std::move(slider));
    count = std::min(static_cast<int32_t>(list.size()), count);
    firstVisible = 0;
    endVisible = count;
    relayout();
    return true;
}

bool SliderData::deleteSlider(const Slider* slider)
{
    // A pointer that is null or not from the current list is refused here. After the erase the
    // pointer must not be used, since the elements behind the gap have moved down.
    const int32_t index = indexOf(slider);
    if (index < 0)
        return false;
    std::vector<Slider>& list = currentList();
    list.erase(list.begin() + index);
    count = std::min(count - 1, static_cast<int32_t>(list.size()));
    firstVisible = 0;
    endVisible = count;
    relayout();
    return true;
}

bool SliderData::deleteSelectedSliders()
{
    if (selectedSliders.empty())
        return false;
    std::vector<Slider>& list = currentList();
    std::vector<Slider> kept;
    kept.reserve(list.size());
    int32_t removed = 0;
    // Goes by the flag in the slider rather than by the stored indices, which would shift with
    // each removal. The kept sliders are moved out in their old order.
    for (Slider& slider : list) {
        if (slider.selected)
            ++removed;
        else
            kept.push_back(std::move(slider));
    }
    list.swap(kept);
    // These indices belong to the old list, so they are emptied before relayout works out the
    // selection anew.
    selectedSliders.clear();
    ratios.clear();
    count = std::min(count - removed, static_cast<int32_t>(list.size()));
    firstVisible = 0;
    endVisible = count;
    relayout();
    return removed > 0;
}

void SliderData::applySliderList(const std::vector<double>& values)
{
    // The values are written to the fixed list, so temporal mode must be left first; setNumSliders
    // would also return at once in that mode.
    if (temporal) {
        leaveTemporal();
        changed = true;
        count = static_cast<int32_t>(currentList().size());
        for (Slider& slider : currentList())
            slider.dirty = true;
    }
    const int32_t n = static_cast<int32_t>(std::min<size_t>(values.size(), defaultMaxSliders));
    // Returns without doing anything when the count is already n, which is why the visible range
    // is set again below.
    setNumSliders(n, false);
    firstVisible = 0;
    // maxSliders below n counts fewer sliders than values.
    endVisible = std::min(n, count);
    // Positions step by 1/n in 32-bit floats, as the values are laid out.
    const float step = n > 0 ? 1.0f / static_cast<float>(n) : 0.0f;
    float position = 0.0f;
    // Four values give a step of 0.25 and the stretches 0-0.25, 0.25-0.5 and so on. Each end is
    // the very float the next slider begins with, so no gap arises from rounding. The relayout
    // below leaves these positions alone in fixed mode.
    for (int32_t k = 0; k < endVisible; ++k) {
        Slider& slider = fixedSliders[static_cast<size_t>(k)];
        slider.setFundamental(static_cast<float>(values[static_cast<size_t>(k)]), false);
        slider.posBegin = position;
        position += step;
        slider.posEnd = position;
    }
    relayout();
}

bool SliderData::spreadSelectedEvenly()
{
    if (selectedSliders.empty())
        return false;
    std::vector<Slider>& list = currentList();
    // The range is divided by the number of selected sliders: from 2 to 8 with three selected
    // gives 2-4, 4-6 and 6-8, handed out in the order of selectedSliders.
    const float a = static_cast<float>(selectionRange.first);
    const float step = static_cast<float>((selectionRange.second - selectionRange.first) /
                                          static_cast<double>(selectedSliders.size()));
    float position = a;
    for (int32_t index : selectedSliders) {
        if (index < 0 || static_cast<size_t>(index) >= list.size())
            continue;
        Slider& slider = list[static_cast<size_t>(index)];
        slider.begin = position;
        position += step;
        slider.end = position;
    }
    // Fixed positions must be refreshed here, because relayout does not recompute them; in
    // temporal mode it does.
    if (!temporal)
        for (int32_t k = firstVisible; k < endVisible && static_cast<size_t>(k) < list.size(); ++k)
            list[static_cast<size_t>(k)].updatePositionFromTimes(mapping);
    relayout();
    return true;
}

bool SliderData::sortSelectedByPitch(const std::function<void()>& repaint)
{
    if (selectedSliders.empty())
        return false;
    std::vector<Slider>& list = currentList();
    // The set of places stays the same and only their occupants change: the slider byPitch[k] goes
    // to places[k]. Places 1, 3 and 4 with lowest frequencies of 300, 100 and 200 Hz give byPitch
    // 3, 4, 1.
    std::vector<int32_t> places;
    for (int32_t index : selectedSliders)
        if (index >= 0 && static_cast<size_t>(index) < list.size())
            places.push_back(index);
    if (places.empty())
        return false;
    // The animation and the final loop overwrite list, so the targets have to be read from this
    // untouched copy.
    const std::vector<Slider> copy = list;
    std::vector<int32_t> byPitch = places;
    std::stable_sort(byPitch.begin(), byPitch.end(), [&copy](int32_t a, int32_t b) {
        return copy[static_cast<size_t>(a)].lowestFrequency() < copy[static_cast<size_t>(b)].lowestFrequency();
    });

    // Optional animation that blocks the calling thread for about two seconds. The loop goes on
    // indexing list between calls, so repaint must not change the list's size.
    if (repaint) {
        std::vector<float> delta(places.size());
        for (size_t k = 0; k < places.size(); ++k)
            delta[k] = copy[static_cast<size_t>(places[k])].posBegin - list[static_cast<size_t>(byPitch[k])].posBegin;
        QElapsedTimer clock;
        clock.start();
        for (;;) {
            // x falls from 2 to 0 by the clock, however long a repaint takes. Since delta is
            // target minus start, x = 2 places a slider at its start, x = 1 halfway and values
            // near 0 close to the target.
            const double x = 2.0 - static_cast<double>(clock.nsecsElapsed()) / 1e9;
            if (x <= 0.0)
                break;
            for (size_t k = 0; k < places.size(); ++k) {
                const float target = copy[static_cast<size_t>(places[k])].posBegin;
                list[static_cast<size_t>(byPitch[k])].moveTo(static_cast<float>(target - x * 0.5 * delta[k]));
            }
            repaint();
            QThread::msleep(1);
        }
    }

    // Sets the exact final values, needed with or without the animation. A slider also takes over
    // the width of its new place, whereas moveTo kept its own.
    for (size_t k = 0; k < places.size(); ++k) {
        Slider& moving = list[static_cast<size_t>(byPitch[k])];
        const Slider& place = copy[static_cast<size_t>(places[k])];
        moving.begin = place.begin;
        moving.end = place.end;
        moving.posBegin = place.posBegin;
        moving.posEnd = place.posEnd;
    }
    relayout();
    return true;
}

bool SliderData::swapUndertoneWithFundamental(Slider* slider)
{
    // A given slider is swapped whether or not it is selected; null stands for all selected ones,
    // and false then means that none were.
    if (slider) {
        slider->swapUndertoneWithFundamental();
    } else {
        if (selectedSliders.empty())
            return false;
        std::vector<Slider>& list = currentList();
        for (int32_t index : selectedSliders)
            if (index >= 0 && static_cast<size_t>(index) < list.size())
                list[static_cast<size_t>(index)].swapUndertoneWithFundamental();
    }
    relayout();
    return true;
}

void SliderData::lockLabelFormat(Slider* slider)
{
    if (slider)
        slider->lockLabelFormat(labelsOn, showNoteName, showFrequency, hideMiddleLabels, true,
                                drawOnlyUndertoneOctaves);
}

bool SliderData::toggleLineSelection(int32_t line)
{
    std::vector<Slider>& list = currentList();
    // A negative number does not address an undertone here: it clears the line selection of the
    // whole list, and the result tells whether there was anything to clear.
    if (line < 0) {
        bool any = false;
        for (Slider& slider : list) {
            any = any || !slider.selectedNumbers.empty();
            slider.deselectAllLines();
        }
        changed = changed || any;
        return any;
    }
    // From zero up, the line is looked up in the selected slider alone; false means that there is
    // no such slider or line and that nothing changed.
    Slider* slider = getSelectedSlider();
    if (!slider)
        return false;
    Line* target = slider->findLine(line);
    if (!target)
        return false;
    slider->setLineSelected(*target, !target->selected);
    changed = true;
    return true;
}

// ---------------------------------------------------------------- undo

void SliderData::getState(SliderSetState& state) const
{
    state.count = count;
    state.temporal = temporal;
    state.selectedSlider = selectedSlider;
    state.selectedLine = selectedLine;
    if (temporal) {
        state.mapBegin = 0.0f;
        state.mapEnd = 0.0f;
    } else {
        // Running the mapping backwards from 0 and 1 recovers the slot range it was set with,
        // which setState needs to rebuild it. Temporal mode stores zeros, since setState lays out
        // from the visible range there.
        state.mapBegin = static_cast<float>(mapping.unmap(0.0));
        state.mapEnd = static_cast<float>(mapping.unmap(1.0));
    }
    const std::vector<Slider>& list = currentList();
    // Spare sliders beyond count are saved too, so undoing a change of the count finds them again.
    state.states.resize(list.size());
    for (size_t i = 0; i < list.size(); ++i)
        list[i].getState(state.states[i]);
    state.selected = selectedSliders;
}

void SliderData::setState(const SliderSetState& state)
{
    count = state.count;
    // Must be restored before currentList is called, as it decides which of the two lists is
    // replaced; the other one keeps its contents.
    temporal = state.temporal;
    selectedSlider = state.selectedSlider;
    selectedLine = state.selectedLine;
    std::vector<Slider>& list = currentList();
    list.resize(state.states.size());
    for (size_t i = 0; i < list.size(); ++i)
        list[i].setFromState(state.states[i]);
    for (int32_t index : state.selected)
        if (index >= 0 && static_cast<size_t>(index) < list.size())
            list[static_cast<size_t>(index)].selected = true;
    // Must come before the loop below, which indexes the list up to count.
    count = std::min(std::max(0, count), static_cast<int32_t>(list.size()));
    updateSelection();
    if (temporal) {
        setVisibleRange(visBegin, visEnd, nullptr, true);
    } else {
        firstVisible = 0;
        endVisible = count;
        // Equal (or not finite) ends would give the mapping infinite or
        // undefined factors and every slider position would become NaN.
        if (std::isfinite(state.mapBegin) && std::isfinite(state.mapEnd) && state.mapBegin != state.mapEnd)
            mapping.set(state.mapBegin, state.mapEnd, 0.0, 1.0);
        for (int32_t k = firstVisible; k < endVisible; ++k)
            list[static_cast<size_t>(k)].updatePositionFromTimes(mapping);
        highlightMatchingLines();
    }
    changed = true;
}

// ---------------------------------------------------------------- tones

bool SliderData::lineTone(int32_t sliderIndex, int32_t line, ToneEntry& tone) const
{
    const std::vector<Slider>& list = currentList();
    // Checked against the list's size rather than count. On either false result the caller's tone
    // is left as it was.
    if (sliderIndex < 0 || static_cast<size_t>(sliderIndex) >= list.size())
        return false;
    const Slider& slider = list[static_cast<size_t>(sliderIndex)];
    const float hz = nominalFrequency(slider, line);
    if (hz <= 0.0f)
        return false;
    const Line pitch(hz);
    // Stereo: sliders whose centre lies in the left half of the view sound
    // on side 1, the others on side 2.
    const int32_t side = (slider.posBegin + slider.posEnd) / 2.0f < 0.5f ? 1 : 2;
    tone.initFromDeviation(sliderIndex * 1000 + line + 1000, hz, pitch.noteIndex, pitch.cents, side);
    return true;
}

// ---------------------------------------------------------------- MIDI export

namespace
{
MidiExportLine exportLine(float hz)
{
    const Line line(hz);
    MidiExportLine result;
    result.noteIndex = line.noteIndex;
    result.cents = line.cents;
    return result;
}

}  // namespace

bool SliderData::exportMidiFile(const QString& path, bool withPitchBend, bool withOvertones,
                                QString* errorText) const
{
    std::vector<MidiExportSlider> notes;
    notes.reserve(sliders.size());
    // Reads the temporal list in either mode, because its begins and ends are seconds; the sliders
    // outside the view are written as well.
    for (const Slider& slider : sliders) {
        // A slider without a frequency has no tone to write.
        const float fundamentalHz = nominalFrequency(slider, 0);
        if (fundamentalHz <= 0.0f)
            continue;
        MidiExportSlider note;
        note.startSeconds = slider.begin;
        note.endSeconds = slider.end;
        note.fundamental = exportLine(fundamentalHz);
        // selectedNumbers is ascending: its last entry is the highest
        // selected line, the one the export has always taken.
        const int32_t selected = slider.selectedNumbers.empty() ? 0 : slider.selectedNumbers.back();
        // Zero means both no selection and the fundamental, which is already exported, so neither
        // gives a second line. Selected lines -2, 0 and 3 give 3, while an undertone is taken when
        // nothing from 0 up is selected.
        const float selectedHz = selected != 0 ? nominalFrequency(slider, selected) : 0.0f;
        if (selectedHz > 0.0f) {
            note.hasSelectedLine = true;
            note.selectedLine = exportLine(selectedHz);
        }
        notes.push_back(note);
    }
    QString reason;
    if (exportSliderMidiFile(path, notes, withPitchBend, withOvertones, &reason))
        return true;
    Logger::printMessage(1, "MIDI export failed: %s", reason);
    if (errorText)
        *errorText = reason;
    return false;
}

// ---------------------------------------------------------- SliderDataCache

namespace
{
const QString sliderDataName = QStringLiteral("SliderData");
}

SliderDataCache::SliderDataCache() = default;

SliderDataCache::~SliderDataCache() = default;

QString SliderDataCache::getElementName() const
{
    return QStringLiteral("SliderDataCache");
}

void SliderDataCache::read(AdvXMLParser::Element& element)
{
    for (AdvXMLParser::XMLNode* child : element.getChildren()) {
        // The type test is what makes the cast to Element below valid; children of other types or
        // names are skipped.
        if (!child->isType(AdvXMLParser::ElementNode) || child->getName() != sliderDataName)
            continue;
        auto entry = std::make_unique<SliderData>();
        entry->read(*static_cast<AdvXMLParser::Element*>(child));
        // Entries are appended to those already held, so reading twice into the same cache adds
        // up.
        entries.push_back(std::move(entry));
    }
}

void SliderDataCache::write(AdvXMLParser::Element& element)
{
    // Sets written before would come back in addition to these on the next
    // read.
    for (;;) {
        // Asks for index 0 each time, because removing a match makes the next one the first.
        AdvXMLParser::XMLNode* old = element.findChild(sliderDataName, 0, AdvXMLParser::ElementNode);
        if (AdvXMLParser::isNull(old))
            break;
        old->removeFromParent();
    }
    // One element per set in the order of entries, so reading the element back gives the same
    // order.
    for (const std::unique_ptr<SliderData>& entry : entries)
        entry->write(*element.addElement(sliderDataName));
}
