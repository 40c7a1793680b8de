/*
 * Drives the vowel chart widget with synthetic mouse events and compares what it draws and what it
 * writes into the engine. A pointer position becomes an F1 and F2 pair, which goes into the
 * current node's filters, into the session's rulers and to the formant player, whose output the
 * test holds in place of a sound card. The fixture makes the engine first and the chart last.
 * Options, path nodes and sessions are mostly set up before the chart, and applyOptions() or
 * onChangeRulers() brings it up to date after later changes. Vowel editing adds movable items on
 * top.
 */
#include "ToolDialogs/IPAChartView.h"
#include "Analysis/Line.h"
#include "Devices/ManualPlayer.h"
#include "Engine/AppEngine.h"
#include "Engine/AppEngineImplementation.h"
#include "Graph/Node.h"
#include "MainWindow/ContextMenuID.h"
#include "Options/IPAChartData.h"
#include "Options/QuillonOptions.h"
#include "Sessions/FileSession.h"
#include "Devices/FadeController.h"
#include "Tones/FormantPlayer.h"
#include "Support/EngineTestSupport.h"
#include "Support/TestScreenshots.h"
#include "Tones/SliderData.h"
#include "Tones/ToneGeneratorOptions.h"
#include "Ui/MainApp.h"
#include <QApplication>
#include <QContextMenuEvent>
#include <QGraphicsScene>
#include <QLocale>
#include <QMouseEvent>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <cmath>
#include <memory>
#include <set>
#include <vector>

