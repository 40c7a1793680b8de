/*
 * Applies small operation and query objects to file sessions and checks what each one changes,
 * answers or reports to the document view. The fixture provides a temporary folder, a marker
 * database and the services that sessions are built on; sessions come either from a written WAV
 * file or as new, unsaved recordings. A typical test prepares a session, calls apply and reads the
 * state back, with a recording view attached where notifications matter. Some objects carry
 * results from one apply to the next, so the order of sessions counts there. Attached views are
 * detached again before they go out of scope.
 */
#include "Sessions/FileSessionOperations.h"
#include "Tones/SliderTestSupport.h"
#include "Analysis/LinLogConverter.h"
#include "Support/AudioTestSupport.h"
#include "Audio/DataSources.h"
#include "Audio/FileManagerTestSupport.h"
#include "Audio/SegmentTable.h"
#include "Commands/AudioFileCommands.h"
#include "Devices/DeviceOptionsManager.h"
#include "Options/AuxWindowLayout.h"
#include "Options/QuillonOptions.h"
#include "Sessions/FileSession.h"
#include "Sessions/FileSessionImplementation.h"
#include "Sessions/FileSessionViewData.h"
#include "Analysis/FreqViewModelInput.h"
#include "Sessions/MarkerDatabase.h"
#include "Sessions/SessionEngineServices.h"
#include "Sessions/SessionTestSupport.h"
#include "TestSupport.h"
#include "Tones/SliderData.h"
#include "Ui/MainView.h"
#include <QObject>
#include <QTemporaryDir>
#include <QVariant>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace {

using AudioTestSupport::makeSignal;
using AudioTestSupport::writeSoundFile;
using FileManagerTestSupport::LogCapture;

using SessionTestSupport::Services;

// A document view that is a QObject, as the shell's widgets are, and that
// writes down what the session asked of it.
class AskedDocumentView : public QObject, public MainView
{
public:
    // Not written to the list, so a session may ask for it without upsetting the expected calls.
    int32_t getScalePartsExtent(bool) const override { return 0; }
    void refreshViews() override { calls.push_back("refresh"); }
    void invalidateLayout() override { calls.push_back("invalidateLayout"); }
    void onScaleChanged() override { calls.push_back("scale"); }
    // Keeps the pointer as well, so that a test can tell which session was handed over, not just
    // that a call came.
    void onTransparencyChanged(FileSessionImplementation* session) override
    {
        calls.push_back("transparency");
        transparencySession = session;
    }
    void onAnalyzerChanged() override { calls.push_back("analyzer"); }
    // The answer is whatever the test has preset; true means that closing is to be aborted.
    bool saveModifiedOrAbortClosing() override
    {
        calls.push_back("saveOrAbort");
        return abortClosing;
    }

    // In order of arrival and with repeats, so comparing the whole list also catches a surplus or
    // misplaced call.
    std::vector<std::string> calls;
    FileSessionImplementation* transparencySession = nullptr;
    bool abortClosing = false;
};

// What a registry double stands in with: a window with no file behind it.
class EmptyWindow : public FileSession
{
public:
    // Passes no services, unlike the sessions the fixture builds, so operations applied to it must
    // cope with everything behind it being absent.
    EmptyWindow() = default;
};

class FileSessionOperationsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(cLocale.isValid());
        ASSERT_TRUE(database.open(dir.path() + QStringLiteral("/user/tnMetaData.db")));
        // Handed over only once the database is open, as a failed assertion leaves SetUp before
        // this point. Sessions are created later, in the tests, and so find it in place.
        services.database = &database;
    }

    // Writes a mono 16-bit file; at the default rate 16000 frames last two seconds. A failure is
    // only recorded with EXPECT, because ASSERT cannot be used in a function that returns a value.
    QString writeWav(const QString& name, int32_t frames, int rate = 8000)
    {
        const QString file = dir.path() + QStringLiteral("/") + name;
        EXPECT_TRUE(writeSoundFile(file, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, rate, makeSignal(frames, 1, 3)));
        return file;
    }
    // The null second argument makes this the first window of its file. Passing an existing
    // session there instead opens another window on the same file.
    std::unique_ptr<FileSession> openSession(const QString& file)
    {
        auto session = std::make_unique<FileSession>(services, nullptr);
        EXPECT_TRUE(session->openFile(file, nullptr));
        return session;
    }
    // Has a name but neither a file on disk nor a sampling rate set here. Tests that depend on
    // converting seconds to frames set the rate themselves before adding markers.
    std::unique_ptr<FileSession> newSession(const QString& name)
    {
        auto session = std::make_unique<FileSession>(services, nullptr);
        session->setNewFileName(name);
        session->initNewFile();
        return session;
    }
    // Writes straight into the marker data, bypassing the session's own commands. Times are in
    // seconds, so at 8000 Hz a start of 0.25 is frame 2000; equal start and end make a point
    // marker.
    static int64_t addMarker(FileSession& session, double start, double end, const char* text)
    {
        return session.getFileMarkerData().addMarker(start, end, session.getSecondsPerFrame(),
                                                      QString::fromLatin1(text), -1, session.getDatabaseFileId());
    }

    // Must stay ahead of the services, whose initialiser reads its path. Members are destroyed in
    // reverse, so the folder is removed last, after the database in it is gone, and the services
    // go before the database they point to.
    QTemporaryDir dir;
    ThreadLocaleScope cLocale;
    LogCapture log;
    MarkerDatabase database;
    Services services{dir.path() + QStringLiteral("/tmp")};
};

// ---------------------------------------------------------------- simple operations

