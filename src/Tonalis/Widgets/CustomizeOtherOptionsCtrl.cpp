/*
 * Presents the application's settings as a property tree and writes the edited values back.
 * buildProperties fills the rows from the engine's options, the window layout, the device manager,
 * the log file and the owner's language list, and keeps a pointer to each row in a member.
 * applyChanges reads those same pointers, stores the values where they came from and then runs the
 * side effects, such as rebuilding toolbars or restarting MIDI devices. A null pointer means the
 * row does not exist, and its setting is then left as it is. Choice rows hold an index, so the
 * order of their texts has to match the order in which applyChanges interprets them.
 */
#include "Widgets/CustomizeOtherOptionsCtrl.h"
#include "Devices/DeviceOptionsManager.h"
#include "Engine/AppEngine.h"
#include "Options/AnalyzerData.h"
#include "Options/QuillonOptions.h"
#include "Options/WindowLayout.h"
#include "Platform/LogFile.h"
#include "Text/StringTable.h"
#include <QMessageBox>
#include <QScopedValueRollback>
#include <QTreeWidget>
#include <algorithm>

namespace {

// The log levels by index: 0 no logging ... 5 debug.
constexpr int otherOptionsLogLevels = 6;

// Leaves field untouched when the row is missing, so applyChanges can call it without testing the
// pointer first. The result tells whether field was written; applyChanges does not use it.
bool otherOptionsBool(const CustomizeUIPropertyCtrl::QtVariantProperty* property, bool& field)
{
    if (!property)
        return false;
    field = property->value().toBool();
    return true;
}

// Also serves choice rows whose index is itself the stored setting, such as the scroll mode and
// the toolbar icon size.
bool otherOptionsInt(const CustomizeUIPropertyCtrl::QtVariantProperty* property, int32_t& field)
{
    if (!property)
        return false;
    field = property->value().toInt();
    return true;
}

bool otherOptionsDouble(const CustomizeUIPropertyCtrl::QtVariantProperty* property, double& field)
{
    if (!property)
        return false;
    field = property->value().toDouble();
    return true;
}

// The chosen index of an enum row; -1 when there is no row or nothing is
// chosen.
int otherOptionsIndex(const CustomizeUIPropertyCtrl::QtVariantProperty* property)
{
    return property ? property->value().toInt() : -1;
}

// Counts the texts a choice row offers, read back from its enumNames attribute; a missing row
// counts as 0. applyChanges uses it to tell an empty list from one with something to choose.
int otherOptionsChoices(const CustomizeUIPropertyCtrl::QtVariantProperty* property)
{
    return property ? property->attributeValue(QStringLiteral("enumNames")).toStringList().size() : 0;
}

} // namespace

// A negative id marks a caption given as literal text; any other id is looked up in the string
// table. The lookup happens when a row is added, so a row keeps the wording it was built with
// until the next buildProperties.
QString CustomizeOtherOptionsCtrl::Caption::resolve() const
{
    if (stringId < 0)
        return text;
    return StringTable::textOf(stringId);
}

CustomizeOtherOptionsCtrl::CustomizeOtherOptionsCtrl(QWidget* parent) : CustomizeUIPropertyCtrl(parent) {}

CustomizeOtherOptionsCtrl::~CustomizeOtherOptionsCtrl() = default;

// Prefers the current engine and falls back to getInstance when there is none. Building and
// applying each ask anew, so no engine reference is kept between the two.
AppEngine& CustomizeOtherOptionsCtrl::engine()
{
    AppEngine* current = AppEngine::getCurrent();
    return current ? *current : AppEngine::getInstance();
}

// buildProperties passes a null parent for the top-level categories and a group for nested ones,
// such as the waveform group inside the display group.
CustomizeOtherOptionsCtrl::QtVariantProperty* CustomizeOtherOptionsCtrl::addSubGroup(QtProperty* parent,
                                                                                     const Caption& caption)
{
    return addGroupProperty(parent, caption.resolve());
}

