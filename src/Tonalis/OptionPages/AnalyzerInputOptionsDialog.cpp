/*
 * Edits the analyzer's transform sizes, update rates, window function, averaging times and lowest
 * frequency, and puts them into effect in one go. Until then changes live in the controls, in
 * workingCopy and in two row numbers that index transformSizes; OnOK is the step that writes them
 * to the engine's options, with playback and recording stopped, and rebuilds the analyzers.
 * refreshResolutionControls derives both resolution lists and the explanatory texts from these
 * values and the sample rate, which is that of the active file or else of the device options being
 * edited.
 */
#include "OptionPages/AnalyzerInputOptionsDialog.h"
#include "Audio/DataSources.h"
#include "Devices/DeviceOptionsManager.h"
#include "Engine/AppEngine.h"
#include "OptionPages/DeviceOptionsDialogParent.h"
#include "Options/QuillonOptions.h"
#include "Sessions/FileSession.h"
#include "Text/Format.h"
#include "Text/StringTable.h"
#include "ViewWidgets/FontStyleComboBox.h"
#include "ViewWidgets/NumericEditButton.h"
#include "ViewWidgets/NumericEditSpinBox.h"
#include "ui_AnalyzerInputOptionsForm.h"
#include <QLocale>
#include <QSignalBlocker>
#include <QStandardItemModel>
#include <cmath>

namespace {

Options::QuillonOptions* analyzerPageOptions()
{
    AppEngine* engine = AppEngine::getCurrent();
    return engine && engine->hasImplementation() ? &engine->getOptions() : nullptr;
}

// The string table's text for id wins over the English one. Both are filled with the same
// arguments, so a translated text needs placeholders that fit them.
template <typename... Args>
QString analyzerPageFormat(int id, const char* english, const Args&... args)
{
    if (const StringTable* table = StringTable::getInstance()) {
        QString text;
        table->formatTextW(id, text, args...);
        return text;
    }
    return formatW(QString::fromLatin1(english), args...);
}

constexpr const char* analyzerPagePointsText = "Hz (%i points per transform)";
constexpr const char* analyzerPageUpdatesText = "updates / second (%.0f ms, %i samples)";

struct AnalyzerPageWindowFunction
{
    int value;
    int textId;
    const char* english;
};

// The list's order is not the values' order.
constexpr AnalyzerPageWindowFunction analyzerPageWindowFunctions[] = {
    {0, 109, "Rectangle"}, {5, 115, "Bartlett"}, {1, 110, "Hamming"},          {2, 111, "Hann"},
    {3, 112, "Blackman"},  {4, 113, "Nuttal"},   {6, 114, "Blackman-Nuttall"},
};

} // namespace

// transformSizes has to be filled before OnInitDialog, which turns the stored sizes into row
// numbers of that list. A parent that is not a widget casts to null and leaves the page without a
// parent.
AnalyzerInputOptionsDialog::AnalyzerInputOptionsDialog(DeviceOptionsDialogParent* parent)
    : OptionsPage(dynamic_cast<QWidget*>(parent)), ui(std::make_unique<Ui::AnalyzerInputOptionsForm>()),
      sheet(parent), options(analyzerPageOptions())
{
    if (options)
        workingCopy = options->analyzerData;
    editedDeviceOptions = sheet ? sheet->getEditedDeviceOptions() : nullptr;
    creationInputRate = editedDeviceOptions ? editedDeviceOptions->inputSamplingRate2 : 0;
    ui->setupUi(this);
    QPalette white = palette();
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        white.setColor(group, QPalette::Window, Qt::white);
        white.setColor(group, QPalette::Base, Qt::white);
    }
    setPalette(white);
    setWindowTitle(tr("Analyzer Settings"));
    int32_t lowest = 0;
    int32_t highest = 0;
    Options::AnalyzerData::getTransformSizeExponentRange(lowest, highest);
    // Both ends count: exponents 10 to 12 would give 1024, 2048 and 4096. The list is ascending,
    // which the greying of its first rows depends on.
    for (int32_t exponent = lowest; exponent <= highest; ++exponent)
        transformSizes.push_back(int32_t(1) << exponent);
    OnInitDialog();
}

