/*
 * Carries audio across the system clipboard as WAV images held in memory. libsndfile encodes and
 * decodes them, reaching the bytes through callbacks over a MemorySoundFile. A copy sizes its
 * buffer up front, puts the tag in the last 8 bytes, encodes the frames from the start and hands
 * over the whole buffer. A paste fetches the bytes into a ClipboardReader, opens a handle over
 * them, checks the header against the data size and then moves the samples into a target file. An
 * open handle keeps using the reader's bytes and memory file, so it must be closed before either
 * changes or goes away.
 */
#include "Audio/AudioClipboard.h"
#include "Audio/DataSources.h"
#include "Platform/LogFile.h"
#include "Util/FrameRange.h"
#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QHash>
#include <QMimeData>
#include <QTime>
#include <QUuid>
#include <QtEndian>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// ------------------------------------------------------ virtual I/O callbacks

sf_count_t memoryGetLength(void* user)
{
    return static_cast<MemorySoundFile*>(user)->length;
}

// An unknown whence leaves the position as it is. With length 100, SEEK_END and -20 gives 80,
// while -120 fails with -1 and moves nothing. A target beyond the end is accepted; reads there
// return 0, and so do writes from the capacity on.
sf_count_t memorySeek(sf_count_t offset, int whence, void* user)
{
    MemorySoundFile* file = static_cast<MemorySoundFile*>(user);
    sf_count_t target = file->position;
    switch (whence) {
    case SEEK_SET:
        target = offset;
        break;
    case SEEK_CUR:
        target = file->position + offset;
        break;
    case SEEK_END:
        target = file->length + offset;
        break;
    default:
        break;
    }
    // A position before the start would make the next read or write leave
    // the buffer.
    if (target < 0)
        return -1;
    file->position = target;
    return file->position;
}

sf_count_t memoryRead(void* buffer, sf_count_t count, void* user)
{
    MemorySoundFile* file = static_cast<MemorySoundFile*>(user);
    if (count <= 0 || file->position < 0 || file->position >= file->length)
        return 0;
    // Near the end the count comes back short: at position 90 of 100, a request for 4096 bytes
    // copies 10, and the next one returns 0.
    const sf_count_t available = file->length - file->position;
    const sf_count_t bytes = count < available ? count : available;
    std::memcpy(buffer, file->data + file->position, static_cast<size_t>(bytes));
    file->position += bytes;
    return bytes;
}

sf_count_t memoryWrite(const void* buffer, sf_count_t count, void* user)
{
    MemorySoundFile* file = static_cast<MemorySoundFile*>(user);
    if (count <= 0 || file->position < 0 || file->position >= file->capacity)
        return 0;
    if (count > file->capacity - file->position) {
        Logger::logWarningNarrow("ClipboardManager write exceeded buffer length");
        count = file->capacity - file->position;
    }
    std::memcpy(file->data + file->position, buffer, static_cast<size_t>(count));
    file->position += count;
    // Length grows only when a write ends beyond it, so going back to rewrite the header leaves
    // the content's length alone.
    if (file->position > file->length)
        file->length = file->position;
    return count;
}

sf_count_t memoryTell(void* user)
{
    return static_cast<MemorySoundFile*>(user)->position;
}

SF_VIRTUAL_IO memoryIO = {memoryGetLength, memorySeek, memoryRead, memoryWrite, memoryTell};

// ------------------------------------------------------------------ helpers

QClipboard* applicationClipboard()
{
    // QGuiApplication::clipboard needs a GUI application; with a plain QCoreApplication or none at
    // all the cast yields null, and the callers report failure instead.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return nullptr;
    return QGuiApplication::clipboard();
}

// Data of 8 bytes or more yields a value whoever wrote it, so the result means something only when
// compared with a tag kept from a copy.
uint64_t tagOf(const QByteArray& bytes)
{
    if (bytes.size() < 8)
        return 0;
    return qFromLittleEndian<quint64>(bytes.constData() + bytes.size() - 8);
}

