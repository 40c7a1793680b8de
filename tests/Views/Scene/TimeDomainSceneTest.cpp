// One session window with the views of a voice recording side by side, as a
// document view lays them out, drawn in the GL window of the fake scene and
// read back: the file-marker strip over the spectrogram, the frequency axis,
// spectrogram, keyboard and pitch-range view in one row on the session's
// primary frequency axis, the waveform and the time ruler below, and the EGG
// history with the two short-term views and their status strips at the
// bottom. The sound is a sung-like tone (harmonics of 220 Hz) with an EGG
// channel beside it. Needs a display and a 3.3 core context.
#include "Ambitus/AmbitusView.h"
#include "Support/AudioTestSupport.h"
#include "Analysis/FreqViewModelInput.h"
#include "Analysis/LinLogConverter.h"
#include "Analysis/TimeRulerEventManager.h"
#include "Audio/DataSources.h"
#include "Axes/FreqViewFrequencyScale.h"
#include "Devices/DeviceOptionsManager.h"
#include "Egg/EggHistoryView.h"
#include "Egg/ShortTermWaveView.h"
#include "Egg/StatusBarViews.h"
#include "Engine/AppEngine.h"
#include "FrequencyView/FrequencyView.h"
#include "Keyboard/KeyboardView.h"
#include "MarkerStrips/FreqViewMarkerView.h"
#include "Markers/FileMarker.h"
#include "Options/QuillonOptions.h"
#include "Options/WindowLayout.h"
#include "Sessions/FileSession.h"
#include "Sessions/PaneStackLayout.h"
#include "Settings/ColorTable.h"
#include "Ui/MainView.h"
#include "Views/Egg/EggViewTestSupport.h"
#include "Views/Window/SceneTestSupport.h"
#include "Waveform/TimeRulerView.h"
#include "Waveform/WaveView.h"
#include "Window/MultiOpenGLWindow.h"
#include <QTemporaryDir>
#include <cmath>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <sndfile.h>
#include <string>
#include <vector>

namespace {

constexpr int voiceRate = 48000;
constexpr double voiceHz = 220.0;

// Left: the first five harmonics of voiceHz, falling in level; right: an
// EGG-like pulse train at voiceHz (a fast rise, a slower fall, a closed
// plateau). 16-bit PCM.
bool writeVoiceWav(const QString& path, double seconds)
{
    const auto frames = static_cast<size_t>(std::lround(seconds * voiceRate));
    std::vector<float> samples(2 * frames);
    for (size_t i = 0; i < frames; ++i) {
        const double t = static_cast<double>(i) / voiceRate;
        double voice = 0.0;
        for (int h = 1; h <= 5; ++h)
            voice += 0.3 / h * std::sin(2.0 * M_PI * h * voiceHz * t);
        samples[2 * i] = static_cast<float>(voice);
        samples[2 * i + 1] = static_cast<float>(0.8 * EggScene::eggPulse(t, voiceHz) - 0.4);
    }
    return AudioTestSupport::writeSoundFile(path, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, voiceRate, samples);
}

// The rectangles of the views in the session window (logical pixels). The
// waveform, the time ruler and the EGG history lie under the spectrogram,
// as wide as it: the session gives the wave models the frequency views'
// pane width, so their time axes line up.
struct Layout
{
    static constexpr int width = 960;
    static constexpr int height = 760;
    static constexpr int axisWidth = 70;
    static constexpr int keyboardWidth = 48;
    static constexpr int ambitusWidth = 140;
    static constexpr int frequencyHeight = 260;
    static constexpr int waveHeight = 80;
    static constexpr int rulerHeight = 60;
    static constexpr int historyHeight = 110;
    static constexpr int stripHeight = 20;
    static constexpr int spectrogramWidth = width - axisWidth - keyboardWidth - ambitusWidth;

