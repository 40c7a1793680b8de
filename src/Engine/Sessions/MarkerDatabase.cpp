/*
 * Keeps files, markers and their searchable texts in an SQLite file, and mirrors the open files in
 * temporary tables of the same connection. Opening checks and upgrades the file first; without a
 * connection the calls on files and markers return at once. Descriptions and paths sit in
 * full-text tables under the id of their marker or file, so both rows must be written and deleted
 * together. A file must be active before its temporary markers are saved. A permanent save runs in
 * one transaction and gives new ids to the caller's list only after the commit.
 */
#include "Sessions/MarkerDatabase.h"
#include "Platform/FileUtils.h"
#include "Platform/LogFile.h"
#include "Sessions/SqliteAccess.h"
#include "Util/Exceptions.h"
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <iterator>
#include <set>
#include <stdexcept>
#include <unistd.h>
#include <utility>
#include <vector>

using sqlite3x::database_error;
using sqlite3x::sqlite3_command;
using sqlite3x::sqlite3_cursor;
using sqlite3x::sqlite3_transaction;

namespace
{
// --- Schema ------------------------------------------------------------------

const char* const createMeta = "CREATE TABLE IF NOT EXISTS meta (key TEXT PRIMARY KEY, value INTEGER);";
const char* const countVersion = "SELECT COUNT(*) FROM meta WHERE key='version';";
const char* const insertVersion = "INSERT INTO meta (key, value) VALUES ('version',?);";
const char* const selectVersion = "SELECT value FROM meta WHERE key='version';";
// An INTEGER PRIMARY KEY is SQLite's own row id. file_desc is joined on that number, so a file's
// path row is found only while both carry the same id.
const char* const createFiles =
    "CREATE TABLE IF NOT EXISTS files   (file_id   INTEGER PRIMARY KEY, fullpath TEXT UNIQUE, filename TEXT, "
    "size INTEGER, lastchange INTEGER, lastaccess DATETIME, samplingrate INTEGER, numframes INTEGER, xml TEXT);";
const char* const createFullPathIndex = "CREATE UNIQUE INDEX IF NOT EXISTS full_path_index ON files ( fullpath );";
// lastaccess holds the result of julianday('now'), a day number with a fraction, so a descending
// sort puts the file used last in front.
const char* const createLastAccessIndex = "CREATE INDEX IF NOT EXISTS lastaccess_index ON files ( lastaccess );";
// The cascade removes the markers of a deleted file only while foreign keys are switched on for
// the connection. The descriptions lie in marker_desc, which no cascade reaches, so they need a
// delete of their own.
const char* const createMarkers =
    "CREATE TABLE IF NOT EXISTS markers (marker_id INTEGER PRIMARY KEY, file_id INTEGER, startFrame INTEGER, "
    "endFrame INTEGER, color INTEGER, rtfContent BLOB, xml TEXT, FOREIGN KEY(file_id) REFERENCES files(file_id) "
    "ON DELETE CASCADE);";
const char* const createFileIdIndex = "CREATE INDEX IF NOT EXISTS fileID_index ON markers ( file_id );";
// There is no IF NOT EXISTS here or in createFileDesc: the callers have either looked the name up
// in sqlite_master or just dropped the table. The rowid of a row is the marker_id it describes.
const char* const createMarkerDesc = "CREATE VIRTUAL TABLE marker_desc USING fts4(description TEXT);";
const char* const createFileDesc = "CREATE VIRTUAL TABLE file_desc USING fts4(fullpath TEXT);";
const char* const countMarkerDesc = "SELECT COUNT(*) FROM sqlite_master WHERE name='marker_desc';";
const char* const countFileDesc = "SELECT COUNT(*) FROM sqlite_master WHERE name='file_desc';";

// Temporary tables belong to one connection and vanish with it, so no file is active after an
// open. A row here is what makes a file count as open in the searches. It needs no row in files,
// so a file that is not stored yet can be active too.
const char* const createTmpActiveFiles =
    "CREATE TABLE IF NOT EXISTS temp.tmp_active_files (file_id INTEGER PRIMARY KEY, lastaccess DATETIME);";
// With foreign keys on, a marker row is refused while its file has no row in tmp_active_files, so
// activation has to come first.
const char* const createTmpMarkers =
    "CREATE TABLE IF NOT EXISTS temp.tmp_markers (marker_id INTEGER PRIMARY KEY, file_id INTEGER, "
    "startFrame INTEGER, endFrame INTEGER, FOREIGN KEY(file_id) REFERENCES tmp_active_files(file_id) "
    "ON DELETE CASCADE);";
const char* const createTmpMarkerDesc = "CREATE VIRTUAL TABLE temp.tmp_marker_desc USING fts4(description TEXT);";
const char* const createTmpFileDesc = "CREATE VIRTUAL TABLE temp.tmp_file_desc USING fts4(fullpath TEXT);";

// Adds only the paths file_desc lacks, so a second run adds nothing.
const char* const fillFileDesc = "INSERT INTO file_desc (rowid, fullpath) SELECT f.file_id, f.fullpath FROM files f "
                                 "WHERE f.file_id NOT IN ( SELECT rowid FROM file_desc )";

// --- Files -------------------------------------------------------------------

const char* const selectFileByPath = "SELECT file_id, xml FROM files WHERE fullpath = ?";
const char* const selectFileIdByPath = "SELECT file_id FROM files WHERE fullpath = ?";
// Six parameters serve seven columns: lastaccess is computed in the statement, so samplingrate is
// parameter 5 and numframes parameter 6.
const char* const insertFile = "INSERT INTO files (fullpath, filename, size, lastchange, lastaccess, samplingrate, "
                               "numframes) VALUES(?,?,?,?, julianday('now'), ?, ?)";
// last_insert_rowid() is the new file_id only as long as insertFile was the latest insert on this
// connection, so this statement has to follow it directly.
const char* const insertFileDescLast = "INSERT INTO file_desc (rowid, fullpath) VALUES ( last_insert_rowid(), ? );";
// The sampling rate belongs to what is on disk as much as the length does.
const char* const updateFileInfo = "UPDATE files SET size=?, lastchange=?, lastaccess=julianday('now'), "
                                   "numframes=?, samplingrate=? WHERE file_id=?";
const char* const touchFile = "UPDATE files SET lastaccess=julianday('now') WHERE file_id=?";
const char* const updateSavedFile = "UPDATE files SET numframes=?, xml=?  WHERE file_id=?";
const char* const countFileById = "SELECT COUNT(*) FROM files WHERE file_id=?";
const char* const updateFilePath = "UPDATE files SET fullpath=?, filename=? WHERE file_id=?";
const char* const selectFileDescRow = "SELECT rowid FROM file_desc m WHERE m.rowid=?";
// Takes the path first and the id second, as insertFileDesc does, so renameFile can bind whichever
// of the two it picks with the same code.
const char* const updateFileDesc = "UPDATE file_desc SET fullpath=? WHERE rowid=?";
const char* const insertFileDesc = "INSERT INTO file_desc (fullpath, rowid) VALUES (?,?)";
const char* const deleteFileDesc = "DELETE FROM file_desc WHERE rowid=?";
// Finds its ids in markers, so it must run before the files row is deleted and the cascade empties
// that selection.
const char* const deleteFileMarkerDesc =
    "DELETE FROM marker_desc WHERE rowid IN (SELECT marker_id FROM markers WHERE file_id=?)";
const char* const deleteFileRow = "DELETE FROM files WHERE file_id=?";

// An upsert, not REPLACE: REPLACE deletes the row first, and the cascade of
// that delete would wipe the file's temporary markers on every activation.
const char* const activateFileRow = "INSERT INTO temp.tmp_active_files (file_id, lastaccess) VALUES "
                                    "(?,julianday('now')) ON CONFLICT(file_id) DO UPDATE SET "
                                    "lastaccess=excluded.lastaccess;";
const char* const selectTmpFileDescRow = "SELECT rowid FROM temp.tmp_file_desc fd WHERE fd.rowid=?";
// Copies nothing when the id has no stored path; setTemporaryFileName can give such a file its
// searchable name.
const char* const copyTmpFileDesc = "INSERT INTO temp.tmp_file_desc (rowid, fullpath) SELECT fd.rowid, "
                                    "fd.fullpath FROM file_desc fd WHERE fd.rowid = ?";
const char* const deleteTmpFileDesc = "DELETE FROM temp.tmp_file_desc WHERE rowid=?";
const char* const deleteTmpFileMarkerDesc = "DELETE FROM temp.tmp_marker_desc WHERE rowid IN (SELECT marker_id "
                                            "FROM temp.tmp_markers WHERE file_id=?)";
const char* const deleteTmpActiveFile = "DELETE FROM temp.tmp_active_files WHERE rowid=?";
const char* const insertTmpFileDesc = "INSERT INTO temp.tmp_file_desc (rowid, fullpath) VALUES ( ?, ? );";

// --- Markers -----------------------------------------------------------------

const char* const selectStoredMarkerIds = "SELECT marker_id FROM          markers m WHERE m.file_id=? ORDER BY "
                                          "marker_id";
const char* const selectTmpMarkerIds = "SELECT marker_id FROM temp.tmp_markers m WHERE m.file_id=? ORDER BY "
                                       "marker_id";
const char* const deleteStoredMarkerDesc = "DELETE FROM          marker_desc WHERE rowid=?";
const char* const deleteStoredMarker = "DELETE FROM          markers WHERE rowid=?";
const char* const deleteTmpMarkerDesc = "DELETE FROM temp.tmp_marker_desc WHERE rowid=?";
const char* const deleteTmpMarker = "DELETE FROM temp.tmp_markers WHERE rowid=?";
const char* const selectMarkerFile = "SELECT file_id FROM          markers WHERE marker_id=?";
// marker_id is left out, so SQLite picks it: normally the largest one in the table plus one. That
// can be a number a deleted marker had before, which is why storeMarkers is careful about the
// order of its inserts.
const char* const insertMarkerRow = "INSERT INTO markers (file_id, startFrame, endFrame, color) VALUES (?,?,?,?);";
const char* const insertMarkerRowWithId =
    "INSERT INTO markers (marker_id, file_id, startFrame, endFrame, color) VALUES (?,?,?,?,?);";
// The id comes first here. insertMarkerDesc takes the description first, to match
// updateMarkerDesc, so the two inserts cannot be exchanged without changing the binds.
const char* const insertMarkerDescWithId = "INSERT INTO marker_desc (rowid, description) VALUES ( ?, ? );";
const char* const selectLastRowId = "SELECT last_insert_rowid();";
const char* const updateMarkerRow = "UPDATE markers SET startFrame=?, endFrame=?, color=? WHERE rowid=?";
const char* const selectMarkerDescRow = "SELECT rowid FROM marker_desc m WHERE m.rowid=?";
const char* const updateMarkerDesc = "UPDATE marker_desc SET description=? WHERE rowid=?";
const char* const insertMarkerDesc = "INSERT INTO marker_desc (description, rowid) VALUES (?,?)";
// Storing a marker again replaces the row with the same marker_id. No table refers to tmp_markers,
// so the delete inside REPLACE takes no other rows along.
const char* const replaceTmpMarker = "REPLACE INTO temp.tmp_markers (file_id, marker_id, startFrame, endFrame) "
                                     "VALUES (?,?,?,?);";
const char* const insertTmpMarkerDesc = "INSERT INTO temp.tmp_marker_desc (rowid, description) VALUES ( ?, ? );";
// Parameter 1 is the colour code and parameter 2 the file. The range comes from the stored length:
// a file of 48000 frames gets a marker from 0 to 48000.
const char* const insertWholeFileMarker = "INSERT INTO markers (file_id, startFrame, endFrame, color) SELECT "
                                          "f.file_id, 0, f.numframes, ? FROM files f  WHERE f.file_id = ? ";
const char* const insertWholeFileDesc = "INSERT INTO marker_desc (rowid, description) VALUES ( last_insert_rowid(), "
                                        "'' );";
// The outer join keeps a file without markers as a row whose marker_id is null, and only such rows
// pass. With a marker for file 1 and none for file 2, one marker is inserted, for file 2.
const char* const insertMissingWholeFileMarkers =
    "INSERT INTO markers (file_id, startFrame, endFrame, color) SELECT f.file_id, 0, f.numframes, ? FROM files f "
    "LEFT OUTER JOIN markers m ON f.file_id=m.file_id WHERE marker_id IS NULL";
// The queries that list stored markers join marker_desc, so a marker without a row there would not
// appear. An empty description is enough to keep it in.
const char* const insertMissingMarkerDesc = "INSERT INTO marker_desc (rowid, description) SELECT m.marker_id, '' "
                                            "FROM markers m WHERE m.marker_id NOT IN ( SELECT rowid FROM "
                                            "marker_desc )";

// Every marker query gives: file_id, fullpath, filename, marker_id,
// startFrame, endFrame, description, color, samplingrate, numframes.
const char* const queryOneFile =
    "SELECT f.file_id, f.fullpath, f.filename, m.marker_id, m.startFrame, m.endFrame, md.description, m.color, "
    "f.samplingrate, f.numframes FROM files f, markers m, marker_desc md WHERE f.file_id=? AND "
    "f.file_id=m.file_id AND m.marker_id=md.rowid ORDER BY m.startFrame, m.endFrame DESC, m.marker_id LIMIT 250";
// A file leaves this result as soon as it has a row in tmp_active_files. Markers with the same
// start come longest first: 0 to 1000 stands before 0 to 200.
const char* const queryInactiveFiles =
    "SELECT f.file_id, f.fullpath, f.filename, m.marker_id, m.startFrame, m.endFrame, md.description, m.color, "
    "f.samplingrate, f.numframes FROM files f, markers m, marker_desc md WHERE f.file_id NOT IN (SELECT file_id "
    "FROM temp.tmp_active_files) AND f.file_id=m.file_id AND m.marker_id=md.rowid ORDER BY f.lastaccess DESC, "
    "m.startFrame, m.endFrame DESC, m.marker_id LIMIT 250";

// Search of the open files (temporary tables): marker ids only. The user's
// text is always the bound parameter, never part of the statement.
const char* const searchOpenDescriptions =
    "SELECT m.marker_id FROM temp.tmp_active_files f, temp.tmp_markers m, temp.tmp_marker_desc md WHERE "
    "f.file_id=m.file_id AND m.rowid=md.rowid AND md.description MATCH ? ORDER BY f.lastaccess DESC, "
    "m.startFrame, m.endFrame DESC, m.marker_id LIMIT 250";
const char* const searchOpenPaths =
    "SELECT m.marker_id FROM temp.tmp_active_files f, temp.tmp_markers m, temp.tmp_file_desc fd WHERE "
    "f.file_id=m.file_id AND f.file_id=fd.rowid AND fd.fullpath MATCH ? ORDER BY f.lastaccess DESC, "
    "m.startFrame, m.endFrame DESC, m.marker_id LIMIT 250";
// UNION drops duplicates, so a marker whose description and path both match is found once. The
// text is needed twice because each half has its own parameter.
const char* const searchOpenBoth =
    "SELECT m.marker_id FROM temp.tmp_active_files f, temp.tmp_markers m, temp.tmp_marker_desc md WHERE "
    "f.file_id=m.file_id AND m.marker_id=md.rowid AND m.marker_id IN (  SELECT m.marker_id FROM "
    "temp.tmp_active_files f, temp.tmp_markers m, temp.tmp_marker_desc md WHERE f.file_id=m.file_id AND "
    "m.rowid=md.rowid AND md.description MATCH ?                UNION SELECT m.marker_id FROM "
    "temp.tmp_active_files f, temp.tmp_markers m, temp.tmp_file_desc fd WHERE f.file_id=m.file_id AND "
    "f.file_id=fd.rowid AND fd.fullpath MATCH ?  ) ORDER BY f.lastaccess DESC, m.startFrame, m.endFrame DESC, "
    "m.marker_id LIMIT 250";

// Search of the stored files that are not open: the standard columns.
const char* const searchStoredDescriptions =
    "SELECT f.file_id, f.fullpath, f.filename, m.marker_id, m.startFrame, m.endFrame, md.description, m.color, "
    "f.samplingrate, f.numframes FROM files f, markers m, marker_desc md WHERE f.file_id NOT IN (SELECT file_id "
    "FROM temp.tmp_active_files) AND f.file_id=m.file_id AND m.rowid=md.rowid AND md.description MATCH ? ORDER BY "
    "f.lastaccess DESC, m.startFrame, m.endFrame DESC, m.marker_id LIMIT 250";
// The match is on the file's path, not on a marker, so one hit brings in the markers of the whole
// file, up to the limit.
const char* const searchStoredPaths =
    "SELECT f.file_id, f.fullpath, f.filename, m.marker_id, m.startFrame, m.endFrame, md.description, m.color, "
    "f.samplingrate, f.numframes FROM files f, file_desc fd, markers m, marker_desc md WHERE f.file_id=fd.rowid "
    "AND f.file_id=m.file_id AND m.marker_id=md.rowid AND f.file_id NOT IN (SELECT file_id FROM "
    "temp.tmp_active_files) AND fd.fullpath MATCH ? ORDER BY f.lastaccess DESC, m.startFrame, m.endFrame DESC, "
    "m.marker_id LIMIT 250";
const char* const searchStoredBoth =
    "SELECT f.file_id, f.fullpath, f.filename, m.marker_id, m.startFrame, m.endFrame, md.description, m.color, "
    "f.samplingrate, f.numframes FROM files f, markers m, marker_desc md, file_desc fd WHERE f.file_id=fd.rowid "
    "AND f.file_id=m.file_id AND m.marker_id=md.rowid AND m.marker_id IN (  SELECT m.marker_id FROM files f, "
    "markers m, marker_desc md WHERE f.file_id NOT IN (SELECT file_id FROM temp.tmp_active_files) AND "
    "f.file_id=m.file_id AND m.rowid=md.rowid AND md.description MATCH ?              UNION  SELECT m.marker_id "
    "FROM files f, file_desc fd, markers m WHERE f.file_id=fd.rowid AND f.file_id=m.file_id AND f.file_id NOT IN "
    "(SELECT file_id FROM temp.tmp_active_files) AND fd.fullpath MATCH ?  ) ORDER BY f.lastaccess DESC, "
    "m.startFrame, m.endFrame DESC, m.marker_id LIMIT 250";

// How a marker query takes its parameters.
enum ParameterKind { NoParameter = 0, FileIdParameter = 1, TextParameter = 2, TextParameterTwice = 3 };

// The text of any exception, for the log.
QString exceptionText(const std::exception& error)
{
    // NMException carries its message as a QString; for other exceptions the bytes of what() are
    // read as UTF-8.
    if (const auto* own = dynamic_cast<const NMException*>(&error))
        return own->getMessage();
    return QString::fromUtf8(error.what());
}

template <typename... Args>
void logError(const char* format, const Args&... args)
{
    Logger::printMessage(1, format, args...);
}

void execute(sqlite3x::sqlite3_connection& connection, const char* sql)
{
    connection.executenonquery(sql);
}

// True when the table does not exist yet, or has every one of the columns
// (a null-terminated list) the program reads and writes.
bool hasColumns(sqlite3x::sqlite3_connection& connection, const char* table, const char* const* columns)
{
    const std::string info = std::string("FROM pragma_table_info('") + table + "')";
    if (connection.executeint("SELECT COUNT(*) " + info + ";") == 0)
        return true;
    // The comparison is case sensitive: a column called FullPath does not pass for fullpath. The
    // loop ends at the null entry, so a list without one would be read past its end.
    for (const char* const* column = columns; *column; ++column)
        if (connection.executeint("SELECT COUNT(*) " + info + " WHERE name='" + *column + "';") != 1)
            return false;
    return true;
}

// True when the table does not exist yet, or its id column is its row key.
bool idIsRowKey(sqlite3x::sqlite3_connection& connection, const char* table, const char* column)
{
    const std::string columns = std::string("FROM pragma_table_info('") + table + "')";
    if (connection.executeint("SELECT COUNT(*) " + columns + ";") == 0)
        return true;
    // pk is the column's place in the primary key, counted from 1, and 0 for a column outside it.
    // An ordinary column with the right name therefore gives a count of 0 and fails.
    return connection.executeint("SELECT COUNT(*) " + columns + " WHERE name='" + column + "' AND pk=1;") == 1;
}

// True when SQLite's own check of the file finds nothing wrong: its pages,
// and its indexes against their tables. A damaged file lets a save report
// success and read back less, or more, than it wrote (an index that misses
// rows hides them from the deletes), so it must be known before anything
// is read or written.
bool passesIntegrityCheck(sqlite3x::sqlite3_connection& connection)
{
    try {
        // A sound file gives a single row with the text ok, a damaged one gives rows that describe
        // the problems. So the first row must be ok and no second one may follow.
        sqlite3_command command(connection, "PRAGMA integrity_check;");
        sqlite3_cursor cursor = command.executecursor();
        if (!cursor.step() || cursor.getstring(0) != "ok")
            return false;
        return !cursor.step();
    } catch (const std::exception&) {
        // SQLite refuses to read the file at all.
        return false;
    }
}

void executeWithId(sqlite3x::sqlite3_connection& connection, const char* sql, int64_t id)
{
    // Parameters are counted from 1, while the columns of a cursor are counted from 0.
    sqlite3_command command(connection, sql);
    command.bindInt64(1, id);
    command.executenonquery();
}

// True when the statement finds a row for the id.
bool hasRow(sqlite3x::sqlite3_connection& connection, const char* sql, int64_t id)
{
    sqlite3_command command(connection, sql);
    command.bindInt64(1, id);
    sqlite3_cursor cursor = command.executecursor();
    return cursor.step();
}

// Creates the file readable by its owner alone when it does not exist yet;
// an existing file keeps its mode. An empty file is a valid new database.
void createPrivateFile(const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    // O_EXCL joins the test for an existing file and the creation into one step: a new file has
    // mode 0600 from its first moment, and an existing one is neither opened nor changed.
    // O_CLOEXEC keeps the descriptor out of programs started meanwhile.
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd >= 0) {
        ::close(fd);
        return;
    }
    // EEXIST is the ordinary case of a database from an earlier run, so only the other errors are
    // reported.
    if (errno != EEXIST)
        throw std::runtime_error(std::string("cannot create the file: ") + std::strerror(errno));
}
}

