#include "OptionPages/PlaybackSettingsDialog.h"
#include "OptionPages/DeviceOptionsDialogParent.h"

PlaybackSettingsDialog::PlaybackSettingsDialog(DeviceOptionsDialogParent* parent)
    : OptionsPage(dynamic_cast<QWidget*>(parent))
{
    setWindowTitle(tr("Playback"));
}
