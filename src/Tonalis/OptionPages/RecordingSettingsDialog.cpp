#include "OptionPages/RecordingSettingsDialog.h"
#include "OptionPages/DeviceOptionsDialogParent.h"

RecordingSettingsDialog::RecordingSettingsDialog(DeviceOptionsDialogParent* parent)
    : OptionsPage(dynamic_cast<QWidget*>(parent))
{
    setWindowTitle(tr("Recording"));
}
