#include "OptionPages/AnalyzerInputOptionsDialog.h"
#include "OptionPages/DeviceOptionsDialogParent.h"

AnalyzerInputOptionsDialog::AnalyzerInputOptionsDialog(DeviceOptionsDialogParent* parent)
    : OptionsPage(dynamic_cast<QWidget*>(parent))
{
    setWindowTitle(tr("Analyzer Settings"));
}
