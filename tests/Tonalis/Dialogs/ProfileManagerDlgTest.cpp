/*
 * Tests the profile manager as an editor over a working copy of the process-wide profile store.
 * Opening the dialog copies the store; edits to texts, sections and the set of profiles go to the
 * copy and reach the store when the dialog closes or settings are written to a profile. Shortcuts
 * are the exception: they go at once into the live hotkey table and the current keyboard preset,
 * while the main window's menu follows on saving. A test therefore prepares the stores first,
 * opens the dialog next, and then compares the copy, the store and the table. Modal dialogs are
 * answered by an Answerer filled beforehand.
 */
#include "Dialogs/ProfileManagerDlg.h"
#include "Engine/AppEngine.h"
#include "Settings/HotkeyTable.h"
#include "Settings/SettingsSchema.h"
#include "Shell/StringTableQt.h"
#include "Tonalis/DocumentView/ModalDialogTestSupport.h"
#include "Tonalis/MainWindow/MainWindowTestSupport.h"
#include "Ui/MainApp.h"
#include "ViewWidgets/SaveSchemaDialog.h"
#include <QAction>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QKeySequenceEdit>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>
#include <gtest/gtest.h>
#include <memory>

namespace {

using MainWindowTestSupport::MainWindowFixture;
using MainWindowTestSupport::TestMainWindow;

// Row of the hotkey table that holds Cut, used below as the former owner of Ctrl+X.
constexpr int managerCmdCut = 17;

// Builds the mask in which a profile keeps its sections: {3, 12} gives 8 + 4096 = 4104, and an
// empty list gives 0. The 64-bit one keeps the shift valid for sections above 30.
int64_t bits(std::initializer_list<int> sections)
{
    int64_t mask = 0;
    for (int section : sections)
        mask |= int64_t(1) << section;
    return mask;
}

// The process-wide stores replaced by the test's own (and put back):
//  - profiles "Shipped" (default, read-only, category "Factory"), "Own"
//    (sections 3 and 12, no category, a two-line description, current) and
//    "Other" (category "Speech");
//  - the hotkey table empty but for Cut on Ctrl+X;
//  - keyboard presets "Standard" (editable, current, Cut on Ctrl+X) and
//    "Classic" (read-only).
class ProfileManagerDlgTest : public MainWindowFixture
{
protected:
    void SetUp() override
    {
        // Must run first: the base fixture provides the engine that is given the test's
        // application object below.
        MainWindowFixture::SetUp();
        // Qt's own dialogs are widgets inside this process, which the Answerer can find and fill
        // in; native ones are not.
        QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs, true);
        // All four process-wide values are saved before the first of them is changed.
        savedProfiles = getSettingsSchemaManager();
        savedTable = HotkeyTable::getInstance();
        savedPresets = getHotkeySchemaManager();
        savedRegistered = HotkeyTable::profileManager;
        // The hotkey table reaches the profiles through this static pointer, so it is pointed at
        // the store that the tests fill.
        HotkeyTable::profileManager = &getSettingsSchemaManager();
        engine->setMainApp(&app);

        SettingsSchemaManager& store = getSettingsSchemaManager();
        store.schemas.clear();
        store.hiddenNames.clear();
        store.categoryOrder.clear();
        // Pointed to an entry that clear() has just destroyed.
        store.currentSchema = nullptr;
        store.currentName.clear();
        SettingsSchema shipped;
        shipped.isDefault = true;
        shipped.readOnly = true;
        shipped.category = QStringLiteral("Factory");
        store.schemas["Shipped"] = shipped;
        SettingsSchema own;
        own.included = bits({3, 12});
        own.description = QStringLiteral("Own voice\nsecond line");
        store.schemas["Own"] = own;
        SettingsSchema other;
        other.category = QStringLiteral("Speech");
        store.schemas["Other"] = other;
        // Chooses the profile that each dialog shows first, so it has to come after "Own" has been
        // added.
        store.setCurrentSchema(QStringLiteral("Own"));

        HotkeyTable::HotkeyTableInstance& table = HotkeyTable::getInstance();
        table.clear();
        table.setKey(managerCmdCut, 0, QKeySequence(QStringLiteral("Ctrl+X")));
        HotkeySchemaManager presets(QStringLiteral("HotkeySchemaTable"));
        HotkeySchema standard;
        // Each preset takes the table as it is at this point, so Cut must already have its key.
        // Later changes to the live table reach a preset only through the dialog.
        standard.table = table;
        presets.schemas[QStringLiteral("Standard")] = standard;
        HotkeySchema classic;
        classic.readOnly = true;
        classic.table = table;
        presets.schemas[QStringLiteral("Classic")] = classic;
        presets.setCurrentSchema(QStringLiteral("Standard"));
        getHotkeySchemaManager() = presets;
    }

    void TearDown() override
    {
        // The dialog may be a child of the window. If the window went first it would delete the
        // dialog, and the unique_ptr would then delete it a second time.
        dialog.reset();
        window.reset();
        // The application object is a member of this fixture, so the engine must let go of it
        // before the fixture is destroyed.
        engine->setMainApp(nullptr);
        getSettingsSchemaManager() = savedProfiles;
        HotkeyTable::getInstance() = savedTable;
        getHotkeySchemaManager() = savedPresets;
        HotkeyTable::profileManager = savedRegistered;
        MainWindowFixture::TearDown();
    }

    // Constructs and shows a dialog on the store as it is now, so later changes to the store are
    // not seen by it. The returned reference is good until the dialog is reset or open() is called
    // again.
    ProfileManagerDlg& open()
    {
        dialog = std::make_unique<ProfileManagerDlg>(window.get());
        dialog->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
        return *dialog;
    }

