#include "Shell/StringTableQt.h"
#include "Tonalis/DocumentView/ModalDialogTestSupport.h"
#include "Views/ViewWidgets/WidgetTestSupport.h"
#include "Widgets/CustomizeLinkedColorsCtrl.h"
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QHeaderView>
#include <QKeySequenceEdit>
#include <QLineEdit>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>
#include <QTreeWidget>
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <set>
#include <vector>

namespace {

// The linked-colour tree (16 groups, 86 colour rows) shown small enough to
// scroll once its groups are open.
std::unique_ptr<CustomizeLinkedColorsCtrl> shownExpansionTree()
{
    auto tree = std::make_unique<CustomizeLinkedColorsCtrl>();
    tree->buildTree(ColorTable::ColorTableInstance(false, false), ColorTable::ColorTableInstance(true));
    tree->resize(320, 260);
    tree->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(tree.get()));
    return tree;
}

// The numbered properties of the tree.
std::vector<CustomizeUIPropertyCtrl::QtProperty*> expansionTreeRows(CustomizeUIPropertyCtrl& tree)
{
    std::vector<CustomizeUIPropertyCtrl::QtProperty*> rows;
    for (CustomizeUIPropertyCtrl::QtProperty* property : tree.propertyManager()->properties())
        if (tree.getPropertyNumber(property) >= 0)
            rows.push_back(property);
    return rows;
}

bool expansionRowOpen(CustomizeUIPropertyCtrl& tree, CustomizeUIPropertyCtrl::QtProperty* property)
{
    return tree.isExpanded(tree.items(property).first());
}

// Lets the tree lay out the rows just expanded and run what restore left
// for the event loop.
void settleExpansionTree()
{
    for (int i = 0; i < 5; ++i) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

} // namespace

// What the node does not remember falls back to the rule "groups open,
// everything else closed"; what it remembers is applied by row number.
TEST(CustomizeUIPropertyCtrlTest, RestoreAppliesRememberedFlagsAndDefaultsTheRest)
{
    const struct {
        const char* name;
        std::vector<int32_t> states;
        std::set<int> collapsedGroups;  // top-level indices expected collapsed
    } cases[] = {
        {"nothing remembered", {}, {}},
        {"first group remembered closed, the rest beyond the list", {0}, {0}},
        // Rows are numbered in table order: 0 heads the first group, 6 the second.
        {"first group open, second closed", {1, 0, 0, 0, 0, 0, 0}, {1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto tree = shownExpansionTree();
        Options::ExpansionState::Node node;
        node.states = c.states;
        tree->restoreExpansionState(node);
        settleExpansionTree();
        const auto rows = expansionTreeRows(*tree);
        EXPECT_EQ(rows.size(), static_cast<size_t>(ColorTable::numEntries));
        for (CustomizeUIPropertyCtrl::QtProperty* row : rows) {
            const int number = tree->getPropertyNumber(row);
            SCOPED_TRACE(number);
            if (tree->isGroupProperty(row)) {
                const int group = tree->properties().indexOf(row);
                EXPECT_EQ(expansionRowOpen(*tree, row), c.collapsedGroups.count(group) == 0);
            } else {
                EXPECT_FALSE(expansionRowOpen(*tree, row));
            }
        }
        EXPECT_EQ(tree->verticalScrollBar()->value(), 0);
    }
}

// Saving stores each row's flag by its number and the scroll position, and
// leaves what the node holds beyond the tree; restoring it into a freshly
// built tree gives the same groups closed and, once the tree has laid out
// the rows it opened, the same scroll position (which the rows of a tree
// just built cannot reach at once).
TEST(CustomizeUIPropertyCtrlTest, SavedExpansionAndScrollPositionComeBack)
{
    auto first = shownExpansionTree();
    Options::ExpansionState::Node empty;
    first->restoreExpansionState(empty);
    settleExpansionTree();
    const std::set<int> closed = {2, 5};
    for (int group : closed)
        first->setExpanded(first->topLevelItems()[group], false);
    settleExpansionTree();
    QScrollBar* bar = first->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 20);
    bar->setValue(bar->maximum() - 3);
    const int scrolled = bar->value();

    Options::ExpansionState::Node node;
    node.states.assign(150, 7);
    first->saveExpansionState(node);
    EXPECT_EQ(node.scrollPos, scrolled);
    ASSERT_EQ(node.states.size(), 150u);
    for (CustomizeUIPropertyCtrl::QtProperty* row : expansionTreeRows(*first)) {
        const int number = first->getPropertyNumber(row);
        const bool open = first->isGroupProperty(row) && closed.count(first->properties().indexOf(row)) == 0;
        EXPECT_EQ(node.states[number], open ? 1 : 0) << number;
    }
    EXPECT_EQ(node.states[ColorTable::numEntries], 7);
    EXPECT_EQ(node.states[149], 7);

    // Built and restored before it is shown, as a page does while the
    // options sheet is made, at a size where every row fits (nothing to
    // scroll yet); the sheet's layout gives the tree its size before it
    // shows, and the event loop then scrolls it.
    CustomizeLinkedColorsCtrl hidden;
    hidden.buildTree(ColorTable::ColorTableInstance(false, false), ColorTable::ColorTableInstance(true));
    hidden.resize(320, 3000);
    hidden.restoreExpansionState(node);
    hidden.resize(320, 260);
    hidden.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&hidden));
    settleExpansionTree();
    EXPECT_EQ(hidden.verticalScrollBar()->value(), scrolled);

    auto second = shownExpansionTree();
    second->buildTree(ColorTable::ColorTableInstance(false, false), ColorTable::ColorTableInstance(true));
    second->restoreExpansionState(node);
    settleExpansionTree();
    for (int group = 0; group < second->topLevelItems().size(); ++group)
        EXPECT_EQ(second->isExpanded(second->topLevelItems()[group]), closed.count(group) == 0) << group;
    EXPECT_EQ(second->verticalScrollBar()->value(), scrolled);
    WidgetTestSupport::saveScreenArea(QRect(second->mapToGlobal(QPoint(0, 0)), second->size()),
                                      QStringLiteral("CustomizeUIPropertyCtrl-restored"));

    // Restoring into the same tree after a rebuild of the same shape.
    first->buildTree(ColorTable::ColorTableInstance(false, false), ColorTable::ColorTableInstance(true));
    first->restoreExpansionState(node);
    settleExpansionTree();
    EXPECT_FALSE(first->isExpanded(first->topLevelItems()[2]));
    EXPECT_TRUE(first->isExpanded(first->topLevelItems()[3]));
    EXPECT_EQ(first->verticalScrollBar()->value(), scrolled);
}

