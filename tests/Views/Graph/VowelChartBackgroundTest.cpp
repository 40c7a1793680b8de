#include "Graph/IntervalLineModel.h"
#include "Graph/VowelChartBackground.h"
#include "Graph/VowelChartBackgroundPainter.h"
#include "Platform/FileUtils.h"
#include "Settings/ColorTable.h"
#include "Settings/FontTable.h"
#include "Views/GL/GlTestSupport.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QTextStream>
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>

namespace {

const QColor plainColor = ColorTable::toQColor(0x464646u);    // entry 71 as shipped
const QColor shadedColor = ColorTable::toQColor(0x3A3A3Au);   // entry 72
const QColor rendererColor(0, 160, 0);                        // what the stand-in draws

// The chart of these tests: 440 x 400, plot from column 40 down to row 360,
// F1 250..1000 Hz, F2 500..4000 Hz, logarithmic, English, no harmonic vowels.
VowelChartGeometry chartGeometry()
{
    VowelChartGeometry chart;
    chart.sceneWidth = 440;
    chart.sceneHeight = 400;
    chart.leftMargin = 40;
    chart.plotBottom = 360;
    chart.f1Min = 250;
    chart.f1Max = 1000;
    chart.f2Min = 500;
    chart.f2Max = 4000;
    return chart;
}

// The reddest pixel of the 3 x 3 around (x, y): lines are thin and
// antialiased.
int reddest(const QImage& image, int x, int y)
{
    int best = 0;
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) best = std::max(best, image.pixelColor(x + dx, y + dy).red());
    return best;
}

// A stand-in for the renderer: a shell script that notes each run's
// arguments (one line, separated by "|") and then does what its mode says
// with the image path (argument 10).
class StandInRenderer
{
public:
    StandInRenderer() { EXPECT_TRUE(folder.isValid()); }

    // copy: leaves a PNG of the asked size in rendererColor; small: a PNG
    // of 10 x 10; garbage: a file that is no image; none: no file;
    // exit3: the right PNG, exit code 3.
    QString make(const char* mode)
    {
        QImage image(440, 400, QImage::Format_RGB32);
        image.fill(rendererColor);
        EXPECT_TRUE(image.save(folder.filePath(QStringLiteral("right.png"))));
        EXPECT_TRUE(image.copy(0, 0, 10, 10).save(folder.filePath(QStringLiteral("small.png"))));

        const QString script = folder.filePath(QStringLiteral("renderer.sh"));
        QFile file(script);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        QTextStream out(&file);
        out << "#!/bin/sh\n"
            << "log='" << logPath() << "'\n"
            << "dir='" << folder.path() << "'\n"
            << "(IFS='|'; printf '%s\\n' \"$*\") >> \"$log\"\n"
            << "case '" << mode << "' in\n"
            << "  copy) cp \"$dir/right.png\" \"${10}\" ;;\n"
            << "  small) cp \"$dir/small.png\" \"${10}\" ;;\n"
            << "  garbage) echo 'not a picture' > \"${10}\" ;;\n"
            << "  exit3) cp \"$dir/right.png\" \"${10}\"; exit 3 ;;\n"
            << "esac\n"
            << "exit 0\n";
        out.flush();
        file.close();
        QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return script;
    }

    QString logPath() const { return folder.filePath(QStringLiteral("runs.txt")); }

    // Each run's arguments.
    QList<QStringList> runs() const
    {
        QList<QStringList> result;
        QFile file(logPath());
        if (!file.open(QIODevice::ReadOnly)) return result;
        for (const QByteArray& line : file.readAll().split('\n'))
            if (!line.isEmpty()) result << QString::fromUtf8(line).split(QLatin1Char('|'));
        return result;
    }

    QTemporaryDir folder;
};

// Keeps font slot 7 as the test found it.
class FontSlotGuard
{
public:
    FontSlotGuard() : saved(FontTable::getFont(FontTable::HarmonicVowels)) {}
    ~FontSlotGuard() { FontTable::getFont(FontTable::HarmonicVowels) = saved; }

private:
    FontTable::FontSpec saved;
};

} // namespace

