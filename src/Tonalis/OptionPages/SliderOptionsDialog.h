#pragma once
#include "OptionPages/OptionsPage.h"

// The options page of the overtone sliders.
// For now a titled page without controls: OnOK has nothing to write.
class SliderOptionsDialog : public OptionsPage
{
    Q_OBJECT
public:
    explicit SliderOptionsDialog(QWidget* parent);

public slots:
    void OnOK() override {}
};
