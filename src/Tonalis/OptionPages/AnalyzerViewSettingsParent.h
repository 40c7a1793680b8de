#pragma once
#include "OptionPages/OptionsPage.h"

class QTabWidget;

// The options page of the analysis views: a heading above a tab widget
// with the tabs "Acoustic" (index 0) and "EGG" (index 1). The sheet asks
// for the tab widget to choose the help topic of the tab shown.
// For now the tabs are empty: OnOK has nothing to write.
class AnalyzerViewSettingsParent : public OptionsPage
{
    Q_OBJECT
public:
    explicit AnalyzerViewSettingsParent(QWidget* parent);

    QTabWidget* getTabWidget() const { return m_tabWidget; }

public slots:
    void OnOK() override {}

private:
    QTabWidget* m_tabWidget = nullptr;
};
