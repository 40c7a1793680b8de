#pragma once
// Pieces shared by the timed programs that drive the program's windows:
// the platform and messages they run with, a main application that
// answers nothing, and mouse events sent straight to a widget.
#include "Support/SilentMainApp.h"

#include <QApplication>
#include <QLocale>
#include <QMouseEvent>
#include <QPointF>
#include <QWidget>

#include <cstdio>
#include <cstdlib>

namespace WidgetTimingSupport {

// Before the QApplication: no display needed (offscreen) unless
// QT_QPA_PLATFORM names a platform.
inline void useOffscreenUnlessSet()
{
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
}

// After it: numbers in the C locale and no debug lines, so that the
// figures are all a run prints (the views trace what they draw).
inline void quietFigures()
{
    QLocale::setDefault(QLocale::c());
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& message) {
        if (type != QtDebugMsg)
            std::fprintf(stderr, "%s\n", qPrintable(message));
    });
}

// The application the engine asks for docks and marker files: it has none
// (the tests' own).
using BenchApp = SilentMainApp;

// A mouse event at the widget position, delivered at once.
inline void send(QWidget* viewport, QEvent::Type type, QPointF position, Qt::MouseButton button,
                 Qt::MouseButtons buttons)
{
    QMouseEvent event(type, position, viewport->mapToGlobal(position.toPoint()), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(viewport, &event);
}

}  // namespace WidgetTimingSupport
