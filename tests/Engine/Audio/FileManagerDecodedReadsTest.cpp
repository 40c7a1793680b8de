// Analysis reads through the store's decoded-block cache never outlive the
// audio they were decoded from: after every kind of change a store that has
// read (and kept) everything reads exactly what a store reads that never
// kept anything. Also: the 16-bit fast path equals the library's float
// reads bit for bit, a single pass keeps nothing, and reads stay whole
// while edits run on another thread.
#include "Audio/FileManagerTestSupport.h"
#include "Audio/Command.h"
#include "Audio/DataCommands.h"
#include "Audio/DecodedSpanCache.h"
#include <QMutexLocker>
#include <gtest/gtest.h>
#include <cstring>
#include <functional>
#include <thread>

using namespace FileManagerTestSupport;
using FileManagerCommands::DataDeleteCommand;
using FileManagerCommands::DataInsertCommand;

namespace {

constexpr int decodedRate = 8000;
constexpr int32_t blockFrames = DecodedSpanCache::blockFrames;
// Several blocks and a partial one at the end.
constexpr int32_t decodedDocumentFrames = 3 * blockFrames + 1234;

// 16-bit stereo frames, the same for a seed, over the whole sample range.
std::vector<short> stereoShorts(int32_t frames, uint32_t seed)
{
    std::vector<short> samples(static_cast<size_t>(frames) * 2);
    uint32_t state = seed * 2654435761u + 1;
    for (short& s : samples) {
        state = state * 1664525u + 1013904223u;
        s = static_cast<short>(state >> 16);
    }
    return samples;
}

bool writeShorts(const QString& path, int format, int channels, const std::vector<short>& samples)
{
    SF_INFO info = {};
    info.samplerate = decodedRate;
    info.channels = channels;
    info.format = format;
    SNDFILE* file = sf_open(QFile::encodeName(path).constData(), SFM_WRITE, &info);
    if (!file)
        return false;
    const sf_count_t frames = static_cast<sf_count_t>(samples.size()) / channels;
    const bool written = sf_writef_short(file, samples.data(), frames) == frames;
    return sf_close(file) == 0 && written;
}

// Renders its range negated into its own source from frame 0, as the audio
// transforms do: through the store, under its mutex.
class NegateCommand : public FileManagerCommands::DataTransformCommand
{
public:
    NegateCommand(FileManager& store, int32_t start, int32_t end)
        : DataTransformCommand(store.getSegmentTable(), start, end, store.createSourceFile()), store(store)
    {
    }
    void execute() override
    {
        QMutexLocker lock(store.getMutex());
        const int32_t n = range.length();
        std::vector<float> samples(static_cast<size_t>(n) * 2);
        store.readFloatFrames(samples.data(), range.start, n, false, false);
        for (float& x : samples)
            x = x == 0.0f ? 0.5f : -x;
        SoundFile* file = store.getSourceSoundFile(sourceId);
        file->truncate(0);
        sf_seek(file->handle, 0, SEEK_SET | SFM_WRITE);
        file->info.frames = file->writef_float(samples.data(), n);
        switchToOwnSource();
    }
    void undo() override { switchBack(); }

    FileManager& store;
};

// A store with an undo history over its own copy of the stereo document.
class Side
{
public:
    explicit Side(int32_t maxSteps = 100) : history(maxSteps)
    {
        devices.inputSamplingRate2 = decodedRate;
        devices.inputBitDepthType = 0;
        devices.inputChannelFormat3 = 1;
        store = std::make_unique<FileManager>(&devices, &history);
        store->createTempFolder(dir.path() + QStringLiteral("/base/"));
    }
    ~Side()
    {
        // Commands refer to the table: they go before the store.
        history.clear();
    }
    QString file(const QString& name) const { return dir.path() + QLatin1Char('/') + name; }
    bool openDocument(const QString& name, uint32_t seed)
    {
        return writeShorts(file(name), SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2,
                           stereoShorts(decodedDocumentFrames, seed)) &&
               store->openFile(file(name), false, nullptr, nullptr, nullptr);
    }
    SegmentTable* table() { return store->getSegmentTable(); }
    bool run(FileManagerCommands::DataCommand* command) { return history.execute(command, false); }
    void record(int32_t frames, uint32_t seed)
    {
        const std::vector<short> block = stereoShorts(frames, seed);
        store->appendRecordedData(block.data(), frames * 4, nullptr);
    }

