#pragma once

// Number of texts of the user-interface string table (ids 0 to 555).
constexpr int stringTextCount = 556;

// The English source text (UTF-8) of a string id, as handed to Qt's
// translation in the context "StringTableQt"; an empty text for an id outside
// the table.
const char* stringTextSource(int id);