TEST_F(FileSessionOperationsTest, EachSimpleOperationHasItsEffectAndTellsTheDocumentView)
{
    // Shared by two cases below, which capture it by reference, so it has to outlive the loop.
    LinLogConverter scale;
    scale.setRange(100.0, 4000.0, false);
    SliderData edited;
    // One flag on and one off, so that an operation setting both alike would be noticed.
    edited.showFrequency = true;
    edited.showNoteName = false;

    struct Case
    {
        const char* name;
        // Runs with the view already attached, but the calls it causes are thrown away before the
        // operation.
        std::function<void(FileSession&)> prepare;
        std::function<void(FileSession&)> post;
        std::function<void(FileSession&, AskedDocumentView&)> check;
        // The complete list of calls expected; an empty one demands that the view is not told
        // anything.
        std::vector<std::string> viewCalls;
    };
    // Several cases read updateLevel, where the lowest level asked for wins. Clearing the pending
    // changes leaves 7, a finished LTAS brings it to 6, and a new scale or frequency range brings
    // it to 0. With 2 already pending, a request for 6 changes nothing, so 2 remains.
    const Case cases[] = {
        {"LTASReadyCommand after a settled update",
         [](FileSession& s) { s.getFreqViewModelInput()->clearPendingChanges(); },
         [](FileSession& s) {
             FileSessionOperations::LTASReadyCommand op;
             op.apply(s);
         },
         [](FileSession& s, AskedDocumentView&) { EXPECT_EQ(s.getFreqViewModelInput()->updateLevel, 6); },
         {}},
        {"LTASReadyCommand keeps a lower pending level",
         [](FileSession& s) {
             // Cleared first, so that exactly 2 is pending whatever opening the file has left
             // behind.
             s.getFreqViewModelInput()->clearPendingChanges();
             s.getFreqViewModelInput()->invalidate(2);
         },
         [](FileSession& s) {
             FileSessionOperations::LTASReadyCommand op;
             op.apply(s);
         },
         [](FileSession& s, AskedDocumentView&) { EXPECT_EQ(s.getFreqViewModelInput()->updateLevel, 2); },
         {}},
        {"ResetUseHoverCursor", [](FileSession& s) { s.getFreqViewModelInput()->setUseHoverCursor(true); },
         [](FileSession& s) {
             // The preparation switched the flag to the opposite value, so the result checked can
             // only come from this operation. The next case does the same the other way round.
             FileSessionOperations::ResetUseHoverCursor op;
             op.apply(s);
         },
         [](FileSession& s, AskedDocumentView&) { EXPECT_FALSE(s.getFreqViewModelInput()->useHoverCursor); },
         {}},
        {"SetUseHoverCursor", [](FileSession& s) { s.getFreqViewModelInput()->setUseHoverCursor(false); },
         [](FileSession& s) {
             FileSessionOperations::SetUseHoverCursor op;
             op.apply(s);
         },
         [](FileSession& s, AskedDocumentView&) { EXPECT_TRUE(s.getFreqViewModelInput()->useHoverCursor); },
         {}},
        {"InvalidateViewLayout", [](FileSession& s) { s.setWindowPlacement(QRect(10, 20, 300, 200), false, true, 1); },
         [](FileSession& s) {
             FileSessionOperations::InvalidateViewLayout op;
             op.apply(s);
         },
         [](FileSession& s, AskedDocumentView&) {
             EXPECT_TRUE(s.getWindowGeometry().isEmpty());
             // A rectangle with zero width would be empty too; equality with the default one shows
             // that position and size were both dropped.
             EXPECT_EQ(s.getWindowGeometry(), QRect());
             // Only the rectangle is forgotten.
             EXPECT_TRUE(s.getWindowFlag2());
             EXPECT_EQ(s.getWindowPlacementIndex(), 1);
         },
         {"invalidateLayout"}},
        {"CommitTransparencyChange", [](FileSession&) {},
         [](FileSession& s) {
             FileSessionOperations::CommitTransparencyChange op;
             op.apply(s);
         },
         [](FileSession& s, AskedDocumentView& v) { EXPECT_EQ(v.transparencySession, s.getImplementation()); },
         {"transparency"}},
        {"CommitScaleChange", [](FileSession& s) { s.getFreqViewModelInput()->clearPendingChanges(); },
         [&scale](FileSession& s) {
             FileSessionOperations::CommitScaleChange op(&scale);
             op.apply(s);
         },
         [](FileSession& s, AskedDocumentView&) {
             // One converter is handed in, yet both axes must take over its range.
             for (int axis : {0, 1}) {
                 EXPECT_DOUBLE_EQ(s.getLinLogConverter(axis).requiredMin, 100.0) << axis;
                 EXPECT_DOUBLE_EQ(s.getLinLogConverter(axis).requiredMax, 4000.0) << axis;
             }
             EXPECT_EQ(s.getFreqViewModelInput()->updateLevel, 0);
         },
         {"scale"}},
        {"CommitFrequencyRangeChange", [](FileSession& s) { s.getFreqViewModelInput()->clearPendingChanges(); },
         [&scale](FileSession& s) {
             FileSessionOperations::CommitFrequencyRangeChange op(&scale);
             op.apply(s);
         },
         [](FileSession& s, AskedDocumentView&) {
             // Only axis 1 is looked at here, while the scale change above is checked on both
             // axes.
             EXPECT_DOUBLE_EQ(s.getLinLogConverter(1).requiredMax, 4000.0);
             EXPECT_EQ(s.getFreqViewModelInput()->updateLevel, 0);
         },
         {"scale"}},
        {"CommitScaleChange without a converter", [](FileSession& s) { s.getFreqViewModelInput()->clearPendingChanges(); },
         [](FileSession& s) {
             // A null converter makes the operation do nothing: the level stays at the cleared
             // value of 7 and the view hears nothing.
             FileSessionOperations::CommitScaleChange op(nullptr);
             op.apply(s);
         },
         [](FileSession& s, AskedDocumentView&) { EXPECT_EQ(s.getFreqViewModelInput()->updateLevel, 7); },
         {}},
        {"CommitSliderChange",
         [](FileSession& s) {
             // All three flags are lowered, so that finding them raised afterwards is the work of
             // the operation.
             s.getSliderData().changed = false;
             s.getLinLogConverter(0).changed = false;
             s.getLinLogConverter(1).changed = false;
         },
         [&edited](FileSession& s) {
             FileSessionOperations::CommitSliderChange op(&edited);
             op.apply(s);
         },
         [](FileSession& s, AskedDocumentView&) {
             EXPECT_TRUE(s.getSliderData().showFrequency);
             EXPECT_FALSE(s.getSliderData().showNoteName);
             EXPECT_TRUE(s.getSliderData().changed);
             // The converters are flagged too, although only slider settings were handed over.
             EXPECT_TRUE(s.getLinLogConverter(0).changed);
             EXPECT_TRUE(s.getLinLogConverter(1).changed);
         },
         {"refresh"}},
        {"DeselectAllTones",
         [](FileSession& s) {
             s.getSliderData().temporal = true;
             addTemporalSlider(s.getSliderData(), 0.0, 1.0, 220.0f);
             addTemporalSlider(s.getSliderData(), 1.0, 2.0, 330.0f);
             for (Slider& slider : s.getSliderData().sliders)
                 slider.selectedNumbers = {0, 2, -1};
             // Lowered last, after the sliders and their selections are in place, so that
             // preparing them cannot pass for the operation's own change.
             s.getSliderData().changed = false;
         },
         [](FileSession& s) {
             FileSessionOperations::DeselectAllTones op;
             op.apply(s);
         },
         [](FileSession& s, AskedDocumentView&) {
             ASSERT_EQ(s.getSliderData().sliders.size(), 2u);
             for (const Slider& slider : s.getSliderData().sliders) {
                 EXPECT_TRUE(slider.selectedNumbers.empty());
                 // Only the selection may go. The slider starting at 0 keeps its 220 and the one
                 // starting at 1 its 330.
                 EXPECT_FLOAT_EQ(slider.fundamental, slider.begin == 0.0f ? 220.0f : 330.0f);
             }
             EXPECT_TRUE(s.getSliderData().changed);
         },
         {}},
        {"ResetCopyCommand",
         [](FileSession& s) {
             // The implementation takes ownership of the command, so resetting has to make the
             // session let go of it.
             s.getImplementation()->setCopyBuffer(
                 std::make_unique<FileManagerCommands::AudioFileCopyCommand>(s.getImplementation(), 0, 10));
         },
         [](FileSession& s) {
             FileSessionOperations::ResetCopyCommand op;
             op.apply(s);
         },
         [](FileSession& s, AskedDocumentView&) { EXPECT_EQ(s.getCopyBuffer(), nullptr); },
         {}},
        {"ResetCopyCommand without a copy buffer", [](FileSession&) {},
         [](FileSession& s) {
             // Resetting twice or without a previous copy is allowed and leaves the buffer null.
             FileSessionOperations::ResetCopyCommand op;
             op.apply(s);
         },
         [](FileSession& s, AskedDocumentView&) { EXPECT_EQ(s.getCopyBuffer(), nullptr); },
         {}},
    };

    // Written once, but every case opens it in a session of its own, so no case sees what another
    // has changed.
    const QString file = writeWav(QStringLiteral("tone.wav"), 16000);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto session = openSession(file);
        session->setViewSize(false, 400, 200, false, 300, 100);
        AskedDocumentView view;
        session->setMainView(&view);
        c.prepare(*session);
        // Forgets what attaching and preparing have caused, leaving only the calls of the
        // operation to compare.
        view.calls.clear();
        c.post(*session);
        c.check(*session, view);
        EXPECT_EQ(view.calls, c.viewCalls);
        // The view is declared after the session and dies first; still attached, the session would
        // be left with a dangling pointer.
        session->setMainView(nullptr);
    }
}

