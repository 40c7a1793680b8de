#include "Widgets/CustomizeHotkeysCtrl.h"
#include "Settings/SettingsSchema.h"
#include "Shell/StringTableQt.h"
#include "Tonalis/DocumentView/ModalDialogTestSupport.h"
#include "Views/ViewWidgets/WidgetTestSupport.h"
#include <QApplication>
#include <QKeySequenceEdit>
#include <QMessageBox>
#include <QScopedValueRollback>
#include <QTest>
#include <QTreeWidget>
#include <functional>
#include <gtest/gtest.h>
#include <set>
#include <vector>

namespace {

using HotkeyRow = CustomizeHotkeysCtrl::QtVariantProperty;
using HotkeyProperty = CustomizeHotkeysCtrl::QtProperty;

constexpr int cmdUndo = 15;
constexpr int cmdRedo = 16;
constexpr int cmdCut = 17;
constexpr int cmdExportData = 10;  // hidden
constexpr int cmdProfilesHeading = 184;

QKeySequence keys(const char* text)
{
    return QKeySequence(QString::fromLatin1(text));
}

QKeySequence rowKeys(const HotkeyRow* row)
{
    return row->value().value<QKeySequence>();
}

// The page's part: reads the tree back after every change it hears of.
struct HotkeyTreeClient : CustomizeUIPropertyCtrl::Client
{
    explicit HotkeyTreeClient(CustomizeHotkeysCtrl& tree) : tree(tree) { tree.setClient(this); }
    void OnPropertyChanged(HotkeyProperty* property, const QVariant& value) override
    {
        calls.emplace_back(property, value.value<QKeySequence>());
        tree.getSchema(readBack);
    }
    CustomizeHotkeysCtrl& tree;
    std::vector<std::pair<HotkeyProperty*, QKeySequence>> calls;
    HotkeySchema readBack;
};

// The string table for the captions and the question, and the saved
// settings profiles replaced by the test's (put back afterwards).
class CustomizeHotkeysCtrlTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs, true);
        savedProfiles = getSettingsSchemaManager();
        getSettingsSchemaManager().schemas.clear();
        getSettingsSchemaManager().currentName.clear();
        getSettingsSchemaManager().currentSchema = nullptr;
    }
    void TearDown() override { getSettingsSchemaManager() = savedProfiles; }

    static void addProfile(const QString& name) { getSettingsSchemaManager().schemas[name] = SettingsSchema(); }

    // The key rows of the tree in row order, with their groups' captions.
    struct ShownRow
    {
        QString group;
        HotkeyRow* row;
        int command;
        int slot;
    };
    static std::vector<ShownRow> shownRows(CustomizeHotkeysCtrl& tree)
    {
        std::vector<ShownRow> rows;
        for (HotkeyProperty* group : tree.properties())
            for (HotkeyProperty* sub : group->subProperties()) {
                int command = -1;
                int slot = -1;
                EXPECT_TRUE(tree.keyRowPlace(sub, command, slot)) << sub->propertyName().toStdString();
                rows.push_back({group->propertyName(), static_cast<HotkeyRow*>(sub), command, slot});
            }
        return rows;
    }
    static HotkeyRow* rowOf(CustomizeHotkeysCtrl& tree, int command, int slot)
    {
        for (const ShownRow& shown : shownRows(tree))
            if (shown.command == command && shown.slot == slot)
                return shown.row;
        return nullptr;
    }
    static HotkeyProperty* groupCaptioned(CustomizeHotkeysCtrl& tree, const QString& caption)
    {
        for (HotkeyProperty* group : tree.properties())
            if (group->propertyName() == caption)
                return group;
        return nullptr;
    }
    static void makeCurrent(CustomizeHotkeysCtrl& tree, HotkeyProperty* property)
    {
        tree.setCurrentItem(tree.items(property).value(0));
        ASSERT_NE(tree.currentItem(), nullptr);
    }

    StringTableQt strings;
    SettingsSchemaManager savedProfiles{QStringLiteral("SettingsSchemaTable")};
};

} // namespace

