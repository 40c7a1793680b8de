#include "Widgets/PropertyKit.h"
#include "Support/TestScreenshots.h"
#include <QApplication>
#include <QCheckBox>
#include <QHeaderView>
#include <QKeySequenceEdit>
#include <QSpinBox>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>
#include <gtest/gtest.h>
#include <limits>
#include <memory>
#include <vector>

namespace {

// A manager, a factory and a shown browser using them.
struct KitTestTree
{
    KitTestTree()
    {
        browser.setFactoryForManager(&manager, &factory);
        browser.setPropertiesWithoutValueMarked(true);
        browser.resize(420, 360);
    }
    void show()
    {
        browser.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&browser));
    }
    QTreeWidgetItem* row(PropertyKit::Property* property) { return browser.treeItem(browser.items(property).value(0)); }

    PropertyKit::VariantPropertyManager manager;
    PropertyKit::VariantEditorFactory factory;
    PropertyKit::TreePropertyBrowser browser;
};

// A click as the mouse gives it: into the window at the point, reaching
// whatever widget is on top there; a double click is two presses and the
// double-click event.
void kitRealClick(QWidget* window, const QPoint& pointInWindow, bool twice = false)
{
    ASSERT_NE(window->windowHandle(), nullptr);
    if (twice)
        QTest::mouseDClick(window->windowHandle(), Qt::LeftButton, Qt::NoModifier, pointInWindow);
    else
        QTest::mouseClick(window->windowHandle(), Qt::LeftButton, Qt::NoModifier, pointInWindow);
}

// Lets queued commits and dialogs run.
void kitTestSettle()
{
    for (int i = 0; i < 5; ++i) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

} // namespace

// The property types are the QVariant type numbers, and the enum and group
// types are meta-types of their own names; anything else is refused.
TEST(PropertyKitTest, PropertyTypesAreTheVariantTypeNumbers)
{
    const struct {
        int type;
        int number;
    } types[] = {{QVariant::Bool, 1},  {QVariant::Int, 2},   {QVariant::Double, 6},      {QVariant::String, 10},
                 {QVariant::Font, 64}, {QVariant::Color, 67}, {QVariant::KeySequence, 75}};
    PropertyKit::VariantPropertyManager manager;
    for (const auto& t : types) {
        SCOPED_TRACE(t.number);
        EXPECT_EQ(t.type, t.number);
        PropertyKit::VariantProperty* property = manager.addProperty(t.type, QStringLiteral("p"));
        ASSERT_NE(property, nullptr);
        EXPECT_EQ(property->propertyType(), t.number);
        EXPECT_EQ(manager.propertyType(property), t.number);
        EXPECT_EQ(property->value().userType(), t.number);
    }
    EXPECT_STREQ(QMetaType::typeName(PropertyKit::VariantPropertyManager::enumTypeId()), "QtEnumPropertyType");
    EXPECT_STREQ(QMetaType::typeName(PropertyKit::VariantPropertyManager::groupTypeId()), "QtGroupPropertyType");
    EXPECT_EQ(QMetaType::type("QtEnumPropertyType"), PropertyKit::VariantPropertyManager::enumTypeId());
    EXPECT_EQ(PropertyKit::VariantPropertyManager::valueType(PropertyKit::VariantPropertyManager::enumTypeId()), QVariant::Int);
    PropertyKit::VariantProperty* enumProperty = manager.addProperty(PropertyKit::VariantPropertyManager::enumTypeId());
    EXPECT_EQ(enumProperty->value(), QVariant(-1));
    EXPECT_FALSE(manager.addProperty(PropertyKit::VariantPropertyManager::groupTypeId())->value().isValid());
    EXPECT_EQ(manager.addProperty(QVariant::Point), nullptr);
    EXPECT_EQ(manager.addProperty(QVariant::Invalid), nullptr);
}

