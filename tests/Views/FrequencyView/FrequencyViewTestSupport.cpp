/*
 * Builds an engine, a session and its frequency views for tests, and measures where a tone shows
 * in frames read back from the GL window. makeToneScene writes a sine file and hands it to Scene,
 * which opens it and connects a FrequencyDocumentView; the views exist only after that view's
 * first layOut. From then on waitForAnalysis drives the engine until results are there, and
 * captureFrame reads a frame. The two check functions convert a frequency to a pixel with the
 * session's own axis and compare or pair it with what the frame shows, so they need a scene that
 * is laid out and drawn.
 */
#include "Views/FrequencyView/FrequencyViewTestSupport.h"
#include "Analysis/FreqViewModelInput.h"
#include "Analysis/LinLogConverter.h"
#include "Analysis/SpectrumModel.h"
#include "Analysis/TimeRulerEventManager.h"
#include "Devices/DeviceOptionsManager.h"
#include "Engine/AppEngine.h"
#include "FrequencyView/FrequencyView.h"
#include "Options/QuillonOptions.h"
#include "Sessions/FileSession.h"
#include "Sessions/PaneStackLayout.h"
#include "Settings/ColorGradientModel.h"
#include "Settings/ColorTable.h"
#include "Settings/LinearMapping.h"
#include <QCoreApplication>
#include <QFile>
#include <QGuiApplication>
#include <QScreen>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <sndfile.h>

namespace FrequencyScene
{

// The length is rounded to whole frames: 2.0 s at 8000 Hz gives 16000. The channel count is one,
// so frames and samples are the same number here.
bool writeSineWav(const QString& path, int rate, double seconds, double hz)
{
    SF_INFO info = {};
    info.samplerate = rate;
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* file = sf_open(QFile::encodeName(path).constData(), SFM_WRITE, &info);
    if (!file)
        return false;
    const auto frames = static_cast<sf_count_t>(std::lround(seconds * rate));
    std::vector<float> samples(static_cast<size_t>(frames));
    for (sf_count_t i = 0; i < frames; ++i)
        samples[static_cast<size_t>(i)] = static_cast<float>(0.5 * std::sin(2.0 * M_PI * hz * i / rate));
    const bool written = sf_writef_float(file, samples.data(), frames) == frames;
    // The close comes first in the expression so that the file is closed after a short write too;
    // a failing close also counts as not written.
    return sf_close(file) == 0 && written;
}

// ---------------------------------------------------------------- measuring

namespace {

// A view's pixels in a frame, along its time or intensity axis (a) and its
// frequency axis (f), both from the view's device origin: f counts rows
// from the top on a vertical frequency axis, else columns.
struct ViewPixels
{
    // Held by reference: the image must outlive this object.
    const QImage& frame;
    QRect rect;       // device pixels of the view in the frame
    bool vertical;    // the frequency axis runs up

