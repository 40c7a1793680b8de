#pragma once
#include <QFont>
#include <QHash>
#include <QRect>
#include <QPen>
#include <QPoint>
#include <QPointF>
#include <QString>
#include <vector>

class FrameNumberFormatter;
class LinLogConverter;
class LinearMapping;
class QPainter;
struct AxisDrawState;

// The sizes of axis drawing, in device pixels at the screen's resolution.
// One process-wide set, computed from DpiScale's horizontal factor on first
// use (the vertical sizes use that factor too) and kept for the life of the
// process: a later change of screen resolution does not change them.
struct AxisPixelConstants
{
    int minorTick = 1;      // minor tick; right margin of titles over labels below
    int mediumTick = 2;     // medium tick, and a linear major tick whose label is left out
    int majorTick = 3;      // major tick; offset of labels and titles from the baseline
    int shortMajorTick = 2; // a logarithmic major tick whose label is left out
    int labelGap = 3;       // label to title, and between labels of logarithmic axes
    int stepSpacing = 4;    // added to the probe label's size when choosing a linear step
    int smallLabelGap = 1;  // between horizontal labels of a logarithmic vertical axis
    int rotatedExtra = 5;   // extra width of a vertical axis with turned labels
    int bandMargin = 4;     // a horizontal axis band is the font height plus this
    int bottomMargin = 1;   // lower baseline to the bottom of a horizontal band
};

// The axis titles by title index (0..10), translated from their English
// source texts, each split into the words the multi-line titles use, and the
// sample label that sizes a vertical axis. Process-wide, built by the first
// painter and rebuilt on every change of the user-interface language.
struct AxisTitle
{
    QString full;   // the translated title
    QString first;  // first word (the whole title when it is one word)
    QString second; // second word, or empty
    QString third;  // third word, or empty
    QString unit;   // the second word without "(" and ")", or empty
    QString probe;  // a sample label as wide as the axis's widest
};

class AxisTitleTable
{
public:
    static constexpr int numTitles = 11;

    // Row index (0..numTitles - 1, not checked).
    static const AxisTitle& title(int index);
    // Builds all rows when force is set or row 0 has no title yet.
    static void build(bool force);
};

// Receives what one drawing operation draws, for tests; a painter without
// one (the normal case) pays a pointer test per element. Points are in the
// QPainter's coordinates before any turn of the text.
class AxisPaintRecorder
{
public:
    enum class Segment { Baseline, Minor, Medium, Major, ShortMajor };

    virtual ~AxisPaintRecorder() = default;
    // Every segment of the lines array, with the length class that drew it:
    // a linear major tick whose label is left out is a Medium one, a
    // logarithmic one a ShortMajor one.
    virtual void segment(Segment kind, const QPointF& from, const QPointF& to) = 0;
    // Every label drawn; origin is where its text box starts, turned for
    // labels that read downwards.
    virtual void label(const QString& text, const QPoint& origin, bool turned) = 0;
    // Every non-empty title line drawn; origin is its text's baseline start.
    virtual void titleLine(const QString& text, const QPoint& origin, bool turned) = 0;
    // A logarithmic axis starts drawing the decade lo..hi with that step
    // candidate.
    virtual void logDecade(double lo, double hi, double candidate) { (void)lo, (void)hi, (void)candidate; }
    // The step choice of a linear axis measured its probe label: returns the
    // size (in pixels, spacing included) to choose the step with.
    virtual int probeSize(const QString& probe, int measured) { (void)probe; return measured; }
};

// Draws a scale with a QPainter: the axis line, minor, medium and major
// ticks, a label at each major tick and the axis title. It chooses the tick
// step itself so that the labels fit along the axis, and leaves out labels
// that would run into the title or into each other. Linear axes go through
// a LinearMapping, logarithmic frequency axes through a LinLogConverter,
// time labels through the session's FrameNumberFormatter (none of them
// owned; the owner keeps them alive and current).
//
// start and end are axis values (seconds, Hz, dB ...), start <= end; an
// empty, inverted or non-finite range draws the baseline and the title
// only. Every drawing operation leaves the QPainter's pen in colour
// "ScaleFont" and its font the axis font.
//
// GUI thread only: the title table and the pixel constants are shared by
// all painters without locking.
class AxisLabelPainter
{
public:
    // A painter for decimal labels; converter may be null when the owner
    // never draws a logarithmic axis.
    AxisLabelPainter(const LinearMapping* mapping, const LinLogConverter* converter);
    // A painter for time labels; a null formatter gives decimal labels.
    AxisLabelPainter(const LinearMapping* mapping, const LinLogConverter* converter,
                     const FrameNumberFormatter* timeFormatter);
    ~AxisLabelPainter();
    AxisLabelPainter(const AxisLabelPainter&) = delete;
    AxisLabelPainter& operator=(const AxisLabelPainter&) = delete;