// The fewest bits a sample of the subtype can take in the file; compressed
// subtypes count with a low bound.
int64_t minimumBitsPerSample(int format)
{
    switch (format & SF_FORMAT_SUBMASK) {
    case SF_FORMAT_PCM_S8:
    case SF_FORMAT_PCM_U8:
    case SF_FORMAT_ULAW:
    case SF_FORMAT_ALAW:
        return 8;
    case SF_FORMAT_PCM_16:
        return 16;
    case SF_FORMAT_PCM_24:
        return 24;
    case SF_FORMAT_PCM_32:
    case SF_FORMAT_FLOAT:
        return 32;
    case SF_FORMAT_DOUBLE:
        return 64;
    default:
        return 1;
    }
}

// Copies the frames in chunks in one sample type; false on a short read or
// write.
template <typename Sample, typename Read, typename Write>
bool copyFrames(SNDFILE* from, SNDFILE* to, int channels, sf_count_t frames, Read read, Write write)
{
    // The read and write functions count frames, not samples, so the buffer holds chunkFrames
    // times the channel count. 10000 frames go through as 4096, 4096 and 1808; chunks written
    // before a failure stay in the target.
    std::vector<Sample> buffer(static_cast<size_t>(ClipboardManager::chunkFrames) * static_cast<size_t>(channels));
    while (frames > 0) {
        const sf_count_t chunk = frames < ClipboardManager::chunkFrames ? frames : ClipboardManager::chunkFrames;
        const sf_count_t got = read(from, buffer.data(), chunk);
        if (got != chunk) {
            Logger::printMessage(1, "Could not read audio from clipboard: %s", sf_strerror(from));
            return false;
        }
        if (write(to, buffer.data(), got) != got) {
            Logger::printMessage(1, "Could not write audio from clipboard: %s", sf_strerror(to));
            return false;
        }
        frames -= chunk;
    }
    return true;
}

} // namespace

// --------------------------------------------------------- ClipboardManager