// The shape of the tree: fourteen groups (the hidden "Video" group left
// out) in table order, one row per shown command's first place and one per
// further place in use, nothing of the hidden commands, and under
// "Profiles" the first 43 saved profiles by name; every group and row is
// numbered in creation order from 0.
TEST_F(CustomizeHotkeysCtrlTest, TheTreeShowsTheShownCommandsAndTheFirst43Profiles)
{
    const QStringList groups = {"File",         "Edit",        "View",    "Filters", "Markers",
                                "Tools",        "Volume",      "Window",  "Note Sliders", "Display",
                                "Option Pages", "Larkspire",   "File Export", "Profiles"};
    const struct {
        const char* name;
        std::function<void(HotkeySchema&)> prepare;
        int profiles;
        int keyRows;
        int profileRows;
    } cases[] = {
        {"an empty preset without profiles", [](HotkeySchema&) {}, 0, 160, 0},
        {"further places in use and a hidden command's key",
         [](HotkeySchema& s) {
             s.table.setKey(cmdUndo, 0, keys("Ctrl+Z"));
             s.table.setKey(cmdUndo, 3, keys("Alt+Backspace"));
             s.table.setKey(cmdCut, 9, keys("Shift+Del"));
             s.table.setKey(cmdExportData, 0, keys("Ctrl+E"));
             s.table.setKey(117, 1, keys("F9"));
         },
         0, 162, 0},
        {"45 profiles, one with two keys",
         [](HotkeySchema& s) {
             s.table.assignProfileSlot(QStringLiteral("Profile 03"));
             const int command = s.table.findProfileCommandIndex(QStringLiteral("Profile 03"));
             s.table.setKey(command, 0, keys("Ctrl+3"));
             s.table.setKey(command, 4, keys("Ctrl+Shift+3"));
         },
         45, 160 + 44, 44},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        getSettingsSchemaManager().schemas.clear();
        QStringList profileNames;
        for (int i = 0; i < c.profiles; ++i) {
            profileNames << QStringLiteral("Profile %1").arg(i, 2, 10, QLatin1Char('0'));
            addProfile(profileNames.last());
        }
        HotkeySchema preset;
        c.prepare(preset);
        CustomizeHotkeysCtrl tree;
        tree.buildTree(preset);
        EXPECT_FALSE(tree.m_updating);

        QStringList shownGroups;
        for (HotkeyProperty* group : tree.properties()) {
            EXPECT_TRUE(tree.isGroupProperty(group));
            shownGroups << group->propertyName();
        }
        EXPECT_EQ(shownGroups, groups);

        const auto rows = shownRows(tree);
        EXPECT_EQ(int(rows.size()), c.keyRows);
        std::set<int> commands;
        int profileRows = 0;
        for (const ShownRow& shown : rows) {
            commands.insert(shown.command);
            EXPECT_FALSE(CustomizeHotkeysCtrl::isHiddenCommand(shown.command)) << shown.command;
            EXPECT_EQ(rowKeys(shown.row), preset.table.getKey(shown.command, shown.slot));
            EXPECT_TRUE(shown.slot == 0 || !rowKeys(shown.row).isEmpty());
            if (shown.command >= HotkeyTable::firstProfileCommand) {
                ++profileRows;
                EXPECT_EQ(shown.group, QStringLiteral("Profiles"));
            }
        }
        EXPECT_EQ(profileRows, c.profileRows);
        EXPECT_EQ(rows[0].row->propertyName(), QStringLiteral("New"));
        ASSERT_NE(rowOf(tree, cmdUndo, 0), nullptr);
        EXPECT_EQ(rowOf(tree, cmdUndo, 0)->propertyName(), QStringLiteral("Undo"));
        EXPECT_EQ(commands.count(cmdExportData), 0u);
        EXPECT_EQ(commands.count(117), 0u);
        EXPECT_EQ(commands.count(cmdProfilesHeading), 0u);

        // The profile rows are the first 43 names in order, each captioned
        // with its name; those walked now have a profile command.
        QStringList profileCaptions;
        for (const ShownRow& shown : rows)
            if (shown.command >= HotkeyTable::firstProfileCommand && shown.slot == 0)
                profileCaptions << shown.row->propertyName();
        EXPECT_EQ(profileCaptions, profileNames.mid(0, HotkeyTable::profileCommandCount));
        HotkeySchema back;
        tree.getSchema(back);
        for (int i = 0; i < c.profiles; ++i)
            EXPECT_EQ(back.table.findProfileCommandIndex(profileNames[i]) != HotkeyTable::noProfileCommand,
                      i < HotkeyTable::profileCommandCount) << i;
        // What has no row travels back as it was.
        EXPECT_EQ(back.table.getKey(cmdExportData, 0), preset.table.getKey(cmdExportData, 0));
        EXPECT_EQ(back.table.getKey(117, 1), preset.table.getKey(117, 1));

        // Numbers: 0, 1, 2, ... in tree order (every row was appended).
        int expected = 0;
        for (HotkeyProperty* group : tree.properties()) {
            EXPECT_EQ(tree.getPropertyNumber(group), expected++);
            for (HotkeyProperty* sub : group->subProperties())
                EXPECT_EQ(tree.getPropertyNumber(sub), expected++);
        }
    }
}

