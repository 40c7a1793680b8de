/*
 * Follows a file session from opening through editing, saving and reopening to undo. The fixture
 * for the session tests gives them real sound files in a temporary folder, a real marker database
 * and a services object that records the session's requests and plays the user's answers, while a
 * second database connection reads or alters the stored rows. Windows made from one another share
 * one file, and the tests separate what belongs to the window from what belongs to the file. The
 * tests at the end use a whole engine, where slider edits and generated sounds go through the undo
 * history.
 */
#include "Sessions/FileSession.h"
#include "Tones/SliderTestSupport.h"
#include "Analysis/LinLogConverter.h"
#include "Support/AudioTestSupport.h"
#include "Audio/Command.h"
#include "Audio/FileConverterCache.h"
#include "Audio/FileManagerTestSupport.h"
#include "Devices/DeviceOptionsManager.h"
#include "Engine/AppEngine.h"
#include "Options/QuillonOptions.h"
#include "Sessions/FileSessionImplementation.h"
#include "Sessions/FileSessionViewData.h"
#include "Sessions/MarkerDatabase.h"
#include "Sessions/SessionTestSupport.h"
#include "Sessions/SessionEngineServices.h"
#include "Sessions/SqliteAccess.h"
#include "Settings/Profile.h"
#include "Support/EngineTestSupport.h"
#include "TestSupport.h"
#include "Tones/SliderData.h"
#include "Util/FrameRangeTestPrinting.h"
#include <QFile>
#include <cmath>
#include <QStringList>
#include <QTemporaryDir>
#include <QDir>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <memory>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using AudioTestSupport::makeSignal;
using AudioTestSupport::writeSoundFile;
using FileManagerTestSupport::LogCapture;

// The engine as a session sees it, recording what the session asks of it.
class RecordingServices : public SessionTestSupport::BasicServices
{
public:
    explicit RecordingServices(const QString& tempFolder) : BasicServices(tempFolder) {}

    // Stands in for the question to the user. The return value says whether there was an answer at
    // all; the choice says whose markers stay, 0 for the database's and 1 for the file's.
    bool resolveMarkerConflict(MarkerConflictRequest& request) override
    {
        // The request is recorded before the test for an application, so a question that nobody
        // can answer is still counted. A count of -1 means that the request came without that
        // header.
        ++conflictRequests;
        fileMarkerCount = request.fileHeader ? static_cast<int>(request.fileHeader->markerCount) : -1;
        databaseMarkerCount = request.databaseHeader ? static_cast<int>(request.databaseHeader->markerCount) : -1;
        requestPath = request.path;
        if (!hasApplication)
            return false;
        request.choice = choice;
        return answer;
    }
    void stopPlaybackAndRecording(bool, bool) override { ++stops; }
    void stopPlayingSelectedFrequencies() override { ++toneStops; }
    void notifyFileMarkersChanged(FileMarkerListener*) override { ++markerNotifications; }
    FileConverterCache* getFileConverterCache() override { return converterCache; }
    // Keeps the old and new file id of each request, in order; the marker map is not recorded.
    void remapLTASJobKeys(const MarkerIdMap&, int64_t oldFileId, int64_t newFileId) override
    {
        remaps.emplace_back(oldFileId, newFileId);
    }

    // Not owned. Null means that the session works without a conversion cache, which is the state
    // the tests start in.
    FileConverterCache* converterCache = nullptr;
    bool hasApplication = true;
    bool answer = true;
    uint8_t choice = 0;
    int conflictRequests = 0;
    int fileMarkerCount = -1;
    int databaseMarkerCount = -1;
    QString requestPath;
    int stops = 0;
    int toneStops = 0;
    int markerNotifications = 0;
    std::vector<std::pair<int64_t, int64_t>> remaps;
};

constexpr int32_t threeSeconds = 132300;   // 3 s at 44.1 kHz

class FileSessionTest : public ::testing::Test
{
protected:
    // Text 35 becomes the description of the whole-file marker, so it has to be in place before a
    // session is set up. The services get the database after it has been opened.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(cLocale.isValid());
        strings.texts[35] = QStringLiteral("File Description");
        ASSERT_TRUE(database.open(dbPath));
        services.database = &database;
    }

    QString path(const QString& name) const { return dir.path() + QStringLiteral("/") + name; }
    // Writes a mono 16-bit file. The check is an EXPECT because gtest's ASSERT macros return
    // without a value and so cannot be used in a function that returns one.
    QString writeWav(const QString& name, int32_t frames, int rate = 44100)
    {
        const QString file = path(name);
        EXPECT_TRUE(writeSoundFile(file, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, rate, makeSignal(frames, 1, 7)));
        return file;
    }
    // Returns the session even if the open failed; the failure is then reported by the EXPECT
    // alone.
    std::unique_ptr<FileSession> openSession(const QString& file)
    {
        auto session = std::make_unique<FileSession>(services, nullptr);
        EXPECT_TRUE(session->openFile(file, nullptr));
        return session;
    }
    // Start and end are in seconds and become frames through the session's rate: 1.0 to 2.0 at
    // 44.1 kHz is the range 44100 to 88200. Static, so that the captureless lambdas further down
    // can call it.
    static int64_t addMarker(FileSession& session, double start, double end, const char* text)
    {
        return session.getFileMarkerData().addMarker(start, end, session.getSecondsPerFrame(),
                                                      QString::fromLatin1(text), -1, session.getDatabaseFileId());
    }
    // The ranges in list order, which the tests compare as a whole: a marker too many, one missing
    // or one out of place all fail.
    static std::vector<FrameRange> ranges(const FileSession& session)
    {
        std::vector<FrameRange> out;
        for (const FileMarker& m : session.getFileMarkerData().markers)
            out.push_back(m.range);
        return out;
    }

    // A second connection to the same database file. It shows what was really stored, and lets a
    // test change rows without the session or its MarkerDatabase taking part.
    sqlite3x::sqlite3_connection& inspect() { return SessionTestSupport::openedOn(inspector, dbPath); }
    // The rows of a query, columns joined by "|", rows by ";".
    std::string rows(const std::string& sql) { return SessionTestSupport::queryRows(inspect(), sql); }
    // A file that cannot be read gives the same empty array as an empty file, so two failed reads
    // would compare as equal.
    static QByteArray contents(const QString& file)
    {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // The order of the members matters: dbPath and services are built from dir. Destruction runs
    // backwards, so the database and the inspecting connection are gone before the folder is
    // removed, and services goes before the database it points to.
    QTemporaryDir dir;
    ThreadLocaleScope cLocale;
    LogCapture log;
    PrintfStringTable strings;
    QString dbPath = dir.path() + QStringLiteral("/user/tnMetaData.db");
    MarkerDatabase database;
    RecordingServices services{dir.path() + QStringLiteral("/tmp")};
    sqlite3x::sqlite3_connection inspector;
};

