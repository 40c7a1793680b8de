/*
 * Encodes the audio of a reader into an mp3 file through a LAME library bound at run time, or into
 * Ogg Vorbis or FLAC through libsndfile. exportMp3 and exportOgg wrap the real work and turn
 * exceptions into a logged false. Both read block by block from the start, report progress, stop
 * when the listener returns false, and remove the file they began unless it was finished. An
 * Mp3Writer needs a loaded binding first, then takes encode calls and one flush, which ends it.
 */
#include "Audio/ExportEncoders.h"
#include "Audio/WaveViewLoadListener.h"
#include "Platform/LogFile.h"
#include "Platform/ResourcePath.h"
#include "Util/FrameNumberFormatter.h"
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLibrary>
#include <algorithm>
#include <exception>
#include <memory>
#include <stdexcept>

const char* const Lame::libraryName = "libmp3lame.so.0";

namespace
{
// Frames per pass, and so also the distance between two progress reports, where the user can
// cancel.
constexpr int32_t mp3BlockFrames = 163840;
constexpr int32_t oggBlockFrames = 16384;
// The encoder's own reserve beyond the input size, also the least a flush needs.
constexpr int mp3OutputReserve = 7200;
constexpr int encodingTextId = 57;   // "Encoding compressed file"

const QString lameMissingText = QStringLiteral("Could not locate lame");

// Entry points the library must offer before it is used, in the order they
// are resolved. Only some are called; the others make sure a library of
// another make or an old version is not taken for a complete one.
const char* const requiredLameNames[] = {
    "lame_init",
    "lame_set_preset",
    "lame_set_in_samplerate",
    "lame_set_num_channels",
    "lame_set_copyright",
    "lame_set_original",
    "lame_set_extension",
    "lame_set_error_protection",
    "lame_set_strict_ISO",
    "lame_set_brate",
    "lame_set_compression_ratio",
    "lame_set_quality",
    "lame_set_lowpassfreq",
    "lame_set_highpassfreq",
    "lame_set_lowpasswidth",
    "lame_set_highpasswidth",
    "lame_set_mode",
    "lame_set_force_ms",
    "lame_close",
    "lame_set_VBR",
    "lame_set_VBR_quality",
    "lame_set_VBR_mean_bitrate_kbps",
    "lame_set_VBR_min_bitrate_kbps",
    "lame_set_VBR_max_bitrate_kbps",
    "lame_set_noATH",
    "lame_set_ATHtype",
    "lame_set_useTemporal",
    "lame_init_params",
    "lame_encode_buffer",
    "lame_encode_buffer_interleaved",
    "lame_encode_flush",
    "get_lame_short_version",
    "lame_get_lametag_frame",
    "lame_set_bWriteVbrTag",
};

// True while a non-empty test list is set; bindLameLibrary then tries that list instead of the
// usual candidates.
bool candidatesOverridden = false;

QStringList& candidatesForTesting()
{
    static QStringList candidates;
    return candidates;
}

// Every library that was bound once stays loaded: entry points of an earlier
// binding may still be referenced, and unloading LAME buys nothing.
std::vector<std::unique_ptr<QLibrary>>& keptLibraries()
{
    static std::vector<std::unique_ptr<QLibrary>> libraries;
    return libraries;
}

// The cast is unchecked: Function must match the C signature of the entry point, and a name that
// is not found gives null.
template <typename Function>
Function resolveAs(QLibrary& library, const char* name)
{
    return reinterpret_cast<Function>(library.resolve(name));
}

// Fills binding only after the library has loaded and offers every required name. A failed
// candidate leaves it untouched, so the caller can go on to the next.
bool tryBind(const QString& candidate, LameBinding& binding)
{
    // An absolute candidate that is not there is skipped without asking the
    // loader, which would otherwise try variants of the name elsewhere.
    if (QFileInfo(candidate).isAbsolute() && !QFileInfo::exists(candidate))
        return false;
    std::unique_ptr<QLibrary> library(new QLibrary(candidate));
    if (!library->load())
        return false;
    for (const char* name : requiredLameNames) {
        if (!library->resolve(name)) {
            // No pointer into this library has been handed out yet, so it can be unloaded, unlike
            // one that was bound.
            library->unload();
            return false;
        }
    }
    LameBinding bound;
    bound.init = resolveAs<Lame::InitFn>(*library, "lame_init");
    bound.setPreset = resolveAs<Lame::SetIntFn>(*library, "lame_set_preset");
    bound.setInSamplerate = resolveAs<Lame::SetIntFn>(*library, "lame_set_in_samplerate");
    bound.setNumChannels = resolveAs<Lame::SetIntFn>(*library, "lame_set_num_channels");
    bound.close = resolveAs<Lame::CloseFn>(*library, "lame_close");
    bound.initParams = resolveAs<Lame::InitParamsFn>(*library, "lame_init_params");
    bound.encodeBuffer = resolveAs<Lame::EncodeBufferFn>(*library, "lame_encode_buffer");
    bound.encodeBufferInterleaved =
        resolveAs<Lame::EncodeInterleavedFn>(*library, "lame_encode_buffer_interleaved");
    bound.encodeFlush = resolveAs<Lame::EncodeFlushFn>(*library, "lame_encode_flush");
    bound.getShortVersion = resolveAs<Lame::ShortVersionFn>(*library, "get_lame_short_version");
    bound.getLametagFrame = resolveAs<Lame::LametagFrameFn>(*library, "lame_get_lametag_frame");
    bound.setWriteVbrTag = resolveAs<Lame::SetIntFn>(*library, "lame_set_bWriteVbrTag");
    bound.libraryPath = candidate;
    bound.loaded = true;
    binding = bound;
    keptLibraries().push_back(std::move(library));
    return true;
}

// Removes a file an export created but did not finish, unless told that the
// export succeeded. Only regular files are removed.
class PartialOutput
{
public:
    explicit PartialOutput(const QString& path) : path(path) {}
    ~PartialOutput()
    {
        // Without arm the path is left alone, so a file that was there before survives an export
        // that failed before opening it.
        if (armed && QFileInfo(path).isFile())
            QFile::remove(path);
    }
    PartialOutput(const PartialOutput&) = delete;
    PartialOutput& operator=(const PartialOutput&) = delete;

