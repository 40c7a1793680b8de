/*
 * Drives the engine's marker requests against small sound files and a marker database in a
 * temporary directory, and checks who is told and what the wave view then shows. A World builds
 * the engine, its files and two listeners that write into one shared log, so a single comparison
 * covers which listener was told, of what, and in which order. In the first test each table row
 * acts on a World of its own and returns the log it expects; the log is compared before the row's
 * check reads markers, selection, animation or jobs. Setup registers the listeners last, so the
 * log starts empty.
 */
#include "Engine/Animation.h"
#include "Analysis/LTASManager.h"
#include "Analysis/WaveViewModelInput.h"
#include "Engine/AppEngine.h"
#include "Engine/AppEngineImplementation.h"
#include "Ui/MainApp.h"
#include "Analysis/AnalysisView.h"
#include "Sessions/FileSessionViewData.h"
#include "Markers/FileMarker.h"
#include "Sessions/FileSession.h"
#include "Sessions/MarkerDatabase.h"
#include "StubMainWindow.h"
#include "Support/AudioTestSupport.h"
#include "../Sessions/SessionTestSupport.h"
#include "Support/EngineTestSupport.h"
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// Marker positions are given in frames and turned into seconds with this rate, so the files and
// the markers have to share it.
constexpr int32_t markerSoundRate = 44100;
// About 0.36 s of sound; it has to stay longer than the furthest marker position used, frame
// 12000.
constexpr int32_t markerSoundFrames = 16000;

// Writes what the engine tells it into a log shared by all listeners, and
// can call back into the engine from within a notification.
class LoggingListener : public FileMarkerListener
{
public:
    // The log is held by reference, so it has to be constructed before the listener and outlive
    // it; World declares it ahead of both listeners for that reason.
    LoggingListener(const char* name, std::vector<std::string>& log) : name(name), log(log) {}

    void onMarkersChanged() override { log.push_back(name + ":changed"); }
    void onMarkerEdited(const FileMarker& marker) override
    {
        // The line is written before the callback runs, so a nested notification would show up
        // behind the one that caused it.
        log.push_back(name + ":edited " + std::to_string(marker.markerId));
        if (reenter)
            reenter();
    }
    void onCurrentMarkerChanged(int64_t markerId, bool focusDescription) override
    {
        log.push_back(name + ":current " + std::to_string(markerId) + (focusDescription ? " focus" : ""));
        // The navigating flag is down again once a request has returned, so it can only be seen
        // from inside a notification. Engine has to be set before a case points navigatingSeen at
        // a variable.
        if (navigatingSeen)
            *navigatingSeen = engine->getFileMarkerData().isNavigating();
        if (reenter)
            reenter();
    }

    std::string name;
    std::vector<std::string>& log;
    // Filled in by World; read only while navigatingSeen is set.
    AppEngineImplementation* engine = nullptr;
    bool* navigatingSeen = nullptr;
    std::function<void()> reenter;
};

// One engine with an open metadata database and the open file "a.wav"
// (active, three markers); in full, also a stored file that is not open
// ("c.wav", one marker) and a second open file "b.wav" (its whole-file
// marker only).
// The application's part of the marker requests: bringing up a marker's file.
class FakeMainApp : public MainApp
{
public:
    void saveDockLayout(Options::AuxWindowLayout&) override {}
    void restoreDockLayout(const Options::AuxWindowLayout&) override {}
    // Opener is called without a test for being empty, and an empty std::function throws.
    // World::setMarkerFileOpener therefore sets it before it hands this object to the engine.
    bool openMarkerFile(const FileMarker& marker, bool& opened) override { return opener(marker, opened); }

    std::function<bool(const FileMarker&, bool&)> opener;
};

// The analysis dock's report view, always shown.
class ShownReport : public AnalysisViewBase
{
public:
    bool isVisible() const override { return true; }
    void showReport(const QString&, const QString&) override {}
};