    QTemporaryDir dir;
    DeviceOptionsManager devices;
    CommandHistory history;
    std::unique_ptr<FileManager> store;
};

// Everything the analysis reads can deliver of the time line: all
// channels, the mix, the left and the right channel, each in chunks that
// do not line up with the blocks, and the mix once in one piece.
std::vector<std::vector<float>> everyRead(FileManager& store)
{
    std::vector<std::vector<float>> reads;
    const int32_t total = store.getNumFrames();
    const int32_t displayed = store.getChannelSelection();
    for (const int32_t selection : {-1, 1, 2, 3}) {
        if (selection >= 0)
            store.setChannelSelection(selection);
        const int channels = selection < 0 ? 2 : 1;
        std::vector<float> all(static_cast<size_t>(total) * channels + 1, -7.0f);
        for (int32_t at = 0; at < total; at += 5000)
            store.readFloatFrames(all.data() + static_cast<size_t>(at) * channels, at, std::min(5000, total - at),
                                  selection >= 0, false);
        reads.push_back(std::move(all));
    }
    store.setChannelSelection(1);
    reads.push_back(readStore(store, 0, total, 1, true));
    store.setChannelSelection(displayed);
    return reads;
}

// Reads until what is read again comes from kept blocks.
void warm(FileManager& store)
{
    for (int i = 0; i < 3; ++i)
        everyRead(store);
}

struct ChangeCase
{
    const char* what;
    bool document;                                       // else a recording store
    std::vector<std::function<bool(Side&)>> before;     // run on both, the warm side reading after each
    std::function<bool(Side&)> change;
};

bool deleteRange(Side& s) { return s.run(new DataDeleteCommand(s.table(), 1000, 20000)); }
bool undo(Side& s) { return s.history.undo(); }
bool redo(Side& s) { return s.history.redo(); }
bool negate(Side& s) { return s.run(new NegateCommand(*s.store, 3000, 40000)); }
bool startRecording(Side& s)
{
    if (!s.store->prepareRecordingFile())
        return false;
    s.record(3000, 5);
    return true;
}

}  // namespace

TEST(FileManagerDecodedReadsTest, AfterEveryKindOfChangeAWarmStoreReadsWhatAStoreReadsThatKeptNothing)
{
    const ChangeCase cases[] = {
        {"delete", true, {}, deleteRange},
        {"undo of a delete", true, {deleteRange}, undo},
        {"redo of a delete", true, {deleteRange, undo}, redo},
        {"paste of the document's own frames", true, {},
         [](Side& s) { return s.run(new DataInsertCommand(s.table(), s.store->getLoadedSourceId(), 30000, 45000, 5000)); }},
        {"transform", true, {}, negate},
        {"undo of a transform", true, {negate}, undo},
        {"redo of a transform", true, {negate, undo}, redo},
        {"recording appended to a document", true, {startRecording},
         [](Side& s) { s.record(5000, 6); return true; }},
        {"silence appended to a document", true, {startRecording},
         [](Side& s) { s.store->appendSilence(7000); return true; }},
        {"save in place after a delete", true, {deleteRange},
         [](Side& s) { return s.store->saveFile(QString(), nullptr, nullptr, nullptr); }},
        {"save under a new name after a transform", true, {negate},
         [](Side& s) { return s.store->saveFile(s.file(QStringLiteral("new.wav")), nullptr, nullptr, nullptr); }},
        {"another file opened", true, {},
         [](Side& s) { s.store->closeAll(); return s.openDocument(QStringLiteral("other.wav"), 99); }},
        {"recording grows", false, {[](Side& s) { s.record(2 * blockFrames + 3000, 1); return true; }},
         [](Side& s) { s.record(9000, 2); return true; }},
        {"compaction of a delete that left the history", false,
         {[](Side& s) { s.record(3 * blockFrames + 500, 3); return true; },
          [](Side& s) { return s.run(new DataDeleteCommand(s.table(), 0, blockFrames + 77)); }},
         [](Side& s) { return s.run(new DataDeleteCommand(s.table(), 10, 20)); }},
    };
    for (const ChangeCase& c : cases) {
        SCOPED_TRACE(c.what);
        // The recording cases keep one step of undo, so that the second
        // delete drops the first and compacts the recording file.
        Side warmSide(c.document ? 100 : 1);
        Side coldSide(c.document ? 100 : 1);
        for (Side* side : {&warmSide, &coldSide}) {
            if (c.document)
                ASSERT_TRUE(side->openDocument(QStringLiteral("take.wav"), 17));
            else
                ASSERT_TRUE(side->store->prepareRecordingFile());
        }
        warm(*warmSide.store);
        for (const auto& step : c.before) {
            ASSERT_TRUE(step(warmSide));
            ASSERT_TRUE(step(coldSide));
            warm(*warmSide.store);
        }
        ASSERT_GT(warmSide.store->getDecodedSpans().blockCount(), 0u);

        ASSERT_TRUE(c.change(warmSide));
        ASSERT_TRUE(c.change(coldSide));
        coldSide.store->getDecodedSpans().clear();
        const std::vector<std::vector<float>> expected = everyRead(*coldSide.store);
        ASSERT_EQ(warmSide.store->getNumFrames(), coldSide.store->getNumFrames());
        // The first reads after the change, and those that keep blocks
        // again and read them back.
        for (int round = 0; round < 3; ++round)
            EXPECT_EQ(everyRead(*warmSide.store), expected) << "round " << round;
    }
}

