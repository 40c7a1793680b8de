#include "Analysis/FreqViewModelInput.h"
#include "Analysis/SpectrumModel.h"
#include "Drawing/DeviceContextQt.h"
#include "GL/PolygonSink.h"
#include "Options/QuillonOptions.h"
#include "Painters/SpectrumGLPainter.h"
#include "Sessions/FileSession.h"
#include "Views/Painters/PainterFixture.h"
#include <gtest/gtest.h>
#include <cmath>
#include <memory>
#include <vector>

using namespace PainterScene;

namespace {

constexpr int spectrumAxisPixels = 640;
constexpr int intensityPixels = 400;
constexpr int spectrumBins = 256;
const QColor spectrumClearColor(Qt::black);

// Red in the low byte.
constexpr uint32_t curveColor = 0x34ee12;   // entry 10
constexpr float curveWidth = 3.0f;
constexpr uint32_t fillColor = 0x40c020;    // entry 11

// A spectrum painter over the session's spectrum model, whose axis is 640
// pixels long (0 to 8000 Hz, linear, a bin every 2.5 pixels): 640 x 400
// with the frequency axis horizontal, 400 x 640 with it vertical.
struct SpectrumRig
{
    SpectrumRig(FileSession* session, GLPainterParent* parent, bool vertical)
        : vertical(vertical),
          size(vertical ? QSize(intensityPixels, spectrumAxisPixels) : QSize(spectrumAxisPixels, intensityPixels)),
          model(session->getSpectrumModel()),
          dc(session->getLinLogConverter(1))
    {
        dc.vertical = vertical;
        dc.setArea(size.width(), size.height());
        LinLogConverter axis;
        axis.setScaleMode(LinLogConverter::Linear, false);
        axis.setRange(0.0, 8000.0, false);
        axis.setPixelExtent(spectrumAxisPixels);
        axis.vertical = vertical;
        FrequencyViewSettings settings;
        settings.pixelCount = spectrumAxisPixels;
        settings.binCount = spectrumBins;
        settings.rate = 16000;
        settings.axis = axis;
        model->setAxisSettings(settings);
        session->getFreqViewModelInput()->setIntensityRange(0.0, 60.0);
        painter = std::make_unique<SpectrumGLPainter>(parent, session, &dc);
        painter->resize(size.width(), size.height(), 1.0);
    }

    // The spectrum the next frame shows, through the model's writer slot.
    void publish(const std::vector<float>& db)
    {
        *model->getPrimary().getOutput() = db;
        model->publish();
    }

    QImage frame(const QString& shot = QString())
    {
        const QImage image = GlTestSupport::drawIntoFbo(size, [this] { painter->paint(); }, spectrumClearColor);
        if (!shot.isEmpty())
            GlTestSupport::saveTestImage(image, shot);
        return image;
    }

    bool vertical;
    QSize size;
    SpectrumModel* model;
    DeviceContextQt dc;
    std::unique_ptr<SpectrumGLPainter> painter;
};

// The pixel at axis pixel a (from the axis start) and intensity pixel i
// (from the low-intensity edge).
QRgb spectrumPixelAt(const QImage& image, bool vertical, int a, int i)
{
    return vertical ? image.pixel(i, image.height() - 1 - a) : image.pixel(a, image.height() - 1 - i);
}

// The intensity pixels of the curve's colour at axis pixel a.
std::vector<int> curvePixels(const QImage& image, bool vertical, int a)
{
    std::vector<int> found;
    for (int i = 0; i < intensityPixels; ++i)
        if (sameRgb(spectrumPixelAt(image, vertical, a, i), toRgb(curveColor)))
            found.push_back(i);
    return found;
}

class SpectrumPainterTest : public PainterTest
{
protected:
    void SetUp() override
    {
        PainterTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        session->getOptions()->getDisplayType().normalizeSpectrum = false;
        colors.set(ColorTable::SpectrumLine, curveColor, curveWidth);
        colors.set(ColorTable::SpectrumFill, fillColor);
    }

    void setFillMode(SpectrumRig& rig, int mode)
    {
        session->getOptions()->getDisplayType().spectrumType2 = mode;
        // As the view does after an options change.
        rig.painter->applyColors();
    }
};

} // namespace

