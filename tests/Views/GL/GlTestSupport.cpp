/*
 * Gives GL tests a current context, a framebuffer to draw into and the stored pixels to compare.
 * ScopedGlContext builds the surface and context and records why it failed; the fixtures wrap it
 * and turn a failure into a skip or a test failure. The drawing helpers take no context but use
 * the current one, so a ScopedGlContext must be alive and current first. drawIntoFbo runs the
 * caller's drawing and hands the result to readBack, which puts the top row first. A global test
 * environment also pins the GL drivers once the tests are over.
 */
#include "Views/GL/GlTestSupport.h"
#include "GL/GlContext.h"
#include <QDir>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <QOpenGLFunctions>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <link.h>
#include <string>
#include <vector>

namespace
{
// Mesa's drivers keep caches (of multisampled configurations, for one) in
// their own globals and are unloaded when the display closes, before
// LeakSanitizer looks: the caches then show as leaks of an unknown module.
// After the last test every loaded DRI driver is pinned in memory, so its
// globals still hold them at exit.
class KeepGlDriversLoaded : public ::testing::Environment
{
public:
    void TearDown() override
    {
        std::vector<std::string> drivers;
        // The callback is a C function pointer, so the lambda captures nothing and receives the
        // vector through the last argument. Names are only collected here and opened afterwards,
        // so that dlopen does not run in the middle of the loader's walk.
        dl_iterate_phdr(
            [](dl_phdr_info* info, size_t, void* out) {
                const char* name = info->dlpi_name;
                if (name && (std::strstr(name, "_dri.so") || std::strstr(name, "libgallium")))
                    static_cast<std::vector<std::string>*>(out)->push_back(name);
                // A non-zero value would end the walk at this module.
                return 0;
            },
            &drivers);
        // RTLD_NOLOAD loads nothing new and only adds RTLD_NODELETE to a module that is already in
        // memory; the handle is not needed.
        for (const std::string& driver : drivers)
            dlopen(driver.c_str(), RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE);
    }
};

// Registered during static initialisation, before RUN_ALL_TESTS; gtest owns the object and deletes
// it.
const auto* const keepGlDriversLoaded = ::testing::AddGlobalTestEnvironment(new KeepGlDriversLoaded);
}

