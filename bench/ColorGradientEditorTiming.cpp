// Drag time of the colour-map editor against the least a widget of its size
// can cost to show, measured in one run: 2,000 drag steps of a 150 x 600
// editor on the built-in map (a pointer move with the left button held over
// the dragged point, then a render of the editor into an image) against
// 2,000 renders of a bare widget of the same size that draws one cached
// image. Five rounds run both back to back; prints the medians per step,
// their ranges, and the median and range of the rounds' ratios with its
// target, and exits 0 whatever they are (1 when the drag does not move the
// point). Needs no display (runs offscreen unless QT_QPA_PLATFORM says
// otherwise).
//   ColorGradientEditorTiming
#include "TimingSupport.h"

#include "Platform/DpiScale.h"
#include "Widgets/ColorGradientEditor.h"

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QWidget>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

using TimingSupport::Figures;
using TimingSupport::figuresOf;

constexpr int editorWidth = 150;
constexpr int editorHeight = 600;
constexpr int steps = 2000;
constexpr int rounds = 5;
constexpr double target = 3.0;

// Draws one image, made once.
class CachedImageWidget : public QWidget
{
public:
    explicit CachedImageWidget(const QImage& image) : image(image) { resize(image.size()); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.drawImage(0, 0, image);
    }

private:
    QImage image;
};

void sendMouse(QWidget& widget, QEvent::Type type, int y, Qt::MouseButton button, Qt::MouseButtons held)
{
    const QPoint at(widget.width() / 2, y);
    QMouseEvent event(type, at, at, button, held, Qt::NoModifier);
    QCoreApplication::sendEvent(&widget, &event);
}

// The pointer's y of drag step i: up and down over the middle of the bar,
// one pixel a step, so that the point stays an inner one.
int dragY(int i)
{
    const int phase = i % 400;
    return 200 + (phase < 200 ? phase : 400 - phase);
}

} // namespace

int main(int argc, char** argv)
{
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    DpiScale::setDpiForTesting(96, 96);

    ColorGradientEditor editor(nullptr);
    editor.gradient.loadDefault();
    editor.rangeTop = -20.0;
    editor.rangeSize = 60.0;
    editor.resize(editorWidth, editorHeight);
    editor.resizeEvent(nullptr);
    QImage editorImage(editor.size(), QImage::Format_ARGB32_Premultiplied);
    // The first render records the handles the press hits.
    editor.render(&editorImage);
    // The point at 0.25 of the built-in map.
    const int pressY = static_cast<int>(editor.positionToY(0.25));
    sendMouse(editor, QEvent::MouseButtonPress, pressY, Qt::LeftButton, Qt::LeftButton);
    if (!editor.gradient.getSelected() || editor.gradient.getSelected()->pos != 0.25) {
        std::printf("the press did not select the point at 0.25\n");
        return 1;
    }
    // Into the range the steps cover, past the drag threshold.
    sendMouse(editor, QEvent::MouseMove, dragY(0), Qt::NoButton, Qt::LeftButton);

    QImage cached(editor.size(), QImage::Format_ARGB32_Premultiplied);
    editor.render(&cached);
    CachedImageWidget bare(cached);
    QImage bareImage(bare.size(), QImage::Format_ARGB32_Premultiplied);

    int step = 0;
    std::vector<double> measured, baseline, ratios;
    for (int round = 0; round < rounds; ++round) {
        auto begin = std::chrono::steady_clock::now();
        for (int i = 0; i < steps; ++i)
            bare.render(&bareImage);
        const double b = TimingSupport::secondsSince(begin);
        begin = std::chrono::steady_clock::now();
        for (int i = 0; i < steps; ++i, ++step) {
            sendMouse(editor, QEvent::MouseMove, dragY(step + 1), Qt::NoButton, Qt::LeftButton);
            editor.render(&editorImage);
        }
        const double m = TimingSupport::secondsSince(begin);
        baseline.push_back(b / steps);
        measured.push_back(m / steps);
        ratios.push_back(m / b);
    }
    const double expected = editor.yToPosition(dragY(step));
    const bool moved = editor.gradient.getSelected() && editor.gradient.getSelected()->pos == expected;
    sendMouse(editor, QEvent::MouseButtonRelease, dragY(step), Qt::LeftButton, Qt::NoButton);
    if (!moved) {
        std::printf("the drag did not follow the pointer\n");
        return 1;
    }

    const Figures m = figuresOf(measured);
    const Figures b = figuresOf(baseline);
    const Figures r = figuresOf(ratios);
    std::printf("colour-map editor %dx%d px, built-in map, %d drag steps a round, %d rounds\n", editorWidth,
                editorHeight, steps, rounds);
    std::printf("%-52s %8.2f us/step (range %.2f - %.2f)\n", "baseline: render of one cached image", b.median * 1e6,
                b.low * 1e6, b.high * 1e6);
    std::printf("%-52s %8.2f us/step (range %.2f - %.2f)\n", "ColorGradientEditor: move and render", m.median * 1e6,
                m.low * 1e6, m.high * 1e6);
    std::printf("%-52s %8.2f (range %.2f - %.2f, target <= %.1f) %s\n", "ratio", r.median, r.low, r.high, target,
                r.median <= target ? "ok" : "OVER TARGET");
    return 0;
}
