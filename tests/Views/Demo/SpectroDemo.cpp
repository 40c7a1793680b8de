// A sound file in a real session, shown as spectrogram and spectrum
// (analyser display type 3) in the GL window, photographed and measured:
//
//   spectro_demo --wav tone.wav [--hz 440] [--at 1.5] [--size WxH] [--shot a440.png]
//
// The session's time cursor goes to --at seconds (the spectrum shows the
// sound there; the position line is switched off, so that it does not cross
// out the tone in its column). The program prints, for the spectrogram, the tone's
// expected row on the session's frequency axis and the rows of the
// brightest pixel in every column clear of the first and last analysis
// window, and for the spectrum the row of its peak. Exit status 0 when all
// of them lie within one pixel of the tone's row, 1 when not, 77 when there
// is no display or GL 3.3 (1 under CI=true), 2 on a usage or file error.
//
//   sox -n -r 48000 -b 16 tone.wav synth 3 sine 440
//   xvfb-run -a -s "-screen 0 1280x1024x24 -dpi 96" env QT_QPA_PLATFORM=xcb spectro_demo --wav tone.wav --shot a440.png
#include "Analysis/FreqViewModelInput.h"
#include "Engine/AppEngine.h"
#include "GL/GlContext.h"
#include "Options/QuillonOptions.h"
#include "Sessions/FileSession.h"
#include "Tones/ToneDispatcher.h"
#include "Util/FrameRange.h"
#include "Views/Demo/DemoArguments.h"
#include "Views/FrequencyView/FrequencyViewTestSupport.h"
#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QStringList>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// In sanitised builds: Mesa's driver caches, freed by no one before exit,
// would turn every run's exit status into a leak report; the tests check
// for leaks.
extern "C" const char* __lsan_default_options()
{
    return "detect_leaks=0";
}

namespace {

int usage()
{
    std::fprintf(stderr, "usage: spectro_demo --wav file.wav [--hz 440] [--at 1.5] [--size WxH] [--shot file.png]\n");
    return 2;
}

// No display or no GL: a skip, except in CI, where it is a failure.
int noDisplay(const char* why)
{
    std::fprintf(stderr, "spectro_demo: %s\n", why);
    const char* ci = std::getenv("CI");
    return ci && std::strcmp(ci, "true") == 0 ? 1 : 77;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    Q_INIT_RESOURCE(Views);
    registerFrameRangeMetaTypes();
    qRegisterMetaType<ToneSelectionOwner*>("ToneSelectionOwner*");

    FrequencyScene::SceneOptions options;
    options.displayType = 3;
    options.windowSize = QSize(900, 480);
    options.spectrumWidth = 240;
    double hz = 440.0;
    double at = 1.5;
    QString shot;
    const QStringList arguments = app.arguments().mid(1);
    for (int i = 0; i < arguments.size(); ++i) {
        const QString& name = arguments[i];
        if (i + 1 >= arguments.size())
            return usage();
        const QString value = arguments[++i];
        bool ok = true;
        if (name == "--wav") {
            options.wavPath = value;
        } else if (name == "--hz") {
            hz = value.toDouble(&ok);
            ok = ok && hz > 0.0;
        } else if (name == "--at") {
            at = value.toDouble(&ok);
            ok = ok && at >= 0.0;
        } else if (name == "--size") {
            ok = DemoArguments::parseWindowSize(value, options.windowSize)
                 && options.windowSize.width() > options.spectrumWidth + 50 && options.windowSize.height() > 50;
        } else if (name == "--shot") {
            shot = value;
        } else {
            ok = false;
        }
        if (!ok)
            return usage();
    }
    if (options.wavPath.isEmpty())
        return usage();
    if (!probeGl33Core(false))
        return noDisplay("no OpenGL 3.3 core context");

    FrequencyScene::Scene scene(options);
    if (!scene.isOpen()) {
        std::fprintf(stderr, "spectro_demo: %s: %s\n", qPrintable(options.wavPath), qPrintable(scene.getError()));
        return 2;
    }
    // The position line would cross out the tone in the column of the
    // cursor: the measurement looks at the analysis only.
    scene.getEngine().getOptions().showPlaybackCursor = false;
    scene.getWindow()->setTitle("spectro_demo");
    if (!scene.show())
        return noDisplay("the GL window could not be shown and painted");

    // The first layout reset the cursor; now it goes where the spectrum is
    // to be read, and the views are brought up to date.
    FileSession* session = scene.getSession();
    const double secondsPerFrame = session->getSecondsPerFrame();
    const auto cursor = static_cast<int32_t>(std::lround(at / secondsPerFrame));
    scene.getEngine().setTimeCursor(cursor, true, false);
    session->getFreqViewModelInput()->invalidate(3);
    if (!scene.waitForAnalysis()) {
        std::fprintf(stderr, "spectro_demo: the analysis did not reach the views in time\n");
        return 1;
    }

    // The spectrum thread may deliver after the columns: a few frames more,
    // until both measurements agree or time is up.
    FrequencyScene::ToneCheck columns;
    FrequencyScene::ToneCheck spectrum;
    QImage frame;
    QElapsedTimer clock;
    clock.start();
    do {
        FakeScene::waitFor([&] { scene.getEngine().updateViewsIfIdle(); return false; }, 100);
        frame = scene.captureFrame();
        columns = FrequencyScene::checkSpectrogramTone(frame, scene, hz);
        spectrum = FrequencyScene::checkSpectrumPeak(frame, scene, hz);
    } while ((!columns.found || columns.misses > 0 || !spectrum.found || std::abs(spectrum.measured - spectrum.expected) > 1)
             && clock.elapsed() < 5000);
    if (frame.isNull()) {
        std::fprintf(stderr, "spectro_demo: no frame could be read back\n");
        return 1;
    }
    if (!shot.isEmpty() && !frame.save(shot))
        std::fprintf(stderr, "spectro_demo: %s could not be written\n", qPrintable(shot));

    std::printf("spectrogram: %g Hz expected at row %d; columns %d..%d (%d): brightest rows %d..%d, %d off by more than 1\n",
                hz, columns.expected, columns.firstColumn, columns.lastColumn, columns.columns(), columns.minMeasured,
                columns.maxMeasured, columns.misses);
    std::printf("spectrum at %.2f s: %g Hz expected at row %d; peak at row %d\n", at, hz, spectrum.expected,
                spectrum.measured);
    const bool good = columns.found && columns.misses == 0 && spectrum.found
                      && std::abs(spectrum.measured - spectrum.expected) <= 1;
    std::printf("%s\n", good ? "ok" : "FAILED");
    return good ? 0 : 1;
}
