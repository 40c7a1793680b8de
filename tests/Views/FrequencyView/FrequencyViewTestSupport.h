#pragma once
// Frequency views in a session the way the document view makes them, shared
// by the frequency-view tests and the spectro_demo program (no test
// framework here): an engine with one session, a document view that lays
// out the views of the analyser display type in its session window, and
// the GL window of the fake scene (FakeScene::SceneGlWindow, which reads
// frames back).
//
// Layout inside the window (w x h logical pixels), display type 3: the
// spectrogram at x 0..w - spectrumWidth, the secondary spectrum beside it,
// both over the whole height; type 1: the spectrum alone; others: the
// spectrogram alone. The spectrogram's frequency axis runs up; the
// spectrum's runs up too unless verticalSpectrum is off (then along x, the
// levels upwards).
//
// GUI thread only; the window needs a display, the views themselves do not
// (withWindow off: a session window without a GL window).
#include "Ui/MainView.h"
#include "Util/FrameRange.h"
#include "Views/Window/FakeSceneTestSupport.h"
#include "Window/MultiOpenGLWindow.h"
#include <QSize>
#include <QString>
#include <QTemporaryDir>
#include <memory>
#include <vector>

class AppEngine;
class FileSession;
class FrequencyView;
class FrequencyViewSpectrogram;
class FrequencyViewSpectrum;

namespace FrequencyScene
{
class Scene;

// A mono 16-bit WAV of a sine (amplitude 0.5) at hz; false when it could not
// be written.
bool writeSineWav(const QString& path, int rate, double seconds, double hz);

struct SceneOptions
{
    QSize windowSize{800, 400};
    int displayType = 3;          // the analyser display type (options' analyzerDisplayMode)
    int spectrumWidth = 200;      // type 3: the spectrum's share of the width
    bool verticalSpectrum = true; // the spectrum's frequency axis runs up
    bool withWindow = true;       // a GL window (needs a display)
    bool showPitch = true;        // off: no pitch track, line or readout
    QString wavPath;              // the file the session opens; empty: a new file
};

// The document view of the session: makes the session window and the
// frequency views in its first layout pass, places them and gives the
// session the panes' sizes in every pass.
class FrequencyDocumentView : public MainView,
                              public MultiOpenGLWindowHost,
                              public MultiOpenGLWindow::MultiOpenGLParentView
{
public:
    FrequencyDocumentView(FileSession* session, MultiOpenGLMdiParentWindow* glWindow, const SceneOptions& options);
    ~FrequencyDocumentView() override;

    int32_t getScalePartsExtent(bool) const override { return 0; }
    bool updateLayout(bool force, bool flag1, bool flag2, int32_t index) override;
    MultiOpenGLWindow* getMultiOpenGLWindow() const override { return window.get(); }
    // Handles nothing: the tests call the views directly.
    bool handleEvent(QEvent* event) override;
    void setDeferTarget(OpenGLChildWindow*) override {}

    // Lays out for the rectangle (the session window's) now, without the
    // pane layout; the views exist afterwards.
    void layOut(const QRect& area);
    FrequencyViewSpectrogram* getSpectrogram() const { return spectrogram; }
    FrequencyViewSpectrum* getSpectrum() const { return spectrum; }

private:
    void makeViews();

    FileSession* session;
    MultiOpenGLMdiParentWindow* glWindow;
    SceneOptions options;
    std::unique_ptr<MultiOpenGLWindow> window;
    FrequencyViewSpectrogram* spectrogram = nullptr;
    FrequencyViewSpectrum* spectrum = nullptr;
};

// Where a pure tone shows in a frame read back from the scene's window.
// Coordinates are device pixels of the frame along the view's frequency
// axis: rows from the top on a vertical axis, columns from the left
// otherwise.
struct ToneCheck
{
    int expected = 0;          // the tone's pixel on the session's axis
    // Spectrogram: the time columns measured, and the coordinate of the
    // brightest pixel found in them, brightest meaning the loudest colour of
    // the colour map (halfway between the first and the last of the
    // loudest).
    int firstColumn = 0;
    int lastColumn = -1;
    int minMeasured = 0;
    int maxMeasured = 0;
    int misses = 0;            // columns more than one pixel off
    // Spectrum: the coordinate where the curve reaches farthest along the
    // intensity axis (halfway between the first and last that reach that far).
    int measured = 0;
    bool found = false;

    int columns() const { return lastColumn - firstColumn + 1; }
};

// The spectrogram in every column whose analysis window lies inside the
// sound; found when there is such a column.
ToneCheck checkSpectrogramTone(const QImage& frame, Scene& scene, double hz);
// The spectrum's curve (colour-table entry 10); found when it shows.
ToneCheck checkSpectrumPeak(const QImage& frame, Scene& scene, double hz);

// The engine, its one session (opened on the options' file), the document
// view and, with withWindow, the GL window showing the session.
class Scene
{
public:
    explicit Scene(const SceneOptions& options = SceneOptions());
    ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    // False when the options' file could not be opened (why in getError).
    bool isOpen() const { return open; }
    const QString& getError() const { return error; }
    AppEngine& getEngine() const { return *engine; }
    FileSession* getSession() const { return session; }
    FrequencyDocumentView& getView() const { return *view; }
    // Null without a window.
    FakeScene::SceneGlWindow* getWindow() const { return window.get(); }

    // Shows the window and waits for its first frame (false on time-out or
    // without a window); the views are laid out afterwards.
    bool show(int timeoutMs = 10000);
    // Runs the engine's view updates and the event loop until the
    // spectrogram has drawn columns covering its visible frames and the
    // spectrum has a result (each only when shown); false on time-out.
    bool waitForAnalysis(int timeoutMs = 20000);
    // A frame read back (null without a window or on time-out).
    QImage captureFrame(int timeoutMs = 10000);
    // The frame range the spectrogram view drew last.
    const FrameRange& getDrawnRange() const;

private:
    class RangeWatch;

    SceneOptions options;
    QTemporaryDir folder;
    std::unique_ptr<AppEngine> engine;
    std::unique_ptr<FakeScene::SceneGlWindow> window;
    FileSession* session = nullptr;
    std::unique_ptr<FrequencyDocumentView> view;
    std::unique_ptr<RangeWatch> watch;
    bool open = true;
    QString error;
};

// The scene the non-drawing tests use: a 2 s, 440 Hz sine at 8 kHz written
// into folder, opened and laid out (without a window unless asked for), its
// visible columns committed by one view update. isOpen tells whether the
// file was written and opened.
std::unique_ptr<Scene> makeToneScene(const QString& folder, int displayType, bool verticalSpectrum, bool withWindow);
}
