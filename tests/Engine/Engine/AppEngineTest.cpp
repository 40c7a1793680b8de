#include "Audio/RecordingRecovery.h"
#include "Engine/AppEngine.h"
#include "Engine/AppEngineImplementation.h"
#include "Ui/MainAppWindow.h"
#include "Platform/Timer.h"
#include "Analysis/LTASManager.h"
#include "Devices/MixerVolumeControl.h"
#include "StubMainWindow.h"
#include "Support/EngineTestSupport.h"
#include "Audio/FileConverterCache.h"
#include "Devices/PortAudioPlayer.h"
#include "Sessions/FileSession.h"
#include "Sessions/FileSessionImplementation.h"
#include "Sessions/FileSessionOperations.h"
#include "Tones/ToneDispatcher.h"
#include "Tones/ToneSources.h"
#include "Devices/MidiOutDevices.h"
#include "Tones/MidiTonePlayers.h"
#include "Platform/LogFile.h"
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace
{
// Runs the event loop until done() or a generous bound (a hang guard, not a
// timing check).
template <typename Done>
void spinUntil(Done done)
{
    QElapsedTimer guard;
    guard.start();
    while (!done() && guard.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

QStringList messageTexts(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll();
    QString text = QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData()), bytes.size() / 2);
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    QStringList out;
    const QString tag = QStringLiteral("(Message) ");
    for (const QString& line : text.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const int at = line.indexOf(tag);
        if (at >= 0)
            out << line.mid(at + tag.size()).trimmed();
    }
    return out;
}

// An engine handle set up to touch nothing outside the folder.
std::unique_ptr<AppEngine> makeAppEngineIn(const QString& folder)
{
    auto handle = std::make_unique<AppEngine>();
    handle->createImplementation(false);
    handle->getDeviceOptionsManager().recordingTempFolder = folder + QStringLiteral("/TnTemp/");
    handle->getOptions().fadeInOutTimeMs2 = 0;
    return handle;
}

struct CountingTick : Tickable
{
    int ticks = 0;
    int trueTicks = 0;
    bool tick() override { return ++ticks <= trueTicks; }
};

struct DeviceProbe : DeviceChangeListener
{
    std::vector<std::pair<bool, int>> calls;
    void onDeviceChange(bool initial, int reason) override { calls.emplace_back(initial, reason); }
};
}

TEST(AppEngineTest, LifecycleWritesItsLogLinesInOrderAndShutsDownOnce)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString logPath = dir.filePath(QStringLiteral("log.txt"));
    LogFile::instance()->open(logPath, 3, true);
    {
        auto handle = makeAppEngineIn(dir.path());
        DeviceProbe probe;
        handle->addDeviceChangeListener(&probe);
        handle->initializeEngine();
        EXPECT_EQ(probe.calls, (std::vector<std::pair<bool, int>>{{true, 0}}));
        ASSERT_NE(handle->getCurrentState(), nullptr);
        EXPECT_TRUE(handle->isIdle());

        // The waiting state is ticked by the timer until its tick says no.
        AppEngineImplementation& engine = *handle->getImplementation();
        engine.restartTimer();
        EXPECT_TRUE(engine.getTimer().isActive());
        EXPECT_EQ(engine.getTimer().interval(), 5);
        spinUntil([&] { return !engine.getTimer().isActive(); });
        EXPECT_FALSE(engine.getTimer().isActive());

        handle->prepareShutdown();
        handle->shutdownEngine();
        const int linesAfterFirst = messageTexts(logPath).size();
        handle->shutdownEngine();
        EXPECT_EQ(messageTexts(logPath).size(), linesAfterFirst);
        handle->removeDeviceChangeListener(&probe);
    }
    const QStringList expected = {"Program started",
                                  "AppEngine created",
                                  "initialized AppEngine",
                                  "AppEngine: begin shutdown",
                                  "AppEngine: stopped recording and playback",
                                  "AppEngine: stopped tone generator",
                                  "AppEngine: stopped tone generator player",
                                  "AppEngine: stopped midi",
                                  "AppEngine: finished shutdown",
                                  "AppEngine destroyed"};
    EXPECT_EQ(messageTexts(logPath), expected);
    LogFile::resetForTesting();
}