TEST(FileManagerDecodedReadsTest, SixteenBitReadsEqualTheLibrarysFloatsBitForBit)
{
    // The extremes, zero, one step either side and noise, in the store's own
    // file types, and in one it does not take the fast path for.
    std::vector<short> samples = stereoShorts(40000, 23);
    const short extremes[] = {-32768, 32767, 0, 1, -1, -32767, 32766};
    for (size_t i = 0; i < sizeof extremes / sizeof extremes[0]; ++i) {
        samples[2 * i] = extremes[i];
        samples[2 * i + 1] = extremes[(i + 3) % 7];
    }
    samples[20] = -32768;
    samples[21] = -32768;  // the mix of the two lowest samples
    const int formats[] = {SF_FORMAT_WAV | SF_FORMAT_PCM_16, SF_FORMAT_W64 | SF_FORMAT_PCM_16,
                           SF_FORMAT_WAVEX | SF_FORMAT_PCM_16, SF_FORMAT_AU | SF_FORMAT_PCM_16};
    for (const int format : formats) {
        for (const int channels : {1, 2}) {
            SCOPED_TRACE(testing::Message() << std::hex << format << std::dec << ", " << channels << " channels");
            StoreFixture fixture;
            const QString path = fixture.file(QStringLiteral("x.snd"));
            std::vector<short> written = samples;
            written.resize(samples.size() / 2 * channels);
            ASSERT_TRUE(writeShorts(path, format, channels, written));
            ASSERT_TRUE(fixture.store->openFile(path, false, nullptr, nullptr, nullptr));
            SF_INFO info = {};
            SNDFILE* file = sf_open(QFile::encodeName(path).constData(), SFM_READ, &info);
            ASSERT_NE(file, nullptr);
            std::vector<float> library(static_cast<size_t>(info.frames) * channels);
            ASSERT_EQ(sf_readf_float(file, library.data(), info.frames), info.frames);
            sf_close(file);
            const int32_t frames = static_cast<int32_t>(info.frames);
            FileManager& store = *fixture.store;

            std::vector<std::pair<int32_t, std::vector<float>>> wanted;   // selection, samples
            if (channels == 1) {
                wanted.push_back({0, library});
            } else {
                wanted.push_back({-1, library});
                wanted.push_back({1, mixOf(library)});
                wanted.push_back({2, channelOf(library, 0)});
                wanted.push_back({3, channelOf(library, 1)});
            }
            for (const auto& w : wanted) {
                if (w.first >= 0)
                    store.setChannelSelection(w.first);
                const bool single = w.first >= 0;
                // A first read, and the same frames again from kept blocks.
                for (int round = 0; round < 3; ++round) {
                    const std::vector<float> read = readStore(store, 0, frames, single ? 1 : channels, single);
                    ASSERT_EQ(read.size(), w.second.size());
                    EXPECT_EQ(std::memcmp(read.data(), w.second.data(), read.size() * sizeof(float)), 0)
                        << "selection " << w.first << ", round " << round;
                }
            }
        }
    }
}

