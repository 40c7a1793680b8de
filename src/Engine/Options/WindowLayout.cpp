/*
 * Copies the document view's layout settings between public fields and the attributes of one XML
 * element, and keeps some of them within usable limits. Loading repairs widths, the video height,
 * pane indices and the tiling mode as they arrive, while saving writes the fields exactly as they
 * stand. The two pane heights are loaded as found and only raised when clampPaneHeights is called.
 * Two setters keep the frequency-axis flags consistent with each other; code that assigns those
 * fields directly bypasses that rule.
 */
#include "Options/WindowLayout.h"
#include "Xml/AdvXMLParser.h"
#include <algorithm>

using AdvXMLParser::Element;

namespace Options {

namespace {

// A fraction read from a file that is not positive (NaN included) makes the
// pane vanish; it gets the replacement instead.
void replaceNonPositive(double& value, double replacement)
{
    // The test is negated because a comparison with NaN is false, so a plain "value <= 0.0" would
    // let NaN through. There is no upper limit: 1.7 stays 1.7.
    if (!(value > 0.0)) value = replacement;
}

// Indices into the window stacks cannot be negative.
void readIndex(const Element& element, const QString& name, int32_t& value)
{
    // The check comes after the read, so it also covers a value the field already held. A stored
    // -1 becomes 0, while a large index passes, since the number of windows is not known here.
    LoadableFromXML::readInt(element.findAttribute(name), value);
    if (value < 0) value = 0;
}

} // namespace

// The starting values come from the member initialisers in the header; resetLayout relies on this
// to obtain the defaults.
WindowLayout::WindowLayout() = default;
WindowLayout::~WindowLayout() = default;

QString WindowLayout::getElementName() const
{
    return QStringLiteral("WindowLayout");
}

// Loads into the existing fields, so reading a sparse element over a used record gives a mix of
// old and new values. Call it on a fresh record to get defaults for whatever the element lacks.
void WindowLayout::read(Element& element)
{
    const auto attribute = [&element](const char* name) { return element.findAttribute(QLatin1String(name)); };

    readInt(attribute("maxStaffWidth"), maxStaffWidth);
    readInt(attribute("staveDistance"), staveDistance);
    // The two pane heights are not corrected here: a stored 0.02 stays 0.02 until clampPaneHeights
    // raises it to 0.1.
    readDouble(attribute("waveViewHeight2"), waveViewHeight2);
    readDouble(attribute("timeRulerHeight2"), timeRulerHeight2);
    readDouble(attribute("secondarySpectrumWidth"), secondarySpectrumWidth);
    // Must follow its own read, as it judges the field and not the attribute. A stored 0 becomes
    // 0.618, slightly different from the default 0.6180339887.
    replaceNonPositive(secondarySpectrumWidth, replacementWidth);
    readDouble(attribute("videoViewWidth"), videoViewWidth);
    replaceNonPositive(videoViewWidth, replacementWidth);
    readDouble(attribute("videoViewHeight"), videoViewHeight);
    // Uses its own replacement: a stored -1 gives 0.5, although a new record starts at 0.4.
    replaceNonPositive(videoViewHeight, replacementVideoHeight);
    // The word is taken whole, with no mask applied, so bits that have no meaning here are not
    // stripped.
    readInt(attribute("windowVisibility"), windowVisibility);
    readBoolValue(attribute("useVerticalScaleText"), useVerticalScaleText);
    readBoolValue(attribute("hideScaleLabels"), hideScaleLabels);
    readBoolValue(attribute("hideTiledFrequencyScale"), hideTiledFrequencyScale);
    readBoolValue(attribute("timeRulerOnTop"), timeRulerOnTop);
    readBoolValue(attribute("horzSpectrumSideBySide"), horzSpectrumSideBySide);
    readBoolValue(attribute("spectrogramFrequencyVertical"), spectrogramFrequencyVertical);
    readBoolValue(attribute("spectrumFrequencyVertical"), spectrumFrequencyVertical);
    readDouble(attribute("markerListHeight"), markerListHeight);
    readDouble(attribute("cqHistoryHeight"), cqHistoryHeight);
    readBoolValue(attribute("fullScreen"), fullScreen);
    readBoolValue(attribute("mainMenu"), mainMenu);
    readBoolValue(attribute("markerScopeInfo"), markerScopeInfo);
    readBoolValue(attribute("symmetricWaveform"), symmetricWaveform);
    readBoolValue(attribute("waveformUseDB"), waveformUseDB);

    // Tiling is an enumeration: a value outside 0..2 (negative ones included)
    // gives no tiling; an absent or empty one resets only outside overlaying.
    readEnumerated(attribute("tilingMode"), tilingMode, 3, 0);

    readBoolValue(attribute("useFixedTwoPaneLayout"), useFixedTwoPaneLayout);
    readIndex(element, QStringLiteral("splitPaneIndex"), splitPaneIndex);
    readIndex(element, QStringLiteral("firstPaneActiveIndex"), firstPaneActiveIndex);
    readIndex(element, QStringLiteral("secondPaneActiveIndex"), secondPaneActiveIndex);
    readBoolValue(attribute("displayShortTermAudio"), displayShortTermAudio);
    readBoolValue(attribute("displayShortTermDAudio"), displayShortTermDAudio);
    readBoolValue(attribute("displayShortTermEgg"), displayShortTermEgg);
    readBoolValue(attribute("displayShortTermDEgg"), displayShortTermDEgg);
    readDouble(attribute("numPeriodsToDisplay"), numPeriodsToDisplay);
    readDouble(attribute("eggAudioDelay"), eggAudioDelay);
    readBoolValue(attribute("eggHistoryShowCQ"), eggHistoryShowCQ);
    readBoolValue(attribute("eggHistoryShowMinMax"), eggHistoryShowMinMax);
    readBoolValue(attribute("eggHistoryShowWavegram"), eggHistoryShowWavegram);
    readBoolValue(attribute("eggHistoryShowDEggWavegram"), eggHistoryShowDEggWavegram);
}

// The attribute names must match those in read letter for letter, or a saved setting is not found
// on the next load. A new field needs a line in both methods.
void WindowLayout::write(Element& element)
{
    // Fetching or adding the attribute lets the same element be written again without creating
    // duplicates.
    const auto attribute = [&element](const char* name) { return element.getOrAddAttribute(QLatin1String(name)); };

    attribute("maxStaffWidth")->setIntValue(maxStaffWidth);
    attribute("staveDistance")->setIntValue(staveDistance);
    attribute("waveViewHeight2")->setDoubleValue(waveViewHeight2);
    attribute("timeRulerHeight2")->setDoubleValue(timeRulerHeight2);
    attribute("secondarySpectrumWidth")->setDoubleValue(secondarySpectrumWidth);
    attribute("videoViewWidth")->setDoubleValue(videoViewWidth);
    attribute("videoViewHeight")->setDoubleValue(videoViewHeight);
    attribute("windowVisibility")->setIntValue(windowVisibility);
    attribute("useVerticalScaleText")->setBoolValue(useVerticalScaleText);
    attribute("hideScaleLabels")->setBoolValue(hideScaleLabels);
    attribute("hideTiledFrequencyScale")->setBoolValue(hideTiledFrequencyScale);
    attribute("timeRulerOnTop")->setBoolValue(timeRulerOnTop);
    attribute("horzSpectrumSideBySide")->setBoolValue(horzSpectrumSideBySide);
    attribute("spectrogramFrequencyVertical")->setBoolValue(spectrogramFrequencyVertical);
    attribute("spectrumFrequencyVertical")->setBoolValue(spectrumFrequencyVertical);
    attribute("markerListHeight")->setDoubleValue(markerListHeight);
    attribute("cqHistoryHeight")->setDoubleValue(cqHistoryHeight);
    attribute("fullScreen")->setBoolValue(fullScreen);
    attribute("mainMenu")->setBoolValue(mainMenu);
    attribute("markerScopeInfo")->setBoolValue(markerScopeInfo);
    attribute("symmetricWaveform")->setBoolValue(symmetricWaveform);
    attribute("waveformUseDB")->setBoolValue(waveformUseDB);
    attribute("tilingMode")->setIntValue(tilingMode);
    attribute("useFixedTwoPaneLayout")->setBoolValue(useFixedTwoPaneLayout);
    attribute("splitPaneIndex")->setIntValue(splitPaneIndex);
    attribute("firstPaneActiveIndex")->setIntValue(firstPaneActiveIndex);
    attribute("secondPaneActiveIndex")->setIntValue(secondPaneActiveIndex);
    attribute("displayShortTermAudio")->setBoolValue(displayShortTermAudio);
    attribute("displayShortTermDAudio")->setBoolValue(displayShortTermDAudio);
    attribute("displayShortTermEgg")->setBoolValue(displayShortTermEgg);
    attribute("displayShortTermDEgg")->setBoolValue(displayShortTermDEgg);
    attribute("numPeriodsToDisplay")->setDoubleValue(numPeriodsToDisplay);
    attribute("eggAudioDelay")->setDoubleValue(eggAudioDelay);
    attribute("eggHistoryShowCQ")->setBoolValue(eggHistoryShowCQ);
    attribute("eggHistoryShowMinMax")->setBoolValue(eggHistoryShowMinMax);
    attribute("eggHistoryShowWavegram")->setBoolValue(eggHistoryShowWavegram);
    attribute("eggHistoryShowDEggWavegram")->setBoolValue(eggHistoryShowDEggWavegram);
}

// Fields are copied one by one because assigning a whole default record would also overwrite the
// choices that must survive a reset. A new field is left untouched by a reset until it gets a line
// here.
void WindowLayout::resetLayout()
{
    // A temporary default record keeps the numbers in one place: changing an initialiser in the
    // header changes the reset as well.
    const WindowLayout defaults;
    maxStaffWidth = defaults.maxStaffWidth;
    staveDistance = defaults.staveDistance;
    waveViewHeight2 = defaults.waveViewHeight2;
    timeRulerHeight2 = defaults.timeRulerHeight2;
    secondarySpectrumWidth = defaults.secondarySpectrumWidth;
    videoViewWidth = defaults.videoViewWidth;
    videoViewHeight = defaults.videoViewHeight;
    markerListHeight = defaults.markerListHeight;
    cqHistoryHeight = defaults.cqHistoryHeight;
    numPeriodsToDisplay = defaults.numPeriodsToDisplay;
    eggAudioDelay = defaults.eggAudioDelay;
    tilingMode = defaults.tilingMode;
    splitPaneIndex = defaults.splitPaneIndex;
    firstPaneActiveIndex = defaults.firstPaneActiveIndex;
    secondPaneActiveIndex = defaults.secondPaneActiveIndex;
    // Plain assignment is enough for this pair: both defaults are true, which already satisfies
    // the rule the setters keep.
    spectrogramFrequencyVertical = defaults.spectrogramFrequencyVertical;
    spectrumFrequencyVertical = defaults.spectrumFrequencyVertical;
    fullScreen = defaults.fullScreen;
    mainMenu = defaults.mainMenu;
    markerScopeInfo = defaults.markerScopeInfo;
    displayShortTermAudio = defaults.displayShortTermAudio;
    displayShortTermDAudio = defaults.displayShortTermDAudio;
    displayShortTermEgg = defaults.displayShortTermEgg;
    displayShortTermDEgg = defaults.displayShortTermDEgg;
    eggHistoryShowCQ = defaults.eggHistoryShowCQ;
    eggHistoryShowMinMax = defaults.eggHistoryShowMinMax;
    eggHistoryShowWavegram = defaults.eggHistoryShowWavegram;
    eggHistoryShowDEggWavegram = defaults.eggHistoryShowDEggWavegram;
    useFixedTwoPaneLayout = defaults.useFixedTwoPaneLayout;
}

// Each height is raised on its own, with no upper limit and no check of their sum: 0.04 becomes
// 0.1, while 0.25 stays.
void WindowLayout::clampPaneHeights()
{
    // Written so that NaN is raised too.
    if (!(timeRulerHeight2 >= minPaneHeight)) timeRulerHeight2 = minPaneHeight;
    if (!(waveViewHeight2 >= minPaneHeight)) waveViewHeight2 = minPaneHeight;
}

void WindowLayout::setStaveDistance(int32_t distance)
{
    // The upper limit is applied first, then the lower: 20 gives 12, -4 gives 1 and 7 stays 7.
    staveDistance = std::max<int32_t>(1, std::min<int32_t>(12, distance));
}

void WindowLayout::setSpectrogramFrequencyVertical(bool vertical)
{
    spectrogramFrequencyVertical = vertical;
    // Together with the other setter this rules out a vertical spectrum beside a horizontal
    // spectrogram. The earlier spectrum choice is not remembered: from true/true, passing false
    // and then true leaves the spectrogram vertical and the spectrum horizontal.
    if (!vertical) spectrumFrequencyVertical = false;
}

void WindowLayout::setSpectrumFrequencyVertical(bool vertical)
{
    spectrumFrequencyVertical = vertical;
    // Only the vertical case needs the other flag changed; a horizontal spectrum is allowed with
    // either spectrogram orientation.
    if (vertical) spectrogramFrequencyVertical = true;
}

} // namespace Options
