/*
 * Tests how the engine keeps its open sessions: creation, activation order, closing, visiting
 * operations, choice of a recording target, copy and paste, and markers stored in SQLite. The
 * fixture makes an engine over a temporary folder and plugs in a fake transport and a fake LTAS
 * control. Both write to one log, which shows the order of calls and how many sessions were open
 * at each. The clipboard tests build on that fixture with a fake for the edits. Views are locals
 * of the tests, so they are detached or their sessions closed before they go out of scope.
 */
#include "Analysis/AnalysisView.h"
#include "Analysis/WaveViewModelInput.h"
#include "Sessions/FileSessionViewData.h"
#include "Sessions/FileSessionImplementation.h"
#include "Tones/ToneDispatcher.h"
#include "Audio/DataSources.h"
#include "Engine/AppEngine.h"
#include "Engine/AppEngineImplementation.h"
#include "Analysis/LTASManager.h"
#include "Sessions/SessionEngineServices.h"
#include "Markers/FileMarker.h"
#include "Sessions/FileSession.h"
#include "Sessions/FileSessionOperation.h"
#include "Sessions/MarkerDatabase.h"
#include "Ui/MainView.h"
#include "Support/AudioTestSupport.h"
#include "TestSupport.h"
#include "Support/EngineTestSupport.h"
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace
{
// Everything the registry does to the transport and the LTAS thread, in one
// log, with the number of open sessions at the time of each call.
struct RegistryEventLog
{
    std::vector<std::string> events;
    AppEngineImplementation* engine = nullptr;

    void add(const std::string& what)
    {
        // An entry reads like "stop@2": the call and the number of sessions open when it came.
        // Without an engine the number is -1.
        events.push_back(what + "@" + std::to_string(engine ? engine->getFileSessionCount() : -1));
    }
};

// Logs the two stops under different words, so a test sees that both came and in which order.
struct RecordingTransport : SessionTransportControl
{
    RegistryEventLog& log;
    explicit RecordingTransport(RegistryEventLog& log) : log(log) {}
    void stopPlaybackAndRecording() override { log.add("stop"); }
    void stopPlayingSelectedFrequencies() override { log.add("stopTones"); }
};

struct RecordingLTAS : LTASJobControl
{
    RegistryEventLog& log;
    // Set by a test to choose whether the engine finds jobs left over after a close, which decides
    // on the restart of the thread.
    bool pending = false;
    explicit RecordingLTAS(RegistryEventLog& log) : log(log) {}
    void stopThreadAndWait() override { log.add("ltasStop"); }
    // The file id is part of the entry, so a test also checks whose jobs were dropped.
    void markFileJobsDeleted(int64_t fileId) override { log.add("ltasDelete" + std::to_string(fileId)); }
    bool hasPendingJobs() const override { return pending; }
    void restartThread() override { log.add("ltasRestart"); }
    // Not logged: a remapping leaves no trace in the compared events.
    void remapJobKeys(const MarkerIdMap&, int64_t, int64_t) override {}
};

// Records which sessions an operation or query visits; the query answers
// true for the sessions listed in answerTrue.
struct VisitRecorder : FileSessionOperation
{
    std::vector<FileSession*> visited;
    void apply(FileSession& session) override { visited.push_back(&session); }
};

struct QueryRecorder : FileSessionQueryOperation
{
    std::vector<FileSession*> visited;
    std::vector<FileSession*> answerTrue;
    bool apply(FileSession& session) override
    {
        // Noted before the answer is given, so the session that ends a query is itself in the
        // list.
        visited.push_back(&session);
        return std::find(answerTrue.begin(), answerTrue.end(), &session) != answerTrue.end();
    }
};

// A document view that records the engine's calls into shared lists.
struct StubMainView : MainView
{
    int32_t getScalePartsExtent(bool) const override { return 0; }
    void onSessionActivated(FileSessionViewData*) override
    {
        // The lists are optional. A view whose pointer is null simply does not record.
        if (activations)
            activations->push_back(this);
    }
    bool saveModifiedOrAbortClosing() override
    {
        if (asked)
            asked->push_back(this);
        // True means that the view refuses: confirmCloseFileSessions then stops asking and returns
        // false.
        return refuses;
    }
    std::vector<MainView*>* activations = nullptr;
    std::vector<MainView*>* asked = nullptr;
    bool refuses = false;
};

// Holds the engine together with the fakes it calls. Tests use handle for the public facade and
// engine for the implementation behind it.
class SessionRegistryTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        handle = EngineTestSupport::makeEngine(dir.path());
        engine = handle->getImplementation();
        // The log needs the engine to count sessions. It is set before the hooks are installed, so
        // that no call of theirs is logged with -1.
        log.engine = engine;
        engine->setTransportTestHook(&transport);
        engine->setLTASJobControl(&ltas);
    }

    void TearDown() override
    {
        // Members are destroyed in reverse order, so without this the engine would outlive log,
        // transport and ltas. Resetting it here lets it go while the fakes it points to still
        // exist.
        handle.reset();
    }

    // A mono 16-bit WAV of the given rate and length in the temporary folder.
    QString writeWav(const QString& name, int rate, int32_t frames)
    {
        const QString path = dir.filePath(name);
        EXPECT_TRUE(AudioTestSupport::writeSoundFile(path, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, rate,
                                                     AudioTestSupport::makeSignal(frames, 1, 7)));
        return path;
    }

    FileSession* openSession(const QString& path)
    {
        // With false the new session does not become the active one; tests that need it active
        // call setActiveFileSession themselves.
        FileSession* session = engine->createFileSession(false, nullptr);
        // A failed opening is only recorded, and the session is returned all the same, so the
        // caller never gets null because of it.
        EXPECT_TRUE(session->openFile(path, nullptr)) << path.toStdString();
        return session;
    }

    // Sessions are compared by id so that a failed check prints small numbers instead of
    // addresses.
    std::vector<int32_t> ids(const std::vector<FileSession*>& list) const
    {
        std::vector<int32_t> out;
        for (FileSession* session : list)
            out.push_back(session->getId());
        return out;
    }

    QTemporaryDir dir;
    std::unique_ptr<AppEngine> handle;
    AppEngineImplementation* engine = nullptr;
    // Declared before transport and ltas, because their initializers bind a reference to it.
    RegistryEventLog log;
    RecordingTransport transport{log};
    RecordingLTAS ltas{log};
};
}

