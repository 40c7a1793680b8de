/*
 * Maps pairs of position and frequency to view pixels and back, and supplies do-nothing defaults
 * for the drawing operations. Forward mapping runs through pointFor, which takes the frequency
 * coordinate from the axis and the other from positionToPixel; squareAround, markerRect,
 * drawSegment and frequencyToAxisCoordinate build on it. The results depend on width, height and
 * inverted, which start at zero or false and must be set before the pixels mean anything.
 */
#include "Analysis/DeviceContext.h"
#include "Analysis/LinLogConverter.h"
#include "Util/Rounding.h"
#include <algorithm>
#include <climits>
#include <cmath>

namespace {

// Pixel values far outside the view (a frequency far off the axis, a view
// not laid out yet) must not reach the integer conversion, whose result
// would be undefined.
int clampedPixel(double value)
{
    if (std::isnan(value)) return 0;
    if (value >= static_cast<double>(INT_MAX)) return INT_MAX;
    if (value <= static_cast<double>(INT_MIN)) return INT_MIN;
    return static_cast<int>(value);
}

int roundedContextPixel(double value)
{
    // NaN fails both range comparisons below, so it needs its own exit before the conversion.
    if (std::isnan(value)) return 0;
    if (value >= static_cast<double>(INT_MAX)) return INT_MAX;
    if (value <= static_cast<double>(INT_MIN)) return INT_MIN;
    return static_cast<int>(roundHalfUp(value));
}

int clampedInt(int64_t value)
{
    return static_cast<int>(std::min<int64_t>(std::max<int64_t>(value, INT_MIN), INT_MAX));
}

} // namespace

// The flag is copied once, so a later change of axis.vertical does not reach this context by
// itself, whereas the pixel interval is read from the axis on each call.
DeviceContext::DeviceContext(const LinLogConverter& axis) : axis(axis), vertical(axis.vertical)
{
}

DeviceContext::~DeviceContext() = default;

int32_t DeviceContext::positionToPixel(double position) const
{
    if (vertical) return roundedContextPixel(width * position);
    return inverted ? roundedContextPixel((1.0 - position) * height) : roundedContextPixel(height * position);
}

QPoint DeviceContext::pointFor(double position, double frequency) const
{
    if (!vertical) return QPoint(axis.frequencyToPixel(frequency), positionToPixel(position));
    // Bottom-up: the axis pixel is mirrored within the axis's pixel
    // interval, truncating as the views' scales do.
    const int p = roundedContextPixel(axis.frequencyToPosition(frequency));
    // With pixelFrom 10 and pixelTo 410, axis pixel 110 becomes y = 410 - 110 + 10 = 310.
    const int y = clampedPixel(axis.pixelTo - static_cast<double>(p) + axis.pixelFrom);
    return QPoint(positionToPixel(position), y);
}

std::pair<double, double> DeviceContext::pointToPositionAndFrequency(const QPoint& point) const
{
    auto fraction = [](int pixel, int32_t size) { return size > 0 ? static_cast<double>(pixel) / size : 0.0; };
    if (!vertical) {
        const double across = fraction(point.y(), height);
        return {inverted ? 1.0 - across : across, axis.positionToFrequency(point.x())};
    }
    // The same mirroring undoes itself: in an interval of 10 to 410, y 310 gives axis pixel 110
    // again.
    const double along = axis.pixelTo - static_cast<double>(point.y()) + axis.pixelFrom;
    return {fraction(point.x(), width), axis.positionToFrequency(along)};
}

DeviceContext::Rect DeviceContext::squareAround(double position, double frequency, int offset, int halfSize) const
{
    const QPoint point = pointFor(position, frequency);
    // In 64 bits: a point clamped to the edge of the integer range must not
    // overflow when moved.
    int64_t x = point.x();
    int64_t y = point.y();
    // View y grows downwards, so moving up subtracts: y 310 with offset 5 and halfSize 3 gives top
    // 302 and bottom 308.
    if (vertical)
        y -= offset;
    else
        x += offset;
    return Rect{clampedInt(x - halfSize), clampedInt(y - halfSize), clampedInt(x + halfSize),
                clampedInt(y + halfSize)};
}

void DeviceContext::drawAxisLine(double, uint32_t, uint32_t)
{
}

int DeviceContext::drawSegment(double position, double, double frequency, uint32_t)
{
    const QPoint point = pointFor(position, frequency);
    return vertical ? point.y() : point.x();
}

int DeviceContext::frequencyToAxisCoordinate(double frequency)
{
    // Any position would do, since it only affects the coordinate that is not returned.
    const QPoint point = pointFor(0.0, frequency);
    return vertical ? point.y() : point.x();
}

void DeviceContext::flush()
{
}

void DeviceContext::drawFrame(QPainter*, const Rect&)
{
}

DeviceContext::Rect DeviceContext::markerRect(double position, double frequency, int)
{
    Rect r = squareAround(position, frequency, 0, 1);
    if (r.left > r.right) std::swap(r.left, r.right);
    if (r.top > r.bottom) std::swap(r.top, r.bottom);
    return r;
}

// The default rectangle makes contains() false for every point, so nothing can be hit here.
DeviceContext::Rect DeviceContext::labelRect(double, double, int, int, uint32_t, int, uint32_t)
{
    return Rect{};
}

void DeviceContext::drawHandle(const Rect&, uint32_t, int, uint32_t)
{
}

QSize DeviceContext::textSize(const QString&, int)
{
    return QSize();
}

QSize DeviceContext::textExtent(const QString&, int)
{
    return QSize(40, 10);
}

void DeviceContext::resetTextFlow()
{
}

// Leaves position as the caller passed it.
int DeviceContext::drawTextBox(const Rect&, QPoint&, const QString&, uint32_t, bool, bool, bool)
{
    return 0;
}

void DeviceContext::setClipAcross(double, double)
{
}

void DeviceContext::clearClip()
{
}
