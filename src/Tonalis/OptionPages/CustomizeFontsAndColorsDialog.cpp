#include "OptionPages/CustomizeFontsAndColorsDialog.h"

CustomizeFontsAndColorsDialog::CustomizeFontsAndColorsDialog(QWidget* parent) : OptionsPage(parent)
{
    setWindowTitle(tr("Fonts and Colors"));
}