namespace {

using CtrlProperty = CustomizeUIPropertyCtrl::QtProperty;
using CtrlVariantProperty = CustomizeUIPropertyCtrl::QtVariantProperty;

struct CtrlTestClient : CustomizeUIPropertyCtrl::Client
{
    void OnPropertyChanged(CtrlProperty* property, const QVariant& value) override
    {
        calls.emplace_back(property, value);
        if (onChange)
            onChange(property, value);
    }
    void OnSelectionChanged(CtrlProperty* property) override { selections.push_back(property); }
    std::vector<std::pair<CtrlProperty*, QVariant>> calls;
    std::vector<CtrlProperty*> selections;
    std::function<void(CtrlProperty*, const QVariant&)> onChange;
};

// A tree of every kind of row: groups (one nested), a font, colours and
// plain values. Numbers in creation order: 0 Fonts, 1 its font, 2 Colors,
// 3 Lines, 4 its colour, 5 the Int, 6 the enum.
struct CtrlTestTree
{
    explicit CtrlTestTree(CustomizeUIPropertyCtrl& tree) { build(tree); }
    void build(CustomizeUIPropertyCtrl& tree)
    {
        QScopedValueRollback<bool> updating(tree.m_updating, true);
        tree.clearProperties();
        fonts = tree.addGroupProperty(nullptr, QStringLiteral("Fonts"));
        font = tree.addValueProperty(fonts, QStringLiteral("Scales"), QFont(QStringLiteral("Sans"), 9));
        colors = tree.addGroupProperty(nullptr, QStringLiteral("Colors"));
        lines = tree.addGroupProperty(colors, QStringLiteral("Lines"));
        color = tree.addValueProperty(lines, QStringLiteral("Cursor"), QColor(200, 10, 10));
        number = tree.addValueProperty(nullptr, QStringLiteral("Octaves"), 40);
        choice = tree.addEnumProperty(nullptr, QStringLiteral("Mode"), {"One", "Two", "Three"}, 1);
    }
    std::vector<CtrlProperty*> numbered() const { return {fonts, font, colors, lines, color, number, choice}; }
    CtrlVariantProperty* fonts;
    CtrlVariantProperty* font;
    CtrlVariantProperty* colors;
    CtrlVariantProperty* lines;
    CtrlVariantProperty* color;
    CtrlVariantProperty* number;
    CtrlVariantProperty* choice;
};

void ctrlTestShow(CustomizeUIPropertyCtrl& tree, QSize size = QSize(420, 360))
{
    tree.resize(size);
    tree.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&tree));
}