// A value is converted to the property's type and kept in its range; one
// that cannot be, or equals the current one, changes and tells nothing.
TEST(PropertyKitTest, SetValueConvertsClampsAndSignalsOnlyRealChanges)
{
    const int enumType = PropertyKit::VariantPropertyManager::enumTypeId();
    const struct {
        const char* name;
        int type;
        QVariantMap attributes;
        QVariant input;
        QVariant expected;
        int told;
    } cases[] = {
        {"int", QVariant::Int, {}, 7, 7, 1},
        {"int unchanged", QVariant::Int, {}, 0, 0, 0},
        {"int from text", QVariant::Int, {}, QStringLiteral("12"), 12, 1},
        {"int not a number", QVariant::Int, {}, QStringLiteral("abc"), 0, 0},
        {"int above maximum", QVariant::Int, {{"maximum", 25}}, 40, 25, 1},
        {"int below minimum", QVariant::Int, {{"minimum", -3}}, -40, -3, 1},
        {"double clamped", QVariant::Double, {{"minimum", 0.0}, {"maximum", 1.0}}, 2.5, 1.0, 1},
        {"double not a number", QVariant::Double, {}, std::numeric_limits<double>::quiet_NaN(), 0.0, 0},
        {"string from number", QVariant::String, {}, 12, QStringLiteral("12"), 1},
        {"bool", QVariant::Bool, {}, true, true, 1},
        {"colour from text", QVariant::Color, {}, QStringLiteral("#102030"), QColor(16, 32, 48), 1},
        {"colour from nonsense", QVariant::Color, {}, QStringLiteral("nonsense"), QColor(Qt::black), 0},
        {"colour from a number", QVariant::Color, {}, 5, QColor(Qt::black), 0},
        {"key sequence from text", QVariant::KeySequence, {}, QStringLiteral("Ctrl+K"),
         QVariant::fromValue(QKeySequence(QStringLiteral("Ctrl+K"))), 1},
        {"enum index", enumType, {{"enumNames", QStringList{"a", "b", "c"}}}, 2, 2, 1},
        {"enum index past the names", enumType, {{"enumNames", QStringList{"a", "b", "c"}}}, 3, 0, 0},
        {"enum index below", enumType, {{"enumNames", QStringList{"a", "b", "c"}}}, -1, 0, 0},
        {"group", PropertyKit::VariantPropertyManager::groupTypeId(), {}, 5, QVariant(), 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PropertyKit::VariantPropertyManager manager;
        PropertyKit::VariantProperty* property = manager.addProperty(c.type, QStringLiteral("p"));
        ASSERT_NE(property, nullptr);
        for (auto it = c.attributes.cbegin(); it != c.attributes.cend(); ++it)
            property->setAttribute(it.key(), it.value());
        QSignalSpy changed(&manager, &PropertyKit::VariantPropertyManager::valueChanged);
        property->setValue(c.input);
        EXPECT_EQ(property->value(), c.expected);
        ASSERT_EQ(changed.count(), c.told);
        if (c.told) {
            EXPECT_EQ(changed[0][0].value<PropertyKit::Property*>(), property);
            EXPECT_EQ(changed[0][1].value<QVariant>(), c.expected);
        }
    }
}

// A range set after the value clamps it (telling of it once) and pushes
// the other bound along when they would cross; new enum names keep an
// index that is still theirs, else 0, or -1 without names.
TEST(PropertyKitTest, AttributesSetAfterTheValueAdjustIt)
{
    const int enumType = PropertyKit::VariantPropertyManager::enumTypeId();
    const struct {
        const char* name;
        int type;
        QVariant start;
        std::vector<std::pair<const char*, QVariant>> attributes;  // in order
        QVariant expected;
        int told;
        const char* checked;  // an attribute to read back
        QVariant checkedValue;
    } cases[] = {
        {"maximum below the value", QVariant::Int, 40, {{"maximum", 25}}, 25, 1, "maximum", 25},
        {"maximum above the value", QVariant::Int, 40, {{"maximum", 50}}, 40, 0, "maximum", 50},
        {"minimum above the value", QVariant::Int, 40, {{"minimum", 50}}, 50, 1, "minimum", 50},
        {"maximum below the minimum", QVariant::Int, 8, {{"minimum", 10}, {"maximum", 5}}, 5, 2, "minimum", 5},
        {"minimum above the maximum", QVariant::Double, 0.5, {{"maximum", 1.0}, {"minimum", 2.0}}, 2.0, 1, "maximum",
         2.0},
        {"unknown attribute", QVariant::Int, 40, {{"colour", 5}}, 40, 0, "colour", QVariant()},
        {"names still holding the index", enumType, 1, {{"enumNames", QStringList{"x", "y"}}}, 1, 0, "enumNames",
         QStringList{"x", "y"}},
        {"names too few for the index", enumType, 2, {{"enumNames", QStringList{"x"}}}, 0, 1, "enumNames",
         QStringList{"x"}},
        {"no names", enumType, 2, {{"enumNames", QStringList{}}}, -1, 1, "enumNames", QStringList{}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PropertyKit::VariantPropertyManager manager;
        PropertyKit::VariantProperty* property = manager.addProperty(c.type);
        if (c.type == enumType)
            property->setAttribute(QStringLiteral("enumNames"), QStringList{"a", "b", "c"});
        property->setValue(c.start);
        ASSERT_EQ(property->value(), c.start);
        QSignalSpy changed(&manager, &PropertyKit::VariantPropertyManager::valueChanged);
        for (const auto& attribute : c.attributes)
            property->setAttribute(QString::fromLatin1(attribute.first), attribute.second);
        EXPECT_EQ(property->value(), c.expected);
        EXPECT_EQ(changed.count(), c.told);
        if (c.told)
            EXPECT_EQ(changed.last()[1].value<QVariant>(), c.expected);
        EXPECT_EQ(property->attributeValue(QString::fromLatin1(c.checked)), c.checkedValue);
    }
}

// A colour and a font come with part rows of the kit's own, which show
// their parent's value and edit it: a part's edit changes the parent, which
// alone tells of it.
TEST(PropertyKitTest, ColourAndFontPartsFollowAndEditTheirParent)
{
    PropertyKit::VariantPropertyManager manager;
    PropertyKit::VariantProperty* color = manager.addProperty(QVariant::Color, QStringLiteral("c"));
    color->setValue(QColor(10, 20, 30, 40));
    const QList<PropertyKit::Property*> colorParts = color->subProperties();
    ASSERT_EQ(colorParts.size(), 4);
    const QStringList colorNames{"Red", "Green", "Blue", "Alpha"};
    const QList<int> channels{10, 20, 30, 40};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(colorParts[i]->propertyName(), colorNames[i]);
        EXPECT_EQ(manager.partOwner(colorParts[i]), color);
        EXPECT_EQ(manager.value(colorParts[i]), QVariant(channels[i]));
        EXPECT_TRUE(manager.properties().contains(colorParts[i]));
    }
    EXPECT_EQ(manager.partOwner(color), nullptr);

    QFont startFont(QStringLiteral("Sans"));
    startFont.setPointSizeF(9.5);
    PropertyKit::VariantProperty* font = manager.addProperty(QVariant::Font, QStringLiteral("f"));
    font->setValue(startFont);
    const QList<PropertyKit::Property*> fontParts = font->subProperties();
    ASSERT_EQ(fontParts.size(), 6);
    EXPECT_EQ(fontParts[0]->propertyName(), QStringLiteral("Family"));
    EXPECT_EQ(manager.value(fontParts[0]), QVariant(QStringLiteral("Sans")));
    EXPECT_EQ(fontParts[1]->propertyName(), QStringLiteral("Point Size"));
    EXPECT_EQ(fontParts[5]->propertyName(), QStringLiteral("Strikeout"));

    QSignalSpy changed(&manager, &PropertyKit::VariantPropertyManager::valueChanged);
    manager.setValue(colorParts[1], 200);
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed[0][0].value<PropertyKit::Property*>(), color);
    EXPECT_EQ(color->value().value<QColor>(), QColor(10, 200, 30, 40));
    EXPECT_EQ(manager.value(colorParts[1]), QVariant(200));
    manager.setValue(colorParts[0], 999);  // clamped to a channel
    EXPECT_EQ(color->value().value<QColor>().red(), 255);

    changed.clear();
    manager.setValue(fontParts[2], true);
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed[0][0].value<PropertyKit::Property*>(), font);
    const QFont bold = font->value().value<QFont>();
    EXPECT_TRUE(bold.bold());
    EXPECT_DOUBLE_EQ(bold.pointSizeF(), 9.5);  // the other parts untouched
    manager.setValue(fontParts[1], 12);
    EXPECT_DOUBLE_EQ(font->value().value<QFont>().pointSizeF(), 12.0);

    // The parts go with their parent.
    delete color;
    EXPECT_EQ(manager.properties().size(), 1 + 6);
    manager.clear();
    EXPECT_TRUE(manager.properties().isEmpty());
}

