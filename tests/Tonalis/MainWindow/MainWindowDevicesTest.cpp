/*
 * Checks how the main window keeps its volume and colour-map sliders in step with the mixer, the
 * playback volume and the options, and how it reacts to device changes. SliderWindow adds the
 * sliders, and TestMixer sits behind the engine's input volume control, so a test can move a
 * slider and look at the mixer or do the reverse. MainWindowDeviceChangeTest adds a device list of
 * its own, which a test changes before it notifies the window. Device notices are handled after a
 * delay, so those tests measure real time and allow for coarse timers.
 */
#include "MainWindowTestSupport.h"
#include "Audio/FileManagerTestSupport.h"
#include "Devices/DeviceOptionsManager.h"
#include "Devices/MidiOutDevices.h"
#include "Devices/MixerVolumeControl.h"
#include "Devices/PortAudioSystem.h"
#include "Devices/Recorders.h"
#include "Devices/MessageCollectorTestSupport.h"
#include "Engine/AppEngineImplementation.h"
#include "Engine/AppEngineState.h"
#include "Options/AnalyzerData.h"
#include "Options/WindowLayout.h"
#include "Shell/StringTableQt.h"
#include "Views/ViewWidgets/WidgetTestSupport.h"
#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QStatusBar>
#include <QTest>
#include <QToolBar>
#include <functional>
#include <thread>

namespace {

using FileManagerTestSupport::LogCapture;
using MainWindowTestSupport::MainWindowFixture;
using MainWindowTestSupport::TestMainWindow;
using WidgetTestSupport::waitFor;

// The main window with the four sliders made and connected as the tool
// bars make them.
class SliderWindow : public TestMainWindow
{
public:
    using MainWindow::dynRangeTopSlider;
    using MainWindow::inputVolumeSlider;
    using MainWindow::masterVolumeSlider;
    using MainWindow::outputZoomSlider;

    // Each slider is connected after it has been made, so what happens while its range is set
    // reaches no handler. A new QSlider stands at 0, for instance, and the range 5 to 200 lifts it
    // to 5; connected earlier, that would write 5 into the options as the contrast. The ranges of
    // the two volume sliders are not final, as onMixerCtrlChange sets them.
    void makeSliders()
    {
        auto* bar = new QToolBar(this);
        bar->setObjectName(QStringLiteral("SliderTestBar"));
        addToolBar(bar);
        inputVolumeSlider = new LevelMeterSlider(bar);
        connect(inputVolumeSlider, &QSlider::valueChanged, this, &MainWindow::onSliderChangeInputVolume);
        dynRangeTopSlider = slider(bar, 0, 50);
        connect(dynRangeTopSlider, &QSlider::valueChanged, this, &MainWindow::onSliderChangeDynRangeTop);
        outputZoomSlider = slider(bar, 5, 200);
        connect(outputZoomSlider, &QSlider::valueChanged, this, &MainWindow::onSliderChangeOutputZoom);
        masterVolumeSlider = slider(bar, 0, 100);
        connect(masterVolumeSlider, &QSlider::valueChanged, this, &MainWindow::onSliderChangeMasterVolume);
        for (QSlider* s : std::initializer_list<QSlider*>{inputVolumeSlider, dynRangeTopSlider, outputZoomSlider,
                                                          masterVolumeSlider}) {
            s->setMinimumWidth(120);
            bar->addWidget(s);
        }
    }

private:
    // Makes a plain slider whose updateLabel signal refreshes the labels of the window. The caller
    // connects valueChanged itself, since the handler differs for each slider.
    TnSlider* slider(QWidget* parent, int minimum, int maximum)
    {
        auto* s = new TnSlider(parent);
        s->setOrientation(Qt::Horizontal);
        s->setRange(minimum, maximum);
        connect(s, &TnSlider::updateLabel, this, &MainWindow::updateSliderLabels);
        return s;
    }
};

// A mixer element of the input; optionally with coarser steps than the
// program asks for (it reports a little less than was set), and with a
// notice to the window on every write, as a system mixer gives.
class TestMixer : public PxMixerBackend
{
public:
    // Lives in the fixture and not in the mixer. The volume control can then drop the mixer and
    // open a new one, while the level and the count of writes carry on and stay within the test's
    // reach.
    struct State
    {
        float level = 0.4f;
        float step = 0.0f;
        int writes = 0;
        std::function<void()> onWrite;
    };
    explicit TestMixer(State& state) : state(state) {}
    // With a step of 0.01 a level set to 0.70 reads back as 0.69. The floor keeps a level smaller
    // than the step from turning negative.
    float getVolume() override { return std::max(0.0f, state.level - state.step); }
    // Clamps to 0 to 1 and counts the write before it gives the notice. The notice runs inside
    // this call, so the window hears of the change before its own slider handler has returned.
    void setVolume(float value) override
    {
        state.level = std::max(0.0f, std::min(1.0f, value));
        ++state.writes;
        if (state.onWrite)
            state.onWrite();
    }

private:
    State& state;
};

class MainWindowDevicesTest : public MainWindowFixture
{
protected:
    void SetUp() override
    {
        // Installed before the base fixture and the window are set up, so that a mixer opened on
        // the way is already the test's. Null for an output or with mixerPresent off means that
        // there is no mixer.
        PortMixerVolumeControl::setMixerOpenerForTesting([this](int, bool isInput) -> PxMixer* {
            if (!isInput || !mixerPresent)
                return nullptr;
            return makeMixer(std::make_unique<TestMixer>(mixer), nullptr);
        });
        MainWindowFixture::SetUp();
        window = std::make_unique<SliderWindow>();
        window->initMainWindow();
        engine->createInputVolumeControl();
        window->makeSliders();
    }

