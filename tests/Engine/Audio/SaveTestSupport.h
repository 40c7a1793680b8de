#pragma once
// Pieces shared by the saving and consolidation tests: a store with an undo
// history over a generated document, and the edit steps the tests replay.
#include "Audio/FileManagerTestSupport.h"
#include "Audio/Command.h"
#include "Audio/DataCommands.h"
#include "TestSupport.h"

namespace SaveTestSupport {

using namespace FileManagerTestSupport;

constexpr int documentRate = 8000;
constexpr int32_t documentFrames = 3 * documentRate;

// A store with an undo history and a 3 s, 16-bit mono document.
class EditedStore
{
public:
    EditedStore() : history(100)
    {
        devices.inputSamplingRate2 = documentRate;
        devices.inputChannelFormat3 = 0;
        store = std::make_unique<FileManager>(&devices, &history);
        store->createTempFolder(dir.path() + QStringLiteral("/base/"));
        signal = AudioTestSupport::makeSignal(documentFrames, 1, 11);
        documentPath = file(QStringLiteral("take.wav"));
        opened = AudioTestSupport::writeSoundFile(documentPath, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, documentRate,
                                                  signal) &&
                 store->openFile(documentPath, false, nullptr, nullptr, nullptr);
    }
    ~EditedStore()
    {
        // Commands refer to the table: they go before the store.
        history.clear();
    }
    QString file(const QString& name) const { return dir.path() + QLatin1Char('/') + name; }
    SegmentTable* table() { return store->getSegmentTable(); }
    std::vector<float> timeLine() { return readStore(*store, 0, store->getNumFrames(), 1); }

    // A temp source holding frames of another signal.
    int32_t addSource(int32_t frames, uint32_t seed)
    {
        const int32_t id = store->createSourceFile();
        SoundFile* target = store->getSourceSoundFile(id);
        const std::vector<float> other = AudioTestSupport::makeSignal(frames, 1, seed);
        std::vector<short> shorts(other.size());
        for (size_t i = 0; i < other.size(); ++i)
            shorts[i] = static_cast<short>(std::lround(other[i] * 32768.0f));
        target->info.frames += target->writef_short(shorts.data(), frames);
        return id;
    }

    QTemporaryDir dir;
    DeviceOptionsManager devices;
    CommandHistory history;
    std::unique_ptr<FileManager> store;
    std::vector<float> signal;
    QString documentPath;
    bool opened = false;
};

// One edit: a delete of [a, b), or (source >= 0) an insert of source frames
// [a, b) at position. source -1 stands for the extra temp source of a test.
struct Edit
{
    int32_t source;
    int32_t a;
    int32_t b;
    int32_t position;
};

inline Edit del(int32_t a, int32_t b) { return {-2, a, b, 0}; }
inline Edit ins(int32_t source, int32_t a, int32_t b, int32_t position) { return {source, a, b, position}; }

inline bool apply(EditedStore& s, const Edit& e, int32_t extraSource)
{
    if (e.source == -2)
        return s.history.execute(new FileManagerCommands::DataDeleteCommand(s.table(), e.a, e.b), false);
    const int32_t source = e.source == -1 ? extraSource : e.source;
    return s.history.execute(new FileManagerCommands::DataInsertCommand(s.table(), source, e.a, e.b, e.position),
                             false);
}

using ::FileSizeLimit;


}  // namespace SaveTestSupport
