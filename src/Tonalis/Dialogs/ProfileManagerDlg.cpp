/*
 * Runs the form that edits settings profiles, with the profile edits going into workingCopy, the
 * base class's copy of the shared store. applySchema fills the fields from a record, and the field
 * handlers write back through editableCurrent, which gives them nothing for a read-only profile.
 * Shortcuts take another path: they change the process-wide hotkey table and the current keyboard
 * preset at once. When the dialog finishes, saveData ends pending edits, replaces the store with
 * the copy and sends notifications if the saved text differs from last time.
 */
#include "Dialogs/ProfileManagerDlg.h"
#include "Engine/AppEngine.h"
#include "Options/QuillonOptions.h"
#include "Shell/ProfileFiles.h"
#include "Shell/QuillonApp.h"
#include "Text/TextUtils.h"
#include "Ui/MainApp.h"
#include "ViewWidgets/SaveSchemaDialog.h"
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QEvent>
#include <QFileDialog>
#include <QKeySequenceEdit>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTextEdit>
#include <QUrl>

// Maps a row's position to its section bit, so the two must not be mixed up: the first row is bit
// 1 and the sixth is bit 0. The size has to match the declaration in the header.
const int ProfileManagerDlg::sectionOrder[13] = {1, 3, 12, 2, 4, 0, 11, 9, 10, 13, 14, 7, 15};

