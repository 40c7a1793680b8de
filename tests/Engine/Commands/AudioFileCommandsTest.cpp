// The audio edit commands over a real store: every edit is checked sample for
// sample on the time line after execute, undo and redo, with the markers,
// the time-bound sliders and the peak data following.
#include "Audio/AudioClipboard.h"
#include "Tones/SliderTestSupport.h"
#include "Audio/FileManagerTestSupport.h"
#include "Audio/PeakPyramid.h"
#include "Commands/AudioFileCommands.h"
#include "Audio/Command.h"
#include "Engine/StubMainWindow.h"
#include "Sessions/FileSessionImplementation.h"
#include "Tones/SoundGeneratorState.h"
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <gtest/gtest.h>
#include <cmath>
#include <functional>
#include <memory>

using namespace FileManagerTestSupport;
using namespace FileManagerCommands;

namespace {

// The English texts the commands use.
class EnglishStrings : public PrintfStringTable
{
public:
    EnglishStrings()
    {
        // The numbers are the ids the commands hand to the string table. The ids 32 and 34, which
        // the progress reports use, have no text here; the cancelling test compares the ids
        // themselves.
        texts = {{17, "Delete %s - %s"}, {18, "Crop to %s - %s"},  {19, "Cut %s - %s"},
                 {20, "Copy %s - %s"},   {21, "Paste at %s"},      {22, "Paste over %s - %s"},
                 {23, "Record %s - %s"}, {24, "take %d"},          {30, "Insert silence at %s"},
                 {31, "Insert generated sound at %s"},             {33, "Sound %d"},
                 {35, "File Description"}};
    }
};

// A main window whose progress reporter cancels at the n-th report (0 never).
class FakeMainWindow : public StubMainWindow
{
public:
    // The cancel point is copied into the new reporter, so a test has to set cancelAtCall before
    // it executes the command. The reporter belongs to the caller, and the window keeps no pointer
    // to it.
    std::unique_ptr<WaveViewLoadListener> createProgress(const QString& title) override
    {
        titles << title;
        auto sink = std::make_unique<ProgressSink>(*this);
        sink->cancelAtCall = cancelAtCall;
        return sink;
    }

    // Keeps what its reporter was told after the command let it go.
    class ProgressSink : public AudioTestSupport::RecordingSink
    {
    public:
        explicit ProgressSink(FakeMainWindow& owner) : owner(owner) {}
        // The command destroys its reporter before the test can look at it, so the record is
        // handed to the window here. textIds and reports of the window are therefore those of the
        // last reporter that has gone.
        ~ProgressSink() override
        {
            owner.textIds = textIds;
            owner.reports = static_cast<int>(progress.size());
        }
        // Written to the window at once, whatever the argument says. Nothing in the window sets it
        // back, so a test with several rounds has to clear it between them.
        void completed(bool) override { owner.completed = true; }
        FakeMainWindow& owner;
    };

    int cancelAtCall = 0;
    QStringList titles;
    std::vector<int> textIds;
    int reports = 0;
    bool completed = false;
};

std::vector<FrameRange> markerRanges(const FileSessionImplementation& session)
{
    std::vector<FrameRange> out;
    for (const FileMarker& marker : session.markers.markers)
        out.push_back(marker.range);
    return out;
}

// Ranges alone would not show a marker that was removed and made again at the same place; the ids
// do.
std::vector<int64_t> markerIds(const FileSessionImplementation& session)
{
    std::vector<int64_t> out;
    for (const FileMarker& marker : session.markers.markers)
        out.push_back(marker.markerId);
    return out;
}

void expectSamples(const std::vector<float>& got, const std::vector<float>& expected, float tolerance,
                   const std::string& what)
{
    // This assertion leaves the helper, not the test that called it. Without it the loop could
    // read past the end of the shorter list.
    ASSERT_EQ(got.size(), expected.size()) << what;
    for (size_t i = 0; i < got.size(); ++i) {
        // A NaN fails both forms, since it is neither equal to nor within the tolerance of a
        // number. The loop stops at the first bad sample, which keeps a shifted time line from
        // giving thousands of failures.
        const bool ok = tolerance == 0.0f ? got[i] == expected[i] : std::fabs(got[i] - expected[i]) <= tolerance;
        if (!ok) {
            ADD_FAILURE() << what << ": sample " << i << " is " << got[i] << " instead of " << expected[i];
            return;
        }
    }
}

// Interleaved stereo: inserts the frames at frame position.
std::vector<float> inserted(std::vector<float> samples, int32_t position, const std::vector<float>& frames)
{
    // Positions are frames and a stereo frame is two floats, hence the factor 2. A position equal
    // to the number of frames appends at the end.
    samples.insert(samples.begin() + position * 2, frames.begin(), frames.end());
    return samples;
}

// The end is not part of the range: [700, 1300) removes 600 frames, or 1200 floats.
std::vector<float> erased(std::vector<float> samples, int32_t start, int32_t end)
{
    samples.erase(samples.begin() + start * 2, samples.begin() + end * 2);
    return samples;
}

// A stereo PCM_16 document at 44.1 kHz with a peak pyramid, a session with
// a whole-file marker, three markers and two time-bound sliders, and a
// history over them.
class AudioFileCommandsTest : public ::testing::Test
{
protected:
    static constexpr int32_t rate = 44100;
    static constexpr int32_t frames = 3000;

