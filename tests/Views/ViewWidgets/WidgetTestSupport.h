#pragma once
#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPixmap>
#include <QScreen>
#include <QTest>
#include <QWidget>
#include <functional>

// Small helpers of the plain-widget tests: waiting for the window system,
// synthetic mouse events with buttons held, screenshots.
namespace WidgetTestSupport {

// Processes events until done() holds or the limit has passed: a hang
// guard, generous enough for a loaded machine, not a speed requirement.
inline bool waitFor(const std::function<bool()>& done, int timeoutMs = 15000)
{
    return QTest::qWaitFor(done, timeoutMs);
}

inline bool onXcb()
{
    return QGuiApplication::platformName() == QLatin1String("xcb");
}

// Sends a mouse event at a local position with the given buttons held.
inline void sendMouse(QWidget* widget, QEvent::Type type, QPoint pos, Qt::MouseButton button,
                      Qt::MouseButtons buttons)
{
    QMouseEvent event(type, pos, widget->mapToGlobal(pos), button, buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &event);
}

// Saves the screen's area (global coordinates) to the test results as
// <name>.png; true when written. The whole screen shows the frameless tip
// and popup windows beside the widget.
inline bool saveScreenArea(const QRect& area, const QString& name)
{
    const QString folder = QStringLiteral(LUMO_TEST_RESULTS_DIR);
    QDir().mkpath(folder);
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return false;
    const QPixmap shot = screen->grabWindow(0, area.x(), area.y(), area.width(), area.height());
    return shot.save(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
}

} // namespace WidgetTestSupport
