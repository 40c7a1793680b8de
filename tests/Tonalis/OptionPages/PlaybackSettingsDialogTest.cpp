/*
 * Tests the playback page against a real engine whose MIDI output is replaced by a recorder. What
 * the page sends runs through the engine into the recorder's log, and a test reads it back by kind
 * of message; sine tones are looked up on the engine's wave player instead. The page works on a
 * fake sheet that notes its commits, so a test can tell the engine's record, the working copy and
 * the commits apart. The tuning is shared by the whole process, which is why the fixture saves and
 * restores it.
 */
#include "OptionPages/PlaybackSettingsDialog.h"
#include "Analysis/FrequencyConversion.h"
#include "Devices/MidiOutDevices.h"
#include "Tonalis/OptionPages/DevicePageTestSupport.h"
#include "Options/QuillonOptions.h"
#include "Platform/ResourcePath.h"
#include "Shell/StringTableQt.h"
#include "Support/EngineTestSupport.h"
#include "Tones/ToneSources.h"
#include "ui_PlaybackSettingsForm.h"
#include <QAbstractItemView>
#include <QApplication>
#include <QCursor>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

using DevicePageTestSupport::DevicePageApp;
using DevicePageTestSupport::FakeDeviceSheet;

namespace {

// The engine's MIDI output in these tests: writes down what it is sent.
class PlaybackRecordingMidiOut : public MidiOutDevice
{
public:
    struct Message
    {
        char kind;  // 'p' program, 'n' note on, 'o' note off, 'a' all notes off, 'b' bend
        int channel;
        int value;
        int value2;
    };
    void programChange(int channel, int program) override { log.push_back({'p', channel, program, 0}); }
    void noteOn(int channel, int key, int velocity) override { log.push_back({'n', channel, key, velocity}); }
    void noteOff(int channel, int key) override { log.push_back({'o', channel, key, 0}); }
    void allNotesOff(int channel) override { log.push_back({'a', channel, 0, 0}); }
    void pitchBend(int channel, int value) override { log.push_back({'b', channel, value, 0}); }

    // Keeps the order of sending, so back() of the result is the latest message of that kind.
    std::vector<Message> of(char kind) const
    {
        std::vector<Message> found;
        for (const Message& m : log)
            if (m.kind == kind)
                found.push_back(m);
        return found;
    }

    std::vector<Message> log;
};

class PlaybackSettingsDialogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Numbers shown as text, as in the tooltip compared below, then do not depend on the
        // machine's locale.
        QLocale::setDefault(QLocale::c());
        ASSERT_TRUE(dir.isValid());
        engine = EngineTestSupport::makeEngine(dir.path());
        engine->setMainApp(&app);
        auto device = std::make_unique<PlaybackRecordingMidiOut>();
        // Taken before the move, which hands the device over to the engine; the fixture only looks
        // at it from then on.
        midi = device.get();
        engine->setMidiOutDeviceForTest(std::move(device));
        engine->openMidiDevices();
        reference = FrequencyConverter::instance().a1Freq;
    }

    void TearDown() override
    {
        // The page goes first because it was built on the sheet.
        page.reset();
        sheet.reset();
        FrequencyConverter::instance().a1Freq = reference;
        // The tables are computed from a1Freq; without a rebuild they would keep the tuning of the
        // test just run.
        FrequencyConverter::instance().rebuildTables();
        engine->setMainApp(nullptr);
    }

    // Replaces the sheet before the page, so a page still open from an earlier call must be reset
    // first or it would outlive its sheet. The reference returned is good until the page is reset.
    PlaybackSettingsDialog& openPage()
    {
        sheet = std::make_unique<FakeDeviceSheet>(*engine);
        page = std::make_unique<PlaybackSettingsDialog>(sheet.get());
        // Without a parent the page is a window of its own, and the unique_ptr is its only owner.
        page->setParent(nullptr);
        page->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(page.get()));
        // Armed last, so that filling the controls and showing the page do not count as edits.
        page->arm();
        return *page;
    }

    QTemporaryDir dir;
    StringTableQt strings;
    DevicePageApp app;
    std::unique_ptr<AppEngine> engine;
    PlaybackRecordingMidiOut* midi = nullptr;
    std::unique_ptr<FakeDeviceSheet> sheet;
    std::unique_ptr<PlaybackSettingsDialog> page;
    double reference = 440.0;
};

