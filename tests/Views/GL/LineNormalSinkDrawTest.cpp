// The thick-line batch drawing into a framebuffer object of a real GL
// context: both arms of a bent polyline come out the same number of pixels
// thick on a wide viewport, with the outer corner of the joint filled, also
// through a matrix that turns the drawing by a quarter turn once the owner
// clears widthOverHeight.
#include "GL/GlContext.h"
#include "GL/LineNormalSink.h"
#include "Views/GL/GlTestSupport.h"
#include <QMatrix4x4>
#include <QOpenGLFunctions>
#include <gtest/gtest.h>

namespace
{
constexpr uint32_t thickLineRed = 0xFF0000FFu;
const QSize thickLineFboSize(80, 40);

bool isRed(const QImage& image, int x, int y)
{
    return image.pixelColor(x, y) == QColor(255, 0, 0);
}

bool isBlack(const QImage& image, int x, int y)
{
    return image.pixelColor(x, y) == QColor(0, 0, 0);
}

// The pixels covered along a column (or a row) between from and to.
int redRun(const QImage& image, bool alongColumn, int at, int from, int to)
{
    int count = 0;
    for (int i = from; i <= to; ++i)
        if (alongColumn ? isRed(image, at, i) : isRed(image, i, at))
            ++count;
    return count;
}

class LineNormalSinkDrawTest : public GlTestSupport::CorePathGlFixture
{
protected:
    // One polyline in clip units through matrix, thickness in clip x units.
    QImage drawPolyline(LineNormalSink& sink, const QMatrix4x4& matrix, float thickness,
                        std::initializer_list<QPointF> points)
    {
        return GlTestSupport::drawIntoFbo(thickLineFboSize, [&] {
            sink.setViewportSize(thickLineFboSize.width(), thickLineFboSize.height());
            sink.bindForDrawing(true);
            LineNormalSinkWriter writer(&sink, thickLineRed, thickness);
            bool first = true;
            for (const QPointF& p : points) {
                if (first)
                    writer.moveTo(static_cast<float>(p.x()), static_cast<float>(p.y()));
                else
                    writer.lineTo(static_cast<float>(p.x()), static_cast<float>(p.y()));
                first = false;
            }
            sink.setMvpMatrix(matrix);
            sink.draw(writer.upload());
            sink.releaseAfterDrawing();
            expectNoGlError();
        });
    }
};
}

TEST_F(LineNormalSinkDrawTest, BothArmsOfAJointAreEquallyThick)
{
    LineNormalSink sink;
    ASSERT_TRUE(sink.initialize());
    ASSERT_TRUE(sink.isUsable());
    // 0.1 clip x units of 80 pixels: 4 pixels. Along y = 0.5 (row 10) to
    // x = 0.5 (column 60), then down to y = -0.5 (row 30).
    const QImage image = drawPolyline(sink, QMatrix4x4(), 0.1f, {{-0.75, 0.5}, {0.5, 0.5}, {0.5, -0.5}});
    ASSERT_FALSE(image.isNull());
    GlTestSupport::saveTestImage(image, QStringLiteral("LineNormalSinkJoint"));

    // The horizontal arm at column 30: rows 8..11.
    EXPECT_EQ(redRun(image, true, 30, 0, 39), 4);
    EXPECT_TRUE(isRed(image, 30, 8) && isRed(image, 30, 11));
    EXPECT_TRUE(isBlack(image, 30, 7) && isBlack(image, 30, 12));
    // The vertical arm at row 20: columns 58..61.
    EXPECT_EQ(redRun(image, false, 20, 0, 79), 4);
    EXPECT_TRUE(isRed(image, 58, 20) && isRed(image, 61, 20));
    // The mitre fills the outer corner; the caps end square at the ends.
    EXPECT_TRUE(isRed(image, 61, 8));
    EXPECT_TRUE(isBlack(image, 62, 7));
    EXPECT_TRUE(isRed(image, 10, 10) && isBlack(image, 9, 10));
    EXPECT_TRUE(isRed(image, 60, 29) && isBlack(image, 60, 30));

    // The next frame's bind clears the batch: only the new line shows.
    const QImage next = drawPolyline(sink, QMatrix4x4(), 0.1f, {{-0.5, -0.5}, {0.0, -0.5}});
    EXPECT_TRUE(isRed(next, 30, 30));
    EXPECT_TRUE(isBlack(next, 30, 10));
    EXPECT_TRUE(isBlack(next, 60, 20));
}

TEST_F(LineNormalSinkDrawTest, AQuarterTurnNeedsWidthOverHeightCleared)
{
    // The matrix turns x into y: the position polyline (-0.5, 0) -> (0.5, 0)
    // -> (0.5, 0.5) shows as a vertical arm at column 40 (rows 10..30) and a
    // horizontal arm at row 10 (columns 20..40).
    QMatrix4x4 turn;
    turn.rotate(90.0f, 0.0f, 0.0f, 1.0f);
    auto arms = [&](bool widthOverHeight, int& vertical, int& horizontal) {
        LineNormalSink sink;
        ASSERT_TRUE(sink.initialize());
        sink.setWidthOverHeight(widthOverHeight);
        // 0.2 units: 4 pixels either way once the ratio is height / width.
        const QImage image = drawPolyline(sink, turn, 0.2f, {{-0.5, 0.0}, {0.5, 0.0}, {0.5, 0.5}});
        ASSERT_FALSE(image.isNull());
        GlTestSupport::saveTestImage(image, widthOverHeight ? QStringLiteral("LineNormalSinkTurnedWrongRatio")
                                                            : QStringLiteral("LineNormalSinkTurned"));
        vertical = redRun(image, false, 25, 0, 79);
        horizontal = redRun(image, true, 30, 0, 39);
    };
    int vertical = 0, horizontal = 0;
    arms(false, vertical, horizontal);
    EXPECT_EQ(vertical, 4);
    EXPECT_EQ(horizontal, 4);
    // Left set, the arm whose offsets the turn carries into x comes out four
    // times too thick.
    arms(true, vertical, horizontal);
    EXPECT_EQ(horizontal, 4);
    EXPECT_EQ(vertical, 16);
}
