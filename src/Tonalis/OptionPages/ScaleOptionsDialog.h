#pragma once
#include "Analysis/LinLogConverter.h"
#include "OptionPages/OptionsPage.h"
#include "Ui/MainAppWindow.h"
#include <memory>

class ScaleWidgetController;
namespace Ui {
class ScaleOptionsForm;
}

// The options page "Scale": the displayed frequency range of the analysis
// views and how notes are named. The range and the linear or logarithmic
// mode are edited on a copy of the engine's frequency axis, taken when the
// page is built, through a ScaleWidgetController; concert pitch and
// notation go into the application-wide FrequencyConverter at once (the
// note combos follow), the accidental only when the page applies. Beside
// them the main option "drawTempered" and two label switches that are the
// main window's actions "Show Note Name" and "Show Frequency": those are
// triggered at once and do not mark the page.
//
// OnOK runs on every apply, modified or not: the engine's axis takes the
// page's copy (so a range set elsewhere while the sheet is open is
// overwritten), then "drawTempered", the accidental and the concert pitch
// are written and the note combos refilled; only a modified apply asks
// the engine for update 4.
//
// Without an engine the page shows defaults and OnOK writes nothing.
// GUI thread only.
class ScaleOptionsDialog : public OptionsPage, public CustomUIListener
{
    Q_OBJECT
public:
    explicit ScaleOptionsDialog(QWidget* parent);
    ~ScaleOptionsDialog() override;

    Ui::ScaleOptionsForm& form() const { return *ui; }
    ScaleWidgetController& controller() const { return *m_controller; }
    const LinLogConverter& converter() const { return m_converter; }

    // Shows the notation in use.
    void onCustomUIChanged() override;

public slots:
    void retrieveDialogData() {}
    void saveDataToDialog() {}
    void commitScaleChange();
    virtual bool OnInitDialog();
    void OnOK() override;
    void OnBnClicked();
    void OnChangeScaleMode();
    void OnConcertPitchChanged();
    void OnBnClickedAccidentalFlat();
    void OnBnClickedAccidentalSharp();
    void OnCbnSelchangePitchNotation();
    void OnBnClickedDisplayFrequency();
    void OnBnClickedDisplayNoteName();

private:
    std::unique_ptr<Ui::ScaleOptionsForm> ui;
    // Owned: the page is its parent.
    ScaleWidgetController* m_controller = nullptr;
    LinLogConverter m_converter;
};
