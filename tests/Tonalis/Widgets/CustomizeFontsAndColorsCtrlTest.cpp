/*
 * Builds a fonts-and-colours property tree from generated schemas and checks it from three sides:
 * the rows it shows, the schema it reads back, and what it tells its client. distinctScheme makes
 * the input, with a salt that tells one schema from another, and numberedRows turns the tree's
 * properties into a list that can be walked or compared. Data goes in through buildTree or
 * updateValues and comes out through getSchema into a second schema. Each test creates a
 * StringTableQt before the tree, and the expected captions are looked up through the StringTable
 * singleton.
 */
#include "Shell/StringTableQt.h"
#include "Views/ViewWidgets/WidgetTestSupport.h"
#include "Widgets/CustomizeFontsAndColorsCtrl.h"
#include <QTest>
#include <gtest/gtest.h>
#include <map>
#include <vector>

namespace {

using FontsTreeProperty = CustomizeUIPropertyCtrl::QtProperty;

// Packs red into the lowest byte, then green, then blue: (1, 2, 3) gives 0x030201. Nothing is
// masked, so each argument has to lie in 0-255; a larger one would spill into the next channel.
constexpr uint32_t fontsTreeRgb(int r, int g, int b)
{
    return static_cast<uint32_t>(r) | (static_cast<uint32_t>(g) << 8) | (static_cast<uint32_t>(b) << 16);
}

// Keeps one entry per notification, repeats included, so a change reported twice shows up as a
// size of 2. The new value is dropped; the tests read values back through getSchema instead.
struct FontsTreeClient : CustomizeUIPropertyCtrl::Client
{
    void OnPropertyChanged(FontsTreeProperty* row, const QVariant&) override { rows.push_back(row); }
    std::vector<FontsTreeProperty*> rows;
};

// A scheme whose every entry and slot holds a value of its own (so a row
// showing a neighbour's value is seen): distinct colours and widths, the
// switch off, faces "Face<i>" at fractional sizes, odd slots bold.
FontAndColorSchema distinctScheme(int salt)
{
    FontAndColorSchema scheme;
    ColorTable::ColorTableInstance& colors = scheme.colorTable;
    for (int i = 0; i < ColorTable::numEntries; ++i) {
        // Switches are sorted out first and headings get no colour at all, so a heading keeps what
        // a default-constructed schema holds.
        if (colors.isSwitch(i))
            colors.setFlag(i, false);
        else if (!colors.isHeading(i))
            colors.setColor(i, fontsTreeRgb(i, (salt + 3 * i) & 0xFF, 255 - i));
        // Multiples of 0.25 are exact in float, so they survive the trip through double unchanged.
        // Entry 9 with salt 1 gets 0.25 * (2 + 1) = 0.75. Adjacent entries differ, while entries
        // seven apart share a width.
        colors.setWidth(i, 0.25f * static_cast<float>(i % 7 + salt));
    }
    // Slot 3 with salt 1 becomes "Face4" at 11.5 points, bold because 3 is odd. The half point
    // reveals a size rounded to an integer on the way.
    for (int slot = 0; slot < FontTable::numFonts; ++slot)
        scheme.fontTable.fonts[slot] =
            FontTable::FontSpec(QStringLiteral("Face%1").arg(slot + salt), 7.5 + slot + salt, slot % 2 == 1);
    return scheme;
}

QString fontsTreeText(int id)
{
    QString text;
    StringTable::getInstance()->getText(id, text);
    return text;
}

// Sorts by property number, whatever order the manager lists its properties in. Properties with a
// negative number are skipped, and two sharing a number would collapse into one entry, so a check
// on the size also notices duplicates.
std::vector<FontsTreeProperty*> numberedRows(CustomizeUIPropertyCtrl& tree)
{
    std::map<int, FontsTreeProperty*> byNumber;
    for (FontsTreeProperty* property : tree.propertyManager()->properties()) {
        const int number = tree.getPropertyNumber(property);
        if (number >= 0)
            byNumber[number] = property;
    }
    std::vector<FontsTreeProperty*> rows;
    for (const auto& entry : byNumber)
        rows.push_back(entry.second);
    return rows;
}

} // namespace

