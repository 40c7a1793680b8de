/*
 * Drives the keyboard-shortcuts options page through its own widgets and follows an edit through
 * the places it can reach: the page's working copy, the process-wide presets, the hotkey table in
 * use and the main window's actions. An edit shows in the working copy at once and goes on to the
 * other three when the apply timer runs or the options sheet closes. The fixture swaps the
 * process-wide state for four known presets before a test, or before a case of a table, and puts
 * the old state back at the end. The helpers that read rows or the combo work on the page opened
 * last, so they need openPage() first; tests that look at actions open the window before the page.
 */
#include "OptionPages/CustomizeHotkeysDialog.h"
#include "OptionPages/OptionsSheet.h"
#include "Engine/AppEngine.h"
#include "Options/AuxWindowLayout.h"
#include "Options/QuillonOptions.h"
#include "Settings/SettingsSchema.h"
#include "Shell/StringTableQt.h"
#include "Tonalis/DocumentView/ModalDialogTestSupport.h"
#include "Tonalis/MainWindow/MainWindowTestSupport.h"
#include "Ui/MainApp.h"
#include <QAction>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace {

using MainWindowTestSupport::MainWindowFixture;
using MainWindowTestSupport::TestMainWindow;
using HotkeyPageRow = CustomizeHotkeysCtrl::QtVariantProperty;

// Command numbers as HotkeyTable::setKey() and the tree's keyRowPlace() count them. The window's
// actions are looked up separately, through ActionID.
constexpr int pageCmdUndo = 15;
constexpr int pageCmdRedo = 16;
constexpr int pageCmdCut = 17;

// The text is read in QKeySequence's default native format, the same conversion for the keys put
// in and the keys expected.
QKeySequence pageKeys(const char* text)
{
    return QKeySequence(QString::fromLatin1(text));
}

