/*
 * Shows the key places of a working hotkey preset as rows and keeps rows, working table and key
 * index in step while the user edits. An edit arrives in OnPropertyChanged, which finds the place
 * from the row's tag, settles a clash with another row, stores the key and then passes the change
 * to the base class. addKey and clearKey start from the current item, and clearing takes the same
 * path by setting the row's value. Each binding holds the address of a place inside m_schema, so
 * bindings and rows are created and dropped together.
 */
#include "Widgets/CustomizeHotkeysCtrl.h"
#include "Settings/SettingsSchema.h"
#include "Text/Format.h"
#include "Text/StringTable.h"
#include <QMessageBox>
#include <QScopedValueRollback>
#include <algorithm>

namespace {

constexpr int hotkeyRowsPerCommand = HotkeyTable::keysPerCommand;
constexpr int hotkeyReassignQuestionId = 546;

// The value of a row as the key it stands for: converted when it is of
// another type, empty when it does not convert, and passed through the
// native text so that a key typed on this platform and one read from a
// settings file compare equal.
QKeySequence normalisedHotkey(const QVariant& value)
{
    const QKeySequence typed = value.canConvert<QKeySequence>() ? value.value<QKeySequence>() : QKeySequence();
    return QKeySequence(typed.toString(QKeySequence::PortableText), QKeySequence::NativeText);
}

} // namespace

bool CustomizeHotkeysCtrl::isHiddenCommand(int command)
{
    // These are table indexes, and buildTree tests headings and commands alike against them, so
    // renumbering the table means changing this list.
    switch (command) {
    case 10: case 12: case 24: case 25: case 104: case 116: case 117: case 118: case 179: case 180: case 181:
        return true;
    default:
        return false;
    }
}

// With ten places per command, command 12 slot 3 has index 123, and the tag is 123 << 16 | 4 =
// 0x7B0004. The index has to fit in 16 bits, or its upper bits are lost.
CustomizeHotkeysCtrl::PropertyId CustomizeHotkeysCtrl::keyRowId(int command, int slot)
{
    const int index = command * hotkeyRowsPerCommand + slot;
    return PropertyId((uint32_t(index) << 16) | uint32_t(keyRowKind));
}

CustomizeHotkeysCtrl::CustomizeHotkeysCtrl(QWidget* parent) : CustomizeUIPropertyCtrl(parent) {}

CustomizeHotkeysCtrl::~CustomizeHotkeysCtrl() = default;

// Use command and slot only when the result is true: they are left alone for an untagged property
// or another kind, but are already written when the last range check fails.
bool CustomizeHotkeysCtrl::keyRowPlace(const QtProperty* property, int& command, int& slot) const
{
    if (!property || !hasPropertyId(property))
        return false;
    PropertyId id = 0;
    getPropertyId(property, id);
    if ((id & 0xFFFF) != keyRowKind)
        return false;
    // The unsigned cast keeps a large index from being sign-extended by the shift. Tag 0x7B0004
    // gives 123, which splits into command 12 and slot 3.
    const int index = int(uint32_t(id) >> 16);
    command = index / hotkeyRowsPerCommand;
    slot = index % hotkeyRowsPerCommand;
    return command >= 0 && command < HotkeyTable::commandCount;
}

