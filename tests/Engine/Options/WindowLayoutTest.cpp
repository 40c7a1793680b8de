/*
 * Checks how a window layout record is written as XML attributes, read back, repaired, reset and
 * changed through its setters. The tests share no state; those that need a record build a fresh
 * one, change its public fields directly and compare either single fields or the whole written
 * form. Whole texts travel through writeText and loadFromText, while readFrom feeds short elements
 * that name just the attributes under test. The last test works on a plain 32-bit visibility word
 * instead of a record.
 */
#include "Options/WindowLayout.h"
#include "Xml/AdvXMLParser.h"
#include "Xml/XmlParser.h"
#include "../Settings/SettingsTestSupport.h"
#include "TestSupport.h"
#include <gtest/gtest.h>
#include <memory>
#include <utility>
#include <vector>

using AdvXMLParser::Document;
using AdvXMLParser::Element;
using Options::WindowLayout;

namespace {

TEST(WindowLayoutTest, WritesEveryAttributeInOrderWithItsDefault)
{
    WindowLayout layout;
    // The whole list is compared at once, so a missing, extra or changed attribute fails the test.
    // Doubles keep a decimal part even when they are whole, as in "1.0" for eggAudioDelay. The
    // visibility word is written in decimal: 1443151 is 0x16054F, the sum of the bits checked at
    // the end of this test.
    const AttributeList expected = {
        {"maxStaffWidth", "100"}, {"staveDistance", "3"}, {"waveViewHeight2", "0.25"},
        {"timeRulerHeight2", "0.2"}, {"secondarySpectrumWidth", "0.6180339887"},
        {"videoViewWidth", "0.6180339887"}, {"videoViewHeight", "0.4"}, {"windowVisibility", "1443151"},
        {"useVerticalScaleText", "false"}, {"hideScaleLabels", "false"}, {"hideTiledFrequencyScale", "false"},
        {"timeRulerOnTop", "false"}, {"horzSpectrumSideBySide", "false"},
        {"spectrogramFrequencyVertical", "true"}, {"spectrumFrequencyVertical", "true"},
        {"markerListHeight", "0.6"}, {"cqHistoryHeight", "0.18"}, {"fullScreen", "false"}, {"mainMenu", "true"},
        {"markerScopeInfo", "false"}, {"symmetricWaveform", "false"}, {"waveformUseDB", "true"},
        {"tilingMode", "0"}, {"useFixedTwoPaneLayout", "true"}, {"splitPaneIndex", "0"},
        {"firstPaneActiveIndex", "0"}, {"secondPaneActiveIndex", "0"}, {"displayShortTermAudio", "true"},
        {"displayShortTermDAudio", "true"}, {"displayShortTermEgg", "true"}, {"displayShortTermDEgg", "true"},
        {"numPeriodsToDisplay", "1.1"}, {"eggAudioDelay", "1.0"}, {"eggHistoryShowCQ", "true"},
        {"eggHistoryShowMinMax", "true"}, {"eggHistoryShowWavegram", "false"},
        {"eggHistoryShowDEggWavegram", "false"},
    };
    EXPECT_EQ(writtenAttributes(layout), expected);
    EXPECT_EQ(layout.getElementName(), QStringLiteral("WindowLayout"));
    // Bits 0, 1, 2, 3, 6, 8, 10, 17, 18 and 20.
    EXPECT_EQ(WindowVisibility::defaultWord, 0x1 | 0x2 | 0x4 | 0x8 | 0x40 | 0x100 | 0x400 | 0x20000 | 0x40000 | 0x100000);
}

TEST(WindowLayoutTest, WrittenTextReadsBackToTheSameText)
{
    // Tiling mode 2 and pane index 3 lie in the range that reading accepts, so the repair of bad
    // values does not alter the text on its way back.
    WindowLayout changed;
    changed.waveViewHeight2 = 0.3125;
    changed.windowVisibility = 0x9300;  // bits 8, 9, 12 and 15 carry no meaning but stay
    changed.tilingMode = 2;
    changed.splitPaneIndex = 3;
    changed.hideScaleLabels = true;
    changed.eggAudioDelay = -2.5;
    WindowLayout fresh;
    for (WindowLayout* first : {&fresh, &changed}) {
        const QString text = writeText(*first);
        WindowLayout second;
        // Both texts carry maxStaffWidth 100. Starting from 1 means that equal output is possible
        // only if loading really replaced the value.
        second.maxStaffWidth = 1;
        ASSERT_TRUE(second.loadFromText(text));
        EXPECT_EQ(writeText(second), text);
    }
}

TEST(WindowLayoutTest, ReadingRepairsValuesThatCannotBeUsed)
{
    // A case gives just the attributes it is about; the remaining expected columns hold the
    // defaults of a fresh record.
    struct Case
    {
        const char* attributes;
        double secondarySpectrumWidth, videoViewWidth, videoViewHeight;
        int32_t tilingMode, split, first, second;
    };
    // This is the default of both widths. An unusable width is replaced by 0.618 and an unusable
    // height by 0.5, not by the defaults 0.6180339887 and 0.4, so the expected values tell a
    // repaired attribute from an absent one.
    const double golden = 0.6180339887;
    // Zero, negative and NaN sizes are all unusable. NaN needs its own case because every ordered
    // comparison with it is false, so a plain "not above zero" test written as "<= 0" would let it
    // pass. Tiling mode 2 is kept while 5 and -1 become 0, and negative pane indexes become 0,
    // down to the smallest 32-bit value.
    const Case cases[] = {
        {"videoViewHeight=\"-1\"", golden, golden, 0.5, 0, 0, 0, 0},
        {"secondarySpectrumWidth=\"0\"", 0.618, golden, 0.4, 0, 0, 0, 0},
        {"videoViewWidth=\"-0.2\" videoViewHeight=\"0\"", golden, 0.618, 0.5, 0, 0, 0, 0},
        {"secondarySpectrumWidth=\"nan\" videoViewHeight=\"nan\"", 0.618, golden, 0.5, 0, 0, 0, 0},
        {"secondarySpectrumWidth=\"0.5\" videoViewWidth=\"0.25\" videoViewHeight=\"0.75\"", 0.5, 0.25, 0.75, 0, 0,
         0, 0},
        {"tilingMode=\"2\"", golden, golden, 0.4, 2, 0, 0, 0},
        {"tilingMode=\"5\"", golden, golden, 0.4, 0, 0, 0, 0},
        {"tilingMode=\"-1\"", golden, golden, 0.4, 0, 0, 0, 0},
        {"splitPaneIndex=\"-3\" firstPaneActiveIndex=\"-1\" secondPaneActiveIndex=\"-2147483648\"", golden, golden,
         0.4, 0, 0, 0, 0},
        {"splitPaneIndex=\"2\" firstPaneActiveIndex=\"1\" secondPaneActiveIndex=\"4\"", golden, golden, 0.4, 0, 2,
         1, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.attributes);
        WindowLayout layout;
        readFrom(layout, QStringLiteral("<WindowLayout %1/>").arg(QLatin1String(c.attributes)));
        EXPECT_DOUBLE_EQ(layout.secondarySpectrumWidth, c.secondarySpectrumWidth);
        EXPECT_DOUBLE_EQ(layout.videoViewWidth, c.videoViewWidth);
        EXPECT_DOUBLE_EQ(layout.videoViewHeight, c.videoViewHeight);
        EXPECT_EQ(layout.tilingMode, c.tilingMode);
        EXPECT_EQ(layout.splitPaneIndex, c.split);
        EXPECT_EQ(layout.firstPaneActiveIndex, c.first);
        EXPECT_EQ(layout.secondPaneActiveIndex, c.second);
    }
}

TEST(WindowLayoutTest, ReadingNeverResetsButTilingFollowsTheOverlayRule)
{
    // Each field set here differs from its default, for example 5 against 100 and 3.0 against 1.1,
    // so a hidden reset during reading would show.
    WindowLayout layout;
    layout.maxStaffWidth = 5;
    layout.windowVisibility = 0;
    layout.mainMenu = false;
    layout.numPeriodsToDisplay = 3.0;
    layout.tilingMode = 1;

    {
        // The scope object lives only inside this block, which makes the first read an overlaying
        // one and the second an ordinary one. While overlaying, an empty tiling mode leaves the
        // current 1 in place.
        LoadableFromXML::OverlayScope overlay;
        readFrom(layout, QStringLiteral("<WindowLayout tilingMode=\"\"/>"));
    }
    EXPECT_EQ(layout.tilingMode, 1);

    readFrom(layout, QStringLiteral("<WindowLayout staveDistance=\"4\"/>"));
    EXPECT_EQ(layout.maxStaffWidth, 5);
    EXPECT_EQ(layout.windowVisibility, 0);
    EXPECT_FALSE(layout.mainMenu);
    EXPECT_DOUBLE_EQ(layout.numPeriodsToDisplay, 3.0);
    EXPECT_EQ(layout.staveDistance, 4);
    // An absent tiling mode outside overlaying is no tiling.
    EXPECT_EQ(layout.tilingMode, 0);
}

TEST(WindowLayoutTest, ResetLayoutKeepsVisibilityAndDisplayChoices)
{
    // The first eight assignments move the fields that must survive the reset away from their
    // defaults; the rest move fields that must return to them. A field left at its default would
    // prove nothing either way.
    WindowLayout layout;
    layout.windowVisibility = 0;
    layout.useVerticalScaleText = true;
    layout.hideScaleLabels = true;
    layout.hideTiledFrequencyScale = true;
    layout.timeRulerOnTop = true;
    layout.horzSpectrumSideBySide = true;
    layout.waveformUseDB = false;
    layout.symmetricWaveform = true;
    layout.maxStaffWidth = 1;
    layout.staveDistance = 9;
    layout.cqHistoryHeight = 0.9;
    layout.tilingMode = 2;
    layout.secondPaneActiveIndex = 4;
    layout.spectrogramFrequencyVertical = false;
    layout.fullScreen = true;
    layout.displayShortTermDEgg = false;
    layout.eggHistoryShowWavegram = true;
    layout.useFixedTwoPaneLayout = false;
    layout.eggAudioDelay = 7.0;

    layout.resetLayout();
    EXPECT_EQ(layout.windowVisibility, 0);
    EXPECT_TRUE(layout.useVerticalScaleText);
    EXPECT_TRUE(layout.hideScaleLabels);
    EXPECT_TRUE(layout.hideTiledFrequencyScale);
    EXPECT_TRUE(layout.timeRulerOnTop);
    EXPECT_TRUE(layout.horzSpectrumSideBySide);
    EXPECT_FALSE(layout.waveformUseDB);
    EXPECT_TRUE(layout.symmetricWaveform);

    // Everything else is back to the defaults: the written form then matches
    // a fresh record with the kept fields copied over.
    WindowLayout expected;
    expected.windowVisibility = 0;
    expected.useVerticalScaleText = expected.hideScaleLabels = expected.hideTiledFrequencyScale = true;
    expected.timeRulerOnTop = expected.horzSpectrumSideBySide = true;
    expected.waveformUseDB = false;
    expected.symmetricWaveform = true;
    // Comparing the written forms also covers attributes that this test never changed.
    EXPECT_EQ(writtenAttributes(layout), writtenAttributes(expected));
}

TEST(WindowLayoutTest, SettersClampAndCoupleTheOrientations)
{
    WindowLayout layout;
    // The distance is held between 1 and 12: 0 and -5 become 1, 40 becomes 12, and both limits
    // themselves are accepted.
    const std::pair<int32_t, int32_t> distances[] = {{0, 1}, {-5, 1}, {1, 1}, {7, 7}, {12, 12}, {40, 12}};
    for (const auto& c : distances) {
        layout.setStaveDistance(c.first);
        EXPECT_EQ(layout.staveDistance, c.second) << c.first;
    }

    // The spectrum may be vertical only while the spectrogram is. Turning the spectrogram off
    // therefore takes the spectrum with it, but turning it on again does not bring the spectrum
    // back.
    layout.setSpectrogramFrequencyVertical(false);
    EXPECT_FALSE(layout.spectrogramFrequencyVertical);
    EXPECT_FALSE(layout.spectrumFrequencyVertical);
    layout.setSpectrogramFrequencyVertical(true);
    EXPECT_TRUE(layout.spectrogramFrequencyVertical);
    EXPECT_FALSE(layout.spectrumFrequencyVertical);
    // Both flags must be false first, so that setting the spectrum is seen to raise the
    // spectrogram too. Clearing the spectrum afterwards leaves the spectrogram alone.
    layout.setSpectrogramFrequencyVertical(false);
    layout.setSpectrumFrequencyVertical(true);
    EXPECT_TRUE(layout.spectrogramFrequencyVertical);
    EXPECT_TRUE(layout.spectrumFrequencyVertical);
    layout.setSpectrumFrequencyVertical(false);
    EXPECT_TRUE(layout.spectrogramFrequencyVertical);
    EXPECT_FALSE(layout.spectrumFrequencyVertical);

    // A wave view height of 0.05 is raised to 0.1, while a ruler height of 0.3 is already large
    // enough and stays.
    layout.waveViewHeight2 = 0.05;
    layout.timeRulerHeight2 = 0.3;
    layout.clampPaneHeights();
    EXPECT_DOUBLE_EQ(layout.waveViewHeight2, 0.1);
    EXPECT_DOUBLE_EQ(layout.timeRulerHeight2, 0.3);
}

TEST(WindowLayoutTest, VisibilitySettersTouchOnlyTheirBits)
{
    using Setter = void (*)(int32_t&, bool);
    // Each setter is paired with the exact mask it may change. setShortTermViews covers two bits,
    // 0x2000 | 0x4000 = 0x6000, and so switches audio and EGG together.
    const std::pair<Setter, int32_t> cases[] = {
        {WindowVisibility::setPianoOnSpectrogram, 0x1},     {WindowVisibility::setStaffOnSpectrogram, 0x2},
        {WindowVisibility::setFrequencyViewScale, 0x4},     {WindowVisibility::setTimeRuler, 0x8},
        {WindowVisibility::setWaveViewScale, 0x10},         {WindowVisibility::setIntensityScale, 0x20},
        {WindowVisibility::setFrequencyScale, 0x40},        {WindowVisibility::setWaveView, 0x80},
        {WindowVisibility::setStatusBar, 0x400},            {WindowVisibility::setVideo, 0x800},
        {WindowVisibility::setShortTermAudio, 0x2000},      {WindowVisibility::setShortTermEgg, 0x4000},
        {WindowVisibility::setShortTermViews, 0x6000},      {WindowVisibility::setEggHistory, 0x10000},
        {WindowVisibility::setMarkersOnSpectrogram, 0x20000}, {WindowVisibility::setMarkersOnTimeline, 0x40000},
        {WindowVisibility::setWaveViewInLayout, 0x80000},   {WindowVisibility::setTimelineTimeScale, 0x100000},
        {WindowVisibility::setPianoOnSpectrum, 0x200000},   {WindowVisibility::setStaffOnSpectrum, 0x400000},
        {WindowVisibility::setEggHistoryTimeScale, 0x800000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.second);
        int32_t word = 0;
        c.first(word, true);
        EXPECT_EQ(word, c.second);
        // The word starts with its low 24 bits set, which includes the highest mask, 0x800000.
        // Clearing 0x400 must give 0x00FFFBFF, and setting it again must restore the full word, so
        // a setter that disturbs a neighbouring bit fails.
        word = 0x00FFFFFF;
        c.first(word, false);
        EXPECT_EQ(word, 0x00FFFFFF & ~c.second);
        c.first(word, true);
        EXPECT_EQ(word, 0x00FFFFFF);
    }
}

} // namespace