namespace {

// Prefers the current engine and falls back to the shared instance, so callers get a reference and
// need no null check.
AppEngine& profileManagerEngine()
{
    AppEngine* current = AppEngine::getCurrent();
    return current ? *current : AppEngine::getInstance();
}

// Asks for one file and returns its local path. An empty string means that the user cancelled or
// that the choice has no local path; both callers then do nothing.
QString askProfileManagerFile(QWidget* parent, const QString& title, QFileDialog::AcceptMode mode)
{
    const QString filter = ProfileManagerDlg::tr("Tonalis Settings (*.tnpr *.tn);;All Files (*.*)");
    QFileDialog dialog(parent, title, QString(), filter);
    dialog.setAcceptMode(mode);
    // Saving has to accept a name that does not exist yet, while opening insists on a file that
    // does.
    dialog.setFileMode(mode == QFileDialog::AcceptSave ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    if (dialog.exec() != QDialog::Accepted)
        return QString();
    const QList<QUrl> urls = dialog.selectedUrls();
    return urls.isEmpty() ? QString() : urls.first().toLocalFile();
}

void showProfileManagerSuccess(QWidget* parent, const QString& text)
{
    ProfileFiles::showProfileMessage(QMessageBox::Information, ProfileManagerDlg::tr("Success"), text, parent);
}

void updateMainWindowShortcuts()
{
    if (MainApp* app = profileManagerEngine().getMainApp())
        app->updateAcceleratorTable();
}

} // namespace

ProfileManagerDlg::ProfileManagerDlg(QWidget* parent)
    : QDialog(parent), SettingsProfileEditor(getSettingsSchemaManager())
{
    setupUi(this);
    mainLayout->setSpacing(6);
    secondRowLayout->setSpacing(6);
    contentLayout->setSpacing(6);
    // The base class gets the form's widgets here, after setupUi has created them and before
    // OnInitDialog fills the combo.
    setDeleteButton(deleteSchemeButton);
    setSaveButton(saveSchemeButton);
    setReadOnlyCheckBox(isReadOnlyCheckbox);
    setCombo(schemeList);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    showHiddenSchemas = false;
    // Called from a constructor, this runs the version of this class even if a derived class
    // overrides it.
    OnInitDialog();
    // QTextEdit has no editingFinished signal as a line edit has, so the dialog watches for the
    // loss of focus instead and stores the description then.
    m_descriptionCtrl->installEventFilter(this);
    helpButtonMac->hide();
    if (QPushButton* help = helpButtonWin->button(QDialogButtonBox::Help)) {
        // Return in a text field finishes the edit and presses no button.
        help->setAutoDefault(false);
        connect(help, &QPushButton::clicked, this, &ProfileManagerDlg::OnShowHelp);
    }
}

ProfileManagerDlg::~ProfileManagerDlg()
{
    // The form's widgets outlive this part of the dialog: their late
    // focus-outs (a line edit then finishes its edit) must not reach the
    // handlers or the filter of a half-destroyed dialog.
    m_descriptionCtrl->removeEventFilter(this);
    for (QObject* child : findChildren<QObject*>())
        child->disconnect(this);
}

void ProfileManagerDlg::OnInitDialog()
{
    workingCopy.fallbackCategory = tr("Uncategorized");
    // The first fill comes before the connections below, so the signals that filling raises do not
    // run the handlers as if the user had made a choice.
    fillSchemaCombo(true);
    fillSectionList();
    m_profileName->setReadOnly(true);

    connect(m_activateProfileButton, &QPushButton::clicked, this, &ProfileManagerDlg::OnBnClickedActivateProfile);
    connect(m_writeSettingsToProfileButton, &QPushButton::clicked, this,
            &ProfileManagerDlg::OnBnClickedWriteSettingsToProfile);
    connect(createSchemeButton, &QPushButton::clicked, this, &ProfileManagerDlg::OnBnClickedCreateNew);
    connect(m_categoryCtrl, &QLineEdit::editingFinished, this, &ProfileManagerDlg::OnEnKillfocusCategory);
    connect(m_importFromFileButton, &QPushButton::clicked, this, &ProfileManagerDlg::OnBnClickedImportfromfile);
    connect(m_exportToFileButton, &QPushButton::clicked, this, &ProfileManagerDlg::OnBnClickedExporttofile);
    connect(m_hotkey, &QKeySequenceEdit::editingFinished, this, &ProfileManagerDlg::OnHotkeyChanged);
    connect(m_clearKeyButton, &QPushButton::clicked, this, &ProfileManagerDlg::OnBnClickedClearhotkey);
    connect(saveSchemeButton, &QPushButton::clicked, this, &ProfileManagerDlg::OnBnClickedSaveScheme);
    connect(deleteSchemeButton, &QPushButton::clicked, this, &ProfileManagerDlg::OnBnClickedDeleteScheme);
    connect(isReadOnlyCheckbox, &QCheckBox::toggled, this, &ProfileManagerDlg::OnBnClickedReadOnly);
    connect(schemeList, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &ProfileManagerDlg::OnCbnSelchangeScheme);
    // QDialog emits finished however it is ended, by accept, reject or the window's close button,
    // so this one connection covers them all. OnOK itself only saves; it does not close the
    // dialog.
    connect(this, &QDialog::finished, this, &ProfileManagerDlg::OnOK);
    connect(m_properties, &QListWidget::itemChanged, this, &ProfileManagerDlg::OnNMClickProperties);
}

void ProfileManagerDlg::OnOK()
{
    saveData();
}

void ProfileManagerDlg::OnCancel()
{
    saveData();
}

// The gate for handlers that write into a profile. Null means either that no profile is current or
// that it is read-only, so a late focus-out on a locked profile changes nothing.
SettingsSchema* ProfileManagerDlg::editableCurrent() const
{
    SettingsSchema* record = workingCopy.currentSchema;
    return record && !SettingsSchemaManager::isReadOnly(*record) ? record : nullptr;
}

// --- Editor hooks ---------------------------------------------------------

void ProfileManagerDlg::applySchema(SettingsSchema* record)
{
    if (!record) {
        onNoSchemaSelected();
        return;
    }
    m_profileName->setText(workingCopy.currentName);
    fillSectionList();
    m_categoryCtrl->setText(record->getCategoryOrSections());
    // Taken from the stored category, not from the field, which was just filled with the built
    // text if the profile has no category of its own. OnNMClickProperties relies on this flag to
    // decide whether it may overwrite the field.
    categoryEdited = !record->category.isEmpty();
    m_descriptionCtrl->setPlainText(record->description);

    HotkeyTable::HotkeyTableInstance& table = HotkeyTable::getInstance();
    // The slot is assigned before the lookup, so a profile shown for the first time can already
    // have a command. If none was free, the lookup has no command of this profile to find.
    table.assignProfileSlot(workingCopy.currentName);
    const int command = table.findProfileCommandIndex(workingCopy.currentName);
    m_hotkey->setKeySequence(command < HotkeyTable::commandCount ? table.getKey(command, 0) : QKeySequence());

    enableProfileEditing(!SettingsSchemaManager::isReadOnly(*record));
}

void ProfileManagerDlg::onNoSchemaSelected()
{
    // Nothing is shown of a profile that is gone.
    m_profileName->clear();
    m_categoryCtrl->clear();
    categoryEdited = false;
    m_descriptionCtrl->clear();
    // Clearing the field from code does not emit editingFinished, so no key is taken out of the
    // hotkey table here.
    m_hotkey->clear();
    fillSectionList();
    enableProfileEditing(false);
}

void ProfileManagerDlg::enableProfileEditing(bool enable)
{
    m_categoryCtrl->setEnabled(enable);
    m_descriptionCtrl->setEnabled(enable);
    m_properties->setEnabled(enable);
    m_writeSettingsToProfileButton->setEnabled(enable);
    // These three controls depend only on there being a profile. The read-only box in particular
    // must stay usable on a locked profile, or it could not be unlocked again.
    const bool hasCurrent = workingCopy.currentSchema != nullptr;
    m_exportToFileButton->setEnabled(hasCurrent);
    m_activateProfileButton->setEnabled(hasCurrent);
    isReadOnlyCheckbox->setEnabled(hasCurrent);
}

// --- Sections ---------------------------------------------------------------

void ProfileManagerDlg::fillSectionList()
{
    {
        // Signals are held back while the rows are removed, and again in addSectionItem while each
        // is added. Otherwise a refill could reach OnNMClickProperties and rewrite the category
        // field from a half-filled list.
        const QSignalBlocker blocker(m_properties);
        m_properties->clear();
    }
    for (int bit : sectionOrder)
        addSectionItem(bit);
    const int rows = m_properties->count();
    const int rowHeight = rows > 0 ? m_properties->sizeHintForRow(0) : 0;
    // Makes the list just tall enough for its rows, with one extra pixel for each. With 13 rows
    // and a hint of 17, that is (17 + 1) * 13 = 234 pixels.
    m_properties->setFixedHeight((rowHeight + 1) * rows);
}

void ProfileManagerDlg::addSectionItem(int bit)
{
    const QSignalBlocker blocker(m_properties);
    addSectionRow(m_properties, workingCopy.currentSchema, bit);
}

int64_t ProfileManagerDlg::getCheckedSections() const
{
    return checkedSections(m_properties);
}

void ProfileManagerDlg::OnNMClickProperties(QListWidgetItem* item)
{
    (void)item;
    // Only the field follows the checked rows here. The record keeps its category and its included
    // sections, and text the user typed is left alone.
    if (!categoryEdited)
        m_categoryCtrl->setText(SettingsSchema::describeSections(getCheckedSections()));
}

// --- Texts ------------------------------------------------------------------

void ProfileManagerDlg::OnEnKillfocusCategory()
{
    SettingsSchema* record = editableCurrent();
    if (!record)
        return;
    const QString text = trimWhitespace(m_categoryCtrl->text());
    // The comparison uses the rows as they are checked now, not the sections stored in the record.
    // Since the text was trimmed, a field holding only blanks counts as empty.
    const QString built = SettingsSchema::describeSections(getCheckedSections());
    if (!text.isEmpty() && text != built) {
        record->category = text;
        categoryEdited = true;
    } else {
        // The category keeps following the sections.
        record->category.clear();
        categoryEdited = false;
    }
}

void ProfileManagerDlg::OnEnKillfocusDescription()
{
    if (SettingsSchema* record = editableCurrent())
        record->description = m_descriptionCtrl->toPlainText();
}

bool ProfileManagerDlg::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_descriptionCtrl && event->type() == QEvent::FocusOut)
        OnEnKillfocusDescription();
    // The event is only observed: it goes on to the base class, and the text editor still gets to
    // handle its own loss of focus.
    return QDialog::eventFilter(watched, event);
}

