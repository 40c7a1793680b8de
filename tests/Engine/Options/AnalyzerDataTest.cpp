/*
 * Tests an analysis settings record: its defaults, its XML form, the limits on its values and the
 * window size worked out from them. A plain read resets the record first, while a read inside an
 * OverlayScope keeps what the text does not mention; the transform sizes follow a rule of their
 * own in both. Reading and the setters hold rates and level ranges to the same limits. The window
 * size depends on dividing by the update rate, which those limits keep above zero.
 */
#include "Options/AnalyzerData.h"
#include "TestSupport.h"
#include "Xml/AdvXMLParser.h"
#include "Xml/XmlParser.h"
#include "../Settings/SettingsTestSupport.h"
#include <gtest/gtest.h>
#include <cmath>
#include <memory>

using AdvXMLParser::Element;
using Options::AnalyzerData;

namespace {

QString analyzerAttributeValue(const Element& element, const char* name)
{
    return element.findAttribute(QLatin1String(name))->getValue();
}

QString analyzerElementText(const QString& attributes, const QString& children = QString())
{
    // The two-argument form of arg fills both places in one pass, so a percent sign and digit
    // inside the attributes would not be taken for another place.
    return QStringLiteral("<AnalyzerData %1>%2</AnalyzerData>").arg(attributes, children);
}

// A record with every value away from its default.
void changeEverything(AnalyzerData& data)
{
    // These values lie inside the limits applied on reading, so writing and reading brings them
    // back unchanged. useHighPassFilterBeforePitch is not touched here, because a read decides it
    // regardless of the text.
    data.numPointsPerTransform = 4096;
    data.numPointsPerHDTransform = 65536;
    data.useMaximumFreqResolution = true;
    data.updatesPerSecond = 25.5;
    data.colorMapTop = -33.25;
    data.colorMapRange = 90.0;
    data.normalizedSpectrumRange = 45.0;
    data.windowFunction2 = 2;
    data.pitchUpdatesPerSecond = 100.0;
    data.pitchThreshold = 0.5;
    data.avgPitchDuration = 1.5;
    data.freqDisplayDigits = 2;
    data.ltasDuration = 3.0;
    data.calculatePeaks = true;
    data.lowestFrequency = 70.0;
    data.preferHarmonicFundamental = false;
    data.eggOptions.criterionLevel = 0.5;
    data.eggOptions.cqMethod = 2;
}

} // namespace

TEST(AnalyzerDataTest, FreshRecordHasTheDefaults)
{
    AnalyzerData data;
    EXPECT_EQ(data.getElementName(), QStringLiteral("AnalyzerData"));
    EXPECT_EQ(data.numPointsPerTransform, 8192);
    EXPECT_EQ(data.numPointsPerHDTransform, 32768);
    EXPECT_DOUBLE_EQ(data.updatesPerSecond, 12.0);
    EXPECT_EQ(data.windowFunction2, 6);
    EXPECT_FALSE(data.useHighPassFilterBeforePitch);
    EXPECT_TRUE(data.preferHarmonicFundamental);
    EXPECT_DOUBLE_EQ(data.eggOptions.criterionLevel, 0.35);
    EXPECT_EQ(data.eggOptions.cqMethod, 0);

    int32_t lowest = 0, highest = 0;
    // The results are exponents of two: 2^8 = 256 and 2^20 = 1048576 are the bounds to which the
    // tests below expect transform sizes to be held.
    AnalyzerData::getTransformSizeExponentRange(lowest, highest);
    EXPECT_EQ(lowest, 8);
    EXPECT_EQ(highest, 20);
}

