#pragma once
#include "OptionPages/OptionsPage.h"

class AnalyzerOutputOptionsDialog;
class EggSettingsDialog;
class QTabWidget;

// The options page "Analyzer View": a heading above a tab widget with the
// tabs "Acoustic" (index 0) and "EGG" (index 1). The sheet asks for the tab
// widget to choose the help topic of the tab shown.
//
// The page has no settings of its own: each tab is an option page with its
// own modified flag and apply timer, armed by itself. OnOK (when the sheet
// closes) runs the acoustic tab's OnOK, then the EGG tab's, each of which
// writes only when its tab is modified. The page opens on the tab stored in
// "activeAnalyzerViewTab" (another value leaves the first tab) and stores
// the tab shown there when it is destroyed.
//
// GUI thread only.
class AnalyzerViewSettingsParent : public OptionsPage
{
    Q_OBJECT
public:
    explicit AnalyzerViewSettingsParent(QWidget* parent);
    ~AnalyzerViewSettingsParent() override;

    QTabWidget* getTabWidget() const { return m_tabWidget; }
    AnalyzerOutputOptionsDialog* getAcousticTab() const { return m_acousticSettings; }
    EggSettingsDialog* getEggTab() const { return m_eggSettings; }

public slots:
    void OnOK() override;

private:
    QTabWidget* m_tabWidget = nullptr;
    AnalyzerOutputOptionsDialog* m_acousticSettings = nullptr;
    EggSettingsDialog* m_eggSettings = nullptr;
};
