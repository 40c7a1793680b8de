/*
 * Runs SQL through SQLite's C interface on behalf of C++ callers and turns its result codes into
 * thrown errors. A connection owns the database handle, a command compiles one statement on it,
 * and cursors step that statement and read the columns of its current row. The cursors of a
 * command share one statement and so one position, and a count of them decides when it is reset.
 * Parameters are bound before stepping, and columns are read after a step that returned true. The
 * connection's shortcuts and the transaction scope are built from these same parts. Destructors
 * swallow failures, because an exception leaving one would end the program.
 */
#include "Sessions/SqliteAccess.h"
#include <cstring>
#include <sqlite3.h>
#include <utility>

namespace sqlite3x
{

// --- database_error ----------------------------------------------------------

database_error::database_error(const char* text) : message(text ? text : "") {}

database_error::database_error(const std::string& text) : message(text) {}

database_error database_error::format(const char* fmt, FormatArgs args)
{
    if (!fmt)
        return database_error("");
    // The limit counts a terminating zero: a format of 1024 bytes or less gives 2048, so 2047
    // bytes of text, while one of 1025 bytes gives 2050, so 2049.
    const size_t formatLength = std::strlen(fmt);
    size_t bufferSize = 2048;
    if (formatLength * 2 >= 2050)
        bufferSize = formatLength * 2;

    std::string text = formatPrintf(QString::fromUtf8(fmt), args).toStdString();
    if (text.size() > bufferSize - 1) {
        // Cut on a character boundary so the message stays valid UTF-8.
        size_t keep = bufferSize - 1 - 3;
        // text[keep] is the first byte to be dropped. If it continues a character, the cut moves
        // back to that character's start: with a three-byte character at 2043 to 2045, keep goes
        // from 2044 to 2043 and the result is 2046 bytes long.
        while (keep > 0 && (static_cast<unsigned char>(text[keep]) & 0xC0) == 0x80)
            --keep;
        text.resize(keep);
        text += "...";
    }
    return database_error(text);
}

database_error database_error::fromConnection(const sqlite3_connection& connection)
{
    return database_error("sqlite3_connection[" + connection.getName() + "]: " + connection.errmsg());
}

// --- sqlite3_connection ------------------------------------------------------

sqlite3_connection::sqlite3_connection() = default;

sqlite3_connection::sqlite3_connection(const QString& fileName)
{
    // While this constructor runs, the virtual afterOpen() resolves to this class's empty version.
    // A derived class's override takes part only in an open made after the base is constructed.
    open16(fileName);
}

sqlite3_connection::~sqlite3_connection()
{
    try {
        close();
    } catch (...) {
    }
}

void sqlite3_connection::open(const char* fileName)
{
    close();
    name = fileName ? fileName : "";
    ::sqlite3* handle = nullptr;
    const int rc = sqlite3_open_v2(fileName ? fileName : "", &handle, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                                   nullptr);
    if (rc != SQLITE_OK) {
        // SQLite hands out a handle even when the open fails.
        sqlite3_close_v2(handle);
        throw database_error::formatted("unable to open database %s", fileName ? fileName : "<null>");
    }
    db = handle;
    runAfterOpen();
}

void sqlite3_connection::open16(const QString& fileName)
{
    close();
    name.clear();
    // The bytes need a variable of their own, since constData() points into them during the open
    // call.
    const QByteArray utf8 = fileName.toUtf8();
    ::sqlite3* handle = nullptr;
    const int rc = sqlite3_open_v2(utf8.constData(), &handle, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc != SQLITE_OK) {
        sqlite3_close_v2(handle);
        throw database_error("unable to open database");
    }
    // The handle is stored before the hook runs, so afterOpen() can already execute statements on
    // this connection.
    db = handle;
    runAfterOpen();
}

void sqlite3_connection::runAfterOpen()
{
    try {
        afterOpen();
    } catch (...) {
        // A second failure while closing is dropped here, so that the caller gets the exception
        // afterOpen() threw.
        try {
            close();
        } catch (...) {
        }
        throw;
    }
}

void sqlite3_connection::close()
{
    if (!db)
        return;
    ::sqlite3* handle = db;
    // Cleared before SQLite is called, so the object counts as closed even if the call fails, and
    // a later close() does nothing.
    db = nullptr;
    // The _v2 form keeps the handle alive until a forgotten statement is
    // finalised instead of failing and leaking it.
    if (sqlite3_close_v2(handle) != SQLITE_OK)
        throw database_error::fromConnection(*this);
}

std::string sqlite3_connection::errmsg() const
{
    if (!db)
        return std::string();
    // SQLite owns this text and may overwrite it on the next call on the connection, hence the
    // copy.
    const char* text = sqlite3_errmsg(db);
    return text ? std::string(text) : std::string();
}

void sqlite3_connection::requireOpen() const
{
    if (!db)
        throw database_error("database is not open");
}

void sqlite3_connection::executenonquery(const std::string& sql)
{
    requireOpen();
    sqlite3_command command(*this, sql);
    command.executenonquery();
}

int sqlite3_connection::executeint(const std::string& sql)
{
    requireOpen();
    sqlite3_command command(*this, sql);
    return command.executeint();
}

int64_t sqlite3_connection::executeint64(const std::string& sql)
{
    requireOpen();
    sqlite3_command command(*this, sql);
    return command.executeint64();
}

// --- sqlite3_command ---------------------------------------------------------

sqlite3_command::sqlite3_command(sqlite3_connection& owner, const std::string& sql) : connection(owner)
{
    prepare(sql.c_str(), static_cast<int>(sql.size()));
}

sqlite3_command::~sqlite3_command()
{
    try {
        finalize();
    } catch (...) {
    }
}

void sqlite3_command::prepare(const char* sql, int length)
{
    finalize();
    if (!connection.isOpen())
        throw database_error("database is not open");
    // prepare_v2: a failed step then reports its own error text and code
    // instead of a generic one. Only the first statement is compiled.
    const int rc = sqlite3_prepare_v2(connection.handle(), sql, length, &stmt, nullptr);
    if (rc != SQLITE_OK) {
        stmt = nullptr;
        throw database_error::formatted("sqlite3_command::prepare([%s]) failed. Reason=[%s]",
                                        std::string(sql ? sql : "", sql && length > 0 ? size_t(length) : 0),
                                        connection.errmsg());
    }
    // Text with only blanks or a comment compiles without error but gives no statement; the column
    // count is then 0 and step() returns false at once.
    columnCount = stmt ? sqlite3_column_count(stmt) : 0;
}

void sqlite3_command::finalize()
{
    if (!stmt)
        return;
    ::sqlite3_stmt* old = stmt;
    // The members are cleared first, so a throw below leaves a command without a statement and the
    // destructor does not finalise it twice.
    stmt = nullptr;
    columnCount = 0;
    if (sqlite3_finalize(old) != SQLITE_OK)
        throw database_error::fromConnection(connection);
}

// SQLite refuses to bind while a statement has been stepped and not reset, which arrives here as
// an error. Cursors must therefore be released before parameters are bound again.
void sqlite3_command::checkResult(int rc) const
{
    if (rc != SQLITE_OK)
        throw database_error::fromConnection(connection);
}

void sqlite3_command::requireStatement() const
{
    if (!stmt)
        throw database_error("sqlite3_command: no statement to bind to");
}

void sqlite3_command::bind(int index, const std::string& utf8)
{
    requireStatement();
    checkResult(sqlite3_bind_text(stmt, index, utf8.data(), static_cast<int>(utf8.size()), SQLITE_TRANSIENT));
}

void sqlite3_command::bind16(int index, const QString& text)
{
    requireStatement();
    // The length is given in bytes, not in UTF-16 units: three units are passed as 6.
    checkResult(sqlite3_bind_text16(stmt, index, text.utf16(), text.size() * 2, SQLITE_TRANSIENT));
}

void sqlite3_command::bindInt(int index, int value)
{
    requireStatement();
    checkResult(sqlite3_bind_int(stmt, index, value));
}

void sqlite3_command::bindInt64(int index, int64_t value)
{
    requireStatement();
    checkResult(sqlite3_bind_int64(stmt, index, static_cast<sqlite3_int64>(value)));
}

// A new cursor does not restart the statement. If another cursor of this command is still open,
// stepping either one advances both.
sqlite3_cursor sqlite3_command::executecursor()
{
    return sqlite3_cursor(*this);
}

void sqlite3_command::executenonquery()
{
    sqlite3_cursor cursor(*this);
    cursor.step();
}

int sqlite3_command::executeint()
{
    sqlite3_cursor cursor(*this);
    if (!cursor.step())
        throw database_error("nothing to read");
    // The value is read before the local cursor goes out of scope, because its release may reset
    // the statement and end the row.
    return cursor.getint(0);
}

int64_t sqlite3_command::executeint64()
{
    sqlite3_cursor cursor(*this);
    if (!cursor.step())
        throw database_error("nothing to read");
    return cursor.getint64(0);
}

// With two cursors open, the first release takes the count from 2 to 1 and leaves the row in
// place; the second takes it to 0 and resets.
void sqlite3_command::releaseCursor()
{
    if (cursorCount > 0 && --cursorCount == 0 && stmt)
        sqlite3_reset(stmt);   // its result repeats the last step's, already reported
}

// --- sqlite3_cursor ----------------------------------------------------------

sqlite3_cursor::sqlite3_cursor(sqlite3_command& owner) : command(&owner)
{
    command->addCursor();
}

sqlite3_cursor::sqlite3_cursor(const sqlite3_cursor& other) : command(other.command)
{
    if (command)
        command->addCursor();
}

sqlite3_cursor::sqlite3_cursor(sqlite3_cursor&& other) noexcept : command(other.command)
{
    // The reference changes hands without touching the count, so the source must be emptied or its
    // destructor would release it a second time.
    other.command = nullptr;
}

sqlite3_cursor& sqlite3_cursor::operator=(const sqlite3_cursor& other)
{
    if (this != &other) {
        if (other.command)
            other.command->addCursor();
        close();
        command = other.command;
    }
    return *this;
}

sqlite3_cursor& sqlite3_cursor::operator=(sqlite3_cursor&& other) noexcept
{
    if (this != &other) {
        close();
        command = other.command;
        other.command = nullptr;
    }
    return *this;
}

sqlite3_cursor::~sqlite3_cursor()
{
    close();
}

void sqlite3_cursor::close()
{
    if (command) {
        sqlite3_command* owner = command;
        // Emptied before the release, so that the destructor after an explicit close() does not
        // lower the count again.
        command = nullptr;
        owner->releaseCursor();
    }
}

bool sqlite3_cursor::step()
{
    if (!command)
        throw database_error("sqlite3_cursor::step(): reader is closed");
    if (!command->stmt)
        return false;   // the text held no statement (only blanks or a comment)
    const int rc = sqlite3_step(command->stmt);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    // Any code other than a row or the end is thrown, including a database locked by another
    // connection; nothing is retried here.
    throw database_error::fromConnection(command->connection);
}

void sqlite3_cursor::checkColumn(const char* what, int index) const
{
    if (!command)
        throw database_error::formatted("sqlite3_cursor::%s(%d): reader is closed", what, index);
    // With two columns, 0 and 1 pass. Whether a row is current is not checked, so callers must
    // have had true from step().
    if (index < 0 || index >= command->columnCount || !command->stmt)
        throw database_error::formatted("sqlite3_cursor::%s(%d): index out of range", what, index);
}

// SQLite converts the value: NULL reads as 0, and an integer too large for 32 bits keeps its low
// 32 bits, so 4294967301 reads as 5. Use getint64() for ids and other large values.
int sqlite3_cursor::getint(int index)
{
    checkColumn("getint", index);
    return sqlite3_column_int(command->stmt, index);
}

int64_t sqlite3_cursor::getint64(int index)
{
    checkColumn("getint64", index);
    return static_cast<int64_t>(sqlite3_column_int64(command->stmt, index));
}

std::string sqlite3_cursor::getstring(int index)
{
    checkColumn("string", index);
    const unsigned char* text = sqlite3_column_text(command->stmt, index);
    // The size is asked for after the text, since fetching the text may convert the value and
    // change its length. NULL and empty text both come back as an empty string.
    const int bytes = sqlite3_column_bytes(command->stmt, index);
    if (!text || bytes <= 0)
        return std::string();
    return std::string(reinterpret_cast<const char*>(text), static_cast<size_t>(bytes));
}

QString sqlite3_cursor::getwstring(int index)
{
    checkColumn("wstring", index);
    const void* text = sqlite3_column_text16(command->stmt, index);
    const int bytes = sqlite3_column_bytes16(command->stmt, index);
    if (!text || bytes <= 0)
        return QString();
    // The units are copied because SQLite's buffer lasts only until the next step, reset or
    // conversion; 6 bytes make 3 units.
    return QString(static_cast<const QChar*>(text), bytes / 2);
}

// --- sqlite3_transaction -----------------------------------------------------

sqlite3_transaction::sqlite3_transaction(sqlite3_connection& owner, bool begin) : connection(owner)
{
    if (begin) {
        connection.executenonquery("begin");
        // Set only once "begin" has succeeded, so the destructor rolls back nothing that was not
        // started here.
        open = true;
    }
}

sqlite3_transaction::~sqlite3_transaction()
{
    if (!open)
        return;
    try {
        connection.executenonquery("rollback");
    } catch (...) {
    }
}

void sqlite3_transaction::commit()
{
    connection.executenonquery("commit");
    // Reached only when the commit succeeded. After a failed one the scope stays open, and the
    // destructor still rolls back.
    open = false;
}
}