TEST(AnalyzerDataTest, DefaultRecordWritesEveryAttributeInOrderWithTheEggChild)
{
    ThreadLocaleScope locale;
    AnalyzerData data;
    auto document = parse(writeText(data));
    const Element& root = *document->getRoot();

    EXPECT_EQ(attributeNames(root),
              QStringList({"useMaximumFreqResolution", "updatesPerSecond", "numPointsPerTransform",
                           "numPointsPerHDTransform", "colorMapTop", "colorMapRange", "normalizedSpectrumRange",
                           "windowFunction2", "pitchUpdatesPerSecond", "pitchThreshold", "avgPitchDuration",
                           "freqDisplayDigits", "ltasDuration", "calculatePeaks", "lowestFrequency",
                           "useHighPassFilterBeforePitch", "preferHarmonicFundamental"}));
    EXPECT_EQ(analyzerAttributeValue(root, "numPointsPerTransform"), QStringLiteral("8192"));
    EXPECT_EQ(analyzerAttributeValue(root, "numPointsPerHDTransform"), QStringLiteral("32768"));
    EXPECT_EQ(analyzerAttributeValue(root, "updatesPerSecond"), QStringLiteral("12.0"));
    EXPECT_EQ(analyzerAttributeValue(root, "colorMapTop"), QStringLiteral("-20.0"));
    EXPECT_EQ(analyzerAttributeValue(root, "pitchThreshold"), QStringLiteral("0.85"));
    EXPECT_EQ(analyzerAttributeValue(root, "useHighPassFilterBeforePitch"), QStringLiteral("false"));

    // Nodes of other kinds, such as text, are left out of the count, so 1 means that EggOptions is
    // the sole nested element.
    int childElements = 0;
    for (const AdvXMLParser::XMLNode* child : root.getChildren())
        if (child->isType(AdvXMLParser::ElementNode)) ++childElements;
    EXPECT_EQ(childElements, 1);
    const auto* egg = static_cast<const Element*>(root.findChild(QStringLiteral("EggOptions")));
    // Ends the test before attributes of an absent element would be read.
    ASSERT_FALSE(AdvXMLParser::isNull(egg));
    EXPECT_EQ(attributeNames(*egg), QStringList({"criterionLevel", "cqMethod"}));
    EXPECT_EQ(analyzerAttributeValue(*egg, "criterionLevel"), QStringLiteral("0.35"));
    EXPECT_EQ(analyzerAttributeValue(*egg, "cqMethod"), QStringLiteral("0"));
}

TEST(AnalyzerDataTest, TransformSizesStartFromTheirOwnValuesAndAreClamped)
{
    struct Case
    {
        const char* attributes;
        bool overlay;
        int32_t points;
        int32_t hdPoints;
    };
    // A missing or empty numPointsPerTransform gives 1024, not the 8192 of a new record, whereas a
    // missing numPointsPerHDTransform gives the usual 32768. Given values are held between 2^8 and
    // 2^20: 100 and -5 become 256, and 4194304 = 2^22 becomes 1048576.
    const Case cases[] = {
        {"", false, 1024, 32768},
        {"", true, 1024, 32768},  // no overlay for the sizes: the 4096 / 65536 held are not kept
        {"numPointsPerTransform=\"\"", false, 1024, 32768},
        {"numPointsPerTransform=\"100\"", false, 256, 32768},
        {"numPointsPerTransform=\"4194304\"", false, 1048576, 32768},
        {"numPointsPerTransform=\"-5\"", false, 256, 32768},
        {"numPointsPerTransform=\"65536\"", false, 65536, 32768},
        {"numPointsPerTransform=\"2048\" numPointsPerHDTransform=\"100\"", false, 2048, 256},
        {"numPointsPerHDTransform=\"99999999\"", false, 1024, 1048576},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.attributes);
        AnalyzerData data;
        // Both sizes differ from what a missing attribute yields, so a size that was kept instead
        // of replaced would show.
        data.numPointsPerTransform = 4096;
        data.numPointsPerHDTransform = 65536;
        std::unique_ptr<LoadableFromXML::OverlayScope> overlay;
        // Made before the load and alive until the iteration ends, so that it covers the read.
        if (c.overlay) overlay = std::make_unique<LoadableFromXML::OverlayScope>();
        data.loadFromText(analyzerElementText(QLatin1String(c.attributes)));
        EXPECT_EQ(data.numPointsPerTransform, c.points);
        EXPECT_EQ(data.numPointsPerHDTransform, c.hdPoints);
    }
}