// Members are destroyed in reverse order of declaration: the engine handle goes before the
// listeners, the log, the report and the application object it may point to, and the temporary
// directory goes last, after the files in it are no longer in use.
class World
{
public:
    // Without full, no second file and no stored file: what most cases need,
    // at half the cost.
    explicit World(bool full = false) : first("L1", log), second("L2", log)
    {
        // A constructor cannot use the ASSERT macros, which return from the function, so failures
        // collect in ok and each test asserts it before going on.
        ok = dir.isValid();
        handle = EngineTestSupport::makeEngine(dir.path());
        engine = handle->getImplementation();
        ok = ok && engine->openMarkerDatabase(dir.filePath(QStringLiteral("db/tnMetaData.db")).toUtf8());

        if (full)
            storeClosedFile();
        sessionA = openSession("a.wav");
        ok = ok && sessionA;
        if (full) {
            sessionB = openSession("b.wav");
            ok = ok && sessionB;
        }
        if (!ok)
            return;
        engine->setActiveFileSession(sessionA, false);
        // Seconds per frame. addMarker takes times, so frame 5000 goes in as 5000 / 44100, about
        // 0.113 s, and the cases expect it back as exactly frame 5000.
        const double spf = 1.0 / markerSoundRate;
        FileMarkerData& list = sessionA->getFileMarkerData();
        const int64_t fileId = sessionA->getDatabaseFileId();
        m1 = list.addMarker(1000 * spf, 2000 * spf, spf, QStringLiteral("one"), -1, fileId);
        m2 = list.addMarker(5000 * spf, 6000 * spf, spf, QStringLiteral("two"), -1, fileId);
        m3 = list.addMarker(10000 * spf, 12000 * spf, spf, QStringLiteral("three"), -1, fileId);
        // Clears whatever adding the markers left current or selected, so a case that finds a
        // current or selected marker knows its own request did it. Id 0 stands for no current
        // marker.
        list.setCurrentMarkerId(0);
        for (FileMarker& marker : list.markers)
            marker.selected = false;
        // The empty selection at frame 0 is the baseline: cases that expect no zoom compare with
        // FrameRange(0, 0).
        wave().setSelection(FrameRange(0, 0), 0, 0);

        // Change notifications are held back until this is on, as one of the cases shows by
        // switching it off again.
        engine->setInputMonitoringEnabled(true);
        first.engine = second.engine = engine;
        // Registered after all other setup, so none of it reaches the log. L1 comes before L2, and
        // the expected logs rely on that order.
        engine->addFileMarkerListener(&first);
        engine->addFileMarkerListener(&second);
    }

    ~World()
    {
        if (engine) {
            // The engine lets go of the application object and the listeners while they still
            // exist, since they are members of this World.
            engine->setMainApp(nullptr);
            engine->removeFileMarkerListener(&first);
            engine->removeFileMarkerListener(&second);
            // Cases that choose a marker for comparison start analysis jobs; waiting for the
            // thread keeps it from running on while the engine and its sessions are torn down.
            engine->getLTASManager().stopThreadAndWait();
        }
    }

    // Writes a mono 16-bit file and opens it in a new session. Gives nullptr when writing,
    // creating or opening fails, which the constructor turns into ok = false.
    FileSession* openSession(const char* name)
    {
        const QString path = dir.filePath(QLatin1String(name));
        if (!AudioTestSupport::writeSoundFile(path, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, markerSoundRate,
                                              AudioTestSupport::makeSignal(markerSoundFrames, 1, 5)))
            return nullptr;
        FileSession* session = engine->createFileSession(true, nullptr);
        return session && session->openFile(path, nullptr) ? session : nullptr;
    }

    void storeClosedFile()
    {
        const QString path = dir.filePath(QStringLiteral("c.wav"));
        FileMarkerData list(engine->getMarkerDatabase().getIdCounters());
        // The file gets two markers in all, the whole-file one and the one below, which is why its
        // id is expected twice in the unfiltered refresh.
        list.createWholeFileMarker(markerSoundFrames, -1);
        list.addMarker(0.1, 0.2, 1.0 / markerSoundRate, QStringLiteral("stored"), -1, -1);
        // Goes in as -1, for a file without an id yet, and saving replaces it with the id the
        // database gave; a value that is still not positive counts as a failed setup.
        closedFileId = -1;
        engine->getMarkerDatabase().saveFileAndMarkers(closedFileId, path, markerSoundRate, markerSoundFrames,
                                                       QString(), list);
        ok = ok && closedFileId > 0;
        // Storing marks the file open; it is not.
        engine->getMarkerDatabase().deactivateFile(closedFileId);
    }

    // Cases that never call this run without an application, which is itself one of the situations
    // tested.
    void setMarkerFileOpener(std::function<bool(const FileMarker&, bool&)> opener)
    {
        app.opener = std::move(opener);
        engine->setMainApp(&app);
    }

