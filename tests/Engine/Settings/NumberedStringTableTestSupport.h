#pragma once
#include "TestSupport.h"
#include <QString>

// A string table whose text of id n is "text n".
struct NumberedStringTable : FakeStringTable
{
    NumberedStringTable() { textPrefix = QStringLiteral("text "); }
};
