// The overtone sliders on a frequency view: the overlay records the
// painters lay out from the slider set (dashed lines at the slider edges,
// the label glyphs where the labels pass put them), the view's device
// context noting those glyphs and the handles it put into the label image,
// and a spectrogram with two fixed sliders showing their shared boundary
// and their handles in the GL frame.
#include "Drawing/DeviceContextQt.h"
#include "FrequencyView/FrequencyView.h"
#include "FrequencyView/FrequencyViewRenderer.h"
#include "GL/GlContext.h"
#include "Painters/FreqViewGLPainterBase.h"
#include "Sessions/FileSession.h"
#include "Tones/SliderData.h"
#include "Views/FrequencyView/FrequencyViewTestSupport.h"
#include "Views/Window/SceneTestSupport.h"
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <algorithm>
#include <gtest/gtest.h>

namespace {

using FrequencyScene::Scene;
using FrequencyScene::SceneOptions;

// Two fixed sliders side by side (edges 0, 0.5 and 1) and a third one that
// is not counted.
void makeTwoFixedSliders(SliderData& sliders)
{
    sliders.setNumSliders(3, true);
    sliders.setNumSliders(2, true);
}

TEST(FrequencyViewSliderOverlay, OneRecordPerVisibleSliderWithItsEdgesAndMarks)
{
    SliderData::resetProcessState();
    SliderData sliders;
    makeTwoFixedSliders(sliders);
    ASSERT_EQ(sliders.fixedSliders.size(), 3u);
    sliders.fixedSliders[1].marks = Slider::DraggingOvertoneHandle;
    SliderLabelRecord glyph;
    glyph.x = 7;
    glyph.destination[0] = {100, 50, 130, 62};

    const std::vector<SliderOverlayRecord> records = FreqViewGLPainterBase::overlayRecords(sliders, {glyph, glyph});
    ASSERT_EQ(records.size(), 2u);
    EXPECT_FLOAT_EQ(records[0].positions[0], 0.0f);
    EXPECT_FLOAT_EQ(records[0].positions[1], 0.5f);
    EXPECT_FLOAT_EQ(records[1].positions[0], 0.5f);
    EXPECT_FLOAT_EQ(records[1].positions[1], 1.0f);
    EXPECT_EQ(records[0].flags, 0u);
    EXPECT_EQ(records[1].flags, uint32_t(SliderOverlayRecord::FarButton1));
    ASSERT_EQ(records[0].labels[0].size(), 2u);
    EXPECT_EQ(records[0].labels[0][0].x, 7);
    EXPECT_EQ(records[0].labels[0][0].destination[0].x1, 130);
    EXPECT_TRUE(records[1].labels[0].empty());

    // Only the visible sliders; none at all without them.
    sliders.firstVisible = 1;
    EXPECT_EQ(FreqViewGLPainterBase::overlayRecords(sliders, {}).size(), 1u);
    sliders.endVisible = 1;
    EXPECT_TRUE(FreqViewGLPainterBase::overlayRecords(sliders, {glyph}).empty());
}

// The view's context over a 400 x 300 label image, with a painter lent.
class LabelImageTest : public ::testing::Test
{
protected:
    LabelImageTest()
    {
        context.setArea(400, 300);
        image.fill(Qt::transparent);
        painter.begin(&image);
        context.qpainter = &painter;
    }

