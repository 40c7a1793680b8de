#include "Shell/SettingsFiles.h"
#include "Analysis/AnalysisView.h"
#include "Engine/AppEngine.h"
#include "Options/AmbitusData.h"
#include "Options/IPAChartData.h"
#include "Options/QuillonOptions.h"
#include "Platform/FileUtils.h"
#include "Platform/LogFile.h"
#include "Platform/ResourcePath.h"
#include "Settings/ColorGradientModel.h"
#include "Settings/ColorTable.h"
#include "Settings/FontTable.h"
#include "Settings/HotkeyTable.h"
#include "Settings/LoadableFromXML.h"
#include "Settings/Profile.h"
#include "Settings/SettingsSchema.h"
#include "Settings/ToolbarSchema.h"
#include "Shell/LanguageManager.h"
#include "Shell/ProfileSections.h"
#include "Shell/UserContentTranslator.h"
#include "Tones/ToneGeneratorOptions.h"
#include "Util/Exceptions.h"
#include <QApplication>
#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QStringList>
#include <QWidget>
#include <exception>

namespace {

const QString defaultSettingsName = QStringLiteral("DefaultSettings.tn");
const QString userSettingsName = QStringLiteral("UserSettings.tn");
const QString defaultSliderLayoutName = QStringLiteral("DefaultSliderLayout.tn");
const QString defaultPresetName = QStringLiteral("Standard");

// The program's messages carry a wide text; other exceptions only their
// narrow one.
QString exceptionText(const std::exception& error)
{
    if (const auto* own = dynamic_cast<const NMException*>(&error)) return own->getMessage();
    return QString::fromLocal8Bit(error.what());
}

QWidget* boxParent()
{
    return QApplication::activeWindow();
}

// What a settings file that did not load has wrong, in one line: the
// parser's words with the place, not the settings text itself.
QString loadFailureReason(const std::exception& error)
{
    if (const auto* invalid = dynamic_cast<const InvalidXMLException*>(&error)) return invalid->getReason();
    return exceptionText(error);
}

constexpr int excerptCharacterLimit = 200;
// The box shows the excerpt in lines of this many characters: a settings text
// without blanks would otherwise widen the box past the screen.
constexpr int excerptLineLength = 50;

// The characters of the text's beginning as a message shows them, each one
// plain or as its escape, together at most excerptCharacterLimit long.
QStringList excerptPieces(const QString& text)
{
    QStringList pieces;
    int length = 0;
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        QString piece;
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            piece = text.mid(i, 2);
        } else if (c.isSurrogate()) {
            piece = QStringLiteral("\\u") + QString::number(c.unicode(), 16).toUpper();
        } else if (c == QLatin1Char('\n')) {
            piece = QStringLiteral("\\n");
        } else if (c == QLatin1Char('\r')) {
            piece = QStringLiteral("\\r");
        } else if (c == QLatin1Char('\t')) {
            piece = QStringLiteral("\\t");
        } else if (c.category() == QChar::Separator_Line || c.category() == QChar::Separator_Paragraph) {
            piece = QStringLiteral("\\u") + QString::number(c.unicode(), 16).toUpper();
        } else if (c.category() == QChar::Other_Control) {
            piece = QStringLiteral("\\x") + QString::number(c.unicode(), 16).toUpper().rightJustified(2, QLatin1Char('0'));
        } else {
            piece = QString(c);
        }
        if (length + piece.size() > excerptCharacterLimit) break;
        length += piece.size();
        pieces << piece;
        // A pair is one piece made of two characters of the text.
        if (piece.size() == 2 && piece.at(0).isHighSurrogate()) ++i;
    }
    return pieces;
}

// The excerpt in lines of excerptLineLength, broken between pieces.
QString wrappedExcerpt(const QStringList& pieces)
{
    QString out;
    int lineLength = 0;
    for (const QString& piece : pieces) {
        if (lineLength > 0 && lineLength + piece.size() > excerptLineLength) {
            out += QLatin1Char('\n');
            lineLength = 0;
        }
        out += piece;
        lineLength += piece.size();
    }
    return out;
}

// The text of a settings file for its excerpt; false when it cannot be read.
bool readSettingsTextForExcerpt(const QString& path, QString& text)
{
    try {
        return readTextFile(path, text);
    } catch (const std::exception&) {
        return false;
    }
}

