/*
 * Supplies the picture behind the vowel chart and remakes it as rarely as possible. Geometry,
 * colour and font are condensed into a key; update compares it with the stored one, refreshes the
 * interval lines and, if needed, has an external program write a PNG that becomes the layer. When
 * that run fails, prepare has drawLayer paint a plain layer instead. runRenderer and drawLayer
 * read sizes, ranges and font from the stored key, so it must be refreshed before either runs.
 */
#include "Graph/VowelChartBackground.h"
#include "Graph/IntervalLineModel.h"
#include "Graph/VowelChartBackgroundPainter.h"
#include "Platform/FileUtils.h"
#include "Settings/ColorTable.h"
#include "Settings/FontTable.h"
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QPainter>
#include <QTemporaryDir>
#include <cmath>

namespace {

// Adding 1e-11 tips exact halves upwards, where lrint by default rounds them to the even
// neighbour: 200.125 Hz gives 20012.5 and becomes 20013, not 20012.
int backgroundHundredths(double hz)
{
    return static_cast<int>(std::lrint(hz * 100.0 + 1e-11));
}

int backgroundTruncated(double value)
{
    return static_cast<int>(std::trunc(value));
}

QString rendererFlag(bool value)
{
    return value ? QStringLiteral("1") : QStringLiteral("0");
}

bool isUnitPixelRatio(double ratio)
{
    return std::fabs(ratio - 1.0) <= 1e-11;
}

} // namespace

// pngPath is left out because runRenderer fills it in while makeKey leaves it empty; comparing it
// would make an unchanged chart look changed after a run.
bool VowelChartBackgroundKey::differsFrom(const VowelChartBackgroundKey& other) const
{
    return width != other.width || height != other.height || std::fabs(pixelRatio - other.pixelRatio) > 1e-11
           || leftMargin != other.leftMargin || plotBottom != other.plotBottom || f1Min100 != other.f1Min100
           || f1Max100 != other.f1Max100 || f2Min100 != other.f2Min100 || f2Max100 != other.f2Max100
           || backgroundColor != other.backgroundColor || fontSize != other.fontSize
           || fontFamily != other.fontFamily || isLog != other.isLog || english != other.english
           || noHarmonicVowels != other.noHarmonicVowels;
}

VowelChartBackground::VowelChartBackground(const QString& rendererPath)
    : rendererPath(rendererPath.isEmpty() ? QCoreApplication::applicationDirPath() + QStringLiteral("/pondrel")
                                          : rendererPath)
{
}

VowelChartBackgroundKey VowelChartBackground::makeKey(const VowelChartGeometry& chart)
{
    VowelChartBackgroundKey next;
    const FontTable::FontSpec& font = FontTable::getFont(FontTable::HarmonicVowels);
    next.fontSize = backgroundTruncated(font.size);
    next.fontFamily = font.face;
    next.isLog = chart.isLog;
    next.english = chart.english;
    next.noHarmonicVowels = chart.noHarmonicVowels;
    next.pixelRatio = chart.pixelRatio;
    next.width = backgroundTruncated(chart.sceneWidth * chart.pixelRatio);
    next.height = backgroundTruncated(chart.sceneHeight * chart.pixelRatio);
    next.leftMargin = chart.leftMargin;
    next.plotBottom = chart.plotBottom;
    next.f1Min100 = backgroundHundredths(chart.f1Min);
    next.f1Max100 = backgroundHundredths(chart.f1Max);
    next.f2Min100 = backgroundHundredths(chart.f2Min);
    next.f2Max100 = backgroundHundredths(chart.f2Max);
    // The mask keeps the three colour bytes and drops the top one, so the value fits an int and is
    // never negative.
    next.backgroundColor =
        static_cast<int>(ColorTable::getColor(ColorTable::VowelChartBackground) & 0xFFFFFFu);
    return next;
}

bool VowelChartBackground::update(const VowelChartGeometry& chart, IntervalLineModel& lines)
{
    const VowelChartBackgroundKey next = makeKey(chart);
    const bool changed = next.differsFrom(key);
    // Stored before any work, since runRenderer and drawLayer read the member and not the
    // argument.
    key = next;

    if (changed || lines.getLineCount() == 0) {
        // Dividing by the ratio returns to device-independent pixels, by the same sum as in
        // drawLayer, so lines and layer agree: 1001 / 1.25 = 800.8, cut to 800.
        lines.setGeometry(backgroundTruncated(key.width / key.pixelRatio), backgroundTruncated(key.height / key.pixelRatio),
                          key.leftMargin, key.plotBottom, chart.f1Min, chart.f1Max, chart.f2Min, chart.f2Max,
                          chart.isLog);
    }

    bool result = true;
    if (changed || layer.isNull()) {
        QImage image;
        if (runRenderer(image)) {
            layer = image;
            drawLayer(true);
        } else {
            result = false;
        }
    }
    return result;
}