    LinLogConverter axis;
    FrequencyViewDeviceContext context{axis};
    QImage image{400, 300, QImage::Format_ARGB32};
    QPainter painter;
};

TEST_F(LabelImageTest, TheViewsContextNotesWhereEachLabelWent)
{

    QPoint first;
    QPoint second;
    context.resetTextFlow();
    context.drawTextBox({200, 40, 240, 52}, first, QStringLiteral("A4"), 0xFFFFFF, false, true, false);
    context.drawTextBox({210, 90, 230, 100}, second, QStringLiteral("3"), 0xFFFFFF, true, true, true);
    ASSERT_EQ(context.labelGlyphs.size(), 2u);
    const struct
    {
        QPoint at;
        SliderLabelRecord::Destination to;
    } expected[] = {{first, {200, 40, 240, 52}}, {second, {210, 90, 230, 100}}};
    for (size_t k = 0; k < 2; ++k) {
        SCOPED_TRACE(k);
        const SliderLabelRecord& glyph = context.labelGlyphs[k];
        EXPECT_EQ(QPoint(glyph.x, glyph.y), expected[k].at);
        for (const SliderLabelRecord::Destination& to : glyph.destination) {
            EXPECT_EQ(to.x0, expected[k].to.x0);
            EXPECT_EQ(to.y0, expected[k].to.y0);
            EXPECT_EQ(to.x1, expected[k].to.x1);
            EXPECT_EQ(to.y1, expected[k].to.y1);
        }
    }
    EXPECT_NE(first, second) << "the boxes follow each other in the label image";

    context.resetTextFlow();
    EXPECT_TRUE(context.labelGlyphs.empty());
    context.qpainter = nullptr;
}

TEST_F(LabelImageTest, HandlesGoIntoTheLabelImageAsGlyphsAtTheirPlaceOnTheView)
{
    context.resetTextFlow();
    QPoint label;
    context.drawTextBox({200, 40, 240, 52}, label, QStringLiteral("A4"), 0xFFFFFF, false, true, false);

    // Corners inside: a handle from (300, 120) to (316, 136) is 17 pixels square.
    context.handlesIntoImage = true;
    context.drawHandle({316, 136, 300, 120}, 0x0000FF, 2, 0x00FF00);
    context.drawAxisLine(0.5, DeviceContext::DottedLine, 0x000000);
    context.handlesIntoImage = false;
    painter.end();
    context.qpainter = nullptr;

    ASSERT_EQ(context.labelGlyphs.size(), 2u);
    const SliderLabelRecord& handle = context.labelGlyphs[1];
    EXPECT_EQ(QPoint(handle.x, handle.y), QPoint(40, 0)) << "beside the label in the flow";
    EXPECT_EQ(handle.destination[0].x0, 300);
    EXPECT_EQ(handle.destination[0].y0, 120);
    EXPECT_EQ(handle.destination[0].x1, 317);
    EXPECT_EQ(handle.destination[0].y1, 137);
    // Filled red (packed RGB, red in the low byte) and framed inside its
    // square in the label image; nothing at its place on the view, and no
    // line across the image.
    EXPECT_EQ(image.pixelColor(40 + 8, 8), QColor(255, 0, 0));
    EXPECT_EQ(image.pixelColor(40, 0), QColor(0, 255, 0));
    EXPECT_EQ(image.pixelColor(40 + 16, 16), QColor(0, 255, 0));
    EXPECT_EQ(qAlpha(image.pixel(308, 128)), 0);
    EXPECT_EQ(qAlpha(image.pixel(200, 150)), 0);
}

// How many rows of two frames differ clearly in the columns x - 1 .. x + 1.
int rowsDifferingAt(const QImage& one, const QImage& other, int x, int height)
{
    int rows = 0;
    for (int y = 0; y < height; ++y) {
        int largest = 0;
        for (int dx = -1; dx <= 1; ++dx)
            largest = std::max(largest, std::abs(qGray(one.pixel(x + dx, y)) - qGray(other.pixel(x + dx, y))));
        if (largest > 40)
            ++rows;
    }
    return rows;
}

// A spectrogram alone, 640 x 360, without pitch, of a 1000 Hz sine written
// into folder (no file named when it could not be written).
SceneOptions sineSpectrogram(const QString& folder)
{
    SceneOptions options;
    options.displayType = 2;
    options.windowSize = QSize(640, 360);
    options.showPitch = false;
    const QString path = folder + QStringLiteral("/tone.wav");
    if (FrequencyScene::writeSineWav(path, 16000, 2.0, 1000.0))
        options.wavPath = path;
    return options;
}

// Opens the sine spectrogram as var (its file in the temporary folder
// folder), or leaves the test without a 3.3 core context.
#define LUMO_SINE_SPECTROGRAM_OR_SKIP(var, folder)                            \
    if (!probeGl33Core(false))                                                \
        LUMO_LEAVE_WITHOUT_GL("no 3.3 core GL context");                      \
    QTemporaryDir folder;                                                     \
    const SceneOptions var##Options = sineSpectrogram(folder.path());         \
    ASSERT_FALSE(var##Options.wavPath.isEmpty());                             \
    Scene var{var##Options};                                                  \
    ASSERT_TRUE(var.isOpen()) << var.getError().toStdString()

TEST(FrequencyViewSlidersPaint, TwoFixedSlidersShowTheirSharedBoundaryWhileTheHandlesShow)
{
    LUMO_SINE_SPECTROGRAM_OR_SKIP(scene, dir);
    SliderData& sliders = scene.getSession()->getSliderData();
    makeTwoFixedSliders(sliders);
    // The dashed line is half a pixel wide: the shared edge lies a quarter
    // pixel into a column, so that it covers the column's centre (slot
    // 0.80078125 of the two slots is position 0.400390625, pixel 256.25 of
    // 640).
    constexpr float edgeSlot = 0.80078125f;
    sliders.fixedSliders[0].end = edgeSlot;
    sliders.fixedSliders[1].begin = edgeSlot;
    for (int k = 0; k < 2; ++k)
        sliders.fixedSliders[k].updatePositionFromTimes(sliders.mapping);
    ASSERT_FLOAT_EQ(sliders.fixedSliders[1].posBegin, 0.400390625f);
    sliders.showSliders = true;
    if (!scene.show())
        LUMO_LEAVE_WITHOUT_GL("the GL window was not shown and painted");
    ASSERT_TRUE(scene.waitForAnalysis());
    FrequencyViewSpectrogram* view = scene.getView().getSpectrogram();
    ASSERT_NE(view, nullptr);

    ASSERT_EQ(view->getWidth(), 640);
    const int boundary = 256;
    const int height = view->getHeight();
    const QImage hidden = scene.captureFrame();
    ASSERT_FALSE(hidden.isNull());
    SceneTest::saveShot(hidden, QStringLiteral("FrequencyView-sliders-handles-hidden"));
    view->noteHover(true, false);
    ASSERT_TRUE(view->getSliderHandlesFlag());
    const QImage shown = scene.captureFrame();
    ASSERT_FALSE(shown.isNull());
    SceneTest::saveShot(shown, QStringLiteral("FrequencyView-sliders-handles-shown"));

    // Showing the handles adds the dashed boundary line (light and dark rows
    // over the spectrogram) and the three handles at each slider's centre
    // (pixels 128 and 448), and nothing else.
    ASSERT_EQ(shown.size(), hidden.size());
    EXPECT_GT(rowsDifferingAt(shown, hidden, boundary, height), height / 4);
    for (int centre : {128, 448}) {
        SCOPED_TRACE(centre);
        EXPECT_GT(rowsDifferingAt(shown, hidden, centre, height), 20);
    }
    for (int elsewhere : {boundary / 2 - 40, boundary + 40, 3 * view->getWidth() / 4}) {
        SCOPED_TRACE(elsewhere);
        EXPECT_LT(rowsDifferingAt(shown, hidden, elsewhere, height), height / 20);
    }
}

// How many pixels of two frames differ clearly.
int pixelsDiffering(const QImage& one, const QImage& other)
{
    int count = 0;
    for (int y = 0; y < std::min(one.height(), other.height()); ++y)
        for (int x = 0; x < std::min(one.width(), other.width()); ++x)
            count += std::abs(qGray(one.pixel(x, y)) - qGray(other.pixel(x, y))) > 40;
    return count;
}

// "show sliders" off takes the sliders' labels away with their lines: the
// spectrogram then looks as it does without sliders at all.
TEST(FrequencyViewSlidersPaint, WithShowSlidersOffNeitherLinesNorLabelsAreDrawn)
{
    LUMO_SINE_SPECTROGRAM_OR_SKIP(scene, dir);
    SliderData::resetProcessState();
    SliderData& sliders = scene.getSession()->getSliderData();
    sliders.setNumSliders(3, true);
    for (int k = 0; k < 3; ++k) {
        sliders.fixedSliders[k].setFundamental(300.0f + 400.0f * k, false);
        sliders.fixedSliders[k].setNumOvertones(2);
    }
    sliders.showSliders = true;
    sliders.markAllDirty();
    if (!scene.show())
        LUMO_LEAVE_WITHOUT_GL("the GL window was not shown and painted");
    ASSERT_TRUE(scene.waitForAnalysis());
    FrequencyViewSpectrogram* view = scene.getView().getSpectrogram();
    ASSERT_NE(view, nullptr);
    const QImage shown = scene.captureFrame();
    ASSERT_FALSE(shown.isNull());
    SceneTest::saveShot(shown, QStringLiteral("FrequencyView-sliders-shown"));

    // What the slider command does: the switch, then the views redrawn.
    sliders.showSliders = false;
    view->repaintAfterSliderChange(true);
    sliders.markAllDirty();
    const QImage hidden = scene.captureFrame();
    ASSERT_FALSE(hidden.isNull());
    SceneTest::saveShot(hidden, QStringLiteral("FrequencyView-sliders-hidden"));

    sliders.setNumSliders(0, true);
    const QImage none = scene.captureFrame();
    ASSERT_FALSE(none.isNull());
    ASSERT_EQ(hidden.size(), none.size());
    EXPECT_GT(pixelsDiffering(shown, none), 500) << "the sliders' lines and labels showed";
    EXPECT_LT(pixelsDiffering(hidden, none), 20);
}

} // namespace