// Keeps the event loop running for at least the given time, so that timers fire and queued calls
// arrive; a plain sleep would hold them back.
void hotkeyPageSpin(int ms)
{
    QElapsedTimer timer;
    timer.start();
    // processEvents() returns as soon as nothing is waiting, so the loop polls until the time is
    // up. The 5 ms limit keeps a steady flow of events from holding one round much longer.
    while (timer.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// An engine and a main window of the test's own; the process-wide shortcut
// presets replaced by (and put back afterwards):
//  - "Standard": editable, current, Redo on Ctrl+E, Undo on F3;
//  - "Classic": read-only, Cut on Ctrl+X, Redo on Ctrl+E;
//  - "Bass": editable, Undo on Ctrl+U;
//  - "Factory": a default preset (read-only too, as shipped).
// No saved settings profiles, and the process-wide hotkey table emptied.
class CustomizeHotkeysDialogTest : public MainWindowFixture
{
public:
    void SetUp() override
    {
        // The base comes first because the lines below use the engine it provides.
        MainWindowFixture::SetUp();
        // Message boxes must be Qt's own widgets for the tests to find and answer them.
        QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs, true);
        // These three are copies by value and must be taken before prepare() overwrites the
        // process-wide objects.
        savedPresets = getHotkeySchemaManager();
        savedTable = HotkeyTable::getInstance();
        savedProfiles = getSettingsSchemaManager();
        // Shortcut refreshes go through this relay, which counts them in app.refreshes.
        engine->setMainApp(&app);
        prepare();
    }

    // The presets, table and profiles as described, without a page or a
    // window, for each case of a table.
    void prepare()
    {
        // The page of the previous case may still have an apply pending, so it goes before the
        // presets are replaced; otherwise its timer could write the old case's keys into the new
        // ones.
        page.reset();
        window.reset();
        // The relay holds a plain pointer, which would dangle once the window is gone.
        app.window = nullptr;
        app.refreshes = 0;
        getSettingsSchemaManager().schemas.clear();
        getSettingsSchemaManager().currentName.clear();
        // Clearing the map leaves this pointer as it was, so it is reset by hand together with the
        // name.
        getSettingsSchemaManager().currentSchema = nullptr;
        // The table in use starts empty and so differs from the current preset. A test that wants
        // the actions to begin with a preset's keys has to install its table itself.
        HotkeyTable::getInstance().clear();

        HotkeySchemaManager presets(QStringLiteral("HotkeySchemaTable"));
        HotkeySchema standard;
        // Arguments are command, slot and key; slot 0 is a command's first key. Redo holds Ctrl+E
        // here and in "Classic", so typing Ctrl+E into Undo collides in both.
        standard.table.setKey(pageCmdRedo, 0, pageKeys("Ctrl+E"));
        standard.table.setKey(pageCmdUndo, 0, pageKeys("F3"));
        presets.schemas[QStringLiteral("Standard")] = standard;
        HotkeySchema classic;
        classic.readOnly = true;
        classic.table.setKey(pageCmdCut, 0, pageKeys("Ctrl+X"));
        classic.table.setKey(pageCmdRedo, 0, pageKeys("Ctrl+E"));
        presets.schemas[QStringLiteral("Classic")] = classic;
        HotkeySchema bass;
        bass.table.setKey(pageCmdUndo, 0, pageKeys("Ctrl+U"));
        presets.schemas[QStringLiteral("Bass")] = bass;
        HotkeySchema factory;
        factory.readOnly = true;
        factory.isDefault = true;
        presets.schemas[QStringLiteral("Factory")] = factory;
        // Chosen after the four entries are in the map, so that the name refers to an existing
        // preset.
        presets.setCurrentSchema(QStringLiteral("Standard"));
        getHotkeySchemaManager() = presets;
    }

    void TearDown() override
    {
        // The page goes first for the same reason as in prepare(): nothing may be applied once the
        // saved state is back.
        page.reset();
        window.reset();
        // The relay is a member of this class and is destroyed before the base part, so the engine
        // must let go of it here.
        engine->setMainApp(nullptr);
        getHotkeySchemaManager() = savedPresets;
        HotkeyTable::getInstance() = savedTable;
        getSettingsSchemaManager() = savedProfiles;
        MainWindowFixture::TearDown();
    }

    // The page as the sheet makes it: built, shown, then armed.
    CustomizeHotkeysDialog& openPage()
    {
        // The returned reference is good until prepare(), TearDown() or another openPage()
        // replaces the page.
        page = std::make_unique<CustomizeHotkeysDialog>(nullptr);
        page->resize(640, 480);
        page->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(page.get()));
        QCoreApplication::processEvents();
        page->arm();
        return *page;
    }

    // Without this call app.window stays null and there are no actions to follow an applied
    // preset. The relay only borrows the window, which the fixture owns.
    TestMainWindow& openWindow()
    {
        window = std::make_unique<TestMainWindow>();
        window->initMainWindow();
        app.window = window.get();
        return *window;
    }

    // Finds a key row by asking the tree for the place of each property; keyRowPlace() is false
    // for a property that is not a key row. Slot 1 has a row only once a second key was added. The
    // cast relies on key rows being variant properties. Gives null when there is no such row.
    HotkeyPageRow* row(int command, int slot = 0)
    {
        CustomizeHotkeysCtrl& tree = page->getTree();
        for (CustomizeUIPropertyCtrl::QtProperty* property : tree.propertyManager()->properties()) {
            int c = -1;
            int s = -1;
            if (tree.keyRowPlace(property, c, s) && c == command && s == slot)
                return static_cast<HotkeyPageRow*>(property);
        }
        return nullptr;
    }
    // A missing row and a row without a key both give an empty sequence, so a test that must tell
    // them apart checks row() itself.
    static QKeySequence shown(HotkeyPageRow* row) { return row ? row->value().value<QKeySequence>() : QKeySequence(); }

    // Reads the preset name from the item's data, not its display text.
    QString comboPreset() const
    {
        const FontStyleComboBox& combo = *page->schemeListCombo;
        return combo.itemData(combo.currentIndex(), SchemaEditorRoles::SchemaName).toString();
    }
    // A failed ASSERT leaves only this helper, and the test goes on with the old preset. Choosing
    // the row that is already current emits no change, so the page does not react.
    void choosePreset(const QString& name)
    {
        FontStyleComboBox& combo = *page->schemeListCombo;
        const int index = combo.findData(name, SchemaEditorRoles::SchemaName);
        ASSERT_GE(index, 0) << name.toStdString();
        combo.setCurrentIndex(index);
    }
    // Reads the page's copy, not the process-wide presets; at() throws for a name that is not
    // there, which fails the test.
    const HotkeySchema& working(const char* name) const
    {
        return page->getWorkingCopy().schemas.at(QString::fromLatin1(name));
    }
    // The remembered open and shut rows of this page's tree, indexed by getPropertyNumber(): 1 is
    // open, 0 is shut. The page writes them on OK and on Cancel.
    Options::ExpansionState::Node& hotkeysNode()
    {
        return engine->getOptions().getExpansionState().getNode(QStringLiteral("Hotkeys"));
    }

    StringTableQt strings;
    // Declared before the window and the page, so it is destroyed after them.
    MainWindowTestSupport::ShortcutRelayApp app;
    std::unique_ptr<TestMainWindow> window;
    std::unique_ptr<CustomizeHotkeysDialog> page;
    HotkeySchemaManager savedPresets{QStringLiteral("HotkeySchemaTable")};
    HotkeyTable::HotkeyTableInstance savedTable;
    SettingsSchemaManager savedProfiles{QStringLiteral("SettingsSchemaTable")};
};

} // namespace