    void arm() { armed = true; }
    void keep() { armed = false; }

private:
    QString path;
    bool armed = false;
};

// An empty export counts as complete instead of dividing by zero; 163840 of 655360 frames give 25.
double percentOf(int64_t done, int32_t total)
{
    return total > 0 ? done * 100.0 / total : 100.0;
}

// Returns false for failures it has logged itself and for a cancel, but lets the exceptions of
// Mp3Writer and of allocations pass to exportMp3.
bool exportMp3Unguarded(const QString& path, FileManagerReader& reader, int32_t frames, int32_t presetCode,
                        WaveViewLoadListener* sink)
{
    if (!loadLameLibrary()) {
        Logger::showMessage(lameMissingText);
        return false;
    }
    // Refused before the output is touched. Zero frames are allowed: the loop is skipped and the
    // writer only flushes.
    if (frames < 0) {
        Logger::printMessage(1, "Mp3 encoding of %d frames is not possible.", frames);
        return false;
    }
    const int32_t rate = reader.getSampleRate();
    const int32_t channels = reader.getNumChannels();
    Logger::logMessageString(QStringLiteral("Starting mp3 encoding of file %1").arg(path));
    Logger::logMessageString(QStringLiteral("Mp3 Preset: %1  SampleRate: %2  NumChannels: %3")
                                 .arg(presetCode)
                                 .arg(rate)
                                 .arg(channels));

    QElapsedTimer timer;
    timer.start();
    // Declared before the writer, so the file is closed before it is removed.
    PartialOutput partial(path);
    std::unique_ptr<Mp3Writer> writer(new Mp3Writer(path, presetCode, rate, channels));
    // Reached only when the constructor has created the file; had it thrown, partial would still
    // be unarmed.
    partial.arm();

    std::vector<short> buffer(static_cast<size_t>(channels) * mp3BlockFrames);
    if (sink)
        sink->beginActionById(encodingTextId);
    // Float files are read scaled to the full 16-bit range.
    reader.setFloatScaling(true);
    // The reader may stand anywhere after earlier use, and frames counts from the beginning.
    reader.rewind();

    int32_t remaining = frames;
    while (remaining > 0) {
        const int32_t wanted = std::min(remaining, mp3BlockFrames);
        // A short read is not an error: remaining drops by what came and the loop asks again. Only
        // a read that gives nothing ends the export early.
        const sf_count_t got = std::min<sf_count_t>(reader.readShort(buffer.data(), wanted), wanted);
        if (got <= 0) {
            Logger::printMessage(1, "Mp3 encoding stopped: the file ended %d frames early.", remaining);
            return false;
        }
        // encode counts bytes, two per 16-bit sample: a full stereo block is 163840 x 2 x 2 =
        // 655360.
        if (!writer->encode(buffer.data(), static_cast<int32_t>(got) * channels * 2))
            return false;
        remaining -= static_cast<int32_t>(got);
        if (sink && !sink->reportProgress(percentOf(int64_t(frames) - remaining, frames))) {
            Logger::logMessageString(QStringLiteral("Mp3 encoding cancelled by user."));
            return false;
        }
    }
    // The file is kept only after flush has written the encoder's last bytes and the tag and
    // closed it without an error.
    if (!writer->flush())
        return false;
    partial.keep();

    const double seconds = timer.nsecsElapsed() / 1e9;
    const FrameNumberFormatter formatter(seconds, false);
    Logger::printMessage(3, "Mp3 encoding completed after %.2f seconds (%s).", seconds,
                         formatter.format(2, seconds).trimmed());
    return true;
}

// Works like the mp3 export, but passes floats to libsndfile. quality matters for Vorbis alone;
// otherwise the result is a 16-bit FLAC file, and the comment is stored in either format.
bool exportOggUnguarded(const QString& path, FileManagerReader& reader, int32_t frames, bool vorbis,
                        double quality, WaveViewLoadListener* sink, const QString* comment)
{
    if (frames < 0) {
        Logger::printMessage(1, "File encoding of %d frames is not possible.", frames);
        return false;
    }
    PartialOutput partial(path);
    // Declared after partial and so destroyed before it, on every early return.
    SoundFile out;
    out.info.samplerate = reader.getSampleRate();
    out.info.channels = reader.getNumChannels();
    out.info.format = vorbis ? (SF_FORMAT_OGG | SF_FORMAT_VORBIS) : (SF_FORMAT_FLAC | SF_FORMAT_PCM_16);
    if (!out.open(path, SFM_WRITE)) {
        // With a null handle, libsndfile names the reason of the last failed open, since no handle
        // exists to ask.
        Logger::logErrorWithReason(QStringLiteral("Could not open ogg file for writing:"), path,
                                   sf_strerror(nullptr));
        return false;
    }
    partial.arm();

    // Both the quality and the strings only take effect before the first
    // samples are written.
    if (vorbis) {
        // sf_command takes the address of a double it may write to, hence the copy.
        double value = quality;
        if (sf_command(out.handle, SFC_SET_VBR_ENCODING_QUALITY, &value, sizeof value) != SF_TRUE) {
            Logger::printMessage(1, "Could not set the encoding quality %.2f of %s", quality, path);
            return false;
        }
    }
    const int channels = out.info.channels;
    std::vector<float> buffer(static_cast<size_t>(channels) * oggBlockFrames);
    if (sink)
        sink->beginActionById(encodingTextId);
    if (comment && !comment->isEmpty()) {
        const QByteArray text = comment->toUtf8();
        if (sf_set_string(out.handle, SF_STR_COMMENT, text.constData()) != 0) {
            Logger::logErrorWithReason(QStringLiteral("Could not store the comment of"), path,
                                       sf_strerror(out.handle));
            return false;
        }
    }
    reader.rewind();

    int32_t remaining = frames;
    while (remaining > 0) {
        const int32_t wanted = std::min(remaining, oggBlockFrames);
        const sf_count_t got = std::min<sf_count_t>(reader.readFloat(buffer.data(), wanted), wanted);
        if (got <= 0) {
            Logger::printMessage(1, "File encoding stopped: the file ended %d frames early.", remaining);
            return false;
        }
        // Both checks are needed for a complete answer: the count shows a short write, the
        // handle's state an encoder error.
        if (out.writef_float(buffer.data(), got) != got || sf_error(out.handle) != SF_ERR_NO_ERROR) {
            Logger::logErrorWithReason(QStringLiteral("Could not write"), path, sf_strerror(out.handle));
            return false;
        }
        // remaining is reduced only afterwards, so got is added here. With 50000 frames the first
        // pass reports 16384 done, about 32.8 percent. The 64-bit sum cannot overflow for a long
        // file.
        if (sink && !sink->reportProgress(percentOf(int64_t(frames) + got - remaining, frames))) {
            Logger::logMessageString(QStringLiteral("File encoding cancelled by user."));
            return false;
        }
        remaining -= static_cast<int32_t>(got);
    }
    // Closing writes the end of the stream.
    const int closed = out.close(false);
    // An error while writing the end of the stream shows up only here, and it fails the export
    // like any other. The text comes from the returned number because the handle is closed.
    if (closed != 0) {
        Logger::logErrorWithReason(QStringLiteral("Could not finish"), path, sf_error_number(closed));
        return false;
    }
    partial.keep();
    return true;
}
}