// The preset's flags come back unchanged with the edited table; a second
// build replaces the rows, tags and the working preset; building with
// m_updating raised leaves it raised.
TEST_F(CustomizeHotkeysCtrlTest, ReadingBackCarriesTheFlagsAndABuildReplacesEverything)
{
    HotkeySchema first;
    first.readOnly = true;
    first.isDefault = true;
    first.table.setKey(cmdUndo, 0, keys("Ctrl+Z"));
    first.table.setKey(cmdUndo, 1, keys("Alt+Backspace"));
    CustomizeHotkeysCtrl tree;
    HotkeyTreeClient client(tree);
    tree.buildTree(first);
    rowOf(tree, cmdRedo, 0)->setValue(QVariant::fromValue(keys("Ctrl+Y")));
    ASSERT_EQ(client.calls.size(), 1u);
    EXPECT_TRUE(client.readBack.readOnly);
    EXPECT_TRUE(client.readBack.isDefault);
    EXPECT_EQ(client.readBack.table.getKey(cmdRedo, 0), keys("Ctrl+Y"));
    EXPECT_EQ(client.readBack.table.getKey(cmdUndo, 1), keys("Alt+Backspace"));

    HotkeySchema second;
    {
        QScopedValueRollback<bool> updating(tree.m_updating, true);
        tree.buildTree(second);
        EXPECT_TRUE(tree.m_updating);
    }
    EXPECT_EQ(rowOf(tree, cmdUndo, 1), nullptr);
    EXPECT_TRUE(rowKeys(rowOf(tree, cmdUndo, 0)).isEmpty());
    HotkeySchema back;
    tree.getSchema(back);
    EXPECT_FALSE(back.readOnly);
    EXPECT_FALSE(back.isDefault);
    EXPECT_TRUE(back.table.getKey(cmdRedo, 0).isEmpty());
    // The old preset's key index went with it: its keys are no conflict.
    ModalDialogs::Answerer answerer;
    rowOf(tree, cmdCut, 0)->setValue(QVariant::fromValue(keys("Alt+Backspace")));
    EXPECT_TRUE(answerer.shown.empty()) << ModalDialogs::describe(answerer.shown);
}

