/*
 * Google Test cases that trigger the actions of a test main window and check what follows in the
 * engine, the mixers, the opened URLs or the window list. The window-list, tiling and help cases
 * share one fixture, which builds a fresh window for each test on top of the base fixture's engine
 * and temporary directory. The volume cases extend that fixture with an input mixer backed by a
 * plain float. The transport cases use a fixture of their own that starts the engine on JACK
 * devices, where state changes arrive asynchronously, so they poll while handling Qt events. In
 * both fixtures the window is destroyed before the engine it works on.
 */
#include "MainWindowTestSupport.h"
#include "Devices/DeviceOptionsManager.h"
#include "Devices/MixerVolumeControl.h"
#include "DocumentView/VantorView.h"
#include "Audio/Command.h"
#include "Audio/DataSources.h"
#include "Commands/AudioFileRecordCommand.h"
#include "Engine/AppEngineImplementation.h"
#include "Engine/AppEngineState.h"
#include "Support/AudioTestSupport.h"
#include "Support/JackServerTestSupport.h"
#include <QElapsedTimer>
#include "Platform/FileUtils.h"
#include "Sessions/FileSession.h"
#include "Sessions/PaneStackLayout.h"
#include <QAction>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <QDesktopServices>
#include <QDir>
#include <QTest>
#include <QUrl>
#include <cmath>
#include <set>

namespace {

using MainWindowTestSupport::MainWindowFixture;
using MainWindowTestSupport::TestMainWindow;

class MainWindowHandlersTest : public MainWindowFixture
{
protected:
    void SetUp() override
    {
        MainWindowFixture::SetUp();
        window = std::make_unique<TestMainWindow>();
        window->initMainWindow();
    }

    void TearDown() override
    {
        // The window goes before the base tear-down, the reverse of the set-up, so it never
        // outlives what the base fixture holds for it.
        window.reset();
        MainWindowFixture::TearDown();
    }

    // The index counts from 0, while the number shown in the entry's text counts from 1. The
    // result is null if no action has that name, so tests that use it directly check the size of
    // windowList() first.
    QAction* windowListEntry(int index)
    {
        return window->findChild<QAction*>(QStringLiteral("WindowListEntry%1").arg(index));
    }

    // The visible window-list entries' texts, in order.
    QStringList windowList()
    {
        QStringList texts;
        for (int i = 0; i < 10; ++i) {
            QAction* entry = windowListEntry(i);
            // An entry that does not exist and one that is hidden are skipped alike, so the size
            // of the result is the number of entries a user can see.
            if (entry && entry->isVisible())
                texts << entry->text();
        }
        return texts;
    }

    int32_t activeId() const
    {
        // With no active session the result is -1, so a comparison fails with a readable number
        // instead of following a null session.
        return engine->hasActiveFileSession() ? engine->getActiveFileSession()->getId() : -1;
    }

