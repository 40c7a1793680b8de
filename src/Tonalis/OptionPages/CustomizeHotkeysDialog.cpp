#include "OptionPages/CustomizeHotkeysDialog.h"

CustomizeHotkeysDialog::CustomizeHotkeysDialog(QWidget* parent) : OptionsPage(parent)
{
    setWindowTitle(tr("Keyboard Shortcuts"));
}