// Starting the engine opens the tone outputs of both tone groups, makes the
// input volume control of the main window, relays long-term averages and
// learns what the input can record; a shut-down engine is started again.
TEST(AppEngineTest, StartingTheEngineOpensTheDevicesItNeeds)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    StubMainWindow window;
    FileSessionManager::MainAppWindow::setRegistered(&window);
    {
        auto handle = makeAppEngineIn(dir.path());
        AppEngineImplementation& engine = *handle->getImplementation();
        DeviceOptionsManager& devices = engine.getDeviceOptionsManager();
        // Both tone groups on the built-in sine players, and the tone
        // generator as input, so that no sound card is needed.
        devices.midiOutDeviceIndex = 0;
        devices.setMidiOutInstrument(-1);
        devices.setTonePlayerInstrument(-1);
        devices.setToneGeneratorInput(true);
        devices.waveGeneratorSamplingRate2 = 48000;
        devices.inputSamplingRate2 = 12345;
        devices.midiVelocity = 127;
        devices.playbackVolume = 0.25f;
        engine.applySettings();
        EXPECT_EQ(engine.getToneGroupOutput(0), nullptr);
        EXPECT_EQ(engine.getInputVolumeControl(), nullptr);
        engine.getLTASManager().setClient(nullptr);
        EXPECT_EQ(handle->getLTASManager(), &engine.getLTASManager());

        handle->initializeEngine();
        EXPECT_NE(engine.getToneGroupOutput(0), nullptr);
        EXPECT_NE(engine.getToneGroupOutput(1), nullptr);
        EXPECT_NE(engine.getToneGroupOutput(0), engine.getToneGroupOutput(1));
        ASSERT_NE(engine.getInputVolumeControl(), nullptr);
        EXPECT_NE(engine.getLTASManager().getClient(), nullptr);
        // The sine players sound at the playback volume.
        ASSERT_NE(engine.getWavePlayerAdapter(0), nullptr);
        ASSERT_NE(engine.getWavePlayerAdapter(1), nullptr);
        EXPECT_FLOAT_EQ(engine.getWavePlayerAdapter(0)->getGain(), 0.25f);
        EXPECT_FLOAT_EQ(engine.getWavePlayerAdapter(1)->getGain(), 0.25f);
        devices.midiVelocity = 64;
        handle->setPlaybackVolume(0.5f);
        EXPECT_FLOAT_EQ(engine.getWavePlayerAdapter(0)->getGain(), 0.5f * 64.0f / 127.0f);
        // The tone-generator input records at the generator's rate.
        EXPECT_EQ(devices.inputSamplingRate2, 48000);
        EXPECT_EQ(devices.supportedSampleRates, (std::vector<int32_t>{48000}));
    }
    FileSessionManager::MainAppWindow::setRegistered(nullptr);

    // Without a main window there is no volume control to make.
    auto handle = makeAppEngineIn(dir.path());
    handle->getDeviceOptionsManager().midiOutDeviceIndex = 0;
    handle->initializeEngine();
    EXPECT_EQ(handle->getImplementation()->getInputVolumeControl(), nullptr);
}

// The selected tones sound through the dispatcher until stopped; the
// engine's shut-down silences the tone outputs and lets the MIDI devices go.
TEST(AppEngineTest, SelectedFrequenciesSoundUntilStoppedAndShutDownSilencesTheTones)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    auto handle = makeAppEngineIn(dir.path());
    AppEngineImplementation& engine = *handle->getImplementation();
    engine.getDeviceOptionsManager().midiOutDeviceIndex = 0;
    handle->initializeEngine();
    FileSession* window = engine.createFileSession(true, nullptr);
    engine.setActiveFileSession(window, false);

    engine.startPlayingSelectedFrequencies();
    EXPECT_TRUE(engine.getToneDispatcher().isPlaying());
    EXPECT_TRUE(FileSessionOperations::isPlayingSelectedFrequencies());
    EXPECT_EQ(engine.getToneDispatcher().getActiveOwner(), &window->getImplementation()->getToneSelection());
    engine.stopPlayingSelectedFrequencies(false);
    EXPECT_FALSE(engine.getToneDispatcher().isPlaying());
    EXPECT_FALSE(FileSessionOperations::isPlayingSelectedFrequencies());

    engine.startPlayingSelectedFrequencies();
    handle->prepareShutdown();
    handle->shutdownEngine();
    EXPECT_FALSE(engine.getToneDispatcher().isPlaying());
    EXPECT_EQ(engine.getMidiOutDevice(), nullptr);
    for (int which : {0, 1}) {
        if (PortAudioPlayer* output = engine.getToneOutput(which)) {
            EXPECT_FALSE(output->isActive(true)) << which;
        }
    }
}

