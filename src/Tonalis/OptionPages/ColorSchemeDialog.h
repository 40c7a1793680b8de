#pragma once
#include "OptionPages/OptionsPage.h"

// The options page of the colour maps.
// For now a titled page without controls: OnOK has nothing to write.
class ColorSchemeDialog : public OptionsPage
{
    Q_OBJECT
public:
    explicit ColorSchemeDialog(QWidget* parent);

public slots:
    void OnOK() override {}
};
