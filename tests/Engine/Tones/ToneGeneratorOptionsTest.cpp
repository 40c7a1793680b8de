/*
 * Checks the settings record of a tone generator: how it is written to and read from XML, and how
 * its setters, queries, presets and reset behave. Small helpers turn a record into compact text,
 * read text back either on its own or as an overlay, and build an element from attribute and child
 * fragments. The XML tests compare whole texts, or read a fragment into a record prepared with
 * values that show what was kept and what was replaced. The remaining tests mostly set fields
 * directly and check what the methods return or change.
 */
#include "Tones/ToneGeneratorOptions.h"
#include "Xml/AdvXMLParser.h"
#include "CompactXmlTestSupport.h"
#include "Settings/SettingsTestSupport.h"
#include <gtest/gtest.h>
#include <cmath>
#include <limits>
#include <vector>

using Options::ToneGeneratorOptions;

namespace {

using CompactXmlTestSupport::compactXml;

// Builds a document whose root carries the record's own element name and returns that root as
// text. Attribute order is part of the text, so comparing two results also compares the order of
// the fields.
QString writtenToneOptions(ToneGeneratorOptions& record)
{
    LocaleGuard guard;
    AdvXMLParser::Document document(record.getElementName());
    record.write(*document.getRoot());
    return compactXml(*document.getRoot());
}

// The scope object has to be a named local: it marks reads as an overlay for as long as it lives,
// here until readFrom has returned.
void readToneOptionsOverlaid(ToneGeneratorOptions& record, const QString& text)
{
    LoadableFromXML::OverlayScope overlay;
    readFrom(record, text);
}

// The element gets separate start and end tags even when there are no children. Both fragments go
// in with a single arg call, so a percent sign in one is not taken as a place marker for the
// other.
QString toneXml(const char* attributes, const char* children = "")
{
    return QStringLiteral("<ToneGeneratorOptions %1>%2</ToneGeneratorOptions>")
        .arg(QString::fromLatin1(attributes), QString::fromLatin1(children));
}

std::vector<double> timeFractions(const ToneGeneratorOptions& record)
{
    std::vector<double> out;
    for (const FormantPathNode& node : record.nodes) out.push_back(node.timeFraction);
    return out;
}

std::vector<double> frequencies(const FormantPathNode& node)
{
    std::vector<double> out;
    for (const ResonanceFilter& filter : node.filters) out.push_back(filter.frequency);
    return out;
}

// A preset with every stored field away from its default, a resonance path
// and noise on three targets, one of them off.
const char* const fullPreset =
    "<ToneGeneratorOptions readOnly=\"true\" isDefault=\"true\" description=\"Bright\" category=\"Voices\" "
    "waveformType=\"2\" fundamentalType=\"7\" duration=\"2.5\" addToEndOfFile=\"false\" fundamentalFrom=\"98.5\" "
    "fundamentalTo=\"392.0\" returnToStart=\"true\" limitToOneOctave=\"false\" transitionFraction=\"35.0\" "
    "breathiness=\"0.125\" overtoneNumberType=\"2\" numHarmonics=\"40\" maxHarmonicFrequency=\"8000\" "
    "overtoneSpacingType=\"3\" addFactor=\"1.5\" lacunarity=\"3.0\" overtoneAmplitudeType=\"2\" "
    "harmonicAmplitudeDelta=\"-3.5\" applyFormantFilter=\"true\" magnitudeType=\"5\" fromMagnitude=\"-3.0\" "
    "toMagnitude=\"-40.0\" useVibrato=\"true\" vibratoFrequency=\"5.5\" vibratoAmplitude=\"50.0\" useTremolo=\"true\" "
    "tremoloFrequency=\"4.0\" tremoloAmplitude=\"20.0\" selectedNoiseTarget=\"3\" overwriteAll=\"true\">"
    "<DefaultNode timeFraction=\"0.0\" smoothness=\"30.0\" color=\"255\"><Filters>"
    "<Filter enabled=\"true\" frequency=\"700.0\" bandwidth=\"60.0\"/>"
    "<Filter enabled=\"false\" frequency=\"1100.0\" bandwidth=\"70.0\"/></Filters></DefaultNode>"
    "<Nodes><Node timeFraction=\"0.2\" smoothness=\"20.0\" color=\"65280\"/>"
    "<Node timeFraction=\"0.8\" smoothness=\"10.0\" color=\"16711680\"><Filters>"
    "<Filter enabled=\"true\" frequency=\"300.0\" bandwidth=\"50.0\"/></Filters></Node></Nodes>"
    "<NoiseParams>"
    "<NoiseParam enabled=\"true\" frequency=\"7.0\" amplitude=\"2.0\" numOvertones=\"3\" lacunarity=\"2.5\" "
    "dbDelta=\"-4.0\" target=\"0\"/>"
    "<NoiseParam enabled=\"false\" frequency=\"9.0\" target=\"2\"/>"
    "<NoiseParam enabled=\"true\" frequency=\"3.0\" amplitude=\"0.5\" numOvertones=\"2\" lacunarity=\"2.0\" "
    "dbDelta=\"-6.0\" target=\"5\"/>"
    "</NoiseParams></ToneGeneratorOptions>";

} // namespace

