#include "Tones/SliderData.h"
#include "Markers/FileMarker.h"
#include "Tones/Slider.h"
#include "Tones/ToneDispatcher.h"
#include "Analysis/Line.h"
#include "Platform/LogFile.h"
#include "Tones/MidiFileWriter.h"
#include "Xml/AdvXMLParser.h"
#include "Xml/XmlParser.h"
#include <algorithm>
#include <cmath>

SliderData::SliderData() = default;
SliderData::SliderData(const SliderData& other) = default;
SliderData& SliderData::operator=(const SliderData& other) = default;
SliderData::~SliderData() = default;

void SliderData::read(AdvXMLParser::Element&)
{
}

void SliderData::write(AdvXMLParser::Element&)
{
}

QString SliderData::getElementName() const
{
    return QStringLiteral("SliderData");
}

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
        state.mapBegin = static_cast<float>(mapping.unmap(0.0));
        state.mapEnd = static_cast<float>(mapping.unmap(1.0));
    }
    // One record per slider of the current list.
    if (temporal) {
        state.states = sliders;
    } else {
        const size_t counted = std::min(fixedSliders.size(), static_cast<size_t>(std::max(0, count)));
        state.states.assign(fixedSliders.begin(), fixedSliders.begin() + static_cast<std::ptrdiff_t>(counted));
    }
    state.selected = selectedSliders;
}

void SliderData::setState(const SliderSetState& state)
{
    count = state.count;
    temporal = state.temporal;
    selectedSliders.clear();
    const int32_t listSize = static_cast<int32_t>(state.states.size());
    for (int32_t index : state.selected)
        if (index >= 0 && index < listSize)
            selectedSliders.push_back(index);
    selectedSlider = state.selectedSlider;
    selectedLine = state.selectedLine;
    if (temporal) {
        sliders = state.states;
        firstVisible = 0;
        endVisible = static_cast<int32_t>(sliders.size());
        changed = true;
    } else {
        fixedSliders = state.states;
        firstVisible = 0;
        endVisible = count;
        // Equal (or not finite) ends would give the mapping infinite or
        // undefined factors and every slider position would become NaN.
        if (std::isfinite(state.mapBegin) && std::isfinite(state.mapEnd) && state.mapBegin != state.mapEnd)
            mapping.set(state.mapBegin, state.mapEnd, 0.0, 1.0);
    }
}

void SliderData::showAllSliders()
{
    if (temporal)
        count = static_cast<int32_t>(sliders.size());
    firstVisible = 0;
    endVisible = count;
    changed = true;
}

void SliderData::setNumSliders(int32_t n, bool force)
{
    if (!force && (temporal || n == count))
        return;
    count = std::min(std::max(0, n), maxSliders);
    while (fixedSliders.size() < static_cast<size_t>(count)) {
        SliderState slider;
        slider.begin = static_cast<float>(fixedSliders.size());
        slider.end = slider.begin + 1.0f;
        fixedSliders.push_back(slider);
    }
    firstVisible = 0;
    endVisible = count;
    changed = true;
}

void SliderData::addSlider(double startSeconds, double endSeconds, float pitch, int32_t parameter)
{
    (void)parameter;
    SliderState slider;
    slider.fundamental = pitch;
    slider.begin = static_cast<float>(startSeconds);
    slider.end = static_cast<float>(endSeconds);
    sliders.push_back(slider);
    selectedSlider = static_cast<int32_t>(sliders.size()) - 1;
    showAllSliders();
}

// ---------------------------------------------------------------- editing

void SliderData::relayout()
{
    std::vector<SliderState>& list = currentList();
    // Sorting by begin moves the selected sliders: their flags travel with
    // them through a permutation.
    std::vector<size_t> order(list.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(),
                     [&list](size_t a, size_t b) { return list[a].begin < list[b].begin; });
    std::vector<bool> wasSelected(list.size(), false);
    for (int32_t index : selectedSliders)
        if (index >= 0 && static_cast<size_t>(index) < list.size())
            wasSelected[static_cast<size_t>(index)] = true;
    std::vector<SliderState> sorted;
    sorted.reserve(list.size());
    selectedSliders.clear();
    for (size_t i = 0; i < order.size(); ++i) {
        sorted.push_back(list[order[i]]);
        if (wasSelected[order[i]])
            selectedSliders.push_back(static_cast<int32_t>(i));
    }
    list.swap(sorted);
    const int32_t size = static_cast<int32_t>(list.size());
    count = temporal ? size : std::min(std::max(0, count), size);
    if (selectedSlider >= count)
        selectedSlider = count - 1;
    firstVisible = 0;
    endVisible = count;
    changed = true;
}