// Says that the file did not load: one line in the log, then the box.
// A user's own file is moved aside first (userPath is emptied when it
// cannot be), so that the box can say where it is.
void reportSettingsLoadFailure(const QString& path, QString reason, bool isUserFile, QString& userPath)
{
    QString fileText;
    // Whatever the parser makes of no text at all, this says it plainly.
    if (readSettingsTextForExcerpt(path, fileText) && fileText.isEmpty()) reason = QStringLiteral("The file is empty.");
    const QString excerpt = wrappedExcerpt(excerptPieces(fileText));
    QString fate;
    QString logged = QStringLiteral("Settings file '") + path + QStringLiteral("' did not load");
    if (isUserFile) {
        QString error;
        const QString kept = keepBrokenSettingsFile(path, QDateTime::currentDateTime(), &error);
        if (!kept.isEmpty()) {
            fate = QStringLiteral("The file was kept as ") + kept
                   + QStringLiteral(". The program goes on without the settings it holds.");
            logged += QStringLiteral(" (kept as '") + kept + QStringLiteral("')");
        } else {
            userPath.clear();
            fate = QStringLiteral("The file could not be kept under another name (") + error
                   + QStringLiteral("). The program goes on without the settings it holds and does not write over "
                                    "the file.");
            logged += QStringLiteral(" (not moved aside: ") + error + QStringLiteral("; it is not written over)");
        }
    }
    logged += QStringLiteral(": ") + reason;
    // One line whatever the reason holds.
    logged.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    Logger::logErrorString(logged);

    QString text = QStringLiteral("Error opening ") + path + QStringLiteral(":\r\n") + reason;
    if (!fate.isEmpty()) text += QStringLiteral("\n\n") + fate;
    if (!excerpt.isEmpty()) text += QStringLiteral("\n\nThe file begins with:\n") + excerpt;
    QMessageBox box(QMessageBox::Warning, QCoreApplication::translate("SettingsFiles", "ERROR"), text, QMessageBox::Ok,
                    boxParent());
    // The excerpt is the file's text: markup in it is shown, never rendered.
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

void setDefaultPresetNames()
{
    getColorGradientSchemaManager().setDefaultSchemaName(defaultPresetName);
    getAmbitusSchemaManager().setDefaultSchemaName(defaultPresetName);
    getFontAndColorSchemaManager().setDefaultSchemaName(defaultPresetName);
    getHotkeySchemaManager().setDefaultSchemaName(defaultPresetName);
    getToolbarSchemaManager().setDefaultSchemaName(defaultPresetName);
    getToneGeneratorSchemaManager().setDefaultSchemaName(defaultPresetName);
    getIPAChartSchemaManager().setDefaultSchemaName(defaultPresetName);
    getAnalysisViewSchemaManager().setDefaultSchemaName(defaultPresetName);
    getSettingsSchemaManager().setDefaultSchemaName(defaultPresetName);
}

} // namespace

SettingsFolders programSettingsFolders()
{
    // Resources lie beside the program or, in a development tree, in
    // "../../Resources/": the folder is the one that holds the defaults file
    // (an empty name would always give the program's own folder).
    const QString defaults = getResourcePathString(defaultSettingsName);
    return {withTrailingBackslash(getUserDataFolder()),
            withTrailingBackslash(QFileInfo(defaults).absolutePath())};
}

bool loadXmlSettingsFile(const SettingsFolders& folders, const QString& fileName, QString& userPath,
                         LoadableFromXML& record, bool allowResources, bool allowUser)
{
    QString path;
    if (allowUser) {
        path = folders.userDataFolder + fileName;
        userPath = path;
    }
    if (path.isEmpty() || !fileExists(path)) {
        if (!allowResources) return false;
        path = folders.resourcesFolder + fileName;
        if (!fileExists(path)) return false;
    }
    QString reason;
    try {
        if (record.loadFromFilePath(path)) return true;
        reason = QStringLiteral("The file is empty.");
    } catch (const std::exception& error) {
        reason = loadFailureReason(error);
    }
    reportSettingsLoadFailure(path, reason, allowUser && path == userPath, userPath);
    return false;
}

