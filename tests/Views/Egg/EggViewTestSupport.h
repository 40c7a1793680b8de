#pragma once
// The EGG views in a real session, as the document view lays them out: an
// engine with one session on a generated two-channel sound (audio left, an
// EGG-like pulse train right, 48 kHz), its EGG models switched on by the
// window layout, and a document view whose session window holds
//
//   EGG history        x 0..w,       y 0..h/2
//   short-term audio   x 0..w/2,     y h/2..h - strip
//   audio status strip x 0..w/2,     y h - strip..h
//   short-term EGG     x w/2..w,     y h/2..h - strip
//   EGG status strip   x w/2..w,     y h - strip..h
//
// with, when asked for, the GL window of the fake scene that reads frames
// back. GUI thread only.
#include "Ui/MainView.h"
#include "Views/Window/FakeSceneTestSupport.h"
#include "Window/MultiOpenGLWindow.h"
#include <QImage>
#include <QRect>
#include <QSize>
#include <QString>
#include <QTemporaryDir>
#include <memory>
#include <vector>

class AppEngine;
class ColumnBatch;
class EggHistoryView;
class FileSession;
class ShortTermAudioView;
class ShortTermEggView;
class AudioStatusBarView;
class EggStatusBarView;

namespace EggScene
{
constexpr int rate = 48000;
constexpr double pulseHz = 150.0;

// Left: a sine at pulseHz (amplitude 0.4); right: an EGG-like pulse train
// at pulseHz (a fast rise, a slower fall, a closed plateau). 16-bit PCM.
bool writeAudioAndEggWav(const QString& path, double seconds);
// The EGG-like pulse at time t of a train at hz, 0..1: a fast rise over the
// first tenth of the period, a slower fall to 0.45 of it, then closed.
double eggPulse(double t, double hz);

class DocumentView : public MainView, public MultiOpenGLWindowHost, public MultiOpenGLWindow::MultiOpenGLParentView
{
public:
    DocumentView(FileSession* session, MultiOpenGLMdiParentWindow* glWindow);
    ~DocumentView() override;

    int32_t getScalePartsExtent(bool) const override { return 0; }
    bool updateLayout(bool force, bool flag1, bool flag2, int32_t index) override;
    MultiOpenGLWindow* getMultiOpenGLWindow() const override { return window.get(); }
    bool handleEvent(QEvent*) override { return false; }
    void setDeferTarget(OpenGLChildWindow*) override {}

    void layOut(const QRect& area);

    static constexpr int stripHeight = 20;
    EggHistoryView* history = nullptr;
    ShortTermAudioView* audio = nullptr;
    ShortTermEggView* egg = nullptr;
    AudioStatusBarView* audioStrip = nullptr;
    EggStatusBarView* eggStrip = nullptr;

private:
    FileSession* session;
    MultiOpenGLMdiParentWindow* glWindow;
    std::unique_ptr<MultiOpenGLWindow> window;
};

struct Options
{
    QSize windowSize{800, 400};
    bool withWindow = true;
    int channelSelection = 2;   // 2: L audio, R EGG
};

class Scene
{
public:
    explicit Scene(const Options& options = Options());
    ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    bool isOpen() const { return open; }
    const QString& getError() const { return error; }
    AppEngine& getEngine() const { return *engine; }
    FileSession* getSession() const { return session; }
    DocumentView& getView() const { return *view; }
    FakeScene::SceneGlWindow* getWindow() const { return window.get(); }

    // Shows the window and waits for a first frame.
    bool show(int timeoutMs = 10000);
    // A frame read back (device pixels); null without a window or on
    // time-out.
    QImage captureFrame(int timeoutMs = 10000);
    // Places the time cursor at frame and lets the views update, so that the
    // short-term model analyses the block there.
    void moveCursorTo(int32_t frame);
    // The EGG history's own update thread is stopped, so that only the
    // batches handed in here reach the view.
    void stopHistoryThread();
    // Hands one batch to the EGG history's buffer as the update thread
    // would: fill(batch) on the writer batch, then publish.
    template <typename Fill>
    bool publishHistoryBatch(Fill fill)
    {
        ColumnBatch& batch = historyWriterBatch();
        fill(batch);
        return publishHistory();
    }

private:
    ColumnBatch& historyWriterBatch();
    bool publishHistory();

    Options options;
    QTemporaryDir folder;
    std::unique_ptr<AppEngine> engine;
    std::unique_ptr<FakeScene::SceneGlWindow> window;
    FileSession* session = nullptr;
    std::unique_ptr<DocumentView> view;
    bool open = false;
    QString error;
};

// Fills a batch as the EGG history model does: visible columns 0..columns,
// a ring of ringSize at ringOffset, and one block of columns 0..columns
// whose values are the four floats of each column (values holds
// 4 x columns floats, or height x columns with another height).
void fillHistoryBatch(ColumnBatch& batch, int columns, int ringSize, int ringOffset, const std::vector<float>& values,
                      int height = 4);

// The pixels of a frame inside rect (device pixels) whose colour is packed
// (red in the low byte, as the colour table holds it; alpha ignored).
std::vector<QPoint> pixelsOfColour(const QImage& frame, const QRect& rect, uint32_t packed);
}
