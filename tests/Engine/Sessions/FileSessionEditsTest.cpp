/*
 * Drives file sessions through audio, clipboard, recording, marker and slider edits and checks
 * what each edit leaves behind. A fixture supplies a temporary folder, a captured log and one
 * services object that records the calls made to it as strings; the sessions of a test are built
 * on those services. A typical test writes a sound file, opens it, sets a selection or cursor,
 * calls the implementation with the session's view data, and then compares samples, markers and
 * the command count. Many then step back through the command history to show that the edit can be
 * reversed. Because the recorded calls pile up across edits, tests that count them clear the list
 * just before the step they measure.
 */
#include "Options/AuxWindowLayout.h"
#include "Analysis/WaveViewModelInput.h"
#include "Tones/SliderTestSupport.h"
#include "Audio/AudioClipboard.h"
#include "Support/AudioTestSupport.h"
#include "Audio/DataSources.h"
#include "Audio/FileManagerTestSupport.h"
#include "Commands/AudioFileCommands.h"
#include "Audio/Command.h"
#include "Commands/MarkerCommands.h"
#include "Commands/SliderCommands.h"
#include "Platform/LogFile.h"
#include "Markers/FileMarker.h"
#include "Sessions/FileSession.h"
#include "Sessions/FileSessionImplementation.h"
#include "Sessions/FileSessionViewData.h"
#include "Analysis/FreqViewModelInput.h"
#include "Sessions/SessionTestSupport.h"
#include "TestSupport.h"
#include "Tones/SliderData.h"
#include "Tones/ToneDispatcher.h"
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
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

// Frames per second of most files here, so times in the tests turn into frames by multiplication:
// 20 s is 160000 frames, 30 s is 240000.
constexpr int sessionEditRate = 8000;

// The texts the edits show and describe themselves with.
class EditStrings : public PrintfStringTable
{
public:
    // The keys are the numbers by which a text is looked up. Entry 50 is the one whose exact
    // wording the format tests compare with, so changing it means changing them too.
    EditStrings()
    {
        // The %s places are filled in printf style, so their number and type must match the
        // arguments given for that key.
        texts = {{17, "Delete %s - %s"},
                 {20, "Copy %s - %s"},
                 {21, "Paste at %s"},
                 {35, "File Description"},
                 {50, "The audio formats differ"}};
    }
};

// The application as the log sees it: what it was asked to show.
class EditShownMessages : public Logger::AppBase
{
public:
    // The logger keeps a plain pointer to this object, so the destructor has to withdraw it. Two
    // of these alive at once would not nest: destroying either one leaves the logger with no
    // application.
    EditShownMessages() { Logger::setApplication(this); }
    ~EditShownMessages() override { Logger::setApplication(nullptr); }
    QString loadString(int) override { return QString(); }
    void showMessage(const QString& text) override { shown << text; }
    QStringList shown;
};

// Sessions are local to the test bodies and refer to the services held here, so they are gone
// before the fixture's members are destroyed.
class FileSessionEditsTest : public ::testing::Test
{
public:
    // A fatal failure in SetUp makes gtest skip the test body, so no test runs without a usable
    // folder or locale.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(cLocale.isValid());
    }

    // Writes 16-bit PCM, which rounds the floats given. Exact comparisons with non-zero audio are
    // therefore made against samples read back from an opened session, not against the vector
    // passed in. A failed write is reported but the path is still returned, so the open that
    // follows fails as well.
    QString writeWav(const QString& name, const std::vector<float>& samples, int channels = 1, int fileRate = sessionEditRate)
    {
        const QString file = dir.path() + QStringLiteral("/") + name;
        EXPECT_TRUE(writeSoundFile(file, SF_FORMAT_WAV | SF_FORMAT_PCM_16, channels, fileRate, samples));
        return file;
    }
    QString writeSignal(const QString& name, int32_t frames, int channels = 1, int fileRate = sessionEditRate)
    {
        return writeWav(name, makeSignal(frames, channels, 7), channels, fileRate);
    }
    // The null second argument makes a session that stands on its own; the last window test passes
    // another session there instead. A failed open is recorded as a test failure but still yields
    // a session, so callers need no null check.
    std::unique_ptr<FileSession> openSession(const QString& file)
    {
        auto session = std::make_unique<FileSession>(services, nullptr);
        EXPECT_TRUE(session->openFile(file, nullptr));
        return session;
    }
    // Gives a session with no audio behind it: the recording file does not exist until an edit or
    // a recording asks for it.
    std::unique_ptr<FileSession> newSession()
    {
        auto session = std::make_unique<FileSession>(services, nullptr);
        session->initNewFile();
        return session;
    }
    // The reference points into the session and must not outlive it. The edits are called on this
    // object directly, together with the view data of the window they act for.
    static FileSessionImplementation& impl(FileSession& session) { return *session.getImplementation(); }
    static FileSessionViewData& view(FileSession& session) { return *session.getViewData(); }
    // The end frame is excluded: 1000 to 3000 covers 2000 frames, and equal ends make an empty
    // selection.
    static void select(FileSession& session, int32_t start, int32_t end)
    {
        session.getWaveViewModelInput()->setSelection(FrameRange(start, end), 0, 0);
    }
    static int32_t frames(FileSession& session) { return session.getFileManager()->getNumFrames(); }
    static int commands(FileSession& session) { return session.getCommandHistory()->getCount(); }
    // Reads the whole store as one vector of frames times channels values. An empty store gives an
    // empty vector, so results can be compared with == whatever their length.
    static std::vector<float> samples(FileSession& session)
    {
        RecordingDestination* store = session.getFileManager();
        std::vector<float> out(static_cast<size_t>(store->getNumFrames() * store->getNumChannels()));
        store->readFloatFrames(out.data(), 0, store->getNumFrames(), false, false);
        return out;
    }

    // Has to stay ahead of services, whose initializer calls dir.path(). Members are built in
    // declaration order and destroyed in reverse, so the folder also outlasts the services that
    // use a path inside it.
    QTemporaryDir dir;
    ThreadLocaleScope cLocale;
    LogCapture log;
    Services services{dir.path() + QStringLiteral("/tmp")};
};

// ---------------------------------------------------------------- edge cases

