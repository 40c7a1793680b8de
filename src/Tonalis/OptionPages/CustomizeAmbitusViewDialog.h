#pragma once
#include "OptionPages/OptionsPage.h"

// The customisation page of the fundamental (voice) ranges.
// For now a titled page without controls: OnOK has nothing to write.
class CustomizeAmbitusViewDialog : public OptionsPage
{
    Q_OBJECT
public:
    explicit CustomizeAmbitusViewDialog(QWidget* parent);

public slots:
    void OnOK() override {}
};