TEST_F(SessionRegistryTest, CreatedSessionsAreFoundByIdAndIndexAndTheShownOneIsActive)
{
    // With no session open the facade falls back to the default slider data. The addresses are
    // compared, so it must be the same object and not an equal copy; at the end of the test it is
    // b's own.
    EXPECT_EQ(&handle->getCurrentSliderData(), &handle->getDefaultSliderData());
    EXPECT_EQ(handle->getFileMarkerData().getKindFilter(), &handle->getOptions().getSearchHistory());
    EXPECT_TRUE(handle->getFileMarkerData().isKindFilterEnabled());
    FileSession* a = engine->createFileSession(true, nullptr);
    FileSession* b = engine->createFileSession(true, nullptr);
    FileSession* c = engine->createFileSession(false, nullptr);

    // Every creation stops the transport and the selected frequencies first.
    EXPECT_EQ(log.events, (std::vector<std::string>{"stop@0", "stopTones@0", "stop@1", "stopTones@1", "stop@2",
                                                    "stopTones@2"}));
    EXPECT_EQ(engine->getFileSessionCount(), 3);
    // b and not c, although c is newer: c was created with false and left the active session
    // alone.
    EXPECT_EQ(engine->getActiveFileSession(), b);
    EXPECT_TRUE(engine->hasActiveFileSession());
    const FileSession* byIndex[] = {engine->getFileSession(0), engine->getFileSession(1), engine->getFileSession(2)};
    EXPECT_EQ(byIndex[0], a);
    EXPECT_EQ(byIndex[1], b);
    EXPECT_EQ(byIndex[2], c);
    // An index past the end or below zero yields null rather than failing.
    EXPECT_EQ(engine->getFileSession(3), nullptr);
    EXPECT_EQ(engine->getFileSession(-1), nullptr);
    FileSessionManagerBase& registry = *engine;
    for (FileSession* session : {a, b, c}) {
        EXPECT_EQ(registry.findFileSession(session->getId()), session);
        EXPECT_EQ(registry.getFileSessionById(session->getId()), session);
    }
    // Ids are process-wide: one above the newest is not taken.
    EXPECT_EQ(registry.findFileSession(c->getId() + 1), nullptr);
    EXPECT_EQ(handle->getFileSessionCount(), 3);
    EXPECT_EQ(handle->getActiveFileSession(), b);
    EXPECT_EQ(&handle->getCurrentSliderData(), &b->getSliderData());
}

TEST_F(SessionRegistryTest, ClosingTheActiveSessionActivatesTheMostRecentlyActivatedRemaining)
{
    FileSession* a = engine->createFileSession(true, nullptr);
    FileSession* b = engine->createFileSession(true, nullptr);
    FileSession* c = engine->createFileSession(true, nullptr);
    // Activation order a, c, b after this, then c, b, a: the newest remaining
    // after a goes is b, although c was created later.
    ASSERT_TRUE(engine->setActiveFileSession(b, false));
    ASSERT_TRUE(engine->setActiveFileSession(a, false));
    // The list runs from the oldest activation to the newest, with the active session last.
    // Creation gives a, b, c; activating b gives a, c, b; activating a gives c, b, a.
    EXPECT_EQ(ids(engine->getSessionsInActivationOrder()), ids({c, b, a}));

    engine->closeFileSession(a);
    EXPECT_EQ(engine->getActiveFileSession(), b);
    EXPECT_EQ(ids(engine->getSessionsInActivationOrder()), ids({c, b}));
    // Creation order is kept apart from activation order, and getFileSession counts along it: with
    // a gone, index 0 moves on to b.
    EXPECT_EQ(ids(engine->getSessionsInCreationOrder()), ids({b, c}));
    EXPECT_EQ(engine->getFileSession(0), b);

    // Closing one that is not active keeps the active one.
    engine->closeFileSession(c);
    EXPECT_EQ(engine->getActiveFileSession(), b);
    engine->closeFileSession(b);
    // With the last session closed there is no candidate left, so the active session becomes null.
    EXPECT_EQ(engine->getActiveFileSession(), nullptr);
    EXPECT_FALSE(engine->hasActiveFileSession());
    EXPECT_EQ(engine->getFileSessionCount(), 0);
}

// The analysis dock reports on the active window only; a closed window's
// report goes with it.
TEST_F(SessionRegistryTest, OnlyTheActiveWindowsReportFollowsTheCursor)
{
    // A dock view that is always visible and drops its reports: only the active state of the
    // adapters matters here.
    struct Shown : AnalysisViewBase
    {
        bool isVisible() const override { return true; }
        void showReport(const QString&, const QString&) override {}
    } view;
    FileSession* a = engine->createFileSession(true, nullptr);
    FileSession* b = engine->createFileSession(true, nullptr);
    ASSERT_TRUE(engine->setActiveFileSession(a, false));
    // The same view is attached to both sessions, yet each session has an adapter of its own, and
    // only the active session's may be active.
    for (FileSession* session : {a, b})
        session->getViewData()->attachAnalysisView(engine->getAnalysisOwner(), &view);
    // Fetches the adapter anew on each call, so the checks hold no pointer to one across
    // activations.
    auto active = [](FileSession* session) { return session->getViewData()->getAnalysisViewAdapter()->isActive(); };
    EXPECT_TRUE(active(a));
    EXPECT_FALSE(active(b));

    ASSERT_TRUE(engine->setActiveFileSession(b, false));
    EXPECT_FALSE(active(a));
    EXPECT_TRUE(active(b));

    engine->closeFileSession(b);
    // Closing the active b falls back to a, and a's adapter has to become active again without a
    // call to setActiveFileSession.
    EXPECT_EQ(engine->getActiveFileSession(), a);
    EXPECT_TRUE(active(a));
    engine->closeFileSession(a);  // before the view goes
}