TEST_F(FileSessionEditsTest, EdgeCasesOfTheEditsChangeOnlyWhatTheyShould)
{
    // One row is an edit and its check. The lambdas capture nothing and receive the fixture and
    // session as arguments, so the table can be built before any session exists.
    struct Case
    {
        const char* name;
        std::vector<float> audio;  // empty: a new, empty session
        std::function<void(FileSessionEditsTest&, FileSession&)> act;
        std::function<void(FileSessionEditsTest&, FileSession&)> check;
    };
    const std::vector<float> silence(4 * sessionEditRate, 0.0f);
    std::vector<float> halfScale(4 * sessionEditRate, 0.0f);
    // The peak is the 0.5 here; the -0.25 below is smaller in size and must not decide the gain.
    halfScale[1000] = 0.5f;
    halfScale[2000] = -0.25f;
    // 320000 frames, deliberately longer than the 30 s that showing a whole-file marker selects.
    const std::vector<float> forty(40 * sessionEditRate, 0.0f);
    const std::vector<float> twenty = makeSignal(20 * sessionEditRate, 1, 3);

    const Case cases[] = {
        {"an empty selection deletes nothing", twenty,
         [](FileSessionEditsTest&, FileSession& s) {
             // Start equals end, so there is a position but no range. The check wants no command
             // and also no stop request, which means the edit gives up before it touches playback.
             select(s, 500, 500);
             impl(s).deleteSelection(view(s));
         },
         [](FileSessionEditsTest& t, FileSession& s) {
             EXPECT_EQ(frames(s), 20 * sessionEditRate);
             EXPECT_EQ(commands(s), 0);
             EXPECT_EQ(t.services.countOf("stop"), 0);
         }},
        {"normalizing a silent range makes no command", silence,
         [](FileSessionEditsTest&, FileSession& s) { impl(s).normalizeSelection(view(s), -1.0); },
         [](FileSessionEditsTest&, FileSession& s) { EXPECT_EQ(commands(s), 0); }},
        {"normalizing to the level the peak already has makes no command", halfScale,
         [](FileSessionEditsTest&, FileSession& s) {
             // -6.0206 dB is 0.5 within 1e-4; the 16-bit sample is 16384 / 32768.
             impl(s).normalizeSelection(view(s), -6.0206);
         },
         [](FileSessionEditsTest&, FileSession& s) { EXPECT_EQ(commands(s), 0); }},
        {"normalizing to another level makes one command", halfScale,
         [](FileSessionEditsTest&, FileSession& s) { impl(s).normalizeSelection(view(s), 0.0); },
         [](FileSessionEditsTest&, FileSession& s) {
             // 0 dB is a level of 1.0, so the 0.5 peak has to be doubled. The tolerance leaves
             // room for 16-bit storage, where the largest positive sample is 32767 / 32768, just
             // under 1.0.
             EXPECT_EQ(commands(s), 1);
             EXPECT_NEAR(samples(s)[1000], 1.0f, 1e-3f);
         }},
        {"adding a marker twice over the same selection makes one command", twenty,
         [](FileSessionEditsTest&, FileSession& s) {
             select(s, 8000, 16000);
             // Both calls use the same range and differ in the description. The second returns the
             // id of the first marker instead of making another.
             const int64_t first = impl(s).addMarker(view(s), true, -1, QStringLiteral("a"));
             const int64_t second = impl(s).addMarker(view(s), true, -1, QStringLiteral("b"));
             EXPECT_EQ(first, second);
         },
         [](FileSessionEditsTest&, FileSession& s) {
             EXPECT_EQ(commands(s), 1);
             // Two markers in all: the whole-file marker, which sits at the front of the list, and
             // the one added. The size is asserted first because the next line indexes the list.
             ASSERT_EQ(s.getFileMarkerData().size(), 2u);
             EXPECT_EQ(s.getFileMarkerData().markers[1].range, FrameRange(8000, 16000));
         }},
        {"a ten-second request becomes an ordinary marker around the cursor", twenty,
         [](FileSessionEditsTest&, FileSession& s) {
             select(s, 100, 200);  // the selection plays no part
             // 12 s is frame 96000. Five seconds on either side give 56000 to 136000, which is 7 s
             // to 17 s, while the selection of 100 to 200 would have given a marker of 100 frames.
             s.getWaveViewModelInput()->setCursorFrame(12 * sessionEditRate);
             impl(s).addMarker(view(s), true, -6, QString());
         },
         [](FileSessionEditsTest&, FileSession& s) {
             ASSERT_EQ(s.getFileMarkerData().size(), 2u);
             const FileMarker& marker = s.getFileMarkerData().markers[1];
             EXPECT_EQ(marker.range, FrameRange(7 * sessionEditRate, 17 * sessionEditRate));
             // The -6 passed in is a request and must not end up stored as the marker's color.
             EXPECT_NE(marker.color, static_cast<uint32_t>(-6));
             EXPECT_EQ(marker.getKind(), 0);
         }},
        {"a ten-second request near the start does not reach before the file", twenty,
         [](FileSessionEditsTest&, FileSession& s) {
             // Five seconds before 2 s would be -3 s, so the start is held at 0. The end stays at
             // 2 + 5 = 7 s: the marker gets shorter rather than sliding right to keep its ten
             // seconds.
             s.getWaveViewModelInput()->setCursorFrame(2 * sessionEditRate);
             impl(s).addMarker(view(s), true, -6, QString());
         },
         [](FileSessionEditsTest&, FileSession& s) {
             ASSERT_EQ(s.getFileMarkerData().size(), 2u);
             EXPECT_EQ(s.getFileMarkerData().markers[1].range, FrameRange(0, 7 * sessionEditRate));
         }},
        {"showing the whole-file marker of a 40 s file shows and selects its first 30 s", forty,
         [](FileSessionEditsTest&, FileSession& s) {
             // Taken by value, so the marker handed to showMarker does not depend on the list
             // staying as it is during the call.
             const FileMarker wholeFile = s.getFileMarkerData().markers.front();
             ASSERT_TRUE(wholeFile.isWholeFileMarker());
             impl(s).showMarker(view(s), wholeFile, true, true, false);
         },
         [](FileSessionEditsTest& t, FileSession& s) {
             // 30 s is 240000 of the file's 320000 frames. The recorded call checked next carries
             // the same numbers, so the selection and the request to the services agree.
             EXPECT_EQ(s.getWaveViewModelInput()->getSelection(), FrameRange(0, 30 * sessionEditRate));
             EXPECT_EQ(t.services.countOf("select [0,240000]"), 1);
             EXPECT_EQ(s.getWaveViewModelInput()->getCursorFrame(), 0);
         }},
        {"inserting silence into a new session makes the recording file first", {},
         [](FileSessionEditsTest&, FileSession& s) {
             // An ASSERT inside a lambda returns from that lambda alone. The case's check still
             // runs after a failure here, so it must cope with an edit that did not happen.
             ASSERT_FALSE(s.getFileManager()->hasRecordingFile());
             impl(s).insertSilence(view(s), 0.5);
         },
         [](FileSessionEditsTest&, FileSession& s) {
             EXPECT_TRUE(s.getFileManager()->hasRecordingFile());
             // The rate is read from the store, because a new session does not take it from a test
             // file. Half a second is then half that number of frames.
             const int32_t sampleRate = s.getFileManager()->getSampleRate();
             ASSERT_GT(sampleRate, 0);
             EXPECT_EQ(frames(s), sampleRate / 2);
             EXPECT_EQ(commands(s), 1);
         }},
        {"the channel mode already set changes nothing", twenty,
         [](FileSessionEditsTest&, FileSession& s) {
             FileSessionImplementation& session = impl(s);
             // Both flags are raised by hand so that a mode change wrongly carried out would show
             // up as a cleared flag.
             session.storeSynced = true;
             session.unchangedSinceSave = true;
             EXPECT_FALSE(session.setChannelMode(s.getFileManager()->getChannelSelection()));
         },
         [](FileSessionEditsTest&, FileSession& s) {
             EXPECT_TRUE(impl(s).storeSynced);
             EXPECT_TRUE(impl(s).unchangedSinceSave);
         }},
        {"with recordings cleared after a while the first delete shrinks the history", twenty,
         [](FileSessionEditsTest& t, FileSession& s) {
             // Turns on timed clearing of recordings. The delete that follows must bring the
             // history limit down to 5 steps.
             t.services.options.clearRecordingTimeM = 2.0;
             // If the limit were 5 already, the check afterwards would pass without the delete
             // having done anything.
             ASSERT_NE(s.getCommandHistory()->getMaxSteps(), 5);
             select(s, 0, 100);
             impl(s).deleteSelection(view(s));
         },
         [](FileSessionEditsTest& t, FileSession& s) {
             // The limit changes without losing the edit itself: 160000 frames less 100 remain.
             // The single stop contrasts with the empty-selection case, where none is asked for.
             EXPECT_EQ(s.getCommandHistory()->getMaxSteps(), 5);
             EXPECT_EQ(frames(s), 20 * sessionEditRate - 100);
             EXPECT_EQ(t.services.countOf("stop"), 1);
         }},
    };

    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The services are shared by the whole table, so calls left by one case would spoil the
        // next one's counts. The clearing time is reset for the same reason, since a case may
        // change it.
        services.calls.clear();
        services.options.clearRecordingTimeM = 0.0;
        // An empty audio vector selects a new session. The index is raised only when a file is
        // written, which gives each opened file its own name.
        std::unique_ptr<FileSession> session =
            c.audio.empty() ? newSession()
                            : openSession(writeWav(QStringLiteral("case%1.wav").arg(index++), c.audio));
        // Act and check share one session, which is destroyed at the end of the iteration before
        // the next case opens its own.
        c.act(*this, *session);
        c.check(*this, *session);
    }
}

