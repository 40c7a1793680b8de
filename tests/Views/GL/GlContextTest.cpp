// The context probe and the legacy rewrite of the shader files, without a
// display: the probe's context is replaced through its version seam.
#include "GL/GlContext.h"
#include "Platform/LogFile.h"
#include "TestSupport.h"
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <algorithm>
#include <gtest/gtest.h>

namespace
{
// Gives an empty string when the resource cannot be opened, which the first shader file test turns
// into a failure. The file is read without text translation, so carriage returns stay visible to
// the checks.
QString resourceText(const QString& name)
{
    QFile file(":/res/" + name);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromLatin1(file.readAll());
}

struct ShaderFile
{
    const char* name;
    // Selects which rewrite adaptShaderSource applies, and whether the file is expected to mention
    // fragment_color.
    QOpenGLShader::ShaderType stage;
};

// Every shader file of the bundle with its stage.
const ShaderFile shaderFiles[] = {
    {"texturedRect_vshader.glsl", QOpenGLShader::Vertex},
    {"texturedRect_vshader_transform.glsl", QOpenGLShader::Vertex},
    {"texturedRect_fshader.glsl", QOpenGLShader::Fragment},
    {"texturedRect_fshader_noSwizzle.glsl", QOpenGLShader::Fragment},
    {"texturedRectSwizzleTransparent_fshader.glsl", QOpenGLShader::Fragment},
    {"texturedRect_fshader_noSwizzleTransparent.glsl", QOpenGLShader::Fragment},
    {"wave_aggregate_vshader.glsl", QOpenGLShader::Vertex},
    {"wave_aggregate_db_vshader.glsl", QOpenGLShader::Vertex},
    {"wave_aggregate_fshader.glsl", QOpenGLShader::Fragment},
    {"posColMvp_vshader.glsl", QOpenGLShader::Vertex},
    {"posMvp_vshader.glsl", QOpenGLShader::Vertex},
    {"line_normal_vshader.glsl", QOpenGLShader::Vertex},
    {"line_normal_fshader.glsl", QOpenGLShader::Fragment},
    {"spectrum_monochromeFill_vshader.glsl", QOpenGLShader::Vertex},
    {"spectrum_monochromeFill_fshader.glsl", QOpenGLShader::Fragment},
    {"spectrum_texturedPolygon_fshader_xIntensity.glsl", QOpenGLShader::Fragment},
    {"spectrum_texturedPolygon_fshader_yIntensity.glsl", QOpenGLShader::Fragment},
    {"freqview_spectrogram_vshader.glsl", QOpenGLShader::Vertex},
    {"freqview_spectrogram_nonInstanced_vshader.glsl", QOpenGLShader::Vertex},
    {"freqview_spectrogram_fshader.glsl", QOpenGLShader::Fragment},
};

// The probe keeps its result for the whole process, so the fixture resets it on both sides of a
// test. Each test gets its own log file in a temporary directory, and log() reads that file back
// to show what the probe reported.
class GlProbeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        resetGlProbeForTesting();
        LogFile::instance()->open(logDir.path() + "/test.log", 3, true);
    }
    void TearDown() override
    {
        // Drops the test's reader; some of them capture a local counter by reference, which no
        // longer exists once the test body has returned.
        setGlVersionReaderForTesting({});
        resetGlProbeForTesting();
        // Done here because logDir, and the log file with it, is removed only when the fixture is
        // destroyed after TearDown.
        LogFile::resetForTesting();
    }
    // The probe's context reports this version.
    void fakeVersion(int major, int minor)
    {
        // Captures by value, since the reader is called later, when this function's parameters are
        // gone.
        setGlVersionReaderForTesting([major, minor](int& outMajor, int& outMinor) {
            outMajor = major;
            outMinor = minor;
            return true;
        });
    }
    QStringList log() const { return readLogEntries(logDir.path() + "/test.log"); }

    QTemporaryDir logDir;
};
}

TEST_F(GlProbeTest, PassesFromVersion33AndLogsTheVersion)
{
    const struct
    {
        int major, minor;
        bool passes;
    } cases[] = {{3, 3, true}, {3, 1, false}, {4, 0, true}, {3, 2, false}, {4, 5, true}, {2, 1, false}};
    for (const auto& c : cases) {
        // Without this the first case's cached answer would be returned for the rest.
        resetGlProbeForTesting();
        fakeVersion(c.major, c.minor);
        EXPECT_EQ(probeGl33Core(false), c.passes) << c.major << "." << c.minor;
        // The log grows over the whole loop, but no version occurs twice, so a line from an
        // earlier case cannot satisfy a later one.
        EXPECT_TRUE(log().contains(QString("(Message) obtained GL context version %1.%2").arg(c.major).arg(c.minor)))
            << log().join("\n").toStdString();
    }
    EXPECT_TRUE(log().contains("(Message) checking available GL version"));
}

