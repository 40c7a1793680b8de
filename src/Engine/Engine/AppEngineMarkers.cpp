// The engine's marker requests: jumps between markers, the current marker,
// single edits, comparison choices and the marker dock's list.
#include "Engine/Animation.h"
#include "Analysis/AnalysisView.h"
#include "Analysis/LTASManager.h"
#include "Audio/DataSources.h"
#include "Commands/AudioFileCommands.h"
#include "Engine/AppEngineImplementation.h"
#include "Ui/MainApp.h"
#include "Markers/FileMarker.h"
#include "Sessions/FileSession.h"
#include "Sessions/FileSessionImplementation.h"
#include "Sessions/FileSessionOperations.h"
#include "Sessions/FileSessionViewData.h"
#include "Analysis/FreqViewModelInput.h"
#include "Sessions/MarkerDatabase.h"

namespace {

// Raises the dock list's navigating flag for its lifetime, so that the dock
// does not rebuild its list while a jump runs, whichever way it ends.
class NavigatingScope
{
public:
    explicit NavigatingScope(FileMarkerData& list) : list(list) { list.setNavigating(true); }
    // Clears the flag outright rather than restoring an earlier value, so nested scopes on one
    // list would lower it when the inner one ends.
    ~NavigatingScope() { list.setNavigating(false); }
    NavigatingScope(const NavigatingScope&) = delete;
    NavigatingScope& operator=(const NavigatingScope&) = delete;

private:
    FileMarkerData& list;
};

// Sets a re-entry guard for its lifetime.
class GuardScope
{
public:
    explicit GuardScope(bool& flag) : flag(flag) { flag = true; }
    // Resets to false, not to the value found at construction. The users in this file therefore
    // test the flag and return before they create a scope; a nested one would open the guard too
    // early.
    ~GuardScope() { flag = false; }
    GuardScope(const GuardScope&) = delete;
    GuardScope& operator=(const GuardScope&) = delete;

private:
    bool& flag;
};

// A null session, or one without its implementation or view data, is skipped silently, so callers
// can pass on whatever session they hold.
void showMarkerIn(FileSession* session, const FileMarker& marker, bool fitToMarker, bool selectRange, bool animate)
{
    if (session && session->getImplementation() && session->getViewData())
        session->showMarker(marker, fitToMarker, selectRange, animate);
}

} // namespace

void AppEngineImplementation::goToNextMarker(bool zoom)
{
    goToMarker(true, zoom);
}

void AppEngineImplementation::goToPreviousMarker(bool zoom)
{
    goToMarker(false, zoom);
}

// With a session open, the search runs in that session's own list from its cursor; with none open,
// it runs in the engine's list and the marker's file is opened first. Either way the marker is
// shown before it is made current, and a failed search or open returns early with the current
// marker unchanged.
void AppEngineImplementation::goToMarker(bool next, bool zoom)
{
    NavigatingScope navigating(fileMarkerData);

    int64_t markerId = 0;
    FileSession* active = getFileSessionCount() > 0 ? getActiveFileSession() : nullptr;
    if (active) {
        Animation* animation = getAnimation(active);
        // Without an animation the search starts from frame 0.
        const int32_t frame = animation ? animation->targetCursorFrame() : 0;
        FileMarkerData& list = active->getFileMarkerData();
        const FileMarker* found = next ? list.selectNext(frame) : list.selectPrevious(frame);
        if (!found)
            return;
        // A copy: showing the marker may reorder or reallocate the list.
        const FileMarker marker = *found;
        markerId = marker.markerId;
        showMarkerIn(active, marker, zoom, zoom, true);
    } else {
        // No session means no cursor to search from, so -1 is passed in place of a frame.
        const FileMarker* found = next ? fileMarkerData.selectNext(-1) : fileMarkerData.selectPrevious(-1);
        if (!found || !mainApp)
            return;
        const FileMarker marker = *found;
        markerId = marker.markerId;
        bool opened = false;
        if (!mainApp->openMarkerFile(marker, opened))
            return;
        // A file that had to be opened is shown at once; the next marker is
        // never zoomed to in this case, the previous one when asked.
        const bool fit = next ? false : zoom;
        // The active session is fetched again because there was none before the file was opened.
        showMarkerIn(getActiveFileSession(), marker, fit, fit, !opened);
    }
    // A null sender means that no listener is left out. This still runs inside the navigating
    // scope, so listeners are told while the flag is up.
    setCurrentMarker(markerId, nullptr, false, true);
}

void AppEngineImplementation::zoomToCurrentMarker()
{
    FileSession* active = getFileSessionCount() > 0 ? getActiveFileSession() : nullptr;
    if (!active)
        return;
    FileMarkerData& list = active->getFileMarkerData();
    const FileMarker* found = list.findMarkerById(list.getCurrentMarkerId());
    if (!found)
        return;
    const FileMarker marker = *found;
    showMarkerIn(active, marker, true, true, true);
}