// --- Profiles ---------------------------------------------------------------

void ProfileManagerDlg::OnBnClickedSaveScheme()
{
    const QString before = workingCopy.currentName;
    saveSchemaAs();
    const QString after = workingCopy.currentName;
    // A rename is recognised by its effect: the current name has changed and the old one is gone
    // from the map. If the old name is still there, the profile was copied, and the original keeps
    // its command.
    if (after == before || workingCopy.schemas.count(before) != 0)
        return;
    // Renamed: the profile keeps its command and shortcut under the new
    // name, and the old name holds no command any more. Showing it under the
    // new name may have given it a fresh command; that one goes back.
    HotkeyTable::HotkeyTableInstance& table = HotkeyTable::getInstance();
    const int command = table.findProfileCommandIndex(before);
    if (command == HotkeyTable::noProfileCommand)
        return;
    // The new name's own command is released before the old one is handed over; done afterwards,
    // the release would drop the inherited command. If "A" held command 5 and "B" was just given
    // 9, then 9 is freed and "B" ends up with 5.
    table.releaseProfile(after);
    table.profileToIndex.erase(before);
    // The two maps are inverses of each other and have to change together, or a lookup by name and
    // one by index would disagree.
    table.profileToIndex[after] = command;
    table.indexToProfile[command] = after;
    applyHotkeyTableToCurrentScheme(table);
    // The field was filled while the new name had a different command or none, so it is set again
    // from the inherited one.
    m_hotkey->setKeySequence(table.getKey(command, 0));
}

