// The conversion and peak-file caches: keys, the shared index and its lock,
// conversions of foreign files and opening them through the audio store.
#include "Audio/FFmpegDecoder.h"
#include "Audio/FileConverterCache.h"
#include "Audio/FileManagerTestSupport.h"
#include "Audio/PeakPyramid.h"
#include "Audio/SegmentTable.h"
#include "Devices/DeviceOptionsManager.h"
#include "Options/QuillonOptions.h"
#include "Platform/FileUtils.h"
#include "Settings/Profile.h"
#include "Xml/AdvXMLParser.h"
#include "Xml/XmlParser.h"
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QLockFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <cmath>
#include <memory>

using namespace AudioTestSupport;
using namespace FileManagerTestSupport;

namespace
{
QString readText(const QString& path)
{
    QString text;
    readTextFile(path, text);
    return text;
}

// The "File" entries of an index file as (id, file) pairs; parse errors fail
// the calling test through the exception.
std::vector<CacheEntry> parseIndex(const QString& path)
{
    // A separate reader sees only what reached the file, so the checks do not rest on what the
    // cache under test holds in memory.
    FileConverterCache reader;
    reader.loadFromFile(path);
    return reader.getEntries();
}

// The files of the cache folder, without the lock file.
QStringList cacheFolderFiles(const QString& folder)
{
    // Hidden and system files are listed too, so that no left-over escapes the checks for an empty
    // folder. A folder that does not exist also gives an empty list.
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System);
}

bool writeFile(const QString& path, const QByteArray& bytes)
{
    return writeFileBytes(path, bytes);
}

// True only if ffmpeg ends normally with exit code 0 within 60 seconds. Standard input is the null
// device, so the tool cannot sit waiting for an answer, and -y lets it overwrite its target. After
// a time-out the process is killed and waited for, since a QProcess must not be destroyed while
// its program runs.
bool runFfmpeg(const QStringList& arguments)
{
    QProcess process;
    process.setProgram(QStringLiteral("ffmpeg"));
    process.setArguments(QStringList{"-nostdin", "-loglevel", "error", "-y"} + arguments);
    process.setStandardInputFile(QProcess::nullDevice());
    process.start();
    if (!process.waitForFinished(60000)) {
        process.kill();
        process.waitForFinished();
        return false;
    }
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

// A cache below a private temporary folder: the index in "data/", the cached
// files below "base/".
class CacheFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // Must be set before the cache is made, which takes its entry limit from the options when
        // it is constructed.
        options.numCachedConvertedFiles = 25;
        cache = std::make_unique<FileConverterCache>(&options, indexPath());
        cache->setBaseFolder(baseFolder());
    }
    QString indexPath() const { return dir.path() + "/data/Cache.xml"; }
    QString baseFolder() const { return dir.path() + "/base/"; }
    QString cacheFolder() const { return baseFolder() + "TnCache/"; }
    QString file(const QString& name) const { return dir.path() + "/" + name; }

    // Reserves the key and writes bytes into the file, as a finished
    // conversion does.
    QString fill(const QString& key, const QByteArray& bytes = "data")
    {
        QString path;
        bool isNew = true;
        // Uses EXPECT, not ASSERT, because the method returns a value. For a key that is already
        // filled, the same file comes back and is written again, which also counts as a use of the
        // entry.
        EXPECT_TRUE(cache->getCacheFileName(key, path, isNew));
        EXPECT_TRUE(writeFile(path, bytes));
        return path;
    }

    // Declared first and so destroyed last: the folder is removed only after the cache that works
    // in it is gone.
    QTemporaryDir dir;
    // The cache is given the address of these options, so they are declared before it and outlive
    // it.
    Options::QuillonOptions options{false};
    std::unique_ptr<FileConverterCache> cache;
};
}  // namespace

// --- Keys ---------------------------------------------------------------------------

TEST(FileConverterCacheKey, DistinguishesEveryFileAndStampsSizeAndTime)
{
    QTemporaryDir dir;
    const QString folder = dir.path() + "/";
    // The odd 123 milliseconds show that the key keeps the full resolution and does not round to
    // seconds.
    const QDateTime when = QDateTime::fromMSecsSinceEpoch(1600000000123LL, Qt::UTC);
    struct FileSpec
    {
        const char* name;
        int size;
    };
    // Names that differ only in case or blanks are different files here; a
    // name ending in digits must not run into the size that follows it.
    const FileSpec files[] = {{"Take.wav", 4}, {"take.wav", 4}, {"ta ke.wav", 4}, {"take1", 23}, {"take12", 3}};
    // Run together, "take1" with size 23 and "take12" with size 3 would both read "take123". The
    // bars between the parts of the key keep them apart.
    QStringList keys;
    for (const FileSpec& spec : files) {
        const QString path = folder + spec.name;
        ASSERT_TRUE(writeFile(path, QByteArray(spec.size, 'a')));
        QFile handle(path);
        // The time is set after the content is written, as writing would move it again. Qt needs
        // the file open to change its time.
        ASSERT_TRUE(handle.open(QIODevice::ReadWrite));
        ASSERT_TRUE(handle.setFileTime(when, QFileDevice::FileModificationTime));
        handle.close();
        const QString key = FileConverterCache::makeCacheKey(path, true);
        EXPECT_EQ(key, QFileInfo(path).absoluteFilePath() + "|" + QString::number(spec.size) + "|1600000000123");
        EXPECT_FALSE(keys.contains(key)) << key.toStdString();
        keys << key;
    }

    // The relative name only means the right file while the current folder is the temporary one.
    // The old folder is restored afterwards, because it belongs to the whole process and other
    // tests would inherit the change.
    const QString relative = QDir(dir.path()).relativeFilePath(folder + "Take.wav");
    const QString previous = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(dir.path()));
    EXPECT_EQ(FileConverterCache::makeCacheKey(relative, false), folder + "Take.wav");
    QDir::setCurrent(previous);

    // Without the stamp a missing target is only its path.
    EXPECT_EQ(FileConverterCache::makeCacheKey(folder + "new Export.MP3", false), folder + "new Export.MP3");
}

