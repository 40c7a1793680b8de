/*
 * Gives each document window a handle on an open sound file, with the file's data shared between
 * windows and the view data owned by one window. Handles of the same file form a circular linked
 * list, and the node that leaves it last deletes the shared data. The constructor joins or starts
 * such a ring, then builds and registers the view data; the destructor undoes this in reverse.
 * Calls about the file go to the shared implementation, with this window's view data passed along
 * where the result depends on its selection, cursor or range. Calls about the window go straight
 * to the view data.
 */
#include "Sessions/FileSession.h"
#include "Analysis/ViewListeners.h"
#include "Analysis/StreamFilterCache.h"
#include "Ui/MainView.h"
#include "Analysis/RangeModel.h"
#include "Analysis/WaveViewModelInput.h"
#include "Audio/DataSources.h"
#include "Audio/PeakPyramid.h"
#include "Audio/Command.h"
#include "Sessions/FileSessionImplementation.h"
#include "Sessions/SessionEngineServices.h"
#include "Sessions/FileSessionViewData.h"
#include "Analysis/FreqViewModelInput.h"
#include "Util/Exceptions.h"
#include <cmath>

// ---------------------------------------------------------------- ring

void SharedImplementationRef::adopt(FileSessionImplementation* implementation)
{
    // Leaving the old ring first returns next and previous to this node, so the new implementation
    // starts in a ring of one. The pointer passed in must not be the one this node already holds
    // alone, because release would delete it before it is stored.
    release();
    impl = implementation;
}

// Both nodes end up with the same implementation pointer, and no count is kept: the links alone
// tell whether somebody else still uses it. If other holds no implementation, this node would join
// with null, so the FileSession constructor checks for that first.
void SharedImplementationRef::joinBefore(SharedImplementationRef& other)
{
    // Joining itself would release the node and then read back its own cleared pointer, so it is
    // left as it is.
    if (&other == this)
        return;
    // Release comes before other's links are read, because a node already in the same ring changes
    // its neighbours' links when it leaves. The implementation survives that, since other still
    // holds it.
    release();
    impl = other.impl;
    previous = other.previous;
    next = &other;
    // The old predecessor is reached through other.previous, so this line must run before that
    // link is overwritten. With a lone A and a joining B, B gets A as previous and next, then
    // A.next and A.previous both become B.
    other.previous->next = this;
    other.previous = this;
}

// May be called again on a released node: it is then alone with a null pointer, and deleting null
// does nothing.
void SharedImplementationRef::release()
{
    // A next pointer to another node means the implementation is still in use, so this node is
    // just unlinked. With A, B and C in a ring, releasing B links A to C and leaves B pointing at
    // itself, as isAlone expects.
    if (next != this) {
        previous->next = next;
        next->previous = previous;
        next = this;
        previous = this;
    } else {
        // Alone in the ring, this node is the last owner.
        delete impl;
    }
    impl = nullptr;
}

// ---------------------------------------------------------------- handle

FileSession::FileSession() = default;

// The order matters: the implementation must exist before the view data, which takes its peak
// data, and the view data must be attached before the range and selection calls use it.
FileSession::FileSession(SessionEngineServices& engine, FileSession* shareWith)
{
    // A handle made by the default constructor has no implementation to share, so asking to share
    // with one gives the window a new file, just as a null shareWith does.
    if (shareWith && shareWith != this && shareWith->getImplementation())
        ref.joinBefore(shareWith->ref);
    else
        ref.adopt(new FileSessionImplementation(engine));
    // From here on shareWith is non-null only if the ring was really joined. A request to share
    // that fell back to a new file is cleared here, so nothing is copied from that other window
    // below.
    shareWith = ref.isAlone() ? nullptr : shareWith;

    FileSessionImplementation* impl = ref.get();
    viewData = new FileSessionViewData(this, &engine, impl->peakData);
    impl->attachViewData(*viewData);
    impl->addHandle(this);

    if (shareWith) {
        // The new window takes over what the other window shows.
        impl->resetViewRange(*viewData);
        // The source's view data is dereferenced without a test: a handle with an implementation
        // got its view data in this same constructor.
        FileSessionViewData& source = *shareWith->viewData;
        FrameRange range = source.getWaveViewModelInput().getSelection();
        // An empty selection has no frames to show, so the source's visible frames are used
        // instead. A source showing frames 1000 to 5000 with 2000 to 3000 selected gives 2000 to
        // 3000; with nothing selected it gives 1000 to 5000.
        if (range.isEmpty())
            range = source.getFreqViewModelInput().getVisibleFrames();
        // The same range becomes both the visible range and the selection of the new window.
        viewData->getFreqViewModelInput().setFrameRange(range);
        viewData->getWaveViewModelInput().setSelection(range, 0, 0);
        viewData->getWaveViewModelInput().setCursorFrame(source.getWaveViewModelInput().getCursorFrame());
    }
}

