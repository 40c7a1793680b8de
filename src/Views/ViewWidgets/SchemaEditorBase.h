#pragma once
#include "Settings/SchemaManager.h"
#include "ViewWidgets/FontStyleComboBox.h"
#include "ViewWidgets/SaveSchemaDialog.h"
#include <QAbstractButton>
#include <QFont>
#include <QPointer>
#include <QSignalBlocker>
#include <QString>
#include <algorithm>
#include <map>
#include <memory>
#include <vector>

// Item data roles the preset editor puts on its combo's rows, beside
// Qt::FontRole (italic headers, bold read-only presets) and the styled
// combo's NotSelectable and SecondaryText roles.
namespace SchemaEditorRoles {
constexpr int NotSelectable = FontStyleRoles::NotSelectable;
// bool: the row names a category.
constexpr int CategoryHeader = Qt::UserRole + 103;
constexpr int Description = FontStyleRoles::SecondaryText;
// string: the preset shown by the row.
constexpr int SchemaName = Qt::UserRole + 106;
} // namespace SchemaEditorRoles

// The mix-in through which a page, dialog or view edits the presets of one
// SchemaManager: it works on a copy of the global manager, lists the
// presets in the host's combo (grouped under category headers for
// categorised managers), makes the chosen row's preset current and keeps
// the host's delete button and read-only box in step. The host inherits it
// beside its Qt base, connects its slots to the handlers below, supplies
// the hooks and decides when the copy replaces the global manager (by copy
// assignment). Not a QObject; GUI thread only.
template <typename T, typename Combo, typename Manager>
class SchemaEditorBase
{
public:
    // Works on a copy of manager, shown in combo (may be null, then set
    // later with setCombo).
    SchemaEditorBase(const Manager& manager, Combo* combo) : workingCopy(manager), combo(combo) {}
    // Makes a combo of its own, never shown; a host whose form brings its
    // own combo points the editor at that one.
    explicit SchemaEditorBase(const Manager& manager)
        : ownedCombo(new Combo(nullptr)), workingCopy(manager), combo(ownedCombo.get())
    {
    }
    virtual ~SchemaEditorBase() = default;
    SchemaEditorBase(const SchemaEditorBase&) = delete;
    SchemaEditorBase& operator=(const SchemaEditorBase&) = delete;

    // Refills the combo from the working copy; with select, the current row
    // is then handled as a new choice.
    virtual void fillSchemaCombo(bool select);

    // A row was chosen (the host's selection-changed slot calls this with
    // false): makes its preset current and, when that changed it (or the
    // first time, or forced), applies it.
    void onSchemaSelected(bool force);
    // Enables the host's buttons (those it has); the read-only box changes
    // without running its toggle handler.
    void setButtonStates(bool saveEnabled, bool deleteEnabled, bool readOnlyEnabled, bool readOnlyChecked);
    // The delete button's handler: deletes the current preset (never the
    // last one) and selects and applies the one that became current.
    void deleteSchema();
    // The read-only box's handler: the current preset takes the box's
    // state (a default preset stays read-only).
    void readOnlyToggled();
    // The rename/copy button's handler: asks for a name (and, for records
    // with them, a description and category) in a modal SaveSchemaDialog
    // and renames the current preset or copies it under that name (a
    // numbered variant when the name is taken); the result becomes current
    // and is selected and applied. A read-only or default preset can only
    // be copied. Cancel, or a name the manager refuses, changes nothing.
    void saveSchemaAs();
    // Puts an edit of the current preset into the working copy, so that a
    // protected preset never changes: an editable current preset takes the
    // value and loses its readOnly and isDefault flags; a read-only one
    // stays as it is and the value becomes a new preset under a numbered
    // variant of its name (makeUniqueName), current, editable and not
    // default, and the combo is refilled with it selected (not applied
    // again: the host shows the edit already). True when a new preset was
    // made; false without a current preset (nothing changes).
    bool commitEditedSchema(const T& edited);