TEST_F(GlProbeTest, RunsOnceAndTheCachedResultWins)
{
    int runs = 0;
    setGlVersionReaderForTesting([&runs](int& major, int& minor) {
        ++runs;
        major = 3;
        minor = 3;
        return true;
    });
    EXPECT_TRUE(probeGl33Core(false));
    EXPECT_TRUE(probeGl33Core(true));   // forcing comes too late
    EXPECT_TRUE(probeGl33Core(false));
    // Three calls but one read of the version: the second and third are answered from the cache,
    // whatever their argument.
    EXPECT_EQ(runs, 1);
}

// The reader offers 4.5, which would pass, so a false answer can only come from forcing. The
// second call shows that the forced result is kept, and the counter that the reader was never
// asked.
TEST_F(GlProbeTest, ForcingLegacyFirstAnswersFalseForeverWithoutProbing)
{
    int runs = 0;
    setGlVersionReaderForTesting([&runs](int& major, int& minor) {
        ++runs;
        major = 4;
        minor = 5;
        return true;
    });
    EXPECT_FALSE(probeGl33Core(true));
    EXPECT_FALSE(probeGl33Core(false));
    EXPECT_EQ(runs, 0);
    EXPECT_FALSE(log().contains("(Message) checking available GL version"));
}

TEST_F(GlProbeTest, NoContextMeansLegacyWithoutAVersionLine)
{
    // Returning false stands for a context that could not be had; the version arguments are left
    // unset.
    setGlVersionReaderForTesting([](int&, int&) { return false; });
    EXPECT_FALSE(probeGl33Core(false));
    for (const QString& entry : log())
        EXPECT_FALSE(entry.contains("obtained GL context version")) << entry.toStdString();
}

TEST_F(GlProbeTest, AngleSwitchForcesLegacyWithAngleModeOff)
{
    // A version that would pass on its own, so the false result below has to come from the switch.
    fakeVersion(4, 5);
    // The default format is global to the process; it is put back at the end so later tests do not
    // inherit this one's settings.
    const QSurfaceFormat saved = QSurfaceFormat::defaultFormat();
    setUpGlFromArguments({"lumoapp", "/ANGLE"});
    EXPECT_FALSE(probeGl33Core(false));
    EXPECT_FALSE(isAngleMode());
    EXPECT_EQ(QSurfaceFormat::defaultFormat().majorVersion(), 3);
    EXPECT_NE(QSurfaceFormat::defaultFormat().profile(), QSurfaceFormat::CoreProfile);
    const QStringList entries = log();
    EXPECT_TRUE(std::any_of(entries.begin(), entries.end(),
                            [](const QString& e) { return e.contains("\"/ANGLE\"") && e.contains("legacy"); }))
        << entries.join("\n").toStdString();

    // Clears the forced legacy state, so the second set-up without the switch starts afresh and is
    // expected to ask for a core profile.
    resetGlProbeForTesting();
    setUpGlFromArguments({"lumoapp"});
    EXPECT_EQ(QSurfaceFormat::defaultFormat().profile(), QSurfaceFormat::CoreProfile);
    EXPECT_EQ(QSurfaceFormat::defaultFormat().minorVersion(), 3);
    EXPECT_EQ(QSurfaceFormat::defaultFormat().alphaBufferSize(), 8);
    // Reached even after a failed check, because the expectations above do not leave the test.
    QSurfaceFormat::setDefaultFormat(saved);
}

// The rewrite is plain text replacement, so the files must be written the
// way it expects.
TEST(ShaderFilesTest, AreWrittenForTheLegacyRewrite)
{
    // Finds declarations with spaces or tabs before in or out. The rewrite looks for the keyword
    // right after a line feed, so an indented one would stay unchanged.
    const QRegularExpression indentedDeclaration(QStringLiteral("\\n[ \\t]+(in|out) "));
    // Matches sampling calls other than plain texture(, such as textureLod( or texelFetch(. The
    // rewrite turns only texture( into its legacy form.
    const QRegularExpression otherSampling(QStringLiteral("\\b(texture2D|texture[A-Z][A-Za-z]*|texelFetch)\\s*\\("));
    for (const ShaderFile& file : shaderFiles) {
        SCOPED_TRACE(file.name);
        const QString text = resourceText(file.name);
        ASSERT_FALSE(text.isEmpty());
        EXPECT_TRUE(text.startsWith("#version 330\n"));
        // A carriage return before the line feed would keep the line patterns from matching, such
        // as the one for the fragment_color declaration.
        EXPECT_FALSE(text.contains('\r'));
        EXPECT_FALSE(text.contains(indentedDeclaration));
        EXPECT_FALSE(text.contains(otherSampling));
        if (text.contains("fragment_color")) {
            EXPECT_TRUE(text.contains("\nout vec4 fragment_color;\n"));
        }
        // Checks both directions: a fragment shader has to use this output name, and a vertex
        // shader must not contain it at all.
        EXPECT_EQ(text.contains("fragment_color"), file.stage == QOpenGLShader::Fragment);
    }
    // Without instancing: neither "%" nor gl_VertexID/gl_InstanceID, which
    // legacy GLSL lacks.
    const QString nonInstanced = resourceText("freqview_spectrogram_nonInstanced_vshader.glsl");
    EXPECT_FALSE(nonInstanced.contains('%'));
    EXPECT_FALSE(nonInstanced.contains("gl_VertexID"));
    EXPECT_FALSE(nonInstanced.contains("gl_InstanceID"));
}

