// The slider set's boundaries and handles drawn through the QPainter device
// context onto an image: two sliders that meet in the middle of the view
// share one dotted boundary there, and the view's own edges get none.
#include "Analysis/LinLogConverter.h"
#include "Drawing/DeviceContextQt.h"
#include "Settings/ColorTable.h"
#include "Tones/Slider.h"
#include "Tones/SliderData.h"
#include "Views/GL/GlTestSupport.h"
#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>
#include <vector>

namespace
{
constexpr int imageWidth = 400;
constexpr int imageHeight = 300;

// 0..1000 Hz up the image's height.
LinLogConverter verticalAxis()
{
    LinLogConverter axis;
    axis.vertical = true;
    axis.setScaleMode(LinLogConverter::Linear, false);
    axis.setRange(0.0, 1000.0, false);
    axis.setPixelExtent(imageHeight);
    return axis;
}

int boundaryPixelsOfColour(const QImage& image, int x, QRgb colour)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        if (image.pixel(x, y) == colour)
            ++n;
    return n;
}
} // namespace

TEST(SliderBoundariesPicture, TwoSlidersShowOneDottedBoundaryInTheMiddle)
{
    SliderData::resetProcessState();
    Slider::resetMetrics();
    SliderData data;
    data.fixedSliders.clear();
    for (float begin : {0.0f, 0.5f}) {
        Slider slider;
        slider.begin = slider.posBegin = begin;
        slider.end = slider.posEnd = begin + 0.5f;
        slider.fundamental = 300.0f;
        slider.numOvertones = 1;
        data.fixedSliders.push_back(slider);
    }
    data.count = data.endVisible = 2;
    data.firstVisible = 0;

    const LinLogConverter axis = verticalAxis();
    DeviceContextQt context(axis);
    context.setArea(imageWidth, imageHeight);
    QImage image(imageWidth, imageHeight, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        context.qpainter = &painter;
        // Lines first, so that the handles sit at the built lines.
        data.drawLines(context, true);
        image.fill(Qt::white);  // the label atlas is not part of the view
        data.drawBoundaries(context);
        context.qpainter = nullptr;
    }
    GlTestSupport::saveTestImage(image, QStringLiteral("SliderBoundaries"));

    // A boundary covers a good part of its column; a handle only its own
    // few pixels.
    const QRgb boundary = ColorTable::toQColor(ColorTable::getColor(ColorTable::NoteBoundary)).rgb();
    std::vector<int> columns;
    for (int x = 0; x < imageWidth; ++x)
        if (boundaryPixelsOfColour(image, x, boundary) >= imageHeight / 4)
            columns.push_back(x);
    EXPECT_EQ(columns, std::vector<int>{imageWidth / 2});
    // Dotted: the boundary's column has gaps.
    EXPECT_LT(boundaryPixelsOfColour(image, imageWidth / 2, boundary), imageHeight - 10);

    // Each slider's three handles, filled, around its centre column.
    const QRgb fill = ColorTable::toQColor(ColorTable::getColor(ColorTable::SizerHandleFill)).rgb();
    for (int centre : {imageWidth / 4, 3 * imageWidth / 4}) {
        SCOPED_TRACE(centre);
        EXPECT_GT(boundaryPixelsOfColour(image, centre, fill), 0);
        EXPECT_EQ(boundaryPixelsOfColour(image, centre - 30, fill), 0);
    }
}