    void setCombo(Combo* box) { combo = box; }
    Combo* getCombo() const { return combo.data(); }
    void setDeleteButton(QWidget* button) { deleteButton = button; }
    void setSaveButton(QWidget* button) { saveButton = button; }
    void setReadOnlyCheckBox(QAbstractButton* box) { readOnlyCheckBox = box; }

protected:
    // The host shows the preset (null: none) in its controls.
    virtual void applySchema(T* record) = 0;
    // Called after a preset was applied.
    virtual void onSchemaModified() = 0;
    virtual void onNoSchemaSelected() {}
    // The text of a preset's row.
    virtual QString getItemText(const QString& displayName, const T& record)
    {
        (void)record;
        return Manager::isCategorized ? QStringLiteral("  ") + displayName : displayName;
    }
    // Called once per preset row after it was added.
    virtual void decorateItem(int row, const QString& name, const T& record)
    {
        (void)row;
        (void)name;
        (void)record;
    }

    std::unique_ptr<Combo> ownedCombo;
    Manager workingCopy;
    // When not empty: a first row with this text that cannot be chosen.
    QString extraFirstItem;
    QPointer<Combo> combo;
    // Per row: the preset name or the category text shown there.
    std::vector<QString> rowNames;
    QWidget* deleteButton = nullptr;
    QWidget* saveButton = nullptr;
    QAbstractButton* readOnlyCheckBox = nullptr;
    bool headersSelectable = false;
    bool showHiddenSchemas = true;
    // The next selection applies even an unchanged preset.
    bool forceApply = true;

private:
    struct FillState
    {
        int currentRow = 0;
        QString firstReadOnly;
        int firstReadOnlyRow = -1;
    };
    // The names in display-name order; equal display names keep the order
    // of their names.
    std::vector<QString> sortedByDisplayName(std::vector<QString> names, bool dropHidden) const;
    void addGroup(const QString& category, const std::vector<QString>& names, FillState& state);
    void addPresetRow(const QString& name, const T& record, FillState& state);
    // The buttons of a selected preset: rename/copy always, delete for an
    // editable one, the read-only box changeable except on a default one.
    void showButtonStatesOf(const T* record);
    // Appends a row without the combo's signals and returns its index.
    int appendRow(const QString& text);
};

template <typename T, typename Combo, typename Manager>
int SchemaEditorBase<T, Combo, Manager>::appendRow(const QString& text)
{
    const QSignalBlocker blocker(combo.data());
    combo->addItem(text);
    return combo->count() - 1;
}

template <typename T, typename Combo, typename Manager>
std::vector<QString> SchemaEditorBase<T, Combo, Manager>::sortedByDisplayName(std::vector<QString> names,
                                                                             bool dropHidden) const
{
    if (dropHidden)
        names.erase(std::remove_if(names.begin(), names.end(),
                                   [this](const QString& name) { return !workingCopy.isNotHidden(name); }),
                    names.end());
    std::stable_sort(names.begin(), names.end(), [this](const QString& a, const QString& b) {
        return workingCopy.getDisplayName(a) < workingCopy.getDisplayName(b);
    });
    return names;
}