namespace {

// Fixed so that expected positions can be worked out from it, as the linear axis test does.
constexpr int chartSide = 400;

// Records the context menus the chart asks for.
class MenuRecordingApp : public MainApp
{
public:
    // Reports through both the result and the out parameter that no file was opened.
    bool openMarkerFile(const FileMarker&, bool& opened) override
    {
        opened = false;
        return false;
    }
    void saveDockLayout(Options::AuxWindowLayout&) override {}
    void restoreDockLayout(const Options::AuxWindowLayout&) override {}
    // Stores the arguments and reports success without opening a menu, so nothing waits for a user
    // and a test reads the request back.
    bool popupMenuAtWidget(int32_t menu, const QPoint& position, QWidget* widget, bool showExtra) override
    {
        menus.push_back({menu, position, widget, showExtra});
        return true;
    }
    struct Request
    {
        int32_t menu;
        QPoint position;
        QWidget* widget;
        bool showExtra;
    };
    std::vector<Request> menus;
};

// A real engine of the test's own with the options' vowel-chart defaults, a
// formant player that never reaches a sound card, and a chart of
// chartSide x chartSide pixels. Sessions are opened by the tests that want
// one.
class IPAChartViewTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Number texts use a decimal point whatever the machine's own locale is.
        QLocale::setDefault(QLocale::c());
        ASSERT_TRUE(dir.isValid());
        engine = EngineTestSupport::makeEngine(dir.path());
        engine->setMainApp(&app);
        // The engine side owns the player made here and output merely looks at it. The pointer
        // stays null until a player is first asked for, which lets tests check whether any sound
        // was wanted.
        engine->getImplementation()->setFormantPlayerFactory([this](QMutex&) {
            auto made = std::make_unique<ManualPlayer>();
            output = made.get();
            return made;
        });
        engine->getDeviceOptionsManager().waveGeneratorSamplingRate2 = 44100;
        // With no path nodes and an empty default node, any filter found later was put there by
        // the chart.
        tone().nodes.clear();
        tone().selectedNodeIndex = -1;
        tone().defaultNode.filters.clear();
        // The order matters to the editing test, which takes "i" at index 0 and "a" at index 3.
        engine->getIPAChartData().vowels = {
            {QStringLiteral("i"), 280.0f, 2250.0f}, {QStringLiteral("e"), 400.0f, 2000.0f},
            {QStringLiteral("\u025B"), 550.0f, 1800.0f}, {QStringLiteral("a"), 850.0f, 1600.0f},
            {QStringLiteral("\u0251"), 750.0f, 1050.0f}, {QStringLiteral("o"), 450.0f, 800.0f},
            {QStringLiteral("u"), 310.0f, 700.0f}, {QStringLiteral("y"), 250.0f, 1750.0f}};
    }

    void TearDown() override
    {
        // The chart reads the engine's data, so it has to be destroyed first.
        view.reset();
        engine.reset();
    }

    Options::ToneGeneratorOptions& tone() { return engine->getToneGeneratorOptions(); }
    Options::QuillonOptions& options() { return engine->getOptions(); }

    // The active session, its slider set holding one slider per fundamental.
    FileSession* openSession(std::vector<float> fundamentals)
    {
        FileSession* session = EngineTestSupport::openActiveSession(*engine->getImplementation(), dir, 4410);
        // ASSERT macros cannot be used in a function that returns a value, hence the expectation
        // followed by an explicit null return.
        EXPECT_NE(session, nullptr);
        if (!session)
            return nullptr;
        SliderSetState state;
        state.temporal = true;
        // Has to agree with the number of states pushed in the loop below.
        state.count = static_cast<int32_t>(fundamentals.size());
        for (float hz : fundamentals) {
            SliderState slider;
            slider.fundamental = hz;
            slider.begin = 0.0f;
            slider.end = 1.0f;
            state.states.push_back(slider);
        }
        session->getSliderData().setState(state);
        session->getSliderData().selectedSlider = -1;
        return session;
    }

    // Needs an active session. The test without one goes through getCurrentSliderData() instead.
    RulerData& rulers() { return engine->getActiveFileSession()->getSliderData().frequencyRulers; }

    // Shows the chart and runs the event loop so that the resize has taken effect before positions
    // are measured. The size is then checked, since every expected pixel depends on it.
    void makeView()
    {
        view = std::make_unique<IPAChartView>();
        view->resize(chartSide, chartSide);
        view->show();
        QCoreApplication::processEvents();
        ASSERT_EQ(view->width(), chartSide);
        ASSERT_EQ(view->height(), chartSide);
    }

    void send(QEvent::Type type, QPointF at, Qt::MouseButton button, Qt::MouseButtons held)
    {
        // A graphics view takes its mouse input through its viewport, so events sent to the view
        // itself would miss it. sendEvent() delivers at once, and the result can be read on the
        // next line.
        QWidget* target = view->viewport();
        QMouseEvent event(type, at, target->mapToGlobal(at.toPoint()), button, held, Qt::NoModifier);
        QApplication::sendEvent(target, &event);
    }
    // The arguments follow Qt's rule: the first button is the one that caused the event, the
    // second the buttons down after it. A move therefore has no causing button, and a release of
    // the left one leaves none held.
    void press(QPointF at) { send(QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton); }
    void drag(QPointF at) { send(QEvent::MouseMove, at, Qt::NoButton, Qt::LeftButton); }
    void hover(QPointF at) { send(QEvent::MouseMove, at, Qt::NoButton, Qt::NoButton); }
    void release(QPointF at) { send(QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton); }

    // The change of F1 and of F2 over one pixel at a point: what a point
    // rounded to the pixel grid may be off by.
    double f1Step(QPointF at) const { return std::fabs(view->columnToF1(at.x() + 1) - view->columnToF1(at.x())); }
    // Looks one row up because F2 grows upwards while rows count downwards. The absolute value
    // makes the sign irrelevant.
    double f2Step(QPointF at) const { return std::fabs(view->rowToF2(at.y() - 1) - view->rowToF2(at.y())); }

    // Filter 0 holds F1 and filter 1 holds F2. The fixture empties the default node, so a press
    // has to fill it before either is read.
    double currentF1() const { return engine->getToneGeneratorOptions().getCurrentNodeFilters().at(0).frequency; }
    double currentF2() const { return engine->getToneGeneratorOptions().getCurrentNodeFilters().at(1).frequency; }

    void saveScreenshot(const QString& name)
    {
        QCoreApplication::processEvents();
        saveTestScreenshot(*view, name);
    }

    // Destruction runs from the bottom up, so the chart goes before the engine, and the engine
    // before the application object it was given.
    QTemporaryDir dir;
    MenuRecordingApp app;
    std::unique_ptr<AppEngine> engine;
    std::unique_ptr<IPAChartView> view;
    ManualPlayer* output = nullptr;
};