TEST_F(FileSessionOperationsTest, ScaleChangeKeepsEachAxisOwnPixels)
{
    auto session = newSession(QStringLiteral("Recording 1"));
    // The heights 240 and 120 are what axes 0 and 1 must still have as pixel extents at the end.
    session->setViewSize(true, 400, 240, false, 300, 120);
    LinLogConverter scale;
    // Matches neither height, so an operation that copied the converter as a whole, instead of its
    // range only, would be caught.
    scale.setPixelExtent(999);
    scale.setRange(50.0, 2000.0, false);
    FileSessionOperations::CommitScaleChange op(&scale);
    op.apply(*session);
    EXPECT_EQ(session->getLinLogConverter(0).pixelExtent, 240.0);
    EXPECT_EQ(session->getLinLogConverter(1).pixelExtent, 120.0);
    EXPECT_DOUBLE_EQ(session->getLinLogConverter(0).requiredMin, 50.0);
}

TEST_F(FileSessionOperationsTest, PlaySelectedFrequenciesSwitchIsKeptPerSessionAndProcessWide)
{
    auto first = newSession(QStringLiteral("a"));
    auto second = newSession(QStringLiteral("b"));
    // Goes off and on again, so that both directions are seen as real changes and not as a
    // default.
    for (bool on : {true, false, true}) {
        FileSessionOperations::SetPlaySelectedFrequencies op(on);
        op.apply(*first);
        EXPECT_EQ(first->getImplementation()->playSelectedFrequencies, on);
        EXPECT_EQ(FileSessionOperations::isPlayingSelectedFrequencies(), on);
    }
    // The process-wide switch is on at this point, yet a session that the operation was not
    // applied to keeps its own value.
    EXPECT_FALSE(second->getImplementation()->playSelectedFrequencies);
    // The process-wide value outlives the test, so it is switched off again for whatever runs next
    // in this process.
    FileSessionOperations::SetPlaySelectedFrequencies off(false);
    off.apply(*first);
    EXPECT_FALSE(FileSessionOperations::isPlayingSelectedFrequencies());
}

