#pragma once
#include "MainWindow/MainStatusBar.h"

// The status bar's questions answered by the engine of the running program
// (the current engine handle); without an engine there is no active file
// and nothing changes. GUI thread only.
class StatusBarEngineAdapter : public StatusBarEngine
{
public:
    bool hasActiveFileSession() const override;
    int32_t getWindowVisibility() const override;
    SampleFormatInfo getAudioFormat() const override;
    bool setChannelDisplay(int32_t format) override;
    void rebuildPeakData() override;
    void requestUpdate(int32_t level) override;
};