// A typed key that another row holds asks whether it moves. Yes empties the
// other row and keeps the edit (the client hears both); any other answer
// puts the edited row's previous key back and nothing counts as edited.
TEST_F(CustomizeHotkeysCtrlTest, AKeyHeldByAnotherRowMovesOnlyWhenTheUserSaysYes)
{
    const QString question = QStringLiteral(
        "The hotkey 'Ctrl+E' is already used by the action '%1'.\nDo you want to reassign the hotkey to the action '%2'?");
    const struct {
        const char* name;
        int holder;
        int holderSlot;
        int edited;
        int editedSlot;
        const char* editedBefore;
        QMessageBox::StandardButton answer;
        const char* otherCaption;
        const char* editedCaption;
    } cases[] = {
        {"another command, yes", cmdRedo, 0, cmdUndo, 0, "", QMessageBox::Yes, "Redo", "Undo"},
        {"another command, no: the previous key comes back", cmdRedo, 0, cmdUndo, 0, "F3", QMessageBox::No, "Redo",
         "Undo"},
        {"another command, box closed", cmdRedo, 0, cmdUndo, 0, "", QMessageBox::Cancel, "Redo", "Undo"},
        {"the same command's other row, yes", cmdUndo, 0, cmdUndo, 1, "F4", QMessageBox::Yes, "Undo", "Undo"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HotkeySchema preset;
        preset.table.setKey(c.holder, c.holderSlot, keys("Ctrl+E"));
        preset.table.setKey(c.edited, c.editedSlot, keys(c.editedBefore));
        CustomizeHotkeysCtrl tree;
        HotkeyTreeClient client(tree);
        tree.buildTree(preset);
        HotkeyRow* holder = rowOf(tree, c.holder, c.holderSlot);
        HotkeyRow* edited = rowOf(tree, c.edited, c.editedSlot);
        ASSERT_TRUE(holder && edited);

        ModalDialogs::Answerer answerer;
        Qt::TextFormat format = Qt::AutoText;
        answerer.box(c.answer, [&] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()))
                format = box->textFormat();
        });
        // As the editor delivers it: the value set, then the change handled.
        edited->setValue(QVariant::fromValue(keys("Ctrl+E")));
        ASSERT_EQ(answerer.shown.size(), 1u) << ModalDialogs::describe(answerer.shown);
        EXPECT_EQ(answerer.shown[0].title, QString());
        EXPECT_EQ(answerer.shown[0].text,
                  question.arg(QLatin1String(c.otherCaption), QLatin1String(c.editedCaption)));
        EXPECT_EQ(format, Qt::PlainText);

        HotkeySchema back;
        tree.getSchema(back);
        if (c.answer == QMessageBox::Yes) {
            EXPECT_TRUE(rowKeys(holder).isEmpty());
            EXPECT_EQ(rowKeys(edited), keys("Ctrl+E"));
            EXPECT_TRUE(back.table.getKey(c.holder, c.holderSlot).isEmpty());
            EXPECT_EQ(back.table.getKey(c.edited, c.editedSlot), keys("Ctrl+E"));
            ASSERT_EQ(client.calls.size(), 2u);
            EXPECT_EQ(client.calls[0].first, holder);
            EXPECT_TRUE(client.calls[0].second.isEmpty());
            EXPECT_EQ(client.calls[1].first, edited);
            EXPECT_EQ(client.readBack.table.getKey(c.edited, c.editedSlot), keys("Ctrl+E"));
            // The key now belongs to the edited row: typing it into the
            // holder asks again, naming the edited row as its user.
            answerer.box(QMessageBox::No);
            holder->setValue(QVariant::fromValue(keys("Ctrl+E")));
            ASSERT_EQ(answerer.shown.size(), 2u);
            EXPECT_EQ(answerer.shown[1].text,
                      question.arg(QLatin1String(c.editedCaption), QLatin1String(c.otherCaption)));
            EXPECT_TRUE(rowKeys(holder).isEmpty());
        } else {
            EXPECT_EQ(rowKeys(holder), keys("Ctrl+E"));
            EXPECT_EQ(rowKeys(edited), keys(c.editedBefore));
            EXPECT_EQ(back.table.getKey(c.holder, c.holderSlot), keys("Ctrl+E"));
            EXPECT_EQ(back.table.getKey(c.edited, c.editedSlot), keys(c.editedBefore));
            EXPECT_TRUE(client.calls.empty());
            EXPECT_EQ(tree.treeItem(tree.items(edited).first())->text(1), edited->valueText());
        }
    }
}

