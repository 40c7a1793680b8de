#pragma once
#include <QIcon>
#include <QList>
#include <functional>

class QAction;

// What the main window lends the tone-generator dialog, which sits below it
// and cannot reach it: the four transport actions of the dialog's small
// toolbar ("Jump to previous marker", "Jump to next marker", "Play",
// "Stop", in that order), the toolbar icon size in pixels, the vowel
// chart's node-tool icon (shown in the resonance timeline's tool tip) and
// the command that shows and raises the vowel chart dock (empty: nothing).
struct ToneGeneratorWindowLinks
{
    QList<QAction*> playbackActions;
    int toolbarIconSize = 21;
    QIcon nodeToolIcon;
    std::function<void()> activateVowelChart;
};
