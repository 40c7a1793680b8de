/*
 * Saves a session to an audio file and loads a layout file into it, telling the user when either
 * fails. A save passes through up to three stages: a question whether to save, a file dialog for
 * the name and format, and a progress dialog that is given the session and the final path. Stages
 * that don't apply are skipped, and the result tells the caller whether it may go on. The filter
 * helpers link suffixes and dialog filters in both directions, so they depend on one fixed filter
 * order.
 */
#include "DocumentView/DocumentHost.h"
#include "DocumentView/VantorView.h"
#include "Platform/FileUtils.h"
#include "Platform/LogFile.h"
#include "Sessions/FileSession.h"
#include "Shell/StartFolders.h"
#include "ToolDialogs/FileProgressDialog.h"
#include "Util/Exceptions.h"
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QStringList>

namespace {

// The first pattern's suffix of a dialog filter: "Wav (*.wav)" -> "wav".
QString firstSuffixOf(const QString& filter)
{
    // In "Ogg - lossy compression (*.ogg *.oga)" the search stops at the first "*.", and letters
    // are collected up to the space, which gives "ogg". A filter without "*." gives an empty
    // string.
    const int star = filter.indexOf(QStringLiteral("*."));
    if (star < 0)
        return QString();
    QString suffix;
    for (int i = star + 2; i < filter.size() && filter[i].isLetterOrNumber(); ++i)
        suffix += filter[i];
    return suffix;
}

} // namespace

// The order is tied to the numbers returned by saveFilterIndexFor: a filter moved or inserted here
// needs the same change there.
QStringList VantorView::saveFilters()
{
    return {tr("Wav - uncompressed (*.wav)"), tr("MP3 - lossy compression (*.mp3)"),
            tr("Flac - lossless compression (*.flac)"), tr("Ogg - lossy compression (*.ogg *.oga)")};
}

// Upper and lower case count as equal. An unknown or missing suffix falls back to 0, the Wav
// filter.
int VantorView::saveFilterIndexFor(const QString& path)
{
    const QString suffix = getFileSuffix(path).toLower();
    if (suffix == QLatin1String("mp3"))
        return 1;
    if (suffix == QLatin1String("flac"))
        return 2;
    if (suffix == QLatin1String("ogg") || suffix == QLatin1String("oga"))
        return 3;
    return 0;
}

// True means the caller may go on, not that a file was written: it is also returned without a
// session, for an unchanged file and after the answer No.
bool VantorView::save(bool saveAs, bool askFirst)
{
    if (!session)
        return true;
    QString path = session->getFilePath();
    if (path.isEmpty()) {
        // A new recording: it is offered in the recording folder under its
        // display name.
        const QString folder = startFolderFor({options().defaultRecordingFolder});
        path = QDir(folder).filePath(session->getDisplayName());
        saveAs = true;
    } else if (!saveAs && session->isUnchanged()) {
        // Only a session that already has a path can leave here; a new recording is offered for
        // saving even when it counts as unchanged.
        return true;
    }

    if (askFirst) {
        QString name = fileNameOf(path);
        if (name.isEmpty())
            name = session->getDisplayName();
        const QMessageBox::StandardButton answer = QMessageBox::question(
            parentWidget, tr("Save Changes?"), tr("Do you want to save the changes made to %1?").arg(name),
            QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Yes);
        if (answer == QMessageBox::No)
            return true;
        // Cancel, or closing the box, stops the caller's action as well.
        if (answer != QMessageBox::Yes)
            return false;
    }

    if (saveAs) {
        const QStringList filters = saveFilters();
        QFileDialog dialog(parentWidget, tr("Save As"));
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        dialog.setNameFilters(filters);
        dialog.selectNameFilter(filters[saveFilterIndexFor(path)]);
        const QFileInfo start(path);
        dialog.setDirectory(start.absolutePath());
        dialog.selectFile(start.fileName());
        if (dialog.exec() != QDialog::Accepted)
            return false;
        const QString answer = dialog.selectedFiles().value(0);
        if (answer.isEmpty())
            return false;
        path = answer;
        // A name typed without a suffix is saved in the chosen format.
        if (QFileInfo(path).suffix().isEmpty()) {
            // "Take1" typed with the Flac filter chosen becomes "Take1.flac". A suffix the user
            // typed is kept, even when it differs from the filter.
            const QString suffix = firstSuffixOf(dialog.selectedNameFilter());
            if (!suffix.isEmpty())
                path += QLatin1Char('.') + suffix;
        }
    }

    // Only a save under a new name may be cancelled: a save over the file
    // itself runs to its end.
    FileProgressDialog progress(session, QDir::toNativeSeparators(path), FileProgressDialog::SaveMode, parentWidget,
                                saveAs);
    if (progress.exec() == QDialog::Accepted) {
        session->setMarkerTrackingFlag();
        // The folder just used becomes the one in which the next new recording is offered.
        options().defaultRecordingFolder = QDir::toNativeSeparators(QFileInfo(path).absolutePath());
        if (DocumentHost* host = DocumentHost::get()) {
            if (saveAs)
                host->addRecentFile(path);
            else
                host->updateWindowState();
        }
        return true;
    }
    // A cancelled save gives no error message, since the user asked for it.
    if (progress.wasCanceled())
        return false;
    QString message = tr("There was an error saving the file: %1").arg(path);
    if (!progress.getFailureReason().isEmpty())
        message += QStringLiteral("\n\n") + progress.getFailureReason();
    QMessageBox::warning(parentWidget, tr("Save Error"), message, QMessageBox::Ok);
    // Asked before a close, going on would close the view and drop the
    // audio that could not be saved.
    return !askFirst;
}

void VantorView::loadSliderLayout(const QString& path)
{
    const QString message = tr("The file %1 could not be loaded");
    // The reason goes to the log only; the user is shown just the path.
    const auto report = [&](const QString& reason) {
        Logger::printMessage(1, "Error loading file: %s: %s", path, reason);
        QMessageBox::warning(parentWidget, tr("Error"), message.arg(path), QMessageBox::Ok);
    };
    try {
        session->loadLayoutFile(path);
    } catch (const NMException& error) {
        report(error.getMessage());
    } catch (const std::exception& error) {
        report(QString::fromLocal8Bit(error.what()));
    }
    // Runs after a failed load too, and is forced because the window size need not have changed.
    updateLayout(true);
}