    explicit Layout(int markerHeight)
    {
        const int top = markerHeight;
        markers = QRect(axisWidth, 0, spectrogramWidth, markerHeight);
        axis = QRect(0, top, axisWidth, frequencyHeight);
        spectrogram = QRect(axisWidth, top, spectrogramWidth, frequencyHeight);
        keyboard = QRect(spectrogram.right() + 1, top, keyboardWidth, frequencyHeight);
        ambitus = QRect(keyboard.right() + 1, top, ambitusWidth, frequencyHeight);
        wave = QRect(axisWidth, spectrogram.bottom() + 1, spectrogramWidth, waveHeight);
        ruler = QRect(axisWidth, wave.bottom() + 1, spectrogramWidth, rulerHeight);
        history = QRect(axisWidth, ruler.bottom() + 1, spectrogramWidth, historyHeight);
        const int shortTop = history.bottom() + 1;
        const int shortHeight = height - shortTop - stripHeight;
        const int half = width / 2;
        shortAudio = QRect(0, shortTop, half, shortHeight);
        audioStrip = QRect(0, shortTop + shortHeight, half, stripHeight);
        shortEgg = QRect(half, shortTop, width - half, shortHeight);
        eggStrip = QRect(half, shortTop + shortHeight, width - half, stripHeight);
    }

    QRect markers, axis, spectrogram, keyboard, ambitus, wave, ruler, history, shortAudio, audioStrip, shortEgg,
        eggStrip;
};

// The document view: makes every view in its first layout pass and places
// them by Layout; the session gets the spectrogram's pane size first, so
// that the axis-bound views find the converter laid out.
class TimeDomainDocumentView : public MainView, public MultiOpenGLWindowHost, public MultiOpenGLWindow::MultiOpenGLParentView
{
public:
    TimeDomainDocumentView(FileSession* session, MultiOpenGLMdiParentWindow* glWindow) : session(session), glWindow(glWindow)
    {
        session->setMainView(this);
    }
    ~TimeDomainDocumentView() override
    {
        session->setMainView(nullptr);
        // The session window deletes its children, the views.
        window.reset();
    }

    int32_t getScalePartsExtent(bool) const override { return 0; }
    bool updateLayout(bool, bool, bool, int32_t) override
    {
        layOut(session->getWindowGeometry());
        return true;
    }
    MultiOpenGLWindow* getMultiOpenGLWindow() const override { return window.get(); }
    bool handleEvent(QEvent*) override { return false; }
    void setDeferTarget(OpenGLChildWindow*) override {}

    void layOut(const QRect& area)
    {
        if (!window)
            makeViews();
        window->setGeometry(area);
        const Layout layout(markerStrip->getHeight());
        session->setViewSize(true, layout.spectrogram.width(), layout.spectrogram.height(), true, 0,
                             layout.spectrogram.height());
        const QPoint origin = area.topLeft();
        spectrogram->setGeometry(layout.spectrogram.translated(origin));
        markerStrip->setGeometry(layout.markers.translated(origin));
        frequencyAxis->setGeometry(layout.axis.translated(origin));
        frequencyAxis->setAxisExtent(static_cast<int>(session->getLinLogConverter(0).pixelTo));
        keyboard->setGeometry(layout.keyboard.translated(origin));
        ambitus->setGeometry(layout.ambitus.translated(origin));
        wave->setGeometry(layout.wave.translated(origin));
        ruler->setGeometry(layout.ruler.translated(origin));
        history->setGeometry(layout.history.translated(origin));
        shortAudio->setGeometry(layout.shortAudio.translated(origin));
        audioStrip->setGeometry(layout.audioStrip.translated(origin));
        shortEgg->setGeometry(layout.shortEgg.translated(origin));
        eggStrip->setGeometry(layout.eggStrip.translated(origin));
        window->markChildrenChanged();
    }