QString keepBrokenSettingsFile(const QString& path, const QDateTime& time, QString* error)
{
    const QString base = path + QStringLiteral(".broken-") + time.toString(QStringLiteral("yyyyMMdd-hhmmss"));
    // QFile::rename never replaces an existing file: a name taken meanwhile
    // by another instance only moves this one to the next number.
    QFile file(path);
    for (int number = 1; number <= 1000; ++number) {
        const QString name = number == 1 ? base : base + QLatin1Char('-') + QString::number(number);
        if (QFileInfo::exists(name) || QFileInfo(name).isSymLink()) continue;
        if (file.rename(name)) return name;
        if (!QFileInfo::exists(name)) break;  // failed for another reason than the name
    }
    if (error) *error = file.errorString();
    return QString();
}

QString settingsTextExcerpt(const QString& text)
{
    return excerptPieces(text).join(QString());
}

void loadTranslations(const SettingsFolders& folders, const QLocale& language, UserContentTranslator& translator)
{
    QString unusedPath;
    loadXmlSettingsFile(folders, LanguageManager::translationsFileName(language), unusedPath, translator, true, true);
}

LoadedUserSettings loadSettingsFiles(const SettingsFolders& folders, Profile& global,
                                     UserContentTranslator* translator, const QLocale& language)
{
    LocaleGuard guard;
    LoadedUserSettings result;

    setDefaultPresetNames();
    if (translator) loadTranslations(folders, language, *translator);

    QString unusedPath;
    loadXmlSettingsFile(folders, defaultSettingsName, unusedPath, global, true, false);
    readAllRegisteredRecords(global);

    {
        // The user's file only overrides what it holds, and the names it
        // stores are taken as they are.
        LoadableFromXML::OverlayScope overlay;
        result.loaded = loadXmlSettingsFile(folders, userSettingsName, result.path, global, false, true);
        if (result.loaded) {
            result.tag = global.tag;
            global.readRegisteredRecords(false);
        }
    }

    applyCurrentPresets();

    Profile sliderLayout;
    registerProfileSections(sliderLayout, ProfileKind::SliderLayoutFile);
    if (loadXmlSettingsFile(folders, defaultSliderLayoutName, unusedPath, sliderLayout, true, true))
        sliderLayout.readRegisteredRecords(false);

    AppEngine& engine = *AppEngine::getCurrent();
    engine.applySettings();
    engine.setGermanNoteNames(language.language() == QLocale::German);
    return result;
}

void applyCurrentPresets()
{
    AppEngine& engine = *AppEngine::getCurrent();
    Options::QuillonOptions& options = engine.getOptions();

    if (const ColorGradientModel* gradient = getColorGradientSchemaManager().currentSchema)
        options.getColorGradient() = *gradient;
    if (const FontAndColorSchema* scheme = getFontAndColorSchemaManager().currentSchema)
        scheme->makeCurrent(&options.getColorGradient().linkedColors);
    if (const Options::AmbitusData* ranges = getAmbitusSchemaManager().currentSchema)
        getActiveAmbitusData() = *ranges;
    if (const IPAChartData* chart = getIPAChartSchemaManager().currentSchema) engine.getIPAChartData() = *chart;
    if (const AnalysisViewData* view = getAnalysisViewSchemaManager().currentSchema)
        engine.getAnalysisViewData() = *view;
    if (const HotkeySchema* hotkeys = getHotkeySchemaManager().currentSchema)
        HotkeyTable::getInstance() = hotkeys->table;
    if (const ToolbarSchema* toolbars = getToolbarSchemaManager().currentSchema) {
        ToolbarTable::ToolbarTableInstance& table = ToolbarTable::getInstance();
        if (&table != &toolbars->table) table.rows = toolbars->table.rows;
    }
}

bool saveUserSettings(const QString& path, QString& tag, Profile& global)
{
    // No path: the user settings were never looked for (the "/install" run).
    if (path.isEmpty()) return false;
    try {
        LocaleGuard guard;
        AppEngine* engine = AppEngine::getCurrent();
        if (engine && engine->hasImplementation()) engine->updateOptionsFromEngine();

        // A new document: a record that now holds its defaults writes
        // nothing, and its older section must not come back from the file.
        Profile copy(global, false);
        if (tag.isEmpty()) tag = createUuidText();
        copy.tag = tag;
        copy.writeRegisteredRecords(true, false);
        copy.saveToFile(path);
        return true;
    } catch (const std::exception& error) {
        QMessageBox::critical(boxParent(), QStringLiteral("Unhandled Exception"), exceptionText(error),
                              QMessageBox::Ok);
        return false;
    }
}
