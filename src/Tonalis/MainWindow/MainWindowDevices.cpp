/*
 * Keeps the volume and colour map sliders in step with the engine in both directions. Mixer
 * notices end in onMixerCtrlChange, which continues on the window's thread, sets the volume values
 * with signals blocked and rebuilds the labels. The slider handlers write the user's value back,
 * and three of them first drop a value already in force. Device notices restart a timer that leads
 * to one device check. Without an engine the slider handlers change nothing.
 */
#include "Devices/DeviceOptionsManager.h"
#include "Devices/MixerVolumeControl.h"
#include "Engine/AppEngine.h"
#include "MainWindow/MainWindow.h"
#include "Options/AnalyzerData.h"
#include "Platform/LogFile.h"
#include "Shell/StringTableQt.h"
#include "Text/Format.h"
#include "Widgets/ScaleWidgetController.h"
#include <QCoreApplication>
#include <QSignalBlocker>
#include <QThread>
#include <cstring>

// Device changes, the mixer and the tool-bar sliders.

namespace {

// The slot's own name, for the queued call from another thread.
const char* mixerCtrlChangeSlot()
{
    // Static, so the returned pointer stays valid after the call. Skipping two characters past the
    // start of "::" leaves "onMixerCtrlChange", the bare name that invokeMethod looks up.
    static const QByteArray name = [] {
        const char* qualified = "MainWindow::onMixerCtrlChange";
        return QByteArray(std::strstr(qualified, "::") + 2);
    }();
    return name.constData();
}

const char* const contrastTemplate = QT_TRANSLATE_NOOP("MainWindow", "Displayed Dynamic Range (Contrast): %.1d dB");
const char* const brightnessTemplate = QT_TRANSLATE_NOOP("MainWindow", "Dynamic Range Top (Brightness): %.1d dB");
const char* const masterTemplate = QT_TRANSLATE_NOOP("MainWindow", "Master Volume for all audio playback: %.0f%%");

// The translated template, when it asks for the same arguments as the
// source; the code formats the numbers, so a translation asking for others
// would show wrong values.
QString labelTemplate(const char* source)
{
    const QString translated = QCoreApplication::translate("MainWindow", source);
    const QString english = QString::fromUtf8(source);
    // A translation with "%s" where the source has "%.1d" would make the formatter read the number
    // as another type, so the English text is used instead.
    if (StringTableQt::printfConversions(translated) != StringTableQt::printfConversions(english))
        return english;
    return translated;
}

void setLabel(TnSlider& slider, const QString& text)
{
    slider.setTipText(text);
    slider.setToolTip(text);
}

} // namespace

void MainWindow::onSystemDeviceChange()
{
    // A burst of notices comes to one check, 1500 ms after the last.
    Logger::logMessageNarrow(" starting device change timer");
    deviceChangeTimer.start();
}

void MainWindow::onDeviceChangedTimer()
{
    Logger::logMessageNarrow(" processing device change");
    if (AppEngine* handle = engine())
        handle->checkDeviceCount(false);
}

void MainWindow::onMixerCtrlChange()
{
    // Widgets may be touched on the window's thread alone. A call from elsewhere queues itself and
    // returns at once, and the queued run reads the volumes as they are then.
    if (QThread::currentThread() != thread()) {
        QMetaObject::invokeMethod(this, mixerCtrlChangeSlot(), Qt::QueuedConnection);
        return;
    }
    // Set while onSliderChangeInputVolume writes to the control, so a notice raised inside that
    // write does not move the slider under the user's hand.
    if (suppressMixerEcho)
        return;
    AppEngine* handle = engine();
    if (inputVolumeSlider) {
        PortMixerVolumeControl* control = handle ? handle->getInputVolumeControl() : nullptr;
        if (control && control->isOpen()) {
            inputVolumeSlider->setEnabled(true);
            inputVolumeSlider->setRange(0, 100);
            // Blocked, so showing the control's volume is not taken for a user's change and
            // written back.
            const QSignalBlocker blocker(inputVolumeSlider.data());
            inputVolumeSlider->setValue(control->getVolumePercent());
        } else {
            {
                // The inner scope ends the blocking before the slider is disabled.
                const QSignalBlocker blocker(inputVolumeSlider.data());
                inputVolumeSlider->setValue(0);
            }
            inputVolumeSlider->setEnabled(false);
        }
    }
    if (masterVolumeSlider) {
        masterVolumeSlider->show();
        masterVolumeSlider->setRange(0, 500);
        // With no engine the master slider keeps its last value.
        if (handle) {
            const QSignalBlocker blocker(masterVolumeSlider.data());
            masterVolumeSlider->setValueFraction(handle->getDeviceOptionsManager().playbackVolume);
        }
    }
    updateSliderLabels();
}

