#include "Shell/StringTableQt.h"
#include "Views/ViewWidgets/WidgetTestSupport.h"
#include "Widgets/CustomizeLinkedColorsCtrl.h"
#include <QApplication>
#include <QColorDialog>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <gtest/gtest.h>
#include <vector>

namespace {

constexpr uint32_t linkedTestRgb(int r, int g, int b)
{
    return static_cast<uint32_t>(r) | (static_cast<uint32_t>(g) << 8) | (static_cast<uint32_t>(b) << 16);
}

struct LinkedColorsClient : CustomizeUIPropertyCtrl::Client
{
    using QtProperty = CustomizeUIPropertyCtrl::QtProperty;
    struct Call
    {
        QtProperty* row;
        QVariant value;
    };
    void OnPropertyChanged(QtProperty* row, const QVariant& value) override { calls.push_back({row, value}); }
    void OnSelectionChanged(QtProperty* row) override { selections.push_back(row); }
    std::vector<Call> calls;
    std::vector<QtProperty*> selections;
};

// A base table whose entry i (not a heading) holds a colour of its own, so
// that a row showing the wrong entry's colour is seen.
ColorTable::ColorTableInstance distinctBaseTable()
{
    ColorTable::ColorTableInstance base(false, false);
    for (int i = 0; i < ColorTable::numEntries; ++i)
        if (!base.isHeading(i))
            base.setColor(i, linkedTestRgb(i, 255 - i, 2 * i));
    return base;
}

// A chooser that answers with the next colour of its list (an invalid
// colour cancels) and records where each call started.
struct ScriptedChooser
{
    std::vector<QColor> answers;
    std::vector<QColor> starts;
    CustomizeLinkedColorsCtrl::ColorChooser function()
    {
        return [this](QColor& color, QWidget*) {
            starts.push_back(color);
            const QColor answer = answers.empty() ? QColor() : answers.front();
            if (!answers.empty())
                answers.erase(answers.begin());
            if (!answer.isValid())
                return false;
            color = answer;
            return true;
        };
    }
};

// A double-click as the window system delivers it: press, release, then a
// double-click event in place of the second press, and its release.
void linkedTestDoubleClick(CustomizeLinkedColorsCtrl& control, CustomizeUIPropertyCtrl::QtProperty* property)
{
    QTreeWidget& tree = *control.treeWidget();
    const QPoint at = tree.visualItemRect(control.treeItem(control.items(property).first())).center();
    QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, at);
    WidgetTestSupport::sendMouse(tree.viewport(), QEvent::MouseButtonDblClick, at, Qt::LeftButton, Qt::LeftButton);
    QTest::mouseRelease(tree.viewport(), Qt::LeftButton, {}, at);
}

} // namespace

// One top-level group per heading of the table, in table order, each holding
// the colour rows up to the next heading; every caption is the string
// table's text of the entry's name id. A row shows the linked colour where
// the linked table holds one (top byte of a read value ignored) and the base
// colour where it holds unsetColor.
TEST(CustomizeLinkedColorsCtrlTest, BuildTreeGroupsByCategoryAndShowsLinkedOverBase)
{
    StringTableQt strings;
    const ColorTable::ColorTableInstance base = distinctBaseTable();
    ColorTable::ColorTableInstance linked(true);
    linked.setColor(ColorTable::Selected, linkedTestRgb(1, 2, 3));
    linked.setColor(ColorTable::Background, 0xFF000000u | linkedTestRgb(200, 100, 50));
    CustomizeLinkedColorsCtrl tree;
    ASSERT_FALSE(tree.isInitialized());
    tree.buildTree(base, linked);
    EXPECT_TRUE(tree.isInitialized());

    int groups = 0;
    CustomizeUIPropertyCtrl::QtProperty* group = nullptr;
    for (int i = 0; i < ColorTable::numEntries; ++i) {
        SCOPED_TRACE(i);
        QString caption;
        strings.getText(base.nameIds[i], caption);
        if (base.isHeading(i)) {
            ASSERT_LT(groups, tree.topLevelItems().size());
            group = tree.topLevelItems()[groups++]->property();
            EXPECT_EQ(group->propertyName(), caption);
            EXPECT_TRUE(tree.isGroupProperty(group));
            EXPECT_EQ(tree.getColorRow(i), nullptr);
            continue;
        }
        CustomizeUIPropertyCtrl::QtVariantProperty* row = tree.getColorRow(i);
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(tree.findParentProperty(row), group);
        EXPECT_EQ(row->propertyName(), caption);
        EXPECT_EQ(row->propertyType(), QVariant::Color);
        int32_t id = 0;
        tree.getPropertyId(row, id);
        EXPECT_EQ(id, 1 | (i << 16));
    }
    EXPECT_EQ(groups, tree.topLevelItems().size());
    EXPECT_EQ(tree.topLevelItems()[0]->property()->propertyName(), QStringLiteral("General"));

    const struct {
        int entry;
        uint32_t shown;
        bool modified;
        const char* text;
    } cases[] = {
        {ColorTable::Selected, linkedTestRgb(1, 2, 3), true, "[1, 2, 3]"},
        {ColorTable::Background, linkedTestRgb(200, 100, 50), true, "[200, 100, 50]"},
        {ColorTable::Playing, base.getColor(ColorTable::Playing), false, "[2, 253, 4]"},
        {ColorTable::numEntries - 1, base.getColor(ColorTable::numEntries - 1), false, "[101, 154, 202]"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entry);
        EXPECT_EQ(tree.getShownColor(c.entry), c.shown);
        EXPECT_EQ(tree.isRowModified(c.entry), c.modified);
        EXPECT_EQ(tree.getColorRow(c.entry)->valueText(), QString::fromLatin1(c.text));
        EXPECT_EQ(tree.getColorRow(c.entry)->value().value<QColor>(), ColorTable::toQColor(c.shown));
    }

    // Building again replaces the rows rather than adding to them.
    tree.buildTree(base, ColorTable::ColorTableInstance(true));
    EXPECT_EQ(tree.topLevelItems().size(), groups);
    EXPECT_EQ(tree.getShownColor(ColorTable::Selected), base.getColor(ColorTable::Selected));
    EXPECT_FALSE(tree.isRowModified(ColorTable::Selected));
}