void AppEngineImplementation::setCurrentMarker(int64_t markerId, FileMarkerListener* sender, bool focusDescription,
                                               bool selectInSession)
{
    // A listener that sets the current marker in response to the news ends here, which stops the
    // calls from going round in circles. onFileMarkerEdited shares this flag, so each of the two
    // also shuts out the other.
    if (changingCurrentMarker)
        return;
    GuardScope guard(changingCurrentMarker);
    if (selectInSession) {
        if (FileSession* active = getActiveFileSession())
            active->getFileMarkerData().selectOnly(markerId);
    }
    fileMarkerData.setCurrentMarkerId(markerId);
    fileMarkerListeners.forEach([=](FileMarkerListener* listener) {
        if (listener != sender)
            listener->onCurrentMarkerChanged(markerId, focusDescription);
    });
}

void AppEngineImplementation::startMarkerComparisonJob(FileSession& session, const FileMarker& marker)
{
    RecordingDestination* store = session.getFileManager();
    FreqViewModelInput* model = session.getFreqViewModelInput();
    if (!store || !model || !ltasManager)
        return;
    // File id, marker id and -1 are the same three values that selectMarkerForComparison passes to
    // mark the job deleted; change them in both places or not at all.
    ltasManager->addOrUpdateJob(marker.fileId, marker.markerId, -1, static_cast<uint32_t>(marker.getRgb()), store,
                                store->getSampleRate(), options.analyzerData, model->windowSize,
                                marker.getRange());
    ltasManager->startThread();
}

void AppEngineImplementation::onFileMarkerEdited(const FileMarker& marker)
{
    // An edit reported while the guard is up is dropped whole: no job is started and no listener
    // hears of it.
    if (changingCurrentMarker)
        return;
    GuardScope guard(changingCurrentMarker);
    // A listener may change the marker list the caller's reference lies in.
    const FileMarker edited = marker;
    // Only a marker chosen for comparison needs its job renewed. If its file has no open session
    // the job is left out, but the listeners are still told.
    if (edited.comparisonSelected) {
        const std::vector<FileSession*> order = getSessionsInActivationOrder();
        if (FileSession* session = findFileSessionByFileId(order, edited.fileId))
            startMarkerComparisonJob(*session, edited);
    }
    fileMarkerListeners.forEach([&](FileMarkerListener* listener) { listener->onMarkerEdited(edited); });
}

void AppEngineImplementation::selectMarkerForComparison(const FileMarker& marker, bool select)
{
    const std::vector<FileSession*> order = getSessionsInActivationOrder();
    FileSession* session = findFileSessionByFileId(order, marker.fileId);
    // Both lists are changed below by marker id, so this copy keeps the comparison flag the
    // caller's marker came with.
    FileMarker chosen = marker;
    if (session)
        session->getFileMarkerData().setMarkerComparison(chosen.markerId, select);
    // The choice is kept in the session's list and in the engine's; the latter is updated even
    // when the file has no open session.
    fileMarkerData.setMarkerComparison(chosen.markerId, select);
    if (!select) {
        if (ltasManager) {
            ltasManager->markJobDeleted(chosen.fileId, chosen.markerId, -1);
            ltasManager->startThread();
        }
        if (session)
            session->getFileMarkerData().setMarkerSelected(chosen.markerId, false);
        notifyFileMarkersChanged(nullptr);
        return;
    }
    if (session) {
        startMarkerComparisonJob(*session, chosen);
        if (AnalysisViewAdapter* adapter = session->getViewData()->getAnalysisViewAdapter())
            adapter->showMarkerAnalysis(chosen);
        return;
    }
    notifyFileMarkersChanged(nullptr);
}

// Refills the engine's list and returns its size. A non-empty search text takes the database
// search, which receives the flags as they are. Otherwise bit 4 limits the list to the active
// session, and bit 8 leaves out the database's inactive files. So 0 gives all sessions plus the
// database, 8 gives the sessions alone, and 12 acts like 4 because bit 8 is tested only when bit 4
// is clear.
int32_t AppEngineImplementation::refreshMarkerList(const QString* searchText, int32_t flags)
{
    FileSession* active = getActiveFileSession();
    if (searchText && !searchText->isEmpty()) {
        FileSessionOperations::SaveTempMarkers saveTemp;
        applyToFileSessions(saveTemp);
        fileMarkerData.clear();
        // Markers of the open sessions go into a separate list, as the search reads them from
        // there and writes its results to the engine's list.
        FileMarkerData gathered(nullptr);
        FileSessionOperations::GetFileMarkers gather(gathered);
        applyToFileSessions(gather);
        markerDatabase->searchMarkers(gathered, fileMarkerData, *searchText, flags,
                                      active ? active->getDatabaseFileId() : 0);
    } else {
        fileMarkerData.clear();
        FileSessionOperations::GetFileMarkers gather(fileMarkerData);
        if (flags & 4) {
            if (active)
                gather.apply(*active);
        } else {
            for (FileSession* session : creationOrder)
                gather.apply(*session);
            if (!(flags & 8))
                markerDatabase->loadInactiveFileMarkers(fileMarkerData, false);
        }
    }
    // Done after the refill, so the current marker is taken from the active session once the list
    // has been rebuilt.
    if (active)
        fileMarkerData.setCurrentMarkerId(active->getFileMarkerData().getCurrentMarkerId());
    return static_cast<int32_t>(fileMarkerData.size());
}
