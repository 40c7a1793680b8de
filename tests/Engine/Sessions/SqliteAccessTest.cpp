/*
 * Runs the SQLite wrapper against real database files in a temporary folder and checks its
 * results, its exact error texts and its cleanup. The fixture gives each test a fresh open
 * database, and failing calls go through a helper that turns the thrown error into a string, so
 * success and failure are compared alike. Cursor, transaction and hook tests depend on scope:
 * leaving a block is what resets a statement or rolls back. The expected strings are part of the
 * contract here, so rewording a message in the wrapper breaks these tests.
 */
#include "Sessions/SqliteAccess.h"
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <functional>
#include <sqlite3.h>
#include <string>
#include <vector>

using namespace sqlite3x;

namespace {

// The message of the database_error the call throws, or "<no error>".
std::string errorOf(const std::function<void()>& call)
{
    // Only database_error is turned into text; another exception type passes through and fails the
    // test in GoogleTest.
    try {
        call();
    } catch (const database_error& error) {
        return error.what();
    }
    return "<no error>";
}

// Members are destroyed in reverse order of declaration, so the connection goes before the
// temporary folder that holds its file. Keep dir declared ahead of db.
class SqliteAccessTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs without
        // its folder.
        ASSERT_TRUE(dir.isValid());
        path = dir.path() + QStringLiteral("/test.db");
        db.open16(path);
        db.executenonquery("CREATE TABLE meta (key TEXT PRIMARY KEY, value INTEGER);");
    }

    // Every statement text SQLite runs on the connection from now on.
    void traceStatements()
    {
        // SQLite takes a plain C callback, which the lambda can be only because it captures
        // nothing; the list therefore travels as the context pointer.
        sqlite3_trace_v2(
            db.handle(), SQLITE_TRACE_STMT,
            [](unsigned, void* context, void* statement, void*) -> int {
                auto* list = static_cast<std::vector<std::string>*>(context);
                // sqlite3_sql gives the text as prepared, with placeholders not filled in. It
                // belongs to the statement, so the list stores a copy.
                list->push_back(sqlite3_sql(static_cast<sqlite3_stmt*>(statement)));
                return 0;
            },
            &traced);
    }

    QTemporaryDir dir;
    QString path;
    sqlite3_connection db;
    std::vector<std::string> traced;
};

TEST_F(SqliteAccessTest, ReadingAMissingRowThrowsNothingToRead)
{
    const std::string sql = "SELECT value FROM meta WHERE key='version';";
    // A value is demanded by the two reading calls, so an empty result is an error for them;
    // executenonquery accepts the same SELECT without a row.
    EXPECT_EQ(errorOf([&] { db.executeint(sql); }), "nothing to read");
    EXPECT_EQ(errorOf([&] { db.executeint64(sql); }), "nothing to read");
    EXPECT_EQ(errorOf([&] { db.executenonquery(sql); }), "<no error>");

    db.executenonquery("INSERT INTO meta VALUES ('version', 4);");
    EXPECT_EQ(db.executeint(sql), 4);
    // 5000000000 is beyond the 32-bit maximum of 2147483647, so a narrowing anywhere on the 64-bit
    // path would show.
    db.executenonquery("UPDATE meta SET value=5000000000 WHERE key='version';");
    EXPECT_EQ(db.executeint64(sql), 5000000000LL);
}

TEST_F(SqliteAccessTest, ColumnAccessChecksIndexAndCursorState)
{
    // Ten columns make 9 the last valid index and 10 the first bad one, which also puts a
    // two-digit number into the messages.
    sqlite3_command command(db, "SELECT 0,1,2,3,4,5,6,7,8,9");
    ASSERT_EQ(command.getColumnCount(), 10);
    sqlite3_cursor cursor = command.executecursor();
    ASSERT_TRUE(cursor.step());
    EXPECT_EQ(cursor.getint(9), 9);

    struct Case
    {
        std::function<void(sqlite3_cursor&)> call;
        std::string expected;
    };
    const Case outOfRange[] = {
        {[](sqlite3_cursor& c) { c.getint(10); }, "sqlite3_cursor::getint(10): index out of range"},
        {[](sqlite3_cursor& c) { c.getint64(10); }, "sqlite3_cursor::getint64(10): index out of range"},
        {[](sqlite3_cursor& c) { c.getstring(12); }, "sqlite3_cursor::string(12): index out of range"},
        {[](sqlite3_cursor& c) { c.getwstring(10); }, "sqlite3_cursor::wstring(10): index out of range"},
        {[](sqlite3_cursor& c) { c.getint(-1); }, "sqlite3_cursor::getint(-1): index out of range"},
    };
    // The cursor still stands on a valid row here, so the index alone causes these errors.
    for (const Case& c : outOfRange)
        EXPECT_EQ(errorOf([&] { c.call(cursor); }), c.expected);

    cursor.close();
    // Indexes 3 and 0 were valid while the cursor was open, so these errors come from the closed
    // state and not from the range check.
    EXPECT_EQ(errorOf([&] { cursor.getint(3); }), "sqlite3_cursor::getint(3): reader is closed");
    EXPECT_EQ(errorOf([&] { cursor.getwstring(0); }), "sqlite3_cursor::wstring(0): reader is closed");
    EXPECT_EQ(errorOf([&] { cursor.step(); }), "sqlite3_cursor::step(): reader is closed");
}