    FrequencyViewSpectrogram* spectrogram = nullptr;
    FreqViewMarkerView* markerStrip = nullptr;
    FreqViewFrequencyScale* frequencyAxis = nullptr;
    KeyboardView* keyboard = nullptr;
    AmbitusView* ambitus = nullptr;
    WaveView* wave = nullptr;
    TimeRulerView* ruler = nullptr;
    EggHistoryView* history = nullptr;
    ShortTermAudioView* shortAudio = nullptr;
    AudioStatusBarView* audioStrip = nullptr;
    ShortTermEggView* shortEgg = nullptr;
    EggStatusBarView* eggStrip = nullptr;

private:
    void makeViews()
    {
        window = std::make_unique<MultiOpenGLWindow>(glWindow, this, session);
        MultiOpenGLWindow* w = window.get();
        spectrogram = new FrequencyViewSpectrogram(session, session->getToneDispatcher(), w, 1);
        markerStrip = new FreqViewMarkerView(session, w, 30);
        frequencyAxis = new FreqViewFrequencyScale(session, 0, w, 40);
        keyboard = new KeyboardView(session, 0, w, 50);
        ambitus = new AmbitusView(session, 0, w, 60);
        wave = new WaveView(session, w, 70);
        ruler = new TimeRulerView(session, w, 71);
        history = new EggHistoryView(session, w, 80);
        shortAudio = new ShortTermAudioView(session, w, 81);
        audioStrip = new AudioStatusBarView(session, w, 82);
        shortEgg = new ShortTermEggView(session, w, 83);
        eggStrip = new EggStatusBarView(session, w, 84);
    }

    FileSession* session;
    MultiOpenGLMdiParentWindow* glWindow;
    std::unique_ptr<MultiOpenGLWindow> window;
};

// Counts the spectrogram's updates and the frames it drew last.
class RangeWatch : public FreqViewRangeListener
{
public:
    void onRangeShown(const FrameRange& frames, const TimeRange&) override
    {
        drawn = frames;
        ++count;
    }
    void onRangeChanged() override {}
    void onCursorMoved(int32_t, int32_t) override {}
    void onRangeRefresh() override {}

    FrameRange drawn;
    int count = 0;
};

// The engine with one session on the voice file (channel selection 2: the
// voice left, the EGG right), its EGG models switched on by the window
// layout, the document view and the GL window.
class VoiceScene
{
public:
    VoiceScene()
    {
        engine = std::make_unique<AppEngine>();
        engine->createImplementation(false);
        engine->getDeviceOptionsManager().recordingTempFolder = folder.path() + QStringLiteral("/TnTemp/");
        engine->getOptions().setAnalyzerDisplayMode(2);
        int32_t& visibility = engine->getOptions().windowLayout.windowVisibility;
        WindowVisibility::setEggHistory(visibility, true);
        WindowVisibility::setShortTermViews(visibility, true);
        session = engine->createFileSession(true, nullptr);
        const QString wav = folder.path() + QStringLiteral("/voice.wav");
        if (!writeVoiceWav(wav, 2.0))
            error = QStringLiteral("the sound file was not written");
        else
            open = session->openFile(wav, nullptr, &error);
        if (open)
            session->getFileManager()->setChannelSelection(2);
        session->getTimeRulerEventManager()->addFreqViewRangeListener(&watch);

        PaneStackLayout& layout = engine->getPaneLayout();
        window = std::make_unique<FakeScene::SceneGlWindow>(&layout);
        window->setFormat(FakeScene::windowFormat());
        window->resize(Layout::width, Layout::height);
        QObject::connect(window.get(), &QOpenGLWindow::frameSwapped, window.get(),
                         [w = window.get()] { ++w->swapCount; });
        view = std::make_unique<TimeDomainDocumentView>(session, window.get());
        layout.addWindow(session->getId());
        layout.setTilingMode(0);
    }
    ~VoiceScene()
    {
        session->getTimeRulerEventManager()->removeFreqViewRangeListener(&watch);
        // The views free their GL objects in the window's context.
        view.reset();
        window.reset();
        engine.reset();
    }

