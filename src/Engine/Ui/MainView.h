#pragma once
#include <cstdint>

// The document view of a file session, as far as the window stacks use it.
class MainView
{
public:
    virtual ~MainView() = default;

    // The extent in pixels of the view's frequency-axis parts (keyboard,
    // staff and scales at its edge) across the pane: their width when the
    // panes lie side by side, their height when they are stacked; 0 when the
    // view shows none in that direction.
    virtual int32_t getScalePartsExtent(bool sideBySide) const = 0;
};
