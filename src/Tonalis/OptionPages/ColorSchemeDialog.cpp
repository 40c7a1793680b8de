#include "OptionPages/ColorSchemeDialog.h"

ColorSchemeDialog::ColorSchemeDialog(QWidget* parent) : OptionsPage(parent)
{
    setWindowTitle(tr("Colormap Editor"));
}
