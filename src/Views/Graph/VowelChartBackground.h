#pragma once
#include <QImage>
#include <QString>
#include <QStringList>

class IntervalLineModel;

// Everything the vowel chart's background layer depends on. The layer is
// made again only when one of these changes (or the layer was dropped).
struct VowelChartBackgroundKey
{
    int width = 0;             // chart width in device pixels (scene width x ratio, truncated)
    int height = 0;            // chart height in device pixels, likewise
    double pixelRatio = 1.0;   // the view's device pixel ratio
    int leftMargin = 0;        // where the plot begins, device-independent pixels
    int plotBottom = 0;        // the plot's bottom row, device-independent pixels
    int f1Min100 = 0;          // the ranges in hundredths of a hertz, rounded
    int f1Max100 = 0;
    int f2Min100 = 0;
    int f2Max100 = 0;
    int backgroundColor = 0;   // colour entry "VowelChartBackground", red in the low byte
    QString pngPath;           // the last run's image file; emptied with every refresh
    int fontSize = 0;          // font slot "Harmonic Vowels": point size, truncated
    QString fontFamily;        // and face
    bool isLog = true;
    bool english = true;       // the user interface is in English
    bool noHarmonicVowels = true;

    // Any field but the path differs: integers and flags exactly, the
    // pixel ratio by more than 1e-11, the face as text.
    bool differsFrom(const VowelChartBackgroundKey& other) const;
};

// What the chart hands in for one preparation of its background.
struct VowelChartGeometry
{
    double sceneWidth = 0.0;
    double sceneHeight = 0.0;
    double pixelRatio = 1.0;
    int leftMargin = 0;
    int plotBottom = 0;
    double f1Min = 0.0;
    double f1Max = 0.0;
    double f2Min = 0.0;
    double f2Max = 0.0;
    bool isLog = true;
    bool english = true;
    bool noHarmonicVowels = true;
};

// The vowel chart's background layer: made by the renderer program
// "pondrel" beside the application, or, when that does not deliver, painted
// here as the plain layer (colour entry 71, the region below the diagonal in
// entry 72, the unison line). Owned by the chart view, used in the GUI
// thread only; the wait for the renderer blocks it for at most
// rendererTimeLimitMs.
//
// The renderer is started with an argument vector (no shell, no quoting)
// and writes its PNG into a private temporary folder that is removed after
// every run. It is used at pixel ratio 1 only: it is not told the ratio, so
// on other screens the plain layer is painted at the right scale instead.
// An image that does not load or has another size than asked for counts as
// a failed run.
class VowelChartBackground
{
public:
    static constexpr int rendererTimeLimitMs = 5000;

    // rendererPath: the program to run; empty means "pondrel" in the
    // application's folder.
    explicit VowelChartBackground(const QString& rendererPath = QString());

    // The key of the chart's current inputs: the geometry handed in, the
    // colour entry 71 and font slot 7 of the current tables.
    static VowelChartBackgroundKey makeKey(const VowelChartGeometry& chart);

    // Refreshes the key; rebuilds the interval lines (from the unrounded
    // ranges) when the key changed or the model is empty; runs the renderer
    // when the key changed or there is no layer. False only when a needed
    // run failed: the layer is then left as it was.
    bool update(const VowelChartGeometry& chart, IntervalLineModel& lines);
    // update, and on failure the plain layer. Returns the layer.
    const QImage& prepare(const VowelChartGeometry& chart, IntervalLineModel& lines);

    // Paints into the layer. With the renderer's image only the shading
    // below the diagonal goes on top; without, the layer becomes a new image
    // of the key's device-pixel size and ratio in colour 71, shaded, with
    // the unison line.
    void drawLayer(bool haveRendererImage);
    // Forgets the layer (options applied, resize): the next update makes it
    // again.
    void dropLayer() { layer = QImage(); }

    const QImage& getLayer() const { return layer; }
    const VowelChartBackgroundKey& getKey() const { return key; }
    const QString& getRendererPath() const { return rendererPath; }

    // The renderer's fifteen arguments: width, height, leftMargin,
    // plotBottom, the four ranges x 100, the colour, the PNG path, font
    // size, font face, then "1"/"0" for logarithmic, English and harmonic
    // vowels off. Plain decimal integers; nothing quoted.
    static QStringList buildRendererArguments(const VowelChartBackgroundKey& key, const QString& pngPath);

private:
    // One run into a private folder: true with the image when the program
    // ended with 0 and left an image of the key's size.
    bool runRenderer(QImage& image);

    QString rendererPath;
    VowelChartBackgroundKey key;
    QImage layer;
};