// A fresh record writes every stored field, in order, with its default, and
// no children (no resonance filter, no noise).
TEST(ToneGeneratorOptionsTest, DefaultRecordWritesItsDefaultsInOrder)
{
    ToneGeneratorOptions record;
    EXPECT_EQ(record.getElementName(), QStringLiteral("ToneGeneratorOptions"));
    EXPECT_TRUE(record.isNotDefault());
    EXPECT_EQ(record.selectedNodeIndex, -1);
    // The writer closes an element without children as "/>", while toneXml always writes an end
    // tag, hence the replacement on the expected text.
    EXPECT_EQ(writtenToneOptions(record),
              toneXml("readOnly=\"false\" isDefault=\"false\" description=\"\" category=\"\" waveformType=\"0\" "
                      "fundamentalType=\"0\" duration=\"3.0\" addToEndOfFile=\"true\" fundamentalFrom=\"110.0\" "
                      "fundamentalTo=\"220.0\" returnToStart=\"false\" limitToOneOctave=\"true\" "
                      "transitionFraction=\"20.0\" breathiness=\"0.0\" overtoneNumberType=\"0\" numHarmonics=\"12\" "
                      "maxHarmonicFrequency=\"24000\" overtoneSpacingType=\"0\" addFactor=\"1.0\" lacunarity=\"2.0\" "
                      "overtoneAmplitudeType=\"1\" harmonicAmplitudeDelta=\"-6.0\" applyFormantFilter=\"false\" "
                      "magnitudeType=\"0\" fromMagnitude=\"0.0\" toMagnitude=\"-100.0\" useVibrato=\"false\" "
                      "vibratoFrequency=\"6.5\" vibratoAmplitude=\"100.0\" useTremolo=\"false\" "
                      "tremoloFrequency=\"6.5\" tremoloAmplitude=\"10.0\" selectedNoiseTarget=\"0\"")
                  .replace(QStringLiteral("></ToneGeneratorOptions>"), QStringLiteral("/>")));
}

