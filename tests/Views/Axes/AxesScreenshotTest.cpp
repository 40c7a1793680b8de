// A 440 Hz spectrogram framed by its three axes: the spectrogram as the GL
// window shows it, the axes as their own offscreen images (what the session
// window uploads), put side by side the way the document view places them.
// The logarithmic frequency axis over 50..5000 Hz must put its 100 and
// 1000 Hz ticks on the converter's pixels, with the tone between them.
// Needs a display and a 3.3 core context.
#include "Analysis/LinLogConverter.h"
#include "Axes/AxisLabelPainter.h"
#include "Axes/FreqViewFrequencyScale.h"
#include "Axes/FreqViewIntensityScale.h"
#include "Axes/FreqViewTimeScale.h"
#include "Analysis/FreqViewModelInput.h"
#include "Engine/AppEngine.h"
#include "FrequencyView/FrequencyView.h"
#include "Sessions/FileSession.h"
#include "Views/FrequencyView/FrequencyViewTestSupport.h"
#include "Views/Window/SceneTestSupport.h"
#include <QPainter>
#include <QTemporaryDir>
#include <cmath>
#include <gtest/gtest.h>
#include <vector>

namespace {

using FrequencyScene::Scene;
using FrequencyScene::SceneOptions;

constexpr double toneHz = 440.0;

// The major ticks and labels of one drawing.
class TickRecorder : public AxisPaintRecorder
{
public:
    // Keeps only level strokes, whose ends share one y. Tick ends get the same row, so the exact
    // comparison of the doubles holds, and a major stroke in any other direction is skipped.
    void segment(Segment kind, const QPointF& from, const QPointF& to) override
    {
        if (kind == Segment::Major && from.y() == to.y())
            majorRows.push_back(from.y());
    }
    void label(const QString& text, const QPoint&, bool) override { labels.push_back(text); }
    void titleLine(const QString&, const QPoint&, bool) override {}