// ---------------------------------------------------------------- audio edits

TEST_F(FileSessionEditsTest, DeleteUndoAndRedoRestoreTheAudioExactly)
{
    std::unique_ptr<FileSession> session = openSession(writeSignal(QStringLiteral("take.wav"), 10000));
    const std::vector<float> original = samples(*session);
    select(*session, 1000, 3000);
    impl(*session).deleteSelection(view(*session));

    // Frames 0 to 999 joined to 3000 to 9999, so 8000 of the 10000 frames are left.
    std::vector<float> expected(original.begin(), original.begin() + 1000);
    expected.insert(expected.end(), original.begin() + 3000, original.end());
    EXPECT_EQ(samples(*session), expected);
    EXPECT_FALSE(session->isUnchanged());
    EXPECT_EQ(session->getWaveViewModelInput()->getSelection().isEmpty(), true)
        << "the deleted range is no longer selected";

    ASSERT_TRUE(session->getCommandHistory()->undo());
    EXPECT_EQ(samples(*session), original);
    // Undo brings back the selection along with the audio, so the user sees the restored range
    // selected as it was before the delete.
    EXPECT_EQ(session->getWaveViewModelInput()->getSelection(), FrameRange(1000, 3000));
    ASSERT_TRUE(session->getCommandHistory()->redo());
    EXPECT_EQ(samples(*session), expected);
    // The whole-file marker follows the length each time.
    EXPECT_EQ(session->getFileMarkerData().markers.front().range, FrameRange(0, 8000));
}

// Separates two kinds of edit. Cut, crop and silence need a range and do nothing without one; the
// fades take the whole file instead.
TEST_F(FileSessionEditsTest, EditsWithoutASelectionWorkOnTheWholeFileOrDoNothing)
{
    struct Case
    {
        const char* name;
        std::function<void(FileSession&)> edit;
        bool changesAudio;
    };
    const Case cases[] = {
        {"cut", [](FileSession& s) { impl(s).cutSelection(view(s)); }, false},
        {"crop", [](FileSession& s) { impl(s).cropToSelection(view(s)); }, false},
        {"silence", [](FileSession& s) { impl(s).replaceSelectionWithSilence(view(s)); }, false},
        {"fade in", [](FileSession& s) { impl(s).fadeSelection(view(s), true); }, true},
        {"fade out", [](FileSession& s) { impl(s).fadeSelection(view(s), false); }, true},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<FileSession> session =
            openSession(writeSignal(QStringLiteral("whole%1.wav").arg(index++), 4000));
        const std::vector<float> before = samples(*session);
        c.edit(*session);
        // The count, the length and the audio are checked together: an edit that does nothing must
        // not leave an empty step in the history, and a fade changes sample values without
        // changing the number of frames.
        EXPECT_EQ(commands(*session), c.changesAudio ? 1 : 0);
        EXPECT_EQ(frames(*session), 4000);
        EXPECT_EQ(samples(*session) != before, c.changesAudio);
    }
}

// ---------------------------------------------------------------- copy and paste

TEST_F(FileSessionEditsTest, ImportingACopyOfAnotherFormatChangesNothingAndShowsMessage50)
{
    EditStrings strings;
    EditShownMessages app;
    // Both files are mono, so the rates, 8000 and 16000, are what sets the formats apart.
    std::unique_ptr<FileSession> source = openSession(writeSignal(QStringLiteral("source.wav"), 6000, 1, 8000));
    std::unique_ptr<FileSession> target = openSession(writeSignal(QStringLiteral("target.wav"), 5000, 1, 16000));
    select(*source, 1000, 2000);
    impl(*source).copySelection(view(*source));
    ASSERT_NE(source->getCopyBuffer(), nullptr);

    const std::vector<float> before = samples(*target);
    // A refused import returns false, shows the message once and leaves the target without a copy
    // buffer.
    EXPECT_FALSE(impl(*target).importCopyBuffer(view(*target), impl(*source)));
    EXPECT_EQ(app.shown, QStringList{QStringLiteral("The audio formats differ")});
    EXPECT_EQ(target->getCopyBuffer(), nullptr);
    // With no copy buffer there is nothing to paste, so this must leave audio, history and the
    // unchanged state alone.
    impl(*target).paste(view(*target));
    EXPECT_EQ(samples(*target), before);
    EXPECT_EQ(commands(*target), 0);
    EXPECT_TRUE(target->isUnchanged());
}