// The tree of the default table: 144 numbered rows, numbered 0-143 in the
// order they stand: "Fonts" with the ten slots, then "Colors" with the
// sixteen category groups, which hold 85 colour rows (30 followed by their
// thickness row, captioned with "Thickness" appended without a space) and
// the one switch. Value rows are built collapsed. A second build replaces
// the rows with the same numbers.
TEST(CustomizeFontsAndColorsCtrlTest, BuildTreeShowsFontsThenColoursByCategory)
{
    StringTableQt strings;
    const FontAndColorSchema scheme = distinctScheme(1);
    CustomizeFontsAndColorsCtrl tree;
    tree.resize(360, 500);
    tree.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&tree));
    // The second pass builds into the same tree, so rows left over from the first would upset the
    // counts and numbers below.
    for (int build = 0; build < 2; ++build) {
        SCOPED_TRACE(build);
        tree.buildTree(scheme);
        const std::vector<FontsTreeProperty*> rows = numberedRows(tree);
        // 1 "Fonts" + 10 slots + 1 "Colors" + 16 categories + 85 colours + 30 thicknesses + 1
        // switch = 144. It is an ASSERT because the walk below indexes rows without a bounds
        // check.
        ASSERT_EQ(rows.size(), 144u);
        // With 144 different non-negative numbers in ascending order, a last one of 143 means that
        // none is missing in between.
        EXPECT_EQ(tree.getPropertyNumber(rows.back()), 143);

        ASSERT_EQ(tree.topLevelItems().size(), 2);
        FontsTreeProperty* fonts = tree.topLevelItems()[0]->property();
        FontsTreeProperty* colors = tree.topLevelItems()[1]->property();
        EXPECT_EQ(fonts->propertyName(), QStringLiteral("Fonts"));
        EXPECT_EQ(colors->propertyName(), QStringLiteral("Colors"));
        EXPECT_EQ(fonts->subProperties().size(), FontTable::numFonts);
        EXPECT_EQ(colors->subProperties().size(), 16);

        // Cursor into the numbered rows. Each expected row takes the next position, so one that is
        // missing, extra or out of order shifts the comparisons after it.
        size_t next = 0;
        EXPECT_EQ(rows[next++], fonts);
        for (int slot = 0; slot < FontTable::numFonts; ++slot) {
            SCOPED_TRACE(slot);
            CustomizeUIPropertyCtrl::QtVariantProperty* font = tree.getFontRow(slot);
            ASSERT_NE(font, nullptr);
            EXPECT_EQ(rows[next++], font);
            EXPECT_EQ(tree.findParentProperty(font), fonts);
            // The slot captions have consecutive string ids from 180, so slot 3 is looked up as
            // 183.
            EXPECT_EQ(font->propertyName(), fontsTreeText(180 + slot));
            EXPECT_FALSE(tree.isExpanded(tree.items(font).first()));
            const QFont shown = font->value().value<QFont>();
            EXPECT_EQ(shown.family(), scheme.fontTable.fonts[slot].face);
            EXPECT_DOUBLE_EQ(shown.pointSizeF(), scheme.fontTable.fonts[slot].size);
            EXPECT_EQ(shown.bold(), scheme.fontTable.fonts[slot].bold);
        }
        EXPECT_EQ(rows[next++], colors);

        int groups = 0, colours = 0, thicknesses = 0, switches = 0;
        // Set by the latest heading entry and used as the expected parent of the colour and
        // thickness rows that follow, which relies on a heading coming before its colours in the
        // table.
        FontsTreeProperty* category = nullptr;
        const ColorTable::ColorTableInstance& table = scheme.colorTable;
        for (int i = 0; i < ColorTable::numEntries; ++i) {
            SCOPED_TRACE(i);
            const QString caption = fontsTreeText(table.nameIds[i]);
            if (table.isHeading(i)) {
                ++groups;
                category = rows[next++];
                EXPECT_EQ(category->propertyName(), caption);
                EXPECT_EQ(tree.findParentProperty(category), colors);
                EXPECT_TRUE(tree.isGroupProperty(category));
                EXPECT_EQ(tree.getColorRow(i), nullptr);
                continue;
            }
            if (table.isSwitch(i)) {
                ++switches;
                CustomizeUIPropertyCtrl::QtVariantProperty* flag = tree.getFlagRow(i);
                ASSERT_NE(flag, nullptr);
                EXPECT_EQ(rows[next++], flag);
                EXPECT_EQ(flag->propertyType(), QVariant::Bool);
                EXPECT_EQ(flag->propertyName(), caption);
                EXPECT_EQ(tree.getColorRow(i), nullptr);
                continue;
            }
            ++colours;
            CustomizeUIPropertyCtrl::QtVariantProperty* colour = tree.getColorRow(i);
            ASSERT_NE(colour, nullptr);
            EXPECT_EQ(rows[next++], colour);
            EXPECT_EQ(tree.findParentProperty(colour), category);
            EXPECT_EQ(colour->propertyName(), caption);
            EXPECT_EQ(colour->value().value<QColor>(), ColorTable::toQColor(table.getColor(i)));
            EXPECT_FALSE(tree.isExpanded(tree.items(colour).first()));
            EXPECT_EQ(tree.getFlagRow(i), nullptr);
            CustomizeUIPropertyCtrl::QtVariantProperty* thickness = tree.getThicknessRow(i);
            // Compares both ways: a thickness row has to exist where the entry has a width and has
            // to be absent where it has none.
            EXPECT_EQ(thickness != nullptr, table.hasWidth(i));
            if (!thickness)
                continue;
            ++thicknesses;
            EXPECT_EQ(rows[next++], thickness);
            EXPECT_EQ(tree.findParentProperty(thickness), category);
            EXPECT_EQ(thickness->propertyName(), caption + QStringLiteral("Thickness"));
            EXPECT_DOUBLE_EQ(thickness->value().toDouble(), table.getWidth(i));
        }
        // Rows remaining after the walk would be ones the table does not account for.
        EXPECT_EQ(next, rows.size());
        // The walk takes its expectations from the table's own predicates, so these literal totals
        // are what notices a change in the table itself.
        EXPECT_EQ(groups, 16);
        EXPECT_EQ(colours, 85);
        EXPECT_EQ(thicknesses, 30);
        EXPECT_EQ(switches, 1);
    }
    EXPECT_EQ(tree.getThicknessRow(ColorTable::RulerLine)->propertyName(), QStringLiteral("RulerLineThickness"));

    // With nothing remembered the groups open and the value rows stay shut.
    Options::ExpansionState::Node node;
    tree.restoreExpansionState(node);
    // The scroll position is restored by a queued call.
    QCoreApplication::processEvents();
    for (FontsTreeProperty* row : numberedRows(tree)) {
        SCOPED_TRACE(row->propertyName().toStdString());
        EXPECT_EQ(tree.isExpanded(tree.items(row).first()), tree.isGroupProperty(row));
    }
    // Paints at once instead of waiting for the event loop, so the saved picture shows the
    // restored expansion. The picture is only saved here, not compared.
    tree.repaint();
    EXPECT_TRUE(WidgetTestSupport::saveScreenArea(QRect(tree.mapToGlobal(QPoint(0, 0)), tree.size()),
                                                  QStringLiteral("CustomizeFontsAndColorsCtrl")));
}