// The tone dispatcher never plays from the selection of a closed file; a
// second window of the file keeps it.
TEST_F(SessionRegistryTest, ClosingAFilesLastWindowTakesItsToneSelectionFromTheDispatcher)
{
    FileSession* first = engine->createFileSession(true, nullptr);
    // Passing first makes this a second window on the same file, not a separate file.
    FileSession* second = engine->createFileSession(true, first);
    ToneDispatcher& dispatcher = engine->getToneDispatcher();
    EXPECT_EQ(first->getToneDispatcher(), &dispatcher);
    ToneSelectionOwner* selection = &first->getImplementation()->getToneSelection();
    EXPECT_EQ(first->getToneSelectionOwner(), selection);
    EXPECT_EQ(second->getToneSelectionOwner(), selection) << "the file's windows share it";
    first->getImplementation()->activateToneSelection(dispatcher);
    ASSERT_EQ(dispatcher.getActiveOwner(), selection);

    // One window of the file is still open, so the dispatcher must keep pointing at the shared
    // selection.
    engine->closeFileSession(second);
    EXPECT_EQ(dispatcher.getActiveOwner(), selection);
    engine->closeFileSession(first);
    // The selection goes with its file. A pointer left in the dispatcher would dangle, so it has
    // to be null here.
    EXPECT_EQ(dispatcher.getActiveOwner(), nullptr);
}

TEST_F(SessionRegistryTest, ReactivatingTheActiveSessionReturnsFalseAndKeepsTheOrder)
{
    FileSession* a = engine->createFileSession(true, nullptr);
    FileSession* b = engine->createFileSession(true, nullptr);
    // Both views write to one list, so its content shows which view was told and how often.
    std::vector<MainView*> told;
    StubMainView viewA, viewB;
    viewA.activations = &told;
    viewB.activations = &told;
    a->setMainView(&viewA);
    b->setMainView(&viewB);

    const std::vector<int32_t> before = ids(engine->getSessionsInActivationOrder());
    // Three ways to activate the session that is active already. Each returns false, leaves the
    // order alone and tells no view, even where the second argument asks for it.
    EXPECT_FALSE(engine->setActiveFileSession(b, true));
    EXPECT_FALSE(engine->activateFileSession(b->getId()));
    EXPECT_FALSE(handle->setActiveFileSession(b));
    EXPECT_EQ(ids(engine->getSessionsInActivationOrder()), before);
    EXPECT_TRUE(told.empty());

    // Activation by id tells the main view; the facade's plain activation
    // does not.
    EXPECT_FALSE(engine->activateFileSession(b->getId() + 1000));
    EXPECT_TRUE(engine->activateFileSession(a->getId()));
    EXPECT_EQ(engine->getActiveFileSession(), a);
    EXPECT_EQ(told, std::vector<MainView*>{&viewA});
    // The activation succeeds, but the list still holds only the earlier entry for viewA.
    EXPECT_TRUE(handle->setActiveFileSession(b));
    EXPECT_EQ(told, std::vector<MainView*>{&viewA});
    EXPECT_EQ(ids(engine->getSessionsInActivationOrder()), ids({a, b}));
    EXPECT_FALSE(engine->isActivatingSession());
    // The views are locals while the sessions live until TearDown, so the sessions must let go of
    // them first.
    a->setMainView(nullptr);
    b->setMainView(nullptr);
}

TEST_F(SessionRegistryTest, OperationsVisitTheActiveSessionThenOldestToNewestAndQueriesStopAtTheFirstTrue)
{
    QueryRecorder none;
    VisitRecorder nothing;
    // With no session open an operation visits nothing and a query answers false.
    engine->applyToFileSessions(nothing);
    EXPECT_FALSE(engine->queryFileSessions(none));
    EXPECT_TRUE(nothing.visited.empty());
    EXPECT_TRUE(none.visited.empty());

    FileSession* a = engine->createFileSession(true, nullptr);
    FileSession* b = engine->createFileSession(true, nullptr);
    FileSession* c = engine->createFileSession(true, nullptr);
    // Creation leaves a, b, c. Activating a gives b, c, a, and activating b gives c, a, b.
    engine->setActiveFileSession(a, false);
    engine->setActiveFileSession(b, false);
    // Activation order c, a, b; b is active.
    VisitRecorder operation;
    handle->applyToFileSessions(operation);
    // The active b comes first. The others follow from the oldest activation to the newest, and b
    // is not visited a second time.
    EXPECT_EQ(ids(operation.visited), ids({b, c, a}));

    // The sessions that answer true, the expected result, and the sessions asked up to and
    // including the first true.
    struct Case
    {
        std::vector<FileSession*> answerTrue;
        bool result;
        std::vector<FileSession*> visited;
    };
    const Case cases[] = {
        {{}, false, {b, c, a}},
        {{a}, true, {b, c, a}},
        {{c, a}, true, {b, c}},
        {{b, c}, true, {b}},
    };
    // In the third case b says no and c says yes, so a is never asked although it would say yes
    // too. With no true at all each session is asked once.
    for (const Case& test : cases) {
        QueryRecorder query;
        query.answerTrue = test.answerTrue;
        EXPECT_EQ(handle->queryFileSessions(query), test.result);
        EXPECT_EQ(ids(query.visited), ids(test.visited));
    }

    // Without an active session the order is the activation order alone.
    engine->setActiveFileSession(nullptr, false);
    // The sessions are still open and none is active, so none is moved to the front.
    VisitRecorder inactive;
    engine->applyToFileSessions(inactive);
    EXPECT_EQ(ids(inactive.visited), ids({c, a, b}));
}