// The conversion and peak caches are kept beside the recordings' folder,
// which every start clears, so what they hold survives a start.
TEST(AppEngineTest, TheCachesSurviveTheClearingOfTheRecordingFolder)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    auto handle = makeAppEngineIn(dir.path());
    AppEngineImplementation& engine = *handle->getImplementation();
    engine.getDeviceOptionsManager().midiOutDeviceIndex = 0;
    engine.applySettings();
    const QString recordings = engine.getDeviceOptionsManager().recordingTempFolder;
    for (const QString& folder : {engine.getFileConverterCache().getBaseFolder(), engine.getPeakFileCache().getBaseFolder()}) {
        EXPECT_FALSE(folder.startsWith(recordings)) << folder.toStdString();
        ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("TnCache")));
        QFile kept(folder + QStringLiteral("TnCache/kept.wav"));
        ASSERT_TRUE(kept.open(QIODevice::WriteOnly));
    }
    handle->initializeEngine();
    EXPECT_TRUE(QFile::exists(engine.getFileConverterCache().getBaseFolder() + QStringLiteral("TnCache/kept.wav")));
}

TEST(AppEngineTest, OnlyTheHolderOfTheFolderLockClearsTheRecordingFolder)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString recordings = dir.filePath(QStringLiteral("TnTemp"));
    // A file in a store's folder, as a run leaves it.
    auto leaveFile = [&] {
        QDir().mkpath(recordings + QStringLiteral("/store00001"));
        markRecordingStoreFolder(recordings + QStringLiteral("/store00001"));
        QFile file(recordings + QStringLiteral("/store00001/take.raw"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    };
    leaveFile();
    auto first = makeAppEngineIn(dir.path());
    first->initializeEngine();
    EXPECT_FALSE(QDir(recordings).exists());
    EXPECT_TRUE(first->getImplementation()->holdsTempFolderLock());
    EXPECT_TRUE(first->getImplementation()->holdsRunningLock());

    leaveFile();
    {
        auto second = makeAppEngineIn(dir.path());
        second->initializeEngine();
        EXPECT_TRUE(QFile::exists(recordings + QStringLiteral("/store00001/take.raw")));
        EXPECT_FALSE(second->getImplementation()->holdsTempFolderLock());
    }
    first.reset();
    auto third = makeAppEngineIn(dir.path());
    third->initializeEngine();
    EXPECT_FALSE(QDir(recordings).exists());
}

TEST(AppEngineTest, HandleWithoutEngineIgnoresShutdownAndRegistrations)
{
    AppEngine handle;
    handle.prepareShutdown();
    handle.shutdownEngine();
    handle.clearPendingUpdates();
    DeviceProbe probe;   // the program-wide handle has no engine in tests
    handle.addDeviceChangeListener(&probe);
    handle.removeDeviceChangeListener(&probe);
    EXPECT_EQ(handle.getMainApp(), nullptr);
    EXPECT_EQ(handle.getLTASManager(), nullptr);
    EXPECT_FALSE(handle.tickFromFrameSwap());
    EXPECT_FALSE(handle.hasImplementation());
    AppEngineListener listener;   // current handle has no engine: not registered
    EXPECT_EQ(AppEngine::getCurrent(), &handle);
}

TEST(AppEngineTest, TemporaryHandleHandsCurrentBackAndStaleListenersStaySafe)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    auto program = makeAppEngineIn(dir.path());
    std::unique_ptr<AppEngineListener> joinedTemporary;
    {
        auto temporary = makeAppEngineIn(dir.path());
        EXPECT_EQ(AppEngine::getCurrent(), temporary.get());
        joinedTemporary = std::make_unique<AppEngineListener>();
        EXPECT_TRUE(temporary->getImplementation()->getAppEngineListeners().contains(joinedTemporary.get()));
    }
    EXPECT_EQ(AppEngine::getCurrent(), program.get());
    joinedTemporary.reset();   // its handle is gone: nothing to unregister

    AppEngineListener later;
    EXPECT_TRUE(program->getImplementation()->getAppEngineListeners().contains(&later));

    // The registry of UI listeners follows the same rule.
    struct UiProbe : CustomUIListener
    {
        int calls = 0;
        void onCustomUIChanged() override { ++calls; }
    } ui;
    EXPECT_EQ(CustomUIListener::getRegistry(), &program->getCustomUIListeners());
    program->getCustomUIListeners().add(&ui);   // already joined: one entry
    EXPECT_EQ(program->getCustomUIListeners().size(), 1u);
}

