#pragma once
#include "Platform/ProgramIdentity.h"
#include <QString>

// Tells a waiting splash program that the main window is on screen. The
// signal is a per-user local server (QLocalServer) in the runtime folder:
// it starts listening at the first show and keeps listening until the
// program ends, so a waiter that connects at any time after the first show
// gets through. Later shows find it listening and change nothing. When the
// server cannot listen, nothing happens but a log line.
void signalMainWindowShown();

// The server's name is mainWindowShownServerName() (Platform, shared with
// the splash program); without a runtime folder nothing listens.

// Whether the server listens now (for tests).
bool isMainWindowShownSignalled();

// Closes the server (for tests; the program keeps it until exit).
void closeMainWindowShownSignal();