// Ids and the file id a permanent store hands out; applied to the list only
// after the transaction has committed, so a rollback leaves memory as it was.
struct MarkerDatabase::PendingIds
{
    std::vector<std::pair<size_t, int64_t>> markerIds;      // list index -> new id
    std::vector<std::pair<int64_t, int64_t>> permanentIds;  // temporary id -> permanent id
};

MarkerDatabase::MarkerDatabase() = default;

MarkerDatabase::~MarkerDatabase()
{
    closeConnection();
}

void MarkerDatabase::closeConnection()
{
    if (!connection)
        return;
    // The destructor and the error handlers come through here, so a failing close must not throw.
    // The connection object is dropped in either case.
    try {
        connection->close();
    } catch (...) {
    }
    connection.reset();
}

// --- Opening -----------------------------------------------------------------

bool MarkerDatabase::open(const QString& path)
{
    closeConnection();
    // The temporary ids start over with each open, so an id taken before must not be used together
    // with ids taken afterwards.
    counters = FileMarkerIdCounters();
    try {
        return openConnection(path);
    } catch (const std::exception& error) {
        // No half-prepared connection stays behind after a failure: the other methods find
        // connection null and return their empty answer.
        closeConnection();
        logError("Error opening database file %s: %s", path, exceptionText(error));
        return false;
    }
}

