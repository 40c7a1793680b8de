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
    // The set holds no slider records yet.
    state.states.clear();
    state.selected.clear();
}

void SliderData::setState(const SliderSetState& state)
{
    count = state.count;
    temporal = state.temporal;
    selectedSlider = state.selectedSlider;
    selectedLine = state.selectedLine;
    if (!temporal) {
        firstVisible = 0;
        endVisible = count;
        // Equal (or not finite) ends would give the mapping infinite or
        // undefined factors and every slider position would become NaN.
        if (std::isfinite(state.mapBegin) && std::isfinite(state.mapEnd) && state.mapBegin != state.mapEnd)
            mapping.set(state.mapBegin, state.mapEnd, 0.0, 1.0);
    }
}