const QImage& VowelChartBackground::prepare(const VowelChartGeometry& chart, IntervalLineModel& lines)
{
    // Once painted, the plain layer is kept like a rendered one: the renderer is not tried again
    // until the key changes or the layer is dropped.
    if (!update(chart, lines)) drawLayer(false);
    return layer;
}

bool VowelChartBackground::runRenderer(QImage& image)
{
    // The program is not told the pixel ratio: what it draws would come out
    // at the wrong scale anywhere but at ratio 1.
    if (!isUnitPixelRatio(key.pixelRatio) || key.width <= 0 || key.height <= 0) return false;
    const QFileInfo program(rendererPath);
    if (!program.isFile() || !program.isExecutable()) return false;

    // The folder is deleted when this object goes out of scope, so the image has to be read before
    // returning.
    const QTemporaryDir folder(getTempFolder() + QStringLiteral("pondrel-XXXXXX"));
    if (!folder.isValid()) return false;
    key.pngPath = folder.filePath(QStringLiteral("background.png"));
    const int exitCode =
        runProcess(rendererPath, buildRendererArguments(key, key.pngPath), true, rendererTimeLimitMs);

    bool ok = false;
    if (exitCode == 0) {
        QImageReader reader(key.pngPath, "png");
        const QImage loaded = reader.read();
        // A file that does not load, or one of another size, would leave a
        // blank or misplaced chart: a failed run.
        if (!loaded.isNull() && loaded.size() == QSize(key.width, key.height)) {
            // Same format as the plain layer. image is written only here, so a failed run leaves
            // the caller's untouched.
            image = loaded.convertToFormat(QImage::Format_RGB32);
            ok = true;
        }
    }
    QFile::remove(key.pngPath);
    return ok;
}

void VowelChartBackground::drawLayer(bool haveRendererImage)
{
    if (!haveRendererImage) {
        layer = QImage(key.width, key.height, QImage::Format_RGB32);
        if (layer.isNull()) return;
        // Set before the painter opens, so that painting uses device-independent coordinates while
        // the image keeps its device-pixel size.
        layer.setDevicePixelRatio(key.pixelRatio);
        layer.fill(ColorTable::toQColor(static_cast<uint32_t>(key.backgroundColor)));
    }
    if (layer.isNull()) return;

    QPainter painter(&layer);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    QFont font = painter.font();
    if (key.fontSize > 0) font.setPointSize(key.fontSize);
    font.setFamily(key.fontFamily);
    painter.setFont(font);

    // The ranges come back from the key's hundredths, so this layer is drawn with the same rounded
    // values the renderer is given: 20013 becomes 200.13 Hz.
    VowelChartBackgroundPainter background(painter, backgroundTruncated(key.width / key.pixelRatio),
                                           backgroundTruncated(key.height / key.pixelRatio), key.english, key.leftMargin,
                                           key.plotBottom, key.f1Min100 / 100.0, key.f1Max100 / 100.0,
                                           key.f2Min100 / 100.0, key.f2Max100 / 100.0, key.isLog);
    background.fillBelowDiagonal();
    if (!haveRendererImage) background.drawLines();
}

QStringList VowelChartBackground::buildRendererArguments(const VowelChartBackgroundKey& key, const QString& pngPath)
{
    // The program gets values without names, so their order is fixed. The colour goes as one
    // decimal number: pure red, in the low byte, is 255.
    return {QString::number(key.width),
            QString::number(key.height),
            QString::number(key.leftMargin),
            QString::number(key.plotBottom),
            QString::number(key.f1Min100),
            QString::number(key.f1Max100),
            QString::number(key.f2Min100),
            QString::number(key.f2Max100),
            QString::number(key.backgroundColor),
            pngPath,
            QString::number(key.fontSize),
            key.fontFamily,
            rendererFlag(key.isLog),
            rendererFlag(key.english),
            rendererFlag(key.noHarmonicVowels)};
}