// A cross of the matrix at a point: its horizontal segment, centred there.
bool hasCross(const QVector<QLine>& lines, QPointF at)
{
    // The chart's lines lie on whole pixels, so the point is rounded before it is compared.
    const int x = static_cast<int>(std::lrint(at.x()));
    const int y = static_cast<int>(std::lrint(at.y()));
    for (const QLine& line : lines) {
        // The ends must add up to twice the centre. For x = 100 a segment from 98 to 102 gives 200
        // and matches, while 98 to 103 gives 201 and does not.
        if (line.y1() == y && line.y2() == y && line.x1() < x && line.x2() > x && line.x1() + line.x2() == 2 * x)
            return true;
    }
    return false;
}

}  // namespace

// ------------------------------------------------------------------ drawing

TEST_F(IPAChartViewTest, ResonanceMatrixHoldsTheHarmonicPairsAboveTheDiagonalOctavesApart)
{
    struct Cross
    {
        float f1, f2;
        bool octave;
    };
    // For 140 Hz the eight values of m allow 21, 20 and so on down to 14 values of n, 140 pairs
    // together. With both limited to powers of two, m = 1, 2, 4, 8 leave 5 + 4 + 3 + 2 = 14. At
    // 100 Hz the sum runs from 30 down to 19 and gives 294.
    struct Case
    {
        float f0;
        int f1Max;
        int crosses;        // all of them
        int octaveCrosses;  // m and n both powers of two
        std::vector<Cross> samples;
    };
    // 140 Hz on the default axes: m = 1..8 (to 1120 Hz), n = m..21 (to
    // 2940 Hz). 100 Hz up to 1200 Hz: m = 1..12, n = m..30.
    const Case cases[] = {
        {140.0f, 1200, 140, 14, {{280, 560, true}, {420, 840, false}, {140, 140, true}, {1120, 2240, true}}},
        {100.0f, 1200, 294, 14, {{100, 100, true}, {200, 400, true}, {300, 600, false}}},
    };
    openSession({140.0f});
    makeView();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.f0);
        // Written straight into the slider, which does not tell the chart, so applyOptions() has
        // to follow.
        engine->getActiveFileSession()->getSliderData().getSlider(0)->fundamental = c.f0;
        options().vowelChartF1Max = c.f1Max;
        view->applyOptions();
        EXPECT_FLOAT_EQ(view->getFundamental(), c.f0);
        // A cross is two lines, one across and one down, so 140 crosses mean 280 lines.
        EXPECT_EQ(view->getNormalCrosses().size() + view->getOctaveCrosses().size(), 2 * c.crosses);
        EXPECT_EQ(view->getOctaveCrosses().size(), 2 * c.octaveCrosses);
        for (const Cross& s : c.samples) {
            SCOPED_TRACE(QStringLiteral("%1, %2").arg(s.f1).arg(s.f2).toStdString());
            const QPointF at = view->dataToScene(s.f1, s.f2);
            // A sample must be in exactly one of the two sets. 420 and 840 are an octave apart but
            // are multiples 3 and 6, not powers of two, so they count as normal.
            EXPECT_EQ(hasCross(view->getOctaveCrosses(), at), s.octave);
            EXPECT_EQ(hasCross(view->getNormalCrosses(), at), !s.octave);
        }
    }
}

TEST_F(IPAChartViewTest, ResonanceMatrixOfAZeroOrTinyFundamentalEndsWithFewCrosses)
{
    struct Case
    {
        float f0;
        bool any;
    };
    // Zero and negative values have no harmonics to draw, and 5000 Hz lies beyond the axes with
    // its first. At 0.01 Hz there would be 120000 multiples up to 1200 Hz alone, so the chart has
    // to leave most out.
    const Case cases[] = {{0.0f, false}, {-50.0f, false}, {1.0f, true}, {0.01f, true}, {5000.0f, false}};
    openSession({0.0f});
    makeView();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.f0);
        engine->getActiveFileSession()->getSliderData().getSlider(0)->fundamental = c.f0;
        view->applyOptions();
        const int segments = view->getNormalCrosses().size() + view->getOctaveCrosses().size();
        EXPECT_EQ(segments > 0, c.any);
        // One cross per 2 x 2 pixels at the most, over the region the
        // multiples can reach above the diagonal.
        EXPECT_LT(segments, 2 * 600000);
        // Within a column no two kept crosses are closer than 2 pixels
        // (1 after rounding).
        std::map<int, std::set<int>> rowsByColumn;
        // Both sets feed one map, so a normal and an octave cross on the same pixel are caught
        // too.
        for (const QVector<QLine>* lines : {&view->getNormalCrosses(), &view->getOctaveCrosses()}) {
            for (const QLine& line : *lines) {
                // Only the vertical line of a cross is looked at, so each cross counts once. Its
                // midpoint is the cross's row, and an insert that fails means the row was already
                // taken.
                if (line.x1() == line.x2()) {
                    const int row = (line.y1() + line.y2()) / 2;
                    EXPECT_TRUE(rowsByColumn[line.x1()].insert(row).second) << line.x1() << " " << row;
                }
            }
        }
    }
}