template <typename T, typename Combo, typename Manager>
void SchemaEditorBase<T, Combo, Manager>::fillSchemaCombo(bool select)
{
    if (!combo)
        return;
    const bool wasBlocked = combo->blockSignals(true);
    combo->clear();
    rowNames.clear();
    FillState state;
    if (!extraFirstItem.isEmpty()) {
        const int row = appendRow(extraFirstItem);
        rowNames.push_back(extraFirstItem);
        combo->setItemData(row, true, SchemaEditorRoles::NotSelectable);
        state.currentRow = row;
    }
    if constexpr (Manager::isCategorized) {
        // Presets arrive in name order, so each group holds its names in
        // that order.
        std::map<QString, std::vector<QString>> groups;
        for (const auto& entry : workingCopy.schemas) {
            QString category = workingCopy.getCategoryOrUncategorized(entry.second);
            if (category.isEmpty())
                category = workingCopy.fallbackCategory;
            groups[category].push_back(entry.first);
        }
        for (const QString& category : workingCopy.categoryOrder) {
            auto it = groups.find(category);
            if (it == groups.end())
                continue;
            addGroup(it->first, it->second, state);
            groups.erase(it);
        }
        for (const auto& group : groups)
            addGroup(group.first, group.second, state);
    } else {
        std::vector<QString> names;
        for (const auto& entry : workingCopy.schemas)
            names.push_back(entry.first);
        for (const QString& name : sortedByDisplayName(names, false))
            addPresetRow(name, workingCopy.schemas.at(name), state);
    }
    // Without a current preset the first read-only one takes over, and the
    // combo shows it rather than the first row.
    if (workingCopy.currentName.isEmpty() && !state.firstReadOnly.isEmpty()) {
        workingCopy.setCurrentSchema(state.firstReadOnly);
        state.currentRow = state.firstReadOnlyRow;
    }
    combo->setCurrentIndex(state.currentRow);
    combo->blockSignals(wasBlocked);
    if (select)
        onSchemaSelected(false);
}

template <typename T, typename Combo, typename Manager>
void SchemaEditorBase<T, Combo, Manager>::addGroup(const QString& category, const std::vector<QString>& names,
                                                   FillState& state)
{
    if (!showHiddenSchemas) {
        const bool allHidden = std::none_of(names.begin(), names.end(),
                                            [this](const QString& name) { return workingCopy.isNotHidden(name); });
        if (!workingCopy.isNotHidden(category) || names.empty() || allHidden)
            return;
    }
    const int row = appendRow(category);
    rowNames.push_back(category);
    QFont italic = combo->font();
    italic.setItalic(true);
    combo->setItemData(row, italic, Qt::FontRole);
    combo->setItemData(row, true, SchemaEditorRoles::CategoryHeader);
    if (!headersSelectable)
        combo->setItemData(row, true, SchemaEditorRoles::NotSelectable);
    for (const QString& name : sortedByDisplayName(names, !showHiddenSchemas))
        addPresetRow(name, workingCopy.schemas.at(name), state);
}

template <typename T, typename Combo, typename Manager>
void SchemaEditorBase<T, Combo, Manager>::addPresetRow(const QString& name, const T& record, FillState& state)
{
    const int row = appendRow(getItemText(workingCopy.getDisplayName(name), record));
    rowNames.push_back(name);
    if (Manager::isReadOnly(record)) {
        QFont bold = combo->font();
        bold.setBold(true);
        combo->setItemData(row, bold, Qt::FontRole);
        if (state.firstReadOnly.isEmpty()) {
            state.firstReadOnly = name;
            state.firstReadOnlyRow = row;
        }
    }
    combo->setItemData(row, name, SchemaEditorRoles::SchemaName);
    if (name == workingCopy.currentName)
        state.currentRow = row;
    decorateItem(row, name, record);
}

template <typename T, typename Combo, typename Manager>
void SchemaEditorBase<T, Combo, Manager>::onSchemaSelected(bool force)
{
    int row = combo ? combo->currentIndex() : -1;
    if (row >= 0 && combo->itemData(row, SchemaEditorRoles::NotSelectable).toBool()) {
        // The row below takes the choice; the host's handler runs for it too.
        // A not-selectable last row leaves nothing to choose.
        row = row + 1 < combo->count() ? row + 1 : -1;
        if (row >= 0)
            combo->setCurrentIndex(row);
    }
    if (row < 0) {
        setButtonStates(false, false, false, false);
        onNoSchemaSelected();
        return;
    }
    QString name = combo->itemData(row, SchemaEditorRoles::SchemaName).toString();
    if (name.isEmpty() && row < int(rowNames.size()))
        name = rowNames[size_t(row)];
    const bool changed = workingCopy.setCurrentSchema(name);
    T* record = workingCopy.currentSchema;
    showButtonStatesOf(record);
    if (changed || forceApply || force) {
        forceApply = false;
        applySchema(record);
        onSchemaModified();
    }
}