// --- The index --------------------------------------------------------------------

TEST_F(CacheFixture, ReservesThenFindsAndKeepsIndexInSettingsForm)
{
    // Follows one key through its life: reserved as an empty file, reserved anew while still
    // empty, then found again once it has content, also by a second cache object on the same
    // index.
    QString first;
    bool isNew = false;
    ASSERT_TRUE(cache->getCacheFileName("key A", first, isNew));
    EXPECT_TRUE(isNew);
    EXPECT_TRUE(first.startsWith(cacheFolder())) << first.toStdString();
    EXPECT_TRUE(QFileInfo(first).isFile()) << "the name is reserved by an empty file";
    // The cached audio may be private, so neither the group nor others may read it.
    EXPECT_EQ(QFileInfo(first).permissions() & (QFile::ReadOther | QFile::ReadGroup), 0);

    // Still empty: counts as missing, a fresh file replaces the reservation.
    QString second;
    // The flag is set to the opposite of the expected result before each call, so a call that
    // leaves it untouched fails the test.
    isNew = false;
    ASSERT_TRUE(cache->getCacheFileName("key A", second, isNew));
    EXPECT_TRUE(isNew);
    EXPECT_NE(second, first);
    EXPECT_FALSE(QFileInfo::exists(first));

    ASSERT_TRUE(writeFile(second, "RIFF"));
    QString third;
    isNew = true;
    ASSERT_TRUE(cache->getCacheFileName("key A", third, isNew));
    EXPECT_FALSE(isNew);
    EXPECT_EQ(third, second);

    // A second object (another instance) sees the same index.
    FileConverterCache other(&options, indexPath());
    other.setBaseFolder(baseFolder());
    QString seen;
    isNew = true;
    ASSERT_TRUE(other.getCacheFileName("key A", seen, isNew));
    EXPECT_FALSE(isNew);
    EXPECT_EQ(seen, second);

    // The raw XML is parsed here with the general parser as well, because parseIndex() goes
    // through the cache's own reader and might accept a changed root name or version.
    const QString text = readText(indexPath());
    AdvXMLParser::Parser parser;
    std::unique_ptr<AdvXMLParser::Document> document(parser.parse(text));
    AdvXMLParser::Element* root = document->getRoot();
    EXPECT_EQ(root->getName(), "FileConverterCache");
    EXPECT_EQ(root->findAttribute("releaseVersion")->getValue(), "7");
    const std::vector<CacheEntry> entries = parseIndex(indexPath());
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].id, "key A");
    EXPECT_EQ(entries[0].file, second);
}

TEST_F(CacheFixture, KeepsTheMostRecentlyUsedWithinTheLimit)
{
    cache->setMaxEntries(3);
    const QString a = fill("a");
    const QString b = fill("b");
    const QString c = fill("c");
    fill("a");   // a is now the newest
    // The entries are listed from the oldest use to the newest. After the second "a" the order is
    // b, c, a; adding d makes four, one above the limit of 3, so b goes and c, a, d remain.
    const QString d = fill("d");

    EXPECT_FALSE(QFileInfo::exists(b)) << "the least recently used file goes";
    EXPECT_TRUE(QFileInfo::exists(a));
    EXPECT_TRUE(QFileInfo::exists(c));
    const std::vector<CacheEntry> entries = parseIndex(indexPath());
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].id, "c");
    EXPECT_EQ(entries[1].id, "a");
    EXPECT_EQ(entries[2].id, "d");

    // A limit of 0 still keeps the entry just made.
    cache->setMaxEntries(0);
    const QString e = fill("e");
    EXPECT_TRUE(QFileInfo::exists(e));
    EXPECT_EQ(parseIndex(indexPath()).size(), 1u);
}

TEST_F(CacheFixture, LimitsFollowTheOptions)
{
    options.numCachedConvertedFiles = 7;
    FileConverterCache conversions(&options, QString());
    PeakFileCache peaks(&options, QString());
    EXPECT_EQ(conversions.getMaxEntries(), 7u);
    // Peak files get five times the number allowed for conversions: 7 gives 35.
    EXPECT_EQ(peaks.getMaxEntries(), 35u);
    options.numCachedConvertedFiles = 9;
    // A cache that already exists picks up a changed option through this call.
    conversions.refreshLimit();
    EXPECT_EQ(conversions.getMaxEntries(), 9u);
}

