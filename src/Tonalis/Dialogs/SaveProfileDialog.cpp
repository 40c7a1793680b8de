/*
 * Composes a settings profile in a private working copy and publishes that copy in one step at the
 * end. Picking a row or typing a name touches only the dialog's own state. Both closing buttons
 * run writeSettingsToProfile, which turns the ticked rows into the included sections, stores the
 * profile under the name in the field, and then has saveData replace the process-wide manager
 * before the settings file is written. setNameSilently and the section list code hold signal
 * blockers, so that their own edits do not reach the handlers meant for the user's input.
 */
#include "Dialogs/SaveProfileDialog.h"
#include "Options/QuillonOptions.h"
#include "Platform/FileUtils.h"
#include "Settings/SettingsSections.h"
#include "Shell/ProfileFiles.h"
#include "Shell/QuillonApp.h"
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalBlocker>

namespace {

// The section that stands for all of the user's settings at once.
constexpr int allUserSettingsSection = 6;

} // namespace

SaveProfileDialog::SaveProfileDialog(QWidget* parent)
    : QDialog(parent),
      SettingsProfileEditor(getSettingsSchemaManager(), nullptr)
{
    // Creates the widgets, so it comes before anything that uses them; the editor base was given a
    // null combo above and gets the real one from setCombo.
    setupUi(this);
    setCombo(schemeList);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    // Has to be set before initDialog, which fills the combo.
    showHiddenSchemas = false;
    initDialog();
    if (QPushButton* save = buttonBox->button(QDialogButtonBox::Save))
        save->setText(tr("Write application settings to profile.."));
    helpButtonMacContainer->hide();
    if (QPushButton* help = buttonBox->button(QDialogButtonBox::Help))
        connect(help, &QPushButton::clicked, this, &SaveProfileDialog::OnShowHelp);
}

SaveProfileDialog::~SaveProfileDialog() = default;

// The values are section numbers, not row numbers: row 2 holds section 12. The element count is
// part of the return type, so adding a section means changing the 12 here and in the header.
const std::array<int, 12>& SaveProfileDialog::offeredSections()
{
    // Time zoom, inner window layout, analyzer settings, analyzer view,
    // colour map, frequency scale, rulers and filters, slider settings,
    // slider layout, fundamental ranges, analysis view, fonts and colours.
    static const std::array<int, 12> sections{1, 3, 12, 2, 4, 0, 11, 9, 10, 13, 14, 7};
    return sections;
}

void SaveProfileDialog::initDialog()
{
    workingCopy.fallbackCategory = tr("Uncategorized");
    // Selects the current profile, which becomes the composed one.
    fillSchemaCombo(true);

    // QComboBox emits activated for the user's picks only, so a setCurrentIndex call in code does
    // not run this handler.
    connect(schemeList, qOverload<int>(&QComboBox::activated), this, &SaveProfileDialog::OnCbnSelchangeScheme);
    if (QLineEdit* edit = getNameEdit())
        connect(edit, &QLineEdit::textChanged, this, &SaveProfileDialog::ensureProfileNameNotEmpty);
    connect(buttonBox, &QDialogButtonBox::accepted, this, &SaveProfileDialog::OnBnClickedWriteSettingsToProfile);
    connect(m_advancedButton, &QPushButton::clicked, this, &SaveProfileDialog::OnBnClickedAdvanced);
    connect(m_properties, &QListWidget::itemChanged, this, &SaveProfileDialog::OnNMClickProperties);

    trimProfileName();
    // Replaces the name of the profile selected at the start, so that pressing Save at once makes
    // a new profile instead of overwriting the current one.
    if (QLineEdit* edit = getNameEdit())
        edit->setText(uniqueUserProfileName());
    // All 64 bits set, so every offered row starts ticked whatever the current profile includes.
    // It must precede fillSectionList, which reads this mask.
    m_composedProfile.included = ~int64_t(0);
    fillSectionList();
}

QLineEdit* SaveProfileDialog::getNameEdit() const
{
    // lineEdit() is null for a combo that is not editable, so callers test the result.
    return schemeList ? schemeList->lineEdit() : nullptr;
}

QString SaveProfileDialog::uniqueUserProfileName() const
{
    return workingCopy.makeUniqueName(tr("User Profile"));
}

