#pragma once
#include "Settings/LoadableFromXML.h"
#include <QMap>
#include <QString>

// Translations of names that settings files store in one language: preset
// names, their categories, the hidden presets and the category order. The
// list comes from a comma-separated text file of the display language; the
// preset stores pass every stored name through translateUserText while they
// read the shipped default settings.
//
// File format: UTF-8 unless a byte-order mark names UTF-16 or UTF-32. Any run
// of carriage returns and line feeds is one line break. A line splits at
// commas; a field that begins with a double quote runs to the next double
// quote (quotes removed, commas kept; no escape), and a double quote inside an
// unquoted field ends that field and opens a quoted one. Empty fields are
// dropped. A line with exactly two fields pairs a stored name with its
// translation; other lines are ignored. Blanks belong to the fields. When a
// name occurs on several lines the last one wins.
class UserContentTranslator : public LoadableFromXML
{
public:
    UserContentTranslator() = default;
    ~UserContentTranslator() override = default;

    // Replaces the content with the entries of the file (both maps are
    // emptied first, so a failed load leaves nothing) and returns true. The
    // element name is not used: the file is not XML. IOException when the
    // file is missing or cannot be read.
    bool loadFromFile(const QString& path, const QString* childName = nullptr) override;

    // The translation of the name, or the name itself when there is none.
    // Every lookup is recorded with its translation (empty when none). While
    // the user's own settings are read (LoadableFromXML::isOverlayMode) names
    // come back unchanged and nothing is recorded: what the user saved stays
    // as it is.
    QString translateUserText(const QString& text);

    // The file is not XML: reading or writing an element does nothing.
    void read(AdvXMLParser::Element& element) override;
    void write(AdvXMLParser::Element& element) override;

    // Stored name -> translation, as read from the file.
    const QMap<QString, QString>& getTranslations() const { return translations; }
    // Every name looked up since the last load -> its translation, or an
    // empty text when there was none.
    const QMap<QString, QString>& getQueried() const { return queried; }

private:
    QMap<QString, QString> translations;
    QMap<QString, QString> queried;
};
