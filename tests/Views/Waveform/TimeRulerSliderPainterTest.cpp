// How the time ruler draws the bars of temporal sliders: frequencies rise
// from the bottom of the band below the top margin, and a rectangle is
// filled in the second colour and outlined in the first.
#include "Analysis/LinLogConverter.h"
#include "Waveform/TimeRulerView.h"
#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

namespace {

TEST(TimeRulerSliderPainter, FrequenciesRiseFromTheBottomOfTheBand)
{
    LinLogConverter axis;
    axis.setScaleMode(LinLogConverter::Linear, false);
    axis.setRange(0.0, 1000.0, false);
    axis.setPixelExtent(100.0);
    QImage image(50, 130, QImage::Format_ARGB32);
    QPainter painter(&image);
    const TimeRulerSliderPainter bars(painter, axis, 10, 100);
    const struct
    {
        double hz;
        double pixel;
    } cases[] = {{0.0, 110.0}, {500.0, 60.0}, {1000.0, 10.0}, {250.0, 85.0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.hz);
        EXPECT_DOUBLE_EQ(bars.frequencyToPixel(c.hz), c.pixel);
    }
}

TEST(TimeRulerSliderPainter, ARectangleIsFilledInTheSecondColourAndOutlinedInTheFirst)
{
    LinLogConverter axis;
    QImage image(40, 40, QImage::Format_ARGB32);
    image.fill(Qt::black);
    {
        QPainter painter(&image);
        TimeRulerSliderPainter bars(painter, axis, 0, 40);
        bars.setColours({255, 0, 0, 255}, {0, 0, 255, 255});
        // Corners in either order.
        bars.fillRect(30.0, 25.0, 10.0, 15.0);
    }
    EXPECT_EQ(image.pixel(20, 20), qRgb(0, 0, 255)) << "inside";
    EXPECT_EQ(image.pixel(10, 20), qRgb(255, 0, 0)) << "left edge";
    EXPECT_EQ(image.pixel(20, 15), qRgb(255, 0, 0)) << "top edge";
    EXPECT_EQ(image.pixel(5, 20), qRgb(0, 0, 0)) << "outside";
}

} // namespace