template <typename T, typename Combo, typename Manager>
void SchemaEditorBase<T, Combo, Manager>::setButtonStates(bool saveEnabled, bool deleteEnabled, bool readOnlyEnabled,
                                                          bool readOnlyChecked)
{
    if (saveButton)
        saveButton->setEnabled(saveEnabled);
    if (deleteButton)
        deleteButton->setEnabled(deleteEnabled);
    if (readOnlyCheckBox) {
        const QSignalBlocker blocker(readOnlyCheckBox);
        readOnlyCheckBox->setEnabled(readOnlyEnabled);
        readOnlyCheckBox->setChecked(readOnlyChecked);
    }
}

template <typename T, typename Combo, typename Manager>
void SchemaEditorBase<T, Combo, Manager>::deleteSchema()
{
    if (!workingCopy.deleteCurrentSchema(false))
        return;
    forceApply = true;
    fillSchemaCombo(true);
}

template <typename T, typename Combo, typename Manager>
void SchemaEditorBase<T, Combo, Manager>::readOnlyToggled()
{
    T* record = workingCopy.currentSchema;
    if (!record)
        return;
    if constexpr (Manager::hasFlags) {
        record->readOnly = (readOnlyCheckBox && readOnlyCheckBox->isChecked()) || record->isDefault;
        if (deleteButton)
            deleteButton->setEnabled(!record->readOnly);
    }
    fillSchemaCombo(true);
    onSchemaModified();
}

template <typename T, typename Combo, typename Manager>
void SchemaEditorBase<T, Combo, Manager>::showButtonStatesOf(const T* record)
{
    const bool readOnly = record && Manager::isReadOnly(*record);
    const bool isDefault = record && Manager::isDefaultSchema(*record);
    setButtonStates(true, !(readOnly || isDefault), !isDefault, readOnly || isDefault);
}

template <typename T, typename Combo, typename Manager>
void SchemaEditorBase<T, Combo, Manager>::saveSchemaAs()
{
    constexpr bool withDetails = SchemaManagerDetail::HasDescriptionAndCategory<T>::value;
    T* record = workingCopy.currentSchema;
    const bool editable = record && !Manager::isReadOnly(*record) && !Manager::isDefaultSchema(*record);
    QString description;
    QString category;
    if constexpr (Manager::isCategorized && withDetails) {
        if (record) {
            description = record->description;
            category = workingCopy.getCategoryOrUncategorized(*record);
        }
    }
    SaveSchemaDialog dialog(workingCopy.currentName, description, category, false, editable, Manager::isCategorized,
                            nullptr);
    dialog.setTitleMode(false);
    if (dialog.exec() != QDialog::Accepted)
        return;

    bool ok = false;
    if (dialog.saveAction == SaveSchemaDialog::Rename)
        ok = workingCopy.renameCurrentSchema(dialog.getSchemaName());
    else if (dialog.saveAction == SaveSchemaDialog::Copy && record)
        ok = workingCopy.addSchema(dialog.getSchemaName(), *record, false);
    if (!ok)
        return;
    if constexpr (Manager::isCategorized && withDetails) {
        if (T* saved = workingCopy.currentSchema) {
            saved->description = dialog.getDescription();
            saved->category = dialog.getCategory();
        }
    }
    forceApply = true;
    fillSchemaCombo(true);
}

template <typename T, typename Combo, typename Manager>
bool SchemaEditorBase<T, Combo, Manager>::commitEditedSchema(const T& edited)
{
    T* current = workingCopy.currentSchema;
    if (!current)
        return false;
    if (Manager::isReadOnly(*current)) {
        workingCopy.addSchema(workingCopy.makeUniqueName(workingCopy.currentName), edited, false);
        fillSchemaCombo(true);
        return true;
    }
    if (current != &edited)
        *current = edited;
    if constexpr (Manager::hasFlags) {
        current->readOnly = false;
        current->isDefault = false;
    }
    showButtonStatesOf(current);
    return false;
}
