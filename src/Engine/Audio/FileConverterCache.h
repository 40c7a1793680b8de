#pragma once
#include "Settings/LoadableFromXML.h"
#include <QString>
#include <cstdint>
#include <string>
#include <vector>

class PeakPyramid;
class WaveViewLoadListener;

namespace Options {
class QuillonOptions;
}

// One line of a cache index: the key of a source and the cached file made
// for it.
struct CacheEntry
{
    QString id;
    QString file;
};

// The cache of converted copies of files that libsndfile cannot open directly
// (compressed audio, video) and of the intermediate WAV files of compressed
// exports. The derived files live in one cache folder and are found again by a
// key made from the source's path, size and modification time.
//
// Several running instances share the cache folder and the index file, so
// every step that touches the index takes a lock file beside it, reloads the
// index, changes it and saves it again; the in-memory list is only a working
// copy. The files themselves are written after the lock is released.
//
// No operation throws: failures are reported by the result and a log line.
// Used from the user-interface thread.
class FileConverterCache : public LoadableFromXML
{
public:
    // How long a step waits for another process's hold on the index.
    static constexpr int lockTimeoutMs = 5000;

    // options: the record whose numCachedConvertedFiles sets the limit (the
    // current record when null). indexPath: the index file, empty = keep the
    // index in memory only.
    explicit FileConverterCache(Options::QuillonOptions* options = nullptr, const QString& indexPath = QString());
    ~FileConverterCache() override;
    FileConverterCache(const FileConverterCache&) = delete;
    FileConverterCache& operator=(const FileConverterCache&) = delete;

    // maxEntries := numCachedConvertedFiles of the options (after an option change).
    void refreshLimit();

    // Converts path (when no valid copy is cached) into a WAV file that
    // libsndfile can open and returns its path in convertedPath. hasVideo
    // (optional) is set when the source holds a video stream, markerText
    // (optional) receives the source's comment text (UTF-8) and duration
    // (optional) its length in seconds when the decoder reports it. A video
    // without audio of its own that has "<path>.wav" beside it yields that
    // file. False when no usable copy exists; a failed or cancelled
    // conversion leaves neither an entry nor a file behind. The source is
    // decoded once: a file the decoder cannot read fails at the first
    // attempt, and failure (optional) receives the decoder's reason (empty
    // when it gave none, for example after a cancel).
    bool convertFile(const QString& path, QString& convertedPath, WaveViewLoadListener* progress,
                     uint8_t* hasVideo, std::string* markerText = nullptr, double* duration = nullptr,
                     QString* failure = nullptr);
    // The form the audio store calls: false without a cache.
    static bool convertFile(FileConverterCache* cache, const QString& path, QString& convertedPath,
                            WaveViewLoadListener* progress, uint8_t* hasVideo, std::string* markerText,
                            double* duration, QString* failure = nullptr);

    // Reserves a new, empty cache file for a compressed export to targetPath
    // and returns its path. Every call gets a file of its own, so the copy a
    // document uses as its live source after an export is never handed to a
    // second export of the same target. Always true; the path is empty when
    // the index could not be locked or no cache folder can be made.
    bool getExportCacheFile(const QString& targetPath, QString& cachedPath);

    // The locked index step: the cached file of the key (isNew = false) or a
    // new empty file reserved for it (isNew = true), in path. True when a
    // path was returned; false with an empty path (isNew left as it was)
    // after a lock time-out or when no file could be reserved.
    bool getCacheFileName(const QString& key, QString& path, bool& isNew);

    // Removes the entry of the key and deletes its file (only when the file
    // lies inside the cache folder).
    void discardEntry(const QString& key);

    // The key of a source: its absolute path, and with the stamp its size in
    // bytes and its last change in milliseconds since 1970 (UTC), each after
    // a "|". Paths are case-sensitive here, so the path is kept as it is.
    static QString makeCacheKey(const QString& path, bool withStamp);

    // Copies a file libsndfile reads itself (Ogg, FLAC) into a 16-bit WAV at
    // target, with the source's comment string, reporting progress (string
    // id 61). comment (optional) receives that string. False when anything
    // fails or the progress is cancelled; the target is removed then, and
    // failure (optional) receives the sound-file library's reason when it
    // could not read the source.
    static bool copyToWav(const QString& source, const QString& target, WaveViewLoadListener* progress,
                          std::string* comment, QString* failure = nullptr);

    // The folder the cached files go to (with a trailing "/"): baseFolder, or
    // the per-user temporary folder when it is empty, followed by "TnCache".
    // Empty when there is no usable base.
    QString getCacheFolder() const;

    const QString& getIndexPath() const { return indexPath; }
    void setIndexPath(const QString& path) { indexPath = path; }
    const QString& getBaseFolder() const { return baseFolder; }
    void setBaseFolder(const QString& folder) { baseFolder = folder; }
    uint64_t getMaxEntries() const { return maxEntries; }
    void setMaxEntries(uint64_t value) { maxEntries = value; }
    // How long a step waits for the index lock (lockTimeoutMs unless changed).
    int getLockTimeout() const { return lockTimeout; }
    void setLockTimeout(int milliseconds) { lockTimeout = milliseconds; }
    // The lock file guarding the index at indexPath (beside it; in the
    // per-user temporary folder for an index kept in memory only).
    static QString getLockPath(const QString& indexPath);
    // The working copy of the index, oldest first (as of the last step).
    const std::vector<CacheEntry>& getEntries() const { return entries; }

    // Settings record: "FileConverterCache" with one "File" child (attributes
    // "id" and "file") per entry, oldest first.
    void read(AdvXMLParser::Element& element) override;
    void write(AdvXMLParser::Element& element) override;
    QString getElementName() const override;

protected:
    Options::QuillonOptions& currentOptions() const;

    // The steps below run with the index locked.
    // Reloads the index from its file (when there is one).
    void loadIndex();
    void saveIndex();
    // Finds the entry (moving it to the end) or reserves a new file for it;
    // with alwaysNew a new file and an entry of its own are made whatever the
    // index holds. Trims the list to maxEntries.
    void findOrAddEntry(const QString& key, QString& path, bool& isNew, bool alwaysNew);
    // Deletes the file only when its real path lies inside the cache folder:
    // the index is a file other processes write, it must not name what goes.
    void removeCachedFile(const QString& file) const;
    bool lockedStep(const QString& key, QString& path, bool& isNew, bool alwaysNew);

    QString indexPath;
    Options::QuillonOptions* options = nullptr;
    QString baseFolder;
    std::vector<CacheEntry> entries;
    uint64_t maxEntries = 25;
    int lockTimeout = lockTimeoutMs;
};

// The cache of peak files: the same index format and cache folder, keyed by
// the sources whose peaks they hold; keeps five times as many entries.
class PeakFileCache : public FileConverterCache
{
public:
    explicit PeakFileCache(Options::QuillonOptions* options = nullptr, const QString& indexPath = QString());

    // Reads the source's cached peak file into peaks, or builds the peaks
    // (from the pyramid's data source, with progress) and writes the peak
    // file. False only when the build is cancelled. Without a cache slot (a
    // lock time-out) the peaks are built and not stored.
    bool loadOrBuildPeaks(const QString& sourcePath, PeakPyramid& peaks, WaveViewLoadListener* progress);
};
