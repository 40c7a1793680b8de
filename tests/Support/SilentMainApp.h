#pragma once
#include "Ui/MainApp.h"

// The main application for tests that need one registered but none of its
// answers: it keeps no dock layout and opens no marker file. Tests that
// count or answer a call derive from it and override that call.
class SilentMainApp : public MainApp
{
public:
    void saveDockLayout(Options::AuxWindowLayout&) override {}
    void restoreDockLayout(const Options::AuxWindowLayout&) override {}
    bool openMarkerFile(const FileMarker&, bool& opened) override
    {
        opened = false;
        return false;
    }
};