// Runs the rewrite over the whole bundle and looks for leftovers. The line feed in the in and out
// patterns limits them to declarations at the start of a line.
TEST(ShaderFilesTest, RewriteLeavesNoGlsl330Behind)
{
    for (const ShaderFile& file : shaderFiles) {
        SCOPED_TRACE(file.name);
        const QString text = adaptShaderSource(resourceText(file.name), file.stage);
        EXPECT_FALSE(text.contains("#version"));
        EXPECT_FALSE(text.contains("fragment_color"));
        EXPECT_FALSE(text.contains("\nin "));
        EXPECT_FALSE(text.contains("\nout "));
        // texture2D( does not contain this text, so only a call that was not replaced is caught.
        EXPECT_FALSE(text.contains("texture("));
    }
}

TEST(ShaderRewriteTest, VertexInputsBecomeAttributesAndOutputsVaryings)
{
    const QString text =
        adaptShaderSource(resourceText("wave_aggregate_vshader.glsl"), QOpenGLShader::Vertex);
    // The surrounding line feeds make this a check of the whole line, so the type, the name and
    // the semicolon have to come through unchanged.
    EXPECT_TRUE(text.contains("\nattribute vec4 a_position;\n")) << text.toStdString();
    EXPECT_TRUE(text.contains("\nattribute vec4 a_color;\n"));
    EXPECT_TRUE(text.contains("\nvarying vec4 v_color;\n"));
    EXPECT_TRUE(text.contains("gl_Position = a_position;"));
}

TEST(ShaderRewriteTest, FragmentShaderGetsVaryingTexture2DAndGlFragColor)
{
    const QString source = resourceText("texturedRect_fshader.glsl");
    const QString text = adaptShaderSource(source, QOpenGLShader::Fragment);
    EXPECT_TRUE(text.contains("\nvarying vec2 v_texcoord;\n")) << text.toStdString();
    EXPECT_TRUE(text.contains("gl_FragColor = texture2D(colorTexture, v_texcoord).bgra;"));
    EXPECT_TRUE(text.startsWith("\n"));   // the version line is gone, its line feed stays

    setAngleMode(true);
    const QString angle = adaptShaderSource(source, QOpenGLShader::Fragment);
    // The mode is global, so it is switched off right after the one call that needs it and before
    // anything is checked.
    setAngleMode(false);
    EXPECT_TRUE(angle.startsWith("precision highp float;\n")) << angle.toStdString();
    // Removing the text without its line feed leaves the feed that followed the version line, so
    // the remainder has to equal the ordinary result exactly. The copy is needed because remove
    // changes the string in place.
    EXPECT_EQ(QString(angle).remove("precision highp float;"), text);
}

TEST(ShaderRewriteTest, ReplacesEveryOccurrenceInOrder)
{
    // "texture(" is replaced after "fragment_color", and "\nout " only in
    // the vertex stage.
    const QString source = "#version 330\nin vec2 t;\nout vec4 fragment_color;\nout vec2 x;\n"
                           "void main() { fragment_color = texture(a, t) + texture(b, t); }\n";
    // The version text and the fragment_color declaration vanish but their line feeds stay, hence
    // the leading feed and the blank line. The second out line is left alone in this stage.
    EXPECT_EQ(adaptShaderSource(source, QOpenGLShader::Fragment),
              "\nvarying vec2 t;\n\nout vec2 x;\n"
              "void main() { gl_FragColor = texture2D(a, t) + texture2D(b, t); }\n");
    // The same source in the vertex stage: in becomes attribute instead of varying, and the
    // remaining out becomes varying. The body changes exactly as before, so those replacements do
    // not depend on the stage.
    EXPECT_EQ(adaptShaderSource(source, QOpenGLShader::Vertex),
              "\nattribute vec2 t;\n\nvarying vec2 x;\n"
              "void main() { gl_FragColor = texture2D(a, t) + texture2D(b, t); }\n");
}
