#pragma once
// Shared pieces of the session and marker-store tests.
#include "Sessions/SqliteAccess.h"
#include <QString>
#include <string>

namespace SessionTestSupport {

// A second connection on a database file, opened on first use, to look at
// what was stored.
inline sqlite3x::sqlite3_connection& openedOn(sqlite3x::sqlite3_connection& connection, const QString& path)
{
    if (!connection.isOpen())
        connection.open16(path);
    return connection;
}

// The rows of a query, columns joined by "|", rows by ";".
inline std::string queryRows(sqlite3x::sqlite3_connection& connection, const std::string& sql)
{
    sqlite3x::sqlite3_command command(connection, sql);
    sqlite3x::sqlite3_cursor cursor = command.executecursor();
    std::string out;
    while (cursor.step()) {
        if (!out.empty())
            out += ";";
        for (int i = 0; i < command.getColumnCount(); ++i)
            out += (i ? "|" : "") + cursor.getstring(i);
    }
    return out;
}

}  // namespace SessionTestSupport