// One binding for the whole process. It starts out not loaded, and binding or resetting assigns to
// this same object.
LameBinding& lameBinding()
{
    static LameBinding binding;
    return binding;
}

// Best candidate first: the copy beside the program, then the system's. The folder "/opt/app//"
// gives "/opt/app/libmp3lame.so.0" followed by the bare name.
QStringList lameLibraryCandidates(const QString& programFolder)
{
    QStringList candidates;
    const QString libraryName = QString::fromLatin1(Lame::libraryName);
    // A relative program folder would mean the current folder.
    if (!programFolder.isEmpty() && QDir::isAbsolutePath(programFolder)) {
        QString folder = programFolder;
        // Stops at one character, so the root folder keeps its slash and the next line does not
        // add a second one.
        while (folder.size() > 1 && folder.endsWith(QLatin1Char('/')))
            folder.chop(1);
        candidates << (folder == QLatin1String("/") ? folder : folder + QLatin1Char('/')) + libraryName;
    }
    // The plain soname: the loader searches only the system's paths.
    candidates << libraryName;
    return candidates;
}

// Resetting the binding makes the next loadLameLibrary search again with the new list. An empty
// list brings back the usual candidates.
void setLameLibraryCandidatesForTesting(const QStringList& candidates)
{
    candidatesOverridden = !candidates.isEmpty();
    candidatesForTesting() = candidates;
    lameBinding() = LameBinding();
}