bool MarkerDatabase::openConnection(const QString& path)
{
    const QString absolutePath = getAbsoluteNativePath(path);
    const QString folder = QFileInfo(absolutePath).absolutePath();
    // SQLite puts its journal next to the database, so the folder matters as well as the mode of
    // the file itself.
    if (!ensurePrivateFolder(folder))
        throw std::runtime_error("the folder " + folder.toStdString() + " cannot be made private");
    // The file has to exist before SQLite opens it, as SQLite would otherwise create it with its
    // own default mode.
    createPrivateFile(absolutePath);

    connection.reset(new sqlite3x::sqlite3_connection());
    connection->open16(absolutePath);   // SQLite takes the path as UTF-8: no short form needed
    sqlite3x::sqlite3_connection& db = *connection;
    if (!passesIntegrityCheck(db)) {
        // db refers to the object that this call destroys, so it must not be used from here on.
        // The same holds for the other refusals below.
        closeConnection();
        logError("The marker database %s is damaged and is not used.", path);
        return false;
    }

    // SQLite normally starts a connection with foreign keys off. Both cascades, from files to
    // markers and from active files to temporary markers, depend on this statement. It has no
    // effect inside a transaction, so it has to stay outside one.
    execute(db, "PRAGMA foreign_keys = ON;");
    execute(db, createMeta);
    // A file without a version row, such as a new one, is given schemaVersion, so the read that
    // follows finds a number.
    if (db.executeint(countVersion) == 0) {
        sqlite3_command command(db, insertVersion);
        command.bindInt(1, schemaVersion);
        command.executenonquery();
    }
    // version is kept in step with the file during the upgrades: one at 2 is taken to 3 and then
    // to 4 within the same open.
    int version = db.executeint(selectVersion);
    if (version < 2) {
        // A file of an early beta: refused, and left as it is.
        closeConnection();
        Logger::showErrorById(oldVersionMessageId);
        return false;
    }

    // The tables existed already when the file comes from elsewhere or was
    // damaged: markers and files are found by their ids, and the full-text
    // tables' own tables keep the descriptions and paths by their row keys,
    // so ids that are no row keys would let a save report success and read
    // nothing back. Such a file is refused and left as it is.
    const char* const keyedTables[][2] = {
        {"markers", "marker_id"},
        {"files", "file_id"},
        {"marker_desc_content", "docid"},
        {"marker_desc_docsize", "docid"},
        {"marker_desc_segments", "blockid"},
        {"marker_desc_stat", "id"},
        {"file_desc_content", "docid"},
        {"file_desc_docsize", "docid"},
        {"file_desc_segments", "blockid"},
        {"file_desc_stat", "id"},
    };
    // A table that does not exist yet passes, so a new file gets through. If marker_id were a
    // plain column of an existing markers table, its check would give false and the file would be
    // refused.
    const bool keysHold = std::all_of(std::begin(keyedTables), std::end(keyedTables), [&db](const auto& table) {
        return idIsRowKey(db, table[0], table[1]);
    });
    // A column missing (renamed in a damaged file) makes every read of the
    // markers fail, and the saved markers look lost.
    const char* const fileColumns[] = {"file_id", "fullpath", "filename", "size", "lastchange", "lastaccess",
                                       "samplingrate", "numframes", "xml", nullptr};
    const char* const markerColumns[] = {"marker_id", "file_id", "startFrame", "endFrame", "color", "rtfContent",
                                         "xml", nullptr};
    const char* const metaColumns[] = {"key", "value", nullptr};
    const bool columnsHold = hasColumns(db, "files", fileColumns) && hasColumns(db, "markers", markerColumns)
                             && hasColumns(db, "meta", metaColumns);
    if (!keysHold || !columnsHold) {
        closeConnection();
        logError("The marker database %s has tables of another layout and is not used.", path);
        return false;
    }

    // IF NOT EXISTS leaves an existing table alone whatever its layout, so these statements cannot
    // mend a wrong one. That is why the checks on keys and columns come before them.
    execute(db, createFiles);
    execute(db, createFullPathIndex);
    execute(db, createLastAccessIndex);
    execute(db, createMarkers);
    execute(db, createFileIdIndex);
    if (db.executeint(countMarkerDesc) == 0)
        execute(db, createMarkerDesc);

    if (version == 2) {
        // The path index of version 2 is rebuilt from the files table below.
        execute(db, "UPDATE meta SET value=3 WHERE key='version';");
        // Dropped without a copy, since the paths are all in files: the table is created empty
        // below and fillFileDesc fills it again.
        execute(db, "DROP TABLE IF EXISTS file_desc;");
        version = 3;
    }
    if (db.executeint(countFileDesc) == 0)
        execute(db, createFileDesc);
    if (version == 3)
        migrateToVersion4();

    createTemporaryTables();
    // Has to come after the upgrades, because the step from version 2 leaves file_desc empty.
    execute(db, fillFileDesc);
    // The marker queries join files with markers, so a file without any marker would not be listed
    // at all.
    addMissingWholeFileMarkers();
    return true;
}

