// The tempered grid: where its bands go (no display), when it builds and
// draws, and the bands read back from a framebuffer object.
#include "Analysis/LinLogConverter.h"
#include "Drawing/SpectrumBackground.h"
#include "Options/QuillonOptions.h"
#include "Settings/ColorTable.h"
#include "Views/GL/GlTestSupport.h"
#include <QOpenGLFunctions>
#include <gtest/gtest.h>
#include <vector>

using GlTestSupport::rgbaAt;

namespace
{
// The extent is the length of the frequency axis in logical pixels, so it has to match the
// viewport's width for a horizontal axis and its height for a vertical one. The device pixel ratio
// is given to the grid alone.
LinLogConverter makeBandAxis(int mode, double low, double high, int extent, bool vertical = false)
{
    LinLogConverter axis;
    axis.setScaleMode(mode, false);
    axis.setRange(low, high, false);
    axis.setPixelExtent(extent);
    axis.vertical = vertical;
    return axis;
}

// Sets the application's drawTempered for the test's lifetime.
class ScopedDrawTempered
{
public:
    // The old value is read in the initializer, before the body overwrites the shared options. The
    // destructor puts it back even when a failed assertion leaves the test early.
    explicit ScopedDrawTempered(bool on) : saved(Options::QuillonOptions::getCurrent().drawTempered)
    {
        Options::QuillonOptions::getCurrent().drawTempered = on;
    }
    ~ScopedDrawTempered() { Options::QuillonOptions::getCurrent().drawTempered = saved; }

private:
    bool saved;
};

// Draws what it is given as plain triangles and remembers the counts.
class CountingTarget : public SpectrumBackground::DrawingContext
{
public:
    // The count is kept even without a current context. The null pointer is an offset into the
    // bound index buffer, so the grid has to bind its 16-bit indices before it calls this.
    void drawTriangles(int indexCount) override
    {
        counts.push_back(indexCount);
        if (QOpenGLFunctions* f = QOpenGLContext::currentContext() ? QOpenGLContext::currentContext()->functions()
                                                                   : nullptr)
            f->glDrawElements(GL_TRIANGLES, indexCount, GL_UNSIGNED_SHORT, nullptr);
    }
    std::vector<int> counts;
};
}

TEST(SpectrumBackgroundTest, BandsAtEveryThousandHertzOrEveryTemperedNote)
{
    Options::QuillonOptions options(false);
    struct Case
    {
        const char* what;
        int mode;
        double low, high;
        int extent;
        double ratio;
        std::vector<int> pixels;
    };
    // Linear bands lie at multiples of 1000 Hz, with none at 0 Hz, on pixel (f - low) / (high -
    // low) * extent * ratio: 1000 in 0..2500 Hz over 250 pixels gives 100, or 200 at ratio 2. Both
    // ends of the range count, so 110..220 Hz holds 13 notes, 10 pixels apart.
    const Case cases[] = {
        {"linear 0-2500 Hz", LinLogConverter::Linear, 0, 2500, 250, 1.0, {100, 200}},
        {"linear 0-4500 Hz", LinLogConverter::Linear, 0, 4500, 450, 1.0, {100, 200, 300, 400}},
        {"linear, device pixels", LinLogConverter::Linear, 0, 2500, 250, 2.0, {200, 400}},
        {"linear below 1000 Hz", LinLogConverter::Linear, 0, 999, 100, 1.0, {}},
        {"linear 1000 Hz at the first pixel", LinLogConverter::Linear, 1000, 3000, 200, 1.0, {0, 100, 200}},
        // Equal temperament spaces the notes evenly on an octave axis: A2..A3.
        {"log 110-220 Hz", LinLogConverter::Logarithmic, 110, 220, 120, 1.0,
         {0, 10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110, 120}},
    };
    for (const Case& c : cases) {
        SpectrumBackground grid(options);
        grid.setViewportSize(c.extent, 50, c.ratio);
        EXPECT_EQ(grid.bandPixels(makeBandAxis(c.mode, c.low, c.high, c.extent)), c.pixels) << c.what;
    }

    // A4 (440 Hz) up to E5 (659.3 Hz): eight notes.
    SpectrumBackground grid(options);
    grid.setViewportSize(400, 50, 1.0);
    const std::vector<int> pixels = grid.bandPixels(makeBandAxis(LinLogConverter::Logarithmic, 440, 660, 400));
    ASSERT_EQ(pixels.size(), 8u);
    EXPECT_EQ(pixels.front(), 0);
    // E5 is seven semitones above A4 and 660 Hz only slightly higher, which puts the last band
    // near 398.9 of 400. The next note, F5, is out of range.
    EXPECT_LT(pixels.back(), 400);
}

