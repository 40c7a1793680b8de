// Frame time of a scrolling spectrogram in the GL window area against three
// baselines measured in the same run: 1600x1000, one session on a 10 s,
// 220 Hz tone with a spectrogram pane (vertical frequency axis, 1,024 bins,
// 1300 columns), a spectrum pane beside it and the time ruler and the
// waveform below, while a feeder thread hands new columns over through the
// spectrogram's ColumnTripleBuffer at 44,100 / hop columns a second (hop =
// lrint(441,000 / pane width): ten seconds across the pane).
//   empty        every pane only filled;
//   bare         plus one quad over the spectrogram pane sampling an R32F
//                texture of the same size through the colour map (the least
//                a spectrogram can cost);
//   spectrogram  the spectrogram and spectrum painters with the feeder, and
//                the time ruler and the waveform drawing the session's tone;
//   bare panes   the bare pass's quad over each of the four panes: what the
//                frame would cost were every pane as cheap a pixel as the
//                bare pass. Its ratio to the bare pass is printed as the
//                floor the target meets on this renderer, where the cost of
//                a frame follows the pixels it shades.
// Frames run back to back (continuous rendering, no frame-interval cap),
// each finished with glFinish; 60 frames warm up each configuration, 600
// are timed. The four run in turn three times and each keeps its fastest
// round: on a shared machine (llvmpipe renders on the processor's cores)
// the other rounds measure the neighbours. Target: spectrogram - empty <=
// 1.5 x (bare - empty). Prints the figures; exits 0 whatever they are.
// Needs a display (Xvfb with a 1920x1200 screen).
#include "Views/FrequencyView/FrequencyViewTestSupport.h"
#include "Views/Painters/PainterTestSupport.h"
#include "Views/Window/FakeSceneTestSupport.h"
#include "Analysis/FreqViewModelInput.h"
#include "Analysis/RangeModel.h"
#include "Analysis/SpectrumModel.h"
#include "Drawing/DeviceContextQt.h"
#include "Engine/AppEngine.h"
#include "GL/GlContext.h"
#include "Options/QuillonOptions.h"
#include "Painters/FreqViewGLPainter.h"
#include "Painters/SpectrumGLPainter.h"
#include "Sessions/FileSession.h"
#include "Sessions/FileSessionViewData.h"
#include "Sessions/PaneStackLayout.h"
#include "Util/Rounding.h"
#include "Waveform/TimeRulerView.h"
#include "Waveform/WaveView.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QOpenGLBuffer>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QOpenGLShaderProgram>
#include <QOpenGLTexture>
#include <QOpenGLVertexArrayObject>
#include <QScreen>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

namespace {

constexpr int warmUpFrames = 60;
constexpr int timedFrames = 600;
constexpr int rounds = 3;
constexpr int binCount = 1024;
const QSize windowSize(1600, 1000);
const QRect spectrogramArea(0, 0, 1300, 700);
const QRect spectrumArea(1300, 0, 300, 700);
const QRect rulerArea(0, 700, 1600, 60);
const QRect waveformArea(0, 760, 1600, 240);

enum class Load { Empty, Bare, Painters, BarePanes };

// A pane that only fills its rectangle while nothing is drawn over it.
class PaneFill : public OpenGLChildWindow
{
public:
    PaneFill(MultiOpenGLWindow* parent, int id, uint32_t rgba) : OpenGLChildWindow(parent, id), color(rgba) {}
    bool getBackgroundColor(uint32_t& rgba) override
    {
        rgba = color;
        return true;
    }
    void paintGL() override {}