    std::unique_ptr<TestMainWindow> window;
};

// A window on "sine.wav" (one second of a tone), the active one.
FileSession* openSine(TestMainWindow& window, AppEngine& engine, const QTemporaryDir& dir)
{
    const QString path = dir.filePath(QStringLiteral("sine.wav"));
    EXPECT_TRUE(AudioTestSupport::writeSoundFile(path, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 44100,
                                                 AudioTestSupport::makeSignal(44100, 1, 5)));
    VantorView* view = window.createDocumentView(false, QStringLiteral("sine.wav"), nullptr);
    // ASSERT macros return void and cannot be used in a function with a result. The failure is
    // recorded here, null is returned, and the caller's own ASSERT ends the test.
    EXPECT_NE(view, nullptr);
    if (!view)
        return nullptr;
    FileSession* session = view->getSession();
    EXPECT_TRUE(session->openFile(path, nullptr));
    engine.activateFileSession(session->getId());
    EXPECT_EQ(engine.getActiveFileSession(), session);
    return session;
}

// Both sessions share one database file id, so the file alone cannot tell the two windows apart.
// The test relies on the session id that each entry carries as its data.
TEST_F(MainWindowHandlersTest, WindowListEntriesBringBackTheirOwnWindowOfAFileShownTwice)
{
    FileSession* firstSession = openSine(*window, *engine, dir);
    ASSERT_NE(firstSession, nullptr);
    // Handing over the first session makes the new view a second window of the same file. The
    // checks below confirm it: a different session, the same database file id.
    VantorView* second = window->createDocumentView(false, firstSession->getWindowTitle(), firstSession);
    ASSERT_NE(second, nullptr);
    FileSession* secondSession = second->getSession();
    ASSERT_NE(secondSession, firstSession);
    ASSERT_EQ(secondSession->getDatabaseFileId(), firstSession->getDatabaseFileId());
    window->updateWindowState();
    ASSERT_EQ(windowList().size(), 2);

    // The entry of the window that is not active, chosen, activates that
    // window, not whichever window of the file came last; the list puts
    // the active window first.
    for (FileSession* wanted : {firstSession, secondSession, firstSession}) {
        SCOPED_TRACE(wanted->getId());
        FileSession* other = wanted == firstSession ? secondSession : firstSession;
        // Each pass starts with the unwanted window active. For the first pass this switches from
        // the first session to the second; later passes find the right one active already, because
        // the pass before ended on it.
        engine->activateFileSession(other->getId());
        // The entries are read only after this update, so that entry 0 holds the active session
        // and entry 1 the wanted one before entry 1 is triggered.
        window->updateWindowState();
        ASSERT_EQ(activeId(), other->getId());
        ASSERT_EQ(windowListEntry(0)->data().toInt(), other->getId());
        ASSERT_EQ(windowListEntry(1)->data().toInt(), wanted->getId());
        windowListEntry(1)->trigger();
        EXPECT_EQ(activeId(), wanted->getId());
    }
}

TEST_F(MainWindowHandlersTest, OnlyTenSessionsGetNumberedEntriesAndClosingHidesTheSurplus)
{
    std::vector<VantorView*> views;
    // Eleven is one more than the ten entries, so one session must go without an entry.
    for (int i = 0; i < 11; ++i) {
        views.push_back(window->createDocumentView(true, QString(), nullptr));
        ASSERT_NE(views.back(), nullptr);
    }
    window->updateWindowState();
    const QStringList entries = windowList();
    ASSERT_EQ(entries.size(), 10);
    // The index is shifted by one: entry 0 starts with "&1 " and entry 9 with "&10 ". The space
    // after the number keeps "&1" from also matching "&10".
    for (int i = 0; i < 10; ++i)
        EXPECT_TRUE(entries[i].startsWith(QStringLiteral("&%1 ").arg(i + 1))) << entries[i].toStdString();
    EXPECT_TRUE(entries[9].startsWith(QStringLiteral("&10 lumo")));

    // Closing four of the eleven leaves seven sessions, so entries 0 to 6 stay visible and 7 to 9
    // must be hidden.
    for (int i = 0; i < 4; ++i)
        ASSERT_TRUE(window->closeDocumentView(views[size_t(i)]));
    QCoreApplication::sendPostedEvents();
    // Objects given to deleteLater() are not reliably deleted by processEvents() outside a running
    // event loop, so their deletion is asked for explicitly before the list is counted again.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    window->updateWindowState();
    EXPECT_EQ(windowList().size(), 7);
    for (int i = 7; i < 10; ++i)
        EXPECT_FALSE(windowListEntry(i)->isVisible()) << i;
}

TEST_F(MainWindowHandlersTest, TilingWithoutADocumentMakesTwoAndWithTwoMakesNone)
{
    // The steps run in order on the same window. The first finds no document and makes two; the
    // others find those two and must add none, so the count is 2 after every step.
    struct Step
    {
        ActionID::Action id;
        int32_t tilingMode;
    } steps[] = {{ActionID::ID_WINDOW_TILEHORIZONTALLY, 1},
                 {ActionID::ID_WINDOW_TILEVERTICALLY, 2},
                 {ActionID::ID_WINDOW_TILING_OFF, 0}};
    for (const Step& step : steps) {
        SCOPED_TRACE(step.id);
        window->getActionFromID(step.id)->trigger();
        EXPECT_EQ(engine->getFileSessionCount(), 2);
        EXPECT_EQ(engine->getOptions().windowLayout.tilingMode, step.tilingMode);
    }
}

TEST_F(MainWindowHandlersTest, TilingWithOneDocumentMakesOneMore)
{
    ASSERT_NE(window->createDocumentView(true, QString(), nullptr), nullptr);
    window->getActionFromID(ActionID::ID_WINDOW_TILEVERTICALLY)->trigger();
    EXPECT_EQ(engine->getFileSessionCount(), 2);
    EXPECT_EQ(engine->getOptions().windowLayout.tilingMode, 2);
}

TEST_F(MainWindowHandlersTest, TilingEndsWhenNoNewDocumentCanBeMade)
{
    window->failNewFile = true;
    // Each failed document reports in a modal box: answer them as they come.
    int boxes = 0;
    // A modal box runs its own event loop inside trigger(), so the code after that call waits
    // until the box is closed. The timer keeps firing in that nested loop, and without it the test
    // would hang.
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            ++boxes;
            box->accept();
        }
    });
    answer.start(20);
    window->getActionFromID(ActionID::ID_WINDOW_TILEHORIZONTALLY)->trigger();
    answer.stop();
    EXPECT_EQ(engine->getFileSessionCount(), 0);
    // The first failure ends the attempts.
    EXPECT_EQ(boxes, 1);
}

