// Dragging the dividers between the document view's panes with the mouse:
// the cursor over each kind, the band that follows the pointer, the limits
// of each kind, the sizes written into the window layout when the button
// is released, and the kinds' answers when the panes they measure have no
// extent.
#include "DocumentView/PaneLayoutBuilder.h"
#include "DocumentView/VantorView.h"
#include "DocumentView/VantorViewStates.h"
#include "Engine/AppEngine.h"
#include "Options/QuillonOptions.h"
#include "Options/WindowLayout.h"
#include "Sessions/FileSession.h"
#include "Sessions/PaneStackLayout.h"
#include "Tonalis/DocumentView/DividerTestSupport.h"
#include "Tonalis/DocumentView/VantorViewTestSupport.h"
#include "Ui/MainApp.h"
#include "Views/Window/SceneTestSupport.h"
#include <QApplication>
#include <QCursor>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QPen>
#include <QRubberBand>
#include <QTest>
#include <gtest/gtest.h>
#include <cmath>
#include <functional>
#include <memory>

namespace {

using ::VantorViewTest::Scene;
using DividerTestSupport::pointOnDivider;
using QuillonViewStates::ResizeGeneric;
using QuillonViewStates::StateInfo;

// Counts the layout requests of the engine and lays the view out again, as
// the main window does.
class RelayoutApp : public MainApp
{
public:
    void updateLayout(const char*, const char*, int32_t) override
    {
        ++layoutRequests;
        if (view)
            view->updateLayout(true);
    }
    bool openMarkerFile(const FileMarker&, bool&) override { return false; }
    void saveDockLayout(Options::AuxWindowLayout&) override {}
    void restoreDockLayout(const Options::AuxWindowLayout&) override {}

    VantorView* view = nullptr;
    int layoutRequests = 0;
};

// A picture of the grid's panes with their numbers and the point where the
// drag ended, for a person to look at.
void saveGridPicture(const MainViewLayout& grid, QPoint released, const QString& name)
{
    const MainViewLayout::Rect& b = grid.getBounds();
    QImage picture(b.right - b.left + 1, b.bottom - b.top + 1, QImage::Format_RGB32);
    picture.fill(Qt::white);
    QPainter painter(&picture);
    for (int32_t i = 0; i < grid.getPaneCount(); ++i) {
        const QRect r = PaneLayout::paneGeometry(grid.getPane(i));
        if (r.width() <= 0 || r.height() <= 0)
            continue;
        painter.setPen(Qt::darkGray);
        painter.drawRect(r.adjusted(0, 0, -1, -1));
        painter.setPen(Qt::black);
        painter.drawText(r, Qt::AlignCenter, QString::number(i));
    }
    painter.setPen(QPen(Qt::red, 3));
    painter.drawLine(released - QPoint(8, 0), released + QPoint(8, 0));
    painter.drawLine(released - QPoint(0, 8), released + QPoint(0, 8));
    painter.end();
    QDir().mkpath(QStringLiteral(LUMO_TEST_RESULTS_DIR));
    EXPECT_TRUE(picture.save(QStringLiteral(LUMO_TEST_RESULTS_DIR "/VantorViewDividers-%1.png").arg(name)));
}

Qt::CursorShape overrideShape()
{
    return QApplication::overrideCursor() ? QApplication::overrideCursor()->shape() : Qt::ArrowCursor;
}

class VantorViewDividersTest : public testing::Test
{
protected:
    void SetUp() override
    {
        options().windowLayout = Options::WindowLayout();
        options().analyzerDisplayMode = 2;
        scene.engine->setMainApp(&app);
    }
    void TearDown() override
    {
        if (view) {
            FileSession* session = view->getSession();
            view.reset();
            scene.engine->closeFileSession(session);
        }
        scene.engine->setMainApp(nullptr);
    }
    Options::QuillonOptions& options() { return scene.engine->getOptions(); }
    Options::WindowLayout& layout() { return options().windowLayout; }

    // A view on the tone laid out in a window of that size at the GL area's
    // origin; the area gets the same size, so that its mouse events land on
    // the grid's coordinates.
    void layOut(QSize size = QSize(1200, 800))
    {
        window = QRect(QPoint(0, 0), size);
        scene.area->resize(size);
        view = std::make_unique<VantorView>(nullptr, nullptr);
        ASSERT_TRUE(scene.openTone(view->getSession()));
        Scene::placeWindow(view->getSession(), window);
        ASSERT_TRUE(view->updateLayout(true));
        app.view = view.get();
    }
    int stateIndex() { return view->getController().getCurrentIndex(); }
    ResizeGeneric& resize() { return *view->getResizeState(); }
    QWindow* area() { return scene.area.get(); }

