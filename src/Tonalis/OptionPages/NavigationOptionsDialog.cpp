#include "OptionPages/NavigationOptionsDialog.h"

NavigationOptionsDialog::NavigationOptionsDialog(QWidget* parent) : OptionsPage(parent)
{
    setWindowTitle(tr("Selection"));
}