TEST(AppEngineTest, ListenersMayRegisterAndUnregisterDuringNotification)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    auto handle = makeAppEngineIn(dir.path());
    AppEngineImplementation& engine = *handle->getImplementation();

    struct Probe : AppEngineListener
    {
        std::function<void()> action;
        int calls = 0;
        void onAppEngineNotification() override
        {
            ++calls;
            if (action)
                action();
        }
    };
    auto first = std::make_unique<Probe>();
    auto second = std::make_unique<Probe>();
    Probe* secondRaw = second.get();
    std::unique_ptr<Probe> added;
    first->action = [&] {
        second.reset();                        // removed and destroyed mid-walk
        if (!added)
            added = std::make_unique<Probe>();  // joins, not called this walk
    };
    Probe* firstRaw = first.get();
    engine.notifyAppEngineListeners();
    EXPECT_EQ(firstRaw->calls, 1);
    EXPECT_EQ(added->calls, 0);
    EXPECT_FALSE(engine.getAppEngineListeners().contains(secondRaw));

    first->action = [&] { first.reset(); };   // removes itself
    engine.notifyAppEngineListeners();
    EXPECT_EQ(added->calls, 1);
    EXPECT_EQ(engine.getAppEngineListeners().size(), 1u);

    // Level listeners get the mean of the gathered values (0 with none).
    struct Level : InputLevelListener
    {
        float mean = -1, peak = -1;
        void onInputLevel(float m, float p) override { mean = m, peak = p; }
    } level;
    handle->addLevelMeterListener(&level);
    handle->addLevelMeterListener(&level);
    EXPECT_EQ(engine.getInputLevelListeners().size(), 1u);
    engine.getLevelReading() = {0.0, 0, 0.25f};
    engine.notifyInputLevelListeners();
    EXPECT_FLOAT_EQ(level.mean, 0.0f);
    EXPECT_FLOAT_EQ(level.peak, 0.25f);
    engine.getLevelReading() = {3.0, 4, 0.9f};
    engine.notifyInputLevelListeners();
    EXPECT_FLOAT_EQ(level.mean, 0.75f);
    handle->removeLevelMeterListener(&level);
    EXPECT_FALSE(engine.hasInputLevelListeners());
}

TEST(AppEngineTest, SessionExceptionsNameTheId)
{
    const DuplicateNameException duplicate(QStringLiteral("FileSession"), 7);
    EXPECT_EQ(duplicate.getMessage(), QStringLiteral("FileSession with the name '7' already exists."));
    const NotFoundException missing(QStringLiteral("FileSession"), -3);
    EXPECT_EQ(missing.getMessage(), QStringLiteral("FileSession with the name '-3' could not be found."));
    EXPECT_EQ(missing.getName(), QStringLiteral("-3"));
}

TEST(TimerTest, TicksUntilTheClientSaysNoAndKeepsItsIntervalWhileRunning)
{
    CountingTick client;
    client.trueTicks = 3;
    Timer timer(1);
    timer.setClient(&client);
    timer.start(1);
    timer.start(50);   // running: the interval stays
    EXPECT_EQ(timer.interval(), 1);
    spinUntil([&] { return !timer.isActive(); });
    EXPECT_EQ(client.ticks, 4);

    Timer orphan;
    orphan.start(1);
    spinUntil([&] { return !orphan.isActive(); });
    EXPECT_FALSE(orphan.isActive());

    const struct
    {
        int precision;
        int type;
    } cases[] = {{0, Qt::CoarseTimer}, {1, Qt::PreciseTimer}, {999, Qt::PreciseTimer}, {1000, Qt::VeryCoarseTimer}};
    for (const auto& c : cases)
        EXPECT_EQ(Timer(c.precision).timerType(), c.type) << c.precision;
}

