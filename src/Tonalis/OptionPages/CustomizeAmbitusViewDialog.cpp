/*
 * Edits named sets of ranges on a copy of the presets and hands them to the program in OnOK. A
 * changed value arrives from the tree in OnPropertyChanged, while the list buttons build a changed
 * set and pass it to commitRangeEdit. Both commit to the copy and then call applySchema, which
 * builds the tree anew when m_rebuildPending is set and otherwise only updates its values. Code
 * that changes the rows or the preset's name must therefore set that flag first; applySchema
 * clears it. Category rows in the list can only be shown or hidden.
 */
#include "OptionPages/CustomizeAmbitusViewDialog.h"
#include "Engine/AppEngine.h"
#include "Options/AuxWindowLayout.h"
#include "Options/QuillonOptions.h"
#include "Ui/MainAppWindow.h"
#include "ui_CustomizeAmbitusViewDialog.h"
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QResizeEvent>
#include <QSignalBlocker>
#include <algorithm>
#include <utility>

namespace {

// A null current engine is replaced by the single instance, so the result can be used without a
// test.
AppEngine& ambitusPageEngine()
{
    AppEngine* current = AppEngine::getCurrent();
    return current ? *current : AppEngine::getInstance();
}

// The remembered expansion of the range tree.
const QString ambitusPageTree = QStringLiteral("AmbitusData");

} // namespace

CustomizeAmbitusViewDialog::CustomizeAmbitusViewDialog(QWidget* parent)
    : OptionsPage(parent), SchemaEditorBase(getAmbitusSchemaManager(), nullptr),
      ui(std::make_unique<Ui::CustomizeAmbitusViewDialog>())
{
    ui->setupUi(this);
    setCombo(ui->schemeListCombo);
    setDeleteButton(ui->deleteButton);
    setSaveButton(ui->renameCopyButton);
    setReadOnlyCheckBox(ui->isReadOnlyCheckBox);
    // Set before OnInitDialog builds the tree, so callbacks may arrive during set-up; the form is
    // complete by then.
    ui->m_propertyControl->setClient(this);
    OnInitDialog();
}

CustomizeAmbitusViewDialog::~CustomizeAmbitusViewDialog()
{
    // The tree goes with the form; nothing it does on the way out is an edit.
    ui->m_propertyControl->setClient(nullptr);
}

CustomizeAmbitusDataCtrl& CustomizeAmbitusViewDialog::getPropertyControl() const
{
    return *ui->m_propertyControl;
}

FontStyleComboBox& CustomizeAmbitusViewDialog::getSchemeList() const
{
    return *ui->schemeListCombo;
}

// One node under a fixed name serves every preset, so the expansion carries over from one preset
// to the next.
Options::ExpansionState::Node& CustomizeAmbitusViewDialog::expansionNode() const
{
    return ambitusPageEngine().getOptions().getExpansionState().getNode(ambitusPageTree);
}

void CustomizeAmbitusViewDialog::OnInitDialog()
{
    // Set before the fill, because OnCbnSelchangeScheme counts on category rows being selectable.
    headersSelectable = true;
    fillSchemaCombo(true);
    CustomizeAmbitusDataCtrl& tree = *ui->m_propertyControl;
    // Without a current preset the tree stays unbuilt.
    if (const Options::AmbitusData* current = workingCopy.currentSchema)
        tree.buildTree(*current, workingCopy.currentName);
    tree.restoreExpansionState(expansionNode());

    ui->removeButton->setEnabled(false);
    ui->moveUpButton->setEnabled(false);
    ui->moveDownButton->setEnabled(false);
    ui->m_hideCategoryLabel->hide();
    clearModified();

    // Connected after the fill, so that the first selection does not run the slots.
    connect(ui->renameCopyButton, &QPushButton::clicked, this, &CustomizeAmbitusViewDialog::OnBnClickedSaveScheme);
    connect(ui->deleteButton, &QPushButton::clicked, this, &CustomizeAmbitusViewDialog::OnBnClickedDeleteScheme);
    connect(ui->isReadOnlyCheckBox, &QCheckBox::toggled, this, &CustomizeAmbitusViewDialog::OnBnClickedReadOnly);
    connect(ui->schemeListCombo, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &CustomizeAmbitusViewDialog::OnCbnSelchangeScheme);
    connect(ui->addButton, &QPushButton::clicked, this, &CustomizeAmbitusViewDialog::OnBnClickedAdd);
    connect(ui->removeButton, &QPushButton::clicked, this, &CustomizeAmbitusViewDialog::OnBnClickedRemove);
    connect(ui->moveUpButton, &QPushButton::clicked, this, &CustomizeAmbitusViewDialog::OnBnClickedMoveup);
    connect(ui->moveDownButton, &QPushButton::clicked, this, &CustomizeAmbitusViewDialog::OnBnClickedMovedown);
    connect(ui->isVisibleCheckBox, &QCheckBox::toggled, this, &CustomizeAmbitusViewDialog::OnBnClickedVisible);
    // Comes last: until now applySchema saves no expansion, so a tree still being set up cannot
    // overwrite the remembered one.
    tree.setInitialized();
}

