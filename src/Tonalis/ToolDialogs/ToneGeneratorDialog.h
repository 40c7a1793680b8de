#pragma once
#include "Tones/ToneDispatcher.h"
#include <QWidget>
#include <memory>

class FreqRangeWidgetController;
class QCheckBox;
class QGroupBox;
class QHideEvent;

namespace Options {
struct ToneGeneratorOptions;
}
namespace Ui {
class ToneGeneratorDialog;
}

// Holds the page's tone owner so that it exists before the MidiInputSource
// base is built with it (bases are built in the order they are listed).
struct ToneGeneratorDialogToneOwner
{
    // Three empty selections; never made the dispatcher's active owner.
    ToneSelectionOwner toneOwner;
};

// The "Fundamental & Overtones" page of the tone-generator dialog: the
// waveform, the pitch movement and range, breathiness and the overtones.
//
// It writes the options only in storeData (the dialog calls it before it
// generates, saves a profile or closes) and shows them in loadData. Until
// then the controls hold the user's edits; the pitch range lives in the
// range controller.
//
// While it exists the page is a tone source of the engine's dispatcher:
// whenever exactly one tone of the piano group sounds (one MIDI key held),
// that tone's frequency becomes the start of the pitch range (the end
// follows an octave away while "one octave" is checked). The options change
// only at the next storeData.
//
// GUI thread only; a tone notification from another thread is posted to it.
class ToneGeneratorDialog : public QWidget, private ToneGeneratorDialogToneOwner, public MidiInputSource
{
    Q_OBJECT
public:
    // The options are the engine's record: not owned, outlive the page.
    ToneGeneratorDialog(QWidget* parent, Options::ToneGeneratorOptions* options);
    ~ToneGeneratorDialog() override;

    // Shows the options in the controls.
    void loadData();
    // Writes the controls into the options (through the record's setters,
    // which ignore values out of range).
    void storeData();

    // The "Apply Resonances" box of the overtone group (the dialog links it
    // with the Resonances page's box and copies its tool tip there).
    QCheckBox* getApplyFormantFilterBox() const;
    // The "Pitch" group (the dialog fixes its size after the first show).
    QGroupBox* getPitchGroup() const;

    // MidiInputSource: group 0 only; the sounding tones are asked of the
    // dispatcher.
    void onTonesChanged(ToneSelectionOwner* selectionOwner, TonePlayer::ToneGroup groupID) override;

public slots:
    void onChangeWaveformType();
    void onChangeFundamentalType();
    void onChangeOvertoneNumberType();
    void onChangeOvertoneSpacingType();
    void onChangeOvertoneAmplitudeType();
    // Spacing and amplitude mean nothing for a tone of one partial.
    void validateOvertoneNumber();

protected:
    // Fixes the "Pitch" group at its size while it is visible, so that the
    // page keeps its layout when the dialog shows it again.
    void hideEvent(QHideEvent* event) override;

private:
    void initControls();
    // Lets the "Pitch" group take any size again.
    void releasePitchGroupSize();
    // The visibility rule of the amplitude row, without its slot's wiring.
    void applyAmplitudeRule();
    // Takes the single sounding tone of the piano group as the range start.
    void takeSoundingTone();

    std::unique_ptr<Ui::ToneGeneratorDialog> ui;
    std::unique_ptr<FreqRangeWidgetController> rangeController;
    Options::ToneGeneratorOptions* options;
};
