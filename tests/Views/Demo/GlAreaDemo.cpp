// The GL window area with two fake sessions, to look at or to photograph:
//
//   gl_area_demo [--tiling 0|1|2] [--sessions N] [--size WxH] [--shot a.png]
//
// Tiling 0 shows one session, 1 two stacked, 2 two side by side (default).
// With --shot the first frame after the window is shown is saved as a PNG
// and the program ends; otherwise it runs until the window is closed. Run
// it on a display, e.g. under
//   xvfb-run -a -s "-screen 0 1280x1024x24 -dpi 96" env QT_QPA_PLATFORM=xcb
#include "Views/Demo/DemoArguments.h"
#include "Views/Window/FakeSceneTestSupport.h"
#include "Sessions/FileSession.h"
#include "Tones/SliderData.h"
#include <QApplication>
#include <QImage>
#include <QStringList>
#include <cstdio>

// In sanitised builds: Mesa's driver caches, freed by no one before exit,
// would turn every run's exit status into a leak report; the demo is for
// looking, the tests check for leaks.
extern "C" const char* __lsan_default_options()
{
    return "detect_leaks=0";
}

namespace {

int usage()
{
    std::fprintf(stderr, "usage: gl_area_demo [--tiling 0|1|2] [--sessions N] [--size WxH] [--shot file.png]\n");
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    Q_INIT_RESOURCE(Views);

    FakeScene::SceneOptions options;
    options.overlayTexts = 3;
    options.bitmapChildren = 3;
    QString shot;
    const QStringList arguments = app.arguments().mid(1);
    for (int i = 0; i < arguments.size(); ++i) {
        const QString& name = arguments[i];
        if (i + 1 >= arguments.size())
            return usage();
        const QString value = arguments[++i];
        bool ok = true;
        if (name == "--tiling") {
            options.tilingMode = value.toInt(&ok);
            ok = ok && options.tilingMode >= 0 && options.tilingMode <= 2;
        } else if (name == "--sessions") {
            options.sessionCount = value.toInt(&ok);
            ok = ok && options.sessionCount >= 0;
        } else if (name == "--size") {
            ok = DemoArguments::parseWindowSize(value, options.windowSize);
        } else if (name == "--shot") {
            shot = value;
        } else {
            ok = false;
        }
        if (!ok)
            return usage();
    }

    FakeScene::Scene scene(options);
    // A frequency ruler over the last session's spectrogram-like child.
    if (scene.sessionCount() > 0)
        scene.getSession(scene.sessionCount() - 1)->getSliderData().frequencyRulers.addRuler(440.0f);
    scene.getWindow().setTitle("gl_area_demo");
    if (!scene.show()) {
        std::fprintf(stderr, "gl_area_demo: the GL window could not be shown and painted\n");
        return 1;
    }
    if (shot.isEmpty())
        return app.exec();
    const QImage frame = scene.captureFrame();
    if (frame.isNull() || !frame.save(shot, "PNG")) {
        std::fprintf(stderr, "gl_area_demo: could not save %s\n", qPrintable(shot));
        return 1;
    }
    std::printf("saved %s (%dx%d)\n", qPrintable(shot), frame.width(), frame.height());
    return 0;
}
