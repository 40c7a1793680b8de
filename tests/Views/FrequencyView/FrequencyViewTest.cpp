// The frequency views as child windows of a session: the queued hand-over
// from the update threads, the paint protocol with its painter, the context
// menu and the wheel, tone-status and marker notifications, the slider
// handles' hover and the ruler labels. No GL window: nothing is drawn.
#include "Analysis/FreqViewModelInput.h"
#include "Analysis/TimeRulerEventManager.h"
#include "Analysis/WaveViewModelInput.h"
#include "Engine/AppEngine.h"
#include "FrequencyView/FrequencyView.h"
#include "Painters/FreqViewGLPainterBase.h"
#include "Sessions/FileSession.h"
#include "Settings/ColorTable.h"
#include "Tones/SliderData.h"
#include "Ui/MainApp.h"
#include "Views/FrequencyView/FrequencyViewTestSupport.h"
#include "Views/GL/GlTestSupport.h"
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPainter>
#include <QTemporaryDir>
#include <QThread>
#include <QWheelEvent>
#include <cmath>
#include <deque>
#include <gtest/gtest.h>
#include <memory>

namespace {

using FrequencyScene::Scene;

// Processes events for ms milliseconds (queued calls that may come late).
void settle(int ms)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        QThread::usleep(500);
    }
}

// Answers paint() from a script (false once it runs out) and counts.
class ScriptedPainter : public FreqViewGLPainterBase
{
public:
    explicit ScriptedPainter(std::deque<bool> answers) : answers(std::move(answers)) {}
    void resize(int, int, double) override {}
    bool paint() override
    {
        ++paints;
        if (answers.empty())
            return false;
        const bool answer = answers.front();
        answers.pop_front();
        return answer;
    }
    bool isSpectrumPainter() const override { return false; }
    void applyColors() override {}
    bool isVertical() const override { return true; }

    std::deque<bool> answers;
    int paints = 0;
};

// A spectrogram view that counts its repaint requests and, when given a
// script, paints with a ScriptedPainter (none otherwise).
class ProbeSpectrogram : public FrequencyViewSpectrogram
{
public:
    using FrequencyViewSpectrogram::FrequencyViewSpectrogram;

    void update() override
    {
        ++updates;
        updateThread = QThread::currentThread();
    }
    void requestRepaint() override { ++repaints; }
    void ensurePainter() override {}
    ScriptedPainter* paintWith(std::deque<bool> answers)
    {
        auto painter = std::make_unique<ScriptedPainter>(std::move(answers));
        ScriptedPainter* raw = painter.get();
        setPainter(std::move(painter));
        return raw;
    }

    int updates = 0;
    int repaints = 0;
    QThread* updateThread = nullptr;
};

// Counts the drawn ranges the frequency-view range listeners hear of.
class RangeSpy : public FreqViewRangeListener
{
public:
    void onRangeShown(const FrameRange& frames, const TimeRange&) override
    {
        ranges.push_back(frames);
        threads.push_back(QThread::currentThread());
    }
    void onRangeChanged() override {}
    void onCursorMoved(int32_t, int32_t) override {}
    void onRangeRefresh() override {}

    std::vector<FrameRange> ranges;
    std::vector<QThread*> threads;
};

// What the application object shows: the menus the views ask for.
class FreqViewMenuSpy : public MainApp
{
public:
    void saveDockLayout(Options::AuxWindowLayout&) override {}
    void restoreDockLayout(const Options::AuxWindowLayout&) override {}
    bool openMarkerFile(const FileMarker&, bool&) override { return false; }
    bool popupMenuAtWindow(int32_t menu, const QPoint& globalPosition, bool showExtra) override
    {
        menus.push_back(menu);
        positions.push_back(globalPosition);
        extras.push_back(showExtra);
        return true;
    }

    std::vector<int32_t> menus;
    std::vector<QPoint> positions;
    std::vector<bool> extras;
};