AnalyzerInputOptionsDialog::~AnalyzerInputOptionsDialog() = default;

// Zero means that no rate is known; the texts then show 0 ms instead of dividing by it.
int32_t AnalyzerInputOptionsDialog::getEffectiveSampleRate() const
{
    if (fileSampleRate != 0)
        return fileSampleRate;
    return editedDeviceOptions ? editedDeviceOptions->inputSamplingRate2 : 0;
}

bool AnalyzerInputOptionsDialog::OnInitDialog()
{
    fileSampleRate = 0;
    AppEngine* engine = AppEngine::getCurrent();
    if (engine && engine->hasImplementation() && engine->hasActiveFileSession()) {
        FileSession* session = engine->getActiveFileSession();
        RecordingDestination* store = session ? session->getFileManager() : nullptr;
        // A file without frames does not count, so an empty recording is judged by the device's
        // input rate.
        if (store && store->getNumFrames() > 0)
            fileSampleRate = store->getSampleRate();
    }
    ui->m_samplingRate->setText(QString::number(getEffectiveSampleRate()));

    ui->m_updatesPerSecondCtrl->linkButton(ui->m_updatesPerSecondCtrlBtn, 0.01, 1000.0, workingCopy.updatesPerSecond,
                                           NumericEditSpinBox::NoUnit, 2, 1.0, true);
    ui->m_pitchUpdatesPerSecondCtrl->linkButton(ui->m_pitchUpdatesPerSecondCtrlBtn, 0.01, 1000.0,
                                                workingCopy.pitchUpdatesPerSecond, NumericEditSpinBox::NoUnit, 2, 1.0,
                                                true);
    // These two boxes work in milliseconds while the options keep seconds; the 0.0 is replaced by
    // loadControls.
    ui->m_avgSpectrumDuration->linkButton(ui->m_avgSpectrumDurationBtn, 0.0, 2000.0, 0.0, -1, 0, 1.0, false);
    ui->m_avgPitchDuration->linkButton(ui->m_avgPitchDurationBtn, 0.0, 2000.0, 0.0, -1, 0, 1.0, false);
    for (const AnalyzerPageWindowFunction& entry : analyzerPageWindowFunctions)
        ui->m_windowFunction->addItem(StringTable::textOf(entry.textId, QString::fromLatin1(entry.english)),
                                      entry.value);
    ui->m_lowestFrequency->linkButton(ui->m_lowestFrequencyBtn, 0.0, 100.0, workingCopy.lowestFrequency, -1, 0, 1.0,
                                      false);
    ui->m_lowestFrequency->setSuffix(tr(" Hz"));

    // Values go in before the signals are connected, so opening the page does not mark it as
    // modified. refreshResolutionControls needs both the row numbers set here and the initialised
    // flag.
    loadControls();
    initialised = true;
    refreshResolutionControls();

    connect(ui->m_windowFunction, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &AnalyzerInputOptionsDialog::OnCbnSelchangeWindowfunction);
    connect(ui->m_frequencyResolution, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &AnalyzerInputOptionsDialog::OnCbnSelchangeFrequencyresolution);
    connect(ui->m_frequencyResolutionHD, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &AnalyzerInputOptionsDialog::OnCbnSelchangeFrequencyresolutionHd);
    for (NumericEditSpinBox* box : {ui->m_updatesPerSecondCtrl, ui->m_pitchUpdatesPerSecondCtrl,
                                    ui->m_avgSpectrumDuration})
        connect(box, QOverload<double>::of(&QDoubleSpinBox::valueChanged), this,
                &AnalyzerInputOptionsDialog::OnSpinBoxChanged);
    connect(ui->m_avgPitchDuration, QOverload<double>::of(&QDoubleSpinBox::valueChanged), this,
            &AnalyzerInputOptionsDialog::onChangeValueSetModified);
    connect(ui->m_lowestFrequency, QOverload<double>::of(&QDoubleSpinBox::valueChanged), this,
            &AnalyzerInputOptionsDialog::onChangeLowestFrequency);
    connect(ui->m_useMaxFreqResolution, &QCheckBox::toggled, this,
            &AnalyzerInputOptionsDialog::OnBnClickedUseMaxFreqResolution);
    connect(ui->m_preferHarmonicFundamental, &QCheckBox::toggled, this,
            &AnalyzerInputOptionsDialog::onChangeValueSetModified);
    connect(ui->m_defaultSettingsButton, &QPushButton::clicked, this,
            &AnalyzerInputOptionsDialog::onClickResetToDefaults);
    return true;
}

