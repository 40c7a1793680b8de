#pragma once
#include "OptionPages/OptionsPage.h"

// The customisation page of the remaining settings ("Advanced Settings"),
// a property tree. For now a titled page without controls: OnOK has
// nothing to write.
class CustomizeOtherDialog : public OptionsPage
{
    Q_OBJECT
public:
    explicit CustomizeOtherDialog(QWidget* parent);

    // Scrolls the tree to the vowel-chart options once the events pending
    // now have run (the sheet asks before it is shown and laid out).
    void scrollToVowelChartOptions();

    // How often the scroll has run.
    int vowelChartScrollCount() const { return m_vowelChartScrolls; }

public slots:
    void OnOK() override {}

private slots:
    void onScrollToVowelChartOptions();

private:
    int m_vowelChartScrolls = 0;
};