    void SetUp() override
    {
        devices.inputSamplingRate2 = rate;
        devices.inputChannelFormat3 = 1;
        // The store is given the address of the history, which is declared before it and so
        // outlives it.
        store = std::make_unique<FileManager>(&devices, &history);
        store->createTempFolder(dir.path() + QStringLiteral("/base/"));
        signal = AudioTestSupport::makeSignal(frames, 2, 7);
        const QString path = dir.path() + QStringLiteral("/doc.wav");
        ASSERT_TRUE(AudioTestSupport::writeSoundFile(path, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, rate, signal));
        ASSERT_TRUE(store->openFile(path, true, nullptr, nullptr, nullptr));
        ASSERT_EQ(store->getNumFrames(), frames);

        session.fileManager = store.get();
        session.setSamplingRate(rate);
        // The pyramid is built from the store's audio, so the file has to be open by now. From
        // here on the edit commands have to keep it up to date through session.peakData.
        peaks = std::make_unique<PeakPyramid>(store.get());
        ASSERT_TRUE(peaks->build(nullptr));
        session.peakData = peaks.get();
        session.createWholeFileMarker();
        // The three markers differ in kind: a short range near the start, a long range in the
        // middle and, at 2500, a point without length. They come after the whole-file marker, so
        // "a" has index 1.
        session.markers.markers.push_back(FileMarker(0, session.markers.newTemporaryMarkerId(), FrameRange(100, 400),
                                                     QStringLiteral("a"), 0, 0, false));
        session.markers.markers.push_back(FileMarker(0, session.markers.newTemporaryMarkerId(),
                                                     FrameRange(1000, 2000), QStringLiteral("b"), 0, 0, false));
        session.markers.markers.push_back(FileMarker(0, session.markers.newTemporaryMarkerId(),
                                                     FrameRange(2500, 2500), QStringLiteral("c"), 0, 5, false));
        // Without this flag audio edits leave the sliders where they are. Their ends are kept in
        // seconds, so the frame positions are divided by the rate.
        session.sliderData.temporal = true;
        addTemporalSlider(session.sliderData, 200.0 / rate, 900.0 / rate, 220.0f);
        addTemporalSlider(session.sliderData, 1500.0 / rate, 2800.0 / rate, 330.0f);
        // A 1000 Hz sine.
        toneOptions.duration = 300.0 / rate;
        toneOptions.fundamentalFrom = 1000.0;
        toneOptions.numHarmonics = 1;
        session.toneGeneratorOptions = &toneOptions;
    }

    std::vector<float> timeLine() { return readStore(*store, 0, store->getNumFrames(), 2); }

    // The patched pyramid holds what one built afresh holds.
    void expectPeaksFollow(const std::string& what)
    {
        // The reference is built from the store as it stands after the edit. Comparing the lowest
        // level with it finds a patch that missed a block or left old peaks at the seam.
        PeakPyramid fresh(store.get());
        ASSERT_TRUE(fresh.build(nullptr));
        EXPECT_EQ(peaks->getFrameCount(), store->getNumFrames()) << what;
        EXPECT_EQ(peaks->getLevel(0).maxima, fresh.getLevel(0).maxima) << what;
        EXPECT_EQ(peaks->getLevel(0).minima, fresh.getLevel(0).minima) << what;
    }

    // Two values for each slider, begin and end, in seconds. Tests that think in frames multiply
    // by the rate and round.
    std::vector<float> sliderEnds()
    {
        std::vector<float> out;
        for (const Slider& s : session.sliderData.sliders) {
            out.push_back(s.begin);
            out.push_back(s.end);
        }
        return out;
    }

    // The generated sine of a sound of count frames at the fixture's rate,
    // as a stereo PCM_16 file gives it back: faded in (and out, when long
    // enough) over 250 ms and brought to a peak of 1.
    std::vector<float> toneFrames(int32_t count)
    {
        // A quarter of a second, 11025 samples at 44.1 kHz. The fade out needs a sound of at least
        // 22050 samples, so the 300-frame sounds of these tests are only faded in.
        const int32_t L = rate / 4;
        // Half a cosine wave, falling from 1 at j = 0 to nearly 0 at j = L and back to 1 at j = 2L
        // - 1. The fade in therefore uses the second half, ramp(L + i), and the fade out the
        // first.
        auto ramp = [](int32_t j) { return 0.5 + 0.5 * std::cos(6.283185307179586 * j / (2.0 * L - 1.0)); };
        std::vector<double> mono(static_cast<size_t>(count));
        double peak = 0.0;
        for (int32_t i = 0; i < count; ++i) {
            double v = std::sin(6.283185307179586 * toneOptions.fundamentalFrom * i / rate);
            if (i < L)
                v *= ramp(L + i);
            if (count >= 2 * L && i >= count - L)
                v *= ramp(i - (count - L));
            mono[static_cast<size_t>(i)] = v;
            // The peak is taken after the fades, because they can lower the loudest sample. The
            // count has to be above 1: the first sample of the sine is 0 and would leave a peak of
            // 0 to divide by.
            peak = std::max(peak, std::fabs(v));
        }
        std::vector<float> out;
        for (double v : mono) {
            // Pushed twice, since the mono sound goes to the left and the right channel alike.
            out.push_back(static_cast<float>(v / peak));
            out.push_back(static_cast<float>(v / peak));
        }
        return out;
    }

