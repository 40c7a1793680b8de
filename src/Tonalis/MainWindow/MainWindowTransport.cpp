/*
 * Passes window commands on to the engine, the active view base or the active VantorView, looked
 * up afresh at each call. A null target makes a command do nothing, so the handlers may run
 * without an engine or a document. The tone generator handlers, DoUndo and DoRedo call
 * onUpdateActions once they have acted. Input volume is worked out in whole percent, output volume
 * as a factor from 0 to 1.
 */
#include "Devices/DeviceOptionsManager.h"
#include "Devices/MixerVolumeControl.h"
#include "DocumentView/VantorView.h"
#include "DocumentView/VtViewBase.h"
#include "Engine/AppEngine.h"
#include "MainWindow/MainWindow.h"
#include <algorithm>

// Transport, zoom and volume commands that need no document view of their
// own, or make one first.

void MainWindow::OnStartrecording()
{
    // Recording needs a document to record into.
    if (!getActiveViewBase())
        OnFileNew();
    // Asked a second time, since OnFileNew may still have left no active view.
    if (VtViewBase* view = getActiveViewBase())
        view->OnStartrecording();
}

void MainWindow::OnToolsRewindToStartOfFile()
{
    // Frame 0 even while the selection is locked.
    if (AppEngine* handle = engine())
        handle->rewindToStart(true, false);
}

void MainWindow::OnToolsForwardToEndOfFile()
{
    if (AppEngine* handle = engine())
        handle->moveCursorToEnd(true);
}

void MainWindow::OnToolsZoomin()
{
    if (AppEngine* handle = engine())
        handle->zoomIn(-1);
}

void MainWindow::OnToolsZoomout()
{
    if (AppEngine* handle = engine())
        handle->zoomOut(-1);
}

void MainWindow::OnSoundGeneratorStartRecording()
{
    AppEngine* handle = engine();
    if (!handle)
        return;
    // One command both starts and stops: a running tone generator recording is ended, otherwise a
    // new one begins.
    if (handle->isRecordingToneGenerator()) {
        handle->stopPlaybackAndRecording(true, true);
    } else {
        DeviceOptionsManager& devices = handle->getDeviceOptionsManager();
        // Read before changeInputDevice, while it still gives the input in use before the switch.
        const int previous = devices.getInputDeviceIndex();
        const int generator = devices.findToneGeneratorInput();
        // With no generator input the current device is kept and nothing is recorded.
        if (generator == -1)
            return;
        handle->changeInputDevice(generator);
        handle->startRecording();
        // The recording ends on the input it started from.
        handle->setInputDeviceAfterRecording(previous);
    }
    onUpdateActions();
}

void MainWindow::OnSoundGeneratorStop()
{
    AppEngine* handle = engine();
    if (!handle)
        return;
    handle->stopSelectedFrequencies();
    handle->stopPlaybackAndRecording(true, true);
    onUpdateActions();
}

void MainWindow::commitScaleChange()
{
    if (AppEngine* handle = engine())
        handle->commitScaleChange();
}

void MainWindow::changeInputVolume(int percentDelta)
{
    AppEngine* handle = engine();
    PortMixerVolumeControl* control = handle ? handle->getInputVolumeControl() : nullptr;
    if (!control || !control->isOpen())
        return;
    // Held within the percent range: 95 with a delta of 10 gives 100, and 3 with a delta of -5
    // gives 0.
    const int volume = std::clamp(control->getVolumePercent() + percentDelta, 0, 100);
    // The flag is true just for the span of the call, so code that runs inside setVolumePercent
    // can tell this change from one made elsewhere.
    suppressMixerEcho = true;
    control->setVolumePercent(volume);
    suppressMixerEcho = false;
}

void MainWindow::changeOutputVolume(int percentDelta)
{
    AppEngine* handle = engine();
    if (!handle)
        return;
    // In whole numbers a step of 5 would be 5 / 100 = 0: no step at all.
    const double volume = percentDelta / 100.0 + double(handle->getDeviceOptionsManager().playbackVolume);
    // Clamped as a double and narrowed last: 0.98 with a delta of 5 gives 1.03, which is passed on
    // as 1.0.
    handle->setPlaybackVolume(float(std::clamp(volume, 0.0, 1.0)));
    onMixerCtrlChange();
}

void MainWindow::OnToolbarEditUndo()
{
    if (VantorView* view = getActiveVantorView())
        view->OnToolbarEditUndo();
}

void MainWindow::OnToolbarEditRedo()
{
    if (VantorView* view = getActiveVantorView())
        view->OnToolbarEditRedo();
}

void MainWindow::DoUndo(int numActions)
{
    if (VantorView* view = getActiveVantorView()) {
        view->DoUndo(numActions);
        onUpdateActions();
    }
}

void MainWindow::DoRedo(int numActions)
{
    if (VantorView* view = getActiveVantorView()) {
        view->DoRedo(numActions);
        onUpdateActions();
    }
}