TEST(SpectrumBackgroundTest, QuadsAreOneDevicePixelAcrossTheAxis)
{
    Options::QuillonOptions options(false);
    SpectrumBackground grid(options);
    // Horizontal frequency axis: columns at x = 100 and 200 of 250.
    grid.setViewportSize(250, 100, 1.0);
    EXPECT_EQ(grid.rebuild(makeBandAxis(LinLogConverter::Linear, 0, 2500, 250)), 8);
    // One device pixel in clip coordinates, which run from -1 to 1: column 100 starts at 100 *
    // 0.008 - 1 = -0.2.
    const float sx = 2.0f / 250;
    const std::vector<PolygonVertex>& v = grid.getSink().getVertices();
    ASSERT_EQ(v.size(), 8u);
    const float x = 100 * sx - 1.0f;
    const float expected[4][2] = {{x, -1}, {x, 1}, {x + sx, -1}, {x + sx, 1}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ(v[i].x, expected[i][0]) << i;
        EXPECT_FLOAT_EQ(v[i].y, expected[i][1]) << i;
    }
    EXPECT_EQ(grid.getSink().getIndexCount(), 12);

    // Vertical: rows counted from the bottom, in device pixels of ratio 2.
    grid.setViewportSize(100, 250, 2.0);
    // v still refers to the sink's vertices, so the checks below see the new build through it. The
    // 1000 Hz band sits on device row 200 of 500, again at -0.2, but is only 0.004 high.
    grid.rebuild(makeBandAxis(LinLogConverter::Linear, 0, 2500, 250, true));
    const float sy = 2.0f / 250 / 2;
    const float y = 200 * sy - 1.0f;
    const float rows[4][2] = {{-1, y}, {1, y}, {-1, y + sy}, {1, y + sy}};
    ASSERT_EQ(v.size(), 8u);
    for (int i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ(v[i].x, rows[i][0]) << i;
        EXPECT_FLOAT_EQ(v[i].y, rows[i][1]) << i;
    }
}

namespace
{
class SpectrumBackgroundGlTest : public GlTestSupport::CorePathGlFixture
{
};
}