// getSchema gives back what the tree shows, and only that: colours, widths,
// the switch (1 or 0 whatever value came in) and fonts with their fractional
// sizes; headings keep the target's values. A switch entry holding any
// value with a low byte other than 0 shows checked.
TEST(CustomizeFontsAndColorsCtrlTest, GetSchemaReadsBackEveryShownValue)
{
    StringTableQt strings;
    const int flagEntry = ColorTable::AutomaticMarkerColors;
    // Only the low byte decides: 0xFF000002 ends in 02 and shows checked, while 0x100 ends in 00
    // and shows unchecked. They read back as 1 and 0, not as the values that came in.
    const struct {
        const char* name;
        uint32_t flagValue;
        bool checked;
    } cases[] = {
        {"switch 1", 1u, true},
        {"switch 0", 0u, false},
        {"switch low byte set", 0xFF000002u, true},
        {"switch only high bits", 0x100u, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FontAndColorSchema scheme = distinctScheme(2);
        // Written as a raw colour because setFlag is given a bool and could not express values
        // such as 0x100.
        scheme.colorTable.setColor(flagEntry, c.flagValue);
        CustomizeFontsAndColorsCtrl tree;
        tree.buildTree(scheme);
        EXPECT_EQ(tree.getFlagRow(flagEntry)->value().toBool(), c.checked);

        // The target starts with another salt, so an entry getSchema failed to write stands out:
        // entry 10 has green 32 with salt 2 but 39 with salt 9.
        FontAndColorSchema out = distinctScheme(9);
        tree.getSchema(out);
        for (int i = 0; i < ColorTable::numEntries; ++i) {
            SCOPED_TRACE(i);
            if (scheme.colorTable.isHeading(i)) {
                EXPECT_EQ(out.colorTable.getColor(i), distinctScheme(9).colorTable.getColor(i));
                continue;
            }
            const uint32_t expected = i == flagEntry ? (c.checked ? 1u : 0u) : scheme.colorTable.getColor(i);
            EXPECT_EQ(out.colorTable.getColor(i), expected);
            if (scheme.colorTable.hasWidth(i))
                EXPECT_FLOAT_EQ(out.colorTable.getWidth(i), scheme.colorTable.getWidth(i));
        }
        for (int slot = 0; slot < FontTable::numFonts; ++slot)
            EXPECT_EQ(out.fontTable.fonts[slot], scheme.fontTable.fonts[slot]) << slot;
    }

    // Unchecking a switch that came as 1 stores 0.
    FontAndColorSchema scheme = distinctScheme(2);
    scheme.colorTable.setColor(flagEntry, 1u);
    CustomizeFontsAndColorsCtrl tree;
    tree.buildTree(scheme);
    tree.getFlagRow(flagEntry)->setValue(false);
    FontAndColorSchema out;
    tree.getSchema(out);
    EXPECT_EQ(out.colorTable.getColor(flagEntry), 0u);
}

// updateValues keeps every row (so the expansion stays) and shows the new
// scheme without a word to the client; an edit after it is told once, with
// its row, and read back.
TEST(CustomizeFontsAndColorsCtrlTest, UpdateValuesKeepsRowsAndTellsNothing)
{
    StringTableQt strings;
    CustomizeFontsAndColorsCtrl tree;
    FontsTreeClient client;
    // Attached before the build, so the first emptiness check covers notifications from buildTree
    // too.
    tree.setClient(&client);
    tree.buildTree(distinctScheme(1));
    EXPECT_TRUE(client.rows.empty());
    const std::vector<FontsTreeProperty*> before = numberedRows(tree);
    // Value rows are built collapsed, so this row can be open after the update only if its
    // expansion was kept.
    tree.setExpanded(tree.items(tree.getColorRow(ColorTable::Selected)).first(), true);

    // Going from salt 1 to 5 changes the colours, widths and fonts, so the client's silence is not
    // merely due to equal values. The switch is off in both.
    const FontAndColorSchema next = distinctScheme(5);
    tree.updateValues(next);
    EXPECT_TRUE(client.rows.empty());
    // Compares pointers, so rows recreated with the same captions and numbers would not pass.
    EXPECT_EQ(numberedRows(tree), before);
    EXPECT_TRUE(tree.isExpanded(tree.items(tree.getColorRow(ColorTable::Selected)).first()));
    FontAndColorSchema out;
    tree.getSchema(out);
    for (int i = 0; i < ColorTable::numEntries; ++i)
        if (!next.colorTable.isHeading(i))
            EXPECT_EQ(out.colorTable.getColor(i), next.colorTable.getColor(i)) << i;
    for (int slot = 0; slot < FontTable::numFonts; ++slot)
        EXPECT_EQ(out.fontTable.fonts[slot], next.fontTable.fonts[slot]) << slot;

    // Each value differs from the one shown, so it is a real change: widths with salt 5 reach at
    // most 0.25 * (6 + 5) = 2.75, well below 4.5.
    const struct {
        const char* name;
        CustomizeUIPropertyCtrl::QtVariantProperty* row;
        QVariant value;
    } edits[] = {
        {"colour", tree.getColorRow(ColorTable::RulerLine), QColor(1, 2, 3)},
        {"thickness", tree.getThicknessRow(ColorTable::RulerLine), 4.5},
        {"font", tree.getFontRow(FontTable::Piano), QFont(QStringLiteral("Edited"), 11)},
    };
    for (const auto& e : edits) {
        SCOPED_TRACE(e.name);
        // Emptied for each edit so that the count of 1 belongs to this edit alone.
        client.rows.clear();
        e.row->setValue(e.value);
        ASSERT_EQ(client.rows.size(), 1u);
        EXPECT_EQ(client.rows[0], e.row);
    }
    // Read once after the three edits, which shows that a later edit does not undo an earlier one,
    // even with colour and thickness belonging to the same entry.
    tree.getSchema(out);
    EXPECT_EQ(out.colorTable.getColor(ColorTable::RulerLine), fontsTreeRgb(1, 2, 3));
    EXPECT_FLOAT_EQ(out.colorTable.getWidth(ColorTable::RulerLine), 4.5f);
    EXPECT_EQ(out.fontTable.fonts[FontTable::Piano].face, QStringLiteral("Edited"));
    EXPECT_DOUBLE_EQ(out.fontTable.fonts[FontTable::Piano].size, 11.0);
}