TEST_F(FileSessionOperationsTest, MarkerVisibilityFollowsTheKindFilter)
{
    auto session = newSession(QStringLiteral("Recording"));
    session->getImplementation()->setSamplingRate(8000);
    const int64_t range = addMarker(*session, 0.1, 0.5, "range");
    const int64_t point = addMarker(*session, 0.7, 0.7, "point");
    // A live reference into the options the session was built with: changing the filter here is
    // all it takes before applying again.
    SearchHistoryData& filter = services.options.getSearchHistory();

    // Takes is set besides, but the point marker still stays hidden, as only PointMarkers lets it
    // through.
    filter.types = SearchHistoryData::Kind0Markers | SearchHistoryData::Takes;
    FileSessionOperations::ApplyMarkerVisibility op;
    op.apply(*session);
    FileMarkerData& markers = session->getFileMarkerData();
    EXPECT_TRUE(markers.findMarkerById(range)->visible);
    EXPECT_FALSE(markers.findMarkerById(point)->visible);

    filter.types = SearchHistoryData::PointMarkers;
    // The same object is applied again. It reads the filter each time and must also hide what the
    // first pass had shown.
    op.apply(*session);
    EXPECT_FALSE(markers.findMarkerById(range)->visible);
    EXPECT_TRUE(markers.findMarkerById(point)->visible);
}

TEST_F(FileSessionOperationsTest, CloseAllFilesMarksTheStoreClosingAndClosesIt)
{
    auto session = openSession(writeWav(QStringLiteral("a.wav"), 8000));
    RecordingDestination& store = *session->getFileManager();
    // Without a loaded file to begin with, the checks after closing would hold trivially.
    ASSERT_TRUE(store.hasLoadedFile());
    FileSessionOperations::CloseAllFiles op;
    op.apply(*session);
    EXPECT_FALSE(store.hasLoadedFile());
    EXPECT_TRUE(store.getFilePath().isEmpty());
    // The session keeps its store after closing; it merely answers with an empty path and no
    // frames.
    EXPECT_EQ(store.getNumFrames(), 0);
}

TEST_F(FileSessionOperationsTest, InitializeAnalyzerTakesTheChangedOptions)
{
    auto session = openSession(writeWav(QStringLiteral("a.wav"), 8000));
    // Changed after the session was opened, so the new values can reach it only through the
    // operation.
    services.options.analyzerData.colorMapTop = -12.0;
    services.options.analyzerData.colorMapRange = 70.0;
    AskedDocumentView view;
    session->setMainView(&view);
    FileSessionOperations::InitializeAnalyzer op;
    op.apply(*session);
    EXPECT_DOUBLE_EQ(session->getFreqViewModelInput()->intensityTop, -12.0);
    EXPECT_DOUBLE_EQ(session->getFreqViewModelInput()->intensityRange, 70.0);
    EXPECT_DOUBLE_EQ(session->getFreqViewModelInput()->getSecondsPerFrame(), 1.0 / 8000);
    EXPECT_EQ(view.calls, std::vector<std::string>{"analyzer"});
    session->setMainView(nullptr);
}