// Success is remembered but failure is not: while nothing is bound, each call searches again, so a
// library installed meanwhile is found.
bool loadLameLibrary()
{
    if (lameBinding().loaded)
        return true;
    return bindLameLibrary();
}

// Searches anew even when a library is already bound. The binding is cleared first, so after a
// failure loaded is false and Mp3Writer refuses to start.
bool bindLameLibrary()
{
    LameBinding& binding = lameBinding();
    binding = LameBinding();
    const QStringList candidates =
        candidatesOverridden ? candidatesForTesting() : lameLibraryCandidates(getProgramFolder());
    for (const QString& candidate : candidates) {
        if (tryBind(candidate, binding)) {
            // The version is only logged, so a null answer becomes empty text instead of a
            // failure.
            const char* version = binding.getShortVersion();
            Logger::logMessageString(QStringLiteral("using LAME %1 version %2")
                                         .arg(candidate, QString::fromLatin1(version ? version : "")));
            return true;
        }
    }
    Logger::logErrorString(lameMissingText);
    return false;
}

// ----------------------------------------------------------------- Mp3Writer

Mp3Writer::Mp3Writer(const QString& path, int32_t presetCode, int32_t sampleRate, int32_t channelCount)
    : lame(lameBinding()), channels(channelCount), output(mp3OutputReserve, 0)
{
    // Checked before the first call through the binding, whose pointers are set only together with
    // loaded.
    if (!lame.loaded)
        throw std::runtime_error("The mp3 encoder is not loaded.");
    if (channels < 1 || channels > 2)
        throw std::runtime_error("Mp3 files hold one or two channels.");
    encoder = lame.init();
    if (!encoder)
        throw std::runtime_error("Could not start the mp3 encoder.");
    // The destructor does not run when the constructor throws.
    auto fail = [this](const char* text) {
        releaseEncoder();
        throw std::runtime_error(text);
    };
    if (lame.setInSamplerate(encoder, sampleRate) < 0)
        fail("The mp3 encoder does not take the sample rate.");
    if (lame.setNumChannels(encoder, channels) < 0)
        fail("The mp3 encoder does not take the channel count.");
    // Other codes choose no preset and leave the encoder at its own defaults.
    switch (presetCode) {
    case 1: lame.setPreset(encoder, Lame::presetMediumFast); break;
    case 2: lame.setPreset(encoder, Lame::presetStandardFast); break;
    case 3: lame.setPreset(encoder, Lame::presetExtremeFast); break;
    case 4: lame.setPreset(encoder, Lame::presetInsane); break;
    default: break;
    }
    // The tag frame (duration, encoder delay and padding, so players cut
    // the stream exactly) must be asked for before the parameters are fixed.
    lame.setWriteVbrTag(encoder, 1);
    // Fixes the settings made above, so it must follow them all and come before the first samples.
    if (lame.initParams(encoder) < 0)
        fail("The mp3 encoder refused its settings.");

    // The file is opened last because Truncate empties it: refused settings leave an existing file
    // at this path as it was.
    file.setFileName(path);
    // Unbuffered, so that every write reports its own failure.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered))
        fail("Can't create MP3 file.");
}