    Load load = Load::Empty;

private:
    uint32_t color;
};

// The bins of a bare pass over another pane: as many a pixel as the
// spectrogram pane has, so that each samples its texture alike.
int barePaneBins(int paneHeight)
{
    return std::max(1, static_cast<int>(std::lround(static_cast<double>(paneHeight) * binCount /
                                                    spectrogramArea.height())));
}

// One quad over the pane sampling an R32F texture through a colour map.
class BarePass
{
public:
    void draw(int bins, int columns)
    {
        if (!ready)
            initialize(bins, columns);
        vertexArray.bind();
        program.bind();
        bindTextureOnUnit(intensity.get(), 0, true);
        bindTextureOnUnit(colorMap.get(), 1, true);
        program.setUniformValue("intensityTexture", GLint(0));
        program.setUniformValue("colorTexture", GLint(1));
        QOpenGLContext::currentContext()->functions()->glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        bindTextureOnUnit(colorMap.get(), 1, false);
        bindTextureOnUnit(intensity.get(), 0, false);
        program.release();
        vertexArray.release();
    }

private:
    void initialize(int bins, int columns)
    {
        program.addShaderFromSourceCode(QOpenGLShader::Vertex,
                                        "#version 330\nin vec2 a_position;\nout vec2 v_texcoord;\n"
                                        "void main() { v_texcoord = a_position * 0.5 + 0.5;"
                                        " gl_Position = vec4(a_position, 0.0, 1.0); }\n");
        program.addShaderFromSourceCode(QOpenGLShader::Fragment,
                                        "#version 330\nuniform sampler2D intensityTexture;\n"
                                        "uniform sampler2D colorTexture;\nin vec2 v_texcoord;\n"
                                        "out vec4 fragment_color;\nvoid main() {\n"
                                        " float level = texture(intensityTexture, v_texcoord.yx).r;\n"
                                        " fragment_color = texture(colorTexture, vec2(level, 0.0)); }\n");
        program.link();
        vertexArray.create();
        vertexArray.bind();
        vertices.create();
        vertices.bind();
        const float quad[] = {-1.0f, -1.0f, 1.0f, -1.0f, -1.0f, 1.0f, 1.0f, 1.0f};
        vertices.allocate(quad, sizeof(quad));
        const int location = program.attributeLocation("a_position");
        program.enableAttributeArray(location);
        program.setAttributeBuffer(location, GL_FLOAT, 0, 2);
        vertices.release();
        vertexArray.release();

        std::vector<float> levels(static_cast<size_t>(bins) * static_cast<size_t>(columns));
        for (size_t i = 0; i < levels.size(); ++i)
            levels[i] = static_cast<float>((i * 7919) % 1000) / 1000.0f;
        intensity = std::make_unique<QOpenGLTexture>(QOpenGLTexture::Target2D);
        intensity->setFormat(QOpenGLTexture::R32F);
        intensity->setSize(bins, columns);
        intensity->setMipLevels(1);
        intensity->allocateStorage(QOpenGLTexture::Red, QOpenGLTexture::Float32);
        intensity->setData(QOpenGLTexture::Red, QOpenGLTexture::Float32, static_cast<const void*>(levels.data()));
        intensity->setMinMagFilters(QOpenGLTexture::Linear, QOpenGLTexture::Linear);
        intensity->setWrapMode(QOpenGLTexture::ClampToEdge);
        QImage map(4096, 2, QImage::Format_RGBA8888);
        for (int x = 0; x < 4096; ++x)
            for (int y = 0; y < 2; ++y)
                map.setPixelColor(x, y, QColor::fromHsv(x * 300 / 4096, 255, 255));
        colorMap = std::make_unique<QOpenGLTexture>(map, QOpenGLTexture::DontGenerateMipMaps);
        colorMap->setMinMagFilters(QOpenGLTexture::Linear, QOpenGLTexture::Linear);
        colorMap->setWrapMode(QOpenGLTexture::ClampToEdge);
        ready = true;
    }

