/*
 * Turns a reference to one slider line into frequencies, tones and edits on the slider it points
 * to. The constructor resolves the line once; later calls go through the stored pointers and fall
 * back to zero, an empty result or no action when they are null.
 */
#include "Tones/SliderLineRef.h"
#include "Analysis/FrequencyConversion.h"
#include "Analysis/Line.h"
#include "Tones/Slider.h"
#include "Tones/ToneSources.h"
#include <algorithm>

SliderLineRef::SliderLineRef(int32_t sliderIndex, Slider* slider, int32_t number, Line* line)
    : sliderIndex(sliderIndex), slider(slider), line(line), lineIndex(number)
{
    if (!line && slider)
        this->line = slider->findLine(number);
}

double SliderLineRef::getNominalFrequency() const
{
    if (!slider)
        return 0.0;
    const double f = slider->fundamental;
    if (lineIndex >= 0)
        return (lineIndex + 1.0) * f;
    // lineIndex is negative here, so the divisor is 1 + n: line -2 of a 300 Hz slider gives 300 /
    // 3 = 100 Hz.
    return f / (1.0 - lineIndex);
}

ToneEntry SliderLineRef::toToneEntry() const
{
    ToneEntry tone;
    if (slider && line)
        slider->toneForLine(sliderIndex, *line, tone);
    return tone;
}

SliderLineRef SliderLineRef::getTopLineRef() const
{
    if (!slider)
        return SliderLineRef();
    return SliderLineRef(sliderIndex, slider, slider->numOvertones);
}

bool SliderLineRef::isLineSelected() const
{
    return line && line->selected;
}

void SliderLineRef::toggleSelected()
{
    if (slider && line)
        slider->setLineSelected(*line, !line->selected);
}

void SliderLineRef::setLineFrequency(double x, bool snapToNote)
{
    if (!slider)
        return;
    x = std::max(x, 1.0);
    if (lineIndex == 0) {
        slider->setFundamental(static_cast<float>(x), snapToNote);
        return;
    }
    if (snapToNote)
        x = FrequencyConverter::instance().snapToNoteFrequency(x);
    const double f = lineIndex > 0 ? x / (lineIndex + 1.0) : (1.0 - lineIndex) * x;
    slider->setFundamental(static_cast<float>(f), false);
}