TEST(AnalyzerDataTest, ReadResetsFirstUnlessOverlaying)
{
    AnalyzerData data;
    changeEverything(data);
    data.loadFromText(analyzerElementText(QString(), QStringLiteral("<EggOptions/>")));
    // A new record supplies expected values, so those comparisons still hold if a default changes.
    // The transform sizes are not compared, because a read starts numPointsPerTransform from 1024
    // and not from 8192.
    AnalyzerData fresh;
    EXPECT_DOUBLE_EQ(data.updatesPerSecond, fresh.updatesPerSecond);
    EXPECT_DOUBLE_EQ(data.colorMapTop, fresh.colorMapTop);
    EXPECT_EQ(data.windowFunction2, 6);
    EXPECT_DOUBLE_EQ(data.lowestFrequency, fresh.lowestFrequency);
    EXPECT_FALSE(data.calculatePeaks);
    EXPECT_TRUE(data.preferHarmonicFundamental);
    EXPECT_DOUBLE_EQ(data.eggOptions.criterionLevel, 0.35);
    EXPECT_EQ(data.eggOptions.cqMethod, 0);

    AnalyzerData overlaid;
    changeEverything(overlaid);
    {
        LoadableFromXML::OverlayScope overlay;
        // With one attribute given, the other values checked below can have come from
        // changeEverything alone.
        overlaid.loadFromText(analyzerElementText(QStringLiteral("lowestFrequency=\"80\"")));
    }
    EXPECT_DOUBLE_EQ(overlaid.lowestFrequency, 80.0);
    EXPECT_DOUBLE_EQ(overlaid.updatesPerSecond, 25.5);
    EXPECT_DOUBLE_EQ(overlaid.colorMapTop, -33.25);
    EXPECT_EQ(overlaid.windowFunction2, 2);
    EXPECT_TRUE(overlaid.calculatePeaks);
    EXPECT_FALSE(overlaid.preferHarmonicFundamental);
    // No "EggOptions" child: the EGG options keep their values, cqMethod too.
    EXPECT_DOUBLE_EQ(overlaid.eggOptions.criterionLevel, 0.5);
    EXPECT_EQ(overlaid.eggOptions.cqMethod, 2);
}

// Rates and level ranges from a file are held to what the setters allow: a
// zero rate or range would divide by zero in the analysis and the views.
TEST(AnalyzerDataTest, ReadLimitsRatesAndLevelRangesAsTheSettersDo)
{
    struct Case
    {
        const char* attribute;
        const char* value;
        // A pointer to member lets one table cover several fields: a row names the attribute as
        // text and the field where its value must arrive.
        double AnalyzerData::*field;
        double expected;
    };
    // Rates are held between 0.01 and 1000, colorMapTop between -50 and 0, and both level ranges
    // between 5 and 200. Infinity counts as too large and becomes 200, but "nan" cannot be ordered
    // against limits and leaves the default of 12.
    const Case cases[] = {
        {"updatesPerSecond", "0", &AnalyzerData::updatesPerSecond, 0.01},
        {"updatesPerSecond", "-3", &AnalyzerData::updatesPerSecond, 0.01},
        {"updatesPerSecond", "5000", &AnalyzerData::updatesPerSecond, 1000.0},
        {"updatesPerSecond", "20.5", &AnalyzerData::updatesPerSecond, 20.5},
        {"updatesPerSecond", "nan", &AnalyzerData::updatesPerSecond, 12.0},
        {"pitchUpdatesPerSecond", "0", &AnalyzerData::pitchUpdatesPerSecond, 0.01},
        {"pitchUpdatesPerSecond", "1e9", &AnalyzerData::pitchUpdatesPerSecond, 1000.0},
        {"colorMapTop", "10", &AnalyzerData::colorMapTop, 0.0},
        {"colorMapTop", "-80", &AnalyzerData::colorMapTop, -50.0},
        {"colorMapTop", "-35.5", &AnalyzerData::colorMapTop, -35.5},
        {"colorMapRange", "0", &AnalyzerData::colorMapRange, 5.0},
        {"colorMapRange", "500", &AnalyzerData::colorMapRange, 200.0},
        {"colorMapRange", "inf", &AnalyzerData::colorMapRange, 200.0},
        {"normalizedSpectrumRange", "0", &AnalyzerData::normalizedSpectrumRange, 5.0},
        {"normalizedSpectrumRange", "250", &AnalyzerData::normalizedSpectrumRange, 200.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.attribute) + "=" + c.value);
        AnalyzerData data;
        data.loadFromText(analyzerElementText(QStringLiteral("%1=\"%2\"").arg(QLatin1String(c.attribute), QLatin1String(c.value))));
        // Member access binds tighter than .*, so this reads as data.*(c.field).
        EXPECT_DOUBLE_EQ(data.*c.field, c.expected);
    }

    AnalyzerData data;
    data.loadFromText(analyzerElementText(QStringLiteral("updatesPerSecond=\"0\" numPointsPerTransform=\"8192\"")));
    // The rate of 0 has become 0.01, and 44100 / 0.01 would be 4410000 samples, so the transform
    // size of 8192 decides the result. The HD size is 32768 here and does not limit it.
    EXPECT_EQ(data.getEffectiveWindowSize(44100), 8192);
}

