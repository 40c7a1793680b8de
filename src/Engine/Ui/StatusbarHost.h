#pragma once

class StatusbarSource;

// The main window's status bar, as the views reach it. The main window
// registers itself while it lives: instance() is null before the main
// window exists and after it is gone, and callers then show nothing. Tests
// install a double. GUI thread only.
class StatusbarHost
{
public:
    virtual ~StatusbarHost() = default;

    static StatusbarHost* instance();
    // Registers host (null unregisters); the host stays owned by its caller.
    static void setInstance(StatusbarHost* host);

    // While the status bar is shown: clears the session's StatusbarInfo
    // (source->getStatusbarInfo()), lets the source fill it and shows the
    // readout texts.
    virtual void showReadout(StatusbarSource* source) = 0;
    // Resets the status bar's readout fields (all as in StatusbarInfo::clear:
    // with it the time too).
    virtual void clearReadout(bool all) = 0;
};