    void choose(const QString& name)
    {
        FontStyleComboBox& combo = *dialog->schemeList;
        // Searches by the stored profile name, since the visible text is indented and the combo
        // also has rows for categories.
        const int index = combo.findData(name, SchemaEditorRoles::SchemaName);
        ASSERT_GE(index, 0) << name.toStdString();
        combo.setCurrentIndex(index);
    }

    // Looks in the dialog's copy and not in the store. at() throws for a name that is not there,
    // and the reference ends with the dialog.
    const SettingsSchema& working(const char* name) const
    {
        return dialog->getWorkingCopy().schemas.at(QString::fromLatin1(name));
    }

    QStringList rowTexts() const
    {
        QStringList texts;
        for (int row = 0; row < dialog->m_properties->count(); ++row)
            texts << dialog->m_properties->item(row)->text();
        return texts;
    }

    // Finds the row by the section number in its user data, because rows are not in numeric order:
    // section 12 sits in row 2. A section without a row changes nothing. Setting the item directly
    // works even while the list is disabled.
    void check(int section, bool on)
    {
        for (int row = 0; row < dialog->m_properties->count(); ++row) {
            QListWidgetItem* item = dialog->m_properties->item(row);
            if (item->data(Qt::UserRole).toInt() == section)
                item->setCheckState(on ? Qt::Checked : Qt::Unchecked);
        }
    }

    // Setting a text from code does not emit editingFinished, so the signal is sent by hand. This
    // also reaches the handler when the field is disabled, which the read-only test relies on.
    void typeCategory(const QString& text)
    {
        dialog->m_categoryCtrl->setText(text);
        emit dialog->m_categoryCtrl->editingFinished();
    }

    // Works like typeCategory(): the sequence is set and the end of editing is announced by hand,
    // without real key presses.
    void typeShortcut(const char* keys)
    {
        dialog->m_hotkey->setKeySequence(QKeySequence(QString::fromLatin1(keys)));
        emit dialog->m_hotkey->editingFinished();
    }

    StringTableQt strings;
    MainWindowTestSupport::ShortcutRelayApp app;
    // Stays null in most tests, and the dialog then has no parent. When a test makes a window, the
    // dialog must be destroyed before it.
    std::unique_ptr<TestMainWindow> window;
    std::unique_ptr<ProfileManagerDlg> dialog;
    SettingsSchemaManager savedProfiles{QStringLiteral("SettingsSchemaTable")};
    HotkeyTable::HotkeyTableInstance savedTable;
    HotkeySchemaManager savedPresets{QStringLiteral("HotkeySchemaTable")};
    SettingsSchemaManager* savedRegistered = nullptr;
};

// The form as laid out, on the current profile: its name, the category
// built from its two sections, its description, its checked rows among the
// thirteen offered sections (with the stored value descriptions of the
// included ones), and the combo by category with read-only profiles bold.
TEST_F(ProfileManagerDlgTest, ShowsTheCurrentProfileWithItsSectionsInListOrder)
{
    SettingsSchema& own = getSettingsSchemaManager().schemas["Own"];
    own.contentDescription[12] = QStringLiteral("FFT 4096");
    // Section 1 is not among the included ones, so its row must read "Time Zoom" without this
    // text, while section 12 gets "FFT 4096" after a colon.
    own.contentDescription[1] = QStringLiteral("not included, not shown");
    SettingsSchema secret;
    secret.category = QStringLiteral("Hidden");
    getSettingsSchemaManager().schemas["Secret"] = secret;
    // A hidden profile stays in the store, but neither it nor its category may appear in the combo
    // checked below.
    getSettingsSchemaManager().hiddenNames.insert(QStringLiteral("Secret"));
    ProfileManagerDlg& dlg = open();

    EXPECT_EQ(dlg.windowTitle(), "Profile Settings");
    EXPECT_FALSE(dlg.windowFlags() & Qt::WindowContextHelpButtonHint);
    EXPECT_EQ(dlg.layout()->sizeConstraint(), QLayout::SetFixedSize);
    EXPECT_EQ(dlg.mainLayout->spacing(), 6);
    EXPECT_EQ(dlg.secondRowLayout->spacing(), 6);
    EXPECT_EQ(dlg.contentLayout->spacing(), 6);
    EXPECT_TRUE(dlg.m_profileName->isReadOnly());
    EXPECT_FALSE(dlg.helpButtonMac->isVisible());
    EXPECT_NE(dlg.helpButtonWin->button(QDialogButtonBox::Help), nullptr);
    EXPECT_EQ(dlg.m_activateProfileButton->toolTip(),
              "Apply the settings of the currently selected profile to the appliaction.<br/>"
              "This is the same as selecting the profile from the list on the toolbar.");
    EXPECT_EQ(dlg.m_profileName->toolTip(), "Name of the currently selected  profile");
    // Return in a text field must not press a button (Activate would apply
    // the profile).
    for (QPushButton* button : dlg.findChildren<QPushButton*>())
        EXPECT_FALSE(button->autoDefault()) << button->text().toStdString();
    {
        // No answers are queued: the object only records any dialog that the Return key might
        // bring up.
        ModalDialogs::Answerer answers;
        dlg.m_categoryCtrl->setFocus();
        QTest::keyClick(dlg.m_categoryCtrl, Qt::Key_Return);
        // A default button reacts inside the key press; anything queued runs here.
        QCoreApplication::processEvents();
        EXPECT_TRUE(answers.shown.empty()) << ModalDialogs::describe(answers.shown);
        EXPECT_TRUE(dlg.isVisible());
    }

    EXPECT_EQ(dlg.m_profileName->text(), "Own");
    // "Own" has no category of its own, so the field shows the names of sections 3 and 12 joined
    // by a plus sign, and the category does not count as edited.
    EXPECT_EQ(dlg.m_categoryCtrl->text(), "Inner Window Layout+Analyzer Settings");
    EXPECT_FALSE(dlg.isCategoryEdited());
    EXPECT_EQ(dlg.m_descriptionCtrl->toPlainText(), "Own voice\nsecond line");
    EXPECT_EQ(rowTexts(), (QStringList{"Time Zoom", "Inner Window Layout", "Analyzer Settings: FFT 4096",
                                       "Analyzer View", "Spectrum Colormap", "Frequency Scale", "Rulers and Filters",
                                       "Slider Settings", "Slider Layout", "Fundamental Ranges", "Analysis View",
                                       "Fonts and Colors", "Aux Window Layout"}));
    QList<int> shownBits;
    for (int row = 0; row < dlg.m_properties->count(); ++row)
        shownBits << dlg.m_properties->item(row)->data(Qt::UserRole).toInt();
    // The section behind each row, in the order offered. Rows 0, 1 and 2 are sections 1, 3 and 12,
    // which matches the first three texts above.
    EXPECT_EQ(shownBits, (QList<int>{1, 3, 12, 2, 4, 0, 11, 9, 10, 13, 14, 7, 15}));
    EXPECT_EQ(dlg.getCheckedSections(), bits({3, 12}));
    // Every row shows whole, without a scroll bar.
    EXPECT_GE(dlg.m_properties->height(), dlg.m_properties->count() * dlg.m_properties->sizeHintForRow(0));

    FontStyleComboBox& combo = *dlg.schemeList;
    QStringList comboTexts;
    for (int row = 0; row < combo.count(); ++row)
        comboTexts << combo.itemText(row);
    // Each category is a row of its own, followed by its profiles indented by two spaces. That
    // puts "Shipped" in row 1, "Own" in row 3 and "Other" in row 5; the font checks below use
    // these positions.
    EXPECT_EQ(comboTexts, (QStringList{"Factory", "  Shipped", "Inner Window Layout+Analyzer Settings", "  Own",
                                       "Speech", "  Other"}));
    EXPECT_EQ(combo.itemData(combo.currentIndex(), SchemaEditorRoles::SchemaName).toString(), "Own");
    // The stored description has two lines; the combo carries the first one.
    EXPECT_EQ(combo.itemData(combo.currentIndex(), SchemaEditorRoles::Description).toString(), "Own voice");
    EXPECT_TRUE(combo.itemData(1, Qt::FontRole).value<QFont>().bold());
    EXPECT_FALSE(combo.itemData(3, Qt::FontRole).value<QFont>().bold());
    EXPECT_TRUE(dlg.deleteSchemeButton->isEnabled());
    EXPECT_FALSE(dlg.isReadOnlyCheckbox->isChecked());
    saveScreenshot(dlg, QStringLiteral("ProfileManagerDlg"));

    // Another profile shows its own texts and rows.
    choose(QStringLiteral("Other"));
    EXPECT_EQ(dlg.m_profileName->text(), "Other");
    EXPECT_EQ(dlg.m_categoryCtrl->text(), "Speech");
    EXPECT_TRUE(dlg.isCategoryEdited());
    EXPECT_EQ(dlg.getCheckedSections(), 0);
    // Same row as before, but "Other" does not include section 12, so the value after the colon is
    // gone.
    EXPECT_EQ(rowTexts().at(2), "Analyzer Settings");
}