void MarkerDatabase::migrateToVersion4()
{
    sqlite3x::sqlite3_connection& db = *connection;
    {
        // The new version number and both rebuilt tables stand or fall together. If a step throws,
        // the file stays at version 3 with its old tables, and the next open starts the upgrade
        // again.
        sqlite3_transaction transaction(db);
        execute(db, "UPDATE meta SET value=4 WHERE key='version';");
        execute(db, "CREATE TABLE temp.tmp_marker_desc_copy (marker_id INTEGER PRIMARY KEY, description TEXT);");
        execute(db, "CREATE TABLE temp.tmp_file_desc_copy   (file_id   INTEGER PRIMARY KEY, fullpath TEXT);");
        // The texts wait in plain temporary tables because the old full-text table must go before
        // a new one can take its name. The row ids are copied along: they are the only link
        // between a description and its marker, or a path and its file.
        execute(db, "INSERT INTO temp.tmp_marker_desc_copy (marker_id, description) SELECT md.rowid, "
                    "md.description FROM marker_desc md ");
        execute(db, "DROP TABLE marker_desc ");
        execute(db, createMarkerDesc);
        execute(db, "INSERT INTO marker_desc(rowid, description) SELECT mdc.marker_id, mdc.description FROM "
                    "temp.tmp_marker_desc_copy mdc ");
        execute(db, "DROP TABLE temp.tmp_marker_desc_copy;");
        execute(db, "INSERT INTO temp.tmp_file_desc_copy (file_id, fullpath) SELECT fd.rowid, fd.fullpath FROM "
                    "file_desc fd ");
        execute(db, "DROP TABLE file_desc ");
        execute(db, createFileDesc);
        execute(db, "INSERT INTO file_desc(rowid, fullpath) SELECT fdc.file_id, fdc.fullpath FROM "
                    "temp.tmp_file_desc_copy fdc ");
        execute(db, "DROP TABLE temp.tmp_file_desc_copy;");
        transaction.commit();
    }
    // VACUUM cannot run inside a transaction, so it waits until the block above has ended. It
    // gives the pages of the dropped tables back to the file system. If it throws, this open
    // fails, but the upgrade is committed and the next open finds version 4.
    execute(db, "VACUUM;");
}

