/*
 * Google Test cases that drive CustomizeAmbitusViewDialog as a user would, clicking its buttons,
 * choosing list rows and setting values in its property tree. The fixture swaps the process-wide
 * range presets for a small known set, and each test opens a page that edits a working copy of
 * them. Checks compare three states: the working copy, the tree that displays it, and the global
 * presets, which change only once the page is applied by OK or by its timer. Property rows can be
 * destroyed and rebuilt by an edit, so groups and rows are fetched again after a change, while the
 * tree control and the working copy are held by reference throughout a page's life.
 */
#include "Support/SilentMainApp.h"
#include "OptionPages/CustomizeAmbitusViewDialog.h"
#include "Engine/AppEngine.h"
#include "Options/AuxWindowLayout.h"
#include "Options/QuillonOptions.h"
#include "Shell/StringTableQt.h"
#include "Support/EngineTestSupport.h"
#include "Support/TestScreenshots.h"
#include "Tonalis/DocumentView/ModalDialogTestSupport.h"
#include "Ui/MainApp.h"
#include "Ui/MainAppWindow.h"
#include "ViewWidgets/SaveSchemaDialog.h"
#include "Views/ViewWidgets/WidgetTestSupport.h"
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace {

using AmbPageRange = Options::AmbitusData::Range;
using AmbPageProperty = CustomizeUIPropertyCtrl::QtProperty;
using AmbPageVariant = CustomizeUIPropertyCtrl::QtVariantProperty;

using AmbPageFakeMainApp = SilentMainApp;

// Counts the notifications sent when custom UI settings change. Tests only construct it and make
// no registration call, so its lifetime marks the period being counted.
class AmbPageListener : public CustomUIListener
{
public:
    void onCustomUIChanged() override { ++calls; }
    int calls = 0;
};

// Ranges built here share the same bounds and packed colour and differ only in name, colour type
// and period. The outer end of 400 is the value the read-only test expects to find unchanged after
// an edit.
AmbPageRange ambPageRange(const QString& name, int colorType, double period = 0.0)
{
    AmbPageRange range(name, 100.0, 120.0, 300.0, 400.0, 0x204080);
    range.color = colorType;
    range.period = period;
    return range;
}

// Assembles a preset from parts; the vector is taken by value and moved in. One flag sets both
// readOnly and isDefault, so a read-only fixture preset is also a default one.
Options::AmbitusData ambPageSet(const QString& category, int mode, std::vector<AmbPageRange> ranges, bool readOnly)
{
    Options::AmbitusData set;
    set.category = category;
    set.displayMode = mode;
    set.ranges = std::move(ranges);
    set.readOnly = readOnly;
    set.isDefault = readOnly;
    // Runs last because it works on the mode and ranges assigned above.
    set.updateRanges(false);
    return set;
}

QStringList ambPageNames(const Options::AmbitusData& set)
{
    QStringList names;
    for (const AmbPageRange& range : set.ranges)
        names << range.name;
    return names;
}

// Finds a row by its visible caption among the direct children only, so a range's row must be
// looked up from its group, not from the preset group. The first match wins and a missing caption
// gives null, which some tests use to ask whether a row exists. The downcast relies on the tree's
// rows being made by a variant property manager.
AmbPageVariant* ambPageRow(const AmbPageProperty* parent, const QString& caption)
{
    for (AmbPageProperty* child : parent->subProperties())
        if (child->propertyName() == caption)
            return static_cast<AmbPageVariant*>(child);
    return nullptr;
}

// Keeps the tree's order, so comparing the result with a literal list checks which rows exist as
// well as their sequence.
QStringList ambPageCaptions(const AmbPageProperty* parent)
{
    QStringList captions;
    for (const AmbPageProperty* child : parent->subProperties())
        captions << child->propertyName();
    return captions;
}

// Packs a colour the way customColor stores it, with red in the lowest byte. For example red 0x80,
// green 0x40 and blue 0x20 give 0x80 + 0x4000 + 0x200000 = 0x204080. Alpha is dropped.
int ambPagePacked(const QColor& color)
{
    return color.red() | (color.green() << 8) | (color.blue() << 16);
}

// A real engine of the test's own; the process-wide range presets replaced
// (and put back afterwards) by:
//  - category "Choir": "Mixed" (editable, range type 0: Bass overtone
//    colour, Alto voice colour, Soprano custom colour), current, and
//    "Standard" (read-only and default, two ranges);
//  - category "Spectral": "Light" (editable, range type 2, A B C with the
//    periods 100, 110 and 120 at octave 0, in that order).
class CustomizeAmbitusViewDialogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        QStandardPaths::setTestModeEnabled(true);
        // The copies must be taken before prepare() overwrites both globals, or TearDown() would
        // put the test's presets back instead of the earlier ones.
        savedManager = getAmbitusSchemaManager();
        savedActive = getActiveAmbitusData();
        prepare();
    }

    void TearDown() override
    {
        // The engine only borrows the main app, which is a fixture member, so the link is cut
        // before the engine goes. Pages are local to the tests and are already destroyed at this
        // point.
        if (engine)
            engine->setMainApp(nullptr);
        engine.reset();
        getAmbitusSchemaManager() = savedManager;
        getActiveAmbitusData() = savedActive;
        QStandardPaths::setTestModeEnabled(false);
    }

    // Resets everything a page reads to the starting state, with the named preset current.
    // Table-driven tests call it again for each case, after the previous case's page has gone out
    // of scope, so edits and applied changes do not leak from one case to the next.
    void prepare(const QString& current = QStringLiteral("Mixed"))
    {
        if (engine)
            engine->setMainApp(nullptr);
        // Assigning the new engine directly would construct it while the old one still existed.
        // Resetting first keeps the two from overlapping on the same directory.
        engine.reset();
        engine = EngineTestSupport::makeEngine(dir.path());
        engine->setMainApp(&app);
        AmbitusSchemaManager presets(QStringLiteral("AmbitusDataTable"));
        presets.schemas[QStringLiteral("Mixed")] =
            ambPageSet("Choir", 0, {ambPageRange("Bass", 0), ambPageRange("Alto", 1), ambPageRange("Soprano", 2)},
                       false);
        presets.schemas[QStringLiteral("Standard")] =
            ambPageSet("Choir", 0, {ambPageRange("Low", 0), ambPageRange("High", 2)}, true);
        presets.schemas[QStringLiteral("Light")] = ambPageSet(
            "Spectral", 2, {ambPageRange("A", 0, 100.0), ambPageRange("B", 0, 110.0), ambPageRange("C", 0, 120.0)},
            false);
        // Selecting by name comes after the inserts, because the name has to refer to a preset
        // that is already in the table.
        presets.setCurrentSchema(current);
        getAmbitusSchemaManager() = presets;
        // The active set starts blank, so ranges found in it later must have been put there by the
        // page.
        getActiveAmbitusData() = Options::AmbitusData();
    }

    // The page as the sheet makes it: built, shown, then armed.
    std::unique_ptr<CustomizeAmbitusViewDialog> openPage()
    {
        // The checks in here are EXPECT, not ASSERT, because a fatal assertion can only be used in
        // a function returning void. Waiting for exposure and then processing events lets the
        // first show and layout finish before arm() is called. The width of 734 is what the panel
        // width test calculates with.
        auto page = std::make_unique<CustomizeAmbitusViewDialog>(nullptr);
        page->resize(734, 536);
        page->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(page.get()));
        QCoreApplication::processEvents();
        page->arm();
        return page;
    }

    // Looks the widget up by its object name. A miss is reported with that name, which tells a
    // renamed form widget apart from a wrong state.
    static QPushButton* button(CustomizeAmbitusViewDialog& page, const char* name)
    {
        auto* found = page.findChild<QPushButton*>(QLatin1String(name));
        EXPECT_TRUE(found) << name;
        return found;
    }
    static QCheckBox* checkBox(CustomizeAmbitusViewDialog& page, const char* name)
    {
        auto* found = page.findChild<QCheckBox*>(QLatin1String(name));
        EXPECT_TRUE(found) << name;
        return found;
    }
    static QLabel* explanation(CustomizeAmbitusViewDialog& page)
    {
        return page.findChild<QLabel*>(QStringLiteral("m_hideCategoryLabel"));
    }

    // Makes the first browser item showing the property current, or clears the current row when
    // given null. The tree tracks items rather than properties, hence the translation.
    static void makeCurrent(CustomizeAmbitusViewDialog& page, AmbPageProperty* property)
    {
        CustomizeAmbitusDataCtrl& tree = page.getPropertyControl();
        tree.setCurrentItem(property ? tree.items(property).first() : nullptr);
    }
    // The index counts range groups in the tree as it stands now, so after a removal or a move the
    // same index can mean another range.
    static void selectRange(CustomizeAmbitusViewDialog& page, int index)
    {
        makeCurrent(page, page.getPropertyControl().rangeGroups()[size_t(index)]);
    }
    // Returns the property itself so that tests can compare it by pointer with a group or row of
    // the present tree; null means no row is current.
    static AmbPageProperty* currentProperty(CustomizeAmbitusViewDialog& page)
    {
        const CustomizeUIPropertyCtrl::QtBrowserItem* item = page.getPropertyControl().currentItem();
        return item ? item->property() : nullptr;
    }
    // The combo row showing the preset or category name.
    static void chooseRow(CustomizeAmbitusViewDialog& page, const QString& name)
    {
        FontStyleComboBox& list = page.getSchemeList();
        for (int row = 0; row < list.count(); ++row) {
            const QString preset = list.itemData(row, SchemaEditorRoles::SchemaName).toString();
            const bool header = list.itemData(row, SchemaEditorRoles::CategoryHeader).toBool();
            // The two kinds of row are matched differently: a category header by its displayed
            // text, a preset by the name stored in its item data. A preset therefore cannot be
            // mistaken for a category with the same text.
            if ((header && list.itemText(row) == name) || (!header && preset == name)) {
                list.setCurrentIndex(row);
                return;
            }
        }
        ADD_FAILURE() << "no row " << name.toStdString();
    }
    // Refers to the preset that is current at the time of the call. An edit of a read-only preset
    // switches to a copy, so call this again after an edit instead of keeping the reference across
    // it.
    static const Options::AmbitusData& shown(CustomizeAmbitusViewDialog& page)
    {
        return *page.getWorkingCopy().currentSchema;
    }
    // Group captions, and that every group's "Name" row says the same.
    static QStringList groupCaptions(CustomizeAmbitusViewDialog& page)
    {
        CustomizeAmbitusDataCtrl& tree = page.getPropertyControl();
        QStringList captions;
        for (size_t i = 0; i < tree.rangeGroups().size(); ++i) {
            captions << tree.rangeGroups()[i]->propertyName();
            // The name rows run parallel to the groups, one per range in the same order. Checking
            // them here means that a test comparing captions also catches a group whose rows
            // belong to another range.
            EXPECT_EQ(tree.rangeNameProperties()[i]->value().toString(), captions.last()) << i;
        }
        return captions;
    }
    static AmbitusSchemaManager& global() { return getAmbitusSchemaManager(); }
    // The node belongs to the present engine's options, so the reference must not be kept across
    // prepare(), which replaces the engine.
    Options::ExpansionState::Node& expansionNode()
    {
        return engine->getOptions().getExpansionState().getNode(QStringLiteral("AmbitusData"));
    }

    QTemporaryDir dir;
    StringTableQt strings;
    AmbPageFakeMainApp app;
    // Declared after app, so that even without TearDown() the engine would be destroyed before the
    // main app it points to.
    std::unique_ptr<AppEngine> engine;
    AmbitusSchemaManager savedManager;
    Options::AmbitusData savedActive;
};

} // namespace