    // Activates session A without its own notifications in the log: they
    // belong to the activation, not to the request under test.
    void activateQuietly()
    {
        // The copy is taken at the moment of the call, so lines already written stay. In an opener
        // that first logs "open" and then activates the session, the "open" line survives and only
        // the activation's own lines are dropped.
        const std::vector<std::string> saved = log;
        engine->setActiveFileSession(sessionA, false);
        log = saved;
    }
    void deactivateQuietly()
    {
        const std::vector<std::string> saved = log;
        // With no active session, next and previous go through the dock's gathered list instead of
        // a session's own markers.
        engine->setActiveFileSession(nullptr, false);
        log = saved;
    }

    WaveViewModelInput& wave() { return *sessionA->getWaveViewModelInput(); }
    FileMarkerData& listA() { return sessionA->getFileMarkerData(); }
    FileMarker& marker(int64_t id) { return *listA().findMarkerById(id); }
    bool animating() { return engine->getAnimation(sessionA)->isRunning(); }
    std::string current(int64_t id, bool focus = false) const
    {
        // Has to match the text LoggingListener writes, without the listener's name; both() puts
        // the names in front.
        return ":current " + std::to_string(id) + (focus ? " focus" : "");
    }

    // The dock's list gathered from the open files, its current marker set.
    void fillDockList(int64_t currentId)
    {
        // For the small World this gathers four markers of a.wav: the whole-file one, then m1, m2
        // and m3. So next from m1 and previous from m3 both lead to m2. The current id is set on
        // the list directly, which leaves no line in the log.
        engine->refreshMarkerList(nullptr, MarkerDatabase::OnlyOpenFiles);
        engine->getFileMarkerData().setCurrentMarkerId(currentId);
    }

    QTemporaryDir dir;
    FakeMainApp app;
    ShownReport report;
    std::vector<std::string> log;
    LoggingListener first;
    LoggingListener second;
    std::unique_ptr<AppEngine> handle;
    AppEngineImplementation* engine = nullptr;
    FileSession* sessionA = nullptr;
    FileSession* sessionB = nullptr;
    int64_t m1 = 0;
    int64_t m2 = 0;
    int64_t m3 = 0;
    // Stays 0 unless World was built in full.
    int64_t closedFileId = 0;
    bool ok = false;
};

// The same call as heard by both listeners, in their order of registration.
std::vector<std::string> both(const std::string& call)
{
    return {"L1" + call, "L2" + call};
}

} // namespace