TEST_F(FileSessionOperationsTest, TemporaryMarkersOfANewFileReachTheDatabase)
{
    auto session = newSession(QStringLiteral("Recording 7"));
    session->getImplementation()->setSamplingRate(8000);
    // A negative id marks a file the database has no permanent entry for, which is the situation
    // the operation is meant for.
    ASSERT_LT(session->getDatabaseFileId(), 0);
    addMarker(*session, 0.1, 0.2, "unsaved vowel");
    FileMarkerData found(database.getIdCounters());
    // Adding a marker to the session alone leaves the database untouched. The same search after
    // the operation must find exactly one.
    EXPECT_EQ(database.searchMarkers(session->getFileMarkerData(), found, QStringLiteral("unsaved"), 0, 0), 0);

    FileSessionOperations::SaveTempMarkers op;
    op.apply(*session);
    EXPECT_EQ(database.searchMarkers(session->getFileMarkerData(), found, QStringLiteral("unsaved"), 0, 0), 1);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found.markers[0].description, QStringLiteral("unsaved vowel"));
}

// ---------------------------------------------------------------- markers of all files

TEST_F(FileSessionOperationsTest, GetFileMarkersGathersEveryFileInVisitingOrderWithOneRecordEach)
{
    auto opened = openSession(writeWav(QStringLiteral("opened.wav"), 16000));
    addMarker(*opened, 0.25, 0.5, "in opened");
    auto fresh = newSession(QStringLiteral("Recording 2"));
    fresh->getImplementation()->setSamplingRate(8000);
    addMarker(*fresh, 0.0, 0.0, "point in fresh");
    // A second window of the opened file adds its markers again under the
    // same record.
    FileSession secondWindow(services, opened.get());

    FileMarkerData target(database.getIdCounters());
    // Leftovers under an unrelated file id; creating the operation has to clear both markers and
    // file records before the first apply.
    target.addMarker(0.0, 1.0, 0.001, QStringLiteral("left over"), -1, 99);
    target.fileInfos[99] = FileMarkerFileInfo(QStringLiteral("old"), QString(), 0.001, 1000, false);
    FileSessionOperations::GetFileMarkers op(target);
    EXPECT_TRUE(target.empty());
    EXPECT_TRUE(target.fileInfos.empty());

    // The visiting order decides the order of the result: the whole-file marker and the point of
    // the new file first, then the same pair from the opened one, four in all.
    op.apply(*fresh);
    op.apply(*opened);
    const int64_t freshId = fresh->getDatabaseFileId();
    const int64_t openedId = opened->getDatabaseFileId();
    ASSERT_EQ(target.size(), 4u);
    EXPECT_EQ(target.markers[0].fileId, freshId);
    EXPECT_EQ(target.markers[1].description, QStringLiteral("point in fresh"));
    EXPECT_EQ(target.markers[2].fileId, openedId);
    EXPECT_EQ(target.markers[2].range, FrameRange(0, 16000));   // the whole-file marker
    EXPECT_EQ(target.markers[3].description, QStringLiteral("in opened"));

    // Records are kept by file id, so two markers of one file share a single record.
    ASSERT_EQ(target.fileInfos.size(), 2u);
    const FileMarkerFileInfo& openedInfo = target.fileInfos.at(openedId);
    EXPECT_EQ(openedInfo.name, QStringLiteral("opened.wav"));
    EXPECT_EQ(openedInfo.path, opened->getFilePath());
    EXPECT_EQ(openedInfo.frameCount, 16000);
    EXPECT_DOUBLE_EQ(openedInfo.secondsPerFrame, 1.0 / 8000);
    EXPECT_TRUE(openedInfo.isOpen);
    EXPECT_EQ(target.fileInfos.at(freshId).name, QStringLiteral("Recording 2"));

    // The two markers of the opened file are added once more, making six, but their file id is
    // known already and the number of records stays at two.
    op.apply(secondWindow);
    EXPECT_EQ(target.size(), 6u);
    EXPECT_EQ(target.fileInfos.size(), 2u);
}

