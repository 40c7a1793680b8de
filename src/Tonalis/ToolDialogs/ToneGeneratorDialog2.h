#pragma once
#include <QWidget>

namespace Options {
struct ToneGeneratorOptions;
}

// The "Modulation" page of the tone-generator dialog: the level, vibrato
// (FM), tremolo (AM) and the irregularity of six modulation targets. The
// noise settings reach the options at once; the rest only in storeData.
// GUI thread only.
class ToneGeneratorDialog2 : public QWidget
{
    Q_OBJECT
public:
    // The options are the engine's record: not owned, outlive the page.
    ToneGeneratorDialog2(QWidget* parent, Options::ToneGeneratorOptions* options);
    ~ToneGeneratorDialog2() override;

    // Shows the options in the controls.
    void loadData();
    // Writes the level and modulation controls into the options (the
    // dialog's store step): magnitudeType through its setter, fromMagnitude,
    // toMagnitude, useVibrato, vibratoFrequency, vibratoAmplitude,
    // useTremolo, tremoloFrequency, tremoloAmplitude.
    void storeData();

private:
    Options::ToneGeneratorOptions* options;
};
