// Drawing the slider set (boundaries and handles, lines and labels, bars on
// the time ruler) and its hit test, through a DeviceContext.
#include "Tones/SliderData.h"

void SliderData::drawBoundaries(DeviceContext&) {}
void SliderData::drawLines(DeviceContext&, bool) {}
void SliderData::drawOnTimeRuler(SliderRulerPainter&, const LinearMapping&) {}
SliderLineRef SliderData::hitTest(QPoint, DeviceContext&) { return SliderLineRef(); }

void Slider::drawHandles(DeviceContext&) {}
void Slider::drawLabels(DeviceContext&) {}
void Slider::drawOnTimeRuler(SliderRulerPainter&, const LinearMapping&) const {}
SliderLineRef Slider::hitTest(DeviceContext&, double, double, QPoint, int32_t, int32_t, int32_t)
{
    return SliderLineRef();
}
SliderLineRef Slider::nearestLine(DeviceContext&, int32_t, int32_t) { return SliderLineRef(); }
