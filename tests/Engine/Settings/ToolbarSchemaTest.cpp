/*
 * Checks how a toolbar schema is read from XML text into rows of tools and separators, and how it
 * is written back. Most tests hand a toolbar fragment to schemaFrom, which wraps it in the
 * elements a schema needs and loads it, and then inspect table.rows. Each row is a list of entries
 * that carry a command number, an icon flag, a separator flag and a width. The writing tests go
 * the other way through versionedText and load or search the text it returns. The last test
 * changes the process-wide toolbar table and has to put its rows back.
 */
#include "Settings/CommandNameTable.h"
#include "Settings/ToolbarSchema.h"
#include "Xml/AdvXMLParser.h"
#include "Xml/XmlParser.h"
#include "TestSupport.h"
#include <gtest/gtest.h>
#include <memory>

using AdvXMLParser::Element;

namespace {

class ToolbarSchemaTest : public testing::Test
{
protected:
    // Lives as long as the test object, so number texts are read and written under one known
    // locale. A test can open a second scope inside it, which ends first.
    ThreadLocaleScope locale;
};

QString versionedText(LoadableFromXML& record)
{
    // The true asks for the version as well, unlike writeText in the shared support header, which
    // passes false.
    QString text;
    record.writeToText(text, true);
    return text;
}

ToolbarSchema schemaFrom(const QString& toolbars, const QString& attributes = QString())
{
    // Attributes go into the root's start tag and toolbars inside the Toolbars element. Both
    // markers are filled by one arg call, so a percent sign and digit inside the first text would
    // not be taken for the second marker.
    ToolbarSchema schema;
    schema.loadFromText(QStringLiteral("<ToolbarSchema %1><Toolbars>%2</Toolbars></ToolbarSchema>")
                            .arg(attributes, toolbars));
    return schema;
}

} // namespace

TEST_F(ToolbarSchemaTest, RowsAreChildrenOfToolbarsWhoseNameStartsWithRow)
{
    // Row1, Rows and the two plain Row elements match by prefix, so four rows result, in document
    // order and without a mark of which toolbar they came from. Column fails the prefix and
    // NotAToolbar is not searched at all.
    ToolbarSchema schema = schemaFrom(QStringLiteral(
        "<Toolbar><Row1><Tool id=\"ID_FILE_NEW\"/></Row1><Rows/><Column><Tool/></Column></Toolbar>"
        "<Toolbar><Row><Tool id=\"ID_FILE_OPEN\"/></Row><Row><Tool id=\"ID_FILE_SAVE\"/></Row></Toolbar>"
        "<NotAToolbar><Row><Tool/></Row></NotAToolbar>"));
    const auto& rows = schema.table.rows;
    // A fatal check, because the lines below index into the rows and would read past the end if
    // one were absent.
    ASSERT_EQ(rows.size(), 4u);
    ASSERT_EQ(rows[0].size(), 1u);
    // The ids ID_FILE_NEW, ID_FILE_OPEN and ID_FILE_SAVE become the command numbers 0, 1 and 2.
    EXPECT_EQ(rows[0][0].command, 0);
    EXPECT_TRUE(rows[1].empty());
    EXPECT_EQ(rows[2][0].command, 1);
    EXPECT_EQ(rows[3][0].command, 2);
}

TEST_F(ToolbarSchemaTest, ElementsOfARow)
{
    // Seven children must give seven entries: Spacer is not dropped but becomes an entry like a
    // Tool without an id, with noCommand and its icon shown.
    ToolbarSchema schema = schemaFrom(QStringLiteral(
        "<Toolbar><Row>"
        "<Tool id=\"ID_FILE_NEW\"/><Separator width=\"8.5\"/><Tool/><Spacer/>"
        "<Tool id=\"ID_EDIT_UNDO\" showIcon=\"True\"/><Tool id=\"ID_EDIT_REDO\" showIcon=\"false\"/>"
        "<Separator/>"
        "</Row></Toolbar>"));
    ASSERT_EQ(schema.table.rows.size(), 1u);
    const auto& row = schema.table.rows[0];
    struct Expected
    {
        bool isSeparator;
        bool showIcon;
        float width;
        int32_t command;
    };
    // In the order of the XML above. A missing showIcon means true and a missing width means 0;
    // separators carry noCommand.
    const Expected expected[] = {
        {false, true, 0.0f, 0},
        {true, true, 8.5f, CommandNameTable::noCommand},
        {false, true, 0.0f, CommandNameTable::noCommand},
        {false, true, 0.0f, CommandNameTable::noCommand},
        {false, false, 0.0f, 11},  // "True" is not "true"
        {false, false, 0.0f, 12},
        {true, true, 0.0f, CommandNameTable::noCommand},
    };
    // Must hold before the loop, which uses one index for both lists.
    ASSERT_EQ(row.size(), std::size(expected));
    for (size_t i = 0; i < row.size(); ++i) {
        EXPECT_EQ(row[i].isSeparator, expected[i].isSeparator) << i;
        EXPECT_EQ(row[i].showIcon, expected[i].showIcon) << i;
        EXPECT_FLOAT_EQ(row[i].width, expected[i].width) << i;
        EXPECT_EQ(row[i].command, expected[i].command) << i;
    }
}

