#include "Dialogs/AboutDialog.h"
#include "Dialogs/NewVersionDialog.h"
#include "Input/CursorManager.h"
#include "MainWindow/MainWindow.h"

// The Help menu's update check and About dialog.

void MainWindow::OnHelpCheckfornewversion()
{
    NewVersionDialog dialog(this);
    dialog.exec();
}

void MainWindow::OnAppAbout()
{
    CursorManager::setCursor(0);
    CAboutDlg dialog(this);
    dialog.exec();
}
