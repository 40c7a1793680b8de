// The shader files compiled and linked by a real GL context: as GLSL 3.30 on
// a core context, and rewritten into legacy GLSL on a compatibility one.
// The *LegacyGlRun* tests need a process whose Mesa reports version 3.0
// (MESA_GL_VERSION_OVERRIDE=3.0 MESA_GLSL_VERSION_OVERRIDE=130); CTest runs
// them as an entry of their own and the other entries leave them out.
#include "GL/GlContext.h"
#include "GL/LineSink.h"
#include "GL/PolygonSink.h"
#include "GL/TexturedRectSink.h"
#include "Platform/LogFile.h"
#include "TestSupport.h"
#include "Views/GL/GlTestSupport.h"
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QOpenGLShaderProgram>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>
#include <gtest/gtest.h>

namespace
{
// Bare file names without a folder: resource() adds the prefix when a pair is loaded, and the
// trace of a failing pair prints them as they stand.
struct Program
{
    const char* vertex;
    const char* fragment;
};

// The programs the batches and painters build, the instanced spectrogram's
// last.
const Program programs[] = {
    {"wave_aggregate_vshader.glsl", "wave_aggregate_fshader.glsl"},
    {"posColMvp_vshader.glsl", "wave_aggregate_fshader.glsl"},
    {"wave_aggregate_db_vshader.glsl", "wave_aggregate_fshader.glsl"},
    {"wave_columns_vshader.glsl", "wave_columns_fshader.glsl"},
    {"line_normal_vshader.glsl", "line_normal_fshader.glsl"},
    {"texturedRect_vshader.glsl", "texturedRect_fshader.glsl"},
    {"texturedRect_vshader.glsl", "texturedRectSwizzleTransparent_fshader.glsl"},
    {"texturedRect_vshader.glsl", "texturedRect_fshader_noSwizzle.glsl"},
    {"texturedRect_vshader.glsl", "texturedRect_fshader_noSwizzleTransparent.glsl"},
    {"texturedRect_vshader_transform.glsl", "texturedRect_fshader_noSwizzle.glsl"},
    {"spectrum_monochromeFill_vshader.glsl", "spectrum_monochromeFill_fshader.glsl"},
    {"posMvp_vshader.glsl", "spectrum_monochromeFill_fshader.glsl"},
    {"spectrum_monochromeFill_vshader.glsl", "spectrum_texturedPolygon_fshader_xIntensity.glsl"},
    {"posMvp_vshader.glsl", "spectrum_texturedPolygon_fshader_yIntensity.glsl"},
    {"freqview_spectrogram_nonInstanced_vshader.glsl", "freqview_spectrogram_fshader.glsl"},
    {"freqview_spectrogram_vshader.glsl", "freqview_spectrogram_fshader.glsl"},
};

// The result is a temporary, so its constData() holds only until the end of the full expression
// that calls this; the callers pass it straight into the compile call.
QByteArray resource(const char* name)
{
    return QByteArray(":/res/") + name;
}

// Every file of the programs compiles and every program links; on the
// legacy path all but the instanced spectrogram program (legacy GLSL has no
// instance number).
void expectProgramsBuild(bool withInstanced)
{
    // Counts the pairs that were tried, not those that succeeded, so that a row dropped from the
    // table or skipped by mistake is noticed.
    int vertexFiles = 0;
    for (const Program& p : programs) {
        const bool instanced = std::strcmp(p.vertex, "freqview_spectrogram_vshader.glsl") == 0;
        if (instanced && !withInstanced)
            continue;
        SCOPED_TRACE(testing::Message() << p.vertex << " + " << p.fragment);
        QOpenGLShaderProgram program;
        // EXPECT rather than ASSERT: a broken shader is reported with its log and the remaining
        // pairs are still tried.
        EXPECT_TRUE(addVertexShader(&program, resource(p.vertex).constData())) << program.log().toStdString();
        EXPECT_TRUE(addFragmentShader(&program, resource(p.fragment).constData())) << program.log().toStdString();
        EXPECT_TRUE(program.link()) << program.log().toStdString();
        ++vertexFiles;
    }
    // The table has 16 rows, one of them with the instanced vertex shader, hence 15 without it.
    // Adding or removing a row means changing both numbers.
    EXPECT_EQ(vertexFiles, withInstanced ? 16 : 15);
}

// The batches build their own programs and find their attributes.
void expectBatchesBuild()
{
    LineSink line;
    ScaledLineSink scaled;
    ScaledDBLineSink db;
    // A braced list needs a single element type, so the derived pointers are cast to the base
    // before the loop can deduce it.
    for (LineSink* sink : {&line, static_cast<LineSink*>(&scaled), static_cast<LineSink*>(&db)}) {
        EXPECT_TRUE(sink->initialize());
        EXPECT_TRUE(sink->isUsable());
    }
    for (bool swizzle : {false, true})
        for (bool transparent : {false, true}) {
            // A new sink for each of the four flag pairs, destroyed at the end of its round while
            // the caller's context still exists.
            TexturedRectSink sink(swizzle, transparent);
            EXPECT_TRUE(sink.initialize());
            EXPECT_TRUE(sink.initShaderProgram()) << swizzle << transparent;
        }
    // Held through the base class so that one loop checks them all: one plain fill, then two kinds
    // for each orientation, five in total.
    std::vector<std::unique_ptr<PolygonSink>> fills;
    fills.push_back(std::make_unique<MonochromePolygonSink>(16));
    for (bool orientation : {false, true}) {
        fills.push_back(std::make_unique<MonochromePolygonSinkWithOrientation>(11, orientation));
        fills.push_back(std::make_unique<TexturedPolygonSink>(orientation));
    }
    for (const auto& fill : fills) {
        EXPECT_TRUE(fill->initialize());
        EXPECT_TRUE(fill->isUsable());
    }
}

// Holds the log and resets the shared GL state, but makes no context: each test body creates its
// own in the format it needs, some only after probing. That context is a local, so it is gone
// before TearDown runs.
class GlShaderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The probe's answer is shared by the whole process; forgetting it makes this test probe
        // for itself and write the version entry into its own log.
        resetGlProbeForTesting();
        LogFile::instance()->open(logDir.path() + "/test.log", 3, true);
    }
    void TearDown() override
    {
        releaseGLFunctionTables();
        resetGlProbeForTesting();
        // Runs while logDir still exists, because the folder is removed only when the fixture
        // object is destroyed after TearDown.
        LogFile::resetForTesting();
    }
    QStringList log() const { return readLogEntries(logDir.path() + "/test.log"); }

    QTemporaryDir logDir;
};