void CustomizeHotkeysCtrl::buildTree(const HotkeySchema& schema)
{
    QScopedValueRollback<bool> updating(m_updating, true);
    // Raised before any row is deleted; OnPropertyChanged and clearKey compare it afterwards to
    // learn whether their row pointers still count.
    ++m_buildCount;
    clearProperties();
    clearBindings();
    // Holds the same pointers as m_bindings, so it must be emptied along with it.
    m_bindingOfRow.clear();
    clearPropertyIds();
    m_keyIndex = QHash<QString, QtProperty*>();
    clearPropertyNumbers();

    m_schema.table = schema.table;
    m_schema.readOnly = schema.readOnly;
    m_schema.isDefault = schema.isDefault;

    const HotkeyTable::HotkeyTableInstance& table = m_schema.table;
    QtProperty* group = nullptr;
    bool skipping = false;
    // Stops before the profile commands, which addProfileRows captions from the saved profiles
    // instead of the string table.
    for (int command = 0; command < HotkeyTable::firstProfileCommand; ++command) {
        if (table.isHeading[size_t(command)]) {
            skipping = isHiddenCommand(command);
            if (!skipping)
                group = addGroupProperty(nullptr, StringTable::textOf(table.nameIds[size_t(command)]));
            continue;
        }
        // Commands ahead of the first visible heading have no group yet and get no row.
        if (skipping || isHiddenCommand(command) || !group)
            continue;
        // Keys in places 0 and 2 give two rows tagged with slots 0 and 2; the gap is kept, since
        // the tag must name the real place.
        for (int slot = 0; slot < hotkeyRowsPerCommand; ++slot)
            if (slot == 0 || !placeOf(command, slot).isEmpty())
                addKeyRow(group, command, slot, nullptr, nullptr);
    }
    // After the loop this is the last visible heading's group, so the profile rows land there.
    if (group)
        addProfileRows(group);
}

CustomizeHotkeysCtrl::QtVariantProperty* CustomizeHotkeysCtrl::addKeyRow(QtProperty* group, int command, int slot,
                                                                        QtProperty* after, const QString* name)
{
    // placeOf does not check its arguments, so bad indexes have to be turned away here.
    if (slot < 0 || slot >= hotkeyRowsPerCommand || command < 0 || command >= HotkeyTable::commandCount)
        return nullptr;
    QString caption;
    if (command < HotkeyTable::firstProfileCommand)
        caption = StringTable::textOf(m_schema.table.nameIds[size_t(command)]);
    else if (name)
        caption = *name;
    else
        caption = m_schema.table.getProfileCommandName(command);
    if (command >= HotkeyTable::firstProfileCommand && caption.isEmpty())
        return nullptr;

    // addKey calls this outside a build, so the flag is raised here as well; otherwise setting the
    // first value could be taken for a user edit.
    QScopedValueRollback<bool> updating(m_updating, true);
    QtVariantProperty* row = m_propertyManager->addProperty(QVariant::KeySequence, caption);
    if (!row)
        return nullptr;
    if (group) {
        if (after)
            group->insertSubProperty(row, after);
        else
            group->addSubProperty(row);
    } else {
        addProperty(row);
    }
    QKeySequence& place = placeOf(command, slot);
    // Inserting replaces an earlier entry, so when two rows hold the same key, the one added last
    // is found.
    if (!place.isEmpty())
        m_keyIndex.insert(place.toString(QKeySequence::PortableText), row);
    row->setValue(QVariant::fromValue(place));
    auto* binding = new KeySequencePropertyDataBinding(&place, row);
    m_bindings.push_back(binding);
    // Lets removeKeyRow find the one binding that belongs to a row.
    m_bindingOfRow.insert(row, binding);
    setPropertyId(row, keyRowId(command, slot));
    numberProperty(row);
    return row;
}

void CustomizeHotkeysCtrl::addProfileRows(QtProperty* group)
{
    int walked = 0;
    for (const auto& entry : getSettingsSchemaManager().schemas) {
        // The limit counts profiles walked, including those that end up without a row.
        if (walked++ >= HotkeyTable::profileCommandCount)
            break;
        const QString& name = entry.first;
        // Done before the lookup so that a profile without a command can get one; one that still
        // has none fails the range check and is passed over. This changes the working table during
        // the build.
        m_schema.table.assignProfileSlot(name);
        const int command = m_schema.table.findProfileCommandIndex(name);
        if (command < HotkeyTable::firstProfileCommand || command >= HotkeyTable::commandCount)
            continue;
        for (int slot = 0; slot < hotkeyRowsPerCommand; ++slot)
            if (slot == 0 || !placeOf(command, slot).isEmpty())
                addKeyRow(group, command, slot, nullptr, &name);
    }
}