void MarkerDatabase::createTemporaryTables()
{
    sqlite3x::sqlite3_connection& db = *connection;
    // Runs once per connection. The two full-text tables are created without IF NOT EXISTS, so a
    // second call on the same connection would fail.
    execute(db, createTmpActiveFiles);
    execute(db, createTmpMarkers);
    execute(db, createTmpMarkerDesc);
    execute(db, createTmpFileDesc);
}

// --- Files -------------------------------------------------------------------

MarkerDatabase::PathKey MarkerDatabase::makePathKey(const QString& path)
{
    PathKey key;
    // Paths go through this conversion both when they are written to files and when they are
    // looked up there. The comparison in SQL is by exact text, so a path converted in another way
    // would miss its row and get a second record.
    key.nativePath = toNativePath(getAbsoluteNativePath(path));
    key.fullPath = key.nativePath.toStdString();
    key.fileName = fileNameOf(key.nativePath).toStdString();
    return key;
}

int64_t MarkerDatabase::registerFile(const QString& path, int samplingRate, int64_t numFrames, QString* xml,
                                     bool updateInfo)
{
    if (!connection)
        return -1;
    // Declared outside the try block so that the handler can log the converted path, or the one it
    // was given when the conversion itself threw.
    PathKey key;
    try {
        key = makePathKey(path);
        return registerFileUnlocked(key, samplingRate, numFrames, xml, updateInfo);
    } catch (const std::exception& error) {
        logError("Error opening file %s: %s", key.nativePath.isEmpty() ? path : key.nativePath, exceptionText(error));
        return -1;
    }
}

int64_t MarkerDatabase::registerFileUnlocked(const PathKey& key, int samplingRate, int64_t numFrames, QString* xml,
                                             bool updateInfo)
{
    sqlite3x::sqlite3_connection& db = *connection;
    // Emptied at the start, so that a file without a record does not leave the caller's earlier
    // text in place.
    if (xml)
        xml->clear();

    sqlite3_command lookup(db, selectFileByPath);
    lookup.bind(1, key.fullPath);
    int64_t fileId = 0;
    bool known = false;
    {
        sqlite3_cursor cursor = lookup.executecursor();
        if (cursor.step()) {
            known = true;
            fileId = cursor.getint64(0);
            if (xml)
                *xml = QString::fromStdString(cursor.getstring(1));
        }
    }

    const QFileInfo info(key.nativePath);
    // A path with nothing on disk is registered all the same, with size and change time 0.
    const int64_t size = info.exists() ? static_cast<int64_t>(info.size()) : 0;
    const int64_t lastChange = info.exists() ? info.lastModified().toMSecsSinceEpoch() : 0;

    if (!known) {
        sqlite3_command insert(db, insertFile);
        insert.bind(1, key.fullPath);
        insert.bind(2, key.fileName);
        insert.bindInt64(3, size);
        insert.bindInt64(4, lastChange);
        insert.bindInt(5, samplingRate);
        insert.bindInt64(6, numFrames);
        insert.executenonquery();

        // Follows the files insert at once, because the statement takes its id from
        // last_insert_rowid().
        sqlite3_command insertDesc(db, insertFileDescLast);
        insertDesc.bind(1, key.fullPath);
        insertDesc.executenonquery();

        // The lookup again (its statement was reset when its cursor went).
        sqlite3_cursor cursor = lookup.executecursor();
        // The id is read back through the path and not from last_insert_rowid(), since the
        // full-text insert has run in between.
        if (!cursor.step())
            throw database_error("nothing to read");
        fileId = cursor.getint64(0);
        // Ends the read before the marker is written. The new file then has its row, its path and
        // one marker over its whole length, which the marker queries need to list it.
        cursor.close();
        addWholeFileMarker(fileId);
        return fileId;
    }

    // With updateInfo the stored size, change time, length and sampling rate follow the arguments
    // and the disk. Without it only the access time moves, and a differing length or rate given by
    // the caller is ignored.
    if (updateInfo) {
        sqlite3_command update(db, updateFileInfo);
        update.bindInt64(1, size);
        update.bindInt64(2, lastChange);
        update.bindInt64(3, numFrames);
        update.bindInt(4, samplingRate);
        update.bindInt64(5, fileId);
        update.executenonquery();
    } else {
        executeWithId(db, touchFile, fileId);
    }
    return fileId;
}

void MarkerDatabase::addWholeFileMarker(int64_t fileId)
{
    sqlite3x::sqlite3_connection& db = *connection;
    sqlite3_command insert(db, insertWholeFileMarker);
    // The colour is bound as a signed 32-bit number and turned back to unsigned in queryMarkers,
    // so its bits are kept: 0xFF0000FF is stored as -16776961 and read back as 0xFF0000FF.
    insert.bindInt(1, static_cast<int32_t>(FileMarker::wholeFileCode));
    insert.bindInt64(2, fileId);
    insert.executenonquery();
    // Takes the marker's id from last_insert_rowid(), so no other insert may come between. The
    // file must have its row in files: for an unknown id the SELECT above gives nothing, and there
    // is no new marker this text could belong to.
    execute(db, insertWholeFileDesc);
}

void MarkerDatabase::addMissingWholeFileMarkers()
{
    sqlite3x::sqlite3_connection& db = *connection;
    sqlite3_command insert(db, insertMissingWholeFileMarkers);
    insert.bindInt(1, static_cast<int32_t>(FileMarker::wholeFileCode));
    insert.executenonquery();
    // Covers the markers just inserted and also older ones that have no description row.
    execute(db, insertMissingMarkerDesc);
}

void MarkerDatabase::activateFile(int64_t fileId)
{
    if (!connection || fileId == 0)
        return;
    try {
        // Called without a transaction here, while saveFileAndMarkers calls it within its own.
        // activateFileUnlocked therefore must not begin one, as SQLite does not nest them.
        activateFileUnlocked(fileId);
    } catch (const std::exception& error) {
        logError("Error activating file: %s", exceptionText(error));
    }
}

void MarkerDatabase::activateFileUnlocked(int64_t fileId)
{
    sqlite3x::sqlite3_connection& db = *connection;
    // For a file that is active already this only renews the access time, which moves its markers
    // to the front of the search results.
    executeWithId(db, activateFileRow, fileId);
    // A path row that exists is kept, so a name set by setTemporaryFileName survives a second
    // activation. Inserting again would also fail, because a full-text table takes each rowid
    // once.
    if (!hasRow(db, selectTmpFileDescRow, fileId))
        executeWithId(db, copyTmpFileDesc, fileId);
}

