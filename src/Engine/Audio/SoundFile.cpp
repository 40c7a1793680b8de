#include "Audio/SoundFile.h"
#include "Audio/RiffChunks.h"
#include "Platform/FileUtils.h"
#include "Platform/LogFile.h"
#include "Xml/AdvXMLParser.h"
#include <QFile>
#include <QFileInfo>
#include <QtEndian>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {

constexpr int subtypeMask = 0xFFFF;
// The test is on this one bit (set in the WAV major format 0x010000), not on
// the whole major format.
constexpr int wavFormatBit = 0x10000;
constexpr sf_count_t copyChunkFrames = 100000;
constexpr int logInfoSize = 16384;
// The corrected copy of a header is kept in memory; chunks before the
// samples beyond this are no header a recorder leaves unfinished.
constexpr qint64 maxCorrectedHeaderBytes = 1024 * 1024;

bool isIntegerPcm(int format)
{
    const int subtype = format & SF_FORMAT_SUBMASK;
    return subtype == SF_FORMAT_PCM_16 || subtype == SF_FORMAT_PCM_24 || subtype == SF_FORMAT_PCM_32;
}

// Moves a block of frames from the read position to the write position in
// chunks, in one sample type. Returns false on a short read or write.
template <typename Sample, typename Read, typename Write>
bool moveFrames(SNDFILE* handle, std::vector<Sample>& buffer, int channels, sf_count_t frames, Read read,
                Write write)
{
    buffer.resize(static_cast<size_t>(copyChunkFrames) * static_cast<size_t>(channels));
    while (frames > 0) {
        const sf_count_t chunk = frames < copyChunkFrames ? frames : copyChunkFrames;
        const sf_count_t got = read(handle, buffer.data(), chunk);
        if (got > 0 && write(handle, buffer.data(), got) != got)
            return false;
        if (got != chunk)
            return false;
        frames -= chunk;
    }
    return true;
}

// Content stamps come from one counter for the whole process, so a stamp
// never names two contents, not even of objects that live at the same
// address one after the other.
uint64_t nextContentStamp()
{
    static std::atomic<uint64_t> counter{0};
    return counter.fetch_add(1, std::memory_order_relaxed) + 1;
}

// WAV data whose frame count is its byte count over the block size: the
// only kind whose header can be corrected from the length of the file.
bool hasFixedFrameSize(uint16_t formatTag)
{
    switch (formatTag) {
    case 0x0001:  // PCM
    case 0x0003:  // IEEE float
    case 0x0006:  // A-law
    case 0x0007:  // mu-law
    case 0xFFFE:  // extensible
        return true;
    default:
        return false;
    }
}

} // namespace

bool isIntegerPcmSubtype(int format)
{
    switch (format & SF_FORMAT_SUBMASK) {
    case SF_FORMAT_PCM_S8:
    case SF_FORMAT_PCM_U8:
    case SF_FORMAT_PCM_16:
    case SF_FORMAT_PCM_24:
    case SF_FORMAT_PCM_32:
        return true;
    default:
        return false;
    }
}

// What a handle opened through a corrected header reads: the file's own
// bytes, except that the header in front of the samples is a mended copy
// and the file ends after the last whole frame.
struct SoundFile::CorrectedSource
{
    ~CorrectedSource()
    {
        if (fd >= 0)
            ::close(fd);
    }

    static sf_count_t length(void* self) { return static_cast<CorrectedSource*>(self)->size; }

    static sf_count_t seek(sf_count_t offset, int whence, void* self)
    {
        CorrectedSource& source = *static_cast<CorrectedSource*>(self);
        sf_count_t base = 0;
        if (whence == SEEK_CUR)
            base = source.position;
        else if (whence == SEEK_END)
            base = source.size;
        if (base + offset < 0)
            return -1;
        source.position = base + offset;
        return source.position;
    }

    static sf_count_t read(void* buffer, sf_count_t count, void* self)
    {
        CorrectedSource& source = *static_cast<CorrectedSource*>(self);
        char* out = static_cast<char*>(buffer);
        sf_count_t done = 0;
        count = std::max<sf_count_t>(0, std::min(count, source.size - source.position));
        const sf_count_t headSize = source.head.size();
        if (source.position < headSize) {
            const sf_count_t n = std::min(count, headSize - source.position);
            std::memcpy(out, source.head.constData() + source.position, static_cast<size_t>(n));
            done = n;
        }
        while (done < count) {
            const ssize_t got = ::pread(source.fd, out + done, static_cast<size_t>(count - done),
                                        static_cast<off_t>(source.position + done));
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0)
                break;
            done += got;
        }
        source.position += done;
        return done;
    }

    // The handle only reads.
    static sf_count_t write(const void*, sf_count_t, void*) { return 0; }

    static sf_count_t tell(void* self) { return static_cast<CorrectedSource*>(self)->position; }

    int fd = -1;
    QByteArray head;        // the file's bytes up to its first sample, sizes corrected
    sf_count_t size = 0;    // the header and the whole frames present
    sf_count_t position = 0;
};