// Written and read back, a record is the same, except that disabled noise
// entries are gone and overwriteAll and the selected node are the reader's.
TEST(ToneGeneratorOptionsTest, RoundTripKeepsEverythingButDisabledNoiseAndEditingState)
{
    ToneGeneratorOptions original;
    readFrom(original, QString::fromLatin1(fullPreset));
    original.selectedNodeIndex = 1;
    // Reading keeps overwriteAll and the disabled noise entry. These checks make sure of that, so
    // that their absence below can be put down to writing.
    ASSERT_TRUE(original.overwriteAll);
    ASSERT_EQ(original.noiseParams.size(), 3u);

    const QString text = writtenToneOptions(original);
    EXPECT_FALSE(text.contains(QStringLiteral("overwriteAll")));
    // The search is case-sensitive, so the attribute selectedNoiseTarget is no match; only the
    // target of a noise entry can be.
    EXPECT_FALSE(text.contains(QStringLiteral("target=\"2\"")));

    ToneGeneratorOptions back;
    // 0 differs both from the 1 in the written record and from the initial -1, so finding 0 after
    // the read shows that the index is neither stored nor reset.
    back.selectedNodeIndex = 0;
    readFrom(back, text);
    EXPECT_FALSE(back.overwriteAll);
    EXPECT_EQ(back.selectedNodeIndex, 0);
    ASSERT_EQ(back.noiseParams.size(), 2u);
    EXPECT_EQ(back.noiseParams.count(2), 0u);

    // Everything else comes back: the next write is the same text, and a few
    // values are checked field by field.
    EXPECT_EQ(writtenToneOptions(back), text);
    EXPECT_EQ(back.description, QStringLiteral("Bright"));
    EXPECT_EQ(back.category, QStringLiteral("Voices"));
    EXPECT_EQ(back.waveformType, 2);
    EXPECT_DOUBLE_EQ(back.breathiness, 0.125);
    EXPECT_EQ(back.maxHarmonicFrequency, 8000);
    EXPECT_TRUE(back.useTremolo);
    EXPECT_EQ(back.selectedNoiseTarget, 3);
    EXPECT_EQ(back.defaultNode.color, 255u);
    // A disabled filter, here the one at 1100 Hz, is stored and read back, unlike a disabled noise
    // entry.
    EXPECT_EQ(frequencies(back.defaultNode), (std::vector<double>{700, 1100}));
    EXPECT_EQ(timeFractions(back), (std::vector<double>{0.2, 0.8}));
    EXPECT_EQ(frequencies(back.nodes[1]), (std::vector<double>{300}));
    const NoiseParam& fundamental = back.noiseParams.at(0);
    EXPECT_TRUE(fundamental.enabled);
    EXPECT_DOUBLE_EQ(fundamental.frequency, 7.0);
    EXPECT_DOUBLE_EQ(fundamental.amplitude, 2.0);
    EXPECT_EQ(fundamental.numOvertones, 3);
    EXPECT_DOUBLE_EQ(fundamental.lacunarity, 2.5);
    EXPECT_DOUBLE_EQ(fundamental.dbDelta, -4.0);

    // Without the resonance filter the path is not stored: it comes back
    // fresh.
    original.applyFormantFilter = false;
    const QString withoutPath = writtenToneOptions(original);
    // Searching for "Node" covers the DefaultNode, Nodes and Node elements at once.
    EXPECT_FALSE(withoutPath.contains(QStringLiteral("Node")));
    // back still holds the path of the earlier read, so this also shows that reading clears it.
    // The smoothness goes from 30 to the 20 of a new node.
    readFrom(back, withoutPath);
    EXPECT_TRUE(back.nodes.empty());
    EXPECT_TRUE(back.defaultNode.filters.empty());
    EXPECT_DOUBLE_EQ(back.defaultNode.smoothness, 20.0);
}

// An enumeration outside its values reads as its default; one inside, as
// given.
TEST(ToneGeneratorOptionsTest, EnumerationsOutsideTheirValuesReadAsTheirDefaults)
{
    // The rows sit on both sides of the highest accepted values, such as 6 for the waveform and 8
    // for the fundamental. The amplitude type falls back to 1, the others to 0.
    const struct
    {
        const char* attributes;
        int32_t ToneGeneratorOptions::*field;
        int32_t expected;
    } cases[] = {
        {"waveformType=\"9\"", &ToneGeneratorOptions::waveformType, 0},
        {"waveformType=\"6\"", &ToneGeneratorOptions::waveformType, 6},
        {"fundamentalType=\"12\"", &ToneGeneratorOptions::fundamentalType, 0},
        {"fundamentalType=\"8\"", &ToneGeneratorOptions::fundamentalType, 8},
        {"overtoneNumberType=\"3\"", &ToneGeneratorOptions::overtoneNumberType, 0},
        {"overtoneSpacingType=\"4\"", &ToneGeneratorOptions::overtoneSpacingType, 0},
        {"overtoneSpacingType=\"3\"", &ToneGeneratorOptions::overtoneSpacingType, 3},
        {"overtoneAmplitudeType=\"-1\"", &ToneGeneratorOptions::overtoneAmplitudeType, 1},
        {"overtoneAmplitudeType=\"5\"", &ToneGeneratorOptions::overtoneAmplitudeType, 1},
        {"overtoneAmplitudeType=\"0\"", &ToneGeneratorOptions::overtoneAmplitudeType, 0},
        {"magnitudeType=\"6\"", &ToneGeneratorOptions::magnitudeType, 6},
        {"magnitudeType=\"7\"", &ToneGeneratorOptions::magnitudeType, 0},
        {"selectedNoiseTarget=\"6\"", &ToneGeneratorOptions::selectedNoiseTarget, 0},
        {"selectedNoiseTarget=\"5\"", &ToneGeneratorOptions::selectedNoiseTarget, 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.attributes);
        ToneGeneratorOptions record;
        // No row expects 2, so a field that the read left untouched would be noticed.
        record.*c.field = 2;
        readFrom(record, toneXml(c.attributes));
        EXPECT_EQ(record.*c.field, c.expected);
    }
}