namespace GlTestSupport
{
QSurfaceFormat core33Format()
{
    QSurfaceFormat format;
    format.setMajorVersion(3);
    format.setMinorVersion(3);
    format.setProfile(QSurfaceFormat::CoreProfile);
    format.setAlphaBufferSize(8);
    return format;
}

bool glRequired()
{
    const char* ci = std::getenv("CI");
    // Only the exact text "true" counts; "1" or "TRUE" still lets tests skip.
    return ci && std::strcmp(ci, "true") == 0;
}

// Each early return leaves valid false and error filled; whatever was made by then is released by
// the destructor.
ScopedGlContext::ScopedGlContext(const QSurfaceFormat& format)
{
    offscreen = std::make_unique<QOffscreenSurface>();
    offscreen->setFormat(format);
    offscreen->create();
    if (!offscreen->isValid()) {
        error = "the off-screen surface could not be made";
        return;
    }
    ctx = std::make_unique<QOpenGLContext>();
    ctx->setFormat(format);
    if (!ctx->create()) {
        error = "QOpenGLContext::create failed";
        return;
    }
    if (!ctx->makeCurrent(offscreen.get())) {
        error = "the context could not be made current";
        return;
    }
    QOpenGLFunctions* f = ctx->functions();
    // A context older than 3.0 does not know these two queries: the numbers stay 0 and an error is
    // raised, which the loop below clears so that tests start with none pending.
    f->glGetIntegerv(GL_MAJOR_VERSION, &major);
    f->glGetIntegerv(GL_MINOR_VERSION, &minor);
    while (f->glGetError() != GL_NO_ERROR) {
    }
    const int wantedMajor = format.majorVersion();
    const int wantedMinor = format.minorVersion();
    // Compares the pair, not each number alone: 4.0 satisfies 3.3 although its minor is smaller,
    // while 3.0 does not.
    if (major < wantedMajor || (major == wantedMajor && minor < wantedMinor)) {
        error = QString("the context reports version %1.%2, %3.%4 was asked for")
                    .arg(major).arg(minor).arg(wantedMajor).arg(wantedMinor);
        return;
    }
    valid = true;

    static bool described = false;
    if (!described) {
        described = true;
        const auto* renderer = reinterpret_cast<const char*>(f->glGetString(GL_RENDERER));
        std::printf("GL test context: version %d.%d %s, renderer %s\n", major, minor,
                    ctx->format().profile() == QSurfaceFormat::CoreProfile ? "core" : "compatibility",
                    renderer ? renderer : "unknown");
        logGlSamples("GL test context default framebuffer");
    }
}

ScopedGlContext::~ScopedGlContext()
{
    // Another context that is current by now is left alone.
    if (ctx && QOpenGLContext::currentContext() == ctx.get())
        ctx->doneCurrent();
    // The context goes before the surface it was made current on.
    ctx.reset();
    offscreen.reset();
}

QOpenGLFunctions* ScopedGlContext::functions() const
{
    return ctx ? ctx->functions() : nullptr;
}

bool ScopedGlContext::makeCurrent()
{
    return ctx && offscreen && ctx->makeCurrent(offscreen.get());
}

void GlContextFixture::SetUp()
{
    gl = std::make_unique<ScopedGlContext>();
    if (gl->isValid())
        return;
    // FAIL and GTEST_SKIP return from this function only; gtest then leaves out the test body but
    // still calls TearDown.
    if (glRequired())
        FAIL() << "no GL context: " << gl->getError().toStdString();
    else
        GTEST_SKIP() << "no GL context: " << gl->getError().toStdString();
}

void GlContextFixture::TearDown()
{
    // Popping from the back fixes the order, which clearing the vector would not promise.
    while (!owned.empty())
        owned.pop_back();
    gl.reset();
}

void CorePathGlFixture::SetUp()
{
    GlContextFixture::SetUp();
    // The base SetUp returning early does not stop this one, so its outcome has to be checked
    // before any GL call.
    if (IsSkipped() || HasFatalFailure())
        return;
    resetGlProbeForTesting();
    ASSERT_TRUE(probeGl33Core(false));
    initGLFunctions(true);
}

void CorePathGlFixture::TearDown()
{
    // The tables are released while gl still exists; the base TearDown deletes the context and
    // therefore comes last.
    releaseGLFunctionTables();
    resetGlProbeForTesting();
    GlContextFixture::TearDown();
}

void CorePathGlFixture::expectNoGlError()
{
    EXPECT_EQ(gl->functions()->glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

std::array<int, 4> rgbaAt(const QImage& image, int x, int y)
{
    const QColor c = image.pixelColor(x, y);
    return {c.red(), c.green(), c.blue(), c.alpha()};
}

int logGlSamples(const char* what)
{
    QOpenGLContext* context = QOpenGLContext::currentContext();
    if (!context)
        return 0;
    GLint samples = 0;
    context->functions()->glGetIntegerv(GL_SAMPLES, &samples);
    std::printf("%s: GL_SAMPLES %d\n", what, samples);
    // Flushed at once so that the line is not lost if a later GL call crashes.
    std::fflush(stdout);
    return samples;
}

QImage readBack(QOpenGLFramebufferObject& fbo)
{
    QOpenGLContext* context = QOpenGLContext::currentContext();
    if (!context || !fbo.isValid())
        return QImage();
    QOpenGLFunctions* f = context->functions();
    const QSize size = fbo.size();
    // This format stores bytes in the order red, green, blue, alpha, just as GL_RGBA with
    // GL_UNSIGNED_BYTE writes them. At four bytes a pixel, rows need no padding under the pack
    // alignment of 4: 40 pixels take 160 bytes in both.
    QImage image(size, QImage::Format_RGBA8888);
    // Bound again in case the drawing switched framebuffers; it stays bound, and drawIntoFbo
    // restores the default one.
    fbo.bind();
    f->glPixelStorei(GL_PACK_ALIGNMENT, 4);
    f->glReadPixels(0, 0, size.width(), size.height(), GL_RGBA, GL_UNSIGNED_BYTE, image.bits());
    // GL counts rows from the bottom.
    return image.mirrored(false, true);
}

QImage drawIntoFbo(const QSize& size, const std::function<void()>& draw, const QColor& clearColor)
{
    QOpenGLContext* context = QOpenGLContext::currentContext();
    if (!context)
        return QImage();
    QOpenGLFramebufferObjectFormat format;
    // glReadPixels cannot read a multisampled framebuffer directly, and resolved samples would
    // blur the exact edges the tests check.
    format.setSamples(0);
    format.setInternalTextureFormat(GL_RGBA8);
    format.setAttachment(QOpenGLFramebufferObject::NoAttachment);
    QOpenGLFramebufferObject fbo(size, format);
    if (!fbo.isValid())
        return QImage();
    QOpenGLFunctions* f = context->functions();
    fbo.bind();
    // Making the framebuffer does not change the viewport, which would otherwise keep its earlier
    // size.
    f->glViewport(0, 0, size.width(), size.height());
    f->glClearColor(clearColor.redF(), clearColor.greenF(), clearColor.blueF(), clearColor.alphaF());
    f->glClear(GL_COLOR_BUFFER_BIT);
    draw();
    f->glFinish();
    QImage image = readBack(fbo);
    // Unbound before fbo is destroyed on return.
    QOpenGLFramebufferObject::bindDefault();
    return image;
}

QString saveTestImage(const QImage& image, const QString& name)
{
    const QString folder = QStringLiteral(LUMO_TEST_RESULTS_DIR);
    // mkpath also succeeds when the folder already exists.
    if (!QDir().mkpath(folder))
        return QString();
    const QString path = folder + "/" + name + ".png";
    return image.save(path, "PNG") ? path : QString();
}
}
