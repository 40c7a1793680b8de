#pragma once
#include "Text/StringTable.h"
#include <QHash>
#include <QObject>
#include <QPair>
#include <QString>
#include <QVector>

// The user interface's string table: the 556 texts of the program, each
// translated in the context "StringTableQt" (this class's name) when the
// table is filled, so lookups always speak the current display language.
// The application holds exactly one; while it lives it is the table that
// StringTable::getInstance() returns.
class StringTableQt : public QObject, public StringTable
{
    Q_OBJECT

public:
    // A stored user-content text that was looked up, with its translation
    // (empty when none was known).
    using UserContentQuery = QPair<QString, QString>;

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

    // Translations of stored names (preset names and the like), keyed by the
    // stored text. Empty until the application loads them.
    void setUserContentTranslations(const QHash<QString, QString>& translations);
    // Every distinct text translateUserContent looked up, in the order of the
    // first lookup.
    const QVector<UserContentQuery>& getQueriedUserContent() const { return queriedUserContent; }

private:
    QVector<QString> texts;
    QHash<QString, QString> userContentTranslations;
    QVector<UserContentQuery> queriedUserContent;
    QHash<QString, int> queriedIndex;
};