void MainWindow::onSliderChangeInputVolume(int value)
{
    AppEngine* handle = engine();
    PortMixerVolumeControl* control = handle ? handle->getInputVolumeControl() : nullptr;
    // Writing the volume already set would only raise another notice.
    if (!control || control->getVolumePercent() == value)
        return;
    suppressMixerEcho = true;
    control->setVolumePercent(value);
    suppressMixerEcho = false;
}

void MainWindow::onSliderChangeMasterVolume(int)
{
    // The handler ignores the whole-number argument and reads the slider's fraction, the same
    // scale in which onMixerCtrlChange sets it.
    AppEngine* handle = engine();
    if (handle && masterVolumeSlider)
        handle->setPlaybackVolume(masterVolumeSlider->getValueFraction());
}

void MainWindow::onSliderChangeDynRangeTop(int value)
{
    AppEngine* handle = engine();
    if (!handle)
        return;
    Options::QuillonOptions& options = handle->getOptions();
    // The slider counts downwards from zero: position 20 stands for a top of -20.0. The comparison
    // ends the loop when onChangeColorMapRange sets the slider from the option.
    if (options.analyzerData.colorMapTop == -double(value))
        return;
    options.analyzerData.setColorMapTop(-double(value));
    options.notifyOutputZoomChanged();
    handle->requestUpdate(1);
}

void MainWindow::onSliderChangeOutputZoom(int ivalue)
{
    AppEngine* handle = engine();
    if (!handle)
        return;
    Options::QuillonOptions& options = handle->getOptions();
    if (options.analyzerData.colorMapRange == double(ivalue))
        return;
    options.analyzerData.setColorMapRange(double(ivalue));
    options.notifyOutputZoomChanged();
    handle->requestUpdate(1);
}

void MainWindow::onChangeColorMapRange()
{
    AppEngine* handle = engine();
    if (!handle)
        return;
    // Not blocked: a slider that moves stores its whole number back, so an
    // option with a fraction ends up truncated, as the slider shows it.
    const Options::AnalyzerData& analyzer = handle->getOptions().analyzerData;
    // The sign is turned back before truncating: a top of -12.5 gives 12.5 and then position 12.
    if (dynRangeTopSlider)
        dynRangeTopSlider->setValue(int(-analyzer.colorMapTop));
    if (outputZoomSlider)
        outputZoomSlider->setValue(int(analyzer.colorMapRange));
}

void MainWindow::onChangeFrequencyRange()
{
    if (scaleController)
        scaleController->onChangeScaleText(false, false);
}

void MainWindow::updateSliderLabels()
{
    if (outputZoomSlider)
        setLabel(*outputZoomSlider, formatW(labelTemplate(contrastTemplate), outputZoomSlider->value()));
    // Negated like the stored option, so position 20 reads "-20 dB".
    if (dynRangeTopSlider)
        setLabel(*dynRangeTopSlider, formatW(labelTemplate(brightnessTemplate), -dynRangeTopSlider->value()));
    if (masterVolumeSlider) {
        // The percentage is the share of the slider's travel: 250 of 500 gives 50%. A maximum of
        // zero gives 0 instead of a division by zero.
        const int maximum = masterVolumeSlider->maximum();
        const double percent = maximum != 0 ? double(masterVolumeSlider->value()) / maximum * 100.0 : 0.0;
        setLabel(*masterVolumeSlider, formatW(labelTemplate(masterTemplate), percent));
    }
    if (inputVolumeSlider)
        inputVolumeSlider->onUpdateSliderLabel();
}