    std::vector<double> majorRows;
    std::vector<QString> labels;
};

// Gives the time axis a view to serve; the test performs no selection drag, so the override does
// nothing.
class NoServedView : public RangedViewBase
{
public:
    using RangedViewBase::RangedViewBase;
    void beginSelectionDrag(const QPoint&, int32_t) override {}
};

TEST(AxesScreenshotTest, SpectrogramWithTimeLogFrequencyAndIntensityAxes)
{
    // Checked before anything is built, since the scene needs the context to show and paint its
    // window.
    if (!probeGl33Core(false))
        LUMO_LEAVE_WITHOUT_GL("no 3.3 core GL context");
    QTemporaryDir dir;
    SceneOptions options;
    options.displayType = 2;
    options.windowSize = QSize(640, 360);
    options.showPitch = false;
    options.wavPath = dir.path() + QStringLiteral("/tone.wav");
    ASSERT_TRUE(FrequencyScene::writeSineWav(options.wavPath, 16000, 2.0, toneHz));
    Scene scene{options};
    ASSERT_TRUE(scene.isOpen()) << scene.getError().toStdString();
    if (!scene.show())
        LUMO_LEAVE_WITHOUT_GL("the GL window was not shown and painted");
    FileSession* session = scene.getSession();

    // Logarithmic over 50..5000 Hz, through the engine as the axes do it.
    LinLogConverter wanted = session->getLinLogConverter(0);
    // A copy is edited and handed to the engine, which applies it. The session's converter is
    // fetched again afterwards, and the assertions on its two ends confirm that the range arrived
    // before any pixel is compared.
    wanted.setScaleMode(LinLogConverter::Logarithmic, false);
    wanted.setRange(50.0, 5000.0, false);
    scene.getEngine().setFrequencyRange(wanted);
    const LinLogConverter& converter = session->getLinLogConverter(0);
    ASSERT_TRUE(converter.isLogarithmic());
    ASSERT_NEAR(converter.positionToFrequency(converter.pixelFrom), 50.0, 0.5);
    ASSERT_NEAR(converter.positionToFrequency(converter.pixelTo), 5000.0, 5.0);
    ASSERT_TRUE(scene.waitForAnalysis());
    // Captured only after the wait, so the frame shows the analysis for the new range.
    const QImage frame = scene.captureFrame();
    ASSERT_FALSE(frame.isNull());
    const FrequencyScene::ToneCheck tone = FrequencyScene::checkSpectrogramTone(frame, scene, toneHz);
    ASSERT_TRUE(tone.found);

    const QSize view = options.windowSize;
    const int axisWidth = 70;
    const int timeHeight = 36;
    MultiOpenGLWindow* parent = scene.getView().getMultiOpenGLWindow();

    FreqViewFrequencyScale frequency(session, 0, parent, 40);
    frequency.setGeometry(QRect(0, 0, axisWidth, view.height()));
    // The scale gets the converter's own extent, so that its ticks and the spectrogram's rows use
    // the same pixels.
    frequency.setAxisExtent(static_cast<int>(converter.pixelTo));
    TickRecorder ticks;
    frequency.getPainter().setRecorder(&ticks);
    ASSERT_TRUE(frequency.renderBitmap());
    // The painter holds a pointer to the recorder, and ticks, declared later, is destroyed before
    // frequency. Detaching it here keeps the pointer from outliving its target.
    frequency.getPainter().setRecorder(nullptr);

    FreqViewIntensityScale intensity(session, parent, 50);
    intensity.setHorizontal(false);
    intensity.setGeometry(QRect(0, 0, axisWidth, view.height()));
    ASSERT_TRUE(intensity.renderBitmap());

    NoServedView served(session);
    FreqViewTimeScale time(session, &served, parent, 30);
    // The time axis is as wide as the whole picture, 640 + 2 * 70 = 780 pixels. Starting 70 pixels
    // in and ending 70 before the right edge leaves 640, exactly under the spectrogram.
    time.setAxisStart(axisWidth);
    time.setAxisEndInset(axisWidth);
    time.setGeometry(QRect(0, 0, view.width() + 2 * axisWidth, timeHeight));
    const FrameRange visible = session->getFreqViewModelInput()->getVisibleFrames();
    const double spf = session->getFreqViewModelInput()->secondsPerFrame;
    // The same visible range is passed twice, in frames and in seconds, where seconds are frames
    // times secondsPerFrame.
    time.onRangeShown(visible, TimeRange(visible.start * spf, visible.end * spf));
    time.setAxisLength(view.width());
    ASSERT_TRUE(time.renderBitmap());

    // The ticks on the converter's pixels, the tone between them.
    auto hasTickAt = [&](double hz) {
        // The converter returns whole pixels while the ticks are recorded as doubles, so one pixel
        // of difference is allowed.
        const int expected = converter.frequencyToCoordinate(hz);
        for (double row : ticks.majorRows)
            if (std::abs(row - expected) <= 1.0)
                return true;
        return false;
    };
    EXPECT_TRUE(hasTickAt(100.0));
    EXPECT_TRUE(hasTickAt(1000.0));
    const std::vector<QString>& labels = ticks.labels;
    EXPECT_NE(std::find(labels.begin(), labels.end(), QStringLiteral("100")), labels.end());
    EXPECT_NE(std::find(labels.begin(), labels.end(), QStringLiteral("1000")), labels.end());
    // The captured frame can have more pixels than the view has units. A frame 1280 wide for the
    // 640-wide view gives 2, and dividing by it brings measured rows back to the converter's
    // scale.
    const double ratio = frame.width() / double(view.width());
    // Rows grow downwards, so a higher frequency has a smaller coordinate: the tone's row must be
    // less than that of 100 Hz and greater than that of 1000 Hz.
    EXPECT_LT(tone.minMeasured / ratio, converter.frequencyToCoordinate(100.0));
    EXPECT_GT(tone.maxMeasured / ratio, converter.frequencyToCoordinate(1000.0));
    EXPECT_NEAR(tone.minMeasured / ratio, converter.frequencyToCoordinate(toneHz), 2.0);

    // Frequency axis, spectrogram, intensity axis; the time axis below.
    QImage shot(view.width() + 2 * axisWidth, view.height() + timeHeight, QImage::Format_RGB32);
    // The axis images leave the picture's parts unequal in size, so the background is set first; a
    // new QImage has undefined contents.
    shot.fill(Qt::black);
    {
        // The inner block ends the painter before the picture is saved.
        QPainter p(&shot);
        p.drawImage(QRect(0, 0, axisWidth, view.height()), frequency.getImage());
        // Drawing into a rectangle of the view's size scales a larger captured frame down to match
        // the axes.
        p.drawImage(QRect(axisWidth, 0, view.width(), view.height()), frame);
        p.drawImage(QRect(axisWidth + view.width(), 0, axisWidth, view.height()), intensity.getImage());
        p.drawImage(QRect(0, view.height(), shot.width(), timeHeight), time.getImage());
    }
    SceneTest::saveShot(shot, QStringLiteral("Axes-spectrogram-log-50-5000"));
}

} // namespace