TEST_F(IPAChartViewTest, WithoutASessionNeitherRulersNorMatrixAndTheReadoutOnlyWhileHovering)
{
    makeView();
    IPAChartView::RulerCross cross = view->rulerCross();
    // -1 marks a line that is not there, and 0 a frequency with nothing to show.
    EXPECT_EQ(cross.xr, -1);
    EXPECT_EQ(cross.yr, -1);
    EXPECT_FALSE(cross.hovering);
    EXPECT_EQ(cross.shownF1, 0.0f);
    EXPECT_TRUE(view->getNormalCrosses().isEmpty());
    EXPECT_TRUE(view->getOctaveCrosses().isEmpty());

    const QPointF at = view->dataToScene(500.0f, 1500.0f);
    hover(at);
    cross = view->rulerCross();
    EXPECT_TRUE(cross.hovering);
    EXPECT_NEAR(cross.shownF1, 500.0, f1Step(at));
    EXPECT_NEAR(cross.shownF2, 1500.0, f2Step(at));
    QEvent leave(QEvent::Leave);
    // Sent to the view itself, unlike the mouse events, which go to the viewport.
    QApplication::sendEvent(view.get(), &leave);
    EXPECT_FALSE(view->rulerCross().hovering);
    EXPECT_EQ(view->getHoverPoint(), QPointF(-1, -1));
}

TEST_F(IPAChartViewTest, RulersMakeTheCrossHairAndOneRulerOnlyTheVerticalLine)
{
    struct Case
    {
        std::vector<float> lines;
        bool vertical, horizontal;
        float shownF2;
    };
    // The first ruler stands for F1 and gives the vertical line, the second for F2 and gives the
    // horizontal one. With one ruler the F2 readout stays at 0.
    const Case cases[] = {{{600.0f}, true, false, 0.0f}, {{600.0f, 1700.0f}, true, true, 1700.0f}};
    openSession({140.0f});
    makeView();
    for (const Case& c : cases) {
        rulers().clearLines();
        for (float hz : c.lines)
            rulers().addRuler(hz);
        const IPAChartView::RulerCross cross = view->rulerCross();
        EXPECT_EQ(cross.xr > 0, c.vertical);
        EXPECT_EQ(cross.yr > 0, c.horizontal);
        // The column depends on F1 alone, so the F2 passed here can be any value on the chart.
        EXPECT_EQ(cross.xr, static_cast<int>(std::lrint(view->dataToScene(600.0f, 1000.0f).x())));
        EXPECT_FLOAT_EQ(cross.shownF1, 600.0f);
        EXPECT_FLOAT_EQ(cross.shownF2, c.shownF2);
    }
}

TEST_F(IPAChartViewTest, LinearScaleMakesBothAxesLinearAndRebuildsTheIntervalLines)
{
    makeView();
    ASSERT_TRUE(view->getF1Axis().isLogarithmic());
    ASSERT_EQ(view->getIntervalLines().getLineCount(), IntervalLineModel::lineCount);
    // Copied before the scale changes, because applyOptions() rebuilds the lines the slopes belong
    // to.
    const std::vector<IntervalLineModel::LineSlope> logSlopes = view->getIntervalLines().getSlopes();

    options().vowelChartIsLog = false;
    view->applyOptions();
    EXPECT_FALSE(view->getF1Axis().isLogarithmic());
    EXPECT_FALSE(view->getF2Axis().isLogarithmic());
    // Half the range lies half-way along each axis.
    const QPointF middle = view->dataToScene(700.0f, 1700.0f);
    // The plot runs from the left margin to the right edge and from the top to the plot bottom, so
    // the margins have to be taken into account. On an axis from 200 to 1200, for example, 700 is
    // the middle.
    EXPECT_NEAR(middle.x(), view->getLeftMargin() + (chartSide - view->getLeftMargin()) / 2.0, 1e-3);
    EXPECT_NEAR(middle.y(), view->getPlotBottom() / 2.0, 1e-3);
    // On a logarithmic chart the octave lies parallel to unison; on a linear
    // one every line runs through the origin, so they fan out.
    const std::vector<IntervalLineModel::LineSlope>& linear = view->getIntervalLines().getSlopes();
    ASSERT_EQ(linear.size(), logSlopes.size());
    EXPECT_NEAR(logSlopes[0].k, logSlopes[1].k, 1e-9);
    EXPECT_GT(std::fabs(linear[1].k - linear[0].k), 0.1);
}

