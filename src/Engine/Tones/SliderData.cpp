#include "Tones/SliderData.h"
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
    // Only the time-bound sliders are held as records so far.
    if (temporal)
        state.states = sliders;
    else
        state.states.clear();
    state.selected.clear();
}

void SliderData::setState(const SliderSetState& state)
{
    count = state.count;
    temporal = state.temporal;
    selectedSlider = state.selectedSlider;
    selectedLine = state.selectedLine;
    if (temporal) {
        sliders = state.states;
        firstVisible = 0;
        endVisible = static_cast<int32_t>(sliders.size());
        changed = true;
    } else {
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