CustomizeOtherOptionsCtrl::QtVariantProperty*
CustomizeOtherOptionsCtrl::addBoolProperty(QtProperty* parent, const Caption& caption, bool value)
{
    return addValueProperty(parent, caption.resolve(), QVariant(value));
}

CustomizeOtherOptionsCtrl::QtVariantProperty* CustomizeOtherOptionsCtrl::addIntProperty(QtProperty* parent,
                                                                                        const Caption& caption,
                                                                                        int value, int minimum,
                                                                                        int maximum)
{
    // The value goes in before the limits, and the property manager pulls a value outside them to
    // the nearest limit. A stored 40 in a row limited to 0-25 is shown as 25, and the next
    // applyChanges stores 25.
    QtVariantProperty* property = addValueProperty(parent, caption.resolve(), QVariant(value));
    property->setAttribute(QStringLiteral("minimum"), minimum);
    property->setAttribute(QStringLiteral("maximum"), maximum);
    return property;
}

// Sets no minimum or maximum, unlike addIntProperty, so the limits of these rows are the property
// manager's defaults.
CustomizeOtherOptionsCtrl::QtVariantProperty*
CustomizeOtherOptionsCtrl::addDoubleProperty(QtProperty* parent, const Caption& caption, double value)
{
    return addValueProperty(parent, caption.resolve(), QVariant(value));
}

// Forgets the rows of the previous tree, so that applyChanges and onScrollToVowelChartOptions see
// "no row" rather than a property that has been removed.
void CustomizeOtherOptionsCtrl::clearPropertyPointers()
{
    m_vowelChartGroup = nullptr;
    // A new row member has to be added to this list as well as to buildProperties; otherwise it
    // would go on pointing at its removed row until it is assigned again.
    for (QtVariantProperty** property :
         {&m_reopenLastSession,         &m_numCachedConvertedFiles,   &m_autoCheckUpdates,
          &m_logLevel,                  &m_language,                  &m_mp3PresetMode,
          &m_waveformUseDB,             &m_symmetricWaveform,         &m_useVerticalScaleText,
          &m_hideScaleLabels,           &m_markersOnTimeline,         &m_markersOnSpectrogram,
          &m_initialTimeRangeSeconds,   &m_fixedTimelineRangeMinutes, &m_initialNumSliders,
          &m_timeRulerOnTop,            &m_scrollType,                &m_drawDecibelLines,
          &m_normalizedSpectrumRange,   &m_toolbarIconSize,           &m_insertSilenceAfterTake,
          &m_autoStartRecording,        &m_clearRecordingTimeM,       &m_playSignalWhileRecording,
          &m_signalOutDevice,           &m_signalFrequency,           &m_signalPhaseRatio,
          &m_showPlaybackCursor,        &m_showTimeCursor,            &m_showFrequencyCursor,
          &m_showIntensityCursor,       &m_showTimeRangeCrosshair,    &m_vowelChartShowControlPanel,
          &m_vowelChartShowResonanceMatrix, &m_vowelChartHarmonicVowels, &m_vowelChartIsLog,
          &m_vowelChartPlayVowels,      &m_vowelChartControlRulers,   &m_vowelChartF1Min,
          &m_vowelChartF1Max,           &m_vowelChartF2Min,           &m_vowelChartF2Max,
          &m_enableWASAPI,              &m_inputLatencyWin,           &m_outputLatency,
          &m_fadeInOutTimeMs2,          &m_waveGeneratorSamplingRate, &m_waveGeneratorLatency,
          &m_enableLevelMeter,          &m_levelMeterRange,           &m_levelMeterUpdateFreq,
          &m_levelPeakHistorySecs})
        *property = nullptr;
}

