// The edits a document view starts on its own window: each acts on the
// selection and cursor of the window it is called on, also when a second
// window on the same file has another selection.
#include "Analysis/WaveViewModelInput.h"
#include "Audio/Command.h"
#include "Audio/DataSources.h"
#include "Audio/FileManagerTestSupport.h"
#include "Sessions/FileSession.h"
#include "Sessions/FileSessionImplementation.h"
#include "Sessions/FileSessionViewData.h"
#include "Sessions/TwoWindowSessionTest.h"
#include "Support/AudioTestSupport.h"
#include "TestSupport.h"
#include <QTemporaryDir>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace {

constexpr int forwardedEditRate = TwoWindowSessionTest::rate;
// Four seconds of audio, 32000 frames at 8000 per second. That leaves room for two one-second
// selections with untouched audio between and after them.
constexpr int32_t forwardedEditFrames = 4 * forwardedEditRate;

class FileSessionEditForwardersTest : public TwoWindowSessionTest
{
public:
    // Two windows on a new file of a constant quarter-scale signal: fades,
    // silence and normalizing show in single samples.
    void SetUp() override { openWindows(QStringLiteral("quarter.wav")); }
    // This one-argument form hides the base function of the same name, so the call below has to
    // name the base class. Tests can call it again under a new name to start over with untouched
    // audio.
    void openWindows(const QString& name)
    {
        TwoWindowSessionTest::openWindows(name, std::vector<float>(forwardedEditFrames, 0.25f));
    }
};

TEST_F(FileSessionEditForwardersTest, EachEditWorksOnTheSelectionOfItsOwnWindow)
{
    struct Case
    {
        const char* name;
        // The session is passed in and not captured, because the table is built before the loop
        // opens the windows the case will work on.
        std::function<void(FileSession&)> edit;
        std::function<void(FileSessionEditForwardersTest&)> check;
    };
    // The first window selects 0..8000, the one called selects 16000..24000.
    const Case cases[] = {
        {"delete", [](FileSession& s) { s.deleteSelection(); },
         [](FileSessionEditForwardersTest& t) { EXPECT_EQ(t.frames(), forwardedEditFrames - forwardedEditRate); }},
        {"crop", [](FileSession& s) { s.cropToSelection(); },
         [](FileSessionEditForwardersTest& t) { EXPECT_EQ(t.frames(), forwardedEditRate); }},
        {"replace with silence", [](FileSession& s) { s.replaceSelectionWithSilence(); },
         [](FileSessionEditForwardersTest& t) {
             // Frame 4000 is the middle of the first window's selection and frame 20000 the middle
             // of the second's. An edit that used the wrong selection would fail both checks.
             const std::vector<float> audio = t.samples();
             ASSERT_EQ(audio.size(), static_cast<size_t>(forwardedEditFrames));
             EXPECT_NEAR(audio[4000], 0.25f, 1e-3f) << "the other window's selection is untouched";
             EXPECT_EQ(audio[20000], 0.0f);
         }},
        {"fade in", [](FileSession& s) { s.fadeSelection(true); },
         [](FileSessionEditForwardersTest& t) {
             const std::vector<float> audio = t.samples();
             EXPECT_NEAR(audio[4000], 0.25f, 1e-3f);
             // Frame 16001 is the second frame of the selection, where a fade over 8000 frames has
             // barely begun.
             EXPECT_LT(std::fabs(audio[16001]), 0.01f) << "starts from silence";
             // The end of a range is exclusive, so 23999 is the last frame of 16000..24000 and the
             // fade has all but reached the original level there.
             EXPECT_NEAR(audio[23999], 0.25f, 0.01f);
         }},
        {"fade out", [](FileSession& s) { s.fadeSelection(false); },
         [](FileSessionEditForwardersTest& t) {
             const std::vector<float> audio = t.samples();
             EXPECT_NEAR(audio[16001], 0.25f, 0.01f);
             EXPECT_LT(std::fabs(audio[23999]), 0.01f) << "ends in silence";
         }},
        {"normalize to 0 dB", [](FileSession& s) { s.normalizeSelection(0.0); },
         [](FileSessionEditForwardersTest& t) {
             const std::vector<float> audio = t.samples();
             EXPECT_NEAR(audio[4000], 0.25f, 1e-3f);
             // 0 dB is full scale, so the constant 0.25 is raised by a factor of four to 1.0.
             EXPECT_NEAR(audio[20000], 1.0f, 1e-3f);
         }},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new file for each case keeps the edits apart, so the command count below belongs to
        // this edit alone.
        openWindows(QStringLiteral("case%1.wav").arg(index++));
        ASSERT_TRUE(second);
        select(*first, 0, forwardedEditRate);
        // The two selections do not overlap, and the edit is called on the second window only.
        select(*second, 2 * forwardedEditRate, 3 * forwardedEditRate);
        c.edit(*second);
        EXPECT_EQ(commands(), 1) << "one undoable command";
        c.check(*this);
        // Undo gives the file back as it was.
        ASSERT_TRUE(second->undo());
        // The length shows that delete and crop were undone, the sample below that the level is
        // back for the edits that keep the length.
        EXPECT_EQ(frames(), forwardedEditFrames);
        EXPECT_NEAR(samples()[20000], 0.25f, 1e-3f);
    }
}

