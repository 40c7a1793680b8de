#pragma once
#include <QPixmap>
#include <QStringList>

// The helper program "Lumo" beside the main program. One command-line word
// chooses its job; the words are tested in this order, the first present
// (anywhere among the arguments, whole and exact, letter case included)
// wins, and anything else does nothing:
//
//   /uninstall    removeTempFolders, exit code 0
//   /checkupdate  checkUpdate (Splash/VersionDownload.h): 0, -1 or -2, which
//                 a process exit code shows as 0, 255 and 254
//   startup       runSplashScreen: the splash until the main window is shown
//
// Only "startup" needs a display: the other jobs run under a
// QCoreApplication.
enum class HelperCommand { Nothing, Uninstall, CheckUpdate, Startup };

HelperCommand chooseHelperCommand(const QStringList& arguments);

// The program's entry: chooses, makes the application object the job needs
// (with the main program's organisation and application names), runs the
// job and returns its exit code.
int helperMain(int argc, char** argv);

// Removes the main program's per-user temporary folders, each only by
// removeFolderRecursively (which refuses a link): those the main program
// names in defaultProgramTempFolders() (the recording temporary folder and
// the conversion cache where the program keeps them). A base that cannot be
// had is skipped; a missing or partly removable folder is no error.
void removeTempFolders();

// The compiled-in splash picture (994 x 628), its device-pixel ratio the
// horizontal DpiScale factor. Needs the QGuiApplication.
QPixmap loadSplashPicture();

// Shows the splash picture, fades it in and runs the event loop until the
// watcher (Splash/LoadTnThread.h) or the fade-out ends it. Needs the
// QApplication; returns the event loop's result.
int runSplashScreen();