    void press(QPoint at) { QTest::mousePress(area(), Qt::LeftButton, Qt::NoModifier, at); }
    void moveTo(QPoint at) { QTest::mouseMove(area(), at); }
    void release(QPoint at) { QTest::mouseRelease(area(), Qt::LeftButton, Qt::NoModifier, at); }

    // The time ruler's height in the current grid (its area and strip).
    int rulerHeight()
    {
        const auto& strip = view->getGrid().getPane(28).rect;
        const auto& ruler = view->getGrid().getPane(PaneLayout::PaneTimeRulerArea).rect;
        return (ruler.bottom - ruler.top) + (strip.bottom - strip.top);
    }

    Scene scene;
    RelayoutApp app;
    QRect window;
    std::unique_ptr<VantorView> view;
};

TEST_F(VantorViewDividersTest, TimeRulerDragStopsAtATenthAndNineTenthsOfTheView)
{
    // The drag measures from the edge the ruler stands at: dragging to 5 %
    // of the height makes a bottom ruler nine tenths high and a top ruler
    // one tenth; 95 % the reverse.
    const struct
    {
        bool rulerOnTop;
        double pointerAt; // share of the view's height
        double share;     // of the view the ruler gets
    } cases[] = {
        {false, 0.05, 0.9},
        {false, 0.95, 0.1},
        {true, 0.05, 0.1},
        {true, 0.95, 0.9},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "ruler on top " << c.rulerOnTop << ", pointer at " << c.pointerAt);
        SetUp();
        layout().timeRulerOnTop = c.rulerOnTop;
        // Tall enough that the analyzer pane keeps its 36 px beside a
        // ruler of nine tenths.
        layOut(QSize(1200, 1200));
        const int height = window.height();
        const QPoint on = pointOnDivider(view->getGrid(), PaneLayout::DividerTimeRuler);
        ASSERT_NE(on, QPoint(-1, -1));

        moveTo(on);
        EXPECT_EQ(overrideShape(), Qt::SplitVCursor);
        press(on);
        ASSERT_EQ(stateIndex(), int(VantorView::ResizeStateIndex));
        EXPECT_TRUE(resize().isVertical());
        EXPECT_EQ(resize().isFromStart(), c.rulerOnTop);
        const QPoint target(on.x(), int(std::lround(c.pointerAt * height)));
        moveTo(target);
        const int size = int(c.share * height);
        // The band marks the ruler's new edge, where the pointer stopped.
        const double edge = c.rulerOnTop ? size : height - size;
        EXPECT_NEAR(resize().getRubberRect().center().y(), edge, 1.0);
        ASSERT_NE(view->getRubberBand(), nullptr);
        EXPECT_TRUE(view->getRubberBand()->isVisible());
        release(target);

        EXPECT_EQ(stateIndex(), int(VantorView::WaitStateIndex));
        EXPECT_FALSE(view->getRubberBand()->isVisible());
        EXPECT_DOUBLE_EQ(layout().timeRulerHeight2, double(size + QuillonViewStates::dividerMargin()) / height);
        EXPECT_EQ(app.layoutRequests, 1);
        // The new layout gives the ruler that share.
        EXPECT_NEAR(rulerHeight(), c.share * height, QuillonViewStates::dividerMargin() + 2);
        TearDown();
        app.layoutRequests = 0;
    }
}