TEST_F(MainWindowHandlersTest, CommandsThatNeedADocumentDoNothingWithoutOne)
{
    for (ActionID::Action id : {ActionID::ID_FILE_CLOSE, ActionID::ID_TOOLS_REWIND_START_OF_FILE,
                                ActionID::ID_TOOLS_FORWARD_END_OF_FILE, ActionID::ID_TOOLS_ZOOMIN,
                                ActionID::ID_TOOLS_ZOOMOUT, ActionID::ID_MARKER_NEXT, ActionID::ID_MARKER_PREVIOUS,
                                ActionID::ID_WINDOW_CLOSE_ALL, ActionID::ID_WINDOW_CLOSEALLBUTACTIVE}) {
        SCOPED_TRACE(id);
        window->getActionFromID(id)->trigger();
        EXPECT_EQ(engine->getFileSessionCount(), 0);
    }
    QAction* newWindow = window->getActionFromID(ActionID::ID_WINDOW_NEWWINDOWOFCURRENTFILE);
    // The enabled state is read only after a refresh, so that it reflects the present lack of a
    // document.
    window->refreshActions();
    EXPECT_FALSE(newWindow->isEnabled());
}

TEST_F(MainWindowHandlersTest, NewWindowOfTheFileShowsBothWindowsNewerFirst)
{
    FileSession* first = openSine(*window, *engine, dir);
    ASSERT_NE(first, nullptr);
    QAction* command = window->getActionFromID(ActionID::ID_WINDOW_NEWWINDOWOFCURRENTFILE);
    window->refreshActions();
    EXPECT_TRUE(command->isEnabled());

    command->trigger();
    ASSERT_EQ(engine->getFileSessionCount(), 2);
    ASSERT_EQ(first->getHandles().size(), 2u);
    // The order of the handles is not assumed: whichever of the two is not the first session is
    // the new one.
    FileSession* second = first->getHandles()[0] == first ? first->getHandles()[1] : first->getHandles()[0];
    EXPECT_EQ(second->getDatabaseFileId(), first->getDatabaseFileId());
    // The ids are sorted so that the checks hold whichever session has the lower one. The window
    // with the lower id is expected to be active.
    const int32_t low = std::min(first->getId(), second->getId());
    const int32_t high = std::max(first->getId(), second->getId());
    EXPECT_EQ(activeId(), low);
    // One window in each pane.
    const PaneStackLayout& panes = engine->getPaneLayout();
    // As a set, the pair matches whichever pane holds which window. If both panes showed the same
    // one, the set would shrink to one id and the comparison would fail.
    const std::set<int32_t> shown{panes.getStack(0).currentId(), panes.getStack(1).currentId()};
    EXPECT_EQ(shown, (std::set<int32_t>{low, high}));

    // With two windows already, the command shows them again and makes none.
    command->trigger();
    EXPECT_EQ(engine->getFileSessionCount(), 2);
    EXPECT_EQ(activeId(), low);
    saveScreenshot(*window, QStringLiteral("MainWindowNewWindowOfFile"));
}

// ---------------------------------------------------------------- volume

// A volume element of a mixer that only holds its level.
class LevelBackend : public PxMixerBackend
{
public:
    explicit LevelBackend(float& level) : level(level) {}
    float getVolume() override { return level; }
    // Values are held to 0 to 1: 1.03 is stored as 1 and -0.03 as 0.
    void setVolume(float value) override { level = std::max(0.0f, std::min(1.0f, value)); }
    // Refers to the fixture's float instead of keeping a copy, so a test can read and set the
    // level directly. The float must outlive this backend.
    float& level;
};

