#pragma once
#include <QStringList>
#include <QSurfaceFormat>

// The program: builds the application object, the settings, the style and
// the main window, runs the event loop and tears everything down again.
// Returns the process exit value: the event loop's, or the value of a run
// that ends during initialisation ("/install": 231158).
int runLumoApp(int argc, char** argv);

// The default OpenGL surface format for the switches in arguments: with a
// passed 3.3 core probe and neither "/ANGLE" nor "/legacyProfile", version
// 3.3, core profile, alpha 8 and min(16, maxSamples) samples (16 when
// maxSamples is not positive); with "/ANGLE" (which wins over
// "/legacyProfile") only major version 3; otherwise Qt's defaults. Switches
// match whole arguments, case-sensitively.
QSurfaceFormat chooseDefaultSurfaceFormat(const QStringList& arguments, bool probeSucceeded, int maxSamples);

// Whether the raw argument vector holds "/ANGLE" (read before the
// application object exists, when the OpenGL ES attribute still acts).
bool hasAngleSwitch(int argc, char** argv);