TEST(AnalyzerDataTest, EnumeratedValuesFallBack)
{
    // In the first table a window function that is not accepted becomes 6 even in an overlay read,
    // where a missing one keeps the 2. These rows have no EggOptions element, yet cqMethod falls
    // back to 0 in a plain read; an overlay read keeps the 1.
    struct Case
    {
        const char* attributes;
        bool overlay;
        int32_t windowFunction;
        int32_t cqMethod;
    };
    // The record holds windowFunction2 2 and cqMethod 1 before each read.
    const Case cases[] = {
        {"windowFunction2=\"0\"", false, 0, 0},
        {"windowFunction2=\"9\"", false, 6, 0},
        {"windowFunction2=\"-1\"", false, 6, 0},
        {"windowFunction2=\"\"", false, 6, 0},
        {"windowFunction2=\"9\"", true, 6, 1},
        {"", true, 2, 1},
    };
    // Here the attributes sit on an EggOptions child. A method out of range becomes 0 even while
    // overlaying, whereas a missing or empty one keeps the 1. windowFunction2 is not mentioned, so
    // it ends as 6 after a plain read and 2 after an overlay read.
    const Case eggCases[] = {
        {"cqMethod=\"2\"", false, 6, 2},
        {"cqMethod=\"3\"", false, 6, 0},
        {"cqMethod=\"-2\"", true, 2, 0},
        {"cqMethod=\"\"", true, 2, 1},
        {"", true, 2, 1},
    };
    auto check = [](const Case& c, bool inEgg) {
        SCOPED_TRACE(std::string(c.attributes) + (c.overlay ? " (overlay)" : ""));
        AnalyzerData data;
        // 2 and 1 differ from the fallbacks 6 and 0, so a kept value can be told from a reset one.
        data.windowFunction2 = 2;
        data.eggOptions.cqMethod = 1;
        std::unique_ptr<LoadableFromXML::OverlayScope> overlay;
        if (c.overlay) overlay = std::make_unique<LoadableFromXML::OverlayScope>();
        const QString attributes = QLatin1String(c.attributes);
        if (inEgg)
            data.loadFromText(analyzerElementText(QString(), QStringLiteral("<EggOptions %1/>").arg(attributes)));
        else
            data.loadFromText(analyzerElementText(attributes));
        EXPECT_EQ(data.windowFunction2, c.windowFunction);
        EXPECT_EQ(data.eggOptions.cqMethod, c.cqMethod);
    };
    for (const Case& c : cases) check(c, false);
    for (const Case& c : eggCases) check(c, true);
}

TEST(AnalyzerDataTest, HighPassFilterIsAlwaysOnAfterRead)
{
    AnalyzerData data;
    // The flag has to start as false and be written as false; otherwise a true after the read
    // would not show that the text was overruled.
    ASSERT_FALSE(data.useHighPassFilterBeforePitch);
    const QString text = writeText(data);
    ASSERT_TRUE(text.contains(QStringLiteral("useHighPassFilterBeforePitch=\"false\"")));
    AnalyzerData read;
    read.loadFromText(text);
    EXPECT_TRUE(read.useHighPassFilterBeforePitch);
}

TEST(AnalyzerDataTest, ReadingTheWrittenTextAndWritingAgainGivesTheSameText)
{
    AnalyzerData data;
    changeEverything(data);
    data.useHighPassFilterBeforePitch = true;  // what every read leaves
    const QString first = writeText(data);

    AnalyzerData read;
    read.loadFromText(first);
    // Equal texts also cover the fields not compared below. The sizes are written out, so the read
    // does not fall back to its starting value of 1024.
    EXPECT_EQ(writeText(read), first);
    EXPECT_EQ(read.numPointsPerTransform, 4096);
    EXPECT_DOUBLE_EQ(read.colorMapTop, -33.25);
    EXPECT_DOUBLE_EQ(read.eggOptions.criterionLevel, 0.5);
    EXPECT_EQ(read.eggOptions.cqMethod, 2);
}

TEST(AnalyzerDataTest, NumbersUseADecimalPointInACommaLocale)
{
    ThreadLocaleScope german("de_DE.UTF-8");
    // Without the locale the numbers would not meet a decimal comma, so a pass would mean nothing.
    if (!german.isValid()) GTEST_SKIP() << "de_DE.UTF-8 is not installed";
    AnalyzerData data;
    data.updatesPerSecond = 25.5;
    const QString text = writeText(data);
    EXPECT_TRUE(text.contains(QStringLiteral("updatesPerSecond=\"25.5\"")));

    AnalyzerData read;
    read.loadFromText(text);
    EXPECT_DOUBLE_EQ(read.updatesPerSecond, 25.5);
    // Both numbers are in the text that was read. Parsing that followed the locale would stop at
    // the point and give 25 and 0.
    EXPECT_DOUBLE_EQ(read.pitchThreshold, 0.85);
}

