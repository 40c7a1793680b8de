#pragma once
#include <QOpenGLTexture>
#include <memory>
#include <QOpenGLShader>
#include <QString>
#include <QStringList>
#include <QSurfaceFormat>
#include <functional>

class QOpenGLFunctions;
class QOpenGLFunctions_3_3_Core;
class QOpenGLShaderProgram;

// The GL context the views draw with, decided once per process: a 3.3
// core-profile context, or, where none can be made, whatever the platform
// gives, with every shader rewritten from GLSL 3.30 into legacy GLSL when it
// is loaded. Also the two process-wide GL function tables of the GL window's
// context.
//
// GUI thread only: the probe, the tables and the shader loaders are touched
// at start-up and from the GL window's callbacks; the cached flags are plain
// values.

// The probe, run at most once per process. When a result is cached it is
// returned whatever forceLegacy says. Otherwise, with forceLegacy, false is
// cached and returned without probing. Otherwise an off-screen window and a
// 3.3 core context with 16 samples are made, the context's version is read
// and logged as "obtained GL context version %i.%i", and the result (at least
// 3.3) is cached and returned. Needs a QGuiApplication.
bool probeGl33Core(bool forceLegacy);

// The rewrite rule for ANGLE (OpenGL ES): "#version 330" becomes
// "precision highp float;" instead of nothing.
void setAngleMode(bool on);
bool isAngleMode();

// Start-up, once the application object exists and before the first GL
// window: reads the switches in arguments, runs the probe and sets the
// default QSurfaceFormat (version 3.3, core profile, samples and alpha as
// gl33CoreFormat() when the probe passed and "/legacyProfile" is not given;
// otherwise the default format is left as it is). "/ANGLE" forces the
// legacy shader path; there is no ANGLE layer here, and the text "precision
// highp float;" does not compile on desktop GL, so angle mode stays off and
// the log says so.
void setUpGlFromArguments(const QStringList& arguments);

// The format of the views' GL window: version 3.3, core profile, alpha 8,
// samples min(16, GL_MAX_SAMPLES as the probe read it; 16 when it has not
// run or could not read it).
QSurfaceFormat gl33CoreFormat();

// Deletes both function tables, then creates a QOpenGLFunctions for the
// current context and, with useCore33, a QOpenGLFunctions_3_3_Core as well
// (left out when the context cannot give one). Needs a current context.
void initGLFunctions(bool useCore33);
// Deletes both tables (the GL window's destructor, its context current).
void releaseGLFunctionTables();
// The tables initGLFunctions made; null before it ran, and the 3.3 table
// also on the legacy path.
QOpenGLFunctions* glFunctions();
QOpenGLFunctions_3_3_Core* glFunctions33();
// The current context's own basic table (null without a current context):
// what the batches draw through, right for whichever context is current.
QOpenGLFunctions* currentGLFunctions();

// Reads glGetError until it answers 0, logging every code at level 1 as
// "gl error %ui". Needs a current context.
void logGLErrors();

// Shader loading for a batch's program, in the GL context. On the core path
// (probeGl33Core(false) true) the resource is compiled as it is; otherwise
// its text goes through adaptShaderSource first. A resource that cannot be
// opened on the legacy path gives the Qt warning "QOpenGLShader: Unable to
// open file" with the path.
bool loadVertexShaderFromResource(QOpenGLShaderProgram* program, const char* path);
bool loadShaderFromResource(QOpenGLShaderProgram* program, QOpenGLShader::ShaderType stage,
                            const char* path);
// The loaders above, logging "failed to compile vertex shader %s" or
// "failed to compile fragment shader %s" with the path at level 1 when they
// fail.
bool addVertexShader(QOpenGLShaderProgram* program, const char* path);
bool addFragmentShader(QOpenGLShaderProgram* program, const char* path);

// A batch's program: addVertexShader, addFragmentShader, link and bind, in
// that order. On the first failing step logs at level 1 "error init line
// vshader: %s", "error init line fshader: %s", "error link line shader: %s"
// or "error bind line shader: %s" with the program's log and returns false.
// Leaves the program bound on success.
bool loadBatchProgram(QOpenGLShaderProgram* program, const char* vertexFile, const char* fragmentFile);

// Enables the vertex attribute at location (nothing for -1, a shader
// without it) with components values of type at offset in records of stride
// bytes, in the bound vertex array object and vertex buffer. Needs a
// current context.
void enableVertexAttribute(int location, int components, unsigned int type, bool normalized, int stride,
                           int offset);

// Binds (bind true) or releases texture on texture unit `unit` (0 for
// GL_TEXTURE0) and makes the unit that was active before the call active
// again. QOpenGLTexture's own ResetTextureUnit adds GL_TEXTURE0 to the unit
// it read back, which already includes it (GL_INVALID_ENUM, and the unit is
// left at 0). Nothing without a current context.
void bindTextureOnUnit(QOpenGLTexture* texture, unsigned int unit, bool bind);

// A float data texture of width x height texels (one mip level, nearest
// filtering, clamped), as the column and coverage textures the painters read
// per pixel; null when the driver cannot allocate it.
std::unique_ptr<QOpenGLTexture> makeFloatDataTexture(QOpenGLTexture::TextureFormat format,
                                                     QOpenGLTexture::PixelFormat pixelFormat, int width, int height);

// The legacy rewrite of a GLSL 3.30 text by plain text replacement, every
// occurrence, in this order: "#version 330" -> "" (angle mode: "precision
// highp float;"), "out vec4 fragment_color;" -> "", "fragment_color" ->
// "gl_FragColor", "texture(" -> "texture2D(", then for the vertex stage
// "\nin " -> "\nattribute " and "\nout " -> "\nvarying ", for the fragment
// stage "\nin " -> "\nvarying ". So a shader declares its inputs and
// outputs at the start of a line and starts with its version line.
QString adaptShaderSource(const QString& source, QOpenGLShader::ShaderType stage);

// Tests only. Forgets the probe's result (and the GL_MAX_SAMPLES it read),
// so the next probeGl33Core runs again.
void resetGlProbeForTesting();
// Tests only. Replaces the probe's context: the reader is called instead of
// making the off-screen window and context, answers false for "no context
// could be made", else fills in the version the context would report. An
// empty function puts the real probe back.
using GlVersionReader = std::function<bool(int& major, int& minor)>;
void setGlVersionReaderForTesting(GlVersionReader reader);