class FrequencyViewTest : public ::testing::Test
{
protected:
    // Without a window unless asked for: nothing here draws.
    std::unique_ptr<Scene> makeScene(int displayType, bool verticalSpectrum = true, bool withWindow = false)
    {
        auto scene = FrequencyScene::makeToneScene(dir.path(), displayType, verticalSpectrum, withWindow);
        EXPECT_TRUE(scene->isOpen()) << scene->getError().toStdString();
        return scene;
    }
    // A probe in the scene's session window, over the spectrogram's place.
    static ProbeSpectrogram* addProbe(Scene& scene)
    {
        FileSession* session = scene.getSession();
        auto* probe = new ProbeSpectrogram(session, session->getToneDispatcher(),
                                           scene.getView().getMultiOpenGLWindow(), 7);
        probe->setGeometry(QRect(0, 0, 400, 300));
        return probe;
    }

    QTemporaryDir dir;
};

TEST_F(FrequencyViewTest, ColumnsReadyOnAnUpdateThreadReachTheGuiThreadOnce)
{
    auto scene = makeScene(3);
    FrequencyViewSpectrogram& view = *scene->getView().getSpectrogram();
    RangeSpy spy;
    TimeRulerEventManager& manager = *scene->getSession()->getTimeRulerEventManager();
    // The session's own update thread stays out of it: stopped, and what it
    // posted delivered before the spy listens.
    manager.stopThreads();
    settle(50);
    manager.addFreqViewRangeListener(&spy);
    const FrameRange range(800, 4800);

    QThread* worker = QThread::create([&] { view.onColumnsReady(range); });
    worker->start();
    ASSERT_TRUE(worker->wait(5000));
    delete worker;
    EXPECT_TRUE(spy.ranges.empty()) << "nothing happens before the GUI thread's event loop runs";
    settle(200);

    ASSERT_EQ(spy.ranges, std::vector<FrameRange>{range});
    EXPECT_EQ(spy.threads[0], QCoreApplication::instance()->thread());
    // The slot took the time mapping from the range.
    const double secondsPerFrame = scene->getSession()->getFreqViewModelInput()->getSecondsPerFrame();
    EXPECT_DOUBLE_EQ(view.getCentreTime(), 2800 * secondsPerFrame);
    EXPECT_DOUBLE_EQ(view.getTimeSpan(), 4000 * secondsPerFrame);
    manager.removeFreqViewRangeListener(&spy);
}

TEST_F(FrequencyViewTest, APainterThatFindsNewerDataTwiceAsksForExactlyOneMoreFrame)
{
    auto scene = makeScene(2);
    ProbeSpectrogram* probe = addProbe(*scene);
    struct Case
    {
        std::deque<bool> answers;
        int paints;
        int updates;
    };
    const Case cases[] = {
        {{false}, 1, 0},
        {{true, false}, 2, 0},
        {{true, true}, 2, 1},
        {{true, true, true}, 2, 1},
    };
    for (const Case& c : cases) {
        ScriptedPainter* painter = probe->paintWith(c.answers);
        probe->updates = 0;
        probe->paintGL();
        EXPECT_EQ(painter->paints, c.paints);
        EXPECT_EQ(probe->updates, c.updates);
    }
    // Without a painter nothing is drawn and no frame asked for.
    probe->paintWith({});
    ProbeSpectrogram* bare = addProbe(*scene);
    bare->updates = 0;
    bare->paintGL();
    EXPECT_EQ(bare->getPainter(), nullptr);
    EXPECT_EQ(bare->updates, 0);
}