// The index is a file anyone with access to the data folder may have
// written: only files really inside the cache folder are ever deleted or
// handed out again.
TEST_F(CacheFixture, NeverDeletesOrReusesFilesOutsideTheCacheFolder)
{
    // The index is written by hand before the cache is first used, so the folders it would
    // otherwise create have to be made here.
    ASSERT_TRUE(QDir().mkpath(cacheFolder()));
    ASSERT_TRUE(QDir().mkpath(dir.path() + "/data"));
    const QString victim = file("victim.wav");
    const QString linkedVictim = file("linked.wav");
    ASSERT_TRUE(writeFile(victim, "keep me"));
    ASSERT_TRUE(writeFile(linkedVictim, "keep me too"));
    const QString link = cacheFolder() + "link";
    ASSERT_TRUE(QFile::link(linkedVictim, link));
    // As text this begins with the cache folder, but its two steps up lead out of "base/TnCache/"
    // to the victim. A check of the prefix alone would accept it, just as it would accept the
    // link.
    const QString sneaky = cacheFolder() + "../../victim.wav";

    struct Case
    {
        const char* id;
        QString file;
    };
    const Case cases[] = {{"outside", victim}, {"through a link", link}, {"with dots", sneaky}};
    QString text = "<FileConverterCache releaseVersion=\"7\">";
    for (const Case& entry : cases)
        text += QString("<File id=\"%1\" file=\"%2\"/>").arg(entry.id, entry.file);
    text += "</FileConverterCache>";
    writeTextFile(indexPath(), text);

    // Looking one up does not hand the foreign file out.
    QString path;
    bool isNew = false;
    // The planted entry has the right id and a file with content, so only its place outside the
    // folder can make the look-up treat it as new.
    ASSERT_TRUE(cache->getCacheFileName("outside", path, isNew));
    EXPECT_TRUE(isNew);
    EXPECT_NE(path, victim);
    EXPECT_TRUE(path.startsWith(cacheFolder()));

    // Pushing all of them out of the list deletes none of them.
    cache->setMaxEntries(1);
    fill("new one");
    // With a limit of 1 the fill leaves just the newest entry, so this discard names an id that is
    // no longer listed and must not touch anything else.
    cache->discardEntry("with dots");
    EXPECT_EQ(readFileBytes(victim), QByteArray("keep me"));
    // The content behind the link is what counts here; whether the link itself survives is not
    // checked.
    EXPECT_EQ(readFileBytes(linkedVictim), QByteArray("keep me too"));
    const std::vector<CacheEntry> entries = parseIndex(indexPath());
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].id, "new one");
}

TEST_F(CacheFixture, BrokenIndexIsLoggedAndStartsOver)
{
    LogCapture log;
    const QString good = fill("good");
    // Cut off in the middle of an attribute, so the parser has to fail and cannot return a partial
    // list.
    ASSERT_TRUE(writeFile(indexPath(), "<FileConverterCache><File id="));

    // discardEntry logs and leaves the file; the next lookup deletes it.
    cache->discardEntry("good");
    EXPECT_TRUE(QFileInfo::exists(indexPath()));
    EXPECT_TRUE(QFileInfo::exists(good));

    QString path;
    bool isNew = true;
    // This look-up fails but clears the way: it empties the path and deletes the broken index, so
    // the same call further down succeeds with a new one.
    EXPECT_FALSE(cache->getCacheFileName("other", path, isNew));
    EXPECT_TRUE(path.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(indexPath()));
    EXPECT_TRUE(log.containsStart("XML Parsing Error in file"));

    ASSERT_TRUE(cache->getCacheFileName("other", path, isNew));
    EXPECT_FALSE(parseIndex(indexPath()).empty());
}

TEST_F(CacheFixture, LockHeldElsewhereTimesOutWithLogLine)
{
    LogCapture log;
    const QString good = fill("good");
    // QLockFile also shuts out a second lock object in the same process, so this plays the part of
    // another running instance.
    QLockFile holder(FileConverterCache::getLockPath(indexPath()));
    ASSERT_TRUE(holder.tryLock(0));
    // Every call below waits this long for the lock, so 50 ms keeps the test short.
    cache->setLockTimeout(50);

    // The old text must be gone after the failure, or a caller that ignores the result would go on
    // with a path that it was never given.
    QString path = "stale";
    bool isNew = true;
    EXPECT_FALSE(cache->getCacheFileName("good", path, isNew));
    EXPECT_TRUE(path.isEmpty());
    EXPECT_TRUE(isNew);
    EXPECT_TRUE(log.contains("Could not lock cache data file access"));

    QString exportPath = "stale";
    // Unlike getCacheFileName(), this returns true when the lock times out and only leaves the
    // path empty. A caller has to look at the path as well as the result.
    EXPECT_TRUE(cache->getExportCacheFile(file("out.mp3"), exportPath));
    EXPECT_TRUE(exportPath.isEmpty());

    // Without the lock a discard must do nothing at all: deleting the file while its entry stays
    // would leave the index pointing nowhere.
    cache->discardEntry("good");
    EXPECT_TRUE(QFileInfo::exists(good));
    holder.unlock();
    // Once the lock is free, the entry and its file are found as they were before the time-out.
    EXPECT_TRUE(cache->getCacheFileName("good", path, isNew));
    EXPECT_EQ(path, good);
}

