/*
 * Checks the program's options record and the data around it: the fixed order of its attributes,
 * what reads do with absent, empty or out-of-range text, and how operations change display mode,
 * snapping and safe mode. Reads come in two kinds: a plain readFrom goes back to the defaults
 * first, while readOptionsOverlaid lays text over present values. Other tests cover listeners that
 * come and go during a notification, filter bands, formant nodes and the record returned by
 * getCurrent. Records are built with the argument false except where that current record is the
 * subject, since true lets a record become the current one.
 */
#include "Options/QuillonOptions.h"
#include "Analysis/AnalyzerDisplayMode.h"
#include "Analysis/FrequencyFilterData.h"
#include "Options/AuxWindowLayout.h"
#include "Settings/ColorGradientModel.h"
#include "Options/FormantPathNode.h"
#include "Xml/AdvXMLParser.h"
#include "Xml/XmlParser.h"
#include "../Settings/SettingsTestSupport.h"
#include "TestSupport.h"
#include <gtest/gtest.h>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <ostream>
#include <utility>
#include <vector>

using AdvXMLParser::Document;
using AdvXMLParser::Element;
using Options::AnalyzerDisplayType;
using Options::QuillonOptions;

namespace {

void readOptionsOverlaid(LoadableFromXML& record, const QString& text)
{
    // Works by being alive during the call; it is not passed to readFrom. It ends on return, so
    // the next plain read resets again.
    LoadableFromXML::OverlayScope overlay;
    readFrom(record, text);
}

// Every attribute of "Options" with its default text, in the order written.
const AttributeList& defaultOptionsAttributes()
{
    // Built on the first call and shared after that. Position matters as much as value, since the
    // comparison is between ordered lists: an attribute added to the record needs its entry at the
    // same place here.
    static const AttributeList list = {
        {"analyzerDisplayMode", "2"}, {"drawAmbitus", "true"}, {"drawTransparentSliders", "false"},
        {"sliderTransparencyValue", "80"}, {"ambitusViewTransparency", "80"}, {"snapMode", "0"},
        {"remoteControlSingleSlider", "false"}, {"drawTempered", "true"}, {"drawDecibelLines", "10.0"},
        {"minSelectionSizePx", "3"}, {"toolbarIconSize", "2"}, {"enableSoundGeneratorTransparency", "false"},
        {"soundGeneratorTransparency", "50"}, {"soundGeneratorScaleFactor", "0.77"}, {"lockSelection2", "true"},
        {"enableHoverCursor", "false"}, {"loopSelection", "true"}, {"loopEntireFile", "true"},
        {"startPlaybackOnGenerate", "true"}, {"fadeInOutTimeMs2", "100"}, {"initialTimeRangeSeconds", "10"},
        {"fixedTimelineRangeSeconds", "0.0"}, {"initialNumSliders", "0"}, {"playSlidersInStereo", "true"},
        {"useCurrentPeakAsColorMapTop", "true"}, {"showOscilloscopeWhileRecording", "true"}, {"scrollType", "0"},
        {"lastOptionsPage", "0"}, {"optionsPageExpansion", "0"}, {"activeColorSchemeTab", "0"},
        {"activeAnalyzerViewTab", "0"}, {"activeToneGeneratorTab", "0"}, {"enableBalloonHelp", "true"},
        {"baloonHelpInMainWindow", "true"}, {"logLevel", "3"}, {"measurePerformance", "false"},
        {"hideKeysThatDontFit", "1"}, {"reopenLastSession", "true"}, {"numCachedConvertedFiles", "25"},
        {"enableLevelMeter", "true"}, {"levelMeterRange", "48"}, {"levelMeterUpdateFreq", "10"},
        {"levelPeakHistorySecs", "2"}, {"maxAmplitude", "1.0"}, {"normalizeToDB", "-0.5"}, {"dbFloor", "-60.0"},
        {"dbRange", "55.0"}, {"showAdvancedAnalyzerSettings", "false"}, {"showFrequencyCursor", "true"},
        {"showPlaybackCursor", "true"}, {"showTimeCursor", "true"}, {"showTimeRangeCrosshair", "false"},
        {"showIntensityCursor", "true"}, {"autoCheckUpdates", "true"}, {"useVideo", "true"},
        {"numUndoSteps", "50"}, {"defaultFileFormat", "1"}, {"mp3PresetMode", "2"}, {"oggQuality", "0.6"},
        {"midiExport", "1"}, {"midiExportRoundToPianoNotes", "false"}, {"showExportedFilesInExplorer", "true"},
        {"insertSilenceLength", "10.0"}, {"insertSilenceAfterTake", "0.0"}, {"clearRecordingTimeM", "0.0"},
        {"autoStartRecording", "false"}, {"defaultRecordingFolder", ""}, {"lameDllPath", ""},
        {"vowelChartF1Min", "200"}, {"vowelChartF1Max", "1200"}, {"vowelChartF2Min", "400"},
        {"vowelChartF2Max", "3000"}, {"vowelChartIsLog", "true"}, {"vowelChartControlRulers", "true"},
        {"vowelChartControlFilters", "false"}, {"vowelChartShowResonanceMatrix", "true"},
        {"vowelChartHarmonicVowels", "false"}, {"vowelChartPlayVowels", "true"},
        {"vowelChartShowControlPanel", "true"}, {"vowelChartPlayFundamental", "75.0"},
        {"playSignalWhileRecording", "false"}, {"signalFrequency", "15.0"}, {"signalPhaseRatio", "0.5"},
    };
    return list;
}

// --- Writing and reading "Options" ---------------------------------------------

TEST(QuillonOptionsTest, WritesEveryAttributeInTableOrderWithItsDefault)
{
    QuillonOptions options(false);
    // Has to precede the write, because the expected list holds texts such as "0.77" and "-0.5"
    // with a decimal point.
    LocaleGuard guard;
    Document document(QStringLiteral("Options"));
    options.write(*document.getRoot());
    EXPECT_EQ(attributesOf(*document.getRoot()), defaultOptionsAttributes());
    // The companions are sections of their own.
    EXPECT_TRUE(document.getRoot()->getChildren().empty());
    EXPECT_EQ(options.getElementName(), QStringLiteral("Options"));
}

TEST(QuillonOptionsTest, WrittenTextReadsBackToTheSameText)
{
    // Holds integers, doubles, a flag and texts away from their defaults, while the fresh record
    // below covers the defaults themselves.
    QuillonOptions changed(false);
    changed.snapMode = 3;
    changed.analyzerDisplayMode = 1;
    changed.soundGeneratorScaleFactor = 1.25;
    changed.normalizeToDB = -3.0;
    changed.drawAmbitus = false;
    // & and < may stand in an attribute only in escaped form, so this path fails to come back if
    // either direction mishandles escaping.
    changed.defaultRecordingFolder = QStringLiteral("/home/user/Aufnahmen & <Takes>");
    changed.lameDllPath = QStringLiteral("/opt/lame/libmp3lame.so");
    changed.vowelChartF2Max = 2800;

    QuillonOptions fresh(false);
    for (QuillonOptions* first : {&fresh, &changed}) {
        const QString text = writeText(*first);
        QuillonOptions second(false);
        ASSERT_TRUE(second.loadFromText(text));
        EXPECT_EQ(writeText(second), text);
    }
    // The texts compared above would also match if a field were never written at all. Looking at
    // two fields of a re-read record rules that out for them.
    QuillonOptions reread(false);
    reread.loadFromText(writeText(changed));
    EXPECT_EQ(reread.defaultRecordingFolder, changed.defaultRecordingFolder);
    EXPECT_EQ(reread.snapMode, 3);
}

TEST(QuillonOptionsTest, NumbersUseAPointInACommaLocale)
{
    ThreadLocaleScope comma("de_DE.UTF-8");
    // Without the locale the test would run with a decimal point anyway and show nothing, so it is
    // skipped rather than passed.
    if (!comma.isValid()) GTEST_SKIP() << "de_DE.UTF-8 is not installed";
    QuillonOptions options(false);
    // Plain C formatting would give "0,25" in this locale.
    options.oggQuality = 0.25;
    const QString text = writeText(options);
    EXPECT_TRUE(text.contains(QStringLiteral("oggQuality=\"0.25\""))) << text.toStdString();
    QuillonOptions other(false);
    // The reading side has the same trap: C number parsing in a comma locale stops at the point
    // and would make 0 out of "0.75".
    other.loadFromText(QStringLiteral("<Options oggQuality=\"0.75\" normalizeToDB=\"-1.5\"/>"));
    EXPECT_DOUBLE_EQ(other.oggQuality, 0.75);
    EXPECT_DOUBLE_EQ(other.normalizeToDB, -1.5);
}

TEST(QuillonOptionsTest, ReadingResetsFirstUnlessOverlaying)
{
    QuillonOptions options(false);
    options.drawAmbitus = false;
    options.numUndoSteps = 7;
    options.lameDllPath = QStringLiteral("kept");
    // Only the named attribute changes. drawAmbitus keeps false although its default is true,
    // which shows that no reset took place.
    readOptionsOverlaid(options, QStringLiteral("<Options numUndoSteps=\"9\"/>"));
    EXPECT_FALSE(options.drawAmbitus);
    EXPECT_EQ(options.numUndoSteps, 9);

    readFrom(options, QStringLiteral("<Options/>"));
    EXPECT_TRUE(options.drawAmbitus);
    EXPECT_EQ(options.numUndoSteps, 50);
    // The path of the LAME library is an exception to the reset: a file that does not name it
    // leaves it alone. setDefaults treats it the same way.
    EXPECT_EQ(options.lameDllPath, QStringLiteral("kept"));
}

// One read of one enumerated attribute. The field is set to before first, so that under an overlay
// a kept value can be told from a replaced one.
struct EnumCase
{
    const char* name;
    const char* text;  // nullptr: the attribute is absent
    bool overlay;
    int32_t before;
    int32_t expected;
};

// Returns a reference so that the test can set and check the field through the same call. The
// attribute names used in the table have to be listed here.
int32_t& enumField(QuillonOptions& options, const QString& name)
{
    // ADD_FAILURE does not leave the function, so an unknown name still needs something to refer
    // to. It is static because the reference outlives the call.
    static int32_t none = 0;
    if (name == QLatin1String("snapMode")) return options.snapMode;
    if (name == QLatin1String("scrollType")) return options.scrollType;
    if (name == QLatin1String("logLevel")) return options.logLevel;
    if (name == QLatin1String("defaultFileFormat")) return options.defaultFileFormat;
    if (name == QLatin1String("mp3PresetMode")) return options.mp3PresetMode;
    if (name == QLatin1String("midiExport")) return options.midiExport;
    ADD_FAILURE() << "unknown field " << name.toStdString();
    return none;
}

TEST(QuillonOptionsTest, EnumeratedValuesOutsideTheirRangeGetTheFallback)
{
    // The fallback is not the default: snapMode starts at 0, yet an absent or bad value gives 2 in
    // a plain read. Under an overlay an absent or empty value keeps the old one, so 1 stays 1, but
    // an out-of-range 7 still becomes 2. The rows sit on the edges of the ranges: logLevel takes 5
    // and refuses 6, and snapMode takes 3 and refuses 4.
    const EnumCase cases[] = {
        {"snapMode", "3", false, 0, 3},         {"snapMode", "4", false, 0, 2},
        {"snapMode", "-1", false, 0, 2},        {"snapMode", nullptr, false, 0, 2},
        {"snapMode", nullptr, true, 1, 1},      {"snapMode", "", false, 1, 2},
        {"snapMode", "", true, 1, 1},           {"snapMode", "7", true, 1, 2},
        {"scrollType", "1", false, 0, 1},       {"scrollType", "2", false, 1, 0},
        {"logLevel", "5", false, 0, 5},         {"logLevel", "6", false, 0, 3},
        {"logLevel", "-2147483648", false, 0, 3}, {"logLevel", nullptr, true, 0, 0},
        {"defaultFileFormat", "4", false, 0, 4}, {"defaultFileFormat", "5", false, 0, 1},
        {"defaultFileFormat", nullptr, false, 0, 1}, {"mp3PresetMode", "0", false, 3, 0},
        {"mp3PresetMode", "9", false, 0, 2},    {"midiExport", "0", false, 1, 0},
        {"midiExport", "2", false, 0, 1},       {"midiExport", nullptr, false, 0, 1},
    };
    for (const EnumCase& c : cases) {
        SCOPED_TRACE(std::string(c.name) + "=" + (c.text ? c.text : "<absent>") + (c.overlay ? " overlay" : ""));
        QuillonOptions options(false);
        const QString name = QLatin1String(c.name);
        enumField(options, name) = c.before;
        // A null text gives a bare element, which is a different case from an attribute with empty
        // text. The two-argument form of arg fills both places in one pass.
        const QString text = c.text ? QStringLiteral("<Options %1=\"%2\"/>").arg(name, QLatin1String(c.text))
                                    : QStringLiteral("<Options/>");
        if (c.overlay)
            readOptionsOverlaid(options, text);
        else
            readFrom(options, text);
        EXPECT_EQ(enumField(options, name), c.expected);
    }
}

TEST(QuillonOptionsTest, AnalyzerDisplayModeIsCheckedThenNormalised)
{
    // 7 and -1 are out of range and simply become 2, with the spectrogram flag untouched. 0 is in
    // range but would show no view, so it is normalised to 2, and the spectrogram is switched on
    // if nothing else would fill that view. With pitch 2 the pitch track already fills it, so the
    // flag stays off.
    struct Case
    {
        const char* text;
        int32_t displayPitch;
        uint32_t expectedMode;
        bool expectedSpectrogram;
    };
    const Case cases[] = {
        {"3", 0, 3, false}, {"1", 0, 1, false},  {"7", 0, 2, false},
        {"-1", 0, 2, false}, {"0", 0, 2, true},   {"0", 2, 2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " pitch " + std::to_string(c.displayPitch));
        QuillonOptions options(false);
        // Cleared before the read and still false when the mode is normalised, because the reset
        // done by a read of the options does not reach the display type.
        options.getDisplayType().displaySpectrogram = false;
        options.getDisplayType().displayPitch = c.displayPitch;
        readFrom(options, QStringLiteral("<Options analyzerDisplayMode=\"%1\"/>").arg(QLatin1String(c.text)));
        EXPECT_EQ(options.analyzerDisplayMode, c.expectedMode);
        EXPECT_EQ(options.getDisplayType().displaySpectrogram, c.expectedSpectrogram);
    }
}

TEST(QuillonOptionsTest, LevelMeterUpdateFrequencyIsClampedAlsoWhenAbsent)
{
    // The accepted range is 1 to 10, and values outside it move to the nearer end: -4 becomes 1
    // and 25 becomes 10. They do not fall back to the default.
    const std::pair<const char*, int32_t> cases[] = {{"0", 1}, {"-4", 1}, {"1", 1}, {"7", 7}, {"10", 10}, {"25", 10}};
    for (const auto& c : cases) {
        QuillonOptions options(false);
        readFrom(options, QStringLiteral("<Options levelMeterUpdateFreq=\"%1\"/>").arg(QLatin1String(c.first)));
        EXPECT_EQ(options.levelMeterUpdateFreq, c.second) << c.first;
    }
    QuillonOptions options(false);
    options.levelMeterUpdateFreq = 50;
    // The text names nothing and the overlay prevents a reset, so the 50 is still held when the
    // read ends. It must be brought down to 10 all the same.
    readOptionsOverlaid(options, QStringLiteral("<Options/>"));
    EXPECT_EQ(options.levelMeterUpdateFreq, 10);
    options.setLevelMeterUpdateFreq(0);
    EXPECT_EQ(options.levelMeterUpdateFreq, 1);
    options.setLevelMeterUpdateFreq(11);
    EXPECT_EQ(options.levelMeterUpdateFreq, 10);
}

TEST(QuillonOptionsTest, SafeModeHoldsThroughReadsAndResets)
{
    QuillonOptions options(false);
    options.setSafeMode(true);
    EXPECT_TRUE(options.isSafeMode());
    EXPECT_FALSE(options.reopenLastSession);
    EXPECT_FALSE(options.enableLevelMeter);
    EXPECT_FALSE(options.autoCheckUpdates);
    EXPECT_FALSE(options.autoStartRecording);

    // The text asks for all four start-up features, and safe mode has to win over it. useVideo is
    // not one of them and follows the text.
    readFrom(options, QStringLiteral("<Options reopenLastSession=\"true\" enableLevelMeter=\"true\" "
                                     "autoCheckUpdates=\"true\" autoStartRecording=\"true\" useVideo=\"false\"/>"));
    EXPECT_FALSE(options.reopenLastSession);
    EXPECT_FALSE(options.enableLevelMeter);
    EXPECT_FALSE(options.autoCheckUpdates);
    EXPECT_FALSE(options.autoStartRecording);
    EXPECT_FALSE(options.useVideo);

    // Even a full reset does not end safe mode. useVideo returns to true, which shows that the
    // reset did happen while reopenLastSession stayed off.
    options.setDefaults(true);
    EXPECT_TRUE(options.isSafeMode());
    EXPECT_FALSE(options.reopenLastSession);
    EXPECT_TRUE(options.useVideo);

    // Only this call ends safe mode; the plain read after it can then bring the default of true
    // back.
    options.setSafeMode(false);
    readFrom(options, QStringLiteral("<Options/>"));
    EXPECT_TRUE(options.reopenLastSession);
}

TEST(QuillonOptionsTest, SetDefaultsKeepsTheLamePathAndResetsCompanionsOnlyWhenAsked)
{
    QuillonOptions options(false);
    options.lameDllPath = QStringLiteral("/lib/lame.so");
    options.snapMode = 3;
    // The companions get values unlike their defaults of 8192 and 4, so each reset below can be
    // seen.
    options.analyzerData.numPointsPerTransform = 1024;
    options.getDisplayType().spectrumType2 = 6;
    options.windowLayout.maxStaffWidth = 7;

    // With false, only the record's own fields go back; the transform size and the spectrum type
    // stay.
    options.setDefaults(false);
    EXPECT_EQ(options.lameDllPath, QStringLiteral("/lib/lame.so"));
    EXPECT_EQ(options.snapMode, 0);
    EXPECT_EQ(options.analyzerData.numPointsPerTransform, 1024);
    EXPECT_EQ(options.getDisplayType().spectrumType2, 6);

    // With true, the analyzer data and the display type are reset as well. The window layout is
    // not: its 7 survives both calls.
    options.setDefaults(true);
    EXPECT_EQ(options.analyzerData.numPointsPerTransform, 8192);
    EXPECT_EQ(options.getDisplayType().spectrumType2, 4);
    EXPECT_EQ(options.windowLayout.maxStaffWidth, 7);
    EXPECT_EQ(options.lameDllPath, QStringLiteral("/lib/lame.so"));
}

TEST(QuillonOptionsTest, ReadingOptionsLeavesTheCompanionsAlone)
{
    QuillonOptions options(false);
    options.analyzerData.numPointsPerTransform = 1024;
    options.windowLayout.maxStaffWidth = 7;
    options.getDisplayType().spectrumType2 = 6;
    // The companion elements are nested inside Options here, where they do not belong. They must
    // be ignored, since each companion is read as a section of its own.
    readFrom(options, QStringLiteral("<Options><AnalyzerData numPointsPerTransform=\"4096\"/>"
                                     "<WindowLayout maxStaffWidth=\"9\"/></Options>"));
    EXPECT_EQ(options.analyzerData.numPointsPerTransform, 1024);
    EXPECT_EQ(options.windowLayout.maxStaffWidth, 7);
    EXPECT_EQ(options.getDisplayType().spectrumType2, 6);
}

TEST(QuillonOptionsTest, FreshRecordHasTheDocumentedState)
{
    QuillonOptions options(false);
    EXPECT_EQ(options.analyzerDisplayMode, 2u);
    EXPECT_EQ(options.snapMode, 0);
    EXPECT_EQ(options.logLevel, 3);
    const AnalyzerDisplayType& type = options.getDisplayType();
    EXPECT_EQ(type.spectrumType2, 4);
    EXPECT_EQ(type.spectrogramType, 1);
    EXPECT_TRUE(type.displaySpectrogram);
    EXPECT_TRUE(type.displaySpectrum);
    EXPECT_EQ(type.displayPitch, 3);
    EXPECT_FALSE(options.isSafeMode());
    // The colour gradient starts from the built-in default.
    EXPECT_FALSE(options.getColorGradient().sliders.empty());
    // Unlike the gradient, these parts start with nothing in them.
    EXPECT_TRUE(options.getSearchHistory().terms.empty());
    EXPECT_TRUE(options.getExpansionState().trees.empty());
    EXPECT_TRUE(options.getAuxWindowLayout().docks.empty());
    EXPECT_TRUE(options.getDefaultFormantNode().filters.empty());
}

// --- The default formant node ------------------------------------------------

TEST(QuillonOptionsTest, DefaultFormantNodeIsReadOnlyWithoutOverlayAndNeverWritten)
{
    // Holds the resonances out of order, with one disabled, one without attributes and an element
    // named Other. Four children give three filters, as only those named Filter are taken.
    const QString text = QStringLiteral(
        "<Options><DefaultFormantNode timeFraction=\"0.5\" smoothness=\"35\" color=\"255\"><Filters>"
        "<Filter enabled=\"true\" frequency=\"2500\" bandwidth=\"90\"/>"
        "<Other frequency=\"1\"/>"
        "<Filter enabled=\"false\" frequency=\"800\" bandwidth=\"50\"/>"
        "<Filter/>"
        "</Filters></DefaultFormantNode></Options>");
    QuillonOptions options(false);
    // The overlaid read comes first, while the node is still empty; after the plain read below, an
    // ignored node could not be told from one read again.
    readOptionsOverlaid(options, text);
    EXPECT_TRUE(options.getDefaultFormantNode().filters.empty());

    readFrom(options, text);
    const FormantPathNode& node = options.getDefaultFormantNode();
    EXPECT_DOUBLE_EQ(node.timeFraction, 0.5);
    EXPECT_DOUBLE_EQ(node.smoothness, 35.0);
    EXPECT_EQ(node.color, 255u);
    ASSERT_EQ(node.filters.size(), 3u);
    // Sorted by frequency; a bare "Filter" starts disabled at 0 Hz.
    EXPECT_DOUBLE_EQ(node.filters[0].frequency, 0.0);
    EXPECT_FALSE(node.filters[0].enabled);
    EXPECT_DOUBLE_EQ(node.filters[1].frequency, 800.0);
    EXPECT_DOUBLE_EQ(node.filters[1].bandwidth, 50.0);
    EXPECT_DOUBLE_EQ(node.filters[2].frequency, 2500.0);
    EXPECT_TRUE(node.filters[2].enabled);

    // A file without the child leaves the node as it is.
    readFrom(options, QStringLiteral("<Options/>"));
    // Absence leaves the node alone even in a plain read, although the record's own values are
    // reset by it.
    EXPECT_EQ(options.getDefaultFormantNode().filters.size(), 3u);

    LocaleGuard guard;
    Document document(QStringLiteral("Options"));
    options.write(*document.getRoot());
    EXPECT_TRUE(document.getRoot()->getChildren().empty());
}

TEST(FormantPathNodeTest, ReadingReplacesTheResonancesAndKeepsAbsentAttributes)
{
    FormantPathNode node;
    EXPECT_DOUBLE_EQ(node.smoothness, 20.0);
    {
        // The guard and the first document end with this block, so the node must by then hold
        // values of its own.
        LocaleGuard guard;
        std::unique_ptr<Document> first = parse(QStringLiteral(
            "<Node timeFraction=\"0.25\"><Filters><Filter frequency=\"nan\"/><Filter frequency=\"3\"/>"
            "</Filters></Node>"));
        node.read(*first->getRoot());
    }
    EXPECT_DOUBLE_EQ(node.timeFraction, 0.25);
    ASSERT_EQ(node.filters.size(), 2u);
    EXPECT_DOUBLE_EQ(node.filters[0].frequency, 3.0);
    // NaN is neither less nor greater than any number, so a plain less-than gives std::sort no
    // valid order. The expected rule puts it last: nan, 3 becomes 3, nan.
    EXPECT_TRUE(std::isnan(node.filters[1].frequency));

    std::unique_ptr<Document> second = parse(QStringLiteral("<Node smoothness=\"5\"/>"));
    // The attributes and the resonances follow different rules: the absent timeFraction keeps
    // 0.25, but an absent Filters element empties the list.
    node.read(*second->getRoot());
    EXPECT_DOUBLE_EQ(node.timeFraction, 0.25);
    EXPECT_DOUBLE_EQ(node.smoothness, 5.0);
    EXPECT_TRUE(node.filters.empty());
}

TEST(FormantPathNodeTest, SetTimeFractionKeepsTheNodeOnTheSound)
{
    const double inf = std::numeric_limits<double>::infinity();
    // Stored positions stay within 0 to 1. Both comparisons with NaN are false, so a clamp made of
    // two plain comparisons would let it through; it is expected to become 0.
    const std::pair<double, double> cases[] = {
        // given, stored
        {0.5, 0.5}, {0.0, 0.0}, {1.0, 1.0}, {-0.25, 0.0}, {1.75, 1.0},
        {inf, 1.0}, {-inf, 0.0}, {std::nan(""), 0.0},
    };
    for (const auto& c : cases) {
        FormantPathNode node;
        // 0.3 is not the expected result of any row, so a call that stored nothing would be
        // noticed.
        node.timeFraction = 0.3;
        node.setTimeFraction(c.first);
        EXPECT_EQ(node.timeFraction, c.second) << c.first;
    }
}

// --- Display type ----------------------------------------------------------------

TEST(QuillonOptionsTest, DisplayTypeReadsWholeEvenWhileOverlaying)
{
    AnalyzerDisplayType type;
    type.displaySpectrum = false;
    type.stereoDisplay = 2;
    // For the options record an overlay keeps what the text does not name. The display type goes
    // back to its defaults regardless, so the values set above must be gone.
    readOptionsOverlaid(type, QStringLiteral("<AnalyzerDisplayType spectrogramType=\"2\"/>"));
    EXPECT_TRUE(type.displaySpectrum);       // back to the default
    EXPECT_EQ(type.stereoDisplay, 0);
    EXPECT_EQ(type.spectrumType2, 4);       // absent while overlaying: the default
    EXPECT_EQ(type.spectrogramType, 2);

    readFrom(type, QStringLiteral("<AnalyzerDisplayType/>"));
    EXPECT_EQ(type.spectrumType2, 0);       // absent otherwise: the fallback
    EXPECT_EQ(type.spectrogramType, 0);
    EXPECT_EQ(type.displayPitch, 3);
    EXPECT_EQ(type.stereoDisplay, 0);

    // The first row uses the highest accepted value of each field except displayPitch, the second
    // goes one above each range, and the third goes below. Three of the fields fall back to 0,
    // displayPitch to 3.
    const std::pair<const char*, std::vector<int32_t>> cases[] = {
        // spectrumType2, spectrogramType, displayPitch, stereoDisplay
        {"spectrumType2=\"7\" spectrogramType=\"2\" displayPitch=\"0\" stereoDisplay=\"2\"", {7, 2, 0, 2}},
        {"spectrumType2=\"8\" spectrogramType=\"3\" displayPitch=\"4\" stereoDisplay=\"3\"", {0, 0, 3, 0}},
        {"spectrumType2=\"-1\" spectrogramType=\"-1\" displayPitch=\"-1\" stereoDisplay=\"-1\"", {0, 0, 3, 0}},
    };
    for (const auto& c : cases) {
        readFrom(type, QStringLiteral("<AnalyzerDisplayType %1/>").arg(QLatin1String(c.first)));
        // The extra parentheses keep the commas of the braced list from being taken as separators
        // between macro arguments.
        EXPECT_EQ((std::vector<int32_t>{type.spectrumType2, type.spectrogramType, type.displayPitch,
                                        type.stereoDisplay}),
                  c.second)
            << c.first;
    }
}

TEST(QuillonOptionsTest, DisplayTypeWritesInItsOrderAndReadsBack)
{
    AnalyzerDisplayType type;
    const AttributeList expected = {
        {"spectrumType2", "4"}, {"spectrogramType", "1"}, {"displaySpectrogram", "true"},
        {"displaySpectrum", "true"}, {"displayPitch", "3"}, {"displayAverageSpectrum", "true"},
        {"normalizeSpectrum", "false"}, {"showLTASDifference", "false"}, {"trackPitchOn2ndSpectrum", "true"},
        {"showFreqOn2ndSpectrum", "false"}, {"showIntensityOn2ndSpectrum", "false"},
        {"trackPitchNoteDispatch", "true"}, {"stereoDisplay", "0"}, {"pitchCursorLabel", "true"},
        {"writeCursorInfo", "true"}, {"writePitchInfo", "true"},
    };
    EXPECT_EQ(writtenAttributes(type), expected);
    EXPECT_EQ(type.getElementName(), QStringLiteral("AnalyzerDisplayType"));

    type.spectrumType2 = 6;
    type.showLTASDifference = true;
    // 1 puts the pitch on the spectrum alone, so it counts as displayed and on the spectrum, but
    // not on the spectrogram.
    type.displayPitch = 1;
    const QString text = writeText(type);
    AnalyzerDisplayType other;
    other.loadFromText(text);
    EXPECT_EQ(writeText(other), text);
    EXPECT_TRUE(other.isPitchOnSpectrum());
    EXPECT_FALSE(other.isPitchOnSpectrogram());
    EXPECT_TRUE(other.isPitchDisplayed());
}

// --- Display mode and display type toggles -----------------------------------

struct DisplayState
{
    // 1 stands for the spectrum view, 2 for the spectrogram view and 3 for both; 0 shows neither.
    uint32_t mode;
    bool spectrogram;
    bool spectrum;
    bool average;
    // 0 is no pitch, 1 on the spectrum, 2 on the spectrogram, 3 on both. A pitch track counts as
    // content of the view it is drawn in.
    int32_t pitch;
};

// Writes the fields directly instead of calling setAnalyzerDisplayMode, which would turn a mode of
// 0 into 2 before the operation under test could see it.
void applyState(QuillonOptions& options, const DisplayState& state)
{
    options.analyzerDisplayMode = state.mode;
    AnalyzerDisplayType& type = options.getDisplayType();
    type.displaySpectrogram = state.spectrogram;
    type.displaySpectrum = state.spectrum;
    type.displayAverageSpectrum = state.average;
    type.displayPitch = state.pitch;
}

// Compares the whole state, so an operation that also changes something it should leave alone
// fails its row.
void expectState(QuillonOptions& options, const DisplayState& state)
{
    const AnalyzerDisplayType& type = options.getDisplayType();
    EXPECT_EQ(options.analyzerDisplayMode, state.mode);
    EXPECT_EQ(type.displaySpectrogram, state.spectrogram);
    EXPECT_EQ(type.displaySpectrum, state.spectrum);
    EXPECT_EQ(type.displayAverageSpectrum, state.average);
    EXPECT_EQ(type.displayPitch, state.pitch);
}

TEST(QuillonOptionsTest, DisplayModeOperationsKeepAViewShowing)
{
    using Operation = void (QuillonOptions::*)();
    struct Case
    {
        const char* what;
        // A pointer to a member function, so that one loop can run every toggle on a record
        // prepared the same way.
        Operation operation;
        DisplayState before;
        DisplayState after;
    };
    // Switching off the only view brings up the other one, and that view also gets content if it
    // has none. From mode 1 with pitch 1, the short-term toggle gives mode 2 and turns the
    // spectrogram on, since the pitch is drawn only on the spectrum. With pitch 2 the spectrogram
    // view already has a pitch track, so the flag stays off.
    const Case cases[] = {
        {"short-term off from both", &QuillonOptions::toggleShorttermView, {3, true, true, true, 3},
         {2, true, true, true, 3}},
        {"short-term off from spectrum alone, no spectrogram content", &QuillonOptions::toggleShorttermView,
         {1, false, true, false, 1}, {2, true, true, false, 1}},
        {"short-term off from spectrum alone, pitch track on spectrogram", &QuillonOptions::toggleShorttermView,
         {1, false, true, false, 2}, {2, false, true, false, 2}},
        {"short-term on", &QuillonOptions::toggleShorttermView, {2, true, false, false, 0},
         {3, true, false, false, 0}},
        {"long-term off from spectrogram alone, no spectrum content", &QuillonOptions::toggleLongtermView,
         {2, true, false, false, 2}, {1, true, true, false, 2}},
        {"long-term off from spectrogram alone, average spectrum", &QuillonOptions::toggleLongtermView,
         {2, true, false, true, 0}, {1, true, false, true, 0}},
        {"long-term off from both", &QuillonOptions::toggleLongtermView, {3, true, true, true, 3},
         {1, true, true, true, 3}},
        {"spectrum on shows the spectrum view", &QuillonOptions::toggleSpectrum, {2, true, false, false, 0},
         {3, true, true, false, 0}},
        {"last spectrum content off hides the spectrum view", &QuillonOptions::toggleSpectrum,
         {3, true, true, false, 0}, {2, true, false, false, 0}},
        {"spectrum off keeps the view with other content", &QuillonOptions::toggleSpectrum,
         {3, true, true, true, 0}, {3, true, false, true, 0}},
        {"spectrogram on shows the spectrogram view", &QuillonOptions::toggleSpectrogram,
         {1, false, true, false, 0}, {3, true, true, false, 0}},
        {"spectrogram off never hides the spectrogram view", &QuillonOptions::toggleSpectrogram,
         {3, true, true, false, 0}, {3, false, true, false, 0}},
        {"average spectrum off leaves only the spectrogram", &QuillonOptions::toggleAverageSpectrum,
         {1, false, false, true, 0}, {2, true, false, false, 0}},
        {"pitch on spectrum 0 -> 1", &QuillonOptions::togglePitchOnSpectrum, {2, true, false, false, 0},
         {3, true, false, false, 1}},
        {"pitch on spectrum 2 -> 3", &QuillonOptions::togglePitchOnSpectrum, {2, true, false, false, 2},
         {3, true, false, false, 3}},
        {"pitch on spectrum 3 -> 2", &QuillonOptions::togglePitchOnSpectrum, {3, true, false, false, 3},
         {2, true, false, false, 2}},
        {"pitch on spectrum 1 -> 0 keeps the spectrum", &QuillonOptions::togglePitchOnSpectrum,
         {3, true, true, false, 1}, {3, true, true, false, 0}},
        {"pitch on spectrogram 1 -> 0", &QuillonOptions::togglePitchOnSpectrogram, {3, true, true, false, 1},
         {3, true, true, false, 0}},
        {"pitch on spectrogram 0 -> 3 enables both views", &QuillonOptions::togglePitchOnSpectrogram,
         {0, false, false, false, 0}, {3, false, false, false, 3}},
    };
    // Content and view affect each other. Turning off the average spectrum in mode 1, with nothing
    // else on the spectrum, would leave no view at all, so the result is mode 2 with the
    // spectrogram on. In mode 3 the same kind of step merely drops to 2.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new record for each row, so no toggle builds on the result of the one before.
        QuillonOptions options(false);
        applyState(options, c.before);
        (options.*c.operation)();
        expectState(options, c.after);
    }
}

