#include "Dialogs/NewVersionDialog.h"
#include "MainWindow/MainWindow.h"
#include "Shell/QuillonApp.h"

// Beside the program's start-up, like the application's other calls into
// the main window: the shell's layer must not see the window's dialogs.
void CQuillonApp::showNewVersionNotice(const QString& version)
{
    showNewVersionNoticeOver(mainWindow, version);
}