FileSession::~FileSession()
{
    // The handle is taken off the file's list while its view data still exists. A
    // default-constructed handle has no implementation and skips this.
    if (FileSessionImplementation* impl = ref.get())
        impl->removeHandle(this);
    // The view data was built with the implementation's peak data, so it has to go before the
    // release below can delete the implementation.
    delete viewData;
    // Members that test viewData answer with their defaults from here on.
    viewData = nullptr;
    // The last handle of a file deletes the file's implementation here:
    // nothing may use it afterwards.
    ref.release();
}

int32_t FileSession::getId() const
{
    // -1 stands for a handle without view data.
    return viewData ? viewData->getId() : -1;
}

QString FileSession::getWindowTitle() const
{
    // The title needs both halves, the file's name and this window's view data, so a handle
    // lacking either gives an empty string.
    return ref.get() && viewData ? ref.get()->getWindowTitle(*viewData) : QString();
}

QString FileSession::getFilePath() const
{
    return ref.get() ? ref.get()->getFilePath() : QString();
}

QRect FileSession::getWindowGeometry() const
{
    return viewData ? viewData->getWindowGeometry() : QRect();
}

MainView* FileSession::getMainView() const
{
    return viewData ? viewData->getMainView() : nullptr;
}

bool FileSession::getWindowFlag() const
{
    return viewData && viewData->getWindowFlag();
}

bool FileSession::setWindowPlacement(const QRect& rect, bool flag1, bool flag2, int32_t index)
{
    return viewData && viewData->setWindowPlacement(rect, flag1, flag2, index);
}

void FileSession::activate()
{
    if (ref.get() && viewData)
        ref.get()->activate(*viewData);
}

// The one-line getters from here on use the implementation without a test, so they must not be
// called on a handle made by the default constructor. The references and pointers they return
// belong to the shared file and must not be kept beyond its last handle.
SessionEngineServices* FileSession::getAppEngine() const { return ref.get()->getEngine(); }
Options::QuillonOptions* FileSession::getOptions() const { return ref.get()->options; }
RecordingDestination* FileSession::getFileManager() const { return ref.get()->fileManager; }
PeakPyramid* FileSession::getPeakData() const { return ref.get()->peakData; }
SliderData& FileSession::getSliderData() const { return ref.get()->sliderData; }
FileMarkerData& FileSession::getFileMarkerData() const { return ref.get()->markers; }
CommandHistory* FileSession::getCommandHistory() const { return ref.get()->getCommandHistory(); }
FileManagerCommands::AudioFileCopyCommand* FileSession::getCopyBuffer() const { return ref.get()->getCopyBuffer(); }
int64_t FileSession::getDatabaseFileId() const { return ref.get()->databaseFileId; }
FrameNumberFormatter& FileSession::getTimeFormatter() const { return ref.get()->timeFormatter; }
double FileSession::getSecondsPerFrame() const { return ref.get()->secondsPerFrame; }
int32_t FileSession::getSamplingRate() const { return static_cast<int32_t>(ref.get()->samplingRate); }
// This is the live list, not a copy: it changes when a window of the file is created or destroyed,
// so don't do either while looping over it.
const std::vector<FileSession*>& FileSession::getHandles() const { return ref.get()->handles; }
int32_t FileSession::getHandleCount() const { return static_cast<int32_t>(ref.get()->handles.size()); }

float FileSession::getMaxLevelDb() const
{
    const PeakPyramid* peaks = ref.get()->peakData;
    // A maximum of 1.0 gives 0 dB and 0.5 gives about -6.02 dB. A maximum of 0 gives negative
    // infinity, so callers that format or scale the value must expect it, while absent peak data
    // reads as 0 dB.
    return peaks ? static_cast<float>(20.0 * std::log10(peaks->getMaxAmplitude())) : 0.0f;
}

