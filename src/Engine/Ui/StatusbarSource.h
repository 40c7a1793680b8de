#pragma once

class StatusbarInfo;

// A view or axis window that shows values under the pointer. While the
// pointer moves over it, it hands itself to the main window's status bar,
// which clears the record of getStatusbarInfo, lets fillStatusbar fill it
// and shows its texts. GUI thread only.
class StatusbarSource
{
public:
    virtual ~StatusbarSource() = default;
    // The readout record of the view's session window.
    virtual StatusbarInfo& getStatusbarInfo() = 0;
    // The readout at the pointer; fields the view has no value for stay
    // as they are.
    virtual void fillStatusbar(StatusbarInfo& out) = 0;
};
