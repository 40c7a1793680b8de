#pragma once
#include "Shell/UserContentTranslator.h"
#include "Text/StringTable.h"
#include <QObject>
#include <QStringList>
#include <QString>
#include <QVector>

// The user interface's string table: the 556 texts of the program, each
// translated in the context "StringTableQt" (this class's name) when the
// table is filled, so lookups always speak the current display language.
// The application holds exactly one; while it lives it is the table that
// StringTable::getInstance() returns.
//
// A translation is taken only when its printf conversions are those of the
// English text (same number, order and kinds): the engine formats these texts
// with its own arguments, and a translation asking for other ones would put
// wrong values in. Otherwise the English text stands.
class StringTableQt : public QObject, public StringTable
{
    Q_OBJECT

public:
    StringTableQt();
    ~StringTableQt() override;

    // The Qt form of formatting: the entry with Qt's printf conventions, where
    // "%s" takes a UTF-8 narrow text.
    virtual void formatText(int id, QString& out, FormatArgs args) const;
    virtual QString emptyText() const;

    const QString* getEntry(int id) const override;
    void getText(int id, QString& out) const override;
    void getTextW(int id, QString& out) const override;
    void formatTextW(int id, QString& out, FormatArgs args) const override;
    QString translateUserContent(const QString& text) override;
    void initTexts() override;

    using StringTable::formatTextW;
    template <typename... Args>
    void formatText(int id, QString& out, const Args&... args) const
    {
        formatText(id, out, FormatArgs{FormatArg(args)...});
    }

    // Number of texts; 556 after every fill.
    int getTextCount() const { return texts.size(); }

    // Translations of stored names (preset names and the like); empty until
    // the application loads the file of the display language into it.
    UserContentTranslator& getUserContentTranslator() { return userContent; }

    // The printf conversions of a text as the program's formatter reads them,
    // one letter per argument taken: "i" signed and "u" unsigned integer
    // (each followed by its bit count), "f" floating point, "s" text, "c"
    // character, "p" pointer, "n" count; a "*" width or precision is an "i32"
    // of its own. Flags, widths and precisions do not count.
    static QStringList printfConversions(const QString& text);

private:
    QVector<QString> texts;
    UserContentTranslator userContent;
};