template <typename Editor> Editor* ctrlTestEditor(CustomizeUIPropertyCtrl& tree)
{
    return tree.treeWidget()->viewport()->findChild<Editor*>();
}

} // namespace

// The builders number in creation order, place under the parent or at the
// end of the top level and set the value; the string-table form takes its
// caption from the table; the kit's own rows get no number.
TEST(CustomizeUIPropertyCtrlTest, BuildersNumberAndPlaceTheirProperties)
{
    StringTableQt strings;
    CustomizeUIPropertyCtrl tree;
    CtrlTestTree t(tree);
    const std::vector<CtrlProperty*> numbered = t.numbered();
    for (size_t i = 0; i < numbered.size(); ++i)
        EXPECT_EQ(tree.getPropertyNumber(numbered[i]), static_cast<int>(i)) << i;
    EXPECT_EQ(tree.properties(), (QList<CtrlProperty*>{t.fonts, t.colors, t.number, t.choice}));
    EXPECT_EQ(tree.findParentProperty(t.color), t.lines);
    EXPECT_EQ(tree.findParentProperty(t.lines), t.colors);
    EXPECT_EQ(tree.findParentProperty(t.colors), nullptr);
    EXPECT_EQ(t.number->value(), QVariant(40));
    EXPECT_EQ(t.choice->value(), QVariant(1));
    EXPECT_EQ(t.choice->attributeValue(QStringLiteral("enumNames")), QVariant(QStringList{"One", "Two", "Three"}));
    for (CtrlProperty* part : t.color->subProperties() + t.font->subProperties())
        EXPECT_EQ(tree.getPropertyNumber(part), -1) << part->propertyName().toStdString();
    EXPECT_EQ(tree.getPropertyNumber(nullptr), -1);

    CtrlVariantProperty* captioned = tree.addValueProperty(t.fonts, 179, 1.5);
    EXPECT_EQ(captioned->propertyName(), QStringLiteral("Thickness"));
    EXPECT_EQ(tree.getPropertyNumber(captioned), 7);
    EXPECT_EQ(tree.findParentProperty(captioned), t.fonts);
    EXPECT_EQ(tree.addValueProperty(nullptr, QStringLiteral("point"), QPoint(1, 2)), nullptr);
    EXPECT_EQ(tree.addValueProperty(nullptr, QStringLiteral("next"), 1)->propertyManager(), tree.propertyManager());
    EXPECT_EQ(tree.getPropertyNumber(tree.properties().last()), 8);

    // Tags: set, read (an unknown property leaves id as it was), cleared.
    tree.setPropertyId(t.color, 1 | (36 << 16));
    CustomizeUIPropertyCtrl::PropertyId id = 77;
    tree.getPropertyId(t.number, id);
    EXPECT_EQ(id, 77);
    EXPECT_FALSE(tree.hasPropertyId(t.number));
    tree.getPropertyId(t.color, id);
    EXPECT_EQ(id, 1 | (36 << 16));
    EXPECT_TRUE(tree.hasPropertyId(t.color));
    tree.clearPropertyIds();
    EXPECT_FALSE(tree.hasPropertyId(t.color));

    // A property that goes takes its number and tag along (a later one at
    // its address must not inherit them).
    tree.setPropertyId(t.number, 5);
    CtrlProperty* const gone = t.number;
    delete t.number;
    EXPECT_EQ(tree.getPropertyNumber(gone), -1);
    EXPECT_FALSE(tree.hasPropertyId(gone));
    EXPECT_EQ(tree.getPropertyNumber(t.choice), 6);

    tree.clearPropertyNumbers();
    EXPECT_EQ(tree.getPropertyNumber(t.fonts), -1);
    t.number = tree.addValueProperty(nullptr, QStringLiteral("again"), 1);
    EXPECT_EQ(tree.getPropertyNumber(t.number), 0);
    tree.numberProperty(t.choice);
    EXPECT_EQ(tree.getPropertyNumber(t.choice), 1);
}

