/*
 * Lets the user choose the input device, recording format, temporary folder and input level, and
 * how the active session's channels are displayed. Rate, channel and bit depth choices collect in
 * the working copy taken from the parent dialog until OnOK commits them, while the input device,
 * level and channel display reach the engine at once. fillFormatCombos copies the engine's format
 * over the working copy, so it has to run after a commit and not before it. The signals are
 * connected before the controls are filled, hence the blockers around the fills.
 */
#include "OptionPages/RecordingSettingsDialog.h"
#include "Audio/DataSources.h"
#include "Audio/FileManager.h"
#include "Devices/DeviceOptionsManager.h"
#include "Engine/AppEngine.h"
#include "OptionPages/DeviceOptionsDialogParent.h"
#include "Options/QuillonOptions.h"
#include "Platform/FileUtils.h"
#include "Sessions/FileSession.h"
#include "Text/Format.h"
#include "Text/StringTable.h"
#include "Ui/MainAppWindow.h"
#include "ui_RecordingSettingsForm.h"
#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <QFileDialog>
#include <QMessageBox>
#include <QSignalBlocker>

namespace {

AppEngine& recordingPageEngine()
{
    AppEngine* current = AppEngine::getCurrent();
    return current ? *current : AppEngine::getInstance();
}

// Texts with a "%s" for the folder.
QString recordingFolderText(int id, const QString& folder)
{
    // The text stays empty when there is no string table.
    QString text;
    if (StringTable* table = StringTable::getInstance())
        table->formatTextW(id, text, folder);
    return text;
}

// Maps the bit depth code to bytes for the disk space estimate: 0 gives 2, 1 gives 3, and any
// other code gives 4.
int recordingBytesPerSample(int bitDepthType)
{
    return bitDepthType == 0 ? 2 : bitDepthType == 1 ? 3 : 4;
}

// The active session's store while it holds frames, else null.
RecordingDestination* activeStoreWithFrames()
{
    // The session check comes first, as only then is the session pointer used. A store without
    // frames is treated like no store, so callers need a single null test.
    AppEngine& engine = recordingPageEngine();
    if (!engine.hasActiveFileSession())
        return nullptr;
    RecordingDestination* store = engine.getActiveFileSession()->getFileManager();
    return store && store->getNumFrames() > 0 ? store : nullptr;
}

}  // namespace

// The volume control and the name tables are loaded before OnInitDialog, because the fills there
// read them. The parent must not be null.
RecordingSettingsDialog::RecordingSettingsDialog(DeviceOptionsDialogParent* parent)
    : OptionsPage(dynamic_cast<QWidget*>(parent)),
      ui(std::make_unique<Ui::RecordingSettingsForm>()),
      m_deviceParent(parent),
      m_editedDeviceOptions(parent->getEditedDeviceOptions())
{
    m_inputVolumeControl = recordingPageEngine().getInputVolumeControl();
    // The two tables differ only at value 1, text 95 for recording and 96 for display; the index
    // is the channel format value, 0 to 5.
    static const int channelIds[6] = {94, 95, 97, 98, 99, 100};
    static const int displayIds[6] = {94, 96, 97, 98, 99, 100};
    const QString display = StringTable::textOf(101);
    for (int v = 0; v < 6; ++v) {
        m_channelNames[v] = StringTable::textOf(channelIds[v]);
        m_displayNames[v] = display.arg(StringTable::textOf(displayIds[v]), 0, QLatin1Char(' '));
    }
    // Bit depth codes 0 to 3 map to the consecutive texts 12 to 15.
    for (int c = 0; c < 4; ++c)
        m_bitDepthNames[c] = StringTable::textOf(12 + c);
    OnInitDialog();
    setWindowTitle(tr("Recording"));
    // Registration comes last, when the widgets exist.
    if (FileSessionManager::MainAppWindow* window = FileSessionManager::MainAppWindow::getRegistered())
        window->addVolumeControlListener(this);
}

RecordingSettingsDialog::~RecordingSettingsDialog()
{
    // The window was given a plain pointer to this page, which must be withdrawn before the page
    // is gone.
    if (FileSessionManager::MainAppWindow* window = FileSessionManager::MainAppWindow::getRegistered())
        window->removeVolumeControlListener(this);
}