TEST_F(SessionRegistryTest, AnOperationThatClosesASessionDoesNotVisitIt)
{
    FileSession* a = engine->createFileSession(true, nullptr);
    FileSession* b = engine->createFileSession(true, nullptr);
    // Closes the victim while another session is being visited. This changes the engine's list in
    // the middle of its walk.
    struct Closer : FileSessionOperation
    {
        AppEngineImplementation* engine;
        FileSession* victim;
        std::vector<FileSession*> visited;
        void apply(FileSession& session) override
        {
            visited.push_back(&session);
            // The victim must not close itself. If it were visited by mistake, it would be in the
            // list and the comparison below would fail.
            if (&session != victim)
                engine->closeFileSession(victim);
        }
    } closer;
    closer.engine = engine;
    closer.victim = a;
    engine->applyToFileSessions(closer);
    // b is active and goes first, and its visit closes a. The walk must notice that a is gone, or
    // it would call apply with a destroyed session.
    EXPECT_EQ(closer.visited, std::vector<FileSession*>{b});
    EXPECT_EQ(engine->getFileSessionCount(), 1);
}

TEST_F(SessionRegistryTest, ClosingStopsAndWaitsForTheLTASThreadBeforeTheSessionGoes)
{
    // The session count shows when each call came: the thread has stopped
    // while all three sessions (and so the closed one's store) still exist,
    // and is restarted only after it is gone, only when jobs remain.
    for (const bool pending : {false, true}) {
        FileSession* a = engine->createFileSession(true, nullptr);
        engine->createFileSession(true, nullptr);
        FileSession* c = engine->createFileSession(true, nullptr);
        // Read before the close, because c no longer exists afterwards.
        const std::string fileId = std::to_string(c->getDatabaseFileId());
        // The counts carry the order: four calls come with three sessions open. The optional
        // restart comes with two, thus after c has been removed.
        std::vector<std::string> expected = {"stop@3", "stopTones@3", "ltasStop@3", "ltasDelete" + fileId + "@3"};
        if (pending)
            expected.push_back("ltasRestart@2");
        ltas.pending = pending;
        // Drops the stops logged by the three creations, which would otherwise precede the
        // expected entries.
        log.events.clear();
        engine->closeFileSession(c);
        EXPECT_EQ(log.events, expected) << "pending " << pending;
        EXPECT_EQ(engine->findFileSession(a->getId()), a);
        // Empties the registry so that the second pass starts from zero and its counts are 3 and 2
        // again. Closing the active session activates a remaining one, so the pointer passed is
        // not null while sessions are left.
        while (engine->getFileSessionCount() > 0)
            engine->closeFileSession(engine->getActiveFileSession());
    }
}

TEST_F(SessionRegistryTest, ClosingAnUnregisteredSessionThrowsAfterStoppingAndChangesNothing)
{
    FileSession* a = engine->createFileSession(true, nullptr);
    // Uses the engine's services but is never registered, so the session count stays 1. As a local
    // it is destroyed before TearDown releases the engine.
    FileSession stray(engine->getSessionServices(), nullptr);
    log.events.clear();
    try {
        engine->closeFileSession(&stray);
        FAIL() << "no exception";
    } catch (const NotFoundException& error) {
        // The id takes the place of a name, both in the message and in getName.
        EXPECT_EQ(error.getMessage(), QStringLiteral("FileSession with the name '%1' could not be found.")
                                          .arg(stray.getId()));
        EXPECT_EQ(error.getName(), QString::number(stray.getId()));
    }
    const std::string fileId = std::to_string(stray.getDatabaseFileId());
    // The stops, the wait and the dropping of the jobs come before the session is looked up, so
    // they are logged although the close then throws. No restart follows.
    EXPECT_EQ(log.events, (std::vector<std::string>{"stop@1", "stopTones@1", "ltasStop@1", "ltasDelete" + fileId + "@1"}));
    EXPECT_EQ(engine->getFileSessionCount(), 1);
    EXPECT_EQ(engine->getActiveFileSession(), a);
}

TEST_F(SessionRegistryTest, ActivationByFileIdTakesTheMostRecentlyActivatedWindowOfTheFile)
{
    // The database has to be open before the files are: their ids come from it, and the test needs
    // ids above 0 that tell the two files apart.
    ASSERT_TRUE(handle->openMarkerDatabase(dir.filePath(QStringLiteral("tnMetaData.db")).toUtf8()));
    FileSession* x = openSession(writeWav(QStringLiteral("x.wav"), 44100, 4410));
    FileSession* y = openSession(writeWav(QStringLiteral("y.wav"), 44100, 4410));
    FileSession* second = engine->createFileSession(false, x);   // a second window on x
    const int64_t xId = x->getDatabaseFileId();
    ASSERT_GT(xId, 0);
    // Windows on one file share its id, so a search by file id has to choose between them.
    ASSERT_EQ(second->getDatabaseFileId(), xId);
    ASSERT_NE(y->getDatabaseFileId(), xId);

    // Activation order second, x, y: x is the newest window of its file
    // although second was created after it.
    engine->setActiveFileSession(second, false);
    engine->setActiveFileSession(x, false);
    engine->setActiveFileSession(y, false);
    // y is active, and both x and second match the id. x was activated after second, so x is
    // taken.
    EXPECT_TRUE(handle->activateFileSessionByFileId(xId));
    EXPECT_EQ(engine->getActiveFileSession(), x);
    EXPECT_FALSE(handle->activateFileSessionByFileId(xId));   // already active
    EXPECT_FALSE(handle->activateFileSessionByFileId(xId + 1000));
    // The list is searched from its end: x and second both match, and second wins because it
    // stands last. An empty list gives null.
    EXPECT_EQ(AppEngineImplementation::findFileSessionByFileId({x, y, second}, xId), second);
    EXPECT_EQ(AppEngineImplementation::findFileSessionByFileId({}, xId), nullptr);
    // Answers for a file that is open in a window that is not active as well; only the unknown id
    // gives false.
    EXPECT_TRUE(handle->isFileOpen(xId));
    EXPECT_TRUE(handle->isFileOpen(y->getDatabaseFileId()));
    EXPECT_FALSE(handle->isFileOpen(xId + 1000));
}