bool SliderData::deleteSlider(int32_t index)
{
    std::vector<SliderState>& list = currentList();
    if (index < 0 || static_cast<size_t>(index) >= list.size())
        return false;
    list.erase(list.begin() + index);
    std::vector<int32_t> kept;
    for (int32_t selected : selectedSliders) {
        if (selected < index)
            kept.push_back(selected);
        else if (selected > index)
            kept.push_back(selected - 1);
    }
    selectedSliders.swap(kept);
    count = std::min(count - 1, static_cast<int32_t>(list.size()));
    relayout();
    return true;
}

bool SliderData::deleteSelectedSliders()
{
    std::vector<SliderState>& list = currentList();
    if (selectedSliders.empty())
        return false;
    std::vector<bool> remove(list.size(), false);
    int32_t removed = 0;
    for (int32_t index : selectedSliders)
        if (index >= 0 && static_cast<size_t>(index) < list.size() && !remove[static_cast<size_t>(index)]) {
            remove[static_cast<size_t>(index)] = true;
            ++removed;
        }
    std::vector<SliderState> kept;
    for (size_t i = 0; i < list.size(); ++i)
        if (!remove[i])
            kept.push_back(list[i]);
    list.swap(kept);
    selectedSliders.clear();
    count = std::min(count - removed, static_cast<int32_t>(list.size()));
    relayout();
    return removed > 0;
}

bool SliderData::spreadSelectedEvenly()
{
    std::vector<SliderState>& list = currentList();
    std::vector<int32_t> chosen;
    for (int32_t index : selectedSliders)
        if (index >= 0 && static_cast<size_t>(index) < list.size())
            chosen.push_back(index);
    if (chosen.empty())
        return false;
    std::sort(chosen.begin(), chosen.end());
    const float a = static_cast<float>(selectionBegin);
    const float step = static_cast<float>((selectionEnd - selectionBegin) / static_cast<double>(chosen.size()));
    float position = a;
    for (int32_t index : chosen) {
        SliderState& slider = list[static_cast<size_t>(index)];
        slider.begin = position;
        position += step;
        slider.end = position;
    }
    relayout();
    return true;
}

bool SliderData::sortSelectedByPitch()
{
    std::vector<SliderState>& list = currentList();
    std::vector<int32_t> places;
    for (int32_t index : selectedSliders)
        if (index >= 0 && static_cast<size_t>(index) < list.size())
            places.push_back(index);
    if (places.empty())
        return false;
    std::sort(places.begin(), places.end());
    std::vector<int32_t> byPitch = places;
    std::stable_sort(byPitch.begin(), byPitch.end(), [&list](int32_t a, int32_t b) {
        return list[static_cast<size_t>(a)].fundamental < list[static_cast<size_t>(b)].fundamental;
    });
    // The k-th lowest takes the span of the k-th selected slider.
    const std::vector<SliderState> copy = list;
    for (size_t k = 0; k < places.size(); ++k) {
        SliderState& moving = list[static_cast<size_t>(byPitch[k])];
        const SliderState& place = copy[static_cast<size_t>(places[k])];
        moving.begin = place.begin;
        moving.end = place.end;
    }
    relayout();
    return true;
}

bool SliderData::toggleLineSelection(int32_t line)
{
    std::vector<SliderState>& list = currentList();
    if (line < 0) {
        bool any = false;
        for (SliderState& slider : list) {
            any = any || !slider.selectedNumbers.empty();
            slider.selectedNumbers.clear();
        }
        changed = changed || any;
        return any;
    }
    if (selectedSlider < 0 || static_cast<size_t>(selectedSlider) >= list.size())
        return false;
    std::vector<int32_t>& numbers = list[static_cast<size_t>(selectedSlider)].selectedNumbers;
    const auto found = std::find(numbers.begin(), numbers.end(), line);
    if (found != numbers.end())
        numbers.erase(found);
    else
        numbers.push_back(line);
    changed = true;
    return true;
}