using GlShaderLegacyGlRunTest = GlShaderTest;

// A compatibility context, where legacy GLSL compiles.
QSurfaceFormat legacyFormat()
{
    // Qt's default format asks for version 2.0 without a profile, so ScopedGlContext accepts a 3.0
    // context here, which it would reject for core33Format().
    return QSurfaceFormat();
}
}

TEST_F(GlShaderTest, AllShadersCompileAndLinkOnTheCorePath)
{
    LUMO_GL_CONTEXT_OR_SKIP(gl);
    ASSERT_TRUE(probeGl33Core(false));
    // The expected entry is built from what gl reports, not from the 3.3 asked for: on a 4.5
    // context it ends in "version 4.5".
    const QString version = QString("(Message) obtained GL context version %1.%2")
                                .arg(gl.getMajorVersion()).arg(gl.getMinorVersion());
    EXPECT_TRUE(log().contains(version)) << log().join("\n").toStdString();
    ASSERT_EQ(QOpenGLContext::currentContext(), gl.context());   // the probe put it back

    initGLFunctions(true);
    EXPECT_NE(glFunctions(), nullptr);
    EXPECT_NE(glFunctions33(), nullptr);
    expectProgramsBuild(true);
    expectBatchesBuild();
    // ScopedGlContext emptied the error queue when it was made, so an error found here was raised
    // since then.
    EXPECT_EQ(gl.functions()->glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(GlShaderTest, LegacyPathCompilesTheRewrittenShaders)
{
    // True forces the legacy answer whatever the driver offers. It comes before the shaders are
    // loaded because the probe's answer decides whether they are rewritten.
    EXPECT_FALSE(probeGl33Core(true));
    LUMO_GL_CONTEXT_OR_SKIP_WITH(gl, legacyFormat());
    initGLFunctions(false);
    EXPECT_EQ(glFunctions33(), nullptr);
    expectProgramsBuild(false);
    expectBatchesBuild();
    EXPECT_EQ(gl.functions()->glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// Only the vertex shader's name is wrong; the fragment shader is one that the programs above use,
// so the failure can be put down to the missing file.
TEST_F(GlShaderTest, AShaderThatCannotLoadIsLoggedAndTheBatchDrawsNothing)
{
    LUMO_GL_CONTEXT_OR_SKIP(gl);
    for (bool legacy : {false, true}) {
        SCOPED_TRACE(legacy ? "legacy" : "core");
        // Without the reset the second round could keep the core answer of the first and never
        // reach the legacy path.
        resetGlProbeForTesting();
        probeGl33Core(legacy);
        // The probe may have changed the current context, and the program below needs gl.
        ASSERT_TRUE(gl.makeCurrent());
        QOpenGLShaderProgram program;
        EXPECT_FALSE(loadBatchProgram(&program, ":/res/missing_vshader.glsl", ":/res/wave_aggregate_fshader.glsl"));
        const QStringList entries = log();
        // contains() compares whole entries, so the level, the spaces and the path must all match
        // exactly.
        EXPECT_TRUE(entries.contains("(Error)   failed to compile vertex shader :/res/missing_vshader.glsl"))
            << entries.join("\n").toStdString();
        // Only the start is compared, which leaves the text after the colon open.
        EXPECT_TRUE(std::any_of(entries.begin(), entries.end(),
                                [](const QString& e) { return e.startsWith("(Error)   error init line vshader: "); }));
        EXPECT_FALSE(program.isLinked());
    }
}

TEST_F(GlShaderLegacyGlRunTest, TheProbeReadsVersion30AndTheLegacyShadersCompile)
{
    // The override must be in the environment when the process starts, so the test checks for it
    // and skips instead of setting it. The match is exact: only "3.0" will do.
    const char* override = std::getenv("MESA_GL_VERSION_OVERRIDE");
    if (!override || std::strcmp(override, "3.0") != 0)
        GTEST_SKIP() << "needs MESA_GL_VERSION_OVERRIDE=3.0 (the ViewsTests.legacyGl entry)";
    // Legacy is not forced here: the answer is false because the reported 3.0 is below 3.3.
    EXPECT_FALSE(probeGl33Core(false));
    EXPECT_TRUE(log().contains("(Message) obtained GL context version 3.0")) << log().join("\n").toStdString();
    LUMO_GL_CONTEXT_OR_SKIP_WITH(gl, legacyFormat());
    EXPECT_EQ(gl.getMajorVersion(), 3);
    EXPECT_EQ(gl.getMinorVersion(), 0);
    initGLFunctions(true);
    EXPECT_EQ(glFunctions33(), nullptr);   // a 3.0 context has no 3.3 table
    expectProgramsBuild(false);
    expectBatchesBuild();
    EXPECT_EQ(gl.functions()->glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}