// The category field: typed text other than the built one is the
// category; the built text, blanks or nothing leave it empty, and the field
// then follows the checked rows. Checking rows changes no profile.
TEST_F(ProfileManagerDlgTest, TheCategoryIsTypedTextOrFollowsTheSections)
{
    const struct
    {
        const char* typed;
        const char* stored;
        bool edited;
        const char* afterCheckingTimeZoom;
    } cases[] = {
        {"Inner Window Layout+Analyzer Settings", "", false, "Time Zoom+Inner Window Layout+Analyzer Settings"},
        {" \t Inner Window Layout+Analyzer Settings\r\n", "", false, "Time Zoom+Inner Window Layout+Analyzer Settings"},
        {"", "", false, "Time Zoom+Inner Window Layout+Analyzer Settings"},
        {"  Voice\t", "Voice", true, "  Voice\t"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        // Gives each round a typed category to begin with, so that an empty stored category is a
        // real change and not a leftover.
        getSettingsSchemaManager().schemas["Own"].category = QStringLiteral("Old");
        ProfileManagerDlg& dlg = open();
        ASSERT_TRUE(dlg.isCategoryEdited());
        typeCategory(QString::fromLatin1(c.typed));
        // Blanks at both ends are cut for storing and for the comparison with the built text. The
        // field itself keeps what was typed, so "  Voice\t" stays there while "Voice" is stored.
        EXPECT_EQ(working("Own").category, c.stored);
        EXPECT_EQ(dlg.isCategoryEdited(), c.edited);
        // Adding section 1 puts "Time Zoom" at the front, as the built text follows the order of
        // the rows and not that of the clicks. A typed category must not move.
        check(1, true);
        EXPECT_EQ(dlg.m_categoryCtrl->text(), c.afterCheckingTimeZoom);
        EXPECT_EQ(working("Own").included, bits({3, 12})) << "only writing the settings changes the sections";
        dialog.reset();
    }

    // Four sections or more are "many components"; Time Zoom with Analyzer
    // View alone are the two texts joined.
    getSettingsSchemaManager().schemas["Own"].category.clear();
    ProfileManagerDlg& dlg = open();
    // Sections 3, 12 and 4 are now checked; section 1 in the next line is the fourth and brings
    // the change to "many components".
    check(4, true);
    check(1, true);
    EXPECT_EQ(dlg.m_categoryCtrl->text(), "many components");
    // Leaves section 1 alone, so checking section 2 afterwards gives exactly the pair named in the
    // last line.
    for (int section : {3, 12, 4})
        check(section, false);
    check(2, true);
    EXPECT_EQ(dlg.m_categoryCtrl->text(), "Time Zoom+Analyzer View");
}

// A read-only profile's category, description and sections cannot change,
// through the disabled controls or their handlers; the read-only box makes
// an editable profile read-only and back.
TEST_F(ProfileManagerDlgTest, AReadOnlyProfileKeepsItsTextsAndSections)
{
    ProfileManagerDlg& dlg = open();
    choose(QStringLiteral("Shipped"));
    for (QWidget* control : std::initializer_list<QWidget*>{dlg.m_categoryCtrl, dlg.m_descriptionCtrl,
                                                            dlg.m_properties, dlg.m_writeSettingsToProfileButton,
                                                            dlg.deleteSchemeButton})
        EXPECT_FALSE(control->isEnabled()) << control->objectName().toStdString();
    EXPECT_TRUE(dlg.m_exportToFileButton->isEnabled());
    EXPECT_TRUE(dlg.m_activateProfileButton->isEnabled());
    EXPECT_TRUE(dlg.isReadOnlyCheckbox->isChecked());
    // From here on the disabled controls are bypassed and the handlers are reached directly, so
    // each handler has to respect the read-only mark by itself.
    typeCategory(QStringLiteral("Mine now"));
    dlg.m_descriptionCtrl->setPlainText(QStringLiteral("changed"));
    dlg.OnEnKillfocusDescription();
    check(1, true);
    {
        ModalDialogs::Answerer answers;
        dlg.OnBnClickedWriteSettingsToProfile();
        // Writing to a read-only profile ends without any box, neither success nor a question.
        EXPECT_TRUE(answers.shown.empty()) << ModalDialogs::describe(answers.shown);
    }
    // These are the values from SetUp: none of the four attempts above got through.
    EXPECT_EQ(working("Shipped").category, "Factory");
    EXPECT_TRUE(working("Shipped").description.isEmpty());
    EXPECT_EQ(working("Shipped").included, 0);

    choose(QStringLiteral("Own"));
    ASSERT_TRUE(dlg.m_categoryCtrl->isEnabled());
    dlg.isReadOnlyCheckbox->setChecked(true);
    EXPECT_TRUE(working("Own").readOnly);
    EXPECT_TRUE(dlg.isReadOnlyCheckbox->isChecked());
    EXPECT_FALSE(dlg.deleteSchemeButton->isEnabled());
    EXPECT_FALSE(dlg.m_categoryCtrl->isEnabled());
    EXPECT_EQ(dlg.getWorkingCopy().currentName, "Own");
    // The combo entry turns bold at once, without the dialog being opened again, and the profile
    // stays the chosen one.
    EXPECT_TRUE(dlg.schemeList->itemData(dlg.schemeList->currentIndex(), Qt::FontRole).value<QFont>().bold());
    dlg.isReadOnlyCheckbox->setChecked(false);
    EXPECT_FALSE(working("Own").readOnly);
    EXPECT_TRUE(dlg.deleteSchemeButton->isEnabled());
    EXPECT_TRUE(dlg.m_categoryCtrl->isEnabled());
    EXPECT_TRUE(dlg.m_descriptionCtrl->isEnabled());
}

// A shown profile gets a profile command; a typed sequence moves there from
// the command that had it and goes into the current keyboard preset, which,
// when read-only, stays and gets an editable numbered copy instead.
TEST_F(ProfileManagerDlgTest, ATypedShortcutMovesToTheProfilesCommandAndIntoTheKeyboardPreset)
{
    const struct
    {
        const char* preset;
        const char* currentAfter;
    } cases[] = {{"Standard", "Standard"}, {"Classic", "Classic1"}};
    // The first round changes the editable preset in place; the second starts from the read-only
    // one and must end on a copy named "Classic1".
    for (const auto& c : cases) {
        SCOPED_TRACE(c.preset);
        HotkeyTable::HotkeyTableInstance& table = HotkeyTable::getInstance();
        table.clear();
        table.setKey(managerCmdCut, 0, QKeySequence(QStringLiteral("Ctrl+X")));
        HotkeySchemaManager& presets = getHotkeySchemaManager();
        // Removes a numbered copy left by an earlier round. With the name taken, the next copy
        // could not be called "Classic1".
        presets.schemas.erase(QStringLiteral("Classic1"));
        presets.setCurrentSchema(QString::fromLatin1(c.preset));
        // A copy and not a reference, because the preset it comes from may change during the
        // round.
        const HotkeyTable::HotkeyTableInstance before = presets.currentSchema->table;

        ProfileManagerDlg& dlg = open();
        const int command = table.findProfileCommandIndex(QStringLiteral("Own"));
        // The table was just cleared, so showing "Own" takes the first command set aside for
        // profiles.
        ASSERT_EQ(command, HotkeyTable::firstProfileCommand);
        EXPECT_TRUE(dlg.m_hotkey->keySequence().isEmpty());
        // Unchanged, the field copies no preset.
        emit dlg.m_hotkey->editingFinished();
        EXPECT_EQ(presets.schemas.count(QStringLiteral("Classic1")), 0u);

        typeShortcut("Ctrl+X");
        EXPECT_EQ(table.getKey(command, 0), QKeySequence(QStringLiteral("Ctrl+X")));
        // A sequence belongs to one command at a time: giving Ctrl+X to the profile takes it away
        // from Cut.
        EXPECT_TRUE(table.getKey(managerCmdCut, 0).isEmpty());
        EXPECT_EQ(presets.currentName, c.currentAfter);
        EXPECT_EQ(presets.currentSchema->table.getKey(command, 0), QKeySequence(QStringLiteral("Ctrl+X")));
        EXPECT_FALSE(presets.currentSchema->readOnly);
        const HotkeySchema& original = presets.schemas.at(QString::fromLatin1(c.preset));
        // True only in the read-only round. The old preset must still have Ctrl+X on Cut and
        // nothing on the profile's command.
        if (QString::fromLatin1(c.preset) != c.currentAfter) {
            EXPECT_TRUE(original.readOnly);
            EXPECT_EQ(original.table.getKey(managerCmdCut, 0), before.getKey(managerCmdCut, 0));
            EXPECT_TRUE(original.table.getKey(command, 0).isEmpty());
        }

        // Another profile gets the next command; coming back shows the key.
        choose(QStringLiteral("Other"));
        // Showing a profile is enough to give it a command, and "Other" is the second one shown.
        EXPECT_EQ(table.findProfileCommandIndex(QStringLiteral("Other")), HotkeyTable::firstProfileCommand + 1);
        EXPECT_TRUE(dlg.m_hotkey->keySequence().isEmpty());
        choose(QStringLiteral("Own"));
        EXPECT_EQ(dlg.m_hotkey->keySequence(), QKeySequence(QStringLiteral("Ctrl+X")));
        // Even a read-only profile's shortcut can change; Clear Key empties it.
        dlg.m_clearKeyButton->click();
        EXPECT_TRUE(dlg.m_hotkey->keySequence().isEmpty());
        EXPECT_TRUE(table.getKey(command, 0).isEmpty());
        dialog.reset();
    }
}

// With every profile command taken the shown profile has none: the field
// stays empty and a typed sequence changes neither the table nor a preset.
TEST_F(ProfileManagerDlgTest, WithAllProfileCommandsTakenTheShortcutIsIgnored)
{
    HotkeyTable::HotkeyTableInstance& table = HotkeyTable::getInstance();
    // Uses up all profile commands before the dialog opens, so none is left when "Own" is shown.
    for (int k = 0; k < HotkeyTable::profileCommandCount; ++k)
        table.assignProfileSlot(QStringLiteral("Taken %1").arg(k));
    // Puts a key on a command that belongs to another profile; clearing the shortcut of "Own" must
    // not remove it.
    table.setKey(HotkeyTable::firstProfileCommand, 0, QKeySequence(QStringLiteral("F7")));
    const HotkeyTable::HotkeyTableInstance before = table;
    ProfileManagerDlg& dlg = open();
    EXPECT_EQ(table.findProfileCommandIndex(QStringLiteral("Own")), HotkeyTable::noProfileCommand);
    EXPECT_TRUE(dlg.m_hotkey->keySequence().isEmpty());
    // Ctrl+X belongs to Cut. If the dialog took the sequence, Cut would lose it and the comparison
    // of all commands below would fail.
    typeShortcut("Ctrl+X");
    dlg.m_clearKeyButton->click();
    for (int command = 0; command < HotkeyTable::commandCount; ++command)
        EXPECT_EQ(table.getKey(command, 0), before.getKey(command, 0)) << command;
    // Still "Standard" and "Classic", so no numbered copy was made either.
    EXPECT_EQ(getHotkeySchemaManager().schemas.size(), 2u);
    EXPECT_EQ(getHotkeySchemaManager().currentSchema->table.getKey(managerCmdCut, 0),
              QKeySequence(QStringLiteral("Ctrl+X")));
}

// However the dialog ends, its edits reach the store; the shortcut reaches
// the main window's menu action then, and a second save without a change
// tells nobody again.
TEST_F(ProfileManagerDlgTest, ClosingKeepsTheEditsAndTheShortcutReachesTheMenu)
{
    const char* ways[] = {"close button", "Escape", "done"};
    for (const char* way : ways) {
        SCOPED_TRACE(way);
        // The edits of the previous round have reached the store, so texts and key are emptied
        // again. Otherwise a round could pass on old values.
        getSettingsSchemaManager().schemas["Own"].description.clear();
        getSettingsSchemaManager().schemas["Own"].category.clear();
        HotkeyTable::getInstance().setKey(HotkeyTable::firstProfileCommand, 0, QKeySequence());
        window = std::make_unique<TestMainWindow>();
        window->initMainWindow();
        // The test application passes shortcut updates on to this window and counts them in
        // refreshes.
        app.window = window.get();
        app.refreshes = 0;

        ProfileManagerDlg& dlg = open();
        dlg.activateWindow();
        // Focus changes and typed keys need an active window, and storing the description depends
        // on the focus leaving its field.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&dlg));
        typeShortcut("Ctrl+Shift+F9");
        // Both text fields still being edited: closing finishes them.
        dlg.m_descriptionCtrl->setFocus();
        QTest::keyClicks(dlg.m_descriptionCtrl, QStringLiteral("Edited"));
        dlg.m_categoryCtrl->setFocus();
        EXPECT_EQ(working("Own").description, "Edited") << "the description is stored when it loses the focus";
        dlg.m_categoryCtrl->selectAll();
        QTest::keyClicks(dlg.m_categoryCtrl, QStringLiteral("Voice"));
        // The category is still being typed and is not yet in the copy. It must be there after
        // closing, whichever way the dialog ends.
        ASSERT_TRUE(working("Own").category.isEmpty());
        EXPECT_EQ(app.refreshes, 0) << "the menu follows when the dialog closes";
        if (QLatin1String(way) == QLatin1String("close button"))
            dlg.close();
        else if (QLatin1String(way) == QLatin1String("Escape"))
            QTest::keyClick(&dlg, Qt::Key_Escape);
        else
            dlg.done(QDialog::Accepted);
        EXPECT_FALSE(dlg.isVisible());
        const SettingsSchema& stored = getSettingsSchemaManager().schemas.at(QStringLiteral("Own"));
        EXPECT_EQ(stored.description, "Edited");
        EXPECT_EQ(stored.category, "Voice");
        EXPECT_EQ(app.refreshes, 1);
        const int command = HotkeyTable::getInstance().findProfileCommandIndex(QStringLiteral("Own"));
        ASSERT_LT(command, HotkeyTable::commandCount);
        // Leads from the row in the hotkey table to the id of the menu action, through which the
        // shortcut is checked in the window itself.
        const int id = HotkeyTable::getInstance().commandIds[size_t(command)];
        QAction* action = window->getActionFromID(ActionID::Action(id));
        ASSERT_NE(action, nullptr);
        EXPECT_EQ(action->shortcut(), QKeySequence(QStringLiteral("Ctrl+Shift+F9")));

        // The dialog is hidden but still exists, so its handlers can be called again. With no edit
        // since the last save the count stays at 1; the changed category afterwards brings it to
        // 2, even through Cancel.
        dlg.OnOK();
        dlg.OnCancel();
        EXPECT_EQ(app.refreshes, 1) << "nothing changed since the last save";
        typeCategory(QStringLiteral("Voice 2"));
        dlg.OnCancel();
        EXPECT_EQ(app.refreshes, 2);
        EXPECT_EQ(getSettingsSchemaManager().schemas.at(QStringLiteral("Own")).category, "Voice 2");
        // The dialog is a child of the window and goes first, and the application drops its
        // pointer before the window is destroyed.
        dialog.reset();
        app.window = nullptr;
        window.reset();
    }
}

// Deleting frees the profile's command and shows the neighbour; the last
// profile can go too, and then nothing can be edited.
TEST_F(ProfileManagerDlgTest, DeletingFreesTheCommandAndTheLastProfileLeavesNothingToEdit)
{
    ProfileManagerDlg& dlg = open();
    HotkeyTable::HotkeyTableInstance& table = HotkeyTable::getInstance();
    typeShortcut("F8");
    // Read before the deletion, since afterwards the name no longer leads to a command.
    const int command = table.findProfileCommandIndex(QStringLiteral("Own"));
    ASSERT_LT(command, HotkeyTable::commandCount);
    dlg.deleteSchemeButton->click();
    EXPECT_EQ(dlg.getWorkingCopy().schemas.count(QStringLiteral("Own")), 0u);
    EXPECT_EQ(table.findProfileCommandIndex(QStringLiteral("Own")), HotkeyTable::noProfileCommand);
    EXPECT_TRUE(table.getKey(command, 0).isEmpty());
    // The key must leave the keyboard preset as well, or loading the preset would bring it back on
    // a command without a profile.
    EXPECT_TRUE(getHotkeySchemaManager().currentSchema->table.getKey(command, 0).isEmpty());
    EXPECT_EQ(dlg.getWorkingCopy().currentName, "Other");
    EXPECT_EQ(dlg.m_profileName->text(), "Other");
    EXPECT_EQ(dlg.schemeList->currentText(), "  Other");

    // The default profile stays; the last editable one goes.
    dlg.deleteSchemeButton->click();
    // "Shipped" is the default profile and cannot be deleted, so the button goes off with it.
    EXPECT_EQ(dlg.getWorkingCopy().currentName, "Shipped");
    EXPECT_FALSE(dlg.deleteSchemeButton->isEnabled());
    // The button ignores clicks now, so the handler is called directly and must refuse by itself.
    dlg.OnBnClickedDeleteScheme();
    EXPECT_EQ(dlg.getWorkingCopy().schemas.size(), 1u);
    // Destroying the dialog without closing it drops its copy, so the store still has all three
    // profiles for the second half.
    dialog.reset();

    SettingsSchemaManager& store = getSettingsSchemaManager();
    store.schemas.erase(QStringLiteral("Shipped"));
    store.schemas.erase(QStringLiteral("Own"));
    // Needed because "Own", the former current profile, has just been erased. The one profile left
    // is editable and can be deleted.
    store.setCurrentSchema(QStringLiteral("Other"));
    ProfileManagerDlg& last = open();
    last.deleteSchemeButton->click();
    EXPECT_TRUE(last.getWorkingCopy().schemas.empty());
    EXPECT_EQ(last.schemeList->count(), 0);
    for (QWidget* control : std::initializer_list<QWidget*>{
             last.saveSchemeButton, last.deleteSchemeButton, last.isReadOnlyCheckbox, last.m_categoryCtrl,
             last.m_descriptionCtrl, last.m_properties, last.m_writeSettingsToProfileButton,
             last.m_exportToFileButton, last.m_activateProfileButton})
        EXPECT_FALSE(control->isEnabled()) << control->objectName().toStdString();
    EXPECT_TRUE(last.m_profileName->text().isEmpty());
    EXPECT_TRUE(last.m_categoryCtrl->text().isEmpty());
    EXPECT_EQ(last.getCheckedSections(), 0);
    saveScreenshot(last, QStringLiteral("ProfileManagerDlg-empty"));
    // Nothing to activate, write or export, and no box says otherwise.
    ModalDialogs::Answerer answers;
    last.OnBnClickedActivateProfile();
    last.OnBnClickedWriteSettingsToProfile();
    last.OnBnClickedExporttofile();
    EXPECT_TRUE(answers.shown.empty()) << ModalDialogs::describe(answers.shown);
    last.close();
    // Closing stores an empty set of profiles too, instead of keeping the old one.
    EXPECT_TRUE(store.schemas.empty());
}

// Create New asks in a "Create New Profile" dialog for a free name and adds
// an empty profile with the entered texts; a taken name is numbered, a
// cancelled dialog or a blank name adds nothing.
TEST_F(ProfileManagerDlgTest, CreateNewAddsAnEmptyProfileUnderTheEnteredName)
{
    // A taken name is numbered, so "Own" is stored as "Own1". The last case presses OK with blanks
    // and must end like a cancelled dialog.
    const struct
    {
        const char* name;  // null: cancelled
        const char* stored;
    } cases[] = {{"Fresh", "Fresh"}, {"Own", "Own1"}, {nullptr, nullptr}, {"   ", nullptr}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name ? c.name : "(cancelled)");
        ProfileManagerDlg& dlg = open();
        QString offered;
        ModalDialogs::Answerer answers;
        // Runs while the save dialog is open inside the click below. It notes the suggested name
        // before overwriting it, and each path through it ends the dialog; otherwise the click
        // would not return.
        answers.dialog<SaveSchemaDialog>([&offered, c](SaveSchemaDialog& save) {
            offered = save.form().m_schemaName->text();
            if (!c.name) {
                save.reject();
                return;
            }
            save.form().m_schemaName->setText(QString::fromLatin1(c.name));
            save.form().m_schemaDescription->setText(QStringLiteral("A <b>new</b> one"));
            save.form().m_category->setText(QStringLiteral("Fresh Ones"));
            save.form().buttonBox->button(QDialogButtonBox::Ok)->click();
        });
        dlg.createSchemeButton->click();
        ASSERT_EQ(answers.shown.size(), 1u) << ModalDialogs::describe(answers.shown);
        EXPECT_EQ(answers.shown[0].title, "Create New Profile");
        EXPECT_EQ(offered, "New profile");
        if (!c.stored) {
            // Three are the profiles from SetUp. The count also holds after the earlier rounds,
            // because their dialogs were destroyed without closing and their new profiles went
            // with them.
            EXPECT_EQ(dlg.getWorkingCopy().schemas.size(), 3u);
            EXPECT_EQ(dlg.getWorkingCopy().currentName, "Own");
        } else {
            ASSERT_EQ(dlg.getWorkingCopy().schemas.size(), 4u);
            const SettingsSchema& created = working(c.stored);
            EXPECT_EQ(dlg.getWorkingCopy().currentName, c.stored);
            EXPECT_EQ(created.included, 0);
            EXPECT_FALSE(created.readOnly);
            EXPECT_EQ(created.description, "A <b>new</b> one");
            EXPECT_EQ(created.category, "Fresh Ones");
            EXPECT_EQ(dlg.m_profileName->text(), c.stored);
            EXPECT_EQ(dlg.m_categoryCtrl->text(), "Fresh Ones");
            EXPECT_EQ(dlg.getCheckedSections(), 0);
            EXPECT_NE(dlg.schemeList->findText(QStringLiteral("Fresh Ones")), -1);
            // The new profile is the chosen one in the combo, indented under its category "Fresh
            // Ones".
            EXPECT_EQ(dlg.schemeList->currentText(), QStringLiteral("  ") + c.stored);
        }
        dialog.reset();
    }
}

