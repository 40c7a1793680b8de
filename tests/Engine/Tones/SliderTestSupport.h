#pragma once
#include "Tones/SliderData.h"

// Appends a slider of fundamental hz over [begin, end] seconds to the set's
// temporal list and makes it the current slider, as a recorded take's
// sliders come in.
inline Slider& addTemporalSlider(SliderData& set, double begin, double end, float hz)
{
    Slider slider;
    slider.fundamental = hz;
    slider.begin = static_cast<float>(begin);
    slider.end = static_cast<float>(end);
    set.sliders.push_back(slider);
    set.selectedSlider = static_cast<int32_t>(set.sliders.size()) - 1;
    set.showAllSliders();
    return set.sliders.back();
}