// ---------------------------------------------------------------- the ring

// A file's state whose end the test can see.
class CountedImplementation : public FileSessionImplementation
{
public:
    explicit CountedImplementation(int& deletions) : deletions(deletions) {}
    ~CountedImplementation() override { ++deletions; }
    // A reference to the test's counter, which must outlive the object because the destructor
    // still writes to it.
    int& deletions;
};

TEST(SharedImplementationRefTest, LastNodeToLeaveDeletesTheImplementation)
{
    // Leaving orders of three nodes made from one another: b from a, c from b.
    const std::vector<std::vector<int>> orders = {{0, 1, 2}, {2, 1, 0}, {1, 0, 2}, {1, 2, 0}, {0, 2, 1}};
    // Each order gets a fresh implementation on the heap. The nodes own it from adopt on; the test
    // itself does not delete it.
    for (const auto& order : orders) {
        int deletions = 0;
        auto* impl = new CountedImplementation(deletions);
        SharedImplementationRef nodes[3];
        nodes[0].adopt(impl);
        EXPECT_TRUE(nodes[0].isAlone());
        // Joining links the new node into the ring and takes over the pointer of the node it
        // joins. After both joins the ring runs c, b, a and back to c.
        nodes[1].joinBefore(nodes[0]);
        nodes[2].joinBefore(nodes[1]);
        // The newest node sits just before the one it was made from.
        EXPECT_EQ(nodes[0].getPrevious(), &nodes[1]);
        EXPECT_EQ(nodes[1].getNext(), &nodes[0]);
        EXPECT_EQ(nodes[1].getPrevious(), &nodes[2]);

        std::vector<bool> gone(3, false);
        for (size_t step = 0; step < order.size(); ++step) {
            nodes[order[step]].release();
            gone[order[step]] = true;
            EXPECT_EQ(nodes[order[step]].get(), nullptr);
            // Nodes still holding the implementation after this step: 2, 1 and then 0. The
            // deletion has to come exactly at 0, neither earlier nor a second time.
            const int left = static_cast<int>(order.size() - step - 1);
            EXPECT_EQ(deletions, left == 0 ? 1 : 0) << "after step " << step;
            for (int i = 0; i < 3; ++i) {
                // Released nodes are skipped. That also keeps the freed pointer out of the
                // comparison below, since after the last step no node is left to look at.
                if (gone[i])
                    continue;
                EXPECT_EQ(nodes[i].get(), impl);
                // The remaining nodes still form one ring in both directions.
                const SharedImplementationRef* forward = &nodes[i];
                const SharedImplementationRef* backward = &nodes[i];
                // As many steps as there are nodes left must lead back to the start. With order 1,
                // 0, 2 the first release leaves a and c, so from a the walk goes to c and back to
                // a, in both directions.
                for (int k = 0; k < left; ++k) {
                    forward = forward->getNext();
                    backward = backward->getPrevious();
                }
                EXPECT_EQ(forward, &nodes[i]);
                EXPECT_EQ(backward, &nodes[i]);
            }
        }
    }
}

TEST_F(FileSessionTest, HandlesMadeFromOneAnotherShareOneFileInAnyClosingOrder)
{
    const QString file = writeWav(QStringLiteral("name.wav"), 4410);
    // Across the three orders each window is closed once as the first, once as the middle and once
    // as the last, so neither the opening window nor the newest one may be special.
    const std::vector<std::vector<int>> orders = {{0, 1, 2}, {2, 0, 1}, {1, 2, 0}};
    for (const auto& order : orders) {
        std::unique_ptr<FileSession> windows[3];
        windows[0] = openSession(file);
        windows[1] = std::make_unique<FileSession>(services, windows[0].get());
        // Made from the second window and not from the first: a copy of a copy still has to reach
        // the same implementation and be counted with the others.
        windows[2] = std::make_unique<FileSession>(services, windows[1].get());
        FileSessionImplementation* shared = windows[0]->getImplementation();
        EXPECT_EQ(windows[1]->getImplementation(), shared);
        EXPECT_EQ(windows[2]->getImplementation(), shared);
        EXPECT_EQ(windows[2]->getHandleCount(), 3);
        int open = 3;
        for (int index : order) {
            windows[index].reset();
            --open;
            // After each closing the windows still open must see the lower count and be able to
            // use the file, even when the one that opened it has gone.
            for (auto& w : windows) {
                if (!w)
                    continue;
                EXPECT_EQ(w->getHandleCount(), open);
                EXPECT_EQ(w->getFileName(), QStringLiteral("name.wav"));
                EXPECT_EQ(w->getFileManager()->getNumFrames(), 4410);
            }
        }
    }
}

// ---------------------------------------------------------------- opening

TEST_F(FileSessionTest, OpenedFileHoldsTheWholeFileMarkerAndIsRegistered)
{
    const QString file = writeWav(QStringLiteral("name.wav"), threeSeconds);
    auto session = openSession(file);

    const FileMarkerData& markers = session->getFileMarkerData();
    ASSERT_EQ(markers.size(), 1u);
    const FileMarker& whole = markers.markers.front();
    EXPECT_EQ(whole.color, FileMarker::wholeFileCode);
    // Read as a signed number the code is -2, the value that the color column holds in the query
    // below.
    EXPECT_EQ(static_cast<int32_t>(whole.color), -2);
    EXPECT_EQ(whole.range, FrameRange(0, threeSeconds));
    EXPECT_EQ(whole.description, QStringLiteral("File Description"));
    // A registered file has a positive id; 0 stands for a file without registration.
    EXPECT_GT(session->getDatabaseFileId(), 0);
    EXPECT_EQ(whole.fileId, session->getDatabaseFileId());
    EXPECT_TRUE(session->isUnchanged());
    EXPECT_DOUBLE_EQ(session->getSecondsPerFrame(), 1.0 / 44100);

    EXPECT_EQ(rows("SELECT value FROM meta WHERE key='version'"), "4");
    // The marker is already stored by the open, without a save. Its end is 3 s * 44100 = 132300
    // frames.
    EXPECT_EQ(rows("SELECT startFrame,endFrame,color FROM markers"), "0|132300|-2");
}

// The session already holds a new file when the opens fail, so there is a state that a failed open
// could spoil.
TEST_F(FileSessionTest, RefusedFileFailsTheOpenAndChangesNothing)
{
    const QString bogus = path(QStringLiteral("not-a-sound.wav"));
    QFile f(bogus);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("this is no sound file at all");
    f.close();

    FileSession session(services, nullptr);
    session.initNewFile();
    const int64_t before = session.getDatabaseFileId();
    EXPECT_FALSE(session.openFile(bogus, nullptr));
    EXPECT_FALSE(session.openFile(path(QStringLiteral("missing.wav")), nullptr));
    EXPECT_EQ(session.getDatabaseFileId(), before);
    // No row at all: the refused files were not registered, and the id of the new file is a
    // temporary one that is not stored either.
    EXPECT_EQ(rows("SELECT COUNT(*) FROM files"), "0");
}

