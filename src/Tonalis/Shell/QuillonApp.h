#pragma once
#include "Platform/LogFile.h"
#include "Shell/CheckUpdateThread.h"
#include "Shell/ProfileSections.h"
#include "Shell/SettingsFiles.h"
#include "Shell/StringTableQt.h"
#include "Ui/FileLoader.h"
#include "Ui/MainApp.h"
#include <QApplication>
#include <QString>
#include <QStringList>
#include <memory>

class QTextStream;

class AppEngine;
class MainWindow;
struct FileMarkerFileInfo;
class Profile;

// The application's callbacks that end in the main window. Each is made on
// the window the application holds; made on none (null) every call does
// nothing or answers false. Their definitions sit at the library's root,
// beside the program's start-up, since they call the window's own
// operations, which the shell's layer must not see.
//
// GUI thread only.
class QuillonAppWindowCalls
{
public:
    explicit QuillonAppWindowCalls(MainWindow* window) : window(window) {}

    void updateLayout(const char* reason, const char* source, int32_t line) const;
    void newDocument() const;
    void updateAcceleratorTable() const;
    // Pops the window's context menu up at the screen position and returns
    // at once. The two "Delete this ruler" entries show only with
    // showDeleteRuler, whatever an earlier pop-up showed. False without a
    // window or without the menu.
    bool popupMenu(int32_t menu, const QPoint& globalPosition, bool showDeleteRuler) const;
    // The same at a point in the widget's coordinates (false without one).
    bool popupMenuAtWidget(int32_t menu, const QPoint& position, QWidget* widget, bool showDeleteRuler) const;
    // Reaches the GL area only while it exists.
    void setContinuousRendering(bool on) const;
    // A marker's file: an open one has its session activated (opened =
    // false); one from disk is opened as a document (opened = true). A file
    // that is missing from its place opens nothing; false then, and when
    // the file does not open.
    bool openMarkerFile(const FileMarker& marker, bool& opened) const;
    // A marker's file that is not where the database has it: the user
    // deletes its markers (after a second question; answers false) or names
    // its new place, which the database takes on; true with path set to it.
    bool locateMovedFile(AppEngine& engine, int64_t fileId, const FileMarkerFileInfo& info, QString& path) const;
    // The window opens the file, or activates the session that shows it.
    bool openDocumentFile(const QString& path) const;
    // As openDocumentFile, except that settings and preset files (suffix
    // "tn" or "tni" in any case) are no documents and open nothing.
    void loadFile(const QString& fileName) const;
    // The window's start-up options: the first start's welcome, or
    // recording at start.
    void processStartupOptions() const;

private:
    MainWindow* window;
};

// The program's application object. It owns the user-interface string table
// and the profile sections, knows the program folder, the user data folder
// and the log, creates the engine behind the AppEngine facade, loads and
// saves the settings, and answers the engine's and the log's callbacks.
//
// One exists per process, from the start of the program's main function to
// its end; GUI thread only, except playerThreadEnded, which a player thread
// may emit.
class CQuillonApp : public QApplication,
                    public ImageProcessor::FileLoader,
                    public MainApp,
                    public Logger::AppBase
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

    // The folder of the sample files: "Sample Files" in the user data
    // folder, without a trailing separator; empty without a user data
    // folder, and then the sample-file work does nothing.
    static QString getSampleFolder();
    // The "/install" run's work: the test-signal files into the sample
    // folder, made when missing.
    static void copySampleFiles();
    // The Help menu's sample files: when test-signal files are missing, the
    // program runs itself with "/install" and waits for it; then the
    // shipped sample files are copied into the sample folder beside the
    // user's own, which they never replace. The wait cursor shows
    // meanwhile. The open dialog in that folder comes with the window's
    // open command.
    static void openSampleFiles();
    // Runs a program with its arguments, waits for it to end and returns
    // its exit value (QProcess::execute by default).
    using ProgramRunner = int (*)(const QString& program, const QStringList& arguments);
    // Tests only: replaces the runner of openSampleFiles (null restores
    // the default).
    static void setProgramRunnerForTesting(ProgramRunner runner);

    // MainApp: the native absolute folder of the program, without a
    // trailing separator; also without a main window.
    QString getProgramFolder() const override { return programFolder; }
    // Ends with a separator.
    QString getUserDataFolder() const { return userDataFolder; }
    QString getUserSettingsPath() const { return userSettingsPath; }
    QString getSettingsTag() const { return settingsTag; }
    bool isUserSettingsLoaded() const { return userSettingsLoaded; }
    StringTableQt& getStringTable() { return stringTable; }

    void setMainWindow(MainWindow* window) { mainWindow = window; }
    MainWindow* getMainWindow() const { return mainWindow; }

    // The callbacks that end in the main window, on the window held now.
    QuillonAppWindowCalls windowCalls() const { return QuillonAppWindowCalls(mainWindow); }

    // MainApp (the program folder above). Without a main window each does
    // nothing or answers false; emptyNotification and constantTrueQuery
    // keep the interface's answers.
    void updateLayout(const char* reason, const char* source, int32_t line) override;
    void newDocument() override;
    bool openMarkerFile(const FileMarker& marker, bool& opened) override;
    void updateAcceleratorTable() override;
    // The main window's docks are not arranged from profiles yet: the
    // layout keeps what it holds.
    void saveDockLayout(Options::AuxWindowLayout& layout) override;
    void restoreDockLayout(const Options::AuxWindowLayout& layout) override;
    bool popupMenuAtWindow(int32_t menu, const QPoint& globalPosition, bool showExtra) override;
    bool popupMenuAtWidget(int32_t menu, const QPoint& position, QWidget* widget, bool showExtra) override;
    void setContinuousRendering(bool on) override;

    // ImageProcessor::FileLoader
    void loadFile(const QString& fileName) override;

    // Logger::AppBase.
    QString loadString(int id) override;
    void showMessage(const QString& text) override;
    void showNotice(const QString& text) override;

signals:
    // Also MainApp::playerThreadEnded: the signal overrides the engine's
    // callback, so a player thread that calls it only emits, and the
    // connection made at construction runs onPlayerThreadEnded on the GUI
    // thread.
    void playerThreadEnded(int exitCode) override;

public slots:
    // The main menu's language toggle: saves the settings, switches between
    // English and German (from any other choice to English) and lets the
    // main window update its texts.
    void OnToggleLanguage();
    void onPlayerThreadEnded(int exitCode);
    // Opens a sound file in the main window; false without one or when the
    // file does not open.
    bool OpenDocumentFile(const QString& fileName);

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

    // ---- update check
public slots:
    // Run by the main window, by name, once after its first show: the
    // window's start-up options, then, with "autoCheckUpdates" on (never in
    // safe mode), the silent update check 1000 ms later.
    void onPostStartup();
    // A newer version: its notice over the main window, modal, while the
    // window is visible. Reached from the event loop, after the check's
    // result. (Defined beside the program's start-up: it shows the window's
    // dialog.)
    void showNewVersionNotice(const QString& version);

private:
    // Made by onPostStartup; stopped at quit, so a running helper is ended
    // instead of waited for.
    std::unique_ptr<SilentUpdateCheck> updateCheck;
    // ---- end of update check
};

// The program's settings document (the sections of "UserSettings.tn"):
// empty, with no records, until the application registers them. Built on
// first use and kept until the process ends.
Profile& getGlobalProfile();
