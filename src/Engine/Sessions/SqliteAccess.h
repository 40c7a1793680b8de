#pragma once
#include "Text/Format.h"
#include <QString>
#include <cstdint>
#include <exception>
#include <string>

struct sqlite3;
struct sqlite3_stmt;

// A small object layer over SQLite's C interface: a connection, prepared
// commands with bound parameters, cursors over their rows and a transaction
// scope. Every failure of SQLite becomes a thrown database_error; nothing is
// logged here. Destructors never throw.
namespace sqlite3x
{
class sqlite3_connection;
class sqlite3_command;

// The one exception of the layer; the message is narrow UTF-8 text.
class database_error : public std::exception
{
public:
    explicit database_error(const char* message);
    explicit database_error(const std::string& message);

    // printf-style text (the program's formatter; %s takes narrow UTF-8 or
    // wide text). The result is held to 2047 bytes (or twice the format's
    // length less one for formats of 1025 bytes or more); a longer one is cut
    // and ends in "...".
    static database_error format(const char* format, FormatArgs args);
    template <typename... Args>
    static database_error formatted(const char* fmt, const Args&... args)
    {
        return format(fmt, {FormatArg(args)...});
    }
    // "sqlite3_connection[" + name + "]: " + the connection's error text.
    static database_error fromConnection(const sqlite3_connection& connection);

    const char* what() const noexcept override { return message.c_str(); }
    const std::string& getMessage() const { return message; }

private:
    std::string message;
};

// One database connection. Closed after default construction.
class sqlite3_connection
{
public:
    sqlite3_connection();
    // Opens the file named by the wide text (open16).
    explicit sqlite3_connection(const QString& name);
    virtual ~sqlite3_connection();

    sqlite3_connection(const sqlite3_connection&) = delete;
    sqlite3_connection& operator=(const sqlite3_connection&) = delete;

    // Opens (creating when missing) the file of the UTF-8 name; an open
    // handle is closed first. Throws "unable to open database %s".
    virtual void open(const char* name);
    // Opens the file of the wide name (passed to SQLite as UTF-8); an open
    // handle is closed first. Throws "unable to open database". The name
    // shown in error texts stays empty.
    void open16(const QString& name);
    // Nothing while closed. Throws the connection error when SQLite refuses.
    void close();
    bool isOpen() const { return db != nullptr; }

    // SQLite's text for the last failure, or empty while closed.
    std::string errmsg() const;
    const std::string& getName() const { return name; }
    ::sqlite3* handle() const { return db; }

    // Build a command for the first statement of the text and run it. Throw
    // "database is not open" while closed.
    void executenonquery(const std::string& sql);
    int executeint(const std::string& sql);
    int64_t executeint64(const std::string& sql);

protected:
    // Called after every successful open; a throw closes the connection
    // again and the exception goes on.
    virtual void afterOpen() {}

private:
    void runAfterOpen();
    void requireOpen() const;

    ::sqlite3* db = nullptr;
    std::string name;
};

// A counted reference to a command's running statement. When the last
// cursor of a command goes, the statement is reset and can run again with
// the same bindings. A cursor must not outlive its command.
class sqlite3_cursor
{
public:
    sqlite3_cursor() = default;
    explicit sqlite3_cursor(sqlite3_command& command);
    sqlite3_cursor(const sqlite3_cursor& other);
    sqlite3_cursor(sqlite3_cursor&& other) noexcept;
    sqlite3_cursor& operator=(const sqlite3_cursor& other);
    sqlite3_cursor& operator=(sqlite3_cursor&& other) noexcept;
    ~sqlite3_cursor();

    // True for a row, false when the statement is done.
    bool step();
    // Column values of the current row; indexes start at 0.
    int getint(int index);
    int64_t getint64(int index);
    std::string getstring(int index);   // UTF-8
    QString getwstring(int index);      // UTF-16
    // Releases the reference; the cursor is closed afterwards.
    void close();
    bool isOpen() const { return command != nullptr; }

private:
    void checkColumn(const char* what, int index) const;

    sqlite3_command* command = nullptr;
};

// One prepared statement of a connection.
class sqlite3_command
{
public:
    // Prepares the first statement of the text; the rest is ignored.
    sqlite3_command(sqlite3_connection& connection, const std::string& sql);
    ~sqlite3_command();

    sqlite3_command(const sqlite3_command&) = delete;
    sqlite3_command& operator=(const sqlite3_command&) = delete;

    // Finalises an earlier statement first. Throws
    // "sqlite3_command::prepare([%s]) failed. Reason=[%s]".
    void prepare(const char* sql, int length);
    void finalize();

    // Parameter indexes start at 1; SQLite keeps its own copy of the text.
    void bind(int index, const std::string& utf8);
    void bind16(int index, const QString& text);
    void bindInt(int index, int value);
    void bindInt64(int index, int64_t value);

    sqlite3_cursor executecursor();
    // One step; a row, if any, is ignored.
    void executenonquery();
    // One step; column 0 of the row, or "nothing to read" without a row.
    int executeint();
    int64_t executeint64();

    int getColumnCount() const { return columnCount; }

private:
    friend class sqlite3_cursor;
    void addCursor() { ++cursorCount; }
    void releaseCursor();
    void checkResult(int rc) const;
    void requireStatement() const;

    sqlite3_connection& connection;
    ::sqlite3_stmt* stmt = nullptr;
    int cursorCount = 0;
    int columnCount = 0;
};

// A transaction scope: begun on construction (when asked), rolled back by
// the destructor unless committed.
class sqlite3_transaction
{
public:
    explicit sqlite3_transaction(sqlite3_connection& connection, bool begin = true);
    ~sqlite3_transaction();

    sqlite3_transaction(const sqlite3_transaction&) = delete;
    sqlite3_transaction& operator=(const sqlite3_transaction&) = delete;

    void commit();
    bool isOpen() const { return open; }

private:
    sqlite3_connection& connection;
    bool open = false;
};
}