// The page opens on the current preset, unmodified, its form as laid out.
TEST_F(CustomizeHotkeysDialogTest, OpensOnTheCurrentPresetUnmodified)
{
    CustomizeHotkeysDialog& p = openPage();
    EXPECT_EQ(p.windowTitle(), QStringLiteral("Keyboard Shortcuts"));
    EXPECT_FALSE(p.isModified());
    EXPECT_EQ(comboPreset(), QStringLiteral("Standard"));
    EXPECT_EQ(shown(row(pageCmdRedo)), pageKeys("Ctrl+E"));
    EXPECT_EQ(shown(row(pageCmdUndo)), pageKeys("F3"));
    EXPECT_TRUE(p.getTree().isInitialized());
    EXPECT_EQ(p.m_propertyControl->parentWidget(), p.frame_2);
    // The search goes by object name and through nested children, so it holds wherever inside the
    // panel the layout puts a control.
    for (const char* name : {"renameCopyButton", "deleteButton", "isReadOnlyCheckBox", "addKeyButton",
                             "clearKeyButton", "schemeListCombo"})
        EXPECT_NE(p.profilePanel->findChild<QWidget*>(QLatin1String(name)), nullptr) << name;
    EXPECT_EQ(p.groupBox->title(), QStringLiteral("Range"));
    EXPECT_TRUE(p.addKeyButton->isEnabled());
    EXPECT_TRUE(p.clearKeyButton->isEnabled());
    p.resize(1000, 480);
    QCoreApplication::processEvents();
    // The panel takes a fifth of the width, cut to whole pixels: 1000 gives 200, and 777 gives
    // 155.4, hence 155 below.
    EXPECT_EQ(p.profilePanel->width(), 200);
    p.resize(777, 480);
    QCoreApplication::processEvents();
    EXPECT_EQ(p.profilePanel->width(), 155);
    p.resize(640, 480);
    hotkeyPageSpin(20);
    saveScreenshot(p, QStringLiteral("CustomizeHotkeysDialog"));
}

