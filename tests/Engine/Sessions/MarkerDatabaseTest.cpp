/*
 * Runs the marker store against real SQLite files in a temporary folder: creating, checking and
 * migrating the schema, file records, saving and loading markers, and the full-text search. The
 * base fixture supplies a closed database object and a second connection that looks at the stored
 * rows, or plants rows and triggers, behind its back. Ids carry much of the logic: negative ones
 * belong to files and markers not saved yet, and a successful save replaces them by positive row
 * ids and notes each pair in the list's idMap. The search fixture adds one stored, inactive file
 * and one open, unsaved file whose markers live in temporary tables. Refusals and failures are
 * read from captured log lines and messages.
 */
#include "Audio/FileManagerTestSupport.h"
#include "Sessions/MarkerDatabase.h"
#include "Sessions/SessionTestSupport.h"
#include "Sessions/SqliteAccess.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <vector>

using FileManagerTestSupport::LogCapture;
using FileManagerTestSupport::ShownMessages;

namespace {

// Stored in the color column as -2, the value the row checks below look for.
constexpr uint32_t wholeFile = FileMarker::wholeFileCode;
// Red sits in the low byte, so a marker of this colour is stored as 255.
constexpr uint32_t redMarkerCode = 0x0000FFu;   // kind 0, RGB red

class MarkerDatabaseTest : public ::testing::Test
{
protected:
    // Sets only the path. Neither the file nor its folders exist yet and db stays closed, so a
    // test can first put an older or damaged file there.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        dbPath = dir.path() + QStringLiteral("/user/data/tnMetaData.db");
    }

    // Only builds a path. Most tests register sounds that do not exist on disk, since the store
    // works from the path and the numbers it is given.
    QString soundPath(const QString& name) const { return dir.path() + QStringLiteral("/") + name; }

    // A second connection on the same file, to look at what was stored.
    sqlite3x::sqlite3_connection& inspect() { return SessionTestSupport::openedOn(inspector, dbPath); }
    int count(const std::string& sql) { return inspect().executeint(sql); }
    // The rows of a query, columns joined by "|", rows by ";".
    std::string rows(const std::string& sql) { return SessionTestSupport::queryRows(inspect(), sql); }
    // Sorted by name, so two snapshots can be compared as strings. The list also holds the tables
    // SQLite creates behind the full-text tables.
    std::string schemaNames()
    {
        return rows("SELECT name FROM sqlite_master WHERE type IN ('table','index') ORDER BY name");
    }

    static FileMarker marker(int64_t fileId, int64_t id, int32_t start, int32_t end, const QString& text,
                             uint32_t color = redMarkerCode)
    {
        return FileMarker(fileId, id, FrameRange(start, end), text, color, false);
    }

    // Declared first and so destroyed last: the database object and the inspector close their
    // connections before the folder is removed.
    QTemporaryDir dir;
    QString dbPath;
    LogCapture log;
    MarkerDatabase db;
    sqlite3x::sqlite3_connection inspector;
};

// --- Opening and the schema --------------------------------------------------

