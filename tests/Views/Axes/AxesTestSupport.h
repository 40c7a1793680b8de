#pragma once
// Shared by the axis-window tests: a real session (a 2 s, 440 Hz tone at
// 8 kHz, spectrogram only, no GL window), events handed to an axis's
// controller as the document view forwards them, and doubles of the main
// application's menus, the status bar and a served view.
#include "Analysis/ViewListeners.h"
#include "Axes/ScaleWindow.h"
#include "Engine/AppEngine.h"
#include "Sessions/FileSession.h"
#include "Ui/MainApp.h"
#include "Ui/StatusbarHost.h"
#include "Views/FrequencyView/FrequencyViewTestSupport.h"
#include <QGuiApplication>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QWheelEvent>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace AxesTest {

// The menus the axes ask for.
class MenuSpy : public MainApp
{
public:
    void saveDockLayout(Options::AuxWindowLayout&) override {}
    void restoreDockLayout(const Options::AuxWindowLayout&) override {}
    bool openMarkerFile(const FileMarker&, bool&) override { return false; }
    bool popupMenuAtWindow(int32_t menu, const QPoint& global, bool showExtra) override
    {
        menus.push_back(menu);
        positions.push_back(global);
        extras.push_back(showExtra);
        return true;
    }

    std::vector<int32_t> menus;
    std::vector<QPoint> positions;
    std::vector<bool> extras;
};

// The status bar, registered while it lives; it fills the source's record
// as the main window does.
class StatusbarDouble : public StatusbarHost
{
public:
    StatusbarDouble() { StatusbarHost::setInstance(this); }
    ~StatusbarDouble() override { StatusbarHost::setInstance(nullptr); }
    void showReadout(StatusbarSource* source) override
    {
        shown.push_back(source);
        StatusbarInfo& info = source->getStatusbarInfo();
        info.clear(true);
        source->fillStatusbar(info);
        last = info;
    }
    void clearReadout(bool all) override { cleared.push_back(all); }

    std::vector<StatusbarSource*> shown;
    std::vector<bool> cleared;
    StatusbarInfo last;
};

// A served view: a selection edge lies at x == edgeX; the drags asked for
// are recorded.
class FakeServedView : public RangedViewBase
{
public:
    explicit FakeServedView(FileSession* session) : RangedViewBase(session) {}
    bool isNearSelectionEdge(const QPoint& point) const override { return point.x() == edgeX; }
    void beginSelectionDrag(const QPoint& point, int32_t mode) override
    {
        points.push_back(point);
        modes.push_back(mode);
    }

    int edgeX = -100;
    std::vector<QPoint> points;
    std::vector<int32_t> modes;
};

// Hands one event to the axis's controller; true when a state handled it.
// For a wheel, value is the angle delta; otherwise the modifiers.
inline bool filter(ScaleWindow& axis, QEvent::Type type, QPoint p, int value = 0,
                   Qt::MouseButton button = Qt::LeftButton)
{
    if (type == QEvent::Wheel) {
        const QPointF at(p);
        QWheelEvent event(at, at, QPoint(), QPoint(0, value), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase,
                          false);
        return axis.getController().eventFilter(&axis, &event);
    }
    const Qt::MouseButtons held =
        type == QEvent::MouseButtonRelease || type == QEvent::MouseMove ? Qt::MouseButtons(Qt::NoButton)
                                                                         : Qt::MouseButtons(button);
    QMouseEvent event(type, QPointF(p), QPointF(p), QPointF(p), button, held, Qt::KeyboardModifiers(value));
    return axis.getController().eventFilter(&axis, &event);
}

inline unsigned stateOf(ScaleWindow& axis)
{
    return static_cast<unsigned>(axis.getController().getCurrentIndex());
}

inline void repaint(ScaleWindow& axis)
{
    axis.update();
    axis.renderBitmap();
}

class AxesFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        scene = FrequencyScene::makeToneScene(dir.path(), 2, false, false);
        ASSERT_TRUE(scene->isOpen()) << scene->getError().toStdString();
        scene->getEngine().setMainApp(&menus);
    }
    void TearDown() override
    {
        if (scene)
            scene->getEngine().setMainApp(nullptr);
        while (QGuiApplication::overrideCursor())
            QGuiApplication::restoreOverrideCursor();
    }

    FileSession* session() const { return scene->getSession(); }
    MultiOpenGLWindow* parent() const { return scene->getView().getMultiOpenGLWindow(); }
    Options::QuillonOptions& options() const { return *session()->getOptions(); }
    AppEngine& engine() const { return scene->getEngine(); }

    QTemporaryDir dir;
    std::unique_ptr<FrequencyScene::Scene> scene;
    MenuSpy menus;
};

} // namespace AxesTest