// A refresh keeps the rows (and so their expansion) and shows the new pair
// without a word to the client or a signal of the property manager (the
// rows follow all the same); a rebuild with a current row tells the client
// nothing of the row going either.
TEST(CustomizeLinkedColorsCtrlTest, UpdateValuesUpdatesEveryRowSilently)
{
    StringTableQt strings;
    CustomizeLinkedColorsCtrl tree;
    LinkedColorsClient client;
    ColorTable::ColorTableInstance linked(true);
    linked.setColor(ColorTable::Selected, linkedTestRgb(1, 2, 3));
    tree.buildTree(ColorTable::ColorTableInstance(false, false), linked);
    tree.setClient(&client);
    CustomizeUIPropertyCtrl::QtProperty* const selectedRow = tree.getColorRow(ColorTable::Selected);
    tree.setExpanded(tree.topLevelItems()[0], true);
    tree.setCurrentItem(tree.items(selectedRow).first());
    ASSERT_EQ(client.selections, std::vector<CustomizeUIPropertyCtrl::QtProperty*>{selectedRow});

    const ColorTable::ColorTableInstance base = distinctBaseTable();
    ColorTable::ColorTableInstance newLinked(true);
    newLinked.setColor(ColorTable::Playing, linkedTestRgb(9, 8, 7));
    QSignalSpy changed(tree.propertyManager(), &PropertyKit::VariantPropertyManager::valueChanged);
    tree.updateValues(base, newLinked);

    for (int i = 0; i < ColorTable::numEntries; ++i) {
        if (base.isHeading(i))
            continue;
        SCOPED_TRACE(i);
        EXPECT_EQ(tree.getShownColor(i), i == ColorTable::Playing ? linkedTestRgb(9, 8, 7) : base.getColor(i));
        EXPECT_EQ(tree.isRowModified(i), i == ColorTable::Playing);
    }
    EXPECT_EQ(tree.getColorRow(ColorTable::Selected), selectedRow);
    EXPECT_EQ(tree.treeItem(tree.items(tree.getColorRow(ColorTable::Playing)).first())->text(1),
              QStringLiteral("[9, 8, 7]"));
    EXPECT_TRUE(tree.isExpanded(tree.topLevelItems()[0]));
    EXPECT_TRUE(client.calls.empty());
    EXPECT_EQ(changed.count(), 0);

    tree.buildTree(base, newLinked);
    EXPECT_TRUE(client.calls.empty());
    EXPECT_EQ(client.selections.size(), 1u);
}