TEST_F(MarkerDatabaseTest, FreshFileIsVersion4AndPrivate)
{
    ASSERT_TRUE(db.open(dbPath));
    EXPECT_TRUE(db.isOpen());
    EXPECT_EQ(count("SELECT value FROM meta WHERE key='version'"), 4);
    EXPECT_EQ(count("SELECT COUNT(*) FROM meta"), 1);
    // Four tables and three indexes make the expected 7; a missing one lowers the count.
    EXPECT_EQ(count("SELECT COUNT(*) FROM sqlite_master WHERE name IN ('files','markers','marker_desc','file_desc',"
                    "'full_path_index','lastaccess_index','fileID_index')"),
              7);
    EXPECT_EQ(count("SELECT COUNT(*) FROM sqlite_master WHERE name='marker_desc' AND sql LIKE '%fts4%'"), 1);

    struct stat info;
    ASSERT_EQ(::stat(QFile::encodeName(dbPath).constData(), &info), 0);
    // The mask removes the file type bits. What remains must give access to the owner alone: 0600
    // for the file and 0700 for its folder.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat(QFile::encodeName(QFileInfo(dbPath).absolutePath()).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);

    // Opening again keeps the one version row and starts the ids afresh.
    EXPECT_EQ(db.takeTemporaryMarkerId(), -1);
    EXPECT_EQ(db.takeTemporaryMarkerId(), -2);
    ASSERT_TRUE(db.open(dbPath));
    EXPECT_EQ(db.takeTemporaryMarkerId(), -1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM meta"), 1);
}

// A file whose tables were made with another layout (as a damaged or foreign
// file may hold them): ids that are no row keys would let a save report
// success and read nothing back, a missing column makes every read fail and
// the markers look lost, so the file is refused and left as it is.
TEST_F(MarkerDatabaseTest, TablesOfAnotherLayoutAreRefusedAndLeftAsTheyAre)
{
    // Each entry breaks one thing: marker_id without PRIMARY KEY, file_id without it, a misspelt
    // filename column, a markers table without xml. In SQLite only an INTEGER PRIMARY KEY column
    // stands for the rowid; a plain INTEGER column stays NULL when an insert does not name it.
    const char* layouts[] = {
        "CREATE TABLE markers (marker_id INTEGER, file_id INTEGER, startFrame INTEGER, endFrame INTEGER, "
        "color INTEGER, rtfContent BLOB, xml TEXT);",
        "CREATE TABLE files (file_id INTEGER, fullpath TEXT UNIQUE, filename TEXT, size INTEGER, lastchange "
        "INTEGER, lastaccess DATETIME, samplingrate INTEGER, numframes INTEGER, xml TEXT);",
        "CREATE TABLE files (file_id INTEGER PRIMARY KEY, fullpath TEXT UNIQUE, fklename TEXT, size INTEGER, "
        "lastchange INTEGER, lastaccess DATETIME, samplingrate INTEGER, numframes INTEGER, xml TEXT);",
        "CREATE TABLE markers (marker_id INTEGER PRIMARY KEY, file_id INTEGER, startFrame INTEGER, "
        "endFrame INTEGER, color INTEGER, rtfContent BLOB);",
    };
    for (const char* layout : layouts) {
        SCOPED_TRACE(layout);
        QFile::remove(dbPath);
        // SQLite creates a missing file but not a missing folder, and here another connection
        // writes the file before db gets to see it.
        QDir().mkpath(QFileInfo(dbPath).absolutePath());
        {
            // Lives in its own block so that the connection is closed, and the file complete,
            // before its bytes are read.
            sqlite3x::sqlite3_connection other;
            other.open16(dbPath);
            other.executenonquery("CREATE TABLE meta (key TEXT PRIMARY KEY, value INTEGER);");
            // The version is the current one, so the refusal has to come from the look at the
            // tables and not from the version number.
            other.executenonquery("INSERT INTO meta (key, value) VALUES ('version', 4);");
            other.executenonquery(layout);
        }
        QFile file(dbPath);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray before = file.readAll();
        file.close();

        EXPECT_FALSE(db.open(dbPath));
        EXPECT_TRUE(log.contains(QStringLiteral("The marker database ") + QFileInfo(dbPath).absoluteFilePath()
                                 + QStringLiteral(" has tables of another layout and is not used.")))
            << log.entries().join('\n').toStdString();
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        // Comparing all bytes also catches a table or index that was added before the layout was
        // found to be wrong.
        EXPECT_EQ(file.readAll(), before);
        file.close();
    }
}

// The same for the tables the full-text index keeps its texts in: with a
// damaged key the descriptions were saved and read back empty.
TEST_F(MarkerDatabaseTest, FullTextTablesWhoseIdsAreNoRowKeysAreRefused)
{
    // SQLite creates these two tables itself for the full-text tables and keeps the original texts
    // in them, one row per docid.
    for (const char* table : {"marker_desc_content", "file_desc_content"}) {
        SCOPED_TRACE(table);
        QFile::remove(dbPath);
        {
            // A correct database is made first and closed at the end of the block; the damage is
            // then done to a finished file.
            MarkerDatabase made;
            ASSERT_TRUE(made.open(dbPath));
        }
        {
            sqlite3x::sqlite3_connection damaged;
            damaged.open16(dbPath);
            // SQLite refuses an UPDATE of sqlite_master without this switch. Only the stored
            // CREATE text changes, and a connection opened later reads the table by the altered
            // text.
            damaged.executenonquery("PRAGMA writable_schema = ON;");
            // One letter is enough: the altered words are read as part of the column's type, so
            // docid becomes an ordinary column and no longer stands for the rowid.
            damaged.executenonquery(std::string("UPDATE sqlite_master SET sql = replace(sql, 'docid INTEGER PRIMARY "
                                                "KEY', 'docid INTEGER PRILARY KEY') WHERE name = '")
                                    + table + "';");
        }
        EXPECT_FALSE(db.open(dbPath));
        EXPECT_TRUE(log.contains(QStringLiteral("The marker database ") + QFileInfo(dbPath).absoluteFilePath()
                                 + QStringLiteral(" has tables of another layout and is not used.")))
            << log.entries().join('\n').toStdString();
    }
}

// A file with damaged pages (a disk fault, a crash of another writer) let a
// save report success and read back fewer markers than it wrote: it is
// refused before anything is read or written, and left as it is.
TEST_F(MarkerDatabaseTest, AFileWithDamagedPagesIsRefusedAndLeftAsItIs)
{
    {
        MarkerDatabase made;
        ASSERT_TRUE(made.open(dbPath));
    }
    QFile file(dbPath);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    const QByteArray intact = file.readAll();
    // The SQLite file header holds the page size at offset 16 as two bytes, high byte first: 0x10
    // 0x00 gives 16 * 256 + 0 = 4096. The casts keep a byte of 0x80 or more from turning negative
    // where char is signed.
    const int pageSize = (uint8_t(intact[16]) << 8) | uint8_t(intact[17]);
    // Makes sure that the second page exists, so that the write below changes a page in place and
    // does not lengthen the file.
    ASSERT_GT(intact.size(), 3 * pageSize);
    // The second page (the first table's) gets a header no page can have.
    ASSERT_TRUE(file.seek(pageSize));
    // Page 2 begins right at offset pageSize. The first page with the file header and the schema
    // stays whole, so the file can still be opened as a database and the damage has to be looked
    // for.
    file.write(QByteArray(16, char(0x7f)));
    file.close();
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray before = file.readAll();
    file.close();

    EXPECT_FALSE(db.open(dbPath));
    EXPECT_FALSE(db.isOpen());
    EXPECT_TRUE(log.contains(QStringLiteral("The marker database ") + QFileInfo(dbPath).absoluteFilePath()
                             + QStringLiteral(" is damaged and is not used.")))
        << log.entries().join('\n').toStdString();
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), before);
}

// An index that misses rows of its table passes SQLite's quick check of the
// pages, but hides the rows from the deletes that go through it: a save
// reported success and the file's old markers came back beside the new ones.
TEST_F(MarkerDatabaseTest, AnIndexThatDisagreesWithItsTableIsDamage)
{
    {
        MarkerDatabase made;
        ASSERT_TRUE(made.open(dbPath));
    }
    {
        sqlite3x::sqlite3_connection damaged;
        damaged.open16(dbPath);
        damaged.executenonquery("INSERT INTO files (file_id, fullpath, filename) VALUES (1, '/a.wav', 'a.wav');");
        // The two columns differ on purpose: the index entry written here holds file_id 1, while
        // the index over startFrame declared below would need an entry of 0.
        damaged.executenonquery("INSERT INTO markers (marker_id, file_id, startFrame, endFrame) VALUES (1, 1, 0, 9);");
        // The index is declared afresh over another column: its entries no
        // longer match the rows they point at.
        damaged.executenonquery("PRAGMA writable_schema = ON;");
        damaged.executenonquery("UPDATE sqlite_master SET sql = replace(sql, 'file_id', 'startFrame') "
                                "WHERE name = 'fileID_index';");
    }
    {
        sqlite3x::sqlite3_connection check;
        check.open16(dbPath);
        // Proves the precondition: the quick check does not compare index entries with table rows
        // and reports "ok" here. The refusal below therefore needs a check that goes further.
        sqlite3x::sqlite3_command quick(check, "PRAGMA quick_check;");
        sqlite3x::sqlite3_cursor cursor = quick.executecursor();
        ASSERT_TRUE(cursor.step());
        ASSERT_EQ(cursor.getstring(0), "ok");
    }
    EXPECT_FALSE(db.open(dbPath));
    EXPECT_TRUE(log.contains(QStringLiteral("The marker database ") + QFileInfo(dbPath).absoluteFilePath()
                             + QStringLiteral(" is damaged and is not used.")))
        << log.entries().join('\n').toStdString();
}