// Creates the widgets, connects them and then fills them, so the fills rely on their own signal
// blockers to avoid running the handlers.
bool RecordingSettingsDialog::OnInitDialog()
{
    ui->setupUi(this);
    connect(ui->m_inputSources, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &RecordingSettingsDialog::OnCbnSelchangeComboInputsources);
    connect(ui->m_inputVolumeSlider, &QSlider::valueChanged, this, &RecordingSettingsDialog::OnHScroll);
    connect(ui->m_inputVolumeSlider, &TnSlider::updateLabel, this, &RecordingSettingsDialog::updateSliderLabels);
    connect(ui->m_inputSamplingRate, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &RecordingSettingsDialog::OnCbnSelchangeInputsamplingrate);
    connect(ui->m_channels, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &RecordingSettingsDialog::OnCbnSelchangeChannels);
    connect(ui->m_inputBitDepth, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &RecordingSettingsDialog::OnCbnSelchangeInputbitdepth);
    connect(ui->m_channelDisplay, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &RecordingSettingsDialog::OnCbnSelchangeChannelDisplay);
    connect(ui->m_tempFolderControl, &QLineEdit::textChanged, this, &RecordingSettingsDialog::OnEnChangeTempFolder);
    // editingFinished comes on Enter or loss of focus, whereas textChanged comes on every edit,
    // including setText from code.
    connect(ui->m_tempFolderControl, &QLineEdit::editingFinished, this,
            &RecordingSettingsDialog::OnEnKillfocusTempFolder);
    connect(ui->m_selectTempFolderButton, &QPushButton::clicked, this,
            &RecordingSettingsDialog::OnBnClickedSelectTempFolder);
    connect(this, &OptionsPage::languageChanged, this, &RecordingSettingsDialog::onLanguageChange);

    ui->m_inputVolumeSlider->setRange(0, 100);
    // Without a volume control there is no level to show or set.
    ui->m_inputVolumeSlider->setEnabled(m_inputVolumeControl != nullptr);
    fillInputDeviceCombo();
    selectCurrentInputDevice();
    fillFormatCombos();
    {
        // Blocked, because showing the stored folder is not an edit.
        const QSignalBlocker blocker(ui->m_tempFolderControl);
        ui->m_tempFolderControl->setText(m_editedDeviceOptions->getRecordingTempBase());
    }
    // These labels describe the audio already held by the active session, not the format selected
    // for the next recording. A missing format counts as code 0, and a code outside 0 to 3 leaves
    // the label empty.
    if (RecordingDestination* store = activeStoreWithFrames()) {
        ui->m_currentSamplingRateLabel->setText(QStringLiteral("%1 Hz").arg(store->getSampleRate()));
        ui->m_channelDisplay->show();
        const SampleFormatInfo* format = store->getAudioFormat();
        const int code = format ? format->bitDepthType : 0;
        ui->m_currentSampleSizeLabel->setText(code >= 0 && code < 4 ? m_bitDepthNames[code] : QString());
    } else {
        ui->m_currentSamplingRateLabel->clear();
        ui->m_currentSampleSizeLabel->clear();
        ui->m_channelDisplay->hide();
    }
    // OnOK does nothing on an unmodified page, so the flag has to start cleared and be set only by
    // later changes.
    clearModified();
    // fillFormatCombos already did this, but on the first pass the folder box was still empty; now
    // the text can refer to the real folder.
    updateFreeSpaceText();
    OptionsPage::padLabel(ui->m_recordingVolumeLabel);
    OptionsPage::padLabel(ui->m_samplingRateLabel);
    return true;
}

void RecordingSettingsDialog::fillInputDeviceCombo()
{
    // Unblocked, the first entry added would become current and its handler could switch the
    // engine to that device.
    const QSignalBlocker blocker(ui->m_inputSources);
    ui->m_inputSources->clear();
    for (const AudioDeviceEntry& entry : m_editedDeviceOptions->inputDevices)
        ui->m_inputSources->addItem(entry.name);
}

void RecordingSettingsDialog::selectCurrentInputDevice()
{
    {
        const QSignalBlocker blocker(ui->m_inputSources);
        ui->m_inputSources->setCurrentIndex(m_editedDeviceOptions->inputDeviceIndex);
    }
    // The level slider is refreshed along with the device selection.
    onInputVolumeChanged();
}