QString FileSession::getFileName() const { return ref.get()->getFileName(); }
QString FileSession::getDisplayName() const { return ref.get()->getDisplayName(); }
FrameRange FileSession::getSelectionOrFileRange() const { return ref.get()->getSelectionOrFileRange(*viewData); }

FreqViewModelInput* FileSession::getFreqViewModelInput() const
{
    return viewData ? &viewData->getFreqViewModelInput() : nullptr;
}

WaveViewModelInput* FileSession::getWaveViewModelInput() const
{
    return viewData ? &viewData->getWaveViewModelInput() : nullptr;
}

// Unlike the two getters above, this one and the linked and spectrum getters below require view
// data.
WaveViewModelOutput* FileSession::getWaveViewModelOutput() const { return &viewData->getWaveViewModelOutput(); }
WaveViewModelInput* FileSession::getLinkedWaveViewModelInput() const
{
    return &viewData->getLinkedWaveViewModelInput();
}
WaveViewModelOutput* FileSession::getLinkedWaveViewModelOutput() const
{
    return &viewData->getLinkedWaveViewModelOutput();
}
LinLogConverter& FileSession::getLinLogConverter(int32_t index) const { return viewData->getLinLogConverter(index); }
FreqViewModelSpectrogram* FileSession::getFreqViewModelSpectrogram() const { return &viewData->getSpectrogram(); }
SpectrumModel* FileSession::getSpectrumModel() const { return &viewData->getSpectrumModel(); }
TimeRulerEventManager* FileSession::getTimeRulerEventManager() const { return &viewData->getTimeRuler(); }
FrequencyAnalyzer* FileSession::getFrequencyAnalyzer() const { return &ref.get()->getFrequencyAnalyzer(); }

ShortTermWaveViewModelBase* FileSession::getShortTermWaveViewModel() const
{
    return viewData ? viewData->getShortTermWaveViewModel() : nullptr;
}
bool FileSession::hasShortTermWaveViewModel() const { return viewData && viewData->hasShortTermWaveViewModel(); }
FreqViewModelInput* FileSession::getEggHistoryViewModelInput() const
{
    return viewData ? viewData->getEggHistoryViewModelInput() : nullptr;
}
FreqViewModelSpectrogram* FileSession::getEggHistorySpectrogram() const
{
    return viewData ? viewData->getEggHistorySpectrogram() : nullptr;
}
void FileSession::setEggHistoryViewSize(int32_t width, int32_t height)
{
    if (viewData)
        viewData->setEggHistoryViewSize(width, height);
}

ToneDispatcher* FileSession::getToneDispatcher() const
{
    // The engine may be null here even when the implementation exists, so it is tested before use.
    SessionEngineServices* engine = ref.get()->getEngine();
    return engine ? engine->getToneDispatcher() : nullptr;
}

ToneSelectionOwner* FileSession::getToneSelectionOwner() const { return &ref.get()->getToneSelection(); }

StatusbarInfo& FileSession::getStatusbarInfo() const { return viewData->getStatusbarInfo(); }

FilterStrengthSliderGeometry& FileSession::getFilterStrengthSliderGeometry(int32_t index) const
{
    return viewData->getFilterStrengthSliderGeometry(index);
}

void FileSession::notifyViewListeners(UICursorListener* sender, int32_t what, double frequency, int32_t pixel,
                                      double value) const
{
    viewData->notifyViewListeners(sender, what, frequency, pixel, value);
}
int32_t FileSession::getWindowPlacementIndex() const { return viewData->getWindowPlacementIndex(); }
bool FileSession::getWindowFlag2() const { return viewData->getWindowFlag2(); }
void FileSession::setMainView(MainView* view) { viewData->setMainView(view); }

void FileSession::attachAnalysisView(AnalysisViewBase* view)
{
    // getAppEngine uses the implementation untested, so the view data test in front also keeps a
    // default-constructed handle from reaching it. Each later step is null if the one before was,
    // and the view is attached only when the whole chain holds.
    SessionEngineServices* services = viewData ? getAppEngine() : nullptr;
    AnalysisOwner* owner = services ? services->getAnalysisOwner() : nullptr;
    if (owner)
        viewData->attachAnalysisView(*owner, view);
}

void FileSession::detachAnalysisView(AnalysisViewBase* view)
{
    if (viewData)
        viewData->detachAnalysisView(view);
}