TEST_F(FileSessionEditsTest, ACopyImportedFromAnotherSessionPastesItsAudioAtTheCursor)
{
    std::unique_ptr<FileSession> source = openSession(writeSignal(QStringLiteral("a.wav"), 6000));
    // The target is silent, so pasted audio stands out from what was there and its exact position
    // can be checked.
    std::unique_ptr<FileSession> target = openSession(writeWav(QStringLiteral("b.wav"), std::vector<float>(3000, 0.0f)));
    const std::vector<float> sourceAudio = samples(*source);
    select(*source, 1000, 2500);
    impl(*source).copySelection(view(*source));
    EXPECT_TRUE(log.containsStart(QStringLiteral("Copy from file (")));

    ASSERT_TRUE(impl(*target).importCopyBuffer(view(*target), impl(*source)));
    ASSERT_NE(target->getCopyBuffer(), nullptr);
    // The import gives the target a buffer of its own. Sharing the source's would tie the target
    // to a session that may be closed first.
    EXPECT_NE(target->getCopyBuffer(), source->getCopyBuffer());
    // With nothing selected the cursor decides where the audio goes in, and the frames behind it
    // move along.
    target->getWaveViewModelInput()->setCursorFrame(2000);
    impl(*target).paste(view(*target));

    // 2000 silent frames, the 1500 copied ones and the last 1000 silent ones: 4500 in all. The
    // pasted part, 2000 to 3500, is selected afterwards.
    std::vector<float> expected(2000, 0.0f);
    expected.insert(expected.end(), sourceAudio.begin() + 1000, sourceAudio.begin() + 2500);
    expected.insert(expected.end(), 1000, 0.0f);
    EXPECT_EQ(samples(*target), expected);
    EXPECT_EQ(target->getWaveViewModelInput()->getSelection(), FrameRange(2000, 3500));

    // The source can go: the target's copy lives in its own store.
    source.reset();
    // With a selection the paste replaces those 100 frames, so 4500 - 100 + 1500 gives 5900. It
    // also shows that the buffer is still there for a second paste.
    select(*target, 0, 100);
    impl(*target).paste(view(*target));
    EXPECT_EQ(frames(*target), 4500 - 100 + 1500);
}

TEST_F(FileSessionEditsTest, PastingOverASelectionReplacesIt)
{
    std::unique_ptr<FileSession> session = openSession(writeSignal(QStringLiteral("over.wav"), 5000));
    const std::vector<float> original = samples(*session);
    // The copied part is shorter than the range it replaces, so the length must change too: 5000 -
    // 1000 + 500 is 4500 frames.
    select(*session, 0, 500);
    impl(*session).copySelection(view(*session));
    select(*session, 4000, 5000);
    impl(*session).paste(view(*session));

    std::vector<float> expected(original.begin(), original.begin() + 4000);
    expected.insert(expected.end(), original.begin(), original.begin() + 500);
    EXPECT_EQ(samples(*session), expected);
    // One undo brings everything back, so removing the old range and inserting the new audio form
    // a single step.
    ASSERT_TRUE(session->getCommandHistory()->undo());
    EXPECT_EQ(samples(*session), original);
}

TEST_F(FileSessionEditsTest, AnEmptySessionPastesTheClipboardInItsFormat)
{
    // The rate differs from the 8000 of the other files, so a match in the target shows that it
    // came with the clipboard.
    std::unique_ptr<FileSession> source = openSession(writeSignal(QStringLiteral("clip.wav"), 4000, 1, 11025));
    const std::vector<float> sourceAudio = samples(*source);
    select(*source, 500, 1500);
    impl(*source).copySelection(view(*source));
    uint64_t tag = 0;
    // copySelection is expected to reach the system clipboard as well as the session's own buffer.
    // Where the platform offers no clipboard the rest has no meaning, so the test is skipped
    // rather than failed.
    if (!ClipboardManager::hasClipboardAudio(&tag))
        GTEST_SKIP() << "no system clipboard on this platform";

    std::unique_ptr<FileSession> target = newSession();
    // A session without audio has no format to defend, so it takes on the clipboard's 11025 and
    // holds exactly the 1000 copied frames.
    ASSERT_TRUE(impl(*target).pasteFromClipboard(view(*target)));
    EXPECT_EQ(target->getFileManager()->getSampleRate(), 11025);
    EXPECT_EQ(samples(*target), std::vector<float>(sourceAudio.begin() + 500, sourceAudio.begin() + 1500));
    EXPECT_TRUE(impl(*target).storeSynced);

    // A document of another rate refuses the same clipboard.
    EditStrings strings;
    EditShownMessages app;
    // This document already has audio at 8000, so the same clipboard does not fit. One message is
    // shown, its 2000 frames stay and it gets no copy buffer.
    std::unique_ptr<FileSession> other = openSession(writeSignal(QStringLiteral("other.wav"), 2000, 1, 8000));
    EXPECT_FALSE(impl(*other).pasteFromClipboard(view(*other)));
    EXPECT_EQ(app.shown.size(), 1);
    EXPECT_EQ(frames(*other), 2000);
    EXPECT_EQ(other->getCopyBuffer(), nullptr);
}

// ---------------------------------------------------------------- recording