    bool ready = false;
    QOpenGLShaderProgram program;
    QOpenGLVertexArrayObject vertexArray;
    QOpenGLBuffer vertices{QOpenGLBuffer::VertexBuffer};
    std::unique_ptr<QOpenGLTexture> intensity;
    std::unique_ptr<QOpenGLTexture> colorMap;
};

class SpectrogramPane : public PaneFill
{
public:
    SpectrogramPane(MultiOpenGLWindow* parent, FileSession* session, GLPainterParent* fake, ColumnTripleBuffer* columns)
        : PaneFill(parent, 1, 0xff201010u), dc(session->getLinLogConverter(0))
    {
        dc.vertical = true;
        painter = std::make_unique<FreqViewGLPainter>(fake, session, &dc, columns);
    }
    void resized(int width, int height) override
    {
        dc.setArea(width, height);
        painter->resize(width, height, devicePixelRatio());
    }
    void paintGL() override
    {
        if (load == Load::Bare || load == Load::BarePanes)
            bare.draw(binCount, rect.width());
        else if (load == Load::Painters)
            painter->paint();
    }

private:
    DeviceContextQt dc;
    std::unique_ptr<FreqViewGLPainter> painter;
    BarePass bare;
};

// The session's time ruler or waveform; the baselines see only its
// background fill. Keeps the time its draws take on the GUI thread (where
// the GL driver may do the geometry's work before it returns).
template <class View>
class WaveformPane : public View
{
public:
    WaveformPane(FileSession* session, MultiOpenGLWindow* parent, int id) : View(session, parent, id) {}
    void paintGL() override
    {
        if (load == Load::BarePanes)
            bare.draw(barePaneBins(View::rect.height()), View::rect.width());
        if (load != Load::Painters)
            return;
        QElapsedTimer clock;
        clock.start();
        View::paintGL();
        paintNs += clock.nsecsElapsed();
        ++paints;
    }
    double msPerPaint() const { return paints > 0 ? static_cast<double>(paintNs) / 1e6 / paints : 0.0; }

    Load load = Load::Empty;

private:
    BarePass bare;
    int64_t paintNs = 0;
    int64_t paints = 0;
};

class SpectrumPane : public PaneFill
{
public:
    SpectrumPane(MultiOpenGLWindow* parent, FileSession* session, GLPainterParent* fake)
        : PaneFill(parent, 11, 0xff102010u), dc(session->getLinLogConverter(1))
    {
        dc.vertical = true;
        painter = std::make_unique<SpectrumGLPainter>(fake, session, &dc);
    }
    void resized(int width, int height) override
    {
        dc.setArea(width, height);
        painter->resize(width, height, devicePixelRatio());
    }
    void paintGL() override
    {
        if (load == Load::Painters)
            painter->paint();
        else if (load == Load::BarePanes)
            bare.draw(barePaneBins(rect.height()), rect.width());
    }

private:
    DeviceContextQt dc;
    std::unique_ptr<SpectrumGLPainter> painter;
    BarePass bare;
};

// The document view of the one session: the four panes in the session's
// rectangle, the frequency panes' sizes given to the session as the real
// document view gives them, so that the time ruler and the waveform follow
// its frames.
class TimingView : public MainView, public MultiOpenGLWindowHost, public MultiOpenGLWindow::MultiOpenGLParentView
{
public:
    TimingView(FileSession* session, MultiOpenGLMdiParentWindow* glWindow, ColumnTripleBuffer* columns)
        : session(session), glWindow(glWindow), columns(columns), devicePixelRatio(glWindow->devicePixelRatioF())
    {
        session->setMainView(this);
    }
    ~TimingView() override
    {
        session->setMainView(nullptr);
        window.reset();
    }

