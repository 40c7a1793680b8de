// Repaint time of the time axis under the spectrogram against the bare text
// drawing it cannot avoid, measured in one run: a 1000 x 24 pixel axis
// over 10 s in a real session, its range moved by one column (10 ms) before
// each of 2000 repaints through renderBitmap, against a baseline that
// fills an image of the same size and draws the same labels and title with
// QPainter::drawText. Rounds run both back to back; the figures are the
// medians per call. Prints them with their target; exits 0 whatever they
// are (1 when the scene cannot be made). Needs no display (runs offscreen
// unless QT_QPA_PLATFORM says otherwise).
#include "Views/FrequencyView/FrequencyViewTestSupport.h"
#include "Analysis/ViewListeners.h"
#include "Axes/AxisLabelPainter.h"
#include "Axes/FreqViewTimeScale.h"
#include "Settings/ColorTable.h"
#include "TimingSupport.h"
#include "Util/FrameRange.h"

#include <QApplication>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

constexpr int axisWidth = 1000;
constexpr int axisHeight = 24;
constexpr double visibleSeconds = 10.0;
constexpr int repaints = 2000;
constexpr int rounds = 7;
constexpr double columnSeconds = visibleSeconds / axisWidth;

struct Text
{
    QString text;
    QPoint origin;
};

// The labels and title lines of one repaint.
class TextCollector : public AxisPaintRecorder
{
public:
    void segment(Segment, const QPointF&, const QPointF&) override {}
    void label(const QString& text, const QPoint& origin, bool) override { texts.push_back({text, origin}); }
    void titleLine(const QString& text, const QPoint& origin, bool) override { texts.push_back({text, origin}); }

    std::vector<Text> texts;
};

TimeRange rangeOf(int repaint)
{
    const double start = repaint * columnSeconds;
    return TimeRange(start, start + visibleSeconds);
}

} // namespace

int main(int argc, char** argv)
{
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    Q_INIT_RESOURCE(Views);

    QTemporaryDir folder;
    std::unique_ptr<FrequencyScene::Scene> scene = FrequencyScene::makeToneScene(folder.path(), 0, true, false);
    if (!folder.isValid() || !scene || !scene->isOpen()) {
        std::printf("the session could not be made\n");
        return 1;
    }
    // The session window comes with the document view's first layout pass.
    scene->getView().layOut(QRect(0, 0, 1200, 400));
    if (!scene->getView().getMultiOpenGLWindow()) {
        std::printf("the session window was not made\n");
        return 1;
    }
    FreqViewTimeScale axis(scene->getSession(), nullptr, scene->getView().getMultiOpenGLWindow(), 90);
    axis.setGeometry(QRect(0, 0, axisWidth, axisHeight));

    // The measured repaint: the range the spectrogram would announce, then
    // the bitmap child's paint.
    int painted = 0;
    const auto repaint = [&](int i) {
        axis.onRangeShown(FrameRange(0, 0), rangeOf(i));
        axis.setAxisLength(axisWidth);
        painted += axis.renderBitmap() ? 1 : 0;
    };

    // What each repaint draws, collected once, untimed.
    std::vector<std::vector<Text>> texts(repaints);
    TextCollector collector;
    axis.getPainter().setRecorder(&collector);
    size_t labelCount = 0;
    for (int i = 0; i < repaints; ++i) {
        collector.texts.clear();
        repaint(i);
        texts[i] = collector.texts;
        labelCount += collector.texts.size();
    }
    axis.getPainter().setRecorder(nullptr);
    if (painted != repaints || labelCount == 0) {
        std::printf("the axis did not paint every time (%d of %d, %zu texts)\n", painted, repaints, labelCount);
        return 1;
    }

    QImage baselineImage(axisWidth, axisHeight, QImage::Format_RGB32);
    const QFont font = axis.getPainter().font;
    const int ascent = QFontMetrics(font).ascent();
    const QColor background = ColorTable::getQColor(ColorTable::ScaleBackground);
    const QColor ink = ColorTable::getQColor(ColorTable::ScaleFont);
    const auto baselineCall = [&](int i) {
        baselineImage.fill(background);
        QPainter p(&baselineImage);
        p.setFont(font);
        p.setPen(ink);
        for (const Text& t : texts[i])
            p.drawText(t.origin.x(), t.origin.y() + ascent, t.text);
    };

    painted = 0;
    const TimingSupport::PairedTiming timing = TimingSupport::pairedMedians(
        rounds,
        [&] {
            for (int i = 0; i < repaints; ++i)
                repaint(i);
        },
        [&] {
            for (int i = 0; i < repaints; ++i)
                baselineCall(i);
        });

    std::printf("time axis %dx%d px over %.0f s, %d repaints a round moved one column each, %d rounds, "
                "%.1f texts a repaint\n",
                axisWidth, axisHeight, visibleSeconds, repaints, rounds, double(labelCount) / repaints);
    std::printf("%-58s %9.2f us/call\n", "baseline: fill and drawText of the same texts", timing.baseline / repaints * 1e6);
    std::printf("%-58s %9.2f us/call\n", "FreqViewTimeScale::renderBitmap", timing.measured / repaints * 1e6);
    std::printf("%-58s %9.2f (target <= 2.0) %s\n", "ratio", timing.ratio, timing.ratio <= 2.0 ? "ok" : "OVER TARGET");
    if (painted != rounds * repaints)
        std::printf("note: %d of %d timed repaints painted\n", painted, rounds * repaints);
    return 0;
}