TEST_F(SessionRegistryTest, ConfirmingTheCloseAsksTheViewsNewestFirstAndStopsAtARefusal)
{
    FileSession* a = engine->createFileSession(true, nullptr);
    FileSession* b = engine->createFileSession(true, nullptr);
    FileSession* c = engine->createFileSession(true, nullptr);
    engine->createFileSession(false, nullptr);   // no view: not asked
    StubMainView viewA, viewB, viewC;
    a->setMainView(&viewA);
    b->setMainView(&viewB);
    c->setMainView(&viewC);
    engine->setActiveFileSession(b, false);   // order a, c, (viewless), b

    // The flag passed in, the view that refuses if there is one, the expected answer, and the
    // views asked in order.
    struct Case
    {
        bool includeActive;
        MainView* refusing;
        bool result;
        std::vector<MainView*> asked;
    };
    // In the third case viewC refuses, so viewA is not asked any more. In the fourth viewB would
    // refuse, but it belongs to the active session, which is left out, and the answer stays true.
    const Case cases[] = {
        {true, nullptr, true, {&viewB, &viewC, &viewA}},
        {false, nullptr, true, {&viewC, &viewA}},
        {true, &viewC, false, {&viewB, &viewC}},
        {false, &viewB, true, {&viewC, &viewA}},
    };
    for (const Case& test : cases) {
        std::vector<MainView*> asked;
        for (StubMainView* view : {&viewA, &viewB, &viewC}) {
            // Each case records into a fresh list, so the views have to be pointed at it again.
            view->asked = &asked;
            view->refuses = view == test.refusing;
        }
        EXPECT_EQ(handle->confirmCloseFileSessions(test.includeActive), test.result);
        EXPECT_EQ(asked, test.asked);
    }
    EXPECT_EQ(engine->getFileSessionCount(), 4);   // nothing is closed here
    for (FileSession* session : {a, b, c})
        session->setMainView(nullptr);
}

TEST_F(SessionRegistryTest, TheActiveViewCanBeReusedWithAViewNoFramesAndNothingToSave)
{
    // No session is open yet, which counts as nothing to reuse.
    EXPECT_FALSE(handle->canReuseActiveView());
    FileSession* empty = engine->createFileSession(true, nullptr);
    EXPECT_FALSE(handle->canReuseActiveView());   // no view yet
    StubMainView view;
    empty->setMainView(&view);
    // The session now has a view, holds no frames and has nothing to save, so it can take the next
    // file.
    EXPECT_TRUE(handle->canReuseActiveView());

    FileSession* loaded = openSession(writeWav(QStringLiteral("a.wav"), 44100, 441));
    loaded->setMainView(&view);
    engine->setActiveFileSession(loaded, false);
    // This session has a view as well, but its 441 frames rule it out.
    EXPECT_FALSE(handle->canReuseActiveView());
    loaded->setMainView(nullptr);
    empty->setMainView(nullptr);
}

TEST_F(SessionRegistryTest, RecordingGoesIntoTheNewestSessionItCanSaveInPlaceOrANewOne)
{
    DeviceOptionsManager& devices = handle->getDeviceOptionsManager();
    // The recording format matches 44k.wav below: 44100 Hz, one channel, 16 bits. That file is
    // therefore turned down for being an opened file, not for its format.
    devices.inputSamplingRate2 = 44100;
    devices.inputChannelFormat3 = 0;   // mono
    devices.inputBitDepthType = 0;     // 16-bit

    // Opened files are saved through "save as", whatever their format: a
    // recording never goes into them.
    FileSession* other = openSession(writeWav(QStringLiteral("48k.wav"), 48000, 480));
    FileSession* sameFormat = openSession(writeWav(QStringLiteral("44k.wav"), 44100, 441));
    engine->setActiveFileSession(other, false);
    engine->setActiveFileSession(sameFormat, false);
    // Neither open session qualifies, so a third one is created and made active.
    FileSession* made = handle->getRecordingFileSession();
    ASSERT_NE(made, nullptr);
    EXPECT_NE(made, other);
    EXPECT_NE(made, sameFormat);
    EXPECT_EQ(engine->getFileSessionCount(), 3);
    EXPECT_EQ(engine->getActiveFileSession(), made);

    // Of two empty sessions the most recently activated is taken, not the
    // one created last.
    FileSession* newer = engine->createFileSession(false, nullptr);
    // After these three activations the order is sameFormat, newer, made, other.
    engine->setActiveFileSession(newer, false);
    engine->setActiveFileSession(made, false);
    engine->setActiveFileSession(other, false);
    // From the newest activation back, other is an opened file and is passed over, and made comes
    // before newer. No session is added, and made becomes active.
    EXPECT_EQ(handle->getRecordingFileSession(), made);
    EXPECT_EQ(engine->getFileSessionCount(), 4);
    EXPECT_EQ(engine->getActiveFileSession(), made);
}

namespace
{
// The session edits behind copy, cut and paste, recorded. Each session's
// copy buffer is a range and a tag kept here.
struct RecordingEdits : SessionClipboardEdits
{
    // The copied range and the tag that links the copy with the audio on the clipboard.
    struct Buffer
    {
        FrameRange range;
        uint64_t tag = 0;
    };
    // A session without an entry has no copy. Clearing the map thus takes away the engine's own
    // copy without touching its copy source.
    std::map<FileSession*, Buffer> buffers;
    std::vector<std::string> calls;
    // Turns a session into a fixed digit, so that the calls can be compared as text such as
    // "copy0", whatever ids the sessions have.
    std::function<int32_t(FileSession*)> idOf;
    bool clipboardAudio = false;
    uint64_t clipboardTag = 0;
    bool pasteFromClipboardResult = true;
    bool importResult = true;

    std::string name(const char* what, FileSession& session) { return what + std::to_string(idOf(&session)); }