void MarkerDatabase::deactivateFile(int64_t fileId)
{
    if (!connection)
        return;
    try {
        // The deletes take effect together: if one throws, the transaction is rolled back when it
        // goes out of scope.
        sqlite3_transaction transaction(*connection);
        removeTemporaryEntries(fileId);
        transaction.commit();
    } catch (const std::exception& error) {
        logError("Error deactivating file: %s", exceptionText(error));
    }
}

void MarkerDatabase::removeTemporaryEntries(int64_t fileId)
{
    if (!connection)
        return;
    sqlite3x::sqlite3_connection& db = *connection;
    executeWithId(db, deleteTmpFileDesc, fileId);
    // Must precede the next statement, because it finds the descriptions through tmp_markers,
    // whose rows vanish with the active row.
    executeWithId(db, deleteTmpFileMarkerDesc, fileId);
    executeWithId(db, deleteTmpActiveFile, fileId);   // its tmp_markers rows go by the cascade
}

void MarkerDatabase::setTemporaryFileName(int64_t fileId, const QString& name)
{
    if (!connection)
        return;
    try {
        sqlite3x::sqlite3_connection& db = *connection;
        // The old name has to go first, since an insert with a rowid already in the table is
        // refused. Only the temporary table changes; the stored path stays as it is.
        executeWithId(db, deleteTmpFileDesc, fileId);
        sqlite3_command insert(db, insertTmpFileDesc);
        insert.bindInt64(1, fileId);
        insert.bind16(2, name);
        insert.executenonquery();
    } catch (const std::exception& error) {
        logError("Error updating path for temp file: %s", exceptionText(error));
    }
}

bool MarkerDatabase::renameFile(int64_t fileId, const QString& newPath)
{
    if (!connection)
        return false;
    PathKey key;
    try {
        key = makePathKey(newPath);
        sqlite3x::sqlite3_connection& db = *connection;
        // The returns below leave without a commit, so the transaction is rolled back and nothing
        // changes.
        sqlite3_transaction transaction(db);
        {
            sqlite3_command lookup(db, selectFileIdByPath);
            lookup.bind(1, key.fullPath);
            sqlite3_cursor cursor = lookup.executecursor();
            // The file's own present path counts as well: renaming a file to the path it already
            // has returns false.
            if (cursor.step())
                return false;   // the new path has a record of its own
        }
        {
            // An unknown id moves nothing (and must not leave a stray path row).
            sqlite3_command count(db, countFileById);
            count.bindInt64(1, fileId);
            if (count.executeint() == 0)
                return false;
        }
        sqlite3_command update(db, updateFilePath);
        update.bind(1, key.fullPath);
        update.bind(2, key.fileName);
        update.bindInt64(3, fileId);
        update.executenonquery();

        // An update of a missing path row would change nothing and raise no error, so the row's
        // existence decides between update and insert. Both statements take the path first and the
        // id second.
        sqlite3_command desc(db, hasRow(db, selectFileDescRow, fileId) ? updateFileDesc : insertFileDesc);
        desc.bind(1, key.fullPath);
        desc.bindInt64(2, fileId);
        desc.executenonquery();
        transaction.commit();
        return true;
    } catch (const std::exception& error) {
        logError("Error in changeFilePath file %s: %s", key.nativePath.isEmpty() ? newPath : key.nativePath,
                 exceptionText(error));
        return false;
    }
}

void MarkerDatabase::deleteFile(int64_t fileId)
{
    if (!connection)
        return;
    try {
        sqlite3x::sqlite3_connection& db = *connection;
        sqlite3_transaction transaction(db);
        // The two full-text deletes come before the files row: the second one reads the marker ids
        // that the cascade is about to remove. The temporary tables are not touched here;
        // deactivateFile clears those.
        executeWithId(db, deleteFileDesc, fileId);
        executeWithId(db, deleteFileMarkerDesc, fileId);
        executeWithId(db, deleteFileRow, fileId);   // markers go by the cascade
        transaction.commit();
    } catch (const std::exception& error) {
        logError("Error deleting entries for file: %s", exceptionText(error));
    }
}

int64_t MarkerDatabase::findFileId(const QString& path)
{
    if (!connection)
        return -1;
    PathKey key;
    try {
        key = makePathKey(path);
        sqlite3_command lookup(*connection, selectFileIdByPath);
        lookup.bind(1, key.fullPath);
        sqlite3_cursor cursor = lookup.executecursor();
        return cursor.step() ? cursor.getint64(0) : -1;
    } catch (const std::exception& error) {
        logError("Error getting fileID %s: %s", key.nativePath.isEmpty() ? path : key.nativePath, exceptionText(error));
        return -1;
    }
}

int MarkerDatabase::takeTemporaryMarkerId()
{
    // Each call gives a number one lower than the last. storeMarkers treats ids below 0 as not
    // stored yet, so these must not meet the ids SQLite hands out.
    return --counters.markers;
}

// --- Reading markers ---------------------------------------------------------

int MarkerDatabase::queryMarkers(const char* sql, FileMarkerData& list, int parameterKind, int64_t fileId,
                                 const std::string& text)
{
    // The statement must give the ten standard columns in their fixed order, because they are read
    // by position below. Rows are added to the list without clearing it, which lets searchMarkers
    // add stored markers to those of the open files.
    sqlite3_command query(*connection, sql);
    switch (parameterKind) {
    case FileIdParameter:
        query.bindInt64(1, fileId);
        break;
    case TextParameter:
        query.bind(1, text);
        break;
    case TextParameterTwice:
        query.bind(1, text);
        query.bind(2, text);
        break;
    default:
        break;
    }
    int rows = 0;
    sqlite3_cursor cursor = query.executecursor();
    while (cursor.step()) {
        const int64_t rowFileId = cursor.getint64(0);
        const QString fullPath = cursor.getwstring(1);
        const QString fileName = cursor.getwstring(2);
        const int64_t markerId = cursor.getint64(3);
        // A database edited by hand or damaged may hold reversed or negative
        // ranges (a text where a number belongs reads as 0): they come in as
        // a file's own marker XML would bring them.
        const FrameRange range = storedMarkerRange(cursor.getint(4), cursor.getint(5));
        const QString description = QString::fromStdString(cursor.getstring(6));
        const uint32_t color = static_cast<uint32_t>(cursor.getint(7));
        const int samplingRate = cursor.getint(8);
        const int64_t frameCount = cursor.getint64(9);

        // A rate of 48000 gives about 0.0000208 seconds per frame. A stored rate of 0 gives 0.0 in
        // place of an infinite value.
        const double secondsPerFrame = samplingRate != 0 ? 1.0 / samplingRate : 0.0;
        // Written anew for each marker of a file. The values come from the same files row, so the
        // repetition changes nothing.
        list.fileInfos[rowFileId] =
            FileMarkerFileInfo(fileName, fullPath, secondsPerFrame, static_cast<int32_t>(frameCount), false);
        list.addFromDatabase(rowFileId, markerId, range, description, color);
        ++rows;
    }
    return rows;
}

int MarkerDatabase::loadFileMarkers(int64_t fileId, FileMarkerData& list)
{
    if (!connection)
        return 0;
    try {
        list.clear();
        queryMarkers(queryOneFile, list, FileIdParameter, fileId, std::string());
        // Marked as saved only after the rows have been read; an exception in the query skips this
        // and the method returns 0.
        list.setSaved(true);
        return static_cast<int>(list.size());
    } catch (const std::exception& error) {
        logError("Error getting markers: %s", exceptionText(error));
        return 0;
    }
}

