#pragma once
#include "Markers/FileMarker.h"
#include <QString>
#include <cstdint>
#include <memory>
#include <string>

namespace sqlite3x { class sqlite3_connection; }

// The store of every sound file the program has opened or saved and of the
// markers of those files, kept across runs in one SQLite file with FTS4
// full-text tables for marker descriptions and file paths. Each connection
// also has temporary tables that mirror the files open in sessions and their
// unsaved markers, so that one search covers open and stored files alike.
//
// Files and markers not yet stored carry negative temporary ids taken from
// getIdCounters(). While no database is open every operation does nothing and
// returns its neutral value (0, -1 or false). Operations catch their own
// errors, write an Error line to the log and return the neutral value.
// GUI thread only.
class MarkerDatabase
{
public:
    // Schema version this program writes.
    static constexpr int schemaVersion = 4;
    // String id of the message shown for a database of an old beta version.
    static constexpr int oldVersionMessageId = 54;

    enum SearchFlags {
        SearchDescriptions = 1,
        SearchPaths = 2,
        OnlyActiveFile = 4,     // only markers of activeFileId
        OnlyOpenFiles = 8,
        PlainText = 16          // the text is one literal phrase, not an expression
    };

    MarkerDatabase();
    ~MarkerDatabase();
    MarkerDatabase(const MarkerDatabase&) = delete;
    MarkerDatabase& operator=(const MarkerDatabase&) = delete;

    // Creates the folder (0700) and the file (0600) when missing, opens it,
    // creates or upgrades the schema and the temporary tables. Resets both
    // counters. A schema older than version 2 shows message 54 and leaves the
    // database closed and the file untouched.
    bool open(const QString& path);
    bool isOpen() const { return connection != nullptr; }

    // The file's id, inserting a record (with its whole-file marker) when the
    // path is unknown; xml, when given, receives the stored header document.
    // -1 on failure or while closed; -1 is also the first temporary file id,
    // so callers take it as "not registered".
    int64_t registerFile(const QString& path, int samplingRate, int64_t numFrames, QString* xml, bool updateInfo);
    // Marks the file open (its activation time orders search results);
    // nothing for id 0.
    void activateFile(int64_t fileId);
    // Removes the file's rows from the temporary tables.
    void deactivateFile(int64_t fileId);
    // The temporary rows of the file; throws the access layer's error.
    void removeTemporaryEntries(int64_t fileId);
    // The display name searched for an unsaved file.
    void setTemporaryFileName(int64_t fileId, const QString& name);

    // Replaces the list by the file's stored markers; the list counts as
    // saved. Returns the number of markers.
    int loadFileMarkers(int64_t fileId, FileMarkerData& list);
    // Appends the markers of the stored files that are not open.
    int loadInactiveFileMarkers(FileMarkerData& list, bool clearFirst);
    // Full-text search of descriptions and/or paths (flags above; neither 1
    // nor 2 means 1). The open files' markers are taken from active, the
    // stored files' from the database. Returns the size of result; a text
    // FTS4 cannot parse gives 0.
    int searchMarkers(FileMarkerData& active, FileMarkerData& result, const QString& text, int flags,
                      int64_t activeFileId);

    // The list's current state into the temporary tables.
    void saveTemporaryMarkers(int64_t fileId, FileMarkerData& list);
    // Registers the saved file (fileId becomes its permanent id) and stores
    // the list under it. Ids, idMap and the file id change in memory only
    // once everything is committed; then the list counts as saved.
    void saveFileAndMarkers(int64_t& fileId, const QString& path, int samplingRate, int64_t numFrames,
                            const QString& xml, FileMarkerData& list);

    // Moves a file's record to a new path; false when that path is already
    // registered (nothing changes) or on failure.
    bool renameFile(int64_t fileId, const QString& newPath);
    // The file's record and all its markers.
    void deleteFile(int64_t fileId);
    // -1 when the path is not registered or while closed.
    int64_t findFileId(const QString& path);

    // Decrements the marker counter and returns it.
    int takeTemporaryMarkerId();
    // The counters every real marker list hands out temporary ids from.
    FileMarkerIdCounters* getIdCounters() { return &counters; }

    // The literal text as one FTS phrase: quoted, inner '"' doubled.
    static QString phraseQuery(const QString& text);

    // The key of a path: absolute native path and file name as UTF-8.
    struct PathKey
    {
        std::string fullPath;
        std::string fileName;
        QString nativePath;
    };
    static PathKey makePathKey(const QString& path);

private:
    struct PendingIds;

    void closeConnection();
    bool openConnection(const QString& path);
    void createTemporaryTables();
    void migrateToVersion4();

    int64_t registerFileUnlocked(const PathKey& key, int samplingRate, int64_t numFrames, QString* xml,
                                 bool updateInfo);
    void activateFileUnlocked(int64_t fileId);
    void addWholeFileMarker(int64_t fileId);
    void addMissingWholeFileMarkers();
    void storeMarkers(int64_t fileId, const FileMarkerData& list, bool temporary, PendingIds* pending);
    void deleteMissingMarkers(int64_t fileId, const FileMarkerData& list, bool temporary);
    void storeTemporaryMarker(int64_t fileId, const FileMarker& marker);
    int64_t insertMarker(int64_t fileId, const FileMarker& marker);
    void updateMarker(int64_t markerId, const FileMarker& marker);
    int queryMarkers(const char* sql, FileMarkerData& list, int parameterKind, int64_t fileId,
                     const std::string& text);

    FileMarkerIdCounters counters;
    std::unique_ptr<sqlite3x::sqlite3_connection> connection;
};