// Raising m_updating keeps every change from the client, the kit's
// clamping of a value by a new range included; with it lowered the same
// clamping is heard once. Nested raising puts back what was before.
TEST(CustomizeUIPropertyCtrlTest, ChangesUnderUpdatingNeverReachTheClient)
{
    for (const bool updating : {true, false}) {
        SCOPED_TRACE(updating);
        CustomizeUIPropertyCtrl tree;
        CtrlTestClient client;
        tree.setClient(&client);
        CtrlTestTree t(tree);
        QSignalSpy changed(tree.propertyManager(), &PropertyKit::VariantPropertyManager::valueChanged);
        {
            QScopedValueRollback<bool> outer(tree.m_updating, updating);
            t.number->setAttribute(QStringLiteral("maximum"), 25);
            {
                QScopedValueRollback<bool> inner(tree.m_updating, true);
                t.choice->setValue(2);
            }
            EXPECT_EQ(tree.m_updating, updating);
        }
        EXPECT_FALSE(tree.m_updating);
        EXPECT_EQ(t.number->value(), QVariant(25));
        EXPECT_EQ(changed.count(), 2);
        if (updating) {
            EXPECT_TRUE(client.calls.empty());
        } else {
            ASSERT_EQ(client.calls.size(), 1u);
            EXPECT_EQ(client.calls[0].first, t.number);
            EXPECT_EQ(client.calls[0].second, QVariant(25));
        }
    }
}

// An edit made as a user makes it (the editor opened on the row, its value
// set, committed) reaches the client exactly once, with the new value; the
// editor is the one for the type.
TEST(CustomizeUIPropertyCtrlTest, AUserEditThroughTheEditorTellsTheClientOnce)
{
    const struct {
        const char* name;
        QVariant start;
        bool isEnum;
        std::function<bool(CustomizeUIPropertyCtrl&)> edit;  // false: the editor was not the right one
        QVariant expected;
    } cases[] = {
        {"int in a spin box", 40, false,
         [](CustomizeUIPropertyCtrl& tree) {
             auto* spin = ctrlTestEditor<QSpinBox>(tree);
             if (!spin || spin->value() != 40)
                 return false;
             spin->stepUp();
             return true;
         },
         41},
        {"double in a spin box", 1.25, false,
         [](CustomizeUIPropertyCtrl& tree) {
             auto* spin = ctrlTestEditor<QDoubleSpinBox>(tree);
             if (!spin)
                 return false;
             spin->setValue(2.5);
             return true;
         },
         2.5},
        {"text typed and entered", QStringLiteral("old"), false,
         [](CustomizeUIPropertyCtrl& tree) {
             auto* line = ctrlTestEditor<QLineEdit>(tree);
             if (!line || line->text() != QStringLiteral("old"))
                 return false;
             line->selectAll();
             QTest::keyClicks(line, QStringLiteral("new"));
             QTest::keyClick(line, Qt::Key_Return);
             return true;
         },
         QStringLiteral("new")},
        {"text emptied", QStringLiteral("old"), false,
         [](CustomizeUIPropertyCtrl& tree) {
             auto* line = ctrlTestEditor<QLineEdit>(tree);
             if (!line)
                 return false;
             line->selectAll();
             QTest::keyClick(line, Qt::Key_Delete);
             QTest::keyClick(line, Qt::Key_Return);
             return true;
         },
         QString()},
        {"bool by one click on its check box", false, false,
         [](CustomizeUIPropertyCtrl& tree) {
             // The row's own check box is the control: no editor opens
             // over it, and the click goes where the mouse puts it.
             QTreeWidget* view = tree.treeWidget();
             QTreeWidgetItem* row = view->currentItem();
             if (ctrlTestEditor<QCheckBox>(tree) || !row || row->checkState(1) != Qt::Unchecked)
                 return false;
             const QPoint cell(view->header()->sectionViewportPosition(1) + view->header()->sectionSize(1) / 2,
                               view->visualItemRect(row).center().y());
             QWidget* window = tree.window();
             QTest::mouseClick(window->windowHandle(), Qt::LeftButton, Qt::NoModifier,
                               view->viewport()->mapTo(window, cell));
             return true;
         },
         true},
        {"enum in a combo box", 1, true,
         [](CustomizeUIPropertyCtrl& tree) {
             auto* combo = ctrlTestEditor<QComboBox>(tree);
             if (!combo || combo->count() != 3 || combo->currentIndex() != 1)
                 return false;
             combo->setCurrentIndex(2);
             return true;
         },
         2},
        {"key sequence typed", QVariant::fromValue(QKeySequence(QStringLiteral("F2"))), false,
         [](CustomizeUIPropertyCtrl& tree) {
             auto* keys = ctrlTestEditor<QKeySequenceEdit>(tree);
             if (!keys || keys->keySequence() != QKeySequence(QStringLiteral("F2")))
                 return false;
             QTest::keyClick(keys, Qt::Key_K, Qt::ControlModifier);
             // The edit ends by itself a moment after the last key.
             return WidgetTestSupport::waitFor([&] { return tree.getClient() && !static_cast<CtrlTestClient*>(tree.getClient())->calls.empty(); });
         },
         QVariant::fromValue(QKeySequence(QStringLiteral("Ctrl+K")))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CustomizeUIPropertyCtrl tree;
        CtrlTestClient client;
        CtrlVariantProperty* property = nullptr;
        {
            QScopedValueRollback<bool> updating(tree.m_updating, true);
            property = c.isEnum ? tree.addEnumProperty(nullptr, QStringLiteral("Mode"), {"One", "Two", "Three"}, 1)
                                : tree.addValueProperty(nullptr, QStringLiteral("Value"), c.start);
            tree.addValueProperty(nullptr, QStringLiteral("Other"), 3);
        }
        tree.setClient(&client);
        ctrlTestShow(tree);
        tree.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&tree));
        tree.editItem(tree.items(property).first());
        ASSERT_TRUE(c.edit(tree));
        ASSERT_TRUE(WidgetTestSupport::waitFor([&] { return !client.calls.empty(); }));
        // A second report would come from an event still queued.
        QCoreApplication::processEvents();
        ASSERT_EQ(client.calls.size(), 1u);
        EXPECT_EQ(client.calls[0].first, property);
        EXPECT_EQ(client.calls[0].second, c.expected);
        EXPECT_EQ(property->value(), c.expected);
        // The row shows it too.
        EXPECT_EQ(tree.treeItem(tree.items(property).first())->text(1), property->valueText());
    }
}