TEST_F(SqliteAccessTest, TextsSurviveBothEncodings)
{
    db.executenonquery("CREATE TABLE t (id INTEGER PRIMARY KEY, v TEXT);");
    const QString texts[] = {
        QString(),
        QStringLiteral("plain"),
        QString::fromUtf8("Aufnahme \xC3\xBC\xC3\x9F \xE2\x82\xAC"),
        QString::fromUtf8("\xF0\x9D\x84\x9E clef outside the basic plane"),
    };
    int id = 0;
    for (const QString& text : texts) {
        ++id;
        // Each text is written narrow, then wide, to the same row: the primary key makes REPLACE
        // overwrite it. Both getters then read it back, which covers the four pairings of writing
        // and reading.
        for (bool wide : {false, true}) {
            sqlite3_command insert(db, "REPLACE INTO t (id, v) VALUES (?, ?)");
            insert.bindInt(1, id);
            if (wide)
                insert.bind16(2, text);
            else
                insert.bind(2, text.toStdString());
            insert.executenonquery();

            sqlite3_command read(db, "SELECT v FROM t WHERE id=?");
            read.bindInt64(1, id);
            sqlite3_cursor cursor = read.executecursor();
            ASSERT_TRUE(cursor.step());
            EXPECT_EQ(cursor.getwstring(0), text) << "wide " << wide << " id " << id;
            EXPECT_EQ(QString::fromStdString(cursor.getstring(0)), text) << "wide " << wide << " id " << id;
        }
    }

    // A narrow text keeps an inner NUL: the length is passed, not searched for.
    const std::string withNul("a\0b", 3);
    sqlite3_command insert(db, "INSERT INTO t (id, v) VALUES (100, ?)");
    insert.bind(1, withNul);
    insert.executenonquery();
    // length() of a TEXT stops at the first NUL and would give 1; the cast to BLOB makes it count
    // all 3 stored bytes.
    sqlite3_command read(db, "SELECT v, length(CAST(v AS BLOB)) FROM t WHERE id=100");
    sqlite3_cursor cursor = read.executecursor();
    ASSERT_TRUE(cursor.step());
    EXPECT_EQ(cursor.getint(1), 3);
    EXPECT_EQ(cursor.getstring(0), withNul);
}

TEST_F(SqliteAccessTest, ReleasingTheLastCursorResetsTheStatementWithItsBindings)
{
    db.executenonquery("CREATE TABLE t (v INTEGER);");
    db.executenonquery("INSERT INTO t VALUES (1), (2), (3), (4);");
    sqlite3_command query(db, "SELECT v FROM t WHERE v >= ? ORDER BY v");
    query.bindInt(1, 2);

    {
        sqlite3_cursor first = query.executecursor();
        ASSERT_TRUE(first.step());
        EXPECT_EQ(first.getint(0), 2);
        // A copy is a second reference: the statement keeps its place when
        // the first one goes.
        sqlite3_cursor second = first;
        first.close();
        // Had closing the first cursor reset the statement, this step would deliver 2 again
        // instead of 3.
        ASSERT_TRUE(second.step());
        EXPECT_EQ(second.getint(0), 3);
    }
    // All cursors gone: the same command runs again from the start, bound as before.
    for (int run = 0; run < 2; ++run) {
        // The cursor dies at the end of each pass, so the second run succeeds only if that reset
        // the statement and kept the bound 2.
        std::vector<int> values;
        sqlite3_cursor cursor = query.executecursor();
        while (cursor.step())
            values.push_back(cursor.getint(0));
        EXPECT_EQ(values, (std::vector<int>{2, 3, 4})) << "run " << run;
    }
    // executeint reads just the first row, 2, and leaves rows unread. Without a reset afterwards
    // the second call would not start at 2 again.
    EXPECT_EQ(query.executeint(), 2);
    EXPECT_EQ(query.executeint(), 2);
}