// Absent values: enumerations take their defaults unless the user settings
// are laid over the shipped ones; numbers and flags always stay; the two
// texts are always replaced. Text that is no number reads as 0.
TEST(ToneGeneratorOptionsTest, AbsentValuesAndTextThatIsNoNumber)
{
    // Both passes start from the same values and the same text. Read on its own, the absent
    // waveform type goes from 2 to 0 and the amplitude type from 0 to 1; in an overlay both stay.
    // The other expectations hold in either pass.
    for (const bool overlay : {false, true}) {
        SCOPED_TRACE(overlay ? "overlay" : "on its own");
        ToneGeneratorOptions record;
        // Values away from the defaults, so that kept and replaced can be told apart: by default
        // the duration would be 3.0 and the number of harmonics 12.
        record.waveformType = 2;
        record.overtoneAmplitudeType = 0;
        record.duration = 7.0;
        record.numHarmonics = 3;
        record.useVibrato = true;
        record.description = QStringLiteral("Old");
        const QString text = toneXml("fundamentalFrom=\"abc\" fundamentalTo=\"\" maxHarmonicFrequency=\"x1\"");
        if (overlay)
            readToneOptionsOverlaid(record, text);
        else
            readFrom(record, text);
        EXPECT_EQ(record.waveformType, overlay ? 2 : 0);
        EXPECT_EQ(record.overtoneAmplitudeType, overlay ? 0 : 1);
        EXPECT_DOUBLE_EQ(record.duration, 7.0);
        EXPECT_EQ(record.numHarmonics, 3);
        EXPECT_TRUE(record.useVibrato);
        EXPECT_TRUE(record.description.isEmpty());
        EXPECT_DOUBLE_EQ(record.fundamentalFrom, 0.0);
        EXPECT_DOUBLE_EQ(record.fundamentalTo, 220.0);
        EXPECT_EQ(record.maxHarmonicFrequency, 0);
    }
}

// The path is read in ascending time and its resonances in ascending
// frequency; other elements are skipped, and without the resonance filter
// any stored path is dropped.
TEST(ToneGeneratorOptionsTest, ResonancePathIsReadSortedOrDropped)
{
    // Times come as 0.9, 0.1, 0.5 and frequencies as 3000, 500, 1500, so neither order matches the
    // sorted one; the element Other would add 0.3 if it were not skipped.
    const char* path =
        "<Nodes><Node timeFraction=\"0.9\"/><Other timeFraction=\"0.3\"/>"
        "<Node timeFraction=\"0.1\"><Filters><Filter frequency=\"3000\"/><Filter frequency=\"500\"/>"
        "<Filter frequency=\"1500\"/></Filters></Node><Node timeFraction=\"0.5\"/></Nodes>";

    ToneGeneratorOptions record;
    record.defaultNode.filters.resize(2);
    record.defaultNode.smoothness = 40.0;
    readFrom(record, toneXml("applyFormantFilter=\"true\"", path));
    EXPECT_EQ(timeFractions(record), (std::vector<double>{0.1, 0.5, 0.9}));
    EXPECT_EQ(frequencies(record.nodes[0]), (std::vector<double>{500, 1500, 3000}));
    // A missing "DefaultNode" reads as an empty one: its values stay, its
    // resonances go.
    EXPECT_TRUE(record.defaultNode.filters.empty());
    EXPECT_DOUBLE_EQ(record.defaultNode.smoothness, 40.0);

    record.selectedNodeIndex = 2;
    // The text holds the same path as before with only the flag changed, so its disappearance is
    // due to the flag. The default node is made new as well, its smoothness going from 40 back to
    // 20.
    readFrom(record, toneXml("applyFormantFilter=\"false\"", path));
    EXPECT_TRUE(record.nodes.empty());
    EXPECT_DOUBLE_EQ(record.defaultNode.smoothness, 20.0);
    // Reading leaves the editing state; with no nodes it selects nothing.
    EXPECT_EQ(record.selectedNodeIndex, 2);
    // The index 2 is kept but now points past the empty path, and getSelectedNode answers null for
    // such an index.
    EXPECT_EQ(record.getSelectedNode(), nullptr);
}