// A first visit (empty node) opens the groups and closes the colour and
// font rows, at the top; a group collapsed and saved comes back collapsed
// in a rebuilt tree of the same shape; numbers beyond the stored list fall
// back to the group rule. The kit's own rows (colour channels, font parts)
// are neither saved nor restored.
TEST(CustomizeUIPropertyCtrlTest, ExpansionStateByNumberWithTheGroupRuleAsDefault)
{
    CustomizeUIPropertyCtrl tree;
    CtrlTestTree t(tree);
    ctrlTestShow(tree);
    auto open = [&](CtrlProperty* property) { return tree.isExpanded(tree.items(property).first()); };
    // Expanded by hand before the restore: the restore decides.
    tree.setExpanded(tree.items(t.color).first(), true);
    tree.setExpanded(tree.items(t.colors).first(), false);
    Options::ExpansionState::Node empty;
    empty.scrollPos = 0;
    tree.restoreExpansionState(empty);
    settleExpansionTree();
    const std::vector<bool> firstVisit{true, false, true, true, false, false, false};
    for (size_t i = 0; i < firstVisit.size(); ++i)
        EXPECT_EQ(open(t.numbered()[i]), firstVisit[i]) << i;
    EXPECT_EQ(tree.verticalScrollBar()->value(), 0);

    tree.setExpanded(tree.items(t.lines).first(), false);
    tree.setExpanded(tree.items(t.font).first(), true);
    Options::ExpansionState::Node node;
    tree.saveExpansionState(node);
    // Seven numbered properties, nothing for the kit's ten part rows.
    EXPECT_EQ(node.states, (std::vector<int32_t>{1, 1, 1, 0, 0, 0, 0}));

    t.build(tree);
    tree.restoreExpansionState(node);
    settleExpansionTree();
    const std::vector<bool> restored{true, true, true, false, false, false, false};
    for (size_t i = 0; i < restored.size(); ++i)
        EXPECT_EQ(open(t.numbered()[i]), restored[i]) << i;

    // Only the first four remembered: Lines (3) closed, the rest by rule.
    Options::ExpansionState::Node shorter;
    shorter.states = {0, 1, 1, 0};
    t.build(tree);
    tree.setExpanded(tree.items(t.color).first(), true);
    tree.restoreExpansionState(shorter);
    const std::vector<bool> mixed{false, true, true, false, false, false, false};
    for (size_t i = 0; i < mixed.size(); ++i)
        EXPECT_EQ(open(t.numbered()[i]), mixed[i]) << i;
}