// Writes an old-version database the way earlier program versions left it:
// full-text tables of the older module, one file with one marker.
void writeOldDatabase(const QString& path, int version)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    sqlite3x::sqlite3_connection old;
    old.open16(path);
    old.executenonquery("CREATE TABLE meta (key TEXT PRIMARY KEY, value INTEGER);");
    sqlite3x::sqlite3_command setVersion(old, "INSERT INTO meta (key, value) VALUES ('version', ?)");
    setVersion.bindInt(1, version);
    setVersion.executenonquery();
    // Version 1 ends with the meta table. The version row alone must be enough for the refusal.
    if (version < 2)
        return;
    old.executenonquery("CREATE TABLE files (file_id INTEGER PRIMARY KEY, fullpath TEXT UNIQUE, filename TEXT, "
                        "size INTEGER, lastchange INTEGER, lastaccess DATETIME, samplingrate INTEGER, "
                        "numframes INTEGER, xml TEXT);");
    old.executenonquery("CREATE TABLE markers (marker_id INTEGER PRIMARY KEY, file_id INTEGER, startFrame INTEGER, "
                        "endFrame INTEGER, color INTEGER, rtfContent BLOB, xml TEXT);");
    old.executenonquery("CREATE VIRTUAL TABLE marker_desc USING fts3(description TEXT);");
    old.executenonquery("CREATE VIRTUAL TABLE file_desc USING fts3(fullpath TEXT);");
    // File 7 and marker 3 have different ids, so a migration that mixed up the two kinds of id
    // would show in the rows.
    old.executenonquery("INSERT INTO files (file_id, fullpath, filename, samplingrate, numframes, lastaccess) "
                        "VALUES (7, '/old/vocalise.wav', 'vocalise.wav', 44100, 88200, 2450000.5);");
    old.executenonquery("INSERT INTO markers (marker_id, file_id, startFrame, endFrame, color) "
                        "VALUES (3, 7, 100, 200, 255);");
    // The description is tied to its marker only by the equal rowid, 3 here. Copying the texts
    // into a new full-text table has to keep that number.
    old.executenonquery("INSERT INTO marker_desc (rowid, description) VALUES (3, 'soprano entry');");
    // Differs on purpose from the path in the files table, which lets the test tell a rebuilt path
    // table from one that was copied.
    old.executenonquery("INSERT INTO file_desc (rowid, fullpath) VALUES (7, 'stale path');");
}

TEST_F(MarkerDatabaseTest, OlderVersionsMigrateToVersion4)
{
    for (int version : {2, 3}) {
        SCOPED_TRACE(version);
        QFile::remove(dbPath);
        // In the second round the inspector still holds the file that was just removed. Without
        // closing it, the queries would go on reading the deleted version 2 database.
        inspector.close();
        writeOldDatabase(dbPath, version);

        ASSERT_TRUE(db.open(dbPath));
        EXPECT_EQ(count("SELECT value FROM meta WHERE key='version'"), 4);
        EXPECT_EQ(count("SELECT COUNT(*) FROM sqlite_master WHERE name IN ('marker_desc','file_desc') "
                        "AND sql LIKE '%fts4%'"),
                  2);
        // The descriptions came through the copy.
        EXPECT_EQ(rows("SELECT rowid, description FROM marker_desc"), "3|soprano entry");
        // Version 2's path table is rebuilt from the files table; version 3
        // keeps what it had.
        EXPECT_EQ(rows("SELECT rowid, fullpath FROM file_desc"),
                  version == 2 ? "7|/old/vocalise.wav" : "7|stale path");

        FileMarkerData list(db.getIdCounters());
        EXPECT_EQ(db.loadFileMarkers(7, list), 1);
        ASSERT_EQ(list.size(), 1u);
        EXPECT_EQ(list.markers[0].description, QStringLiteral("soprano entry"));
        EXPECT_EQ(list.markers[0].range, FrameRange(100, 200));

        // Both lists are empty, so the one hit has to come from the stored file. It shows that the
        // new full-text table can be searched and not merely read.
        FileMarkerData active(db.getIdCounters()), found(db.getIdCounters());
        EXPECT_EQ(db.searchMarkers(active, found, QStringLiteral("soprano"), 1, 0), 1);
    }
}

TEST_F(MarkerDatabaseTest, Version1IsRefusedAndLeftUntouched)
{
    ShownMessages shown;
    writeOldDatabase(dbPath, 1);
    QFile file(dbPath);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Taken before the open, to be compared after all the calls below: none of them may write to a
    // refused file.
    const QByteArray before = file.readAll();
    file.close();

    EXPECT_FALSE(db.open(dbPath));
    EXPECT_FALSE(db.isOpen());
    EXPECT_EQ(shown.shown, QStringList{QStringLiteral("Text 54")});

    // Every later call does nothing and answers its neutral value.
    FileMarkerData list(db.getIdCounters()), result(db.getIdCounters());
    // The list is not empty, so the check at the end can show that loading from a closed database
    // neither clears nor extends it.
    list.markers.push_back(marker(-1, -1, 0, 10, QStringLiteral("kept")));
    int64_t fileId = -1;
    EXPECT_EQ(db.registerFile(soundPath("a.wav"), 44100, 10, nullptr, false), -1);
    EXPECT_EQ(db.findFileId(soundPath("a.wav")), -1);
    EXPECT_EQ(db.loadInactiveFileMarkers(result, true), 0);
    EXPECT_EQ(db.searchMarkers(list, result, QStringLiteral("kept"), 1, 0), 0);
    EXPECT_FALSE(db.renameFile(1, soundPath("b.wav")));
    db.activateFile(-1);
    db.saveTemporaryMarkers(-1, list);
    db.saveFileAndMarkers(fileId, soundPath("a.wav"), 44100, 10, QString(), list);
    db.deleteFile(1);
    EXPECT_EQ(db.loadFileMarkers(1, list), 0);
    // saveFileAndMarkers takes the id by reference and would have put a row id here had it stored
    // the file.
    EXPECT_EQ(fileId, -1);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list.markers[0].markerId, -1);

    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), before);
}

