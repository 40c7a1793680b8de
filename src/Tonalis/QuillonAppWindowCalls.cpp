#include "Engine/AppEngine.h"
#include "MainWindow/MainWindow.h"
#include "Markers/FileMarker.h"
#include "Platform/FileUtils.h"
#include "Platform/LogFile.h"
#include "Shell/QuillonApp.h"
#include "Text/TextUtils.h"
#include "Window/MultiOpenGLMdiParentWindow.h"
#include <QAction>
#include <QFileInfo>
#include <QMenu>
#include <QWidget>

void QuillonAppWindowCalls::updateLayout(const char* reason, const char* source, int32_t line) const
{
    if (window)
        window->updateLayout(reason, source, line);
}

void QuillonAppWindowCalls::newDocument() const
{
    if (window)
        window->OnFileNew();
}

void QuillonAppWindowCalls::updateAcceleratorTable() const
{
    if (window)
        window->updateAcceleratorTable();
}

bool QuillonAppWindowCalls::popupMenu(int32_t menu, const QPoint& globalPosition, bool showDeleteRuler) const
{
    if (!window)
        return false;
    QMenu* popup = window->getContextMenuFromID(ContextMenuID::ContextMenu(menu));
    if (!popup)
        return false;
    // The ruler entries are shared by every pop-up: each one sets them anew.
    for (ActionID::Action id : {ActionID::ID_FREQSCALE_DELETERULER, ActionID::ID_AMPLITUDESCALE_DELETERULER}) {
        if (QAction* action = window->getActionFromID(id))
            action->setVisible(showDeleteRuler);
    }
    // Not exec: the view that asked goes on handling its mouse event.
    popup->popup(globalPosition);
    return true;
}

bool QuillonAppWindowCalls::popupMenuAtWidget(int32_t menu, const QPoint& position, QWidget* widget,
                                              bool showDeleteRuler) const
{
    if (!widget)
        return false;
    return popupMenu(menu, widget->mapToGlobal(position), showDeleteRuler);
}

void QuillonAppWindowCalls::setContinuousRendering(bool on) const
{
    if (!window)
        return;
    // The GL area exists only from the window's start-up work on, and the
    // window may have lost it since.
    if (MultiOpenGLMdiParentWindow* area = window->getGlArea())
        area->setContinuousRendering(on);
}

bool QuillonAppWindowCalls::openMarkerFile(const FileMarker& marker, bool& opened) const
{
    opened = false;
    AppEngine* engine = AppEngine::getCurrent();
    if (!window || !engine || !engine->hasImplementation())
        return false;
    // A copy: activating or opening a file changes the records.
    const FileMarkerFileInfo info = engine->getFileMarkerData().getFileInfo(marker.fileId);
    if (info.isOpen)
        return engine->activateFileSessionByFileId(marker.fileId);

    opened = true;
    const QString path = info.path;
    if (path.isEmpty() || !QFileInfo::exists(path)) {
        // Letting the user find a moved file comes with the locate dialog.
        Logger::printMessage(2, "The file %s of the marker list is not where it was", path);
        return false;
    }
    if (!openDocumentFile(path)) {
        Logger::printMessage(1, "Failed to open file %s through FileMarkerListCtrl", path);
        return false;
    }
    return true;
}

bool QuillonAppWindowCalls::openDocumentFile(const QString& path) const
{
    return window && window->openFileByPath(path);
}

void QuillonAppWindowCalls::loadFile(const QString& fileName) const
{
    // Settings and preset files come the same way, but they are no documents.
    const QString suffix = toLowerCase(getFileSuffix(fileName));
    if (suffix == QLatin1String("tn") || suffix == QLatin1String("tni"))
        return;
    openDocumentFile(fileName);
}

void QuillonAppWindowCalls::processStartupOptions() const
{
    if (window)
        window->processStartupOptions();
}
