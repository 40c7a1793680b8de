#include "Engine/AppEngine.h"
#include "Input/CursorManager.h"
#include "MainWindow/ActionTexts.h"
#include "MainWindow/MainWindow.h"
#include "Options/WindowLayout.h"
#include "Sessions/FileSessionOperations.h"
#include "Shell/ShownSignal.h"
#include "Window/MultiOpenGLMdiParentWindow.h"
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QTimer>
#include <QUrl>

bool MainWindow::event(QEvent* event)
{
    switch (event->type()) {
    case QEvent::Show:
        // Once, and only for a window that was set up: the work that needs
        // the window on the screen.
        if (initialised && !postStartupDone && !postStartupPosted) {
            postStartupPosted = true;
            QTimer::singleShot(0, this, &MainWindow::postStartup);
        }
        break;
    case QEvent::LanguageChange:
        retranslateUi();
        break;
    case QEvent::StatusTip: {
        // The tip's short name after the line break is for tool tips; the
        // bar shows the description only. With the bar off the tip is
        // dropped here too, so Qt's own handling never shows it.
        QStatusBar* bar = statusBarReadouts.getStatusBar();
        if (bar && (statusBarEngine.getWindowVisibility() & WindowVisibility::StatusBar) != 0)
            bar->showMessage(statusBarPart(static_cast<QStatusTipEvent*>(event)->tip()));
        return true;
    }
    default:
        break;
    }
    return MainWindowBase::event(event);
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event)
{
    // Sees every event of the program: decide on the type alone first.
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        if (resetProfileOnClick)
            QTimer::singleShot(0, this, &MainWindow::OnResetProfile);
        if (watched && watched == glWindow.data())
            activateSessionAt(static_cast<QMouseEvent*>(event)->pos());
        break;
    case QEvent::KeyPress:
        if (!screenshotKeys.isEmpty()) {
            const auto* key = static_cast<QKeyEvent*>(event);
            // A digit of the keypad is the same key as the one above the
            // letters.
            const int modifiers = int(key->modifiers() & ~Qt::KeypadModifier);
            if (QKeySequence(key->key() | modifiers) == screenshotKeys) {
                OnHotkeyTakescreenshot();
                return true;
            }
        }
        break;
    case QEvent::ApplicationDeactivate:
        // The views hide their floating pop-ups.
        notifyWindowEvent();
        break;
    default:
        break;
    }
    return MainWindowBase::eventFilter(watched, event);
}

void MainWindow::timerEvent(QTimerEvent* event)
{
    if (event->timerId() == levelMeterTimer.timerId()) {
        stopLevelMeterTimer();
        if (AppEngine* handle = engine())
            handle->startLevelMeter();
        return;
    }
    MainWindowBase::timerEvent(event);
}

void MainWindow::showEvent(QShowEvent* event)
{
    // Every show: the splash program waits for it.
    signalMainWindowShown();
    MainWindowBase::showEvent(event);
}

void MainWindow::moveEvent(QMoveEvent* event)
{
    notifyWindowMoved();
    MainWindowBase::moveEvent(event);
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    AppEngine* handle = engine();
    if (!handle) {
        event->accept();
        return;
    }
    handle->prepareShutdown();
    saveWindowState();
    if (!handle->confirmCloseFileSessions(true)) {
        handle->clearPendingUpdates();
        resumeAfterCancelledClose();
        event->ignore();
        return;
    }
    // The engine stays until the program has saved the user settings from
    // its live records; the program ends it after the event loop.
    event->accept();
}

void MainWindow::resumeAfterCancelledClose()
{
    AppEngine* handle = engine();
    if (!handle)
        return;
    // The preparation stopped the engine's timer, the input monitoring and
    // every session's update threads; the window goes on, so they do too.
    handle->restartTimer();
    handle->startLevelMeter();
    FileSessionOperations::CommitChangesAndUpdateViews commit;
    handle->applyToFileSessions(commit);
}

void MainWindow::enterEvent(QEvent* event)
{
    CursorManager::setCursor(0);
    MainWindowBase::enterEvent(event);
}

void MainWindow::dragEnterEvent(QDragEnterEvent* event)
{
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void MainWindow::dragMoveEvent(QDragMoveEvent* event)
{
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void MainWindow::dropEvent(QDropEvent* event)
{
    const QList<QUrl> urls = event->mimeData()->urls();
    event->acceptProposedAction();
    // Under X11 the drag source waits until the drop returns: the opens,
    // which may ask questions, run afterwards, in the order dropped. A URL
    // of no local file gives an empty path, which opening refuses.
    for (const QUrl& url : urls) {
        const QString path = url.toLocalFile();
        QMetaObject::invokeMethod(
            this, [this, path] { openFileByPath(path); }, Qt::QueuedConnection);
    }
}