TEST_F(PlaybackSettingsDialogTest, TheMidiTestSoundsF4OfTheTuningWhileHeld)
{
    struct Case
    {
        double a4;
        int key;
        int bend;
    };
    // F4 lies four semitones below A4. A tuning of 442 Hz is 7.85 cents above 440, so key 65 is
    // bent up: with a bend range of two semitones, 7.85 * 8192 / 200 = 322. A tuning of 415 Hz is
    // 101.27 cents below, nearer to key 64, which then needs -1.27 cents, or -52.
    const Case cases[] = {{442.0, 65, 322}, {415.0, 64, -52}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "A4 = " << c.a4);
        FrequencyConverter::instance().a1Freq = c.a4;
        FrequencyConverter::instance().rebuildTables();
        engine->getDeviceOptionsManager().midiOutInstrument = 40;  // "Violin"
        PlaybackSettingsDialog& p = openPage();
        ASSERT_EQ(p.form().m_midiOutInstrument->currentText(), QStringLiteral("Violin"));
        midi->log.clear();
        QTest::mousePress(p.form().m_testMidiOutputButton, Qt::LeftButton);
        std::vector<int> programChannels;
        for (const auto& m : midi->of('p')) {
            EXPECT_EQ(m.value, 40);
            programChannels.push_back(m.channel);
        }
        // Channels 1 to 14 get the instrument, once each and in ascending order; 0 and 15 get
        // none.
        EXPECT_EQ(programChannels, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14}));
        const auto notes = midi->of('n');
        ASSERT_EQ(notes.size(), 1u);
        EXPECT_EQ(notes[0].value, c.key);
        const auto bends = midi->of('b');
        ASSERT_FALSE(bends.empty());
        EXPECT_EQ(bends.back().channel, notes[0].channel);
        EXPECT_EQ(bends.back().value, c.bend);
        EXPECT_EQ(p.testPlayer().getSounding().size(), 1u);
        QTest::mouseRelease(p.form().m_testMidiOutputButton, Qt::LeftButton);
        EXPECT_TRUE(p.testPlayer().getSounding().empty());
        // Either way of silencing the note is accepted: a note off for its key or all notes off on
        // its channel.
        bool stopped = false;
        for (const auto& m : midi->log)
            stopped = stopped || (m.kind == 'o' && m.value == c.key) || (m.kind == 'a' && m.channel == notes[0].channel);
        EXPECT_TRUE(stopped);
        EXPECT_FALSE(p.isModified());
        page.reset();
    }
}

// The pure sine is no MIDI program: no program change goes out, and the
// test tone sounds on the sine player.
TEST_F(PlaybackSettingsDialogTest, ThePureSineTestsOnTheSinePlayer)
{
    engine->getDeviceOptionsManager().midiOutInstrument = -1;
    PlaybackSettingsDialog& p = openPage();
    ASSERT_EQ(p.form().m_midiOutInstrument->currentText(), QStringLiteral("Pure Sine Wave"));
    WavePlayerAdapter* sine = engine->getWavePlayer();
    ASSERT_NE(sine, nullptr);
    midi->log.clear();
    p.OnBnPressedTestMidioutput();
    EXPECT_TRUE(midi->of('p').empty());
    EXPECT_TRUE(midi->of('n').empty());
    ASSERT_EQ(sine->getTones().size(), 1u);
    EXPECT_NEAR(sine->getTones()[0].frequency, FrequencyConverter::instance().noteFrequency(53), 0.01);
    p.OnBnReleasedTestMidioutput();
    EXPECT_TRUE(sine->getTones().empty());
}

TEST_F(PlaybackSettingsDialogTest, TheVolumesActOnTheEngineAtOnce)
{
    PlaybackSettingsDialog& p = openPage();
    // Reaches the engine's record and the sheet's working copy together and does not count as an
    // edit. The MIDI velocity below also lands in both but marks the page modified.
    p.form().m_masterVolume->setValue(125);
    EXPECT_FLOAT_EQ(engine->getDeviceOptionsManager().playbackVolume, 0.25f);
    EXPECT_FLOAT_EQ(sheet->edited.playbackVolume, 0.25f);
    EXPECT_EQ(p.form().m_masterVolume->toolTip(), QStringLiteral("Set the Master Volume for all audio playback: 25%"));
    EXPECT_FALSE(p.isModified());

    p.form().m_midiVolume->setValue(90);
    EXPECT_EQ(engine->getDeviceOptionsManager().midiVelocity, 90);
    EXPECT_EQ(sheet->edited.midiVelocity, 90);
    EXPECT_TRUE(p.isModified());
    p.resize(p.sizeHint().expandedTo(QSize(407, 407)));
    DevicePageTestSupport::saveScreenshot(p, QStringLiteral("PlaybackSettingsDialog"));
}