// Rename / Copy: a renamed profile keeps its command with its shortcut and
// the old name holds none; a copy is a profile of its own with a command
// of its own and no shortcut.
TEST_F(ProfileManagerDlgTest, ARenamedProfileKeepsItsShortcut)
{
    const struct
    {
        bool rename;
        const char* ownAfter;  // the command "Own" holds afterwards
    } cases[] = {{true, "none"}, {false, "its own"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rename ? "rename" : "copy");
        HotkeyTable::HotkeyTableInstance& table = HotkeyTable::getInstance();
        // The table is changed while the dialog is open and not restored with it, so commands and
        // keys of the first round are removed here.
        table.clear();
        ProfileManagerDlg& dlg = open();
        typeShortcut("F8");
        const int command = table.findProfileCommandIndex(QStringLiteral("Own"));
        ASSERT_LT(command, HotkeyTable::commandCount);
        ModalDialogs::Answerer answers;
        // Both rounds enter the same new name and differ only in the action chosen before OK.
        answers.dialog<SaveSchemaDialog>([c](SaveSchemaDialog& save) {
            save.form().m_schemaName->setText(QStringLiteral("Solo"));
            (c.rename ? save.form().m_renameAction : save.form().m_copyAction)->click();
            save.form().buttonBox->button(QDialogButtonBox::Ok)->click();
        });
        dlg.saveSchemeButton->click();
        ASSERT_EQ(answers.shown.size(), 1u) << ModalDialogs::describe(answers.shown);
        ASSERT_EQ(dlg.getWorkingCopy().currentName, "Solo");
        EXPECT_EQ(dlg.getWorkingCopy().schemas.count(QStringLiteral("Own")), c.rename ? 0u : 1u);
        const int solo = table.findProfileCommandIndex(QStringLiteral("Solo"));
        ASSERT_LT(solo, HotkeyTable::commandCount);
        if (c.rename) {
            // Renaming keeps the command number, so the shortcut in that row stays valid without
            // being moved.
            EXPECT_EQ(solo, command);
            EXPECT_EQ(table.findProfileCommandIndex(QStringLiteral("Own")), HotkeyTable::noProfileCommand);
            EXPECT_EQ(table.getProfileCommandName(command), "Solo");
            EXPECT_EQ(dlg.m_hotkey->keySequence(), QKeySequence(Qt::Key_F8));
            // The fresh command the new name was given is free again.
            table.assignProfileSlot(QStringLiteral("Next"));
            // "Own" held the first command and still does under its new name. "Next" gets the one
            // right after it, so no command was lost on the way.
            EXPECT_EQ(table.findProfileCommandIndex(QStringLiteral("Next")), command + 1);
        } else {
            // The copy is a second profile: F8 stays with "Own" and the field for the copy is
            // empty.
            EXPECT_NE(solo, command);
            EXPECT_EQ(table.findProfileCommandIndex(QStringLiteral("Own")), command);
            EXPECT_EQ(table.getKey(command, 0), QKeySequence(Qt::Key_F8));
            EXPECT_TRUE(dlg.m_hotkey->keySequence().isEmpty());
        }
        dialog.reset();
    }
}