// What the renderer is told, as an argument vector: device pixels, the
// ranges in hundredths, the colour packed red-low, nothing quoted.
TEST(VowelChartBackgroundTest, RendererArgumentsDescribeTheChart)
{
    FontSlotGuard guard;
    FontTable::getFont(FontTable::HarmonicVowels) = FontTable::FontSpec(QStringLiteral("Doulos SIL"), 12.7, false);
    VowelChartGeometry chart = chartGeometry();
    chart.f1Min = 249.996;  // rounds to 25000
    chart.english = false;
    const VowelChartBackgroundKey key = VowelChartBackground::makeKey(chart);
    EXPECT_EQ(VowelChartBackground::buildRendererArguments(key, QStringLiteral("/tmp/a b/x.png")),
              (QStringList{"440", "400", "40", "360", "25000", "100000", "50000", "400000", "4605510",
                           "/tmp/a b/x.png", "12", "Doulos SIL", "1", "0", "1"}));

    chart.pixelRatio = 1.5;
    chart.isLog = false;
    chart.noHarmonicVowels = false;
    chart.leftMargin = -3;
    const QStringList scaled =
        VowelChartBackground::buildRendererArguments(VowelChartBackground::makeKey(chart), QString());
    EXPECT_EQ(scaled.mid(0, 3), (QStringList{"660", "600", "-3"}));
    EXPECT_EQ(scaled.mid(12), (QStringList{"0", "0", "0"}));
}