// ----------------------------------------------------------------- SoundFile

SoundFile::SoundFile() : stamp(nextContentStamp())
{
    std::memset(&info, 0, sizeof(info));
}

SoundFile::SoundFile(const SoundFile& other) : stamp(nextContentStamp())
{
    info = other.info;
}

SoundFile::~SoundFile()
{
    if (handle) {
        closeHandle();
        std::memset(&info, 0, sizeof(info));
    }
}

int SoundFile::closeHandle()
{
    const int result = sf_close(handle);
    handle = nullptr;
    // What the handle read through goes with it.
    corrected.reset();
    return result;
}

void SoundFile::markWritten()
{
    stamp.store(nextContentStamp(), std::memory_order_release);
}

void SoundFile::resetInfo()
{
    std::memset(&info, 0, sizeof(info));
}

int SoundFile::close(bool clearInfo)
{
    if (!handle)
        return 0;
    const int result = closeHandle();
    markWritten();
    if (clearInfo)
        resetInfo();
    return result;
}

void SoundFile::closeBeforeOpen(bool keepInfo)
{
    if (!handle)
        return;
    closeHandle();
    markWritten();
    if (!keepInfo)
        resetInfo();
}

void SoundFile::prepareOpenedHandle(int mode)
{
    // Whatever was read before may not be what the handle reads now (the
    // file may have been replaced on disk meanwhile).
    markWritten();
    if (!handle)
        return;
    // A full-scale float written to an integer file would otherwise wrap to
    // the opposite sign (+1.0 becomes -2^31 in a 32-bit file).
    if ((mode == SFM_WRITE || mode == SFM_RDWR) && isIntegerPcm(info.format))
        sf_command(handle, SFC_SET_CLIPPING, nullptr, SF_TRUE);
}

bool SoundFile::open(const QString& path, int mode)
{
    // For writing the caller has filled info. A read-write open of a file
    // that is still empty creates it from info as well; of any other file
    // the library reads the format, and a stale info would mislead it.
    bool keepInfo = mode == SFM_WRITE;
    if (mode == SFM_RDWR) {
        const QFileInfo file(path);
        keepInfo = !file.exists() || (file.isFile() && file.size() == 0);
    }
    closeBeforeOpen(keepInfo);
    if (mode == SFM_READ && !fileExists(path))
        return false;
    if (mode != SFM_READ || !openCorrected(path))
        handle = sf_open(QFile::encodeName(path).constData(), mode, &info);
    prepareOpenedHandle(mode);
    return handle != nullptr;
}

bool SoundFile::openCorrected(const QString& path)
{
    auto source = std::make_unique<CorrectedSource>();
    source->fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    struct stat status;
    if (source->fd < 0 || ::fstat(source->fd, &status) != 0 || !S_ISREG(status.st_mode))
        return false;
    // The header is judged on the very file the handle will read.
    QFile file;
    if (!file.open(source->fd, QIODevice::ReadOnly, QFileDevice::DontCloseHandle))
        return false;
    WaveDataExtent data;
    if (!findWaveData(file, status.st_size, data) || !data.dataIsLast || data.headerMatches() ||
        !hasFixedFrameSize(data.formatTag) || data.start > maxCorrectedHeaderBytes)
        return false;
    if (!file.seek(0))
        return false;
    source->head = file.read(data.start);
    if (source->head.size() != data.start)
        return false;
    qToLittleEndian<quint32>(data.presentRiffSize(), source->head.data() + 4);
    qToLittleEndian<quint32>(data.presentBytes, source->head.data() + data.sizeField);
    source->size = data.start + data.presentBytes;

    static SF_VIRTUAL_IO io = {&CorrectedSource::length, &CorrectedSource::seek, &CorrectedSource::read,
                               &CorrectedSource::write, &CorrectedSource::tell};
    std::memset(&info, 0, sizeof(info));
    handle = sf_open_virtual(&io, SFM_READ, &info, source.get());
    if (!handle)
        return false;
    corrected = std::move(source);
    headerFrames = data.headerBytes / data.blockAlign;
    return true;
}

bool SoundFile::openNarrow(const char* path, int mode)
{
    if (!path)
        return false;
    bool keepInfo = mode == SFM_WRITE;
    if (mode == SFM_RDWR) {
        struct stat status;
        keepInfo = ::stat(path, &status) != 0 || (S_ISREG(status.st_mode) && status.st_size == 0);
    }
    closeBeforeOpen(keepInfo);
    handle = sf_open(path, mode, &info);
    prepareOpenedHandle(mode);
    return handle != nullptr;
}

