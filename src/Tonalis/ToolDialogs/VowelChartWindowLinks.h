#pragma once
#include <QList>
#include <functional>

class QAction;

// What the main window lends the vowel-chart dock, which sits below it and
// cannot reach it: the four actions of the panel's small toolbar ("Stop",
// "Record Tone Generator", then, after a separator, "Add Resonance Path
// Nodes" and "Delete Resonance Path Node", in that order; null entries are
// left out), the toolbar icon size in pixels, the main window's "Generate
// Sound" command and the refresh of the enabled and checked state of its
// tone-generator and path-node actions. Empty commands do nothing.
struct VowelChartWindowLinks
{
    QList<QAction*> toolbarActions;
    int toolbarIconSize = 21;
    std::function<void()> openGenerator;
    std::function<void()> updateToolbar;
};
