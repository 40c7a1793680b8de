#include "OptionPages/SliderOptionsDialog.h"

SliderOptionsDialog::SliderOptionsDialog(QWidget* parent) : OptionsPage(parent)
{
    setWindowTitle(tr("Note Sliders"));
}