TEST_F(IPAChartViewTest, PathNodesStandAtTheirFirstTwoResonances)
{
    for (int i = 0; i < 2; ++i) {
        FormantPathNode node;
        node.setFormants(400.0 + 200.0 * i, 1000.0 + 600.0 * i, node);
        tone().nodes.push_back(node);
    }
    // Set before the chart is made, since the chart builds its nodes and selection from the path
    // at that point. The nodes are at 400 and 1000 Hz, and at 600 and 1600 Hz.
    tone().selectedNodeIndex = 1;
    makeView();
    ASSERT_EQ(view->getNodes().size(), 2);
    EXPECT_EQ(view->getSelectedNode(), view->getNodes()[1]);
    for (int i = 0; i < 2; ++i) {
        const QPointF want = view->dataToScene(400.0f + 200.0f * i, 1000.0f + 600.0f * i);
        EXPECT_NEAR(view->getNodes()[i]->x(), want.x(), 1e-3) << i;
        EXPECT_NEAR(view->getNodes()[i]->y(), want.y(), 1e-3) << i;
    }
    // The engine asks for a rebuild after the path changed elsewhere.
    tone().nodes.pop_back();
    // Index 1 no longer exists after the removal, so the selection has to move before the rebuild
    // reads it.
    tone().selectedNodeIndex = 0;
    view->onChangeRulers(true);
    ASSERT_EQ(view->getNodes().size(), 1);
    EXPECT_EQ(view->getSelectedNode(), view->getNodes()[0]);
}

TEST_F(IPAChartViewTest, ContextMenuIsTheVowelChartMenuWithoutItsOptionalEntries)
{
    makeView();
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(120, 80), view->mapToGlobal(QPoint(120, 80)));
    // The event goes to the viewport, yet the request must name the view as its widget and keep
    // the local position.
    QApplication::sendEvent(view->viewport(), &event);
    ASSERT_EQ(app.menus.size(), 1u);
    EXPECT_EQ(app.menus[0].menu, ContextMenuID::VowelChartContext);
    EXPECT_EQ(app.menus[0].position, QPoint(120, 80));
    EXPECT_EQ(app.menus[0].widget, view.get());
    EXPECT_FALSE(app.menus[0].showExtra);
}

// ------------------------------------------------------------------ mouse

TEST_F(IPAChartViewTest, PressSetsTheCurrentNodeAndTheRulersWithoutDrawingTheBackgroundAgain)
{
    options().vowelChartControlRulers = true;
    options().fadeInOutTimeMs2 = 10;
    openSession({140.0f});
    makeView();
    // Remembered here and compared after the release, so press, drags and release together must
    // not have caused a new background.
    const int renders = view->getBackgroundRenderCount();
    const QPointF at = view->dataToScene(500.0f, 1500.0f);
    press(at);
    EXPECT_TRUE(view->isMouseDown());
    const std::vector<ResonanceFilter>& filters = tone().defaultNode.filters;
    ASSERT_EQ(filters.size(), 6u);
    EXPECT_NEAR(filters[0].frequency, 500.0, f1Step(at));
    EXPECT_NEAR(filters[1].frequency, 1500.0, f2Step(at));
    const double rest[4] = {2500.0, 2700.0, 2900.0, 3500.0};
    for (size_t i = 0; i < 6; ++i) {
        if (i >= 2)
            EXPECT_EQ(filters[i].frequency, rest[i - 2]) << i;
        // The first five filters are on and the sixth is off. F1 and F2 come from the point, the
        // other four are fixed.
        EXPECT_EQ(filters[i].enabled, i < 5) << i;
    }
    ASSERT_GE(rulers().lines.size(), 2u);
    EXPECT_NEAR(rulers().lines[0].value, 500.0, f1Step(at));
    EXPECT_NEAR(rulers().lines[1].value, 1500.0, f2Step(at));
    ASSERT_NE(output, nullptr);
    EXPECT_EQ(output->starts, 1);
    FormantPlayer* sound = engine->getImplementation()->getFormantPlayer();
    ASSERT_NE(sound, nullptr);
    // While the button is down the player draws on the fade controller. After the release it must
    // be a different source.
    EXPECT_EQ(output->source, &sound->getFadeController());
    // No sound card asks for samples here, so the test pulls some blocks itself.
    for (int i = 0; i < 4; ++i)
        output->pull(512);

    // The drag (off the matrix) follows the pointer; the background stays
    // as it was made.
    options().vowelChartShowResonanceMatrix = false;
    const QPointF next = view->dataToScene(650.0f, 1250.0f);
    drag(next + QPointF(0.5, 0));
    drag(next);
    EXPECT_NEAR(currentF1(), 650.0, f1Step(next));
    EXPECT_NEAR(currentF2(), 1250.0, f2Step(next));
    release(next);
    EXPECT_FALSE(view->isMouseDown());
    // Released: what plays is the fade-out tail.
    EXPECT_NE(output->source, &sound->getFadeController());
    EXPECT_EQ(view->getBackgroundRenderCount(), renders);
}