void RecordingSettingsDialog::fillFormatCombos()
{
    // Uncommitted format edits are dropped: the combos show what the engine
    // records with.
    const DeviceOptionsManager& engineOptions = recordingPageEngine().getDeviceOptionsManager();
    // The copy must precede the fills below, which search the supported lists for these values to
    // find the current entry.
    m_editedDeviceOptions->inputSamplingRate2 = engineOptions.inputSamplingRate2;
    m_editedDeviceOptions->inputChannelFormat3 = engineOptions.inputChannelFormat3;
    m_editedDeviceOptions->inputBitDepthType = engineOptions.inputBitDepthType;
    // Kept for the channel display list and the free space estimate, which both work from this
    // format.
    m_currentFormat = recordingPageEngine().getAudioFormat();
    fillSamplingRateCombo();
    fillChannelCombo();
    {
        const QSignalBlocker blocker(ui->m_inputBitDepth);
        ui->m_inputBitDepth->clear();
        int current = 0;
        const std::vector<int32_t>& codes = m_editedDeviceOptions->supportedBitDepthTypes;
        for (size_t i = 0; i < codes.size(); ++i) {
            const int c = codes[i];
            // The code is stored as item data, so the list may hold any subset in any order: with
            // codes {0, 2} and a current code of 2, index 1 is selected and the handler reads back
            // 2. An unknown code is shown as its number, which keeps the name lookup in range.
            ui->m_inputBitDepth->addItem(c >= 0 && c < 4 ? m_bitDepthNames[c] : QString::number(c), c);
            if (c == m_editedDeviceOptions->inputBitDepthType)
                current = static_cast<int>(i);
        }
        // A value that is not in the list selects the first entry; an empty list selects nothing.
        ui->m_inputBitDepth->setCurrentIndex(codes.empty() ? -1 : current);
    }
    fillChannelDisplayCombo();
    updateFreeSpaceText();
}

// Items carry no data here, since the handler passes on the index. The combo order must therefore
// match supportedSampleRates: with {44100, 48000} and a rate of 48000, index 1 is selected.
void RecordingSettingsDialog::fillSamplingRateCombo()
{
    const QSignalBlocker blocker(ui->m_inputSamplingRate);
    ui->m_inputSamplingRate->clear();
    int current = 0;
    const std::vector<int32_t>& rates = m_editedDeviceOptions->supportedSampleRates;
    for (size_t i = 0; i < rates.size(); ++i) {
        ui->m_inputSamplingRate->addItem(QString::number(rates[i]));
        if (rates[i] == m_editedDeviceOptions->inputSamplingRate2)
            current = static_cast<int>(i);
    }
    ui->m_inputSamplingRate->setCurrentIndex(rates.empty() ? -1 : current);
}

void RecordingSettingsDialog::fillChannelCombo()
{
    const QSignalBlocker blocker(ui->m_channels);
    ui->m_channels->clear();
    const QString record = StringTable::textOf(102);
    int current = 0;
    const std::vector<int32_t>& formats = m_editedDeviceOptions->supportedChannelFormats;
    for (size_t i = 0; i < formats.size(); ++i) {
        const int v = formats[i];
        // The format value travels as item data for OnCbnSelchangeChannels. Values outside 0 to 5
        // have no name and appear as numbers.
        ui->m_channels->addItem(record.arg(v >= 0 && v < 6 ? m_channelNames[v] : QString::number(v), 0, QLatin1Char(' ')), v);
        if (v == m_editedDeviceOptions->inputChannelFormat3)
            current = static_cast<int>(i);
    }
    ui->m_channels->setCurrentIndex(formats.empty() ? -1 : current);
}

void RecordingSettingsDialog::fillChannelDisplayCombo()
{
    const QSignalBlocker blocker(ui->m_channelDisplay);
    ui->m_channelDisplay->clear();
    const int32_t visibility = recordingPageEngine().getOptions().windowLayout.windowVisibility;
    // True if at least one of the three windows is visible; buildChannelFormatList takes it into
    // account.
    const bool egg = (visibility & (WindowVisibility::ShortTermAudio | WindowVisibility::ShortTermEgg |
                                    WindowVisibility::EggHistory)) != 0;
    std::vector<int32_t> values;
    int position = 0;
    // Fills both the values and the position of the one to select; the position is used only if
    // the list is not empty.
    buildChannelFormatList(m_currentFormat.numChannels, m_currentFormat.displayedChannelFormat, egg, values, position);
    for (int32_t v : values)
        ui->m_channelDisplay->addItem(v >= 0 && v < 6 ? m_displayNames[v] : QString::number(v), v);
    ui->m_channelDisplay->setCurrentIndex(values.empty() ? -1 : position);
}