    int32_t getScalePartsExtent(bool) const override { return 0; }
    bool updateLayout(bool, bool, bool, int32_t) override
    {
        if (!window) {
            window = std::make_unique<MultiOpenGLWindow>(glWindow, this, session);
            fills.push_back(new SpectrogramPane(window.get(), session, &fake, columns));
            fills.push_back(new SpectrumPane(window.get(), session, &fake));
            ruler = new WaveformPane<TimeRulerView>(session, window.get(), 2);
            wave = new WaveformPane<WaveView>(session, window.get(), 3);
            panes = {fills[0], fills[1], ruler, wave};
        }
        const QRect area = session->getWindowGeometry();
        window->setGeometry(area);
        session->setViewSize(true, spectrogramArea.width(), spectrogramArea.height(), true, spectrumArea.width(),
                             spectrumArea.height());
        const QRect places[] = {spectrogramArea, spectrumArea, rulerArea, waveformArea};
        for (size_t i = 0; i < panes.size(); ++i)
            panes[i]->setGeometry(places[i].translated(area.topLeft()));
        // The spectrum's intensity colours start at its pane's left edge in
        // window device pixels, counted as gl_FragCoord counts them.
        const QRect spectrum = panes[1]->getDeviceRect();
        fake.origin = QPoint(spectrum.x(), static_cast<int>(windowSize.height() * devicePixelRatio) -
                                               spectrum.y() - spectrum.height());
        window->markChildrenChanged();
        return true;
    }
    MultiOpenGLWindow* getMultiOpenGLWindow() const override { return window.get(); }
    bool handleEvent(QEvent*) override { return true; }
    void setDeferTarget(OpenGLChildWindow*) override {}

    void setLoad(Load load)
    {
        for (PaneFill* pane : fills)
            pane->load = load;
        ruler->load = load;
        wave->load = load;
    }

    // Filled columns of the ruler's and the waveform's outputs: a tone
    // fills every visible one.
    std::pair<int, int> filledColumns() const
    {
        auto filled = [](const WaveViewModelOutput* output) {
            int n = 0;
            if (!output || output->columns.empty())
                return n;
            for (int c = 0; c < output->columnCount; ++c) {
                const size_t slot = static_cast<size_t>((c + output->ringOffset) % output->columns.size());
                if (!isEmptyWaveColumn(output->columns[slot]))
                    ++n;
            }
            return n;
        };
        return {filled(ruler->getOutput()), filled(wave->getOutput())};
    }
    std::pair<double, double> msPerPaint() const { return {ruler->msPerPaint(), wave->msPerPaint()}; }

private:
    FileSession* session;
    MultiOpenGLMdiParentWindow* glWindow;
    ColumnTripleBuffer* columns;
    double devicePixelRatio;
    PainterScene::FakePainterParent fake;
    std::unique_ptr<MultiOpenGLWindow> window;
    std::vector<PaneFill*> fills;
    WaveformPane<TimeRulerView>* ruler = nullptr;
    WaveformPane<WaveView>* wave = nullptr;
    std::vector<OpenGLChildWindow*> panes;
};

// An engine with one session on a 10 s, 220 Hz tone at 44.1 kHz, its update
// threads stopped: the benchmark feeds the spectrogram itself.
class ToneSession
{
public:
    ToneSession()
    {
        engine = std::make_unique<AppEngine>();
        engine->createImplementation(false);
        if (!folder.isValid())
            return;
        const QString path = folder.filePath(QStringLiteral("tone.wav"));
        if (!FrequencyScene::writeSineWav(path, 44100, 10.0, 220.0))
            return;
        FileSession* opened = engine->createFileSession(false, nullptr);
        if (!opened || !opened->openFile(path, nullptr))
            return;
        opened->getViewData()->stopThreads();
        session = opened;
    }
    ToneSession(const ToneSession&) = delete;
    ToneSession& operator=(const ToneSession&) = delete;

