// pondrel: draws the vowel chart's background layer into a PNG file.
//
//   pondrel width height leftMargin plotBottom f1Min100 f1Max100 f2Min100
//           f2Max100 colour pngPath fontSize fontFamily isLog english
//           noHarmonicVowels
//
// Sizes in pixels (the chart runs it at pixel ratio 1 only), the ranges in
// hundredths of a hertz, the colour packed with red in the low byte, the
// last three "1" or "0". Draws the background colour, the shading below the
// diagonal and the unison line; with noHarmonicVowels "0" the 31 interval
// lines labelled by ratio. Exit code 0 once the file is written, 2 for
// arguments it cannot use (nothing written), 1 when the file cannot be
// written.
#include "Graph/VowelChartBackgroundPainter.h"
#include "Settings/ColorTable.h"
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QImageWriter>
#include <QPainter>
#include <QStringList>
#include <cstdio>

namespace {

constexpr int argumentCount = 15;
constexpr int maxSide = 16384;

// The chart passes its arguments as a vector; older callers quoted the
// path and the face.
QString unquoted(const QString& text)
{
    if (text.size() >= 2 && text.startsWith(QLatin1Char('"')) && text.endsWith(QLatin1Char('"')))
        return text.mid(1, text.size() - 2);
    return text;
}

bool toInt(const QString& text, int& out)
{
    bool ok = false;
    out = text.toInt(&ok, 10);
    return ok;
}

bool toFlag(const QString& text, bool& out)
{
    if (text == QLatin1String("1")) out = true;
    else if (text == QLatin1String("0")) out = false;
    else return false;
    return true;
}

int usage(const char* what)
{
    std::fprintf(stderr, "pondrel: %s\n", what);
    return 2;
}

} // namespace

// In the sanitised test build: the offscreen platform plugin keeps its
// screen until exit on purpose; that is not ours to report. (Unused in
// other builds.)
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libqoffscreen.so\n"
           "leak:libQt5Gui.so\n"
           "leak:libfontconfig.so\n";
}

extern "C" const char* __lsan_default_options()
{
    return "print_suppressions=0";
}

int main(int argc, char** argv)
{
    // The arguments are checked before the GUI starts: a refusal is quick.
    QStringList args;
    for (int i = 1; i < argc; ++i) args << QString::fromLocal8Bit(argv[i]);
    if (args.size() != argumentCount) return usage("expected 15 arguments");

    int width = 0, height = 0, leftMargin = 0, plotBottom = 0;
    int f1Min100 = 0, f1Max100 = 0, f2Min100 = 0, f2Max100 = 0, colour = 0, fontSize = 0;
    bool isLog = true, english = true, noHarmonicVowels = true;
    if (!toInt(args[0], width) || !toInt(args[1], height) || !toInt(args[2], leftMargin)
        || !toInt(args[3], plotBottom) || !toInt(args[4], f1Min100) || !toInt(args[5], f1Max100)
        || !toInt(args[6], f2Min100) || !toInt(args[7], f2Max100) || !toInt(args[8], colour)
        || !toInt(args[10], fontSize))
        return usage("a number argument is not a decimal integer");
    if (!toFlag(args[12], isLog) || !toFlag(args[13], english) || !toFlag(args[14], noHarmonicVowels))
        return usage("the last three arguments must be 1 or 0");
    if (width < 1 || height < 1 || width > maxSide || height > maxSide)
        return usage("the size must be 1 to 16384 pixels");
    if (leftMargin < 0 || leftMargin >= width || plotBottom < 1 || plotBottom > height)
        return usage("margin or plot bottom outside the image");
    if (f1Min100 <= 0 || f2Min100 <= 0 || f1Max100 <= f1Min100 || f2Max100 <= f2Min100)
        return usage("the ranges must be positive and rising");
    const QString path = unquoted(args[9]);
    if (path.isEmpty()) return usage("no file name");

    // Nothing is shown: no display is needed, whatever the caller runs on.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Qt sees only the program's name: every argument is ours and has been
    // read, and a font family or file name that begins with "-" ("-platform")
    // must not reach Qt's option parser.
    int qtArgc = 1;
    char* qtArgv[] = {argv[0], nullptr};
    QGuiApplication app(qtArgc, qtArgv);
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(ColorTable::toQColor(static_cast<uint32_t>(colour)));
    {
        QPainter painter(&image);
        painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
        QFont font(unquoted(args[11]));
        if (fontSize > 0) font.setPointSize(fontSize);
        painter.setFont(font);
        VowelChartBackgroundPainter background(painter, width, height, english, leftMargin, plotBottom,
                                               f1Min100 / 100.0, f1Max100 / 100.0, f2Min100 / 100.0,
                                               f2Max100 / 100.0, isLog);
        background.fillBelowDiagonal();
        if (noHarmonicVowels)
            background.drawLines();
        else
            background.drawIntervalLines();
    }
    QImageWriter writer(path, "png");
    if (!writer.write(image)) {
        std::fprintf(stderr, "pondrel: cannot write %s: %s\n", qPrintable(path), qPrintable(writer.errorString()));
        return 1;
    }
    return 0;
}
