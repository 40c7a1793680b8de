#pragma once
#include <QWidget>
#include <memory>

class QListWidgetItem;

namespace Options {
struct ToneGeneratorOptions;
}
namespace Ui {
class ToneGeneratorDialog2;
}

// The "Modulation" page of the tone-generator dialog: the level, vibrato
// (FM), tremolo (AM) and the irregularity of six modulation targets.
//
// Two ways of writing: the noise settings of the selected target (and each
// target's enabled flag) reach the options at once, on every edit; the
// level and modulation controls only in storeData. Asking for a target's
// noise settings adds a disabled entry with the defaults when the options
// have none, and such entries stay (the writer skips disabled ones).
//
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

    // Traces moves and resizes of the type box; filters nothing. The page
    // does not install it anywhere.
    bool eventFilter(QObject* watched, QEvent* event) override;

public slots:
    // Shows the level boxes the type asks for.
    void onChangeMagnitudeType();
    // The current item becomes the selected noise target.
    void onCurrentNoiseTargetChanged(QListWidgetItem* current, QListWidgetItem* previous);
    // The item's check box is the target's enabled flag; checking an item
    // also selects it.
    void onItemClicked(QListWidgetItem* item);
    // The noise boxes into the selected target's settings.
    void onChangeCurrentNoiseValues();
    // Lacunarity and the dB step mean nothing for a single noise overtone.
    void onChangeNumOvertones();

private:
    // The selected target's settings in the list's check box and the noise
    // boxes, without any of them signalling.
    void showCurrentNoiseParam();
    void enableOvertoneControls();

    std::unique_ptr<Ui::ToneGeneratorDialog2> ui;
    Options::ToneGeneratorOptions* options;
};
