// Generating a sound into the recording session: the engine's tone-generator
// record decides the length, the transport stops first, and the sound is one
// undoable step at the end of the audio.
#include "Audio/Command.h"
#include "Audio/DataSources.h"
#include "Audio/FileManagerTestSupport.h"
#include "Engine/AppEngine.h"
#include "Engine/AppEngineImplementation.h"
#include "Sessions/FileSession.h"
#include "Sessions/SessionEngineServices.h"
#include "Support/EngineTestSupport.h"
#include "Tones/ToneGeneratorOptions.h"
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Counts the stops the session asks of the engine.
struct CountingTransport : SessionTransportControl
{
    void stopPlaybackAndRecording() override { ++stops; }
    void stopPlayingSelectedFrequencies() override {}
    int stops = 0;
};

class GeneratedSoundTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        handle = EngineTestSupport::makeEngine(dir.path());
        engine = handle->getImplementation();
        engine->setTransportTestHook(&transport);
        DeviceOptionsManager& devices = handle->getDeviceOptionsManager();
        devices.inputSamplingRate2 = 48000;
        devices.inputChannelFormat3 = 0;  // mono
        devices.inputBitDepthType = 0;    // 16-bit
        // A plain sine keeps the render short.
        Options::ToneGeneratorOptions& tone = engine->getToneGeneratorOptions();
        tone.waveformType = Options::ToneGeneratorOptions::SineWave;
        tone.numHarmonics = 1;
    }

    static int32_t frames(FileSession& session) { return session.getFileManager()->getNumFrames(); }
    static int32_t commands(FileSession& session) { return session.getCommandHistory()->getCount(); }

    QTemporaryDir dir;
    std::unique_ptr<AppEngine> handle;
    AppEngineImplementation* engine = nullptr;
    CountingTransport transport;
};

}  // namespace

// The length comes from the engine's record (what the dialog edits), and a
// duration that gives no frame leaves the history as it was.
TEST_F(GeneratedSoundTest, TheRecordsDurationBecomesOneUndoableStepAtTheEnd)
{
    struct Case
    {
        double duration;
        int32_t added;
        int32_t steps;
    };
    const Case cases[] = {
        {1.5, 72000, 1},
        {0.25, 12000, 1},
        {0.0, 0, 0},
        {-1.0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.duration);
        FileSession* session = handle->getRecordingFileSession();
        ASSERT_NE(session, nullptr);
        engine->getToneGeneratorOptions().duration = c.duration;
        const int32_t before = frames(*session);
        const int32_t stepsBefore = commands(*session);
        transport.stops = 0;

        session->insertGeneratedSound();

        EXPECT_EQ(transport.stops, 1) << "playback and recording stop first";
        EXPECT_TRUE(session->getFileManager()->hasRecordingFile()) << "made when missing";
        EXPECT_EQ(session->getFileManager()->getSampleRate(), 48000);
        EXPECT_EQ(session->getFileManager()->getNumChannels(), 1);
        EXPECT_EQ(frames(*session), before + c.added);
        EXPECT_EQ(commands(*session), stepsBefore + c.steps);
        if (c.steps == 0) {
            EXPECT_FALSE(session->undo()) << "no empty step to undo";
        } else {
            ASSERT_TRUE(session->undo());
            EXPECT_EQ(frames(*session), before);
        }
        engine->closeFileSession(session);
    }
}

// A second sound goes behind the first, at the current end.
TEST_F(GeneratedSoundTest, ASecondSoundIsAppendedBehindTheFirst)
{
    FileSession* session = handle->getRecordingFileSession();
    ASSERT_NE(session, nullptr);
    engine->getToneGeneratorOptions().duration = 0.5;
    session->insertGeneratedSound();
    engine->getToneGeneratorOptions().duration = 0.1;
    session->insertGeneratedSound();
    EXPECT_EQ(frames(*session), 24000 + 4800);
    EXPECT_EQ(commands(*session), 2);
    ASSERT_TRUE(session->undo());
    EXPECT_EQ(frames(*session), 24000);
}

// Without a recording file nothing can be generated: the log says why and
// the history stays empty.
TEST_F(GeneratedSoundTest, WithoutARecordingFileTheLogSaysSoAndNothingIsAdded)
{
    FileManagerTestSupport::LogCapture log;
    handle->getDeviceOptionsManager().recordingTempFolder = QStringLiteral("/proc/no-such-folder/");
    FileSession* session = engine->createFileSession(true, nullptr);
    ASSERT_NE(session, nullptr);
    EXPECT_FALSE(session->startRecordingTempFile());
    EXPECT_TRUE(log.contains(QStringLiteral("Cannot create temp file for recording.")));

    engine->getToneGeneratorOptions().duration = 0.5;
    session->insertGeneratedSound();
    EXPECT_EQ(frames(*session), 0);
    EXPECT_EQ(commands(*session), 0);
    EXPECT_FALSE(session->getFileManager()->hasRecordingFile());
}