    EnglishStrings strings;
    LogCapture log;
    QTemporaryDir dir;
    DeviceOptionsManager devices;
    CommandHistory history{20};
    FileMarkerIdCounters counters;
    FileSessionImplementation session{nullptr, &counters};
    std::unique_ptr<FileManager> store;
    std::unique_ptr<PeakPyramid> peaks;
    std::vector<float> signal;
    // The session holds a pointer to this object, so a test changes the next generated sound by
    // writing to it before the command is made.
    Options::ToneGeneratorOptions toneOptions;
};

// One step of a 16-bit sample, about 0.00003. Generated sounds are allowed two steps, for the
// rounding on the way into the file and for the difference between the two calculations.
constexpr float pcm16Step = 1.0f / 32768.0f;

TEST_F(AudioFileCommandsTest, EveryEditIsUndoneAndRedoneSampleForSample)
{
    // A copy of [600, 1100) for the pastes, kept as the session keeps it.
    std::unique_ptr<AudioFileCopyCommand> copy;
    // Runs when a paste case is made, not when the table is built. The undo calls of the case
    // before have brought the session back by then, so each copy is taken from the untouched
    // signal.
    auto makeCopy = [&] {
        copy = std::make_unique<AudioFileCopyCommand>(&session, 600, 1100);
        copy->execute();
        return copy.get();
    };
    const std::vector<float> copied = framesOf(signal, 2, 600, 500);

    // Command and expected result are functions because a command takes its marker snapshot when
    // it is constructed. Built together with the table, later commands could hold a state that is
    // not the one they are run on.
    struct Case
    {
        const char* name;
        std::function<Command*()> make;
        std::function<std::vector<float>()> expected;
        float tolerance;
    };
    // Lengths can be checked by hand. Crop keeps 2100 - 512 = 1588 frames. Paste over takes 1800
    // frames out and puts 500 in, so 3000 becomes 1700. The pastes into the signal give 3500
    // frames, one of them with its position at the very end.
    const Case cases[] = {
        {"delete", [&] { return new AudioFileDeleteCommand(&session, 700, 1300); },
         [&] { return erased(signal, 700, 1300); }, 0.0f},
        {"cut", [&] { return new AudioFileCutCommand(&session, 0, 256); }, [&] { return erased(signal, 0, 256); },
         0.0f},
        {"crop", [&] { return new AudioFileCropToRangeCommand(&session, 512, 2100); },
         [&] { return framesOf(signal, 2, 512, 2100 - 512); }, 0.0f},
        {"paste into", [&] { return new AudioFilePasteIntoCommand(&session, 2000, *makeCopy()); },
         [&] { return inserted(signal, 2000, copied); }, 0.0f},
        {"paste at the end", [&] { return new AudioFilePasteIntoCommand(&session, frames, *makeCopy()); },
         [&] { return inserted(signal, frames, copied); }, 0.0f},
        {"paste over", [&] { return new AudioFilePasteOverCommand(&session, 100, 1900, *makeCopy()); },
         [&] { return inserted(erased(signal, 100, 1900), 100, copied); }, 0.0f},
        {"insert silence", [&] { return new AudioFileInsertSilenceCommand(&session, 12345, 1234, true); },
         [&] { return inserted(signal, 1234, std::vector<float>(12345 * 2, 0.0f)); }, 0.0f},
        // Each sample of the mono generator goes to both channels.
        {"insert generated sound", [&] { return new AudioFileInsertGeneratedSoundCommand(&session, 300, frames, 1, true); },
         [&] { return inserted(signal, frames, toneFrames(300)); }, 2 * pcm16Step},
    };

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<FrameRange> markersBefore = markerRanges(session);
        const std::vector<float> slidersBefore = sliderEnds();
        // The history takes over the command made with new, and execute() tells whether the
        // command was carried out.
        ASSERT_TRUE(history.execute(c.make(), false));
        const std::vector<float> expected = c.expected();
        expectSamples(timeLine(), expected, c.tolerance, "after execute");
        expectPeaksFollow("after execute");
        // The whole-file marker has to stay first in the list and cover the new length exactly.
        EXPECT_EQ(session.markers.markers.front().range, FrameRange(0, store->getNumFrames()));
        const std::vector<FrameRange> markersAfter = markerRanges(session);
        const std::vector<float> slidersAfter = sliderEnds();

        // Undo is compared without tolerance, also for the generated sound: the old audio has to
        // come back as it was, not as something calculated again.
        ASSERT_TRUE(history.undo());
        expectSamples(timeLine(), signal, 0.0f, "after undo");
        expectPeaksFollow("after undo");
        EXPECT_EQ(markerRanges(session), markersBefore);
        EXPECT_EQ(sliderEnds(), slidersBefore);

        // Redo is measured against the lists recorded after the first execute, so it may not add
        // markers twice or shift them a second time.
        ASSERT_TRUE(history.redo());
        expectSamples(timeLine(), expected, c.tolerance, "after redo");
        expectPeaksFollow("after redo");
        EXPECT_EQ(markerRanges(session), markersAfter);
        EXPECT_EQ(sliderEnds(), slidersAfter);

        // The second undo shows that redo left a state that can be undone again, and it gives the
        // next case the original session to start from.
        ASSERT_TRUE(history.undo());
        expectSamples(timeLine(), signal, 0.0f, "after the second undo");
        EXPECT_EQ(markerRanges(session), markersBefore);
    }
}

