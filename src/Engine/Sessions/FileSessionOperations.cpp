/*
 * Carries out one change or question on one session per call, while the operation object keeps the
 * parameters and results between calls. An operation reaches the file's data, the window's view
 * data or the document view through the session, and passes over a session that lacks the part it
 * needs. Changes to sliders and axes mostly raise changed flags or invalidate a model, and the
 * drawing follows from those. The switch for playing selected frequencies is also kept in an
 * atomic outside the sessions, because other threads read it.
 */
#include "Sessions/FileSessionOperations.h"
#include "Analysis/LinLogConverter.h"
#include "Audio/DataSources.h"
#include "Audio/SegmentTable.h"
#include "Commands/AudioFileCommands.h"
#include "Markers/FileMarker.h"
#include "Sessions/FileSession.h"
#include "Sessions/FileSessionImplementation.h"
#include "Sessions/FileSessionViewData.h"
#include "Analysis/FreqViewModelInput.h"
#include "Sessions/MarkerDatabase.h"
#include "Sessions/SessionEngineServices.h"
#include "Tones/SliderData.h"
#include "Ui/MainView.h"
#include <QCoreApplication>
#include <QMutexLocker>
#include <QObject>
#include <QVariant>
#include <atomic>

namespace FileSessionOperations {

namespace
{
// Read by the tone players' threads, written by the GUI thread.
std::atomic<bool> playingSelectedFrequencies{false};

// A registry double may stand in for a window with no file behind it.
FileSessionImplementation* fileOf(FileSession& session)
{
    return session.getImplementation();
}

bool storeIsClosing(FileSessionImplementation& file)
{
    // A file without a store counts as closing, so callers need only this one test; a store
    // without a segment table counts as open.
    if (!file.fileManager)
        return true;
    const SegmentTable* segments = file.fileManager->getSegmentTable();
    return segments && segments->closing;
}

void commitFrequencyScale(FileSession& session, const LinLogConverter* converter)
{
    if (!converter || !session.getViewData())
        return;
    // The axes must have the new scale before the document view is told, or it would react to the
    // old one.
    session.getViewData()->setFrequencyScale(*converter);
    if (MainView* view = session.getMainView())
        view->onScaleChanged();
}
}  // namespace

void ApplyMarkerVisibility::apply(FileSession& session)
{
    if (FileSessionImplementation* file = fileOf(session))
        file->markers.applyKindVisibility();
}

void CloseAllFiles::apply(FileSession& session)
{
    FileSessionImplementation* file = fileOf(session);
    if (!file || !file->fileManager)
        return;
    RecordingDestination& store = *file->fileManager;
    // Raised without waiting for the mutex, since a reader holding that mutex may be the one that
    // has to see the flag.
    if (SegmentTable* segments = store.getSegmentTable())
        segments->closing = true;
    // A store without a mutex is closed unlocked. The mutex is recursive, so code running inside
    // closeAll on this thread can lock it again.
    QRecursiveMutex* mutex = store.getMutex();
    if (mutex) {
        QMutexLocker lock(mutex);
        store.closeAll();
    } else {
        store.closeAll();
    }
}

void CommitChangesAndUpdateViews::apply(FileSession& session)
{
    if (FileSessionViewData* view = session.getViewData())
        view->updateViews(false);
}

void CommitFrequencyRangeChange::apply(FileSession& session)
{
    commitFrequencyScale(session, converter);
}

void CommitScaleChange::apply(FileSession& session)
{
    commitFrequencyScale(session, converter);
}

void CommitSliderChange::apply(FileSession& session)
{
    FileSessionImplementation* file = fileOf(session);
    if (!file)
        return;
    // Only the two label switches are taken over; the session keeps its own sliders and their
    // selections.
    if (sliders) {
        file->sliderData.showFrequency = sliders->showFrequency;
        file->sliderData.showNoteName = sliders->showNoteName;
    }
    // The labels are drawn with the sliders and measured against the axes.
    file->sliderData.changed = true;
    if (FileSessionViewData* view = session.getViewData()) {
        view->getLinLogConverter(0).changed = true;
        view->getLinLogConverter(1).changed = true;
    }
    session.refreshMainView();
}

void CommitTransparencyChange::apply(FileSession& session)
{
    // The file is passed on as it is, so the view receives null for a window with no file.
    if (MainView* view = session.getMainView())
        view->onTransparencyChanged(fileOf(session));
}

void DeselectAllTones::apply(FileSession& session)
{
    FileSessionImplementation* file = fileOf(session);
    if (!file)
        return;
    bool any = false;
    for (Slider& slider : file->sliderData.sliders) {
        // The selection has to be looked at before it is dropped. One slider with selected tones
        // is enough to mark the set as changed; with none, no redraw is asked for.
        any = any || !slider.selectedNumbers.empty();
        slider.deselectAllLines();
    }
    if (any)
        file->sliderData.changed = true;
}

GetFileMarkers::GetFileMarkers(FileMarkerData& target) : target(target)
{
    // Cleared here and not in apply, which runs once per session and would otherwise throw away
    // the markers of the sessions before.
    target.clear();
}

void GetFileMarkers::apply(FileSession& session)
{
    FileSessionImplementation* file = fileOf(session);
    if (!file || storeIsClosing(*file))
        return;
    // Must come before the copying below, or the copied whole-file marker could still have an
    // earlier length.
    file->updateWholeFileMarker();
    const int64_t fileId = file->databaseFileId;
    // Two sessions with the same database file id share the record made by the first, but the
    // append below runs for both.
    if (target.fileInfos.find(fileId) == target.fileInfos.end()) {
        target.fileInfos.emplace(fileId, FileMarkerFileInfo(file->getFileName(), file->getFilePath(),
                                                            file->secondsPerFrame, file->getNumFrames(), true));
    }
    target.appendCopiesWithFileId(fileId, file->markers);
}

void InitializeAnalyzer::apply(FileSession& session)
{
    if (fileOf(session) && session.getViewData())
        session.initializeAnalyzer();
}

void InvalidateViewLayout::apply(FileSession& session)
{
    // The geometry is forgotten first, so that a layout started by the view does not find the old
    // one.
    if (FileSessionViewData* view = session.getViewData())
        view->clearWindowGeometry();
    if (MainView* view = session.getMainView())
        view->invalidateLayout();
}

void LTASReadyCommand::apply(FileSession& session)
{
    if (FreqViewModelInput* input = session.getFreqViewModelInput())
        input->invalidate(6);
}

void ResetCopyCommand::apply(FileSession& session)
{
    if (FileSessionImplementation* file = fileOf(session))
        file->setCopyBuffer(nullptr);
}

void ResetUseHoverCursor::apply(FileSession& session)
{
    if (FreqViewModelInput* input = session.getFreqViewModelInput())
        input->setUseHoverCursor(false);
}

void SetUseHoverCursor::apply(FileSession& session)
{
    if (FreqViewModelInput* input = session.getFreqViewModelInput())
        input->setUseHoverCursor(true);
}

void SaveTempMarkers::apply(FileSession& session)
{
    FileSessionImplementation* file = fileOf(session);
    if (!file || !file->getEngine())
        return;
    // The id is not examined here: each session with a file, an engine and a database hands over
    // its markers.
    if (MarkerDatabase* database = file->getEngine()->getMarkerDatabase())
        database->saveTemporaryMarkers(file->databaseFileId, file->markers);
}

void SetPlaySelectedFrequencies::apply(FileSession& session)
{
    if (FileSessionImplementation* file = fileOf(session))
        file->playSelectedFrequencies = on;
    // Stored even for a session without a file. With several sessions the same value is simply
    // written again; with none open apply does not run and the old value stays.
    playingSelectedFrequencies.store(on);
}

bool isPlayingSelectedFrequencies()
{
    return playingSelectedFrequencies.load();
}

void StopAllThreads::apply(FileSession& session)
{
    if (FileSessionViewData* view = session.getViewData())
        view->stopThreads();
}

QString UpdateWindowTitle::titleFor(const FileSession& session)
{
    if (!session.getImplementation())
        return QString();
    QString title = session.getFilePath().isEmpty() ? session.getDisplayName() : session.getWindowTitle();
    if (!session.isUnchanged())
        title += QCoreApplication::translate("FileSessionOperations", " * ");
    return title;
}

void UpdateWindowTitle::apply(FileSession& session)
{
    // The document view is a widget of the application shell; the engine
    // knows it only as a MainView and sets the title through Qt's property
    // system, so no widget header is needed here.
    MainView* view = session.getMainView();
    if (!view || !session.getImplementation())
        return;
    // MainView need not be a QObject, so the cast looks for one at run time; a view that is not
    // one keeps its title.
    if (QObject* object = dynamic_cast<QObject*>(view))
        object->setProperty("windowTitle", titleFor(session));
}

// ---------------------------------------------------------------- queries

bool MatchesFileName::apply(FileSession& session)
{
    FileSessionImplementation* file = fileOf(session);
    // The store takes an empty path as "the file it has", and a file without
    // a path as equal to an empty one: neither is a match by name.
    if (!file || !file->fileManager || path.isEmpty() || file->getFilePath().isEmpty())
        return false;
    if (file->fileManager->isDifferentPath(path))
        return false;
    // Written only on a match. As the engine stops at the first true answer, this is the id of the
    // first matching session in its order.
    sessionId = session.getId();
    return true;
}

bool SaveModifiedOrAbortClosing::apply(FileSession& session)
{
    MainView* view = session.getMainView();
    // True ends the round, so after an abort the remaining sessions are not asked.
    return view && view->saveModifiedOrAbortClosing();
}

bool IsModified::apply(FileSession& session)
{
    return session.getImplementation() && !session.isUnchanged();
}

}  // namespace FileSessionOperations