// A null record leaves the tree, the check box and the pending flag as they are.
void CustomizeAmbitusViewDialog::applySchema(Options::AmbitusData* record)
{
    if (!record)
        return;
    CustomizeAmbitusDataCtrl& tree = *ui->m_propertyControl;
    // Saved before the rows can be replaced, so that the restore below brings back what the user
    // had open.
    if (tree.isInitialized())
        tree.saveExpansionState(expansionNode());
    // Updating keeps the existing rows, so it fits only a record whose ranges match them in number
    // and order.
    if (m_rebuildPending)
        tree.buildTree(*record, workingCopy.currentName);
    else
        tree.updateValues(*record);
    tree.restoreExpansionState(expansionNode());
    {
        // Unblocked, setChecked would run OnBnClickedVisible, which records the name as shown or
        // hidden and marks the page modified.
        const QSignalBlocker blocker(ui->isVisibleCheckBox);
        ui->isVisibleCheckBox->setChecked(workingCopy.isNotHidden(workingCopy.currentName));
    }
    m_rebuildPending = false;
}

void CustomizeAmbitusViewDialog::OnCbnSelchangeScheme()
{
    const int row = ui->schemeListCombo->currentIndex();
    if (row < 0)
        return;
    if (ui->schemeListCombo->itemData(row, SchemaEditorRoles::CategoryHeader).toBool()) {
        // A category is not edited here, only shown or hidden in the Staff
        // view's list. Delete would remove the preset chosen before, which
        // this row does not show, so it goes off too.
        for (QWidget* control : {static_cast<QWidget*>(ui->addButton), static_cast<QWidget*>(ui->removeButton),
                                 static_cast<QWidget*>(ui->moveUpButton), static_cast<QWidget*>(ui->moveDownButton),
                                 static_cast<QWidget*>(ui->isReadOnlyCheckBox),
                                 static_cast<QWidget*>(ui->renameCopyButton), static_cast<QWidget*>(ui->deleteButton)})
            control->setEnabled(false);
        ui->m_propertyControl->hide();
        ui->m_hideCategoryLabel->show();
        const QSignalBlocker blocker(ui->isVisibleCheckBox);
        // rowNames is indexed by list row, category rows included. A row beyond its end shows as
        // unticked.
        ui->isVisibleCheckBox->setChecked(size_t(row) < rowNames.size() &&
                                          workingCopy.isNotHidden(rowNames[size_t(row)]));
        return;
    }
    ui->m_propertyControl->show();
    ui->m_hideCategoryLabel->hide();
    ui->addButton->setEnabled(true);
    ui->renameCopyButton->setEnabled(true);
    // Set before the selection is applied, because another preset can have a different number of
    // ranges and has another name.
    m_rebuildPending = true;
    onSchemaSelected(false);
    // Back from a category row to the preset that was current, nothing was
    // shown again: the tree still shows that preset and needs no new build,
    // and "Show in list" and the range buttons return to the preset.
    m_rebuildPending = false;
    {
        const QSignalBlocker blocker(ui->isVisibleCheckBox);
        ui->isVisibleCheckBox->setChecked(workingCopy.isNotHidden(workingCopy.currentName));
    }
    updateRangeButtons();
}

// Works on the row shown, be it a preset or a category. The name moves between two sets and is
// never left in both: unticking puts it in hiddenNames and takes it out of unhiddenNames. No set
// of ranges is committed, so this starts no copy of a protected preset.
void CustomizeAmbitusViewDialog::OnBnClickedVisible()
{
    const int row = ui->schemeListCombo->currentIndex();
    if (row < 0 || size_t(row) >= rowNames.size())
        return;
    const QString& name = rowNames[size_t(row)];
    if (ui->isVisibleCheckBox->isChecked()) {
        workingCopy.hiddenNames.erase(name);
        workingCopy.unhiddenNames.insert(name);
    } else {
        workingCopy.hiddenNames.insert(name);
        workingCopy.unhiddenNames.erase(name);
    }
    SetModified();
}