    bool hasClipboardAudio(uint64_t& tag) override
    {
        // The tag is 0 when there is no audio, so a tag left from earlier cannot be mistaken for a
        // match.
        tag = clipboardAudio ? clipboardTag : 0;
        return clipboardAudio;
    }
    void resetCopyBuffer(FileSession& session) override
    {
        calls.push_back(name("reset", session));
        buffers.erase(&session);
    }
    bool getCopyBuffer(FileSession& session, FrameRange& range, uint64_t& tag) override
    {
        auto it = buffers.find(&session);
        // False tells the engine that this session holds no copy; range and tag are then left as
        // they were.
        if (it == buffers.end())
            return false;
        range = it->second.range;
        tag = it->second.tag;
        return true;
    }
    void copySelection(FileSession& session) override
    {
        calls.push_back(name("copy", session));
        // The buffer and the clipboard get the same tag, 77. By comparing the two the engine can
        // tell its own copy from audio put there by another program.
        buffers[&session] = {session.getWaveViewModelInput()->getSelection(), 77};
        clipboardAudio = true;
        clipboardTag = 77;
    }
    // Only noted: the frames stay in the session, so the selection is still valid for the next
    // step of a test.
    void cutSelection(FileSession& session) override { calls.push_back(name("cut", session)); }
    void paste(FileSession& session) override { calls.push_back(name("paste", session)); }
    bool pasteFromClipboard(FileSession& session) override
    {
        calls.push_back(name("pasteClipboard", session));
        return pasteFromClipboardResult;
    }
    bool importCopyBuffer(FileSession& target, FileSession& source) override
    {
        // The target comes first: "import1<0" brings session 0's copy into session 1.
        calls.push_back(name("import", target) + "<" + std::to_string(idOf(&source)));
        return importResult;
    }
    void prepareForPlayback(FileSession& session) override { calls.push_back(name("prepare", session)); }
};

class SessionClipboardTest : public SessionRegistryTest
{
protected:
    void SetUp() override
    {
        SessionRegistryTest::SetUp();
        // Captures this and reads a and b at the time of a call, so it can be set before the files
        // are opened. A session that is neither of them gets 2.
        edits.idOf = [this](FileSession* session) {
            return session == a ? 0 : session == b ? 1 : 2;
        };
        engine->setClipboardEdits(&edits);
        a = openSession(writeWav(QStringLiteral("a.wav"), 44100, 4410));
        b = openSession(writeWav(QStringLiteral("b.wav"), 44100, 4410));
        // Fixes both the active session and the order in which the copy buffers are reset, which
        // the tests compare call by call.
        engine->setActiveFileSession(b, false);
        engine->setActiveFileSession(a, false);   // order b, a; a active
    }

    void select(FileSession* session, int32_t start, int32_t end)
    {
        session->getWaveViewModelInput()->setSelection(FrameRange{start, end}, 0, 0);
    }

    RecordingEdits edits;
    FileSession* a = nullptr;
    FileSession* b = nullptr;
};
}

TEST_F(SessionClipboardTest, CopyAndCutNeedASelectionAndResetEveryCopyBufferFirst)
{
    // Without a selection neither call reaches the edits. The copy buffers are not reset either,
    // so an earlier copy is not lost.
    handle->cutSelection();   // a has no selection
    handle->copySelection();
    EXPECT_TRUE(edits.calls.empty());
    EXPECT_EQ(engine->getCopySource(), nullptr);

    select(a, 100, 200);
    // Makes sure that the selection was really taken over; an empty one would make the copy below
    // do nothing.
    ASSERT_LT(a->getWaveViewModelInput()->getSelection().start, a->getWaveViewModelInput()->getSelection().end);
    handle->copySelection();
    // Both sessions are reset before the copy, so at most one of them holds a buffer afterwards.
    // Resetting after it would erase the new copy.
    EXPECT_EQ(edits.calls, (std::vector<std::string>{"reset0", "reset1", "copy0"}));
    EXPECT_EQ(engine->getCopySource(), a);

    edits.calls.clear();
    handle->cutSelection();
    // A cut is a complete copy followed by the removal, which is why the same three calls lead it.
    EXPECT_EQ(edits.calls, (std::vector<std::string>{"reset0", "reset1", "copy0", "cut0"}));
}

TEST_F(SessionClipboardTest, PasteChoosesBetweenTheClipboardAndTheEnginesOwnCopy)
{
    // One paste: what was copied, what the clipboard holds, where the paste goes, how the edits
    // answer, and then the expected calls and state.
    struct Case
    {
        const char* name;
        bool copyFromA;            // a copied (tag 77) before b becomes active
        bool clipboardAudio;
        uint64_t clipboardTag;
        bool pasteIntoA;           // paste into the copy source itself
        bool clipboardResult;
        bool importResult;
        std::vector<std::string> calls;
        int copySource;            // afterwards: 0 a, 1 b, -1 unchanged
        bool canPaste;
    };
    // Tag 5 differs from the copy's 77, so the audio is foreign and is preferred even to the
    // engine's own copy. With tag 77 or an empty clipboard the own copy is used: imported, pasted,
    // then prepared for playback. Pasting into the source itself needs no import, and a failed
    // import stops before the paste.
    const Case cases[] = {
        {"foreign audio, no copy", false, true, 5, false, true, true, {"pasteClipboard1"}, 1, true},
        {"foreign audio fails", false, true, 5, false, false, true, {"pasteClipboard1"}, -1, true},
        {"nothing anywhere", false, false, 0, false, true, true, {}, -1, false},
        {"foreign audio over own copy", true, true, 5, false, true, true, {"pasteClipboard1"}, 1, true},
        {"own copy on the clipboard", true, true, 77, false, true, true, {"import1<0", "paste1", "prepare1"}, 0, true},
        {"own copy, clipboard emptied", true, false, 0, false, true, true, {"import1<0", "paste1", "prepare1"}, 0, true},
        {"import fails", true, true, 77, false, true, false, {"import1<0"}, 0, true},
        {"into the copy source", true, true, 77, true, true, true, {"paste0"}, 0, true},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        edits.buffers.clear();
        edits.clipboardAudio = false;
        engine->setActiveFileSession(a, false);
        // A copy source left by an earlier case has no buffer any more (the
        // buffers were cleared), so it counts as no copy of the engine's own.
        if (test.copyFromA) {
            select(a, 100, 200);
            handle->copySelection();
        }
        // Set after the copy, which has just put its own audio and tag on the clipboard; the case
        // replaces both.
        edits.clipboardAudio = test.clipboardAudio;
        edits.clipboardTag = test.clipboardTag;
        edits.pasteFromClipboardResult = test.clipboardResult;
        edits.importResult = test.importResult;
        // The paste goes into the active session, so the target is chosen by activating it.
        engine->setActiveFileSession(test.pasteIntoA ? a : b, false);
        const FileSession* sourceBefore = engine->getCopySource();
        // Asked before the paste and with no knowledge of its outcome: it is true even where the
        // clipboard or the import will fail.
        EXPECT_EQ(handle->canPaste(), test.canPaste);
        // Removes the entries of the copy made for this case, so that only those of the paste are
        // compared.
        edits.calls.clear();
        handle->paste();
        EXPECT_EQ(edits.calls, test.calls);
        // For -1 this is null but not used: the source is then compared with the one noted before
        // the paste.
        const FileSession* expectedSource = test.copySource == 0 ? a : test.copySource == 1 ? b : nullptr;
        if (test.copySource >= 0)
            EXPECT_EQ(engine->getCopySource(), expectedSource);
        else
            EXPECT_EQ(engine->getCopySource(), sourceBefore);
    }
}