// Each kind of file that cannot be opened says why, for the shell to show;
// a FIFO is refused without waiting for a writer.
TEST_F(FileSessionTest, AFileThatCannotBeOpenedSaysWhy)
{
    // The QFile is a local and closes when the lambda returns, so the bytes are on disk by the
    // time the path is used.
    auto write = [this](const QString& name, const QByteArray& bytes) {
        QFile f(path(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path(name);
    };
    ASSERT_TRUE(QDir().mkpath(path(QStringLiteral("folder.wav"))));
    // Opening a FIFO for reading blocks until a writer comes. If the kind of file were not checked
    // first, this test would hang instead of failing.
    ASSERT_EQ(::mkfifo(QFile::encodeName(path(QStringLiteral("fifo.wav"))).constData(), 0600), 0);
    const struct
    {
        QString file;
        QString reason;
    } cases[] = {
        {path(QStringLiteral("missing.wav")), QStringLiteral("The file does not exist.")},
        {path(QStringLiteral("folder.wav")), QStringLiteral("This is a folder, not a sound file.")},
        {path(QStringLiteral("fifo.wav")), QStringLiteral("This is not a regular file.")},
        {write(QStringLiteral("empty.wav"), QByteArray()), QStringLiteral("The file is empty.")},
        {write(QStringLiteral("text.mp3"), "just some text, no sound"), QStringLiteral("The file could not be read as sound.")},
    };
    // One session goes through all the cases, so a refused open must also leave it able to try the
    // next file.
    FileSession session(services, nullptr);
    session.initNewFile();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file.toStdString());
        // A fresh string for each case, so a reason left from the case before cannot pass for this
        // one's.
        QString reason;
        EXPECT_FALSE(session.openFile(c.file, nullptr, &reason));
        EXPECT_EQ(reason, c.reason);
    }
}