// Noise entries: a target outside 0..5 (or none) is skipped, two entries
// of one target fill one entry (the later values winning, absent ones
// leaving the new-entry values), and reading replaces all entries.
TEST(ToneGeneratorOptionsTest, NoiseParamsAreReadByTarget)
{
    ToneGeneratorOptions record;
    // Indexing creates the entry. Target 4 does not occur in the text, so it must be gone after
    // the read.
    record.noiseParams[4].enabled = true;
    readFrom(record, toneXml("", "<NoiseParams>"
                                 "<NoiseParam enabled=\"true\" frequency=\"8\" target=\"-1\"/>"
                                 "<NoiseParam enabled=\"true\" frequency=\"8\" target=\"7\"/>"
                                 "<NoiseParam enabled=\"true\" frequency=\"8\"/>"
                                 "<NoiseParam enabled=\"true\" frequency=\"8\" amplitude=\"3\" target=\"1\"/>"
                                 "<NoiseParam frequency=\"9\" target=\"1\"/>"
                                 "<Other target=\"2\"/>"
                                 "</NoiseParams>"));
    // Of the five noise entries three are skipped, for target -1, 7 and none, and the two for
    // target 1 share one. The second gives only a frequency: 8 becomes 9, while enabled and the
    // amplitude of 3 come from the first.
    ASSERT_EQ(record.noiseParams.size(), 1u);
    const NoiseParam& entry = record.noiseParams.at(1);
    EXPECT_TRUE(entry.enabled);
    EXPECT_DOUBLE_EQ(entry.frequency, 9.0);
    EXPECT_DOUBLE_EQ(entry.amplitude, 3.0);
    EXPECT_EQ(entry.numOvertones, 1);
    EXPECT_DOUBLE_EQ(entry.lacunarity, 2.0);
    EXPECT_DOUBLE_EQ(entry.dbDelta, -6.0);

    // Only enabled entries are written, ascending by target.
    record.noiseParams[5].enabled = true;
    record.noiseParams[0].enabled = true;
    record.noiseParams[3].enabled = false;
    const QString text = writtenToneOptions(record);
    const int first = text.indexOf(QStringLiteral("target=\"0\""));
    const int second = text.indexOf(QStringLiteral("target=\"1\""));
    const int third = text.indexOf(QStringLiteral("target=\"5\""));
    // A missing entry gives index -1. With first at 0 or above and each index larger than the one
    // before, all three are known to be present.
    EXPECT_TRUE(first >= 0 && first < second && second < third) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("target=\"3\"")));

    // Nothing enabled: no "NoiseParams" at all.
    for (auto& [target, param] : record.noiseParams) param.enabled = false;
    EXPECT_FALSE(writtenToneOptions(record).contains(QStringLiteral("NoiseParams")));
}