// Ctrl+E typed into "Undo" while "Redo" holds it: the question; Yes moves
// the key and, once the apply timer has run, the main window's actions
// follow; No puts Undo's old key back and nothing is modified.
TEST_F(CustomizeHotkeysDialogTest, AReassignedKeyReachesTheActionsOnlyWhenAccepted)
{
    const struct {
        const char* name;
        QMessageBox::StandardButton answer;
    } cases[] = {{"yes", QMessageBox::Yes}, {"no", QMessageBox::No}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        prepare();
        TestMainWindow& w = openWindow();
        QAction& undo = *w.getActionFromID(ActionID::ID_EDIT_UNDO);
        QAction& redo = *w.getActionFromID(ActionID::ID_EDIT_REDO);
        // prepare() left the table empty, so Standard's keys are installed and pushed to the
        // actions by hand. Redo then really starts on Ctrl+E and a later change can be seen.
        HotkeyTable::getInstance() = getHotkeySchemaManager().schemas.at(QStringLiteral("Standard")).table;
        w.updateAcceleratorTable();
        ASSERT_EQ(redo.shortcut(), pageKeys("Ctrl+E"));
        CustomizeHotkeysDialog& p = openPage();
        // Only the difference from here on counts, whatever the setup above added.
        const int refreshesBefore = app.refreshes;

        // Must be ready before the value is set: the question is modal, so setValue() returns only
        // after it has been answered.
        ModalDialogs::Answerer answerer;
        answerer.box(c.answer, [&] { saveScreenshot(p, QStringLiteral("CustomizeHotkeysDialog-question")); });
        row(pageCmdUndo)->setValue(QVariant::fromValue(pageKeys("Ctrl+E")));
        ASSERT_EQ(answerer.shown.size(), 1u) << ModalDialogs::describe(answerer.shown);
        EXPECT_EQ(answerer.shown[0].title, QString());
        EXPECT_EQ(answerer.shown[0].text,
                  QStringLiteral("The hotkey 'Ctrl+E' is already used by the action 'Redo'.\n"
                                 "Do you want to reassign the hotkey to the action 'Undo'?"));
        const bool yes = c.answer == QMessageBox::Yes;
        // With Yes, Undo takes Ctrl+E and Redo is left without a key; with No, Undo falls back to
        // F3 and Redo keeps Ctrl+E.
        EXPECT_EQ(shown(row(pageCmdUndo)), yes ? pageKeys("Ctrl+E") : pageKeys("F3"));
        EXPECT_EQ(shown(row(pageCmdRedo)), yes ? QKeySequence() : pageKeys("Ctrl+E"));
        EXPECT_EQ(p.isModified(), yes);
        EXPECT_EQ(p.isApplyPending(), yes);
        EXPECT_EQ(working("Standard").table.getKey(pageCmdUndo, 0), yes ? pageKeys("Ctrl+E") : pageKeys("F3"));

        // Longer than the half second of the apply timer, so a pending apply has run by now. In
        // the "no" case the wait shows that none was pending.
        hotkeyPageSpin(600);
        // Moving a key changes two rows but refreshes the shortcuts once.
        EXPECT_EQ(app.refreshes, refreshesBefore + (yes ? 1 : 0));
        EXPECT_EQ(undo.shortcut(), yes ? pageKeys("Ctrl+E") : pageKeys("F3"));
        EXPECT_EQ(redo.shortcut(), yes ? QKeySequence() : pageKeys("Ctrl+E"));
        const HotkeySchema& global = getHotkeySchemaManager().schemas.at(QStringLiteral("Standard"));
        EXPECT_EQ(global.table.getKey(pageCmdRedo, 0), yes ? QKeySequence() : pageKeys("Ctrl+E"));
        // "Standard" is editable, so the edit went into it and no numbered copy joined the four
        // presets.
        EXPECT_EQ(getHotkeySchemaManager().schemas.size(), 4u);
        EXPECT_FALSE(p.isModified());
    }
}