// A file no decoder reads is tried once, and the reason says what the
// decoder said: the conversion cache's decoder where there is a cache, the
// sound-file library without one.
TEST_F(FileSessionTest, AFileNoDecoderReadsGivesTheDecodersReasonAfterOneAttempt)
{
    // The cache gets a pointer to these options, so they are declared first and outlive it.
    Options::QuillonOptions cacheOptions(false);
    FileConverterCache cache(&cacheOptions, path(QStringLiteral("cache/Cache.xml")));
    cache.setBaseFolder(path(QStringLiteral("cache/")));
    auto write = [this](const QString& name, const QByteArray& bytes) {
        QFile f(path(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path(name);
    };
    const QString text = write(QStringLiteral("x.mp3"), "just some text, no sound");
    // The length is given because the text contains zero bytes, at the first of which a plain
    // string would end. The 16 bytes are RIFF, a four-byte size, WAVE and junk; the 600 letters
    // behind them are no valid chunks.
    const QString garbage = write(QStringLiteral("garbage.wav"), QByteArray("RIFF\x10\0\0\0WAVEjunk", 16) + QByteArray(600, 'q'));
    SF_INFO info = {};
    ASSERT_EQ(sf_open(QFile::encodeName(garbage).constData(), SFM_READ, &info), nullptr);
    // With a null handle sf_strerror gives the error of the latest failed open, so it is read
    // right after the sf_open above, before another library call can replace it.
    const QString libraryReason = QString::fromUtf8(sf_strerror(nullptr));

    const struct
    {
        QString file;
        bool withCache;
    } cases[] = {{text, true}, {garbage, true}, {garbage, false}};
    // The garbage file runs both ways, so its reason must come from the cache's decoder in one
    // case and from the sound-file library in the other.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file.toStdString() + (c.withCache ? " with a cache" : " without a cache"));
        services.converterCache = c.withCache ? &cache : nullptr;
        FileSession session(services, nullptr);
        session.initNewFile();
        QString reason;
        bool opened = true;
        QStringList refusals;
        {
            // A capture of its own in a narrow scope, so the entries examined are those of this
            // one open and not those of earlier cases.
            LogCapture log;
            opened = session.openFile(c.file, nullptr, &reason);
            const QString prefix = QStringLiteral("Could not open media file ") + c.file + QStringLiteral(": ");
            for (const QString& line : log.entries())
                if (line.startsWith(prefix))
                    refusals << line.mid(prefix.size());
        }
        EXPECT_FALSE(opened);
        if (c.withCache) {
            // One entry with this prefix means one attempt. The check must be an ASSERT because
            // front() needs an entry.
            ASSERT_EQ(refusals.size(), 1) << refusals.join('\n').toStdString();
            EXPECT_EQ(reason, QStringLiteral("The file could not be read as sound: ") + refusals.front());
        } else {
            // Without a cache that log line does not appear at all, and the reason carries the
            // text which the library gave the test itself.
            EXPECT_TRUE(refusals.isEmpty());
            EXPECT_EQ(reason, QStringLiteral("The file could not be read as sound: ") + libraryReason);
        }
    }
    // The cache is a local of this test, while the services live on in the fixture, so the pointer
    // is taken back.
    services.converterCache = nullptr;
}

TEST_F(FileSessionTest, WithoutADatabaseTheFileStaysUnregisteredAndKeepsNoOldMarkers)
{
    services.database = nullptr;
    const QString first = writeWav(QStringLiteral("first.wav"), 8000);
    const QString second = writeWav(QStringLiteral("second.wav"), 4000);
    auto session = openSession(first);
    // Frames 441 to 882, which would also fit into the second file's 4000 frames. The marker can
    // therefore disappear only because the list is replaced, not because it was cut to the new
    // length.
    addMarker(*session, 0.01, 0.02, "left over");
    ASSERT_TRUE(session->openFile(second, nullptr));
    EXPECT_EQ(session->getDatabaseFileId(), 0);
    EXPECT_EQ(ranges(*session), (std::vector<FrameRange>{{0, 4000}}));
}

TEST_F(FileSessionTest, AFailedRegistrationLeavesTheFileUnregistered)
{
    // A database that is not open answers every registration with -1, which
    // must not pass for a temporary id.
    MarkerDatabase closed;
    // Replaces the open database of the fixture. The session still has a database to talk to,
    // unlike in the test before, but one that fails.
    services.database = &closed;
    const QString file = writeWav(QStringLiteral("name.wav"), 4410);
    FileSession session(services, nullptr);
    session.initNewFile();
    ASSERT_TRUE(session.openFile(file, nullptr));
    // The -1 answer has to become 0, in the session and in the markers it hands out.
    EXPECT_EQ(session.getDatabaseFileId(), 0);
    EXPECT_EQ(ranges(session), (std::vector<FrameRange>{{0, 4410}}));
    EXPECT_EQ(session.getFileMarkerData().markers.front().fileId, 0);
}

// ---------------------------------------------------------------- titles

TEST_F(FileSessionTest, WindowTitlesNumberTheWindowsOfOneFile)
{
    const QString file = writeWav(QStringLiteral("name.wav"), 4410);
    // Closes the older window in the first round and the newer one in the second; the one that
    // stays must lose its number either way.
    for (int closing = 0; closing < 2; ++closing) {
        std::unique_ptr<FileSession> windows[2];
        windows[0] = openSession(file);
        EXPECT_EQ(windows[0]->getWindowTitle(), QStringLiteral("name.wav"));
        windows[1] = std::make_unique<FileSession>(services, windows[0].get());
        // The numbers in the titles follow the order of the session ids, so the test first makes
        // sure which window has the lower one.
        ASSERT_LT(windows[0]->getId(), windows[1]->getId());
        EXPECT_EQ(windows[0]->getWindowTitle(), QStringLiteral("name.wav:1"));
        EXPECT_EQ(windows[1]->getWindowTitle(), QStringLiteral("name.wav:2"));

        windows[closing].reset();
        EXPECT_EQ(windows[1 - closing]->getWindowTitle(), QStringLiteral("name.wav")) << "closing " << closing;
    }
}

TEST_F(FileSessionTest, AnUnsavedFileIsTitledByItsName)
{
    FileSession session(services, nullptr);
    // The name is set before initNewFile. There is no path yet, so the title has nothing else to
    // take it from.
    session.setNewFileName(QStringLiteral("Recording 1"));
    session.initNewFile();
    EXPECT_EQ(session.getWindowTitle(), QStringLiteral("Recording 1"));
    EXPECT_EQ(session.getDisplayName(), QStringLiteral("Recording 1"));
    // Numbering works without a file on disk too: the second handle on the same unsaved file makes
    // it window 2.
    FileSession second(services, &session);
    EXPECT_EQ(second.getWindowTitle(), QStringLiteral("Recording 1:2"));
}

// ---------------------------------------------------------------- change tracking

TEST_F(FileSessionTest, NewFileIsUnchangedUntilItsMarkersOrDataChange)
{
    struct Case
    {
        const char* what;
        // A plain function pointer. The lambdas in the table capture nothing and get their session
        // as the argument, so one table serves a new session per case.
        void (*change)(FileSession&);
        bool treatAsUnchanged;
        bool unchangedAfter;
    };
    // Three rules show in the table: moving the whole-file marker along with the audio is no
    // change, treating the file as unchanged outweighs a real one, and clearing the audio flag
    // takes back the audio change but not a marker.
    const Case cases[] = {
        {"nothing", [](FileSession&) {}, false, true},
        {"a marker", [](FileSession& s) { addMarker(s, 0.0, 0.0, "point"); }, false, false},
        {"a slider edit", [](FileSession& s) { s.clearSyncedFlags(); }, false, false},
        {"an audio edit", [](FileSession& s) { s.getImplementation()->onAudioEdited(nullptr, false); }, false, false},
        {"the whole-file marker following the audio",
         [](FileSession& s) { s.getImplementation()->updateWholeFileMarker(); }, false, true},
        {"a marker, but treated as unchanged", [](FileSession& s) { addMarker(s, 0.0, 0.0, "point"); }, true, true},
        {"the audio marked as modified", [](FileSession& s) { s.setAudioModified(true); }, false, false},
        {"the audio marked as modified and then as unchanged",
         [](FileSession& s) {
             s.setAudioModified(true);
             s.setAudioModified(false);
         },
         false, true},
        {"a marker, the audio marked as unchanged",
         [](FileSession& s) {
             addMarker(s, 0.0, 0.0, "point");
             s.setAudioModified(false);
         },
         false, false},
    };
    for (const Case& c : cases) {
        FileSession session(services, nullptr);
        // Read before initNewFile, which takes the next temporary id. The counter runs downwards,
        // so the new file gets the value one below.
        const int32_t counterBefore = database.getIdCounters()->files;
        session.initNewFile();
        EXPECT_EQ(session.getDatabaseFileId(), counterBefore - 1) << c.what;
        // A new file has no audio yet, but its whole-file marker is already there with an empty
        // range.
        EXPECT_EQ(ranges(session), (std::vector<FrameRange>{{0, 0}})) << c.what;
        EXPECT_EQ(session.getFileMarkerData().markers.front().description, QStringLiteral("File Description"));
        EXPECT_TRUE(session.isUnchanged()) << c.what;
        session.setTreatAsUnchanged(c.treatAsUnchanged);
        c.change(session);
        EXPECT_EQ(session.isUnchanged(), c.unchangedAfter) << c.what;
    }
}

TEST_F(FileSessionTest, EachFrequencyAxisTakesItsOwnOrientation)
{
    FileSession session(services, nullptr);
    session.initNewFile();
    // One session takes all four combinations in turn, so flags must be cleared as well as set:
    // going from the second pair to the third turns the first axis off and the second on.
    const bool flags[][2] = {{false, false}, {true, false}, {false, true}, {true, true}};
    for (const auto& f : flags) {
        session.setFrequencyAxisFlag(f[0], f[1]);
        EXPECT_EQ(session.getLinLogConverter(0).vertical, f[0]) << f[0] << f[1];
        EXPECT_EQ(session.getLinLogConverter(1).vertical, f[1]) << f[0] << f[1];
    }
}

TEST_F(FileSessionTest, RebuiltPeaksFollowTheDisplayedChannel)
{
    // Left loud, right quiet: the peaks of "both" are the left channel's.
    const int32_t frames = 4410;
    // The samples are interleaved: frame i has its left value at 2 * i and its right value at 2 *
    // i + 1.
    std::vector<float> samples(static_cast<size_t>(frames) * 2);
    for (int32_t i = 0; i < frames; ++i) {
        const float wave = static_cast<float>(std::sin(i * 0.05));
        samples[static_cast<size_t>(i) * 2] = 0.8f * wave;
        samples[static_cast<size_t>(i) * 2 + 1] = 0.01f * wave;
    }
    const QString file = path(QStringLiteral("stereo.wav"));
    ASSERT_TRUE(writeSoundFile(file, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 44100, samples));
    std::unique_ptr<FileSession> session = openSession(file);
    const float both = session->getMaxLevelDb();

    // The displayed channel, in order: left, right, left again, both again.
    // Changing the channel alone leaves the old peaks; the rebuilt ones are
    // the channel's.
    const int32_t modes[] = {2, 3, 2, 1};
    std::vector<float> levels;
    for (int32_t mode : modes) {
        const float before = session->getMaxLevelDb();
        ASSERT_TRUE(session->getImplementation()->setChannelMode(mode)) << mode;
        // The level must still be the old one here. Whoever changes the channel has to call
        // rebuildPeakData before reading levels of the new one.
        EXPECT_FLOAT_EQ(session->getMaxLevelDb(), before) << mode;
        ASSERT_TRUE(session->rebuildPeakData()) << mode;
        levels.push_back(session->getMaxLevelDb());
    }
    // The right channel is 80 times quieter: 20 * log10(0.01 / 0.8) is about -38.1 dB. One decibel
    // of tolerance leaves room for rounding to 16 bits.
    EXPECT_NEAR(levels[1] - levels[0], 20.0 * std::log10(0.01 / 0.8), 1.0);
    // Going back to a channel seen before must give its level again, so a rebuild may not add to
    // the older peaks.
    EXPECT_NEAR(levels[2], levels[0], 0.01);
    EXPECT_NEAR(levels[3], both, 0.01);
}

// ---------------------------------------------------------------- saving and the stored copy

TEST_F(FileSessionTest, SavingUnchangedToItsOwnPathWritesOnlyTheDatabase)
{
    const QString file = writeWav(QStringLiteral("name.wav"), threeSeconds);
    auto session = openSession(file);
    // The marker makes the first save a real one; a file without changes would take the shorter
    // way tested further down.
    addMarker(*session, 1.0, 2.0, "take 1");
    ASSERT_FALSE(session->isUnchanged());
    ASSERT_TRUE(session->saveFile(file, nullptr));
    EXPECT_TRUE(session->isUnchanged());
    EXPECT_GE(services.stops, 1);
    // The stored markers now have permanent ids under the file's id.
    for (const FileMarker& m : session->getFileMarkerData().markers) {
        EXPECT_GT(m.markerId, 0);
        EXPECT_EQ(m.fileId, session->getDatabaseFileId());
    }
    // Saving can change ids, and jobs keyed by them have to follow. The latest request must name
    // the id that the session has now as the new one.
    ASSERT_FALSE(services.remaps.empty());
    EXPECT_EQ(services.remaps.back().second, session->getDatabaseFileId());

    const QByteArray onDisk = contents(file);
    // An unreadable file would also give equal contents before and after, so the comparison below
    // needs this check first.
    ASSERT_FALSE(onDisk.isEmpty());
    ASSERT_TRUE(session->isUnchanged());
    // Nothing has changed and the path is the file's own, so the sound file must come out byte for
    // byte the same.
    ASSERT_TRUE(session->saveFile(file, nullptr));
    EXPECT_EQ(contents(file), onDisk);

    // Unchanged, but to another path: the audio is written there.
    const QString copy = path(QStringLiteral("copy.wav"));
    ASSERT_TRUE(session->saveFile(copy, nullptr));
    EXPECT_EQ(AudioTestSupport::framesOnDisk(copy), threeSeconds);
}

TEST_F(FileSessionTest, EmbeddedHeaderWithTheDatabasesTagKeepsTheDatabasesMarkers)
{
    const QString file = writeWav(QStringLiteral("name.wav"), threeSeconds);
    {
        // The session is closed at the end of this block, before the rows are changed, so the
        // reopened one must read everything from the file and the database.
        auto session = openSession(file);
        addMarker(*session, 1.0, 2.0, "take 1");
        ASSERT_TRUE(session->saveFile(file, nullptr));
    }
    // The database's copy moves on; the file still carries the same save.
    inspect().executenonquery("UPDATE markers SET startFrame=111, endFrame=222 WHERE color <> -2");

    auto reopened = openSession(file);
    EXPECT_EQ(services.conflictRequests, 0);
    // The file still has the marker at 44100 to 88200. Seeing 111 to 222 proves that the
    // database's copy was taken, and with equal tags that happens without a question.
    EXPECT_EQ(ranges(*reopened), (std::vector<FrameRange>{{0, threeSeconds}, {111, 222}}));
    EXPECT_TRUE(reopened->isUnchanged());
}

// The file carries {whole, A}; the database, saved later without writing the
// audio, {whole, A, B} under a newer tag.
class MarkerConflictTest : public FileSessionTest
{
protected:
    void SetUp() override
    {
        // The base fixture comes first: the folder and the open database are needed for everything
        // below.
        FileSessionTest::SetUp();
        file = writeWav(QStringLiteral("name.wav"), threeSeconds);
        auto session = openSession(file);
        addMarker(*session, 1.0, 2.0, "A");
        ASSERT_TRUE(session->saveFile(file, nullptr));
        addMarker(*session, 2.5, 2.75, "B");
        // With B added the session is changed, and saving would write it into the file too.
        // Treating it as unchanged makes the second save go to the database alone, so that the two
        // copies drift apart.
        session->setTreatAsUnchanged(true);
        const QByteArray before = contents(file);
        ASSERT_TRUE(session->saveFile(file, nullptr));
        // The setup checks its own premise: if the second save had touched the file, both copies
        // would agree and there would be no conflict to test.
        ASSERT_EQ(contents(file), before);
    }
    QString file;
};

TEST_F(MarkerConflictTest, TheUsersAnswerDecidesWhichMarkersStay)
{
    // The frames are seconds times 44100: A at 1.0 to 2.0 s is 44100 to 88200, and B at 2.5 to
    // 2.75 s is 110250 to 121275.
    const std::vector<FrameRange> fileCopy = {{0, threeSeconds}, {44100, 88200}};
    const std::vector<FrameRange> databaseCopy = {{0, threeSeconds}, {44100, 88200}, {110250, 121275}};
    struct Case
    {
        const char* what;
        bool hasApplication;
        bool answer;
        uint8_t choice;
        bool opens;
        std::vector<FrameRange> kept;
    };
    // In the last case an answer and a choice are set but must not count, because without an
    // application the question fails before either is used.
    const Case cases[] = {
        {"keep the database's", true, true, 0, true, databaseCopy},
        {"take the file's", true, true, 1, true, fileCopy},
        {"refused", true, false, 0, false, {}},
        {"no one to ask", false, true, 1, false, {}},
    };
    for (const Case& c : cases) {
        services.hasApplication = c.hasApplication;
        services.answer = c.answer;
        services.choice = c.choice;
        services.conflictRequests = 0;
        // A new session per case, all on the same file and database. That the later cases still
        // find two markers against three shows that opening with the file's markers does not write
        // them to the database.
        FileSession session(services, nullptr);
        EXPECT_EQ(session.openFile(file, nullptr), c.opens) << c.what;
        EXPECT_EQ(services.conflictRequests, 1) << c.what;
        EXPECT_EQ(services.fileMarkerCount, 2) << c.what;
        EXPECT_EQ(services.databaseMarkerCount, 3) << c.what;
        EXPECT_EQ(services.requestPath, file) << c.what;
        if (c.opens) {
            EXPECT_EQ(ranges(session), c.kept) << c.what;
            // Taking over either copy counts as loading and not as editing, even when the markers
            // then differ from the database's.
            EXPECT_TRUE(session.isUnchanged()) << c.what;
        }
    }
}

TEST_F(MarkerConflictTest, EqualListsUnderDifferentTagsNeedNoAnswer)
{
    // Bring the database back to what the file holds.
    inspect().executenonquery("DELETE FROM markers WHERE startFrame = 110250");
    FileSession session(services, nullptr);
    ASSERT_TRUE(session.openFile(file, nullptr));
    // The tags still differ, since only a marker row was removed. It is the equal lists that make
    // the question needless.
    EXPECT_EQ(services.conflictRequests, 0);
    EXPECT_EQ(session.getFileMarkerData().size(), 2u);
}

TEST_F(FileSessionTest, StoredSettingsThatDoNotParseAreLoggedAndTheOpenGoesOn)
{
    const QString file = writeWav(QStringLiteral("name.wav"), 4410);
    {
        auto session = openSession(file);
        ASSERT_TRUE(session->saveFile(file, nullptr));
    }
    // Cut off inside a tag, so the text cannot be parsed as XML.
    inspect().executenonquery("UPDATE files SET xml='<Tonalis><unclosed'");
    auto session = openSession(file);
    // The markers have rows of their own, so they load although the settings of the same file are
    // lost.
    EXPECT_EQ(session->getFileMarkerData().size(), 1u);
    EXPECT_EQ(services.conflictRequests, 0);
    bool logged = false;
    for (const QString& line : log.entries())
        logged = logged || line.contains(QStringLiteral("name.wav"));
    // It is enough that some log line names the file; the wording is left open.
    EXPECT_TRUE(logged);
}

// ---------------------------------------------------------------- windows and view ranges

TEST_F(FileSessionTest, SecondWindowTakesOverTheFirstWindowsRangeAndCursor)
{
    const QString file = writeWav(QStringLiteral("name.wav"), 60 * 8000, 8000);
    for (bool withSelection : {false, true}) {
        auto first = openSession(file);
        // The first window needs a layout before it can show a range. The check on visible below
        // makes sure that there is one to hand over.
        first->setViewSize(false, 500, 200, false, 300, 100);
        WaveViewModelInput& wave = *first->getWaveViewModelInput();
        if (withSelection)
            wave.setSelection(FrameRange(16000, 24000), 0, 0);
        wave.setCursorFrame(12345);
        const FrameRange visible = first->getFreqViewModelInput()->getVisibleFrames();
        ASSERT_FALSE(visible.isEmpty());
        // A selection has priority. Without one, the range visible in the first window's frequency
        // view becomes the selection of the second window.
        const FrameRange expected = withSelection ? FrameRange(16000, 24000) : visible;

        FileSession second(services, first.get());
        EXPECT_EQ(second.getWaveViewModelInput()->getSelection(), expected) << withSelection;
        // The cursor is taken over in both cases; 12345 lies outside the selection, so it is not
        // derived from it.
        EXPECT_EQ(second.getWaveViewModelInput()->getCursorFrame(), 12345) << withSelection;
    }
}

TEST_F(FileSessionTest, ResetViewRangeShowsTheInitialSpanOrTheWholeShorterFile)
{
    struct Case
    {
        int seconds;
        bool layoutFirst;
        double freqEndSeconds;
    };
    // The end is the smaller of the file's length and the initial span: 3 s of a 3 s file, 10 s of
    // a 60 s one. Each length runs with the layout before and after the open, because a window may
    // get its size at either time.
    const Case cases[] = {{3, false, 3.0}, {3, true, 3.0}, {60, false, 10.0}, {60, true, 10.0}};
    // Set before any session opens a file, as the range is chosen from it.
    services.options.initialTimeRangeSeconds = 10;
    for (const Case& c : cases) {
        const int32_t frames = c.seconds * 8000;
        const QString file = writeWav(QStringLiteral("f%1.wav").arg(c.seconds), frames, 8000);
        FileSession session(services, nullptr);
        if (c.layoutFirst)
            session.setViewSize(false, 500, 200, false, 300, 100);
        ASSERT_TRUE(session.openFile(file, nullptr));
        if (!c.layoutFirst)
            session.setViewSize(false, 500, 200, false, 300, 100);
        const FreqViewModelInput& freq = *session.getFreqViewModelInput();
        EXPECT_NEAR(freq.getVisibleStartTime(), 0.0, 1e-9) << c.seconds;
        EXPECT_NEAR(freq.getVisibleEndTime(), c.freqEndSeconds, 1e-9) << c.seconds << " " << c.layoutFirst;
        // The initial span limits the frequency view alone. The wave view shows the whole file,
        // for 60 s at 8000 Hz all 480000 frames.
        EXPECT_EQ(session.getWaveViewModelInput()->visibleFrames, FrameRange(0, frames)) << c.seconds;
    }
}

TEST_F(FileSessionTest, ViewSizeWithoutAreaChangesNothing)
{
    const QString file = writeWav(QStringLiteral("name.wav"), 8000, 8000);
    auto session = openSession(file);
    // The extent before any layout, against which the refused sizes are compared.
    const double extent = session->getLinLogConverter(0).pixelExtent;
    // No width, no height and a negative width. The second pair is valid in each call, yet the
    // call as a whole must leave the views as they are.
    for (auto size : {std::make_pair(0, 200), std::make_pair(500, 0), std::make_pair(-3, 200)}) {
        session->setViewSize(true, size.first, size.second, true, 300, 100);
        EXPECT_EQ(session->getFreqViewModelInput()->width, 0);
        EXPECT_EQ(session->getLinLogConverter(0).pixelExtent, extent);
        EXPECT_FALSE(session->getImplementation()->viewLaidOut);
    }
    // The same window accepts a proper size afterwards. Each axis takes the height of its own view
    // as its pixel extent, 200 and 100.
    session->setViewSize(true, 500, 200, true, 300, 100);
    EXPECT_EQ(session->getFreqViewModelInput()->width, 500);
    EXPECT_EQ(session->getLinLogConverter(0).pixelExtent, 200.0);
    EXPECT_EQ(session->getLinLogConverter(1).pixelExtent, 100.0);
    EXPECT_TRUE(session->getImplementation()->viewLaidOut);
}

TEST_F(FileSessionTest, ActivationMakesTheWindowTheFilesActiveOne)
{
    const QString file = writeWav(QStringLiteral("name.wav"), 4410);
    auto first = openSession(file);
    {
        // The second window lives in this block alone, so that its closing can be observed from
        // the first.
        FileSession second(services, first.get());
        second.deactivate();
        EXPECT_TRUE(second.getViewData()->isInactive());
        second.activate();
        EXPECT_FALSE(second.getViewData()->isInactive());
        EXPECT_EQ(first->getImplementation()->getActiveHandle(), &second);
    }
    // A closed window does not stay the active one.
    EXPECT_EQ(first->getImplementation()->getActiveHandle(), nullptr);
    // The first window does not become active by itself when the other closes; it has to be
    // activated.
    first->activate();
    EXPECT_EQ(first->getImplementation()->getActiveHandle(), first.get());
}

// ---------------------------------------------------------------- view parts

class HoverRecorder : public UICursorListener
{
public:
    void onCursorChanged(int32_t what, double frequency, int32_t pixel, double value) override
    {
        // All four values go into one string, so a single comparison covers them. Whole numbers
        // print without decimals: 0.0 gives 0.
        calls.push_back(QStringLiteral("%1,%2,%3,%4").arg(what).arg(frequency).arg(pixel).arg(value));
    }
    QStringList calls;
};

// Each window has its own models, readouts and band-control layouts, the
// file's windows share its analyser, and hover sharing stays in the window.
TEST_F(FileSessionTest, ViewPartsBelongToTheWindowAndTheAnalyzerToTheFile)
{
    FileSession first(services, nullptr);
    FileSession second(services, &first);
    for (FileSession* window : {&first, &second}) {
        FileSessionViewData& view = *window->getViewData();
        EXPECT_EQ(window->getFreqViewModelSpectrogram(), &view.getSpectrogram());
        EXPECT_EQ(window->getSpectrumModel(), &view.getSpectrumModel());
        EXPECT_EQ(window->getTimeRulerEventManager(), &view.getTimeRuler());
        EXPECT_EQ(&window->getStatusbarInfo(), &view.getStatusbarInfo());
        EXPECT_EQ(window->getFrequencyAnalyzer(), &window->getImplementation()->getFrequencyAnalyzer());
        EXPECT_NE(&window->getFilterStrengthSliderGeometry(0), &window->getFilterStrengthSliderGeometry(1));
        // An index other than 0 or 1 must not reach outside the layouts; 7 gives the first one.
        EXPECT_EQ(&window->getFilterStrengthSliderGeometry(7), &window->getFilterStrengthSliderGeometry(0));
    }
    EXPECT_NE(first.getFreqViewModelSpectrogram(), second.getFreqViewModelSpectrogram());
    EXPECT_NE(first.getTimeRulerEventManager(), second.getTimeRulerEventManager());
    EXPECT_NE(&first.getStatusbarInfo(), &second.getStatusbarInfo());
    EXPECT_NE(&first.getFilterStrengthSliderGeometry(1), &second.getFilterStrengthSliderGeometry(1));
    EXPECT_EQ(first.getFrequencyAnalyzer(), second.getFrequencyAnalyzer());
    EXPECT_EQ(first.getStatusbarInfo().time, -1.0) << "readouts start cleared";
    EXPECT_EQ(first.getToneDispatcher(), nullptr) << "these services have no dispatcher";

    // Three listeners in two windows: the sender and a neighbour in the first, and one in the
    // second that must hear nothing.
    HoverRecorder sender, inFirst, inSecond;
    first.getViewData()->addUICursorListener(&sender);
    first.getViewData()->addUICursorListener(&inFirst);
    second.getViewData()->addUICursorListener(&inSecond);
    // The sender passes itself along, so that it can be left out and does not react to its own
    // hover.
    first.notifyViewListeners(&sender, 24, 0.0, 17, -23.5);
    EXPECT_EQ(inFirst.calls, QStringList{QStringLiteral("24,0,17,-23.5")});
    EXPECT_TRUE(sender.calls.isEmpty());
    EXPECT_TRUE(inSecond.calls.isEmpty());
}

// ---------------------------------------------------------------- layout files

TEST_F(FileSessionTest, LayoutFileRestoresTheFrequencyAxisOnEachWindowsPixels)
{
    FileSession session(services, nullptr);
    session.initNewFile();
    // Gives the two axes different pixel extents, 200 and 100, so that a load which overwrote them
    // could be seen.
    session.setViewSize(false, 500, 200, false, 300, 100);
    session.getLinLogConverter(0).setRange(100.0, 2000.0, false);
    // The test does not make the layouts folder, so the save has to create it.
    const QString layout = path(QStringLiteral("layouts/one.tn"));
    session.saveLayoutFile(layout);

    // Moves the axis away from the saved range; otherwise the load would have nothing to restore.
    session.getLinLogConverter(0).setRange(50.0, 8000.0, false);
    session.loadLayoutFile(layout);
    EXPECT_EQ(session.getLinLogConverter(0).requiredMin, 100.0);
    EXPECT_EQ(session.getLinLogConverter(0).requiredMax, 2000.0);
    // The saved range goes to both axes, although the test set it on the first one alone.
    EXPECT_EQ(session.getLinLogConverter(1).requiredMax, 2000.0);
    // The extents belong to the window and not to the layout, so each axis keeps its own after the
    // load.
    EXPECT_EQ(session.getLinLogConverter(0).pixelExtent, 200.0);
    EXPECT_EQ(session.getLinLogConverter(1).pixelExtent, 100.0);
    // One stop over the whole save and load: the loaded layout replaces the sliders whose tones
    // may be sounding.
    EXPECT_EQ(services.toneStops, 1);
}

TEST_F(FileSessionTest, LayoutFileWithoutASliderSetIsRefused)
{
    // A settings document, but one with only a frequency axis in it.
    const QString other = path(QStringLiteral("other.tn"));
    LinLogConverter axis;
    Profile document;
    document.registerRecord(&axis);
    document.writeRegisteredRecords(true, true);
    document.saveToFile(other);
    FileSession session(services, nullptr);
    session.initNewFile();
    try {
        session.loadLayoutFile(other);
        // Reached when the load accepts the document. Without it the test would pass silently,
        // because the check on the message stands in the handler.
        FAIL() << "no exception";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "Unrecognized file type");
    }
    // The document is refused before the tones are stopped, so a wrong file does not disturb what
    // is playing.
    EXPECT_EQ(services.toneStops, 0);
}