// getLinkedColors writes every entry: a row's colour where the row holds
// one of its own (from the linked table or the user), unsetColor for all
// others and for the headings. A user's new colour tells the client once,
// with the row and the colour; a cancelled or unchanged choice changes and
// tells nothing. The chooser starts at the colour shown.
TEST(CustomizeLinkedColorsCtrlTest, GetLinkedColorsWritesOwnColoursAndUnsetsTheRest)
{
    StringTableQt strings;
    const ColorTable::ColorTableInstance base = distinctBaseTable();
    const QColor edited(10, 20, 30);
    const QColor cancel;
    const struct {
        const char* name;
        std::vector<QColor> answers;  // one chooser run per answer, on the Playing row
        uint32_t playing;             // written for Playing
        int calls;
    } cases[] = {
        {"not edited", {}, ColorTable::unsetColor, 0},
        {"edited", {edited}, linkedTestRgb(10, 20, 30), 1},
        {"edited twice", {QColor(1, 1, 1), edited}, linkedTestRgb(10, 20, 30), 2},
        {"cancelled", {cancel}, ColorTable::unsetColor, 0},
        {"same colour chosen", {ColorTable::toQColor(base.getColor(ColorTable::Playing))}, ColorTable::unsetColor, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ColorTable::ColorTableInstance linked(true);
        linked.setColor(ColorTable::Background, 0xFF000000u | linkedTestRgb(200, 100, 50));
        CustomizeLinkedColorsCtrl tree;
        LinkedColorsClient client;
        ScriptedChooser chooser{c.answers, {}};
        tree.setColorChooser(chooser.function());
        tree.buildTree(base, linked);
        tree.setClient(&client);
        for (size_t run = 0; run < c.answers.size(); ++run)
            tree.editColor(ColorTable::Playing);

        ASSERT_EQ(chooser.starts.size(), c.answers.size());
        if (!chooser.starts.empty())
            EXPECT_EQ(chooser.starts.front(), ColorTable::toQColor(base.getColor(ColorTable::Playing)));
        ASSERT_EQ(client.calls.size(), static_cast<size_t>(c.calls));
        if (c.calls > 0) {
            EXPECT_EQ(client.calls.back().row, tree.getColorRow(ColorTable::Playing));
            EXPECT_EQ(client.calls.back().value.value<QColor>(), edited);
        }

        // A normal table as the target: every entry must be written.
        ColorTable::ColorTableInstance out(false, false);
        tree.getLinkedColors(out);
        for (int i = 0; i < ColorTable::numEntries; ++i) {
            SCOPED_TRACE(i);
            uint32_t expected = ColorTable::unsetColor;
            if (i == ColorTable::Playing)
                expected = c.playing;
            else if (i == ColorTable::Background)
                expected = linked.getColor(i);  // kept as read, not only its colour
            EXPECT_EQ(out.getColor(i), expected);
        }
    }
}

// A double-click on a colour row opens its editor, whose button opens the
// colour dialog at the row's colour; accepting it sets and reports the
// colour once. A double-click on a group opens nothing.
TEST(CustomizeLinkedColorsCtrlTest, DoubleClickEditsTheRowThroughTheColourDialog)
{
    QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs, true);
    StringTableQt strings;
    const ColorTable::ColorTableInstance base = distinctBaseTable();
    CustomizeLinkedColorsCtrl tree;
    LinkedColorsClient client;
    tree.buildTree(base, ColorTable::ColorTableInstance(true));
    tree.setClient(&client);
    tree.resize(360, 400);
    tree.setExpanded(tree.topLevelItems()[0], true);
    tree.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&tree));

    int dialogs = 0;
    QColor dialogStart;
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&] {
        if (auto* dialog = qobject_cast<QColorDialog*>(QApplication::activeModalWidget())) {
            ++dialogs;
            dialogStart = dialog->currentColor();
            dialog->setCurrentColor(QColor(10, 20, 30));
            dialog->accept();
        }
    });
    answer.start(15);

    linkedTestDoubleClick(tree, tree.topLevelItems()[1]->property());
    // Time itself is tested: no dialog comes while the answer timer runs.
    QTest::qWait(50);
    EXPECT_EQ(dialogs, 0);
    EXPECT_EQ(tree.treeWidget()->viewport()->findChild<QToolButton*>(), nullptr);

    CustomizeUIPropertyCtrl::QtProperty* row = tree.getColorRow(ColorTable::Selected);
    linkedTestDoubleClick(tree, row);
    QToolButton* button = nullptr;
    WidgetTestSupport::waitFor([&] {
        button = tree.treeWidget()->viewport()->findChild<QToolButton*>();
        return button != nullptr;
    });
    ASSERT_NE(button, nullptr);
    QTest::mouseClick(button, Qt::LeftButton);
    WidgetTestSupport::waitFor([&] { return dialogs > 0 && !client.calls.empty(); });
    // A second dialog would come from an event still queued.
    QCoreApplication::processEvents();
    answer.stop();
    EXPECT_EQ(dialogs, 1);
    EXPECT_EQ(dialogStart, ColorTable::toQColor(base.getColor(ColorTable::Selected)));
    EXPECT_EQ(tree.getShownColor(ColorTable::Selected), linkedTestRgb(10, 20, 30));
    EXPECT_TRUE(tree.isRowModified(ColorTable::Selected));
    ASSERT_EQ(client.calls.size(), 1u);
    EXPECT_EQ(client.calls[0].row, row);
}