// Add appends a nameless custom-colour range with the bounds 0, 0.1, 0.9
// and 1.0 whatever row is current, and leaves its "Name" row current for
// typing; on the read-only preset the range goes into a new numbered copy,
// which the tree then shows. Nothing reaches the global presets yet.
TEST_F(CustomizeAmbitusViewDialogTest, AddAppendsANamelessRangeWithItsNameRowCurrent)
{
    // The row to make current is given as a function because the tree's properties do not exist
    // until the page is open. Expected counts are the preset's own ranges plus one: 3 + 1 for
    // Mixed, 2 + 1 for the copy of Standard.
    const struct {
        const char* what;
        QString preset;
        std::function<AmbPageProperty*(CustomizeAmbitusDataCtrl&)> current;
        QString expectedPreset;
        int expectedCount;
    } cases[] = {
        {"no current row", "Mixed", [](CustomizeAmbitusDataCtrl&) { return nullptr; }, "Mixed", 4},
        {"the preset group", "Mixed", [](CustomizeAmbitusDataCtrl& t) { return t.properties().first(); }, "Mixed",
         4},
        {"a range group", "Mixed", [](CustomizeAmbitusDataCtrl& t) { return t.rangeGroups()[1]; }, "Mixed", 4},
        {"a value row", "Mixed",
         [](CustomizeAmbitusDataCtrl& t) { return ambPageRow(t.rangeGroups()[0], "Outer End"); }, "Mixed", 4},
        {"the read-only preset", "Standard", [](CustomizeAmbitusDataCtrl& t) { return t.rangeGroups()[0]; },
         "Standard1", 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        prepare(c.preset);
        auto page = openPage();
        CustomizeAmbitusDataCtrl& tree = page->getPropertyControl();
        makeCurrent(*page, c.current(tree));
        ASSERT_TRUE(button(*page, "addButton")->isEnabled());
        button(*page, "addButton")->click();

        const AmbitusSchemaManager& working = page->getWorkingCopy();
        EXPECT_EQ(working.currentName, c.expectedPreset);
        ASSERT_EQ(shown(*page).ranges.size(), size_t(c.expectedCount));
        const AmbPageRange& added = shown(*page).ranges.back();
        EXPECT_TRUE(added.name.isEmpty());
        EXPECT_TRUE(added.displayName.isEmpty());
        // Exact comparison is intended: the bounds must be stored as these very literals, without
        // rounding or conversion on the way.
        EXPECT_EQ(added.outerStart, 0.0);
        EXPECT_EQ(added.innerStart, 0.1);
        EXPECT_EQ(added.innerEnd, 0.9);
        EXPECT_EQ(added.outerEnd, 1.0);
        EXPECT_EQ(added.color, int(AmbPageRange::CustomColor));
        EXPECT_EQ(added.customColor, 0);
        ASSERT_EQ(tree.rangeGroups().size(), size_t(c.expectedCount));
        EXPECT_EQ(tree.properties().first()->propertyName(), c.expectedPreset);
        // The back of the name rows belongs to the appended range, so this also shows that the
        // current row was set after the tree had gained its new group.
        EXPECT_EQ(currentProperty(*page), tree.rangeNameProperties().back());
        // This row exists only for a range with the custom colour type, so its presence shows that
        // the tree was built from the new range's data.
        EXPECT_TRUE(ambPageRow(tree.rangeGroups().back(), "Custom Color"));
        EXPECT_TRUE(page->isModified());
        // Applies to the read-only case alone: the source preset must keep its two ranges while
        // the copy has three.
        if (c.preset != c.expectedPreset)
            EXPECT_EQ(working.schemas.at(c.preset).ranges.size(), 2u);
        EXPECT_EQ(global().schemas.size(), 3u);
        EXPECT_EQ(global().schemas.at(c.preset).ranges.size(), c.preset == "Mixed" ? 3u : 2u);
    }
}

// Remove keeps a neighbour current: the range now at the old place, or the
// new last one; the last remaining range cannot be removed.
TEST_F(CustomizeAmbitusViewDialogTest, RemoveKeepsANeighbourCurrentButNeverTheLastRange)
{
    // The expected index is the smaller of the removed index and the new last index. Removing 2 of
    // three leaves indices 0 and 1, so the current range becomes 1; removing 0 or 1 keeps the same
    // index, which now holds the following range.
    const struct {
        int removed;
        QStringList left;
        int current;
    } cases[] = {
        {0, {"Alto", "Soprano"}, 0},
        {1, {"Bass", "Soprano"}, 1},
        {2, {"Bass", "Alto"}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.removed);
        prepare();
        auto page = openPage();
        CustomizeAmbitusDataCtrl& tree = page->getPropertyControl();
        selectRange(*page, c.removed);
        ASSERT_TRUE(button(*page, "removeButton")->isEnabled());
        button(*page, "removeButton")->click();
        EXPECT_EQ(ambPageNames(shown(*page)), c.left);
        EXPECT_EQ(groupCaptions(*page), c.left);
        // The groups are read after the click, since the property selected before the removal may
        // no longer exist.
        EXPECT_EQ(currentProperty(*page), tree.rangeGroups()[size_t(c.current)]);
        EXPECT_TRUE(button(*page, "removeButton")->isEnabled());
        EXPECT_TRUE(page->isModified());
    }

    prepare();
    auto page = openPage();
    // Removing index 0 twice takes Bass and then Alto, because Alto moves up to index 0 after the
    // first click. Soprano remains.
    for (int i = 0; i < 2; ++i) {
        selectRange(*page, 0);
        button(*page, "removeButton")->click();
    }
    ASSERT_EQ(shown(*page).ranges.size(), 1u);
    selectRange(*page, 0);
    EXPECT_FALSE(button(*page, "removeButton")->isEnabled());
    // Clicking a disabled button does nothing in Qt, so the slot is called directly to show that
    // it refuses by itself.
    page->OnBnClickedRemove();
    EXPECT_EQ(ambPageNames(shown(*page)), QStringList{"Soprano"});
}

// Move up and down swap with the neighbour and keep the moved range
// current; the buttons follow the current row.
TEST_F(CustomizeAmbitusViewDialogTest, MoveSwapsWithTheNeighbourAndFollowsIt)
{
    // Each case starts from Bass, Alto, Soprano. Moving up from 2 swaps Soprano with Alto and
    // leaves it at index 1, which is why the expected current index is the new position and not
    // the old one.
    const struct {
        const char* what;
        int range;
        bool up;
        QStringList order;
        int current;
    } moves[] = {
        {"down from 0 of 3", 0, false, {"Alto", "Bass", "Soprano"}, 1},
        {"up from 2", 2, true, {"Bass", "Soprano", "Alto"}, 1},
        {"up from 1", 1, true, {"Alto", "Bass", "Soprano"}, 0},
    };
    for (const auto& c : moves) {
        SCOPED_TRACE(c.what);
        prepare();
        auto page = openPage();
        selectRange(*page, c.range);
        button(*page, c.up ? "moveUpButton" : "moveDownButton")->click();
        EXPECT_EQ(ambPageNames(shown(*page)), c.order);
        EXPECT_EQ(groupCaptions(*page), c.order);
        EXPECT_EQ(currentProperty(*page), page->getPropertyControl().rangeGroups()[size_t(c.current)]);
        EXPECT_TRUE(page->isModified());
    }

    // The flags are in the order remove, up, down. Only a range's group row enables them; a value
    // row inside a range does not count as selecting that range. Add stays enabled for every row
    // listed, so it is checked outside the table.
    const struct {
        const char* what;
        std::function<AmbPageProperty*(CustomizeAmbitusDataCtrl&)> row;
        bool remove, up, down;
    } states[] = {
        {"first range", [](CustomizeAmbitusDataCtrl& t) { return t.rangeGroups()[0]; }, true, false, true},
        {"middle range", [](CustomizeAmbitusDataCtrl& t) { return t.rangeGroups()[1]; }, true, true, true},
        {"last range", [](CustomizeAmbitusDataCtrl& t) { return t.rangeGroups()[2]; }, true, true, false},
        {"a value row", [](CustomizeAmbitusDataCtrl& t) { return ambPageRow(t.rangeGroups()[1], "Name"); }, false,
         false, false},
        {"the preset group", [](CustomizeAmbitusDataCtrl& t) { return t.properties().first(); }, false, false,
         false},
    };
    prepare();
    auto page = openPage();
    // No row has been made current on this fresh page, and the three buttons that need a range
    // start disabled.
    EXPECT_FALSE(button(*page, "removeButton")->isEnabled());
    EXPECT_FALSE(button(*page, "moveUpButton")->isEnabled());
    EXPECT_FALSE(button(*page, "moveDownButton")->isEnabled());
    for (const auto& c : states) {
        SCOPED_TRACE(c.what);
        makeCurrent(*page, c.row(page->getPropertyControl()));
        EXPECT_TRUE(button(*page, "addButton")->isEnabled());
        EXPECT_EQ(button(*page, "removeButton")->isEnabled(), c.remove);
        EXPECT_EQ(button(*page, "moveUpButton")->isEnabled(), c.up);
        EXPECT_EQ(button(*page, "moveDownButton")->isEnabled(), c.down);
    }
    // Refused from the slots too.
    selectRange(*page, 0);
    page->OnBnClickedMoveup();
    selectRange(*page, 2);
    page->OnBnClickedMovedown();
    EXPECT_EQ(ambPageNames(shown(*page)), (QStringList{"Bass", "Alto", "Soprano"}));
    // The first range has no neighbour above and the last none below. A refused move must not
    // count as an edit either, or the page would apply a change that never happened.
    EXPECT_FALSE(page->isModified());
}

// A category row hides the tree behind the explanation and turns off what
// would act on a preset; "Show in list" shows and changes the category's
// hidden state, which OK hands to the global presets while the page keeps
// listing the category. Back on a preset row the tree returns.
TEST_F(CustomizeAmbitusViewDialogTest, CategoryRowShowsTheExplanationAndTogglesItsHiddenName)
{
    // Done before the page opens, so that the working copy starts with Spectral already hidden.
    global().hiddenNames.insert(QStringLiteral("Spectral"));
    auto page = openPage();
    EXPECT_FALSE(explanation(*page)->isVisible());
    EXPECT_TRUE(page->getPropertyControl().isVisible());
    // Remembered to compare after OK, when Choir has become hidden: a row missing then would mean
    // the list had dropped a hidden entry.
    const int rows = page->getSchemeList().count();
    // Alto is made current so that the end of the test can tell a kept tree from a rebuilt one.
    selectRange(*page, 1);

    chooseRow(*page, QStringLiteral("Choir"));
    EXPECT_FALSE(page->getPropertyControl().isVisible());
    EXPECT_TRUE(explanation(*page)->isVisible());
    for (const char* name : {"addButton", "removeButton", "moveUpButton", "moveDownButton", "renameCopyButton",
                             "deleteButton"})
        EXPECT_FALSE(button(*page, name)->isEnabled()) << name;
    EXPECT_FALSE(checkBox(*page, "isReadOnlyCheckBox")->isEnabled());
    EXPECT_TRUE(checkBox(*page, "isVisibleCheckBox")->isChecked());
    // Choosing a category changes what is displayed, not which preset is current.
    EXPECT_EQ(page->getWorkingCopy().currentName, QStringLiteral("Mixed"));
    EXPECT_TRUE(saveTestScreenshot(*page, QStringLiteral("CustomizeAmbitusViewDialog-category")));

    checkBox(*page, "isVisibleCheckBox")->click();
    EXPECT_FALSE(page->getWorkingCopy().isNotHidden(QStringLiteral("Choir")));
    // Hiding a visible name must not list it among the unhidden ones; the opposite step below,
    // showing Spectral, does add its name there.
    EXPECT_EQ(page->getWorkingCopy().unhiddenNames.count(QStringLiteral("Choir")), 0u);
    EXPECT_TRUE(page->isModified());
    // The global presets still show Choir at this stage; the change reaches them with OK below.
    EXPECT_TRUE(global().isNotHidden(QStringLiteral("Choir")));

    chooseRow(*page, QStringLiteral("Spectral"));
    EXPECT_FALSE(checkBox(*page, "isVisibleCheckBox")->isChecked());
    checkBox(*page, "isVisibleCheckBox")->click();
    EXPECT_TRUE(page->getWorkingCopy().isNotHidden(QStringLiteral("Spectral")));
    EXPECT_EQ(page->getWorkingCopy().unhiddenNames.count(QStringLiteral("Spectral")), 1u);

    page->OnOK();
    EXPECT_FALSE(global().isNotHidden(QStringLiteral("Choir")));
    EXPECT_TRUE(global().isNotHidden(QStringLiteral("Spectral")));
    EXPECT_EQ(page->getSchemeList().count(), rows);

    chooseRow(*page, QStringLiteral("Mixed"));
    EXPECT_TRUE(page->getPropertyControl().isVisible());
    EXPECT_FALSE(explanation(*page)->isVisible());
    EXPECT_TRUE(button(*page, "addButton")->isEnabled());
    EXPECT_TRUE(button(*page, "renameCopyButton")->isEnabled());
    EXPECT_TRUE(button(*page, "deleteButton")->isEnabled());
    // The box follows the chosen row's own name. Mixed itself is still visible although its
    // category Choir was hidden above.
    EXPECT_TRUE(checkBox(*page, "isVisibleCheckBox")->isChecked());
    EXPECT_EQ(page->getPropertyControl().properties().first()->propertyName(), QStringLiteral("Mixed"));
    // The same preset as before: the tree was kept, its current range too.
    EXPECT_FALSE(page->isRebuildPending());
    // A pointer comparison: it holds only if the tree still has Alto's group as the current
    // property.
    EXPECT_EQ(currentProperty(*page), page->getPropertyControl().rangeGroups()[1]);
    EXPECT_TRUE(button(*page, "removeButton")->isEnabled());
    EXPECT_TRUE(button(*page, "moveUpButton")->isEnabled());
    EXPECT_TRUE(button(*page, "moveDownButton")->isEnabled());
}

// "Range type" and "Color Type" decide which rows the tree has, so their
// change builds a new tree; any other edit only refreshes the values. The
// edit is in the current preset of the working copy either way.
TEST_F(CustomizeAmbitusViewDialogTest, RangeTypeAndColourTypeRebuildOtherEditsRefresh)
{
    // Edits go through setValue() on the property and so reach the page through the tree's change
    // signals. The rebuilt flag tells whether properties should be destroyed, and check looks at
    // the stored data together with the rows where both matter.
    const struct {
        const char* what;
        std::function<void(CustomizeAmbitusDataCtrl&)> edit;
        bool rebuilt;
        std::function<bool(const Options::AmbitusData&, CustomizeAmbitusDataCtrl&)> check;
    } cases[] = {
        {"Range type",
         [](CustomizeAmbitusDataCtrl& t) { ambPageRow(t.properties().first(), "Range type")->setValue(1); }, true,
         [](const Options::AmbitusData& d, CustomizeAmbitusDataCtrl& t) {
             // Range type 1 replaces the four bounds with a single frequency row and adds a radius
             // row to the preset group. The whole caption list is compared, so a leftover row
             // would fail as well.
             return d.displayMode == 1 && ambPageRow(t.properties().first(), "Cent Radius") &&
                    ambPageCaptions(t.rangeGroups()[0]) == QStringList({"Name", "Color", "Frequency (Hz)"});
         }},
        {"Color Type",
         [](CustomizeAmbitusDataCtrl& t) { ambPageRow(t.rangeGroups()[0], "Color Type")->setValue(2); }, true,
         [](const Options::AmbitusData& d, CustomizeAmbitusDataCtrl& t) {
             return d.ranges[0].color == 2 && ambPageRow(t.rangeGroups()[0], "Custom Color");
         }},
        {"Outer End",
         [](CustomizeAmbitusDataCtrl& t) { ambPageRow(t.rangeGroups()[1], "Outer End")->setValue(777.0); }, false,
         [](const Options::AmbitusData& d, CustomizeAmbitusDataCtrl&) { return d.ranges[1].outerEnd == 777.0; }},
        {"Name", [](CustomizeAmbitusDataCtrl& t) { t.rangeNameProperties()[1]->setValue(QStringLiteral("Mezzo")); },
         false,
         [](const Options::AmbitusData& d, CustomizeAmbitusDataCtrl& t) {
             // The group's caption repeats the range's name, so this edit has to update a second
             // property even though no rebuild takes place.
             return d.ranges[1].name == QStringLiteral("Mezzo") &&
                    t.rangeGroups()[1]->propertyName() == QStringLiteral("Mezzo");
         }},
        {"staff lines",
         [](CustomizeAmbitusDataCtrl& t) {
             ambPageRow(t.properties().first(), "Display staff lines and clef")->setValue(false);
         },
         false, [](const Options::AmbitusData& d, CustomizeAmbitusDataCtrl&) { return !d.displayNoteLines; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        prepare();
        auto page = openPage();
        CustomizeAmbitusDataCtrl& tree = page->getPropertyControl();
        // The spy is created once the page is open, so it records only what the edit destroys. At
        // least one destroyed property is taken as proof of a rebuild; a refresh destroys none.
        QSignalSpy destroyed(tree.propertyManager(), &PropertyKit::VariantPropertyManager::propertyDestroyed);
        c.edit(tree);
        EXPECT_EQ(!destroyed.isEmpty(), c.rebuilt);
        // No events are processed since the edit, so a rebuild must already be complete when
        // setValue() returns.
        EXPECT_FALSE(page->isRebuildPending());
        EXPECT_EQ(page->getWorkingCopy().currentName, QStringLiteral("Mixed"));
        EXPECT_TRUE(c.check(shown(*page), tree));
        EXPECT_TRUE(page->isModified());
        EXPECT_EQ(global().schemas.at(QStringLiteral("Mixed")).displayMode, 0);
        EXPECT_EQ(global().schemas.at(QStringLiteral("Mixed")).ranges[1].name, QStringLiteral("Alto"));
    }
}

// Range type 2 re-sorts the ranges by their centre on every read-back: a
// period edit that moves a range past others builds the tree again, so the
// groups, their rows and colours stay with their ranges; one that keeps the
// order only refreshes (the colour follows the new centre). The colour is
// derived, so its row cannot be edited.
TEST_F(CustomizeAmbitusViewDialogTest, PeriodEditThatReordersRangesRebuildsTheTree)
{
    // The periods start at 100, 110 and 120. Setting A to 105 keeps it below B's 110, so the order
    // stands; 130 passes C's 120 and puts A last, giving B, C, A.
    const struct {
        const char* what;
        double period;
        bool rebuilt;
        QStringList order;
    } cases[] = {
        {"keeps the order", 105.0, false, {"A", "B", "C"}},
        {"moves A last", 130.0, true, {"B", "C", "A"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        prepare(QStringLiteral("Light"));
        auto page = openPage();
        CustomizeAmbitusDataCtrl& tree = page->getPropertyControl();
        // Copied as a number, because after the edit index 0 may hold another range.
        const int colorBefore = shown(*page).ranges[0].customColor;
        QSignalSpy destroyed(tree.propertyManager(), &PropertyKit::VariantPropertyManager::propertyDestroyed);
        ambPageRow(tree.rangeGroups()[0], "Period plus octave")->setValue(c.period);
        EXPECT_EQ(!destroyed.isEmpty(), c.rebuilt);
        // Fetched after the edit, so that the loop compares the re-sorted ranges with the tree now
        // displayed.
        const Options::AmbitusData& data = shown(*page);
        EXPECT_EQ(ambPageNames(data), c.order);
        EXPECT_EQ(groupCaptions(*page), c.order);
        for (size_t i = 0; i < data.ranges.size(); ++i) {
            SCOPED_TRACE(i);
            AmbPageVariant* group = tree.rangeGroups()[i];
            AmbPageVariant* color = ambPageRow(group, "Color");
            ASSERT_TRUE(color);
            EXPECT_FALSE(color->isEnabled());
            // Both sides are in the packed form with red lowest. Comparing by index catches a
            // colour that stayed at its old position while its range moved.
            EXPECT_EQ(ambPagePacked(color->value().value<QColor>()), data.ranges[i].customColor);
            EXPECT_EQ(ambPageRow(group, "Period plus octave")->value().toDouble(), data.ranges[i].period);
        }
        // A is looked up in the expected order: index 0 when the order is kept, 2 when it moves
        // last.
        const int edited = c.order.indexOf("A");
        EXPECT_EQ(data.ranges[size_t(edited)].period, c.period);
        // The colours are coarse: only the far move gives A another one.
        if (c.rebuilt)
            EXPECT_NE(data.ranges[size_t(edited)].customColor, colorBefore);
    }
}

// An edit of the read-only preset leaves it as it is and becomes a new
// current preset named after it with the next free number, shown under its
// own name; the next edit goes into that copy. OK hands both to the global
// presets and makes the copy the active range set.
TEST_F(CustomizeAmbitusViewDialogTest, EditingAReadOnlyPresetMakesANumberedCopy)
{
    prepare(QStringLiteral("Standard"));
    auto page = openPage();
    CustomizeAmbitusDataCtrl& tree = page->getPropertyControl();
    EXPECT_FALSE(button(*page, "deleteButton")->isEnabled());
    ambPageRow(tree.rangeGroups()[0], "Outer End")->setValue(555.0);

    const AmbitusSchemaManager& working = page->getWorkingCopy();
    EXPECT_EQ(working.currentName, QStringLiteral("Standard1"));
    // The fixture's outer end of 400 is still there, so the 555 went only into the copy.
    EXPECT_EQ(working.schemas.at(QStringLiteral("Standard")).ranges[0].outerEnd, 400.0);
    EXPECT_TRUE(working.schemas.at(QStringLiteral("Standard")).readOnly);
    EXPECT_EQ(shown(*page).ranges[0].outerEnd, 555.0);
    // The copy has to be editable, otherwise the second edit below would create yet another
    // preset.
    EXPECT_FALSE(shown(*page).readOnly);
    EXPECT_EQ(tree.properties().first()->propertyName(), QStringLiteral("Standard1"));
    FontStyleComboBox& list = page->getSchemeList();
    EXPECT_EQ(list.itemData(list.currentIndex(), SchemaEditorRoles::SchemaName).toString(),
              QStringLiteral("Standard1"));
    EXPECT_TRUE(button(*page, "deleteButton")->isEnabled());

    ambPageRow(tree.rangeGroups()[1], "Outer End")->setValue(666.0);
    EXPECT_EQ(working.currentName, QStringLiteral("Standard1"));
    // Three fixture presets plus one copy. Five would mean that the second edit had made a copy of
    // its own.
    EXPECT_EQ(working.schemas.size(), 4u);
    EXPECT_EQ(shown(*page).ranges[1].outerEnd, 666.0);
    EXPECT_EQ(global().schemas.size(), 3u);

    page->OnOK();
    EXPECT_EQ(global().currentName, QStringLiteral("Standard1"));
    EXPECT_EQ(global().schemas.at(QStringLiteral("Standard")).ranges[0].outerEnd, 400.0);
    // prepare() blanked the active set, so both edited values can only have arrived through OK.
    EXPECT_EQ(getActiveAmbitusData().ranges.size(), 2u);
    EXPECT_EQ(getActiveAmbitusData().ranges[0].outerEnd, 555.0);
    EXPECT_EQ(getActiveAmbitusData().ranges[1].outerEnd, 666.0);
}

// Half a second after the last edit the page applies itself while it is
// still open: the global presets, the active range set and the listeners;
// Cancel afterwards takes nothing back.
TEST_F(CustomizeAmbitusViewDialogTest, TheApplyTimerAppliesAndCancelKeepsIt)
{
    // Declared before the page, so it counts notifications from the page's opening and is
    // destroyed after it.
    AmbPageListener listener;
    auto page = openPage();
    page->getPropertyControl().rangeNameProperties()[0]->setValue(QStringLiteral("Basso"));
    EXPECT_TRUE(page->isApplyPending());
    EXPECT_EQ(global().schemas.at(QStringLiteral("Mixed")).ranges[0].name, QStringLiteral("Bass"));
    // Waiting lets the event loop run so that the timer can fire. The modified flag is the
    // condition because applying clears it, and it is checked again below in case the wait ended
    // without that.
    WidgetTestSupport::waitFor([&] { return !page->isModified(); });
    EXPECT_FALSE(page->isModified());
    EXPECT_EQ(global().schemas.at(QStringLiteral("Mixed")).ranges[0].name, QStringLiteral("Basso"));
    EXPECT_EQ(getActiveAmbitusData().ranges[0].name, QStringLiteral("Basso"));
    // Exactly one call: a single edit must lead to a single apply.
    EXPECT_EQ(listener.calls, 1);
    page->OnCancel();
    // The page is destroyed before the last check, so neither cancelling nor closing may restore
    // the old name.
    page.reset();
    EXPECT_EQ(global().schemas.at(QStringLiteral("Mixed")).ranges[0].name, QStringLiteral("Basso"));
}

// OK without an edit writes no setting but still keeps the expansion, which
// the next page shows again.
TEST_F(CustomizeAmbitusViewDialogTest, OkWithoutEditKeepsOnlyTheExpansion)
{
    AmbPageListener listener;
    // A marker that an apply would overwrite along with the rest of the active set; finding it
    // later shows that OK skipped the apply.
    getActiveAmbitusData().description = QStringLiteral("untouched");
    // Starts at -1 so that the assertion after the block can tell whether a real property number
    // was obtained.
    int closedNumber = -1;
    {
        auto page = openPage();
        CustomizeAmbitusDataCtrl& tree = page->getPropertyControl();
        // Groups start expanded, so the collapse below is a real change and not the default state.
        EXPECT_TRUE(tree.isExpanded(tree.items(tree.rangeGroups()[1]).first()));
        tree.setExpanded(tree.items(tree.rangeGroups()[1]).first(), false);
        // The stored expansion is keyed by property number, which has to be read while this page's
        // tree still exists.
        closedNumber = tree.getPropertyNumber(tree.rangeGroups()[1]);
        page->OnOK();
    }
    EXPECT_EQ(getActiveAmbitusData().description, QStringLiteral("untouched"));
    EXPECT_EQ(listener.calls, 0);
    ASSERT_GE(closedNumber, 0);
    // State 0 stands for collapsed.
    EXPECT_EQ(expansionNode().getState(closedNumber), 0);
    auto page = openPage();
    CustomizeAmbitusDataCtrl& tree = page->getPropertyControl();
    EXPECT_FALSE(tree.isExpanded(tree.items(tree.rangeGroups()[1]).first()));
    // The neighbouring group is still open, so the state was stored for one property and not for
    // the whole tree.
    EXPECT_TRUE(tree.isExpanded(tree.items(tree.rangeGroups()[0]).first()));
}

// Deleting shows the preset that became current in a new tree; the
// read-only preset cannot be deleted.
TEST_F(CustomizeAmbitusViewDialogTest, DeletingAPresetRebuildsForTheNextOne)
{
    auto page = openPage();
    ASSERT_TRUE(button(*page, "deleteButton")->isEnabled());
    button(*page, "deleteButton")->click();
    const AmbitusSchemaManager& working = page->getWorkingCopy();
    EXPECT_EQ(working.schemas.count(QStringLiteral("Mixed")), 0u);
    // Which preset follows the deleted one is left open here. The checks below only require the
    // tree to show the one that the working copy made current.
    ASSERT_TRUE(working.currentSchema);
    CustomizeAmbitusDataCtrl& tree = page->getPropertyControl();
    EXPECT_EQ(tree.properties().first()->propertyName(), working.currentName);
    EXPECT_EQ(groupCaptions(*page), ambPageNames(*working.currentSchema));
    EXPECT_TRUE(page->isModified());

    chooseRow(*page, QStringLiteral("Standard"));
    EXPECT_FALSE(button(*page, "deleteButton")->isEnabled());
    EXPECT_EQ(tree.properties().first()->propertyName(), QStringLiteral("Standard"));
    EXPECT_EQ(groupCaptions(*page), (QStringList{"Low", "High"}));
}

// The form as the sheet shows it; the preset panel takes a fifth of the
// page's width.
TEST_F(CustomizeAmbitusViewDialogTest, TheFormAndItsPanelWidth)
{
    auto page = openPage();
    EXPECT_EQ(page->windowTitle(), QStringLiteral("Fundamental Ranges"));
    QWidget* panel = page->findChild<QWidget*>(QStringLiteral("profilePanel"));
    ASSERT_TRUE(panel);
    // A fifth of 734 is 146.8, cut to 146 whole pixels; after the resize below, 1000 gives exactly
    // 200.
    EXPECT_EQ(panel->width(), 146);
    EXPECT_TRUE(saveTestScreenshot(*page, QStringLiteral("CustomizeAmbitusViewDialog-mixed")));
    page->resize(1000, 600);
    // Lets the layout react to the new size before the width is read.
    QCoreApplication::processEvents();
    EXPECT_EQ(panel->width(), 200);
    // Light uses range type 2, so this second picture shows the period rows that Mixed does not
    // have.
    chooseRow(*page, QStringLiteral("Light"));
    EXPECT_TRUE(saveTestScreenshot(*page, QStringLiteral("CustomizeAmbitusViewDialog-period")));
}

// Rename / Copy: a renamed preset keeps its ranges and the tree's top row
// takes the new name; a copy of the read-only preset becomes current under
// its own name.
TEST_F(CustomizeAmbitusViewDialogTest, RenameOrCopyRetitlesTheTree)
{
    // A rename leaves the number of presets at 3, while a copy adds one and gives 4.
    const struct {
        const char* what;
        QString preset;
        bool rename;
        QString newName;
        size_t presets;
    } cases[] = {
        {"rename Mixed", "Mixed", true, "Voices", 3},
        {"copy Standard", "Standard", false, "Mine", 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        prepare(c.preset);
        auto page = openPage();
        const QStringList ranges = ambPageNames(shown(*page));
        // The answer must be in place before the button is clicked, because the click opens a
        // modal dialog and does not return until that dialog is closed.
        ModalDialogs::Answerer answerer;
        answerer.dialog<SaveSchemaDialog>([&c](SaveSchemaDialog& dialog) {
            // Name and action are set first, since tryToSave() acts on what the form contains when
            // it is called.
            dialog.form().m_schemaName->setText(c.newName);
            if (c.rename)
                dialog.form().m_renameAction->click();
            else
                dialog.form().m_copyAction->click();
            dialog.tryToSave();
        });
        button(*page, "renameCopyButton")->click();
        const AmbitusSchemaManager& working = page->getWorkingCopy();
        EXPECT_EQ(working.currentName, c.newName);
        EXPECT_EQ(working.schemas.size(), c.presets);
        // The old name has to disappear after a rename and survive a copy; the total above would
        // not show which of the two presets was lost.
        EXPECT_EQ(working.schemas.count(c.preset), c.rename ? 0u : 1u);
        EXPECT_EQ(page->getPropertyControl().properties().first()->propertyName(), c.newName);
        EXPECT_EQ(groupCaptions(*page), ranges);
        EXPECT_EQ(answerer.unexpected, 0);
    }
}