// A read-only preset never changes: its first edit makes "Classic1",
// current and shown in the combo, with the tree still showing the edit
// (and still editable, the same rows); a reassignment the user declines
// makes no copy at all.
TEST_F(CustomizeHotkeysDialogTest, EditingAReadOnlyPresetMakesANumberedCopy)
{
    const struct {
        const char* name;
        // The lambdas reach row() through a reference to the fixture type. That works because the
        // fixture's members are public; a test class derived from it could not use protected ones
        // this way.
        std::function<void(CustomizeHotkeysDialogTest&, ModalDialogs::Answerer&)> edit;
        bool copied;
        const char* undoAfter;
        const char* redoAfter;
    } cases[] = {
        {"a free key",
         [](CustomizeHotkeysDialogTest& t, ModalDialogs::Answerer&) {
             t.row(pageCmdUndo)->setValue(QVariant::fromValue(pageKeys("Alt+Z")));
         },
         true, "Alt+Z", "Ctrl+E"},
        {"a key moved from another row",
         [](CustomizeHotkeysDialogTest& t, ModalDialogs::Answerer& answerer) {
             answerer.box(QMessageBox::Yes);
             t.row(pageCmdUndo)->setValue(QVariant::fromValue(pageKeys("Ctrl+E")));
         },
         true, "Ctrl+E", ""},
        {"a move declined",
         [](CustomizeHotkeysDialogTest& t, ModalDialogs::Answerer& answerer) {
             answerer.box(QMessageBox::No);
             t.row(pageCmdUndo)->setValue(QVariant::fromValue(pageKeys("Ctrl+E")));
         },
         false, "", "Ctrl+E"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        prepare();
        CustomizeHotkeysDialog& p = openPage();
        choosePreset(QStringLiteral("Classic"));
        EXPECT_EQ(comboPreset(), QStringLiteral("Classic"));
        EXPECT_FALSE(p.Ui::CustomizeHotkeysDialog::deleteButton->isEnabled());
        ASSERT_EQ(shown(row(pageCmdCut)), pageKeys("Ctrl+X"));
        // Choosing "Classic" already marked the page as modified. Clearing that lets the check
        // below speak of the edit alone.
        p.clearModified();
        // Kept to compare with the row found after the edit: the same pointer means the tree was
        // not rebuilt.
        HotkeyPageRow* undo = row(pageCmdUndo);
        ModalDialogs::Answerer answerer;
        c.edit(*this, answerer);

        // Whatever the answer, the original keeps its keys: none for Undo and Ctrl+E for Redo.
        EXPECT_EQ(working("Classic").table.getKey(pageCmdUndo, 0), QKeySequence());
        EXPECT_EQ(working("Classic").table.getKey(pageCmdRedo, 0), pageKeys("Ctrl+E"));
        EXPECT_TRUE(working("Classic").readOnly);
        EXPECT_EQ(p.getWorkingCopy().schemas.count(QStringLiteral("Classic1")), c.copied ? 1u : 0u);
        // Four presets, plus "Classic1" when the edit was taken.
        EXPECT_EQ(p.getWorkingCopy().schemas.size(), c.copied ? 5u : 4u);
        EXPECT_EQ(comboPreset(), c.copied ? QStringLiteral("Classic1") : QStringLiteral("Classic"));
        EXPECT_EQ(p.isModified(), c.copied);
        EXPECT_EQ(row(pageCmdUndo), undo) << "the tree was rebuilt";
        EXPECT_EQ(shown(undo), pageKeys(c.undoAfter));
        EXPECT_EQ(shown(row(pageCmdRedo)), pageKeys(c.redoAfter));
        if (c.copied) {
            // The copy starts from the whole of "Classic" and then takes the edit, so Cut still
            // has Ctrl+X although no one touched it.
            const HotkeySchema& copy = working("Classic1");
            EXPECT_FALSE(copy.readOnly);
            EXPECT_FALSE(copy.isDefault);
            EXPECT_EQ(copy.table.getKey(pageCmdUndo, 0), pageKeys(c.undoAfter));
            EXPECT_EQ(copy.table.getKey(pageCmdRedo, 0), pageKeys(c.redoAfter));
            EXPECT_EQ(copy.table.getKey(pageCmdCut, 0), pageKeys("Ctrl+X"));
            EXPECT_TRUE(p.Ui::CustomizeHotkeysDialog::deleteButton->isEnabled());
            // A further edit goes into the copy.
            row(pageCmdCut)->setValue(QVariant::fromValue(pageKeys("Ctrl+Shift+X")));
            // No row holds Ctrl+Shift+X, so no question comes up. The copy is editable, and the
            // count stays at five instead of growing by a "Classic2".
            EXPECT_EQ(working("Classic1").table.getKey(pageCmdCut, 0), pageKeys("Ctrl+Shift+X"));
            EXPECT_EQ(p.getWorkingCopy().schemas.size(), 5u);
        }
    }
}

// Choosing a preset shows its keys and, half a second later, makes them
// the actions' shortcuts; the tree's collapsed groups stay collapsed across
// the switch; Cancel afterwards keeps what was applied.
TEST_F(CustomizeHotkeysDialogTest, AChosenPresetIsShownAndAppliedByTheTimer)
{
    TestMainWindow& w = openWindow();
    CustomizeHotkeysDialog& p = openPage();
    CustomizeHotkeysCtrl& tree = p.getTree();
    PropertyKit::BrowserItem* file = tree.topLevelItems().value(0);
    ASSERT_NE(file, nullptr);
    tree.setExpanded(file, false);

    choosePreset(QStringLiteral("Bass"));
    EXPECT_EQ(shown(row(pageCmdUndo)), pageKeys("Ctrl+U"));
    // "Bass" has a key for Undo only, so the Ctrl+E that "Standard" gave Redo must disappear from
    // its row.
    EXPECT_TRUE(shown(row(pageCmdRedo)).isEmpty());
    // The items are fetched again instead of using the earlier pointer, so the check does not
    // depend on the old item still existing.
    EXPECT_FALSE(tree.isExpanded(tree.topLevelItems().value(0)));
    EXPECT_TRUE(tree.isExpanded(tree.topLevelItems().value(1)));
    EXPECT_TRUE(p.isModified());
    hotkeyPageSpin(600);
    EXPECT_EQ(w.getActionFromID(ActionID::ID_EDIT_UNDO)->shortcut(), pageKeys("Ctrl+U"));
    EXPECT_EQ(getHotkeySchemaManager().currentName, QStringLiteral("Bass"));
    EXPECT_EQ(HotkeyTable::getInstance().getKey(pageCmdUndo, 0), pageKeys("Ctrl+U"));

    p.OnCancel();
    // Cancel stores the expansion as OK does, and the group shut above is remembered as 0. It does
    // not take back the preset the timer applied.
    EXPECT_EQ(hotkeysNode().getState(tree.getPropertyNumber(tree.topLevelItems().value(0)->property())), 0);
    EXPECT_EQ(getHotkeySchemaManager().currentName, QStringLiteral("Bass"));
    EXPECT_EQ(w.getActionFromID(ActionID::ID_EDIT_UNDO)->shortcut(), pageKeys("Ctrl+U"));
}

// OK without a change writes nothing and refreshes no shortcut, but keeps
// the tree's expansion.
TEST_F(CustomizeHotkeysDialogTest, OkWithoutAChangeOnlyKeepsTheExpansion)
{
    openWindow();
    CustomizeHotkeysDialog& p = openPage();
    // No preset holds F8. If OK installed the current preset again, this key would be lost, so its
    // survival shows that nothing was written.
    HotkeyTable::getInstance().setKey(pageCmdCut, 0, pageKeys("F8"));
    CustomizeHotkeysCtrl& tree = p.getTree();
    tree.setExpanded(tree.topLevelItems().value(2), false);
    p.OnOK();
    EXPECT_EQ(app.refreshes, 0);
    EXPECT_EQ(HotkeyTable::getInstance().getKey(pageCmdCut, 0), pageKeys("F8"));
    // Group 2 was shut before OK and is stored as 0; group 1 was left open and is stored as 1.
    EXPECT_EQ(hotkeysNode().getState(tree.getPropertyNumber(tree.topLevelItems().value(2)->property())), 0);
    EXPECT_EQ(hotkeysNode().getState(tree.getPropertyNumber(tree.topLevelItems().value(1)->property())), 1);

    // Add Key alone changes no value and so is no edit.
    tree.setCurrentItem(tree.items(row(pageCmdUndo)).value(0));
    // The button works on the current row, hence the selection just before. It adds an empty
    // second slot, which leaves the preset's keys as they were.
    p.addKeyButton->click();
    ASSERT_NE(row(pageCmdUndo, 1), nullptr);
    EXPECT_FALSE(p.isModified());
    // Clear Key on a keyed row is one.
    p.clearKeyButton->click();
    EXPECT_TRUE(p.isModified());
    // Undo's first slot held F3, so clearing it changes the preset, unlike adding an empty slot.
    EXPECT_EQ(working("Standard").table.getKey(pageCmdUndo, 0), QKeySequence());
}

// Delete refuses the only, a read-only and a default preset; another goes
// and the preset that became current is shown in the combo and the tree.
TEST_F(CustomizeHotkeysDialogTest, DeleteRemovesOnlyEditablePresetsAndShowsTheNextOne)
{
    const struct {
        const char* name;
        const char* current;
        bool onlyOne;
        bool deleted;
        // The preset current afterwards. In name order they are Bass, Classic, Factory, Standard:
        // deleting the last one moves to the one before it, Factory, and deleting the first moves
        // to the one after it, Classic.
        const char* after;
    } cases[] = {
        {"an editable preset", "Standard", false, true, "Factory"},
        {"the first editable preset", "Bass", false, true, "Classic"},
        {"a read-only preset", "Classic", false, false, "Classic"},
        {"a default preset", "Factory", false, false, "Factory"},
        {"the only preset", "Standard", true, false, "Standard"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        prepare();
        if (c.onlyOne) {
            for (const char* other : {"Classic", "Bass", "Factory"})
                getHotkeySchemaManager().schemas.erase(QString::fromLatin1(other));
            getHotkeySchemaManager().setCurrentSchema(QStringLiteral("Standard"));
        }
        CustomizeHotkeysDialog& p = openPage();
        choosePreset(QString::fromLatin1(c.current));
        const size_t before = p.getWorkingCopy().schemas.size();
        // The handler is called directly because the button is disabled for a read-only or default
        // preset and a click would do nothing. This way the handler's own refusal is tested.
        p.OnBnClickedDeleteScheme();
        EXPECT_EQ(p.getWorkingCopy().schemas.size(), before - (c.deleted ? 1 : 0));
        EXPECT_EQ(p.getWorkingCopy().currentName, QString::fromLatin1(c.after));
        EXPECT_EQ(comboPreset(), QString::fromLatin1(c.after));
        // The rows are compared with the preset that is current now. After "Standard" goes,
        // "Factory" has no keys, so F3 must have left the Undo row.
        EXPECT_EQ(shown(row(pageCmdUndo)), working(c.after).table.getKey(pageCmdUndo, 0));
        EXPECT_EQ(shown(row(pageCmdCut)), working(c.after).table.getKey(pageCmdCut, 0));
    }
}

// "Read-only" disables "Delete" and enabling it again brings it back; a
// default preset shows the box checked and disabled and cannot be deleted.
TEST_F(CustomizeHotkeysDialogTest, TheReadOnlyBoxFollowsAndGuardsThePreset)
{
    CustomizeHotkeysDialog& p = openPage();
    QCheckBox& box = *p.isReadOnlyCheckBox;
    QPushButton& del = *p.Ui::CustomizeHotkeysDialog::deleteButton;
    EXPECT_TRUE(box.isEnabled());
    EXPECT_FALSE(box.isChecked());
    EXPECT_TRUE(del.isEnabled());
    box.click();
    EXPECT_TRUE(working("Standard").readOnly);
    EXPECT_FALSE(del.isEnabled());
    EXPECT_TRUE(p.isModified());
    box.click();
    EXPECT_FALSE(working("Standard").readOnly);
    EXPECT_TRUE(del.isEnabled());

    // "Factory" is both read-only and default. Being default is what locks the box; for a preset
    // that is only read-only it could be cleared.
    choosePreset(QStringLiteral("Factory"));
    EXPECT_TRUE(box.isChecked());
    EXPECT_FALSE(box.isEnabled());
    EXPECT_FALSE(del.isEnabled());
    // A protected preset can still be copied, so this button stays on.
    EXPECT_TRUE(p.renameCopyButton->isEnabled());
}

// In the options sheet: the page is listed, armed by the sheet, and an edit
// younger than the apply timer still reaches the presets and the table
// when the sheet closes.
TEST_F(CustomizeHotkeysDialogTest, TheSheetAppliesAnEditWhenItCloses)
{
    int saves = 0;
    // The saver is static and the lambda refers to a local variable, so it is taken out again at
    // the end of the test.
    OptionsSheet::setUserSettingsSaver([&saves] { ++saves; });
    {
        OptionsSheet sheet(QStringLiteral("Options"), nullptr, OptionsSheet::KeyboardShortcutsPage);
        auto* shortcuts = qobject_cast<CustomizeHotkeysDialog*>(sheet.getStack()->currentWidget());
        ASSERT_NE(shortcuts, nullptr);
        EXPECT_TRUE(shortcuts->isArmed());
        EXPECT_FALSE(shortcuts->isModified());
        sheet.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&sheet));
        hotkeyPageSpin(20);
        saveScreenshot(sheet, QStringLiteral("CustomizeHotkeysDialog-in-sheet"));
        CustomizeHotkeysCtrl& tree = shortcuts->getTree();
        // The sheet builds its own page and the fixture's page stays null, so row() cannot be used
        // and the search is written out here.
        for (CustomizeUIPropertyCtrl::QtProperty* property : tree.propertyManager()->properties()) {
            int command = -1;
            int slot = -1;
            if (tree.keyRowPlace(property, command, slot) && command == pageCmdCut && slot == 0)
                static_cast<HotkeyPageRow*>(property)->setValue(QVariant::fromValue(pageKeys("Ctrl+K")));
        }
        EXPECT_TRUE(shortcuts->isModified());
        // Closed right after the edit, before the half second is over, so it is the closing and
        // not the timer that carries Ctrl+K into the presets and the table.
        sheet.close();
        EXPECT_EQ(getHotkeySchemaManager().schemas.at(QStringLiteral("Standard")).table.getKey(pageCmdCut, 0),
                  pageKeys("Ctrl+K"));
        EXPECT_EQ(HotkeyTable::getInstance().getKey(pageCmdCut, 0), pageKeys("Ctrl+K"));
        // Counted by the relay even though this test opens no main window.
        EXPECT_EQ(app.refreshes, 1);
    }
    OptionsSheet::setUserSettingsSaver({});
    // Read after the sheet is destroyed, so closing and destroying it together save the settings
    // exactly once.
    EXPECT_EQ(saves, 1);
}