TEST(RecorderFactoryTest, ChoosesTheRecorderByTheInput)
{
    struct Tagged : NullRecorder
    {
        explicit Tagged(int kind) : kind(kind) {}
        int kind;
    };
    DeviceOptionsManager devices;
    Options::QuillonOptions options(false);
    // Every engine installs the real makers; this test starts from none.
    RecorderFactory::setMakers({}, {});
    EXPECT_NE(dynamic_cast<NullRecorder*>(RecorderFactory::create(devices, options).get()), nullptr);
    RecorderFactory::setMakers([](DeviceOptionsManager&, Options::QuillonOptions&) { return std::make_unique<Tagged>(1); },
                               [](DeviceOptionsManager&, Options::QuillonOptions&) { return std::make_unique<Tagged>(2); });
    for (bool tone : {false, true}) {
        devices.setToneGeneratorInput(tone);
        auto recorder = RecorderFactory::create(devices, options);
        auto* tagged = dynamic_cast<Tagged*>(recorder.get());
        ASSERT_NE(tagged, nullptr);
        EXPECT_EQ(tagged->kind, tone ? 2 : 1);
    }
    RecorderFactory::setMakers({}, {});
}

// --- The start-up and shut-down steps of the application ------------------------

namespace
{
int threadCount()
{
    return QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size();
}
}

// The main window's close destroys the engine: when that returns, every
// thread the engine started (here the long-term average worker) has ended and
// the engine has logged its end; the handle then has no engine and a second
// call finds nothing to do.
TEST(AppEngineTest, DestroyImplementationEndsTheEngineBeforeItReturns)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString logPath = dir.filePath(QStringLiteral("log.txt"));
    LogFile::instance()->open(logPath, 3, true);
    const int threadsBefore = threadCount();
    auto handle = makeAppEngineIn(dir.path());
    handle->getDeviceOptionsManager().midiOutDeviceIndex = 0;
    handle->initializeEngine();
    handle->initializeAnalyzers();
    EngineTestSupport::openActiveSession(*handle->getImplementation(), dir, 44100);
    handle->getImplementation()->getLTASManager().startThread();
    EXPECT_GT(threadCount(), threadsBefore);

    handle->destroyImplementation();
    EXPECT_FALSE(handle->hasImplementation());
    EXPECT_EQ(handle->getImplementation(), nullptr);
    EXPECT_EQ(handle->getMainApp(), nullptr);
    EXPECT_EQ(handle->getLTASManager(), nullptr);
    EXPECT_EQ(handle->getCurrentState(), nullptr);
    EXPECT_LE(threadCount(), threadsBefore);
    EXPECT_TRUE(messageTexts(logPath).contains(QStringLiteral("AppEngine destroyed")));

    const int lines = messageTexts(logPath).size();
    handle->destroyImplementation();
    EXPECT_EQ(messageTexts(logPath).size(), lines);
    LogFile::resetForTesting();
}

// The application asks for the input volume control right after the
// engine's start, before its main window exists (the window registers
// itself when it is made): without a window nothing is made and nothing
// breaks; with one the control is made for it.
TEST(AppEngineTest, InputVolumeControlIsMadeOnlyForARegisteredWindow)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    auto handle = makeAppEngineIn(dir.path());
    handle->getDeviceOptionsManager().midiOutDeviceIndex = 0;
    handle->initializeEngine();
    AppEngineImplementation& engine = *handle->getImplementation();

    handle->createInputVolumeControl();
    EXPECT_EQ(engine.getInputVolumeControl(), nullptr);

    StubMainWindow window;
    FileSessionManager::MainAppWindow::setRegistered(&window);
    handle->createInputVolumeControl();
    EXPECT_NE(engine.getInputVolumeControl(), nullptr);
    handle->destroyImplementation();
    FileSessionManager::MainAppWindow::setRegistered(nullptr);
}

// The preset stores copy their current presets into the engine's records:
// the analysis dock's current analysis reports with the very record the
// facade hands out, and the vowel-chart record is the engine's own.
TEST(AppEngineTest, VowelChartAndAnalysisViewRecordsAreTheEnginesOwn)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    auto handle = makeAppEngineIn(dir.path());
    AppEngineImplementation& engine = *handle->getImplementation();
    EXPECT_EQ(&handle->getIPAChartData(), &engine.getIPAChartData());
    EXPECT_EQ(&handle->getAnalysisViewData(), &engine.getAnalysisViewData());

    handle->getDeviceOptionsManager().midiOutDeviceIndex = 0;
    handle->initializeEngine();
    handle->initializeAnalyzers();
    ASSERT_NE(handle->getAnalysisViewAdapter(), nullptr);
    EXPECT_EQ(&handle->getAnalysisViewAdapter()->getData(), &handle->getAnalysisViewData());
}