// Each binding copies its field into the property and back; the colour
// binding packs red in the low byte and reads anything that is no colour
// as 0; the key-sequence binding reads anything that is none as empty.
TEST(CustomizeUIPropertyCtrlTest, BindingsCopyBothWaysAndReadOddValuesSafely)
{
    using Ctrl = CustomizeUIPropertyCtrl;
    CustomizeUIPropertyCtrl tree;
    QScopedValueRollback<bool> updating(tree.m_updating, true);
    auto* flag = tree.addValueProperty(nullptr, QStringLiteral("flag"), false);
    auto* count = tree.addValueProperty(nullptr, QStringLiteral("count"), 0);
    auto* choice = tree.addEnumProperty(nullptr, QStringLiteral("choice"), {"a", "b", "c"}, 0);
    auto* ratio = tree.addValueProperty(nullptr, QStringLiteral("ratio"), 0.0);
    auto* text = tree.addValueProperty(nullptr, QStringLiteral("text"), QString());
    auto* color = tree.addValueProperty(nullptr, QStringLiteral("color"), QColor(Qt::white));
    auto* keys = tree.addValueProperty(nullptr, QStringLiteral("keys"), QVariant::fromValue(QKeySequence()));

    bool flagField = true;
    int countField = -17;
    int choiceField = 2;
    double ratioField = 0.125;
    std::wstring textField = L"Gr\u00fc\u00dfe";
    int colorField = 0x302010;
    QKeySequence keysField(QStringLiteral("Ctrl+Shift+P"));
    Ctrl::BoolPropertyDataBinding flagBinding(&flagField, flag);
    Ctrl::IntPropertyDataBinding countBinding(&countField, count);
    Ctrl::IntPropertyDataBinding choiceBinding(&choiceField, choice);
    Ctrl::DoublePropertyDataBinding ratioBinding(&ratioField, ratio);
    Ctrl::StringPropertyDataBinding textBinding(&textField, text);
    Ctrl::ColorPropertyDataBinding colorBinding(&colorField, color);
    Ctrl::KeySequencePropertyDataBinding keysBinding(&keysField, keys);
    std::vector<Ctrl::IAbstractPropertyDataBinding*> all{&flagBinding,  &countBinding, &choiceBinding, &ratioBinding,
                                                         &textBinding, &colorBinding, &keysBinding};
    for (auto* binding : all)
        binding->writeProperty();
    EXPECT_EQ(flag->value(), QVariant(true));
    EXPECT_EQ(count->value(), QVariant(-17));
    EXPECT_EQ(choice->value(), QVariant(2));
    EXPECT_EQ(ratio->value(), QVariant(0.125));
    EXPECT_EQ(text->value(), QVariant(QString::fromUtf8("Gr\u00fc\u00dfe")));
    EXPECT_EQ(color->value().value<QColor>(), QColor(0x10, 0x20, 0x30, 255));
    EXPECT_EQ(keys->value().value<QKeySequence>(), keysField);

    flag->setValue(false);
    count->setValue(5);
    choice->setValue(1);
    ratio->setValue(2.75);
    text->setValue(QString());
    color->setValue(QColor(1, 2, 3, 4));
    keys->setValue(QVariant::fromValue(QKeySequence(QStringLiteral("F7"))));
    for (auto* binding : all)
        binding->readProperty();
    EXPECT_FALSE(flagField);
    EXPECT_EQ(countField, 5);
    EXPECT_EQ(choiceField, 1);
    EXPECT_EQ(ratioField, 2.75);
    EXPECT_EQ(textField, std::wstring());
    EXPECT_EQ(colorField, 0x030201);  // alpha dropped
    EXPECT_EQ(keysField, QKeySequence(QStringLiteral("F7")));

    // A colour binding over properties holding other things.
    const struct {
        const char* name;
        QVariant value;
        int packed;
    } odd[] = {
        {"nonsense text", QStringLiteral("no colour"), 0},
        {"a number", 12345, 0},
        {"a colour name", QStringLiteral("#102030"), 0x302010},
    };
    for (const auto& c : odd) {
        SCOPED_TRACE(c.name);
        auto* other = tree.addValueProperty(nullptr, QStringLiteral("other"), c.value);
        int field = 0x777777;
        Ctrl::ColorPropertyDataBinding binding(&field, other);
        binding.readProperty();
        EXPECT_EQ(field, c.packed);
        QKeySequence sequence(QStringLiteral("F1"));
        Ctrl::KeySequencePropertyDataBinding keysOf(&sequence, tree.addValueProperty(nullptr, QStringLiteral("o"), 1.5));
        keysOf.readProperty();
        EXPECT_TRUE(sequence.isEmpty());
    }
}

// The client hears the current row's property, and null when there is
// none; a rebuild under m_updating tells it nothing of the row going.
TEST(CustomizeUIPropertyCtrlTest, SelectionReachesTheClientUnlessUpdating)
{
    CustomizeUIPropertyCtrl tree;
    CtrlTestClient client;
    CtrlTestTree t(tree);
    tree.setClient(&client);
    ctrlTestShow(tree);
    tree.setCurrentItem(tree.items(t.number).first());
    tree.setCurrentItem(nullptr);
    tree.setCurrentItem(tree.items(t.choice).first());
    EXPECT_EQ(client.selections, (std::vector<CtrlProperty*>{t.number, nullptr, t.choice}));
    EXPECT_EQ(tree.currentItem()->property(), t.choice);

    t.build(tree);
    EXPECT_EQ(client.selections.size(), 3u);
    // Without m_updating the row going is told as none.
    tree.setCurrentItem(tree.items(t.number).first());
    client.selections.clear();
    delete t.number;
    ASSERT_FALSE(client.selections.empty());
    for (CtrlProperty* told : client.selections)
        EXPECT_NE(told, t.number);
}

