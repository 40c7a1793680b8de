#pragma once
#include "OptionPages/OptionsPage.h"
#include <memory>

namespace Ui {
class SliderOptionsForm;
}

// The options page "Note Sliders": how the overtone sliders behave and
// look. Part of it belongs to the current slider set (the active session's,
// or the engine's default set without one): the count, fixed or time-bound
// mode, the label switches and the playback switches; the rest to the main
// options record: transparency, snapping, stereo playback and the
// single-slider practice mode.
//
// The controls are read once, when the page is built (before it is armed,
// so that marks nothing). OnOK runs on every apply, modified or not, and
// writes every control into whichever slider set is current at that
// moment: the count first, then the mode, so a count typed together with
// "fixate" is ignored while the set is still time-bound. Only a modified
// apply invalidates the active session's playback preparation and asks
// the engine for update 4.
//
// Transparency is kept within 20..90 % by its spin box: a stored value
// outside is shown as the nearest limit and written back so.
//
// Without an engine the page shows the records' defaults and OnOK writes
// nothing. GUI thread only.
class SliderOptionsDialog : public OptionsPage
{
    Q_OBJECT
public:
    explicit SliderOptionsDialog(QWidget* parent);
    ~SliderOptionsDialog() override;

    // The page's controls (their object names are the form's).
    Ui::SliderOptionsForm& form() const { return *ui; }

public slots:
    virtual bool OnInitDialog();
    void OnOK() override;
    void OnBnClicked();
    void OnEditSpinChange();
    void OnBnClickedSlidersSpatial();

private:
    std::unique_ptr<Ui::SliderOptionsForm> ui;
};
