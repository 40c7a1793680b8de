#include "Text/StringTable.h"
#include <atomic>

namespace {

// Written by the GUI thread at start-up and shut-down, read from any thread
// in between.
std::atomic<StringTable*> instance{nullptr};

} // namespace

StringTable* StringTable::getInstance()
{
    return instance.load(std::memory_order_acquire);
}

QString StringTable::textOf(int id, const QString& whenNoTable)
{
    const StringTable* table = getInstance();
    if (!table)
        return whenNoTable;
    QString text;
    table->getText(id, text);
    return text;
}

void StringTable::setInstance(StringTable* table)
{
    instance.store(table, std::memory_order_release);
}
