/*
 * Holds the program's main options and carries them between memory and the "Options" element. One
 * table, optionFields, pairs attribute names with members, and read and write both walk it, so
 * loading and saving cannot drift apart. Two kinds of value can differ between memory and file:
 * the startup features that safe mode switches off and the initial slider count; read, write and
 * setDefaults convert between the two. The analyzer part keeps the view bits and the content flags
 * consistent after a change. The first record built as current is the one getCurrent returns.
 */
#include "Options/QuillonOptions.h"
#include "Options/AuxWindowLayout.h"
#include "Settings/ColorGradientModel.h"
#include "Options/FormantPathNode.h"
#include "Xml/AdvXMLParser.h"
#include <algorithm>
#include <atomic>
#include <variant>

using AdvXMLParser::Element;

namespace Options {

namespace {

// --- The attributes of "Options", in the order they are written ----------------

using V = QuillonOptionsValues;
using Member = std::variant<int32_t V::*, uint32_t V::*, bool V::*, double V::*, QString V::*>;

// One stored option. The variant of member pointers holds the option's type along with its place,
// and readField and writeField pick the matching conversion from it.
struct OptionField
{
    const char* name;
    Member member;
    bool enumerated;
    uint32_t last;     // enumerated: the highest valid value
    int32_t fallback;  // enumerated: what an invalid value gives
};

template <typename T>
OptionField plain(const char* name, T V::*member)
{
    return OptionField{name, Member(member), false, 0, 0};
}

// last is the highest valid value, not the number of values: 3 for snapMode admits 0 to 3, and a
// stored 9 gives the fallback 2.
template <typename T>
OptionField enumerated(const char* name, T V::*member, uint32_t last, int32_t fallback)
{
    return OptionField{name, Member(member), true, last, fallback};
}

// To store a further option, add a member to the values and one entry here; reading and writing
// both follow. The strings are the attribute names in saved files, so a respelled one,
// baloonHelpInMainWindow included, would no longer be found in existing files.
const std::vector<OptionField>& optionFields()
{
    static const std::vector<OptionField> fields = {
        enumerated("analyzerDisplayMode", &V::analyzerDisplayMode, 3, 2),
        plain("drawAmbitus", &V::drawAmbitus),
        plain("drawTransparentSliders", &V::drawTransparentSliders),
        plain("sliderTransparencyValue", &V::sliderTransparencyValue),
        plain("ambitusViewTransparency", &V::ambitusViewTransparency),
        enumerated("snapMode", &V::snapMode, 3, 2),
        plain("remoteControlSingleSlider", &V::remoteControlSingleSlider),
        plain("drawTempered", &V::drawTempered),
        plain("drawDecibelLines", &V::drawDecibelLines),
        plain("minSelectionSizePx", &V::minSelectionSizePx),
        plain("toolbarIconSize", &V::toolbarIconSize),
        plain("enableSoundGeneratorTransparency", &V::enableSoundGeneratorTransparency),
        plain("soundGeneratorTransparency", &V::soundGeneratorTransparency),
        plain("soundGeneratorScaleFactor", &V::soundGeneratorScaleFactor),
        plain("lockSelection2", &V::lockSelection2),
        plain("enableHoverCursor", &V::enableHoverCursor),
        plain("loopSelection", &V::loopSelection),
        plain("loopEntireFile", &V::loopEntireFile),
        plain("startPlaybackOnGenerate", &V::startPlaybackOnGenerate),
        plain("fadeInOutTimeMs2", &V::fadeInOutTimeMs2),
        plain("initialTimeRangeSeconds", &V::initialTimeRangeSeconds),
        plain("fixedTimelineRangeSeconds", &V::fixedTimelineRangeSeconds),
        plain("initialNumSliders", &V::initialNumSliders),
        plain("playSlidersInStereo", &V::playSlidersInStereo),
        plain("useCurrentPeakAsColorMapTop", &V::useCurrentPeakAsColorMapTop),
        plain("showOscilloscopeWhileRecording", &V::showOscilloscopeWhileRecording),
        enumerated("scrollType", &V::scrollType, 1, 0),
        plain("lastOptionsPage", &V::lastOptionsPage),
        plain("optionsPageExpansion", &V::optionsPageExpansion),
        plain("activeColorSchemeTab", &V::activeColorSchemeTab),
        plain("activeAnalyzerViewTab", &V::activeAnalyzerViewTab),
        plain("activeToneGeneratorTab", &V::activeToneGeneratorTab),
        plain("enableBalloonHelp", &V::enableBalloonHelp),
        plain("baloonHelpInMainWindow", &V::baloonHelpInMainWindow),
        enumerated("logLevel", &V::logLevel, 5, 3),
        plain("measurePerformance", &V::measurePerformance),
        plain("hideKeysThatDontFit", &V::hideKeysThatDontFit),
        plain("reopenLastSession", &V::reopenLastSession),
        plain("numCachedConvertedFiles", &V::numCachedConvertedFiles),
        plain("enableLevelMeter", &V::enableLevelMeter),
        plain("levelMeterRange", &V::levelMeterRange),
        plain("levelMeterUpdateFreq", &V::levelMeterUpdateFreq),
        plain("levelPeakHistorySecs", &V::levelPeakHistorySecs),
        plain("maxAmplitude", &V::maxAmplitude),
        plain("normalizeToDB", &V::normalizeToDB),
        plain("dbFloor", &V::dbFloor),
        plain("dbRange", &V::dbRange),
        plain("showAdvancedAnalyzerSettings", &V::showAdvancedAnalyzerSettings),
        plain("showFrequencyCursor", &V::showFrequencyCursor),
        plain("showPlaybackCursor", &V::showPlaybackCursor),
        plain("showTimeCursor", &V::showTimeCursor),
        plain("showTimeRangeCrosshair", &V::showTimeRangeCrosshair),
        plain("showIntensityCursor", &V::showIntensityCursor),
        plain("autoCheckUpdates", &V::autoCheckUpdates),
        plain("useVideo", &V::useVideo),
        plain("numUndoSteps", &V::numUndoSteps),
        enumerated("defaultFileFormat", &V::defaultFileFormat, 4, 1),
        enumerated("mp3PresetMode", &V::mp3PresetMode, 4, 2),
        plain("oggQuality", &V::oggQuality),
        enumerated("midiExport", &V::midiExport, 1, 1),
        plain("midiExportRoundToPianoNotes", &V::midiExportRoundToPianoNotes),
        plain("showExportedFilesInExplorer", &V::showExportedFilesInExplorer),
        plain("insertSilenceLength", &V::insertSilenceLength),
        plain("insertSilenceAfterTake", &V::insertSilenceAfterTake),
        plain("clearRecordingTimeM", &V::clearRecordingTimeM),
        plain("autoStartRecording", &V::autoStartRecording),
        plain("defaultRecordingFolder", &V::defaultRecordingFolder),
        plain("lameDllPath", &V::lameDllPath),
        plain("vowelChartF1Min", &V::vowelChartF1Min),
        plain("vowelChartF1Max", &V::vowelChartF1Max),
        plain("vowelChartF2Min", &V::vowelChartF2Min),
        plain("vowelChartF2Max", &V::vowelChartF2Max),
        plain("vowelChartIsLog", &V::vowelChartIsLog),
        plain("vowelChartControlRulers", &V::vowelChartControlRulers),
        plain("vowelChartControlFilters", &V::vowelChartControlFilters),
        plain("vowelChartShowResonanceMatrix", &V::vowelChartShowResonanceMatrix),
        plain("vowelChartHarmonicVowels", &V::vowelChartHarmonicVowels),
        plain("vowelChartPlayVowels", &V::vowelChartPlayVowels),
        plain("vowelChartShowControlPanel", &V::vowelChartShowControlPanel),
        plain("vowelChartPlayFundamental", &V::vowelChartPlayFundamental),
        plain("playSignalWhileRecording", &V::playSignalWhileRecording),
        plain("signalFrequency", &V::signalFrequency),
        plain("signalPhaseRatio", &V::signalPhaseRatio),
    };
    return fields;
}

// Joins several lambdas into one object whose call operators overload each other, so std::visit
// picks the lambda by the member's type. The using line is what brings the inherited operators
// into one overload set.
template <class... Ts>
struct Overloaded : Ts...
{
    using Ts::operator()...;
};
template <class... Ts>
Overloaded(Ts...) -> Overloaded<Ts...>;

void readField(const OptionField& field, const Element& element, V& values)
{
    const AdvXMLParser::Attribute* attribute = element.findAttribute(QLatin1String(field.name));
    if (field.enumerated) {
        // readEnumerated takes the number of values, so logLevel's last value 5 becomes 6.
        // Unsigned members go through a signed local that starts with the current value, so the
        // field keeps it when the reader leaves the local alone. The empty generic lambda is there
        // because std::visit must accept all the variant's types.
        const int32_t count = static_cast<int32_t>(field.last) + 1;
        std::visit(Overloaded{[&](int32_t V::*m) {
                                  LoadableFromXML::readEnumerated(attribute, values.*m, count, field.fallback);
                              },
                              [&](uint32_t V::*m) {
                                  int32_t value = static_cast<int32_t>(values.*m);
                                  LoadableFromXML::readEnumerated(attribute, value, count, field.fallback);
                                  values.*m = static_cast<uint32_t>(value);
                              },
                              [](auto) {}},
                   field.member);
        return;
    }
    std::visit(Overloaded{[&](int32_t V::*m) { LoadableFromXML::readInt(attribute, values.*m); },
                          [&](uint32_t V::*m) { LoadableFromXML::readUnsigned(attribute, values.*m); },
                          [&](bool V::*m) { readBoolValue(attribute, values.*m); },
                          [&](double V::*m) { LoadableFromXML::readDouble(attribute, values.*m); },
                          [&](QString V::*m) { LoadableFromXML::readString(attribute, values.*m); }},
               field.member);
}

void writeField(const OptionField& field, Element& element, const V& values)
{
    AdvXMLParser::Attribute* attribute = element.getOrAddAttribute(QLatin1String(field.name));
    std::visit(Overloaded{[&](int32_t V::*m) { attribute->setIntValue(values.*m); },
                          [&](uint32_t V::*m) { attribute->setUnsignedValue(values.*m); },
                          [&](bool V::*m) { attribute->setBoolValue(values.*m); },
                          [&](double V::*m) { attribute->setDoubleValue(values.*m); },
                          [&](QString V::*m) { attribute->setText(values.*m); }},
               field.member);
}

// Brings a rate into 1 to 10: 0 gives 1, 25 gives 10, 4 stays. Files and callers meet the same
// limits through it.
int32_t limitLevelMeterUpdateFreq(int32_t frequency)
{
    return std::max<int32_t>(1, std::min<int32_t>(10, frequency));
}

// The record the engine made current; null before it exists and after it is
// gone. Atomic because getCurrent may be asked from any thread.
std::atomic<QuillonOptions*> currentOptions{nullptr};

} // namespace

// --- AnalyzerDisplayType -------------------------------------------------------

AnalyzerDisplayType::AnalyzerDisplayType() = default;
AnalyzerDisplayType::~AnalyzerDisplayType() = default;

QString AnalyzerDisplayType::getElementName() const
{
    return QStringLiteral("AnalyzerDisplayType");
}

void AnalyzerDisplayType::setDefaults()
{
    *this = AnalyzerDisplayType();
}

void AnalyzerDisplayType::read(Element& element)
{
    // The display type is always read whole: overlaying starts from the
    // defaults, not from what the record held.
    setDefaults();
    const auto attribute = [&element](const char* name) { return element.findAttribute(QLatin1String(name)); };
    readEnumerated(attribute("spectrumType2"), spectrumType2, 8, 0);
    readEnumerated(attribute("spectrogramType"), spectrogramType, 3, 0);
    readBoolValue(attribute("displaySpectrogram"), displaySpectrogram);
    readBoolValue(attribute("displaySpectrum"), displaySpectrum);
    readEnumerated(attribute("displayPitch"), displayPitch, 4, 3);
    readBoolValue(attribute("displayAverageSpectrum"), displayAverageSpectrum);
    readBoolValue(attribute("normalizeSpectrum"), normalizeSpectrum);
    readBoolValue(attribute("showLTASDifference"), showLTASDifference);
    readBoolValue(attribute("trackPitchOn2ndSpectrum"), trackPitchOn2ndSpectrum);
    readBoolValue(attribute("showFreqOn2ndSpectrum"), showFreqOn2ndSpectrum);
    readBoolValue(attribute("showIntensityOn2ndSpectrum"), showIntensityOn2ndSpectrum);
    readBoolValue(attribute("trackPitchNoteDispatch"), trackPitchNoteDispatch);
    readEnumerated(attribute("stereoDisplay"), stereoDisplay, 3, 0);
    readBoolValue(attribute("pitchCursorLabel"), pitchCursorLabel);
    readBoolValue(attribute("writeCursorInfo"), writeCursorInfo);
    readBoolValue(attribute("writePitchInfo"), writePitchInfo);
}

void AnalyzerDisplayType::write(Element& element)
{
    const auto attribute = [&element](const char* name) { return element.getOrAddAttribute(QLatin1String(name)); };
    attribute("spectrumType2")->setIntValue(spectrumType2);
    attribute("spectrogramType")->setIntValue(spectrogramType);
    attribute("displaySpectrogram")->setBoolValue(displaySpectrogram);
    attribute("displaySpectrum")->setBoolValue(displaySpectrum);
    attribute("displayPitch")->setIntValue(displayPitch);
    attribute("displayAverageSpectrum")->setBoolValue(displayAverageSpectrum);
    attribute("normalizeSpectrum")->setBoolValue(normalizeSpectrum);
    attribute("showLTASDifference")->setBoolValue(showLTASDifference);
    attribute("trackPitchOn2ndSpectrum")->setBoolValue(trackPitchOn2ndSpectrum);
    attribute("showFreqOn2ndSpectrum")->setBoolValue(showFreqOn2ndSpectrum);
    attribute("showIntensityOn2ndSpectrum")->setBoolValue(showIntensityOn2ndSpectrum);
    attribute("trackPitchNoteDispatch")->setBoolValue(trackPitchNoteDispatch);
    attribute("stereoDisplay")->setIntValue(stereoDisplay);
    attribute("pitchCursorLabel")->setBoolValue(pitchCursorLabel);
    attribute("writeCursorInfo")->setBoolValue(writeCursorInfo);
    attribute("writePitchInfo")->setBoolValue(writePitchInfo);
}

// --- QuillonOptions: lifetime --------------------------------------------------

QuillonOptions::QuillonOptions(bool makeCurrent)
    : expansionState(new ExpansionState()), colorGradient(new ColorGradientModel(true)),
      displayType(new AnalyzerDisplayType()), searchHistory(new SearchHistoryData()),
      auxWindowLayout(new AuxWindowLayout()), defaultFormantNode(new FormantPathNode())
{
    // Comes after the companions are built because applyDisplayModeRule, its last step, may use
    // displayType. They are new and so need no reset of their own.
    setDefaults(false);
    if (makeCurrent) {
        // Takes the place only when it is empty, so a second record built this way leaves the
        // first one current. The exchange needs a local it may overwrite on failure.
        QuillonOptions* expected = nullptr;
        currentOptions.compare_exchange_strong(expected, this);
    }
}

QuillonOptions::~QuillonOptions()
{
    // Clears the pointer only when it names this record; a record that never became current leaves
    // it alone when it goes.
    QuillonOptions* expected = this;
    currentOptions.compare_exchange_strong(expected, nullptr);
}

QuillonOptions& QuillonOptions::getCurrent()
{
    if (QuillonOptions* current = currentOptions.load()) return *current;
    // Built with false so that it does not make itself current: the constructor takes an empty
    // place only, and the engine's later record would then never get in. It lives until the
    // program ends, and what is set on it does not reach the engine's record.
    static QuillonOptions fallback(false);
    return fallback;
}

// --- QuillonOptions: reset, read and write -------------------------------------

QString QuillonOptions::getElementName() const
{
    return QStringLiteral("Options");
}

void QuillonOptions::setDefaults(bool resetCompanions)
{
    // The assignment below replaces the whole value part, lameDllPath included, so the path is
    // saved first and survives the reset.
    const QString keptLameDllPath = lameDllPath;
    static_cast<QuillonOptionsValues&>(*this) = QuillonOptionsValues();
    lameDllPath = keptLameDllPath;
    storedInitialNumSliders = initialNumSliders;
    if (resetCompanions) {
        analyzerData.setDefaults();
        displayType->setDefaults();
    }
    applySafeMode();
    applyDisplayModeRule();
}

void QuillonOptions::read(Element& element)
{
    const bool overlaying = isOverlayMode();
    if (overlaying) {
        // Without this a file lacking reopenLastSession would keep the false that safe mode put
        // there, and applySafeMode at the end would take it for the user's choice, which write
        // would then store.
        restoreStartupFeatures();
        // The working count may differ from the stored one. Starting from the stored one keeps a
        // working value from being recorded as the user's setting when the attribute is absent.
        initialNumSliders = storedInitialNumSliders;
    } else {
        setDefaults(false);
        // setDefaults has just kept the default features and, in safe mode, switched the live ones
        // off; this brings the defaults back for the fields to be read over.
        restoreStartupFeatures();
    }

    QuillonOptionsValues& values = *this;
    for (const OptionField& field : optionFields()) readField(field, element, values);
    storedInitialNumSliders = initialNumSliders;
    // Clamped also when the attribute is absent.
    levelMeterUpdateFreq = limitLevelMeterUpdateFreq(levelMeterUpdateFreq);

    if (!overlaying) {
        // An absent child passes the null element, which FormantPathNode::read ignores, so the
        // node stays as it is. setDefaults does not reset this node either.
        const AdvXMLParser::XMLNode* node = element.findChild(QStringLiteral("DefaultFormantNode"));
        defaultFormantNode->read(AdvXMLParser::isNull(node) ? AdvXMLParser::nullElement
                                                           : *static_cast<const Element*>(node));
    }

    applySafeMode();
    // A stored analyzerDisplayMode of 0 passes the range check of the table and becomes 2 here.
    applyDisplayModeRule();
}

void QuillonOptions::write(Element& element)
{
    QuillonOptionsValues values = *this;
    values.initialNumSliders = storedInitialNumSliders;
    // In safe mode the live flags are switched off, and saving them would lose the user's choice
    // for the next normal start. What a caller sets on these four while the mode is on is not
    // stored.
    if (safeMode) {
        values.reopenLastSession = keptStartupFeatures.reopenLastSession;
        values.enableLevelMeter = keptStartupFeatures.enableLevelMeter;
        values.autoCheckUpdates = keptStartupFeatures.autoCheckUpdates;
        values.autoStartRecording = keptStartupFeatures.autoStartRecording;
    }
    for (const OptionField& field : optionFields()) writeField(field, element, values);
}

// Handles the five cursor flags on their own, under the same attribute names as in optionFields,
// so they can be taken from another element without touching the other options. No reset comes
// first: an absent attribute keeps its flag.
void QuillonOptions::readCursorFlags(Element& element)
{
    const auto attribute = [&element](const char* name) { return element.findAttribute(QLatin1String(name)); };
    readBoolValue(attribute("showFrequencyCursor"), showFrequencyCursor);
    readBoolValue(attribute("showPlaybackCursor"), showPlaybackCursor);
    readBoolValue(attribute("showTimeCursor"), showTimeCursor);
    readBoolValue(attribute("showTimeRangeCrosshair"), showTimeRangeCrosshair);
    readBoolValue(attribute("showIntensityCursor"), showIntensityCursor);
}

void QuillonOptions::writeCursorFlags(Element& element)
{
    const auto attribute = [&element](const char* name) { return element.getOrAddAttribute(QLatin1String(name)); };
    attribute("showFrequencyCursor")->setBoolValue(showFrequencyCursor);
    attribute("showPlaybackCursor")->setBoolValue(showPlaybackCursor);
    attribute("showTimeCursor")->setBoolValue(showTimeCursor);
    attribute("showTimeRangeCrosshair")->setBoolValue(showTimeRangeCrosshair);
    attribute("showIntensityCursor")->setBoolValue(showIntensityCursor);
}

// Must be called while the four fields hold real values: a second call in a row would keep the
// switched-off ones and lose the originals. For this reason read calls restoreStartupFeatures
// first, and setSafeMode has its own branch for a mode that is already on.
void QuillonOptions::applySafeMode()
{
    if (!safeMode) return;
    keptStartupFeatures = StartupFeatures{reopenLastSession, enableLevelMeter, autoCheckUpdates, autoStartRecording};
    switchOffStartupFeatures();
}

// The same four features appear in restoreStartupFeatures, applySafeMode and write; a further one
// has to be added in all of them.
void QuillonOptions::switchOffStartupFeatures()
{
    reopenLastSession = false;
    enableLevelMeter = false;
    autoCheckUpdates = false;
    autoStartRecording = false;
}

void QuillonOptions::restoreStartupFeatures()
{
    // With safe mode off the kept values may be out of date, and copying them would overwrite real
    // settings.
    if (!safeMode) return;
    reopenLastSession = keptStartupFeatures.reopenLastSession;
    enableLevelMeter = keptStartupFeatures.enableLevelMeter;
    autoCheckUpdates = keptStartupFeatures.autoCheckUpdates;
    autoStartRecording = keptStartupFeatures.autoStartRecording;
}

void QuillonOptions::setSafeMode(bool on)
{
    if (on && safeMode) {
        // Already on: what was kept when it was switched on stays.
        switchOffStartupFeatures();
    } else if (on) {
        // Set first, since applySafeMode does nothing while the flag is off. Leaving the mode goes
        // the other way round: restoreStartupFeatures needs the flag still on.
        safeMode = true;
        applySafeMode();
    } else {
        restoreStartupFeatures();
        safeMode = false;
    }
}

void QuillonOptions::setInitialNumSliders(int32_t count)
{
    // Sets the working count and the stored one together; write saves the stored one, so assigning
    // initialNumSliders alone does not reach the file.
    initialNumSliders = count;
    storedInitialNumSliders = count;
}

// --- QuillonOptions: display mode ----------------------------------------------

void QuillonOptions::applyDisplayModeRule()
{
    // Bit 0 stands for the short-term view, bit 1 for the long-term one. With neither on, the
    // long-term view comes on, and the spectrogram with it if that view would otherwise be empty.
    if ((analyzerDisplayMode & 3u) != 0) return;
    analyzerDisplayMode = 2;
    if (!displayType->hasSpectrogramContent()) displayType->displaySpectrogram = true;
}

void QuillonOptions::setAnalyzerDisplayMode(int32_t mode)
{
    analyzerDisplayMode = static_cast<uint32_t>(mode);
    applyDisplayModeRule();
}

void QuillonOptions::toggleShorttermView()
{
    // From 3 the mode goes to 2 and from 2 back to 3; from 1 it would be 0, so the rule swaps to
    // the long-term view, 2.
    analyzerDisplayMode ^= 1u;
    applyDisplayModeRule();
}

void QuillonOptions::toggleLongtermView()
{
    analyzerDisplayMode ^= 2u;
    if ((analyzerDisplayMode & 3u) != 0) return;
    // Not left to applyDisplayModeRule, which would turn 2 straight back on and make the call do
    // nothing. From 2 the mode passes 0 and ends as 1, with the spectrum switched on if nothing
    // else is there to show.
    analyzerDisplayMode = 1;
    if (!displayType->hasSpectrumContent()) displayType->displaySpectrum = true;
}

void QuillonOptions::toggleSpectrum()
{
    // A copy, not a reference: reconcileDisplayMode compares the content before and after the
    // change. In mode 2, switching the spectrum on ends in mode 3.
    const AnalyzerDisplayType old = *displayType;
    displayType->displaySpectrum = !displayType->displaySpectrum;
    reconcileDisplayMode(old);
}

void QuillonOptions::toggleSpectrogram()
{
    const AnalyzerDisplayType old = *displayType;
    displayType->displaySpectrogram = !displayType->displaySpectrogram;
    reconcileDisplayMode(old);
}

void QuillonOptions::toggleAverageSpectrum()
{
    const AnalyzerDisplayType old = *displayType;
    displayType->displayAverageSpectrum = !displayType->displayAverageSpectrum;
    reconcileDisplayMode(old);
}

void QuillonOptions::togglePitchOnSpectrum()
{
    const AnalyzerDisplayType old = *displayType;
    if (displayType->isPitchOnSpectrum())
        displayType->displayPitch &= ~1;
    else
        displayType->displayPitch |= 1;
    reconcileDisplayMode(old);
}

void QuillonOptions::togglePitchOnSpectrogram()
{
    const AnalyzerDisplayType old = *displayType;
    // Any value but 0 goes to 0, and 0 goes to 3, so pitch on the spectrum is switched along and
    // the spectrum view may open too.
    displayType->displayPitch = displayType->displayPitch == 0 ? 3 : 0;
    reconcileDisplayMode(old);
}

void QuillonOptions::reconcileDisplayMode(const AnalyzerDisplayType& old)
{
    const AnalyzerDisplayType& now = *displayType;
    // Only a step from off to on counts. Content that was on before does not reopen a view the
    // user has hidden.
    const bool spectrogramSwitchedOn = (!old.displaySpectrogram && now.displaySpectrogram)
                                       || (!old.isPitchOnSpectrogram() && now.isPitchOnSpectrogram());
    if (spectrogramSwitchedOn && (analyzerDisplayMode & 2u) == 0) analyzerDisplayMode |= 2u;

    const bool spectrumSwitchedOn = (!old.displaySpectrum && now.displaySpectrum)
                                    || (!old.displayAverageSpectrum && now.displayAverageSpectrum)
                                    || (!old.isPitchOnSpectrum() && now.isPitchOnSpectrum());
    if (spectrumSwitchedOn && (analyzerDisplayMode & 1u) == 0) toggleShorttermView();

    // Switching content off never hides the spectrogram view; the spectrum
    // view goes once it has nothing left to show.
    if (!displayType->hasSpectrumContent() && (analyzerDisplayMode & 1u) != 0) toggleShorttermView();
}

// --- QuillonOptions: listeners -------------------------------------------------

void QuillonOptions::addOutputZoomListener(OutputZoomListener* listener)
{
    outputZoomListeners.add(listener);
}

void QuillonOptions::removeOutputZoomListener(OutputZoomListener* listener)
{
    outputZoomListeners.remove(listener);
}

void QuillonOptions::addOptionsChangeListener(OptionsChangeListener* listener)
{
    optionsChangeListeners.add(listener);
}

void QuillonOptions::removeOptionsChangeListener(OptionsChangeListener* listener)
{
    optionsChangeListeners.remove(listener);
}

void QuillonOptions::addAmplitudeChangeListener(AmplitudeChangeListener* listener)
{
    amplitudeChangeListeners.add(listener);
}

void QuillonOptions::removeAmplitudeChangeListener(AmplitudeChangeListener* listener)
{
    amplitudeChangeListeners.remove(listener);
}

void QuillonOptions::notifyOutputZoomChanged()
{
    outputZoomListeners.forEach([](OutputZoomListener* l) { l->onOutputZoomChanged(); });
}

void QuillonOptions::notifyFrequencyRangeChanged()
{
    outputZoomListeners.forEach([](OutputZoomListener* l) { l->onFrequencyRangeChanged(); });
}

void QuillonOptions::notifyNormalizedRangeChanged()
{
    outputZoomListeners.forEach([](OutputZoomListener* l) { l->onNormalizedRangeChanged(); });
}

// The setters and toggles of this class do not notify; whoever changes options calls this
// afterwards.
void QuillonOptions::notifyOptionsChanged()
{
    optionsChangeListeners.forEach([](OptionsChangeListener* l) { l->onOptionsChanged(); });
}

void QuillonOptions::notifyAmplitudeChanged()
{
    amplitudeChangeListeners.forEach([](AmplitudeChangeListener* l) { l->onAmplitudeChanged(); });
}

// --- QuillonOptions: other operations ------------------------------------------

void QuillonOptions::setLevelMeterUpdateFreq(int32_t frequency)
{
    levelMeterUpdateFreq = limitLevelMeterUpdateFreq(frequency);
}

void QuillonOptions::setMidiExport(uint32_t mode)
{
    // A mode above 1 leaves the current one in place, unlike a read, where an invalid number gives
    // 1.
    if (mode <= 1u) midiExport = static_cast<int32_t>(mode);
}

int32_t QuillonOptions::getLogLevel() const
{
    // The cast turns a negative level into a large number, so one comparison catches both ends: -1
    // and 6 both give 3.
    return static_cast<uint32_t>(logLevel) < 6u ? logLevel : 3;
}

// The modes form two pairs, 0 with 2 and 1 with 3. A call swaps within the pair and a second call
// returns to the start; a value outside 0 to 3 stays.
void QuillonOptions::cycleSnapMode()
{
    switch (snapMode) {
    case 0: snapMode = 2; break;
    case 2: snapMode = 0; break;
    case 1: snapMode = 3; break;
    case 3: snapMode = 1; break;
    default: break;
    }
}

void QuillonOptions::disableSnapping()
{
    // Each pair has its own resting value, 0 for the first and 3 for the second, so mode 2 goes to
    // 0 and mode 1 to 3.
    switch (snapMode) {
    case 0:
    case 2: snapMode = 0; break;
    case 1:
    case 3: snapMode = 3; break;
    default: break;
    }
}

// With reverse set, gives the mode cycleSnapMode would switch to, without storing it. Mode 2 falls
// under default and gives 0, as does a value out of range.
int32_t QuillonOptions::getEffectiveSnapMode(bool reverse) const
{
    if (!reverse) return snapMode;
    switch (snapMode) {
    case 0: return 2;
    case 1: return 3;
    case 3: return 1;
    default: return 0;
    }
}

} // namespace Options
