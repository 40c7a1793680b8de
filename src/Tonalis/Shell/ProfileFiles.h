#pragma once
#include "Settings/SettingsSchema.h"
#include <QMessageBox>
#include <QString>
#include <functional>

class QWidget;

// Settings profiles as files of their own (".tnpr"): the profile manager
// exports and imports them, and a profile file opened in the main window is
// imported into the process-wide profile store and applied at once. GUI
// thread only; the message boxes are modal and have no parent unless one
// is given.
namespace ProfileFiles {

// Loads the profile file and takes its profile into the manager (see
// importSettingsSchema: read-only, the same tag only selects, a taken name
// is numbered). A new profile holding the whole user settings keeps them
// only when the user says so in a question box; otherwise it is imported
// without them. With showMessage a "Success" box names the profile now
// current. A file that cannot be read or parsed (a missing, empty or broken
// file, a newer format) is logged, shown as "The file <path> could not be
// loaded." and answered with false; the manager is then unchanged.
bool importProfileFromFile(const QString& path, SettingsSchemaManager& manager, bool showMessage);

// importProfileFromFile into the process-wide store without the success
// box; when that succeeded and apply is set, a question box names the
// sections the store's current profile sets, and only on Yes is it applied
// (by applier when given, else by the application object) and a "Success"
// box says so. With neither nothing is asked, applied or said.
// The store is written with the next saving of the user settings.
using ProfileApplier = std::function<void(SettingsSchema&)>;
bool importAndApplyProfile(const QString& path, bool apply, const ProfileApplier& applier = {});

// Writes the named profile to the path (SettingsSchema::exportToFile),
// shows the file in its folder when "showExportedFilesInExplorer" is on,
// logs and shows the "Success" box with the parent; an error is shown in
// an "Error" box instead. True when the file was written.
bool exportProfileToFile(SettingsSchema& schema, const QString& name, const QString& path, QWidget* parent);

// A modal box with an OK button, for the profile files and dialogs. Profile
// names and descriptions come from files as well: the text is shown as it
// stands, never as markup.
void showProfileMessage(QMessageBox::Icon icon, const QString& title, const QString& text, QWidget* parent);

} // namespace ProfileFiles