namespace {

// A tree that, as the shortcut tree does, asks inside its change handler
// (in the editor's commit) whether a key already used elsewhere is to move,
// and puts the other row's key or the edited row's key right accordingly.
class CtrlTestKeyTree : public CustomizeUIPropertyCtrl
{
public:
    void OnPropertyChanged(QtProperty* property, const QVariant& value) override
    {
        if (!m_updating && property == first && value.value<QKeySequence>() == second->value().value<QKeySequence>()) {
            const auto answer = QMessageBox::question(this, QStringLiteral("Shortcut"), QStringLiteral("Reassign?"));
            if (rebuildWhileAsking)
                rebuild();
            QScopedValueRollback<bool> updating(m_updating, true);
            if (answer == QMessageBox::Yes)
                second->setValue(QVariant::fromValue(QKeySequence()));
            else if (first)
                first->setValue(QVariant::fromValue(QKeySequence(QStringLiteral("F2"))));
        }
        CustomizeUIPropertyCtrl::OnPropertyChanged(property, value);
    }
    void rebuild()
    {
        QScopedValueRollback<bool> updating(m_updating, true);
        clearProperties();
        first = addValueProperty(nullptr, QStringLiteral("Play"), QVariant::fromValue(QKeySequence("F2")));
        second = addValueProperty(nullptr, QStringLiteral("Stop"), QVariant::fromValue(QKeySequence("Ctrl+K")));
    }
    QtVariantProperty* first = nullptr;
    QtVariantProperty* second = nullptr;
    bool rebuildWhileAsking = false;
};

} // namespace

// A modal box opened inside the editor's commit, and the tree rebuilt
// while it is open, are safe: the box comes once, the answer is applied,
// the client hears the edit once.
TEST(CustomizeUIPropertyCtrlTest, AModalBoxInsideAnEditorCommitIsSafe)
{
    QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs, true);
    const struct {
        const char* name;
        QMessageBox::StandardButton answer;
        bool rebuild;
        const char* firstKey;
        const char* secondKey;
    } cases[] = {
        {"reassigned", QMessageBox::Yes, false, "Ctrl+K", ""},
        {"kept", QMessageBox::No, false, "F2", "Ctrl+K"},
        {"rebuilt while asking", QMessageBox::Yes, true, "F2", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CtrlTestKeyTree tree;
        tree.rebuildWhileAsking = c.rebuild;
        tree.rebuild();
        CtrlTestClient client;
        tree.setClient(&client);
        ctrlTestShow(tree);
        tree.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&tree));
        ModalDialogs::Answerer answerer;
        // A user answers only once the box has the focus, after the open
        // editor lost it (and its view committed the edit once more).
        answerer.box(c.answer, [] {
            if (QWidget* box = QApplication::activeModalWidget())
                (void)QTest::qWaitForWindowActive(box);
        });
        tree.editItem(tree.items(tree.first).first());
        auto* keys = ctrlTestEditor<QKeySequenceEdit>(tree);
        ASSERT_NE(keys, nullptr);
        QTest::keyClick(keys, Qt::Key_K, Qt::ControlModifier);
        ASSERT_TRUE(WidgetTestSupport::waitFor([&] { return !answerer.shown.empty() && !client.calls.empty(); }));
        // A second box or report would come from an event still queued.
        QCoreApplication::processEvents();
        ASSERT_EQ(answerer.shown.size(), 1u) << ModalDialogs::describe(answerer.shown);
        EXPECT_EQ(answerer.shown[0].text, QStringLiteral("Reassign?"));
        EXPECT_EQ(answerer.unexpected, 0);
        ASSERT_EQ(client.calls.size(), 1u);
        EXPECT_EQ(tree.first->value().value<QKeySequence>(), QKeySequence(QString::fromLatin1(c.firstKey)));
        EXPECT_EQ(tree.second->value().value<QKeySequence>(), QKeySequence(QString::fromLatin1(c.secondKey)));
        // The tree still edits.
        tree.editItem(tree.items(tree.second).first());
        EXPECT_NE(ctrlTestEditor<QKeySequenceEdit>(tree), nullptr);
    }
}

