#pragma once
#include <QString>
#include <cstdint>

// The fixed table between the main window's command ids and their "ID_"
// names. Settings documents store commands by name, never by number. Ids
// lie between 0 and 325 (118 has no name); noCommand stands for none.
// The table fills itself on first use and never changes afterwards.
class CommandNameTable
{
public:
    static constexpr int32_t noCommand = 326;
    // One above the highest id.
    static constexpr int32_t idCount = 326;

    // Fills the table unless it is filled already. Every lookup calls it.
    static void fill();
    // The id whose name equals the text exactly (no folding of case or
    // blanks); noCommand when none does.
    static int32_t getId(const QString& name);
    // The name of the id; an empty text for an id without one (noCommand,
    // 118, negative or too large ids).
    static QString getName(int32_t id);
};