void RecordingSettingsDialog::updateFreeSpaceText()
{
    // The cast comes first, so the whole product is computed in 64 bits. Code 0 with 2 channels at
    // 44100 Hz gives 2 * 2 * 44100 = 176400 bytes per second.
    const int64_t bytesPerSecond = static_cast<int64_t>(recordingBytesPerSample(m_currentFormat.bitDepthType)) *
                                   m_currentFormat.numChannels * m_currentFormat.sampleRate;
    QString text;
    FileManager::getFreeSpaceText(StringTable::getInstance(), ui->m_tempFolderControl->text(), bytesPerSecond, text);
    ui->m_freeSpaceControl->setText(text);
}

void RecordingSettingsDialog::OnCbnSelchangeComboInputsources()
{
    const int index = ui->m_inputSources->currentIndex();
    // Choosing the same device again must not make the engine switch.
    if (index == m_editedDeviceOptions->inputDeviceIndex)
        return;
    m_editedDeviceOptions->selectInputDevice(index);
    // Takes the index from the working copy after the selection, not from the combo. This acts at
    // once and does not mark the page.
    recordingPageEngine().changeInputDevice(m_editedDeviceOptions->inputDeviceIndex);
}

void RecordingSettingsDialog::OnCbnSelchangeInputsamplingrate()
{
    // The rate is passed by position, which is why the combo keeps the order of the supported
    // list.
    m_editedDeviceOptions->setInputSampleRateByIndex(ui->m_inputSamplingRate->currentIndex());
    updateFreeSpaceText();
    SetModified();
    m_deviceParent->notifyDeviceListeners(this);
}

void RecordingSettingsDialog::OnCbnSelchangeInputbitdepth()
{
    m_editedDeviceOptions->inputBitDepthType = ui->m_inputBitDepth->currentData(Qt::UserRole).toInt();
    updateFreeSpaceText();
    SetModified();
}

void RecordingSettingsDialog::OnCbnSelchangeChannels()
{
    m_editedDeviceOptions->inputChannelFormat3 = ui->m_channels->currentData(Qt::UserRole).toInt();
    SetModified();
}

void RecordingSettingsDialog::OnCbnSelchangeChannelDisplay()
{
    AppEngine& engine = recordingPageEngine();
    // A display mode applies to a session, so without one the choice is ignored and the page stays
    // unmarked.
    if (!engine.hasActiveFileSession())
        return;
    // The peak data is rebuilt only when the engine answers true to the new mode.
    if (engine.setChannelMode(ui->m_channelDisplay->currentData(Qt::UserRole).toInt()))
        engine.getActiveFileSession()->rebuildPeakData();
    SetModified();
}

void RecordingSettingsDialog::OnHScroll(int curVal)
{
    // Skipping an equal value avoids writing back a level the control already has. The slider runs
    // from 0 to 100, so its value is the percentage without scaling.
    if (m_inputVolumeControl && curVal != m_inputVolumeControl->getVolumePercent())
        m_inputVolumeControl->setVolumePercent(curVal);
}

void RecordingSettingsDialog::setVolumeTip(double percent)
{
    const QString tip = formatW(tr("Set the input level for recording: %.0f%%"), percent);
    ui->m_inputVolumeSlider->setToolTip(tip);
    ui->m_inputVolumeSlider->setTipText(tip);
}

void RecordingSettingsDialog::onInputVolumeChanged()
{
    TnSlider* slider = ui->m_inputVolumeSlider;
    if (m_inputVolumeControl) {
        // Blocked so that showing the control's level does not send it back through OnHScroll. The
        // tip is then set by hand below, also when there is no control.
        const QSignalBlocker blocker(slider);
        slider->setValue(m_inputVolumeControl->getVolumePercent());
    }
    setVolumeTip(100.0 * slider->value() / std::max(1, slider->maximum()));
}

void RecordingSettingsDialog::updateSliderLabels()
{
    TnSlider* slider = ui->m_inputVolumeSlider;
    setVolumeTip(100.0 * slider->value() / std::max(1, slider->maximum()));
}