// The rows follow the properties: sub-properties added and removed later,
// a property shown in two places, captions, flags and values, deletion.
TEST(PropertyKitTest, BrowserRowsFollowTheirProperties)
{
    KitTestTree t;
    PropertyKit::VariantProperty* group = t.manager.addProperty(PropertyKit::VariantPropertyManager::groupTypeId(), QStringLiteral("Group"));
    PropertyKit::VariantProperty* other = t.manager.addProperty(PropertyKit::VariantPropertyManager::groupTypeId(), QStringLiteral("Other"));
    PropertyKit::VariantProperty* number = t.manager.addProperty(QVariant::Int, QStringLiteral("Number"));
    EXPECT_NE(t.browser.addProperty(group), nullptr);
    EXPECT_EQ(t.browser.addProperty(group), nullptr);
    t.browser.insertProperty(other, nullptr);
    EXPECT_EQ(t.browser.properties(), (QList<PropertyKit::Property*>{other, group}));

    group->addSubProperty(number);
    other->addSubProperty(number);
    number->addSubProperty(group);  // would make a loop
    EXPECT_TRUE(number->subProperties().isEmpty());
    ASSERT_EQ(t.browser.items(number).size(), 2);
    QTreeWidgetItem* row = t.row(group);
    ASSERT_EQ(row->childCount(), 1);
    EXPECT_EQ(row->child(0)->text(0), QStringLiteral("Number"));
    EXPECT_TRUE(row->isFirstColumnSpanned());
    EXPECT_FALSE(t.row(number)->isFirstColumnSpanned());
    // Both switches are properties of the browser's meta-object.
    EXPECT_TRUE(t.browser.setProperty("propertiesWithoutValueMarked", false));
    EXPECT_FALSE(row->isFirstColumnSpanned());
    EXPECT_TRUE(t.browser.setProperty("propertiesWithoutValueMarked", true));
    EXPECT_TRUE(row->isFirstColumnSpanned());
    EXPECT_TRUE(t.browser.setProperty("rootIsDecorated", false));
    EXPECT_FALSE(t.browser.treeWidget()->rootIsDecorated());

    number->setValue(42);
    number->setPropertyName(QStringLiteral("Count"));
    number->setModified(true);
    number->setEnabled(false);
    for (PropertyKit::BrowserItem* item : t.browser.items(number)) {
        QTreeWidgetItem* shown = t.browser.treeItem(item);
        EXPECT_EQ(shown->text(0), QStringLiteral("Count"));
        EXPECT_EQ(shown->text(1), QStringLiteral("42"));
        EXPECT_TRUE(shown->font(0).bold());
        EXPECT_FALSE(shown->flags() & Qt::ItemIsEnabled);
    }

    other->removeSubProperty(number);
    EXPECT_EQ(t.browser.items(number).size(), 1);
    EXPECT_EQ(t.row(other)->childCount(), 0);
    delete number;
    EXPECT_EQ(row->childCount(), 0);
    EXPECT_TRUE(group->subProperties().isEmpty());

    t.browser.removeProperty(other);
    EXPECT_EQ(t.browser.properties(), QList<PropertyKit::Property*>{group});
    EXPECT_TRUE(t.manager.contains(other));
    t.manager.clear();
    EXPECT_TRUE(t.browser.properties().isEmpty());
    EXPECT_EQ(t.browser.treeWidget()->topLevelItemCount(), 0);
}