TEST_F(CacheFixture, EveryExportGetsAFileOfItsOwn)
{
    QString first;
    QString second;
    ASSERT_TRUE(cache->getExportCacheFile(file("song.mp3"), first));
    // The first file gets content, so a normal look-up of the same key would hand it out again. An
    // export must not do that, since an open document may still read from the file and a second
    // export would overwrite it.
    ASSERT_TRUE(writeFile(first, "document one's live source"));
    ASSERT_TRUE(cache->getExportCacheFile(file("song.mp3"), second));
    EXPECT_FALSE(first.isEmpty());
    EXPECT_NE(first, second);
    EXPECT_EQ(readFileBytes(first), QByteArray("document one's live source"));
    EXPECT_EQ(parseIndex(indexPath()).size(), 2u);
}

TEST_F(CacheFixture, DiscardRemovesEntryAndFile)
{
    const QString kept = fill("kept");
    const QString gone = fill("gone");
    cache->discardEntry("gone");
    EXPECT_FALSE(QFileInfo::exists(gone));
    EXPECT_TRUE(QFileInfo::exists(kept));
    const std::vector<CacheEntry> entries = parseIndex(indexPath());
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].id, "kept");
}

TEST_F(CacheFixture, WithoutBaseFolderUsesThePrivateTempFolder)
{
    cache->setBaseFolder(QString());
    EXPECT_EQ(cache->getCacheFolder(), getTempFolder() + "TnCache/");
    // A base without a final slash gets one, otherwise the folder would become "no-slashTnCache/".
    cache->setBaseFolder(dir.path() + "/no-slash");
    EXPECT_EQ(cache->getCacheFolder(), dir.path() + "/no-slash/TnCache/");
}

// The helper's clean-up on uninstall removes the folders the program names
// in one place: the engine's caches, on the default recording options and
// without a base, and the recording temporary folder are among them.
TEST_F(CacheFixture, TheProgramsDefaultFoldersAreThoseTheCleanUpRemoves)
{
    const QStringList removed = defaultProgramTempFolders();
    DeviceOptionsManager devices;
    cache->setBaseFolder(devices.getRecordingTempBase());
    // contains() compares whole strings, so the cache folder, which ends in a slash, is trimmed
    // before it is looked up.
    EXPECT_TRUE(removed.contains(withoutTrailingBackslash(cache->getCacheFolder())))
        << cache->getCacheFolder().toStdString();
    EXPECT_TRUE(removed.contains(withoutTrailingBackslash(devices.getRecordingTempPath())))
        << devices.getRecordingTempPath().toStdString();
    cache->setBaseFolder(QString());
    EXPECT_TRUE(removed.contains(withoutTrailingBackslash(cache->getCacheFolder())))
        << cache->getCacheFolder().toStdString();
}

