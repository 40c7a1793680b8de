#pragma once
#include "Graph/GraphWidget.h"

// The tone generator's resonance path along the sound's duration.
// Stand-in until the timeline is built.
class FormantPathTimeline2 : public GraphWidget
{
    Q_OBJECT
public:
    explicit FormantPathTimeline2(QWidget* parent);
    // Fixes the height, recomputes the time mapping from the options'
    // duration, rebuilds the nodes and redraws the background.
    void relayout();
};