    bool isValid() const { return session != nullptr; }
    FileSession* getSession() const { return session; }
    AppEngine& getEngine() const { return *engine; }

private:
    QTemporaryDir folder;
    std::unique_ptr<AppEngine> engine;
    FileSession* session = nullptr;
};

// Hands a new column over every 1 / rate seconds, as the spectrogram's
// update thread does while the view scrolls: the batch a reader did not
// take yet grows by the column.
class Feeder
{
public:
    Feeder(ColumnTripleBuffer& buffer, int width, double columnsPerSecond)
        : buffer(buffer), width(width), period(1.0 / columnsPerSecond)
    {
    }
    ~Feeder() { stop(); }

    void start()
    {
        running = true;
        thread = std::thread([this] { run(); });
    }
    void stop()
    {
        running = false;
        if (thread.joinable())
            thread.join();
    }
    int64_t getPublished() const { return published.load(); }

private:
    void fill(ColumnBatch& batch, int32_t column)
    {
        float* values = batch.columnPointer(column);
        const int32_t height = batch.columnHeight();
        for (int32_t k = 0; k < height; ++k)
            values[k] = 0.5f + 0.5f * std::sin(0.02f * static_cast<float>(k) + 0.05f * static_cast<float>(column));
    }

    void run()
    {
        int32_t first = 0;
        bool pending = false;
        {
            ColumnBatch& batch = buffer.writerBatch();
            batch.clear();
            batch.visibleColumns = {0, width};
            batch.ringSize = width;
            batch.ringOffset = 0;
            batch.fullUpdate = 1;
            batch.allocate(FrameRange(0, width), true);
            for (int32_t c = 0; c < width; ++c)
                fill(batch, c);
            batch.hasData = 1;
            pending = buffer.publish();
        }
        auto next = std::chrono::steady_clock::now();
        while (running) {
            next += std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(period));
            std::this_thread::sleep_until(next);
            ++first;
            ColumnBatch& batch = buffer.writerBatch();
            if (!pending)
                batch.clear();
            batch.clipToRange(FrameRange(first, first + width));
            batch.visibleColumns = {first, first + width};
            batch.ringSize = width;
            batch.ringOffset = first % width;
            const int32_t column = first + width - 1;
            batch.allocate(FrameRange(column, column + 1), true);
            fill(batch, column);
            batch.hasData = 1;
            pending = buffer.publish();
            ++published;
        }
    }

    ColumnTripleBuffer& buffer;
    int width;
    double period;
    std::atomic<bool> running{false};
    std::atomic<int64_t> published{0};
    std::thread thread;
};

struct Figures
{
    double msPerFrame = -1.0;
    double fps = 0.0;
    // Processor time of the whole process (every llvmpipe thread) a frame:
    // steadier than the frame time when other work shares the cores.
    double cpuMsPerFrame = -1.0;
};

double processCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

Figures measure(FakeScene::SceneGlWindow& window)
{
    Figures figures;
    const int start = window.swapCount;
    if (!FakeScene::waitFor([&] { return window.swapCount >= start + warmUpFrames; }, 60000))
        return figures;
    QElapsedTimer clock;
    const int timedStart = window.swapCount;
    clock.start();
    const double cpuStart = processCpuMs();
    if (!FakeScene::waitFor([&] { return window.swapCount >= timedStart + timedFrames; }, 600000))
        return figures;
    const double cpu = processCpuMs() - cpuStart;
    const double elapsed = static_cast<double>(clock.nsecsElapsed()) / 1e6;
    const int frames = window.swapCount - timedStart;
    figures.msPerFrame = elapsed / frames;
    figures.fps = 1000.0 / figures.msPerFrame;
    figures.cpuMsPerFrame = cpu / frames;
    return figures;
}

} // namespace

