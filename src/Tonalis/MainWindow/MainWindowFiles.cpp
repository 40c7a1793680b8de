#include "Analysis/AnalyzerDisplayMode.h"
#include "Audio/FileManager.h"
#include "DocumentView/VantorView.h"
#include "Engine/AppEngine.h"
#include "MainWindow/MainWindow.h"
#include "Options/QuillonOptions.h"
#include "Platform/FileUtils.h"
#include "Sessions/FileSession.h"
#include "Sessions/FileSessionOperations.h"
#include "Sessions/PaneStackLayout.h"
#include "Shell/ProfileFiles.h"
#include "Shell/StartFolders.h"
#include "ToolDialogs/FileProgressDialog.h"
#include <QAction>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenu>
#include <QMessageBox>
#include <QSettings>
#include <QUrl>

namespace {

const QString recentFileListKey = QStringLiteral("recentFileList");
const QString lastPathKey = QStringLiteral("lastpath");
const QString lastFileKey = QStringLiteral("lastfile");
const QString windowGroup = QStringLiteral("mainwindow");
const QString sessionFilesKey = QStringLiteral("sessionFiles");
const QString activeSessionFileKey = QStringLiteral("activeSessionFile");
constexpr int recentFileCount = 10;

bool isSettingsProfileFile(const QString& path)
{
    return QFileInfo(path).suffix().compare(QLatin1String("tnpr"), Qt::CaseInsensitive) == 0;
}

} // namespace

void MainWindow::OnFileOpen()
{
    if (AppEngine* handle = engine())
        handle->stopPlaybackAndRecording(false, true);
    // The folder of the last file opened; before the first, or once that
    // folder went, the folder recordings are saved to.
    const QString lastPath = QSettings().value(lastPathKey).toString();
    QString recordings;
    if (AppEngine* handle = engine())
        recordings = handle->getOptions().defaultRecordingFolder;
    open(startFolderFor({lastPath, recordings}));
}

void MainWindow::open(const QString& folder)
{
    QString extensions;
    getOpenableFileExtensions(extensions);
    const QString filter = tr("Audio Files (") + extensions + QStringLiteral(")");
    QFileDialog dialog(this, tr("Open Audio File"), folder, filter);
    dialog.setFileMode(QFileDialog::ExistingFile);
    if (dialog.exec() != QDialog::Accepted)
        return;
    const QList<QUrl> urls = dialog.selectedUrls();
    const QString file = urls.isEmpty() ? QString() : urls.first().toLocalFile();
    if (!openFileByPath(file) || isSettingsProfileFile(file))
        return;
    QSettings settings;
    // The file's own folder: a path typed into the name field leaves the
    // dialog showing the folder it started in.
    settings.setValue(lastPathKey, QFileInfo(file).absolutePath());
    settings.setValue(lastFileKey, file);
    setWindowFilePath(file);
}

bool MainWindow::openFileByPath(const QString& path)
{
    AppEngine* handle = engine();
    if (!handle || path.isEmpty() || !fileExists(path))
        return false;
    // A settings profile is no sound file: it joins the profiles and is
    // applied at once.
    if (isSettingsProfileFile(path)) {
        const bool imported = ProfileFiles::importAndApplyProfile(path, true);
        if (imported)
            OnUpdateSelectProfile();
        return imported;
    }
    FileSessionOperations::MatchesFileName match(path);
    if (handle->queryFileSessions(match)) {
        handle->activateFileSession(match.sessionId);
        return false;
    }

    // An untouched document takes the file in place of a new view; should
    // the file not open, that document stays as it was, and so does the
    // document that was active before.
    VantorView* reusable = handle->canReuseActiveView() ? getActiveVantorView() : nullptr;
    const QString reusableTitle = reusable ? reusable->getTitle() : QString();
    const int32_t previousId = handle->hasActiveFileSession() ? handle->getActiveFileSession()->getId() : -1;
    bool accepted = false;
    if (VantorView* view = createDocumentView(false, getFileName(path, true), nullptr)) {
        FileSession* session = view->getSession();
        FileProgressDialog dialog(session, QDir::toNativeSeparators(path), FileProgressDialog::OpenMode, this, true);
        accepted = dialog.exec() == QDialog::Accepted;
        if (accepted) {
            addRecentFile(path);
        } else {
            const bool cancelled = dialog.wasCanceled();
            const QString reason = dialog.getFailureReason();
            dialog.close();
            // The window is put back before the message comes: behind the
            // box the user sees what stays, not a nameless tab over an empty
            // area titled with the file that failed.
            if (view == reusable) {
                view->setTitle(reusableTitle);
            } else {
                // Nothing of the file was taken in: the view goes without
                // asking to save what it never held.
                session->setTreatAsUnchanged(true);
                closeDocumentView(view);
                // Closing makes the newest session active, which need not
                // be the one the user was working in.
                if (previousId >= 0)
                    handle->activateFileSession(previousId);
            }
            if (paneLayout)
                paneLayout->invalidateGeometry();
            onUpdateFileSessions();
            if (!cancelled) {
                QMessageBox box(QMessageBox::Warning, tr("Open Error"), tr("Could not open the file: %1").arg(path),
                                QMessageBox::Ok, this);
                // The engine's words for what is wrong with the file.
                box.setInformativeText(reason);
                box.exec();
            }
        }
    }
    if (paneLayout)
        paneLayout->invalidateGeometry();
    onUpdateFileSessions();
    handle->requestUpdate(3);
    handle->notifyFileMarkersChanged(nullptr);
    return accepted;
}

