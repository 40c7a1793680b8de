/*
 * Turns the engine's notices into refreshes of the window. Volume, device and option changes go to
 * onMixerCtrlChange, while recording, option and selection changes update action states.
 * toggleMarkerType works the other way: it changes the stored marker types, then refreshes the
 * actions, the layout if needed, and the markers.
 */
#include "Engine/AppEngine.h"
#include "MainWindow/MainWindow.h"
#include "Options/AuxWindowLayout.h"
#include "Shell/QuillonApp.h"
#include "Ui/MainApp.h"
#include <QAction>

// The engine's calls into the window and the listeners' operations.

void MainWindow::onOutputVolumeChanged()
{
    onMixerCtrlChange();
}

void MainWindow::onInputVolumeChanged()
{
    onMixerCtrlChange();
}

void MainWindow::startLevelMeterTimer()
{
    // Acts as a single shot: timerEvent stops the timer on its first tick, then starts the level
    // meter.
    levelMeterTimer.start(1000, this);
}

void MainWindow::stopLevelMeterTimer()
{
    levelMeterTimer.stop();
}

void MainWindow::onRecordingStateChanged()
{
    updateVowelChartToolbar();
}

void MainWindow::updateVowelChartToolbar()
{
    const std::pair<ActionID::Action, void (MainWindow::*)(QAction&)> updates[] = {
        {ActionID::ID_SOUNDGENERATOR_STARTPLAYBACK, &MainWindow::OnUpdateVowelChartPlay},
        {ActionID::ID_SOUNDGENERATOR_RECORD, &MainWindow::OnUpdateVowelChartRecord},
        {ActionID::ID_VOWELCHART_ADDNODES, &MainWindow::OnUpdateVowelChartAddNodes},
        {ActionID::ID_VOWELCHART_DELETENODE, &MainWindow::OnUpdateVowelChartDeleteNode},
    };
    // Refreshes these four actions alone, without the full pass of onUpdateActions.
    for (const auto& update : updates) {
        if (QAction* action = getActionFromID(update.first))
            (this->*update.second)(*action);
    }
}

void MainWindow::onUpdateOptions()
{
    onUpdateActions();
    updateAcceleratorTable();
    if (CQuillonApp* app = CQuillonApp::instance())
        app->applyLanguage();
    // Comes after applyLanguage because it also rebuilds the slider labels, which are translated
    // at that moment.
    onMixerCtrlChange();
}

void MainWindow::onChangeDeviceNumber(bool changeAudio, bool changeMidi)
{
    (void)changeMidi;
    if (changeAudio)
        onMixerCtrlChange();
}

void MainWindow::onSelectionEmptyChanged(bool empty)
{
    if (empty != selectionEmpty)
        onUpdateActions();
}

void MainWindow::redrawLTASinUIThread()
{
    if (AppEngine* handle = engine())
        handle->onLtasReady();
}

void MainWindow::onLTASThreadFinished()
{
    emit ltasThreadHasFinished();
}

void MainWindow::toggleMarkerType(int bit)
{
    AppEngine* handle = engine();
    if (!handle)
        return;
    SearchHistoryData& history = handle->getOptions().getSearchHistory();
    // Read before the change, for the comparison below.
    const bool anyShownBefore = history.hasVisibleMarkerTypes();
    const auto mask = uint32_t(bit);
    // Flips the bit: with types 5 and mask 4 the bit is set, so it is cleared and 1 remains.
    history.setMarkerTypeBits(mask, (history.types & mask) == 0);
    onUpdateActions();
    // The layout is redone only when the first type appears or the last one goes; hiding one of
    // two leaves it alone.
    if (history.hasVisibleMarkerTypes() != anyShownBefore) {
        if (MainApp* app = handle->getMainApp())
            app->updateLayout("Changed marker visibility", "Tonalis\\MainWindow", 4146);
    }
    handle->notifyFileMarkersChanged(nullptr);
}
