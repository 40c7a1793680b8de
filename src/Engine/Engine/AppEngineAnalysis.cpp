#include "Engine/AppEngineImplementation.h"
#include "Analysis/LTASManager.h"
#include "Options/QuillonOptions.h"
#include "Sessions/FileSession.h"
#include "Sessions/FileSessionViewData.h"
#include "Sessions/SessionAnalysisAdapter.h"

// ---------------------------------------------------------------- analysis dock

AnalysisOwner& AppEngineImplementation::getAnalysisOwner()
{
    if (!analysisOwner)
        analysisOwner = std::make_unique<AnalysisOwnerImplementation>(*this);
    return *analysisOwner;
}

AnalysisSession* AppEngineImplementation::getAnalysisSession(FileSession* session)
{
    FileSessionViewData* view = session ? session->getViewData() : nullptr;
    return view ? &view->getAnalysisSession() : nullptr;
}

void AppEngineImplementation::createCurrentAnalysis()
{
    // The old analysis goes first: nothing may hold it across the switch,
    // the adapters ask for the current one at every report.
    currentAnalysis.reset();
    currentAnalysis =
        AnalysisTypes::createAnalysis(AnalysisViewData::SpectralPeaksType, getAnalysisOwner(), analysisViewData);
}

AnalysisSession* AppEngineImplementation::AnalysisOwnerImplementation::getActiveAnalysisSession()
{
    return getAnalysisSession(engine.getActiveFileSession());
}

AnalysisTypes::AnalysisType* AppEngineImplementation::AnalysisOwnerImplementation::getCurrentAnalysis()
{
    return engine.getCurrentAnalysis();
}

bool AppEngineImplementation::AnalysisOwnerImplementation::getNormalizeSpectrum() const
{
    return engine.getOptions().getDisplayType().getNormalizeSpectrum();
}

bool AppEngineImplementation::AnalysisOwnerImplementation::getLtasSpectrum(int64_t fileId, int64_t markerId,
                                                                           std::vector<float>& out)
{
    // The collected results are the GUI thread's: each keeps its job's
    // spectrum alive by shared ownership, whatever the worker does with the
    // job meanwhile.
    for (const LtasJobInfo& job : engine.getLTASManager().getCollectedResults()) {
        if (job.deleted || job.fileKey != fileId || job.markerKey != markerId || !job.result)
            continue;
        const std::vector<float>& values = job.result->model.readerSlot().values;
        if (values.empty())
            continue;
        out.assign(values.begin(), values.end());
        return true;
    }
    return false;
}
