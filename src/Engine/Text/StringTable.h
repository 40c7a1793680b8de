#pragma once
#include "Text/Format.h"
#include <QString>

// The process-wide table of translated user-interface texts, addressed by a
// numeric id (the position of the text in the table). The user interface owns
// the only implementation and registers it while it lives; every subsystem
// looks texts up through getInstance().
//
// The table is not deleted through this interface: its destructor is
// protected and not virtual, so an instance is always destroyed through its
// concrete class.
class StringTable
{
public:
    StringTable(const StringTable&) = delete;
    StringTable& operator=(const StringTable&) = delete;

    // The stored text of the id, owned by the table and valid until the next
    // initTexts(). Ids are not range-checked: callers pass only ids the table
    // holds.
    virtual const QString* getEntry(int id) const = 0;
    // out becomes a copy of the text of the id.
    virtual void getText(int id, QString& out) const = 0;
    // out becomes the text of the id as the engine's wide text.
    virtual void getTextW(int id, QString& out) const = 0;
    // out becomes the text of the id used as a printf format over args
    // (the program's conventions of formatPrintf: %s takes any text).
    virtual void formatTextW(int id, QString& out, FormatArgs args) const = 0;
    // The translation of a text the user or a settings file supplied, or the
    // text unchanged when none is known. While settings are read in overlay
    // mode the text is returned unchanged without a lookup.
    virtual QString translateUserContent(const QString& text) = 0;
    // Fills the table again in the current display language.
    virtual void initTexts() = 0;

    // Convenience form: formatTextW(id, out, 1.5, QString("a"), ...).
    // Derived classes bring it into scope with `using StringTable::formatTextW;`.
    template <typename... Args>
    void formatTextW(int id, QString& out, const Args&... args) const
    {
        formatTextW(id, out, FormatArgs{FormatArg(args)...});
    }

    // The registered table, or null before the user interface has built it and
    // after it has destroyed it.
    static StringTable* getInstance();
    // The text of the id in the registered table; whenNoTable while none is
    // registered (tests, the engine before the user interface).
    static QString textOf(int id, const QString& whenNoTable = QString());

protected:
    StringTable() = default;
    ~StringTable() = default;

    // Registers (or, with null, unregisters) the process-wide table. Called by
    // the implementation's constructor and destructor on the GUI thread only.
    static void setInstance(StringTable* table);
};
