#pragma once
#include "Ui/MainAppWindow.h"

// A main window that does nothing when the engine calls it; tests derive from
// it and override only what they watch.
class StubMainWindow : public FileSessionManager::MainAppWindow
{
public:
    ~StubMainWindow() = default;
    void onInputVolumeChanged() override {}
    void onOutputVolumeChanged() override {}
    void startLevelMeterTimer() override {}
    void stopLevelMeterTimer() override {}
    void onRecordingStateChanged() override {}
    void onSelectionEmptyChanged(bool) override {}
    void onLTASThreadFinished() override {}
    QMenu* createFileContextMenu() override { return nullptr; }
};
