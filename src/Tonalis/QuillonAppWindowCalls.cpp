/*
 * Passes the application's requests on to the main window; while there is no window they do
 * nothing or return false. Opening a marker's file takes the longest way: openMarkerFile activates
 * a session that is already open, or else checks the path, lets locateMovedFile ask for a new one
 * if needed, and ends in openDocumentFile. Files handed to loadFile end there too, after settings
 * and preset files are sorted out.
 */
#include "Engine/AppEngine.h"
#include "MainWindow/MainWindow.h"
#include "MarkerDock/LocateFileDialog.h"
#include "Markers/FileMarker.h"
#include "Platform/FileUtils.h"
#include "Platform/LogFile.h"
#include "Sessions/MarkerDatabase.h"
#include "Shell/QuillonApp.h"
#include "Text/TextUtils.h"
#include "Window/MultiOpenGLMdiParentWindow.h"
#include <QAction>
#include <QCoreApplication>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QRadioButton>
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

// Returns true once the menu is on screen, not when an entry is chosen, and false when the window
// knows no menu for the id.
bool QuillonAppWindowCalls::popupMenu(int32_t menu, const QPoint& globalPosition, bool showDeleteRuler) const
{
    if (!window)
        return false;
    QMenu* popup = window->getContextMenuFromID(ContextMenuID::ContextMenu(menu));
    if (!popup)
        return false;
    // The ruler entries are shared by every pop-up: each one sets them anew.
    for (ActionID::Action id : {ActionID::ID_FREQSCALE_DELETERULER, ActionID::ID_AMPLITUDESCALE_DELETERULER}) {
        // An entry the window does not have is skipped, and the menu still opens.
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
    // A missing window needs no test here, since popupMenu makes it.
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

// The flag opened tells which way was taken, not whether it worked: it stays false when an open
// session is activated, and is true once opening is tried. A false result with opened set means
// that the user cancelled, the markers were deleted or the file failed to open.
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
    // Kept apart from info because locateMovedFile replaces it, while the record's old path is
    // still needed for the dialog and the deletion question.
    QString path = info.path;
    if (path.isEmpty() || !QFileInfo::exists(path)) {
        Logger::printMessage(2, "The file %s of the marker list is not where it was", path);
        if (!locateMovedFile(*engine, marker.fileId, info, path))
            return false;
    }
    if (!openDocumentFile(path)) {
        Logger::printMessage(1, "Failed to open file %s through FileMarkerListCtrl", path);
        return false;
    }
    return true;
}

// Returns true only after the database has taken the new location, and changes path only then.
// Every other outcome leaves path as it was and ends the opening.
bool QuillonAppWindowCalls::locateMovedFile(AppEngine& engine, int64_t fileId, const FileMarkerFileInfo& info,
                                            QString& path) const
{
    LocateFileDialog dialog(info.path, info.name);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    MarkerDatabase& database = engine.getMarkerDatabase();
    if (dialog.m_deleteRadio->isChecked()) {
        const QMessageBox::StandardButton answer = QMessageBox::question(
            nullptr, QCoreApplication::translate("CQuillonApp", "Confirm deletion"),
            QCoreApplication::translate("CQuillonApp",
                                        "Do you really want to delete the markers for the file '%1'?\n"
                                        "This cannot be undone.")
                .arg(info.path),
            QMessageBox::Yes | QMessageBox::No);
        if (answer == QMessageBox::Yes) {
            // Deleted before the notice goes out, so that whoever reads the markers in response no
            // longer finds them.
            database.deleteFile(fileId);
            engine.notifyFileMarkersChanged(nullptr);
        }
        // False for Yes and No alike: after this choice there is no file to open.
        return false;
    }
    // Only a regular file takes the record over: a record moved to nothing
    // would lose the markers' file a second time.
    const QString newPath = dialog.m_newLocationCtrl->text();
    // The database is asked only if the first test passes, so a folder or a mistyped path never
    // reaches the record.
    if (!QFileInfo(newPath).isFile() || !database.renameFile(fileId, newPath))
        return false;
    path = newPath;
    return true;
}

// Also false without a window, which openMarkerFile reports as a failed opening.
bool QuillonAppWindowCalls::openDocumentFile(const QString& path) const
{
    return window && window->openFileByPath(path);
}

void QuillonAppWindowCalls::loadFile(const QString& fileName) const
{
    // Settings and preset files come the same way, but they are no documents.
    const QString suffix = toLowerCase(getFileSuffix(fileName));
    // The suffix was lowered before, so "Preset.TNI" is passed over just like "preset.tni".
    if (suffix == QLatin1String("tn") || suffix == QLatin1String("tni"))
        return;
    openDocumentFile(fileName);
}

void QuillonAppWindowCalls::processStartupOptions() const
{
    if (window)
        window->processStartupOptions();
}
