#pragma once
#include <QWidget>

class QCheckBox;
class QGroupBox;

namespace Options {
struct ToneGeneratorOptions;
}

// The "Fundamental & Overtones" page of the tone-generator dialog: the
// waveform, the pitch movement and range, breathiness and the overtones.
// It writes the options only in storeData. GUI thread only.
class ToneGeneratorDialog : public QWidget
{
    Q_OBJECT
public:
    // The options are the engine's record: not owned, outlive the page.
    ToneGeneratorDialog(QWidget* parent, Options::ToneGeneratorOptions* options);
    ~ToneGeneratorDialog() override;

    // Shows the options in the controls.
    void loadData();
    // Writes the controls into the options.
    void storeData();

    // The "Apply Resonances" box of the overtone group (the dialog links it
    // with the Resonances page's box and copies its tool tip there).
    QCheckBox* getApplyFormantFilterBox() const;
    // The "Pitch" group (the dialog fixes its size after the first show).
    QGroupBox* getPitchGroup() const;

private:
    Options::ToneGeneratorOptions* options;
    QCheckBox* applyFormantFilter = nullptr;
    QGroupBox* pitchGroup = nullptr;
};
