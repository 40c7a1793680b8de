#pragma once

// Rebuilds the tool bars of the application's main window (the top-level
// widget named "MainWindow") from the toolbar preset and the current icon
// size. The main window sits in a layer above the shell, so it is reached
// by its slot's name; nothing happens while there is no main window.
// GUI thread only.
void rebuildMainWindowToolBars();