// A client that sets another property inside its change handler (raising
// m_updating, as the pages do) gets it set and shown, and hears only the
// user's edit.
TEST(CustomizeUIPropertyCtrlTest, AClientMaySetAnotherPropertyInsideTheChange)
{
    CustomizeUIPropertyCtrl tree;
    CtrlTestClient client;
    CtrlTestTree t(tree);
    tree.setClient(&client);
    client.onChange = [&](CtrlProperty* property, const QVariant& value) {
        if (property != t.number)
            return;
        QScopedValueRollback<bool> updating(tree.m_updating, true);
        t.choice->setValue(value.toInt() % 3);
    };
    ctrlTestShow(tree);
    tree.editItem(tree.items(t.number).first());
    auto* spin = ctrlTestEditor<QSpinBox>(tree);
    ASSERT_NE(spin, nullptr);
    spin->setValue(44);
    ASSERT_TRUE(WidgetTestSupport::waitFor([&] { return !client.calls.empty(); }));
    QCoreApplication::processEvents();
    ASSERT_EQ(client.calls.size(), 1u);
    EXPECT_EQ(client.calls[0].first, t.number);
    EXPECT_EQ(t.choice->value(), QVariant(2));
    EXPECT_EQ(tree.treeItem(tree.items(t.choice).first())->text(1), QStringLiteral("Three"));
}

// Every kind of row, a colour's and a font's parts open, the enum's editor
// open (screenshot).
TEST(CustomizeUIPropertyCtrlTest, EveryPropertyTypeShown)
{
    CustomizeUIPropertyCtrl tree;
    CtrlTestTree t(tree);
    {
        QScopedValueRollback<bool> updating(tree.m_updating, true);
        auto* values = tree.addGroupProperty(nullptr, QStringLiteral("Values"));
        tree.addValueProperty(values, QStringLiteral("Enabled"), true);
        tree.addValueProperty(values, QStringLiteral("Ratio"), 0.75);
        tree.addValueProperty(values, QStringLiteral("Name"), QStringLiteral("Standard"));
        tree.addValueProperty(values, QStringLiteral("Play"), QVariant::fromValue(QKeySequence("Ctrl+P")));
        auto* off = tree.addValueProperty(values, QStringLiteral("Disabled"), 3);
        off->setEnabled(false);
        t.color->setModified(true);
    }
    Options::ExpansionState::Node node;
    tree.restoreExpansionState(node);
    tree.setExpanded(tree.items(t.color).first(), true);
    tree.setExpanded(tree.items(t.font).first(), true);
    ctrlTestShow(tree, QSize(460, 620));
    tree.editItem(tree.items(t.choice).first());
    ASSERT_NE(ctrlTestEditor<QComboBox>(tree), nullptr);
    // Painted now, with the editor, before the screen is read.
    tree.repaint();
    EXPECT_TRUE(WidgetTestSupport::saveScreenArea(QRect(tree.mapToGlobal(QPoint(0, 0)), tree.size()),
                                                  QStringLiteral("CustomizeUIPropertyCtrl-every-type")));
}

// A box opened by the client inside a spin box's commit, during which the
// tree is rebuilt (the editor's row goes): the editor is not destroyed
// under its own feet, and the client heard the edit once.
TEST(CustomizeUIPropertyCtrlTest, ATreeRebuiltUnderAnOpenBoxLeavesTheEditorSafe)
{
    QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs, true);
    CustomizeUIPropertyCtrl tree;
    CtrlTestTree t(tree);
    CtrlTestClient client;
    tree.setClient(&client);
    client.onChange = [&](CtrlProperty*, const QVariant&) {
        QMessageBox::information(&tree, QStringLiteral("Octaves"), QStringLiteral("Changed"));
    };
    ctrlTestShow(tree);
    ModalDialogs::Answerer answerer;
    answerer.box(QMessageBox::Ok, [&] { t.build(tree); });
    tree.editItem(tree.items(t.number).first());
    auto* spin = ctrlTestEditor<QSpinBox>(tree);
    ASSERT_NE(spin, nullptr);
    spin->stepUp();
    ASSERT_TRUE(WidgetTestSupport::waitFor([&] { return !answerer.shown.empty() && !QApplication::activeModalWidget(); }));
    // A second box would come from an event still queued.
    QCoreApplication::processEvents();
    EXPECT_EQ(answerer.shown.size(), 1u);
    ASSERT_EQ(client.calls.size(), 1u);
    EXPECT_EQ(client.calls[0].second, QVariant(41));
    // The rebuilt tree holds the built value again and still edits.
    EXPECT_EQ(t.number->value(), QVariant(40));
    tree.editItem(tree.items(t.number).first());
    EXPECT_NE(ctrlTestEditor<QSpinBox>(tree), nullptr);
}