AnalysisViewAdapter* FileSession::getAnalysisViewAdapter() const
{
    return viewData ? viewData->getAnalysisViewAdapter() : nullptr;
}

void FileSession::refreshMainView() const
{
    // getMainView is virtual, so an override decides here which view is refreshed.
    if (MainView* view = getMainView())
        view->refreshViews();
}

void FileSession::notifyMainViewActivated() const
{
    if (MainView* view = getMainView())
        view->onSessionActivated(viewData);
}
void FileSession::setFrequencyAxisFlag(bool primary, bool secondary)
{
    viewData->setFrequencyAxisFlag(primary, secondary);
}

void FileSession::stopThreads(bool wait)
{
    if (viewData)
        viewData->stopThreads(wait);
}
void FileSession::setFrequencyScale(const LinLogConverter& converter) { viewData->setFrequencyScale(converter); }

void FileSession::deactivate()
{
    viewData->setInactive(true);
    viewData->setAnalysisActive(false);
}

void FileSession::onPlaybackStarted()
{
    // The filtered stream belongs to the file, so the flag applies to every window that shares it.
    // Without a filter there is no cache and nothing to switch.
    if (StreamFilterCache* cache = ref.get()->filteredStream)
        cache->trimLength = false;
}

void FileSession::onPlaybackStopped()
{
    // The animation index belongs to this window alone and is reset whether or not a filtered
    // stream exists.
    viewData->setAnimationIndex(-1);
    if (StreamFilterCache* cache = ref.get()->filteredStream)
        cache->trimLength = true;
}

PlaybackDataSource* FileSession::getPlaybackSource() const
{
    return ref.get()->getPlaybackSource();
}

void FileSession::initNewFile() { ref.get()->initNewFile(*viewData); }
bool FileSession::rebuildPeakData() { return ref.get()->rebuildPeakData(*viewData, nullptr); }
bool FileSession::openFile(const QString& path, WaveViewLoadListener* progress, QString* reason)
{
    return ref.get()->openFile(*viewData, path, progress, reason);
}
bool FileSession::saveFile(const QString& path, WaveViewLoadListener* progress, QString* reason)
{
    // Saving takes no view data, because nothing of the window is handed on; opening and the
    // layout files do pass it.
    return ref.get()->saveFile(path, progress, reason);
}
void FileSession::saveLayoutFile(const QString& path) { ref.get()->saveLayoutFile(*viewData, path); }
void FileSession::loadLayoutFile(const QString& path) { ref.get()->loadLayoutFile(*viewData, path); }
void FileSession::setNewFileName(const QString& name) { ref.get()->setNewFileName(name); }
void FileSession::renumberWindows() { ref.get()->renumberWindows(); }
void FileSession::synchronizeWindows() { ref.get()->synchronizeWindows(); }

void FileSession::setTreatAsUnchanged(bool value) { ref.get()->setTreatAsUnchanged(value); }
void FileSession::setMarkerTrackingFlag() { ref.get()->setMarkerTrackingFlag(); }
void FileSession::clearSyncedFlags() { ref.get()->clearSyncedFlags(); }
void FileSession::setAudioModified(bool modified) { ref.get()->setAudioModified(modified); }
bool FileSession::isUnchanged() const { return ref.get()->isUnchanged(); }

void FileSession::showMarker(const FileMarker& marker, bool fitToMarker, bool selectRange, bool animate)
{
    ref.get()->showMarker(*viewData, marker, fitToMarker, selectRange, animate);
}
void FileSession::changeMarker(const FileMarkerInfo& before, const FileMarker& marker)
{
    ref.get()->changeMarker(*viewData, before, marker);
}

void FileSession::prepareForPlayback() { ref.get()->prepareForPlayback(*viewData); }
void FileSession::updatePlaybackFilter() { ref.get()->updatePlaybackFilter(*viewData); }