TEST_F(SessionClipboardTest, ClosingTheCopySourceMakesPasteUseTheClipboard)
{
    select(a, 100, 200);
    handle->copySelection();
    ASSERT_EQ(engine->getCopySource(), a);
    engine->closeFileSession(a);
    // The session is destroyed, so the pointer is cleared: idOf compares against it and TearDown
    // still follows.
    a = nullptr;
    EXPECT_EQ(engine->getCopySource(), nullptr);

    edits.calls.clear();
    edits.clipboardAudio = true;   // still holds the copy's audio and tag
    handle->paste();
    // The tag still matches the copy, but without a copy source there is nothing to import from,
    // so the same audio is taken from the clipboard.
    EXPECT_EQ(edits.calls, std::vector<std::string>{"pasteClipboard1"});

    edits.clipboardAudio = false;
    engine->closeFileSession(b);
    b = nullptr;
    // Neither a session nor clipboard audio is left.
    EXPECT_FALSE(handle->canPaste());
}

namespace
{
// One text row of a query on a second connection to the database file:
// the columns joined with "|", rows with ";".
std::string registryQueryRows(const QString& path, const char* sql)
{
    // The connection is read-only, so a query of the test cannot change the database it checks.
    sqlite3* db = nullptr;
    std::string out;
    if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        // SQLite usually hands out a connection even when opening fails, and it has to be closed
        // too.
        sqlite3_close(db);
        return "cannot open";
    }
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) == SQLITE_OK) {
        // Two rows of two columns come out as "1|2;3|4". A query without rows gives an empty
        // string.
        while (sqlite3_step(statement) == SQLITE_ROW) {
            if (!out.empty())
                out += ";";
            for (int i = 0; i < sqlite3_column_count(statement); ++i) {
                if (i > 0)
                    out += "|";
                const unsigned char* text = sqlite3_column_text(statement, i);
                // SQLite returns a null pointer for an SQL NULL; appending that to a string would
                // be undefined.
                out += text ? reinterpret_cast<const char*>(text) : "NULL";
            }
        }
    } else {
        // A query that cannot be prepared returns the error text, which then appears in the failed
        // comparison. It is read before the connection is closed.
        out = sqlite3_errmsg(db);
    }
    // The statement goes before its connection, since sqlite3_close refuses while one is open. A
    // null statement is accepted here.
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return out;
}
}

TEST_F(SessionRegistryTest, AFileOpenedThroughTheEngineHoldsItsWholeFileMarkerInTheDatabase)
{
    PrintfStringTable strings;
    // The description of the whole-file marker is expected to be this text, so it is in place
    // before the file is opened.
    strings.texts[35] = QStringLiteral("File Description");
    const QString dbPath = dir.filePath(QStringLiteral("data/tnMetaData.db"));
    ASSERT_TRUE(handle->openMarkerDatabase(dbPath.toUtf8()));
    const QString wav = writeWav(QStringLiteral("name.wav"), 44100, 132300);
    FileSession* session = engine->createFileSession(false, nullptr);
    ASSERT_TRUE(session->openFile(wav, nullptr));
    ASSERT_TRUE(handle->setActiveFileSession(session));

    const FileMarkerData& markers = session->getFileMarkerData();
    ASSERT_GE(markers.size(), 1u);
    // The marker of the whole file stands first in the list, and its end equals the number of
    // frames: 132300, three seconds at 44100 Hz.
    const FileMarker& whole = markers.markers[0];
    EXPECT_EQ(whole.color, FileMarker::wholeFileCode);
    EXPECT_EQ(whole.range.start, 0);
    EXPECT_EQ(whole.range.end, 132300);
    EXPECT_EQ(whole.description, QStringLiteral("File Description"));
    EXPECT_GT(session->getDatabaseFileId(), 0);
    EXPECT_TRUE(handle->isFileOpen(session->getDatabaseFileId()));

    EXPECT_EQ(registryQueryRows(dbPath, "SELECT value FROM meta WHERE key='version'"), "4");
    // The only stored row is the whole-file marker, recognised by its colour -2, with the range
    // that the session shows.
    EXPECT_EQ(registryQueryRows(dbPath, "SELECT startFrame,endFrame,color FROM markers"), "0|132300|-2");
    // Masks the permissions of group and others and expects none of them, so only the owner can
    // read or write the database.
    EXPECT_EQ(QFile::permissions(dbPath) & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup |
                                            QFile::WriteOther),
              QFile::Permissions());
}