TEST_F(FileSessionEditsTest, FinishingATakeAppendsThePostRollAndRecordsOneTake)
{
    // Half a second of silence is to follow each take. It is set before the recording is finished,
    // which is when the silence gets appended.
    services.options.insertSilenceAfterTake = 0.5;
    std::unique_ptr<FileSession> session = newSession();
    FileSessionImplementation& s = impl(*session);
    // Data can be appended only once the store has a file to record into, so nothing below makes
    // sense if this fails.
    ASSERT_TRUE(s.startRecordingTempFile(view(*session)));
    RecordingDestination* store = session->getFileManager();
    const int32_t channels = store->getNumChannels();
    const int32_t sampleRate = store->getSampleRate();
    ASSERT_GT(sampleRate, 0);
    // One value for each channel of each frame. The channel count is read from the store because a
    // new session settles it by itself.
    std::vector<short> take(static_cast<size_t>(channels * 3000), 1200);
    // The length is given in bytes, not in frames or samples: with two channels, 3000 frames are
    // 6000 shorts, or 12000 bytes.
    store->appendRecordedData(take.data(), static_cast<int32_t>(take.size() * sizeof(short)), nullptr);
    ASSERT_EQ(store->getNumFrames(), 3000);

    s.finishRecording(view(*session), 0);
    // Integer division, as half a second at the store's rate. The cursor stays at 3000, before
    // this silence, although the file now ends after it.
    const int32_t postRoll = sampleRate / 2;
    EXPECT_EQ(store->getNumFrames(), 3000 + postRoll);
    EXPECT_EQ(session->getWaveViewModelInput()->getCursorFrame(), 3000) << "the cursor stays at the take's end";
    EXPECT_EQ(s.recordedTakes, 1);
    ASSERT_EQ(commands(*session), 1);
    auto* record = dynamic_cast<FileManagerCommands::AudioFileRecordCommand*>(
        session->getCommandHistory()->getCommand(0));
    ASSERT_NE(record, nullptr);
    // The command covers the take and its post-roll, so undoing it removes both. Its marker covers
    // just the 3000 recorded frames and leaves the silence out.
    EXPECT_EQ(record->range, FrameRange(0, 3000 + postRoll));
    EXPECT_EQ(record->takeMarker.range, FrameRange(0, 3000));

    // Playing the last take selects it and asks for playback.
    services.calls.clear();
    // Selects the command's full range, post-roll included, rather than the range of the take
    // marker.
    s.playLastTake(view(*session));
    EXPECT_EQ(session->getWaveViewModelInput()->getSelection(), record->range);
    EXPECT_EQ(services.countOf("play"), 1);

    // Undo takes the take and the post-roll out again.
    ASSERT_TRUE(session->getCommandHistory()->undo());
    // The session was empty before the take, so one undo must bring it back to no frames at all.
    EXPECT_EQ(store->getNumFrames(), 0);
}

TEST_F(FileSessionEditsTest, AStoreThatCannotRecordLogsAndTheInsertGoesOn)
{
    // On Linux ordinary files cannot be created under /proc, so opening the temp file fails even
    // for a privileged user. The folder is set before the session is made, so each later step sees
    // it.
    services.deviceOptions.recordingTempFolder = QStringLiteral("/proc/no-such-folder/");
    std::unique_ptr<FileSession> session = newSession();
    EXPECT_FALSE(impl(*session).startRecordingTempFile(view(*session)));
    EXPECT_TRUE(log.contains(QStringLiteral("Cannot create temp file for recording.")));
    // The insertion meets the same failure. It has to return normally and add no frames, instead
    // of writing into a store without a file.
    impl(*session).insertSilence(view(*session), 1.0);
    EXPECT_EQ(frames(*session), 0);
}

// ---------------------------------------------------------------- markers

