#pragma once
#include <QLocale>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTranslator>

class QSettings;

// The user's choice of display language: kept as an index, stored in the Qt
// settings store, mapped to a locale and applied by installing the Qt and the
// program translators of that locale.
//
//   index  shown as               locale
//   0      "Use system language"  the system locale when it is English, German,
//                                 Polish or Russian, else English (United States)
//   1      "English"              English (United States)
//   2      "German"               German (Germany)
//   3      "Polish"               Polish (Poland)
//   4      (not offered)          Russian (Russian Federation)
//   other  (not offered)          English (United States)
//
// One instance per process, made by the application on the GUI thread.
class LanguageManager : public QObject
{
    Q_OBJECT

public:
    // translatorFolder holds the translator files "qt_<locale>.qm" and
    // "tn_<locale>.qm" (ending with "/"); empty means the resources folder:
    // beside the program, else "../../Resources/" above it.
    explicit LanguageManager(QObject* parent = nullptr, const QString& translatorFolder = QString());
    ~LanguageManager() override;

    // The live instance, or null.
    static LanguageManager* instance();

    int getLanguageIndex() const { return chosenIndex; }
    // Sets the choice without applying it.
    void setLanguageIndex(int index) { chosenIndex = index; }

    // "Use system language", "English", "German", "Polish", translated; the
    // position is the index.
    QStringList getLanguageNames() const;
    QLocale getLocale() const;
    bool isGerman() const;

    // The choice from the group "application", key "language" of the Qt
    // settings store (0 when absent or outside 0..4), and back.
    void loadSetting();
    void saveSetting() const;
    void loadSetting(QSettings& settings);
    void saveSetting(QSettings& settings) const;

    // Makes the chosen locale the default one and installs its translators
    // (each only when its file loads). False, doing nothing, when this choice
    // is the one applied last.
    bool applyLanguage();

    // The language toggle: English goes to German, everything else to English.
    static int toggledLanguageIndex(int chosen);
    // The user-content translations file of the locale's language:
    // "TranslationsDE.tn", "TranslationsPL.tn", else "TranslationsEN.tn".
    static QString translationsFileName(const QLocale& locale);

protected:
    // The locale of the system; a test can stand in another one.
    virtual QLocale systemLocale() const;

private:
    bool loadTranslator(QTranslator& translator, const QString& prefix, const QString& localeName) const;

    QTranslator qtTranslator;
    QTranslator programTranslator;
    QString translatorFolder;
    int chosenIndex = 0;
    int appliedIndex = 0;
    bool applied = false;
};
