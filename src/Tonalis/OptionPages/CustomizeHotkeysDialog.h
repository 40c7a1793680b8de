#pragma once
#include "OptionPages/OptionsPage.h"

// The customisation page of the keyboard shortcuts.
// For now a titled page without controls: OnOK has nothing to write.
class CustomizeHotkeysDialog : public OptionsPage
{
    Q_OBJECT
public:
    explicit CustomizeHotkeysDialog(QWidget* parent);

public slots:
    void OnOK() override {}
};