TEST_F(AudioFileCommandsTest, MarkersAndSlidersFollowTheEdits)
{
    struct Case
    {
        const char* name;
        std::function<Command*()> make;
        std::vector<FrameRange> markers;   // after execute, the whole-file marker first
        std::vector<float> sliders;        // begin and end of each, in frames
    };
    // Deleting [300, 800) takes out 500 frames. Marker [100, 400] loses its last 100 and ends at
    // 300, [1000, 2000] becomes [500, 1500] and the point goes from 2500 to 2000. The first
    // slider, 200 to 900, ends at 900 - 500 = 400; the second, 1500 to 2800, moves to 1000 to
    // 2300.
    const Case cases[] = {
        // [100, 400] is cut, [1000, 2000] moves back, the point moves back.
        {"delete", [&] { return new AudioFileDeleteCommand(&session, 300, 800); },
         {{0, 2500}, {100, 300}, {500, 1500}, {2000, 2000}},
         {200, 400, 1000, 2300}},
        // [1000, 2000] and the second slider are split at the insertion.
        {"insert silence", [&] { return new AudioFileInsertSilenceCommand(&session, 100, 1500, false); },
         {{0, 3100}, {100, 400}, {1000, 1500}, {1600, 2100}, {2600, 2600}},
         {200, 900, 1600, 2900}},   // a slider starting at the insertion moves
        {"crop", [&] { return new AudioFileCropToRangeCommand(&session, 300, 2000); },
         {{0, 1700}, {0, 100}, {700, 1700}},
         {0, 600, 1200, 1700}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(history.execute(c.make(), false));
        // Silence of 100 frames at 1500 lies inside [1000, 2000], which gives the two parts [1000,
        // 1500] and [1600, 2100], one marker more than before. Cropping to [300, 2000) subtracts
        // 300 and drops the point at 2500, which lies outside.
        EXPECT_EQ(markerRanges(session), c.markers);
        std::vector<float> sliders;
        // Seconds held in a float do not multiply back to whole frames exactly, so they are
        // rounded before the comparison.
        for (float seconds : sliderEnds())
            sliders.push_back(std::round(seconds * rate));
        // In the crop, the slider from 200 to 900 is cut at the new start and gives 0 to 600; the
        // one from 1500 to 2800 is cut at the new end and gives 1200 to 1700.
        EXPECT_EQ(sliders, c.sliders);
        ASSERT_TRUE(history.undo());
    }
}

// With no frames left, the other markers and both sliders have nothing to lie on and go. The
// whole-file marker has to survive with its id and the empty range [0, 0], since the session
// counts on having one.
TEST_F(AudioFileCommandsTest, DeletingTheWholeFileKeepsTheWholeFileMarker)
{
    const FileMarker wholeFile = session.markers.markers.front();
    ASSERT_TRUE(history.execute(new AudioFileDeleteCommand(&session, 0, frames), false));
    EXPECT_EQ(store->getNumFrames(), 0);
    ASSERT_EQ(session.markers.size(), 1u);
    EXPECT_EQ(session.markers.markers.front().markerId, wholeFile.markerId);
    EXPECT_TRUE(session.markers.markers.front().isWholeFileMarker());
    EXPECT_EQ(session.markers.markers.front().range, FrameRange(0, 0));
    EXPECT_TRUE(session.sliderData.sliders.empty());
}

TEST_F(AudioFileCommandsTest, DescriptionsAndLogLines)
{
    // Three seconds of mono at 44.1 kHz, so that ranges are whole seconds.
    const QString path = dir.path() + QStringLiteral("/long.wav");
    ASSERT_TRUE(AudioTestSupport::writeSoundFile(path, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, rate,
                                                 std::vector<float>(3 * rate, 0.25f)));
    ASSERT_TRUE(store->openFile(path, true, nullptr, nullptr, nullptr));
    // The pyramid was built over the short document of the fixture and does not fit the file just
    // opened.
    peaks->clear();
    // One second of audio, 44100 frames. The two paste cases below get their range texts from this
    // length: pasted at 88200 it ends at 132300, and pasted over the start it covers [0, 44100].
    AudioFileCopyCommand copy(&session, 0, rate);
    copy.execute();

    // Times in the session's own time format with three decimals.
    auto t = [this](double seconds) { return session.timeFormatter.format(3, seconds); };
    // (Its decimal sign follows the user's locale.)
    ASSERT_TRUE(t(1.0).trimmed().startsWith('1') && t(1.0).endsWith(QStringLiteral("000"))) << t(1.0).toStdString();
    struct Case
    {
        std::function<Command*()> make;
        QString log;   // class, description, blank, range
    };
    // Silence takes its length first and its position second; here both are 44100, which gives
    // [44100, 88200]. The generated sound has 300 frames and starts at the end of the file, 3 *
    // 44100 = 132300.
    const Case cases[] = {
        {[&] { return new AudioFileDeleteCommand(&session, 44100, 88200); },
         "AudioFileDeleteCommand Delete " + t(1) + " - " + t(2) + " [44100,88200]"},
        {[&] { return new AudioFileCutCommand(&session, 44100, 88200); },
         "AudioFileCutCommand Cut " + t(1) + " - " + t(2) + " [44100,88200]"},
        // Crop logs its description alone.
        {[&] { return new AudioFileCropToRangeCommand(&session, 44100, 88200); },
         "AudioFileCropToRangeCommand Crop to " + t(1) + " - " + t(2)},
        {[&] { return new AudioFilePasteIntoCommand(&session, 88200, copy); },
         "AudioFilePasteIntoCommand Paste at " + t(2) + " [88200,132300]"},
        // Paste over describes the replaced range; the range text is the pasted one.
        {[&] { return new AudioFilePasteOverCommand(&session, 0, 88200, copy); },
         "AudioFilePasteOverCommand Paste over " + t(0) + " - " + t(2) + " [0,44100]"},
        {[&] { return new AudioFileInsertSilenceCommand(&session, 44100, 44100, true); },
         "AudioFileInsertSilenceCommand Insert silence at " + t(1) + " [44100,88200]"},
        {[&] { return new AudioFileInsertGeneratedSoundCommand(&session, 300, 3 * rate, 1, true); },
         "AudioFileInsertGeneratedSoundCommand Insert generated sound at " + t(3) + " [132300,132600]"},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(history.execute(c.make(), false));
        EXPECT_TRUE(log.contains(QStringLiteral("Executing command: ") + c.log)) << c.log.toStdString();
        // Each case needs the three-second file again, because its positions count from there.
        ASSERT_TRUE(history.undo());
        // The undo line lacks the class name, so the expected text is cut behind its first blank.
        EXPECT_TRUE(log.contains(QStringLiteral("Undoing command: ") + c.log.mid(c.log.indexOf(' ') + 1)));
    }
    // A copy changes nothing in the document and is not put into the history here, so its
    // description is asked for directly.
    EXPECT_EQ(copy.getDescription(), "Copy " + t(0) + " - " + t(1));
    // The menus show the description alone.
    QStringList redo;
    history.getRedoDescriptions(redo);
    EXPECT_EQ(redo.first(), "Insert generated sound at " + t(3));
}

TEST_F(AudioFileCommandsTest, CopyPutsTheRangeOnTheClipboardAndKeepsItsTag)
{
    AudioFileCopyCommand copy(&session, 900, 2100);
    copy.execute();
    // A token of 0 means that this command has not yet put anything on the clipboard.
    ASSERT_NE(copy.clipboardToken, 0u);
    uint64_t tag = 0;
    ASSERT_TRUE(ClipboardManager::hasClipboardAudio(&tag));
    EXPECT_EQ(tag, copy.clipboardToken);
    EXPECT_TRUE(copy.isOnClipboard());

    // The image holds the range's audio and the copied text as its comment.
    ClipboardReader reader;
    ASSERT_TRUE(ClipboardManager::openClipboardSoundFile(reader));
    ASSERT_EQ(reader.getNumFrames(), 1200);
    std::vector<float> image(1200 * 2);
    ASSERT_EQ(sf_readf_float(reader.getSoundFile().handle, image.data(), 1200), 1200);
    // No tolerance: the image on the clipboard must hold the document's samples without loss.
    expectSamples(image, framesOf(signal, 2, 900, 1200), 0.0f, "clipboard image");
    const char* comment = sf_get_string(reader.getSoundFile().handle, SF_STR_COMMENT);
    ASSERT_NE(comment, nullptr);
    EXPECT_FALSE(copy.copiedXml.isEmpty());
    EXPECT_EQ(QString::fromUtf8(comment), copy.copiedXml);

    // What lies in the range, moved to start at 0: the whole-file marker, the
    // cut [1000, 2000] and the second slider cut at the copy's end.
    std::vector<FrameRange> copiedRanges;
    for (const FileMarkerInfo& info : copy.copiedMarkers)
        copiedRanges.push_back(info.range);
    // The copy starts at 900, so [1000, 2000] becomes [100, 1100]. Marker "a" ends at 400 and the
    // point lies at 2500, both outside the range, which leaves two entries.
    EXPECT_EQ(copiedRanges, (std::vector<FrameRange>{{0, 1200}, {100, 1100}}));
    ASSERT_TRUE(copy.copiedSliders.temporal);
    ASSERT_EQ(copy.copiedSliders.states.size(), 1u);
    // The slider from 1500 to 2800 becomes 600 to 1900 and is cut at the copy's length of 1200.
    // The first slider ends at 900, where the copy begins, and is not taken.
    EXPECT_FLOAT_EQ(copy.copiedSliders.states[0].begin * rate, 600.0f);
    EXPECT_FLOAT_EQ(copy.copiedSliders.states[0].end * rate, 1200.0f);

    // Again while the clipboard holds it: only the own list is refreshed.
    const uint64_t token = copy.clipboardToken;
    // The session is left with its whole-file marker alone. A copy that collected the markers
    // afresh would now hold one; the two found below show that the repeated execute kept the first
    // collection.
    session.markers.markers.resize(1);
    copy.execute();
    EXPECT_EQ(copy.clipboardToken, token);
    EXPECT_EQ(copy.copiedMarkers.size(), 2u);

    // A new copy of the same range is a new clipboard item with a new tag.
    AudioFileCopyCommand second(&session, 900, 2100);
    EXPECT_EQ(second.clipboardToken, 0u);
    second.execute();
    EXPECT_NE(second.clipboardToken, token);
    EXPECT_FALSE(copy.isOnClipboard());
    EXPECT_TRUE(second.isOnClipboard());
    // The second command collects its markers after the session's list was shortened above, so it
    // holds the whole-file marker alone.
    EXPECT_EQ(second.copiedMarkers.size(), 1u);

    // Another program's audio on the clipboard: a repeated copy writes again.
    QMimeData* mime = new QMimeData;
    mime->setData(QStringLiteral("audio/wav"), QByteArray(16, 'x'));
    // The clipboard takes over the mime object. It offers audio but not this program's tag, so the
    // presence of audio alone must not count as the own copy.
    QGuiApplication::clipboard()->setMimeData(mime, QClipboard::Clipboard);
    EXPECT_FALSE(second.isOnClipboard());
    second.execute();
    EXPECT_TRUE(second.isOnClipboard());
}

TEST_F(AudioFileCommandsTest, PastingOwnCopyUsesTheKeptListWithoutNewAudio)
{
    AudioFileCopyCommand copy(&session, 900, 2100);
    copy.execute();
    // The next source id serves as a probe: writing the pasted audio into a new file would need a
    // source and raise the number.
    const int32_t nextSource = store->getNextSourceId();
    ASSERT_TRUE(history.execute(new AudioFilePasteIntoCommand(&session, 100, copy), false));
    EXPECT_EQ(store->getNextSourceId(), nextSource) << "no new source: the kept entries are pasted";
    EXPECT_EQ(store->getNumFrames(), frames + 1200);
    expectSamples(timeLine(), inserted(signal, 100, framesOf(signal, 2, 900, 1200)), 0.0f, "pasted");
    // The selection covers the pasted part, 100 to 100 + 1200.
    EXPECT_EQ(session.selection, FrameRange(100, 1300));

    // The pasted markers and sliders arrive at the paste position with new ids.
    std::vector<FrameRange> ranges = markerRanges(session);
    // The copied marker [100, 1100] is counted from the start of the copy, so pasting at 100 gives
    // [200, 1200].
    EXPECT_NE(std::find(ranges.begin(), ranges.end(), FrameRange(200, 1200)), ranges.end());
    // The paste adds 1200 frames at 100, so the session's sliders go from 200 to 900 and 1500 to
    // 2800 to 1400 to 2100 and 2700 to 4000. The copied one, 600 to 1200, lands at 700 to 1300 and
    // comes first.
    std::vector<float> ends;
    for (float seconds : sliderEnds())
        ends.push_back(std::round(seconds * rate));
    // The session's sliders make room; the pasted one joins them in order
    // of the begins.
    EXPECT_EQ(ends, (std::vector<float>{700, 1300, 1400, 2100, 2700, 4000}));
}

TEST_F(AudioFileCommandsTest, PasteIntoAnEmptyDocumentTakesOverTheCopiedMarkers)
{
    // Reduces the list to the whole-file marker, so that the marker added next is the one other
    // entry to follow through the paste.
    session.markers.markers.erase(session.markers.markers.begin() + 1, session.markers.markers.end());
    session.markers.markers.push_back(FileMarker(0, session.markers.newTemporaryMarkerId(), FrameRange(10, 20),
                                                 QStringLiteral("kept"), 0, 0, false));
    session.markers.markers.front().setDescription(QStringLiteral("Interview"));
    AudioFileCopyCommand copy(&session, 0, frames);
    copy.execute();

    ASSERT_TRUE(history.execute(new AudioFileDeleteCommand(&session, 0, frames), false));
    ASSERT_EQ(session.markers.size(), 1u);
    // With the name cleared, "Interview" can come back only from the copy.
    session.markers.markers.front().setDescription(QString());   // a fresh document's default marker
    ASSERT_TRUE(history.execute(new AudioFilePasteIntoCommand(&session, 0, copy), false));
    expectSamples(timeLine(), signal, 0.0f, "pasted");
    // Two and not three: the copied whole-file marker is merged into the one that is there, which
    // takes over its description and grows to the full length.
    ASSERT_EQ(session.markers.size(), 2u);
    EXPECT_EQ(session.markers.markers[0].description, QStringLiteral("Interview"));
    EXPECT_EQ(session.markers.markers[0].range, FrameRange(0, frames));
    EXPECT_EQ(session.markers.markers[1].description, QStringLiteral("kept"));
    EXPECT_EQ(session.markers.markers[1].range, FrameRange(10, 20));
}

TEST_F(AudioFileCommandsTest, CancellingGeneratedSoundLeavesTheSessionAsBefore)
{
    FakeMainWindow window;
    session.mainWindow = &window;
    // 61 s at 8000 Hz: a block of 60 s and one of 1 s, then the level pass
    // of a sound normalised over several blocks.
    const int32_t soundRate = 8000;
    // The session's rate decides how the sound is generated; the store still holds its 3000
    // frames. The low rate keeps a sound of more than one block short enough for a test.
    session.setSamplingRate(soundRate);
    toneOptions.duration = 61.0;
    const int32_t length = SoundGeneratorState::sampleCountFor(toneOptions.duration, soundRate);
    ASSERT_EQ(length, 488000);
    // The generator's reports while it sums the first block, then the
    // command's own after each block.
    const int inFirstBlock =
        (60 * soundRate + SoundGeneratorState::reportInterval - 1) / SoundGeneratorState::reportInterval;

    struct Case
    {
        const char* name;
        int32_t magnitudeType;
        int cancelAtCall;   // 0: never
        bool done;
        std::vector<int> textIds;
    };
    // The cancel points are counted in reports. One past the first block's own reports is the
    // command's report between the blocks; four past them lies behind both blocks, in the level
    // pass, as text id 34 shows. Each reaches a different stage that has to clean up after itself.
    const Case cases[] = {
        {"cancelled while summing the first block", Options::ToneGeneratorOptions::NormalizeAfterFilter, 1, false,
         {32}},
        {"cancelled between the blocks", Options::ToneGeneratorOptions::NormalizeAfterFilter, inFirstBlock + 1,
         false, {32}},
        {"cancelled in the level pass", Options::ToneGeneratorOptions::NormalizeAfterFilter, inFirstBlock + 4,
         false, {32, 34}},
        {"rendered and brought to its level", Options::ToneGeneratorOptions::NormalizeAfterFilter, 0, true,
         {32, 34}},
        // Its own level: nothing to divide by.
        {"rendered without normalising", Options::ToneGeneratorOptions::DontNormalize, 0, true, {32}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        toneOptions.magnitudeType = c.magnitudeType;
        window.cancelAtCall = c.cancelAtCall;
        const std::vector<FrameRange> markersBefore = markerRanges(session);
        const std::vector<int64_t> idsBefore = markerIds(session);
        const std::vector<float> slidersBefore = sliderEnds();

        // A cancelled command makes execute() return false and is not kept, so there must be no
        // history entry that could undo an edit that never took place.
        const bool done = history.execute(
            new AudioFileInsertGeneratedSoundCommand(&session, length, 1000, 1, true), false);
        EXPECT_EQ(done, c.done);
        EXPECT_TRUE(window.completed);
        // The flag stays set once written, so the next round would pass without a report of its
        // own.
        window.completed = false;
        EXPECT_EQ(window.titles.last(), QString());
        EXPECT_EQ(window.textIds, c.textIds);
        if (!c.done) {
            EXPECT_EQ(history.getCount(), 0);
            expectSamples(timeLine(), signal, 0.0f, "time line");
            EXPECT_EQ(markerRanges(session), markersBefore);
            // The ids have to be unchanged too: taking the markers out and putting equal ones back
            // is not the same as leaving them alone.
            EXPECT_EQ(markerIds(session), idsBefore);
            EXPECT_EQ(sliderEnds(), slidersBefore);
            expectPeaksFollow("cancelled");
            continue;
        }
        std::vector<float> sound = framesOf(timeLine(), 2, 1000, length);
        float peak = 0.0f;
        for (float v : sound) {
            // std::max keeps the old peak when it is compared with a NaN, so bad samples would go
            // unnoticed in the peak. They have to be caught one by one.
            ASSERT_TRUE(std::isfinite(v));
            peak = std::max(peak, std::fabs(v));
        }
        if (c.magnitudeType == Options::ToneGeneratorOptions::NormalizeAfterFilter)
            EXPECT_NEAR(peak, 1.0f, 2 * pcm16Step) << "the level pass brings the crest to the level";
        else
            EXPECT_GT(peak, 0.99f) << "a sine of amplitude 1, as it is";
        // The sound number 1 passed to the command fills the "%d" of text 33. The marker is
        // searched for by this name because its place in the list depends on the other markers.
        const auto soundMarker = std::find_if(session.markers.markers.begin(), session.markers.markers.end(),
                                              [](const FileMarker& m) { return m.description == "Sound 1"; });
        ASSERT_NE(soundMarker, session.markers.markers.end());
        EXPECT_EQ(soundMarker->range, FrameRange(1000, 1000 + length));
        EXPECT_EQ(session.selection, FrameRange(1000, 1000 + length));
        ASSERT_TRUE(history.undo());
        expectSamples(timeLine(), signal, 0.0f, "after undo");
        EXPECT_EQ(markerRanges(session), markersBefore);
    }
}

TEST_F(AudioFileCommandsTest, SoundAboveFullScaleOverSeveralBlocksReachesItsLevelUnclipped)
{
    // Three partials peak near 1.4 before the level pass; the document's
    // 16-bit samples must not clip them on the way there.
    const int32_t soundRate = 8000;
    session.setSamplingRate(soundRate);
    toneOptions.duration = 61.0;
    toneOptions.numHarmonics = 3;
    toneOptions.fundamentalFrom = 440.0;
    const int32_t length = SoundGeneratorState::sampleCountFor(toneOptions.duration, soundRate);

    SoundGeneratorState reference;
    // The same generator is run outside the command, so the samples the store gives back can be
    // compared with values that never went through a 16-bit file.
    reference.renderGeneratedSound(toneOptions, soundRate, 0);
    std::vector<float> expected;
    // renderNextBlock() returns the number of samples it put into output32, and 0 ends the loop.
    // The buffer is read before the next call.
    for (int32_t n; (n = reference.renderNextBlock()) > 0;) {
        for (int32_t i = 0; i < n; ++i) {
            const float v = static_cast<float>(reference.output32[static_cast<size_t>(i)] / reference.getLevelValue());
            expected.push_back(v);
            expected.push_back(v);
        }
    }
    // Both conditions guard the test itself. Without a level pass, or with a crest at or below 1,
    // nothing could be clipped on the way and the comparison would prove nothing.
    ASSERT_TRUE(reference.postScale);
    ASSERT_GT(reference.getLevelValue(), 1.2);

    ASSERT_TRUE(history.execute(new AudioFileInsertGeneratedSoundCommand(&session, length, 0, 1, false), false));
    const std::vector<float> sound = framesOf(timeLine(), 2, 0, length);
    expectSamples(sound, expected, 2 * pcm16Step, "sound");
    float peak = 0.0f;
    for (float v : sound)
        peak = std::max(peak, std::fabs(v));
    // Clipping at 1 before the division by a level above 1.2 would leave the peak near 0.8 at
    // most.
    EXPECT_NEAR(peak, 1.0f, 2 * pcm16Step);
}

TEST_F(AudioFileCommandsTest, GeneratedSoundWithoutAMainWindowCannotBeCancelled)
{
    // The fixture's session has no main window, so no progress reporter can be created and the
    // command has to do without one.
    ASSERT_TRUE(history.execute(new AudioFileInsertGeneratedSoundCommand(&session, 300, 0, 4, false), false));
    expectSamples(framesOf(timeLine(), 2, 0, 300), toneFrames(300), 2 * pcm16Step, "sound");
    EXPECT_EQ(session.selection, FrameRange()) << "without select-after the selection is left alone";
    EXPECT_EQ(session.cursorFrame, 0);
}

TEST_F(AudioFileCommandsTest, AnInsertWithoutAWritableSourceIsDropped)
{
    // A store with neither a document nor a recording cannot make a source.
    FileManager empty(&devices, nullptr);
    empty.createTempFolder(dir.path() + QStringLiteral("/empty/"));
    FileMarkerIdCounters otherCounters;
    FileSessionImplementation other(&empty, &otherCounters);
    other.setSamplingRate(rate);
    other.createWholeFileMarker();
    CommandHistory otherHistory(5);
    // Both inserts need a source to write their audio to. When none can be made, execute() fails,
    // the command is dropped and the store, the history and the markers stay as they were.
    EXPECT_FALSE(otherHistory.execute(new AudioFileInsertSilenceCommand(&other, 100, 0, true), false));
    EXPECT_FALSE(otherHistory.execute(new AudioFileInsertGeneratedSoundCommand(&other, 100, 0, 1, true), false));
    EXPECT_EQ(otherHistory.getCount(), 0);
    EXPECT_EQ(empty.getNumFrames(), 0);
    EXPECT_EQ(other.markers.size(), 1u);
}

TEST_F(AudioFileCommandsTest, RecordCommandInsertsItsTakeOnlyOnRedo)
{
    FileManager recorder(&devices, nullptr);
    recorder.createTempFolder(dir.path() + QStringLiteral("/rec/"));
    ASSERT_TRUE(recorder.prepareRecordingFile());
    std::vector<short> take(2 * 1000);
    // The ramp runs from -9000 to 1999 * 13 - 9000 = 16987, which fits into a short. No value
    // occurs twice, so a shifted or swapped sample is noticed.
    for (size_t i = 0; i < take.size(); ++i)
        take[i] = static_cast<short>(static_cast<int>(i) * 13 - 9000);
    // The length is given in bytes: 2000 shorts are 4000 bytes, which make 1000 stereo frames.
    recorder.appendRecordedData(take.data(), static_cast<int32_t>(take.size() * sizeof(short)), nullptr);
    ASSERT_EQ(recorder.getNumFrames(), 1000);
    // Read before the command runs, as the reference for the audio that redo has to bring back.
    const std::vector<float> recorded = readStore(recorder, 0, 1000, 2);

    FileMarkerIdCounters recCounters;
    FileSessionImplementation rec(&recorder, &recCounters);
    rec.setSamplingRate(rate);
    rec.createWholeFileMarker();
    CommandHistory recHistory(5);
    // The take is number 3 and its marker ends at 900, while the recording has 1000 frames. The
    // marker can therefore be shorter than the audio that undo removes and redo inserts.
    auto* command = new AudioFileRecordCommand(&rec, recorder.getRecordingSourceId(), 0, 1000, 0, 3, true, 900);
    ASSERT_TRUE(recHistory.execute(command, false));
    EXPECT_EQ(recorder.getNumFrames(), 1000) << "the first execute does not insert the take again";
    ASSERT_EQ(rec.markers.size(), 2u);
    EXPECT_EQ(rec.markers.markers[1].description, QStringLiteral("take 3"));
    EXPECT_EQ(rec.markers.markers[1].range, FrameRange(0, 900));
    EXPECT_EQ(rec.markers.markers[0].range, FrameRange(0, 1000));

    // Undo takes the recorded audio out although the command's own execute did not put it in: the
    // recorder had already written it to the time line.
    ASSERT_TRUE(recHistory.undo());
    EXPECT_EQ(recorder.getNumFrames(), 0);
    EXPECT_EQ(rec.markers.size(), 1u);
    ASSERT_TRUE(recHistory.redo());
    EXPECT_EQ(recorder.getNumFrames(), 1000);
    expectSamples(readStore(recorder, 0, 1000, 2), recorded, 0.0f, "take after redo");
    EXPECT_EQ(rec.markers.size(), 2u);
    EXPECT_EQ(rec.selection, FrameRange(0, 1000));

    // A save gives the take marker its permanent id; redo then uses it.
    const int64_t temporary = command->takeMarker.markerId;
    command->adjustIds(MarkerIdMap{{temporary, 77}}, 5);
    EXPECT_EQ(command->takeMarker.markerId, 77);
    EXPECT_EQ(command->takeMarker.fileId, 5);
    recHistory.clear();
}

TEST_F(AudioFileCommandsTest, AdjustIdsRenumbersTheMarkerSnapshots)
{
    const int64_t markerA = session.markers.markers[1].markerId;
    // The history owns the command after execute; the pointer is kept to reach its snapshots.
    // Deleting [0, 50) leaves marker "a" whole, so it has index 1 in the list before the edit and
    // in the one after it.
    auto* command = new AudioFileDeleteCommand(&session, 0, 50);
    ASSERT_TRUE(history.execute(command, false));
    command->adjustIds(MarkerIdMap{{markerA, 1001}}, 9);
    for (const FileMarkerInfoList* list : {&command->markersBefore, &command->markersAfter}) {
        EXPECT_EQ((*list)[1].markerId, 1001);
        for (const FileMarkerInfo& info : *list)
            EXPECT_EQ(info.fileId, 9);
    }
    ASSERT_TRUE(history.undo());
    // Undo puts back the renumbered snapshot, so the live marker now carries the id given by the
    // save and can be found under it.
    EXPECT_NE(session.markers.findMarkerById(1001), nullptr);
}

}  // namespace