void SaveProfileDialog::setNameSilently(const QString& name)
{
    QLineEdit* edit = getNameEdit();
    if (!edit)
        return;
    // Silences the field until the function returns; otherwise textChanged would run
    // ensureProfileNameNotEmpty for a text set by code.
    const QSignalBlocker blocker(edit);
    edit->setText(name);
}

void SaveProfileDialog::fillSectionList()
{
    // Filling ticks rows; that is no choice of the user's.
    const QSignalBlocker blocker(m_properties);
    m_properties->clear();
    for (const int section : offeredSections())
        addSectionItem(section);
}

void SaveProfileDialog::addSectionItem(int section)
{
    addSectionRow(m_properties, &m_composedProfile, section);
}

void SaveProfileDialog::applySchema(SettingsSchema* record)
{
    (void)record;
    // The profile is taken from the working copy, not from the argument; without a current one the
    // composed profile stays as it was. The whole record is copied, tag and flags included, which
    // is why writeSettingsToProfile sets the tag anew.
    if (workingCopy.currentSchema)
        m_composedProfile = *workingCopy.currentSchema;
    // Rebuilds the rows from the composed profile, so ticks changed before this pick are dropped.
    fillSectionList();
}

bool SaveProfileDialog::findProfile(const QString& name, bool& readOnly) const
{
    const auto found = workingCopy.schemas.find(name);
    if (found == workingCopy.schemas.end())
        return false;
    // Written only on a hit: callers set their flag to false first, and a true flag afterwards
    // means both found and read-only.
    readOnly = found->second.readOnly;
    return true;
}

void SaveProfileDialog::OnCbnSelchangeScheme()
{
    // A category header hands the choice to the profile below it, as the
    // editor does; the name checks below then see that profile's name.
    const int row = schemeList->currentIndex();
    // With 5 rows and a header at row 0, 1 < 5 holds and row 1 is selected. A header in the last
    // row has nothing below it and stays selected.
    if (row >= 0 && row + 1 < schemeList->count() &&
        schemeList->itemData(row, SchemaEditorRoles::NotSelectable).toBool()) {
        const QSignalBlocker blocker(schemeList);
        schemeList->setCurrentIndex(row + 1);
    }
    // Profile rows are indented under their category.
    trimProfileName();
    QLineEdit* edit = getNameEdit();
    const QString name = edit ? edit->text() : QString();
    bool readOnly = false;
    if (findProfile(name, readOnly) && readOnly) {
        // Renaming at the pick shows the new name before saving. writeSettingsToProfile repeats
        // the check, because a read-only name can also be typed by hand.
        const QString unique = workingCopy.makeUniqueName(name);
        if (unique != name)
            setNameSilently(unique);
    }
    onSchemaSelected(false);
}

void SaveProfileDialog::trimProfileName()
{
    QLineEdit* edit = getNameEdit();
    if (!edit)
        return;
    const QString text = edit->text();
    // The empty test must come first, since front() and back() need at least one character.
    // Returning early for a clean name also leaves the text cursor where it is, which setText
    // would move.
    if (text.isEmpty() || (!text.front().isSpace() && !text.back().isSpace()))
        return;
    setNameSilently(text.trimmed());
}

void SaveProfileDialog::ensureProfileNameNotEmpty(const QString& text)
{
    if (!text.trimmed().isEmpty())
        return;
    // This setText emits textChanged and so enters the function again; the nested call returns at
    // the test above because the generated name is not blank.
    if (QLineEdit* edit = getNameEdit())
        edit->setText(uniqueUserProfileName());
}

void SaveProfileDialog::OnNMClickProperties(QListWidgetItem* item)
{
    // itemChanged also reports unticking and text changes; a row that is not ticked excludes
    // nothing.
    if (!item || item->checkState() != Qt::Checked)
        return;
    const bool allSettings = item->data(Qt::UserRole).toInt() == allUserSettingsSection;
    const QSignalBlocker blocker(m_properties);
    for (int i = 0; i < m_properties->count(); ++i) {
        QListWidgetItem* other = m_properties->item(i);
        if (other == item)
            continue;
        // True only for rows of the other kind. With section 6 ticked, section 3 gives false !=
        // true and is unticked; with section 3 ticked, section 12 gives false != false and keeps
        // its tick.
        if ((other->data(Qt::UserRole).toInt() == allUserSettingsSection) != allSettings)
            other->setCheckState(Qt::Unchecked);
    }
}