void FileSession::addFilterBand(double hz)
{
    // Only an exact 0.0 is replaced: 0.0 becomes 200 Hz, while 0.5 is passed on unchanged. The
    // band goes into the file's shared slider set, but its place is worked out on this window's
    // primary axis.
    ref.get()->sliderData.frequencyFilter.addBandAt(viewData->getLinLogConverter(0), hz == 0.0 ? 200.0 : hz);
}
// Has to run before commitSliderEdit, which measures the change against the state stored here.
void FileSession::storeSliderState() { ref.get()->snapshotSliders(); }
void FileSession::commitSliderEdit(int32_t kind) { ref.get()->commitSliderEdit(*viewData, kind); }
void FileSession::insertSliderAtSelection() { ref.get()->insertSliderAtSelection(*viewData); }
void FileSession::setTemporalSliders(bool toggle, bool value) { ref.get()->setTemporalSliders(*viewData, toggle, value); }
void FileSession::initializeAnalyzer() { ref.get()->initializeAnalyzer(*viewData); }
void FileSession::setViewSize(bool flag1, int32_t width, int32_t height, bool flag2, int32_t width2,
                              int32_t height2)
{
    ref.get()->setViewSize(*viewData, flag1, width, height, flag2, width2, height2);
}
void FileSession::resetViewRange() { ref.get()->resetViewRange(*viewData); }
void FileSession::insertGeneratedSound() { ref.get()->insertGeneratedSound(*viewData); }
bool FileSession::startRecordingTempFile() { return ref.get()->startRecordingTempFile(*viewData); }

bool FileSession::undo()
{
    // The history is shared by the file's windows, so this may take back a step made in another
    // window. Without a history the result is false, the same as when there is nothing to undo.
    CommandHistory* history = ref.get()->getCommandHistory();
    return history && history->undo();
}

bool FileSession::redo()
{
    CommandHistory* history = ref.get()->getCommandHistory();
    return history && history->redo();
}

void FileSession::discardRedoCommands()
{
    if (CommandHistory* history = ref.get()->getCommandHistory())
        history->discardRedoCommands();
}

// ---------------------------------------------------------------- ranged views

// The mix-in's defaults (Analysis/ViewListeners.cpp) read the window's two
// time-range models, taken here where the window is known.
RangedViewBase::RangedViewBase(FileSession* session)
    : session(session),
      selectionModel(session ? session->getWaveViewModelInput() : nullptr),
      timeModel(session ? session->getFreqViewModelInput() : nullptr)
{
}

// ---------------------------------------------------------------- edits the document view forwards

void FileSession::deleteSelection() { ref.get()->deleteSelection(*viewData); }
// The edits in this group change the shared audio but act on this window's selection or cursor,
// which is why the view data goes with each call. Another window of the same file can have a
// different selection.
void FileSession::cropToSelection() { ref.get()->cropToSelection(*viewData); }
void FileSession::fadeSelection(bool fadeIn) { ref.get()->fadeSelection(*viewData, fadeIn); }
void FileSession::normalizeSelection(double dB) { ref.get()->normalizeSelection(*viewData, dB); }
void FileSession::replaceSelectionWithSilence() { ref.get()->replaceSelectionWithSilence(*viewData); }
void FileSession::insertSilence(double seconds) { ref.get()->insertSilence(*viewData, seconds); }
void FileSession::replayLastTake() { ref.get()->playLastTake(*viewData); }

// ---------------------------------------------------------------- markers, filter and MIDI export

int64_t FileSession::addMarker(bool edit, int32_t kind, const QString& text)
{
    return ref.get()->addMarker(*viewData, edit, kind, text);
}
void FileSession::setFileDescription(const QString& text) { ref.get()->setFileDescription(*viewData, text); }
void FileSession::mergeSelectedMarkers() { ref.get()->mergeSelectedMarkers(*viewData); }
void FileSession::deleteSelectedMarkers() { ref.get()->deleteSelectedMarkers(*viewData); }
void FileSession::applyFrequencyFilter() { ref.get()->applySpectralFilter(*viewData); }

void FileSession::exportToneMidiFile(const QString& path)
{
    // The writer logs why it failed; the caller shows the user this text.
    if (!ref.get()->exportToneMidiFile(path))
        throw NMException(QStringLiteral("Could not write the MIDI file ") + path);
}

void FileSession::deleteSelectedSliders() { ref.get()->deleteSelectedSliders(*viewData); }
void FileSession::deleteSlider(const Slider* slider) { ref.get()->deleteSlider(*viewData, slider); }
void FileSession::spaceSlidersEvenly() { ref.get()->spreadSelectedSliders(*viewData); }
void FileSession::sortSlidersByPitch() { ref.get()->arrangeSelectedSliders(*viewData); }