int MarkerDatabase::loadInactiveFileMarkers(FileMarkerData& list, bool clearFirst)
{
    if (!connection)
        return 0;
    try {
        if (clearFirst)
            list.clear();
        queryMarkers(queryInactiveFiles, list, NoParameter, 0, std::string());
        // Counts the whole list: without clearFirst the markers that were in it before are
        // included.
        return static_cast<int>(list.size());
    } catch (const std::exception& error) {
        logError("Error getting markers: %s", exceptionText(error));
        return 0;
    }
}

QString MarkerDatabase::phraseQuery(const QString& text)
{
    // FTS4 has no escape for '"' inside a phrase: a doubled one ends the
    // phrase and starts another. The tokenizer drops '"' from the stored
    // texts anyway, so a blank in its place finds the same words in order.
    QString phrase = text;
    // The text say "hi" becomes "say  hi " with one pair of quotes around it all, so the words say
    // and hi are searched side by side.
    phrase.replace(QLatin1Char('"'), QLatin1Char(' '));
    return QLatin1Char('"') + phrase + QLatin1Char('"');
}

int MarkerDatabase::searchMarkers(FileMarkerData& active, FileMarkerData& result, const QString& text, int flags,
                                  int64_t activeFileId)
{
    if (!connection)
        return 0;
    // A call that names neither field searches the descriptions. The other flag bits are kept.
    if ((flags & (SearchDescriptions | SearchPaths)) == 0)
        flags |= SearchDescriptions;
    const int what = flags & (SearchDescriptions | SearchPaths);
    // With PlainText the words are searched as one phrase. Without it the text goes to MATCH as a
    // query, so operators such as OR work, and a malformed query raises an error that ends in the
    // handler below.
    const std::string query = ((flags & PlainText) ? phraseQuery(text) : text).toStdString();

    // The open files' markers, sorted by id for the lookup below (active is
    // sorted by start). Copied first: result may be active itself.
    std::vector<FileMarker> byId = active.markers;
    // lower_bound below needs exactly this order. Without the sort it would miss markers that are
    // in the list.
    std::sort(byId.begin(), byId.end(),
              [](const FileMarker& a, const FileMarker& b) { return a.markerId < b.markerId; });
    // Copied before result is cleared, for the same reason as the markers: active and result may
    // be one object.
    std::map<int64_t, FileMarkerFileInfo> infos = active.fileInfos;

    try {
        result.clear();
        result.fileInfos = std::move(infos);

        const char* openSql = what == SearchDescriptions ? searchOpenDescriptions
                              : what == SearchPaths      ? searchOpenPaths
                                                         : searchOpenBoth;
        {
            sqlite3_command search(*connection, openSql);
            search.bind(1, query);
            if (what == (SearchDescriptions | SearchPaths))
                search.bind(2, query);
            sqlite3_cursor cursor = search.executecursor();
            while (cursor.step()) {
                const int64_t markerId = cursor.getint64(0);
                const auto found = std::lower_bound(
                    byId.begin(), byId.end(), markerId,
                    [](const FileMarker& marker, int64_t id) { return marker.markerId < id; });
                // The temporary tables show the state of the last save of temporary markers, so a
                // hit may name a marker the list no longer has. It is left out. A hit that is
                // found is taken from the list, with its present range, text and colour.
                if (found == byId.end() || found->markerId != markerId)
                    continue;
                if ((flags & OnlyActiveFile) && found->fileId != activeFileId)
                    continue;
                result.markers.push_back(*found);
            }
        }

        // Either of the two flags keeps the search to open files. The stored queries leave out
        // active files themselves, so a marker does not come in from both sides.
        if ((flags & (OnlyActiveFile | OnlyOpenFiles)) == 0) {
            if (what == SearchDescriptions)
                queryMarkers(searchStoredDescriptions, result, TextParameter, 0, query);
            else if (what == SearchPaths)
                queryMarkers(searchStoredPaths, result, TextParameter, 0, query);
            else
                queryMarkers(searchStoredBoth, result, TextParameterTwice, 0, query);
        }
        return static_cast<int>(result.size());
    } catch (const std::exception& error) {
        // A search that fails halfway gives no markers instead of some of them. The file infos
        // copied from active stay in result.
        result.markers.clear();
        logError("Error searching markers: %s", exceptionText(error));
        return 0;
    }
}

// --- Storing markers ---------------------------------------------------------

void MarkerDatabase::saveTemporaryMarkers(int64_t fileId, FileMarkerData& list)
{
    if (!connection)
        return;
    try {
        sqlite3_transaction transaction(*connection);
        // No PendingIds here: temporary rows are stored under the ids the list has already,
        // negative ones included, so the list needs no change. The file must have been activated,
        // or the foreign key refuses its markers.
        storeMarkers(fileId, list, true, nullptr);
        transaction.commit();
    } catch (const std::exception& error) {
        logError("Error saving temp markers: %s", exceptionText(error));
    }
}

void MarkerDatabase::saveFileAndMarkers(int64_t& fileId, const QString& path, int samplingRate, int64_t numFrames,
                                        const QString& xml, FileMarkerData& list)
{
    if (!connection)
        return;
    try {
        sqlite3x::sqlite3_connection& db = *connection;
        // Gathers the id changes while the transaction is open. If anything throws, it is
        // discarded, and fileId and list still match what the database holds after the rollback.
        PendingIds pending;
        sqlite3_transaction transaction(db);

        // For a path without a record this also adds a whole-file marker. Unless the list contains
        // that marker's id, storeMarkers removes it again, so the file ends up with the markers of
        // the list alone.
        const int64_t savedId = registerFileUnlocked(makePathKey(path), samplingRate, numFrames, nullptr, true);
        if (savedId <= 0)
            throw IOException(QStringLiteral("Error updating file info"));
        // The ids differ when the file is saved for the first time or under another path. The
        // entries of the old id are taken out, so the searches do not go on treating it as an open
        // file.
        if (savedId != fileId)
            removeTemporaryEntries(fileId);
        activateFileUnlocked(savedId);
        {
            sqlite3_command update(db, updateSavedFile);
            update.bindInt64(1, numFrames);
            update.bind(2, xml.toStdString());
            update.bindInt64(3, savedId);
            update.executenonquery();
        }
        // Comes after the registration, since the marker rows refer to a files row that must
        // exist.
        storeMarkers(savedId, list, false, &pending);
        transaction.commit();

        // Committed: now memory follows.
        fileId = savedId;
        // The first number is an index into list.markers, so the list must keep its order and
        // length between storeMarkers and here.
        for (const auto& change : pending.markerIds) {
            FileMarker& marker = list.markers[change.first];
            marker.markerId = change.second;
            marker.fileId = savedId;
        }
        // Records which permanent id replaced a temporary one, so that a holder of the old number
        // can still be led to the marker.
        for (const auto& pair : pending.permanentIds)
            list.recordPermanentId(pair.first, pair.second);
        list.setSaved(true);
    } catch (const std::exception& error) {
        logError("Error updating fileinfo: %s", exceptionText(error));
    }
}