// Gives -1 when no row is selected. Callers must test for a negative index before using it.
int CustomizeAmbitusViewDialog::currentRangeIndex() const
{
    const CustomizeAmbitusDataCtrl& tree = *ui->m_propertyControl;
    const CustomizeUIPropertyCtrl::QtBrowserItem* item = tree.currentItem();
    return item ? tree.rangeIndexOfGroup(item->property()) : -1;
}

// Stores a set whose list of ranges has changed, shows it and selects row number select: the
// range's name row when nameRow is true, otherwise its group.
void CustomizeAmbitusViewDialog::commitRangeEdit(const Options::AmbitusData& set, int select, bool nameRow)
{
    // The new list needs new rows, whether it lands in the current preset
    // or in a new copy of a protected one (whose refill shows nothing).
    m_rebuildPending = true;
    commitEditedSchema(set);
    // Looked up after the commit, since a new copy may have become current. With no current preset
    // the passed set itself is shown.
    Options::AmbitusData* current = workingCopy.currentSchema;
    Options::AmbitusData shown = current ? *current : set;
    applySchema(&shown);

    CustomizeAmbitusDataCtrl& tree = *ui->m_propertyControl;
    // Fetched after applySchema, because the rebuild replaces the rows.
    const std::vector<CustomizeUIPropertyCtrl::QtVariantProperty*>& rows =
        nameRow ? tree.rangeNameProperties() : tree.rangeGroups();
    // The top row is selected first, so it remains selected if select matches no range.
    if (!nameRow) {
        const QList<CustomizeUIPropertyCtrl::QtBrowserItem*> top = tree.topLevelItems();
        if (!top.isEmpty())
            tree.setCurrentItem(top.first());
    }
    if (select >= 0 && size_t(select) < rows.size()) {
        const QList<CustomizeUIPropertyCtrl::QtBrowserItem*> items = tree.items(rows[size_t(select)]);
        if (!items.isEmpty())
            tree.setCurrentItem(items.first());
    }
    SetModified();
}

// Appends a nameless range to the set as the tree shows it and selects its name row. With three
// ranges before, the new one has index 3, which is the new size minus one.
void CustomizeAmbitusViewDialog::OnBnClickedAdd()
{
    if (!workingCopy.currentSchema)
        return;
    Options::AmbitusData set = ui->m_propertyControl->ambitusData();
    set.ranges.emplace_back(QString(), 0.0, 0.1, 0.9, 1.0, 0);
    commitRangeEdit(set, int(set.ranges.size()) - 1, true);
}

void CustomizeAmbitusViewDialog::OnBnClickedRemove()
{
    Options::AmbitusData set = ui->m_propertyControl->ambitusData();
    const int index = currentRangeIndex();
    // The last range stays: a set without ranges shows nothing.
    if (!workingCopy.currentSchema || index < 0 || set.ranges.size() < 2)
        return;
    set.ranges.erase(set.ranges.begin() + index);
    // Selects the range that moved into the gap, or the new last one. Removing index 2 of three
    // leaves two, and min(2, 1) selects 1; removing index 0 selects 0 again.
    commitRangeEdit(set, std::min(index, int(set.ranges.size()) - 1), false);
}

void CustomizeAmbitusViewDialog::OnBnClickedMoveup()
{
    Options::AmbitusData set = ui->m_propertyControl->ambitusData();
    const int index = currentRangeIndex();
    // An index below 1 covers both no selection (-1) and the first range, which has nothing above
    // it.
    if (!workingCopy.currentSchema || index < 1 || set.ranges.size() < 2)
        return;
    std::swap(set.ranges[size_t(index)], set.ranges[size_t(index - 1)]);
    commitRangeEdit(set, index - 1, false);
}

void CustomizeAmbitusViewDialog::OnBnClickedMovedown()
{
    Options::AmbitusData set = ui->m_propertyControl->ambitusData();
    const int index = currentRangeIndex();
    // The test for a negative index has to come before the cast: size_t(-1) + 1 wraps to 0 and
    // would pass the bound check.
    if (!workingCopy.currentSchema || index < 0 || set.ranges.size() < 2 || size_t(index) + 1 >= set.ranges.size())
        return;
    std::swap(set.ranges[size_t(index)], set.ranges[size_t(index + 1)]);
    commitRangeEdit(set, index + 1, false);
}

