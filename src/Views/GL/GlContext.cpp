/*
 * Decides whether shaders are compiled as written or rewritten to legacy GLSL, and wraps the GL
 * calls the drawing code shares. The probe's answer, the angle flag and the two function tables
 * live in one process-wide state. setUpGlFromArguments settles the answer and the default surface
 * format; the shader loaders then ask for the cached answer each time they load. The tables are
 * separate from that: initGLFunctions fills them for the current context, while the helpers below
 * draw through the current context's own table.
 */
#include "GL/GlContext.h"
#include "Platform/LogFile.h"
#include "Text/Conversions.h"
#include "Text/TextUtils.h"
#include <QFile>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QOpenGLFunctions_3_3_Core>
#include <QOpenGLShaderProgram>
#include <QOpenGLTexture>
#include <QWindow>
#include <QtDebug>
#include <algorithm>
#include <memory>

namespace
{
struct GlState
{
    // True once an answer is cached, a forced false included; until then core33Available carries
    // no information.
    bool probed = false;
    bool core33Available = false;
    // Affects only what adaptShaderSource puts in place of the version line.
    bool angleMode = false;
    int maxSamples = 0;   // GL_MAX_SAMPLES of the probe's context; 0 unknown
    // When set, runProbe calls it instead of making a context, and maxSamples keeps its value.
    GlVersionReader versionReader;
    std::unique_ptr<QOpenGLFunctions> functions;
    std::unique_ptr<QOpenGLFunctions_3_3_Core> functions33;
};

// The instance is built on first use, so callers do not depend on the initialisation order of
// other static objects. It lives until the process exits, so the function tables have to be
// released explicitly while their context still exists.
GlState& state()
{
    static GlState instance;
    return instance;
}

constexpr int wantedSamples = 16;

// The probe's own context: an off-screen window that is never shown and a
// 3.3 core context with 16 samples. False when the context cannot be made.
bool readVersionOfNewContext(int& major, int& minor, int& maxSamples)
{
    QSurfaceFormat format;
    format.setMajorVersion(3);
    format.setMinorVersion(3);
    format.setProfile(QSurfaceFormat::CoreProfile);
    format.setSamples(wantedSamples);

    QWindow window;
    window.setSurfaceType(QSurface::OpenGLSurface);
    window.setFormat(format);
    // Creates the native surface without showing the window; makeCurrent needs one.
    window.create();

    // Declared after the window, so it is destroyed before the surface it was current on.
    QOpenGLContext context;
    context.setFormat(format);
    if (!context.create())
        return false;
    if (!context.makeCurrent(&window))
        return true;   // a context without a version to read: 0.0
    if (QOpenGLFunctions* f = context.functions()) {
        f->glGetIntegerv(GL_MAJOR_VERSION, &major);
        f->glGetIntegerv(GL_MINOR_VERSION, &minor);
        f->glGetIntegerv(GL_MAX_SAMPLES, &maxSamples);
        // An old context may not know GL_MAX_SAMPLES: leave no error behind.
        while (f->glGetError() != GL_NO_ERROR) {
        }
    }
    context.doneCurrent();
    return true;
}

// Returns true only for version 3.3 or later. A context that was made but could not become current
// reports 0.0 and so fails the version test, after that version has been logged.
bool runProbe()
{
    Logger::logMessageNarrow("checking available GL version");
    GlState& s = state();
    int major = 0;
    int minor = 0;
    bool made;
    if (s.versionReader) {
        made = s.versionReader(major, minor);
    } else {
        // A context current before the probe is current again after it.
        QOpenGLContext* previous = QOpenGLContext::currentContext();
        // Has to be read before the probe makes its own context current, because restoring the old
        // context takes both the context and its surface.
        QSurface* previousSurface = previous ? previous->surface() : nullptr;
        int maxSamples = 0;
        made = readVersionOfNewContext(major, minor, maxSamples);
        // The query leaves 0 when it fails, which gl33CoreFormat reads as unknown.
        s.maxSamples = std::max(0, maxSamples);
        if (previous && previousSurface)
            previous->makeCurrent(previousSurface);
    }
    if (!made)
        return false;
    Logger::printMessage(3, "obtained GL context version %i.%i", major, minor);
    // The minor version counts only for major 3: 4.0 passes, 3.2 does not.
    return major > 3 || (major == 3 && minor >= 3);
}
}

// The first call decides for the whole process. After probeGl33Core(true) has cached false, a
// later probeGl33Core(false) returns that false without making a context; after a real probe,
// forceLegacy has no effect.
bool probeGl33Core(bool forceLegacy)
{
    GlState& s = state();
    if (s.probed)
        return s.core33Available;
    s.core33Available = forceLegacy ? false : runProbe();
    s.probed = true;
    return s.core33Available;
}