void RecordingSettingsDialog::OnBnClickedSelectTempFolder()
{
    const QString current = ui->m_tempFolderControl->text();
    // Cancelling the dialog yields an empty string, which leaves the box alone. Converting the
    // separators lets the comparison with the box text work on the native form.
    const QString chosen = QDir::toNativeSeparators(
        QFileDialog::getExistingDirectory(this, StringTable::textOf(103), current, QFileDialog::ShowDirsOnly));
    if (!chosen.isEmpty() && chosen != current) {
        ui->m_tempFolderControl->setText(chosen);
        SetModified();
    }
}

// Runs on each keystroke, so the free space lookup must cope with half-typed paths.
void RecordingSettingsDialog::OnEnChangeTempFolder()
{
    SetModified();
    updateFreeSpaceText();
}

void RecordingSettingsDialog::OnEnKillfocusTempFolder()
{
    // Only an emptied box is replaced, with the path from getTempFolder; other text is left for
    // OnKillActive to check.
    if (!ui->m_tempFolderControl->text().isEmpty())
        return;
    ui->m_tempFolderControl->setText(getTempFolder());
    updateFreeSpaceText();
}

// Checks the folder and offers to create it. Returns true if it is unchanged, exists or could be
// made, and false if the user declines or creation fails.
bool RecordingSettingsDialog::OnKillActive()
{
    if (isSamePath(ui->m_tempFolderControl->text(), m_editedDeviceOptions->getRecordingTempBase()))
        return true;
    // The absolute form with its trailing separator is written back to the box and read again, so
    // the path checked here is the one OnOK will later read.
    ui->m_tempFolderControl->setText(withTrailingBackslash(getAbsoluteNativePath(ui->m_tempFolderControl->text())));
    const QString folder = ui->m_tempFolderControl->text();
    if (fileExists(folder))
        return true;
    QString question;
    if (StringTable* table = StringTable::getInstance())
        table->formatTextW(104, question, folder);
    if (QMessageBox::question(this, QString(), question, QMessageBox::Yes | QMessageBox::No, QMessageBox::NoButton) !=
        QMessageBox::Yes)
        return false;
    // The folder ends with "/": every missing level of it is made.
    if (createFolderForFile(folder) && fileExists(folder))
        return true;
    QMessageBox::warning(this, QStringLiteral("Error"), recordingFolderText(105, folder), QMessageBox::Ok);
    return false;
}

void RecordingSettingsDialog::OnOK()
{
    if (!isModified())
        return;
    // A folder that is not there (half typed, or not created) is not
    // committed: recordings would have nowhere to go.
    const QString folder = ui->m_tempFolderControl->text();
    const bool folderExists = !folder.isEmpty() && QFileInfo(folder).isDir();
    // A null folder pointer commits the other settings without a new folder.
    m_deviceParent->commitDeviceChange(true, folderExists ? &folder : nullptr);
    // Must follow the commit: run earlier, it would overwrite the user's choices with the engine's
    // old format. Now it shows what the engine took over.
    fillFormatCombos();
    recordingPageEngine().requestUpdate(2);
    clearModified();
}

void RecordingSettingsDialog::onDeviceOptionsChanged()
{
    if (!isVisible())
        return;
    {
        // Without the blocker, setting the index would run the rate handler, which notifies the
        // device listeners again.
        const QSignalBlocker blocker(ui->m_inputSamplingRate);
        const std::vector<int32_t>& rates = m_editedDeviceOptions->supportedSampleRates;
        const auto found = std::find(rates.begin(), rates.end(), m_editedDeviceOptions->inputSamplingRate2);
        // A rate missing from the list falls back to the first entry.
        ui->m_inputSamplingRate->setCurrentIndex(found == rates.end() ? 0 : static_cast<int>(found - rates.begin()));
    }
    updateFreeSpaceText();
    SetModified();
}

void RecordingSettingsDialog::onPreliminaryChangeDeviceNumber()
{
    qDebug("RecordingSettingsDialog::onPreliminaryChangeDeviceNumber");
    // The entries must exist before one can be selected, and refilling alone would leave the first
    // device current.
    fillInputDeviceCombo();
    selectCurrentInputDevice();
    fillFormatCombos();
}

void RecordingSettingsDialog::onLanguageChange()
{
    ui->retranslateUi(this);
}