// The colour's green row, edited in its own spin box, changes the entry:
// modified, told once (as the colour), written by getLinkedColors; the
// rows of the colour's parts carry no number.
TEST(CustomizeLinkedColorsCtrlTest, AChannelRowEditsTheEntry)
{
    StringTableQt strings;
    const ColorTable::ColorTableInstance base = distinctBaseTable();
    CustomizeLinkedColorsCtrl tree;
    LinkedColorsClient client;
    tree.buildTree(base, ColorTable::ColorTableInstance(true));
    tree.setClient(&client);
    tree.resize(360, 400);
    tree.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&tree));
    CustomizeUIPropertyCtrl::QtVariantProperty* playing = tree.getColorRow(ColorTable::Playing);
    const QList<CustomizeUIPropertyCtrl::QtProperty*> parts = playing->subProperties();
    ASSERT_EQ(parts.size(), 4);
    for (CustomizeUIPropertyCtrl::QtProperty* part : parts)
        EXPECT_EQ(tree.getPropertyNumber(part), -1);
    tree.setExpanded(tree.items(playing).first(), true);
    tree.editItem(tree.items(parts[1]).first());
    auto* spin = tree.treeWidget()->viewport()->findChild<QSpinBox*>();
    ASSERT_NE(spin, nullptr);
    EXPECT_EQ(spin->value(), 255 - ColorTable::Playing);
    spin->setValue(7);
    WidgetTestSupport::waitFor([&] { return !client.calls.empty(); });
    // A second report would come from an event still queued.
    QCoreApplication::processEvents();
    const uint32_t expected = linkedTestRgb(ColorTable::Playing, 7, 2 * ColorTable::Playing);
    ASSERT_EQ(client.calls.size(), 1u);
    EXPECT_EQ(client.calls[0].row, playing);
    EXPECT_EQ(tree.getShownColor(ColorTable::Playing), expected);
    EXPECT_TRUE(tree.isRowModified(ColorTable::Playing));
    ColorTable::ColorTableInstance out(true);
    tree.getLinkedColors(out);
    EXPECT_EQ(out.getColor(ColorTable::Playing), expected);
    EXPECT_EQ(out.getColor(ColorTable::Selected), ColorTable::unsetColor);
}

// Only the entries holding a linked colour of their own are written with a
// colour: one the table linked at build (or at the last updateValues) and
// one the user edited. Every other entry stays unset, so it goes on
// following the interface colours of whatever preset is current later.
TEST(CustomizeLinkedColorsCtrlTest, GetLinkedColorsLeavesUntouchedEntriesUnset)
{
    StringTableQt strings;
    const ColorTable::ColorTableInstance base = distinctBaseTable();
    ColorTable::ColorTableInstance onlyNormalLine(true);
    onlyNormalLine.setColor(ColorTable::NormalLine, linkedTestRgb(36, 36, 36));
    const struct {
        const char* name;
        bool linkedAtBuild;  // else built unlinked, then updateValues
    } cases[] = {{"linked at build", true}, {"linked by updateValues", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CustomizeLinkedColorsCtrl tree;
        LinkedColorsClient client;
        ScriptedChooser chooser{{QColor(45, 45, 45)}, {}};
        tree.setColorChooser(chooser.function());
        if (c.linkedAtBuild) {
            tree.buildTree(base, onlyNormalLine);
        } else {
            ColorTable::ColorTableInstance other(true);
            other.setColor(ColorTable::Selected, linkedTestRgb(1, 1, 1));
            tree.buildTree(base, other);
            tree.updateValues(base, onlyNormalLine);
        }
        tree.setClient(&client);
        tree.editColor(ColorTable::RulerLine);
        ASSERT_EQ(client.calls.size(), 1u);

        ColorTable::ColorTableInstance out(true);
        tree.getLinkedColors(out);
        for (int i = 0; i < ColorTable::numEntries; ++i) {
            SCOPED_TRACE(i);
            uint32_t expected = ColorTable::unsetColor;
            if (i == ColorTable::NormalLine)
                expected = linkedTestRgb(36, 36, 36);
            else if (i == ColorTable::RulerLine)
                expected = linkedTestRgb(45, 45, 45);
            EXPECT_EQ(out.getColor(i), expected);
        }
    }
}