TEST_F(SpectrumBackgroundGlTest, BuildsOnlyWhenTheAxisOrViewportChanged)
{
    Options::QuillonOptions options(false);
    SpectrumBackground grid(options);
    grid.initialize();
    grid.setViewportSize(250, 100, 1.0);
    LinLogConverter axis = makeBandAxis(LinLogConverter::Linear, 0, 2500, 250);
    CountingTarget target;
    {
        // Off and not forced: nothing bound, built or drawn.
        ScopedDrawTempered off(false);
        grid.draw(axis, target, false);
        EXPECT_TRUE(target.counts.empty());
        EXPECT_EQ(grid.getBuildCount(), 0);
        // Starts at -1 so that the expected 0, no program in use, can only come from the query.
        GLint program = -1;
        gl->functions()->glGetIntegerv(GL_CURRENT_PROGRAM, &program);
        EXPECT_EQ(program, 0);
        // Forced: drawn whatever the option says.
        grid.draw(axis, target, true);
        EXPECT_EQ(target.counts, std::vector<int>{12});
    }
    ScopedDrawTempered on(true);
    // The forced draw has already built the grid, so this one reuses it and the build count stays
    // 1.
    grid.draw(axis, target, false);
    EXPECT_EQ(grid.getBuildCount(), 1);
    EXPECT_EQ(target.counts, (std::vector<int>{12, 12}));

    // The same size again still counts as a resize: the next draw rebuilds.
    grid.setViewportSize(250, 100, 1.0);
    grid.draw(axis, target, false);
    EXPECT_EQ(grid.getBuildCount(), 2) << "a resize rebuilds";
    // The field is set on the axis without any call to the grid, so draw itself has to notice the
    // difference.
    axis.vertical = true;
    grid.draw(axis, target, false);
    EXPECT_EQ(grid.getBuildCount(), 3) << "an orientation change rebuilds";
    axis.setRange(0, 4500, false);
    grid.draw(axis, target, false);
    EXPECT_EQ(grid.getBuildCount(), 4) << "a range change rebuilds";
    // Two changes before one draw cost a single build. The octave holds 13 notes, both ends
    // included, at six indices each.
    axis.setScaleMode(LinLogConverter::Logarithmic, false);
    axis.setRange(110, 220, false);
    grid.draw(axis, target, false);
    EXPECT_EQ(grid.getBuildCount(), 5) << "a scale change rebuilds";
    EXPECT_EQ(target.counts.back(), 13 * 6);
    grid.draw(axis, target, false);
    EXPECT_EQ(grid.getBuildCount(), 5);
    EXPECT_EQ(target.counts.back(), 13 * 6);

    // A range without bands draws nothing.
    axis.setScaleMode(LinLogConverter::Linear, false);
    axis.setRange(0, 999, false);
    // Without bands the target must not be called at all, not even with a count of 0.
    const size_t draws = target.counts.size();
    grid.draw(axis, target, false);
    EXPECT_EQ(target.counts.size(), draws);
    expectNoGlError();
}

TEST_F(SpectrumBackgroundGlTest, BandsReadBackInTheTemperedColour)
{
    const uint32_t saved = ColorTable::getColor(ColorTable::TemperedLine);
    ColorTable::getInstance().setColor(ColorTable::TemperedLine, 0x0000FF00u);
    Options::QuillonOptions options(false);
    SpectrumBackground grid(options);
    // The colour is restored before anything is drawn, so the green found below shows that the
    // grid took its colour while it was constructed.
    ColorTable::getInstance().setColor(ColorTable::TemperedLine, saved);
    grid.initialize();
    CountingTarget target;
    // Alpha reads back as 255 although the top byte of the colour set above is 0.
    const std::array<int, 4> green{0, 255, 0, 255};
    const std::array<int, 4> black{0, 0, 0, 255};

    grid.setViewportSize(250, 100, 1.0);
    QImage image = GlTestSupport::drawIntoFbo(
        QSize(250, 100), [&] { grid.draw(makeBandAxis(LinLogConverter::Linear, 0, 2500, 250), target, true); });
    ASSERT_FALSE(image.isNull());
    GlTestSupport::saveTestImage(image, "SpectrumBackground-Linear");
    // A band must be exactly one column wide, so both neighbours have to stay background.
    for (int x : {100, 200}) {
        EXPECT_EQ(rgbaAt(image, x, 50), green) << x;
        EXPECT_EQ(rgbaAt(image, x - 1, 50), black) << x;
        EXPECT_EQ(rgbaAt(image, x + 1, 50), black) << x;
    }
    EXPECT_EQ(rgbaAt(image, 150, 0), black);

    // Vertical, bottom up: 1000 Hz on row 100 from the bottom of 250.
    grid.setViewportSize(100, 250, 1.0);
    image = GlTestSupport::drawIntoFbo(
        QSize(100, 250), [&] { grid.draw(makeBandAxis(LinLogConverter::Linear, 0, 2500, 250, true), target, true); });
    GlTestSupport::saveTestImage(image, "SpectrumBackground-Vertical");
    // Image rows count from the top and the axis from the bottom, so axis row r is image row 249 -
    // r: 1000 Hz lands on 149.
    EXPECT_EQ(rgbaAt(image, 50, 249 - 100), green);
    EXPECT_EQ(rgbaAt(image, 50, 249 - 200), green);
    EXPECT_EQ(rgbaAt(image, 50, 249 - 101), black);
    EXPECT_EQ(rgbaAt(image, 50, 249 - 99), black);
    expectNoGlError();
}