TEST_F(IPAChartViewTest, PressBelowTheDiagonalSetsF1ToF2)
{
    openSession({140.0f});
    makeView();
    struct Case
    {
        float f1, f2;
    };
    // F1 may not exceed F2, so a press at 1100 and 500 Hz gives 500 for both. F2 is checked to
    // within a pixel, but F1 must equal it almost exactly.
    const Case cases[] = {{1100.0f, 500.0f}, {900.0f, 450.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.f1);
        const QPointF at = view->dataToScene(c.f1, c.f2);
        press(at);
        EXPECT_NEAR(currentF2(), c.f2, f2Step(at));
        EXPECT_NEAR(currentF1(), currentF2(), 1e-3);
        release(at);
    }
}

TEST_F(IPAChartViewTest, WithoutASessionAPressOnlyStartsTheVowelSound)
{
    makeView();
    // Compared with the count before the press, so the result does not depend on how many rulers
    // exist without a session.
    const size_t lines = engine->getCurrentSliderData().frequencyRulers.lines.size();
    press(view->dataToScene(500.0f, 1500.0f));
    EXPECT_TRUE(tone().defaultNode.filters.empty());
    EXPECT_EQ(engine->getCurrentSliderData().frequencyRulers.lines.size(), lines);
    ASSERT_NE(output, nullptr);
    EXPECT_EQ(output->starts, 1);
    release(view->dataToScene(500.0f, 1500.0f));
}

TEST_F(IPAChartViewTest, ReleaseWithoutAnySoundIsHarmless)
{
    options().vowelChartPlayVowels = false;
    openSession({140.0f});
    makeView();
    QSignalSpy toolbar(view.get(), &IPAChartView::toolbarStatusChanged);
    release(view->dataToScene(500.0f, 1500.0f));
    EXPECT_EQ(engine->getImplementation()->getFormantPlayer(), nullptr);
    EXPECT_FALSE(view->isMouseDown());
    // The one release sends the signal twice. The spy was created after the chart, so signals from
    // building it are not in the count.
    EXPECT_EQ(toolbar.count(), 2);
    // Now a full click: with vowel playing switched off, not even a press may create a player.
    press(view->dataToScene(500.0f, 1500.0f));
    release(view->dataToScene(500.0f, 1500.0f));
    EXPECT_EQ(engine->getImplementation()->getFormantPlayer(), nullptr);
}

TEST_F(IPAChartViewTest, MoveToTheSamePositionChangesNothing)
{
    openSession({140.0f});
    makeView();
    const QPointF at = view->dataToScene(500.0f, 1500.0f);
    press(at);
    // A marker written behind the chart's back. It survives a drag to the same point only if that
    // drag computes nothing, and a move by one pixel has to overwrite it.
    tone().defaultNode.filters[0].frequency = 111.0;
    drag(at);
    EXPECT_EQ(currentF1(), 111.0);
    drag(at + QPointF(1, 0));
    EXPECT_NE(currentF1(), 111.0);
}