namespace
{
// Runs one statement on a second, writing connection to the database file.
bool executeSql(const QString& path, const std::string& sql)
{
    sqlite3* db = nullptr;
    // sqlite3_exec runs each statement of the string in turn, so the two inserts below go through
    // in one call. A failed opening skips it.
    bool done = sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK &&
                sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return done;
}

// Every range ordered and inside [0, frames].
void expectInside(const FileMarkerData& markers, int32_t frames, const char* when)
{
    for (const FileMarker& marker : markers.markers) {
        // These checks are not fatal, so each bad range is reported, with the step that led to it.
        EXPECT_LE(0, marker.range.start) << when << " " << marker.range.toString().toStdString();
        EXPECT_LE(marker.range.start, marker.range.end) << when << " " << marker.range.toString().toStdString();
        EXPECT_LE(marker.range.end, frames) << when << " " << marker.range.toString().toStdString();
    }
}
}

TEST_F(SessionRegistryTest, StoredMarkersComeInOrderedAndInsideTheFileAndStaySoThroughEdits)
{
    const QString dbPath = dir.filePath(QStringLiteral("data/tnMetaData.db"));
    ASSERT_TRUE(handle->openMarkerDatabase(dbPath.toUtf8()));
    const QString wav = writeWav(QStringLiteral("short.wav"), 44100, 1000);
    FileSession* first = openSession(wav);
    // The first opening only registers the file and yields its id. The session is closed again, so
    // the rows are added while no session holds this file's markers.
    const int64_t fileId = first->getDatabaseFileId();
    ASSERT_GT(fileId, 0);
    engine->closeFileSession(first);

    // A damaged or hand-edited database: past the end, reversed, negative.
    const std::string id = std::to_string(fileId);
    // marker_desc refers to a marker by using its marker_id as the rowid, so the descriptions need
    // the same three numbers.
    ASSERT_TRUE(executeSql(dbPath, "INSERT INTO markers (marker_id, file_id, startFrame, endFrame, color) VALUES "
                                   "(1001," + id + ",900,50000,0),(1002," + id + ",800,100,0),(1003," + id +
                                       ",-500,-100,0);"
                                   "INSERT INTO marker_desc (rowid, description) VALUES (1001,'a'),(1002,'b'),"
                                   "(1003,'c');"));

    FileSession* session = openSession(wav);
    const FileMarkerData& markers = session->getFileMarkerData();
    std::vector<std::pair<int32_t, int32_t>> ranges;
    for (const FileMarker& marker : markers.markers)
        ranges.emplace_back(marker.range.start, marker.range.end);
    // Sorted because the test is about the ranges, not about the order in which the markers were
    // loaded.
    std::sort(ranges.begin(), ranges.end());
    // (900, 50000) is cut to (900, 1000), (800, 100) is turned round to (100, 800), and (-500,
    // -100) collapses to (0, 0). (0, 1000) is the whole-file marker.
    EXPECT_EQ(ranges, (std::vector<std::pair<int32_t, int32_t>>{{0, 0}, {0, 1000}, {100, 800}, {900, 1000}}));
    expectInside(markers, 1000, "after opening");

    FileSessionImplementation& file = *session->getImplementation();
    FileSessionViewData& view = *session->getViewData();
    // The whole-file marker is left out, so the merge works on the three repaired ones only.
    for (FileMarker& marker : session->getFileMarkerData().markers)
        marker.selected = marker.color != FileMarker::wholeFileCode;
    file.mergeSelectedMarkers(view);
    expectInside(markers, 1000, "after merging");

    view.getWaveViewModelInput().setSelection(FrameRange(50, 950), 0, 0);
    file.deleteSelection(view);
    const int32_t afterDelete = session->getFileManager()->getNumFrames();
    // Frames 50 to 950 are removed, 900 of them, and 100 of the 1000 remain. Markers beyond that
    // have to move or shrink with the file.
    EXPECT_EQ(afterDelete, 100);
    expectInside(markers, afterDelete, "after deleting");

    view.getWaveViewModelInput().setSelection(FrameRange(20, 80), 0, 0);
    file.cropToSelection(view);
    const int32_t afterCrop = session->getFileManager()->getNumFrames();
    // Cropping keeps frames 20 to 80, which are 60. The markers are checked against the new
    // length, as their positions now count from the start of the crop.
    EXPECT_EQ(afterCrop, 60);
    expectInside(markers, afterCrop, "after cropping");
}

// The public session handle binds the dock's view through the engine's
// analyses: the first view stays; only the view that goes takes its adapter
// with it.
TEST_F(SessionRegistryTest, ASessionKeepsItsFirstReportViewUntilThatViewLeaves)
{
    // Two views that differ only in their address, which is what the adapter is checked against.
    struct Shown : AnalysisViewBase
    {
        bool isVisible() const override { return true; }
        void showReport(const QString&, const QString&) override {}
    } first, second;
    FileSession* session = engine->createFileSession(true, nullptr);
    ASSERT_NE(session, nullptr);
    EXPECT_EQ(session->getAnalysisViewAdapter(), nullptr);
    session->attachAnalysisView(&first);
    AnalysisViewAdapter* adapter = session->getAnalysisViewAdapter();
    ASSERT_NE(adapter, nullptr);
    // The public handle and the view data must give the same adapter, not one each.
    EXPECT_EQ(adapter, session->getViewData()->getAnalysisViewAdapter());
    EXPECT_EQ(adapter->getView(), &first);

    session->attachAnalysisView(&second);
    // The second view is turned away while the first is bound, and detaching it, never having been
    // bound, must not remove the first one's adapter.
    EXPECT_EQ(session->getAnalysisViewAdapter(), adapter);
    session->detachAnalysisView(&second);
    EXPECT_EQ(session->getAnalysisViewAdapter(), adapter);
    session->detachAnalysisView(&first);
    EXPECT_EQ(session->getAnalysisViewAdapter(), nullptr);
    // A new view may come after the old one went.
    session->attachAnalysisView(&second);
    // Only the view is compared: the new adapter might well lie at the address of the old one.
    ASSERT_NE(session->getAnalysisViewAdapter(), nullptr);
    EXPECT_EQ(session->getAnalysisViewAdapter()->getView(), &second);
    // Closed while second still exists, because the session's adapter points to that local.
    engine->closeFileSession(session);
}
