#pragma once
#include "OptionPages/OptionsPage.h"

// The options page of selecting and navigating in the views.
// For now a titled page without controls: OnOK has nothing to write.
class NavigationOptionsDialog : public OptionsPage
{
    Q_OBJECT
public:
    explicit NavigationOptionsDialog(QWidget* parent);

public slots:
    void OnOK() override {}
};