// A size that is not in the list falls back to row 0, the smallest: with 1024, 2048 and 4096, size
// 4096 gives 2 and 3000 gives 0.
int32_t AnalyzerInputOptionsDialog::sizeIndex(int32_t size) const
{
    for (size_t i = 0; i < transformSizes.size(); ++i) {
        if (transformSizes[i] == size)
            return static_cast<int32_t>(i);
    }
    return 0;
}

void AnalyzerInputOptionsDialog::loadControls()
{
    // After start-up these signals are connected; unblocked, loading would mark the page as
    // modified and run edit slots halfway through.
    const QSignalBlocker blockMax(ui->m_useMaxFreqResolution);
    const QSignalBlocker blockWindow(ui->m_windowFunction);
    const QSignalBlocker blockUpdates(ui->m_updatesPerSecondCtrl);
    const QSignalBlocker blockPitchUpdates(ui->m_pitchUpdatesPerSecondCtrl);
    const QSignalBlocker blockAverage(ui->m_avgSpectrumDuration);
    const QSignalBlocker blockPitchAverage(ui->m_avgPitchDuration);
    const QSignalBlocker blockLowest(ui->m_lowestFrequency);
    const QSignalBlocker blockPrefer(ui->m_preferHarmonicFundamental);

    ui->m_useMaxFreqResolution->setChecked(workingCopy.useMaximumFreqResolution);
    spectrogramIndex = sizeIndex(workingCopy.numPointsPerTransform);
    spectrumIndex = sizeIndex(workingCopy.numPointsPerHDTransform);
    const int window = ui->m_windowFunction->findData(workingCopy.windowFunction2);
    if (window >= 0)
        ui->m_windowFunction->setCurrentIndex(window);
    // The buttons follow their spin boxes through the links, which the
    // blockers leave alone.
    const auto setLinked = [](NumericEditSpinBox* box, double value) {
        box->setValue(value);
        // The button counts in steps of the box: at 10.0 with a step of 0.5 it gets 20. The box is
        // read back because setValue clamps and rounds.
        if (NumericEditButton* button = box->linkedButton())
            button->setValue(box->value() / box->singleStep());
    };
    setLinked(ui->m_updatesPerSecondCtrl, workingCopy.updatesPerSecond);
    setLinked(ui->m_pitchUpdatesPerSecondCtrl, workingCopy.pitchUpdatesPerSecond);
    // Seconds to whole milliseconds. lrint by default sends an exact half to the even neighbour,
    // so the tiny addend tips it upward: 0.0125 s is 12.5 and becomes 13, not 12.
    setLinked(ui->m_avgSpectrumDuration, static_cast<double>(std::lrint(workingCopy.ltasDuration * 1000.0 + 1e-11)));
    setLinked(ui->m_avgPitchDuration, static_cast<double>(std::lrint(workingCopy.avgPitchDuration * 1000.0 + 1e-11)));
    setLinked(ui->m_lowestFrequency, workingCopy.lowestFrequency);
    ui->m_preferHarmonicFundamental->setChecked(workingCopy.preferHarmonicFundamental);
}

void AnalyzerInputOptionsDialog::fillResolutionList(QComboBox* list, QLabel* pointsLabel, int32_t selected,
                                                    int32_t greyCount)
{
    const QSignalBlocker block(list);
    list->clear();
    const double rate = getEffectiveSampleRate();
    const QLocale locale;
    for (int32_t size : transformSizes) {
        // The resolution is rate / size: 44100 / 4096 = 10.77 shows as 10.8, while 44100 / 65536 =
        // 0.67 is not above 1 and gets two decimals.
        const double hz = rate / size;
        list->addItem(tr("%1 Hz").arg(locale.toString(hz, 'f', hz > 1.0 ? 1 : 2)));
    }
    for (int32_t row = 0; row < greyCount && row < list->count(); ++row) {
        list->setItemData(row, true, FontStyleRoles::NotSelectable);
        list->setItemData(row, QColor(Qt::gray), Qt::ForegroundRole);
    }
    list->setCurrentIndex(selected);
    const int32_t size = selected >= 0 && selected < static_cast<int32_t>(transformSizes.size())
                             ? transformSizes[static_cast<size_t>(selected)]
                             : 0;
    pointsLabel->setText(analyzerPageFormat(116, analyzerPagePointsText, size));
}