    // The reverse of SetUp. The opener refers to this fixture, so it must not stay installed once
    // the test object is gone; it goes last, when nothing is left that could ask for a mixer.
    void TearDown() override
    {
        window.reset();
        MainWindowFixture::TearDown();
        PortMixerVolumeControl::setMixerOpenerForTesting({});
    }

    // Valid once SetUp has created the input volume control in the engine.
    PortMixerVolumeControl& control() { return *engine->getInputVolumeControl(); }

    TestMixer::State mixer;
    bool mixerPresent = true;
    std::unique_ptr<SliderWindow> window;
};

TEST_F(MainWindowDevicesTest, AMixerChangeShowsTheInputVolumeOrDisablesTheSlider)
{
    ASSERT_NE(engine->getInputVolumeControl(), nullptr);
    const struct
    {
        const char* what;
        bool open;
        float level;
        bool enabled;
        int value;
    } cases[] = {
        {"an open mixer", true, 0.4f, true, 40},
        {"no mixer (a JACK device has none)", false, 0.4f, false, 0},
        {"open again", true, 0.87f, true, 87},
    };
    // The cases build on each other: the third shows that a slider disabled by the second comes
    // back. In the second the mixer level is still 0.4, yet the slider has to show 0.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        mixer.level = c.level;
        mixerPresent = c.open;
        control().open(0);
        ASSERT_EQ(control().isOpen(), c.open);
        // Counted after opening, so a write made by the open itself is not held against the
        // window.
        const int writes = mixer.writes;
        window->onMixerCtrlChange();
        EXPECT_EQ(window->inputVolumeSlider->isEnabled(), c.enabled);
        EXPECT_EQ(window->inputVolumeSlider->value(), c.value);
        if (c.open) {
            EXPECT_EQ(window->inputVolumeSlider->minimum(), 0);
            EXPECT_EQ(window->inputVolumeSlider->maximum(), 100);
        }
        // Shown with its signals blocked: nothing went back to the mixer.
        EXPECT_EQ(mixer.writes, writes);
    }
}