TEST_F(ToolbarSchemaTest, ReadingReplacesTheRowsAndTheFlags)
{
    ToolbarSchema schema = schemaFrom(QStringLiteral("<Toolbar><Row><Tool/></Row></Toolbar>"),
                                      QStringLiteral("readOnly=\"true\" isDefault=\"true\""));
    EXPECT_TRUE(schema.readOnly);
    EXPECT_TRUE(schema.isDefault);
    ASSERT_EQ(schema.table.rows.size(), 1u);

    // Reading again does not add rows; missing flags stay.
    schema.loadFromText(QStringLiteral("<ToolbarSchema><Toolbars><Toolbar><Row/></Toolbar></Toolbars></ToolbarSchema>"));
    // One row here, not two: the row from the first load is gone. The text names no flags, so
    // readOnly keeps its earlier true.
    EXPECT_EQ(schema.table.rows.size(), 1u);
    EXPECT_TRUE(schema.readOnly);
    schema.loadFromText(QStringLiteral("<ToolbarSchema readOnly=\"yes\"><Toolbars/></ToolbarSchema>"));
    EXPECT_TRUE(schema.table.rows.empty());
    // "yes" is present but is not "true", so it turns the flag off, while the absent isDefault is
    // left alone.
    EXPECT_FALSE(schema.readOnly);
    EXPECT_TRUE(schema.isDefault);

    // Without a "Toolbars" child the table ends up empty.
    schema = schemaFrom(QStringLiteral("<Toolbar><Row><Tool/></Row></Toolbar>"));
    // The schema holds a row before this load, so an empty table afterwards shows that the old
    // rows were removed.
    schema.loadFromText(QStringLiteral("<ToolbarSchema/>"));
    EXPECT_TRUE(schema.table.rows.empty());
}

TEST_F(ToolbarSchemaTest, WrittenSchemeReadsBackWithItsRows)
{
    // The sample mixes the cases that could get lost in writing: a hidden icon, a fractional and a
    // zero width, a tool without an id, a numbered row name and a second toolbar.
    ToolbarSchema original = schemaFrom(QStringLiteral(
        "<Toolbar><Row><Tool id=\"ID_FILE_NEW\"/><Separator width=\"12.25\"/>"
        "<Tool id=\"IDC_MASTERVOLUME\" showIcon=\"false\"/><Separator width=\"0\"/></Row>"
        "<Row2><Tool id=\"ID_TOOLS_PLAY\"/></Row2></Toolbar>"
        "<Toolbar><Row><Tool/></Row></Toolbar>"),
        QStringLiteral("readOnly=\"true\""));

    const QString text = versionedText(original);
    ToolbarSchema copy;
    ASSERT_TRUE(copy.loadFromText(text));
    EXPECT_TRUE(copy.readOnly);
    EXPECT_FALSE(copy.isDefault);
    ASSERT_EQ(copy.table.rows.size(), original.table.rows.size());
    for (size_t r = 0; r < original.table.rows.size(); ++r) {
        const auto& a = original.table.rows[r];
        const auto& b = copy.table.rows[r];
        ASSERT_EQ(a.size(), b.size()) << r;
        for (size_t i = 0; i < a.size(); ++i) {
            EXPECT_EQ(a[i].isSeparator, b[i].isSeparator);
            EXPECT_EQ(a[i].showIcon, b[i].showIcon);
            EXPECT_FLOAT_EQ(a[i].width, b[i].width);
            EXPECT_EQ(a[i].command, b[i].command);
        }
    }
    // And the text is stable from then on.
    EXPECT_EQ(versionedText(copy), text);
}

TEST_F(ToolbarSchemaTest, SeparatorWidthUsesADecimalPointInAnyLocale)
{
    // Opened after the fixture's scope, so German rules, with a decimal comma, apply to both the
    // load and the write below.
    ThreadLocaleScope german("de_DE.UTF-8");
    if (!german.isValid()) GTEST_SKIP() << "de_DE.UTF-8 is not installed";
    ToolbarSchema schema = schemaFrom(QStringLiteral("<Toolbar><Row><Separator width=\"2.5\"/></Row></Toolbar>"));
    ASSERT_EQ(schema.table.rows.size(), 1u);
    EXPECT_FLOAT_EQ(schema.table.rows[0][0].width, 2.5f);
    const QString text = versionedText(schema);
    EXPECT_TRUE(text.contains(QStringLiteral("width=\"2.5\""))) << text.toStdString();
}

TEST_F(ToolbarSchemaTest, ManagerKeepsSchemesAndTheProcessWideTableTakesRows)
{
    ToolbarSchemaManager manager;
    EXPECT_EQ(manager.getElementName(), QStringLiteral("ToolbarSchemaTable"));
    // The current attribute picks the schema by its name; without a match there would be no Basic
    // schema to look at below.
    ASSERT_TRUE(manager.loadFromText(QStringLiteral(
        "<ToolbarSchemaTable current=\"Basic\">"
        "<ToolbarSchema name=\"Basic\"><Toolbars><Toolbar><Row><Tool id=\"ID_FILE_OPEN\"/></Row></Toolbar>"
        "</Toolbars></ToolbarSchema></ToolbarSchemaTable>")));
    ASSERT_NE(manager.currentSchema, nullptr);
    ASSERT_EQ(manager.currentSchema->table.rows.size(), 1u);

    ToolbarTable::ToolbarTableInstance& table = ToolbarTable::getInstance();
    EXPECT_EQ(&table, &ToolbarTable::getInstance());
    // The table is one object for the whole process, so its rows are copied here and put back
    // below; otherwise later tests would see this test's row.
    const auto saved = table.rows;
    table.rows = manager.currentSchema->table.rows;
    EXPECT_EQ(ToolbarTable::getInstance().rows[0][0].command, 1);
    table.rows = saved;
    EXPECT_EQ(table.getElementName(), QStringLiteral("ToolbarTable"));
}
