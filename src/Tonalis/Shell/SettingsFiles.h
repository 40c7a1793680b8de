#pragma once
#include <QLocale>
#include <QString>

class LoadableFromXML;
class QDateTime;
class Profile;
class UserContentTranslator;

// Where the settings files are looked for. Both paths end with "/".
struct SettingsFolders
{
    QString userDataFolder;   // the user's own files ("UserSettings.tn")
    QString resourcesFolder;  // the files shipped with the program ("DefaultSettings.tn")
};

// The user data folder and the program's resources folder.
SettingsFolders programSettingsFolders();

// Reads the file of that name into the record: from the user data folder
// when allowUser is set and the file is there (userPath receives that path
// whenever the user folder is searched, also when the file is missing),
// else from the resources folder when allowResources is set. True when a
// file was read. A file that does not load (it cannot be read, is empty,
// does not parse, is not valid UTF-16 or comes from a newer version) gives
// false, one error line in the log with the reason, and the "ERROR" warning
// box in plain text: "Error opening <path>:", the reason, what became of the
// file and an excerpt of its beginning (settingsTextExcerpt). A user folder
// file that does not load is kept aside (keepBrokenSettingsFile) so that
// settings written later never replace it; when it cannot be moved,
// userPath is emptied, so that nothing is written there.
bool loadXmlSettingsFile(const SettingsFolders& folders, const QString& fileName, QString& userPath,
                         LoadableFromXML& record, bool allowResources, bool allowUser);

// Moves a settings file that did not load out of the way, to path +
// ".broken-yyyyMMdd-hhmmss" of the local time given, or, when that name is
// taken, the same with "-2", "-3" and so on: no file is ever replaced. The
// name it was kept under, or an empty text when it could not be moved
// (error, when given, then says why).
QString keepBrokenSettingsFile(const QString& path, const QDateTime& time, QString* error = nullptr);

// The beginning of a settings text as a message shows it: at most 200
// characters, control characters, line separators and unpaired surrogates
// written as \n, \r, \t, \xHH or \uHHHH, never cut inside such an escape.
QString settingsTextExcerpt(const QString& text);

// What the start-up learnt about the user's own settings file.
struct LoadedUserSettings
{
    QString path;  // where "UserSettings.tn" is read and written
    QString tag;   // the file's settings tag; empty when there was none
    bool loaded = false;
};

// The start-up loading, under one number-locale guard: every preset store
// gets the default preset name "Standard"; the translations file of the
// language (when a translator is given); "DefaultSettings.tn" (resources
// only), then "UserSettings.tn" (user folder only) laid over it; the current
// presets into the live records; "DefaultSliderLayout.tn" (user folder
// first); last the engine takes the options over, with German note names
// when the language is German. The global profile must hold the kind-0
// sections (registerProfileSections).
LoadedUserSettings loadSettingsFiles(const SettingsFolders& folders, Profile& global,
                                     UserContentTranslator* translator, const QLocale& language);

// Loads the language's translations file (user folder first) into the
// translator; a missing file leaves it as it was.
void loadTranslations(const SettingsFolders& folders, const QLocale& language, UserContentTranslator& translator);

// Copies the current preset of each store into the records in use (colour
// map, colours and fonts, fundamental ranges, vowel chart, analysis view,
// shortcuts, toolbars).
void applyCurrentPresets();

// Writes the global profile's sections to path, with the settings tag (a new
// one when tag is empty; tag then keeps it). Nothing happens for an empty
// path. A failure shows the "Unhandled Exception" box and leaves the old
// file as it was. True when the file was written.
bool saveUserSettings(const QString& path, QString& tag, Profile& global);
