#pragma once
#include <QCoreApplication>
#include <QString>
#include <QStringList>

class QComboBox;
class SettingsSchema;

// The tool bar's profile chooser: fills a combo box with the profiles of the
// process-wide profile store, grouped under their categories, between a
// resting entry (index 0) and the entry that opens the profile manager (the
// last one). Headers cannot be chosen; profile items carry their stored
// name. The list of names runs parallel to the items between the two
// fixed entries (an empty name for a header). GUI thread only.
class ProfileList
{
    Q_DECLARE_TR_FUNCTIONS(ProfileList)

public:
    // Item data roles: a category header, and the profile's stored name.
    static constexpr int HeaderRole = Qt::UserRole + 100;
    static constexpr int NameRole = Qt::UserRole + 106;

    // Refills the box (its signals blocked) and the list of names.
    explicit ProfileList(QComboBox* box);

    const QStringList& getNames() const { return names; }

    // The profile behind the box's current item: null for a header, the
    // resting entry, a name the store no longer holds, and the manage entry
    // (which sets openManager). index gets the current index.
    static SettingsSchema* getSelectedSchema(const QStringList& names, QComboBox* box, bool& openManager,
                                             int& index);

private:
    QStringList names;
};