TEST_F(MarkerDatabaseTest, UnopenablePathIsLoggedAndStaysClosed)
{
    QDir().mkpath(dbPath);   // a folder where the file should be
    EXPECT_FALSE(db.open(dbPath));
    EXPECT_FALSE(db.isOpen());
    // Only the beginning is compared, because the rest of the line is SQLite's own error text.
    EXPECT_TRUE(log.containsStart(QStringLiteral("Error opening database file ") + dbPath + QStringLiteral(": ")));
}

// --- Files -------------------------------------------------------------------

TEST_F(MarkerDatabaseTest, RegisteringAFileCreatesItsRecordsOnce)
{
    ASSERT_TRUE(db.open(dbPath));
    const QString path = soundPath("take one.wav");
    QFile sound(path);
    ASSERT_TRUE(sound.open(QIODevice::WriteOnly));
    // The only number the store has to get from the disk: the size column must show 1234, while
    // rate and length come from the arguments, 132300 frames being three seconds at 44100.
    sound.write(QByteArray(1234, 'x'));
    sound.close();

    const int64_t id = db.registerFile(path, 44100, 132300, nullptr, false);
    ASSERT_GT(id, 0);
    EXPECT_EQ(rows("SELECT fullpath, filename, size, samplingrate, numframes FROM files"),
              path.toStdString() + "|take one.wav|1234|44100|132300");
    EXPECT_EQ(rows("SELECT rowid, fullpath FROM file_desc"), std::to_string(id) + "|" + path.toStdString());
    // Registering also makes one marker over the whole file, from 0 to the frame count, with an
    // empty description. This explains the extra marker in the counts of later tests.
    EXPECT_EQ(rows("SELECT startFrame, endFrame, color FROM markers"), "0|132300|-2");
    EXPECT_EQ(count("SELECT COUNT(*) FROM marker_desc WHERE description=''"), 1);

    // Known: the same id, no new rows; the stored header comes back.
    inspect().executenonquery("UPDATE files SET xml='<Settings/>'");
    // Filled beforehand, so the check shows that the stored header replaces the string.
    QString xml = QStringLiteral("stale");
    EXPECT_EQ(db.registerFile(path, 44100, 132300, &xml, false), id);
    EXPECT_EQ(xml, QStringLiteral("<Settings/>"));
    EXPECT_EQ(count("SELECT COUNT(*) FROM files"), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM markers"), 1);
    EXPECT_EQ(db.findFileId(path), id);
    // Another spelling of the same path finds the same record.
    EXPECT_EQ(db.findFileId(dir.path() + QStringLiteral("/sub/..//take one.wav")), id);

    // updateInfo takes the file's new length and rate.
    EXPECT_EQ(db.registerFile(path, 48000, 5000, nullptr, true), id);
    EXPECT_EQ(rows("SELECT samplingrate, numframes FROM files"), "48000|5000");
}

TEST_F(MarkerDatabaseTest, NonAsciiPathsAndNamesRoundTrip)
{
    // The folder of the database itself gets a non-ASCII name too, so the open has to encode the
    // path correctly and not only the texts inside.
    dbPath = dir.path() + QString::fromUtf8("/M\xC3\xBCller/tnMetaData.db");
    ASSERT_TRUE(db.open(dbPath));
    // The literal is split because a hex escape takes in every hex digit that follows: unsplit,
    // \x9C and the "b" of "bung" would be read as one escape.
    const QString path = soundPath(QString::fromUtf8("\xC3\x9C" "bung \xE2\x82\xAC.wav"));
    const int64_t id = db.registerFile(path, 48000, 4800, nullptr, false);
    ASSERT_GT(id, 0);
    EXPECT_EQ(db.findFileId(path), id);

    FileMarkerData list(db.getIdCounters());
    EXPECT_EQ(db.loadFileMarkers(id, list), 1);
    EXPECT_EQ(list.getFileInfo(id).name, QString::fromUtf8("\xC3\x9C" "bung \xE2\x82\xAC.wav"));
    EXPECT_EQ(list.getFileInfo(id).path, path);
    EXPECT_EQ(list.getFileInfo(id).frameCount, 4800);

    // An unsaved file is found by its display name.
    const int64_t unsaved = -5;
    db.activateFile(unsaved);
    db.setTemporaryFileName(unsaved, QString::fromUtf8("Aufnahme \xC3\x9C" "bung"));
    FileMarkerData session(db.getIdCounters()), result(db.getIdCounters());
    session.markers.push_back(marker(unsaved, -20, 0, 10, QString::fromUtf8("H\xC3\xB6he")));
    db.saveTemporaryMarkers(unsaved, session);
    // The word stands only in the display name, not in the marker's text, so the hit shows that a
    // path search also covers the names of unsaved files and returns their markers.
    EXPECT_EQ(db.searchMarkers(session, result, QString::fromUtf8("\xC3\x9C" "bung"),
                               MarkerDatabase::SearchPaths | MarkerDatabase::OnlyOpenFiles, 0),
              1);
    EXPECT_EQ(db.searchMarkers(session, result, QString::fromUtf8("H\xC3\xB6he"), 0, 0), 1);
    ASSERT_EQ(result.size(), 1u);
    EXPECT_EQ(result.markers[0].description, QString::fromUtf8("H\xC3\xB6he"));
}

TEST_F(MarkerDatabaseTest, FindFileIdAndRename)
{
    ASSERT_TRUE(db.open(dbPath));
    const int64_t a = db.registerFile(soundPath("a.wav"), 44100, 100, nullptr, false);
    const int64_t b = db.registerFile(soundPath("b.wav"), 44100, 100, nullptr, false);
    EXPECT_EQ(db.findFileId(soundPath("unknown.wav")), -1);
    EXPECT_EQ(db.findFileId(soundPath("a.wav")), a);

    const std::string before = rows("SELECT file_id, fullpath, filename FROM files ORDER BY file_id");
    // The target path already belongs to b. The rename must fail as a whole, which is why id, path
    // and name of both records are compared with the state before.
    EXPECT_FALSE(db.renameFile(a, soundPath("b.wav")));
    EXPECT_EQ(rows("SELECT file_id, fullpath, filename FROM files ORDER BY file_id"), before);
    // No record has this id. The count of 2 below shows that the path table did not get a row
    // without a file either.
    EXPECT_FALSE(db.renameFile(999, soundPath("elsewhere.wav")));
    EXPECT_EQ(count("SELECT COUNT(*) FROM file_desc"), 2);

    // Neither the sound nor the folder "moved" exists on disk; the rename concerns the record
    // only, and the id stays the same.
    EXPECT_TRUE(db.renameFile(a, soundPath("moved/c.wav")));
    EXPECT_EQ(db.findFileId(soundPath("a.wav")), -1);
    EXPECT_EQ(db.findFileId(soundPath("moved/c.wav")), a);
    EXPECT_EQ(db.findFileId(soundPath("b.wav")), b);
    EXPECT_EQ(rows("SELECT filename FROM files WHERE file_id=" + std::to_string(a)), "c.wav");

    // The path search follows the move.
    FileMarkerData active(db.getIdCounters()), found(db.getIdCounters());
    // The marker found is the whole-file one made by the registration. One hit means that the
    // full-text path row was changed along with the files row.
    EXPECT_EQ(db.searchMarkers(active, found, QStringLiteral("moved"), MarkerDatabase::SearchPaths, 0), 1);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found.markers[0].fileId, a);
    EXPECT_EQ(found.getFileInfo(a).name, QStringLiteral("c.wav"));
}