// A sub-property inserted after another goes directly below it, in the
// property and in every row showing the parent; null or a stranger as the
// place puts it first; what addSubProperty refuses is refused here too.
TEST(PropertyKitTest, InsertedSubPropertiesGoDirectlyAfterTheirPlace)
{
    KitTestTree t;
    using Kit = PropertyKit::VariantPropertyManager;
    PropertyKit::VariantProperty* group = t.manager.addProperty(Kit::groupTypeId(), QStringLiteral("Group"));
    PropertyKit::VariantProperty* other = t.manager.addProperty(Kit::groupTypeId(), QStringLiteral("Other"));
    t.browser.addProperty(group);
    t.browser.addProperty(other);
    other->addSubProperty(group);  // the group is shown twice: at the top and under "Other"
    const auto make = [&](const char* name) { return t.manager.addProperty(QVariant::Int, QString::fromLatin1(name)); };
    PropertyKit::VariantProperty* a = make("a");
    PropertyKit::VariantProperty* c = make("c");
    group->addSubProperty(a);
    group->addSubProperty(c);
    PropertyKit::VariantProperty* b = make("b");
    group->insertSubProperty(b, a);
    PropertyKit::VariantProperty* d = make("d");
    group->insertSubProperty(d, c);
    PropertyKit::VariantProperty* first = make("first");
    group->insertSubProperty(first, nullptr);
    PropertyKit::VariantProperty* stranger = make("stranger");
    PropertyKit::VariantProperty* front = make("front");
    group->insertSubProperty(front, stranger);
    EXPECT_EQ(group->subProperties(), (QList<PropertyKit::Property*>{front, first, a, b, c, d}));

    group->insertSubProperty(a, d);      // already one of them
    group->insertSubProperty(group, a);  // itself
    group->insertSubProperty(other, a);  // its own ancestor
    EXPECT_EQ(group->subProperties().size(), 6);
    ASSERT_EQ(t.browser.items(group).size(), 2);
    for (PropertyKit::BrowserItem* item : t.browser.items(group)) {
        QTreeWidgetItem* row = t.browser.treeItem(item);
        QStringList shown;
        for (int i = 0; i < row->childCount(); ++i)
            shown << row->child(i)->text(0);
        EXPECT_EQ(shown, (QStringList{"front", "first", "a", "b", "c", "d"}));
    }
}