TEST_F(CacheFixture, TwoProcessesKeepTheIndexWhole)
{
    constexpr int perProcess = 40;
    // Far above the 80 entries made here. With the fixture's limit of 25, old entries would be
    // dropped and could not be told from entries lost when both processes write.
    cache->setMaxEntries(100000);
    QProcess helper;
    helper.start(QStringLiteral(LUMO_TEST_BINARY_DIR "/CacheIndexHelper"),
                 {indexPath(), baseFolder(), "child-", QString::number(perProcess)});
    ASSERT_TRUE(helper.waitForStarted(10000));
    // Waits for the first output of the helper, so that the parent starts filling only when the
    // child is at work and the two compete for the index.
    ASSERT_TRUE(helper.waitForReadyRead(10000));
    for (int i = 0; i < perProcess; ++i)
        fill("parent-" + QString::number(i));
    ASSERT_TRUE(helper.waitForFinished(60000));
    EXPECT_EQ(helper.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(helper.exitCode(), 0);

    const std::vector<CacheEntry> entries = parseIndex(indexPath());
    QStringList ids;
    QStringList files;
    for (const CacheEntry& entry : entries) {
        ids << entry.id;
        files << entry.file;
        // An entry with an empty file would be a mere reservation whose content never arrived.
        EXPECT_GT(QFileInfo(entry.file).size(), 0) << entry.id.toStdString();
    }
    for (const char* prefix : {"child-", "parent-"})
        for (int i = 0; i < perProcess; ++i)
            EXPECT_TRUE(ids.contains(prefix + QString::number(i))) << prefix << i;
    // Together with the search for each id, a total of 80 rules out doubled and unknown entries.
    EXPECT_EQ(ids.size(), 2 * perProcess);
    files.removeDuplicates();
    EXPECT_EQ(files.size(), 2 * perProcess) << "no file is handed to two keys";
}

// --- Conversions --------------------------------------------------------------------

namespace
{
class ConversionFixture : public CacheFixture
{
protected:
    void SetUp() override
    {
        // The base class makes the folder and the cache first; the lines below need dir.
        CacheFixture::SetUp();
        // Set before the store is made from these options. The rate is the one that writeSignal()
        // uses, and the length of a silent video is worked out from it too.
        devices.inputSamplingRate2 = 44100;
        devices.inputBitDepthType = 0;
        devices.inputChannelFormat3 = 1;
        store = std::make_unique<FileManager>(&devices, nullptr);
        // The store works in a folder of its own, so its files cannot disturb the checks that the
        // cache folder is empty.
        store->createTempFolder(dir.path() + "/store/");
    }

    // As writeSoundFile, with an optional comment string (set before the
    // audio: Ogg and FLAC files cannot be reopened to add one).
    bool writeSignal(const QString& path, int format, int channels, const std::vector<float>& samples,
                     const char* comment = nullptr)
    {
        if (!comment)
            return writeSoundFile(path, format, channels, 44100, samples);
        SF_INFO info = {};
        info.samplerate = 44100;
        info.channels = channels;
        info.format = format;
        SNDFILE* handle = sf_open(QFile::encodeName(path).constData(), SFM_WRITE, &info);
        if (!handle)
            return false;
        // A failure is only remembered here, so that the handle is still closed below.
        bool ok = sf_set_string(handle, SF_STR_COMMENT, comment) == 0;
        // The samples are exact 16-bit values; shorts keep them exact.
        std::vector<short> shorts;
        // Scales to the 16-bit range, so 0.5 becomes 16384. Rounding matters because a plain cast
        // cuts towards zero and could miss the exact value by one.
        for (float value : samples)
            shorts.push_back(static_cast<short>(std::lround(value * 32768.0f)));
        // The samples are interleaved: 40000 values on two channels are 20000 frames.
        const sf_count_t frames = static_cast<sf_count_t>(samples.size()) / channels;
        // The write stands before "&& ok", so the audio is written even if the comment was
        // refused.
        ok = sf_writef_short(handle, shorts.data(), frames) == frames && ok;
        sf_close(handle);
        return ok;
    }

    // Declared before the store, which holds its address, and so destroyed after it.
    DeviceOptionsManager devices;
    std::unique_ptr<FileManager> store;
};

std::string commentOf(const QString& path)
{
    SF_INFO info = {};
    SNDFILE* handle = sf_open(QFile::encodeName(path).constData(), SFM_READ, &info);
    if (!handle)
        return {};
    const char* text = sf_get_string(handle, SF_STR_COMMENT);
    // The string belongs to the handle, so it is copied before sf_close(). A file without a
    // comment gives an empty string, as does one that cannot be opened.
    const std::string out = text ? text : "";
    sf_close(handle);
    return out;
}
}  // namespace

TEST_F(ConversionFixture, OggOpensThroughTheCacheOnceUntilItChanges)
{
    // The upper-case ending checks that the format is recognised whatever the case of the name.
    const QString ogg = file("take.OGG");
    ASSERT_TRUE(writeSignal(ogg, SF_FORMAT_OGG | SF_FORMAT_VORBIS, 2, makeSignal(20000, 2, 3)));

    RecordingSink sink;
    ASSERT_TRUE(store->openFile(ogg, true, cache.get(), &sink, nullptr));
    // The document keeps the name of the file the user opened, while its audio comes from the WAV
    // copy in the cache.
    EXPECT_EQ(store->getFilePath(), ogg);
    const QString copy = store->getLoadedSource().path;
    EXPECT_TRUE(copy.startsWith(cacheFolder())) << copy.toStdString();
    EXPECT_TRUE(store->getLoadedSource().converted);
    EXPECT_EQ(store->getNumFrames(), 20000);
    EXPECT_EQ(sink.textIds, std::vector<int>{61});
    ASSERT_FALSE(sink.progress.empty());
    EXPECT_DOUBLE_EQ(sink.progress.back(), 100.0);
    std::vector<CacheEntry> entries = parseIndex(indexPath());
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].file, copy);
    // A finished conversion must not leave its temporary ".part" file beside the copy.
    EXPECT_TRUE(cacheFolderFiles(cacheFolder()).filter(".part").isEmpty());

    // Opened again: the copy is used as it is.
    RecordingSink again;
    // Path, size and time are unchanged, so the key is the same and finds the filled copy. A sink
    // without any text shows that no conversion began.
    ASSERT_TRUE(store->openFile(ogg, true, cache.get(), &again, nullptr));
    EXPECT_EQ(store->getLoadedSource().path, copy);
    EXPECT_TRUE(again.textIds.empty()) << "nothing was converted";
    EXPECT_EQ(parseIndex(indexPath()).size(), 1u);

    // A new modification time alone is a new key: converted again, the old
    // copy stays to age out.
    QFile handle(ogg);
    ASSERT_TRUE(handle.open(QIODevice::ReadWrite));
    ASSERT_TRUE(handle.setFileTime(QFileInfo(ogg).lastModified().addSecs(5), QFileDevice::FileModificationTime));
    handle.close();
    RecordingSink touched;
    ASSERT_TRUE(store->openFile(ogg, true, cache.get(), &touched, nullptr));
    EXPECT_EQ(touched.textIds, std::vector<int>{61});
    EXPECT_NE(store->getLoadedSource().path, copy);
    EXPECT_TRUE(QFileInfo::exists(copy));
    EXPECT_EQ(parseIndex(indexPath()).size(), 2u);

    // So is a new size.
    ASSERT_TRUE(writeSignal(ogg, SF_FORMAT_OGG | SF_FORMAT_VORBIS, 2, makeSignal(30000, 2, 4)));
    ASSERT_TRUE(store->openFile(ogg, true, cache.get(), nullptr, nullptr));
    EXPECT_EQ(store->getNumFrames(), 30000);
    // One entry each for the first file, the one with the new time and the one with the new size.
    EXPECT_EQ(parseIndex(indexPath()).size(), 3u);
}

