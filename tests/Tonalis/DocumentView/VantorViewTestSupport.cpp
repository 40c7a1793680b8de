/*
 * Gives the document view's tests a scene built in layers: an engine over a temporary folder, a GL
 * area over the engine's pane layout, and a host around that area. A test opens a generated tone
 * in a session and may then show that session as the only window. The host gets a raw pointer to
 * the area and the area one to the layout, so the scene is taken down in reverse order.
 */
#include "Tonalis/DocumentView/VantorViewTestSupport.h"
#include "GL/GlContext.h"
#include "Sessions/FileSession.h"
#include "Sessions/PaneStackLayout.h"
#include "Support/AudioTestSupport.h"
#include "Support/EngineTestSupport.h"
#include "Tones/ToneDispatcher.h"
#include "Util/FrameRange.h"
#include <QCoreApplication>
#include <QMetaType>
#include <gtest/gtest.h>
#include <cmath>
#include <sndfile.h>

// Q_INIT_RESOURCE may not stand inside a namespace.
static void registerViewsResources()
{
    Q_INIT_RESOURCE(Views);
}

namespace VantorViewTest {

void initViewResources()
{
    // A function-local static runs its initialiser on the first call only, so later scenes skip
    // it.
    static const bool done = [] {
        registerViewsResources();
        registerFrameRangeMetaTypes();
        qRegisterMetaType<ToneSelectionOwner*>("ToneSelectionOwner*");
        return true;
    }();
    (void)done;
}

bool writeTone(const QString& path, double seconds)
{
    constexpr int rate = 44100;
    // Rounded, not cut, so a product just below a whole number loses no sample; 2.0 seconds gives
    // 88200.
    const auto frames = static_cast<size_t>(std::lround(seconds * rate));
    std::vector<float> samples(frames);
    for (size_t i = 0; i < frames; ++i) {
        const double t = static_cast<double>(i) / rate;
        // The amplitudes add up to 0.7, so the sum stays within -1 to 1.
        const double tone = 0.5 * std::sin(2.0 * M_PI * 440.0 * t) + 0.2 * std::sin(2.0 * M_PI * 880.0 * t);
        samples[i] = static_cast<float>(tone);
    }
    return AudioTestSupport::writeSoundFile(path, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, rate, samples);
}

Scene::Scene()
{
    initViewResources();
    engine = EngineTestSupport::makeEngine(folder.path());
    area = std::make_unique<CaptureGlArea>(&engine->getPaneLayout());
    // Showing waits for the first presented frame.
    QObject::connect(area.get(), &QOpenGLWindow::frameSwapped, area.get(), [a = area.get()] { ++a->swapCount; });
    if (probeGl33Core(false))
        area->setFormat(gl33CoreFormat());
    host = std::make_unique<RecordingHost>(area.get());
}

Scene::~Scene()
{
    host.reset();
    area.reset();
    engine.reset();
}

void Scene::placeWindow(FileSession* session, const QRect& rect)
{
    session->setWindowPlacement(rect, false, true, 0);
}

bool Scene::openTone(FileSession* session, double seconds)
{
    const QString path = folder.filePath(QStringLiteral("tone.wav"));
    // A failed write ends here; the session is then not asked to open the file.
    return writeTone(path, seconds) && session->openFile(path, nullptr);
}

bool Scene::showAsOnlyWindow(FileSession* session)
{
    PaneStackLayout& panes = engine->getPaneLayout();
    panes.addWindow(session->getId());
    panes.setTilingMode(0);
    area->resize(1200, 800);
    return FakeScene::showWindow(*area, 10000);
}

} // namespace VantorViewTest