TEST(AppEngineTest, TheAudioFormatIsTheActiveFilesWhileItHoldsFramesElseTheRecordingFormat)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    struct Case
    {
        const char* what;
        int32_t fileFrames;   // -1: no session, 0: an empty one
        int32_t fileChannels;
        int32_t rate;
        int32_t channels;
    };
    // The device options ask for mono at 48 kHz; the file is 44.1 kHz.
    const Case cases[] = {
        {"no session", -1, 0, 48000, 1},
        {"an empty session", 0, 0, 48000, 1},
        {"a stereo file", 441, 2, 44100, 2},
        {"a mono file", 441, 1, 44100, 1},
    };
    for (const Case& c : cases) {
        auto handle = EngineTestSupport::makeEngine(dir.path());
        DeviceOptionsManager& devices = handle->getDeviceOptionsManager();
        devices.inputSamplingRate2 = 48000;
        devices.inputChannelFormat3 = 0;
        if (c.fileFrames == 0)
            handle->createFileSession(true, nullptr);
        else if (c.fileFrames > 0)
            EngineTestSupport::openActiveSession(*handle->getImplementation(), dir, c.fileFrames, c.fileChannels);
        const SampleFormatInfo format = handle->getAudioFormat();
        EXPECT_EQ(format.sampleRate, c.rate) << c.what;
        EXPECT_EQ(format.numChannels, c.channels) << c.what;
    }
}

TEST(AppEngineTest, LtasReadyTellsEverySessionAndTheToneDispatcherIsTheSessionsOwn)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    auto handle = EngineTestSupport::makeEngine(dir.path());
    FileSession* inactive = handle->createFileSession(false, nullptr);
    FileSession* active = EngineTestSupport::openActiveSession(*handle->getImplementation(), dir, 4410);
    for (FileSession* session : {inactive, active})
        session->getFreqViewModelInput()->clearPendingChanges();

    handle->onLtasReady();
    // Both spectrogram inputs are to show the new averages.
    for (FileSession* session : {inactive, active})
        EXPECT_LE(session->getFreqViewModelInput()->updateLevel, 6);

    ASSERT_NE(handle->getToneDispatcher(), nullptr);
    EXPECT_EQ(handle->getToneDispatcher(), active->getToneDispatcher());
}

TEST(AppEngineTest, AHandleWithoutAnEngineAnswersEmpty)
{
    AppEngine handle;
    EXPECT_FALSE(handle.canReuseActiveView());
    EXPECT_EQ(handle.getToneDispatcher(), nullptr);
    EXPECT_EQ(handle.getAudioFormat().sampleRate, 0);
    EXPECT_EQ(handle.getAudioFormat().numChannels, 0);
    handle.onLtasReady();
}

// A test's MIDI output stays the engine's through closing and reopening the
// MIDI devices, whatever the device options choose; the tone players take it
// on every opening and let it go on closing. Without an engine the handle
// hands out nothing.
TEST(AppEngineTest, ATestsMidiOutputSurvivesReopeningTheMidiDevices)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    auto handle = makeAppEngineIn(dir.path());
    AppEngineImplementation& engine = *handle->getImplementation();
    engine.getDeviceOptionsManager().midiOutDeviceIndex = 0;  // "no MIDI output"
    auto owned = std::make_unique<MidiOutDevice>();
    MidiOutDevice* device = owned.get();
    handle->setMidiOutDeviceForTest(std::move(owned));
    EXPECT_EQ(handle->getMidiOutDevice(), device);
    handle->openMidiDevices();
    EXPECT_EQ(handle->getMidiOutDevice(), device);
    EXPECT_EQ(engine.getMidiTonePlayer2().getDevice(), device);
    EXPECT_EQ(engine.getPianoMidiPlayer().getDevice(), device);
    ASSERT_NE(handle->getWavePlayer(), nullptr);
    EXPECT_EQ(handle->getWavePlayer(), engine.getWavePlayerAdapter(0));
    handle->closeMidiDevices();
    EXPECT_EQ(handle->getMidiOutDevice(), device);
    EXPECT_EQ(engine.getMidiTonePlayer2().getDevice(), nullptr);
    handle->restartMidiDevices();
    EXPECT_EQ(engine.getMidiTonePlayer2().getDevice(), device);

    AppEngine bare;
    EXPECT_EQ(bare.getMidiOutDevice(), nullptr);
    EXPECT_EQ(bare.getWavePlayer(), nullptr);
    bare.openMidiDevices();
}
