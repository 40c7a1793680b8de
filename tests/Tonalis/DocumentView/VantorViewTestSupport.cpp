#include "Tonalis/DocumentView/VantorViewTestSupport.h"
#include "GL/GlContext.h"
#include "Sessions/FileSession.h"
#include "Sessions/PaneStackLayout.h"
#include "Support/AudioTestSupport.h"
#include "Support/EngineTestSupport.h"
#include "Tones/ToneDispatcher.h"
#include "Util/FrameRange.h"
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QMetaType>
#include <QOpenGLContext>
#include <QOpenGLExtraFunctions>
#include <QOpenGLFramebufferObject>
#include <QScreen>
#include <QThread>
#include <gtest/gtest.h>
#include <cmath>
#include <cstring>
#include <dlfcn.h>
#include <link.h>
#include <map>
#include <sndfile.h>
#include <string>

namespace {
// Mesa's drivers keep caches in their own globals and are unloaded when the
// display closes, before LeakSanitizer looks: the caches would show as
// leaks of an unknown module. After the last test every loaded DRI driver
// is pinned in memory, so its globals still hold them at exit (as the
// views' GL tests do).
class KeepGlDriversLoaded : public ::testing::Environment
{
public:
    void TearDown() override
    {
        std::vector<std::string> drivers;
        dl_iterate_phdr(
            [](dl_phdr_info* info, size_t, void* out) {
                const char* name = info->dlpi_name;
                if (name && (std::strstr(name, "_dri.so") || std::strstr(name, "libgallium")))
                    static_cast<std::vector<std::string>*>(out)->push_back(name);
                return 0;
            },
            &drivers);
        for (const std::string& driver : drivers)
            dlopen(driver.c_str(), RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE);
    }
};

const auto* const keepGlDriversLoaded = ::testing::AddGlobalTestEnvironment(new KeepGlDriversLoaded);
} // namespace

// Q_INIT_RESOURCE may not stand inside a namespace.
static void registerViewsResources()
{
    Q_INIT_RESOURCE(Views);
}

namespace VantorViewTest {

void initViewResources()
{
    static const bool done = [] {
        registerViewsResources();
        registerFrameRangeMetaTypes();
        qRegisterMetaType<ToneSelectionOwner*>("ToneSelectionOwner*");
        return true;
    }();
    (void)done;
}

QImage CaptureGlArea::capture(int timeoutMs)
{
    captureNext = true;
    captured = QImage();
    update();
    if (!waitFor([this] { return !captured.isNull(); }, timeoutMs))
        return QImage();
    QImage image = captured;
    captured = QImage();
    return image;
}

bool CaptureGlArea::showAndWait(int timeoutMs)
{
    QObject::connect(this, &QOpenGLWindow::frameSwapped, this, [this] { ++swapCount; }, Qt::UniqueConnection);
    if (QScreen* screen = QGuiApplication::primaryScreen())
        setPosition(screen->geometry().topLeft());
    setPaintingEnabled(true);
    return waitFor([this] { return isExposed() && swapCount > 0; }, timeoutMs);
}

void CaptureGlArea::paintOverGL()
{
    MultiOpenGLMdiParentWindow::paintOverGL();
    if (!captureNext)
        return;
    captureNext = false;
    // The back buffer may be multisampled: resolved into a plain one first.
    const QSize size(static_cast<int>(width() * devicePixelRatio()), static_cast<int>(height() * devicePixelRatio()));
    QOpenGLFramebufferObjectFormat format;
    format.setSamples(0);
    format.setInternalTextureFormat(GL_RGBA8);
    QOpenGLFramebufferObject fbo(size, format);
    QOpenGLExtraFunctions* gl = context()->extraFunctions();
    gl->glBindFramebuffer(GL_READ_FRAMEBUFFER, defaultFramebufferObject());
    gl->glBindFramebuffer(GL_DRAW_FRAMEBUFFER, fbo.handle());
    gl->glBlitFramebuffer(0, 0, size.width(), size.height(), 0, 0, size.width(), size.height(), GL_COLOR_BUFFER_BIT,
                          GL_NEAREST);
    QOpenGLFramebufferObject::bindDefault();
    captured = fbo.toImage();
}

bool writeTone(const QString& path, double seconds)
{
    constexpr int rate = 44100;
    const auto frames = static_cast<size_t>(std::lround(seconds * rate));
    std::vector<float> samples(frames);
    for (size_t i = 0; i < frames; ++i) {
        const double t = static_cast<double>(i) / rate;
        const double tone = 0.5 * std::sin(2.0 * M_PI * 440.0 * t) + 0.2 * std::sin(2.0 * M_PI * 880.0 * t);
        samples[i] = static_cast<float>(tone);
    }
    return AudioTestSupport::writeSoundFile(path, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, rate, samples);
}

bool waitFor(const std::function<bool()>& done, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        QThread::usleep(500);
    }
    return true;
}

double shareOfContent(const QImage& frame, const QRect& rect)
{
    std::map<QRgb, int> counts;
    const QRect inside = rect.intersected(frame.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            ++counts[frame.pixel(x, y) | 0xFF000000u];
    int most = 0;
    int total = 0;
    for (const auto& entry : counts) {
        most = std::max(most, entry.second);
        total += entry.second;
    }
    return total ? 1.0 - static_cast<double>(most) / total : 0.0;
}

Scene::Scene()
{
    initViewResources();
    engine = EngineTestSupport::makeEngine(folder.path());
    area = std::make_unique<CaptureGlArea>(&engine->getPaneLayout());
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
    return writeTone(path, seconds) && session->openFile(path, nullptr);
}

} // namespace VantorViewTest