TEST_F(FileSessionEditsTest, ShowingAMarkerFitsOrCentresTheView)
{
    std::unique_ptr<FileSession> session = openSession(writeSignal(QStringLiteral("long.wav"), 60 * sessionEditRate));
    // The view has no width in frames until it has a size and the requested range is committed, so
    // both come before the visible range is read.
    session->setViewSize(true, 400, 200, true, 200, 200);
    FreqViewModelInput& freq = *session->getFreqViewModelInput();
    freq.commitRequestedRange();
    const FrameRange shown = freq.getVisibleFrames();
    // A width of zero would let several of the comparisons below pass without meaning anything.
    ASSERT_GT(shown.length(), 0);

    struct Case
    {
        const char* name;
        FrameRange marker;
        bool fit;
        std::function<void(const FrameRange& v, const FrameRange& marker)> check;
    };
    // The width before any marker is shown. The unfitted cases must keep it, and it serves for the
    // whole table because each target is read from the recorded animation.
    const int32_t width = shown.length();
    const Case cases[] = {
        {"a short range is centred at the old width", {30 * sessionEditRate, 30 * sessionEditRate + 800}, false,
         [width](const FrameRange& v, const FrameRange& m) {
             // The range is 800 frames long and its middle is 240400. The middles are compared to
             // within one frame because halving an odd sum rounds.
             EXPECT_EQ(v.length(), width);
             EXPECT_LE(std::abs((v.start + v.end) / 2 - (m.start + m.end) / 2), 1);
         }},
        {"a range wider than the view starts it", {20 * sessionEditRate, 20 * sessionEditRate + width * 2}, false,
         [width](const FrameRange& v, const FrameRange& m) {
             // The range is twice as wide as the view and cannot be shown whole. The view then
             // begins at the range's start, where a centred one would hide both ends.
             EXPECT_EQ(v, FrameRange(m.start, m.start + width));
         }},
        {"fitting shows the range with its margins", {40 * sessionEditRate, 42 * sessionEditRate}, true,
         [width](const FrameRange& v, const FrameRange& m) {
             // Fitting may add room on both sides, so the range has to lie inside the view rather
             // than equal it. The view must still be narrower than before, which shows that it
             // zoomed in.
             EXPECT_LE(v.start, m.start);
             EXPECT_GE(v.end, m.end);
             EXPECT_LT(v.length(), width);
         }},
        {"a point is centred", {50 * sessionEditRate, 50 * sessionEditRate}, false,
         [width](const FrameRange& v, const FrameRange& m) {
             // Start and end are equal, so there is no length to fit: the width is kept and the
             // view is centred on frame 400000.
             EXPECT_EQ(v.length(), width);
             EXPECT_LE(std::abs((v.start + v.end) / 2 - m.start), 1);
         }},
        {"a point at the start keeps the view in the file", {100, 100}, false,
         [width](const FrameRange& v, const FrameRange&) { EXPECT_EQ(v, FrameRange(0, width)); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        services.calls.clear();
        FileMarker marker;
        // No marker in the session's list was given this id, so finding it as the current one
        // shows that it was taken from the marker passed in.
        marker.markerId = -77;
        marker.range = c.marker;
        impl(*session).showMarker(view(*session), marker, c.fit, true, true);
        EXPECT_EQ(session->getFileMarkerData().getCurrentMarkerId(), -77);
        // Looks for a call that begins with "animate ", since other calls may be recorded before
        // it. The iterator is checked before its text is read.
        const auto animate = std::find_if(services.calls.begin(), services.calls.end(),
                                          [](const std::string& call) { return call.rfind("animate ", 0) == 0; });
        ASSERT_NE(animate, services.calls.end());
        int32_t start = 0, length = 0, cursor = 0;
        // The call's text holds start, length and cursor in that order. All three must be read, or
        // the comparisons would run on the zeros set above.
        ASSERT_EQ(std::sscanf(animate->c_str(), "animate %d %d %d", &start, &length, &cursor), 3);
        EXPECT_EQ(cursor, c.marker.start);
        c.check(FrameRange(start, start + length), c.marker);
    }
}

TEST_F(FileSessionEditsTest, MarkerEditsAreUndoableSteps)
{
    std::unique_ptr<FileSession> session = openSession(writeSignal(QStringLiteral("marks.wav"), 10 * sessionEditRate));
    FileSessionImplementation& s = impl(*session);
    // A reference, not a copy, so the checks below see the list as it stands after every edit and
    // undo.
    FileMarkerData& markers = session->getFileMarkerData();
    select(*session, 1 * sessionEditRate, 2 * sessionEditRate);
    const int64_t first = s.addMarker(view(*session), true, -1, QStringLiteral("one"));
    select(*session, 3 * sessionEditRate, 4 * sessionEditRate);
    const int64_t second = s.addMarker(view(*session), true, -1, QStringLiteral("two"));
    // The whole-file marker and the two added ones.
    ASSERT_EQ(markers.size(), 3u);

    // The description belongs to the whole-file marker at the front; its range must stay the full
    // 80000 frames.
    s.setFileDescription(view(*session), QStringLiteral("A whole take"));
    EXPECT_EQ(markers.markers.front().description, QStringLiteral("A whole take"));
    EXPECT_EQ(markers.markers.front().range, FrameRange(0, 10 * sessionEditRate));

    // Markers are picked out by id because merging and deleting change their positions in the
    // list.
    markers.setMarkerSelected(first, true);
    markers.setMarkerSelected(second, true);
    markers.setMarkerComparison(first, true);
    services.calls.clear();
    // The two selected markers become one, so three turn into two. The calls were cleared just
    // before, so the single notice belongs to this merge.
    s.mergeSelectedMarkers(view(*session));
    EXPECT_EQ(markers.size(), 2u);
    EXPECT_EQ(services.countOf("markersChanged"), 1);

    // Two markers become one without selecting anything anew, so the merge leaves its result
    // selected. The whole-file marker stays.
    s.deleteSelectedMarkers(view(*session));
    EXPECT_EQ(markers.size(), 1u);
    const int stepsBefore = commands(*session);

    // Nothing selected: nothing to record.
    s.deleteSelectedMarkers(view(*session));
    s.mergeSelectedMarkers(view(*session));
    EXPECT_EQ(commands(*session), stepsBefore);

    // The steps come back in reverse order: the delete, the merge, then the description. A new
    // edit placed among those above changes what each undo below takes back.
    CommandHistory& history = *session->getCommandHistory();
    ASSERT_TRUE(history.undo());  // the delete
    EXPECT_EQ(markers.size(), 2u);
    ASSERT_TRUE(history.undo());  // the merge
    ASSERT_EQ(markers.size(), 3u);
    // Undoing the merge returns both markers under their old ids, so ids held elsewhere keep
    // working.
    EXPECT_NE(markers.findMarkerById(first), nullptr);
    EXPECT_NE(markers.findMarkerById(second), nullptr);
    ASSERT_TRUE(history.undo());  // the description
    EXPECT_NE(markers.markers.front().description, QStringLiteral("A whole take"));
}

TEST_F(FileSessionEditsTest, TheSessionShowsAndChangesMarkersForItsWindow)
{
    std::unique_ptr<FileSession> session = openSession(writeSignal(QStringLiteral("shown.wav"), 20 * sessionEditRate));
    session->setViewSize(true, 400, 200, true, 200, 200);
    FreqViewModelInput& freq = *session->getFreqViewModelInput();
    // The view starts at 10 s to 15 s, well away from the marker at 1 s to 2 s, so it has to move
    // for the marker to be seen. A requested range counts as visible once it is committed.
    freq.zoomToFrameRange(FrameRange(10 * sessionEditRate, 15 * sessionEditRate));
    freq.commitRequestedRange();
    FileMarkerData& markers = session->getFileMarkerData();
    select(*session, 1 * sessionEditRate, 2 * sessionEditRate);
    const int64_t id = impl(*session).addMarker(view(*session), false, -1, QStringLiteral("m"));
    // Copied out of the list, because the list is changed further down while this marker still
    // serves as the old state.
    const FileMarker marker = *markers.findMarkerById(id);
    // Moves the selection off the marker. The first case can then show that it is left alone, and
    // the second that it is replaced.
    select(*session, 100, 200);

    struct Case
    {
        const char* name;
        bool fit;
        bool select;
        FrameRange selection;   // afterwards
    };
    const Case cases[] = {
        {"shown only", false, false, FrameRange(100, 200)},
        {"shown and selected", true, true, FrameRange(1 * sessionEditRate, 2 * sessionEditRate)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Current marker, cursor and view are put back for each case, otherwise the second would
        // find them already as the first had left them.
        markers.setCurrentMarkerId(0);
        session->getWaveViewModelInput()->setCursorFrame(5);
        freq.zoomToFrameRange(FrameRange(10 * sessionEditRate, 15 * sessionEditRate));
        freq.commitRequestedRange();
        session->showMarker(marker, c.fit, c.select, false);
        // Without animation the new range is just a request, and has to be committed before the
        // visible frames are read.
        freq.commitRequestedRange();
        EXPECT_EQ(markers.getCurrentMarkerId(), id);
        EXPECT_EQ(session->getWaveViewModelInput()->getCursorFrame(), 1 * sessionEditRate);
        EXPECT_EQ(session->getWaveViewModelInput()->getSelection(), c.selection);
        const FrameRange visible = freq.getVisibleFrames();
        EXPECT_LE(visible.start, marker.range.start);
        EXPECT_GE(visible.end, marker.range.end);
    }

    // A change through the session is one undoable step.
    FileMarkerInfo before;
    // The state before the change is captured from the marker as it stands, since changeMarker
    // takes the old state and the new marker together.
    marker.getInfo(before);
    FileMarker moved = marker;
    // Changes the local copy; the marker in the list keeps its range until changeMarker is called.
    moved.setRange(FrameRange(3 * sessionEditRate, 4 * sessionEditRate), false);
    const int steps = commands(*session);
    session->changeMarker(before, moved);
    EXPECT_EQ(commands(*session), steps + 1);
    EXPECT_EQ(markers.findMarkerById(id)->range, FrameRange(3 * sessionEditRate, 4 * sessionEditRate));
    ASSERT_TRUE(session->undo());
    EXPECT_EQ(markers.findMarkerById(id)->range, FrameRange(1 * sessionEditRate, 2 * sessionEditRate));
}

// ---------------------------------------------------------------- sliders

TEST_F(FileSessionEditsTest, SliderEditsCommitTheirKindAndUndoToTheSnapshot)
{
    // Each row names an edit, the kind its command must carry and the sliders it must leave. They
    // start out at 400, 200 and 300, with the first and last selected.
    struct Case
    {
        const char* name;
        std::function<void(FileSession&)> edit;
        int32_t kind;
        std::function<void(const SliderData&)> check;
    };
    const Case cases[] = {
        {"delete one", [](FileSession& s) { impl(s).deleteSlider(view(s), &s.getSliderData().sliders[1]); }, 1,
         [](const SliderData& d) {
             ASSERT_EQ(d.sliders.size(), 2u);
             EXPECT_FLOAT_EQ(d.sliders[1].fundamental, 300.0f);
         }},
        {"delete selected", [](FileSession& s) { impl(s).deleteSelectedSliders(view(s)); }, 2,
         [](const SliderData& d) {
             ASSERT_EQ(d.sliders.size(), 1u);
             EXPECT_FLOAT_EQ(d.sliders[0].fundamental, 200.0f);
         }},
        {"spread", [](FileSession& s) { impl(s).spreadSelectedSliders(view(s)); }, 6,
         [](const SliderData& d) {
             EXPECT_FLOAT_EQ(d.sliders[0].begin, 0.0f);
             EXPECT_FLOAT_EQ(d.sliders[0].end, 3.0f);
             EXPECT_FLOAT_EQ(d.sliders[2].begin, 3.0f);
             EXPECT_FLOAT_EQ(d.sliders[2].end, 6.0f);
         }},
        {"arrange by pitch", [](FileSession& s) { impl(s).arrangeSelectedSliders(view(s)); }, 9,
         [](const SliderData& d) {
             EXPECT_FLOAT_EQ(d.sliders[0].fundamental, 300.0f);
             EXPECT_FLOAT_EQ(d.sliders[2].fundamental, 400.0f);
         }},
        {"toggle a line", [](FileSession& s) { impl(s).toggleSliderLineSelection(view(s), 2); }, 10,
         [](const SliderData& d) { EXPECT_EQ(d.sliders[2].selectedNumbers, (std::vector<int32_t>{2})); }},
        {"apply a list", [](FileSession& s) { impl(s).applySliderList(view(s), std::vector<double>(20, 150.0)); },
         11,
         [](const SliderData& d) {
             EXPECT_FALSE(d.temporal);
             EXPECT_EQ(d.count, 16);
             EXPECT_FLOAT_EQ(d.fixedSliders[15].fundamental, 150.0f);
         }},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<FileSession> session = openSession(writeSignal(QStringLiteral("s%1.wav").arg(index++), 800));
        SliderData& sliders = session->getSliderData();
        sliders.temporal = true;
        addTemporalSlider(sliders, 0.0, 1.0, 400.0f);
        addTemporalSlider(sliders, 1.0, 2.0, 200.0f);
        // The reference points into the slider list. It is used before anything else is added,
        // since growing the list could move its elements.
        Slider& last = addTemporalSlider(sliders, 2.0, 3.0, 300.0f);
        last.numOvertones = 2;   // a line 2 to toggle
        // The lines follow from the overtone count, so they are built after it is set.
        buildLines(sliders, last);
        // Leaves the middle slider out, so an edit that wrongly takes in every slider is noticed.
        selectSliders(sliders, {0, 2});
        sliders.selectedSlider = 2;
        sliders.selectionRange.first = 0.0;
        sliders.selectionRange.second = 6.0;
        // Taken before the edit, as the state that undo has to reproduce.
        SliderSetState before;
        sliders.getState(before);
        // Starts with the flags cleared and then raises one, so the check that it is false
        // afterwards shows that the edit lowered it.
        impl(*session).clearSyncedFlags();
        impl(*session).storeSynced = true;

        c.edit(*session);
        c.check(sliders);
        ASSERT_EQ(commands(*session), 1);
        // The kind is held by the slider command itself, so the history entry is cast to it first.
        // A command of another type gives null and ends the test there.
        auto* command = dynamic_cast<FileManagerCommands::SliderCommand*>(session->getCommandHistory()->getCommand(0));
        ASSERT_NE(command, nullptr);
        EXPECT_EQ(command->kind, c.kind);
        EXPECT_FALSE(impl(*session).storeSynced);

        ASSERT_TRUE(session->getCommandHistory()->undo());
        SliderSetState after;
        sliders.getState(after);
        EXPECT_EQ(after.count, before.count);
        EXPECT_EQ(after.temporal, before.temporal);
        // The sizes must match before the loop, which indexes both lists by the length of the
        // first.
        ASSERT_EQ(after.states.size(), before.states.size());
        for (size_t i = 0; i < before.states.size(); ++i)
            EXPECT_FLOAT_EQ(after.states[i].fundamental, before.states[i].fundamental);
        EXPECT_EQ(after.selected, before.selected);
    }
}

// The session has no sliders, so each edit is called with nothing to work on, and the first even
// with a null slider. Each must return before it records a step.
TEST_F(FileSessionEditsTest, SliderEditsThatFindNothingRecordNothing)
{
    std::unique_ptr<FileSession> session = openSession(writeSignal(QStringLiteral("none.wav"), 800));
    FileSessionImplementation& s = impl(*session);
    s.deleteSlider(view(*session), nullptr);
    s.deleteSelectedSliders(view(*session));
    s.spreadSelectedSliders(view(*session));
    s.arrangeSelectedSliders(view(*session));
    EXPECT_EQ(commands(*session), 0);
}

TEST_F(FileSessionEditsTest, InsertingASliderNeedsASelection)
{
    std::unique_ptr<FileSession> session = openSession(writeSignal(QStringLiteral("ins.wav"), 4 * sessionEditRate));
    FileSessionImplementation& s = impl(*session);
    session->getSliderData().temporal = true;
    // An empty selection at frame 16000. The call adds nothing and returns that position in
    // seconds, 16000 / 8000 = 2.0.
    select(*session, 2 * sessionEditRate, 2 * sessionEditRate);
    EXPECT_DOUBLE_EQ(s.insertSliderAtSelection(view(*session)), 2.0);
    EXPECT_EQ(commands(*session), 0);

    // Frames 8000 to 24000 become a slider from 1 s to 3 s with a fundamental of 200. The return
    // value is 0.0 when a slider has been inserted.
    select(*session, sessionEditRate, 3 * sessionEditRate);
    EXPECT_DOUBLE_EQ(s.insertSliderAtSelection(view(*session)), 0.0);
    ASSERT_EQ(session->getSliderData().sliders.size(), 1u);
    EXPECT_FLOAT_EQ(session->getSliderData().sliders[0].begin, 1.0f);
    EXPECT_FLOAT_EQ(session->getSliderData().sliders[0].end, 3.0f);
    EXPECT_FLOAT_EQ(session->getSliderData().sliders[0].fundamental, 200.0f);
}

// In each row the mode ends as the opposite of the one it started in, whether the toggle or the
// value asks for it. Without the toggle the value passed is the old mode, not the wanted one.
TEST_F(FileSessionEditsTest, TemporalModeFollowsTheToggleOrTheValue)
{
    struct Case
    {
        bool startTemporal;
        bool toggle;
        bool value;
        bool expected;
    };
    const Case cases[] = {
        {false, true, false, true},
        {true, true, true, false},
        {true, false, true, false},
        {false, false, false, true},
    };
    std::unique_ptr<FileSession> session = openSession(writeSignal(QStringLiteral("mode.wav"), 800));
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.startTemporal << c.toggle << c.value);
        session->getSliderData().temporal = c.startTemporal;
        impl(*session).setTemporalSliders(view(*session), c.toggle, c.value);
        EXPECT_EQ(session->getSliderData().temporal, c.expected);
        // The transparency is set together with the mode, 0.5 for temporal sliders and 0
        // otherwise, so the two cannot drift apart.
        EXPECT_FLOAT_EQ(impl(*session).sliderTransparency, c.expected ? 0.5f : 0.0f);
    }
}

TEST_F(FileSessionEditsTest, TheSelectedSliderLinesBecomeTheDispatchersOvertoneTones)
{
    std::unique_ptr<FileSession> session = openSession(writeSignal(QStringLiteral("tones.wav"), 800));
    SliderData& sliders = session->getSliderData();
    sliders.temporal = true;
    Slider& slider = addTemporalSlider(sliders, 0.0, 1.0, 110.0f);
    // Two overtones and one undertone give the lines numbered 2 and -1 that are selected below.
    slider.numOvertones = 2;
    slider.numUndertones = 1;
    buildLines(sliders, slider);
    ToneDispatcher dispatcher;
    // No line is selected yet, so the call reports false, but the session still becomes the
    // dispatcher's active owner.
    EXPECT_FALSE(impl(*session).activateToneSelection(dispatcher));
    EXPECT_EQ(dispatcher.getActiveOwner(), &impl(*session).getToneSelection());

    selectLines(sliders.sliders[0], {0, 2, -1});
    EXPECT_TRUE(impl(*session).activateToneSelection(dispatcher));
    const ToneEntryList& tones = impl(*session).getToneSelection().getSelection(ToneGroups::overtone);
    ASSERT_EQ(tones.size(), 3u);
    EXPECT_FLOAT_EQ(tones.findId(1000)->frequency, 110.0f);
    EXPECT_FLOAT_EQ(tones.findId(1002)->frequency, 330.0f);
    EXPECT_FLOAT_EQ(tones.findId(999)->frequency, 55.0f);
    // The dispatcher knows the owner by its address inside the session, so it is told to drop it
    // before the session is destroyed.
    dispatcher.forgetOwner(&impl(*session).getToneSelection());
}

// ---------------------------------------------------------------- after an edit

TEST_F(FileSessionEditsTest, AfterAnEditEveryWindowKeepsItsCursorInsideTheFile)
{
    std::unique_ptr<FileSession> session = openSession(writeSignal(QStringLiteral("win.wav"), 5000));
    // A second window on the same file, made by passing the first session. It is declared later
    // and so destroyed earlier, while the session it was built on still exists.
    FileSession second(services, session.get());
    // Beyond the 2000 frames that will be left, so the edit must pull it back. The edit runs
    // through the other session, which shows that it reaches every window.
    second.getWaveViewModelInput()->setCursorFrame(4900);
    session->getWaveViewModelInput()->setCursorFrame(100);
    services.calls.clear();

    select(*session, 1000, 4000);
    impl(*session).deleteSelection(view(*session));
    // 5000 frames less 3000 leave 2000. The cursor is held at the length itself, the position just
    // after the last frame.
    EXPECT_EQ(second.getWaveViewModelInput()->getCursorFrame(), 2000);
    EXPECT_EQ(second.getFreqViewModelInput()->totalFrames, 2000);
    // Counted since the list was cleared: one request of each sort for the delete, although two
    // windows are open.
    EXPECT_EQ(services.countOf("updateViews"), 1);
    EXPECT_EQ(services.countOf("markersChanged"), 1);
    EXPECT_EQ(services.countOf("clearSelection"), 1);
}

}  // namespace