void setAngleMode(bool on)
{
    state().angleMode = on;
}

bool isAngleMode()
{
    return state().angleMode;
}

QSurfaceFormat gl33CoreFormat()
{
    const int maxSamples = state().maxSamples;
    QSurfaceFormat format;
    format.setMajorVersion(3);
    format.setMinorVersion(3);
    format.setProfile(QSurfaceFormat::CoreProfile);
    format.setAlphaBufferSize(8);
    // A probed limit of 8 gives min(16, 8) = 8 samples; an unknown limit of 0 gives the full 16.
    format.setSamples(maxSamples > 0 ? std::min(wantedSamples, maxSamples) : wantedSamples);
    return format;
}

void setUpGlFromArguments(const QStringList& arguments)
{
    const bool angle = arguments.contains(QStringLiteral("/ANGLE"));
    if (angle) {
        Logger::logMessageNarrow("\"/ANGLE\": no ANGLE layer on this system; drawing with desktop OpenGL "
                                 "and legacy shaders");
        // Must come before the call below: the first answer is the one kept, so this makes core
        // false and sends the shader loaders through the rewrite.
        probeGl33Core(true);
    }
    const bool core = probeGl33Core(false);
    const bool legacyProfile = angle || arguments.contains(QStringLiteral("/legacyProfile"));
    if (core && !legacyProfile) {
        // The default format applies to windows and contexts created afterwards, hence the need to
        // run before the first GL window.
        QSurfaceFormat::setDefaultFormat(gl33CoreFormat());
    } else if (angle) {
        QSurfaceFormat format = QSurfaceFormat::defaultFormat();
        // Only the major version changes; profile, samples and alpha stay as the default format
        // had them.
        format.setMajorVersion(3);
        QSurfaceFormat::setDefaultFormat(format);
    }
}

void initGLFunctions(bool useCore33)
{
    // Done before the context check, so a call without a current context leaves both tables null
    // rather than tied to an earlier context.
    releaseGLFunctionTables();
    QOpenGLContext* context = QOpenGLContext::currentContext();
    if (!context)
        return;
    GlState& s = state();
    s.functions = std::make_unique<QOpenGLFunctions>(context);
    if (useCore33) {
        auto functions33 = std::make_unique<QOpenGLFunctions_3_3_Core>();
        // Fails when the context does not offer the 3.3 core functions; the new table is then
        // dropped and glFunctions33() stays null.
        if (functions33->initializeOpenGLFunctions())
            s.functions33 = std::move(functions33);
    }
}

void releaseGLFunctionTables()
{
    GlState& s = state();
    s.functions.reset();
    s.functions33.reset();
}

QOpenGLFunctions* glFunctions()
{
    return state().functions.get();
}

QOpenGLFunctions_3_3_Core* glFunctions33()
{
    return state().functions33.get();
}

// The returned table belongs to the context: callers must not delete it or keep it beyond the
// context's life.
QOpenGLFunctions* currentGLFunctions()
{
    QOpenGLContext* context = QOpenGLContext::currentContext();
    return context ? context->functions() : nullptr;
}

void logGLErrors()
{
    QOpenGLFunctions* f = currentGLFunctions();
    if (!f)
        return;
    // Each glGetError call returns one recorded error and clears it, so several may be waiting and
    // one call is not enough.
    for (GLenum code = f->glGetError(); code != GL_NO_ERROR; code = f->glGetError())
        Logger::printMessage(1, "gl error %ui", code);
}

QString adaptShaderSource(const QString& source, QOpenGLShader::ShaderType stage)
{
    QString text = source;
    replaceAll(text, QStringLiteral("#version 330"),
               state().angleMode ? QStringLiteral("precision highp float;") : QString(), true);
    // The declaration has to go before the name is replaced below; otherwise it would no longer
    // match and "out vec4 gl_FragColor;" would stay in the text.
    replaceAll(text, QStringLiteral("out vec4 fragment_color;"), QString(), true);
    replaceAll(text, QStringLiteral("fragment_color"), QStringLiteral("gl_FragColor"), true);
    replaceAll(text, QStringLiteral("texture("), QStringLiteral("texture2D("), true);
    // An "in" is an attribute in the vertex stage but a varying in the fragment stage, where it
    // receives the vertex stage's "out". The leading newline keeps the match to declarations at
    // the start of a line, so "in " inside an expression or a parameter list is left alone.
    if (stage == QOpenGLShader::Vertex) {
        replaceAll(text, QStringLiteral("\nin "), QStringLiteral("\nattribute "), true);
        replaceAll(text, QStringLiteral("\nout "), QStringLiteral("\nvarying "), true);
    } else {
        replaceAll(text, QStringLiteral("\nin "), QStringLiteral("\nvarying "), true);
    }
    return text;
}