    // Takes the axis font from the font table (slot "Scales") and the pen
    // colour "ScaleTicks", and caches the font height. Owners call it at
    // construction and after every change of fonts and colours, before any
    // sizing or drawing.
    void applyFontAndColor();

    // A fresh measure of the font's height (cachedFontHeight is the one
    // applyFontAndColor took).
    int fontHeight() const;
    // The top of a horizontal axis band whose bottom is at bottom.
    int horizontalAxisTop(int bottom) const;
    // The height owners give a horizontal axis: 1.5 font heights.
    int horizontalAxisHeight() const;
    // Owners make a vertical axis with turned labels fontHeight + this wide.
    static int rotatedLabelExtraWidth();
    // The width a vertical axis with horizontal labels needs for the title
    // of titleIndex (its unit only, with unitOnly) and its probe label.
    int getLabelAreaWidth(bool unitOnly) const;

    // A horizontal axis in the band above bottom; labelsBelow puts the
    // baseline at the band's top and the labels under it.
    void drawHorizontalAxis(QPainter* painter, int left, int right, int bottom, double start, double end,
                            bool labelsBelow);
    // A logarithmic horizontal frequency axis, labels below the baseline.
    // Needs a converter and start > 0.
    void drawHorizontalLogAxis(QPainter* painter, int left, int right, int bottom, double start, double end);
    // A vertical axis with its baseline at x = right; rotatedLabels turns
    // the labels and the title to read downwards.
    void drawVerticalAxis(QPainter* painter, int left, int right, int top, int bottom, double start, double end,
                          bool topDown, bool rotatedLabels);
    // drawVerticalAxis bottom-up with decimal labels whatever timeAxis says;
    // the last argument is not used.
    void drawVerticalBottomUpAxis(QPainter* painter, int left, int right, int top, int bottom, double start,
                                  double end, bool rotatedLabels, double ignored);
    // A logarithmic vertical frequency axis, bottom-up. Needs a converter
    // and start > 0.
    void drawVerticalLogAxis(QPainter* painter, int left, int right, int top, int bottom, double start,
                             double end, bool rotatedLabels);

    // The title table (AxisTitleTable::build); the application forces a
    // rebuild after every change of the user-interface language.
    static void buildTitleTable(bool force);
    // Computes the pixel constants unless they are known; every drawing and
    // sizing operation calls it first.
    static void initPixelConstants();
    static const AxisPixelConstants& pixelConstants();
    // Tests only: forget the constants, so that the next use computes them
    // again (after DpiScale::setDpiForTesting, and again to restore).
    static void resetPixelConstantsForTesting();

    // Tests only: receives what the next drawings draw; null stops it.
    void setRecorder(AxisPaintRecorder* recorder) { this->recorder = recorder; }

    const LinearMapping* mapping;
    const FrameNumberFormatter* timeFormatter;
    const LinLogConverter* converter;
    QFont font;
    // Colour "ScaleTicks", for the owner's own marks; the painter's drawing
    // does not use it.
    QPen pen;
    bool timeAxis;             // labels are times (needs timeFormatter)
    bool unitOnlyTitles = false; // titles show only their unit
    int cachedFontHeight = 0;  // taken by applyFontAndColor
    double devicePixelRatio = 1.0; // the owner's; not read by the drawing
    int titleIndex = 3;        // row of the title table

private:
    friend struct AxisDrawState;

    // Two points per segment; reused by every drawing operation.
    std::vector<QPointF> lines;
    // Bounding boxes of the texts drawn, for the font and device resolution
    // they were measured with.
    struct TextBoxes
    {
        QFont font;
        int dpi = 0;
        QHash<QString, QRect> boxes;
    };
    TextBoxes textBoxes;
    AxisPaintRecorder* recorder = nullptr;
};