TEST_F(VantorViewDividersTest, DragThatSqueezesTheAnalyzerPaneKeepsTheLastAcceptedSize)
{
    layOut(QSize(1200, 400));
    const double before = layout().timeRulerHeight2;
    const QPoint on = pointOnDivider(view->getGrid(), PaneLayout::DividerTimeRuler);
    ASSERT_NE(on, QPoint(-1, -1));

    // Nine tenths of the height leave the analyzer pane 35 px or less.
    Options::WindowLayout squeezed = layout();
    squeezed.timeRulerHeight2 = (int(0.9 * 400) + QuillonViewStates::dividerMargin()) / 400.0;
    MainViewLayout trial(PaneLayout::PaneCount);
    view->computeLayout(squeezed, trial);
    const auto& main = trial.getPane(PaneLayout::PaneMainAnalyzer).rect;
    ASSERT_LE(main.bottom - main.top, 35);

    press(on);
    // A move that leaves room is accepted, one that does not is not; the
    // band follows the pointer all the same.
    moveTo(QPoint(on.x(), 200));
    const double accepted = resize().getWorkingLayout().timeRulerHeight2;
    EXPECT_NE(accepted, before);
    moveTo(QPoint(on.x(), 10));
    EXPECT_EQ(resize().getWorkingLayout().timeRulerHeight2, accepted);
    EXPECT_NEAR(resize().getRubberRect().center().y(), 400 - int(0.9 * 400), 1.0);
    release(QPoint(on.x(), 10));

    EXPECT_EQ(layout().timeRulerHeight2, accepted);
    EXPECT_EQ(app.layoutRequests, 1);
    const auto& now = view->getGrid().getPane(PaneLayout::PaneMainAnalyzer).rect;
    EXPECT_GT(now.bottom - now.top, 35);
}

TEST_F(VantorViewDividersTest, DragWithoutAnAcceptedSizeStoresNothingAndAsksForNoLayout)
{
    layOut(QSize(1200, 400));
    const Options::WindowLayout before = layout();
    const QPoint on = pointOnDivider(view->getGrid(), PaneLayout::DividerTimeRuler);
    ASSERT_NE(on, QPoint(-1, -1));

    for (bool moved : {false, true}) {
        SCOPED_TRACE(moved ? "only squeezing moves" : "no move");
        press(on);
        ASSERT_EQ(stateIndex(), int(VantorView::ResizeStateIndex));
        QPoint last = on;
        if (moved) {
            moveTo(QPoint(on.x(), 12));
            last = QPoint(on.x(), 5);
            moveTo(last);
        }
        release(last);
        EXPECT_EQ(stateIndex(), int(VantorView::WaitStateIndex));
        EXPECT_EQ(layout().timeRulerHeight2, before.timeRulerHeight2);
        EXPECT_EQ(app.layoutRequests, 0);
    }

    // Entered without a press on a divider, the state drags nothing, not
    // even the divider of the drag before.
    ASSERT_TRUE(view->getController().setState(VantorView::ResizeStateIndex));
    moveTo(QPoint(on.x(), 200));
    release(QPoint(on.x(), 200));
    EXPECT_EQ(stateIndex(), int(VantorView::WaitStateIndex));
    EXPECT_EQ(layout().timeRulerHeight2, before.timeRulerHeight2);
    EXPECT_EQ(app.layoutRequests, 0);
}