// With three ranges, index 0 allows remove and down, index 1 allows all three, and index 2 allows
// remove and up. A single range allows none of them. Without a selected row these three go off and
// the add button is left as it was.
void CustomizeAmbitusViewDialog::updateRangeButtons()
{
    const CustomizeAmbitusDataCtrl& tree = *ui->m_propertyControl;
    if (!tree.currentItem()) {
        ui->removeButton->setEnabled(false);
        ui->moveUpButton->setEnabled(false);
        ui->moveDownButton->setEnabled(false);
        return;
    }
    const int index = currentRangeIndex();
    const int count = int(tree.ambitusData().ranges.size());
    ui->addButton->setEnabled(true);
    ui->removeButton->setEnabled(index >= 0 && count >= 2);
    ui->moveUpButton->setEnabled(index > 0);
    ui->moveDownButton->setEnabled(index >= 0 && count >= 2 && index < count - 1);
}

// A rebuild can change both the selection and the number of ranges, and the buttons depend on
// both.
void CustomizeAmbitusViewDialog::OnRebuildPropertyControl() { updateRangeButtons(); }

void CustomizeAmbitusViewDialog::OnSelectionChanged(CustomizeUIPropertyCtrl::QtProperty* property)
{
    Q_UNUSED(property);
    updateRangeButtons();
}

// Reads the whole set back from the tree, commits it and shows the result. Each reason for a
// rebuild has to be noted before applySchema runs, since that is where the flag is used.
void CustomizeAmbitusViewDialog::OnPropertyChanged(CustomizeUIPropertyCtrl::QtProperty* property,
                                                   const QVariant& value)
{
    Q_UNUSED(value);
    CustomizeAmbitusDataCtrl& tree = *ui->m_propertyControl;
    if (tree.hasPropertyId(property)) {
        CustomizeUIPropertyCtrl::PropertyId id = 0;
        tree.getPropertyId(property, id);
        // The kind is in the low 16 bits of the id, so 0x30007 is compared as 0x0007.
        if ((id & 0xFFFF) == CustomizeAmbitusDataCtrl::rebuildKind)
            m_rebuildPending = true;
    }
    Options::AmbitusData edited;
    // Re-sorted ranges are no longer where their rows are.
    if (tree.getAmbitusData(edited))
        m_rebuildPending = true;
    // A protected preset's edit lands in a new preset that the refill does
    // not show: the tree is built again to carry its name.
    if (commitEditedSchema(edited))
        m_rebuildPending = true;
    // The pointer is fetched after the commit, which may have made a new preset current. Without
    // one, the tree stays as the user edited it.
    if (Options::AmbitusData* current = workingCopy.currentSchema)
        applySchema(current);
    SetModified();
}

void CustomizeAmbitusViewDialog::OnBnClickedDeleteScheme()
{
    // The preset that becomes current has its own rows and name, so updating values would not be
    // enough.
    m_rebuildPending = true;
    deleteSchema();
}

void CustomizeAmbitusViewDialog::OnBnClickedSaveScheme()
{
    // A renamed preset keeps its set, but the tree's top row carries the
    // name.
    m_rebuildPending = true;
    saveSchemaAs();
}

void CustomizeAmbitusViewDialog::OnBnClickedReadOnly()
{
    readOnlyToggled();
}

void CustomizeAmbitusViewDialog::OnOK()
{
    if (isModified()) {
        AppEngine& engine = ambitusPageEngine();
        // Replaces the whole manager, so presets, the current choice and the shown and hidden
        // names are written together.
        getAmbitusSchemaManager() = workingCopy;
        // The active set is a separate copy and needs its own write. It stays as it was when no
        // preset is current.
        if (const Options::AmbitusData* current = workingCopy.currentSchema)
            getActiveAmbitusData() = *current;
        // Both writes come first, so that listeners reading either one find the new state.
        CustomUIListener::notifyAll(engine.getCustomUIListeners());
        engine.requestUpdate(3);
    }
    // Saved even when nothing was edited, because expanding rows does not mark the page modified.
    ui->m_propertyControl->saveExpansionState(expansionNode());
    clearModified();
}

// Keeps only the tree's expansion; the copy of the presets is not written back.
void CustomizeAmbitusViewDialog::OnCancel()
{
    ui->m_propertyControl->saveExpansionState(expansionNode());
}

void CustomizeAmbitusViewDialog::resizeEvent(QResizeEvent* event)
{
    OptionsPage::resizeEvent(event);
    // The panel keeps a fixed share of the page's width, cut to whole pixels: a ratio of 0.4 at
    // width 801 would give 320.
    ui->profilePanel->setFixedWidth(static_cast<int>(width() * m_profilePanelWidthRatio));
}
