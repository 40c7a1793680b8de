#pragma once
#include "Tones/SliderData.h"
#include <initializer_list>
#include <vector>

// The slider's lines built with the set's label options, as the set's own
// edits build them.
inline void buildLines(const SliderData& set, Slider& slider)
{
    slider.rebuildLines(set.labelsOn, set.showNoteName, set.showFrequency, set.hideMiddleLabels, true,
                        set.drawOnlyUndertoneOctaves);
}

// Appends a slider of fundamental hz over [begin, end] seconds to the set's
// temporal list and makes it the current slider, as a recorded take's
// sliders come in. Its lines are built.
inline Slider& addTemporalSlider(SliderData& set, double begin, double end, float hz)
{
    Slider slider;
    slider.fundamental = hz;
    slider.begin = static_cast<float>(begin);
    slider.end = static_cast<float>(end);
    buildLines(set, slider);
    set.sliders.push_back(slider);
    set.selectedSlider = static_cast<int32_t>(set.sliders.size()) - 1;
    set.showAllSliders();
    return set.sliders.back();
}

// Selects those lines of a slider with built lines, as a click on each does.
inline void selectLines(Slider& slider, std::initializer_list<int32_t> numbers)
{
    for (int32_t number : numbers)
        if (Line* line = slider.findLine(number))
            slider.setLineSelected(*line, true);
}

// Exactly the sliders at those indices of the current list selected, with
// the set's selection lists updated.
inline void selectSliders(SliderData& set, const std::vector<int32_t>& indices)
{
    std::vector<Slider>& list = set.currentList();
    for (Slider& slider : list)
        slider.selected = false;
    for (int32_t index : indices)
        list[static_cast<size_t>(index)].selected = true;
    set.updateSelection();
}