// The limit is half the sample rate, lowered to the maximum frequency for number type 2. The count
// is the limit divided by the lower fundamental, rounded down: 24000 / 110 gives 218 and 5000 /
// 110 gives 45. Type 0 asks for a fixed amount but stays within that bound, so 30 harmonics over
// 25000 Hz at a rate of 44100 become 1. The result is at least 1.
TEST(ToneGeneratorOptionsTest, HarmonicCount)
{
    // Comparisons with NaN are false, so a plain minimum of two values would depend on which of
    // them is NaN. The table has it on either side, and both rows expect 22050 / 1 Hz.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const struct
    {
        const char* name;
        int32_t rate;
        double from, to;
        int32_t numberType, numHarmonics, maxFrequency;
        int32_t count;
        double limit;
    } cases[] = {
        {"up to maximum", 48000, 110, 220, 1, 12, 24000, 218, 24000},
        {"amount", 48000, 110, 220, 0, 12, 24000, 12, 24000},
        {"up to frequency", 48000, 110, 220, 2, 12, 5000, 45, 5000},
        {"frequency above half the rate", 48000, 110, 220, 2, 12, 30000, 218, 24000},
        {"fundamental above the limit", 48000, 30000, 40000, 1, 12, 24000, 1, 24000},
        {"44.1 kHz up to maximum", 44100, 100, 150, 1, 12, 24000, 220, 22050},
        {"44.1 kHz up to 8 kHz", 44100, 150, 100, 2, 12, 8000, 80, 8000},
        {"44.1 kHz amount 30", 44100, 100, 150, 0, 30, 24000, 30, 22050},
        {"44.1 kHz fundamentals above", 44100, 30000, 25000, 0, 30, 24000, 1, 22050},
        {"no amount", 44100, 100, 150, 0, 0, 24000, 1, 22050},
        // Fundamentals below 1 Hz or not finite count as 1 Hz.
        {"zero", 44100, 0, 150, 1, 12, 24000, 22050, 22050},
        {"below 1 Hz", 44100, 0.25, 150, 1, 12, 24000, 22050, 22050},
        {"negative", 44100, 100, -5, 1, 12, 24000, 22050, 22050},
        {"not a number", 44100, nan, 150, 1, 12, 24000, 22050, 22050},
        {"not a number second", 44100, 150, nan, 1, 12, 24000, 22050, 22050},
        {"infinite", 44100, 100, inf, 1, 12, 24000, 22050, 22050},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ToneGeneratorOptions record;
        record.fundamentalFrom = c.from;
        record.fundamentalTo = c.to;
        record.overtoneNumberType = c.numberType;
        record.numHarmonics = c.numHarmonics;
        record.maxHarmonicFrequency = c.maxFrequency;
        // A value no row expects, so a limit that was never written would be noticed.
        double limit = -1.0;
        EXPECT_EQ(record.getHarmonicCount(c.rate, limit), c.count);
        EXPECT_DOUBLE_EQ(limit, c.limit);
    }
}

// Of the types 0 to 8 only 6 is a linear sweep; 1 to 5 and 8 are stepped, and 0 and 7 are neither,
// so one answer can't be derived from the other.
TEST(ToneGeneratorOptionsTest, FundamentalPatternQueries)
{
    const struct
    {
        int32_t type;
        bool linearSweep, stepped;
    } cases[] = {{0, false, false}, {1, false, true}, {2, false, true}, {3, false, true}, {4, false, true},
                 {5, false, true},  {6, true, false}, {7, false, false}, {8, false, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        ToneGeneratorOptions record;
        record.fundamentalType = c.type;
        EXPECT_EQ(record.isLinearSweep(), c.linearSweep);
        EXPECT_EQ(record.isSteppedFundamental(), c.stepped);
    }
}

// The editors' setters take values inside the range and ignore the rest.
TEST(ToneGeneratorOptionsTest, SettersIgnoreValuesOutsideTheRange)
{
    const struct
    {
        const char* name;
        // The setters take unsigned values, so -1 from a caller arrives as the largest unsigned
        // number and must be refused as being above the range.
        void (ToneGeneratorOptions::*set)(unsigned);
        int32_t ToneGeneratorOptions::*field;
        unsigned highest;
    } cases[] = {
        {"waveform", &ToneGeneratorOptions::setWaveformType, &ToneGeneratorOptions::waveformType, 6},
        {"fundamental", &ToneGeneratorOptions::setFundamentalType, &ToneGeneratorOptions::fundamentalType, 8},
        {"number", &ToneGeneratorOptions::setOvertoneNumberType, &ToneGeneratorOptions::overtoneNumberType, 2},
        {"spacing", &ToneGeneratorOptions::setOvertoneSpacingType, &ToneGeneratorOptions::overtoneSpacingType, 3},
        {"amplitude", &ToneGeneratorOptions::setOvertoneAmplitudeType, &ToneGeneratorOptions::overtoneAmplitudeType,
         2},
        {"magnitude", &ToneGeneratorOptions::setMagnitudeType, &ToneGeneratorOptions::magnitudeType, 6},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ToneGeneratorOptions record;
        (record.*c.set)(c.highest);
        EXPECT_EQ(record.*c.field, static_cast<int32_t>(c.highest));
        (record.*c.set)(c.highest + 1);
        EXPECT_EQ(record.*c.field, static_cast<int32_t>(c.highest));
        (record.*c.set)(static_cast<unsigned>(-1));
        EXPECT_EQ(record.*c.field, static_cast<int32_t>(c.highest));
    }
    ToneGeneratorOptions record;
    // The fundamentals are not range-checked: -3 Hz is stored as it is. getHarmonicCount copes
    // with such values by counting them as 1 Hz.
    record.setFundamentalFrom(-3.0);
    record.setFundamentalTo(1e6);
    EXPECT_DOUBLE_EQ(record.fundamentalFrom, -3.0);
    EXPECT_DOUBLE_EQ(record.fundamentalTo, 1e6);
}

// A selection outside the path means no node: the current node is then the
// default node.
TEST(ToneGeneratorOptionsTest, CurrentAndSelectedNodeStayInsideThePath)
{
    ToneGeneratorOptions record;
    // The vector must have its final size before the table below takes addresses of its nodes;
    // growing it later could leave those pointers dangling.
    record.nodes.resize(2);
    record.nodes[1].timeFraction = 0.5;
    record.defaultNode.filters.resize(3);
    const struct
    {
        int32_t index;
        const FormantPathNode* selected;
    } cases[] = {{-1, nullptr}, {0, &record.nodes[0]}, {1, &record.nodes[1]}, {2, nullptr}, {-7, nullptr}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.index);
        record.selectedNodeIndex = c.index;
        // Pointers are compared, so the node inside the record must be returned and not a copy.
        // For an index such as 2 or -7 the current node falls back to the default node.
        EXPECT_EQ(record.getSelectedNode(), c.selected);
        EXPECT_EQ(&record.getCurrentNode(), c.selected ? c.selected : &record.defaultNode);
        EXPECT_EQ(&record.getCurrentNodeFilters(), &record.getCurrentNode().filters);
    }
}