TEST_F(FileSessionOperationsTest, GetFileMarkersSkipsAClosingStoreAndFollowsTheFileLength)
{
    auto session = openSession(writeWav(QStringLiteral("a.wav"), 8000));
    addMarker(*session, 0.1, 0.2, "m");
    // The whole-file marker lags behind the audio until the operation.
    session->getFileMarkerData().markers[0].range = FrameRange(0, 5);
    FileMarkerData target(database.getIdCounters());
    {
        FileSessionOperations::GetFileMarkers op(target);
        op.apply(*session);
    }
    ASSERT_EQ(target.size(), 2u);
    // The length is brought up to date before the markers are gathered, so the stale end of 5
    // becomes 8000.
    EXPECT_EQ(target.markers[0].range, FrameRange(0, 8000));

    SegmentTable* segments = session->getFileManager()->getSegmentTable();
    ASSERT_NE(segments, nullptr);
    // Set by hand to imitate a store that is just being closed while its file is still loaded.
    segments->closing = true;
    // Creating a new operation empties the target again, so it stays empty only if apply adds
    // nothing.
    FileSessionOperations::GetFileMarkers op(target);
    op.apply(*session);
    EXPECT_TRUE(target.empty());
    EXPECT_TRUE(target.fileInfos.empty());
    // Lowered again so that the session is torn down from its ordinary state.
    segments->closing = false;
}

// ---------------------------------------------------------------- queries