bool SoundFile::openVirtual(SF_VIRTUAL_IO* io, int mode, void* userData)
{
    if (!io)
        return false;
    bool keepInfo = mode == SFM_WRITE;
    if (mode == SFM_RDWR && io->get_filelen)
        keepInfo = io->get_filelen(userData) == 0;
    closeBeforeOpen(keepInfo);
    handle = sf_open_virtual(io, mode, &info, userData);
    prepareOpenedHandle(mode);
    return handle != nullptr;
}

bool SoundFile::openDescriptor(int fd, int mode)
{
    if (fd < 0)
        return false;
    bool keepInfo = mode == SFM_WRITE;
    if (mode == SFM_RDWR) {
        struct stat status;
        keepInfo = ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && status.st_size == 0;
    }
    closeBeforeOpen(keepInfo);
    // The library closes the descriptor with the handle, and also when the
    // open fails.
    handle = sf_open_fd(fd, mode, &info, SF_TRUE);
    prepareOpenedHandle(mode);
    return handle != nullptr;
}

int SoundFile::truncate(int32_t frames)
{
    sf_count_t length = frames;
    // The library answers 0 (success) for a missing handle.
    const int result = handle ? sf_command(handle, SFC_FILE_TRUNCATE, &length, sizeof(length)) : SF_ERR_SYSTEM;
    markWritten();
    if (result == 0 || !handle) {
        // Without a handle the record follows all the same (a format record
        // being prepared for a new file).
        info.frames = frames;
        return result;
    }
    // A failed truncation (a read-only handle, a length beyond the end, a
    // file system that refuses) must not make the record claim the new
    // length: it keeps what the file really holds.
    SF_INFO current = {};
    if (sf_command(handle, SFC_GET_CURRENT_SF_INFO, &current, sizeof(current)) == 0)
        info.frames = current.frames;
    Logger::printMessage(1, "Could not truncate sound file to %i frames: %s", frames, sf_strerror(handle));
    return result;
}

void SoundFile::copyBlock(const std::vector<FrameRange>& holes)
{
    if (holes.empty() || !handle)
        return;
    // Whatever happens below, what was read before is no longer current.
    struct MarkWhenDone
    {
        SoundFile& file;
        ~MarkWhenDone() { file.markWritten(); }
    } markWhenDone{*this};
    const int channels = info.channels;
    if (channels <= 0)
        return;

    const sf_count_t length = sf_seek(handle, 0, SEEK_END);
    if (length < 0) {
        Logger::printMessage(1, "Could not close gaps in sound file: %s", sf_strerror(handle));
        return;
    }

    // Holes out of order, overlapping or outside the file would make the
    // copy overwrite frames that are still to be moved.
    sf_count_t removed = 0;
    sf_count_t previousEnd = 0;
    for (const FrameRange& hole : holes) {
        if (hole.start < previousEnd || hole.end < hole.start || hole.end > length) {
            Logger::printMessage(1, "Could not close gaps in sound file: invalid range %i-%i of %I64i frames",
                                 hole.start, hole.end, static_cast<int64_t>(length));
            return;
        }
        removed += hole.end - hole.start;
        previousEnd = hole.end;
    }

    std::vector<short> shorts;
    std::vector<int> ints;
    std::vector<float> floats;
    std::vector<double> doubles;
    const int subtype = info.format & SF_FORMAT_SUBMASK;

    sf_count_t writePosition = holes.front().start;
    bool complete = true;
    for (size_t i = 0; i < holes.size() && complete; ++i) {
        const sf_count_t blockStart = holes[i].end;
        const sf_count_t blockEnd = i + 1 < holes.size() ? holes[i + 1].start : length;
        const sf_count_t blockLength = blockEnd - blockStart;
        if (blockLength > 0) {
            if (sf_seek(handle, blockStart, SEEK_SET | SFM_READ) < 0
                || sf_seek(handle, writePosition, SEEK_SET | SFM_WRITE) < 0) {
                complete = false;
                break;
            }
            // Each file moves in its own sample type, so integer samples are
            // copied bit for bit.
            switch (subtype) {
            case SF_FORMAT_FLOAT:
                complete = moveFrames(handle, floats, channels, blockLength, sf_readf_float, sf_writef_float);
                break;
            case SF_FORMAT_DOUBLE:
                complete = moveFrames(handle, doubles, channels, blockLength, sf_readf_double, sf_writef_double);
                break;
            case SF_FORMAT_PCM_16:
            case SF_FORMAT_PCM_S8:
            case SF_FORMAT_PCM_U8:
            case SF_FORMAT_ULAW:
            case SF_FORMAT_ALAW:
                complete = moveFrames(handle, shorts, channels, blockLength, sf_readf_short, sf_writef_short);
                break;
            default:
                complete = moveFrames(handle, ints, channels, blockLength, sf_readf_int, sf_writef_int);
                break;
            }
        }
        writePosition += blockLength;
    }
    if (!complete)
        Logger::printMessage(1, "Could not close gaps in sound file: %s", sf_strerror(handle));

    sf_count_t newLength = length - removed;
    if (sf_command(handle, SFC_FILE_TRUNCATE, &newLength, sizeof(newLength)) != 0)
        Logger::printMessage(1, "Could not truncate sound file to %I64i frames: %s", static_cast<int64_t>(newLength),
                             sf_strerror(handle));
    if (newLength == 0) {
        closeHandle();
        resetInfo();
    }
}

