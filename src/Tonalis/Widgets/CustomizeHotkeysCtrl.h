#pragma once
#include "Settings/HotkeyTable.h"
#include "Widgets/CustomizeUIPropertyCtrl.h"
#include <QHash>
#include <QString>

// The property tree of the keyboard-shortcuts page: the main window's
// commands under their menu groups, one key-sequence row per key a command
// holds (and always one for its first place, empty or not), and under
// "Profiles" one row per saved settings profile that has a profile command.
//
// The tree works on its own copy of one HotkeySchema (the working preset).
// Each key row is bound to one place (command x 10 + slot) of that copy's
// table, carries the tag keyRowId(command, slot) and a property number in
// creation order. The working table holds what the rows show: an accepted
// edit is stored into its place before the client hears of it. Places
// without a row (hidden commands, profiles not walked) keep what they hold.
// The flags readOnly and isDefault travel back unchanged; the tree does not
// act on them.
//
// A typed key another row holds (as the key index knows it, checked against
// the working table) is a conflict: the user is asked whether the key moves.
// Yes empties the other row (the client hears that too) and keeps the
// edit; any other answer puts the row's previous key back without telling
// the client, so nothing counts as edited.
//
// Who calls: the page builds it (buildTree), sets itself as the client,
// reads it back after each change (getSchema) and drives addKey and
// clearKey from its buttons. A change the tree makes itself while building
// or restoring runs with m_updating raised (saved and put back). The
// conflict question is a modal box opened inside the change handler; the
// kit delivers editor commits from the event loop, so that is safe.
// GUI thread only.
class CustomizeHotkeysCtrl : public CustomizeUIPropertyCtrl
{
    Q_OBJECT
public:
    // The kind (low half of the tag) of a key row.
    static constexpr int keyRowKind = 4;
    // Commands that never get a row (a hidden heading hides its group).
    static bool isHiddenCommand(int command);
    // The tag of the row of a command's slot.
    static PropertyId keyRowId(int command, int slot);

    explicit CustomizeHotkeysCtrl(QWidget* parent = nullptr);
    ~CustomizeHotkeysCtrl() override;

    // Discards the whole tree and builds it anew from a copy of schema.
    void buildTree(const HotkeySchema& schema);
    // A row of the current item's command for the first free place, right
    // below the current row; nothing when the current item is no key row,
    // when the command shows an empty row already or when all ten places
    // are used.
    void addKey();
    // Empties the current key row; when that leaves two empty rows of its
    // command, the second of them goes.
    void clearKey();
    // Reads every row into the working table, then copies the working
    // preset (profile assignments and flags included) into schema.
    void getSchema(HotkeySchema& schema);

    // The command and slot of a key row; false for any other property.
    bool keyRowPlace(const QtProperty* property, int& command, int& slot) const;
    // The working preset as the rows last stored it.
    const HotkeySchema& workingSchema() const { return m_schema; }

public slots:
    void OnPropertyChanged(QtProperty* property, const QVariant& value) override;

protected:
    // A key row for the command's slot, captioned with the command's text
    // (a profile command: name, else its assigned profile), put after after
    // in group or else last; null for a slot outside 0-9 or a profile
    // command without a caption.
    QtVariantProperty* addKeyRow(QtProperty* group, int command, int slot, QtProperty* after,
                                 const QString* name);
    // One row per place in use (and the first place) of each of the first
    // 43 saved profiles that has or gets a profile command.
    void addProfileRows(QtProperty* group);

private:
    // The key rows of the command among the sub-properties of parent, in
    // row order.
    QList<QtVariantProperty*> keyRowsOf(QtProperty* parent, int command) const;
    QKeySequence& placeOf(int command, int slot)
    {
        return m_schema.table.keys[size_t(command * HotkeyTable::keysPerCommand + slot)];
    }
    // Takes the row out of the tree with its binding, tag and index entries.
    void removeKeyRow(QtProperty* parent, QtVariantProperty* row);

    // Portable key text -> the row that last took that key. Entries may be
    // stale (the row moved on); a hit counts only when the row's place in
    // the working table still holds the key.
    QHash<QString, QtProperty*> m_keyIndex;
    HotkeySchema m_schema;
    // The binding of each key row (owned by m_bindings).
    QHash<const QtProperty*, IAbstractPropertyDataBinding*> m_bindingOfRow;
    // Counts the builds, so that a handler that waited for the user can
    // tell the rows it started with are gone.
    int m_buildCount = 0;
};
