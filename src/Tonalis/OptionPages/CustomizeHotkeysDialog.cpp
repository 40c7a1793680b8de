/*
 * Links the shortcut tree to the preset editing inherited from SchemaEditorBase. Tree edits are
 * read back as a complete HotkeySchema and committed to workingCopy; a preset chosen in the combo
 * reaches the tree through applySchema, which builds the rows anew and puts the expansion back.
 * OnOK installs the result in three steps: the manager, then the hotkey table, then the
 * application's accelerators. The button slots only forward to the editor base or to the tree.
 */
#include "OptionPages/CustomizeHotkeysDialog.h"
#include "Engine/AppEngine.h"
#include "Options/AuxWindowLayout.h"
#include "Options/QuillonOptions.h"
#include "Ui/MainApp.h"
#include <QCheckBox>
#include <QPushButton>
#include <QResizeEvent>

namespace {

// Uses the current engine if there is one, otherwise the AppEngine instance, so the result is a
// reference in both cases.
AppEngine& hotkeyPageEngine()
{
    AppEngine* current = AppEngine::getCurrent();
    return current ? *current : AppEngine::getInstance();
}

// The remembered expansion of the shortcut tree.
Options::ExpansionState::Node& hotkeyTreeNode()
{
    return hotkeyPageEngine().getOptions().getExpansionState().getNode(QStringLiteral("Hotkeys"));
}

} // namespace

CustomizeHotkeysDialog::CustomizeHotkeysDialog(QWidget* parent)
    : OptionsPage(parent), Editor(getHotkeySchemaManager())
{
    setupUi(this);
    // These setters come before OnInitDialog, which fills the combo and shows the first preset
    // through the editor base.
    setCombo(schemeListCombo);
    setDeleteButton(Ui::CustomizeHotkeysDialog::deleteButton);
    setSaveButton(renameCopyButton);
    setReadOnlyCheckBox(isReadOnlyCheckBox);
    m_propertyControl->setClient(this);
    OnInitDialog();
}

CustomizeHotkeysDialog::~CustomizeHotkeysDialog()
{
    // The tree goes with the form's widgets; it must not call back into a
    // page that is half gone.
    m_propertyControl->setClient(nullptr);
}

void CustomizeHotkeysDialog::OnInitDialog()
{
    // The editor starts with a pending refresh: this first selection shows
    // the current preset even though it did not change.
    fillSchemaCombo(true);
    // An empty preset stands in when there is no current one, so buildTree has a valid reference
    // to read.
    static const HotkeySchema noPreset;
    m_propertyControl->buildTree(workingCopy.currentSchema ? *workingCopy.currentSchema : noPreset);
    m_propertyControl->restoreExpansionState(hotkeyTreeNode());

    // Connecting after the combo is filled keeps the set-up from running the selection and
    // read-only slots.
    connect(renameCopyButton, &QPushButton::clicked, this, &CustomizeHotkeysDialog::OnBnClickedSaveScheme);
    connect(Ui::CustomizeHotkeysDialog::deleteButton, &QPushButton::clicked, this,
            &CustomizeHotkeysDialog::OnBnClickedDeleteScheme);
    connect(isReadOnlyCheckBox, &QCheckBox::toggled, this, &CustomizeHotkeysDialog::OnBnClickedReadOnly);
    connect(schemeListCombo, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &CustomizeHotkeysDialog::OnCbnSelchangeScheme);
    connect(addKeyButton, &QPushButton::clicked, this, &CustomizeHotkeysDialog::OnBnClickedAddKey);
    connect(clearKeyButton, &QPushButton::clicked, this, &CustomizeHotkeysDialog::OnBnClickedClearhotkey);

    // Set-up may have marked the page modified; clearing that keeps OnOK from writing presets
    // nobody edited.
    clearModified();
    m_propertyControl->setInitialized();
}

void CustomizeHotkeysDialog::applySchema(HotkeySchema* record)
{
    // During set-up the tree does not yet show the remembered expansion, so saving here would
    // replace it with a wrong one.
    if (m_propertyControl->isInitialized())
        saveExpansionState();
    static const HotkeySchema noPreset;
    m_propertyControl->buildTree(record ? *record : noPreset);
    m_propertyControl->restoreExpansionState(hotkeyTreeNode());
}

void CustomizeHotkeysDialog::OnPropertyChanged(CustomizeUIPropertyCtrl::QtProperty* property, const QVariant& value)
{
    Q_UNUSED(property);
    Q_UNUSED(value);
    // The whole tree is read back, whichever row changed, so the property and value arguments are
    // not needed.
    HotkeySchema edited;
    m_propertyControl->getSchema(edited);
    // The tree shows the edit already: a new copy of a read-only preset is
    // selected in the combo, not shown again.
    commitEditedSchema(edited);
    SetModified();
}

void CustomizeHotkeysDialog::OnBnClickedSaveScheme() { saveSchemaAs(); }

void CustomizeHotkeysDialog::OnBnClickedDeleteScheme() { deleteSchema(); }

void CustomizeHotkeysDialog::OnBnClickedReadOnly() { readOnlyToggled(); }

void CustomizeHotkeysDialog::OnCbnSelchangeScheme() { onSchemaSelected(false); }

void CustomizeHotkeysDialog::OnBnClickedAddKey() { m_propertyControl->addKey(); }

void CustomizeHotkeysDialog::OnBnClickedClearhotkey() { m_propertyControl->clearKey(); }

void CustomizeHotkeysDialog::OnOK()
{
    if (isModified()) {
        getHotkeySchemaManager() = workingCopy;
        // Without a current preset the process-wide hotkey table keeps its keys, though the
        // manager has already taken the copy.
        if (const HotkeySchema* current = workingCopy.currentSchema)
            HotkeyTable::getInstance() = current->table;
        // Comes after the table assignment, because the actions take their shortcuts from that
        // table; with no main app this step is skipped.
        if (MainApp* app = hotkeyPageEngine().getMainApp())
            app->updateAcceleratorTable();
    }
    saveExpansionState();
    clearModified();
}

void CustomizeHotkeysDialog::OnCancel() { saveExpansionState(); }

void CustomizeHotkeysDialog::saveExpansionState() { m_propertyControl->saveExpansionState(hotkeyTreeNode()); }

void CustomizeHotkeysDialog::resizeEvent(QResizeEvent* event)
{
    OptionsPage::resizeEvent(event);
    profilePanel->setFixedWidth(int(width() * m_profilePanelWidthRatio));
}