// The question shows the captions as they are: a profile named with a
// format or markup is quoted literally, in plain text.
TEST_F(CustomizeHotkeysCtrlTest, CaptionsInTheQuestionStayLiteral)
{
    const QString odd = QStringLiteral("Alto %s %1 <b>loud</b>");
    addProfile(odd);
    HotkeySchema preset;
    preset.table.assignProfileSlot(odd);
    preset.table.setKey(preset.table.findProfileCommandIndex(odd), 0, keys("Ctrl+E"));
    CustomizeHotkeysCtrl tree;
    HotkeyTreeClient client(tree);
    tree.buildTree(preset);
    ModalDialogs::Answerer answerer;
    answerer.box(QMessageBox::Yes);
    rowOf(tree, cmdUndo, 0)->setValue(QVariant::fromValue(keys("Ctrl+E")));
    ASSERT_EQ(answerer.shown.size(), 1u);
    EXPECT_EQ(answerer.shown[0].text,
              QStringLiteral("The hotkey 'Ctrl+E' is already used by the action 'Alto %s %1 <b>loud</b>'.\n"
                             "Do you want to reassign the hotkey to the action 'Undo'?"));
    EXPECT_TRUE(rowKeys(rowOf(tree, preset.table.findProfileCommandIndex(odd), 0)).isEmpty());
}

