/*
 * Carries the application from construction to quit. The constructor fixes the working folder and
 * program names; initializeApplication then brings up log, engine, language, settings and fonts in
 * an order where later steps use what earlier ones set, and shutdown writes language choice and
 * settings back. An "/install" run branches off early and writes sample files instead. Much of the
 * rest forwards: window callbacks go through windowCalls(), settings profiles through
 * profileSections. The user data folder, settings path and tag found at start are shared by the
 * later saves and loads.
 */
#include "Shell/QuillonApp.h"
#include "Ambitus/MusicFont.h"
#include "Audio/FFmpegDecoder.h"
#include "Audio/FileManager.h"
#include "Audio/SoundFileLibrary.h"
#include "Axes/AxisLabelPainter.h"
#include "Devices/DeviceOptionsManager.h"
#include "Engine/AppEngine.h"
#include "Options/AmbitusData.h"
#include "Options/QuillonOptions.h"
#include "Platform/DpiScale.h"
#include "Platform/FileUtils.h"
#include "Platform/ProgramIdentity.h"
#include "Platform/ResourcePath.h"
#include "Platform/SystemInfo.h"
#include "Settings/HotkeyTable.h"
#include "Settings/Profile.h"
#include "Settings/SettingsSchema.h"
#include "Shell/LanguageManager.h"
#include "Shell/MainWindowToolBars.h"
#include "Shell/SettingsFiles.h"
#include "Shell/WebHelp.h"
#include "Engine/TestSignalWriter.h"
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QMessageBox>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QSettings>
#include <QSysInfo>
#include <QTextStream>
#include <QThread>
#include <QtMath>
#include <fcntl.h>
#include <unistd.h>