// The default node grows to six resonances for a preview over the path; the
// new ones are disabled at 0 Hz, the old ones and a longer list stay whole,
// and the path nodes are left alone.
TEST(ToneGeneratorOptionsTest, EnsureSixFiltersGrowsTheDefaultNodeAndNeverCuts)
{
    // 0 and 3 filters grow to 6, 6 stay as they are, and 9 are not cut back.
    const struct
    {
        size_t before;
        size_t after;
    } cases[] = {{0, 6}, {3, 6}, {6, 6}, {9, 9}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.before);
        ToneGeneratorOptions record;
        record.defaultNode.filters.clear();
        // Gives the filters 100, 200, 300 Hz and so on, all enabled, so that an old filter can be
        // told from an added one and from its neighbours.
        for (size_t i = 0; i < c.before; ++i)
            record.defaultNode.filters.push_back({true, 100.0 * static_cast<double>(i + 1), 60.0});
        record.nodes.resize(1);
        record.nodes[0].filters = {{true, 700.0, 80.0}};
        record.ensureSixFilters();
        const std::vector<ResonanceFilter>& filters = record.defaultNode.filters;
        ASSERT_EQ(filters.size(), c.after);
        for (size_t i = 0; i < filters.size(); ++i) {
            SCOPED_TRACE(i);
            if (i < c.before) {
                EXPECT_TRUE(filters[i].enabled);
                EXPECT_DOUBLE_EQ(filters[i].frequency, 100.0 * static_cast<double>(i + 1));
                EXPECT_DOUBLE_EQ(filters[i].bandwidth, 60.0);
            } else {
                EXPECT_FALSE(filters[i].enabled);
                EXPECT_DOUBLE_EQ(filters[i].frequency, 0.0);
                EXPECT_DOUBLE_EQ(filters[i].bandwidth, 0.0);
            }
        }
        ASSERT_EQ(record.nodes[0].filters.size(), 1u);
    }
}

// The selected target's noise: an entry that exists is handed out as it is
// (the same object, so edits land in the record); a missing one is made
// with the defaults and kept.
TEST(ToneGeneratorOptionsTest, SelectedNoiseParamsAreTheTargetsOwnOrNewDefaults)
{
    // All rows share this record: target 2 is stored beforehand, and 4 and 0 are created by the
    // calls, which makes the three entries counted at the end.
    ToneGeneratorOptions record;
    record.noiseParams.clear();
    NoiseParam stored;
    stored.enabled = true;
    stored.frequency = 9.0;
    record.noiseParams[2] = stored;
    const struct
    {
        int32_t target;
        bool existed;
    } cases[] = {{2, true}, {4, false}, {0, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.target);
        record.selectedNoiseTarget = c.target;
        NoiseParam& noise = record.getSelectedNoiseParams();
        // This check has to come before the next line, where indexing would itself create a
        // missing entry and hide the fact.
        ASSERT_EQ(record.noiseParams.count(c.target), 1u);
        EXPECT_EQ(&noise, &record.noiseParams[c.target]);
        if (c.existed) {
            EXPECT_TRUE(noise.enabled);
            EXPECT_DOUBLE_EQ(noise.frequency, 9.0);
            continue;
        }
        EXPECT_FALSE(noise.enabled);
        EXPECT_DOUBLE_EQ(noise.frequency, 5.0);
        EXPECT_DOUBLE_EQ(noise.amplitude, 1.0);
        EXPECT_EQ(noise.numOvertones, 1);
        EXPECT_DOUBLE_EQ(noise.lacunarity, 2.0);
        EXPECT_DOUBLE_EQ(noise.dbDelta, -6.0);
    }
    EXPECT_EQ(record.noiseParams.size(), 3u);
}