void AnalyzerInputOptionsDialog::refreshResolutionControls()
{
    // Before OnInitDialog has loaded the values the row numbers mean nothing; refreshing keeps a
    // nested call from refilling the lists midway.
    if (!initialised || refreshing)
        return;
    refreshing = true;
    const QSignalBlocker blockSpectrogram(ui->m_frequencyResolution);
    const QSignalBlocker blockSpectrum(ui->m_frequencyResolutionHD);
    updateSpectrumResolutionText();
    updateUpdateRateEnabled();
    fillResolutionList(ui->m_frequencyResolution, ui->m_pointsPerTransform, spectrogramIndex, 0);
    // The spectrogram's row number doubles as the count of greyed rows, since the rows before it
    // are the smaller sizes: at row 3, rows 0 to 2 turn grey.
    fillResolutionList(ui->m_frequencyResolutionHD, ui->m_pointsPerTransformHDCtrl, spectrumIndex, spectrogramIndex);
    updatePitchResolutionText();
    refreshing = false;
}

void AnalyzerInputOptionsDialog::updateSpectrumResolutionText()
{
    // More than a display step: the window size is computed from the working copy, so the box's
    // rate must be in there first.
    workingCopy.setUpdatesPerSecond(ui->m_updatesPerSecondCtrl->value());
    const int32_t rate = getEffectiveSampleRate();
    const int32_t samples = workingCopy.getEffectiveWindowSize(rate);
    const double ms = rate > 0 ? 1000.0 / rate * samples : 0.0;
    ui->m_samplesPerBufferCtrl->setText(analyzerPageFormat(117, analyzerPageUpdatesText, ms, samples));
}

void AnalyzerInputOptionsDialog::updatePitchResolutionText()
{
    const int32_t rate = getEffectiveSampleRate();
    // Unlike the spectrum's rate, this one does not go into the working copy; OnOK reads it from
    // the box.
    pitchWindow.configure(ui->m_pitchUpdatesPerSecondCtrl->value(), rate, 0.95, 0);
    const int32_t window = pitchWindow.getWindowSize();
    // 441 samples at 44100 Hz give 1000 / 100 = 10 ms. A window of 0 yields 0 ms, as the inner
    // floating-point division becomes infinite.
    const double ms = rate > 0 ? 1000.0 / (static_cast<double>(rate) / window) : 0.0;
    ui->m_pitchSamplesPerBufferCtrl->setText(analyzerPageFormat(117, analyzerPageUpdatesText, ms, window));
}

void AnalyzerInputOptionsDialog::updateUpdateRateEnabled()
{
    // The box is disabled but keeps its number, which OnOK still stores.
    const bool enabled = !workingCopy.useMaximumFreqResolution;
    ui->m_updatesPerSecondCtrl->setEnabled(enabled);
    ui->m_updatesPerSecondCtrlBtn->setEnabled(enabled);
}