// Handles user edits and also the values set by clearKey and by the reassignment below, which
// re-enter this method. Properties that are not key rows go straight to the base class.
void CustomizeHotkeysCtrl::OnPropertyChanged(QtProperty* property, const QVariant& value)
{
    if (m_updating)
        return;
    int command = 0;
    int slot = 0;
    if (!keyRowPlace(property, command, slot)) {
        CustomizeUIPropertyCtrl::OnPropertyChanged(property, value);
        return;
    }
    auto* row = static_cast<QtVariantProperty*>(property);
    const QKeySequence sequence = normalisedHotkey(value);
    const QString key = sequence.toString(QKeySequence::PortableText);

    QtProperty* other = m_keyIndex.value(key, nullptr);
    int otherCommand = 0;
    int otherSlot = 0;
    // A hit in the index may be out of date. If a row went from Ctrl+A to Ctrl+B, the Ctrl+A entry
    // still points to it, but its place now holds Ctrl+B, so typing Ctrl+A elsewhere is no
    // conflict.
    const bool conflict = !sequence.isEmpty() && other && other != property &&
                          keyRowPlace(other, otherCommand, otherSlot) && placeOf(otherCommand, otherSlot) == sequence;
    if (conflict) {
        // The previous key is still in the working table: the edit is
        // stored only once it is accepted.
        const QKeySequence previous = placeOf(command, slot);
        const QString otherCaption = other->propertyName();
        const QString caption = property->propertyName();
        QString question;
        if (const StringTable* strings = StringTable::getInstance())
            strings->getText(hotkeyReassignQuestionId, question);
        // Captions come from settings files (profile names): they are shown
        // as they are, never read as markup or as a format.
        QMessageBox box(QMessageBox::Question, QString(), formatW(question, key, otherCaption, caption),
                        QMessageBox::Yes | QMessageBox::No, this);
        box.setTextFormat(Qt::PlainText);
        // The box runs its own event loop, so the tree can change meanwhile. The count reveals a
        // rebuild; the contains checks also catch a single row deleted by removeKeyRow, which does
        // not change the count.
        const int build = m_buildCount;
        const int answer = box.exec();
        // A tree rebuilt while the box was open has neither row any more.
        if (build != m_buildCount || !m_propertyManager->contains(row) || !m_propertyManager->contains(other))
            return;
        if (answer != QMessageBox::Yes) {
            // Without the flag, putting the old key back would run this handler again as a new
            // edit. The working table needs no repair, as nothing was stored yet.
            QScopedValueRollback<bool> updating(m_updating, true);
            row->setValue(QVariant::fromValue(previous));
            return;
        }
        // Re-enters this handler with an empty key, which empties the other row's place and
        // reports it first. The client may rebuild the tree in response, hence the check that
        // follows.
        static_cast<QtVariantProperty*>(other)->setValue(QVariant::fromValue(QKeySequence()));
        if (build != m_buildCount || !m_propertyManager->contains(row))
            return;
    }
    // Takes the key over from its former row in the index. The entry for this row's own previous
    // key stays behind and is weeded out by the place check above.
    if (!sequence.isEmpty())
        m_keyIndex.insert(key, property);
    // Kept in step at once, so that the next conflict check and Clear Key
    // see this edit whatever the client does.
    placeOf(command, slot) = row->value().canConvert<QKeySequence>() ? row->value().value<QKeySequence>()
                                                                      : QKeySequence();
    CustomizeUIPropertyCtrl::OnPropertyChanged(property, value);
}

