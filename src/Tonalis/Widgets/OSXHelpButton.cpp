/*
 * Hands the base class a null parent, whatever the caller passes.
 */
#include "Widgets/OSXHelpButton.h"

OSXHelpButton::OSXHelpButton(QWidget*) : CircularButton(nullptr) {}
