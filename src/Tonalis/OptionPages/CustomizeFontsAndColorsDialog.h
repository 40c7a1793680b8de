#pragma once
#include "OptionPages/OptionsPage.h"

// The customisation page of the user interface's fonts and colours.
// For now a titled page without controls: OnOK has nothing to write.
class CustomizeFontsAndColorsDialog : public OptionsPage
{
    Q_OBJECT
public:
    explicit CustomizeFontsAndColorsDialog(QWidget* parent);

public slots:
    void OnOK() override {}
};
