#pragma once
#include <QString>
#include <cstdarg>
#include <cstdint>
#include <set>
#include <string>

struct AVCodec;
struct AVCodecContext;
struct AVFormatContext;
struct SwrContext;
class WaveViewLoadListener;

// Glue to the FFmpeg libraries: media that libsndfile cannot read (MP3, WMA,
// the audio of videos, ...) is decoded into a 16-bit WAV file for the
// conversion cache; FFmpeg's log lines go to the program log.

// Routes FFmpeg's log into the program log (debug level, repeats skipped).
// Only the first call does anything; any thread may call it.
void initFfmpeg();

// FFmpeg's log callback. Lines longer than 1024 bytes are cut; a complete
// line equal to the one written before it is not written again. FFmpeg calls
// it from its own threads as well, so its line state is guarded.
void ffmpegLogCallback(void* context, int level, const char* format, va_list arguments);

// One decoder per conversion. Every operation reports failure by its result
// and a log line.
class FFmpegDecoder
{
public:
    FFmpegDecoder();
    ~FFmpegDecoder();
    FFmpegDecoder(const FFmpegDecoder&) = delete;
    FFmpegDecoder& operator=(const FFmpegDecoder&) = delete;

    // Opens the media file (narrow path, as FFmpeg takes it), picks its first
    // audio stream (or, without one, its first video stream) and opens that
    // stream's decoder. On failure everything is closed again.
    bool open(const char* path);
    // Closes what is open; the decoder can be opened again.
    void close();
    // Decodes the chosen stream of the open file into a new WAV file: 16-bit
    // PCM, the input's sample rate, at most two channels (more are mixed
    // down). False when the
    // file has no audio stream, the target cannot be written, a write falls
    // short or the progress is cancelled; a target left incomplete is removed.
    bool decodeToSoundFile(const char* targetPath, WaveViewLoadListener* progress);
    // Opens the source, reports whether it has a video stream and its duration
    // in seconds (0 when unknown), then decodes it into the target, or with
    // probeOnly only answers whether the file is a video without audio of its
    // own. Always closes before returning.
    bool convertFile(const char* sourcePath, const char* targetPath, WaveViewLoadListener* progress,
                     bool* hasVideo = nullptr, double* duration = nullptr, bool probeOnly = false);

    bool isOpen() const { return formatContext != nullptr; }
    // The open file's duration in seconds; 0 when unknown or closed.
    double getDuration() const;
    // Whether the open file is a video without audio of its own.
    bool isVideoWithoutAudio() const { return videoStream >= 0 && audioStream == videoStream; }
    // Why the last open or decode failed, as it was logged (for example "not
    // a readable media file (Invalid data found when processing input)");
    // empty after a success, and after a cancelled decode.
    const QString& getLastError() const { return lastError; }
    // Index of the decoded stream (the video stream's when there is no audio),
    // -1 when closed.
    int32_t getAudioStream() const { return audioStream; }
    // Index of the first video stream (cover pictures do not count), -1 when none.
    int32_t getVideoStream() const { return videoStream; }

private:
    bool openStreams(const char* path);

    AVFormatContext* formatContext = nullptr;
    int32_t audioStream = -1;
    int32_t videoStream = -1;
    AVCodecContext* codecContext = nullptr;
    const AVCodec* codec = nullptr;
    SwrContext* resampler = nullptr;
    QString lastError;
};

// Adds the file extensions of every format FFmpeg can read or write.
void getFfmpegFormatNames(std::set<QString>& names);

// Six lines, each ending with a line feed: the versions of libavutil,
// libavcodec, libavformat, libavfilter and libswscale, then libavformat's
// build configuration.
std::string getFfmpegVersionReport();

// The path of the "ffmpeg" program in the program's own folder, or an empty
// text when there is none there. Neither the current folder nor PATH is
// searched, so a stray program of that name is never run.
QString findFfmpegExecutable();
// Runs that program without arguments (at most 30 s) and returns a
// transcript: the quoted path, its error output, and "Process returned N"
// when it ends with a code other than 0. Without the program:
// "ERROR: could not find ffmpeg exe".
QString runFfmpegExecutable();

// The two steps above for a given folder and program, with a given time limit
// (used by the functions above and by tests).
QString findFfmpegExecutableIn(const QString& folder);
QString runFfmpegExecutableAt(const QString& program, int timeoutMs);

// Returns the log callback's line state to its start (next line gets a prefix,
// nothing written before). For tests only.
void resetFfmpegLogStateForTesting();