TEST(FileManagerDecodedReadsTest, APassOverTheFileKeepsNothingAndReadingItAgainKeepsIt)
{
    Side side;
    ASSERT_TRUE(side.openDocument(QStringLiteral("take.wav"), 3));
    FileManager& store = *side.store;
    DecodedSpanCache& cache = store.getDecodedSpans();
    std::vector<float> chunk(4096 * 2);
    // Chunk after chunk, in any chunk size: nothing is read twice.
    for (const int32_t size : {4096, 1000, blockFrames, 3 * blockFrames}) {
        chunk.resize(static_cast<size_t>(size) * 2);
        for (int32_t at = 0; at < decodedDocumentFrames; at += size)
            store.readFloatFrames(chunk.data(), at, std::min(size, decodedDocumentFrames - at), false, false);
        EXPECT_EQ(cache.blockCount(), 0u) << size;
        cache.clear();
    }
    // Windows that overlap their neighbours keep the blocks they read
    // twice: the three whole ones (the last window ends in the partial
    // block, which it alone reads).
    for (int32_t at = 0; at + 2048 <= decodedDocumentFrames; at += 1024)
        store.readFloatFrames(chunk.data(), at, 2048, true, false);
    EXPECT_EQ(cache.blockCount(), 3u);
    EXPECT_EQ(cache.bytesHeld(), 3u * blockFrames * sizeof(float));
}

TEST(FileManagerDecodedReadsTest, ReadsOnAnotherThreadSeeTheTimeLineBeforeOrAfterEachEditNeverBetween)
{
    Side side;
    ASSERT_TRUE(side.openDocument(QStringLiteral("take.wav"), 8));
    FileManager& store = *side.store;
    const int32_t total = store.getNumFrames();
    const std::vector<float> whole = readStore(store, 0, total, 2);
    std::vector<float> cut(whole.begin(), whole.begin() + 2 * 1000);
    cut.insert(cut.end(), whole.begin() + 2 * 20000, whole.end());
    cut.resize(whole.size(), 0.0f);  // the shorter time line reads zeros at its end

    constexpr int edits = 40;
    int unexpected = 0;
    std::thread reader([&] {
        for (int i = 0; i < edits * 2; ++i) {
            const std::vector<float> read = readStore(store, 0, total, 2);
            if (read != whole && read != cut)
                ++unexpected;
        }
    });
    bool edited = true;
    for (int i = 0; i < edits; ++i)
        edited = deleteRange(side) && side.history.undo() && edited;
    reader.join();
    EXPECT_TRUE(edited);
    EXPECT_EQ(unexpected, 0);
    EXPECT_EQ(readStore(store, 0, total, 2), whole);
}

TEST(FileManagerDecodedReadsTest, TheContentStampChangesWithEveryWriteAndNeverWithAReadOrASeek)
{
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/s.wav");
    SoundFile file;
    file.info.samplerate = decodedRate;
    file.info.channels = 1;
    file.info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    ASSERT_TRUE(file.open(path, SFM_RDWR));
    std::vector<short> shorts(1000, 123);
    std::vector<int> ints(1000, 1 << 20);
    std::vector<float> floats(1000, 0.25f);
    ASSERT_EQ(file.writef_short(shorts.data(), 1000), 1000);

    struct Case { const char* what; bool changes; std::function<void()> act; };
    const Case cases[] = {
        {"reading shorts", false, [&] { sf_seek(file.handle, 0, SEEK_SET | SFM_READ); file.readf_short(shorts.data(), 10); }},
        {"reading floats", false, [&] { file.readf_float(floats.data(), 10); }},
        {"reading ints", false, [&] { file.readf_int(ints.data(), 10); }},
        {"asking for the position", false, [&] { sf_seek(file.handle, 0, SEEK_CUR | SFM_READ); }},
        {"writing shorts", true, [&] { file.writef_short(shorts.data(), 10); }},
        {"writing ints", true, [&] { file.writef_int(ints.data(), 10); }},
        {"writing floats", true, [&] { file.writef_float(floats.data(), 10); }},
        {"truncating", true, [&] { file.truncate(900); }},
        {"closing holes", true, [&] { file.copyBlock({FrameRange(10, 20)}); }},
        {"a write past the object", true, [&] { file.markWritten(); }},
        {"closing", true, [&] { file.close(false); }},
        {"opening", true, [&] { file.open(path, SFM_READ); }},
        {"opening again", true, [&] { file.open(path, SFM_RDWR); }},
    };
    for (const Case& c : cases) {
        const uint64_t before = file.contentStamp();
        c.act();
        EXPECT_EQ(file.contentStamp() != before, c.changes) << c.what;
    }
    // No two objects share a stamp, not even a copy of the format.
    const SoundFile copy(file);
    SoundFile other;
    EXPECT_NE(copy.contentStamp(), file.contentStamp());
    EXPECT_NE(other.contentStamp(), file.contentStamp());
    EXPECT_NE(other.contentStamp(), copy.contentStamp());
}
