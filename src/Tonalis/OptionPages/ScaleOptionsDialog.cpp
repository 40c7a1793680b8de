#include "OptionPages/ScaleOptionsDialog.h"

ScaleOptionsDialog::ScaleOptionsDialog(QWidget* parent) : OptionsPage(parent)
{
    setWindowTitle(tr("Scale"));
}