// Closing the sheet without a change still writes the instruments and the
// loop flag, tells the options listeners and reopens the MIDI devices.
TEST_F(PlaybackSettingsDialogTest, OnOKWritesEvenUnmodified)
{
    DeviceOptionsManager& options = engine->getDeviceOptionsManager();
    options.midiOutInstrument = 40;
    options.tonePlayerInstrument = -1;
    engine->getOptions().loopSelection = false;
    PlaybackSettingsDialog& p = openPage();
    p.form().m_midiOutInstrument->setCurrentIndex(p.form().m_midiOutInstrument->findText(QStringLiteral("Cello")));
    p.form().m_overtoneInstrument->setCurrentIndex(
        p.form().m_overtoneInstrument->findText(QStringLiteral("Percussive")));
    // Percussive is a heading in the list and no instrument; choosing it moves on to an instrument
    // of that group, program 112.
    EXPECT_EQ(p.form().m_overtoneInstrument->currentText(), QStringLiteral("Tinkle Bell")) << "a category passes on";
    p.form().m_loopSelection->setChecked(true);
    p.OnOK();
    EXPECT_EQ(options.midiOutInstrument, 42);
    EXPECT_EQ(options.tonePlayerInstrument, 112);
    EXPECT_TRUE(engine->getOptions().loopSelection);
    ASSERT_EQ(sheet->commits.size(), 1u);
    EXPECT_FALSE(sheet->commits[0].withRecordingFormat);
    EXPECT_FALSE(sheet->commits[0].folder.has_value());
    EXPECT_EQ(engine->getMidiOutDevice(), midi) << "the MIDI devices were opened again";

    // Clearing the flag by hand makes sure that the second OnOK runs on an unmodified page.
    p.clearModified();
    p.OnOK();
    EXPECT_EQ(sheet->commits.size(), 2u) << "unmodified";
}

// The speaker test's sound is made at build time into the resources.
TEST_F(PlaybackSettingsDialogTest, TheSpeakerTestSoundIsAmongTheResources)
{
    PlaybackSettingsDialog& p = openPage();
    EXPECT_FALSE(p.form().m_testWaveOutputButton->icon().isNull());
    SoundFilePlayer player(engine->getDeviceOptionsManager(), QString());
    EXPECT_TRUE(player.open(getResourcePathString(QStringLiteral("speakertest.ogg"))));
}

// Resting the mouse on a row of the open instrument list sounds F4 with
// that instrument through the MIDI output (the sine row on the sine
// player); the preview changes nothing on the page. The page may then be
// destroyed with the list still open.
TEST_F(PlaybackSettingsDialogTest, TheInstrumentUnderTheMouseIsPreviewed)
{
    // Puts the real pointer at a fixed place before the list opens, so the outcome does not hang
    // on where it happened to be.
    QCursor::setPos(1270, 1010);
    engine->getDeviceOptionsManager().midiOutInstrument = 0;
    PlaybackSettingsDialog& p = openPage();
    MidiInstrumentCombo* combo = p.form().m_midiOutInstrument;
    combo->showPopup();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(combo->view()->window()));
    midi->log.clear();
    QAbstractItemView* view = combo->view();
    const QModelIndex violin = view->model()->index(combo->findText(QStringLiteral("Violin")), 0);
    // A row scrolled out of sight has no place in the visible viewport to send the mouse to.
    view->scrollTo(violin);
    const QPoint at = view->visualRect(violin).center();
    QMouseEvent move(QEvent::MouseMove, at, view->viewport()->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    // Sent to the viewport, where an item view receives its mouse events; the local position is in
    // viewport coordinates too.
    QApplication::sendEvent(view->viewport(), &move);
    // The preview starts only after the mouse has rested, so the test polls for the first note.
    QTRY_VERIFY_WITH_TIMEOUT(!midi->of('n').empty(), 5000);
    const auto programs = midi->of('p');
    ASSERT_FALSE(programs.empty());
    EXPECT_EQ(programs.back().value, 40);
    EXPECT_EQ(programs.back().channel, 14);
    EXPECT_EQ(midi->of('n').size(), 1u);
    EXPECT_EQ(p.testPlayer().getSounding().size(), 1u);
    EXPECT_EQ(getSelectedMidiProgram(combo), 0) << "a preview chooses nothing";
    EXPECT_FALSE(p.isModified());
    // Destroys the page while the list is open and the note still sounds; TearDown then finds no
    // page left to reset.
    page.reset();
}

}  // namespace