TEST_F(VantorViewDividersTest, EachDividerKindFollowsThePointer)
{
    using Field = std::function<double(const Options::WindowLayout&)>;
    const struct
    {
        const char* name;
        int32_t displayType;
        bool spectrogramVertical;
        bool spectrumVertical;
        int32_t extraBits;
        int code;
        Qt::CursorShape cursor;
        int delta;     // along the drag axis
        int tolerance; // px between the laid-out divider and the release point
        Field field;
    } cases[] = {
        {"staff height", 2, false, false, 0, PaneLayout::DividerStaffHeight, Qt::SplitVCursor, -120, 25,
         [](const Options::WindowLayout& l) { return double(l.staveDistance); }},
        {"staff width", 2, true, true, 0, PaneLayout::DividerStaffWidth, Qt::SplitHCursor, 60, 3,
         [](const Options::WindowLayout& l) { return double(l.maxStaffWidth); }},
        {"wave view", 2, true, true, WindowVisibility::WaveView, PaneLayout::DividerWaveArea, Qt::SplitVCursor, 80, 3,
         [](const Options::WindowLayout& l) { return l.waveViewHeight2; }},
        {"time ruler", 2, true, true, 0, PaneLayout::DividerTimeRuler, Qt::SplitVCursor, -80, 3,
         [](const Options::WindowLayout& l) { return l.timeRulerHeight2; }},
        {"secondary beside", 3, true, true, 0, PaneLayout::DividerSecondary, Qt::SplitHCursor, -90, 3,
         [](const Options::WindowLayout& l) { return l.secondarySpectrumWidth; }},
        {"mixed", 3, true, false, 0, PaneLayout::DividerMixed, Qt::SplitHCursor, -90, 3,
         [](const Options::WindowLayout& l) { return l.secondarySpectrumWidth; }},
        {"secondary below", 3, false, false, 0, PaneLayout::DividerHorizontalSecondary, Qt::SplitVCursor, 70, 3,
         [](const Options::WindowLayout& l) { return l.secondarySpectrumWidth; }},
        {"short-term column", 2, true, true, WindowVisibility::ShortTermAudio, PaneLayout::DividerShortTermColumn,
         Qt::SplitHCursor, -100, 3, [](const Options::WindowLayout& l) { return l.videoViewWidth; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        options().analyzerDisplayMode = c.displayType;
        layout().spectrogramFrequencyVertical = c.spectrogramVertical;
        layout().spectrumFrequencyVertical = c.spectrumVertical;
        layout().windowVisibility |= c.extraBits;
        layOut();
        const double before = c.field(layout());
        const QPoint on = pointOnDivider(view->getGrid(), c.code);
        ASSERT_NE(on, QPoint(-1, -1));

        moveTo(on);
        EXPECT_EQ(overrideShape(), c.cursor);
        press(on);
        ASSERT_EQ(stateIndex(), int(VantorView::ResizeStateIndex));
        ASSERT_EQ(resize().getDividerCode(), c.code);
        EXPECT_EQ(resize().isVertical(), c.cursor == Qt::SplitVCursor);
        const QPoint target = resize().isVertical() ? on + QPoint(0, c.delta) : on + QPoint(c.delta, 0);
        // In steps, as a hand drags.
        moveTo((on + target) / 2);
        moveTo(target);
        release(target);
        EXPECT_EQ(stateIndex(), int(VantorView::WaitStateIndex));
        EXPECT_NE(c.field(layout()), before);
        EXPECT_EQ(app.layoutRequests, 1);

        // Laid out anew, the divider stands where the button was released:
        // within its strip's half width, or half a step of the staff.
        const QPoint now = pointOnDivider(view->getGrid(), c.code);
        saveGridPicture(view->getGrid(), target, QString::fromLatin1(c.name).replace(QLatin1Char(' '), QLatin1Char('-')));
        ASSERT_NE(now, QPoint(-1, -1));
        const auto along = [&](QPoint p) { return resize().isVertical() ? p.y() : p.x(); };
        EXPECT_LE(std::abs(along(now) - along(target)), c.tolerance) << along(now) - along(target);
        TearDown();
        app.layoutRequests = 0;
    }
}

TEST_F(VantorViewDividersTest, StaffDividersKeepTheirSteps)
{
    const struct
    {
        int code;
        int distance;
        int size;        // computeSize
        int written;     // staveDistance or maxStaffWidth
    } cases[] = {
        {PaneLayout::DividerStaffHeight, 124, 100, 2},
        {PaneLayout::DividerStaffHeight, 125, 150, 3},
        {PaneLayout::DividerStaffHeight, 10, 0, 1},        // at least one stave distance
        {PaneLayout::DividerStaffHeight, 2000, 2000, 12},  // at most twelve
        {PaneLayout::DividerStaffWidth, 3, 18, 18},
        {PaneLayout::DividerStaffWidth, 240, 240, 240},
        {PaneLayout::DividerStaffWidth, 1000, 1000, 800},
    };
    layOut();
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "code " << c.code << ", distance " << c.distance);
        const StateInfo* info = QuillonViewStates::stateInfoFor(c.code);
        ASSERT_NE(info, nullptr);
        const int size = info->computeSize(*view, c.distance);
        EXPECT_EQ(size, c.size);
        Options::WindowLayout written;
        EXPECT_TRUE(info->applySize(view->getGrid(), written, size));
        EXPECT_EQ(c.code == PaneLayout::DividerStaffHeight ? written.staveDistance : written.maxStaffWidth,
                  c.written);
    }
}