TEST_F(IPAChartViewTest, DoubleClickSetsTheFormantsAgainUnlessItEndsTheNodeInsertMode)
{
    struct Case
    {
        bool insertMode;
        bool setsFormants;
    };
    const Case cases[] = {{false, true}, {true, false}};
    openSession({140.0f});
    makeView();
    const QPointF at = view->dataToScene(450.0f, 1400.0f);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.insertMode);
        // onActivateTool() switches the mode over, so it is called only when the mode differs from
        // the case.
        if (c.insertMode != view->isInsertMode())
            view->onActivateTool();
        // Emptied so that filters found after the double click must come from it.
        tone().defaultNode.filters.clear();
        send(QEvent::MouseButtonDblClick, at, Qt::LeftButton, Qt::LeftButton);
        EXPECT_EQ(!tone().defaultNode.filters.empty(), c.setsFormants);
        EXPECT_FALSE(view->isInsertMode());
        // Leaves the button up for the next round.
        release(at);
    }
}

TEST_F(IPAChartViewTest, HarmonicVowelsHoldTheDragOnTheLineOfThePressOnlyWhenPressedNearIt)
{
    options().vowelChartHarmonicVowels = true;
    // Leaves the interval lines as the only thing a drag can be held by.
    options().vowelChartShowResonanceMatrix = false;
    openSession({140.0f});
    makeView();
    const IntervalLineModel& lines = view->getIntervalLines();
    const int octave = 1;
    ASSERT_EQ(IntervalLineModel::ratioTable[octave].value(), 2.0);

    // Within 4 pixels of the octave: on it for the whole drag.
    const QPointF near = view->dataToScene(500.0f, 1000.0f) + QPointF(0, 2.5);
    press(near);
    EXPECT_EQ(view->getSnappedLine(), octave);
    EXPECT_NEAR(currentF2() / currentF1(), 2.0, 0.02);
    const QPointF away = view->dataToScene(600.0f, 1350.0f);
    // 1350 to 600 is 2.25, off the octave. If the pointer were near that line anyway, a ratio of 2
    // after the drag would prove nothing.
    ASSERT_EQ(lines.findNearestLine(static_cast<int>(away.x()), static_cast<int>(away.y())) == octave, false);
    drag(away);
    EXPECT_EQ(view->getSnappedLine(), octave);
    EXPECT_NEAR(currentF2() / currentF1(), 2.0, 0.02);
    // F1 has to have moved on from about 500, which shows that the point slides along the line and
    // does not stand still.
    EXPECT_GT(currentF1(), 520.0);
    release(away);

    // Farther from every line: free.
    QPointF free(-1, -1);
    for (int x = view->getLeftMargin() + 40; x < chartSide - 20 && free.x() < 0; ++x) {
        const int y = view->getPlotBottom() / 3;
        // The point also has to lie above the diagonal, where F1 is below F2, because otherwise F1
        // would be set to F2 and the free values could not be compared.
        if (lines.findNearestLine(x, y) < 0 && view->columnToF1(x) < view->rowToF2(y))
            free = QPointF(x, y);
    }
    ASSERT_GE(free.x(), 0);
    press(free);
    EXPECT_EQ(view->getSnappedLine(), -1);
    const QPointF to = free + QPointF(7, 9);
    drag(to);
    // The pointer is on whole pixels here, so the values can be compared far more closely than to
    // one pixel step.
    EXPECT_NEAR(currentF1(), view->columnToF1(to.x()), 1e-2);
    EXPECT_NEAR(currentF2(), view->rowToF2(to.y()), 1e-2);
    release(to);
}

TEST_F(IPAChartViewTest, WithTheMatrixShownADragSnapsToANearbyHarmonicPosition)
{
    options().vowelChartShowResonanceMatrix = true;
    openSession({140.0f});
    makeView();
    // The press lies well away from the target, since it is the drag that is meant to snap.
    press(view->dataToScene(500.0f, 1500.0f));
    struct Case
    {
        QPointF offset;
        bool snaps;
    };
    // The pointer is 5 and about 7.8 pixels away from the cross of the second and fourth harmonic
    // of 140 Hz, once on each side.
    const Case cases[] = {{{3, -4}, true}, {{-6, 5}, true}};
    for (const Case& c : cases) {
        drag(view->dataToScene(280.0f, 560.0f) + c.offset);
        // A tolerance of 0.05 Hz means the exact harmonic is stored, not the frequency of a pixel
        // near it.
        EXPECT_NEAR(currentF1(), 280.0, 0.05);
        EXPECT_NEAR(currentF2(), 560.0, 0.05);
    }
    release(view->dataToScene(280.0f, 560.0f));
}