Mp3Writer::~Mp3Writer()
{
    // Without a flush the buffered samples and the tag are lost; only the encoder and the memory
    // are released.
    releaseEncoder();
}

// Can run twice, as it does when the destructor follows flush: the null pointer prevents a second
// close.
void Mp3Writer::releaseEncoder()
{
    if (encoder) {
        lame.close(encoder);
        encoder = nullptr;
    }
    std::vector<unsigned char>().swap(output);
}

bool Mp3Writer::writeBytes(const unsigned char* bytes, int64_t count)
{
    // The encoder often returns 0 bytes while it is still collecting samples for a frame, which is
    // no failure.
    if (count <= 0)
        return true;
    const qint64 written = file.write(reinterpret_cast<const char*>(bytes), count);
    if (written != count) {
        Logger::logErrorWithReason(QStringLiteral("Could not write mp3 file"), file.fileName(),
                                   file.errorString().toUtf8().constData());
        return false;
    }
    return true;
}

// Takes 16-bit samples, interleaved for stereo, with their size in bytes. The encoder may hold
// some of them back until a later call or flush.
bool Mp3Writer::encode(short* samples, int32_t byteCount)
{
    if (!encoder || !file.isOpen() || byteCount < 0)
        return false;
    // LAME asks for 1.25 bytes per sample of one channel plus 7200. A full stereo block needs
    // 212000 bytes by that rule and gets 662560 here.
    output.resize(static_cast<size_t>(byteCount) + mp3OutputReserve);
    const int size = static_cast<int>(output.size());
    int result;
    if (channels == 2) {
        // Four bytes make one stereo frame, so 655360 bytes are passed as 163840 samples per
        // channel.
        result = lame.encodeBufferInterleaved(encoder, samples, byteCount / 4, output.data(), size);
    } else {
        // A mono encoder takes the same samples as both channels.
        result = lame.encodeBuffer(encoder, samples, samples, byteCount / 2, output.data(), size);
    }
    if (result < 0) {
        Logger::printMessage(1, "The mp3 encoder failed with code %d.", result);
        return false;
    }
    return writeBytes(output.data(), result);
}