class MainWindowVolumeTest : public MainWindowHandlersTest
{
protected:
    void SetUp() override
    {
        // The opener is replaced before the window is built, so that a mixer opened during the
        // set-up is already the test's own. Only the input gets a mixer; for the output the opener
        // returns null.
        PortMixerVolumeControl::setMixerOpenerForTesting([this](int, bool isInput) -> PxMixer* {
            auto backend = std::make_unique<LevelBackend>(inputLevel);
            return isInput ? makeMixer(std::move(backend), nullptr) : nullptr;
        });
        MainWindowHandlersTest::SetUp();
        // The control is made for the window that registered itself.
        engine->createInputVolumeControl();
    }

    void TearDown() override
    {
        // The held levels announce nothing: the control may outlive the
        // window it would tell.
        MainWindowHandlersTest::TearDown();
        // The opener captured this fixture, so it is replaced by an empty one before the fixture
        // goes. Otherwise a later test that opens a mixer would call into a destroyed object.
        PortMixerVolumeControl::setMixerOpenerForTesting({});
    }

    float inputLevel = 0.5f;
};

TEST_F(MainWindowVolumeTest, InputStepsFivePointsWithinTheRange)
{
    PortMixerVolumeControl* control = engine->getInputVolumeControl();
    ASSERT_NE(control, nullptr);
    ASSERT_TRUE(control->isOpen());
    // A step is five percentage points, cut off at the ends: 50 becomes 55 or 45, 98 would reach
    // 103 and stops at 100, and 2 would reach -3 and stops at 0.
    struct Case
    {
        int before;
        ActionID::Action id;
        int after;
    } cases[] = {{50, ActionID::ID_VOLUME_INCREASEINPUT, 55},  {100, ActionID::ID_VOLUME_INCREASEINPUT, 100},
                 {98, ActionID::ID_VOLUME_INCREASEINPUT, 100}, {2, ActionID::ID_VOLUME_DECREASEINPUT, 0},
                 {3, ActionID::ID_VOLUME_DECREASEINPUT, 0},    {50, ActionID::ID_VOLUME_DECREASEINPUT, 45}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.before);
        control->setVolumePercent(c.before);
        window->getActionFromID(c.id)->trigger();
        EXPECT_EQ(control->getVolumePercent(), c.after);
    }
}

TEST_F(MainWindowVolumeTest, OutputStepsAHundredthPerPointWithinTheRange)
{
    DeviceOptionsManager& devices = engine->getDeviceOptionsManager();
    // Output volume is a fraction, so five points are 0.05: 0.5 becomes 0.55, 0.98 stops at 1.0
    // and 0.02 stops at 0.0. The level is set in the device options directly, without a mixer.
    struct Case
    {
        float before;
        ActionID::Action id;
        float after;
    } cases[] = {{0.5f, ActionID::ID_VOLUME_INCREASEOUTPUT, 0.55f}, {0.98f, ActionID::ID_VOLUME_INCREASEOUTPUT, 1.0f},
                 {1.0f, ActionID::ID_VOLUME_INCREASEOUTPUT, 1.0f},  {0.5f, ActionID::ID_VOLUME_DECREASEOUTPUT, 0.45f},
                 {0.02f, ActionID::ID_VOLUME_DECREASEOUTPUT, 0.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.before);
        devices.playbackVolume = c.before;
        window->getActionFromID(c.id)->trigger();
        // Steps of 0.05 have no exact binary form, so the results are compared with a small
        // tolerance.
        EXPECT_NEAR(devices.playbackVolume, c.after, 1e-6);
    }
}

TEST_F(MainWindowVolumeTest, WithoutAnOpenMixerTheInputKeysWriteNothing)
{
    PortMixerVolumeControl* control = engine->getInputVolumeControl();
    ASSERT_NE(control, nullptr);
    control->close();
    // Set after the closing, so the check does not depend on what closing did to the level. A key
    // that still wrote would leave 0.55.
    inputLevel = 0.5f;
    window->getActionFromID(ActionID::ID_VOLUME_INCREASEINPUT)->trigger();
    EXPECT_FLOAT_EQ(inputLevel, 0.5f);
}

// ---------------------------------------------------------------- help

// Stands in for the system's browser and file manager.
class SupportUrlRecorder : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> opened;
public slots:
    // QDesktopServices calls this by the name given to setUrlHandler(), so it must stay a slot
    // called "open" that takes a URL.
    void open(const QUrl& url) { opened.append(url); }
};