bool SaveProfileDialog::writeSettingsToProfile(bool captureSettings)
{
    // Taken before the profile is stored, because both branches below copy m_composedProfile
    // whole, this mask included.
    m_composedProfile.included = checkedSections(m_properties);

    // A name typed with blanks around it means the profile without them.
    trimProfileName();
    QLineEdit* edit = getNameEdit();
    QString name = edit ? edit->text() : QString();
    if (name.isEmpty())
        name = uniqueUserProfileName();

    bool readOnly = false;
    // Three cases: a writable profile of that name is overwritten in place; a read-only one leads
    // to a renamed new profile; an unknown name leaves readOnly false and gives a new profile
    // without a message.
    if (findProfile(name, readOnly) && !readOnly) {
        workingCopy.setCurrentSchema(name);
        SettingsSchema* current = workingCopy.currentSchema;
        if (current && !current->readOnly) {
            // The profile stays the one it was: its tag goes with it.
            const QString ownTag = current->tag;
            *current = m_composedProfile;
            current->tag = ownTag;
            // The copy above also brought the flags of the profile it was composed from; a
            // read-only source would otherwise lock this one.
            current->readOnly = false;
            current->isDefault = false;
        }
    } else {
        if (readOnly) {
            const QString unique = workingCopy.makeUniqueName(name);
            ProfileFiles::showProfileMessage(QMessageBox::Information, tr("Profile Name Conflict"),
                                             tr("A read-only profile already exists with the name '%1'. Your "
                                                "profile will be automatically renamed to '%2'.")
                                                 .arg(name, unique),
                                             this);
            name = unique;
        }
        // A new profile is not the one it was composed from: with the same
        // tag, exporting one and importing it would find the other.
        SettingsSchema created = m_composedProfile;
        created.tag = createUuidText();
        workingCopy.addSchema(name, created, false);
    }

    if (captureSettings) {
        // Capturing goes into the stored profile, not into m_composedProfile, so it has to follow
        // the branches above. Returning here skips saveData and the file.
        if (!workingCopy.currentSchema)
            return false;
        captureApplicationSettings(*workingCopy.currentSchema);
    }
    // The process-wide manager is replaced before the file is written, so code that reads the
    // manager while saving finds the new profiles.
    saveData();
    saveUserSettingsFile();
    return true;
}

void SaveProfileDialog::saveData()
{
    // Takes the focus away from the field being edited, so that it gets its focus-out event before
    // the copy is published.
    setFocus(Qt::OtherFocusReason);
    getSettingsSchemaManager() = workingCopy;
    // Comes after the assignment, so that listeners read the new profiles.
    Options::QuillonOptions::getCurrent().notifyOptionsChanged();
}

void SaveProfileDialog::OnBnClickedWriteSettingsToProfile()
{
    if (!writeSettingsToProfile(true))
        return;
    // Reports the name from the working copy, since a read-only conflict may have stored the
    // profile under another name than the one typed.
    ProfileFiles::showProfileMessage(QMessageBox::Information, tr("Success"),
                                     tr("The current application settings were saved into the profile\n\"%1\".")
                                         .arg(workingCopy.currentName),
                                     this);
    accept();
}

void SaveProfileDialog::OnBnClickedAdvanced()
{
    if (!writeSettingsToProfile(false))
        return;
    // Both buttons end exec() with the same Accepted result; this flag is what tells them apart.
    m_openAdvanced = true;
    accept();
}

void SaveProfileDialog::OnShowHelp()
{
    showHelpTopic(QStringLiteral("main_profile-manager.html"));
}

void SaveProfileDialog::captureApplicationSettings(SettingsSchema& profile)
{
    if (CQuillonApp* application = CQuillonApp::instance())
        application->captureSettingsSchema(profile);
}

void SaveProfileDialog::saveUserSettingsFile()
{
    if (CQuillonApp* application = CQuillonApp::instance())
        application->saveUserSettings();
}

void SaveProfileDialog::showHelpTopic(const QString& topic)
{
    if (CQuillonApp* application = CQuillonApp::instance())
        application->showWebHelp(topic);
}