// The colour and font editors' buttons run the dialogs outside the editor:
// the dialog starts at the value, a choice sets it (telling once), a
// cancel changes nothing, and a property gone while the dialog was open is
// left alone.
TEST(PropertyKitTest, DialogButtonsSetTheValueThroughTheInjectedDialogs)
{
    const struct {
        const char* name;
        int type;
        bool choose;
        bool clearWhileOpen;
        int told;
    } cases[] = {
        {"colour chosen", QVariant::Color, true, false, 1},
        {"colour cancelled", QVariant::Color, false, false, 0},
        {"colour gone while open", QVariant::Color, true, true, 0},
        {"font chosen", QVariant::Font, true, false, 1},
        {"font gone while open", QVariant::Font, true, true, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        KitTestTree t;
        PropertyKit::VariantProperty* property = t.manager.addProperty(c.type, QStringLiteral("p"));
        property->setValue(c.type == QVariant::Color ? QVariant(QColor(1, 2, 3)) : QVariant(QFont("Sans", 9)));
        const QVariant start = property->value();
        t.browser.addProperty(property);
        t.show();
        int dialogs = 0;
        QVariant dialogStart;
        QWidget* dialogParent = nullptr;
        t.factory.setColorDialog([&](QColor& value, QWidget* parent) {
            ++dialogs;
            dialogStart = value;
            dialogParent = parent;
            if (c.clearWhileOpen)
                t.manager.clear();
            value = QColor(7, 8, 9);
            return c.choose;
        });
        t.factory.setFontDialog([&](QFont& value, QWidget* parent) {
            ++dialogs;
            dialogStart = value;
            dialogParent = parent;
            if (c.clearWhileOpen)
                t.manager.clear();
            value = QFont(QStringLiteral("Serif"), 14);
            return c.choose;
        });
        QSignalSpy changed(&t.manager, &PropertyKit::VariantPropertyManager::valueChanged);
        t.browser.editItem(t.browser.items(property).first());
        auto* button = t.browser.treeWidget()->viewport()->findChild<QToolButton*>();
        ASSERT_NE(button, nullptr);
        button->click();
        EXPECT_EQ(dialogs, 0);  // not inside the editor's click
        kitTestSettle();
        EXPECT_EQ(dialogs, 1);
        EXPECT_EQ(dialogStart, start);
        EXPECT_EQ(dialogParent, &t.browser);
        EXPECT_EQ(changed.count(), c.told);
        if (!c.clearWhileOpen)
            EXPECT_EQ(property->value(), c.told ? (c.type == QVariant::Color ? QVariant(QColor(7, 8, 9))
                                                                                : QVariant(QFont("Serif", 14)))
                                                   : start);
    }
}

// A handler may set another property, or the same one back, inside
// valueChanged: each change is stored before it is told, and told once.
TEST(PropertyKitTest, HandlersMaySetValuesInsideValueChanged)
{
    PropertyKit::VariantPropertyManager manager;
    PropertyKit::VariantProperty* a = manager.addProperty(QVariant::Int, QStringLiteral("a"));
    PropertyKit::VariantProperty* b = manager.addProperty(QVariant::Int, QStringLiteral("b"));
    std::vector<std::pair<PropertyKit::Property*, int>> heard;
    QObject::connect(&manager, &PropertyKit::VariantPropertyManager::valueChanged, [&](PropertyKit::Property* p, const QVariant& v) {
        heard.emplace_back(p, v.toInt());
        if (p == a && v.toInt() == 5)
            b->setValue(a->value().toInt() * 2);
        if (p == a && v.toInt() == 99)
            a->setValue(1);  // refused: back to what it was
    });
    a->setValue(5);
    EXPECT_EQ(b->value(), QVariant(10));
    a->setValue(99);
    EXPECT_EQ(a->value(), QVariant(1));
    const std::vector<std::pair<PropertyKit::Property*, int>> expected{{a, 5}, {b, 10}, {a, 99}, {a, 1}};
    EXPECT_EQ(heard, expected);
}

// A check box row is one check box, and one click on its value cell, as
// the mouse delivers it, flips the value: whether the row was current or
// not, a second click flips it back, a double click is two clicks, F2 and
// Space flip it from the keyboard, and a disabled row stays as it is.
TEST(PropertyKitTest, OneClickOnACheckBoxRowFlipsItsValue)
{
    KitTestTree t;
    PropertyKit::VariantProperty* group =
        t.manager.addProperty(PropertyKit::VariantPropertyManager::groupTypeId(), QStringLiteral("Group"));
    PropertyKit::VariantProperty* flag = t.manager.addProperty(QVariant::Bool, QStringLiteral("Flag"));
    PropertyKit::VariantProperty* locked = t.manager.addProperty(QVariant::Bool, QStringLiteral("Locked"));
    PropertyKit::VariantProperty* number = t.manager.addProperty(QVariant::Int, QStringLiteral("Number"));
    group->addSubProperty(flag);
    group->addSubProperty(locked);
    group->addSubProperty(number);
    locked->setEnabled(false);
    t.browser.addProperty(group);
    t.browser.setExpanded(t.browser.items(group).first(), true);
    t.show();
    QTreeWidget* tree = t.browser.treeWidget();
    QSignalSpy changed(&t.manager, &PropertyKit::VariantPropertyManager::valueChanged);
    const auto valueCell = [&](PropertyKit::Property* p) {
        const QRect cell = tree->visualItemRect(t.row(p));
        const int valueLeft = tree->header()->sectionViewportPosition(1);
        return tree->viewport()->mapTo(&t.browser, QPoint(valueLeft + tree->header()->sectionSize(1) / 2,
                                                           cell.center().y()));
    };
    // Check boxes over the value cells, drawn by the rows or by editors.
    const auto checkBoxesShown = [&] {
        int shown = 0;
        for (QCheckBox* box : tree->viewport()->findChildren<QCheckBox*>())
            shown += box->isVisible();
        for (PropertyKit::Property* p : {flag, locked})
            shown += t.row(p)->data(1, Qt::CheckStateRole).isValid();
        return shown;
    };

    const struct {
        const char* name;
        bool twice;
        int key;
        bool expected;
    } steps[] = {
        {"first click on a row that is not current", false, 0, true},
        {"second click on the current row", false, 0, false},
        {"third click", false, 0, true},
        {"a double click is two clicks", true, 0, true},
        {"F2", false, Qt::Key_F2, false},
        {"Space", false, Qt::Key_Space, true},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        if (step.key)
            QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : tree, Qt::Key(step.key));
        else
            kitRealClick(&t.browser, valueCell(flag), step.twice);
        kitTestSettle();
        EXPECT_EQ(flag->value().toBool(), step.expected);
        EXPECT_EQ(checkBoxesShown(), 2) << "one check box per check box row";
    }
    EXPECT_EQ(changed.count(), 5) << "the double click's two flips come to nothing";
    saveTestScreenshot(t.browser, QStringLiteral("PropertyKit-checkBoxRows"));

    changed.clear();
    kitRealClick(&t.browser, valueCell(locked));
    kitTestSettle();
    EXPECT_FALSE(locked->value().toBool());
    EXPECT_EQ(changed.count(), 0);
    // Other rows still open their editors on a click of the current row.
    kitRealClick(&t.browser, valueCell(number));
    kitRealClick(&t.browser, valueCell(number));
    EXPECT_TRUE(QTest::qWaitFor([&] { return tree->viewport()->findChild<QSpinBox*>() != nullptr; }, 5000));
}

