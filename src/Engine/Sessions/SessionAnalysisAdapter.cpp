/*
 * Answers the analysis side's requests about one session by passing them to the session, its view
 * data or its implementation object. It caches none of these: the pointers are fetched again on
 * each call, and where they are tested, a missing one gives null, false or no action. Spectrum
 * values are copied out to the caller, while slider edits and range listeners go the other way,
 * into the session's own objects.
 */
#include "Sessions/SessionAnalysisAdapter.h"
#include "Analysis/FrequencyAnalyzer.h"
#include "Analysis/SpectrumModel.h"
#include "Analysis/TimeRulerEventManager.h"
#include "Analysis/WaveViewModelInput.h"
#include "Markers/FileMarker.h"
#include "Sessions/FileSession.h"
#include "Sessions/FileSessionImplementation.h"
#include "Sessions/FileSessionViewData.h"
#include "Analysis/FreqViewModelInput.h"
#include "Util/FrameNumberFormatter.h"
#include <QMutexLocker>
#include <algorithm>

SessionAnalysisAdapter::SessionAnalysisAdapter(FileSession& session) : session(session)
{
}

FreqViewModelInput& SessionAnalysisAdapter::getFreqViewModelInput()
{
    // The reference is taken straight from the view data, which therefore has to exist when this
    // is called.
    return session.getViewData()->getFreqViewModelInput();
}

WaveViewModelInput& SessionAnalysisAdapter::getWaveViewModelInput()
{
    return session.getViewData()->getWaveViewModelInput();
}

int64_t SessionAnalysisAdapter::getDatabaseFileId() const
{
    return session.getDatabaseFileId();
}

QString SessionAnalysisAdapter::formatFrameRange(const FrameRange& range) const
{
    return formatFrameRangeText(range, session.getSecondsPerFrame(), session.getTimeFormatter(), true);
}

QString SessionAnalysisAdapter::formatMarkerTimeRange(const FileMarker& marker) const
{
    const FileMarkerData& markers = session.getFileMarkerData();
    // A marker of a file the list has no record of would otherwise read as
    // time 0 for every frame.
    if (markers.getFileInfo(marker.fileId).secondsPerFrame > 0.0)
        return markers.formatMarkerTimeRange(marker, true);
    return marker.formatTimeRange(session.getSecondsPerFrame(), session.getTimeFormatter(), true);
}

const FrequencyAnalyzerBase* SessionAnalysisAdapter::getSecondaryFrequencyAnalyzer() const
{
    FileSessionImplementation* file = session.getImplementation();
    if (!file)
        return nullptr;
    const FrequencyAnalyzer& analyzer = file->getSecondaryFrequencyAnalyzer();
    // An analyser without bins is reported as null, so callers need only one test for "not ready".
    return analyzer.getBinCount() > 0 ? &analyzer : nullptr;
}

bool SessionAnalysisAdapter::getShowNoteName() const
{
    return session.getSliderData().showNoteName;
}

bool SessionAnalysisAdapter::getShowFrequency() const
{
    return session.getSliderData().showFrequency;
}

void SessionAnalysisAdapter::applySliderList(const std::vector<double>& frequencies)
{
    FileSessionImplementation* file = session.getImplementation();
    FileSessionViewData* view = session.getViewData();
    // An empty list is dropped before it reaches the session, so it neither clears the sliders nor
    // adds an undo step.
    if (frequencies.empty() || !file || !view)
        return;
    // The session's slider edit: leaves temporal mode, sets the sliders and
    // records the change on the undo history.
    file->applySliderList(*view, frequencies);
}

bool SessionAnalysisAdapter::getLiveSpectrum(std::vector<float>& out)
{
    FileSessionViewData* view = session.getViewData();
    if (!view)
        return false;
    // The reader slot belongs to the GUI thread; taking the newest published
    // slot is what the spectrum view does before it draws too.
    const SpectrumSlot& slot = view->getSpectrumModel().takeFront();
    // Nothing has been published into this slot yet; out keeps its previous contents.
    if (slot.values.empty())
        return false;
    // The values are copied, so the caller's vector does not depend on what later happens to the
    // slot.
    out.assign(slot.values.begin(), slot.values.end());
    return true;
}

void SessionAnalysisAdapter::addFreqViewRangeListener(FreqViewRangeListener* listener)
{
    // Without view data the listener is not registered, and the caller is not told.
    if (FileSessionViewData* view = session.getViewData())
        view->getTimeRuler().addFreqViewRangeListener(listener);
}

void SessionAnalysisAdapter::removeFreqViewRangeListener(FreqViewRangeListener* listener)
{
    // The view data is looked up again here, so the listener is removed from the ruler the session
    // has now.
    if (FileSessionViewData* view = session.getViewData())
        view->getTimeRuler().removeFreqViewRangeListener(listener);
}