void CustomizeOtherOptionsCtrl::buildProperties()
{
    // Held for the whole build, so that filling in the rows can be told from editing by the user;
    // the previous value returns on every way out.
    QScopedValueRollback<bool> updating(m_updating, true);
    clearProperties();
    clearPropertyPointers();

    AppEngine& handle = engine();
    Options::QuillonOptions& options = handle.getOptions();
    Options::WindowLayout& layout = options.windowLayout;
    DeviceOptionsManager& devices = handle.getDeviceOptionsManager();

    QtVariantProperty* system = addSubGroup(nullptr, 169);
    m_reopenLastSession = addBoolProperty(system, 170, options.reopenLastSession);
    m_numCachedConvertedFiles = addIntProperty(system, 171, options.numCachedConvertedFiles, 0, 25);
    m_autoCheckUpdates = addBoolProperty(system, 172, options.autoCheckUpdates);
    // The position of a text is the log level itself: "None" is 0 and "Debug" is 5. Adding or
    // reordering texts means changing otherOptionsLogLevels or the levels to match.
    m_logLevel = addEnumProperty(system, Caption(173).resolve(),
                                 {tr("None"), tr("Errors"), tr("Warnings"), tr("Messages"), tr("Events"), tr("Debug")},
                                 LogFile::instance()->getLevel());
    // Without an owner, or with an empty language list, the row has no choices and index -1, which
    // applyChanges takes as no language change.
    const QStringList languages = m_owner ? m_owner->getLanguageNames() : QStringList();
    m_language = addEnumProperty(system, tr("Language"), languages,
                                 m_owner && !languages.isEmpty() ? m_owner->getLanguageIndex() : -1);

    QtVariantProperty* encoders = addSubGroup(nullptr, tr("Encoders"));
    // Maps the position of a quality text to the stored preset number, best quality first. Stored
    // preset 3 is found at position 1 and shows "Extreme". A number not in the list selects
    // position 2, "Standard", and the next applyChanges then stores preset 2.
    m_mp3PresetValues = {4, 3, 2, 1};
    const auto preset = std::find(m_mp3PresetValues.begin(), m_mp3PresetValues.end(), options.mp3PresetMode);
    m_mp3PresetMode = addEnumProperty(encoders, tr("MP3 Compression Quality"),
                                      {tr("Insane (320kbps)"), tr("Extreme (200-240kbps)"),
                                       tr("Standard (170-210kbps)"), tr("Medium (150-180kbps)")},
                                      preset == m_mp3PresetValues.end()
                                          ? 2
                                          : static_cast<int>(preset - m_mp3PresetValues.begin()));

    QtVariantProperty* display = addSubGroup(nullptr, 121);
    QtVariantProperty* waveform = addSubGroup(display, 122);
    m_waveformUseDB = addBoolProperty(waveform, 123, layout.waveformUseDB);
    m_symmetricWaveform = addBoolProperty(waveform, 124, layout.symmetricWaveform);
    QtVariantProperty* scales = addSubGroup(display, 125);
    m_useVerticalScaleText = addBoolProperty(scales, 126, layout.useVerticalScaleText);
    m_hideScaleLabels = addBoolProperty(scales, 127, layout.hideScaleLabels);
    QtVariantProperty* markers = addSubGroup(display, 128);
    // The marker settings are bits of one flags word; the comparison with 0 turns the masked bit
    // into a plain true or false.
    m_markersOnTimeline =
        addBoolProperty(markers, 129, (layout.windowVisibility & WindowVisibility::MarkersOnTimeline) != 0);
    m_markersOnSpectrogram =
        addBoolProperty(markers, 130, (layout.windowVisibility & WindowVisibility::MarkersOnSpectrogram) != 0);
    m_initialTimeRangeSeconds = addIntProperty(display, 131, options.initialTimeRangeSeconds, 1, 60);
    // The row works in minutes while the options field holds seconds; applyChanges multiplies by
    // 60 on the way back.
    m_fixedTimelineRangeMinutes = addDoubleProperty(display, 132, options.getFixedTimelineRangeMinutes());
    // The number the settings keep: the start-up runs the first window
    // without sliders whatever they say.
    m_initialNumSliders = addIntProperty(display, 133, options.getStoredInitialNumSliders(), 0, 12);
    m_timeRulerOnTop = addBoolProperty(display, 134, layout.timeRulerOnTop);
    // The index is stored unchanged as scrollType, so "Scrolling" has to stay 0 and "Paging" 1.
    // The toolbar icon sizes below depend on their order in the same way.
    m_scrollType = addEnumProperty(display, tr("Spectrogram Scroll Mode"), {tr("Scrolling"), tr("Paging")},
                                   options.scrollType);
    m_drawDecibelLines = addDoubleProperty(display, 135, options.drawDecibelLines);
    m_normalizedSpectrumRange = addDoubleProperty(display, 136, options.analyzerData.normalizedSpectrumRange);
    m_toolbarIconSize = addEnumProperty(display, tr("Toolbar Icon Size"),
                                        {tr("Extra Small"), tr("Small"), tr("Normal"), tr("Large"), tr("Extra Large")},
                                        options.toolbarIconSize);

    QtVariantProperty* recording = addSubGroup(nullptr, 137);
    m_insertSilenceAfterTake = addDoubleProperty(recording, 138, options.insertSilenceAfterTake);
    m_autoStartRecording = addBoolProperty(recording, 139, options.autoStartRecording);
    m_clearRecordingTimeM = addDoubleProperty(recording, 140, options.clearRecordingTimeM);

    QtVariantProperty* signal = addSubGroup(nullptr, 141);
    m_playSignalWhileRecording = addBoolProperty(signal, 142, options.playSignalWhileRecording);
    QStringList outputs;
    // The names stay in the order the device manager gives them, because the chosen position goes
    // back to it as the device index. That index belongs to the list as it was at this moment.
    devices.getOutputDeviceNames(outputs);
    m_signalOutDevice = addEnumProperty(signal, Caption(143).resolve(), outputs, devices.signalOutDeviceIndex);
    m_signalFrequency = addDoubleProperty(signal, 144, options.signalFrequency);
    m_signalPhaseRatio = addDoubleProperty(signal, 145, options.signalPhaseRatio);

    QtVariantProperty* cursors = addSubGroup(nullptr, 146);
    m_showPlaybackCursor = addBoolProperty(cursors, 148, options.getShowPlaybackCursor());
    m_showTimeCursor = addBoolProperty(cursors, 147, options.getShowTimeCursor());
    m_showFrequencyCursor = addBoolProperty(cursors, 149, options.getShowFrequencyCursor());
    m_showIntensityCursor = addBoolProperty(cursors, 150, options.getShowIntensityCursor());
    m_showTimeRangeCrosshair = addBoolProperty(cursors, 151, options.showTimeRangeCrosshair);

    m_vowelChartGroup = addSubGroup(nullptr, 152);
    m_vowelChartShowControlPanel =
        addBoolProperty(m_vowelChartGroup, tr("Show Vowel Chart Toolbar"), options.vowelChartShowControlPanel);
    m_vowelChartShowResonanceMatrix =
        addBoolProperty(m_vowelChartGroup, tr("Show Resonance Matrix"), options.vowelChartShowResonanceMatrix);
    m_vowelChartHarmonicVowels =
        addBoolProperty(m_vowelChartGroup, tr("Show Harmonic Vowels"), options.vowelChartHarmonicVowels);
    // Position 1 stands for true and position 0 for false; applyChanges compares with 1, so an
    // index of -1 also reads as false.
    m_vowelChartIsLog = addEnumProperty(m_vowelChartGroup, Caption(157).resolve(),
                                        {Caption(158).resolve(), Caption(159).resolve()},
                                        options.vowelChartIsLog ? 1 : 0);
    m_vowelChartPlayVowels = addBoolProperty(m_vowelChartGroup, tr("Play Vowels"), options.vowelChartPlayVowels);
    m_vowelChartControlRulers =
        addBoolProperty(m_vowelChartGroup, tr("Control Rulers"), options.vowelChartControlRulers);
    // Each limit is only held to 1-10000 by itself. A minimum above its maximum can be entered
    // here and is sorted out in applyChanges.
    m_vowelChartF1Min = addIntProperty(m_vowelChartGroup, 153, options.vowelChartF1Min, 1, 10000);
    m_vowelChartF1Max = addIntProperty(m_vowelChartGroup, 154, options.vowelChartF1Max, 1, 10000);
    m_vowelChartF2Min = addIntProperty(m_vowelChartGroup, 155, options.vowelChartF2Min, 1, 10000);
    m_vowelChartF2Max = addIntProperty(m_vowelChartGroup, 156, options.vowelChartF2Max, 1, 10000);

    QtVariantProperty* performance = addSubGroup(nullptr, 161);
    m_enableWASAPI = addBoolProperty(performance, 162, devices.enableWASAPI);
    m_enableWASAPI->setEnabled(true);
    m_inputLatencyWin = addIntProperty(performance, 163, devices.inputLatencyWin, 1, 400);
    m_outputLatency = addIntProperty(performance, 164, devices.outputLatency, 1, 400);
    m_fadeInOutTimeMs2 = addIntProperty(performance, 165, options.fadeInOutTimeMs2, 0, 500);

    QtVariantProperty* toneGenerator = addSubGroup(nullptr, 166);
    // The rates are listed in the order of getStandardSampleRates, so a row position is also the
    // rate index that the device manager hands out here and takes back in applyChanges.
    QStringList rates;
    for (int32_t rate : DeviceOptionsManager::getStandardSampleRates())
        rates << QString::number(rate);
    m_waveGeneratorSamplingRate =
        addEnumProperty(toneGenerator, Caption(167).resolve(), rates, devices.getWaveGeneratorRateIndex());
    m_waveGeneratorLatency = addIntProperty(toneGenerator, 168, devices.waveGeneratorLatency, 1, 400);

    QtVariantProperty* levelMeter = addSubGroup(nullptr, 174);
    m_enableLevelMeter = addBoolProperty(levelMeter, 175, options.enableLevelMeter);
    m_levelMeterRange = addIntProperty(levelMeter, 176, options.levelMeterRange, 1, 100);
    m_levelMeterUpdateFreq = addIntProperty(levelMeter, 177, options.levelMeterUpdateFreq, 1, 10);
    m_levelPeakHistorySecs = addIntProperty(levelMeter, 178, options.levelPeakHistorySecs, 1, 60);
}