void ProfileManagerDlg::OnCbnSelchangeScheme()
{
    onSchemaSelected(false);
}

void ProfileManagerDlg::OnBnClickedSelectall() {}

void ProfileManagerDlg::OnBnClickedReadOnly()
{
    // The refill below sets the box again; that is no new toggle.
    if (togglingReadOnly)
        return;
    togglingReadOnly = true;
    if (workingCopy.currentSchema)
        readOnlyToggled();
    togglingReadOnly = false;
    // Whether the fields are open is decided afresh from the record, so they follow its read-only
    // state after the toggle and are closed if no profile is current.
    enableProfileEditing(editableCurrent() != nullptr);
}

void ProfileManagerDlg::OnBnClickedCreateNew()
{
    const QString name = workingCopy.makeUniqueName(tr("New profile"));
    SaveSchemaDialog dialog(name, QString(), QString(), false, false, true, this);
    dialog.setTitleMode(true);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // A name of blanks only names nothing.
    const QString entered = dialog.getSchemaName().trimmed();
    if (!workingCopy.addSchema(entered, SettingsSchema(), false))
        return;
    // Adding made the new profile current, so the description and category go into the stored
    // record and not into the temporary passed above.
    if (SettingsSchema* created = workingCopy.currentSchema) {
        created->description = dialog.getDescription();
        created->category = dialog.getCategory();
    }
    // Creating, deleting and importing each set this flag and then refill the combo; the flag has
    // to be set before the refill.
    forceApply = true;
    fillSchemaCombo(true);
}

void ProfileManagerDlg::OnBnClickedDeleteScheme()
{
    // The name is copied first because deleting changes which profile is current, and the hotkey
    // command is released by name afterwards. A deletion that does not happen leaves the command
    // alone.
    const QString name = workingCopy.currentName;
    if (!workingCopy.deleteCurrentSchema(true))
        return;
    HotkeyTable::HotkeyTableInstance& table = HotkeyTable::getInstance();
    table.releaseProfile(name);
    applyHotkeyTableToCurrentScheme(table);
    forceApply = true;
    fillSchemaCombo(true);
}

void ProfileManagerDlg::OnBnClickedActivateProfile()
{
    SettingsSchema* record = workingCopy.currentSchema;
    if (!record)
        return;
    // The record comes from the working copy, so edits not yet put into the store are applied as
    // well.
    if (CQuillonApp* application = CQuillonApp::instance())
        application->applySettingsSchema(*record);
    showProfileManagerSuccess(
        this, tr("The settings from the profile \"%1\" were applied.").arg(workingCopy.currentName));
}

void ProfileManagerDlg::OnBnClickedWriteSettingsToProfile()
{
    SettingsSchema* record = editableCurrent();
    if (!record)
        return;
    // The sections are set before the capture, which writes the settings of just those sections
    // into the record.
    record->included = getCheckedSections();
    CQuillonApp* application = CQuillonApp::instance();
    if (application)
        application->captureSettingsSchema(*record);
    // The store must hold the new contents before the user settings are saved below, otherwise the
    // profile as it was before would be written.
    saveData();
    if (application)
        application->saveUserSettings();
    fillSectionList();
    const QString name = workingCopy.currentName;
    showProfileManagerSuccess(this, tr("The current settings were saved into the profile\n\"%1\".").arg(name));
}

void ProfileManagerDlg::OnBnClickedImportfromfile()
{
    const QString path = askProfileManagerFile(this, tr("Import File"), QFileDialog::AcceptOpen);
    if (path.isEmpty())
        return;
    ProfileFiles::importProfileFromFile(path, workingCopy, true);
    forceApply = true;
    fillSchemaCombo(true);
}