// Activate and Write say "Success" in a plain-text box (names come from
// files too); writing stores the checked sections and puts the working copy
// into the store at once.
TEST_F(ProfileManagerDlgTest, ActivatingAndWritingSayWhatTheyDid)
{
    SettingsSchemaManager& store = getSettingsSchemaManager();
    // A copy, because the entry it comes from is erased in the next line.
    SettingsSchema marked = store.schemas["Own"];
    store.schemas.erase(QStringLiteral("Own"));
    store.schemas["<b>Own</b>"] = marked;
    // The current profile was the erased entry, so the one with markup in its name takes its place
    // before the dialog opens.
    store.setCurrentSchema(QStringLiteral("<b>Own</b>"));
    ProfileManagerDlg& dlg = open();
    {
        ModalDialogs::Answerer answers;
        // Starts with the wrong value, so the check below fails if the callback does not find a
        // message box.
        Qt::TextFormat format = Qt::RichText;
        answers.box(QMessageBox::Ok, [&format] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()))
                format = box->textFormat();
        });
        dlg.m_activateProfileButton->click();
        ASSERT_EQ(answers.shown.size(), 1u) << ModalDialogs::describe(answers.shown);
        EXPECT_EQ(answers.shown[0].title, "Success");
        EXPECT_EQ(answers.shown[0].text, "The settings from the profile \"<b>Own</b>\" were applied.");
        EXPECT_EQ(format, Qt::PlainText);
    }
    EXPECT_EQ(store.schemas.at(QStringLiteral("<b>Own</b>")).included, bits({3, 12})) << "activating stores nothing";

    // Sections 3 and 12 become 1 and 3: the mask goes from 8 + 4096 to 2 + 8.
    check(1, true);
    check(12, false);
    typeCategory(QStringLiteral("Written"));
    // From here on the count covers the write and the closing after it.
    app.refreshes = 0;
    {
        ModalDialogs::Answerer answers;
        answers.box(QMessageBox::Ok, [] {
            if (QWidget* box = QApplication::activeModalWidget())
                box->grab().save(QStringLiteral(LUMO_TEST_RESULTS_DIR "/ProfileManagerDlg-written.png"));
        });
        dlg.m_writeSettingsToProfileButton->click();
        ASSERT_EQ(answers.shown.size(), 1u) << ModalDialogs::describe(answers.shown);
        EXPECT_EQ(answers.shown[0].title, "Success");
        EXPECT_EQ(answers.shown[0].text, "The current settings were saved into the profile\n\"<b>Own</b>\".");
    }
    EXPECT_EQ(app.refreshes, 1);
    // Read from the store while the dialog is still open: writing does not wait for the dialog to
    // close.
    const SettingsSchema& stored = store.schemas.at(QStringLiteral("<b>Own</b>"));
    EXPECT_EQ(stored.included, bits({1, 3}));
    EXPECT_EQ(stored.category, "Written");
    EXPECT_EQ(dlg.getCheckedSections(), bits({1, 3}));
    // Closing right after writes nothing new: no second notification.
    dlg.close();
    EXPECT_EQ(app.refreshes, 1);
}