// A session window of a real engine: the slider requests of the frequency
// views, and what the views read of the opened file.
class FileSessionOnEngineTest : public ::testing::Test
{
protected:
    // The texts are filled in before the engine starts, since the undo descriptions are taken from
    // them. The ASSERT on the history matters because history() dereferences it unchecked.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        addSliderDragTexts(strings);
        handle = EngineTestSupport::makeEngine(dir.path());
        session = EngineTestSupport::openActiveSession(*handle->getImplementation(), dir, 44100);
        ASSERT_NE(session, nullptr);
        ASSERT_NE(session->getCommandHistory(), nullptr);
    }

    SliderData& sliders() { return session->getSliderData(); }
    CommandHistory& history() { return *session->getCommandHistory(); }
    // The descriptions come with the latest step first; with nothing to undo the result is an
    // empty string.
    QString lastUndoText() const
    {
        QStringList texts;
        session->getCommandHistory()->getUndoDescriptions(texts);
        return texts.isEmpty() ? QString() : texts.first();
    }

    PrintfStringTable strings;
    QTemporaryDir dir;
    std::unique_ptr<AppEngine> handle;
    // Not owned: the session belongs to the engine in handle and must not be used once that is
    // gone.
    FileSession* session = nullptr;
};

TEST_F(FileSessionOnEngineTest, ADragIsOneUndoStepOfItsKindBackToTheStoredSet)
{
    const struct
    {
        int32_t kind;
        const char* text;
    } cases[] = {
        {3, "Change note slider pitch"},   {4, "Move note slider"},           {5, "Resize note slider"},
        {7, "Change number of overtones"}, {8, "Change number of undertones"},
    };
    session->setTemporalSliders(false, false);
    // The starting state that each undo has to bring back: 0.1 to 0.5 s at 220 Hz without
    // overtones.
    addTemporalSlider(sliders(), 0.1, 0.5, 220.0f);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        const int32_t before = history().getCount();
        // Storing keeps the set as it is before the drag. It must come before the first edit, as
        // the commit takes this state for the way back.
        session->storeSliderState();
        // What the drag does between the store and the commit.
        sliders().sliders[0].fundamental = 440.0f;
        sliders().sliders[0].end = 0.75f;
        sliders().sliders[0].numOvertones = 9;
        // The kind selects the text of the step and does not limit what it holds: pitch, end and
        // overtones all changed, and a single undo brings all three back.
        session->commitSliderEdit(c.kind);
        EXPECT_EQ(history().getCount(), before + 1);
        EXPECT_EQ(lastUndoText(), QString::fromLatin1(c.text));

        ASSERT_TRUE(session->undo());
        ASSERT_EQ(sliders().sliders.size(), 1u);
        EXPECT_EQ(sliders().sliders[0].fundamental, 220.0f);
        EXPECT_EQ(sliders().sliders[0].end, 0.5f);
        EXPECT_EQ(sliders().sliders[0].numOvertones, 0);
        ASSERT_TRUE(session->redo());
        EXPECT_EQ(sliders().sliders[0].fundamental, 440.0f);
        EXPECT_EQ(sliders().sliders[0].numOvertones, 9);
        // Back to the start for the next kind, with the undo step gone.
        ASSERT_TRUE(session->undo());
        session->discardRedoCommands();
    }
}