void AnalyzerInputOptionsDialog::OnOK()
{
    // An untouched page returns here, so playback and recording are not interrupted for nothing.
    if (!isModified())
        return;
    AppEngine* engine = AppEngine::getCurrent();
    if (!options || !engine || !engine->hasImplementation()) {
        clearModified();
        return;
    }
    // Fetched before the stop, to be handed to returnToState once the analyzers are rebuilt.
    AppEngineState* state = engine->getCurrentState();
    engine->stopPlaybackAndRecording(false, false);

    Options::AnalyzerData& analyzer = options->analyzerData;
    // The spectrogram size goes first because setting it can move the spectrum's size as well; the
    // second call then has the last word.
    analyzer.setNumPointsPerTransform(transformSizes[static_cast<size_t>(spectrogramIndex)], true);
    analyzer.setNumPointsPerHDTransform(transformSizes[static_cast<size_t>(spectrumIndex)], true);
    analyzer.setUpdatesPerSecond(ui->m_updatesPerSecondCtrl->value());
    analyzer.setUseMaximumFreqResolution(workingCopy.useMaximumFreqResolution);
    analyzer.setPitchUpdatesPerSecond(ui->m_pitchUpdatesPerSecondCtrl->value());
    analyzer.ltasDuration = ui->m_avgSpectrumDuration->value() / 1000.0;
    analyzer.avgPitchDuration = ui->m_avgPitchDuration->value() / 1000.0;
    analyzer.preferHarmonicFundamental = ui->m_preferHarmonicFundamental->isChecked();
    const QVariant window = ui->m_windowFunction->currentData(Qt::UserRole);
    if (window.isValid() && window.toInt() >= 0 && window.toInt() < Options::AnalyzerData::windowFunctionCount)
        analyzer.windowFunction2 = window.toInt();
    analyzer.lowestFrequency = ui->m_lowestFrequency->value();

    // Comes after the last option is written, so that the analyzers are set up from the complete
    // new set.
    engine->initializeAnalyzers();
    engine->commitScaleChange();

    // Read back from the options, since the setters may store something other than what was asked;
    // the page then shows what is in force.
    workingCopy = analyzer;
    loadControls();
    refreshResolutionControls();

    // The device change is committed when the edited input rate differs from the one at the page's
    // creation.
    if (sheet && editedDeviceOptions && editedDeviceOptions->inputSamplingRate2 != creationInputRate)
        sheet->commitDeviceChange(true, nullptr);
    clearModified();
    engine->returnToState(state);
}

void AnalyzerInputOptionsDialog::onDeviceOptionsChanged()
{
    ui->m_samplingRate->setText(QString::number(getEffectiveSampleRate()));
    refreshResolutionControls();
}

void AnalyzerInputOptionsDialog::OnCbnSelchangeWindowfunction()
{
    SetModified();
}

void AnalyzerInputOptionsDialog::OnCbnSelchangeFrequencyresolution()
{
    spectrogramIndex = ui->m_frequencyResolution->currentIndex();
    // A list without a selection reports -1, which must not be used as an index.
    if (spectrogramIndex < 0)
        spectrogramIndex = 0;
    workingCopy.setNumPointsPerTransform(transformSizes[static_cast<size_t>(spectrogramIndex)], true);
    // Looked up again because the setter may have changed the spectrum's size too. The refresh
    // then greys the rows below the new spectrogram size.
    spectrumIndex = sizeIndex(workingCopy.numPointsPerHDTransform);
    refreshResolutionControls();
    SetModified();
}

void AnalyzerInputOptionsDialog::OnSpinBoxChanged()
{
    if (sender() == ui->m_updatesPerSecondCtrl)
        updateSpectrumResolutionText();
    else if (sender() == ui->m_pitchUpdatesPerSecondCtrl)
        updatePitchResolutionText();
    SetModified();
}

void AnalyzerInputOptionsDialog::OnCbnSelchangeFrequencyresolutionHd()
{
    spectrumIndex = ui->m_frequencyResolutionHD->currentIndex();
    if (spectrumIndex < 0)
        spectrumIndex = 0;
    workingCopy.setNumPointsPerHDTransform(transformSizes[static_cast<size_t>(spectrumIndex)], true);
    refreshResolutionControls();
    SetModified();
}

void AnalyzerInputOptionsDialog::OnBnClickedUseMaxFreqResolution()
{
    // Into the working copy first, because the two updates below work from there.
    workingCopy.setUseMaximumFreqResolution(ui->m_useMaxFreqResolution->isChecked());
    updateSpectrumResolutionText();
    updateUpdateRateEnabled();
    SetModified();
}

void AnalyzerInputOptionsDialog::onChangeLowestFrequency()
{
    SetModified();
}

void AnalyzerInputOptionsDialog::onChangeValueSetModified()
{
    SetModified();
}

void AnalyzerInputOptionsDialog::onClickResetToDefaults()
{
    // Resets the working copy, not the options, which change with OnOK. loadControls blocks the
    // signals, so the page is marked as modified by hand.
    workingCopy.setDefaults();
    loadControls();
    SetModified();
}