void MainWindow::createRecentFileActions()
{
    for (int i = 0; i < recentFileCount; ++i) {
        auto* action = new QAction(this);
        action->setObjectName(QStringLiteral("RecentFileEntry%1").arg(i));
        action->setVisible(false);
        connect(action, &QAction::triggered, this, &MainWindow::openRecentFile);
        recentFileActions.push_back(action);
    }
    // The list the last run left shows from the start, not only once a file
    // is opened.
    updateRecentFileActions();
}

void MainWindow::insertRecentFileActions()
{
    QMenu* menu = getMenuBarMenu(FileMenu);
    if (!menu)
        return;
    for (QAction* action : recentFileActions)
        menu->addAction(action);
}

void MainWindow::openRecentFile()
{
    if (auto* action = qobject_cast<QAction*>(sender()))
        openFileByPath(action->data().toString());
}

void MainWindow::addRecentFile(const QString& path)
{
    if (VantorView* view = getActiveVantorView()) {
        view->getSession()->setNewFileName(fileNameOf(path));
        // The caption names the file the document is now kept in.
        view->setTitle(fileNameOf(path));
    }
    // The tabs too: a first save reaches here from Save, which rebuilds
    // nothing else, and its tab would keep the name the document had.
    onUpdateFileSessions();
    const QString native = QDir::toNativeSeparators(path);
    setWindowFilePath(native);

    QSettings settings;
    QStringList files = settings.value(recentFileListKey).toStringList();
    files.removeAll(native);
    files.prepend(native);
    while (files.size() > recentFileCount)
        files.removeLast();
    settings.setValue(recentFileListKey, files);
    updateRecentFileActions();
}

void MainWindow::updateRecentFileActions()
{
    const QStringList files = QSettings().value(recentFileListKey).toStringList();
    const int shown = std::min(int(files.size()), int(recentFileActions.size()));
    for (int i = 0; i < int(recentFileActions.size()); ++i) {
        QAction* action = recentFileActions[size_t(i)];
        if (i < shown) {
            action->setText(tr("&%1 %2").arg(i + 1).arg(fileNameOf(files[i])));
            action->setData(QDir::toNativeSeparators(files[i]));
            action->setVisible(true);
        } else {
            action->setVisible(false);
        }
    }
}

void MainWindow::OnFileSave()
{
    if (VantorView* view = getActiveVantorView())
        view->save(false, false);
}

void MainWindow::OnFileSaveAs()
{
    if (VantorView* view = getActiveVantorView())
        view->save(true, false);
    onUpdateFileSessions();
}

void MainWindow::OnFileSaveAll()
{
    SaveAllModified();
}

bool MainWindow::SaveAllModified()
{
    bool cancelled = false;
    if (AppEngine* handle = engine()) {
        FileSessionOperations::SaveModifiedOrAbortClosing query;
        cancelled = handle->queryFileSessions(query);
    }
    updateWindowState();
    return !cancelled;
}

void MainWindow::restoreSession()
{
    AppEngine* handle = engine();
    if (!handle || !handle->getOptions().reopenLastSession)
        return;
    QSettings settings;
    settings.beginGroup(windowGroup);
    const QStringList files = settings.value(sessionFilesKey).toStringList();
    // A file that brings the program down while it loads is not tried
    // again at the next start.
    settings.setValue(sessionFilesKey, QStringList());
    settings.sync();

    QStringList reopened;
    for (const QString& path : files) {
        if (!fileExists(path))
            continue;
        if (openFileByPath(path)) {
            reopened.append(path);
            settings.setValue(sessionFilesKey, reopened);
            settings.sync();
        }
    }

    const QString active = settings.value(activeSessionFileKey).toString();
    settings.endGroup();
    if (!active.isEmpty()) {
        FileSessionOperations::MatchesFileName match(active);
        if (handle->queryFileSessions(match))
            handle->activateFileSession(match.sessionId);
    }
    if (paneLayout) {
        Options::QuillonOptions& options = handle->getOptions();
        paneLayout->restoreFromWindowLayout(options.windowLayout, getAnalyzerDisplayMode(options)->showsSpectrogram());
    }
    onUpdateFileSessions();
}