// Export writes the current profile to the chosen file; deleting it and
// importing the file brings it back read-only under its name, current.
TEST_F(ProfileManagerDlgTest, ExportsTheCurrentProfileAndImportsItBackReadOnly)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("Own.tnpr"));
    getSettingsSchemaManager().schemas["Own"].tag = QStringLiteral("own-tag");
    ProfileManagerDlg& dlg = open();
    {
        ModalDialogs::Answerer answers;
        // A null name stands for a cancelled file dialog. No success box may follow, and none is
        // queued.
        answers.file(QString());
        dlg.m_exportToFileButton->click();
        EXPECT_FALSE(QFile::exists(file)) << "a cancelled dialog writes nothing";
    }
    {
        ModalDialogs::Answerer answers;
        // The answers are used in the order in which the dialogs appear: the file dialog first,
        // then the success box.
        answers.file(file);
        answers.box(QMessageBox::Ok);
        dlg.m_exportToFileButton->click();
        ASSERT_EQ(answers.shown.size(), 2u) << ModalDialogs::describe(answers.shown);
        EXPECT_EQ(answers.shown[0].title, "Export File");
        EXPECT_EQ(answers.shown[1].text,
                  QStringLiteral("The profile \"Own\" was written to the file\n\"%1\".").arg(file));
        ASSERT_TRUE(QFile::exists(file));
    }
    // Removes the profile from the working copy, so the one that appears after the import comes
    // from the file.
    dlg.deleteSchemeButton->click();
    ASSERT_EQ(dlg.getWorkingCopy().schemas.count(QStringLiteral("Own")), 0u);
    {
        ModalDialogs::Answerer answers;
        answers.file(file);
        answers.box(QMessageBox::Ok);
        dlg.m_importFromFileButton->click();
        ASSERT_EQ(answers.shown.size(), 2u) << ModalDialogs::describe(answers.shown);
        EXPECT_EQ(answers.shown[0].title, "Import File");
        EXPECT_EQ(answers.shown[1].text, "Successfully imported the profile\n\"Own\".");
    }
    ASSERT_EQ(dlg.getWorkingCopy().schemas.count(QStringLiteral("Own")), 1u);
    // "Own" was editable when it was written, so the import sets the read-only mark. That is why
    // its delete button and category field are disabled below, while its tag and sections come
    // back unchanged.
    EXPECT_TRUE(working("Own").readOnly);
    EXPECT_EQ(working("Own").tag, "own-tag");
    EXPECT_EQ(dlg.getWorkingCopy().currentName, "Own");
    EXPECT_EQ(dlg.m_profileName->text(), "Own");
    EXPECT_EQ(dlg.getCheckedSections(), bits({3, 12}));
    EXPECT_FALSE(dlg.deleteSchemeButton->isEnabled());
    EXPECT_FALSE(dlg.m_categoryCtrl->isEnabled());
    EXPECT_EQ(getSettingsSchemaManager().schemas.count(QStringLiteral("Own")), 1u)
        << "the store changes only when the dialog ends";
    saveScreenshot(dlg, QStringLiteral("ProfileManagerDlg-imported"));
}

} // namespace