TEST_F(MainWindowHandlersTest, SupportOpensTheFixedSecurePageAndARequestOnlyTheLogFolder)
{
    // Places the user data folder inside the test's temporary directory, which the last check on
    // the opened folder depends on.
    const UserDataFolder dataFolder(dir.path());
    SupportUrlRecorder recorder;
    // Each scheme needs its own handler. A URL whose scheme has none would be passed on to the
    // desktop instead of being recorded.
    for (const char* scheme : {"https", "http", "file", "mailto"})
        QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), &recorder, "open");

    window->getActionFromID(ActionID::ID_HELP_SUPPORT_WEBSITE)->trigger();
    ASSERT_EQ(recorder.opened.size(), 1);
    EXPECT_EQ(recorder.opened[0].scheme(), QStringLiteral("https"));
    EXPECT_EQ(recorder.opened[0], QUrl(QString::fromLatin1(MainWindow::supportPageAddress())));
    // Not a text a translation could change.
    EXPECT_EQ(MainWindow::tr(MainWindow::supportPageAddress()), QString::fromLatin1(MainWindow::supportPageAddress()));

    // Cleared so that the next size check counts only what the support request opens.
    recorder.opened.clear();
    window->getActionFromID(ActionID::ID_HELP_SENDSUPPORTREQUEST)->trigger();
    ASSERT_EQ(recorder.opened.size(), 1);
    EXPECT_TRUE(recorder.opened[0].isLocalFile());
    EXPECT_EQ(QDir(recorder.opened[0].toLocalFile()), QDir(getUserDataFolder()));
    EXPECT_TRUE(QDir(recorder.opened[0].toLocalFile()).absolutePath().startsWith(QDir(dir.path()).absolutePath()));

    // The recorder is local to this test, so its handlers are taken out for the same four schemes
    // that were set above.
    for (const char* scheme : {"https", "http", "file", "mailto"})
        QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
}


// ---------------------------------------------------------------- transport on a device

