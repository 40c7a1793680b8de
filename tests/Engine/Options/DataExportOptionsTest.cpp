/*
 * Checks the defaults of ExportDataOptions and how it is read from and written to a "DataExport"
 * element. Loading works on top of the values already in the record: missing or empty attributes
 * normally leave a field alone. longTermRange differs, since outside an overlay scope a missing
 * value puts it back to 1. Written output is checked both attribute by attribute, through a parsed
 * document, and by loading the text into a second record.
 */
#include "Options/DataExportOptions.h"
#include "Platform/FileUtils.h"
#include "Xml/AdvXMLParser.h"
#include "../Settings/SettingsTestSupport.h"
#include <gtest/gtest.h>

using Options::ExportDataOptions;

namespace {

// Adds nothing to the shared fixture; TEST_F takes the suite name from the class, so this gives
// these tests a name of their own.
class DataExportOptionsTest : public SettingsFileFixture
{
};

// The record's element as written, parsed back.
std::unique_ptr<AdvXMLParser::Document> writtenExportDocument(LoadableFromXML& record)
{
    QString text;
    record.writeToText(text, false);
    return parse(text);
}

// Returns a marker text for a missing attribute, so a failed comparison shows the absence instead
// of reading through a null node, and absence stays distinct from an empty value.
QString exportedAttribute(const AdvXMLParser::Document& document, const char* name)
{
    const AdvXMLParser::XMLNode* node = document.getRoot()->findAttribute(QLatin1String(name));
    return AdvXMLParser::isNull(node) ? QStringLiteral("<absent>") : node->getValue();
}

} // namespace

TEST_F(DataExportOptionsTest, DefaultsAreTheDocumentedOnes)
{
    ExportDataOptions options;
    EXPECT_EQ(options.getElementName(), QStringLiteral("DataExport"));
    // The default depends on the machine, so it is compared with a fresh call rather than a fixed
    // path.
    EXPECT_EQ(options.exportPath, getDocumentsFolder());
    EXPECT_TRUE(options.baseName.isEmpty());
    EXPECT_FALSE(options.makeNamesUnique);
    EXPECT_TRUE(options.appendToExisting);
    EXPECT_TRUE(options.useRecordingFilename);
    EXPECT_FALSE(options.useRecordingFolder);
    EXPECT_TRUE(options.useLongTermContent);
    EXPECT_EQ(options.longTermContent, 0);
    EXPECT_EQ(options.shortTermContent, 0);
    EXPECT_EQ(options.longTermRange, 1);
}

TEST_F(DataExportOptionsTest, LongTermRangeOutsideItsThreeValuesReadsAsOne)
{
    const struct
    {
        const char* attributes;
        bool overlay;
        int32_t expected;
    } cases[] = {
        {"longTermRange=\"0\"", false, 0},
        {"longTermRange=\"2\"", false, 2},
        {"longTermRange=\"5\"", false, 1},
        {"longTermRange=\"-1\"", false, 1},
        {"longTermRange=\"3\"", true, 1},
        {"", false, 1},
        {"longTermRange=\"\"", false, 1},
        // Read over the defaults, a missing value keeps what was there.
        {"", true, 2},
        {"longTermRange=\"\"", true, 2},
    };
    for (const auto& c : cases) {
        ExportDataOptions options;
        // Preset to 2 because the fallback is 1: for a missing value, 2 afterwards means the field
        // was kept and 1 means it was reset.
        options.longTermRange = 2;
        const QString text = QStringLiteral("<DataExport %1/>").arg(QLatin1String(c.attributes));
        if (c.overlay) {
            // The scope acts for as long as the object lives, so the load has to happen inside
            // this block, and the next case starts without it. An invalid 3 still becomes 1 here;
            // only missing or empty values are kept.
            LoadableFromXML::OverlayScope overlay;
            ASSERT_TRUE(options.loadFromText(text));
        } else {
            ASSERT_TRUE(options.loadFromText(text));
        }
        EXPECT_EQ(options.longTermRange, c.expected) << c.attributes << (c.overlay ? " (overlay)" : "");
    }
}

TEST_F(DataExportOptionsTest, MissingOrEmptyValuesKeepTheirFieldsAndBoolsAreTrueOnlyForTrue)
{
    ExportDataOptions options;
    // Values that differ from the defaults, so a kept field cannot be confused with one set back
    // to its default.
    options.exportPath = QStringLiteral("/data/out");
    options.baseName = QStringLiteral("take");
    options.longTermContent = 3;
    ASSERT_TRUE(options.loadFromText(QStringLiteral(
        "<DataExport baseName=\"\" makeNamesUnique=\"TRUE\" useRecordingFolder=\"true\" useLongTermContent=\"1\" "
        "shortTermContent=\"7\"/>")));
    EXPECT_EQ(options.exportPath, QStringLiteral("/data/out"));
    // An empty attribute counts as missing, so loading baseName="" does not clear a name that is
    // already set.
    EXPECT_EQ(options.baseName, QStringLiteral("take"));
    EXPECT_TRUE(options.appendToExisting);  // absent: stays true
    EXPECT_FALSE(options.makeNamesUnique);  // only "true" is true
    EXPECT_TRUE(options.useRecordingFolder);
    // The default is true, yet "1" turns it off: a value that is present but is not exactly "true"
    // reads as false and does not keep the field.
    EXPECT_FALSE(options.useLongTermContent);
    EXPECT_EQ(options.longTermContent, 3);
    EXPECT_EQ(options.shortTermContent, 7);
}

TEST_F(DataExportOptionsTest, WrittenValuesReadBackAndBoolsAreWords)
{
    ExportDataOptions options;
    // Quotes and an ampersand have to be escaped inside an attribute, so this path only survives
    // if writing and reading agree on that.
    options.exportPath = QStringLiteral("/home/u/Documents/Export \"A\" & B");
    options.baseName = QStringLiteral("Stimme");
    // Each boolean is set to the opposite of its default and the numbers differ from theirs too,
    // so a field lost on the way shows up in the fresh record below.
    options.makeNamesUnique = true;
    options.appendToExisting = false;
    options.useRecordingFilename = false;
    options.useRecordingFolder = true;
    options.useLongTermContent = false;
    options.longTermContent = 4;
    options.shortTermContent = -2;
    options.longTermRange = 2;
    const auto document = writtenExportDocument(options);
    // Must stop the test here, as the document is dereferenced in the following checks.
    ASSERT_TRUE(document);
    EXPECT_EQ(exportedAttribute(*document, "appendToExisting"), QStringLiteral("false"));
    EXPECT_EQ(exportedAttribute(*document, "makeNamesUnique"), QStringLiteral("true"));
    EXPECT_EQ(exportedAttribute(*document, "longTermRange"), QStringLiteral("2"));
    EXPECT_EQ(exportedAttribute(*document, "shortTermContent"), QStringLiteral("-2"));

    QString text;
    options.writeToText(text, false);
    ExportDataOptions back;
    ASSERT_TRUE(back.loadFromText(text));
    EXPECT_EQ(back.exportPath, options.exportPath);
    EXPECT_EQ(back.baseName, options.baseName);
    EXPECT_TRUE(back.makeNamesUnique);
    EXPECT_FALSE(back.appendToExisting);
    EXPECT_FALSE(back.useRecordingFilename);
    EXPECT_TRUE(back.useRecordingFolder);
    EXPECT_FALSE(back.useLongTermContent);
    EXPECT_EQ(back.longTermContent, 4);
    EXPECT_EQ(back.shortTermContent, -2);
    EXPECT_EQ(back.longTermRange, 2);
}
