#pragma once
#include "Platform/LogFile.h"
#include "Shell/ProfileSections.h"
#include "Shell/SettingsFiles.h"
#include "Shell/StringTableQt.h"
#include "Ui/MainApp.h"
#include <QApplication>
#include <QString>

class QTextStream;

class MainWindow;
class Profile;

// The program's application object. It owns the user-interface string table
// and the profile sections, knows the program folder, the user data folder
// and the log, creates the engine behind the AppEngine facade, loads and
// saves the settings, and answers the engine's and the log's callbacks.
//
// One exists per process, from the start of the program's main function to
// its end; GUI thread only, except playerThreadEnded, which a player thread
// may emit.
class CQuillonApp : public QApplication, public MainApp, public Logger::AppBase
{
    Q_OBJECT

public:
    // The value initializeApplication returns after an "/install" run.
    static constexpr unsigned installRunResult = 231158;

    CQuillonApp(int& argc, char** argv);
    ~CQuillonApp() override;

    // The application object, or null when none exists.
    static CQuillonApp* instance();

    // 1: go on and show the main window; installRunResult: the "/install"
    // run is done and the program ends with that value.
    unsigned initializeApplication();
    // Writes the display-language choice (not in safe mode, so a safe-mode
    // run leaves the user's choice alone) and the user settings; 0.
    virtual int shutdown();

    // Adds the music-notation font to the application's fonts.
    void loadApplicationFonts();

    // Display language (the language manager of the application).
    void loadLanguageSetting();
    void saveLanguageSetting();
    // Applies the chosen language; when it changed, the help file, the
    // string table, the axis titles, the user-content translations, the
    // pitch-range names and the note naming follow it.
    void applyLanguage();
    void loadTranslations();
    void resetHelpFile();
    // Opens a page below the English web help; false when it cannot be shown.
    bool showWebHelp(const QString& topic);

    // Writes "UserSettings.tn"; nothing while no settings were loaded.
    bool saveUserSettings();
    void applySettingsSchema(SettingsSchema& schema);
    void captureSettingsSchema(SettingsSchema& schema);

    // The "/install" run's work: nothing yet besides the folder it serves
    // (the user data folder).
    void copySampleFiles();

    // The native absolute folder of the program, without a trailing
    // separator.
    QString getProgramFolder() const { return programFolder; }
    // Ends with a separator.
    QString getUserDataFolder() const { return userDataFolder; }
    QString getUserSettingsPath() const { return userSettingsPath; }
    QString getSettingsTag() const { return settingsTag; }
    bool isUserSettingsLoaded() const { return userSettingsLoaded; }
    StringTableQt& getStringTable() { return stringTable; }

    void setMainWindow(MainWindow* window) { mainWindow = window; }
    MainWindow* getMainWindow() const { return mainWindow; }

    // MainApp: the main window's docks; a marker's file cannot be opened
    // while the window shows no documents.
    void saveDockLayout(Options::AuxWindowLayout& layout) override;
    void restoreDockLayout(const Options::AuxWindowLayout& layout) override;
    bool openMarkerFile(const FileMarker& marker, bool& opened) override;

    // Logger::AppBase.
    QString loadString(int id) override;
    void showMessage(const QString& text) override;

signals:
    void playerThreadEnded(int exitCode);

public slots:
    // The main menu's language toggle: saves the settings, switches between
    // English and German (from any other choice to English) and lets the
    // main window update its texts.
    void OnToggleLanguage();
    void onPlayerThreadEnded(int exitCode);

private:
    void initUserDataFolder();
    // The program's settings folders with this object's user data folder.
    SettingsFolders settingsFolders() const;
    void openLogFile();
    void logStartLines(const QStringList& arguments);
    void logSystemDiagnostics();
    // The logical DPI, then each screen's name, ratios, sizes, resolution,
    // refresh rate and geometry.
    void logScreenDiagnostics(QTextStream& out);
    void logLibraryVersions();
    void addResourceFont(const QString& fileName);

    StringTableQt stringTable;
    QString programFolder;
    QString userDataFolder;
    QString userSettingsPath;
    QString settingsTag;
    bool userSettingsLoaded = false;
    ProfileSections profileSections;
    MainWindow* mainWindow = nullptr;
};

// The program's settings document (the sections of "UserSettings.tn"):
// empty, with no records, until the application registers them. Built on
// first use and kept until the process ends.
Profile& getGlobalProfile();