namespace ClipboardManager
{
const char* const mimeType = "audio/wav";

SF_VIRTUAL_IO* getVirtualIO()
{
    return &memoryIO;
}

uint64_t makeTag()
{
    const uint64_t milliseconds = static_cast<uint64_t>(QTime::currentTime().msecsSinceStartOfDay());
    const uint64_t hash = qHash(QUuid::createUuid(), 0);
    return (milliseconds << 32) + hash;
}

bool copyToClipboard(RecordingDestination* store, const FrameRange& range, uint64_t* tag, const char* comment)
{
    QClipboard* clipboard = applicationClipboard();
    if (clipboard)
        clipboard->clear(QClipboard::Clipboard);
    if (range.isEmpty())
        return false;

    const uint64_t newTag = makeTag();
    if (tag)
        *tag = newTag;
    if (!store)
        return false;

    const int32_t channels = store->getNumChannels();
    if (channels <= 0)
        return false;
    const int64_t frames = static_cast<int64_t>(range.end) - range.start;
    const int64_t commentLength = comment ? static_cast<int64_t>(std::strlen(comment)) : 0;
    // Four bytes is the widest sample chosen below; the extra 1024 must hold the header and the
    // tag. 44100 stereo frames without a comment give 44100 * 2 * 4 + 1024 = 353,824 bytes. The
    // limit also keeps size within the int that QByteArray is given.
    const int64_t size = frames * channels * 4 + commentLength + 1024;
    if (size > maxImageSize)
        return false;
    if (!clipboard)
        return false;

    QByteArray bytes(static_cast<int>(size), '\0');
    qToLittleEndian<quint64>(newTag, bytes.data() + size - 8);

    MemorySoundFile memory;
    // The capacity includes the tag's 8 bytes, so an image that runs into them is not cut there;
    // the length test after closing catches it.
    memory.capacity = size;
    memory.data = bytes.data();

    int32_t rate = 0;
    int32_t fileChannels = 0;
    int32_t bits = 0;
    bool isFloat = false;
    if (!store->getFileFormat(&rate, &fileChannels, &bits, &isFloat))
        return false;
    int subtype = SF_FORMAT_PCM_16;
    if (bits == 24)
        subtype = SF_FORMAT_PCM_24;
    else if (bits == 32)
        subtype = isFloat ? SF_FORMAT_FLOAT : SF_FORMAT_PCM_32;

    SoundFile file;
    file.info.samplerate = store->getSampleRate();
    file.info.channels = channels;
    file.info.format = SF_FORMAT_WAV | subtype;
    if (!file.openVirtual(getVirtualIO(), SFM_WRITE, &memory)) {
        Logger::printMessage(1, "Could not open soundfile for clipboard: %s", sf_strerror(nullptr));
        return false;
    }

    std::vector<float> buffer(static_cast<size_t>(chunkFrames) * static_cast<size_t>(channels));
    bool complete = true;
    for (int64_t done = 0; done < frames && complete;) {
        const int32_t count = static_cast<int32_t>(frames - done < chunkFrames ? frames - done : chunkFrames);
        store->readFloatFrames(buffer.data(), static_cast<int32_t>(range.start + done), count, false, false);
        complete = file.writef_float(buffer.data(), count) == count;
        done += count;
    }
    if (complete && comment && *comment)
        sf_set_string(file.handle, SF_STR_COMMENT, comment);
    // Closing lets libsndfile complete the header through the callbacks, so memory.length is final
    // only after it. The clipboard data shares these bytes next, so nothing may write through
    // memory from then on.
    const bool closed = file.close(true) == 0;
    // The image must end before the tag; a cut write leaves it incomplete.
    if (!complete || !closed || memory.length > size - 8) {
        Logger::printMessage(1, "Could not write soundfile for clipboard");
        return false;
    }

    // The whole buffer goes out, not just memory.length bytes, because the tag sits at its very
    // end. The clipboard takes ownership of mime, so it is not deleted here.
    QMimeData* mime = new QMimeData;
    mime->setData(QLatin1String(mimeType), bytes);
    clipboard->setMimeData(mime, QClipboard::Clipboard);
    return true;
}

bool fetchClipboardAudio(QByteArray& bytes, MemorySoundFile& file)
{
    QClipboard* clipboard = applicationClipboard();
    if (!clipboard)
        return false;
    const QMimeData* mime = clipboard->mimeData(QClipboard::Clipboard);
    if (!mime || !mime->hasFormat(QLatin1String(mimeType)))
        return false;
    bytes = mime->data(QLatin1String(mimeType));
    file.position = 0;
    file.length = bytes.size();
    file.capacity = bytes.size();
    // The pointer holds only while bytes is neither changed nor destroyed, so the array must
    // outlive each use of file.
    file.data = bytes.data();
    return true;
}

bool hasClipboardAudio(uint64_t* tag)
{
    // Nothing is decoded: the presence of the type alone gives true, even when the data is empty
    // or no readable WAV.
    QByteArray bytes;
    MemorySoundFile file;
    if (!fetchClipboardAudio(bytes, file))
        return false;
    if (tag)
        *tag = tagOf(bytes);
    return true;
}

bool openClipboardSoundFile(ClipboardReader& reader)
{
    // The open handle reads the reader's bytes: close it before they change.
    reader.soundFile.close(true);
    // When this fails the reader stays closed but keeps its earlier bytes, so isOpen, not getTag,
    // tells whether there is an image to paste.
    if (!fetchClipboardAudio(reader.bytes, *reader.memoryFile))
        return false;
    if (!reader.soundFile.openVirtual(&reader.io, SFM_READ, reader.memoryFile)) {
        Logger::printMessage(1, "Could not open soundfile from clipboard: %s", sf_strerror(nullptr));
        return false;
    }
    if (!ClipboardReader::isUsableImage(reader.soundFile.info, reader.bytes.size())) {
        reader.soundFile.close(true);
        return false;
    }
    return true;
}
}