// The renderer runs again exactly when an input of the layer changed or the
// layer was dropped; its output is used with the shading on top.
TEST(VowelChartBackgroundTest, RendererRunsOnlyWhenTheKeyChanges)
{
    FontSlotGuard guard;
    StandInRenderer renderer;
    VowelChartBackground background(renderer.make("copy"));
    IntervalLineModel lines(4.0);

    VowelChartGeometry chart = chartGeometry();
    ASSERT_TRUE(background.update(chart, lines));
    ASSERT_EQ(renderer.runs().size(), 1);
    EXPECT_EQ(lines.getLineCount(), 31);
    const QImage& layer = background.getLayer();
    ASSERT_EQ(layer.size(), QSize(440, 400));
    EXPECT_EQ(layer.pixelColor(100, 100), rendererColor);
    EXPECT_EQ(layer.pixelColor(420, 350), shadedColor);

    struct Case
    {
        const char* name;
        void (*change)(VowelChartGeometry& chart, VowelChartBackground& background);
        bool runs;
    } cases[] = {
        {"nothing changed", [](VowelChartGeometry&, VowelChartBackground&) {}, false},
        {"ratio within 1e-11", [](VowelChartGeometry& c, VowelChartBackground&) { c.pixelRatio = 1.0 + 5e-12; },
         false},
        {"range below a hundredth", [](VowelChartGeometry& c, VowelChartBackground&) { c.f2Max = 4000.004; },
         false},
        {"font face of slot 7",
         [](VowelChartGeometry&, VowelChartBackground&) {
             FontTable::getFont(FontTable::HarmonicVowels).face = QStringLiteral("DejaVu Sans");
         },
         true},
        {"language", [](VowelChartGeometry& c, VowelChartBackground&) { c.english = false; }, true},
        {"harmonic vowels", [](VowelChartGeometry& c, VowelChartBackground&) { c.noHarmonicVowels = false; },
         true},
        {"margin", [](VowelChartGeometry& c, VowelChartBackground&) { c.leftMargin = 41; }, true},
        {"layer dropped", [](VowelChartGeometry&, VowelChartBackground& b) { b.dropLayer(); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int before = renderer.runs().size();
        c.change(chart, background);
        EXPECT_TRUE(background.update(chart, lines));
        EXPECT_EQ(renderer.runs().size(), before + (c.runs ? 1 : 0));
        EXPECT_FALSE(background.getLayer().isNull());
        EXPECT_TRUE(background.getKey().pngPath.isEmpty() || c.runs);
    }
    // Every run got its own private file, gone afterwards.
    for (const QStringList& run : renderer.runs()) {
        ASSERT_EQ(run.size(), 15);
        EXPECT_FALSE(QFileInfo::exists(run[9])) << run[9].toStdString();
        EXPECT_FALSE(QFileInfo::exists(QFileInfo(run[9]).path())) << run[9].toStdString();
        EXPECT_TRUE(run[9].startsWith(getTempFolder()));
    }
}

// Whatever goes wrong with the renderer, the chart gets the plain layer of
// the right size: colour 71, shaded below the diagonal. A file that does
// not load or has another size is a failure too, not a blank chart.
TEST(VowelChartBackgroundTest, FailedRunsGiveThePlainLayer)
{
    struct Case
    {
        const char* name;
        const char* mode;  // null: no program there
        double pixelRatio;
        bool started;
    } cases[] = {
        {"no image left", "none", 1.0, true},
        {"not an image", "garbage", 1.0, true},
        {"image of another size", "small", 1.0, true},
        {"exit code 3", "exit3", 1.0, true},
        {"no program", nullptr, 1.0, false},
        {"pixel ratio 2: not told, not run", "copy", 2.0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StandInRenderer renderer;
        const QString program =
            c.mode ? renderer.make(c.mode) : renderer.folder.filePath(QStringLiteral("missing/pondrel"));
        VowelChartBackground background(program);
        IntervalLineModel lines(4.0);
        VowelChartGeometry chart = chartGeometry();
        chart.pixelRatio = c.pixelRatio;

        EXPECT_FALSE(background.update(chart, lines));
        EXPECT_EQ(renderer.runs().size(), c.started ? 1 : 0);
        EXPECT_EQ(lines.getLineCount(), 31);
        const QImage& layer = background.prepare(chart, lines);
        ASSERT_EQ(layer.size(), QSize(int(440 * c.pixelRatio), int(400 * c.pixelRatio)));
        EXPECT_EQ(layer.devicePixelRatio(), c.pixelRatio);
        const int s = int(c.pixelRatio);
        EXPECT_EQ(layer.pixelColor(100 * s, 100 * s), plainColor);
        EXPECT_EQ(layer.pixelColor(420 * s, 350 * s), shadedColor);
        EXPECT_EQ(layer.pixelColor(420 * s, 380 * s), plainColor);  // below the plot
        for (const QStringList& run : renderer.runs()) EXPECT_FALSE(QFileInfo::exists(run[9]));
        // The plain layer stands until an input changes: no run each time.
        const int runs = renderer.runs().size();
        background.prepare(chart, lines);
        EXPECT_EQ(renderer.runs().size(), runs);
    }
}

// The plain layer: shading from the unison line's start, which lies on the
// left edge at the row of F2 = f1Min when f2Min <= f1Min; the unison label
// in the interface's language.
TEST(VowelChartBackgroundTest, PlainLayerShadesBelowTheDiagonal)
{
    struct Case
    {
        const char* name;
        double f2Min;
        bool english;
        const char* label;
        QPoint shaded;
        QPoint plain;
    } cases[] = {
        {"unison from the bottom edge", 500, true, "unison 1:1", {420, 350}, {230, 350}},
        {"f2Min below f1Min: from the left edge", 200, false, "Prime 1:1", {420, 320}, {60, 345}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QImage image(440, 400, QImage::Format_RGB32);
        image.fill(plainColor);
        QPainter painter(&image);
        painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
        VowelChartBackgroundPainter chart(painter, 440, 400, c.english, 40, 360, 250, 1000, c.f2Min, 4000, true);
        chart.fillBelowDiagonal();
        chart.drawLines();
        painter.end();
        ASSERT_EQ(chart.getLabels().size(), 1u);
        EXPECT_EQ(chart.getLabels()[0].text, QString::fromLatin1(c.label));
        // Rows per column: 360 rows for the F2 octaves, 400 columns for F1's two.
        const double slope = 360.0 / std::log2(4000.0 / c.f2Min) / 200.0;
        EXPECT_NEAR(chart.getLabels()[0].angle, std::atan(slope) * 180 / M_PI, 0.01);
        EXPECT_EQ(image.pixelColor(c.shaded), shadedColor);
        EXPECT_EQ(image.pixelColor(c.plain), plainColor);
        // The unison line itself, half way along.
        const int onLine = c.f2Min == 500 ? reddest(image, 340, 300) : reddest(image, 240, 250);
        EXPECT_GT(onLine, plainColor.red() + 40);
        if (c.f2Min == 500)
            EXPECT_FALSE(GlTestSupport::saveTestImage(image, QStringLiteral("VowelChartPlainLayer")).isEmpty());
    }
}

TEST(VowelChartBackgroundTest, IntervalLinesAreLabelledByRatio)
{
    QImage image(440, 400, QImage::Format_RGB32);
    image.fill(plainColor);
    QPainter painter(&image);
    VowelChartBackgroundPainter chart(painter, 440, 400, true, 40, 360, 250, 1000, 500, 4000, true);
    chart.drawIntervalLines();
    painter.end();
    const auto& labels = chart.getLabels();
    ASSERT_EQ(labels.size(), 31u);
    EXPECT_EQ(labels[0].text, QStringLiteral("unison 1:1"));
    EXPECT_EQ(labels[1].text, QStringLiteral("2:1"));
    EXPECT_EQ(labels[12].text, QStringLiteral("3:2"));
    EXPECT_EQ(labels[30].text, QStringLiteral("9:8"));
    // Bottom-edge labels sit left of their start, left-edge ones at it.
    EXPECT_EQ(labels[1].x, 40.0f);
    EXPECT_LT(labels[12].x, 123.1f);
    EXPECT_GT(labels[12].x, 100.0f);
}

// Our renderer program, run as the chart runs it: the plain layer's
// content, and with harmonic vowels on the 31 labelled lines.
TEST(VowelChartBackgroundTest, OurRendererDrawsTheLayer)
{
    const QString program = QStringLiteral(LUMO_PONDREL_PATH);
    ASSERT_TRUE(QFileInfo(program).isExecutable()) << LUMO_PONDREL_PATH;
    QImage images[2];
    for (int harmonic = 0; harmonic < 2; ++harmonic) {
        VowelChartBackground background(program);
        IntervalLineModel lines(4.0);
        VowelChartGeometry chart = chartGeometry();
        chart.noHarmonicVowels = harmonic == 0;
        ASSERT_TRUE(background.update(chart, lines)) << harmonic;
        images[harmonic] = background.getLayer();
        ASSERT_EQ(images[harmonic].size(), QSize(440, 400));
        EXPECT_EQ(images[harmonic].pixelColor(100, 40), plainColor);
        EXPECT_EQ(images[harmonic].pixelColor(420, 350), shadedColor);
        EXPECT_GT(reddest(images[harmonic], 340, 300), plainColor.red() + 40);
        EXPECT_FALSE(GlTestSupport::saveTestImage(images[harmonic], harmonic ? QStringLiteral("PondrelHarmonicLines")
                                                                     : QStringLiteral("PondrelPlain"))
                         .isEmpty());
    }
    // The fifth (3:2) crosses column 300 at row 360 - (300 - 123) x 0.6.
    const int fifthRow = int(std::lround(360 - (300 - 123.0) * 0.6));
    auto brightest = [](const QImage& image, int x, int y) {
        int best = 0;
        for (int dy = -1; dy <= 1; ++dy) best = std::max(best, qGray(image.pixel(x, y + dy)));
        return best;
    };
    EXPECT_EQ(brightest(images[0], 300, fifthRow), qGray(plainColor.rgb()));
    EXPECT_GT(brightest(images[1], 300, fifthRow), qGray(plainColor.rgb()) + 30);
}

// Arguments the program cannot use write nothing and exit 2 (the good ones
// draw: see above).
TEST(VowelChartBackgroundTest, OurRendererRefusesUnusableArguments)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString png = folder.filePath(QStringLiteral("x.png"));
    const QStringList good{"440", "400", "40", "360", "25000", "100000", "50000", "400000", "4605510",
                           png, "10", "Arial", "1", "1", "1"};
    struct Case
    {
        const char* name;
        int index;
        const char* value;  // null: drop the argument
    } cases[] = {
        {"fourteen arguments", 14, nullptr},
        {"width not a number", 0, "44O"},
        {"margin beyond the width", 2, "440"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QStringList args = good;
        if (c.value)
            args[c.index] = QString::fromLatin1(c.value);
        else
            args.removeAt(c.index);
        EXPECT_EQ(runProcess(QStringLiteral(LUMO_PONDREL_PATH), args, true, 20000), 2);
        EXPECT_FALSE(QFileInfo::exists(png));
    }
}

// The font family comes from the settings (or a font profile): one that
// reads like a Qt option is still just a family, and the picture is written.
TEST(VowelChartBackgroundTest, OurRendererTakesAFamilyThatLooksLikeAQtOption)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    for (const char* family : {"-platform", "-style=windows", "--reverse"}) {
        SCOPED_TRACE(family);
        const QString png = folder.filePath(QStringLiteral("chart.png"));
        QFile::remove(png);
        const QStringList args{"440", "400", "40", "360", "25000", "100000", "50000", "400000", "4605510",
                               png, "10", QString::fromLatin1(family), "1", "1", "1"};
        EXPECT_EQ(runProcess(QStringLiteral(LUMO_PONDREL_PATH), args, true, 20000), 0);
        EXPECT_EQ(QImage(png).size(), QSize(440, 400));
    }
}