// Ends the writer whatever the outcome: the encoder is released and the file closed, so later
// calls of encode or flush return false.
bool Mp3Writer::flush()
{
    if (!encoder || !file.isOpen()) {
        releaseEncoder();
        return false;
    }
    if (output.size() < static_cast<size_t>(mp3OutputReserve))
        output.resize(mp3OutputReserve);
    bool ok = true;
    // Drains the encoder until it has no more bytes; the tag may be asked for only after that,
    // since it describes the whole stream.
    for (;;) {
        const int result = lame.encodeFlush(encoder, output.data(), static_cast<int>(output.size()));
        if (result < 0) {
            Logger::printMessage(1, "The mp3 encoder failed with code %d while finishing.", result);
            ok = false;
            break;
        }
        if (result == 0)
            break;
        if (!writeBytes(output.data(), result)) {
            ok = false;
            break;
        }
    }
    if (ok) {
        // The stream began with a blank frame of this size; the finished tag
        // takes its place.
        std::size_t tagSize = lame.getLametagFrame(encoder, output.data(), output.size());
        // When the buffer is too small, LAME returns the size it needs without writing the tag, so
        // the call is repeated with enough room.
        if (tagSize > output.size()) {
            output.resize(tagSize);
            tagSize = lame.getLametagFrame(encoder, output.data(), output.size());
        }
        // A size of 0 means there is no tag to write, and the stream stays as it is.
        if (tagSize > 0 && tagSize <= output.size()) {
            // Only now may the position go back to the start, because all audio has been written
            // behind the blank frame.
            if (!file.seek(0)) {
                Logger::logErrorWithReason(QStringLiteral("Could not write mp3 file"), file.fileName(),
                                           file.errorString().toUtf8().constData());
                ok = false;
            } else {
                ok = writeBytes(output.data(), static_cast<int64_t>(tagSize));
            }
        }
    }
    file.close();
    // An error that first appears on closing also makes the result false, so that the export
    // removes the file.
    if (ok && file.error() != QFileDevice::NoError) {
        Logger::logErrorWithReason(QStringLiteral("Could not write mp3 file"), file.fileName(),
                                   file.errorString().toUtf8().constData());
        ok = false;
    }
    releaseEncoder();
    return ok;
}

// ----------------------------------------------------------------- exports

bool exportMp3(const QString& path, FileManagerReader& reader, int32_t frames, int32_t presetCode,
               WaveViewLoadListener* sink)
{
    // By the time a handler runs, unwinding has destroyed the writer and the PartialOutput, so the
    // unfinished file is already gone.
    try {
        return exportMp3Unguarded(path, reader, frames, presetCode, sink);
    } catch (const std::exception& e) {
        Logger::logErrorNarrow(e.what());
    } catch (...) {
        Logger::logErrorString(QStringLiteral("Mp3 encoding failed."));
    }
    return false;
}

bool exportOgg(const QString& path, FileManagerReader& reader, int32_t frames, bool vorbis, double quality,
               WaveViewLoadListener* sink, const QString* comment)
{
    // Same guard as in exportMp3; a failed allocation of the buffer, for example, becomes a logged
    // false.
    try {
        return exportOggUnguarded(path, reader, frames, vorbis, quality, sink, comment);
    } catch (const std::exception& e) {
        Logger::logErrorNarrow(e.what());
    } catch (...) {
        Logger::logErrorString(QStringLiteral("File encoding failed."));
    }
    return false;
}
