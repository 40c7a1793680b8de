#pragma once
#include "Analysis/AnalysisView.h"
#include <cstdint>
#include <vector>

class FileSession;

// The analysis dock's view of one session window: its time-range models,
// its file's database id and time texts, the file's secondary analyser, the
// slider set and the window's spectrum model and range listeners. Each
// window's view data owns one; it holds nothing but the handle, so it is as
// cheap to keep as the window itself. GUI thread only.
class SessionAnalysisAdapter : public AnalysisSession
{
public:
    // The handle outlives the adapter.
    explicit SessionAnalysisAdapter(FileSession& session);
    virtual ~SessionAnalysisAdapter() = default;
    SessionAnalysisAdapter(const SessionAnalysisAdapter&) = delete;
    SessionAnalysisAdapter& operator=(const SessionAnalysisAdapter&) = delete;

    FileSession& getSession() const { return session; }

    FreqViewModelInput& getFreqViewModelInput() override;
    WaveViewModelInput& getWaveViewModelInput() override;
    int64_t getDatabaseFileId() const override;
    // Times with two decimals and the unit of the file's time format.
    QString formatFrameRange(const FrameRange& range) const override;
    // The marker list's text of the marker's range (its file's record); the
    // window's own time format when the list has no record of that file.
    QString formatMarkerTimeRange(const FileMarker& marker) const override;
    // Null until the file's analysis was set up (no bins yet).
    const FrequencyAnalyzerBase* getSecondaryFrequencyAnalyzer() const override;
    bool getShowNoteName() const override;
    bool getShowFrequency() const override;
    // The session's slider edit: leaves temporal mode and makes the first
    // (at most 16) frequencies the sliders of the set, undoably; nothing for
    // an empty list.
    void applySliderList(const std::vector<double>& frequencies) override;
    // The newest spectrum the window's spectrum model published.
    bool getLiveSpectrum(std::vector<float>& out) override;
    void addFreqViewRangeListener(FreqViewRangeListener* listener) override;
    void removeFreqViewRangeListener(FreqViewRangeListener* listener) override;

private:
    FileSession& session;
};
