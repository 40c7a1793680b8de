/*
 * Turns a stored index into a locale, and the locale into installed translators. Loading or
 * setting the index changes chosenIndex alone; getLocale derives the locale from it on each call,
 * and applyLanguage has to follow before the default locale and the translators change. A
 * file-level pointer, set by the constructor and cleared by the destructor, gives other code the
 * live object.
 */
#include "Shell/LanguageManager.h"
#include "Platform/ResourcePath.h"
#include <QCoreApplication>
#include <QSettings>

namespace {

LanguageManager* theInstance = nullptr;

const char* const languageSettingsGroup = "application";
const char* const settingsKey = "language";
// A new case in getLocale needs this raised too: a stored 5 is read back as 0, so the choice would
// be lost at the next load.
constexpr int highestStoredIndex = 4;

QLocale englishUs()
{
    return QLocale(QLocale::English, QLocale::UnitedStates);
}

} // namespace

LanguageManager::LanguageManager(QObject* parent, const QString& translatorFolder)
    : QObject(parent), translatorFolder(translatorFolder)
{
    theInstance = this;
}

LanguageManager::~LanguageManager()
{
    // The translators remove themselves from the application as they go.
    if (theInstance == this)
        theInstance = nullptr;
}

LanguageManager* LanguageManager::instance()
{
    return theInstance;
}

QStringList LanguageManager::getLanguageNames() const
{
    // Translated on each call, so the names follow the translators installed at that moment.
    return {tr("Use system language"), tr("English"), tr("German"), tr("Polish")};
}

QLocale LanguageManager::getLocale() const
{
    switch (chosenIndex) {
    case 0: {
        const QLocale system = systemLocale();
        // A supported system locale is returned whole, with its territory: German (Austria) stays
        // de_AT, while index 2 gives de_DE. A French system ends at en_US.
        switch (system.language()) {
        case QLocale::English:
        case QLocale::German:
        case QLocale::Polish:
        case QLocale::Russian:
            return system;
        default:
            return englishUs();
        }
    }
    case 2: return QLocale(QLocale::German, QLocale::Germany);
    case 3: return QLocale(QLocale::Polish, QLocale::Poland);
    case 4: return QLocale(QLocale::Russian, QLocale::Russia);
    default: return englishUs();
    }
}

bool LanguageManager::isGerman() const
{
    return getLocale().language() == QLocale::German;
}

void LanguageManager::loadSetting()
{
    QSettings settings;
    loadSetting(settings);
}

void LanguageManager::saveSetting() const
{
    QSettings settings;
    saveSetting(settings);
}

void LanguageManager::loadSetting(QSettings& settings)
{
    settings.beginGroup(QLatin1String(languageSettingsGroup));
    bool isNumber = false;
    // An absent key gives the default 0, which converts; text such as "abc" makes isNumber false.
    // That and a number like 7 both end as 0 below.
    const int stored = settings.value(QLatin1String(settingsKey), 0).toInt(&isNumber);
    settings.endGroup();
    chosenIndex = isNumber && stored >= 0 && stored <= highestStoredIndex ? stored : 0;
}

void LanguageManager::saveSetting(QSettings& settings) const
{
    settings.beginGroup(QLatin1String(languageSettingsGroup));
    settings.setValue(QLatin1String(settingsKey), chosenIndex);
    settings.endGroup();
}

bool LanguageManager::applyLanguage()
{
    // The flag lets the first call through, when both indexes can still be 0 and would look
    // already applied.
    if (applied && appliedIndex == chosenIndex)
        return false;

    const QLocale locale = getLocale();
    QLocale::setDefault(locale);

    // Both are taken out before loading, so a translator whose file fails to load stays
    // uninstalled. Qt searches the translator installed last first, so the program's texts come
    // before Qt's own.
    QCoreApplication::removeTranslator(&qtTranslator);
    QCoreApplication::removeTranslator(&programTranslator);
    const QString localeName = locale.name();
    if (loadTranslator(qtTranslator, QStringLiteral("qt_"), localeName))
        QCoreApplication::installTranslator(&qtTranslator);
    if (loadTranslator(programTranslator, QStringLiteral("tn_"), localeName))
        QCoreApplication::installTranslator(&programTranslator);

    appliedIndex = chosenIndex;
    applied = true;
    return true;
}

int LanguageManager::toggledLanguageIndex(int chosen)
{
    return chosen == 1 ? 2 : 1;
}

QString LanguageManager::translationsFileName(const QLocale& locale)
{
    switch (locale.language()) {
    case QLocale::German: return QStringLiteral("TranslationsDE.tn");
    case QLocale::Polish: return QStringLiteral("TranslationsPL.tn");
    default: return QStringLiteral("TranslationsEN.tn");
    }
}

QLocale LanguageManager::systemLocale() const
{
    return QLocale::system();
}

bool LanguageManager::loadTranslator(QTranslator& translator, const QString& prefix, const QString& localeName) const
{
    // QTranslator::load tries "<name>.qm", then "<name>", then the name cut
    // at each "_" from the right ("tn_ru_RU" falls back to "tn_ru"). A failed
    // load leaves the translator empty.
    const QString fileName = prefix + localeName;
    if (!translatorFolder.isEmpty())
        return translator.load(fileName, translatorFolder);
    // The resources folder, as the other resources are looked up: beside the
    // program, then in the development tree's "Resources" folder.
    const QString programFolder = getProgramFolder();
    // The parts are joined without a separator, so the program folder has to end with "/".
    return translator.load(fileName, programFolder)
           || translator.load(fileName, programFolder + QStringLiteral("../../Resources/"));
}
