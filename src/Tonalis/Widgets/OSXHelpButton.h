#pragma once
#include "Widgets/CircularButton.h"

// The round help button of several dialogs ("helpButtonMac" in their
// forms). Built without a parent: the form's layout adopts it.
class OSXHelpButton : public CircularButton
{
public:
    explicit OSXHelpButton(QWidget* parent = nullptr);
};