TEST_F(SqliteAccessTest, OnlyTheFirstStatementOfATextIsCompiled)
{
    db.executenonquery("CREATE TABLE a (x INTEGER); CREATE TABLE b (x INTEGER);");
    EXPECT_EQ(db.executeint("SELECT COUNT(*) FROM sqlite_master WHERE name='a'"), 1);
    EXPECT_EQ(db.executeint("SELECT COUNT(*) FROM sqlite_master WHERE name='b'"), 0);
}

TEST_F(SqliteAccessTest, FailuresCarryTheirTexts)
{
    db.executenonquery("CREATE TABLE u (x INTEGER UNIQUE);");
    db.executenonquery("INSERT INTO u VALUES (1);");
    struct Case
    {
        const char* what;
        std::function<void()> call;
        std::string expected;
    };
    // One failure each from compiling, running and binding. The brackets after sqlite3_connection
    // are empty because the fixture opens with open16, and index 2 fails because the statement has
    // a single parameter.
    const Case cases[] = {
        {"prepare", [&] { sqlite3_command c(db, "SELEC 1"); },
         "sqlite3_command::prepare([SELEC 1]) failed. Reason=[near \"SELEC\": syntax error]"},
        {"step", [&] { db.executenonquery("INSERT INTO u VALUES (1);"); },
         "sqlite3_connection[]: UNIQUE constraint failed: u.x"},
        {"bind index", [&] {
             sqlite3_command c(db, "SELECT ?");
             c.bindInt(2, 1);
         },
         "sqlite3_connection[]: column index out of range"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(errorOf(c.call), c.expected) << c.what;
}

TEST_F(SqliteAccessTest, ClosedConnectionRefusesWork)
{
    sqlite3_connection closed;
    EXPECT_FALSE(closed.isOpen());
    EXPECT_EQ(closed.errmsg(), "");
    EXPECT_EQ(errorOf([&] { closed.executenonquery("SELECT 1"); }), "database is not open");
    EXPECT_EQ(errorOf([&] { closed.executeint("SELECT 1"); }), "database is not open");
    EXPECT_EQ(errorOf([&] { sqlite3_command c(closed, "SELECT 1"); }), "database is not open");
    // Closing a connection that was never opened is allowed, unlike running work on it.
    EXPECT_EQ(errorOf([&] { closed.close(); }), "<no error>");

    db.close();
    EXPECT_FALSE(db.isOpen());
    EXPECT_EQ(errorOf([&] { db.executeint("SELECT 1"); }), "database is not open");
}

TEST_F(SqliteAccessTest, OpenFailuresAndNames)
{
    // SQLite can create a missing database file but not the folders above it, so this path fails
    // to open.
    const QString missing = dir.path() + QStringLiteral("/no/such/folder/x.db");
    sqlite3_connection wide;
    EXPECT_EQ(errorOf([&] { wide.open16(missing); }), "unable to open database");
    EXPECT_FALSE(wide.isOpen());

    const std::string narrowMissing = missing.toStdString();
    sqlite3_connection narrow;
    EXPECT_EQ(errorOf([&] { narrow.open(narrowMissing.c_str()); }), "unable to open database " + narrowMissing);
    EXPECT_FALSE(narrow.isOpen());

    // The UTF-8 open keeps its name for the error texts; the wide one does not.
    const std::string named = (dir.path() + QStringLiteral("/named.db")).toStdString();
    // The same object that failed to open above is used again, so a failed open must leave it
    // reusable.
    narrow.open(named.c_str());
    EXPECT_EQ(errorOf([&] { narrow.executenonquery("INSERT INTO nowhere VALUES (1)"); }),
              "sqlite3_command::prepare([INSERT INTO nowhere VALUES (1)]) failed. Reason=[no such table: nowhere]");
    EXPECT_EQ(database_error::fromConnection(narrow).getMessage(), "sqlite3_connection[" + named + "]: " +
                                                                       narrow.errmsg());
    EXPECT_EQ(database_error::fromConnection(db).getMessage(), "sqlite3_connection[]: " + db.errmsg());
}

// A connection whose after-open hook refuses the database.
class RefusingConnection : public sqlite3_connection
{
public:
    int calls = 0;

protected:
    void afterOpen() override
    {
        ++calls;
        throw database_error("refused");
    }
};

TEST_F(SqliteAccessTest, FailingAfterOpenHookClosesTheConnection)
{
    RefusingConnection connection;
    // The path names a database that opens normally, so the refusal can come only from the hook.
    EXPECT_EQ(errorOf([&] { connection.open16(path); }), "refused");
    EXPECT_FALSE(connection.isOpen());
    const std::string narrow = path.toStdString();
    EXPECT_EQ(errorOf([&] { connection.open(narrow.c_str()); }), "refused");
    EXPECT_FALSE(connection.isOpen());
    // One call per open: both the wide and the narrow path run the hook, and the first refusal
    // does not block the second attempt.
    EXPECT_EQ(connection.calls, 2);
}

TEST_F(SqliteAccessTest, TransactionRollsBackUnlessCommitted)
{
    db.executenonquery("CREATE TABLE t (v INTEGER);");
    try {
        // The exception leaves this block, so the transaction's destructor runs during unwinding,
        // before the handler. The table was created outside and survives to be counted.
        sqlite3_transaction transaction(db);
        db.executenonquery("INSERT INTO t VALUES (1);");
        throw std::runtime_error("left early");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(db.executeint("SELECT COUNT(*) FROM t"), 0);

    // Tracing starts only now, so the list holds nothing from the rolled-back part.
    traceStatements();
    {
        sqlite3_transaction transaction(db);
        db.executenonquery("INSERT INTO t VALUES (2);");
        transaction.commit();
        EXPECT_FALSE(transaction.isOpen());
    }
    EXPECT_EQ(db.executeint("SELECT COUNT(*) FROM t"), 1);
    // Nothing stands between "commit" and the count, which shows that the destructor sends no
    // rollback after a commit.
    EXPECT_EQ(traced, (std::vector<std::string>{"begin", "INSERT INTO t VALUES (2);", "commit",
                                                "SELECT COUNT(*) FROM t"}));

    // A transaction not begun does nothing at either end.
    traced.clear();
    { sqlite3_transaction idle(db, false); }
    EXPECT_TRUE(traced.empty());
}

TEST(SqliteDatabaseErrorTest, FormattedMessagesAreHeldToTheirBuffer)
{
    EXPECT_EQ(database_error::formatted("sqlite3_cursor::%s(%d): x", "getint", 10).getMessage(),
              "sqlite3_cursor::getint(10): x");

    // A short format over a long argument: 2047 bytes, the last three "...".
    const std::string longArgument(5000, 'a');
    // The 2047 bytes are a 2048-byte buffer less its terminating zero.
    const std::string cut = database_error::formatted("[%s]", longArgument).getMessage();
    EXPECT_EQ(cut.size(), 2047u);
    EXPECT_EQ(cut.substr(0, 4), "[aaa");
    EXPECT_EQ(cut.substr(cut.size() - 4), "a...");

    // Exactly fitting: not cut.
    const std::string fits(2045, 'b');
    // 2045 characters and two brackets make exactly 2047 bytes, the longest text that stays whole.
    EXPECT_EQ(database_error::formatted("[%s]", fits).getMessage(), "[" + fits + "]");

    // A format of 1025 bytes or more gets twice its length.
    const std::string longFormat = std::string(1100, 'f') + "%s";
    const std::string bigger = database_error::formatted(longFormat.c_str(), longArgument).getMessage();
    // The format is 1100 + 2 = 1102 bytes long, so the buffer has 2204 and the text 2203 after the
    // terminating zero.
    EXPECT_EQ(bigger.size(), 2 * longFormat.size() - 1);
    EXPECT_EQ(bigger.substr(bigger.size() - 3), "...");

    // A cut never splits a character: the text stays valid UTF-8.
    const QString umlauts(3000, QChar(0xFC));
    const std::string utf8 = database_error::formatted("%s", umlauts).getMessage();
    // Only an upper bound, as dropping a partial character may shorten the text further. Each
    // character here takes two bytes, 6000 in all, so a cut is certain.
    EXPECT_LE(utf8.size(), 2047u);
    // Decoding replaces broken sequences with a substitute character, so a split character would
    // not survive the round trip unchanged.
    EXPECT_EQ(QString::fromUtf8(utf8.c_str()).toUtf8().toStdString(), utf8);
    EXPECT_TRUE(QString::fromStdString(utf8).endsWith(QStringLiteral("\u00FC...")));
}

}