// ---------------------------------------------------------- ClipboardReader

ClipboardReader::ClipboardReader() : io(*ClipboardManager::getVirtualIO()), memoryFile(new MemorySoundFile)
{
}

ClipboardReader::~ClipboardReader()
{
    // The handle reads through the memory file, so it goes first.
    soundFile.close(true);
    delete memoryFile;
}

uint64_t ClipboardReader::getTag() const
{
    return tagOf(bytes);
}

bool ClipboardReader::isCompatibleWith(int32_t channels, int32_t rate) const
{
    return soundFile.isOpen() && soundFile.info.channels == channels && soundFile.info.samplerate == rate;
}

bool ClipboardReader::isUsableImage(const SF_INFO& info, int64_t dataSize)
{
    if (info.channels < 1 || info.channels > 2) {
        Logger::printMessage(1, "Clipboard audio refused: %i channels", info.channels);
        return false;
    }
    if (info.samplerate <= 0) {
        Logger::printMessage(1, "Clipboard audio refused: sample rate %i", info.samplerate);
        return false;
    }
    // The upper bound keeps the 32-bit cast in getNumFrames exact and, with at most 2 channels and
    // 64 bits a sample, the bit count below under 2^38.
    if (info.frames < 0 || info.frames > 0x7FFFFFFF) {
        Logger::printMessage(1, "Clipboard audio refused: %I64i frames", static_cast<int64_t>(info.frames));
        return false;
    }
    // Fewer bytes than the frames need: the header lies about the length.
    const int64_t bits = static_cast<int64_t>(info.frames) * info.channels * minimumBitsPerSample(info.format);
    // Rounded up to whole bytes: 1000 stereo frames of 16 bits need 32,000 bits, so 3999 bytes are
    // refused and 4000 pass. Headers and the tag are not deducted, so the test is a lower bound.
    if ((bits + 7) / 8 > dataSize) {
        Logger::printMessage(1, "Clipboard audio refused: %I64i frames in %I64i bytes",
                             static_cast<int64_t>(info.frames), dataSize);
        return false;
    }
    return true;
}

bool ClipboardReader::copyInto(SoundFile& target)
{
    if (!soundFile.isOpen() || !isUsableImage(soundFile.info, bytes.size()))
        return false;
    if (!target.isOpen()) {
        Logger::printMessage(1, "Could not paste audio from clipboard: no target file");
        return false;
    }
    const int channels = soundFile.info.channels;
    if (target.info.channels != channels) {
        Logger::printMessage(1, "Could not paste audio from clipboard: %i channels into a file of %i",
                             channels, target.info.channels);
        return false;
    }
    // An earlier copy leaves the handle at the end, so each copy starts by rewinding. The target
    // is not moved: frames land at its current write position.
    if (sf_seek(soundFile.handle, 0, SEEK_SET) < 0) {
        Logger::printMessage(1, "Could not read audio from clipboard: %s", sf_strerror(soundFile.handle));
        return false;
    }

    // Integer images go into integer files as integers, so 32-bit samples
    // keep every bit; everything else moves as float.
    const sf_count_t frames = soundFile.info.frames;
    // A float keeps 24 significant bits, so 16,777,217 would come back as 16,777,216; the integer
    // path needs integer subtypes on both sides.
    const bool copied = isIntegerPcmSubtype(soundFile.info.format) && isIntegerPcmSubtype(target.info.format)
                            ? copyFrames<int>(soundFile.handle, target.handle, channels, frames, sf_readf_int,
                                              sf_writef_int)
                            : copyFrames<float>(soundFile.handle, target.handle, channels, frames, sf_readf_float,
                                                sf_writef_float);
    // Done after a failed copy too, so the header agrees with the frames that did arrive.
    sf_command(target.handle, SFC_UPDATE_HEADER_NOW, nullptr, 0);
    sf_write_sync(target.handle);
    return copied;
}
