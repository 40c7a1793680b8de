/*
 * Exercises a property tree that edits a set of ranges, by comparing its rows with the data behind
 * them. Data enters through buildTree or updateValues, is changed through the row properties or by
 * typing, and leaves through getAmbitusData, which also retitles the range groups and returns
 * whether the order of the ranges changed. A recording client, where one is attached, separates
 * user edits from rebuilds. Rows are looked up by caption, so a changed caption breaks these tests
 * even when the data is right.
 */
#include "Shell/StringTableQt.h"
#include "Views/ViewWidgets/WidgetTestSupport.h"
#include "Widgets/CustomizeAmbitusDataCtrl.h"
#include <QDir>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QTreeWidget>
#include <QTreeWidgetItem>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace {

using AmbCtrlRange = Options::AmbitusData::Range;
using AmbCtrlProperty = CustomizeUIPropertyCtrl::QtProperty;
using AmbCtrlVariant = CustomizeUIPropertyCtrl::QtVariantProperty;

// Remembers what the tree tells its owner.
class AmbCtrlClient : public CustomizeUIPropertyCtrl::Client
{
public:
    void OnPropertyChanged(AmbCtrlProperty* property, const QVariant& value) override
    {
        // The pointer is kept as it comes and is not owned; it may be compared or used only while
        // the tree still has that row.
        changes.emplace_back(property, value);
    }
    // buildTree accounts for one call, so a count of 2 after updateValues means that the tree was
    // built a second time.
    void OnRebuildPropertyControl() override { ++rebuilds; }
    std::vector<std::pair<AmbCtrlProperty*, QVariant>> changes;
    int rebuilds = 0;
};

// The bounds are the same for every range, which gives the tests known values for untouched
// fields: innerEnd reads back as 300 and outerEnd as 400. The member color holds the colour type,
// while the chosen colour itself is in customColor.
AmbCtrlRange ambCtrlRange(const QString& name, int colorType, double period = 0.0, int octave = 0)
{
    AmbCtrlRange range(name, 100.0, 120.0, 300.0, 400.0, 0x204080);
    range.color = colorType;
    range.period = period;
    range.octave = octave;
    return range;
}

Options::AmbitusData ambCtrlSet(int mode, std::vector<AmbCtrlRange> ranges)
{
    Options::AmbitusData set;
    set.displayMode = mode;
    set.ranges = std::move(ranges);
    set.category = QStringLiteral("Choir");
    set.description = QStringLiteral("Four voices");
    return set;
}

// Takes direct children only, in tree order, so comparing the list checks the order of the rows as
// well as their presence. Parts nested under a colour row do not appear.
QStringList ambCtrlCaptions(const AmbCtrlProperty* parent)
{
    QStringList captions;
    for (const AmbCtrlProperty* child : parent->subProperties())
        captions << child->propertyName();
    return captions;
}

// Returns the first child with this caption, or null when there is none; tests use the null to
// tell that a row is absent. The cast is unchecked and relies on the rows being variant
// properties.
AmbCtrlVariant* ambCtrlRow(const AmbCtrlProperty* parent, const QString& caption)
{
    for (AmbCtrlProperty* child : parent->subProperties())
        if (child->propertyName() == caption)
            return static_cast<AmbCtrlVariant*>(child);
    return nullptr;
}

// The rows of the preset group that are not range groups.
QStringList ambCtrlSettingCaptions(CustomizeAmbitusDataCtrl& tree)
{
    QStringList captions;
    for (const AmbCtrlProperty* child : tree.properties().first()->subProperties())
        if (!tree.isGroupProperty(child))
            captions << child->propertyName();
    return captions;
}

const QStringList ambCtrlBounds = {"Outer End", "Inner End", "Inner Start", "Outer Start"};

} // namespace