void SliderData::applySliderList(const std::vector<double>& values)
{
    setTemporal(false);
    const int32_t n = static_cast<int32_t>(std::min<size_t>(values.size(), 16));
    if (static_cast<int32_t>(fixedSliders.size()) < n) {
        for (int32_t k = static_cast<int32_t>(fixedSliders.size()); k < n; ++k) {
            SliderState slider;
            slider.begin = static_cast<float>(k);
            slider.end = static_cast<float>(k + 1);
            fixedSliders.push_back(slider);
        }
    }
    maxSliders = std::max(maxSliders, n);
    count = n;
    for (int32_t k = 0; k < n; ++k)
        fixedSliders[static_cast<size_t>(k)].fundamental = static_cast<float>(values[static_cast<size_t>(k)]);
    selectedSliders.clear();
    relayout();
}

void SliderData::setTemporal(bool on)
{
    if (temporal == on)
        return;
    temporal = on;
    selectedSliders.clear();
    count = static_cast<int32_t>(currentList().size());
    firstVisible = 0;
    endVisible = count;
    changed = true;
}

namespace
{
const AdvXMLParser::XMLNode* attributeNode(const AdvXMLParser::Element& element, const char* name)
{
    return LoadableFromXML::valueNode(element.findAttribute(QLatin1String(name)));
}
}  // namespace

bool SliderData::loadLabelOptions(const AdvXMLParser::Element& element)
{
    const auto value = [&element](const char* name) { return attributeNode(element, name); };
    readBoolValue(value("allLabelsSameWidth"), allLabelsSameWidth);
    readBoolValue(value("showNoteName"), showNoteName);
    readBoolValue(value("showFrequency"), showFrequency);
    readBoolValue(value("hideMiddleLabels"), hideMiddleLabels);
    readBoolValue(value("highlightNoteBoundaries"), highlightNoteBoundaries);
    readBoolValue(value("playTopLabels"), playTopLabels);
    readBoolValue(value("playBottomLabels"), playBottomLabels);
    readBoolValue(value("playbackPlay"), playbackPlay);
    readBoolValue(value("showSliders"), showSliders);
    readBoolValue(value("drawOnlyUndertoneOctaves"), drawOnlyUndertoneOctaves);
    LoadableFromXML::readInt(value("hitTolerancePx"), hitTolerancePx);
    // Every hit test of sliders, bands and markers picks with this one distance.
    FileMarkerData::setHitTolerance(hitTolerancePx);
    Slider::setHitTolerance(hitTolerancePx);
    readBoolValue(value("highlightMatchingLines"), highlightMatchingLines);
    LoadableFromXML::readDouble(value("highlightToleranceHz"), highlightToleranceHz);
    LoadableFromXML::readString(value("dataPointOutputFile"), dataPointOutputFile);
    bool storedTemporal = temporal;
    readBoolValue(value("temporal"), storedTemporal);
    changed = true;
    return storedTemporal;
}

void SliderData::loadParts(const AdvXMLParser::Element& element)
{
    LoadableFromXML::readString(attributeNode(element, "name"), name);
    if (!temporal) {
        int32_t stored = count;
        LoadableFromXML::readInt(attributeNode(element, "numSliders"), stored);
        count = std::clamp(stored, 0, maxSliders);
        endVisible = count;
    }
    changed = true;
}

void SliderData::LoadSettingsProxy::read(AdvXMLParser::Element& element)
{
    const bool storedTemporal = target.loadLabelOptions(element);
    target.setTemporal(storedTemporal);
    if (!storedTemporal && withParts)
        target.loadParts(element);
}