// ------------------------------------------------------------------ vowel editing

TEST_F(IPAChartViewTest, EditingMakesTheItemsOnceAndLeavingRemovesThemAndTheSelection)
{
    openSession({140.0f});
    makeView();
    const size_t vowels = engine->getIPAChartData().vowels.size();
    ASSERT_FALSE(view->getEditButton()->isVisible());
    view->enterEditVowelPositionsMode();
    // Entering a second time must not add another set of items, which the two counts below would
    // reveal.
    view->enterEditVowelPositionsMode();
    EXPECT_TRUE(view->isEditingVowels());
    EXPECT_TRUE(view->getEditButton()->isVisible());
    ASSERT_EQ(static_cast<size_t>(view->getVowelItems().size()), vowels);
    int inScene = 0;
    // Counts in the scene as well as in the chart's list, since items left in the scene but
    // dropped from the list would still be drawn.
    for (QGraphicsItem* item : view->scene()->items())
        inScene += dynamic_cast<VowelNode*>(item) ? 1 : 0;
    EXPECT_EQ(static_cast<size_t>(inScene), vowels);
    VowelNode* first = view->getVowelItems()[0];
    EXPECT_EQ(first->getLabel(), QStringLiteral("i"));
    EXPECT_FLOAT_EQ(first->getDataX(), 280.0f);
    EXPECT_FLOAT_EQ(first->getDataY(), 2250.0f);
    saveScreenshot(QStringLiteral("IPAChartViewEditing"));

    // A drag of a vowel moves it and reports it; the dragged item leads.
    QSignalSpy moved(view.get(), &IPAChartView::modifiedVowelPositionByMouse);
    VowelNode* vowel = view->getVowelItems()[3];  // "a"
    // Scene positions serve as viewport positions in these tests, so the item's own position is
    // where to press.
    const QPointF from = vowel->pos();
    press(from);
    EXPECT_EQ(view->getSelectedNode(), vowel);
    drag(from + QPointF(-10, -20));
    drag(from + QPointF(-20, -40));
    EXPECT_GE(moved.count(), 1);
    // Left lowers F1 and up raises F2, so 20 pixels left and 40 up must move "a" away from 850 and
    // 1600 Hz in those directions.
    EXPECT_LT(vowel->getDataX(), 850.0f);
    EXPECT_GT(vowel->getDataY(), 1600.0f);
    // The current node takes its F1 from the dragged item, so the sound and the vowel agree.
    EXPECT_NEAR(currentF1(), vowel->getDataX(), 0.01);
    release(from + QPointF(-20, -40));

    view->leaveEditVowelPositionsMode();
    EXPECT_FALSE(view->isEditingVowels());
    EXPECT_FALSE(view->getEditButton()->isVisible());
    EXPECT_TRUE(view->getVowelItems().isEmpty());
    // The dragged vowel was the selected node, so the selection has to be cleared along with the
    // items or it would point to one that is gone.
    EXPECT_EQ(view->getSelectedNode(), nullptr);
    for (QGraphicsItem* item : view->scene()->items())
        EXPECT_EQ(dynamic_cast<VowelNode*>(item), nullptr);
    // Leaving twice must do no harm either.
    view->leaveEditVowelPositionsMode();
    EXPECT_FALSE(view->isEditingVowels());
}

TEST_F(IPAChartViewTest, ScreenshotWithRulersAPathNodeAndTheMatrix)
{
    openSession({140.0f});
    FormantPathNode node;
    node.setFormants(650.0, 1300.0, node);
    tone().nodes.push_back(node);
    makeView();
    rulers().clearLines();
    rulers().addRuler(500.0f);
    rulers().addRuler(1500.0f);
    // The pointer is left over the chart so that the hover state is part of the picture. The
    // checks that follow cover only the background and the octave crosses; the rest is for the
    // eye.
    hover(view->dataToScene(420.0f, 2100.0f));
    saveScreenshot(QStringLiteral("IPAChartView"));
    EXPECT_FALSE(view->getBackgroundImage().isNull());
    EXPECT_FALSE(view->getOctaveCrosses().isEmpty());
}