TEST_F(MarkerDatabaseTest, DeleteFileRemovesEverythingOfIt)
{
    ASSERT_TRUE(db.open(dbPath));
    int64_t a = db.registerFile(soundPath("a.wav"), 44100, 100, nullptr, false);
    const int64_t b = db.registerFile(soundPath("b.wav"), 44100, 100, nullptr, false);
    FileMarkerData list(db.getIdCounters());
    list.markers.push_back(marker(a, -1, 0, 100, QString(), wholeFile));
    list.markers.push_back(marker(a, -2, 10, 20, QStringLiteral("gone soon")));
    db.saveFileAndMarkers(a, soundPath("a.wav"), 44100, 100, QString(), list);
    // Two rows of a, as its list replaced the row made by the registration, plus the whole-file
    // row of b: 2 + 1 = 3.
    ASSERT_EQ(count("SELECT COUNT(*) FROM markers"), 3);

    db.deleteFile(a);
    EXPECT_EQ(rows("SELECT file_id FROM files"), std::to_string(b));
    EXPECT_EQ(rows("SELECT file_id FROM markers"), std::to_string(b));
    // The full-text tables have no file_id to delete by, so their rows must be removed by rowid.
    // The one left in each belongs to b.
    EXPECT_EQ(count("SELECT COUNT(*) FROM marker_desc"), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM file_desc"), 1);
}

// --- Storing markers ---------------------------------------------------------

TEST_F(MarkerDatabaseTest, SavingInsertsNewUpdatesKnownAndDeletesTheRest)
{
    ASSERT_TRUE(db.open(dbPath));
    const QString path = soundPath("song.wav");
    int64_t fileId = db.registerFile(path, 44100, 1000, nullptr, false);
    const std::string f = std::to_string(fileId);
    // Stored before: marker 17 and marker 20 (and the whole-file marker).
    inspect().executenonquery("INSERT INTO markers (marker_id, file_id, startFrame, endFrame, color) VALUES (17, " +
                              f + ", 1, 2, 0), (20, " + f + ", 3, 4, 0)");
    inspect().executenonquery("INSERT INTO marker_desc (rowid, description) VALUES (17, 'old'), (20, 'other')");

    FileMarkerData list(db.getIdCounters());
    list.markers.push_back(marker(fileId, 17, 100, 200, QStringLiteral("verse")));
    list.markers.push_back(marker(fileId, -3, 300, 400, QStringLiteral("chorus"), FileMarker::fixedColorCode3));
    // Set explicitly, so that the saved state checked below can only come from a successful save.
    list.setSaved(false);

    // The list decides what stays: 17 is updated in place, -3 is inserted, and marker 20 and the
    // whole-file marker disappear because the list does not contain them.
    db.saveFileAndMarkers(fileId, path, 44100, 1000, QStringLiteral("<Settings/>"), list);

    ASSERT_EQ(list.size(), 2u);
    const int64_t newId = list.markers[1].markerId;
    EXPECT_GT(newId, 0);
    EXPECT_NE(newId, 17);
    EXPECT_EQ(list.markers[0].markerId, 17);
    // Only ids that changed are entered. Marker 17 kept its number and has no entry.
    EXPECT_EQ(list.idMap, (MarkerIdMap{{-3, newId}}));
    EXPECT_TRUE(list.isSaved());
    EXPECT_EQ(rows("SELECT m.marker_id, startFrame, endFrame, color, description FROM markers m, marker_desc d "
                   "WHERE m.marker_id=d.rowid ORDER BY m.marker_id"),
              "17|100|200|255|verse;" + std::to_string(newId) + "|300|400|-3|chorus");
    EXPECT_EQ(count("SELECT COUNT(*) FROM marker_desc"), 2);
    EXPECT_EQ(rows("SELECT xml FROM files"), "<Settings/>");

    // Read back: the fixed colour comes back with its kind in the top byte.
    FileMarkerData loaded(db.getIdCounters());
    EXPECT_EQ(db.loadFileMarkers(fileId, loaded), 2);
    ASSERT_EQ(loaded.size(), 2u);
    EXPECT_EQ(loaded.markers[1].color, (3u << 24) | FileMarker::fixedColor3);
    EXPECT_EQ(loaded.markers[1].description, QStringLiteral("chorus"));
    EXPECT_DOUBLE_EQ(loaded.getFileInfo(fileId).secondsPerFrame, 1.0 / 44100);
    EXPECT_TRUE(loaded.isSaved());
}

TEST_F(MarkerDatabaseTest, ANewFileTakesItsPermanentIdAfterTheSave)
{
    ASSERT_TRUE(db.open(dbPath));
    // Not const, because the save writes the permanent id back into this variable.
    int64_t fileId = -1;   // a new, unsaved file
    db.activateFile(fileId);
    FileMarkerData list(db.getIdCounters());
    list.markers.push_back(marker(fileId, -1, 0, 500, QString(), wholeFile));
    list.markers.push_back(marker(fileId, -2, 5, 50, QStringLiteral("take 1")));

    db.saveFileAndMarkers(fileId, soundPath("new.wav"), 22050, 500, QString(), list);
    EXPECT_GT(fileId, 0);
    EXPECT_EQ(db.findFileId(soundPath("new.wav")), fileId);
    ASSERT_EQ(list.idMap.size(), 2u);
    for (int i = 0; i < 2; ++i) {
        EXPECT_GT(list.markers[i].markerId, 0);
        EXPECT_EQ(list.markers[i].fileId, fileId);
        // The index gives the temporary id from above: i = 0 looks up -1 and i = 1 looks up -2.
        EXPECT_EQ(list.idMap.at(-1 - i), list.markers[i].markerId);
    }
    // The whole-file row made by the registration went: the list brings its own.
    EXPECT_EQ(rows("SELECT startFrame, endFrame, color FROM markers ORDER BY startFrame"), "0|500|-2;5|50|255");
}

TEST_F(MarkerDatabaseTest, AMarkerWhoseRowWasDeletedIsStoredAgain)
{
    ASSERT_TRUE(db.open(dbPath));
    const QString path = soundPath("song.wav");
    int64_t fileId = db.registerFile(path, 44100, 1000, nullptr, false);
    FileMarkerData list(db.getIdCounters());
    list.markers.push_back(marker(fileId, -1, 0, 1000, QString(), wholeFile));
    list.markers.push_back(marker(fileId, -2, 10, 20, QStringLiteral("keep me")));
    db.saveFileAndMarkers(fileId, path, 44100, 1000, QString(), list);
    // A copy of the marker as an undo step would hold it, taken after the save so that it carries
    // the permanent id.
    const FileMarkerInfo saved = [&] {
        FileMarkerInfo info;
        list.markers[1].getInfo(info);
        return info;
    }();
    ASSERT_GT(saved.markerId, 0);

    // Delete, save, undo (the record comes back with its id), save.
    ASSERT_TRUE(list.removeMarker(saved.markerId));
    db.saveFileAndMarkers(fileId, path, 44100, 1000, QString(), list);
    // Only the whole-file marker is left, so the id in the copy now points at no row.
    ASSERT_EQ(count("SELECT COUNT(*) FROM markers"), 1);
    // The list holds a positive id again whose row is gone. Treating every positive id as known
    // and only updating it would change no row and lose the marker.
    list.addMarkerFromInfo(saved);
    // A new marker ahead of it: its insert must not take the free id the
    // restored one still needs.
    list.markers.insert(list.markers.begin() + 1, marker(fileId, -7, 5, 8, QStringLiteral("new one")));
    // Without AUTOINCREMENT SQLite gives a new row the highest id plus one. With only row 2 left
    // after row 3 was deleted, the new marker would get 3, the very id the restored one carries,
    // so the restored row must be written or its id kept free first.
    db.saveFileAndMarkers(fileId, path, 44100, 1000, QString(), list);

    // The condition on startFrame leaves out the whole-file marker, which begins at 0. The
    // remaining two must show the new id for -7 and the old id for the restored marker.
    EXPECT_EQ(rows("SELECT m.marker_id, startFrame, description FROM markers m, marker_desc d WHERE "
                   "m.marker_id=d.rowid AND startFrame > 0 ORDER BY startFrame"),
              std::to_string(list.idMap.at(-7)) + "|5|new one;" + std::to_string(saved.markerId) + "|10|keep me");
    ASSERT_NE(list.findMarkerById(saved.markerId), nullptr);
    EXPECT_EQ(count("SELECT COUNT(*) FROM markers"), 3);

    FileMarkerData loaded(db.getIdCounters());
    EXPECT_EQ(db.loadFileMarkers(fileId, loaded), 3);
}

TEST_F(MarkerDatabaseTest, AFailedSaveLeavesTheListAsItWas)
{
    ASSERT_TRUE(db.open(dbPath));
    // The second marker's insert is refused, after the first was inserted.
    inspect().executenonquery("CREATE TRIGGER refuse BEFORE INSERT ON markers WHEN NEW.startFrame = 999 "
                              "BEGIN SELECT RAISE(ABORT, 'refused by test'); END;");
    int64_t fileId = -1;
    FileMarkerData list(db.getIdCounters());
    // Starts at 0 and so passes the trigger; the save is already under way when the next marker
    // fails.
    list.markers.push_back(marker(fileId, -1, 0, 2000, QString(), wholeFile));
    list.markers.push_back(marker(fileId, -2, 999, 1000, QStringLiteral("refused")));
    list.setSaved(false);

    db.saveFileAndMarkers(fileId, soundPath("x.wav"), 44100, 2000, QString(), list);

    EXPECT_TRUE(log.contains(QStringLiteral("Error updating fileinfo: sqlite3_connection[]: refused by test")));
    // The first insert had already produced a row id, but it must not reach the caller: an id
    // whose row was rolled back would point at nothing in the next save.
    EXPECT_EQ(fileId, -1);
    EXPECT_EQ(list.markers[0].markerId, -1);
    EXPECT_EQ(list.markers[1].markerId, -2);
    EXPECT_TRUE(list.idMap.empty());
    EXPECT_FALSE(list.isSaved());
    // The abort in the trigger undoes just its own statement. The file record and the first marker
    // disappear only because the save runs as one transaction.
    EXPECT_EQ(count("SELECT COUNT(*) FROM files"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM markers"), 0);
}

TEST_F(MarkerDatabaseTest, SavingUnderANewPathCopiesTheMarkers)
{
    ASSERT_TRUE(db.open(dbPath));
    int64_t fileId = db.registerFile(soundPath("first.wav"), 44100, 100, nullptr, false);
    FileMarkerData list(db.getIdCounters());
    list.markers.push_back(marker(fileId, -1, 0, 100, QString(), wholeFile));
    list.markers.push_back(marker(fileId, -2, 10, 20, QStringLiteral("shared")));
    db.saveFileAndMarkers(fileId, soundPath("first.wav"), 44100, 100, QString(), list);
    // Kept aside because the next save overwrites fileId with the id of the second file.
    const int64_t first = fileId;
    const std::vector<int64_t> firstIds{list.markers[0].markerId, list.markers[1].markerId};

    // The markers carry positive ids that belong to the first file. Updating those rows would move
    // them to the new file, so they have to be inserted again under new ids.
    db.saveFileAndMarkers(fileId, soundPath("second.wav"), 44100, 100, QString(), list);
    EXPECT_NE(fileId, first);
    EXPECT_EQ(db.findFileId(soundPath("second.wav")), fileId);
    EXPECT_NE(list.markers[0].markerId, firstIds[0]);
    EXPECT_NE(list.markers[1].markerId, firstIds[1]);
    EXPECT_EQ(count("SELECT COUNT(*) FROM markers WHERE file_id=" + std::to_string(first)), 2);
    EXPECT_EQ(count("SELECT COUNT(*) FROM markers WHERE file_id=" + std::to_string(fileId)), 2);
}

// --- Temporary tables and search ---------------------------------------------

class MarkerSearchTest : public MarkerDatabaseTest
{
protected:
    void SetUp() override
    {
        // Has to run first: it sets the path that the open on the next line uses.
        MarkerDatabaseTest::SetUp();
        ASSERT_TRUE(db.open(dbPath));
        // A stored file that is not open.
        stored = db.registerFile(soundPath("archive/lesson.wav"), 44100, 1000, nullptr, false);
        FileMarkerData list(db.getIdCounters());
        list.markers.push_back(marker(stored, -1, 0, 1000, QString(), wholeFile));
        list.markers.push_back(marker(stored, -2, 10, 20, QStringLiteral("vibrato exercise")));
        list.markers.push_back(marker(stored, -3, 30, 40, QStringLiteral("say \"hi\" there")));
        db.saveFileAndMarkers(stored, soundPath("archive/lesson.wav"), 44100, 1000, QString(), list);
        // From here on the stored file counts as not open, so a search limited to open files must
        // pass over it.
        db.deactivateFile(stored);

        // An open, unsaved file with unsaved markers, gathered into active as
        // the engine does before a search.
        db.activateFile(openId);
        db.setTemporaryFileName(openId, QStringLiteral("Neue Aufnahme"));
        FileMarkerData session(db.getIdCounters());
        // The ids -10, -12, -11 are neither in list order nor the order of the start frames 0, 50,
        // 5 by accident: a result sorted by start frame reads -10, -11, -12 and differs from the
        // order given here.
        session.markers.push_back(marker(openId, -10, 0, 500, QString(), wholeFile));
        session.markers.push_back(marker(openId, -12, 50, 60, QStringLiteral("vibrato again")));
        session.markers.push_back(marker(openId, -11, 5, 8, QStringLiteral("breath")));
        db.saveTemporaryMarkers(openId, session);
        // A search gets the open files from the temporary tables and from this list, so both have
        // to describe the same markers.
        active.markers = session.markers;
        active.fileInfos[openId] = FileMarkerFileInfo(QStringLiteral("Neue Aufnahme"), QString(), 1.0 / 44100, 500,
                                                      true);
    }

    std::vector<int64_t> ids(const FileMarkerData& list)
    {
        std::vector<int64_t> out;
        for (const FileMarker& m : list.markers)
            out.push_back(m.markerId);
        return out;
    }

    int64_t stored = 0;
    const int64_t openId = -1;
    // Initialised from db, which is ready by then because members of the base class are
    // constructed first.
    FileMarkerData active{db.getIdCounters()};
    FileMarkerData result{db.getIdCounters()};
};

TEST_F(MarkerSearchTest, OpenFilesComeFirstThenStoredOnes)
{
    // One hit on each side: -12 of the open file and "vibrato exercise" of the stored one. The
    // checks below show the open file's marker in front.
    EXPECT_EQ(db.searchMarkers(active, result, QStringLiteral("vibrato"), 0, openId), 2);
    ASSERT_EQ(result.size(), 2u);
    EXPECT_EQ(result.markers[0].markerId, -12);
    EXPECT_EQ(result.markers[1].fileId, stored);
    EXPECT_EQ(result.markers[1].description, QStringLiteral("vibrato exercise"));
    EXPECT_TRUE(result.getFileInfo(openId).isOpen);
    EXPECT_EQ(result.getFileInfo(stored).name, QStringLiteral("lesson.wav"));

    struct Case
    {
        const char* text;
        int flags;
        int64_t activeFileId;
        std::vector<int64_t> openIds;   // the open part of the result
        size_t total;
    };
    // A path hit returns all markers of the file, the whole-file one included, hence 3 for
    // "archive" and 3 for "Aufnahme". "breath OR exercise" finds one marker in each file, and the
    // prefix "vibr*" also finds one in each, so both total 2. With OnlyActiveFile and id 5, which
    // is not the open file, nothing is left.
    const Case cases[] = {
        {"vibrato", MarkerDatabase::OnlyOpenFiles, openId, {-12}, 1},
        {"vibrato", MarkerDatabase::OnlyActiveFile, 5, {}, 0},
        {"vibrato", MarkerDatabase::OnlyActiveFile, openId, {-12}, 1},
        {"Aufnahme", MarkerDatabase::SearchPaths, openId, {-10, -11, -12}, 3},   // by start frame
        {"archive", MarkerDatabase::SearchPaths, openId, {}, 3},
        {"breath OR exercise", 0, openId, {-11}, 2},
        {"archive", MarkerDatabase::SearchDescriptions | MarkerDatabase::SearchPaths, openId, {}, 3},
        {"breath", MarkerDatabase::SearchDescriptions | MarkerDatabase::SearchPaths, openId, {-11}, 1},
        {"vibr*", 0, openId, {-12}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        SCOPED_TRACE(c.flags);
        EXPECT_EQ(db.searchMarkers(active, result, QString::fromUtf8(c.text), c.flags, c.activeFileId),
                  static_cast<int>(c.total));
        // The sign is enough to pick out the open file's hits: its markers were never saved and
        // have negative ids, while the stored ones have row ids.
        std::vector<int64_t> open;
        for (const FileMarker& m : result.markers)
            if (m.markerId < 0)
                open.push_back(m.markerId);
        EXPECT_EQ(open, c.openIds);
    }
}

TEST_F(MarkerSearchTest, TemporaryRowsFollowTheSessions)
{
    // Activating again (a switch to the session) keeps its unsaved markers.
    db.activateFile(openId);
    EXPECT_EQ(db.searchMarkers(active, result, QStringLiteral("breath"), MarkerDatabase::OnlyOpenFiles, openId), 1);

    // A marker removed from the session is gone from the next search.
    FileMarkerData session(db.getIdCounters());
    session.markers = active.markers;
    ASSERT_TRUE(session.removeMarker(-11));
    // Saving the temporary markers replaces the rows of that file. If it only added or updated,
    // the removed marker -11 would still be found.
    db.saveTemporaryMarkers(openId, session);
    EXPECT_EQ(db.searchMarkers(active, result, QStringLiteral("breath"), MarkerDatabase::OnlyOpenFiles, openId), 0);

    // Closed: neither its markers nor its name are found.
    db.deactivateFile(openId);
    // The active list still contains -12, yet only the stored marker is found: the hits come from
    // the tables, and the rows of the closed file are gone.
    EXPECT_EQ(db.searchMarkers(active, result, QStringLiteral("vibrato"), 0, openId), 1);
    EXPECT_EQ(db.searchMarkers(active, result, QStringLiteral("Aufnahme"), MarkerDatabase::SearchPaths, openId), 0);

    // The stored file is inactive: listed without a search.
    FileMarkerData dock(db.getIdCounters());
    // The three are the whole-file marker and the two described ones; the list includes them
    // without any search text.
    EXPECT_EQ(db.loadInactiveFileMarkers(dock, true), 3);
    // Once a file counts as open, its markers are left to the session, so the stored copies must
    // not be listed a second time.
    db.activateFile(stored);
    EXPECT_EQ(db.loadInactiveFileMarkers(dock, true), 0);
}

TEST_F(MarkerSearchTest, SearchIntoTheActiveListItself)
{
    // Input and output are the same object, so the search must have what it needs from the input
    // before it clears the output. The 3 hits are -11, -12 and the stored "vibrato exercise".
    EXPECT_EQ(db.searchMarkers(active, active, QStringLiteral("breath OR vibrato"), 0, openId), 3);
    EXPECT_EQ(ids(active)[0], -11);
    EXPECT_EQ(ids(active)[1], -12);
    // Known only from the list that is being overwritten. Had it been cleared too early, the open
    // file would have lost its entry.
    EXPECT_TRUE(active.getFileInfo(openId).isOpen);
}

TEST_F(MarkerSearchTest, HostileTextsStayInsideTheirParameter)
{
    // Snapshots of the schema and of all file rows, compared after each case to show that no
    // search text was run as SQL.
    const std::string schema = schemaNames();
    const std::string files = rows("SELECT * FROM files");
    // malformed tells whether the full-text query parser rejects the text. The same text can be an
    // error as a query and a harmless phrase with PlainText, which finds nothing but logs nothing.
    struct Case
    {
        const char* text;
        int flags;
        bool malformed;
    };
    const Case cases[] = {
        // (The log drops a line equal to the one before: no two alike in a row.)
        {"x'); DROP TABLE files; --", 0, true},
        {"\"", 0, true},
        {"x'); DROP TABLE files; --", MarkerDatabase::SearchDescriptions | MarkerDatabase::SearchPaths, true},
        {"\"", MarkerDatabase::SearchPaths, true},
        {"description:*", 0, false},
        {"x'); DROP TABLE files; --", MarkerDatabase::PlainText, false},
        {"\"", MarkerDatabase::PlainText | MarkerDatabase::SearchPaths, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        SCOPED_TRACE(c.flags);
        // The log keeps growing over the cases. Remembering its length lets mid(before) return
        // just the lines of this search.
        const int before = log.entries().size();
        const int found = db.searchMarkers(active, result, QString::fromUtf8(c.text), c.flags, openId);
        EXPECT_EQ(found, 0);
        EXPECT_TRUE(result.markers.empty());
        const QStringList lines = log.entries().mid(before);
        if (c.malformed) {
            ASSERT_EQ(lines.size(), 1);
            EXPECT_TRUE(lines[0].startsWith(QStringLiteral("Error searching markers: ")));
            EXPECT_TRUE(lines[0].contains(QStringLiteral("malformed MATCH expression")));
        } else {
            EXPECT_TRUE(lines.isEmpty()) << lines.join(QLatin1Char('\n')).toStdString();
        }
        EXPECT_EQ(schemaNames(), schema);
        EXPECT_EQ(rows("SELECT * FROM files"), files);
    }
    // The temporary tables are still there too.
    EXPECT_EQ(db.searchMarkers(active, result, QStringLiteral("breath"), 0, openId), 1);
}

TEST_F(MarkerSearchTest, PlainTextIsOnePhrase)
{
    // Each quote in the text becomes a blank and the whole is put in quotes: say "hi" turns into
    // "say  hi " with two blanks inside and one at the end. No quote is left that could end the
    // phrase early.
    EXPECT_EQ(MarkerDatabase::phraseQuery(QStringLiteral("say \"hi\"")), QStringLiteral("\"say  hi \""));
    // The stored text is: say "hi" there. Its quotes separate words but are not words themselves,
    // so the phrases "say hi" and "hi there" both match it.
    const struct
    {
        const char* text;
        int expected;
    } cases[] = {
        {"say \"hi\"", 1},
        {"hi there", 1},
        {"there hi", 0},          // a phrase keeps the word order
        {"breath OR vibrato", 0}, // operators are words here
        {"vibrato exercise", 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(db.searchMarkers(active, result, QString::fromUtf8(c.text), MarkerDatabase::PlainText, openId),
                  c.expected)
            << c.text;
}

}