namespace {

// Set by the constructor and cleared by the destructor, so instance() answers null outside the
// object's life.
CQuillonApp* theApplication = nullptr;

const QString versionText = QStringLiteral("5.2.0.4202");

bool hasArgument(const QStringList& arguments, const char* name)
{
    // The match is exact and case-sensitive: "/Install" does not count as "/install".
    return arguments.contains(QLatin1String(name));
}

// The log holds paths and the user's name: it is the user's alone, also
// when the folder it lies in was made by someone else's rules.
void makePrivateFile(const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    // O_CREAT with mode 0600 makes a new log private from its first moment. Without O_TRUNC an
    // existing log keeps its contents, and O_CLOEXEC keeps the descriptor out of programs started
    // meanwhile.
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    if (fd >= 0)
        ::close(fd);
    // The mode given to open applies only to a file it creates, so a log that was there before is
    // narrowed here.
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

// The settings store keeps the recent files and the last folders, Qt's own
// store the file dialogs' history: the user's alone too. Qt writes each anew
// (with the default mode) whenever it changes, so both are made private at
// start and again when the program ends, and the program's store lies in a
// folder of its own that only the user may enter.
void makeSettingsStoresPrivate()
{
    const QFileDevice::Permissions file = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    const QString own = QSettings().fileName();
    const QString folder = QFileInfo(own).absolutePath();
    // A folder needs the execute bit to be entered, so it gets 0700 where the files get 0600.
    if (QDir().mkpath(folder))
        QFile::setPermissions(folder, file | QFileDevice::ExeOwner);
    for (const QString& path : {own, QSettings(QSettings::UserScope, QStringLiteral("QtProject")).fileName()}) {
        // A store that has not been written yet is passed over, not created; it gets its
        // permissions at a later call, such as the one at quit.
        if (QFileInfo(path).isFile())
            QFile::setPermissions(path, file);
    }
}

int executeProgram(const QString& program, const QStringList& arguments)
{
    // A program that cannot start or that crashes gives a negative value instead of an exit code.
    return QProcess::execute(program, arguments);
}

CQuillonApp::ProgramRunner programRunner = &executeProgram;

// The wait cursor while the sample files are made, back however the work
// ends.
class WaitCursorScope
{
public:
    WaitCursorScope()
    {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        // Handles the pending events once, so the new cursor can show before the blocking work
        // begins. Other event handlers may therefore run inside this constructor.
        QCoreApplication::processEvents();
    }
    ~WaitCursorScope() { QApplication::restoreOverrideCursor(); }
    // Override cursors form a stack: a copied scope would restore twice and take away a cursor set
    // by someone else.
    WaitCursorScope(const WaitCursorScope&) = delete;
    WaitCursorScope& operator=(const WaitCursorScope&) = delete;
};

} // namespace

// QApplication keeps the reference to argc, so argc and argv must outlive this object.
CQuillonApp::CQuillonApp(int& argc, char** argv) : QApplication(argc, argv)
{
    theApplication = this;
    // Taken from the executable's own path, not from the folder the user started in; the next line
    // then makes it the working folder.
    programFolder = QDir::toNativeSeparators(QFileInfo(QCoreApplication::applicationFilePath()).absolutePath());
    QDir::setCurrent(programFolder);
    // The helper program sets the same names: its clean-up finds the
    // per-user folders by them.
    setProgramIdentity();
    // An auto connection decides at each emit: from another thread the slot is queued to this
    // object's thread, from this thread it runs at once.
    connect(this, &CQuillonApp::playerThreadEnded, this, &CQuillonApp::onPlayerThreadEnded, Qt::AutoConnection);
}

CQuillonApp::~CQuillonApp()
{
    // A running update check ends with updateCheck, before everything else.
    updateCheck.reset();
    // The logger and the engine hold plain pointers to this object, so both are withdrawn before
    // it goes. The engine's is cleared only if it still points here, which leaves another
    // registration alone.
    Logger::setApplication(nullptr);
    if (AppEngine::getInstance().getMainApp() == this)
        AppEngine::getInstance().setMainApp(nullptr);
    theApplication = nullptr;
}

Profile& getGlobalProfile()
{
    static Profile profile;
    return profile;
}

SettingsFolders CQuillonApp::settingsFolders() const
{
    SettingsFolders folders = programSettingsFolders();
    // Overrides the folder that programSettingsFolders() gave, so the result is complete only
    // after initUserDataFolder().
    folders.userDataFolder = userDataFolder;
    return folders;
}

CQuillonApp* CQuillonApp::instance()
{
    return theApplication;
}

void CQuillonApp::initUserDataFolder()
{
    // The leading :: matters: without it the name would find the member getter, which merely
    // returns the field being set.
    userDataFolder = ::getUserDataFolder();
}

void CQuillonApp::openLogFile()
{
    QString baseName = QCoreApplication::applicationName();
    // Spaces, tabs and line breaks are taken out of the name: "My App" would give "MyApp.log".
    baseName.remove(QRegularExpression(QStringLiteral("[ \\t\\r\\n]")));
    const QString path = userDataFolder + baseName + QStringLiteral(".log");
    createFolderForFile(path);
    // Must come between making the folder and opening the log: the file needs its folder, and
    // LogFile should find it already private.
    makePrivateFile(path);
    LogFile::instance()->open(path, 3, true);
}

void CQuillonApp::logStartLines(const QStringList& arguments)
{
    Logger::logMessageWide(QStringLiteral("running ") + programNameText() + QLatin1Char(' ') + versionText);
    Logger::logMessageWide(QStringLiteral("Current dir: ") + getProgramFolder());
    Logger::logMessageWide(QStringLiteral("### Command Line Arguments: ###"));
    // The count includes the program itself as entry 0, so a start with one switch logs "argc: 2".
    Logger::logMessageWide(QStringLiteral("argc: ") + QString::number(arguments.size()));
    for (int i = 0; i < arguments.size(); ++i)
        Logger::logMessageWide(QString::number(i) + QStringLiteral(": ") + arguments[i]);
}

unsigned CQuillonApp::initializeApplication()
{
    const QStringList arguments = QCoreApplication::arguments();
    const bool installRun = hasArgument(arguments, "/install");
    // The user's locale is in force already: Qt's application object sets
    // it at construction, before any of the program's threads exist.

    installDefaultRecordingDestinationCreator();
    // First of the file steps, because the log's path begins with this folder; the log in turn is
    // open before the first start line is written.
    initUserDataFolder();
    openLogFile();
    makeSettingsStoresPrivate();
    connect(this, &QCoreApplication::aboutToQuit, this, &makeSettingsStoresPrivate);
    // From here on the logger can reach this object's Logger::AppBase callbacks; the destructor
    // ends that.
    Logger::setApplication(this);
    logStartLines(arguments);
    // Temporaries of saves that a crash or a kill interrupted.
    removeLeftoverReplacementFiles();

    if (!installRun) {
        AppEngine& engine = AppEngine::getInstance();
        engine.createImplementation(false);
        engine.setMainApp(this);
        engine.setCacheFolder(userDataFolder);
        // The pointer is not kept: the language methods find the manager through
        // LanguageManager::instance() and do nothing while that is null.
        new LanguageManager(this, settingsFolders().resourcesFolder);
        // Safe mode leaves the stored language choice unread, and shutdown() then leaves it
        // unwritten. applyLanguage() still runs, with whatever choice the manager has by itself.
        if (hasArgument(arguments, "/safemode")) {
            Logger::logMessageWide(QStringLiteral("Starting in Safe Mode"));
            engine.getOptions().setSafeMode(true);
        } else {
            loadLanguageSetting();
        }
        // Comes before the settings are loaded, since loadSettingsFiles takes the locale and the
        // user-content translator that this step prepares.
        applyLanguage();
        HotkeyTable::profileManager = &getSettingsSchemaManager();
        // The records must be bound before the files are read, or the sections would have no
        // record to fill. Kind 0 is ProfileKind::FullSettings.
        registerProfileSections(getGlobalProfile(), 0);
        const LoadedUserSettings loaded =
            loadSettingsFiles(settingsFolders(), getGlobalProfile(),
                              &stringTable.getUserContentTranslator(), LanguageManager::instance()->getLocale());
        userSettingsPath = loaded.path;
        settingsTag = loaded.tag;
        userSettingsLoaded = loaded.loaded;
        engine.openMarkerDatabase((userDataFolder + QStringLiteral("tnMetaData.db")).toUtf8());
        logSystemDiagnostics();
        SystemInfo::logSystemInfo(&stringTable, engine.getDeviceOptionsManager().getRecordingTempPath());
        logLibraryVersions();
        engine.getDeviceOptionsManager().logDeviceLists();
    } else {
        // This branch creates no engine implementation and loads no settings, so userSettingsPath
        // stays empty and a later saveUserSettings() writes nothing.
        copySampleFiles();
        Logger::logMessageWide(QStringLiteral("exit 5 231158"));
        return installRunResult;
    }

    loadApplicationFonts();
    addResourceFont(QStringLiteral("DoulosSILR.ttf"));
    addResourceFont(QStringLiteral("VozudoroVedoVadaz3.ttf"));

    AppEngine& engine = AppEngine::getInstance();
    engine.initializeEngine();
    Logger::logMessageWide(QStringLiteral("mainView was shown"));
    engine.enableInputMonitoring();
    engine.stopPlaybackAndRecording(true, true);
    Logger::logMessageWide(QStringLiteral("completed initialization"));
    return 1;
}

void CQuillonApp::logSystemDiagnostics()
{
    QString text;
    // The whole report is gathered in one string and reaches the log as a single message.
    QTextStream out(&text);
    out << "System Info:" << '\n';
    out << "Running on " << QSysInfo::prettyProductName() << '\n';
    out << "Kernel type: " << QSysInfo::kernelType() << ' ' << QSysInfo::kernelVersion() << '\n';
    out << "CPU (build / current): " << QSysInfo::buildCpuArchitecture() << " / "
        << QSysInfo::currentCpuArchitecture() << '\n';
    out << "buildAbi: " << QSysInfo::buildAbi() << '\n';
    out << '\n' << "libsndfile version: " << getSoundFileLibraryVersion() << '\n';
    out << "User: " << qEnvironmentVariable("USER") << '\n';
    logScreenDiagnostics(out);
    out.flush();
    Logger::logMessageWide(text);
}

void CQuillonApp::logScreenDiagnostics(QTextStream& out)
{
    DpiScale* dpi = DpiScale::instance();
    out << "DpiX: " << dpi->getLogicalDpiX() << "   DpiY: " << dpi->getLogicalDpiY() << '\n';
    out << '\n' << "Enumerating Screens:" << '\n';
    int number = 1;
    for (QScreen* screen : QGuiApplication::screens()) {
        const QSizeF physical = screen->physicalSize();
        // The physical size is in millimetres, and 25.4 of them make an inch: 609.6 by 457.2 mm is
        // 24 by 18 in, which gives a diagonal of 30 in.
        const double diagonal = std::sqrt(physical.width() * physical.width()
                                          + physical.height() * physical.height()) / 25.4;
        // Spans the whole virtual desktop, not this screen alone: two 1920 by 1080 screens side by
        // side log a logicalSize of 3840*1080 for each.
        const QRect virtualGeometry = screen->virtualGeometry();
        const QRect available = screen->availableGeometry();
        const QRect geometry = screen->geometry();
        out << "Screen " << number++ << ": " << screen->name() << '\n';
        out << "devicePixelRatio  :  " << screen->devicePixelRatio() << '\n';
        out << "logicalDotsPerInch:  " << screen->logicalDotsPerInchX() << '*' << screen->logicalDotsPerInchY()
            << '\n';
        out << "physicalDotsPerInch: " << screen->physicalDotsPerInchX() << '*'
            << screen->physicalDotsPerInchY() << '\n';
        out << "physicalSize:        " << physical.width() << '*' << physical.height() << "mm  Diagonal: "
            << diagonal << "in" << '\n';
        out << "logicalSize:         " << virtualGeometry.width() << '*' << virtualGeometry.height() << '\n';
        out << "availableSize:       " << available.width() << '*' << available.height() << '\n';
        out << "logical resolution:  " << screen->size().width() << '*' << screen->size().height() << '\n';
        // Dots per inch times the size in inches: 96 dpi over 508 mm is 96 times 20, so 1920.
        out << "physical resolution: " << screen->physicalDotsPerInchX() * physical.width() / 25.4 << '*'
            << screen->physicalDotsPerInchY() * physical.height() / 25.4 << '\n';
        out << "refresh rate:        " << screen->refreshRate() << '\n';
        // QRect's right and bottom are the last pixels inside: a 1920 by 1080 screen at the origin
        // logs 0,0,1919,1079.
        out << "geometry:            " << geometry.left() << ',' << geometry.top() << ',' << geometry.right()
            << ',' << geometry.bottom() << '\n';
        out << '\n';
    }
    out << '\n';
}

void CQuillonApp::logLibraryVersions()
{
    QString text;
    QTextStream out(&text);
    out << '\n' << "libsndfile version: " << getSoundFileLibraryVersion() << '\n';
    out << QString::fromStdString(getFfmpegVersionReport()) << '\n';
    out << runFfmpegExecutable() << '\n';
    out.flush();
    Logger::logMessageWide(text);
}

void CQuillonApp::loadApplicationFonts()
{
    MusicFont::registerMusicFont();
}

void CQuillonApp::addResourceFont(const QString& fileName)
{
    const QString path = getResourcePathString(fileName);
    // A missing font file is passed over and the start goes on without it.
    if (QFileInfo::exists(path))
        QFontDatabase::addApplicationFont(path);
}

int CQuillonApp::shutdown()
{
    // The options are asked only when the engine has its implementation. Safe mode holds back the
    // language alone; the user settings are saved either way.
    if (!AppEngine::getInstance().hasImplementation() || !AppEngine::getInstance().getOptions().isSafeMode())
        saveLanguageSetting();
    saveUserSettings();
    return 0;
}

void CQuillonApp::loadLanguageSetting()
{
    if (LanguageManager* manager = LanguageManager::instance())
        manager->loadSetting();
}

void CQuillonApp::saveLanguageSetting()
{
    if (LanguageManager* manager = LanguageManager::instance())
        manager->saveSetting();
}

void CQuillonApp::applyLanguage()
{
    LanguageManager* manager = LanguageManager::instance();
    if (!manager || !manager->applyLanguage())
        return;
    // These steps follow the manager's switch because they draw on its new state: the help file
    // and translations take its locale, and the note naming asks isGerman().
    resetHelpFile();
    stringTable.initTexts();
    AxisTitleTable::build(true);
    loadTranslations();
    getActiveAmbitusData().retranslateNames();
    AppEngine::getInstance().setGermanNoteNames(manager->isGerman());
}

void CQuillonApp::loadTranslations()
{
    if (LanguageManager* manager = LanguageManager::instance())
        ::loadTranslations(settingsFolders(), manager->getLocale(),
                           stringTable.getUserContentTranslator());
}

void CQuillonApp::resetHelpFile()
{
    if (LanguageManager* manager = LanguageManager::instance())
        ::resetHelpFile(programFolder, manager->getLocale());
}

bool CQuillonApp::showWebHelp(const QString& topic)
{
    // Without the leading :: this method would call itself without end.
    return ::showWebHelp(topic);
}

void CQuillonApp::OnToggleLanguage()
{
    LanguageManager* manager = LanguageManager::instance();
    if (!manager)
        return;
    // Saved before the switch, while the old language is still the applied one.
    saveUserSettings();
    manager->setLanguageIndex(LanguageManager::toggledLanguageIndex(manager->getLanguageIndex()));
    applyLanguage();
    // Installing the translators sends every widget a LanguageChange event,
    // on which the main window retranslates itself.
}

bool CQuillonApp::saveUserSettings()
{
    if (userSettingsPath.isEmpty())
        return false;
    return ::saveUserSettings(userSettingsPath, settingsTag, getGlobalProfile());
}

void CQuillonApp::applySettingsSchema(SettingsSchema& schema)
{
    profileSections.applySettingsSchema(schema, rebuildMainWindowToolBars);
}

void CQuillonApp::captureSettingsSchema(SettingsSchema& schema)
{
    profileSections.captureSettingsSchema(schema);
}

QString CQuillonApp::getSampleFolder()
{
    // The user data folder is the application-data location of these
    // names, whatever names the running process was given. Without one
    // there is no sample folder (never one relative to the working folder).
    const QString userData = ::getUserDataFolder();
    return userData.isEmpty() ? QString() : userData + QStringLiteral("Sample Files");
}

void CQuillonApp::copySampleFiles()
{
    const QString folder = getSampleFolder();
    if (folder.isEmpty())
        return;
    // Needed when this static method is called without initializeApplication(), which otherwise
    // does the same.
    installDefaultRecordingDestinationCreator();
    // The separator at the end makes the sample folder itself the folder part of the path, not
    // just its parent.
    createFolderForFile(withTrailingBackslash(folder));
    TestSignalWriter::writeAll(folder);
}

void CQuillonApp::setProgramRunnerForTesting(ProgramRunner runner)
{
    // The runner is shared by the whole process, so a test's replacement stays until it is set
    // back with null.
    programRunner = runner ? runner : &executeProgram;
}

void CQuillonApp::openSampleFiles()
{
    const QString folder = QDir::toNativeSeparators(getSampleFolder());
    if (folder.isEmpty())
        return;
    // Lives to the end of the function, so the cursor covers both the "/install" run and the copy.
    WaitCursorScope waitCursor;
    if (!TestSignalWriter::allFilesExist(folder)) {
        // The program itself writes them, as at installation: its path and
        // switch go to it as they are, without a shell between.
        const int result = programRunner(QCoreApplication::applicationFilePath(), {QStringLiteral("/install")});
        // The value is only logged; the copy below runs whatever it is. Of the 231158 that an
        // "/install" run ends with, Unix passes on the low eight bits, 246.
        qDebug() << "sample files: the \"/install\" run returned" << result;
    }
    // The sample folder itself too: the copy below writes into it.
    createFolderForFile(withTrailingBackslash(folder));
    const QString shipped = QFileInfo(getResourcePathString(QStringLiteral("Sample Files/"))).absoluteFilePath();
    // With false, files the user already has in the sample folder are kept.
    copyFolderContents(shipped, folder, false);
}

void CQuillonApp::updateLayout(const char* reason, const char* source, int32_t line)
{
    // windowCalls() takes mainWindow afresh at each call, here and in the forwarding methods
    // below, so setMainWindow() takes effect at once.
    windowCalls().updateLayout(reason, source, line);
}

void CQuillonApp::newDocument()
{
    windowCalls().newDocument();
}

bool CQuillonApp::openMarkerFile(const FileMarker& marker, bool& opened)
{
    return windowCalls().openMarkerFile(marker, opened);
}

void CQuillonApp::updateAcceleratorTable()
{
    windowCalls().updateAcceleratorTable();
}

void CQuillonApp::saveDockLayout(Options::AuxWindowLayout& layout)
{
    (void)layout;
}

void CQuillonApp::restoreDockLayout(const Options::AuxWindowLayout& layout)
{
    (void)layout;
}

bool CQuillonApp::popupMenuAtWindow(int32_t menu, const QPoint& globalPosition, bool showExtra)
{
    return windowCalls().popupMenu(menu, globalPosition, showExtra);
}

bool CQuillonApp::popupMenuAtWidget(int32_t menu, const QPoint& position, QWidget* widget, bool showExtra)
{
    return windowCalls().popupMenuAtWidget(menu, position, widget, showExtra);
}

void CQuillonApp::setContinuousRendering(bool on)
{
    windowCalls().setContinuousRendering(on);
}

void CQuillonApp::loadFile(const QString& fileName)
{
    windowCalls().loadFile(fileName);
}

bool CQuillonApp::OpenDocumentFile(const QString& fileName)
{
    return windowCalls().openDocumentFile(fileName);
}

QString CQuillonApp::loadString(int id)
{
    (void)id;
    return QStringLiteral("CQuillonApp::loadString not yet ported");
}

void CQuillonApp::showMessage(const QString& text)
{
    // Has no parent, so it also works before a main window exists. The call returns only when the
    // user has closed the box.
    QMessageBox::warning(nullptr, tr("Application message"), text, QMessageBox::Ok);
}

void CQuillonApp::showNotice(const QString& text)
{
    // Without a main window the notice is dropped, unlike showMessage(), which still shows its
    // box.
    if (mainWindow)
        mainWindow->getMainStatusBar().showNotice(text);
}

void CQuillonApp::onPlayerThreadEnded(int exitCode)
{
    // Last step of the player thread's way back: the emitted signal brings the exit code to this
    // slot, which hands it to the engine.
    AppEngine::getInstance().onPlayerThreadEnded(exitCode);
}