void spinJackFor(int ms)
{
    // Handles events instead of sleeping, so that timers and queued signals still get through
    // during the wait.
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

template <typename Done>
bool spinJackUntil(Done done, int boundMs)
{
    // The condition is tested before any event is handled, so one that already holds returns at
    // once. With a bound of 0 no events are handled and the result is simply the present state.
    // After a timeout the condition is tested a last time.
    QElapsedTimer guard;
    guard.start();
    while (!done() && guard.elapsed() < boundMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return done();
}

// Counts all visited commands as well as the recorded takes among them. Both being 1 shows that
// the take is the only command in the history.
struct TransportTakeCounter : CommandVisitor
{
    int takes = 0;
    int commands = 0;
    bool visit(Command& command) override
    {
        ++commands;
        if (dynamic_cast<FileManagerCommands::AudioFileRecordCommand*>(&command))
            ++takes;
        return true;
    }
};

// The window on an engine whose devices are the private JACK server's.
class MainWindowTransportJackTest : public MainWindowFixture
{
protected:
    void SetUp() override
    {
        LUMO_REQUIRE_JACK_SERVER();
        MainWindowFixture::SetUp();
        // The started flag is static and so outlives this fixture. The old value is kept for the
        // tear-down to put back.
        wasStarted = AppEngineImplementation::isEngineStarted();
        // Takes reach the session's history only after the start-up.
        AppEngineImplementation::setEngineStarted(true);
        AppEngineImplementation& impl = *engine->getImplementation();
        ASSERT_TRUE(JackServerTestSupport::chooseJackDevices(impl.getDeviceOptionsManager()));
        impl.getOptions().insertSilenceAfterTake = 0.0;
        impl.getOptions().clearRecordingTimeM = 0;
        // The devices and options are chosen first, so that the settings applied here and the
        // engine started next already use them.
        impl.applySettings();
        impl.initializeEngine();
        ASSERT_NE(impl.getCurrentState(), nullptr);
        window = std::make_unique<TestMainWindow>();
        window->initMainWindow();
    }

    void TearDown() override
    {
        // Google Test runs the tear-down even when the set-up ended early, so the engine or its
        // implementation may not be there. Playback and recording are stopped while the window
        // still exists.
        if (engine && engine->hasImplementation())
            engine->stopPlaybackAndRecording(false, true);
        window.reset();
        engine.reset();
        AppEngineImplementation::setEngineStarted(wasStarted);
        MainWindowFixture::TearDown();
    }

    int stateType() const
    {
        // The result is -1 while no state is set, which lets the polling conditions call this at
        // any time.
        const AppEngineState* state = engine->getCurrentState();
        return state ? state->getType() : -1;
    }

    void trigger(ActionID::Action id) { window->getActionFromID(id)->trigger(); }

    bool wasStarted = false;
    std::unique_ptr<TestMainWindow> window;
};

TEST_F(MainWindowTransportJackTest, RecordWithoutADocumentMakesOneAndStopLeavesOneUndoableTake)
{
    ASSERT_EQ(engine->getFileSessionCount(), 0);
    trigger(ActionID::ID_TOOLS_STARTANALYZER);
    ASSERT_EQ(stateType(), AppEngineState::RecordingType);
    ASSERT_EQ(engine->getFileSessionCount(), 1);
    VantorView* view = window->getActiveVantorView();
    ASSERT_NE(view, nullptr);
    FileSession* session = view->getSession();
    RecordingDestination* store = session->getFileManager();
    ASSERT_NE(store, nullptr);
    // Frames arrive from the device after the trigger has returned, so the test waits up to five
    // seconds for the first ones. Stopping earlier could leave an empty take.
    ASSERT_TRUE(spinJackUntil([&] { return store->getNumFrames() > 0; }, 5000)) << "no frames arrived";
    spinJackFor(300);
    trigger(ActionID::ID_TOOLS_STOPANALYZER);
    // The stop also completes later. The frame count and the history are read only once the engine
    // is back in its waiting state.
    ASSERT_TRUE(spinJackUntil([&] { return stateType() == AppEngineState::WaitingType; }, 5000));
    EXPECT_GT(store->getNumFrames(), 0);
    EXPECT_EQ(engine->getFileSessionCount(), 1);
    CommandHistory* history = session->getCommandHistory();
    ASSERT_NE(history, nullptr);
    TransportTakeCounter counter;
    history->visitAll(counter);
    EXPECT_EQ(counter.commands, 1);
    EXPECT_EQ(counter.takes, 1);
    EXPECT_TRUE(history->canUndo());
}

TEST_F(MainWindowTransportJackTest, APlayWithinTheRepeatTimeIsIgnoredALaterOneStops)
{
    const QString path = dir.filePath(QStringLiteral("long.wav"));
    // Five seconds of sound outlast the presses: their waits add up to 200 ms and the last check
    // takes at most 2 s more. The waiting state at the end therefore comes from the key and not
    // from the end of the file.
    ASSERT_TRUE(AudioTestSupport::writeSoundFile(path, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 44100,
                                                 AudioTestSupport::makeSignal(5 * 44100, 1, 3)));
    VantorView* view = window->createDocumentView(false, QStringLiteral("long.wav"), nullptr);
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(view->getSession()->openFile(path, nullptr));
    // The new view's session is the active one already.
    engine->activateFileSession(view->getSession()->getId());
    ASSERT_EQ(engine->getActiveFileSession()->getId(), view->getSession()->getId());
    engine->setLooping(false, false);

    trigger(ActionID::ID_TOOLS_PLAY);
    ASSERT_EQ(stateType(), AppEngineState::PlaybackFileType) << "playback did not start on the JACK device";
    // Each wait counts from the press before it. The second press falls about 100 ms after
    // playback was started, the same gap that stops it in the last step. It is ignored only
    // because the first ignored press started the time again.
    struct Step
    {
        int waitMs;
        int state;
    } steps[] = {
        // A key held down repeats faster than the repeat time: ignored, and
        // each ignored press starts the time again.
        {50, AppEngineState::PlaybackFileType},
        {50, AppEngineState::PlaybackFileType},
        {100, AppEngineState::WaitingType},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.waitMs);
        // Time itself is tested: the gap between presses against the repeat time.
        QTest::qWait(step.waitMs);
        trigger(ActionID::ID_TOOLS_PLAY);
        // An ignored press must leave the state as it is, so that is checked at once with a bound
        // of 0. Stopping takes a while and gets up to two seconds.
        EXPECT_TRUE(spinJackUntil([&] { return stateType() == step.state; }, step.state == AppEngineState::WaitingType ? 2000 : 0));
    }
}

} // namespace

#include "MainWindowHandlersTest.moc"