TEST_F(ConversionFixture, CopyToWavKeepsSamplesAndComment)
{
    struct Case
    {
        const char* name;
        int format;
    };
    const Case cases[] = {{"voice.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16},
                          {"voice.oga", SF_FORMAT_OGG | SF_FORMAT_VORBIS}};
    // The quotes, angle brackets and two-byte UTF-8 letters have to come through byte for byte.
    const std::string comment = "<Profile releaseVersion=\"7\"><Marker name=\"\xC3\xA9t\xC3\xA9\"/></Profile>";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString source = file(c.name);
        const std::vector<float> signal = makeSignal(40000, 1, 11);
        ASSERT_TRUE(writeSignal(source, c.format, 1, signal, comment.c_str()));
        const QString target = file(QString(c.name) + ".wav");
        std::string found;
        RecordingSink sink;
        ASSERT_TRUE(FileConverterCache::copyToWav(source, target, &sink, &found));
        EXPECT_EQ(found, comment);
        EXPECT_EQ(commentOf(target), comment);
        SF_INFO info = {};
        const std::vector<float> copied = readSoundFile(target, &info);
        // The copy is a 16-bit PCM WAV at the rate of the source, whatever the source format was.
        EXPECT_EQ(info.format, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
        EXPECT_EQ(info.samplerate, 44100);
        // The length must match for Vorbis too; only the sample values may differ there.
        ASSERT_EQ(copied.size(), signal.size());
        if ((c.format & SF_FORMAT_SUBMASK) == SF_FORMAT_PCM_16) {
            EXPECT_EQ(copied, signal) << "lossless sources copy exactly";
        }
        EXPECT_EQ(sink.textIds, std::vector<int>{61});
        // 40000 frames are two full blocks of 16384 and a rest of 7232, which makes three reports.
        EXPECT_EQ(sink.progress.size(), 3u) << "one report per block of 16384 frames";
    }
}

TEST_F(ConversionFixture, LossyOvershootSaturatesInsteadOfWrapping)
{
    // A full-scale square wave: the decoded Vorbis overshoots 1.0 at its edges.
    std::vector<float> square(44100);
    // Fifty samples up and fifty down, so a new half wave begins at every multiple of 50.
    for (size_t i = 0; i < square.size(); ++i)
        square[i] = (i / 50) % 2 ? -1.0f : 1.0f;
    const QString source = file("square.ogg");
    ASSERT_TRUE(writeSignal(source, SF_FORMAT_OGG | SF_FORMAT_VORBIS, 1, square));
    const QString target = file("square.wav");
    ASSERT_TRUE(FileConverterCache::copyToWav(source, target, nullptr, nullptr));
    const std::vector<int> copied = readInts(target);
    ASSERT_EQ(copied.size(), square.size());
    // Away from the edges every sample keeps the sign of the square.
    int wrong = 0;
    for (size_t i = 1000; i < copied.size() - 1000; ++i) {
        // Only positions 10 to 40 of each half wave are judged, as the sign is uncertain near an
        // edge. A wrapped sample would show here: 1.05 is about 34406 in 16-bit steps, which wraps
        // to about -31130 and turns the sign around.
        const size_t phase = i % 50;
        if (phase < 10 || phase > 40)
            continue;
        if ((square[i] > 0) != (copied[i] > 0))
            ++wrong;
    }
    EXPECT_EQ(wrong, 0);
}

TEST_F(ConversionFixture, FailedOrCancelledConversionLeavesNothing)
{
    const QString flac = file("long.flac");
    // 70000 frames take five blocks of 16384, the last one short, so a cancel at the second call
    // comes while audio is still to be copied.
    ASSERT_TRUE(writeSignal(flac, SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 1, makeSignal(70000, 1, 5)));
    const QString broken = file("broken.mp3");
    // One byte repeated 5000 times holds no audio that could be decoded, so this conversion fails
    // without any cancel.
    ASSERT_TRUE(writeFile(broken, QByteArray(5000, '\x55')));

    struct Case
    {
        const char* what;
        QString path;
        int cancelAtCall;
    };
    const Case cases[] = {{"cancelled copy", flac, 2}, {"undecodable file", broken, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RecordingSink sink;
        sink.cancelAtCall = c.cancelAtCall;
        QString converted = "stale";
        uint8_t video = 7;
        EXPECT_FALSE(cache->convertFile(c.path, converted, &sink, &video));
        EXPECT_TRUE(converted.isEmpty());
        // The name is reserved in the index and on disk before the conversion runs, so a failure
        // has to take back both. A left-over entry or file would show here.
        EXPECT_TRUE(parseIndex(indexPath()).empty());
        EXPECT_TRUE(cacheFolderFiles(cacheFolder()).isEmpty()) << cacheFolderFiles(cacheFolder()).join(",").toStdString();
        EXPECT_FALSE(store->openFile(c.path, true, cache.get(), &sink, nullptr));
    }
    // The WAV copy needs a place in the cache, so without one a FLAC file is refused.
    EXPECT_FALSE(store->openFile(flac, true, nullptr, nullptr, nullptr)) << "no cache, no conversion";
}

TEST_F(ConversionFixture, ConvertedMarkersReachTheDocument)
{
    const QString flac = file("marked.flac");
    const std::string comment = "<Profile releaseVersion=\"7\"><Anything value=\"1\"/></Profile>";
    ASSERT_TRUE(writeSignal(flac, SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 1, makeSignal(1000, 1, 2), comment.c_str()));
    QString converted;
    std::string text;
    ASSERT_TRUE(cache->convertFile(flac, converted, nullptr, nullptr, &text));
    // The comment goes two ways: to the caller, for the document being opened now, and into the
    // copy, where a later opening from the cache finds it without a new conversion.
    EXPECT_EQ(text, comment);
    EXPECT_EQ(commentOf(converted), comment);
}

// The marker document of an opened WAV comes from its comment chunk, also
// when that is longer than the sound-file library hands out.
TEST_F(ConversionFixture, LongWaveCommentReachesTheMarkerDocument)
{
    LogCapture log;
    const QString wav = file("long comment.wav");
    // The attribute is never closed, so a document that receives this text has to report a parse
    // error. The log line is thus the sign that the comment arrived.
    const std::string unfinished = "<Profile releaseVersion=\"7\"><Text value=\"" + std::string(3000, 'x');
    ASSERT_TRUE(writeSignal(wav, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, makeSignal(500, 1, 8), unfinished.c_str()));
    Profile document;
    ASSERT_TRUE(store->openFile(wav, true, nullptr, nullptr, &document));
    EXPECT_TRUE(log.containsStart("Could not parse xml content of file " + wav + ": '"))
        << "the whole comment was handed to the document, which refused it";
    // A comment that cannot be parsed does not stop the file from opening; its audio is there in
    // full.
    EXPECT_EQ(store->getNumFrames(), 500);
}

TEST_F(ConversionFixture, StaticFormNeedsACache)
{
    QString converted = "stale";
    // A null cache must be met with a plain failure and an emptied path, not with a crash.
    EXPECT_FALSE(FileConverterCache::convertFile(nullptr, file("x.ogg"), converted, nullptr, nullptr, nullptr, nullptr));
    EXPECT_TRUE(converted.isEmpty());
}

// --- Videos ---------------------------------------------------------------------------

namespace
{
class VideoFixture : public ConversionFixture
{
protected:
    // Makes a two-second clip without an audio track, once for all tests of the fixture. If ffmpeg
    // is not installed or cannot make the clip, videoPath stays null and SetUp() skips each test.
    static void SetUpTestSuite()
    {
        if (QStandardPaths::findExecutable("ffmpeg").isEmpty())
            return;
        videoDir = new QTemporaryDir;
        const QString path = videoDir->path() + "/clip.mp4";
        if (runFfmpeg({"-f", "lavfi", "-i", "color=c=black:s=64x64:d=2", "-c:v", "mpeg4", path}))
            videoPath = new QString(path);
    }
    static void TearDownTestSuite()
    {
        // The pointers are cleared after the delete, so a repeated run of the suite does not meet
        // a stale path. Deleting the folder object also removes the clip.
        delete videoPath;
        videoPath = nullptr;
        delete videoDir;
        videoDir = nullptr;
    }
    void SetUp() override
    {
        ConversionFixture::SetUp();
        if (!videoPath)
            GTEST_SKIP() << "the ffmpeg tool makes the video fixture";
        video = file("clip.mp4");
        // Each test gets its own copy, because sound files are looked for beside the video and one
        // test puts such a file there.
        ASSERT_TRUE(QFile::copy(*videoPath, video));
    }

    double probedSeconds() const
    {
        FFmpegDecoder decoder;
        bool hasVideo = false;
        double seconds = 0;
        // If the decoder finds nothing, seconds stays 0 and the caller's check for more than 1.5
        // fails.
        decoder.convertFile(QFile::encodeName(video).constData(), nullptr, nullptr, &hasVideo, &seconds, true);
        return seconds;
    }

    static QTemporaryDir* videoDir;
    static QString* videoPath;
    QString video;
};
QTemporaryDir* VideoFixture::videoDir = nullptr;
QString* VideoFixture::videoPath = nullptr;
}  // namespace

TEST_F(VideoFixture, SoundFileBesideAVideoIsItsAudio)
{
    // The ending is added to the full name of the video, giving "clip.mp4.wav" and not "clip.wav".
    const QString beside = video + ".wav";
    ASSERT_TRUE(writeSignal(beside, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, makeSignal(5000, 1, 9)));
    ASSERT_TRUE(store->openFile(video, true, cache.get(), nullptr, nullptr));
    // The file beside the video is used directly and not copied into the cache, while the document
    // still carries the path of the video.
    EXPECT_EQ(store->getLoadedSource().path, beside);
    EXPECT_EQ(store->getFilePath(), video);
    EXPECT_EQ(store->getNumFrames(), 5000);
    EXPECT_TRUE(store->hasVideo());
}

TEST_F(VideoFixture, VideoWithoutAudioOpensAsSilenceOfItsLength)
{
    const double seconds = probedSeconds();
    ASSERT_GT(seconds, 1.5);
    ASSERT_TRUE(store->openFile(video, true, cache.get(), nullptr, nullptr));
    EXPECT_TRUE(store->hasVideo());
    EXPECT_TRUE(store->getFilePath().isEmpty());
    // The length is rounded up, so that the silence covers the whole picture: 2 s give 88200
    // frames, and 2.00001 s already give 88201.
    EXPECT_EQ(store->getNumFrames(), static_cast<int32_t>(std::ceil(44100 * seconds)));
    EXPECT_TRUE(parseIndex(indexPath()).empty()) << "no copy was made, none is listed";
    EXPECT_TRUE(cacheFolderFiles(cacheFolder()).isEmpty());
}

TEST_F(VideoFixture, PlaceholderBeyondInt32FramesIsRefused)
{
    LogCapture log;
    ASSERT_TRUE(writeSignal(file("doc.wav"), SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, makeSignal(800, 1, 1)));
    // A document is opened first, so that the test can show that the refused video does not
    // replace it.
    ASSERT_TRUE(store->openFile(file("doc.wav"), true, cache.get(), nullptr, nullptr));
    // 2 s at this rate is beyond 0x7FFFFFFF frames.
    devices.inputSamplingRate2 = 1500000000;
    // Two seconds at 1500000000 frames per second are 3000000000, above the int32 limit of
    // 2147483647. The length has to be compared before it is narrowed, or it would turn negative.
    EXPECT_FALSE(store->openFile(video, true, cache.get(), nullptr, nullptr));
    EXPECT_TRUE(log.contains("The file " + video + " cannot be opened because it is too large."));
    EXPECT_EQ(store->getNumFrames(), 800) << "the open document stays";
    EXPECT_EQ(store->getFilePath(), file("doc.wav"));
}

// --- Peak files ---------------------------------------------------------------------

namespace
{
class PeakFixture : public ConversionFixture
{
protected:
    void SetUp() override
    {
        ConversionFixture::SetUp();
        // The peak files share the base folder with the conversions but have an index of their
        // own, so entries of the two kinds do not mix.
        peaks = std::make_unique<PeakFileCache>(&options, dir.path() + "/data/pfCache.xml");
        peaks->setBaseFolder(baseFolder());
        wav = file("voice.wav");
        ASSERT_TRUE(writeSignal(wav, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, makeSignal(70000, 1, 21)));
        // The pyramids in the tests are built from this store, so the file must be open before
        // they are made. A WAV file needs no conversion, hence no cache.
        ASSERT_TRUE(store->openFile(wav, true, nullptr, nullptr, nullptr));
    }

    std::unique_ptr<PeakFileCache> peaks;
    QString wav;
};
}  // namespace

TEST_F(PeakFixture, BuildsOnceThenReadsThePeakFile)
{
    PeakPyramid built(store.get());
    RecordingSink first;
    ASSERT_TRUE(peaks->loadOrBuildPeaks(wav, built, &first));
    EXPECT_EQ(first.textIds, std::vector<int>{62});
    ASSERT_EQ(peaks->getEntries().size(), 1u);
    const QString peakFile = peaks->getEntries()[0].file;
    EXPECT_GT(QFileInfo(peakFile).size(), 0);

    // A new, empty pyramid, so that the equal values below can only come from the peak file and
    // not from the first build.
    PeakPyramid read(store.get());
    RecordingSink second;
    ASSERT_TRUE(peaks->loadOrBuildPeaks(wav, read, &second));
    EXPECT_TRUE(second.textIds.empty()) << "read from the peak file, not built";
    EXPECT_EQ(read.getFrameCount(), built.getFrameCount());
    EXPECT_EQ(read.getLevel(0).maxima, built.getLevel(0).maxima);
    EXPECT_EQ(read.getLevel(2).rms, built.getLevel(2).rms);
}

TEST_F(PeakFixture, CancelledBuildStoresNothingAndLockTimeOutStillBuilds)
{
    PeakPyramid pyramid(store.get());
    RecordingSink cancel;
    cancel.cancelAtCall = 1;
    EXPECT_FALSE(peaks->loadOrBuildPeaks(wav, pyramid, &cancel));
    // As with conversions, a cancelled build must give back the entry and the file. Otherwise the
    // next opening would find incomplete peaks under a valid key.
    EXPECT_TRUE(parseIndex(dir.path() + "/data/pfCache.xml").empty());
    EXPECT_TRUE(cacheFolderFiles(cacheFolder()).isEmpty());

    QLockFile holder(FileConverterCache::getLockPath(peaks->getIndexPath()));
    ASSERT_TRUE(holder.tryLock(0));
    peaks->setLockTimeout(50);
    LogCapture log;
    // The peak file only saves time, so a lock that cannot be taken must not stop the build: the
    // peaks are made in memory, the call succeeds and nothing is stored.
    EXPECT_TRUE(peaks->loadOrBuildPeaks(wav, pyramid, nullptr));
    EXPECT_EQ(pyramid.getFrameCount(), 70000);
    EXPECT_TRUE(log.contains("Could not lock cache data file access"));
    EXPECT_TRUE(cacheFolderFiles(cacheFolder()).isEmpty());
}