// A marker added while every marker kind is hidden makes its kind shown and
// asks the application for a new layout, which brings back the marker strip
// the hidden kinds had taken away; with a kind shown already the strips are
// there and no layout is asked for.
TEST_F(FileSessionEditsTest, AMarkerAddedWithAllKindsHiddenAsksForTheLayoutThatShowsIt)
{
    // Records the reason of each layout request; the other overrides do nothing, so the list of
    // reasons is all the test compares.
    struct LayoutCalls : MainApp
    {
        void updateLayout(const char* reason, const char*, int32_t) override { reasons << QString::fromLatin1(reason); }
        bool openMarkerFile(const FileMarker&, bool&) override { return false; }
        void saveDockLayout(Options::AuxWindowLayout&) override {}
        void restoreDockLayout(const Options::AuxWindowLayout&) override {}
        QStringList reasons;
    };
    const struct {
        const char* name;
        // The marker kinds shown before the marker is added, as bits; 0 shows none.
        uint32_t typesBefore;
        QStringList expected;
    } cases[] = {
        {"all kinds hidden", 0u, {QStringLiteral("add marker command")}},
        {"range markers shown", SearchHistoryData::Kind0Markers, {}},
        {"only point markers shown", SearchHistoryData::PointMarkers, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LayoutCalls application;
        // The services keep a pointer to a local object. The session is declared after it and so
        // destroyed first, and the pointer is withdrawn at the end of each iteration.
        services.application = &application;
        std::unique_ptr<FileSession> session = openSession(writeSignal(QStringLiteral("shown.wav"), 4 * sessionEditRate));
        SearchHistoryData& visibility = services.options.getSearchHistory();
        // Set after the file is opened and just before the marker is added, so each case starts
        // from its own kinds rather than those the previous one left.
        visibility.types = c.typesBefore;
        select(*session, 1 * sessionEditRate, 2 * sessionEditRate);
        impl(*session).addMarker(view(*session), false, -1, QStringLiteral("range"));
        EXPECT_EQ(application.reasons, c.expected);
        // Holds in all three cases. With point markers alone shown, the range kind is switched on
        // as well, but without asking for a layout.
        EXPECT_TRUE(visibility.isMarkerTypeVisible(0));
        services.application = nullptr;
    }
}