bool loadShaderFromResource(QOpenGLShaderProgram* program, QOpenGLShader::ShaderType stage, const char* path)
{
    const QString fileName = QString::fromUtf8(path);
    // Normally just reads the cached answer. If nothing is cached yet the probe runs here, and
    // runProbe makes the caller's context current again before the shader is compiled.
    if (probeGl33Core(false))
        return program->addShaderFromSourceFile(stage, fileName);
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        qWarning() << "QOpenGLShader: Unable to open file" << fileName;
        return false;
    }
    const QByteArray bytes = file.readAll();
    const QString source = cStringToWideString(bytes.constData());
    return program->addShaderFromSourceCode(stage, adaptShaderSource(source, stage));
}

bool loadVertexShaderFromResource(QOpenGLShaderProgram* program, const char* path)
{
    return loadShaderFromResource(program, QOpenGLShader::Vertex, path);
}

bool addVertexShader(QOpenGLShaderProgram* program, const char* path)
{
    if (loadVertexShaderFromResource(program, path))
        return true;
    Logger::printMessage(1, "failed to compile vertex shader %s", path);
    return false;
}

bool addFragmentShader(QOpenGLShaderProgram* program, const char* path)
{
    if (loadShaderFromResource(program, QOpenGLShader::Fragment, path))
        return true;
    Logger::printMessage(1, "failed to compile fragment shader %s", path);
    return false;
}

bool loadBatchProgram(QOpenGLShaderProgram* program, const char* vertexFile, const char* fragmentFile)
{
    // Doubles as the result and as the log's format string. The chain stops at the first failing
    // step, so a later step never runs on a program that an earlier one left incomplete.
    const char* failure = nullptr;
    if (!addVertexShader(program, vertexFile))
        failure = "error init line vshader: %s";
    else if (!addFragmentShader(program, fragmentFile))
        failure = "error init line fshader: %s";
    else if (!program->link())
        failure = "error link line shader: %s";
    else if (!program->bind())
        failure = "error bind line shader: %s";
    if (!failure)
        return true;
    Logger::printMessage(1, failure, program->log());
    return false;
}

void enableVertexAttribute(int location, int components, unsigned int type, bool normalized, int stride,
                           int offset)
{
    QOpenGLFunctions* f = currentGLFunctions();
    // A location of -1 must stop here: the unsigned cast below would turn it into a huge index.
    if (!f || location < 0)
        return;
    const auto index = static_cast<GLuint>(location);
    f->glEnableVertexAttribArray(index);
    // With a vertex buffer bound, GL takes this pointer argument as a byte offset into that
    // buffer, not as an address.
    f->glVertexAttribPointer(index, components, type, normalized ? GL_TRUE : GL_FALSE, stride,
                             reinterpret_cast<const void*>(static_cast<intptr_t>(offset)));
}

// The version reader, the angle flag and the function tables stay as they are.
void resetGlProbeForTesting()
{
    GlState& s = state();
    s.probed = false;
    s.core33Available = false;
    s.maxSamples = 0;
}

// Does not clear a cached answer: a new reader is asked only if no probe has run or
// resetGlProbeForTesting() was called.
void setGlVersionReaderForTesting(GlVersionReader reader)
{
    state().versionReader = std::move(reader);
}

void bindTextureOnUnit(QOpenGLTexture* texture, unsigned int unit, bool bind)
{
    QOpenGLFunctions* f = currentGLFunctions();
    if (!f || !texture)
        return;
    GLint previous = GL_TEXTURE0;
    f->glGetIntegerv(GL_ACTIVE_TEXTURE, &previous);
    f->glActiveTexture(GL_TEXTURE0 + unit);
    // Both calls act on the active unit, so the switch above has to come first.
    if (bind)
        texture->bind();
    else
        texture->release();
    f->glActiveTexture(static_cast<GLenum>(previous));
}

std::unique_ptr<QOpenGLTexture> makeFloatDataTexture(QOpenGLTexture::TextureFormat format,
                                                     QOpenGLTexture::PixelFormat pixelFormat, int width, int height)
{
    auto made = std::make_unique<QOpenGLTexture>(QOpenGLTexture::Target2D);
    // Format, size and mip levels must be set before allocateStorage, which fixes them for the
    // life of the texture.
    made->setFormat(format);
    made->setSize(width, height);
    made->setMipLevels(1);
    made->allocateStorage(pixelFormat, QOpenGLTexture::Float32);
    if (!made->isStorageAllocated())
        return nullptr;
    // Nearest filtering hands the shader the stored values themselves, not blends of neighbouring
    // texels.
    made->setMinMagFilters(QOpenGLTexture::Nearest, QOpenGLTexture::Nearest);
    made->setWrapMode(QOpenGLTexture::ClampToEdge);
    return made;
}