void MarkerDatabase::storeMarkers(int64_t fileId, const FileMarkerData& list, bool temporary, PendingIds* pending)
{
    // Deleting comes first, so the rows of markers taken out of the list are gone before ids are
    // compared and new ones given. The caller holds the transaction; this method begins none.
    deleteMissingMarkers(fileId, list, temporary);
    if (temporary) {
        for (const FileMarker& marker : list.markers)
            storeTemporaryMarker(fileId, marker);
        return;
    }

    sqlite3x::sqlite3_connection& db = *connection;
    // First every marker that keeps its id, so that no insert below can take
    // a free id one of them still needs.
    std::set<int64_t> claimed;
    // Example: 6 is the largest stored id, and the list holds -1 and 7, where 7 was deleted by an
    // earlier save and brought back by an undo. Inserting -1 first would give it 7. So -1 waits
    // here, 7 is stored under its own id, and -1 then becomes 8.
    std::vector<std::pair<size_t, int64_t>> toInsert;   // list index -> temporary id it is stored under
    for (size_t i = 0; i < list.markers.size(); ++i) {
        const FileMarker& marker = list.markers[i];
        int64_t id = marker.markerId;
        // Below 0 means never stored: the marker gets its permanent id in the second pass.
        if (id < 0) {
            toInsert.emplace_back(i, id);
            continue;
        }
        // For the ids 5, -1, 5 in a file that owns 5, the first 5 updates its row. The other two
        // are queued, the last one under a fresh temporary id, and get new ids of their own.
        if (!claimed.insert(id).second) {
            // The same id twice in one list: the second is a marker of its own.
            toInsert.emplace_back(i, takeTemporaryMarkerId());
            continue;
        }
        // The row is looked up by marker_id alone, without the file, because the id may belong to
        // a marker of another file. Updating by id without this test would overwrite that marker.
        sqlite3_command owner(db, selectMarkerFile);
        owner.bindInt64(1, id);
        sqlite3_cursor cursor = owner.executecursor();
        if (cursor.step()) {
            if (cursor.getint64(0) != fileId) {
                // Copied from another file: that file keeps its row.
                claimed.erase(id);
                toInsert.emplace_back(i, takeTemporaryMarkerId());
            } else {
                cursor.close();
                updateMarker(id, marker);
            }
        } else {
            // Its row is gone (deleted by an earlier save, then the deletion
            // was undone): stored again under its own id, which is free, so
            // the list and the undo history need no new id.
            cursor.close();
            sqlite3_command insert(db, insertMarkerRowWithId);
            insert.bindInt64(1, id);
            insert.bindInt64(2, fileId);
            insert.bindInt(3, marker.range.start);
            insert.bindInt(4, marker.range.end);
            insert.bindInt(5, static_cast<int32_t>(marker.color));
            insert.executenonquery();
            // A description row may have outlived its marker, and a full-text table refuses a
            // second row with the same rowid, so any leftover is removed before the insert.
            executeWithId(db, deleteStoredMarkerDesc, id);
            sqlite3_command desc(db, insertMarkerDescWithId);
            desc.bindInt64(1, id);
            desc.bind(2, marker.description.toStdString());
            desc.executenonquery();
            // The id stays the same, but the entry also makes saveFileAndMarkers set the marker's
            // fileId to the saved file. No permanentIds entry is needed, as no number was
            // replaced.
            if (pending)
                pending->markerIds.emplace_back(i, id);
        }
    }

    // By now the markers that keep their ids have their rows, so SQLite cannot choose one of those
    // ids for a new marker.
    for (const auto& entry : toInsert) {
        const int64_t newId = insertMarker(fileId, list.markers[entry.first]);
        if (pending) {
            // Both records are needed: the first changes the marker in the list, the second leads
            // from the temporary id to the new one.
            pending->markerIds.emplace_back(entry.first, newId);
            pending->permanentIds.emplace_back(entry.second, newId);
        }
    }
}

void MarkerDatabase::deleteMissingMarkers(int64_t fileId, const FileMarkerData& list, bool temporary)
{
    sqlite3x::sqlite3_connection& db = *connection;
    std::vector<int64_t> listIds;
    listIds.reserve(list.markers.size());
    for (const FileMarker& marker : list.markers)
        listIds.push_back(marker.markerId);
    // binary_search below relies on this order. An empty list is valid and makes all of the file's
    // rows count as missing.
    std::sort(listIds.begin(), listIds.end());

    std::vector<int64_t> missing;
    {
        // The ids are collected first and deleted after the cursor has closed, so no row is
        // removed from a table that is still being read. Example: stored 3, 4 and 5 with a list of
        // 3, 5 and -1 leaves 4 to be deleted.
        sqlite3_command stored(db, temporary ? selectTmpMarkerIds : selectStoredMarkerIds);
        stored.bindInt64(1, fileId);
        sqlite3_cursor cursor = stored.executecursor();
        while (cursor.step()) {
            const int64_t id = cursor.getint64(0);
            if (!std::binary_search(listIds.begin(), listIds.end(), id))
                missing.push_back(id);
        }
    }
    for (int64_t id : missing) {
        // The full-text row needs its own delete, because no foreign key connects it with the
        // marker.
        executeWithId(db, temporary ? deleteTmpMarkerDesc : deleteStoredMarkerDesc, id);
        executeWithId(db, temporary ? deleteTmpMarker : deleteStoredMarker, id);
    }
}

void MarkerDatabase::storeTemporaryMarker(int64_t fileId, const FileMarker& marker)
{
    sqlite3x::sqlite3_connection& db = *connection;
    // The colour is not kept here: a search in the open files needs only ids, ranges and texts,
    // and takes the marker itself from the list.
    sqlite3_command replace(db, replaceTmpMarker);
    replace.bindInt64(1, fileId);
    replace.bindInt64(2, marker.markerId);
    replace.bindInt(3, marker.range.start);
    replace.bindInt(4, marker.range.end);
    replace.executenonquery();
    // REPLACE above works by marker_id, but the full-text insert would fail on an existing rowid,
    // so the old text is deleted first. For a new marker this deletes nothing.
    executeWithId(db, deleteTmpMarkerDesc, marker.markerId);
    sqlite3_command desc(db, insertTmpMarkerDesc);
    desc.bindInt64(1, marker.markerId);
    desc.bind(2, marker.description.toStdString());
    desc.executenonquery();
}

int64_t MarkerDatabase::insertMarker(int64_t fileId, const FileMarker& marker)
{
    sqlite3x::sqlite3_connection& db = *connection;
    sqlite3_command insert(db, insertMarkerRow);
    insert.bindInt64(1, fileId);
    insert.bindInt(2, marker.range.start);
    insert.bindInt(3, marker.range.end);
    insert.bindInt(4, static_cast<int32_t>(marker.color));
    insert.executenonquery();
    // Read before the full-text insert, whose own bookkeeping must not be
    // able to change it.
    const int64_t newId = db.executeint64(selectLastRowId);
    // Stored under the id just read, which ties the text to its marker in the joins of the marker
    // queries.
    sqlite3_command desc(db, insertMarkerDescWithId);
    desc.bindInt64(1, newId);
    desc.bind(2, marker.description.toStdString());
    desc.executenonquery();
    return newId;
}

void MarkerDatabase::updateMarker(int64_t markerId, const FileMarker& marker)
{
    sqlite3x::sqlite3_connection& db = *connection;
    sqlite3_command update(db, updateMarkerRow);
    // The file is not written: storeMarkers calls this only after finding that the row belongs to
    // the file being saved.
    update.bindInt(1, marker.range.start);
    update.bindInt(2, marker.range.end);
    update.bindInt(3, static_cast<int32_t>(marker.color));
    update.bindInt64(4, markerId);
    update.executenonquery();

    // A marker row can lack its description, and an update would then lose the text without an
    // error, so the insert is chosen. Both statements take the text first and the id second.
    sqlite3_command desc(db, hasRow(db, selectMarkerDescRow, markerId) ? updateMarkerDesc : insertMarkerDesc);
    desc.bind(1, marker.description.toStdString());
    desc.bindInt64(2, markerId);
    desc.executenonquery();
}