TEST_F(MainWindowDevicesTest, TheMasterSliderShowsThePlaybackVolumeOnFiveHundredSteps)
{
    DeviceOptionsManager& devices = engine->getDeviceOptionsManager();
    window->masterVolumeSlider->hide();
    // The slider was made with the range 0 to 100. The range has to grow before the value is set,
    // or 250 would be cut to 100, and the change of range must not write a volume back, which the
    // check of playbackVolume below would show.
    devices.playbackVolume = 0.5f;
    window->onMixerCtrlChange();
    // isHidden asks for the slider's own flag. isVisible would be false in any case, as the window
    // is not shown in this test.
    EXPECT_FALSE(window->masterVolumeSlider->isHidden());
    EXPECT_EQ(window->masterVolumeSlider->minimum(), 0);
    EXPECT_EQ(window->masterVolumeSlider->maximum(), 500);
    EXPECT_EQ(window->masterVolumeSlider->value(), 250);
    EXPECT_FLOAT_EQ(devices.playbackVolume, 0.5f);
    EXPECT_EQ(window->masterVolumeSlider->toolTip(), QStringLiteral("Master Volume for all audio playback: 50%"));

    const struct
    {
        int value;
        float volume;
        QString tip;
    } cases[] = {
        {500, 1.0f, QStringLiteral("Master Volume for all audio playback: 100%")},
        {0, 0.0f, QStringLiteral("Master Volume for all audio playback: 0%")},
        {123, 0.246f, QStringLiteral("Master Volume for all audio playback: 25%")},
        {250, 0.5f, QStringLiteral("Master Volume for all audio playback: 50%")},
    };
    // The volume is the value divided by 500: 123 gives 0.246, and the tip rounds 24.6 to 25 %.
    // Each value differs from the one before it, because setValue emits nothing for an unchanged
    // value.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        window->masterVolumeSlider->setValue(c.value);
        EXPECT_NEAR(devices.playbackVolume, c.volume, 1e-6);
        EXPECT_EQ(window->masterVolumeSlider->toolTip(), c.tip);
        EXPECT_EQ(window->masterVolumeSlider->tipLabel().text(), c.tip);
    }
}

// The mixer here reports 1 % less than was set, so an echo of the
// window's own write would move the slider back by one.
TEST_F(MainWindowDevicesTest, TheInputSliderWritesTheMixerOnlyForANewValueAndIgnoresItsEcho)
{
    window->onMixerCtrlChange();
    ASSERT_EQ(window->inputVolumeSlider->value(), 40);
    mixer.step = 0.01f;
    int echoes = 0;
    // Runs within the mixer write, so the echo arrives while the slider handler is still at work.
    // It reads 0.69 back where 0.70 was set.
    mixer.onWrite = [&] {
        ++echoes;
        window->onInputVolumeChanged();
    };
    window->inputVolumeSlider->setValue(70);
    EXPECT_EQ(mixer.writes, 1);
    EXPECT_EQ(echoes, 1);
    EXPECT_NEAR(mixer.level, 0.70f, 1e-6);
    EXPECT_EQ(window->inputVolumeSlider->value(), 70) << "the echo was taken for an outside change";

    // A change from outside is shown.
    mixer.onWrite = nullptr;
    // The reading is the same 0.69 as in the echo, but now no write of the window is under way, so
    // the slider follows it to 69.
    window->onInputVolumeChanged();
    EXPECT_EQ(window->inputVolumeSlider->value(), 69);

    // Moving to the volume the mixer has writes nothing.
    window->onSliderChangeInputVolume(69);
    EXPECT_EQ(mixer.writes, 1);
    // The handler is called directly because setValue(69) on a slider that stands at 69 would emit
    // nothing and prove nothing. 12 differs from the 69 the mixer reports and is written.
    window->onSliderChangeInputVolume(12);
    EXPECT_EQ(mixer.writes, 2);
    EXPECT_NEAR(mixer.level, 0.12f, 1e-6);
}

TEST_F(MainWindowDevicesTest, AMixerNoticeFromAnotherThreadIsHandledInTheGuiThread)
{
    window->onMixerCtrlChange();
    ASSERT_EQ(window->inputVolumeSlider->value(), 40);
    // Set before the thread starts, so the two threads do not touch the level at the same time.
    mixer.level = 0.6f;
    std::thread notifier([this] { window->onInputVolumeChanged(); });
    // After the join the notice has been given in full, but it is merely queued: this thread has
    // not handled events since, so the slider must still show 40.
    notifier.join();
    EXPECT_EQ(window->inputVolumeSlider->value(), 40) << "a widget was touched outside the GUI thread";
    // Delivers just the calls queued for the window, without running a whole event loop.
    QCoreApplication::sendPostedEvents(window.get(), QEvent::MetaCall);
    EXPECT_EQ(window->inputVolumeSlider->value(), 60);
}

