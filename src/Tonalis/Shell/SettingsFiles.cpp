#include "Shell/SettingsFiles.h"
#include "Analysis/AnalysisView.h"
#include "Engine/AppEngine.h"
#include "Options/AmbitusData.h"
#include "Options/IPAChartData.h"
#include "Options/QuillonOptions.h"
#include "Platform/FileUtils.h"
#include "Platform/ResourcePath.h"
#include "Settings/ColorGradientModel.h"
#include "Settings/ColorTable.h"
#include "Settings/FontTable.h"
#include "Settings/HotkeyTable.h"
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
#include <QFileInfo>
#include <QMessageBox>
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
    try {
        record.loadFromFilePath(path);
        return true;
    } catch (const std::exception& error) {
        QMessageBox::warning(boxParent(), QCoreApplication::translate("SettingsFiles", "ERROR"),
                             QStringLiteral("Error opening ") + path + QStringLiteral(":\r\n") + exceptionText(error),
                             QMessageBox::Ok);
        return false;
    }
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
    if (const FontAndColorSchema* scheme = getFontAndColorSchemaManager().currentSchema) {
        scheme->colorTable.applyWithOverrides(options.getColorGradient().linkedColors);
        FontTable::getInstance() = scheme->fontTable;
    }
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