    int alongCount() const { return vertical ? rect.width() : rect.height(); }
    int frequencyCount() const { return vertical ? rect.height() : rect.width(); }
    QRgb at(int a, int f) const
    {
        // The axes swap with the orientation: on a vertical axis a is the column and f the row,
        // otherwise a is the row and f the column.
        return vertical ? frame.pixel(rect.left() + a, rect.top() + f) : frame.pixel(rect.left() + f, rect.top() + a);
    }
    // The frame coordinate along the frequency axis of f.
    int frameCoordinate(int f) const { return (vertical ? rect.top() : rect.left()) + f; }
};

// Halfway between the first and the last index with the largest value
// (a clipped peak leaves the view and comes back: its top lies between);
// -1 for none.
int middleOfLargest(const std::vector<int>& values)
{
    // max_element stops at the first of equal values and the reverse search finds the last. For
    // {-1, 5, 7, 2, 7, -1} these are indexes 2 and 4, which gives 3.
    const auto best = std::max_element(values.begin(), values.end());
    if (best == values.end() || *best < 0)
        return -1;
    const int first = static_cast<int>(best - values.begin());
    // rend() minus the reverse iterator is one more than the element's index, hence the - 1.
    const int last = static_cast<int>(values.rend() - std::find(values.rbegin(), values.rend(), *best)) - 1;
    return (first + last) / 2;
}

// The intensity a spectrogram pixel shows: the index of the nearest colour
// of the session's colour map (the loudest has the highest), from a table
// built as the painter builds its own, without its alpha ramp.
class ColourMapLevels
{
public:
    explicit ColourMapLevels(FileSession& session)
    {
        ColorLookupTable table(4096, 96);
        session.getOptions()->getColorGradient().fillLookupTable(table, 0, 0.0f);
        // The floor entries are left out and only every eighth of the rest is kept. A level is
        // therefore a position in this thinned list, not in the table: level 3 is the table's
        // entry floor count + 24.
        for (size_t i = static_cast<size_t>(table.getFloorCount()); i < table.entries.size(); i += 8)
            entries.push_back(table.entries[i]);
    }
    int level(QRgb c) const
    {
        int best = 0;
        // Larger than the distance between any two 8-bit colours (at most 3 * 255 * 255 = 195075),
        // so the first entry is accepted at once.
        int bestDistance = 1 << 30;
        for (size_t i = 0; i < entries.size(); ++i) {
            const int dr = qRed(c) - entries[i].red;
            const int dg = qGreen(c) - entries[i].green;
            const int db = qBlue(c) - entries[i].blue;
            const int distance = dr * dr + dg * dg + db * db;
            // With <= a tie goes to the later entry, so where the map repeats a colour the pixel
            // gets the highest level of that colour.
            if (distance <= bestDistance) {
                bestDistance = distance;
                best = static_cast<int>(i);
            }
        }
        return best;
    }

private:
    std::vector<ColorLookupTable::Entry> entries;
};

// Device pixels per logical pixel. The axes work in logical pixels and the frame in device pixels,
// so the checks scale by this in both directions.
double ratioOf(Scene& scene)
{
    return scene.getWindow() ? scene.getWindow()->devicePixelRatio() : 1.0;
}

} // namespace

// Measures column by column: each pixel becomes a colour-map level, and the middle of the loudest
// ones is the tone's place. found only says that a column was measured; whether the tone lies
// right is told by misses, minMeasured and maxMeasured.
ToneCheck checkSpectrogramTone(const QImage& frame, Scene& scene, double hz)
{
    ToneCheck check;
    FrequencyView* view = scene.getView().getSpectrogram();
    if (!view || frame.isNull())
        return check;
    FileSession* session = scene.getSession();
    const LinLogConverter& axis = session->getLinLogConverter(0);
    const FreqViewModelInput& input = *session->getFreqViewModelInput();
    const double ratio = ratioOf(scene);
    const ViewPixels pixels{frame, view->getDeviceRect(), axis.vertical};
    // The cast drops the fraction after scaling: a logical coordinate of 150.4 at ratio 2 becomes
    // device pixel 300, to which the view's origin in the frame is added.
    check.expected = pixels.frameCoordinate(static_cast<int>(axis.frequencyToCoordinate(hz) * ratio));
    const double half = input.windowSize / 2.0;
    const ColourMapLevels levels(*session);
    bool first = true;
    for (int a = 0; a < pixels.alongCount(); ++a) {
        // The sound frame under the middle of the device column: at ratio 2 column 10 is looked up
        // at logical 5.25.
        const double at = input.frameToPixel.unmap((a + 0.5) / ratio);
        // Skips columns whose window would reach past either end of the sound. With a window of
        // 4096 frames, those centred less than 2048 frames from an end are left out.
        if (at - half < 0.0 || at + half > input.totalFrames)
            continue;
        std::vector<int> intensity(static_cast<size_t>(pixels.frequencyCount()));
        for (int f = 0; f < pixels.frequencyCount(); ++f)
            intensity[static_cast<size_t>(f)] = levels.level(pixels.at(a, f));
        const int measured = pixels.frameCoordinate(middleOfLargest(intensity));
        // The first measured column sets both limits; starting from the default 0 would keep the
        // minimum at 0.
        if (first) {
            check.firstColumn = a;
            check.minMeasured = check.maxMeasured = measured;
            first = false;
        }
        check.lastColumn = a;
        check.minMeasured = std::min(check.minMeasured, measured);
        check.maxMeasured = std::max(check.maxMeasured, measured);
        // One pixel either way is allowed for rounding: with 200 expected, 199 to 201 pass and 202
        // is a miss.
        if (std::abs(measured - check.expected) > 1)
            ++check.misses;
    }
    check.found = !first;
    return check;
}

// Finds the peak from the curve's shape alone: the frequency pixel where the curve's colour lies
// farthest from the low-intensity edge. The expected pixel is filled in for the caller to compare;
// it has no influence on found.
ToneCheck checkSpectrumPeak(const QImage& frame, Scene& scene, double hz)
{
    ToneCheck check;
    FrequencyView* view = scene.getView().getSpectrum();
    if (!view || frame.isNull())
        return check;
    const LinLogConverter& axis = scene.getSession()->getLinLogConverter(1);
    const double ratio = ratioOf(scene);
    const ViewPixels pixels{frame, view->getDeviceRect(), axis.vertical};
    check.expected = pixels.frameCoordinate(static_cast<int>(axis.frequencyToCoordinate(hz) * ratio));
    const QColor line = ColorTable::getQColor(10);
    // Each channel may differ by 48, so pixels where the line is slightly blended with what lies
    // behind it still count as curve.
    const auto isCurve = [&](QRgb c) {
        return std::abs(qRed(c) - line.red()) <= 48 && std::abs(qGreen(c) - line.green()) <= 48
               && std::abs(qBlue(c) - line.blue()) <= 48;
    };
    // How far the curve reaches from the low-intensity edge at each
    // frequency pixel (the low edge is the left one on a vertical axis, the
    // bottom one otherwise).
    const int along = pixels.alongCount();
    // -1 marks a frequency pixel without any curve; if all stay so, middleOfLargest returns -1 and
    // nothing is found.
    std::vector<int> reach(static_cast<size_t>(pixels.frequencyCount()), -1);
    for (int f = 0; f < pixels.frequencyCount(); ++f)
        for (int k = along - 1; k >= 0; --k) {
            // k is the distance from the low edge. Rows count from the top, so on a horizontal
            // frequency axis it is turned round: with 100 rows, k = 99 is row 0.
            const int a = axis.vertical ? k : along - 1 - k;
            if (isCurve(pixels.at(a, f))) {
                // The scan runs from the far edge inwards, so the first hit is the farthest reach
                // and the rest of the line need not be read.
                reach[static_cast<size_t>(f)] = k;
                break;
            }
        }
    const int peak = middleOfLargest(reach);
    check.found = peak >= 0;
    check.measured = check.found ? pixels.frameCoordinate(peak) : -1;
    return check;
}

// ---------------------------------------------------------------- FrequencyDocumentView

FrequencyDocumentView::FrequencyDocumentView(FileSession* session, MultiOpenGLMdiParentWindow* glWindow,
                                             const SceneOptions& options)
    : session(session), glWindow(glWindow), options(options)
{
    session->setMainView(this);
}

// The session forgets this view before anything is torn down, so it cannot call a half-destroyed
// one. The session must therefore still be alive here.
FrequencyDocumentView::~FrequencyDocumentView()
{
    session->setMainView(nullptr);
    // The session window deletes its children, the views.
    window.reset();
}

// Runs once, right after the session window is made, as the views become its children. The window
// owns them; the pointers kept here are only for access and stay null for a view the display type
// lacks.
void FrequencyDocumentView::makeViews()
{
    ToneDispatcher* dispatcher = session->getToneDispatcher();
    switch (options.displayType) {
    case 1:
        spectrum = new FrequencyViewSpectrum(session, dispatcher, false, window.get(), 1);
        break;
    case 3:
        spectrogram = new FrequencyViewSpectrogram(session, dispatcher, window.get(), 1);
        spectrum = new FrequencyViewSpectrum(session, dispatcher, true, window.get(), 11);
        spectrogram->setCompanionView(spectrum);
        break;
    default:
        spectrogram = new FrequencyViewSpectrogram(session, dispatcher, window.get(), 1);
        break;
    }
}

// The first call makes the window and the views; later calls only resize them.
void FrequencyDocumentView::layOut(const QRect& area)
{
    if (!window) {
        window = std::make_unique<MultiOpenGLWindow>(glWindow, this, session);
        makeViews();
    }
    window->setGeometry(area);
    const int w = area.width();
    const int h = area.height();
    // For a width of 800 and spectrumWidth 200, type 3 gives the spectrogram 600 and the spectrum
    // 200; type 1 gives the spectrum all 800; the other types give the spectrogram all 800.
    const int spectrumWidth = options.displayType == 3 ? options.spectrumWidth : (spectrum ? w : 0);
    const int spectrogramWidth = w - spectrumWidth;
    // The panes' sizes reach the session (axes and models) before the views
    // take their geometry, so that each view finds its axis laid out.
    const bool vertical = options.verticalSpectrum;
    // The spectrum's size is passed as intensity extent, then frequency extent, so the two swap
    // with the orientation: a 200 x 400 spectrum goes in as 200, 400 when vertical and as 400, 200
    // otherwise. Without a spectrogram the spectrum's width stands in for the first width, which
    // would be 0.
    session->setViewSize(true, spectrogram ? spectrogramWidth : spectrumWidth, h, vertical,
                         vertical ? spectrumWidth : h, vertical ? h : spectrumWidth);
    if (spectrogram)
        spectrogram->setGeometry(QRect(area.x(), area.y(), spectrogramWidth, h));
    if (spectrum)
        spectrum->setGeometry(QRect(area.x() + spectrogramWidth, area.y(), spectrumWidth, h));
    window->markChildrenChanged();
}

bool FrequencyDocumentView::updateLayout(bool, bool, bool, int32_t)
{
    layOut(session->getWindowGeometry());
    return true;
}

bool FrequencyDocumentView::handleEvent(QEvent*)
{
    return false;
}

// ---------------------------------------------------------------- Scene

// Remembers the frames the spectrogram view drew last.
class Scene::RangeWatch : public FreqViewRangeListener
{
public:
    void onRangeShown(const FrameRange& frames, const TimeRange&) override
    {
        drawn = frames;
        // Counts repeated draws of the same range too, so waitForAnalysis can tell a new draw from
        // an old one.
        ++count;
    }
    void onRangeChanged() override {}
    void onCursorMoved(int32_t, int32_t) override {}
    void onRangeRefresh() override {}