// The rows follow the range type and, in range type 0, each range's colour
// type: the bounds from the highest down, a colour row only where one can
// be chosen, the period's caption by the octave's sign; a colour type
// outside 0..2 is shown (and read back) as "Overtone".
TEST(CustomizeAmbitusDataCtrlTest, RowsFollowRangeTypeAndColourType)
{
    StringTableQt strings;
    const QStringList common = {"Category", "Description", "Range type", "Display Singing Voice Ranges",
                                "Display staff lines and clef"};
    const QStringList withRadius = common + QStringList{"Cent Radius", "Repeat all octaves",
                                                        "Show cent distance on Slider labels"};
    // The octave decides the period caption: -1 gives "Frequency (Hz)" and 0 gives "Period plus
    // octave". Type 1 has no octave row and shows "Frequency (Hz)" even though its range has
    // octave 0.
    const struct {
        const char* what;
        int mode;
        std::vector<AmbCtrlRange> ranges;
        QStringList settings;
        std::vector<QStringList> rangeRows;
    } cases[] = {
        {"no ranges", 0, {}, common, {}},
        {"type 0, colour types 0, 1, 2 and 7",
         0,
         {ambCtrlRange("Bass", 0), ambCtrlRange("Alto", 1), ambCtrlRange("Own", 2), ambCtrlRange("Odd", 7)},
         common,
         {QStringList{"Name", "Color Type"} + ambCtrlBounds, QStringList{"Name", "Color Type"} + ambCtrlBounds,
          QStringList{"Name", "Color Type", "Custom Color"} + ambCtrlBounds,
          QStringList{"Name", "Color Type"} + ambCtrlBounds}},
        {"type 1", 1, {ambCtrlRange("Bass", 0)}, withRadius, {{"Name", "Color", "Frequency (Hz)"}}},
        {"type 2, octave -1 and 0",
         2,
         {ambCtrlRange("Low", 0, 110.0, -1), ambCtrlRange("High", 1, 0.002, 0)},
         withRadius,
         {{"Name", "Color", "Frequency (Hz)", "Octave"}, {"Name", "Color", "Period plus octave", "Octave"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CustomizeAmbitusDataCtrl tree;
        AmbCtrlClient client;
        tree.setClient(&client);
        tree.buildTree(ambCtrlSet(c.mode, c.ranges), QStringLiteral("Mixed"));
        // Filling the rows sets many values, yet the client must see one rebuild and no edits, or
        // an owner would take loading for a change by the user.
        EXPECT_EQ(client.rebuilds, 1);
        EXPECT_TRUE(client.changes.empty());
        ASSERT_EQ(tree.properties().size(), 1);
        EXPECT_EQ(tree.properties().first()->propertyName(), QStringLiteral("Mixed"));
        EXPECT_EQ(ambCtrlSettingCaptions(tree), c.settings);
        // These sizes are asserted because the loop below indexes both lists by range.
        ASSERT_EQ(tree.rangeGroups().size(), c.rangeRows.size());
        ASSERT_EQ(tree.rangeNameProperties().size(), c.rangeRows.size());
        for (size_t i = 0; i < c.rangeRows.size(); ++i) {
            SCOPED_TRACE(i);
            AmbCtrlVariant* group = tree.rangeGroups()[i];
            EXPECT_EQ(group->propertyName(), c.ranges[i].displayName);
            EXPECT_EQ(ambCtrlCaptions(group), c.rangeRows[i]);
            EXPECT_EQ(tree.rangeNameProperties()[i]->value().toString(), c.ranges[i].displayName);
            EXPECT_EQ(tree.rangeIndexOfGroup(group), int(i));
            // The row exists only in range type 0; for the other types the lookup gives null and
            // the check is skipped. The range with type 7 must show 0.
            if (AmbCtrlVariant* colorType = ambCtrlRow(group, "Color Type"))
                EXPECT_EQ(colorType->value().toInt(), c.ranges[i].color == 7 ? 0 : c.ranges[i].color);
        }
        Options::AmbitusData out;
        tree.getAmbitusData(out);
        ASSERT_EQ(out.ranges.size(), c.ranges.size());
        for (size_t i = 0; i < out.ranges.size(); ++i)
            EXPECT_GE(out.ranges[i].color, 0) << i;
        // Four ranges in type 0 occur in one case only, the one whose last range went in with
        // colour type 7; it has to come back as 0.
        if (c.mode == 0 && c.ranges.size() == 4)
            EXPECT_EQ(out.ranges[3].color, 0);
    }
}

// The tags the page reads: "Range type" and each "Color Type" ask for a new
// tree (kind 8), the colour rows are kind 1, each range group carries its
// index; rows of the preset group are no range groups.
TEST(CustomizeAmbitusDataCtrlTest, TagsMarkTheRowsThatNeedANewTree)
{
    StringTableQt strings;
    CustomizeAmbitusDataCtrl tree;
    tree.buildTree(ambCtrlSet(0, {ambCtrlRange("Bass", 2), ambCtrlRange("Alto", 0), ambCtrlRange("Tenor", 2)}),
                   QStringLiteral("Mixed"));
    AmbCtrlProperty* top = tree.properties().first();
    const auto idOf = [&tree](const AmbCtrlProperty* property) {
        // Starts from a value that no check expects, so if getPropertyId leaves it untouched, the
        // test fails instead of passing by chance as index 0.
        CustomizeUIPropertyCtrl::PropertyId id = 12345;
        tree.getPropertyId(property, id);
        return id;
    };
    AmbCtrlVariant* rangeType = ambCtrlRow(top, "Range type");
    ASSERT_TRUE(rangeType);
    // The low 16 bits hold the kind and the bits above hold the range index, with -1 for a row
    // outside the ranges. With kind 8 that packs to -65528: masking gives 8 back, and the signed
    // shift gives -1.
    EXPECT_EQ(idOf(rangeType) & 0xFFFF, CustomizeAmbitusDataCtrl::rebuildKind);
    EXPECT_EQ(idOf(rangeType) >> 16, -1);
    EXPECT_FALSE(tree.hasPropertyId(ambCtrlRow(top, "Category")));
    EXPECT_EQ(tree.rangeIndexOfGroup(top), -1);
    EXPECT_EQ(tree.rangeIndexOfGroup(rangeType), -1);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        AmbCtrlVariant* group = tree.rangeGroups()[size_t(i)];
        // A group's id is the bare index with no kind packed in, unlike the ids of the rows inside
        // it, so a reader must know which sort of row it has before unpacking.
        EXPECT_EQ(idOf(group), i);
        AmbCtrlVariant* colorType = ambCtrlRow(group, "Color Type");
        // For the second range this is 8 | (1 << 16) = 65544.
        EXPECT_EQ(idOf(colorType), CustomizeAmbitusDataCtrl::rebuildKind | (i << 16));
        // The first and third ranges have colour type 2 and so a colour row; a missing row is
        // right only for index 1.
        if (AmbCtrlVariant* color = ambCtrlRow(group, "Custom Color"))
            EXPECT_EQ(idOf(color), CustomizeAmbitusDataCtrl::colorKind | (i << 16));
        else
            EXPECT_EQ(i, 1);
        EXPECT_EQ(tree.rangeIndexOfGroup(ambCtrlRow(group, "Name")), -1);
    }
}

// Edits land in the range they were made on; a name edit retitles its group
// at read-back, and the stored name follows the display name.
TEST(CustomizeAmbitusDataCtrlTest, ReadBackCollectsEditsAndRetitlesGroups)
{
    StringTableQt strings;
    CustomizeAmbitusDataCtrl tree;
    AmbCtrlClient client;
    tree.setClient(&client);
    tree.buildTree(ambCtrlSet(0, {ambCtrlRange("Bass", 0), ambCtrlRange("Alto", 2)}), QStringLiteral("Mixed"));
    // Taken before the edits and still used after read-back, which is valid because getAmbitusData
    // retitles the group and does not replace it.
    AmbCtrlVariant* alto = tree.rangeGroups()[1];
    tree.rangeNameProperties()[1]->setValue(QStringLiteral("Mezzo"));
    ambCtrlRow(alto, "Outer End")->setValue(812.5);
    ambCtrlRow(alto, "Custom Color")->setValue(QColor(10, 20, 30));
    ambCtrlRow(tree.properties().first(), "Description")->setValue(QStringLiteral("Mine"));
    // Each setValue is reported as one edit, the name included. The group keeps its old title
    // until the data is read back.
    EXPECT_EQ(client.changes.size(), 4u);
    EXPECT_EQ(alto->propertyName(), QStringLiteral("Alto"));

    Options::AmbitusData out;
    // False means that the ranges kept their order.
    EXPECT_FALSE(tree.getAmbitusData(out));
    ASSERT_EQ(out.ranges.size(), 2u);
    EXPECT_EQ(out.ranges[1].displayName, QStringLiteral("Mezzo"));
    EXPECT_EQ(out.ranges[1].name, QStringLiteral("Mezzo"));
    EXPECT_EQ(out.ranges[1].outerEnd, 812.5);
    // The colour comes back with red in the lowest byte: 10 + 5120 + 1966080 = 1971210.
    EXPECT_EQ(out.ranges[1].customColor, 10 | (20 << 8) | (30 << 16));
    // The first range must keep its initial values, which shows that rows are bound by range and
    // not just by caption.
    EXPECT_EQ(out.ranges[0].outerEnd, 400.0);
    EXPECT_EQ(out.ranges[0].name, QStringLiteral("Bass"));
    EXPECT_EQ(out.description, QStringLiteral("Mine"));
    EXPECT_EQ(alto->propertyName(), QStringLiteral("Mezzo"));
    EXPECT_EQ(tree.rangeGroups()[1], alto);
    EXPECT_EQ(client.rebuilds, 1);
}

// A set of the same shape keeps the rows and shows the new values, and the
// rows stay bound to the ranges afterwards; a set of another shape gets a
// new tree. Neither is told to the owner as an edit.
TEST(CustomizeAmbitusDataCtrlTest, UpdateKeepsRowsOnlyForTheSameShape)
{
    StringTableQt strings;
    // Shape here means the range type, the number of ranges and their colour types. Names and
    // bounds do not count, since every case changes those of the second range below. Each set
    // needs at least two ranges for that.
    const struct {
        const char* what;
        Options::AmbitusData next;
        bool sameRows;
    } cases[] = {
        {"same shape", ambCtrlSet(0, {ambCtrlRange("Bass", 0), ambCtrlRange("Alto", 2)}), true},
        {"another colour type", ambCtrlSet(0, {ambCtrlRange("Bass", 2), ambCtrlRange("Alto", 2)}), false},
        {"one range more",
         ambCtrlSet(0, {ambCtrlRange("Bass", 0), ambCtrlRange("Alto", 2), ambCtrlRange("Tenor", 0)}), false},
        {"another range type", ambCtrlSet(1, {ambCtrlRange("Bass", 0), ambCtrlRange("Alto", 2)}), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CustomizeAmbitusDataCtrl tree;
        AmbCtrlClient client;
        tree.setClient(&client);
        tree.buildTree(ambCtrlSet(0, {ambCtrlRange("Bass", 0), ambCtrlRange("Alto", 2)}), QStringLiteral("Mixed"));
        // Attached after buildTree, so it records only the rows that updateValues destroys.
        QSignalSpy destroyed(tree.propertyManager(), &PropertyKit::VariantPropertyManager::propertyDestroyed);
        // Valid only while the rows are kept; after a rebuild it may point to a destroyed
        // property, so it is used in the sameRows branch alone.
        AmbCtrlVariant* altoGroup = tree.rangeGroups()[1];
        Options::AmbitusData next = c.next;
        next.ranges[1].outerEnd = 950.0;
        next.ranges[1].displayName = QStringLiteral("Renamed");
        tree.updateValues(next);
        EXPECT_TRUE(client.changes.empty());
        EXPECT_EQ(destroyed.isEmpty(), c.sameRows);
        EXPECT_EQ(client.rebuilds, c.sameRows ? 1 : 2);
        // updateValues gets no title, so a rebuild has to carry over the one given to buildTree.
        EXPECT_EQ(tree.properties().first()->propertyName(), QStringLiteral("Mixed"));
        EXPECT_EQ(tree.rangeNameProperties()[1]->value().toString(), QStringLiteral("Renamed"));
        if (c.sameRows) {
            EXPECT_EQ(tree.rangeGroups()[1], altoGroup);
            // Captions are not refreshed, values are.
            EXPECT_EQ(altoGroup->propertyName(), QStringLiteral("Alto"));
            EXPECT_EQ(ambCtrlRow(altoGroup, "Outer End")->value().toDouble(), 950.0);
            // An edit after the refresh shows that the row still writes to the second range. It
            // must change innerEnd alone: outerEnd keeps the refreshed 950 and the first range its
            // 300.
            ambCtrlRow(altoGroup, "Inner End")->setValue(333.0);
            Options::AmbitusData out;
            tree.getAmbitusData(out);
            EXPECT_EQ(out.ranges[1].innerEnd, 333.0);
            EXPECT_EQ(out.ranges[1].outerEnd, 950.0);
            EXPECT_EQ(out.ranges[0].innerEnd, 300.0);
        }
    }
}

// Range type 2: the colour comes from the centre, so its row only shows
// it; a period edit that moves the range past another is reported, so the
// owner builds the tree again, and an edit that keeps the order is not. A
// changed octave sign retitles the period row on refresh.
TEST(CustomizeAmbitusDataCtrlTest, PeriodTypeShowsTheColourAndReportsReordering)
{
    StringTableQt strings;
    // The periods start as 100, 110 and 120. Changing the first to 105 leaves it lowest, while 130
    // passes both others and gives B, C, A.
    const struct {
        const char* what;
        double newPeriod;
        bool reordered;
        QStringList order;
    } cases[] = {
        {"stays first", 105.0, false, {"A", "B", "C"}},
        {"moves past both", 130.0, true, {"B", "C", "A"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CustomizeAmbitusDataCtrl tree;
        tree.resize(420, 420);
        tree.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&tree));
        tree.buildTree(
            ambCtrlSet(2, {ambCtrlRange("A", 0, 100.0), ambCtrlRange("B", 0, 110.0), ambCtrlRange("C", 0, 120.0)}),
            QStringLiteral("Light"));
        for (AmbCtrlVariant* group : tree.rangeGroups()) {
            AmbCtrlVariant* color = ambCtrlRow(group, "Color");
            ASSERT_TRUE(color);
            EXPECT_FALSE(color->isEnabled());
            // The parts of the colour are properties of their own, so disabling the parent row is
            // not enough; an enabled part could still be edited.
            for (const AmbCtrlProperty* part : color->subProperties())
                EXPECT_FALSE(part->isEnabled());
            const QTreeWidgetItem* row = tree.treeItem(tree.items(color).first());
            // The item flag is checked too, because it decides whether the view may open an editor
            // on the row.
            EXPECT_FALSE(row->flags() & Qt::ItemIsEditable);
        }
        ambCtrlRow(tree.rangeGroups()[0], "Period plus octave")->setValue(c.newPeriod);
        Options::AmbitusData out;
        // The result tells the owner to build the tree again. After a reordering the returned
        // ranges are already in the new order, while the groups were made for the old one.
        EXPECT_EQ(tree.getAmbitusData(out), c.reordered);
        QStringList order;
        for (const AmbCtrlRange& range : out.ranges)
            order << range.name;
        EXPECT_EQ(order, c.order);
        EXPECT_NE(out.ranges[0].customColor, 0);
    }

    CustomizeAmbitusDataCtrl tree;
    Options::AmbitusData set = ambCtrlSet(2, {ambCtrlRange("A", 0, 100.0, 0)});
    tree.buildTree(set, QStringLiteral("Light"));
    // Going from octave 0 to -2 changes the sign, and with it the caption from "Period plus
    // octave" to "Frequency (Hz)". Only captions are compared, so this does not tell a retitled
    // row from a rebuilt one.
    set.ranges[0].octave = -2;
    tree.updateValues(set);
    EXPECT_EQ(ambCtrlCaptions(tree.rangeGroups()[0]),
              (QStringList{"Name", "Color", "Frequency (Hz)", "Octave"}));
}

// A name typed into the editor reaches the owner once, and the group takes
// it at read-back.
TEST(CustomizeAmbitusDataCtrlTest, ANameTypedInTheEditor)
{
    StringTableQt strings;
    CustomizeAmbitusDataCtrl tree;
    AmbCtrlClient client;
    tree.setClient(&client);
    tree.buildTree(ambCtrlSet(0, {ambCtrlRange("Bass", 0)}), QStringLiteral("Mixed"));
    tree.resize(420, 360);
    tree.show();
    // Key events need an active window with focus, so being exposed is not enough here.
    tree.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&tree));
    Options::ExpansionState::Node empty;
    tree.restoreExpansionState(empty);
    tree.editItem(tree.items(tree.rangeNameProperties()[0]).first());
    // Item views create their editors as children of the viewport, so the line edit can be found
    // there once editItem has opened it.
    auto* line = tree.treeWidget()->viewport()->findChild<QLineEdit*>();
    ASSERT_TRUE(line);
    // Typing then replaces the old name; without the selection the text could be added to "Bass".
    line->selectAll();
    QTest::keyClicks(line, QStringLiteral("Basso"));
    // Return commits the editor. The five typed letters must not be reported one by one, hence the
    // single change expected below.
    QTest::keyClick(line, Qt::Key_Return);
    WidgetTestSupport::waitFor([&] { return !client.changes.empty(); });
    // A second report would come from an event still queued.
    QCoreApplication::processEvents();
    ASSERT_EQ(client.changes.size(), 1u);
    EXPECT_EQ(client.changes[0].first, tree.rangeNameProperties()[0]);
    Options::AmbitusData out;
    tree.getAmbitusData(out);
    EXPECT_EQ(out.ranges[0].name, QStringLiteral("Basso"));
    EXPECT_EQ(tree.rangeGroups()[0]->propertyName(), QStringLiteral("Basso"));
    QDir().mkpath(QStringLiteral(LUMO_TEST_RESULTS_DIR));
    EXPECT_TRUE(tree.grab().save(QStringLiteral(LUMO_TEST_RESULTS_DIR "/CustomizeAmbitusDataCtrl-type0.png")));
}