// With the intensity axis from -60 to 0 dB a flat -20 dB spectrum lies a
// third of the way from the top (or from the right): the curve is centred
// there and as thick as its colour's width, with the frequency axis
// horizontal (the drawing turned a quarter) as well as vertical. A rising
// spectrum keeps that thickness across its slant.
TEST_F(SpectrumPainterTest, CurveLiesOnItsLevelsAsThickAsItsWidth)
{
    struct Case
    {
        const char* name;
        bool vertical;
        float firstDb;
        float lastDb;
    };
    const Case cases[] = {{"flat-horizontal", false, -20.0f, -20.0f},
                          {"flat-vertical", true, -20.0f, -20.0f},
                          {"rising-horizontal", false, -50.0f, -10.0f},
                          {"rising-vertical", true, -50.0f, -10.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SpectrumRig rig(session, &parent, c.vertical);
        setFillMode(rig, 0);
        std::vector<float> db(spectrumBins);
        for (int i = 0; i < spectrumBins; ++i)
            db[static_cast<size_t>(i)] = c.firstDb + (c.lastDb - c.firstDb) * i / (spectrumBins - 1);
        rig.publish(db);
        const QImage image = rig.frame(QStringLiteral("spectrum-curve-%1").arg(QLatin1String(c.name)));
        EXPECT_EQ(glError(), 0u);
        // Bin i lies at axis pixel 2.5 i; a level maps linearly onto the
        // 400 intensity pixels, -60 dB at 0 and 0 dB at 400.
        const double dbPerPixel = (c.lastDb - c.firstDb) / ((spectrumBins - 1) * 2.5);
        const double slope = dbPerPixel * intensityPixels / 60.0;
        const double halfExtent = curveWidth / 2.0 * std::sqrt(1.0 + slope * slope);
        for (int a = 20; a < spectrumAxisPixels - 20; a += 10) {
            const double level = c.firstDb + dbPerPixel * (a + 0.5);
            const double centre = (level + 60.0) / 60.0 * intensityPixels;
            const std::vector<int> found = curvePixels(image, c.vertical, a);
            ASSERT_FALSE(found.empty()) << "axis pixel " << a;
            EXPECT_GE(static_cast<double>(found.size()), 2.0 * halfExtent - 1.0) << "axis pixel " << a;
            for (const int i : found)
                EXPECT_LE(std::fabs(i + 0.5 - centre), halfExtent + 0.5) << "axis pixel " << a << " at " << i;
        }
        EXPECT_TRUE(parent.lastWithReadouts);
        EXPECT_EQ(parent.lastPitchHz, 0.0f);
    }
}

// spectrumType2 chooses curve (0), fill (1, 3) or both (2), the fill in one
// colour (1, 2) or by intensity through the gradient (3).
TEST_F(SpectrumPainterTest, FillModeChoosesCurveAndFill)
{
    struct Case
    {
        int mode;
        bool curve;
        bool fill;
        bool textured;
    };
    const Case cases[] = {{0, true, false, true}, {1, false, true, false}, {2, true, true, false},
                          {3, false, true, true}};
    SpectrumRig rig(session, &parent, false);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        setFillMode(rig, c.mode);
        rig.publish(std::vector<float>(spectrumBins, -20.0f));
        const QImage image = rig.frame(QStringLiteral("spectrum-mode%1").arg(c.mode));
        EXPECT_EQ(glError(), 0u);
        const PolygonSink* sink = rig.painter->getFillSink();
        ASSERT_NE(sink, nullptr);
        EXPECT_EQ(dynamic_cast<const TexturedPolygonSink*>(sink) != nullptr, c.textured);
        for (const int a : {100, 320, 540}) {
            EXPECT_EQ(!curvePixels(image, false, a).empty(), c.curve) << "axis pixel " << a;
            const QRgb under = spectrumPixelAt(image, false, a, 100);
            if (!c.fill)
                EXPECT_TRUE(sameRgb(under, spectrumClearColor.rgb())) << "axis pixel " << a;
            else if (c.textured)
                EXPECT_FALSE(sameRgb(under, toRgb(fillColor)) || under == spectrumPixelAt(image, false, a, 250))
                    << "coloured by intensity, axis pixel " << a;
            else
                EXPECT_TRUE(sameRgb(under, toRgb(fillColor))) << "axis pixel " << a;
            EXPECT_TRUE(sameRgb(spectrumPixelAt(image, false, a, 350), spectrumClearColor.rgb())) << "above the curve";
        }
    }
}

// The fill coloured by intensity is aligned to the view's origin in the
// window: moved up by the origin, the same colours lie that much higher.
TEST_F(SpectrumPainterTest, TexturedFillFollowsTheViewportOrigin)
{
    SpectrumRig rig(session, &parent, false);
    setFillMode(rig, 3);
    rig.publish(std::vector<float>(spectrumBins, -20.0f));
    const QImage atZero = rig.frame();
    parent.origin = QPoint(0, 100);
    rig.publish(std::vector<float>(spectrumBins, -20.0f));
    const QImage moved = rig.frame();
    for (const int i : {10, 60, 150})
        EXPECT_EQ(spectrumPixelAt(moved, false, 320, i + 100), spectrumPixelAt(atZero, false, 320, i))
            << "intensity pixel " << i;
    EXPECT_NE(spectrumPixelAt(atZero, false, 320, 10), spectrumPixelAt(atZero, false, 320, 150));
}

// A spectrum of one bin is no curve and no area.
TEST_F(SpectrumPainterTest, OneBinDrawsNothing)
{
    SpectrumRig rig(session, &parent, false);
    setFillMode(rig, 2);
    rig.publish({-20.0f});
    const QImage image = rig.frame();
    EXPECT_EQ(glError(), 0u);
    QImage blank(image.size(), image.format());
    blank.fill(spectrumClearColor);
    EXPECT_TRUE(image == blank);
    EXPECT_EQ(parent.cursorCalls, 1) << "the cursors are still drawn";
    EXPECT_EQ(parent.handleCalls, std::vector<bool>{true});
}
