/*
 * Exports images of the window or of an open popup, either through a dialog or straight from a
 * hotkey. Both ways need an active session with a view and end silently without one. The dialog
 * way waits until the dialog has left the screen and then exports; the hotkey way tries the modal
 * window, then the tone generator, then the window area. A ScreenCapture does the grabbing, and an
 * NMException it throws ends in a message box. The last methods place the bounding rectangle and
 * pass window frame requests on to ScreenCapture.
 */
#include "Engine/AppEngine.h"
#include "MainWindow/MainWindow.h"
#include "Options/ImageExportOptions.h"
#include "Sessions/FileSession.h"
#include "Shell/QuillonApp.h"
#include "ToolDialogs/ExportImageDialog.h"
#include "ToolDialogs/ExportNames.h"
#include "ToolDialogs/ScreenCapture.h"
#include "ToolDialogs/ToneGeneratorDialogBase.h"
#include "Ui/MainView.h"
#include "Util/Exceptions.h"
#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>

namespace {

// The active session when it has a document view; null otherwise.
FileSession* activeSessionWithView(AppEngine* handle)
{
    if (!handle || !handle->hasActiveFileSession())
        return nullptr;
    FileSession* session = handle->getActiveFileSession();
    return session && session->getMainView() ? session : nullptr;
}

ImageProcessor::FileLoader* fileLoader()
{
    return CQuillonApp::instance();
}

// Shows the export dialog over parent for the session; true when it was
// accepted, with its export-now choice in exportNow.
bool runExportDialog(QWidget* parent, FileSession& session, bool* exportNow)
{
    // A null parent, or one inside another kind of top-level window, leaves main null, and the
    // dialog then gets a null GL area.
    auto* main = qobject_cast<MainWindow*>(parent ? parent->window() : nullptr);
    ExportImageDialog dialog(parent, main ? main->getGlArea() : nullptr);
    dialog.setView(session.getMainView(), &session);
    dialog.OnInitDialog();
    const bool accepted = dialog.exec() == QDialog::Accepted;
    if (exportNow)
        *exportNow = accepted && dialog.isExportRequested();
    return accepted;
}

} // namespace

void MainWindow::OnFileSavescreenshot()
{
    showExportImageDialog(this);
}

void MainWindow::OnHotkeyTakescreenshot()
{
    AppEngine* handle = engine();
    FileSession* session = activeSessionWithView(handle);
    if (!session)
        return;
    // Incomplete options bring up the dialog first, and cancelling it ends the hotkey. Null is
    // passed because a capture follows acceptance anyway.
    if (!handle->getImageExportOptions().isComplete() && !runExportDialog(this, *session, nullptr))
        return;
    if (QWidget* modal = QApplication::activeModalWidget()) {
        capturePopupWindow(*modal);
        return;
    }
    ToneGeneratorDialogBase* toneGenerator = getToneGeneratorWindow();
    // An open tone generator that is not the active window is passed over, and the window area is
    // exported instead.
    if (toneGenerator && toneGenerator == QApplication::activeWindow()) {
        capturePopupWindow(*toneGenerator);
        return;
    }
    exportImage(this, true);
}

void MainWindow::capturePopupWindow(QWidget& wind)
{
    AppEngine* handle = engine();
    FileSession* session = activeSessionWithView(handle);
    if (!session)
        return;
    // The message box runs its own event loop, in which the captured window can be destroyed; the
    // main window then stands in as parent.
    QPointer<QWidget> window = &wind;
    ScreenCapture job(this, session->getMainView(), fileLoader());
    QString message = tr("Image Export created the following file:\n");
    try {
        if (job.capturePopup(wind, handle->getImageExportOptions(), message))
            QMessageBox::information(window ? window.data() : this, tr("Export Image"), message, QMessageBox::Ok);
    } catch (const NMException& error) {
        QMessageBox::warning(window ? window.data() : this, tr("Export Image"), error.getMessage());
    }
    // The box took the focus; the captured window is where the user was.
    if (window)
        window->setFocus(Qt::OtherFocusReason);
}

void MainWindow::exportImage(QWidget* parent, bool quick)
{
    AppEngine* handle = engine();
    FileSession* session = activeSessionWithView(handle);
    if (!session)
        return;
    const Options::ImageExportOptions& options = handle->getImageExportOptions();
    // The export that follows the dialog runs with quick false, whatever was asked for here.
    if (!options.isComplete()) {
        showExportImageDialog(parent);
        return;
    }
    // A copy: the export changes nothing of the stored choices.
    Options::ImageData data = options.currentData;
    ScreenCapture job(parent, session->getMainView(), fileLoader());
    const QString folder = makeExportFolder(session, options.exportPath, data.useRecordingFolder);
    const QString name = makeExportFileName(session, options.currentData.baseName,
                                            options.currentData.useRecordingFilename, QStringLiteral("png"));
    if (quick) {
        if (options.captureCursor)
            job.setCaptureCursor();
        // Folder and name were already worked out from currentData, so the template replaces the
        // image data but not the destination.
        data = options.templateData;
        data.resetOutputInstances(name);
    }
    data.makeNamesUnique = true;
    QString message = tr("Image Export created the following file:\n");
    try {
        job.captureWindowArea(folder, data, message);
    } catch (const NMException& error) {
        QMessageBox::warning(parent, tr("Error"), error.getMessage());
        return;
    }
    QMessageBox::information(parent, tr("Export Image"), message, QMessageBox::Ok);
}

void MainWindow::showExportImageDialog(QWidget* parent)
{
    FileSession* session = activeSessionWithView(engine());
    if (!session)
        return;
    bool exportNow = false;
    // The result can be ignored: a cancelled dialog leaves exportNow false.
    runExportDialog(parent, *session, &exportNow);
    QPointer<QWidget> target = parent;
    if (!exportNow) {
        if (target)
            target->update();
        return;
    }
    // The dialog's window must have left the screen before it is grabbed.
    QTimer::singleShot(500, this, [this, target] {
        if (target)
            exportImage(target, false);
    });
}

void MainWindow::showBoundingRect(int left, int top, int right, int bottom)
{
    if (!boundingRect)
        return;
    // Right and bottom lie just outside the rectangle: left 100 and right 300 give a width of 200,
    // covering pixels 100 to 299.
    boundingRect->setGeometry(left, top, right - left, bottom - top);
    boundingRect->show();
    // Directly below the dialog that asked for it, above everything else.
    if (QWidget* modal = QApplication::activeModalWidget())
        modal->raise();
}

void MainWindow::hideBoundingRect()
{
    if (boundingRect)
        boundingRect->hide();
}

QRect MainWindow::getExtendedFrameBounds(QWidget* window) const
{
    return ScreenCapture::windowFrameBounds(window);
}

void MainWindow::setOuterWindowGeometry(QWidget* window, QRect& rect)
{
    ScreenCapture::setWindowFrameBounds(window, rect);
}