int main(int argc, char** argv)
{
    // Qt otherwise waits 5 ms before it delivers an update request.
    qputenv("QT_QPA_UPDATE_IDLE_TIME", "0");
    QApplication app(argc, argv);
    Q_INIT_RESOURCE(Views);
    registerFrameRangeMetaTypes();
    if (!probeGl33Core(false)) {
        std::printf("no 3.3 core GL context\n");
        return 1;
    }

    ToneSession scene;
    if (!scene.isValid()) {
        std::printf("the session could not be made\n");
        return 1;
    }
    FileSession* session = scene.getSession();
    const int columns = spectrogramArea.width();
    const int32_t hop = static_cast<int32_t>(roundHalfUp(441000.0 / columns));
    const double columnsPerSecond = 44100.0 / hop;

    // The spectrogram: 1,024 values a column on a logarithmic axis up the
    // pane; the spectrum: one fixed curve on the same axis.
    LinLogConverter axis;
    axis.setScaleMode(LinLogConverter::Logarithmic, false);
    axis.setRange(55.0, 11000.0, false);
    axis.setPixelExtent(spectrogramArea.height());
    axis.vertical = true;
    FrequencyViewSettings settings;
    settings.columnCapacity = columns;
    settings.pixelCount = spectrogramArea.height();
    settings.binCount = binCount;
    settings.rate = 44100;
    settings.axis = axis;
    settings.fixedCount = binCount;
    session->getLinLogConverter(0) = axis;
    session->getLinLogConverter(1) = axis;
    ColumnTripleBuffer buffer;
    buffer.setSettings(settings);
    FrequencyViewSettings spectrumSettings = settings;
    spectrumSettings.fixedCount = 0;
    SpectrumModel* spectrum = session->getSpectrumModel();
    spectrum->setAxisSettings(spectrumSettings);
    std::vector<float>& curve = *spectrum->getPrimary().getOutput();
    curve.resize(binCount);
    for (int i = 0; i < binCount; ++i)
        curve[static_cast<size_t>(i)] = -70.0f + 50.0f * std::exp(-0.002f * static_cast<float>(i));
    spectrum->publish();
    session->getFreqViewModelInput()->setIntensityRange(0.0, 100.0);

    AppEngine& engine = scene.getEngine();
    PaneStackLayout& layout = engine.getPaneLayout();
    auto window = std::make_unique<FakeScene::SceneGlWindow>(&layout);
    window->setFormat(FakeScene::windowFormat());
    window->resize(windowSize);
    QObject::connect(window.get(), &QOpenGLWindow::frameSwapped, window.get(), [w = window.get()] { ++w->swapCount; });
    auto view = std::make_unique<TimingView>(session, window.get(), &buffer);
    layout.addWindow(session->getId());
    layout.setTilingMode(0);
    window->setMinimumFrameInterval(0);
    window->finishEachFrame = true;
    if (QScreen* screen = QGuiApplication::primaryScreen())
        window->setPosition(screen->geometry().topLeft());
    window->setPaintingEnabled(true);
    if (!FakeScene::waitFor([&] { return window->isExposed() && window->swapCount > 0; }, 10000)) {
        std::printf("the GL window could not be shown\n");
        return 1;
    }
    // The session's view update gives the time ruler the whole file and the
    // waveform the frequency panes' frames; its spectrogram pass is stopped
    // again, since the feeder stands in for it.
    std::pair<int, int> filled{0, 0};
    const bool drawn = FakeScene::waitFor(
        [&] {
            engine.updateViewsIfIdle();
            filled = view->filledColumns();
            return filled.first > 0 && filled.second > 0;
        },
        10000);
    session->getViewData()->stopThreads();
    if (!drawn) {
        std::printf("the time ruler and the waveform got no columns (%d, %d)\n", filled.first, filled.second);
        return 1;
    }

    Feeder feeder(buffer, columns, columnsPerSecond);
    constexpr int loadCount = 4;
    Figures figures[loadCount];
    double cpuBest[loadCount] = {-1.0, -1.0, -1.0, -1.0};
    const Load loads[loadCount] = {Load::Empty, Load::Bare, Load::Painters, Load::BarePanes};
    window->setContinuousRendering(true);
    for (int round = 0; round < rounds; ++round) {
        for (int i = 0; i < loadCount; ++i) {
            view->setLoad(loads[i]);
            if (loads[i] == Load::Painters)
                feeder.start();
            const Figures measured = measure(*window);
            if (loads[i] == Load::Painters)
                feeder.stop();
            if (measured.msPerFrame <= 0.0) {
                std::printf("the frames did not come\n");
                return 1;
            }
            if (figures[i].msPerFrame <= 0.0 || measured.msPerFrame < figures[i].msPerFrame)
                figures[i] = measured;
            if (cpuBest[i] <= 0.0 || measured.cpuMsPerFrame < cpuBest[i])
                cpuBest[i] = measured.cpuMsPerFrame;
        }
    }
    window->setContinuousRendering(false);
    const int64_t published = feeder.getPublished();

    const double painters = figures[2].msPerFrame - figures[0].msPerFrame;
    const double bare = figures[1].msPerFrame - figures[0].msPerFrame;
    const double ratio = bare > 0.0 ? painters / bare : 0.0;
    const char* threads = std::getenv("LP_NUM_THREADS");
    window->makeCurrent();
    const auto* renderer = reinterpret_cast<const char*>(window->context()->functions()->glGetString(GL_RENDERER));
    std::printf("spectrogram 1600x1000: pane %dx%d, %d bins, hop %d (%.1f columns/s, %lld handed over), "
                "spectrum %dx%d, %d warm-up and %d timed frames, best of %d rounds\n",
                columns, spectrogramArea.height(), binCount, hop, columnsPerSecond, static_cast<long long>(published),
                spectrumArea.width(), spectrumArea.height(), warmUpFrames, timedFrames, rounds);
    const std::pair<double, double> paints = view->msPerPaint();
    std::printf("time ruler %dx%d, %d columns filled, %.3f ms a paint on the GUI thread; "
                "waveform %dx%d, %d columns filled, %.3f ms\n",
                rulerArea.width(), rulerArea.height(), filled.first, paints.first, waveformArea.width(),
                waveformArea.height(), filled.second, paints.second);
    const char* names[loadCount] = {"empty: fills only", "bare: one R32F quad through the colour map",
                                    "painters, ruler and waveform, feeder running",
                                    "bare panes: the bare quad over all four panes"};
    for (int i = 0; i < loadCount; ++i)
        std::printf("%-52s %8.3f ms/frame %8.1f fps\n", names[i], figures[i].msPerFrame, figures[i].fps);
    std::printf("%-52s %8.3f ms (bare - empty %.3f ms)\n", "spectrogram - empty", painters, bare);
    std::printf("%-52s %8.2f (target <= 1.5) %s\n", "ratio", ratio, ratio <= 1.5 ? "ok" : "OVER TARGET");
    const double barePanes = figures[3].msPerFrame - figures[0].msPerFrame;
    std::printf("%-52s %8.2f (bare panes - empty %.3f ms over bare - empty)\n", "floor: every pane as the bare pass",
                bare > 0.0 ? barePanes / bare : 0.0, barePanes);
    // The same comparison in processor time, each load's least of its rounds.
    const double cpuBare = cpuBest[1] - cpuBest[0];
    std::printf("processor ms/frame: empty %.3f, bare %.3f, painters %.3f; ratio %.2f\n", cpuBest[0], cpuBest[1],
                cpuBest[2], cpuBare > 0.0 ? (cpuBest[2] - cpuBest[0]) / cpuBare : 0.0);
    std::printf("GL_SAMPLES %d, LP_NUM_THREADS %s, cores %d, renderer %s\n", [&] {
        GLint samples = -1;
        window->context()->functions()->glGetIntegerv(GL_SAMPLES, &samples);
        return samples;
    }(), threads ? threads : "unset", QThread::idealThreadCount(), renderer ? renderer : "unknown");
    // The painters' GL objects go with the context current.
    view.reset();
    window->doneCurrent();
    window.reset();
    return 0;
}