TEST(QuillonOptionsTest, SetAnalyzerDisplayModeNormalises)
{
    // What counts is whether the bit for 1 or 2 is set. 4 is binary 100 and has neither, so it
    // becomes 2 just as 0 does. 5 is 101, has the lowest bit, and is kept whole. -1 converts to a
    // 32-bit value with every bit set and is kept too.
    const std::pair<int32_t, uint32_t> cases[] = {{0, 2}, {1, 1}, {3, 3}, {4, 2}, {5, 5}, {-1, 0xFFFFFFFFu}};
    for (const auto& c : cases) {
        QuillonOptions options(false);
        options.setAnalyzerDisplayMode(c.first);
        EXPECT_EQ(options.analyzerDisplayMode, c.second) << c.first;
    }
    QuillonOptions options(false);
    options.getDisplayType().displaySpectrogram = false;
    // Pitch on the spectrum is no content for the spectrogram view, so falling back to mode 2 has
    // to switch the spectrogram on.
    options.getDisplayType().displayPitch = 1;
    options.setAnalyzerDisplayMode(0);
    EXPECT_TRUE(options.getDisplayType().displaySpectrogram);
}

TEST(AnalyzerDisplayModeTest, OneSharedObjectPerTypeAnsweringItsQueries)
{
    // These compare addresses, not contents. Types outside 0 to 3 share the object of type 0, so a
    // caller always gets an object back and may compare the pointers.
    EXPECT_EQ(AnalyzerDisplayMode::fromType(0), AnalyzerDisplayMode::fromType(4));
    EXPECT_EQ(AnalyzerDisplayMode::fromType(0), AnalyzerDisplayMode::fromType(-1));
    EXPECT_EQ(AnalyzerDisplayMode::fromType(2), AnalyzerDisplayMode::fromType(2));
    struct Case
    {
        int32_t type;
        bool spectrogram, pane, noAnalyzer, timeColumns, spectrumOnly, spectrum, both, spectrogramPane;
    };
    // One row for each type. Type 0 shows time columns although it has no analyzer, and type 1 is
    // the one type that does not.
    const Case cases[] = {
        {0, false, false, true, true, false, false, false, false},
        {1, false, true, false, false, true, true, false, false},
        {2, true, true, false, true, false, false, false, true},
        {3, true, true, false, true, false, true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        const AnalyzerDisplayMode* mode = AnalyzerDisplayMode::fromType(c.type);
        EXPECT_EQ(mode->getType(), c.type);
        EXPECT_EQ(mode->showsSpectrogram(), c.spectrogram);
        EXPECT_EQ(mode->hasAnalyzerPane(), c.pane);
        EXPECT_EQ(mode->isNoAnalyzer(), c.noAnalyzer);
        EXPECT_EQ(mode->showsTimeColumns(), c.timeColumns);
        EXPECT_EQ(mode->isSpectrumOnly(), c.spectrumOnly);
        // These queries depend on spectrumOnly alone. Type 0 therefore answers them like the
        // spectrogram types, even though it has no analyzer pane.
        EXPECT_EQ(mode->isNotSpectrumOnly(), !c.spectrumOnly);
        EXPECT_EQ(mode->followsTimeRange(), !c.spectrumOnly);
        EXPECT_EQ(mode->drawsTimeOverlays(), !c.spectrumOnly);
        EXPECT_EQ(mode->drawsSliderLabelsAlways(), !c.spectrumOnly);
        EXPECT_EQ(mode->isSpectrumReadout(), c.spectrumOnly);
        EXPECT_EQ(mode->showsSpectrum(), c.spectrum);
        EXPECT_EQ(mode->showsBoth(), c.both);
        EXPECT_EQ(mode->hasSpectrogramPane(), c.spectrogramPane);
    }
}

// --- Snapping and small setters ----------------------------------------------------

TEST(QuillonOptionsTest, SnapModeOperations)
{
    struct Case
    {
        int32_t mode, cycled, disabled, reversed;
    };
    // Cycling swaps 0 with 2 and 1 with 3. Disabling turns 2 into 0 and 1 into 3, and leaves 0 and
    // 3 as they are. The unknown mode 7 is left alone by both, but asking for its reverse gives 0.
    const Case cases[] = {{0, 2, 0, 2}, {1, 3, 3, 3}, {2, 0, 0, 0}, {3, 1, 3, 1}, {7, 7, 7, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        QuillonOptions options(false);
        options.snapMode = c.mode;
        EXPECT_EQ(options.getEffectiveSnapMode(false), c.mode);
        // Only a query: snapMode itself must be unchanged, or the cycle below would start from the
        // wrong mode.
        EXPECT_EQ(options.getEffectiveSnapMode(true), c.reversed);
        options.cycleSnapMode();
        EXPECT_EQ(options.snapMode, c.cycled);
        // The second cycle returns to the starting mode, which also gives disableSnapping its
        // proper starting point.
        options.cycleSnapMode();
        EXPECT_EQ(options.snapMode, c.mode);
        options.disableSnapping();
        EXPECT_EQ(options.snapMode, c.disabled);
    }
}

TEST(QuillonOptionsTest, SmallSettersAndGetters)
{
    QuillonOptions options(false);
    options.setMidiExport(0);
    EXPECT_EQ(options.midiExport, 0);
    // The setter ignores a bad value and keeps the 0. A read behaves differently and turns a bad
    // value into 1.
    options.setMidiExport(5);
    EXPECT_EQ(options.midiExport, 0);
    options.setMidiExport(1);
    EXPECT_EQ(options.midiExport, 1);

    const std::pair<int32_t, int32_t> levels[] = {{0, 0}, {5, 5}, {6, 3}, {9, 3}, {-1, 3}};
    for (const auto& c : levels) {
        // Assigned directly, so nothing checks the number on the way in. getLogLevel has to do so
        // on each call: 6 and -1 both come back as 3.
        options.logLevel = c.first;
        EXPECT_EQ(options.getLogLevel(), c.second) << c.first;
    }

    options.fixedTimelineRangeSeconds = 90.0;
    EXPECT_DOUBLE_EQ(options.getFixedTimelineRangeSeconds(), 90.0);
    EXPECT_DOUBLE_EQ(options.getFixedTimelineRangeMinutes(), 1.5);
}

TEST(QuillonOptionsTest, CursorFlagsAloneAreReadAndWritten)
{
    QuillonOptions options(false);
    options.showTimeRangeCrosshair = true;
    options.showTimeCursor = false;
    const AttributeList expected = {
        {"showFrequencyCursor", "true"}, {"showPlaybackCursor", "true"}, {"showTimeCursor", "false"},
        {"showTimeRangeCrosshair", "true"}, {"showIntensityCursor", "true"},
    };
    {
        // The element is not named Options: the flags can be stored in an element that belongs to
        // something else.
        Document document(QStringLiteral("Layout"));
        options.writeCursorFlags(*document.getRoot());
        EXPECT_EQ(attributesOf(*document.getRoot()), expected);
    }

    std::unique_ptr<Document> document = parse(QStringLiteral(
        "<Layout showFrequencyCursor=\"false\" showIntensityCursor=\"false\" numUndoSteps=\"3\"/>"));
    // Neither the default of 50 nor the 3 in the text, so both a reset and a stray read of this
    // attribute would show.
    options.numUndoSteps = 9;
    options.readCursorFlags(*document->getRoot());
    EXPECT_FALSE(options.getShowFrequencyCursor());
    EXPECT_FALSE(options.getShowIntensityCursor());
    // Absent from the text and still false, since reading the flags does not go back to defaults
    // first. The time range crosshair keeps its true for the same reason.
    EXPECT_FALSE(options.getShowTimeCursor());
    EXPECT_TRUE(options.getShowPlaybackCursor());
    EXPECT_TRUE(options.showTimeRangeCrosshair);
    EXPECT_EQ(options.numUndoSteps, 9);
}

// --- The current record ------------------------------------------------------------

TEST(QuillonOptionsTest, CurrentRecordAndFallback)
{
    // Needs a moment when no record built with true is alive. The fallback is then one object that
    // stays at the same address.
    QuillonOptions& fallback = QuillonOptions::getCurrent();
    EXPECT_EQ(&QuillonOptions::getCurrent(), &fallback);
    {
        QuillonOptions engine(true);
        EXPECT_EQ(&QuillonOptions::getCurrent(), &engine);
        // Also built with true, but the first one stays current: a later record does not push it
        // aside.
        QuillonOptions second(true);
        EXPECT_EQ(&QuillonOptions::getCurrent(), &engine);
        QuillonOptions plain(false);
        EXPECT_EQ(&QuillonOptions::getCurrent(), &engine);
    }
    // The records were destroyed at the end of the block. The current one must be given up with
    // them, or getCurrent would return a reference to a dead object.
    EXPECT_EQ(&QuillonOptions::getCurrent(), &fallback);
    // The fallback has the defaults.
    EXPECT_EQ(fallback.analyzerDisplayMode, 2u);
}

// --- Listeners -------------------------------------------------------------------

struct ListenerCallLog
{
    // Shared by several listeners, so the entries show the order across them and not just how
    // often each was called.
    std::vector<std::string> calls;
};

// Puts its name in front of each event, so one log tells both who was called and for what. It
// keeps a reference to the log, which must therefore outlive it.
class ZoomListener : public Options::OutputZoomListener
{
public:
    ZoomListener(ListenerCallLog& log, const char* name) : log(log), name(name) {}
    void onOutputZoomChanged() override { log.calls.push_back(name + ":zoom"); }
    void onFrequencyRangeChanged() override { log.calls.push_back(name + ":frequency"); }

private:
    ListenerCallLog& log;
    std::string name;
};

// Keeps the default of the two optional operations.
class MinimalZoomListener : public Options::OutputZoomListener
{
public:
    int count = 0;
    void onOutputZoomChanged() override { ++count; }
};

// Logs its name before it runs its action, so the entry is there even if the action removes or
// destroys listeners. The action can be set after construction, once the other listeners it refers
// to exist.
class ChangeListener final : public Options::OptionsChangeListener
{
public:
    ChangeListener(ListenerCallLog& log, const char* name) : log(log), name(name) {}
    void onOptionsChanged() override
    {
        log.calls.push_back(name);
        // Calling an empty std::function throws, so a listener without an action stops at the log
        // entry.
        if (action) action();
    }
    std::function<void()> action;

private:
    ListenerCallLog& log;
    std::string name;
};

class AmplitudeListener : public Options::AmplitudeChangeListener
{
public:
    int count = 0;
    void onAmplitudeChanged() override { ++count; }
};

TEST(QuillonOptionsTest, ListenersAreToldInOrderAndOnlyOnce)
{
    QuillonOptions options(false);
    ListenerCallLog log;
    ZoomListener a(log, "a");
    ZoomListener b(log, "b");
    MinimalZoomListener minimal;
    options.addOutputZoomListener(&a);
    options.addOutputZoomListener(&b);
    // Registered a second time; the listener must neither be called twice nor lose its place ahead
    // of b.
    options.addOutputZoomListener(&a);
    options.addOutputZoomListener(&minimal);
    options.notifyOutputZoomChanged();
    options.notifyFrequencyRangeChanged();
    // ZoomListener does not override this one, so the call must go through the default and leave
    // nothing in the log.
    options.notifyNormalizedRangeChanged();
    EXPECT_EQ(log.calls, (std::vector<std::string>{"a:zoom", "b:zoom", "a:frequency", "b:frequency"}));
    EXPECT_EQ(minimal.count, 1);

    log.calls.clear();
    options.removeOutputZoomListener(&a);
    // Removing a listener that is no longer registered has no effect, and b keeps its place.
    options.removeOutputZoomListener(&a);
    options.notifyOutputZoomChanged();
    EXPECT_EQ(log.calls, (std::vector<std::string>{"b:zoom"}));

    AmplitudeListener amplitude;
    options.addAmplitudeChangeListener(&amplitude);
    options.notifyAmplitudeChanged();
    options.removeAmplitudeChangeListener(&amplitude);
    options.notifyAmplitudeChanged();
    EXPECT_EQ(amplitude.count, 1);
}

TEST(QuillonOptionsTest, ListenersMayUnregisterDuringANotification)
{
    QuillonOptions options(false);
    ListenerCallLog log;
    ChangeListener first(log, "first");
    ChangeListener second(log, "second");
    ChangeListener third(log, "third");
    ChangeListener late(log, "late");
    // The first listener leaves, takes the second one with it and brings in
    // a new one: the second is not told any more, the new one only next time.
    first.action = [&] {
        options.removeOptionsChangeListener(&first);
        options.removeOptionsChangeListener(&second);
        options.addOptionsChangeListener(&late);
    };
    options.addOptionsChangeListener(&first);
    options.addOptionsChangeListener(&second);
    options.addOptionsChangeListener(&third);

    // Suppose the list were walked by index. The first listener's action would leave third and
    // late in it, index 1 would be late, and third would be skipped. The expected log shows that
    // third is still reached, second is not called after its removal, and late has to wait.
    options.notifyOptionsChanged();
    EXPECT_EQ(log.calls, (std::vector<std::string>{"first", "third"}));

    log.calls.clear();
    options.notifyOptionsChanged();
    // The second round shows the list as it now stands, with the new listener behind the one that
    // stayed.
    EXPECT_EQ(log.calls, (std::vector<std::string>{"third", "late"}));
}

TEST(QuillonOptionsTest, ListenerDestroyedByAnotherDuringANotificationIsNotCalled)
{
    QuillonOptions options(false);
    ListenerCallLog log;
    ChangeListener killer(log, "killer");
    // Owned by a pointer so that it can be destroyed while the notification is still running.
    auto victim = std::make_unique<ChangeListener>(log, "victim");
    killer.action = [&] {
        // Must come before the reset: afterwards get() returns null, and the record would be left
        // with the address of the destroyed listener.
        options.removeOptionsChangeListener(victim.get());
        victim.reset();
    };
    options.addOptionsChangeListener(&killer);
    options.addOptionsChangeListener(victim.get());
    // Walking a mere copy of the list would still call the victim after its destruction. Each
    // listener has to be checked against the live list just before its call.
    options.notifyOptionsChanged();
    EXPECT_EQ(log.calls, (std::vector<std::string>{"killer"}));
}

// --- Frequency filter bands ------------------------------------------------------

TEST(FrequencyFilterDataTest, ReadingOrdersEdgesAndSortsBands)
{
    FrequencyFilterData data;
    data.inclusive = false;
    // The first filter has its edges the wrong way round and must end up as 300 to 500. Band is
    // not a Filter and is skipped, so four children give three bands.
    readFrom(data, QStringLiteral(
        "<FrequencyFilter active=\"false\" useCurve=\"true\">"
        "<Filter lowerFrequency=\"500\" upperFrequency=\"300\" strength=\"0.5\" enabled=\"false\"/>"
        "<Filter/>"
        "<Band lowerFrequency=\"1\" upperFrequency=\"2\"/>"
        "<Filter lowerFrequency=\"300\" upperFrequency=\"900\"/>"
        "</FrequencyFilter>"));
    // Expected order: 0 to 0 from the bare element, then 300 to 900, then 300 to 500.
    ASSERT_EQ(data.bands.size(), 3u);
    EXPECT_FLOAT_EQ(data.bands[0].lowerFrequency, 0.0f);
    EXPECT_FLOAT_EQ(data.bands[0].upperFrequency, 0.0f);
    EXPECT_FLOAT_EQ(data.bands[0].strength, 1.0f);
    EXPECT_TRUE(data.bands[0].enabled);
    // Equal lower edges: the wider band first.
    EXPECT_FLOAT_EQ(data.bands[1].upperFrequency, 900.0f);
    EXPECT_FLOAT_EQ(data.bands[2].lowerFrequency, 300.0f);
    EXPECT_FLOAT_EQ(data.bands[2].upperFrequency, 500.0f);
    EXPECT_FLOAT_EQ(data.bands[2].strength, 0.5f);
    EXPECT_FALSE(data.bands[2].enabled);
    EXPECT_FALSE(data.inclusive);  // absent: kept
    EXPECT_FALSE(data.active);
    EXPECT_TRUE(data.useCurve);

    // The bands are already sorted and their edges ordered, so writing, loading and writing again
    // must give the same text.
    const QString text = writeText(data);
    FrequencyFilterData other;
    other.loadFromText(text);
    EXPECT_EQ(writeText(other), text);
}

TEST(FrequencyFilterDataTest, CopiesAndEnabledBands)
{
    FrequencyFilterData data;
    data.bands = {FrequencyFilter(99.5f, 200.4f), FrequencyFilter(300.f, 400.f, 1.f, false),
                  FrequencyFilter(1000.49f, 2000.5f)};
    data.inclusive = false;
    data.useCurve = true;
    // Points into the vector of this very object. A copied pointer would refer to the bands of
    // another object, so a copy starts with no selection, and the hover and pressed states are
    // dropped too.
    data.selectedBand = &data.bands[0];
    data.hoverPart = FilterBandPart::DeleteButton;
    data.pressed = true;

    const FrequencyFilterData copy(data);
    EXPECT_EQ(copy.bands.size(), 3u);
    EXPECT_FALSE(copy.inclusive);
    EXPECT_TRUE(copy.useCurve);
    EXPECT_EQ(copy.selectedBand, nullptr);
    EXPECT_EQ(copy.hoverPart, FilterBandPart::None);
    EXPECT_FALSE(copy.pressed);

    FrequencyFilterData assigned;
    assigned = data;
    EXPECT_EQ(assigned.bands.size(), 3u);
    EXPECT_EQ(assigned.selectedBand, nullptr);
    // Self-assignment has to be a special case: treating it like any other copy would clear the
    // selection, although the pointer is still valid here.
    const FrequencyFilterData& same = data;
    data = same;
    EXPECT_EQ(data.selectedBand, &data.bands[0]);

    // Starts with an entry that is missing from the result, so the call replaces the list and does
    // not add to it.
    FrequencyFilterData::BandList bands = {{7, 7}};
    copy.collectEnabledBands(bands);
    // Edges are rounded to whole numbers with halves going up: 99.5 gives 100, 200.4 gives 200,
    // 1000.49 gives 1000 and 2000.5 gives 2001. The disabled band from 300 to 400 is left out.
    EXPECT_EQ(bands, (FrequencyFilterData::BandList{{100, 200}, {1000, 2001}}));
}

} // namespace

// --- What one run's choices leave in the settings files ----------------------------

namespace {

// The written values of the four start-up features and "initialNumSliders".
struct StoredStartup
{
    // Kept as the written text and not as flags and numbers. An attribute that is not written at
    // all stays empty and matches none of the expected values.
    QString reopenLastSession, enableLevelMeter, autoCheckUpdates, autoStartRecording, initialNumSliders;
    bool operator==(const StoredStartup& o) const
    {
        return reopenLastSession == o.reopenLastSession && enableLevelMeter == o.enableLevelMeter &&
               autoCheckUpdates == o.autoCheckUpdates && autoStartRecording == o.autoStartRecording &&
               initialNumSliders == o.initialNumSliders;
    }
};

// Lets GoogleTest print both sides of a failed comparison in a readable form. It sits in the same
// namespace as the struct so that argument-dependent lookup finds it.
std::ostream& operator<<(std::ostream& out, const StoredStartup& s)
{
    return out << s.reopenLastSession.toStdString() << ' ' << s.enableLevelMeter.toStdString() << ' '
               << s.autoCheckUpdates.toStdString() << ' ' << s.autoStartRecording.toStdString() << ' '
               << s.initialNumSliders.toStdString();
}

// Goes through the written attributes and not through the fields, because the tests below are
// about the two being different.
StoredStartup storedStartup(QuillonOptions& options)
{
    StoredStartup stored;
    for (const auto& [name, value] : writtenAttributes(options)) {
        if (name == QLatin1String("reopenLastSession")) stored.reopenLastSession = value;
        if (name == QLatin1String("enableLevelMeter")) stored.enableLevelMeter = value;
        if (name == QLatin1String("autoCheckUpdates")) stored.autoCheckUpdates = value;
        if (name == QLatin1String("autoStartRecording")) stored.autoStartRecording = value;
        if (name == QLatin1String("initialNumSliders")) stored.initialNumSliders = value;
    }
    return stored;
}

} // namespace

// Safe mode and the start-up's "no sliders in the first window" are choices
// of one run: the settings are written with what was read (defaults, then
// the user's file laid over them), whether safe mode came before or after
// the reads, while the live record has the four features off.
TEST(QuillonOptionsTest, OneRunsSafeModeAndSliderCountAreNotStored)
{
    const QString defaults = QStringLiteral(
        "<Options reopenLastSession=\"false\" enableLevelMeter=\"true\" autoCheckUpdates=\"true\" "
        "autoStartRecording=\"true\" initialNumSliders=\"4\"/>");
    // Names only two attributes, so the other three must come from the defaults text. Together
    // they give false, false, true, true and 6; without this text the level meter stays true and
    // the count is 4.
    const QString user = QStringLiteral("<Options enableLevelMeter=\"false\" initialNumSliders=\"6\"/>");
    struct Case
    {
        const char* name;
        bool safeModeFirst;   // set before the reads, as the start-up does
        bool safeModeAfter;   // set after the reads
        bool withUserFile;
        StoredStartup expected;
    } cases[] = {
        {"no safe mode", false, false, true, {"false", "false", "true", "true", "6"}},
        {"safe mode before the reads", true, false, true, {"false", "false", "true", "true", "6"}},
        {"safe mode before, defaults only", true, false, false, {"false", "true", "true", "true", "4"}},
        {"safe mode after the reads", false, true, true, {"false", "false", "true", "true", "6"}},
        {"safe mode before and again after", true, true, true, {"false", "false", "true", "true", "6"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QuillonOptions options(false);
        // Set this early, safe mode is in force during the reads: the values read have to be
        // remembered for writing while the live fields stay off.
        if (c.safeModeFirst) options.setSafeMode(true);
        readFrom(options, defaults);
        if (c.withUserFile) readOptionsOverlaid(options, user);
        // In the last row safe mode is already on. A second call must not take the switched-off
        // live values for the user's settings, or four times false would be stored.
        if (c.safeModeAfter) options.setSafeMode(true);
        // Assigning the field changes the live value only, so the count that was read, 6 or 4, is
        // still what gets written. setInitialNumSliders changes the stored one as well.
        options.initialNumSliders = 0;  // the start-up's choice for its first window

        if (c.safeModeFirst || c.safeModeAfter) {
            EXPECT_FALSE(options.reopenLastSession || options.enableLevelMeter || options.autoCheckUpdates ||
                         options.autoStartRecording);
        }
        EXPECT_EQ(storedStartup(options), c.expected);
    }
}

// Leaving safe mode gives the four features their values back; a slider
// count set as a setting (not for one run) is what gets written.
TEST(QuillonOptionsTest, LeavingSafeModeAndSettingTheSliderCountAreStored)
{
    QuillonOptions options(false);
    // Three of the four features differ from their defaults here, so leaving safe mode cannot pass
    // by simply going back to the defaults or by switching everything on.
    readFrom(options, QStringLiteral("<Options reopenLastSession=\"true\" enableLevelMeter=\"false\" "
                                     "autoCheckUpdates=\"false\" autoStartRecording=\"true\" initialNumSliders=\"3\"/>"));
    options.setSafeMode(true);
    options.setSafeMode(false);
    EXPECT_TRUE(options.reopenLastSession);
    EXPECT_FALSE(options.enableLevelMeter);
    EXPECT_FALSE(options.autoCheckUpdates);
    EXPECT_TRUE(options.autoStartRecording);

    // Through the setter the 2 replaces the 3 that was read, both in the live record and in what
    // is written.
    options.setInitialNumSliders(2);
    EXPECT_EQ(options.initialNumSliders, 2);
    EXPECT_EQ(storedStartup(options), (StoredStartup{"true", "false", "false", "true", "2"}));
    // A plain read resets the stored count together with the live one, so the earlier 2 must not
    // be written again.
    readFrom(options, QStringLiteral("<Options/>"));
    EXPECT_EQ(storedStartup(options).initialNumSliders, QStringLiteral("0"));
}