void ProfileManagerDlg::OnBnClickedExporttofile()
{
    if (!workingCopy.currentSchema)
        return;
    // Kept by value, because the current profile may be another one by the time the file dialog
    // returns. If the name no longer exists then, nothing is exported.
    const QString name = workingCopy.currentName;
    const QString path = askProfileManagerFile(this, tr("Export File"), QFileDialog::AcceptSave);
    if (path.isEmpty())
        return;
    // The file dialog ran an event loop of its own: the profile is looked up
    // again.
    const auto found = workingCopy.schemas.find(name);
    if (found != workingCopy.schemas.end())
        ProfileFiles::exportProfileToFile(found->second, name, path, this);
}

// --- Shortcut ---------------------------------------------------------------

void ProfileManagerDlg::OnHotkeyChanged()
{
    const QKeySequence sequence = m_hotkey->keySequence();
    HotkeyTable::HotkeyTableInstance& table = HotkeyTable::getInstance();
    const int command = table.findProfileCommandIndex(workingCopy.currentName);
    // Without a valid command there is no table row to write to, so the sequence is ignored.
    if (command == HotkeyTable::noProfileCommand || command >= HotkeyTable::commandCount)
        return;
    // The field also finishes without a change; a read-only keyboard preset
    // is then not copied for nothing.
    if (table.getKey(command, 0) == sequence)
        return;
    // The key is taken from all commands first and then given to this one; the other way round,
    // the removal would strip it from this command too. An empty sequence skips the removal, since
    // clearing a shortcut concerns this command alone.
    if (!sequence.isEmpty())
        table.removeKeySequenceEverywhere(sequence);
    table.setKey(command, 0, sequence);
    applyHotkeyTableToCurrentScheme(table);
}

void ProfileManagerDlg::OnBnClickedClearhotkey()
{
    m_hotkey->setKeySequence(QKeySequence());
    // Setting the sequence from code does not emit editingFinished, so the handler is called
    // directly to carry the empty key into the table.
    OnHotkeyChanged();
}

void ProfileManagerDlg::applyHotkeyTableToCurrentScheme(const HotkeyTable::HotkeyTableInstance& table)
{
    HotkeySchemaManager& presets = getHotkeySchemaManager();
    HotkeySchema* current = presets.currentSchema;
    if (!current)
        return;
    if (HotkeySchemaManager::isReadOnly(*current)) {
        // Copying the whole preset keeps everything but its table. The copy becomes current and is
        // editable, so the next shortcut change takes the path below and adds no further copy.
        HotkeySchema copy = *current;
        copy.table = table;
        presets.addSchema(presets.currentName, copy, false);
        return;
    }
    current->table = table;
    current->readOnly = false;
    current->isDefault = false;
}

// --- Finishing --------------------------------------------------------------

QString ProfileManagerDlg::savedState() const
{
    // The state is compared as text across the profiles, the hotkey table and the keyboard
    // presets, so a change in one of them is noticed whichever handler made it.
    QString profiles;
    getSettingsSchemaManager().writeToText(profiles, false);
    QString keys;
    HotkeyTable::getInstance().writeToText(keys, false);
    QString presets;
    getHotkeySchemaManager().writeToText(presets, false);
    return profiles + keys + presets;
}

void ProfileManagerDlg::saveData()
{
    // Pending edits of the category, description and shortcut finish first.
    setFocus(Qt::OtherFocusReason);
    // This must follow the focus change, because the handlers it triggers still write into
    // workingCopy. The whole store is replaced, not merged.
    getSettingsSchemaManager() = workingCopy;
    // finished runs this after OnOK or OnCancel may have: the notifications
    // go out once per change.
    const QString state = savedState();
    // The first call goes through even if nothing was edited, because there is no earlier state to
    // compare with.
    if (savedOnce && state == lastSavedState)
        return;
    // Remembered before the notifications go out, so if a listener calls saveData again with
    // nothing changed, it returns early and does not notify in a loop.
    lastSavedState = state;
    savedOnce = true;
    updateMainWindowShortcuts();
    profileManagerEngine().getOptions().notifyOptionsChanged();
}

void ProfileManagerDlg::OnShowHelp()
{
    if (CQuillonApp* application = CQuillonApp::instance())
        application->showWebHelp(QStringLiteral("main_profile-manager.html"));
}
