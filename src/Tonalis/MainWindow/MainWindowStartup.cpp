#include "MainWindow/MainWindow.h"

void MainWindow::postStartup() {}

bool MainWindow::processStartupOptions()
{
    return true;
}

void MainWindow::showRecoveredRecordingsMessage() {}

void MainWindow::ShowWelcomeDialog() {}