// Counts the colour-map notifications of the options record.
struct ZoomCounter : Options::OutputZoomListener
{
    void onOutputZoomChanged() override { ++count; }
    int count = 0;
};

TEST_F(MainWindowDevicesTest, TheColourMapSlidersWriteTheOptionsOnlyWhenTheyDiffer)
{
    Options::QuillonOptions& options = engine->getOptions();
    ZoomCounter counter;
    // The options keep a pointer to the counter, a local variable, so it has to be taken off again
    // at the end of the test.
    options.addOutputZoomListener(&counter);
    options.analyzerData.setColorMapTop(-30);
    options.analyzerData.setColorMapRange(60);
    // Brightness is stored with its sign turned: slider 20 means a top of -20 dB. Contrast is
    // stored as it is. The cases run in order on the same options, so the contrast cases still
    // expect the top of 0 left by the second. The two least values come after larger ones, since a
    // slider that already stands there would emit nothing.
    const struct
    {
        const char* what;
        TnSlider* slider;
        int value;
        double top, range;
        int notices;
        QString tip;
    } cases[] = {
        {"brightness", window->dynRangeTopSlider, 20, -20, 60, 1, QStringLiteral("Dynamic Range Top (Brightness): -20 dB")},
        {"brightness at 0", window->dynRangeTopSlider, 0, 0, 60, 1, QStringLiteral("Dynamic Range Top (Brightness): 0 dB")},
        {"contrast", window->outputZoomSlider, 150, 0, 150, 1, QStringLiteral("Displayed Dynamic Range (Contrast): 150 dB")},
        {"contrast at its least", window->outputZoomSlider, 5, 0, 5, 1, QStringLiteral("Displayed Dynamic Range (Contrast): 5 dB")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        counter.count = 0;
        c.slider->setValue(c.value);
        EXPECT_DOUBLE_EQ(options.analyzerData.colorMapTop, c.top);
        EXPECT_DOUBLE_EQ(options.analyzerData.colorMapRange, c.range);
        EXPECT_EQ(counter.count, c.notices);
        EXPECT_EQ(c.slider->toolTip(), c.tip);
        // The same value again is no change.
        counter.count = 0;
        // The notice has moved both sliders to the options by now, the contrast slider to 60 in
        // the first case. Both direct calls therefore pass what is already stored and must not
        // notify again.
        window->onSliderChangeDynRangeTop(window->dynRangeTopSlider->value());
        window->onSliderChangeOutputZoom(window->outputZoomSlider->value());
        EXPECT_EQ(counter.count, 0);
    }
    options.removeOutputZoomListener(&counter);
}

TEST_F(MainWindowDevicesTest, ColourMapOptionsMoveTheSlidersTruncatedAndClamped)
{
    Options::QuillonOptions& options = engine->getOptions();
    // -30.7 puts the slider at 30, not 31, and the options end at -30, so the fraction is lost on
    // both sides. Values outside are held to -50 to 0 for the top and 5 to 200 for the range: -75
    // becomes -50, and a range of 1 becomes 5.
    const struct
    {
        const char* what;
        double setTop, setRange;
        int topSlider, rangeSlider;
        double top, range;  // the options afterwards
        QString topTip;
    } cases[] = {
        {"whole numbers", -20, 60, 20, 60, -20, 60, QStringLiteral("Dynamic Range Top (Brightness): -20 dB")},
        {"fractions end up truncated", -30.7, 80.9, 30, 80, -30, 80, QStringLiteral("Dynamic Range Top (Brightness): -30 dB")},
        {"outside the range, clamped by the options", -75, 300, 50, 200, -50, 200,
         QStringLiteral("Dynamic Range Top (Brightness): -50 dB")},
        {"below the least range", 5, 1, 0, 5, 0, 5, QStringLiteral("Dynamic Range Top (Brightness): 0 dB")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        options.analyzerData.setColorMapTop(c.setTop);
        options.analyzerData.setColorMapRange(c.setRange);
        // Calls the listeners, the window among them; the sliders are compared only after that.
        options.notifyOutputZoomChanged();
        EXPECT_EQ(window->dynRangeTopSlider->value(), c.topSlider);
        EXPECT_EQ(window->outputZoomSlider->value(), c.rangeSlider);
        EXPECT_DOUBLE_EQ(options.analyzerData.colorMapTop, c.top);
        EXPECT_DOUBLE_EQ(options.analyzerData.colorMapRange, c.range);
        EXPECT_EQ(window->dynRangeTopSlider->toolTip(), c.topTip);
    }
}

TEST_F(MainWindowDevicesTest, SlidersThatWentAreSkipped)
{
    // The members are guarded pointers, which turn null when their widget is deleted, as happens
    // when a tool bar is taken down. Every call below has to get by without the sliders.
    delete window->inputVolumeSlider.data();
    delete window->masterVolumeSlider.data();
    delete window->dynRangeTopSlider.data();
    delete window->outputZoomSlider.data();
    const float volume = engine->getDeviceOptionsManager().playbackVolume;
    window->onMixerCtrlChange();
    window->updateSliderLabels();
    window->onSliderChangeMasterVolume(3);
    engine->getOptions().notifyOutputZoomChanged();
    window->onChangeFrequencyRange();
    // Not even the direct call with 3 may change the volume once the slider is gone.
    EXPECT_FLOAT_EQ(engine->getDeviceOptionsManager().playbackVolume, volume);
}

TEST_F(MainWindowDevicesTest, DeviceNoticesWithinASecondLeadToOneCheckAfterTheLast)
{
    LogCapture log(3);
    const QString processing = QStringLiteral("processing device change");
    QElapsedTimer sinceLast;
    // The notices come at about 0, 400 and 800 ms, and each has to start the delay anew. A delay
    // counted from the first one would end at 1500 ms, some 700 ms after the last, and so within
    // the wait of 1100 ms below.
    for (int i = 0; i < 3; ++i) {
        // Time itself: the notices come closer together than the check delay.
        if (i > 0)
            QTest::qWait(400);
        window->onSystemDeviceChange();
        sinceLast.start();
    }
    // (The log writes a line repeated at once only the first time.)
    EXPECT_TRUE(log.contains(QStringLiteral("starting device change timer")));
    // Time itself is tested: no check before the delay after the last notice.
    QTest::qWait(1100);
    // On a busy machine the wait may last so long that the check is rightly due. The negative
    // check is skipped then; 1425 ms is 95 % of 1500 ms.
    if (sinceLast.elapsed() < 1425) {
        EXPECT_FALSE(log.contains(processing)) << "checked before 1500 ms had passed";
    }
    ASSERT_TRUE(waitFor([&] { return log.contains(processing); }));
    // Qt's coarse timers may fire up to 5 % early.
    EXPECT_GE(sinceLast.elapsed(), 1425);
    // Time itself is tested: no second check follows.
    QTest::qWait(300);
    EXPECT_EQ(log.entries().count(processing), 1);
}

// The devices come from a stand-in list; the engine waits for work, as
// between recordings.
class MainWindowDeviceChangeTest : public MainWindowDevicesTest
{
protected:
    // Reports a successful start without opening a device, so the engine has a recorder while no
    // sound hardware is involved.
    class SilentRecorder : public RecorderBase
    {
    public:
        bool start() override { return true; }
        void stop(bool) override {}
        void setClient(RecorderClient*) override {}
    };

    // The MIDI listers and the device list are replaced before the base SetUp, so that the window
    // and the engine start out with the card in the list. The list is fetched again at each
    // request, so a later setDevices shows at the next scan.
    void SetUp() override
    {
        MidiPortListing::setListers({}, {});
        PortAudioSystem::ensureInitialised();
        PortAudioSystem::setDeviceListOverrideForTesting([this]() { return devices; });
        setDevices(true);
        MainWindowDevicesTest::SetUp();
        AppEngineImplementation* implementation = engine->getImplementation();
        implementation->setFilePlayer(std::make_unique<EngineTestSupport::IdlePlayer>());
        implementation->setRecorder(std::make_unique<SilentRecorder>());
        implementation->switchToState(AppEngineState::WaitingType);
        // Scanned first and remembered second, so that the list kept for later comparison is the
        // one with the card.
        implementation->getDeviceOptionsManager().scanDevices(false);
        implementation->rememberDeviceList();
        // The window hears the engine of the program; here it is the test's.
        engine->addDeviceChangeListener(window.get());
    }

    void TearDown() override
    {
        // Before the window is destroyed, as the engine would be left with a pointer to it. The
        // real device list and MIDI listers come back after that.
        engine->removeDeviceChangeListener(window.get());
        MainWindowDevicesTest::TearDown();
        PortAudioSystem::setDeviceListOverrideForTesting({});
        installRtMidiPortListers();
    }

    // Changes the test's list and nothing else: the window notices it after onSystemDeviceChange
    // and the delay. Without the card the list is empty and both defaults are -1, while with it
    // they are 0, the card's index.
    void setDevices(bool withCard)
    {
        devices.devices.clear();
        if (withCard) {
            PortAudioSystem::DeviceInfo card;
            card.index = 0;
            card.hostApiType = PortAudioSystem::hostApiAlsa;
            card.hostApiName = "ALSA";
            card.rawName = "USB Audio: - (hw:1,0)";
            card.name = QString::fromUtf8(card.rawName);
            card.maxInputChannels = 2;
            card.maxOutputChannels = 2;
            card.defaultSampleRate = 44100.0;
            devices.devices.push_back(card);
        }
        devices.defaultInputDevice = withCard ? 0 : -1;
        devices.defaultOutputDevice = devices.defaultInputDevice;
    }

    PortAudioSystem::DeviceList devices;
};

TEST_F(MainWindowDeviceChangeTest, UnpluggingTheRecordingDeviceDisablesTheInputSliderAfterTheDelay)
{
    control().open(engine->getDeviceOptionsManager().getInputPaDevice());
    window->onMixerCtrlChange();
    ASSERT_TRUE(window->inputVolumeSlider->isEnabled());
    ASSERT_EQ(window->inputVolumeSlider->value(), 40);

    // The mixer and the device list are replaced separately, so both have to lose the card for an
    // unplugged device.
    mixerPresent = false;
    setDevices(false);
    QElapsedTimer clock;
    clock.start();
    // The one notice given for the change. The slider may stay enabled until the delay ends, even
    // though the device has already gone.
    window->onSystemDeviceChange();
    // Time itself is tested: the slider stays as it is until the delay has run out.
    QTest::qWait(1000);
    if (clock.elapsed() < 1425) {
        EXPECT_TRUE(window->inputVolumeSlider->isEnabled()) << "the check ran before the delay";
    }
    ASSERT_TRUE(waitFor([&] { return !window->inputVolumeSlider->isEnabled(); }));
    EXPECT_GE(clock.elapsed(), 1425);
    EXPECT_EQ(window->inputVolumeSlider->value(), 0);
    EXPECT_FALSE(control().isOpen());

    // Plugged in again, the slider comes back with the device's volume.
    mixerPresent = true;
    mixer.level = 0.55f;
    setDevices(true);
    window->onSystemDeviceChange();
    ASSERT_TRUE(waitFor([&] { return window->inputVolumeSlider->isEnabled(); }));
    EXPECT_EQ(window->inputVolumeSlider->value(), 55);
}

// The recording device goes while the level meter runs (an audio server
// that stopped takes its devices along): the list falls back to the tone
// generator, and the check after the delay raises no box; only Record says
// that there is nothing to record from.
TEST_F(MainWindowDeviceChangeTest, ARecordingDeviceThatWentRaisesNoBoxUntilRecordIsPressed)
{
    StringTableQt strings;
    DeviceTestSupport::MessageCollector messages;
    AppEngineImplementation* implementation = engine->getImplementation();
    DeviceOptionsManager& options = implementation->getDeviceOptionsManager();
    // Takes the place of the silent recorder, which would start without a device and have nothing
    // to report.
    implementation->setRecorder(std::make_unique<PortAudioRecorder>(options));
    // Listens to the level meter and drops the levels. The engine keeps a pointer to it, so it is
    // taken off before the test ends.
    struct Levels : InputLevelListener
    {
        void onInputLevel(float, float) override {}
    } levels;
    implementation->addLevelMeterListener(&levels);
    implementation->getOptions().enableLevelMeter = true;
    engine->enableInputMonitoring();

    LogCapture log(3);
    setDevices(false);
    window->onSystemDeviceChange();
    ASSERT_TRUE(waitFor([&] { return log.contains(QStringLiteral("processing device change")); }));
    ASSERT_FALSE(options.hasSystemInputDevice());
    ASSERT_TRUE(options.isToneGeneratorInput()) << "the list's only entry is chosen";
    // Called by hand as the timer would call it, now that no system input is left. This has to
    // fail quietly, or a box would come up without the user having asked for anything.
    engine->startLevelMeter();  // the window's level-meter timer
    QTest::qWait(100);
    EXPECT_TRUE(messages.shown.isEmpty()) << messages.shown.join(QStringLiteral("\n")).toStdString();

    implementation->startRecording();
    // The whole list is compared: one message from the recording attempt and nothing earlier from
    // the level meter.
    EXPECT_EQ(messages.shown,
              QStringList{QStringLiteral("Cannot record because there are no recording devices present.")});
    implementation->removeLevelMeterListener(&levels);
}

// A notice (an audio connection that was lost while nothing recorded) is a
// line on the status bar beside the readouts; no window opens for it.
TEST_F(MainWindowDevicesTest, ANoticeIsALineOnTheStatusBar)
{
    // Adds the status bar to what the layout already shows, before the bar is created.
    engine->getOptions().windowLayout.windowVisibility |= WindowVisibility::StatusBar;
    MainStatusBar& bar = window->getMainStatusBar();
    bar.createStatusBar(*window);
    ASSERT_NE(bar.getStatusBar(), nullptr);
    bar.getLabel(MainStatusBar::Time)->setText(QStringLiteral("Time: 0:01.000"));
    window->resize(900, 240);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    const QString text = QStringLiteral("The audio connection was interrupted.");
    bar.showNotice(text);
    EXPECT_EQ(bar.getStatusBar()->currentMessage(), text);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    // While a message is shown, QStatusBar hides the widgets added with addWidget and keeps the
    // permanent ones. This fails if the readout becomes an ordinary entry. The window has to be on
    // screen first, as isVisible is false in a hidden window.
    EXPECT_TRUE(bar.getLabel(MainStatusBar::Time)->isVisible()) << "the readouts stay";
    QTest::qWait(100);
    saveScreenshot(*window, QStringLiteral("MainWindowStatusNotice"));
}

TEST_F(MainWindowDevicesTest, ScreenshotOfTheSliders)
{
    engine->getDeviceOptionsManager().playbackVolume = 0.8f;
    engine->getOptions().analyzerData.setColorMapTop(-20);
    engine->getOptions().analyzerData.setColorMapRange(60);
    engine->getOptions().notifyOutputZoomChanged();
    window->onMixerCtrlChange();
    window->resize(700, 200);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    // The level is kept at once; the grab paints it.
    window->inputVolumeSlider->onInputLevel(0.25f, 0.5f);
    saveScreenshot(*window, QStringLiteral("MainWindowSliders"));
    // A top of -20 dB stands at 20, and a volume of 0.8 at 0.8 * 500 = 400.
    EXPECT_EQ(window->dynRangeTopSlider->value(), 20);
    EXPECT_EQ(window->masterVolumeSlider->value(), 400);
}

} // namespace
