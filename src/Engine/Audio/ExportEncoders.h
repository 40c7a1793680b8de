#pragma once
#include "Audio/SoundFile.h"
#include <QFile>
#include <QString>
#include <QStringList>
#include <cstddef>
#include <cstdint>
#include <vector>

class WaveViewLoadListener;

// The MP3 encoder is LAME, loaded when the first MP3 export needs it and bound
// by name, so the program builds and runs without it. These are the few entry
// point types the encoder uses; the library's handle stays opaque.
namespace Lame
{
struct GlobalFlags;
using Handle = GlobalFlags*;

using InitFn = Handle (*)();
using SetIntFn = int (*)(Handle, int);
using InitParamsFn = int (*)(Handle);
using CloseFn = int (*)(Handle);
// left and right channel, samples per channel, output buffer and its size
using EncodeBufferFn = int (*)(Handle, const short*, const short*, int, unsigned char*, int);
// interleaved stereo, frames, output buffer and its size
using EncodeInterleavedFn = int (*)(Handle, short*, int, unsigned char*, int);
using EncodeFlushFn = int (*)(Handle, unsigned char*, int);
using ShortVersionFn = const char* (*)();
using LametagFrameFn = std::size_t (*)(const GlobalFlags*, unsigned char*, std::size_t);

// Preset numbers of the library.
constexpr int presetInsane = 1003;
constexpr int presetStandardFast = 1004;
constexpr int presetExtremeFast = 1005;
constexpr int presetMediumFast = 1007;

// File name of the library on this platform.
extern const char* const libraryName;
}

// The process-wide LAME binding. Filled by bindLameLibrary on the saving
// thread; the library stays loaded for the life of the process. Tests may
// replace single entry points (and must put them back).
struct LameBinding
{
    bool loaded = false;
    QString libraryPath;

    Lame::InitFn init = nullptr;
    Lame::SetIntFn setPreset = nullptr;
    Lame::SetIntFn setInSamplerate = nullptr;
    Lame::SetIntFn setNumChannels = nullptr;
    Lame::CloseFn close = nullptr;
    Lame::InitParamsFn initParams = nullptr;
    Lame::EncodeBufferFn encodeBuffer = nullptr;
    Lame::EncodeInterleavedFn encodeBufferInterleaved = nullptr;
    Lame::EncodeFlushFn encodeFlush = nullptr;
    Lame::ShortVersionFn getShortVersion = nullptr;
    Lame::LametagFrameFn getLametagFrame = nullptr;
    Lame::SetIntFn setWriteVbrTag = nullptr;
};

LameBinding& lameBinding();

// Where the library is looked for, in order: the program's own folder (only
// when it is an absolute path), then the system's library by its soname. The
// current folder is never searched.
QStringList lameLibraryCandidates(const QString& programFolder);

// Tests only: the candidates bindLameLibrary tries instead of the usual ones
// (an empty list restores them). Forgets an earlier binding either way.
void setLameLibraryCandidatesForTesting(const QStringList& candidates);

// Binds LAME once; after a success later calls return true at once, after a
// failure the next call tries again.
bool loadLameLibrary();
// Tries the candidates in order; the first one that loads and has every
// entry point wins. Logs the library used or "Could not locate lame".
bool bindLameLibrary();

// One MP3 file being written. The constructor throws std::runtime_error
// ("Can't create MP3 file." when the file cannot be opened) when the encoder
// cannot be set up; the file is only created once the encoder is ready.
class Mp3Writer
{
public:
    // presetCode: 0 the library's defaults, 1 medium, 2 standard, 3 extreme
    // (all fast VBR), 4 insane; other codes set no preset.
    Mp3Writer(const QString& path, int32_t presetCode, int32_t sampleRate, int32_t channels);
    ~Mp3Writer();
    Mp3Writer(const Mp3Writer&) = delete;
    Mp3Writer& operator=(const Mp3Writer&) = delete;

    // Encodes byteCount bytes of interleaved 16-bit samples and writes what
    // the encoder hands back. False on an encoder error or a short write.
    bool encode(short* samples, int32_t byteCount);
    // Drains the encoder, puts the finished tag frame at the start of the
    // file, closes the file and releases the encoder. False when any of it
    // failed.
    bool flush();

private:
    bool writeBytes(const unsigned char* bytes, int64_t count);
    void releaseEncoder();

    // The entry points as they were when the encoder was made; they stay
    // valid because a bound library is never unloaded.
    LameBinding lame;
    Lame::Handle encoder = nullptr;
    int32_t channels = 0;
    std::vector<unsigned char> output;
    QFile file;
};

// Encodes frames frames of the reader into an MP3 file. False (with a log
// line) when LAME is missing, the encoder or the file fails, the reader ends
// early or the sink cancels; a file left unfinished is removed. The user is
// told when LAME cannot be found.
bool exportMp3(const QString& path, FileManagerReader& reader, int32_t frames, int32_t presetCode,
               WaveViewLoadListener* sink);

// Encodes frames frames of the reader into Ogg Vorbis (vorbis true, quality
// 0..1) or 16-bit FLAC (vorbis false, quality unused) through libsndfile,
// with the comment (when given) as the file's comment string. Failure,
// cancellation and a reader that ends early as for exportMp3.
bool exportOgg(const QString& path, FileManagerReader& reader, int32_t frames, bool vorbis, double quality,
               WaveViewLoadListener* sink, const QString* comment);