TEST_F(FrequencyViewTest, TheContextMenuIsTheSpectrumsOnTheSpectrumAndTheSpectrogramsElsewhere)
{
    FreqViewMenuSpy app;
    auto scene = makeScene(3);
    scene->getEngine().setMainApp(&app);
    FrequencyViewSpectrum& spectrum = *scene->getView().getSpectrum();
    FrequencyViewSpectrogram& spectrogram = *scene->getView().getSpectrogram();
    const QPoint at(40, 60);
    for (FrequencyView* view : {static_cast<FrequencyView*>(&spectrum), static_cast<FrequencyView*>(&spectrogram)}) {
        QContextMenuEvent event(QContextMenuEvent::Mouse, at);
        EXPECT_TRUE(view->event(&event));
    }
    EXPECT_EQ(app.menus, (std::vector<int32_t>{0, 1}));
    EXPECT_EQ(app.positions, (std::vector<QPoint>{spectrum.mapToGlobal(at), spectrogram.mapToGlobal(at)}));
    EXPECT_EQ(app.extras, (std::vector<bool>{false, false}));
    scene->getEngine().setMainApp(nullptr);
}

TEST_F(FrequencyViewTest, TheSpectrogramZoomsByWheelOnlyStrictlyInsideItsTimeAxis)
{
    auto scene = makeScene(2);
    FrequencyViewSpectrogram& view = *scene->getView().getSpectrogram();
    FreqViewModelInput& input = *scene->getSession()->getFreqViewModelInput();
    const int extent = view.getWidth();
    struct Case
    {
        int x;
        bool zooms;
    };
    const Case cases[] = {{0, false}, {extent - 1, false}, {1, true}, {extent / 2, true}, {extent - 2, true}};
    for (const Case& c : cases) {
        const int32_t hop = input.hop();
        QWheelEvent wheel(QPointF(c.x, 50), QPointF(c.x, 50), QPoint(), QPoint(0, 120), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        EXPECT_TRUE(view.event(&wheel));
        EXPECT_EQ(input.hop() != hop, c.zooms) << c.x;
        EXPECT_TRUE(std::isfinite(view.timeAtPixel(c.x)));
    }
}

TEST_F(FrequencyViewTest, ToneStatusRepaintsOnlyForThisSessionsOvertoneAndAllGroups)
{
    auto scene = makeScene(2);
    ProbeSpectrogram* probe = addProbe(*scene);
    ToneSelectionOwner other;
    ToneSelectionOwner* own = probe->getSessionToneOwner();
    struct Case
    {
        ToneSelectionOwner* owner;
        int group;
        bool repaints;
    };
    const Case cases[] = {{&other, 1, false}, {&other, 4, false}, {own, 0, false},
                          {own, 2, false},    {own, 1, true},     {own, 4, true}};
    for (const Case& c : cases) {
        probe->repaints = 0;
        probe->doUpdateToneStatus(c.owner, c.group);
        EXPECT_EQ(probe->repaints, c.repaints ? 1 : 0) << c.group;
    }
    // The dispatcher may call from any thread: posted to the GUI thread.
    probe->repaints = 0;
    QThread* worker = QThread::create([&] { probe->onTonesChanged(own, 1); });
    worker->start();
    ASSERT_TRUE(worker->wait(5000));
    delete worker;
    EXPECT_EQ(probe->repaints, 0);
    settle(100);
    EXPECT_EQ(probe->repaints, 1);
}

TEST_F(FrequencyViewTest, MarkerChangesFromAnotherThreadArePostedToTheGuiThread)
{
    auto scene = makeScene(2);
    ProbeSpectrogram* probe = addProbe(*scene);
    probe->updates = 0;
    QThread* worker = QThread::create([&] { probe->onMarkersChanged(); });
    worker->start();
    ASSERT_TRUE(worker->wait(5000));
    delete worker;
    settle(100);
    EXPECT_EQ(probe->updates, 1);
    EXPECT_EQ(probe->updateThread, QCoreApplication::instance()->thread());
    // On the GUI thread the repaint comes at once.
    probe->onMarkersChanged();
    EXPECT_EQ(probe->updates, 2);
}

TEST_F(FrequencyViewTest, SliderHandlesFollowTheHoverOnlyWhileSlidersOrFilterBandsShow)
{
    auto scene = makeScene(2);
    FrequencyViewSpectrogram& view = *scene->getView().getSpectrogram();
    // Neither sliders nor bands: nothing changes.
    view.noteHover(true, true);
    EXPECT_FALSE(view.getSliderHandlesFlag());
    EXPECT_FALSE(view.isHandleHideTimerActive());

    scene->getSession()->addFilterBand(440.0);
    view.noteHover(false, true);
    EXPECT_TRUE(view.isHandleHideTimerActive());
    EXPECT_FALSE(view.getSliderHandlesFlag());
    view.noteHover(true, false);
    EXPECT_FALSE(view.isHandleHideTimerActive());
    EXPECT_TRUE(view.getSliderHandlesFlag());
    // Leaving the resting tool only stops the timer; now hides them.
    view.noteHover(true, true);
    view.hideSliderHandles(false);
    EXPECT_FALSE(view.isHandleHideTimerActive());
    EXPECT_TRUE(view.getSliderHandlesFlag());
    view.hideSliderHandles(true);
    EXPECT_FALSE(view.getSliderHandlesFlag());
}

// Whether anything but the background was painted into the rectangle of
// image.
bool inked(const QImage& image, const QRect& rect, QRgb background)
{
    for (int y = std::max(0, rect.top()); y <= std::min(image.height() - 1, rect.bottom()); ++y)
        for (int x = std::max(0, rect.left()); x <= std::min(image.width() - 1, rect.right()); ++x)
            if (image.pixel(x, y) != background)
                return true;
    return false;
}

// The overlay pass of a view over its background.
QImage paintOverlayOf(FrequencyView& view)
{
    QImage image(view.getWidth(), view.getHeight(), QImage::Format_RGB32);
    image.fill(ColorTable::getQColor(7));
    QPainter painter(&image);
    view.paintOverlay(&painter);
    return image;
}

TEST_F(FrequencyViewTest, RulerLabelsAreNumberedAlongAHorizontalSpectrumAndNeverOnTheSpectrogram)
{
    struct Case
    {
        int displayType;
        bool rulerLabelsOnSecondary;
        bool drawn;
    };
    // Type 1: the spectrum alone; type 3: the secondary spectrum (labels
    // only when asked for) beside the spectrogram.
    const Case cases[] = {{1, false, true}, {3, false, false}, {3, true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.displayType << c.rulerLabelsOnSecondary);
        auto scene = makeScene(c.displayType, false);
        RulerData& rulers = scene->getSession()->getSliderData().frequencyRulers;
        rulers.addRuler(300.0f);
        rulers.addRuler(1000.0f);
        rulers.lines[0].axisPixel[1] = 20;
        rulers.lines[1].axisPixel[1] = 120;
        FrequencyViewSpectrum& spectrum = *scene->getView().getSpectrum();
        spectrum.setRulerLabelsOnSecondary(c.rulerLabelsOnSecondary);
        const int h = spectrum.getHeight();
        const int offset = spectrum.getRulerLabelOffset();

        const QImage image = paintOverlayOf(spectrum);
        const QRgb background = ColorTable::getQColor(7).rgb();
        EXPECT_EQ(inked(image, QRect(20 + offset, h - 20, 30, 18), background), c.drawn);
        EXPECT_EQ(inked(image, QRect(120 + offset, h - 20, 30, 18), background), c.drawn);
        // Nothing left of the first label, nothing above them.
        EXPECT_FALSE(inked(image, QRect(0, 0, 20 + offset, h), background));
        EXPECT_FALSE(inked(image, QRect(0, 0, image.width(), h - 21), background));
        if (c.displayType == 3) {
            FrequencyViewSpectrogram& spectrogram = *scene->getView().getSpectrogram();
            spectrogram.setRulerLabelsOnSecondary(true);
            const QImage empty = paintOverlayOf(spectrogram);
            EXPECT_FALSE(inked(empty, empty.rect(), background));
        }
        if (c.drawn)
            GlTestSupport::saveTestImage(image, QStringLiteral("FrequencyView-rulerLabels-type%1").arg(c.displayType));
    }
}

} // namespace
