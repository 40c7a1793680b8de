/*
 * Walks the top-level widgets and calls createToolBars by name on each one named MainWindow.
 */
#include "Shell/MainWindowToolBars.h"
#include <QApplication>
#include <QWidget>

void rebuildMainWindowToolBars()
{
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->objectName() == QLatin1String("MainWindow"))
            QMetaObject::invokeMethod(widget, "createToolBars");
    }
}