TEST_F(FileSessionEditForwardersTest, InsertingSilencePutsItAtTheCursorOfItsWindow)
{
    first->getWaveViewModelInput()->setCursorFrame(0);
    // The cursors differ, so silence placed by the other window's cursor would start at frame 0.
    second->getWaveViewModelInput()->setCursorFrame(forwardedEditRate);
    second->insertSilence(0.5);
    // Half a second is 4000 frames, so 32000 becomes 36000. The silence covers frames 8000 to
    // 11999, and the checks below look at both sides of each edge.
    EXPECT_EQ(frames(), forwardedEditFrames + forwardedEditRate / 2);
    const std::vector<float> audio = samples();
    EXPECT_NEAR(audio[forwardedEditRate - 1], 0.25f, 1e-3f);
    EXPECT_EQ(audio[forwardedEditRate], 0.0f);
    EXPECT_EQ(audio[forwardedEditRate + forwardedEditRate / 2 - 1], 0.0f);
    EXPECT_NEAR(audio[forwardedEditRate + forwardedEditRate / 2], 0.25f, 1e-3f);
}

TEST_F(FileSessionEditForwardersTest, ReplayingWithoutATakeChangesNothingAndPlaysNothing)
{
    select(*second, 100, 200);
    // Cleared after the setup, so the count below covers only what the replay itself asks for.
    services.calls.clear();
    second->replayLastTake();
    EXPECT_EQ(services.countOf("play"), 0);
    EXPECT_EQ(second->getWaveViewModelInput()->getSelection(), FrameRange(100, 200));
}

TEST_F(FileSessionEditForwardersTest, ReplayingTheLastTakeSelectsAndPlaysIt)
{
    // Uses a session of its own, because a take has to be recorded into a new file first and the
    // two windows already show an existing one.
    std::unique_ptr<FileSession> session = std::make_unique<FileSession>(services, nullptr);
    session->initNewFile();
    FileSessionImplementation& impl = *session->getImplementation();
    ASSERT_TRUE(impl.startRecordingTempFile(*session->getViewData()));
    RecordingDestination* store = session->getFileManager();
    // Samples of the channels are interleaved, so 3000 frames need 3000 values per channel.
    std::vector<short> take(static_cast<size_t>(store->getNumChannels() * 3000), 1200);
    // The size is given in bytes, not in samples or frames, hence the factor sizeof(short).
    store->appendRecordedData(take.data(), static_cast<int32_t>(take.size() * sizeof(short)), nullptr);
    impl.finishRecording(*session->getViewData(), 0);
    // Read back after the recording is finished, so the test does not depend on the exact length
    // the file ends up with.
    const int32_t length = store->getNumFrames();
    // Puts a different selection in place, so the replay has to change it to pass.
    session->getWaveViewModelInput()->setSelection(FrameRange(10, 20), 0, 0);

    services.calls.clear();
    session->replayLastTake();
    EXPECT_EQ(session->getWaveViewModelInput()->getSelection(), FrameRange(0, length));
    EXPECT_EQ(services.countOf("play"), 1);
}

// The file-information box shows rich text: a name with markup characters
// must come out escaped, folder and name alike.
TEST_F(FileSessionEditForwardersTest, TheFileInformationEscapesFolderAndName)
{
    // QTemporaryDir replaces the six X characters to make the name unique. The folder needs a file
    // system that accepts < and > in names, which Windows does not.
    QTemporaryDir markup(dir.path() + QStringLiteral("/x&y<z>-XXXXXX"));
    ASSERT_TRUE(markup.isValid());
    const QString file = markup.path() + QStringLiteral("/a<b>&.wav");
    ASSERT_TRUE(AudioTestSupport::writeSoundFile(file, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, forwardedEditRate,
                                                 std::vector<float>(forwardedEditRate, 0.25f)));
    FileSession session(services, nullptr);
    ASSERT_TRUE(session.openFile(file, nullptr));
    PrintfStringTable strings;
    // The bar separates folder and name in the result, so the checks below can test each part by
    // itself.
    strings.texts.insert(16, QStringLiteral("%s|%s"));
    QString info;
    ASSERT_TRUE(session.getFileManager()->getFileInfo(16, nullptr, &strings, info));
    const QString folder = markup.path().toHtmlEscaped();
    EXPECT_TRUE(info.startsWith(folder)) << info.toStdString();
    EXPECT_TRUE(info.endsWith(QStringLiteral("|a&lt;b&gt;&amp;.wav"))) << info.toStdString();
    // The text table adds no markup of its own, so any < left over would come from an unescaped
    // path.
    EXPECT_FALSE(info.contains(QLatin1Char('<')));
}

} // namespace
