// Selection, the current line, frequency and count edits, moving and
// resizing with snapping, matching lines and the tone lists of the slider
// set.
#include "Tones/SliderData.h"
#include "Tones/ToneDispatcher.h"

void SliderData::updateSelection()
{
    selectedSliders.clear();
    ratios.clear();
    const std::vector<Slider>& list = currentList();
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i].selected)
            selectedSliders.push_back(static_cast<int32_t>(i));
}

void SliderData::selectSlidersInRange(std::pair<double, double>, int32_t, int32_t) {}
void SliderData::deselectAllLines() {}
void SliderData::setSelectedLine(const SliderLineRef&) {}
void SliderData::moveSelectedLine(bool) {}
void SliderData::moveSelectedSlider(bool) {}
void SliderData::applySelectedLine() {}
void SliderData::setLineFrequency(const SliderLineRef&, double, bool) {}
void SliderData::setFundamental(Slider*, double, bool) {}
void SliderData::setOvertonesUpTo(const SliderLineRef&, double) {}
void SliderData::setUndertonesDownTo(const SliderLineRef&, double) {}
void SliderData::removeOvertones(Slider*) {}
void SliderData::removeUndertones(Slider*) {}
void SliderData::setOvertoneLimitDragged(Slider*, bool) {}
void SliderData::setUndertoneLimitDragged(Slider*, bool) {}
void SliderData::markEdgesAt(QPoint, const DeviceContext&) {}
void SliderData::dragEdges(double, bool, const DeviceContext&) {}
double SliderData::snapToSliderEdges(double x, const DeviceContext&) { return x; }
void SliderData::moveSlider(const SliderLineRef&, double, bool, const DeviceContext&) {}
bool SliderData::snapSliderToNeighbours(Slider&, const DeviceContext&) { return false; }
int32_t SliderData::findSliderAt(double) const { return -1; }
Slider* SliderData::referenceSliderFor(const Slider*, int32_t&, bool) { return nullptr; }
void SliderData::highlightMatchingLines() {}
void SliderData::clearLineStates() {}

void SliderData::collectSelectedTones(ToneEntryList& list) const
{
    list.clear();
    const std::vector<Slider>& current = currentList();
    const int32_t counted = std::min(std::max(0, count), static_cast<int32_t>(current.size()));
    for (int32_t k = 0; k < counted; ++k)
        current[static_cast<size_t>(k)].appendSelectedTones(k, list);
}

bool SliderData::collectPlayingTones(int32_t, ToneEntryList&) const { return false; }
void SliderData::setPlayingHighlight(bool on) { currentLinePlaying = on; }
void SliderData::setSelectionPlaying(bool on) { selectionPlaying = on; }
void SliderData::resetProcessState() {}
double SliderData::matchingTolerance() { return 0.01; }
void SliderData::setMatchingTolerance(double) {}
