#pragma once
#include <cstdint>

// The window area that holds the file-session windows.
class MdiPaneManager
{
public:
    // The window area's two tab bars, one per pane, in which the user
    // reorders and moves session windows.
    class TabUI
    {
    public:
        virtual ~TabUI() = default;

        // The number of tabs of the pane's tab bar; 0 for a pane index other
        // than 0 or 1.
        virtual int32_t getTabCount(int32_t paneIndex) const = 0;
        // The file-session id stored with the tab; -1 for a pane index other
        // than 0 or 1.
        virtual int32_t getTabSessionId(int32_t paneIndex, int32_t tabIndex) const = 0;
    };
};
