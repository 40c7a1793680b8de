#pragma once
#include "OptionPages/OptionsPage.h"

// The options page of the frequency scale.
// For now a titled page without controls: OnOK has nothing to write.
class ScaleOptionsDialog : public OptionsPage
{
    Q_OBJECT
public:
    explicit ScaleOptionsDialog(QWidget* parent);

public slots:
    void OnOK() override {}
};