// The key-sequence editor ends its entry on Return or Enter: the key typed
// before is the value, the Return is no second key of it; a Return typed
// first is the key itself.
TEST(PropertyKitTest, ReturnEndsAKeySequenceEntryWithoutJoiningIt)
{
    const struct {
        const char* name;
        std::vector<std::pair<int, Qt::KeyboardModifiers>> keys;
        QKeySequence expected;
    } cases[] = {
        {"Ctrl+K then Return", {{Qt::Key_K, Qt::ControlModifier}, {Qt::Key_Return, Qt::NoModifier}},
         QKeySequence(Qt::CTRL + Qt::Key_K)},
        {"F5 then keypad Enter", {{Qt::Key_F5, Qt::NoModifier}, {Qt::Key_Enter, Qt::KeypadModifier}},
         QKeySequence(Qt::Key_F5)},
        {"Return alone", {{Qt::Key_Return, Qt::NoModifier}}, QKeySequence(Qt::Key_Return)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        KitTestTree t;
        PropertyKit::VariantProperty* keys = t.manager.addProperty(QVariant::KeySequence, QStringLiteral("Keys"));
        t.browser.addProperty(keys);
        t.show();
        t.browser.editItem(t.browser.items(keys).first());
        QWidget* viewport = t.browser.treeWidget()->viewport();
        auto* editor = viewport->findChild<QKeySequenceEdit*>();
        ASSERT_NE(editor, nullptr);
        for (const auto& key : c.keys)
            QTest::keyClick(editor, Qt::Key(key.first), key.second);
        // The editor closes with the value.
        EXPECT_TRUE(QTest::qWaitFor([&] { return viewport->findChild<QKeySequenceEdit*>() == nullptr; }, 5000));
        kitTestSettle();
        EXPECT_EQ(keys->value().value<QKeySequence>().toString(), c.expected.toString());
    }
}