    FrameRange drawn;
    int count = 0;
};

Scene::Scene(const SceneOptions& options) : options(options), watch(std::make_unique<RangeWatch>())
{
    engine = std::make_unique<AppEngine>();
    engine->createImplementation(false);
    engine->getDeviceOptionsManager().recordingTempFolder = folder.path() + QStringLiteral("/TnTemp/");
    // Below the scene's own temporary folder, which is declared before the engine and so is
    // removed only after the engine is gone.
    engine->getOptions().setAnalyzerDisplayMode(options.displayType);
    if (!options.showPitch)
        engine->getOptions().getDisplayType().displayPitch = 0;
    session = engine->createFileSession(true, nullptr);
    // Without a path nothing is opened and open keeps its initial true.
    if (!options.wavPath.isEmpty())
        open = session->openFile(options.wavPath, nullptr, &error);
    // Registered before the views exist, so that their first drawn range is not missed.
    session->getTimeRulerEventManager()->addFreqViewRangeListener(watch.get());

    PaneStackLayout& layout = engine->getPaneLayout();
    if (options.withWindow) {
        window = std::make_unique<FakeScene::SceneGlWindow>(&layout);
        window->setFormat(FakeScene::windowFormat());
        window->resize(options.windowSize);
        QObject::connect(window.get(), &QOpenGLWindow::frameSwapped, window.get(),
                         [w = window.get()] { ++w->swapCount; });
    }
    // The constructor makes this the session's main view, before the session's window is added to
    // the pane layout.
    view = std::make_unique<FrequencyDocumentView>(session, window.get(), options);
    layout.addWindow(session->getId());
    layout.setTilingMode(0);
    if (!window)
        view->layOut(QRect(QPoint(0, 0), options.windowSize));
}

// The order matters: the listener leaves while the session still exists, the document view needs
// the session in its own destructor, and the engine goes last.
Scene::~Scene()
{
    session->getTimeRulerEventManager()->removeFreqViewRangeListener(watch.get());
    // The views free their GL objects in the window's context.
    view.reset();
    window.reset();
    engine.reset();
}

const FrameRange& Scene::getDrawnRange() const
{
    return watch->drawn;
}

bool Scene::show(int timeoutMs)
{
    return window && FakeScene::showWindow(*window, timeoutMs);
}

bool Scene::waitForAnalysis(int timeoutMs)
{
    FreqViewModelInput* input = session->getFreqViewModelInput();
    // Only a draw after this call counts, so a range left over from an earlier wait does not end
    // this one.
    const int before = watch->count;
    return FakeScene::waitFor(
        [&] {
            engine->updateViewsIfIdle();
            const FrameRange visible = input->getVisibleFrames();
            // The drawn range may be larger than the visible one but must cover it: for 1000 to
            // 5000 visible, 800 to 5200 will do and 1200 to 5200 will not.
            const bool columnsDone = !view->getSpectrogram()
                                     || (watch->count > before && watch->drawn.start <= visible.start
                                         && watch->drawn.end >= visible.end);
            // Unlike the columns, a spectrum result from before the call is accepted.
            const bool spectrumDone = !view->getSpectrum()
                                      || session->getSpectrumModel()->getPrimary().isValid();
            return columnsDone && spectrumDone;
        },
        timeoutMs);
}

QImage Scene::captureFrame(int timeoutMs)
{
    return window ? FakeScene::captureWindowFrame(*window, timeoutMs) : QImage();
}

std::unique_ptr<Scene> makeToneScene(const QString& folder, int displayType, bool verticalSpectrum, bool withWindow)
{
    SceneOptions options;
    options.displayType = displayType;
    options.verticalSpectrum = verticalSpectrum;
    options.withWindow = withWindow;
    options.wavPath = folder + QStringLiteral("/tone.wav");
    // A failed write switches to a path that is not there, so that opening fails and isOpen
    // reports it. An empty path would not do: the scene would count as open.
    if (!writeSineWav(options.wavPath, 8000, 2.0, 440.0))
        options.wavPath = folder + QStringLiteral("/not written.wav");
    auto scene = std::make_unique<Scene>(options);
    // Without a window the constructor has laid out already; with one it is done here, so the
    // caller finds the views before the window is shown.
    if (withWindow)
        scene->getView().layOut(QRect(QPoint(0, 0), options.windowSize));
    scene->getEngine().updateViewsIfIdle();
    return scene;
}
}
