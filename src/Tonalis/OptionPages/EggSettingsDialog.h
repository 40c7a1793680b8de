#pragma once
#include "OptionPages/OptionsPage.h"
#include <memory>

namespace Ui {
class EggSettingsDialog;
}

// The tab "EGG" of the analyzer view page: whether the EGG history and the
// short-term audio/EGG view are shown and what they draw (bits and flags of
// the main options' WindowLayout), and how the contact quotient is found
// (cqMethod and criterionLevel of the analyser's EGG options).
//
// Every change marks the tab modified; OnOK (500 ms later, or from the
// page's OnOK when the sheet closes) writes all ten boxes, the level and the
// method, asks the views for update 4 and reloads the boxes, so the sub-boxes
// follow the history and short-term boxes only after the apply. The two
// wavegram boxes are always disabled; their stored flags are written back
// as shown.
//
// Not one of the sheet's own pages: the tab arms itself when built. Without
// an engine the tab shows the records' defaults and OnOK writes nothing.
//
// GUI thread only.
class EggSettingsDialog : public OptionsPage
{
    Q_OBJECT
public:
    explicit EggSettingsDialog(QWidget* parent = nullptr);
    ~EggSettingsDialog() override;

public slots:
    void OnOK() override;
    void OnBnClicked();

private:
    void loadControls();

    std::unique_ptr<Ui::EggSettingsDialog> ui;
};
