// The EGG views drawn in the GL window from a real session: the history
// from batches handed through its column buffer (time order across the
// ring's end, lone values, the height of 1.0, the hint instead of curves
// when both channels are audio), the short-term views' interval readout,
// measurement columns and criterion line, and both short-term views after
// the session dropped their model. Needs a display and a 3.3 core context.
#include "Analysis/EggContactQuotient.h"
#include "Analysis/RangeModel.h"
#include "Analysis/SpectrogramModel.h"
#include "Analysis/WaveViewModelInput.h"
#include "Audio/DataSources.h"
#include "Egg/EggHistoryView.h"
#include "Egg/ShortTermWaveStates.h"
#include "Egg/ShortTermWaveView.h"
#include "Engine/AppEngine.h"
#include "Options/QuillonOptions.h"
#include "Sessions/FileSession.h"
#include "Settings/ColorTable.h"
#include "Views/Egg/EggViewTestSupport.h"
#include "Views/Window/SceneTestSupport.h"
#include <QMouseEvent>
#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>

namespace {

#define LUMO_SHOWN_EGG_SCENE_OR_SKIP(var, options)                            \
    if (!probeGl33Core(false))                                                \
        LUMO_LEAVE_WITHOUT_GL("no 3.3 core GL context");                      \
    EggScene::Scene var{options};                                             \
    ASSERT_TRUE(var.isOpen()) << var.getError().toStdString();                \
    if (!var.show())                                                          \
        LUMO_LEAVE_WITHOUT_GL("the GL window was not shown and painted")

// The queued overlay texts of one child in list 2.
std::vector<MultiOpenGLMdiParentWindow::OverlayText> textsOf(EggScene::Scene& scene, const OpenGLChildWindow* child)
{
    std::vector<MultiOpenGLMdiParentWindow::OverlayText> texts;
    for (const auto& text : scene.getWindow()->getOverlayList(2))
        if (text.child == child)
            texts.push_back(text);
    return texts;
}

// Four floats a column with the contact quotient cq[i] (the dEGG figures
// 0, so that only the quotient's curve can show).
std::vector<float> quotientOnlyColumns(const std::vector<float>& cq)
{
    std::vector<float> values;
    for (float q : cq)
        values.insert(values.end(), {150.0f, q, 0.0f, 0.0f});
    return values;
}

// The row (from the top) of a history value in a view h pixels high.
double rowOfValue(double value, int h)
{
    const double clip = value * 1.98 - 1.0;
    return (1.0 - clip) / 2.0 * h;
}

class EggViewsPaintTest : public ::testing::Test
{
protected:
    // The measurement columns and the criterion line share one default
    // colour (and the readout text draws in it): the criterion line gets its
    // own while a test runs, so that each can be told from the other.
    void SetUp() override
    {
        criterionColour = ColorTable::getInstance().getColor(criterionEntry);
        ColorTable::getInstance().setColor(criterionEntry, 0x0040C0FFu);
    }
    void TearDown() override { ColorTable::getInstance().setColor(criterionEntry, criterionColour); }

    static constexpr int criterionEntry = 90;
    uint32_t criterionColour = 0;

    static bool press(ShortTermWaveView& view, QEvent::Type type, QPoint p)
    {
        const Qt::MouseButtons held =
            type == QEvent::MouseButtonRelease ? Qt::MouseButtons(Qt::NoButton) : Qt::MouseButtons(Qt::LeftButton);
        QMouseEvent event(type, QPointF(p), QPointF(p), QPointF(p), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                          held, Qt::NoModifier);
        return view.getController().eventFilter(&view, &event);
    }