void SoundFile::updateHeader()
{
    if (!handle)
        return;
    sf_command(handle, SFC_UPDATE_HEADER_NOW, nullptr, 0);
    sf_write_sync(handle);
}

std::string SoundFile::getLogInfo() const
{
    // Without a handle the library answers with the log of the last failed
    // open.
    std::vector<char> buffer(logInfoSize, '\0');
    sf_command(handle, SFC_GET_LOG_INFO, buffer.data(), logInfoSize);
    buffer[logInfoSize - 1] = '\0';
    return std::string(buffer.data());
}

bool SoundFile::getBitDepth(int& bits, bool& isFloat) const
{
    if (!(info.format & wavFormatBit))
        return false;
    isFloat = false;
    switch (info.format & subtypeMask) {
    case SF_FORMAT_PCM_16:
        bits = 16;
        return true;
    case SF_FORMAT_PCM_24:
        bits = 24;
        return true;
    case SF_FORMAT_PCM_32:
        bits = 32;
        return true;
    case SF_FORMAT_FLOAT:
        bits = 32;
        isFloat = true;
        return true;
    default:
        return false;
    }
}

sf_count_t SoundFile::readf_short(short* buffer, sf_count_t frames)
{
    return handle ? sf_readf_short(handle, buffer, frames) : 0;
}

sf_count_t SoundFile::readf_int(int* buffer, sf_count_t frames)
{
    return handle ? sf_readf_int(handle, buffer, frames) : 0;
}

sf_count_t SoundFile::readf_float(float* buffer, sf_count_t frames)
{
    return handle ? sf_readf_float(handle, buffer, frames) : 0;
}

sf_count_t SoundFile::writef_short(const short* buffer, sf_count_t frames)
{
    if (!handle)
        return 0;
    const sf_count_t written = sf_writef_short(handle, buffer, frames);
    markWritten();
    return written;
}

sf_count_t SoundFile::writef_int(const int* buffer, sf_count_t frames)
{
    if (!handle)
        return 0;
    const sf_count_t written = sf_writef_int(handle, buffer, frames);
    markWritten();
    return written;
}

sf_count_t SoundFile::writef_float(const float* buffer, sf_count_t frames)
{
    if (!handle)
        return 0;
    const sf_count_t written = sf_writef_float(handle, buffer, frames);
    markWritten();
    return written;
}

// ------------------------------------------------------------ FileFormatData

FileFormatData::FileFormatData() = default;

FileFormatData::~FileFormatData() = default;

void FileFormatData::read(AdvXMLParser::Element& element)
{
    // 0 to 5 are the store's channel formats; anything else means none. An
    // empty attribute counts as absent.
    readEnumerated(element.findAttribute(QStringLiteral("channelType")), channelType, 6, 7);
}

void FileFormatData::write(AdvXMLParser::Element& element)
{
    element.getOrAddAttribute(QStringLiteral("channelType"))->setIntValue(channelType);
}

// --------------------------------------------------------- FileManagerReader

FileManagerReader::~FileManagerReader() = default;

int32_t SoundFileReader::getSampleRate()
{
    return file.info.samplerate;
}

int32_t SoundFileReader::getNumChannels()
{
    return file.info.channels;
}

void SoundFileReader::setFloatScaling(bool on)
{
    if (file.handle && (file.info.format & wavFormatBit) && (file.info.format & subtypeMask) == SF_FORMAT_FLOAT)
        sf_command(file.handle, SFC_SET_SCALE_FLOAT_INT_READ, nullptr, on ? SF_TRUE : SF_FALSE);
}

void SoundFileReader::rewind()
{
    if (file.handle)
        sf_seek(file.handle, 0, SEEK_SET);
}

sf_count_t SoundFileReader::readFloat(float* buffer, sf_count_t frames)
{
    return file.readf_float(buffer, frames);
}

sf_count_t SoundFileReader::readShort(short* buffer, sf_count_t frames)
{
    return file.readf_short(buffer, frames);
}
