#include "OptionPages/CustomizeAmbitusViewDialog.h"

CustomizeAmbitusViewDialog::CustomizeAmbitusViewDialog(QWidget* parent) : OptionsPage(parent)
{
    setWindowTitle(tr("Fundamental Ranges"));
}