    // The history's own thread stopped and what it delivered drawn, so that
    // the next batch published is the one the view takes.
    static void takeOverHistory(EggScene::Scene& scene)
    {
        scene.stopHistoryThread();
        scene.captureFrame();
        scene.captureFrame();
    }
};

TEST_F(EggViewsPaintTest, TheHistoryShowsItsBatchInTimeOrderAcrossTheRingsEnd)
{
    EggScene::Options options;
    LUMO_SHOWN_EGG_SCENE_OR_SKIP(scene, options);
    FileSession* session = scene.getSession();
    session->getOptions()->windowLayout.eggHistoryShowMinMax = false;
    takeOverHistory(scene);
    EggHistoryView& history = *scene.getView().history;
    const QRect area = history.getDeviceRect();
    const int w = area.width();
    const int h = area.height();
    ASSERT_EQ(w, 800);

    // The ring starts at row 700: columns 0..99 sit at its end, the rest
    // wrap to its start. Lone values at columns 50 (1.0) and 150 (0.25), a
    // run of 0.5 over 400..599.
    std::vector<float> cq(static_cast<size_t>(w), 0.0f);
    cq[50] = 1.0f;
    cq[150] = 0.25f;
    std::fill(cq.begin() + 400, cq.begin() + 600, 0.5f);
    ASSERT_FALSE(scene.publishHistoryBatch(
        [&](ColumnBatch& batch) { EggScene::fillHistoryBatch(batch, w, w, 700, quotientOnlyColumns(cq)); }));
    const QImage frame = scene.captureFrame();
    ASSERT_FALSE(frame.isNull());
    SceneTest::saveShot(frame, QStringLiteral("Egg-history-wrappedBatch"));
    EXPECT_EQ(history.getRefusedBatches(), 0);

    const uint32_t cqColour = ColorTable::getColor(93);
    const std::vector<QPoint> pixels = EggScene::pixelsOfColour(frame, area, cqColour);
    ASSERT_FALSE(pixels.empty());
    // Half the line's width, and a pixel of rounding.
    const double reach = ColorTable::getWidth(93) / 2.0 + 1.0;
    struct Shape
    {
        int x0, x1;   // columns covered, inclusive
        double value;
        int hits = 0;
    };
    Shape shapes[] = {{50, 51, 1.0}, {150, 151, 0.25}, {400, 599, 0.5}};
    for (const QPoint& p : pixels) {
        Shape* owner = nullptr;
        for (Shape& s : shapes)
            if (p.x() >= s.x0 - reach && p.x() <= s.x1 + reach
                && std::abs(p.y() - area.top() - rowOfValue(s.value, h)) <= reach)
                owner = &s;
        ASSERT_NE(owner, nullptr) << "stray pixel at " << p.x() << ", " << p.y();
        ++owner->hits;
    }
    for (const Shape& s : shapes)
        EXPECT_GT(s.hits, 0) << "nothing drawn for the value at column " << s.x0;
    // The lone values are one column wide, not stretched to a neighbour.
    for (const Shape& s : {shapes[0], shapes[1]}) {
        int left = w, right = -1;
        for (const QPoint& p : pixels)
            if (std::abs(p.x() - s.x0) < 20) {
                left = std::min(left, p.x());
                right = std::max(right, p.x());
            }
        EXPECT_LE(right - left, 1 + 2 * static_cast<int>(reach)) << "at column " << s.x0;
    }
    // 1.0 lies at 0.98 (clip) of the height: two rows below the top here.
    EXPECT_NEAR(rowOfValue(1.0, h), 0.01 * h, 1e-9);
}

TEST_F(EggViewsPaintTest, TheHistoryThreadsColumnsReachTheViewAsCurves)
{
    EggScene::Options options;
    LUMO_SHOWN_EGG_SCENE_OR_SKIP(scene, options);
    scene.moveCursorTo(EggScene::rate / 2);
    EggHistoryView& history = *scene.getView().history;
    const QRect area = history.getDeviceRect();
    // The pulse train closes for about a quarter of each period all along.
    QImage frame;
    std::vector<QPoint> pixels;
    FakeScene::waitFor(
        [&] {
            scene.getEngine().updateViewsIfIdle();
            frame = scene.captureFrame();
            pixels = EggScene::pixelsOfColour(frame, area, ColorTable::getColor(93));
            return pixels.size() > static_cast<size_t>(area.width()) / 2;
        },
        20000);
    ASSERT_FALSE(frame.isNull());
    SceneTest::saveShot(frame, QStringLiteral("Egg-historyFromItsThread"));
    EXPECT_EQ(history.getRefusedBatches(), 0);
    ASSERT_GT(pixels.size(), static_cast<size_t>(area.width()) / 2);
    ShortTermWaveViewModelBase* model = scene.getSession()->getShortTermWaveViewModel();
    ASSERT_NE(model, nullptr);
    model->update();
    // Where the quotient is drawn: about the short-term model's, the same
    // measurement of the same pulses.
    std::vector<int> rows;
    for (const QPoint& p : pixels)
        rows.push_back(p.y() - area.top());
    std::nth_element(rows.begin(), rows.begin() + static_cast<long>(rows.size() / 2), rows.end());
    const double quotient = model->getContactQuotient();
    ASSERT_GT(quotient, 0.05);
    EXPECT_NEAR(rows[rows.size() / 2], rowOfValue(quotient, area.height()), 0.05 * area.height());
}

// The median contact quotient the history shows (its measured columns).
double historyQuotient(const EggHistoryView& history)
{
    std::vector<float> values;
    for (float q : history.getColumns().getCqValues())
        if (q > 0.0f)
            values.push_back(q);
    if (values.empty())
        return -1.0;
    std::nth_element(values.begin(), values.begin() + static_cast<long>(values.size() / 2), values.end());
    return values[values.size() / 2];
}

// After the criterion level changes (applied by the EGG tab, or dragged),
// the history is measured again at once at the new level: the cursor stays
// where it is and nothing else asks the views to update.
TEST_F(EggViewsPaintTest, TheHistoryFollowsANewCriterionLevelWithoutACursorMove)
{
    EggScene::Options options;
    LUMO_SHOWN_EGG_SCENE_OR_SKIP(scene, options);
    Options::LmOptions& eggOptions = scene.getSession()->getOptions()->analyzerData.eggOptions;
    eggOptions.cqMethod = 0;
    eggOptions.criterionLevel = 0.35;
    scene.getEngine().initializeAnalyzers();
    scene.moveCursorTo(EggScene::rate / 2);
    EggHistoryView& history = *scene.getView().history;
    ShortTermEggView& egg = *scene.getView().egg;
    ShortTermWaveViewModelBase* model = scene.getSession()->getShortTermWaveViewModel();
    ASSERT_NE(model, nullptr);
    // The short-term model measures the same pulses at the cursor: what the
    // history should read at each level.
    auto shortTermQuotient = [&] {
        model->markDirty();
        model->update();
        return static_cast<double>(model->getContactQuotient());
    };
    // Frames drawn until the history reads about quotient.
    auto historyReaches = [&](double quotient) {
        return FakeScene::waitFor(
            [&] {
                scene.captureFrame();
                return std::abs(historyQuotient(history) - quotient) < 0.02;
            },
            20000);
    };
    const double atDefault = shortTermQuotient();
    ASSERT_GT(atDefault, 0.1);
    ASSERT_TRUE(historyReaches(atDefault)) << historyQuotient(history) << " for " << atDefault;

    // The EGG tab's apply: the level and the engine's update.
    eggOptions.criterionLevel = 0.6;
    scene.getEngine().requestUpdate(4);
    const double applied = shortTermQuotient();
    ASSERT_LT(applied, atDefault - 0.03);
    EXPECT_TRUE(historyReaches(applied)) << historyQuotient(history) << " for " << applied;
    SceneTest::saveShot(scene.captureFrame(), QStringLiteral("Egg-historyAfterCriterionApply"));

    // Dragged back to 35 % of the view's height from the bottom.
    const int h = egg.getRect().height();
    const int lineY = egg.getCriterionLineY();
    ASSERT_GE(lineY, 0);
    press(egg, QEvent::MouseButtonPress, QPoint(120, lineY));
    ASSERT_EQ(egg.getController().getCurrentIndex(), int(ShortTermWaveViewStates::MoveCriterionLevelIndex));
    const QPoint to(120, h - static_cast<int>(std::lround(h * 0.35)));
    press(egg, QEvent::MouseMove, to);
    press(egg, QEvent::MouseButtonRelease, to);
    ASSERT_NEAR(eggOptions.criterionLevel, 0.35, 0.01);
    const double dragged = shortTermQuotient();
    EXPECT_TRUE(historyReaches(dragged)) << historyQuotient(history) << " for " << dragged;
}

TEST_F(EggViewsPaintTest, TheSelectionBandAndTheCursorLieOnTheLinkedWaveViewsColumns)
{
    EggScene::Options options;
    LUMO_SHOWN_EGG_SCENE_OR_SKIP(scene, options);
    takeOverHistory(scene);
    AppEngine& engine = scene.getEngine();
    engine.setTimeCursor(6000, true, false);
    engine.setSelection(FrameRange(12000, 24000), 0, 0, true);
    engine.updateViewsIfIdle();
    const QImage frame = scene.captureFrame();
    ASSERT_FALSE(frame.isNull());
    SceneTest::saveShot(frame, QStringLiteral("Egg-historyMarkers"));

    FileSession* session = scene.getSession();
    const WaveViewModelOutput& linked = *session->getLinkedWaveViewModelOutput();
    const FrameRange selection = session->getWaveViewModelInput()->getSelection();
    const int32_t cursor = session->getWaveViewModelInput()->getCursorFrame();
    ASSERT_FALSE(selection.isEmpty());
    ASSERT_GE(cursor, 0);
    ASSERT_GT(linked.framesPerColumn, 0.0);
    const int a = static_cast<int>(std::lround(selection.start / linked.framesPerColumn)) - linked.range.start;
    const int b = static_cast<int>(std::lround(selection.end / linked.framesPerColumn)) - linked.range.start;
    const int c = static_cast<int>(std::floor(linked.frameMapping.map(cursor)));
    ASSERT_LT(a + 2, b);

    const QRect area = scene.getView().history->getDeviceRect();
    const auto columnsOf = [&](int entry) {
        std::vector<int> columns;
        for (const QPoint& p : EggScene::pixelsOfColour(frame, area, ColorTable::getColor(entry)))
            if (std::find(columns.begin(), columns.end(), p.x() - area.left()) == columns.end())
                columns.push_back(p.x() - area.left());
        std::sort(columns.begin(), columns.end());
        return columns;
    };
    EXPECT_EQ(columnsOf(5), (std::vector<int>{a, b})) << "the selection's edges";
    EXPECT_EQ(columnsOf(3), (std::vector<int>{c})) << "the time cursor";
    const std::vector<int> band = columnsOf(64);
    ASSERT_FALSE(band.empty());
    EXPECT_GT(band.front(), a);
    EXPECT_LT(band.back(), b);
    EXPECT_GE(static_cast<int>(band.size()), b - a - 2);

    // The cursor takes the width of its colour-table entry, in whole pixels
    // around its column (the odd one to the right).
    ColorTable::ColorTableInstance& table = ColorTable::getInstance();
    const float savedWidth = table.getWidth(ColorTable::PlaybackPositionLine);
    table.setWidth(ColorTable::PlaybackPositionLine, 4.0f);
    scene.getView().history->onCustomUIChanged();
    const QImage wide = scene.captureFrame();
    table.setWidth(ColorTable::PlaybackPositionLine, savedWidth);
    scene.getView().history->onCustomUIChanged();
    ASSERT_FALSE(wide.isNull());
    std::vector<int> cursorColumns;
    for (const QPoint& p : EggScene::pixelsOfColour(wide, area, ColorTable::getColor(3)))
        if (std::find(cursorColumns.begin(), cursorColumns.end(), p.x() - area.left()) == cursorColumns.end())
            cursorColumns.push_back(p.x() - area.left());
    std::sort(cursorColumns.begin(), cursorColumns.end());
    EXPECT_EQ(cursorColumns, (std::vector<int>{c - 1, c, c + 1, c + 2}));
}

TEST_F(EggViewsPaintTest, BothChannelsAsAudioShowOnlyTheHint)
{
    EggScene::Options options;
    options.channelSelection = 1;
    LUMO_SHOWN_EGG_SCENE_OR_SKIP(scene, options);
    takeOverHistory(scene);
    EggHistoryView& history = *scene.getView().history;
    const int w = history.getDeviceRect().width();
    scene.getEngine().setTimeCursor(EggScene::rate / 2, true, false);
    scene.publishHistoryBatch([&](ColumnBatch& batch) {
        EggScene::fillHistoryBatch(batch, w, w, 0,
                                   quotientOnlyColumns(std::vector<float>(static_cast<size_t>(w), 0.5f)));
    });
    const QImage frame = scene.captureFrame();
    ASSERT_FALSE(frame.isNull());
    SceneTest::saveShot(frame, QStringLiteral("Egg-bothChannelsAudio"));

    for (const OpenGLChildWindow* view :
         {static_cast<OpenGLChildWindow*>(&history), static_cast<OpenGLChildWindow*>(scene.getView().egg)}) {
        const auto texts = textsOf(scene, view);
        ASSERT_EQ(texts.size(), 1u);
        EXPECT_EQ(texts[0].text, EggHistoryView::channelHintText());
        EXPECT_TRUE(texts[0].centred);
        EXPECT_EQ(texts[0].position, view->getRect().topLeft());
    }
    // Neither curves nor the cursor.
    const QRect area = history.getDeviceRect();
    for (int entry : {93, 94, 95, 3})
        EXPECT_TRUE(EggScene::pixelsOfColour(frame, area, ColorTable::getColor(entry)).empty()) << "entry " << entry;
}

TEST_F(EggViewsPaintTest, AMeasurementShowsItsColumnsAndTheReadoutInTheAudioView)
{
    EggScene::Options options;
    LUMO_SHOWN_EGG_SCENE_OR_SKIP(scene, options);
    scene.moveCursorTo(EggScene::rate / 2);
    ShortTermAudioView& audio = *scene.getView().audio;
    ShortTermWaveViewModelBase* model = scene.getSession()->getShortTermWaveViewModel();
    ASSERT_NE(model, nullptr);
    model->setMeasurementX1(100);
    model->setMeasurementX2(200);
    const QImage frame = scene.captureFrame();
    ASSERT_FALSE(frame.isNull());
    SceneTest::saveShot(frame, QStringLiteral("Egg-shortTermMeasurement"));
    ASSERT_GT(model->getDisplayLength(), 0);

    const QStringList expected =
        ShortTermAudioView::intervalReadout(100, 200, audio.getRect().width(), model->getDisplayLength(),
                                            scene.getSession()->getWaveViewModelInput()->secondsPerFrame);
    const auto texts = textsOf(scene, &audio);
    ASSERT_EQ(texts.size(), 2u);
    const int h = scene.getWindow()->getOverlayLineSpacing(2);
    const QPoint origin = audio.getRect().topLeft();
    const int x = audio.getRect().width() - audio.getReciprocalTextWidth() - h;
    EXPECT_EQ(texts[0].text, expected[0]);
    EXPECT_EQ(texts[1].text, expected[1]);
    EXPECT_EQ(texts[0].position, origin + QPoint(x, h));
    EXPECT_EQ(texts[1].position, origin + QPoint(x, 2 * h));
    EXPECT_FALSE(texts[0].centred);
    // The EGG view shows the shared columns too, but no readout.
    EXPECT_TRUE(textsOf(scene, scene.getView().egg).empty());
    const uint32_t measurement = ColorTable::getColor(89);
    for (const ShortTermWaveView* view :
         {static_cast<ShortTermWaveView*>(&audio), static_cast<ShortTermWaveView*>(scene.getView().egg)}) {
        // Below the readout, which is written in the same colour.
        const QRect area = view->getDeviceRect().adjusted(0, 3 * h, 0, 0);
        std::vector<int> columns;
        for (const QPoint& p : EggScene::pixelsOfColour(frame, area, measurement))
            if (std::find(columns.begin(), columns.end(), p.x() - area.left()) == columns.end())
                columns.push_back(p.x() - area.left());
        std::sort(columns.begin(), columns.end());
        EXPECT_EQ(columns, (std::vector<int>{100, 200}));
    }
}

TEST_F(EggViewsPaintTest, TheCriterionLineIsDrawnAndGrabbedOnlyWhenTheMethodUsesIt)
{
    EggScene::Options options;
    LUMO_SHOWN_EGG_SCENE_OR_SKIP(scene, options);
    scene.moveCursorTo(EggScene::rate / 2);
    ShortTermEggView& egg = *scene.getView().egg;
    Options::LmOptions& eggOptions = scene.getSession()->getOptions()->analyzerData.eggOptions;
    eggOptions.cqMethod = 0;
    eggOptions.criterionLevel = 0.5;
    const QImage frame = scene.captureFrame();
    ASSERT_FALSE(frame.isNull());
    SceneTest::saveShot(frame, QStringLiteral("Egg-criterionLine"));
    const QRect area = egg.getDeviceRect();
    const int h = area.height();
    EXPECT_EQ(egg.getCriterionLineY(), h / 2);
    std::vector<int> rows;
    for (const QPoint& p : EggScene::pixelsOfColour(frame, area, ColorTable::getColor(90)))
        if (std::find(rows.begin(), rows.end(), p.y() - area.top()) == rows.end())
            rows.push_back(p.y() - area.top());
    ASSERT_EQ(rows.size(), 1u) << "a one-pixel row";
    EXPECT_NEAR(rows[0], h / 2, 1);

    // On the line with a measurement edge at the same point: the line wins;
    // dragged above the top the level is 1.
    ShortTermWaveViewModelBase* model = scene.getSession()->getShortTermWaveViewModel();
    model->setMeasurementX1(120);
    const QPoint onLine(120, h / 2);
    press(egg, QEvent::MouseButtonPress, onLine);
    EXPECT_EQ(egg.getController().getCurrentIndex(), int(ShortTermWaveViewStates::MoveCriterionLevelIndex));
    press(egg, QEvent::MouseMove, QPoint(120, -50));
    press(egg, QEvent::MouseButtonRelease, QPoint(120, -50));
    EXPECT_DOUBLE_EQ(eggOptions.criterionLevel, 1.0);
    EXPECT_FLOAT_EQ(model->getCriterionLevel(), 1.0f) << "the analysis measures at the level drawn";

    // dEGG maximum and minimum: no line, nothing to grab.
    eggOptions.cqMethod = 1;
    const QImage without = scene.captureFrame();
    EXPECT_EQ(egg.getCriterionLineY(), -1);
    EXPECT_TRUE(EggScene::pixelsOfColour(without, area, ColorTable::getColor(90)).empty());
    model->clearMeasurement();
    press(egg, QEvent::MouseButtonPress, QPoint(300, 2));
    EXPECT_EQ(egg.getController().getCurrentIndex(), int(ShortTermWaveViewStates::MoveDelayIndex));
    press(egg, QEvent::MouseButtonRelease, QPoint(300, 2));
}

TEST_F(EggViewsPaintTest, ShortTermViewsWhoseModelWasDroppedShowOnlyTheirBackground)
{
    EggScene::Options options;
    LUMO_SHOWN_EGG_SCENE_OR_SKIP(scene, options);
    scene.moveCursorTo(EggScene::rate / 2);
    FileSession* session = scene.getSession();
    const uint32_t signal = ColorTable::getColor(85);
    const auto signalPixels = [&](const QImage& frame, const ShortTermWaveView& view) {
        return EggScene::pixelsOfColour(frame, view.getDeviceRect(), signal).size();
    };
    const QImage before = scene.captureFrame();
    ASSERT_FALSE(before.isNull());
    ASSERT_GT(signalPixels(before, *scene.getView().audio), 0u);
    ASSERT_GT(signalPixels(before, *scene.getView().egg), 0u);

    int32_t& visibility = session->getOptions()->windowLayout.windowVisibility;
    WindowVisibility::setShortTermViews(visibility, false);
    WindowVisibility::setEggHistory(visibility, false);
    scene.getView().layOut(QRect(QPoint(0, 0), options.windowSize));
    ASSERT_FALSE(session->hasShortTermWaveViewModel());
    const QImage after = scene.captureFrame();
    ASSERT_FALSE(after.isNull());
    SceneTest::saveShot(after, QStringLiteral("Egg-modelDropped"));
    for (const ShortTermWaveView* view :
         {static_cast<ShortTermWaveView*>(scene.getView().audio), static_cast<ShortTermWaveView*>(scene.getView().egg)}) {
        const QRect area = view->getDeviceRect();
        const size_t all = static_cast<size_t>(area.width()) * static_cast<size_t>(area.height());
        EXPECT_EQ(EggScene::pixelsOfColour(after, area, ColorTable::getColor(84)).size(), all);
        EXPECT_TRUE(textsOf(scene, view).empty());
    }
}

} // namespace

#undef LUMO_SHOWN_EGG_SCENE_OR_SKIP