// Looks at direct children only. The cast relies on key tags being given solely to rows made by
// addKeyRow.
QList<CustomizeHotkeysCtrl::QtVariantProperty*> CustomizeHotkeysCtrl::keyRowsOf(QtProperty* parent,
                                                                                int command) const
{
    QList<QtVariantProperty*> rows;
    if (!parent)
        return rows;
    for (QtProperty* sub : parent->subProperties()) {
        int rowCommand = 0;
        int slot = 0;
        if (keyRowPlace(sub, rowCommand, slot) && rowCommand == command)
            rows.append(static_cast<QtVariantProperty*>(sub));
    }
    return rows;
}

void CustomizeHotkeysCtrl::addKey()
{
    QtBrowserItem* item = currentItem();
    QtProperty* current = item ? item->property() : nullptr;
    int command = 0;
    int slot = 0;
    if (!keyRowPlace(current, command, slot))
        return;
    QtProperty* parent = findParentProperty(current);
    // An empty row's place counts as unused, so without this test the same place could get a
    // second row.
    for (QtVariantProperty* row : keyRowsOf(parent, command))
        if (normalisedHotkey(row->value()).isEmpty())
            return;
    const int free = m_schema.table.findFreeKeySlot(command);
    if (free < 0)
        return;
    // The row goes below the current one whatever its slot, so rows can stand out of slot order
    // until the next build.
    addKeyRow(parent, command, free, current, nullptr);
}

void CustomizeHotkeysCtrl::clearKey()
{
    QtBrowserItem* item = currentItem();
    QtProperty* current = item ? item->property() : nullptr;
    int command = 0;
    int slot = 0;
    if (!keyRowPlace(current, command, slot))
        return;
    const int build = m_buildCount;
    // Runs OnPropertyChanged, which empties the place and tells the client. If the client rebuilds
    // the tree, current is gone, so the count is compared before it is used again.
    static_cast<QtVariantProperty*>(current)->setValue(QVariant::fromValue(QKeySequence()));
    if (build != m_buildCount)
        return;
    QtProperty* parent = findParentProperty(current);
    bool firstEmptySeen = false;
    // The second empty row in row order goes, not necessarily the current one: clearing the first
    // row while the second is already empty keeps the first and removes the second.
    for (QtVariantProperty* row : keyRowsOf(parent, command)) {
        int rowCommand = 0;
        int rowSlot = 0;
        keyRowPlace(row, rowCommand, rowSlot);
        if (!placeOf(rowCommand, rowSlot).isEmpty())
            continue;
        if (!firstEmptySeen) {
            firstEmptySeen = true;
            continue;
        }
        removeKeyRow(parent, row);
        break;
    }
}

// Leaves the working table alone; clearKey passes only rows whose place is already empty, so no
// key is lost.
void CustomizeHotkeysCtrl::removeKeyRow(QtProperty* parent, QtVariantProperty* row)
{
    if (parent)
        parent->removeSubProperty(row);
    // The binding points to the row, so it has to leave m_bindings before the row is deleted, or
    // getSchema would read through a dead pointer.
    if (IAbstractPropertyDataBinding* binding = m_bindingOfRow.take(row)) {
        m_bindings.erase(std::remove(m_bindings.begin(), m_bindings.end(), binding), m_bindings.end());
        delete binding;
    }
    // Searched by value, because a row can stand under several keys it held earlier, and none may
    // outlive it.
    for (auto it = m_keyIndex.begin(); it != m_keyIndex.end();)
        it = it.value() == row ? m_keyIndex.erase(it) : std::next(it);
    // Its number and tag go with it.
    delete row;
}

void CustomizeHotkeysCtrl::getSchema(HotkeySchema& schema)
{
    for (IAbstractPropertyDataBinding* binding : m_bindings)
        binding->readProperty();
    // Copied field by field, as in buildTree, so a field added to HotkeySchema must be added in
    // both places.
    schema.table = m_schema.table;
    schema.readOnly = m_schema.readOnly;
    schema.isDefault = m_schema.isDefault;
}