TEST_F(FileSessionOperationsTest, MatchesFileNameFindsOnlyTheWindowOfThatFile)
{
    const QString a = writeWav(QStringLiteral("a.wav"), 800);
    const QString b = writeWav(QStringLiteral("b.wav"), 800);
    auto opened = openSession(a);
    auto fresh = newSession(QStringLiteral("Recording 3"));
    struct Case
    {
        QString path;
        bool matchesOpened;
    };
    // The empty path must match nothing, not even the new session, which has no file path of its
    // own.
    const Case cases[] = {{a, true}, {b, false}, {QString(), false},
                          // the store compares cleaned paths
                          {dir.path() + QStringLiteral("/sub/../a.wav"), true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        FileSessionOperations::MatchesFileName query(c.path);
        // The new session is asked first: a miss has to leave the id at 0, so that a later hit is
        // the only thing that sets it.
        EXPECT_FALSE(query.apply(*fresh));
        EXPECT_EQ(query.sessionId, 0);
        EXPECT_EQ(query.apply(*opened), c.matchesOpened);
        EXPECT_EQ(query.sessionId, c.matchesOpened ? opened->getId() : 0);
    }
}

TEST_F(FileSessionOperationsTest, SaveModifiedOrAbortClosingAsksOnlyAnAttachedView)
{
    auto session = newSession(QStringLiteral("r"));
    FileSessionOperations::SaveModifiedOrAbortClosing query;
    // With no view there is nobody to ask, and the answer is to let closing go on.
    EXPECT_FALSE(query.apply(*session));
    AskedDocumentView view;
    session->setMainView(&view);
    for (bool abort : {false, true}) {
        view.abortClosing = abort;
        EXPECT_EQ(query.apply(*session), abort);
    }
    // Two entries for three queries: the one made before the view was attached left no trace.
    EXPECT_EQ(view.calls, (std::vector<std::string>{"saveOrAbort", "saveOrAbort"}));
    session->setMainView(nullptr);
}

TEST_F(FileSessionOperationsTest, IsModifiedAndTheTitleFollowUnsavedChanges)
{
    const QString file = writeWav(QStringLiteral("voice.wav"), 8000);
    auto opened = openSession(file);
    auto fresh = newSession(QStringLiteral("Recording 4"));
    fresh->getImplementation()->setSamplingRate(8000);
    AskedDocumentView openedView, freshView;
    opened->setMainView(&openedView);
    fresh->setMainView(&freshView);
    FileSessionOperations::IsModified isModified;
    FileSessionOperations::UpdateWindowTitle title;
    // The view is a plain QObject without a declared title, so what the session stores under this
    // name is read back as a dynamic property.
    auto titleOf = [](const AskedDocumentView& view) { return view.property("windowTitle").toString(); };

    // The whole-file marker that a session comes with does not count as a change.
    EXPECT_FALSE(isModified.apply(*opened));
    EXPECT_FALSE(isModified.apply(*fresh));
    title.apply(*opened);
    title.apply(*fresh);
    EXPECT_EQ(titleOf(openedView), QStringLiteral("voice.wav"));
    EXPECT_EQ(titleOf(freshView), QStringLiteral("Recording 4"));

    // A marker is enough to make a file modified, even with the audio untouched.
    addMarker(*opened, 0.1, 0.3, "changed");
    addMarker(*fresh, 0.1, 0.3, "changed");
    EXPECT_TRUE(isModified.apply(*opened));
    EXPECT_TRUE(isModified.apply(*fresh));
    title.apply(*opened);
    title.apply(*fresh);
    // The trailing blank belongs to the title.
    EXPECT_EQ(titleOf(openedView), QStringLiteral("voice.wav * "));
    EXPECT_EQ(titleOf(freshView), QStringLiteral("Recording 4 * "));

    // Two windows on the saved file carry their numbers.
    FileSession second(services, opened.get());
    AskedDocumentView secondView;
    second.setMainView(&secondView);
    // Stops the added marker from counting as a change. The star disappears from the title, and
    // the second window reports no changes either.
    opened->getImplementation()->setTreatAsUnchanged(true);
    title.apply(*opened);
    title.apply(second);
    // A number is added only while several windows show the file; the single window above had the
    // bare name.
    EXPECT_EQ(titleOf(openedView), QStringLiteral("voice.wav:1"));
    EXPECT_EQ(titleOf(secondView), QStringLiteral("voice.wav:2"));
    EXPECT_FALSE(isModified.apply(second));

    second.setMainView(nullptr);
    opened->setMainView(nullptr);
    fresh->setMainView(nullptr);
}

TEST_F(FileSessionOperationsTest, EveryOperationLeavesAWindowWithoutAFileOrViewAlone)
{
    LinLogConverter scale;
    SliderData sliders;
    FileMarkerData target;
    FileSessionOperations::ApplyMarkerVisibility a;
    FileSessionOperations::CloseAllFiles b;
    FileSessionOperations::CommitChangesAndUpdateViews c;
    FileSessionOperations::CommitFrequencyRangeChange d(&scale);
    FileSessionOperations::CommitScaleChange e(&scale);
    FileSessionOperations::CommitSliderChange f(&sliders);
    FileSessionOperations::CommitTransparencyChange g;
    FileSessionOperations::DeselectAllTones h;
    FileSessionOperations::GetFileMarkers i(target);
    FileSessionOperations::InitializeAnalyzer j;
    FileSessionOperations::InvalidateViewLayout k;
    FileSessionOperations::LTASReadyCommand l;
    FileSessionOperations::ResetCopyCommand m;
    FileSessionOperations::ResetUseHoverCursor n;
    FileSessionOperations::SaveTempMarkers o;
    FileSessionOperations::SetPlaySelectedFrequencies p(false);
    FileSessionOperations::SetUseHoverCursor q;
    FileSessionOperations::StopAllThreads r;
    FileSessionOperations::UpdateWindowTitle s;
    // Holds pointers to the locals above, so the same objects go first to the empty window and
    // then to a full one.
    FileSessionOperation* operations[] = {&a, &b, &c, &d, &e, &f, &g, &h, &i, &j, &k, &l, &m, &n, &o, &p, &q, &r, &s};
    FileSessionOperations::MatchesFileName t(QStringLiteral("/nowhere.wav"));
    FileSessionOperations::SaveModifiedOrAbortClosing u;
    FileSessionOperations::IsModified v;
    FileSessionQueryOperation* queries[] = {&t, &u, &v};

    EmptyWindow empty;
    // There is nothing to compare here; the operations pass by neither crashing nor throwing.
    for (FileSessionOperation* operation : operations)
        operation->apply(empty);
    // False is the harmless answer for all three: no match, no abort, nothing modified.
    for (FileSessionQueryOperation* query : queries)
        EXPECT_FALSE(query->apply(empty));
    EXPECT_TRUE(target.empty());

    // A full window without a document view.
    auto session = openSession(writeWav(QStringLiteral("a.wav"), 800));
    // CloseAllFiles comes second in the list, so the operations after it meet a session whose
    // store has already been closed.
    for (FileSessionOperation* operation : operations)
        operation->apply(*session);
    for (FileSessionQueryOperation* query : queries)
        EXPECT_FALSE(query->apply(*session));
}

}  // namespace