TEST(MarkerRequestsTest, RequestsTellTheRightListenersAndMoveTheRightViews)
{
    const struct
    {
        const char* what;
        // Returned by the action because marker ids are known only once the World exists, so they
        // cannot stand in the table.
        std::function<std::vector<std::string>(World&)> act;  // returns the expected log
        std::function<void(World&)> check;
    } cases[] = {
        {"next with the cursor after the last marker's start does not move the view",
         [](World& w) {
             // Frame 11000 lies inside the last marker (10000 to 12000) but behind its start. The
             // search goes by starts, so there is no next marker.
             w.engine->setTimeCursor(11000, false, false);
             w.engine->goToNextMarker(true);
             return std::vector<std::string>{};
         },
         [](World& w) {
             EXPECT_FALSE(w.animating());
             EXPECT_EQ(w.wave().getSelection(), FrameRange(0, 0));
             EXPECT_EQ(w.engine->getFileMarkerData().getCurrentMarkerId(), 0);
         }},
        {"next from the cursor animates to the marker and, zoomed, selects it",
         [](World& w) {
             bool navigating = false;
             w.first.navigatingSeen = &navigating;
             // Frame 3000 is past m1's start at 1000, so the next start is m2's at 5000.
             w.engine->setTimeCursor(3000, false, false);
             w.engine->goToNextMarker(true);
             EXPECT_TRUE(navigating) << "the dock's list was not marked while the jump ran";
             // The pointer leads to a local variable of this lambda and has to be cleared before
             // it returns.
             w.first.navigatingSeen = nullptr;
             return both(w.current(w.m2));
         },
         [](World& w) {
             EXPECT_TRUE(w.animating());
             EXPECT_EQ(w.wave().getSelection(), FrameRange(5000, 6000));
             EXPECT_EQ(w.listA().getCurrentMarkerId(), w.m2);
             EXPECT_EQ(w.engine->getFileMarkerData().getCurrentMarkerId(), w.m2);
             EXPECT_TRUE(w.marker(w.m2).selected);
         }},
        {"previous without zoom animates but leaves the selection",
         [](World& w) {
             // Both m1 (1000) and m2 (5000) start before frame 7000; the nearer one is taken.
             w.engine->setTimeCursor(7000, false, false);
             w.engine->goToPreviousMarker(false);
             return both(w.current(w.m2));
         },
         [](World& w) {
             EXPECT_TRUE(w.animating());
             EXPECT_EQ(w.wave().getSelection(), FrameRange(0, 0));
         }},
        {"without an active session: the dock's next marker, its file opened, shown at once and never zoomed",
         [](World& w) {
             w.fillDockList(w.m1);
             w.deactivateQuietly();
             w.setMarkerFileOpener([&w](const FileMarker& marker, bool& opened) {
                 // Logged by the opener itself, so the expected order proves that the file is
                 // brought up before the listeners hear of the new current marker.
                 w.log.push_back("open " + std::to_string(marker.markerId));
                 w.activateQuietly();
                 // Reports that the file was opened just now: the view then jumps straight to the
                 // marker. With false, in a case further down, the same jump is animated.
                 opened = true;
                 return true;
             });
             w.engine->goToNextMarker(true);
             std::vector<std::string> expected{"open " + std::to_string(w.m2)};
             for (const std::string& s : both(w.current(w.m2)))
                 expected.push_back(s);
             return expected;
         },
         [](World& w) {
             EXPECT_FALSE(w.animating());
             EXPECT_EQ(w.wave().getCursorFrame(), 5000);
             EXPECT_EQ(w.wave().getSelection(), FrameRange(0, 0));
             EXPECT_EQ(w.engine->getFileMarkerData().getCurrentMarkerId(), w.m2);
         }},
        {"without an active session the previous marker is zoomed to when asked",
         [](World& w) {
             w.fillDockList(w.m3);
             w.deactivateQuietly();
             w.setMarkerFileOpener([&w](const FileMarker&, bool& opened) {
                 w.activateQuietly();
                 opened = true;
                 return true;
             });
             // Unlike goToNextMarker(true) in the case before, the previous direction honours the
             // zoom request here, so the selection becomes m2's 5000 to 6000.
             w.engine->goToPreviousMarker(true);
             return both(w.current(w.m2));
         },
         [](World& w) {
             EXPECT_FALSE(w.animating());
             EXPECT_EQ(w.wave().getSelection(), FrameRange(5000, 6000));
         }},
        {"without an active session a file that was open already is shown animated",
         [](World& w) {
             w.fillDockList(w.m1);
             w.deactivateQuietly();
             w.setMarkerFileOpener([&w](const FileMarker&, bool& opened) {
                 w.activateQuietly();
                 opened = false;
                 return true;
             });
             w.engine->goToNextMarker(false);
             return both(w.current(w.m2));
         },
         [](World& w) { EXPECT_TRUE(w.animating()); }},
        {"a marker file that cannot be brought up stops the jump",
         [](World& w) {
             w.fillDockList(w.m1);
             w.deactivateQuietly();
             // A refusal ends the jump before any notification, and the navigating flag must be
             // down again on this early way out too.
             w.setMarkerFileOpener([](const FileMarker&, bool&) { return false; });
             w.engine->goToNextMarker(true);
             return std::vector<std::string>{};
         },
         [](World& w) { EXPECT_FALSE(w.engine->getFileMarkerData().isNavigating()); }},
        {"without the application a jump through the dock's list stops",
         [](World& w) {
             w.fillDockList(w.m1);
             w.deactivateQuietly();
             w.engine->goToNextMarker(true);
             return std::vector<std::string>{};
         },
         [](World&) {}},
        {"a listener calling setCurrentMarker from within the notifications changes nothing",
         [](World& w) {
             // L1 asks for m3 in the middle of being told about m1, and again during the edit.
             // Neither request may add a line, move the current marker or keep L2 from hearing the
             // original news.
             w.first.reenter = [&w] { w.engine->setCurrentMarker(w.m3, nullptr, false, true); };
             w.engine->setCurrentMarker(w.m1, nullptr, false, false);
             w.engine->onFileMarkerEdited(w.marker(w.m2));
             std::vector<std::string> expected = both(w.current(w.m1));
             expected.push_back("L1:edited " + std::to_string(w.m2));
             expected.push_back("L2:edited " + std::to_string(w.m2));
             return expected;
         },
         [](World& w) {
             EXPECT_EQ(w.engine->getFileMarkerData().getCurrentMarkerId(), w.m1);
             EXPECT_FALSE(w.marker(w.m3).selected);
         }},
        {"notifyFileMarkersChanged before input monitoring is enabled tells nobody",
         [](World& w) {
             // The first call falls into the disabled time and the second names L2 as its sender,
             // so the single line from L1 proves both rules at once.
             w.engine->setInputMonitoringEnabled(false);
             w.engine->notifyFileMarkersChanged(nullptr);
             w.engine->setInputMonitoringEnabled(true);
             w.engine->notifyFileMarkersChanged(&w.second);
             return std::vector<std::string>{"L1:changed"};
         },
         [](World&) {}},
        {"setCurrentMarker with a sender tells every listener but the sender",
         [](World& w) {
             // Selected beforehand so that the check can see the request take the selection away
             // from m1 as well as give it to m3.
             w.marker(w.m1).selected = true;
             w.engine->setCurrentMarker(w.m3, &w.first, true, true);
             return std::vector<std::string>{"L2" + w.current(w.m3, true)};
         },
         [](World& w) {
             EXPECT_TRUE(w.marker(w.m3).selected);
             EXPECT_FALSE(w.marker(w.m1).selected);
             EXPECT_EQ(w.engine->getFileMarkerData().getCurrentMarkerId(), w.m3);
         }},
        {"an edit of a marker not chosen for comparison only tells the listeners",
         [](World& w) {
             w.engine->onFileMarkerEdited(w.marker(w.m1));
             return both(":edited " + std::to_string(w.m1));
         },
         [](World& w) { EXPECT_EQ(w.engine->getLTASManager().jobCount(), 0); }},
        {"an edit of a marker chosen for comparison updates its job and tells the listeners",
         [](World& w) {
             // Set directly on the marker, not through selectMarkerForComparison, so no job exists
             // yet and the one found afterwards must come from the edit.
             w.marker(w.m1).comparisonSelected = true;
             w.engine->onFileMarkerEdited(w.marker(w.m1));
             return both(":edited " + std::to_string(w.m1));
         },
         [](World& w) {
             EXPECT_TRUE(w.engine->getLTASManager().findJob(w.sessionA->getDatabaseFileId(), w.m1, -1));
         }},
        {"choosing a marker of an open file for comparison starts a job, switches the report, tells nobody",
         [](World& w) {
             // The report has to be attached first: the check reads the mode and the marker id
             // from the session's adapter for it.
             w.sessionA->getViewData()->attachAnalysisView(w.engine->getAnalysisOwner(), &w.report);
             w.engine->selectMarkerForComparison(w.marker(w.m2), true);
             return std::vector<std::string>{};
         },
         [](World& w) {
             EXPECT_TRUE(w.marker(w.m2).comparisonSelected);
             EXPECT_TRUE(w.engine->getLTASManager().findJob(w.sessionA->getDatabaseFileId(), w.m2, -1));
             AnalysisViewAdapter* adapter = w.sessionA->getViewData()->getAnalysisViewAdapter();
             ASSERT_NE(adapter, nullptr);
             EXPECT_EQ(adapter->getMode(), AnalysisViewAdapter::MarkerMode);
             EXPECT_EQ(adapter->getMarkerId(), w.m2);
         }},
        {"clearing a comparison clears the marker's selection in its session and tells everyone",
         [](World& w) {
             // Choosing a marker of an open file is silent, so the one pair of lines expected
             // below belongs to the clearing alone.
             w.engine->selectMarkerForComparison(w.marker(w.m2), true);
             w.marker(w.m2).selected = true;
             w.engine->selectMarkerForComparison(w.marker(w.m2), false);
             return both(":changed");
         },
         [](World& w) {
             EXPECT_FALSE(w.marker(w.m2).comparisonSelected);
             EXPECT_FALSE(w.marker(w.m2).selected);
             const auto job = w.engine->getLTASManager().findJob(w.sessionA->getDatabaseFileId(), w.m2, -1);
             // Either outcome is right: the job is already gone, or it is still listed but marked
             // as deleted.
             EXPECT_TRUE(!job || job->deleted);
         }},
        {"choosing a marker of a file that is not open tells everyone",
         [](World& w) {
             // The offset gives a file id that no open session has, so the engine finds no sound
             // to analyse and makes no job.
             FileMarker stored(w.sessionA->getDatabaseFileId() + 100, 4242, FrameRange(0, 10), QStringLiteral("x"), 0, 0, false);
             w.engine->selectMarkerForComparison(stored, true);
             return both(":changed");
         },
         [](World& w) { EXPECT_EQ(w.engine->getLTASManager().jobCount(), 0); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh World for each row, since the rows change the current marker, selection,
        // listeners and jobs and would otherwise depend on their order.
        World w;
        ASSERT_TRUE(w.ok);
        const std::vector<std::string> expected = c.act(w);
        EXPECT_EQ(w.log, expected);
        // Holds for completed, refused and re-entered requests alike; a flag left up would show
        // here.
        EXPECT_FALSE(w.engine->getFileMarkerData().isNavigating());
        c.check(w);
    }
}

TEST(MarkerRequestsTest, RefreshFillsTheDockListByTheFlags)
{
    World w(true);
    ASSERT_TRUE(w.ok);
    const int64_t a = w.sessionA->getDatabaseFileId();
    const int64_t b = w.sessionB->getDatabaseFileId();
    // Set in the session's own list only. The refresh has to carry it over into the dock's list
    // while this session is active.
    w.listA().setCurrentMarkerId(w.m2);
    auto fileIds = [&w] {
        std::vector<int64_t> ids;
        for (const FileMarker& marker : w.engine->getFileMarkerData().markers)
            ids.push_back(marker.fileId);
        return ids;
    };
    const struct
    {
        const char* what;
        bool active;
        int32_t flags;
        // Ids in list order, so the order of the files is tested too. a.wav counts four times
        // (whole file and three markers), b.wav once, and c.wav twice.
        std::vector<int64_t> expected;
    } cases[] = {
        {"active file only", true, MarkerDatabase::OnlyActiveFile, {a, a, a, a}},
        {"active file only, none active", false, MarkerDatabase::OnlyActiveFile, {}},
        {"open files in creation order", true, MarkerDatabase::OnlyOpenFiles, {a, a, a, a, b}},
        {"open files, then the stored ones of closed files", true, 0, {a, a, a, a, b, w.closedFileId, w.closedFileId}},
    };
    for (const auto& c : cases) {
        w.engine->setActiveFileSession(c.active ? w.sessionA : nullptr, false);
        const int32_t count = w.engine->refreshMarkerList(nullptr, c.flags);
        EXPECT_EQ(fileIds(), c.expected) << c.what;
        EXPECT_EQ(count, static_cast<int32_t>(c.expected.size())) << c.what;
        // The current marker is taken from the active session, so without one there is nothing to
        // compare with.
        if (c.active) {
            EXPECT_EQ(w.engine->getFileMarkerData().getCurrentMarkerId(), w.m2) << c.what;
        }
    }
    // A search text: the open files' markers are searched with the stored ones.
    w.engine->setActiveFileSession(w.sessionA, false);
    const QString text = QStringLiteral("two");
    EXPECT_EQ(w.engine->refreshMarkerList(&text, MarkerDatabase::SearchDescriptions), 1);
    ASSERT_EQ(w.engine->getFileMarkerData().size(), 1u);
    EXPECT_EQ(w.engine->getFileMarkerData().markers[0].description, QStringLiteral("two"));
    const QString stored = QStringLiteral("stored");
    // This description exists only in the closed c.wav, so the hit must come from the database,
    // while "two" above is found in an open file.
    EXPECT_EQ(w.engine->refreshMarkerList(&stored, MarkerDatabase::SearchDescriptions), 1);
    const QString empty;
    // An empty text does not filter: all four markers of a.wav and the one of b.wav are listed,
    // five in all.
    EXPECT_EQ(w.engine->refreshMarkerList(&empty, MarkerDatabase::OnlyOpenFiles), 5);
}

TEST(MarkerRequestsTest, ZoomToCurrentMarkerShowsTheActiveSessionsCurrentMarker)
{
    World w;
    ASSERT_TRUE(w.ok);
    w.engine->zoomToCurrentMarker();  // no current marker: nothing
    EXPECT_FALSE(w.animating());
    // Set on the list itself and not through the engine, so no listener is told; the empty log at
    // the end then shows that zooming is silent too.
    w.listA().setCurrentMarkerId(w.m3);
    w.engine->zoomToCurrentMarker();
    EXPECT_TRUE(w.animating());
    EXPECT_EQ(w.wave().getSelection(), FrameRange(10000, 12000));
    EXPECT_TRUE(w.log.empty());
}
