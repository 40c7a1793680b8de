#include "Audio/DataSources.h"
#include "DocumentView/VantorView.h"
#include "Engine/AppEngine.h"
#include "MainWindow/MainWindow.h"
#include "Markers/FileMarker.h"
#include "Platform/FileUtils.h"
#include "Sessions/FileSession.h"
#include "Sessions/PaneStackLayout.h"
#include "Shell/QuillonApp.h"
#include "Tabs/MdiParentWidget.h"
#include <QAction>
#include <QDesktopServices>
#include <QUrl>
#include <algorithm>

// The window's own commands on sessions, markers and help: they act on all
// sessions, on the engine or on the shell rather than on one document view.

// ---------------------------------------------------------------- sessions and tiling

void MainWindow::OnWindowCloseAll()
{
    if (AppEngine* handle = engine())
        handle->confirmCloseFileSessions(true);
}

void MainWindow::OnWindowCloseallbutactive()
{
    if (AppEngine* handle = engine())
        handle->confirmCloseFileSessions(false);
}

namespace {

// Tiling shows two panes: new documents until two sessions are open. A new
// document that cannot be made (out of memory) ends the attempts instead of
// trying for ever.
void makeTwoSessions(MainWindow& window, AppEngine& handle)
{
    for (int attempt = 0; attempt < 2 && handle.getFileSessionCount() < 2; ++attempt) {
        const int32_t before = handle.getFileSessionCount();
        window.OnFileNew();
        if (handle.getFileSessionCount() <= before)
            break;
    }
}

} // namespace

void MainWindow::OnWindowTilehorizontally()
{
    AppEngine* handle = engine();
    if (!handle)
        return;
    makeTwoSessions(*this, *handle);
    if (mdiParent)
        mdiParent->tileHorizontally();
}

void MainWindow::OnWindowTilevertically()
{
    AppEngine* handle = engine();
    if (!handle)
        return;
    makeTwoSessions(*this, *handle);
    if (mdiParent)
        mdiParent->tileVertically();
}

void MainWindow::OnWindowTilingOff()
{
    if (mdiParent)
        mdiParent->tilingOff();
}

void MainWindow::OnWindowNewwindowofcurrentfile()
{
    AppEngine* handle = engine();
    FileSession* session = handle && handle->hasActiveFileSession() ? handle->getActiveFileSession() : nullptr;
    RecordingDestination* file = session ? session->getFileManager() : nullptr;
    if (!file || file->getNumFrames() <= 0)
        return;
    const int32_t a = session->getId();
    int32_t b = -1;
    if (session->getHandles().size() > 1) {
        // The file has its second window already: show that one beside it.
        for (const FileSession* other : session->getHandles()) {
            if (other && other->getId() != a) {
                b = other->getId();
                break;
            }
        }
    } else {
        VantorView* view = createDocumentView(false, session->getWindowTitle(), session);
        if (!view || !view->getSession())
            return;
        b = view->getSession()->getId();
    }
    if (b < 0)
        return;
    session->renumberWindows();
    if (paneLayout)
        paneLayout->showTwoSessions(std::max(a, b), std::min(a, b));
    handle->activateFileSession(std::min(a, b));
    onUpdateFileSessions();
    handle->requestUpdate(3);
}

void MainWindow::OnUpdateNewWindowOfCurrentFile(QAction& action)
{
    AppEngine* handle = engine();
    const FileSession* session = handle && handle->hasActiveFileSession() ? handle->getActiveFileSession() : nullptr;
    RecordingDestination* file = session ? session->getFileManager() : nullptr;
    action.setEnabled(file && file->getNumFrames() > 0);
}

// ---------------------------------------------------------------- markers

void MainWindow::OnMarkerPrevious()
{
    if (AppEngine* handle = engine())
        handle->goToPreviousMarker(false);
}

void MainWindow::OnMarkerNext()
{
    if (AppEngine* handle = engine())
        handle->goToNextMarker(false);
}

void MainWindow::OnMarkersZoomtopreviousmarker()
{
    if (AppEngine* handle = engine())
        handle->goToPreviousMarker(true);
}

void MainWindow::OnMarkersZoomtonextmarker()
{
    if (AppEngine* handle = engine())
        handle->goToNextMarker(true);
}

void MainWindow::OnMarkersZoomtocurrentmarker()
{
    if (AppEngine* handle = engine())
        handle->zoomToCurrentMarker();
}

void MainWindow::OnMarkerEditcurrent()
{
    if (AppEngine* handle = engine())
        handle->setCurrentMarker(handle->getFileMarkerData().getCurrentMarkerId(), nullptr, true, false);
}

// ---------------------------------------------------------------- help

const char* MainWindow::supportPageAddress()
{
    // A product setting, deliberately not a translatable text: a
    // translation must not be able to send users elsewhere.
    return "https://support.larkspire-video.example/";
}

void MainWindow::OnHelpTopics()
{
    if (CQuillonApp* app = CQuillonApp::instance())
        app->showWebHelp(QStringLiteral("index.html"));
}

void MainWindow::OnHelpShowQuickstart()
{
    if (CQuillonApp* app = CQuillonApp::instance())
        app->showWebHelp(QStringLiteral("main_quickstart.html"));
}

void MainWindow::OnHelpSupport()
{
    QDesktopServices::openUrl(QUrl(QString::fromLatin1(supportPageAddress())));
}

void MainWindow::OnHelpSendsupportrequest()
{
    // Nothing leaves the machine: the user gets the folder with the log to
    // attach it to a request of their own.
    QDesktopServices::openUrl(QUrl::fromLocalFile(getUserDataFolder()));
}

void MainWindow::OnHelpOpensamplefiles()
{
    if (AppEngine* handle = engine())
        handle->stopPlaybackAndRecording(false, true);
    CQuillonApp::openSampleFiles();
}

void MainWindow::OnToggleLanguage()
{
    if (CQuillonApp* app = CQuillonApp::instance())
        app->OnToggleLanguage();
}