// A preset replaces everything, except the path when the resonances are not
// taken and the fundamental range unless it is taken or the preset says so.
TEST(ToneGeneratorOptionsTest, ApplyPresetKeepsWhatIsNotTaken)
{
    // The path comes from the preset exactly when takeResonances is set. The range comes from it
    // when takeRange or the preset's overwriteAll is set, as the fourth row shows with takeRange
    // off.
    const struct
    {
        const char* name;
        bool takeResonances, takeRange, overwriteAll;
        bool pathFromPreset, rangeFromPreset;
    } cases[] = {
        {"nothing kept", true, true, false, true, true},
        {"path kept", false, true, false, false, true},
        {"range kept", true, false, false, true, false},
        {"range of an overwriting preset", true, false, true, true, true},
        {"both kept", false, false, false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The values that may be kept differ from the preset's: three nodes against one,
        // smoothness 55 against 5, and 200 to 300 Hz against the preset's default 110 to 220 Hz.
        ToneGeneratorOptions current;
        current.fundamentalFrom = 200.0;
        current.fundamentalTo = 300.0;
        current.nodes.resize(3);
        current.defaultNode.smoothness = 55.0;
        current.selectedNodeIndex = 2;

        ToneGeneratorOptions preset;
        preset.overwriteAll = c.overwriteAll;
        preset.waveformType = 1;
        preset.duration = 9.0;
        preset.description = QStringLiteral("Preset");
        preset.noiseParams[2].enabled = true;
        preset.nodes.resize(1);
        preset.defaultNode.smoothness = 5.0;

        current.applyPreset(preset, c.takeResonances, c.takeRange);
        EXPECT_EQ(current.waveformType, 1);
        EXPECT_DOUBLE_EQ(current.duration, 9.0);
        EXPECT_EQ(current.description, QStringLiteral("Preset"));
        EXPECT_EQ(current.noiseParams.count(2), 1u);
        EXPECT_EQ(current.nodes.size(), c.pathFromPreset ? 1u : 3u);
        EXPECT_DOUBLE_EQ(current.defaultNode.smoothness, c.pathFromPreset ? 5.0 : 55.0);
        // The selected index goes with the path: it becomes -1, as in the preset, when the nodes
        // are replaced and stays 2 when they are kept, so a selection is not carried over to
        // another path.
        EXPECT_EQ(current.selectedNodeIndex, c.pathFromPreset ? -1 : 2);
        EXPECT_DOUBLE_EQ(current.fundamentalFrom, c.rangeFromPreset ? 110.0 : 200.0);
        EXPECT_DOUBLE_EQ(current.fundamentalTo, c.rangeFromPreset ? 220.0 : 300.0);
    }
}

TEST(ToneGeneratorOptionsTest, ResetToDefaultsForgetsEverything)
{
    ToneGeneratorOptions record;
    readFrom(record, QString::fromLatin1(fullPreset));
    record.selectedNodeIndex = 1;
    record.resetToDefaults();
    ToneGeneratorOptions fresh;
    // Equal texts are not enough, since overwriteAll, the selected node, disabled noise and,
    // without the resonance filter, the path are not written. The checks below look at those
    // directly.
    EXPECT_EQ(writtenToneOptions(record), writtenToneOptions(fresh));
    EXPECT_FALSE(record.overwriteAll);
    EXPECT_EQ(record.selectedNodeIndex, -1);
    EXPECT_TRUE(record.nodes.empty());
    EXPECT_TRUE(record.noiseParams.empty());
}