    // Runs the view updates until the spectrogram has drawn its visible
    // frames after this call; false on time-out.
    bool waitForSpectrogram()
    {
        FreqViewModelInput* input = session->getFreqViewModelInput();
        const int before = watch.count;
        return FakeScene::waitFor(
            [&] {
                engine->updateViewsIfIdle();
                const FrameRange visible = input->getVisibleFrames();
                return watch.count > before && watch.drawn.start <= visible.start && watch.drawn.end >= visible.end;
            },
            20000);
    }

    QTemporaryDir folder;
    std::unique_ptr<AppEngine> engine;
    std::unique_ptr<FakeScene::SceneGlWindow> window;
    FileSession* session = nullptr;
    std::unique_ptr<TimeDomainDocumentView> view;
    RangeWatch watch;
    bool open = false;
    QString error;
};


QRect device(const QRect& rect, double ratio)
{
    return QRect(QPoint(qRound(rect.left() * ratio), qRound(rect.top() * ratio)),
                 QSize(qRound(rect.width() * ratio), qRound(rect.height() * ratio)));
}

TEST(TimeDomainSceneTest, EveryViewOfTheSessionDrawsInItsOwnRectangle)
{
    if (!probeGl33Core(false))
        LUMO_LEAVE_WITHOUT_GL("no 3.3 core GL context");
    VoiceScene scene;
    ASSERT_TRUE(scene.open) << scene.error.toStdString();
    FileSession* session = scene.session;

    // Two markers: a labelled range and a point.
    FileMarkerData& markers = session->getFileMarkerData();
    markers.markers.emplace_back(session->getDatabaseFileId(), 501, FrameRange{24000, 48000},
                                 QStringLiteral("onset"), 0x0000E0, FileMarker::RangeKind, false);
    markers.markers.emplace_back(session->getDatabaseFileId(), 502, FrameRange{72000, 72000}, QString(), 0x30A030,
                                 FileMarker::PointKind, false);
    markers.sortMarkers();

    if (!FakeScene::showWindow(*scene.window, 10000))
        LUMO_LEAVE_WITHOUT_GL("the GL window was not shown and painted");
    TimeDomainDocumentView& view = *scene.view;
    ASSERT_NE(view.spectrogram, nullptr);

    // Logarithmic over 50..5000 Hz, through the engine as the axes do it.
    LinLogConverter wanted = session->getLinLogConverter(0);
    wanted.setScaleMode(LinLogConverter::Logarithmic, false);
    wanted.setRange(50.0, 5000.0, false);
    scene.engine->setFrequencyRange(wanted);
    view.layOut(session->getWindowGeometry());
    view.keyboard->onScaleChanged();
    // The cursor in the middle of the tone, for the short-term views.
    scene.engine->setTimeCursor(voiceRate, true, false);
    ASSERT_TRUE(scene.waitForSpectrogram());
    // The EGG history fills from its own thread: frames are taken until it
    // has drawn (the time that takes depends on the machine's load).
    const Layout layout(view.markerStrip->getHeight());
    QImage frame;
    FakeScene::waitFor(
        [&] {
            scene.engine->updateViewsIfIdle();
            frame = FakeScene::captureWindowFrame(*scene.window, 10000);
            return !frame.isNull() &&
                   FakeScene::shareOfContent(
                       frame, device(layout.history, frame.width() / static_cast<double>(Layout::width))) > 0.02;
        },
        20000);
    ASSERT_FALSE(frame.isNull());
    EXPECT_EQ(scene.window->errorAfterCapture, 0u);
    SceneTest::saveShot(frame, QStringLiteral("TimeDomainScene"));

    const double ratio = frame.width() / static_cast<double>(Layout::width);
    const struct
    {
        const char* name;
        QRect rect;
        double least;   // the smallest share of pixels off the background
    } views[] = {
        {"marker strip", layout.markers, 0.02},
        {"frequency axis", layout.axis, 0.02},
        {"spectrogram", layout.spectrogram, 0.02},
        {"keyboard", layout.keyboard, 0.2},
        {"pitch range", layout.ambitus, 0.05},
        {"waveform", layout.wave, 0.1},   // the tone fills most of it
        {"time ruler", layout.ruler, 0.1},
        {"EGG history", layout.history, 0.02},
        {"short-term audio", layout.shortAudio, 0.01},
        {"short-term EGG", layout.shortEgg, 0.01},
        {"audio strip", layout.audioStrip, 0.02},
        {"EGG strip", layout.eggStrip, 0.02},
    };
    // Each view draws inside its own rectangle: none is left as one colour.
    for (const auto& v : views)
        EXPECT_GT(FakeScene::shareOfContent(frame, device(v.rect, ratio)), v.least) << v.name;
    EXPECT_EQ(view.spectrogram->getDeviceRect(), device(layout.spectrogram, ratio));
    EXPECT_EQ(view.keyboard->getDeviceRect(), device(layout.keyboard, ratio));

    // The time axes line up: the time cursor (frame `voiceRate`) is one column of
    // the same colour at the spectrogram's pixel of that frame in a row of
    // the spectrogram, of the waveform and of the EGG history.
    const double cursorPixel = session->getFreqViewModelInput()->frameToPixel.map(voiceRate);
    const int cursorX = device(layout.spectrogram, ratio).left() + static_cast<int>(cursorPixel * ratio);
    const QRgb cursorColour = frame.pixel(cursorX, device(layout.spectrogram, ratio).top() + 20);
    for (const QRect& rect : {layout.spectrogram, layout.wave, layout.history}) {
        const QRect r = device(rect, ratio);
        std::vector<int> columns;
        for (int x = r.left(); x <= r.right(); ++x)
            if (frame.pixel(x, r.top() + 20) == cursorColour)
                columns.push_back(x);
        ASSERT_FALSE(columns.empty()) << SceneTest::hex(cursorColour);
        EXPECT_LE(columns.back() - columns.front(), 1) << SceneTest::hex(cursorColour);
        EXPECT_NEAR(columns.front(), cursorX, 1.0);
    }

    // The fundamental's row in the spectrogram: in a column a quarter in
    // of the sound, the lowest band of loud colours (red to yellow, over a
    // dark background) is centred between the converter's 250 and 200 Hz
    // rows, with the harmonics' bands above it.
    const LinLogConverter& axis = session->getLinLogConverter(0);
    const QRect spectrogram = device(layout.spectrogram, ratio);
    const int column = spectrogram.left() + spectrogram.width() / 4;   // clear of the cursor
    const auto loud = [&](int y) {
        const QColor c = frame.pixelColor(column, y);
        return c.red() >= 160 && c.blue() < 100;
    };
    int bottom = spectrogram.bottom();
    while (bottom >= spectrogram.top() && !loud(bottom)) --bottom;
    ASSERT_GE(bottom, spectrogram.top()) << "no tone in the spectrogram";
    // The pitch track crosses the band as a thin line of its own colour.
    const auto loudNear = [&](int y) {
        for (int k = 1; k <= 4; ++k)
            if (y - k >= spectrogram.top() && loud(y - k))
                return true;
        return false;
    };
    int top = bottom;
    while (top > spectrogram.top() && loudNear(top)) {
        --top;
        while (!loud(top)) --top;
    }
    const double row250 = spectrogram.top() + axis.frequencyToCoordinate(250.0) * ratio;
    const double row200 = spectrogram.top() + axis.frequencyToCoordinate(200.0) * ratio;
    const double centre = (top + bottom) / 2.0;
    EXPECT_GT(centre, row250) << top << ".." << bottom;
    EXPECT_LT(centre, row200) << top << ".." << bottom;
    int bandsAbove = 0;
    for (int y = top - 1; y > spectrogram.top(); --y) bandsAbove += loud(y) && !loud(y + 1);
    EXPECT_GE(bandsAbove, 3);
}

} // namespace