// Keys that no shown row holds are no conflict: a hidden command's, a
// profile command's whose profile is not walked, and a key a row held once
// but gave up (the key index is stale there).
TEST_F(CustomizeHotkeysCtrlTest, KeysHeldByNoShownRowAreNoConflict)
{
    const struct {
        const char* name;
        std::function<void(HotkeySchema&)> prepare;
        std::function<void(CustomizeHotkeysCtrl&)> before;
    } cases[] = {
        {"hidden command", [](HotkeySchema& s) { s.table.setKey(cmdExportData, 0, keys("Ctrl+E")); }, {}},
        {"profile without a row",
         [](HotkeySchema& s) {
             s.table.assignProfileSlot(QStringLiteral("Gone"));
             s.table.setKey(s.table.findProfileCommandIndex(QStringLiteral("Gone")), 0, keys("Ctrl+E"));
         },
         {}},
        {"a row that gave the key up", [](HotkeySchema& s) { s.table.setKey(cmdRedo, 0, keys("Ctrl+E")); },
         [](CustomizeHotkeysCtrl& tree) { rowOf(tree, cmdRedo, 0)->setValue(QVariant::fromValue(keys("F5"))); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HotkeySchema preset;
        c.prepare(preset);
        CustomizeHotkeysCtrl tree;
        HotkeyTreeClient client(tree);
        tree.buildTree(preset);
        if (c.before)
            c.before(tree);
        client.calls.clear();
        ModalDialogs::Answerer answerer;
        rowOf(tree, cmdUndo, 0)->setValue(QVariant::fromValue(keys("Ctrl+E")));
        EXPECT_TRUE(answerer.shown.empty()) << ModalDialogs::describe(answerer.shown);
        EXPECT_EQ(client.calls.size(), 1u);
        EXPECT_EQ(client.readBack.table.getKey(cmdUndo, 0), keys("Ctrl+E"));
    }
}

// Add Key: a new empty row for the command's first free place, directly
// below the current row; nothing while the command shows an empty row, with
// all ten places used, or without a key row as the current item.
TEST_F(CustomizeHotkeysCtrlTest, AddKeyAddsOneEmptyRowBelowTheCurrentOne)
{
    addProfile(QStringLiteral("Choir"));
    const struct {
        const char* name;
        std::function<void(HotkeySchema&)> prepare;
        int command;
        int currentSlot;  // -1: the group row is current
        int newSlot;      // -1: nothing added
    } cases[] = {
        {"one key", [](HotkeySchema& s) { s.table.setKey(cmdCut, 0, keys("Ctrl+X")); }, cmdCut, 0, 1},
        {"a gap in the places",
         [](HotkeySchema& s) {
             s.table.setKey(cmdCut, 0, keys("Ctrl+X"));
             s.table.setKey(cmdCut, 2, keys("Shift+Del"));
         },
         cmdCut, 0, 1},
        {"an empty row shown", [](HotkeySchema&) {}, cmdCut, 0, -1},
        {"all ten used",
         [](HotkeySchema& s) {
             for (int slot = 0; slot < HotkeyTable::keysPerCommand; ++slot)
                 s.table.setKey(cmdCut, slot, QKeySequence(Qt::CTRL + Qt::Key_A + slot));
         },
         cmdCut, 3, -1},
        {"a group is current", [](HotkeySchema& s) { s.table.setKey(cmdCut, 0, keys("Ctrl+X")); }, cmdCut, -1, -1},
        {"a profile's row",
         [](HotkeySchema& s) {
             s.table.assignProfileSlot(QStringLiteral("Choir"));
             s.table.setKey(HotkeyTable::firstProfileCommand, 0, keys("Ctrl+1"));
         },
         HotkeyTable::firstProfileCommand, 0, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HotkeySchema preset;
        c.prepare(preset);
        CustomizeHotkeysCtrl tree;
        HotkeyTreeClient client(tree);
        tree.buildTree(preset);
        HotkeyRow* current = rowOf(tree, c.command, c.currentSlot < 0 ? 0 : c.currentSlot);
        ASSERT_NE(current, nullptr);
        HotkeyProperty* group = tree.findParentProperty(current);
        makeCurrent(tree, c.currentSlot < 0 ? group : current);
        const QList<HotkeyProperty*> before = group->subProperties();
        const int numbersBefore = int(tree.propertyManager()->properties().size());

        tree.addKey();
        tree.addKey();  // a second click finds the new empty row
        const QList<HotkeyProperty*> after = group->subProperties();
        EXPECT_TRUE(client.calls.empty());
        if (c.newSlot < 0) {
            EXPECT_EQ(after, before);
            continue;
        }
        ASSERT_EQ(after.size(), before.size() + 1);
        HotkeyRow* added = rowOf(tree, c.command, c.newSlot);
        ASSERT_NE(added, nullptr);
        EXPECT_EQ(after.indexOf(added), after.indexOf(current) + 1);
        EXPECT_EQ(added->propertyName(), current->propertyName());
        EXPECT_TRUE(rowKeys(added).isEmpty());
        EXPECT_EQ(tree.getPropertyNumber(added), numbersBefore);
        // The new row edits its place.
        added->setValue(QVariant::fromValue(keys("Alt+F12")));
        EXPECT_EQ(client.readBack.table.getKey(c.command, c.newSlot), keys("Alt+F12"));
    }
}

// Clear Key empties the current row; when that leaves two empty rows of its
// command, the second in row order goes with its binding; a command never
// loses its last row.
TEST_F(CustomizeHotkeysCtrlTest, ClearKeyLeavesAtMostOneEmptyRowPerCommand)
{
    const struct {
        const char* name;
        std::vector<const char*> keysBefore;  // places 0, 1, ...
        bool addKeyBelowFirst;                // Add Key on the first row before clearing
        std::vector<int> clearedRows;         // positions among the command's rows, in turn
        std::vector<int> slotsAfter;          // the command's rows' rowSlots in row order
    } cases[] = {
        {"one of two", {"Ctrl+X", "Shift+Del"}, false, {0}, {0, 1}},
        {"both of two, first then second", {"Ctrl+X", "Shift+Del"}, false, {0, 1}, {0}},
        {"both of two, second then first", {"Ctrl+X", "Shift+Del"}, false, {1, 0}, {0}},
        {"the only row", {"Ctrl+X"}, false, {0}, {0}},
        {"a keyed row above an added empty one", {"Ctrl+X"}, true, {0}, {0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HotkeySchema preset;
        for (size_t slot = 0; slot < c.keysBefore.size(); ++slot)
            preset.table.setKey(cmdCut, int(slot), keys(c.keysBefore[slot]));
        CustomizeHotkeysCtrl tree;
        HotkeyTreeClient client(tree);
        tree.buildTree(preset);
        const auto rowsOfCut = [&] {
            std::vector<HotkeyRow*> rows;
            for (const ShownRow& shown : shownRows(tree))
                if (shown.command == cmdCut)
                    rows.push_back(shown.row);
            return rows;
        };
        if (c.addKeyBelowFirst) {
            makeCurrent(tree, rowOf(tree, cmdCut, 0));
            tree.addKey();
            ASSERT_EQ(rowsOfCut().size(), 2u);
        }
        const size_t propertiesBefore = size_t(tree.propertyManager()->properties().size());
        for (int position : c.clearedRows) {
            const auto rows = rowsOfCut();
            ASSERT_LT(size_t(position), rows.size());
            makeCurrent(tree, rows[size_t(position)]);
            tree.clearKey();
        }
        std::vector<int> rowSlots;
        for (HotkeyRow* row : rowsOfCut()) {
            int command = 0;
            int slot = 0;
            tree.keyRowPlace(row, command, slot);
            rowSlots.push_back(slot);
        }
        EXPECT_EQ(rowSlots, c.slotsAfter);
        int empty = 0;
        for (HotkeyRow* row : rowsOfCut())
            empty += rowKeys(row).isEmpty() ? 1 : 0;
        EXPECT_EQ(empty, 1);
        EXPECT_EQ(size_t(tree.propertyManager()->properties().size()),
                  propertiesBefore - (c.keysBefore.size() + (c.addKeyBelowFirst ? 1 : 0) - c.slotsAfter.size()));
        HotkeySchema back;
        tree.getSchema(back);
        for (int slot = 0; slot < HotkeyTable::keysPerCommand; ++slot) {
            const bool kept = std::find(rowSlots.begin(), rowSlots.end(), slot) != rowSlots.end();
            if (!kept)
                EXPECT_TRUE(back.table.getKey(cmdCut, slot).isEmpty()) << slot;
        }
        // Nothing else changed; the freed place is offered again.
        makeCurrent(tree, rowsOfCut().front());
        if (!rowKeys(rowsOfCut().front()).isEmpty()) {
            tree.addKey();
            EXPECT_EQ(rowsOfCut().size(), rowSlots.size() + 1);
        }
    }
}

// Typed into the real editor, the conflict is asked once the editor ends
// the edit, and the answer is applied; the tree is shown for a look.
TEST_F(CustomizeHotkeysCtrlTest, AKeyTypedIntoTheEditorAsksAndMoves)
{
    HotkeySchema preset;
    preset.table.setKey(cmdRedo, 0, keys("Ctrl+E"));
    CustomizeHotkeysCtrl tree;
    HotkeyTreeClient client(tree);
    tree.buildTree(preset);
    Options::ExpansionState::Node node;
    tree.resize(420, 480);
    tree.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&tree));
    tree.restoreExpansionState(node);
    tree.activateWindow();
    (void)QTest::qWaitForWindowActive(&tree);
    HotkeyRow* undo = rowOf(tree, cmdUndo, 0);
    tree.editItem(tree.items(undo).first());
    auto* editor = tree.treeWidget()->findChild<QKeySequenceEdit*>();
    ASSERT_NE(editor, nullptr);
    ModalDialogs::Answerer answerer;
    answerer.box(QMessageBox::Yes, [&] {
        WidgetTestSupport::saveScreenArea(QRect(tree.mapToGlobal(QPoint(0, 0)), tree.size()),
                                          QStringLiteral("CustomizeHotkeysCtrl-question"));
    });
    QTest::keyClick(editor, Qt::Key_E, Qt::ControlModifier);
    ASSERT_TRUE(WidgetTestSupport::waitFor([&] { return client.calls.size() >= 2; }));
    EXPECT_EQ(answerer.shown.size(), 1u);
    EXPECT_EQ(rowKeys(undo), keys("Ctrl+E"));
    EXPECT_TRUE(rowKeys(rowOf(tree, cmdRedo, 0)).isEmpty());
    // Painted now, with the key moved, before the screen is read.
    tree.repaint();
    WidgetTestSupport::saveScreenArea(QRect(tree.mapToGlobal(QPoint(0, 0)), tree.size()),
                                      QStringLiteral("CustomizeHotkeysCtrl-moved"));
}