TEST_F(FileSessionOnEngineTest, TemporalModeIsSetByNotValueOrToggled)
{
    // A toggle gives the opposite of the current state, otherwise the new state is the opposite of
    // the value. The steps build on one another from off: on, on, off, then on, off, on, off by
    // toggling.
    const struct
    {
        bool toggle;
        bool value;
        bool temporal;
    } steps[] = {
        {false, false, true},  // (false, false) turns it on
        {false, false, true},
        {false, true, false},
        {true, false, true},   // a toggle ignores the value
        {true, false, false},
        {true, true, true},
        {true, true, false},
    };
    // The toggling steps depend on where the sequence begins, so the starting state is checked
    // first.
    ASSERT_FALSE(sliders().temporal);
    for (const auto& step : steps) {
        SCOPED_TRACE(testing::Message() << step.toggle << ", " << step.value);
        session->setTemporalSliders(step.toggle, step.value);
        EXPECT_EQ(sliders().temporal, step.temporal);
    }
}

TEST_F(FileSessionOnEngineTest, InsertingOverTheSelectionIsOneUndoStep)
{
    session->setTemporalSliders(false, false);
    // No selection: nothing to insert over.
    session->insertSliderAtSelection();
    // An empty history also shows that switching to temporal sliders is no undo step of its own.
    EXPECT_EQ(history().getCount(), 0);
    EXPECT_TRUE(sliders().sliders.empty());

    // At 44.1 kHz these frames are 4410 / 44100 = 0.1 s and 22050 / 44100 = 0.5 s, the begin and
    // end expected of the slider.
    session->getWaveViewModelInput()->setSelection(FrameRange(4410, 22050), 0, 0);
    session->insertSliderAtSelection();
    // Creating the slider and placing it make one step together, so one undo leaves no slider
    // behind.
    EXPECT_EQ(history().getCount(), 1);
    ASSERT_EQ(sliders().sliders.size(), 1u);
    EXPECT_NEAR(sliders().sliders[0].begin, 0.1, 1e-6);
    EXPECT_NEAR(sliders().sliders[0].end, 0.5, 1e-6);
    ASSERT_TRUE(session->undo());
    EXPECT_TRUE(sliders().sliders.empty());
}

