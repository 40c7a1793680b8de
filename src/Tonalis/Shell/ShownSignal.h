#pragma once
#include <QString>

// Tells a waiting splash program that the main window is on screen. The
// signal is a per-user local server (QLocalServer) in the runtime folder:
// it starts listening at the first show and keeps listening until the
// program ends, so a waiter that connects at any time after the first show
// gets through. Later shows find it listening and change nothing. When the
// server cannot listen, nothing happens but a log line.
void signalMainWindowShown();

// The server's full name: QStandardPaths::RuntimeLocation +
// "/BE9CD044-439E-4c84-9BEE-357BC9726D85".
QString mainWindowShownServerName();

// Whether the server listens now (for tests).
bool isMainWindowShownSignalled();

// Closes the server (for tests; the program keeps it until exit).
void closeMainWindowShownSignal();