TEST_F(VantorViewDividersTest, KindsMeasuringAnEmptyPaneAcceptNoSizeAndWriteNothing)
{
    // A view never laid out has an empty grid: every pane and the bounds
    // are zero-sized. The mixed divider also divides by what the side
    // columns leave of the analyzer area, which is nothing here.
    view = std::make_unique<VantorView>(nullptr, nullptr);
    const MainViewLayout empty(PaneLayout::PaneCount);
    for (int code : {6, 7, 8, 9, 10, 11, 12, 13}) {
        SCOPED_TRACE(code);
        const StateInfo* info = QuillonViewStates::stateInfoFor(code);
        ASSERT_NE(info, nullptr);
        EXPECT_LT(info->computeSize(*view, 100), 0);
        Options::WindowLayout written;
        const Options::WindowLayout untouched;
        EXPECT_FALSE(info->applySize(empty, written, 100));
        EXPECT_EQ(written.timeRulerHeight2, untouched.timeRulerHeight2);
        EXPECT_EQ(written.waveViewHeight2, untouched.waveViewHeight2);
        EXPECT_EQ(written.secondarySpectrumWidth, untouched.secondarySpectrumWidth);
        EXPECT_EQ(written.videoViewWidth, untouched.videoViewWidth);
        EXPECT_EQ(written.videoViewHeight, untouched.videoViewHeight);
    }
    EXPECT_EQ(QuillonViewStates::stateInfoFor(3), nullptr);
    EXPECT_EQ(QuillonViewStates::stateInfoFor(14), nullptr);

    // The drag state entered with nothing to drag takes moves and the
    // release without writing anything.
    GuiControllerQt& controller = view->getController();
    ASSERT_TRUE(controller.setState(VantorView::ResizeStateIndex));
    const Options::WindowLayout before = layout();
    EXPECT_TRUE(resize().onMouseMove(0, QPoint(30, 30)));
    EXPECT_TRUE(resize().onLeftRelease(0, QPoint(30, 30)));
    EXPECT_EQ(stateIndex(), int(VantorView::WaitStateIndex));
    EXPECT_EQ(layout().timeRulerHeight2, before.timeRulerHeight2);
    EXPECT_EQ(app.layoutRequests, 0);
}

TEST_F(VantorViewDividersTest, DraggedLayoutIsDrawn)
{
    if (!probeGl33Core(false))
        LUMO_LEAVE_WITHOUT_GL("no 3.3 core GL context");
    layout().windowVisibility |= WindowVisibility::WaveView;
    view = std::make_unique<VantorView>(nullptr, nullptr);
    FileSession* session = view->getSession();
    ASSERT_TRUE(scene.openTone(session));
    app.view = view.get();
    PaneStackLayout& panes = scene.engine->getPaneLayout();
    panes.addWindow(session->getId());
    panes.setTilingMode(0);
    scene.area->resize(1200, 800);
    if (!FakeScene::showWindow(*scene.area, 10000))
        LUMO_LEAVE_WITHOUT_GL("the GL area was not shown and painted");
    ASSERT_TRUE(VantorViewTest::waitFor([&] { return view->getChildView(PaneLayout::PaneMainAnalyzer) != nullptr; },
                                        10000));

    // The wave view dragged down to half the analyzer area, the time ruler
    // up to a third of the window.
    for (int code : {int(PaneLayout::DividerWaveArea), int(PaneLayout::DividerTimeRuler)}) {
        SCOPED_TRACE(code);
        const QPoint on = pointOnDivider(view->getGrid(), code);
        ASSERT_NE(on, QPoint(-1, -1));
        const QRect client = view->getClientRect();
        const QPoint target(on.x(), code == PaneLayout::DividerTimeRuler ? client.top() + client.height() * 2 / 3
                                                                          : client.top() + client.height() / 3);
        press(on);
        moveTo(target);
        release(target);
        EXPECT_EQ(stateIndex(), int(VantorView::WaitStateIndex));
    }
    EXPECT_EQ(app.layoutRequests, 2);
    VantorViewTest::waitFor(
        [&] {
            scene.engine->updateViewsIfIdle();
            scene.area->update();
            return false;
        },
        1500);
    const QImage frame = FakeScene::captureWindowFrame(*scene.area, 10000);
    ASSERT_FALSE(frame.isNull());
    QDir().mkpath(QStringLiteral(LUMO_TEST_RESULTS_DIR));
    EXPECT_TRUE(frame.save(QStringLiteral(LUMO_TEST_RESULTS_DIR "/VantorViewDividersDragged.png")));
    const OpenGLChildWindow* wave = view->getChildView(PaneLayout::PaneWaveView);
    ASSERT_NE(wave, nullptr);
    EXPECT_GT(wave->getRect().height(), view->getClientRect().height() / 5);
}

} // namespace
