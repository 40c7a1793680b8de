#pragma once
// OpenGL in tests: a context made current for one test, read-back of what
// was drawn, and PNG shots in the test-results folder.
//
// Run GL tests on a real display:
//   xvfb-run -a -s "-screen 0 1280x1024x24 -dpi 96" env QT_QPA_PLATFORM=xcb ...
// (Mesa's llvmpipe gives a 4.5 core context there). Where no context can be
// made a GL test skips, except under CI=true, where it fails: a CI run must
// not pass GL tests silently.
//
// Everything here runs on the test's (GUI) thread and needs the
// QGuiApplication of the test main. Linking this file also keeps Mesa's
// drivers loaded after the last test, so that LeakSanitizer does not report
// the caches they hold in their globals as leaks of an unloaded module.
#include <gtest/gtest.h>
#include <QColor>
#include <QImage>
#include <QSize>
#include <QString>
#include <QSurfaceFormat>
#include <array>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

class QOffscreenSurface;
class QOpenGLContext;
class QOpenGLFramebufferObject;
class QOpenGLFunctions;

namespace GlTestSupport
{
// Version 3.3, core profile, alpha 8, no multisampling: what the views' GL
// window asks for, minus the samples (tests read back exact pixels).
QSurfaceFormat core33Format();

// True under CI=true: missing GL is then a failure, not a skip.
bool glRequired();

// A context with its off-screen surface, current from construction to
// destruction (then done-current and deleted). Made with format; the
// context counts as valid when it was created, made current, and reports at
// least the minimum version of the format asked for (3.3 by default).
// On success it prints once per process the context's version, profile,
// renderer and the real GL_SAMPLES of its default framebuffer.
class ScopedGlContext
{
public:
    explicit ScopedGlContext(const QSurfaceFormat& format = core33Format());
    ~ScopedGlContext();
    ScopedGlContext(const ScopedGlContext&) = delete;
    ScopedGlContext& operator=(const ScopedGlContext&) = delete;

    bool isValid() const { return valid; }
    // Why it is not valid.
    const QString& getError() const { return error; }
    QOpenGLContext* context() const { return ctx.get(); }
    QOffscreenSurface* surface() const { return offscreen.get(); }
    QOpenGLFunctions* functions() const;
    // Makes it current again (after code that changed the current context).
    bool makeCurrent();
    // The version the context reports, e.g. (4, 5).
    int getMajorVersion() const { return major; }
    int getMinorVersion() const { return minor; }

private:
    std::unique_ptr<QOffscreenSurface> offscreen;
    std::unique_ptr<QOpenGLContext> ctx;
    bool valid = false;
    QString error;
    int major = 0;
    int minor = 0;
};

// GL_SAMPLES of the framebuffer bound now (glGetIntegerv), printed as
// "<what>: GL_SAMPLES <n>" and returned. Needs a current context.
int logGlSamples(const char* what);

// glReadPixels of the whole bound-for-reading framebuffer fbo, as
// Format_RGBA8888 with the top row first: the bytes exactly as stored (no
// premultiplication applied), so pixelColor() gives the stored channels.
// Needs the fbo's context current.
QImage readBack(QOpenGLFramebufferObject& fbo);

// The stored red, green, blue and alpha of one pixel of a read-back image,
// in a form gtest prints.
std::array<int, 4> rgbaAt(const QImage& image, int x, int y);

// Makes a non-multisampled RGBA8 framebuffer object of size in the current
// context, binds it, sets the viewport to it, clears it to clearColor,
// calls draw, and returns readBack of it. A null image when the FBO could
// not be made. The default framebuffer is bound again afterwards.
QImage drawIntoFbo(const QSize& size, const std::function<void()>& draw,
                   const QColor& clearColor = Qt::black);

// A fixture whose every test runs with `gl`, a ScopedGlContext of
// core33Format(), current; SetUp leaves the test as LUMO_GL_CONTEXT_OR_SKIP
// does when there is none. A derived SetUp calls this one first and returns
// when IsSkipped() or HasFatalFailure().
class GlContextFixture : public ::testing::Test
{
protected:
    void SetUp() override;
    // Deletes the glOwned objects, newest first, then the context.
    void TearDown() override;

    // A fixture member that owns GL objects (a sink, a painter): made at
    // once, without GL, and deleted in TearDown while the context is still
    // current, so that its GL objects do not leak.
    template <typename T, typename... Args>
    T& glOwned(Args&&... args)
    {
        auto object = std::make_shared<T>(std::forward<Args>(args)...);
        T& reference = *object;
        owned.push_back(std::move(object));
        return reference;
    }

    std::unique_ptr<ScopedGlContext> gl;

private:
    std::vector<std::shared_ptr<void>> owned;
};

// GlContextFixture on the core path, the way the GL window draws: SetUp
// forgets any earlier probe, probes (asserting a 3.3 core context) and makes
// the function tables; TearDown releases them and forgets the probe again.
// A derived SetUp calls this one first and returns when IsSkipped() or
// HasFatalFailure().
class CorePathGlFixture : public GlContextFixture
{
protected:
    void SetUp() override;
    void TearDown() override;
    // EXPECTs that glGetError answers GL_NO_ERROR.
    void expectNoGlError();
};

// Saves image as LUMO_TEST_RESULTS_DIR/<name>.png (the folder made when
// missing); returns the path, empty when it could not be written.
QString saveTestImage(const QImage& image, const QString& name);
}

// In a test body (or SetUp): makes `var`, a ScopedGlContext of format
// (core33Format() in the first form), and leaves the test when it is not
// valid: FAIL under CI=true, else GTEST_SKIP, either with the reason.
#define LUMO_GL_CONTEXT_OR_SKIP(var) LUMO_GL_CONTEXT_OR_SKIP_WITH(var, GlTestSupport::core33Format())
#define LUMO_GL_CONTEXT_OR_SKIP_WITH(var, format)                                            \
    GlTestSupport::ScopedGlContext var{format};                                              \
    if (!var.isValid()) {                                                                    \
        if (GlTestSupport::glRequired())                                                     \
            FAIL() << "no GL context: " << var.getError().toStdString();                     \
        else                                                                                 \
            GTEST_SKIP() << "no GL context: " << var.getError().toStdString();               \
    }