void SliderData::collectSelectedTones(ToneEntryList& list) const
{
    list.clear();
    const std::vector<SliderState>& current = currentList();
    const int32_t counted = std::min(std::max(0, count), static_cast<int32_t>(current.size()));
    for (int32_t k = 0; k < counted; ++k) {
        for (int32_t line : current[static_cast<size_t>(k)].selectedNumbers) {
            ToneEntry tone;
            if (lineTone(k, line, tone))
                list.insertSorted(tone);
        }
    }
}

namespace
{
// Line n of a slider at fundamental f: f for 0, f x (n + 1) above, f / (1 - n)
// below; 0 when it has no positive frequency.
float lineFrequency(const SliderState& slider, int32_t line)
{
    const double factor = line >= 0 ? line + 1.0 : 1.0 / (1.0 - line);
    const float hz = static_cast<float>(slider.fundamental * factor);
    return hz > 0.0f && std::isfinite(hz) ? hz : 0.0f;
}

MidiExportLine exportLine(float hz)
{
    const Line line(hz);
    MidiExportLine result;
    result.noteIndex = line.noteIndex;
    result.cents = line.cents;
    return result;
}
}  // namespace

bool SliderData::lineTone(int32_t sliderIndex, int32_t line, ToneEntry& tone) const
{
    const std::vector<SliderState>& current = currentList();
    if (sliderIndex < 0 || static_cast<size_t>(sliderIndex) >= current.size())
        return false;
    const SliderState& slider = current[static_cast<size_t>(sliderIndex)];
    const float hz = lineFrequency(slider, line);
    if (hz <= 0.0f)
        return false;
    // Stereo: the tones of sliders whose centre lies in the left half of the
    // view sound on side 1, the others on side 2.
    const double centre = mapping.map((static_cast<double>(slider.begin) + slider.end) / 2.0);
    const Line pitch(hz);
    tone.initFromDeviation(sliderIndex * 1000 + line + 1000, hz, pitch.noteIndex, pitch.cents, centre < 0.5 ? 1 : 2);
    return true;
}


bool SliderData::exportMidiFile(const QString& path, bool withPitchBend, bool withOvertones,
                                QString* errorText) const
{
    std::vector<MidiExportSlider> notes;
    notes.reserve(sliders.size());
    for (const SliderState& slider : sliders) {
        // A slider without a frequency has no tone to write.
        const float fundamentalHz = lineFrequency(slider, 0);
        if (fundamentalHz <= 0.0f)
            continue;
        MidiExportSlider note;
        note.startSeconds = slider.begin;
        note.endSeconds = slider.end;
        note.fundamental = exportLine(fundamentalHz);
        const int32_t selected = slider.selectedNumbers.empty() ? 0 : slider.selectedNumbers.back();
        const float selectedHz = selected != 0 ? lineFrequency(slider, selected) : 0.0f;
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

bool SliderData::selectSlidersInRange(double startSeconds, double endSeconds)
{
    if (!temporal)
        return false;
    const double low = std::min(startSeconds, endSeconds);
    const double high = std::max(startSeconds, endSeconds);
    selectionBegin = low;
    selectionEnd = high;
    std::vector<int32_t> chosen;
    for (size_t i = 0; i < sliders.size(); ++i) {
        const SliderState& slider = sliders[i];
        if (slider.begin < high && slider.end > low)
            chosen.push_back(static_cast<int32_t>(i));
    }
    if (chosen == selectedSliders)
        return false;
    selectedSliders.swap(chosen);
    changed = true;
    return true;
}

// ---------------------------------------------------------- SliderDataCache

namespace {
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
        if (!child->isType(AdvXMLParser::ElementNode) || child->getName() != sliderDataName)
            continue;
        auto entry = std::make_unique<SliderData>();
        entry->read(*static_cast<AdvXMLParser::Element*>(child));
        entries.push_back(std::move(entry));
    }
}

void SliderDataCache::write(AdvXMLParser::Element& element)
{
    // Sets written before would come back in addition to these on the next
    // read.
    for (;;) {
        AdvXMLParser::XMLNode* old = element.findChild(sliderDataName, 0, AdvXMLParser::ElementNode);
        if (AdvXMLParser::isNull(old))
            break;
        old->removeFromParent();
    }
    for (const std::unique_ptr<SliderData>& entry : entries)
        entry->write(*element.addElement(sliderDataName));
}
