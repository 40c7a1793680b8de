#pragma once
#include "Analysis/PitchFilter.h"
#include "OptionPages/DeviceOptionsDialogListener.h"
#include "OptionPages/OptionsPage.h"
#include "Options/AnalyzerData.h"
#include <cstdint>
#include <memory>
#include <vector>

class DeviceOptionsDialogParent;
class DeviceOptionsManager;
class QComboBox;
class QLabel;
namespace Options {
class QuillonOptions;
}
namespace Ui {
class AnalyzerInputOptionsForm;
}

// The options page "Analyzer Settings": transform sizes of the spectrogram
// and of the short-term spectrum (offered as resolutions in Hz at the
// current rate), the spectrum's update rate, the averaging durations, the
// FFT window and the pitch detection settings, all of the main options'
// AnalyzerData.
//
// The page works on a copy of the engine's AnalyzerData: the resolution and
// update-rate handlers reconcile the copy and the controls are reloaded from
// it, so they always show what the next apply will store. OnOK (500 ms after
// the last edit, and when the sheet closes) stops playback and recording,
// writes the controls into the engine's record, re-initialises the
// analysers, reloads the copy and goes back to what ran before.
//
// The rate behind the resolutions is the active file's, taken once when the
// page is built, while that file has frames; otherwise the input rate of the
// sheet's working copy of the device options, read anew each time, so an
// edit on the recording page (onDeviceOptionsChanged) rebuilds the lists.
// When that input rate differs from the one the page started with, every
// apply also commits the device options through the sheet.
//
// Invariants: both resolution lists hold the 13 transform sizes 2^8..2^20
// in ascending order; spectrogramIndex and spectrumIndex index them. The
// spectrum entries below the spectrogram size are greyed but stay choosable
// (the apply then stores a spectrum transform smaller than the spectrogram's).
//
// GUI thread only.
class AnalyzerInputOptionsDialog : public OptionsPage, public DeviceOptionsDialogListener
{
    Q_OBJECT
public:
    explicit AnalyzerInputOptionsDialog(DeviceOptionsDialogParent* parent);
    ~AnalyzerInputOptionsDialog() override;

    bool OnInitDialog();

    void onDeviceOptionsChanged() override;
    void onPreliminaryChangeDeviceNumber() override {}

    // The rate the resolutions are shown for.
    int32_t getEffectiveSampleRate() const;

public slots:
    void OnOK() override;

    void OnCbnSelchangeWindowfunction();
    void OnCbnSelchangeFrequencyresolution();
    void OnSpinBoxChanged();
    void OnCbnSelchangeFrequencyresolutionHd();
    void OnBnClickedUseMaxFreqResolution();
    void onChangeLowestFrequency();
    void onChangeValueSetModified();
    void onClickResetToDefaults();

private:
    void loadControls();
    void refreshResolutionControls();
    void fillResolutionList(QComboBox* list, QLabel* pointsLabel, int32_t selected, int32_t greyCount);
    void updateSpectrumResolutionText();
    void updatePitchResolutionText();
    void updateUpdateRateEnabled();
    int32_t sizeIndex(int32_t size) const;

    std::unique_ptr<Ui::AnalyzerInputOptionsForm> ui;
    DeviceOptionsDialogParent* sheet;
    Options::QuillonOptions* options;
    Options::AnalyzerData workingCopy;
    DeviceOptionsManager* editedDeviceOptions;
    int32_t fileSampleRate = 0;
    Tessavo::Tessavo pitchWindow;
    bool initialised = false;
    bool refreshing = false;
    std::vector<int32_t> transformSizes;
    int32_t spectrogramIndex = 0;
    int32_t spectrumIndex = 0;
    int32_t creationInputRate = 0;
};