TEST(AnalyzerDataTest, SettersClamp)
{
    AnalyzerData data;
    // These setters return the value they stored after limiting it, so a caller learns what took
    // effect: 10 is above the top limit and comes back as 0.
    EXPECT_DOUBLE_EQ(data.setColorMapTop(10), 0.0);
    EXPECT_DOUBLE_EQ(data.setColorMapTop(-80), -50.0);
    EXPECT_DOUBLE_EQ(data.colorMapTop, -50.0);
    EXPECT_DOUBLE_EQ(data.setColorMapRange(1), 5.0);
    EXPECT_DOUBLE_EQ(data.setColorMapRange(500), 200.0);
    EXPECT_DOUBLE_EQ(data.setNormalizedSpectrumRange(2), 5.0);
    EXPECT_DOUBLE_EQ(data.setNormalizedSpectrumRange(70), 70.0);
    data.setUpdatesPerSecond(0);
    EXPECT_DOUBLE_EQ(data.updatesPerSecond, 0.01);
    data.setPitchUpdatesPerSecond(2000);
    EXPECT_DOUBLE_EQ(data.pitchUpdatesPerSecond, 1000.0);
    // NaN must not get into the field, since it would spread through later divisions. The rate is
    // still 0.01 afterwards, as left by the call with 0.
    data.setUpdatesPerSecond(std::nan(""));
    EXPECT_DOUBLE_EQ(data.updatesPerSecond, 0.01);
}

TEST(AnalyzerDataTest, TransformSizeSetters)
{
    AnalyzerData data;
    // With true as second argument the size is held between 2^8 and 2^20. A transform size above
    // the HD size pulls that one up with it, here from 32768 to 65536.
    data.setNumPointsPerTransform(65536, true);
    EXPECT_EQ(data.numPointsPerTransform, 65536);
    EXPECT_EQ(data.numPointsPerHDTransform, 65536);

    // Going down leaves the HD size alone: 100 becomes 256, while the 65536 stays.
    data.setNumPointsPerTransform(100, true);
    EXPECT_EQ(data.numPointsPerTransform, 256);
    EXPECT_EQ(data.numPointsPerHDTransform, 65536);
    // With false the size is stored as given, even below the lower bound and not a power of two.
    data.setNumPointsPerTransform(100, false);
    EXPECT_EQ(data.numPointsPerTransform, 100);

    data.setNumPointsPerHDTransform(8, true);
    EXPECT_EQ(data.numPointsPerHDTransform, 256);
    // The coupling works one way. The HD size may drop below the transform size, here 64 against
    // 100, without changing it.
    data.setNumPointsPerHDTransform(64, false);
    EXPECT_EQ(data.numPointsPerHDTransform, 64);
    EXPECT_EQ(data.numPointsPerTransform, 100);
}

TEST(AnalyzerDataTest, EffectiveWindowSize)
{
    struct Case
    {
        int32_t sampleRate;
        double updatesPerSecond;
        bool maximumResolution;
        int32_t expected;
    };
    // Sample rate divided by update rate gives the samples per update, which are rounded up to a
    // multiple of 16 and capped by the transform sizes. 5 / 2 = 2.5 gives 16, while 32 / 2 = 16 is
    // already a multiple and stays. A sample rate of 0 gives 0 and not 16. With maximum
    // resolution, 8000 / 1000 = 8 is ignored and the cap itself is returned.
    const Case cases[] = {
        {44100, 12.0, false, 3680},   // 3675 rounded up to a multiple of 16
        {48000, 1.0, false, 8192},    // limited by the transform size
        {48000, 1.0, true, 8192},
        {8000, 1000.0, true, 8192},   // maximum resolution ignores the rate
        {16, 1.0, false, 16},
        {17, 1.0, false, 32},
        {1, 1.0, false, 16},
        {0, 1.0, false, 0},
        {5, 2.0, false, 16},
        {32, 2.0, false, 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sampleRate);
        AnalyzerData data;
        data.setUpdatesPerSecond(c.updatesPerSecond);
        data.setUseMaximumFreqResolution(c.maximumResolution);
        EXPECT_EQ(data.getEffectiveWindowSize(c.sampleRate), c.expected);
    }

    AnalyzerData small;
    small.setNumPointsPerTransform(8192, true);
    // The HD size has to be set second, because setting a transform size of 8192 would raise a
    // smaller HD size again. As the smaller of the two, it then caps the 48000 samples per update
    // at 1024.
    small.setNumPointsPerHDTransform(1024, true);
    small.setUpdatesPerSecond(1.0);
    EXPECT_EQ(small.getEffectiveWindowSize(48000), 1024);
}
