#pragma once
// A test engine with a resonance path in its tone-generator options, for
// the path timeline and the Resonances page.
#include "Engine/AppEngine.h"
#include "Engine/AppEngineImplementation.h"
#include "Engine/EngineListeners.h"
#include "Options/FormantPathNode.h"
#include "Options/QuillonOptions.h"
#include "Support/EngineTestSupport.h"
#include "Support/TestScreenshots.h"
#include "Tones/ToneGeneratorOptions.h"
#include <QApplication>
#include <QCoreApplication>
#include <QLocale>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QWidget>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace FormantPathTestSupport {

// Counts the commits of the current node that reach other listeners.
class CommitCounter : public AppEngineListener
{
public:
    void onChangeRulers(bool) override { ++commits; }
    int commits = 0;
};

inline ResonanceFilter filter(bool enabled, double frequency, double bandwidth)
{
    ResonanceFilter f;
    f.enabled = enabled;
    f.frequency = frequency;
    f.bandwidth = bandwidth;
    return f;
}

// Node i of a path: six enabled resonances, all different from every other
// node's, and a colour of its own.
inline FormantPathNode pathNode(int i, double timeFraction)
{
    FormantPathNode node;
    node.timeFraction = timeFraction;
    node.smoothness = 30.0 + i;
    node.color = 0x2040c0u + static_cast<uint32_t>(i) * 0x401000u;
    const double base[6] = {300, 1000, 2400, 3100, 3600, 4200};
    for (int k = 0; k < 6; ++k)
        node.filters.push_back(filter(true, base[k] + 100.0 * (i + 1) * (k + 1), 60.0 + k));
    return node;
}

inline bool sameFilters(const std::vector<ResonanceFilter>& a, const std::vector<ResonanceFilter>& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (a[i].enabled != b[i].enabled || a[i].frequency != b[i].frequency || a[i].bandwidth != b[i].bandwidth)
            return false;
    }
    return true;
}

inline void saveScreenshot(QWidget& widget, const QString& name)
{
    QCoreApplication::processEvents();
    saveTestScreenshot(widget, name);
}

// Sends one mouse event of the left button to a widget (a graphics view's
// viewport) at a local position.
inline void sendMouse(QWidget* target, QEvent::Type type, QPointF at, Qt::MouseButtons held)
{
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, at, target->mapToGlobal(at.toPoint()), button, held, Qt::NoModifier);
    QApplication::sendEvent(target, &event);
}

// A real engine of the test's own (current while the test runs) whose
// tone-generator options hold a path of pathLength nodes spread evenly over
// a 2 s sound, no node selected, and a default node of six enabled
// resonances. The ruler commits leave the sessions' rulers alone.
class FormantPathFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QLocale::setDefault(QLocale::c());
        ASSERT_TRUE(dir.isValid());
        engine = EngineTestSupport::makeEngine(dir.path());
        engine->getOptions().vowelChartControlRulers = false;
        setPath(3);
        tone().duration = 2.0;
        tone().defaultNode = pathNode(9, 0.0);
    }

    void TearDown() override { engine.reset(); }

    Options::ToneGeneratorOptions& tone() { return engine->getToneGeneratorOptions(); }

    void setPath(int pathLength)
    {
        tone().nodes.clear();
        for (int i = 0; i < pathLength; ++i)
            tone().nodes.push_back(pathNode(i, pathLength > 1 ? static_cast<double>(i) / (pathLength - 1) : 0.0));
        tone().selectedNodeIndex = -1;
    }

    QTemporaryDir dir;
    std::unique_ptr<AppEngine> engine;
};

}  // namespace FormantPathTestSupport