// Copies the rows into the live settings, field by field, without checking which rows were edited.
// Where a change needs more than a stored value, the old value is compared before it is
// overwritten, and the follow-up work waits until the end, when the other settings are already in
// place. The MIDI restart runs on every call, even when nothing has changed.
void CustomizeOtherOptionsCtrl::applyChanges()
{
    AppEngine& handle = engine();
    Options::QuillonOptions& options = handle.getOptions();
    Options::WindowLayout& layout = options.windowLayout;
    DeviceOptionsManager& devices = handle.getDeviceOptionsManager();

    // System
    otherOptionsBool(m_reopenLastSession, options.reopenLastSession);
    otherOptionsInt(m_numCachedConvertedFiles, options.numCachedConvertedFiles);
    otherOptionsBool(m_autoCheckUpdates, options.autoCheckUpdates);
    // Index -1, from a missing row or an empty choice, fails the range test and leaves the log
    // level alone.
    const int logLevel = otherOptionsIndex(m_logLevel);
    if (logLevel >= 0 && logLevel < otherOptionsLogLevels)
        LogFile::instance()->setLevel(logLevel);

    // Display
    otherOptionsBool(m_waveformUseDB, layout.waveformUseDB);
    otherOptionsBool(m_symmetricWaveform, layout.symmetricWaveform);
    otherOptionsBool(m_useVerticalScaleText, layout.useVerticalScaleText);
    otherOptionsBool(m_hideScaleLabels, layout.hideScaleLabels);
    // Both marker rows write into the same flags word, so each goes through a helper for its own
    // bit; assigning the field directly would overwrite the other flags.
    if (m_markersOnSpectrogram)
        WindowVisibility::setMarkersOnSpectrogram(layout.windowVisibility, m_markersOnSpectrogram->value().toBool());
    if (m_markersOnTimeline)
        WindowVisibility::setMarkersOnTimeline(layout.windowVisibility, m_markersOnTimeline->value().toBool());
    otherOptionsInt(m_initialTimeRangeSeconds, options.initialTimeRangeSeconds);
    // Minutes back to seconds: 2.5 in the row is stored as 150.0.
    if (m_fixedTimelineRangeMinutes)
        options.fixedTimelineRangeSeconds = m_fixedTimelineRangeMinutes->value().toDouble() * 60.0;
    // Written only when changed, so that an apply of another row leaves
    // this run's own count (none for the first window) alone.
    if (m_initialNumSliders && m_initialNumSliders->value().toInt() != options.getStoredInitialNumSliders())
        options.setInitialNumSliders(m_initialNumSliders->value().toInt());
    otherOptionsBool(m_timeRulerOnTop, layout.timeRulerOnTop);
    otherOptionsInt(m_scrollType, options.scrollType);
    otherOptionsDouble(m_drawDecibelLines, options.drawDecibelLines);
    if (m_normalizedSpectrumRange)
        options.analyzerData.setNormalizedSpectrumRange(m_normalizedSpectrumRange->value().toDouble());
    // The old size has to be read before the next line overwrites it. The comparison decides
    // further down whether the toolbars are rebuilt.
    const int32_t iconSizeBefore = options.toolbarIconSize;
    otherOptionsInt(m_toolbarIconSize, options.toolbarIconSize);
    const bool iconSizeChanged = options.toolbarIconSize != iconSizeBefore;

    // Recording and the signal generator
    otherOptionsDouble(m_insertSilenceAfterTake, options.insertSilenceAfterTake);
    otherOptionsBool(m_autoStartRecording, options.autoStartRecording);
    otherOptionsDouble(m_clearRecordingTimeM, options.clearRecordingTimeM);
    otherOptionsBool(m_playSignalWhileRecording, options.playSignalWhileRecording);
    otherOptionsDouble(m_signalFrequency, options.signalFrequency);
    otherOptionsDouble(m_signalPhaseRatio, options.signalPhaseRatio);

    // Cursor lines
    otherOptionsBool(m_showPlaybackCursor, options.showPlaybackCursor);
    otherOptionsBool(m_showTimeCursor, options.showTimeCursor);
    otherOptionsBool(m_showFrequencyCursor, options.showFrequencyCursor);
    otherOptionsBool(m_showIntensityCursor, options.showIntensityCursor);
    otherOptionsBool(m_showTimeRangeCrosshair, options.showTimeRangeCrosshair);

    // Vowel chart; a minimum entered above its maximum swaps the pair.
    otherOptionsBool(m_vowelChartShowControlPanel, options.vowelChartShowControlPanel);
    otherOptionsBool(m_vowelChartShowResonanceMatrix, options.vowelChartShowResonanceMatrix);
    otherOptionsBool(m_vowelChartHarmonicVowels, options.vowelChartHarmonicVowels);
    if (m_vowelChartIsLog)
        options.vowelChartIsLog = m_vowelChartIsLog->value().toInt() == 1;
    otherOptionsBool(m_vowelChartPlayVowels, options.vowelChartPlayVowels);
    otherOptionsBool(m_vowelChartControlRulers, options.vowelChartControlRulers);
    // The limits are written only when all four rows exist, since each stored value depends on
    // both rows of its pair.
    if (m_vowelChartF1Min && m_vowelChartF1Max && m_vowelChartF2Min && m_vowelChartF2Max) {
        const int f1a = m_vowelChartF1Min->value().toInt();
        const int f1b = m_vowelChartF1Max->value().toInt();
        const int f2a = m_vowelChartF2Min->value().toInt();
        const int f2b = m_vowelChartF2Max->value().toInt();
        // Entering 900 as the minimum and 300 as the maximum stores 300 and 900, so the stored
        // minimum never exceeds the stored maximum.
        options.vowelChartF1Min = std::min(f1a, f1b);
        options.vowelChartF1Max = std::max(f1a, f1b);
        options.vowelChartF2Min = std::min(f2a, f2b);
        options.vowelChartF2Max = std::max(f2a, f2b);
    }

    // Audio performance, tone generator and level meter
    otherOptionsInt(m_inputLatencyWin, devices.inputLatencyWin);
    otherOptionsInt(m_outputLatency, devices.outputLatency);
    otherOptionsInt(m_fadeInOutTimeMs2, options.fadeInOutTimeMs2);
    // The test is needed because otherOptionsIndex returns -1 for a missing row, and that would
    // otherwise be passed on as a rate index.
    if (m_waveGeneratorSamplingRate)
        devices.setWaveGeneratorRateByIndex(otherOptionsIndex(m_waveGeneratorSamplingRate));
    otherOptionsInt(m_waveGeneratorLatency, devices.waveGeneratorLatency);
    otherOptionsBool(m_enableLevelMeter, options.enableLevelMeter);
    otherOptionsInt(m_levelMeterRange, options.levelMeterRange);
    if (m_levelMeterUpdateFreq)
        options.setLevelMeterUpdateFreq(m_levelMeterUpdateFreq->value().toInt());
    otherOptionsInt(m_levelPeakHistorySecs, options.levelPeakHistorySecs);

    // An empty device list offers nothing to choose: the setting stays.
    if (otherOptionsChoices(m_signalOutDevice) > 0)
        devices.setSignalOutDevice(otherOptionsIndex(m_signalOutDevice));

    // Turns the position back into a preset number through the table filled by buildProperties:
    // position 0 stores 4, position 3 stores 1. The range test also covers -1.
    const int preset = otherOptionsIndex(m_mp3PresetMode);
    if (preset >= 0 && preset < static_cast<int>(m_mp3PresetValues.size()))
        options.mp3PresetMode = m_mp3PresetValues[static_cast<size_t>(preset)];

    // Compared before setEnableWASAPI is called, because afterwards the old setting can no longer
    // be relied on. The result is needed twice: here, and for the device check near the end.
    const bool wasapiChanged = m_enableWASAPI && m_enableWASAPI->value().toBool() != devices.enableWASAPI;
    if (wasapiChanged)
        devices.setEnableWASAPI(m_enableWASAPI->value().toBool());

    // The side effects, once every value is in place.
    if (iconSizeChanged && m_owner)
        m_owner->rebuildToolBars();
    // The language is switched only when there is an owner, the index lies within the offered
    // names and it differs from the owner's current one, so applying other rows does not bring up
    // the restart message.
    const int language = otherOptionsIndex(m_language);
    if (m_owner && language >= 0 && language < otherOptionsChoices(m_language) &&
        language != m_owner->getLanguageIndex()) {
        m_owner->setLanguageIndex(language);
        // The message box is modal: the device check and the MIDI restart below wait until the
        // user has closed it.
        QMessageBox::information(this, QStringLiteral("Larkspire Video Pro"),
                                 tr("You have changed the display language.\nPlease restart the application for "
                                    "all changes to take effect."),
                                 QMessageBox::Ok);
    }
    // The device count is checked only after a WASAPI change, and only now that the new setting
    // has been handed to the device manager.
    if (wasapiChanged)
        handle.checkDeviceCount(true);
    handle.restartMidiDevices();
}

// Brings the vowel chart group to the top of the view, selects it and gives the tree the keyboard
// focus. Does nothing visible before the first build, when there is no group.
void CustomizeOtherOptionsCtrl::onScrollToVowelChartOptions()
{
    // Counted before the early returns, so the number covers requests, including those that found
    // nothing to scroll to.
    ++m_vowelChartScrolls;
    if (!m_vowelChartGroup)
        return;
    // The browser keeps its own item for each place a property is shown, and scrolling needs that
    // item rather than the property. An empty list means the group is not in the tree, and first()
    // must not be called on it.
    const QList<QtBrowserItem*> rows = items(m_vowelChartGroup);
    if (rows.isEmpty())
        return;
    QtBrowserItem* item = rows.first();
    QTreeWidget* tree = treeWidget();
    tree->scrollToItem(treeItem(item), QAbstractItemView::PositionAtTop);
    // The current item is set through the browser and the selection on the tree widget's own item,
    // so the group is both current and highlighted when the focus arrives.
    setCurrentItem(item);
    treeItem(item)->setSelected(true);
    tree->setFocus(Qt::OtherFocusReason);
}