TEST_F(FileSessionOnEngineTest, BothWaveViewsTimeTheFileAtItsRate)
{
    // The linked wave view's time axis turns frames into seconds as well.
    EXPECT_DOUBLE_EQ(session->getWaveViewModelInput()->secondsPerFrame, 1.0 / 44100);
    EXPECT_DOUBLE_EQ(session->getLinkedWaveViewModelInput()->secondsPerFrame, 1.0 / 44100);
}

} // namespace

// A generated sound is as long as the engine's tone-generator settings say,
// in the session's own rate, whatever the channel count.
TEST(FileSessionGeneratedSoundTest, TheSoundTakesItsLengthFromTheEnginesToneGeneratorSettings)
{
    struct Case
    {
        int32_t channelFormat;
        int32_t rate;
        double duration;
        int32_t frames;
    };
    // Frames are duration times rate: 1.5 * 48000 = 72000, 0.25 * 44100 = 11025 and 3.0 * 44100 =
    // 132300. The channel format differs between the cases but does not enter into the count.
    const Case cases[] = {{0, 48000, 1.5, 72000}, {1, 44100, 0.25, 11025}, {0, 44100, 3.0, 132300}};
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const Case& c : cases) {
        // A new engine for each case, so that no setting or session carries over; it is destroyed
        // at the end of the round, before the folder.
        auto engine = EngineTestSupport::makeEngine(dir.path());
        // The device settings come before the session starts its temporary file, which gets its
        // rate from them.
        engine->getDeviceOptionsManager().inputSamplingRate2 = c.rate;
        engine->getDeviceOptionsManager().inputChannelFormat3 = c.channelFormat;
        engine->getToneGeneratorOptions().duration = c.duration;
        FileSession* session = engine->createFileSession(true, nullptr);
        // Gives the session a file in the chosen rate without any audio in it, so all the frames
        // counted below come from the generated sound.
        ASSERT_TRUE(session->startRecordingTempFile());
        session->insertGeneratedSound();
        EXPECT_EQ(session->getFileManager()->getNumFrames(), c.frames) << c.duration;
        // The whole insertion is one undo step, which leads back to the empty file.
        EXPECT_TRUE(session->undo());
        EXPECT_EQ(session->getFileManager()->getNumFrames(), 0);
    }
}
