/*
 * Decodes the first audio stream of a media file with FFmpeg and writes it as a 16-bit WAV file of
 * one or two channels. A file must be opened before it is decoded: opening fills the format
 * context, the codec context and the stream numbers, and a DecodeRun then carries packets through
 * decoder, resampler and sound file. convertFile strings opening, decoding and closing together
 * for a single call. FFmpeg's log messages go through one process-wide callback whose state is
 * guarded by a mutex. Separate helpers list the known file extensions, report the library versions
 * and run an ffmpeg program lying beside the application.
 */
#include "Audio/FFmpegDecoder.h"
#include "Audio/SoundFile.h"
#include "Audio/WaveViewLoadListener.h"
#include "Platform/LogFile.h"
#include "Text/TextUtils.h"
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStringList>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <sndfile.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavfilter/avfilter.h>
#include <libavformat/avformat.h>
#include <libavutil/avutil.h>
#include <libavutil/channel_layout.h>
#include <libavutil/log.h>
#include <libavutil/mem.h>
#include <libavutil/opt.h>
#include <libavutil/samplefmt.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

namespace
{
// Size of a log line, prefix included.
constexpr size_t logLineSize = 1024;

// The callback's line state. FFmpeg logs from its decoding and demuxing
// threads too, so every field is read and written under the mutex.
struct FfmpegLogState
{
    std::mutex mutex;
    bool lineEnded = true;   // the last text ended a line: the next one gets a prefix
    int repeatCount = 0;
    char line[logLineSize] = {};
    // What the last printing call wrote, be it a whole line or a fragment. It is compared with the
    // next complete line to drop immediate repeats.
    char previous[logLineSize] = {};
};

// The state is a function-local static, so it is built on first use, and C++ guarantees that this
// happens once even when two threads log at the same moment.
FfmpegLogState& logState()
{
    static FfmpegLogState state;
    return state;
}

std::once_flag ffmpegInitialised;

// Turns an FFmpeg error code into text. A code for which av_strerror reports failure is shown by
// its number instead.
QString errorText(int code)
{
    char buffer[AV_ERROR_MAX_STRING_SIZE] = {};
    if (av_strerror(code, buffer, sizeof(buffer)) < 0)
        std::snprintf(buffer, sizeof(buffer), "error %d", code);
    return QString::fromUtf8(buffer);
}

// The narrow path as a file name of this system, for QFile.
QString pathText(const char* path)
{
    return path ? QFile::decodeName(QByteArray(path)) : QString();
}

// Frames of one output file: the store counts frames in 32 bits, and a WAV
// file's sizes are 32-bit byte counts (header room kept).
int64_t maxWavFrames(int channels)
{
    // Two bytes per 16-bit sample and 4096 bytes set aside for headers. Stereo gives 4294963199 /
    // 4 = 1073740799 frames, mono 4294963199 / 2 = 2147481599. channels must be above zero,
    // because it is part of the divisor.
    const int64_t byBytes = (int64_t(0xFFFFFFFFu) - 4096) / (int64_t(channels) * 2);
    return std::min<int64_t>(0x7FFFFFFF, byBytes);
}

// One run of decodeToSoundFile: reads the packets of the chosen stream,
// decodes them, converts every frame to interleaved float of the output
// layout and writes it. The decoder and the resampler are drained at the end,
// so the file gets every sample.
class DecodeRun
{
public:
    // Keeps references to the resampler pointer, the target and the layout, so all three must
    // outlive the run. The resampler stays the property of the caller, who frees it afterwards.
    DecodeRun(SwrContext*& resampler, SoundFile& target, const AVChannelLayout& outLayout, int outRate,
              WaveViewLoadListener* progress, double expectedBytes, const QString& targetName)
        : resampler(resampler), target(target), outLayout(outLayout), outRate(outRate),
          progress(progress), expectedBytes(expectedBytes), targetName(targetName),
          maxFrames(maxWavFrames(outLayout.nb_channels))
    {
    }

    // Frees what the run allocated itself. The FFmpeg free functions accept pointers that are
    // still null, so this also works when run failed early or was never called.
    ~DecodeRun()
    {
        av_channel_layout_uninit(&resamplerLayout);
        av_freep(&buffer);
        av_frame_free(&frame);
        av_packet_free(&packet);
    }

    DecodeRun(const DecodeRun&) = delete;
    DecodeRun& operator=(const DecodeRun&) = delete;

    // True when the whole stream was written; false after a failed write, a
    // lack of memory or cancellation.
    bool run(AVFormatContext* formatContext, AVCodecContext* codecContext, int streamIndex)
    {
        // Packet and frame are allocated once and reused for the whole stream; the destructor
        // frees them on every way out.
        packet = av_packet_alloc();
        frame = av_frame_alloc();
        if (!packet || !frame)
            return failWith(QStringLiteral("out of memory"));
        decoder = codecContext;

        // A read error is logged and then handled like the end of the file: the loop ends, and the
        // frames decoded so far are still drained and kept.
        for (;;) {
            const int result = av_read_frame(formatContext, packet);
            if (result < 0) {
                if (result != AVERROR_EOF)
                    Logger::printMessage(2, "Reading %s stopped: %s", formatContext->url ? formatContext->url : "",
                                         errorText(result));
                break;
            }
            // Packets of other streams are passed over. Empty ones must not reach the decoder,
            // which would take them as the signal to drain and then refuse the packets that
            // follow.
            if (packet->stream_index == streamIndex && packet->size > 0)
                sendAndReceive(packet);
            // av_read_frame hands over a new reference on each call, so it is released here for
            // skipped packets as well; otherwise memory would grow with the length of the file.
            av_packet_unref(packet);
            if (stopped)
                return false;
        }

        // Frames the decoder still holds, then the samples the resampler
        // still holds.
        sendAndReceive(nullptr);
        // The resampler is drained after the decoder, because the decoder's last frames still have
        // to pass through it.
        if (!stopped)
            flushResampler();
        return !stopped;
    }

    // Why the run stopped; empty when it was cancelled or is complete.
    const QString& failureReason() const { return failure; }

private:
    // Logs the reason, keeps it for failureReason and stops the run. It returns false so that
    // callers can fail and leave in one statement.
    bool failWith(const QString& reason)
    {
        Logger::printMessageW(1, QStringLiteral("Could not convert into %s: %s"), targetName, reason);
        failure = reason;
        stopped = true;
        return false;
    }

    // Gives one packet to the decoder and takes out the frames that are ready; a null packet
    // starts the drain. A packet the decoder rejects is logged and skipped, so a damaged spot does
    // not end the conversion.
    void sendAndReceive(const AVPacket* input)
    {
        int result = avcodec_send_packet(decoder, input);
        if (result == AVERROR(EAGAIN)) {
            // Frames are always taken out after each packet, so this is only
            // a safeguard: make room and hand the packet over again.
            receiveFrames();
            if (stopped)
                return;
            result = avcodec_send_packet(decoder, input);
        }
        if (result < 0 && result != AVERROR_EOF)
            Logger::printMessage(5, "Skipping a packet that could not be decoded: %s", errorText(result));
        receiveFrames();
    }

    // One packet may yield no frame, one or several, so this loops until the decoder asks for more
    // input (EAGAIN), is fully drained (EOF) or reports an error. A failure or cancellation inside
    // convertFrame sets stopped, which ends the loop too.
    void receiveFrames()
    {
        while (!stopped) {
            const int result = avcodec_receive_frame(decoder, frame);
            if (result < 0) {
                if (result != AVERROR(EAGAIN) && result != AVERROR_EOF)
                    Logger::printMessage(5, "Skipping a frame that could not be decoded: %s", errorText(result));
                return;
            }
            convertFrame();
            av_frame_unref(frame);
        }
    }

    // Makes sure the resampler converts from the frame's format; a change in
    // the middle of a stream first drains the old one.
    bool prepareResampler(const AVChannelLayout& inLayout, int inRate)
    {
        // A false result has two meanings. If stopped is set the run is over; if not, no resampler
        // could be made for this format, only this frame is dropped and the next one tries again.
        const int format = frame->format;
        if (resampler && format == resamplerFormat && inRate == resamplerRate
            && av_channel_layout_compare(&inLayout, &resamplerLayout) == 0)
            return true;
        // When a stream changes from 44100 to 48000 Hz, say, the old resampler still holds samples
        // of the first part. They are written before it is freed, or a short gap would remain at
        // the change.
        if (resampler) {
            flushResampler();
            swr_free(&resampler);
            if (stopped)
                return false;
        }
        // FFmpeg 5.1 takes the layouts as non-const pointers but only reads them.
        // Float output is not limited to full scale, so a mix-down would be
        // left unnormalised and then clip in the 16-bit file: keep the mixed
        // channels within full scale, as for integer output.
        if (swr_alloc_set_opts2(&resampler, const_cast<AVChannelLayout*>(&outLayout), AV_SAMPLE_FMT_FLT, outRate,
                                const_cast<AVChannelLayout*>(&inLayout),
                                static_cast<AVSampleFormat>(format), inRate, 0, nullptr) < 0
            || av_opt_set_double(resampler, "rematrix_maxval", 1.0, 0) < 0 || swr_init(resampler) < 0) {
            // Freeing also resets the pointer to null, so the next frame does not meet a
            // half-configured resampler.
            swr_free(&resampler);
            Logger::printMessage(2, "Could not convert samples of format %d, %d channels, %d Hz", format,
                                 inLayout.nb_channels, inRate);
            return false;
        }
        // The format is recorded only after swr_init succeeded, since these fields describe the
        // resampler that exists now. The layout is copied because the caller releases its own
        // right after this call.
        resamplerFormat = format;
        resamplerRate = inRate;
        av_channel_layout_uninit(&resamplerLayout);
        if (av_channel_layout_copy(&resamplerLayout, &inLayout) < 0) {
            swr_free(&resampler);
            return failWith(QStringLiteral("out of memory"));
        }
        return true;
    }

    void convertFrame()
    {
        const int inChannels = frame->ch_layout.nb_channels;
        // A frame may leave its sample rate unset; the decoder's rate then stands in. Frames
        // without channels, rate or samples are dropped before the rate is used as a divisor.
        const int inRate = frame->sample_rate > 0 ? frame->sample_rate : decoder->sample_rate;
        if (inChannels <= 0 || inRate <= 0 || frame->nb_samples <= 0)
            return;

        AVChannelLayout inLayout{};
        // A layout without channel positions cannot be mixed down: take the
        // usual one for that many channels.
        if (frame->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC)
            av_channel_layout_default(&inLayout, inChannels);
        else if (av_channel_layout_copy(&inLayout, &frame->ch_layout) < 0) {
            failWith(QStringLiteral("out of memory"));
            return;
        }
        const bool ready = prepareResampler(inLayout, inRate);
        // Released whether or not the resampler is ready, as a copied layout can own memory.
        av_channel_layout_uninit(&inLayout);
        if (!ready)
            return;

        // Room for the converted frame plus 256 spare frames: 1024 samples from 48000 to 44100 Hz
        // give 940 + 256 = 1196. The resampler's own estimate is used when larger, as it includes
        // samples held back earlier. The total is capped at 16777216 frames, and the loop below
        // collects what does not fit.
        const int64_t expected = int64_t(frame->nb_samples) * outRate / inRate + 256;
        const int capacity = static_cast<int>(
            std::min<int64_t>(std::max<int64_t>(expected, swr_get_out_samples(resampler, frame->nb_samples)),
                              1 << 24));
        if (!reserve(capacity))
            return;

        // extended_data lists the planes of all channels, while the plain data array has a fixed
        // number of entries and is too short for planar audio with many channels. The output is
        // interleaved, so a single buffer pointer is enough there.
        const uint8_t** input = const_cast<const uint8_t**>(frame->extended_data);
        int produced = swr_convert(resampler, &buffer, capacity, input, frame->nb_samples);
        if (produced < 0) {
            Logger::printMessage(2, "Could not convert a frame: %s", errorText(produced));
            return;
        }
        if (!write(produced))
            return;
        // A full buffer may leave converted samples behind: take them out
        // without handing over new input (no input at all would mean the end
        // of the stream to the resampler).
        while (produced == capacity && !stopped) {
            produced = swr_convert(resampler, &buffer, capacity, input, 0);
            if (produced < 0 || !write(produced))
                return;
        }

        reportProgress();
    }

    // Passing null input tells the resampler that no more samples will come, and it is then called
    // until nothing is left. Used at the end of the stream and before a resampler is replaced. A
    // negative size estimate counts as zero, so the buffer holds at least 256 frames.
    void flushResampler()
    {
        if (!resampler)
            return;
        const int capacity = std::max(swr_get_out_samples(resampler, 0), 0) + 256;
        if (!reserve(capacity))
            return;
        for (;;) {
            const int produced = swr_convert(resampler, &buffer, capacity, nullptr, 0);
            if (produced <= 0 || !write(produced))
                return;
        }
    }

    // Ensures room for that many interleaved float frames; 1196 stereo frames need 1196 * 2 * 4 =
    // 9568 bytes. av_fast_malloc reuses a block that is large enough but does not preserve the
    // contents when it has to grow, so converted samples must be written before the next call.
    bool reserve(int frames)
    {
        const size_t bytes = size_t(frames) * size_t(outLayout.nb_channels) * sizeof(float);
        av_fast_malloc(&buffer, &bufferSize, bytes);
        if (!buffer)
            return failWith(QStringLiteral("out of memory"));
        return true;
    }

    bool write(int frames)
    {
        if (frames <= 0)
            return true;
        // Checked before writing, so that the frame count never passes what the WAV size fields
        // can hold.
        if (written + frames > maxFrames)
            return failWith(QStringLiteral("the file is too large"));
        // Counts are in frames, not single samples. libsndfile turns the floats into the 16-bit
        // samples of the file, and a short count is treated as a failure, as when the disk is
        // full.
        const sf_count_t done = target.writef_float(reinterpret_cast<const float*>(buffer), frames);
        if (done != frames)
            return failWith(QStringLiteral("writing failed (") + QString::fromUtf8(sf_strerror(target.handle))
                            + QLatin1Char(')'));
        written += frames;
        return true;
    }

    // Adds the frame's size in the decoder's own format, the same measure as expectedBytes. With
    // ten seconds of 44100 Hz float stereo expected, that is 3528000 bytes, and a frame of 1152
    // samples adds 9216 bytes, about 0.26 percent. Alignment 1 leaves padding out of the size.
    void reportProgress()
    {
        const int size = av_samples_get_buffer_size(nullptr, frame->ch_layout.nb_channels, frame->nb_samples,
                                                    static_cast<AVSampleFormat>(frame->format), 1);
        if (size > 0)
            decodedBytes += size;
        if (!progress)
            return;
        // The expected size is 0 when the stream does not tell its duration;
        // the sink is asked all the same, so cancelling still works.
        double percent = 0.0;
        if (expectedBytes > 0.0)
            percent = std::min(100.0, decodedBytes * 100.0 / expectedBytes);
        if (!progress->reportProgress(percent)) {
            // Cancelling stops the run without setting a failure reason, which is how a caller can
            // tell it from an error.
            stopped = true;
            Logger::printMessageW(3, QStringLiteral("Conversion into %s cancelled"), targetName);
        }
    }

    // A reference to the decoder object's own pointer, so replacing the resampler here is seen
    // there as well.
    SwrContext*& resampler;
    SoundFile& target;
    const AVChannelLayout& outLayout;
    const int outRate;
    WaveViewLoadListener* const progress;
    const double expectedBytes;
    const QString targetName;
    const int64_t maxFrames;

    AVCodecContext* decoder = nullptr;
    AVPacket* packet = nullptr;
    AVFrame* frame = nullptr;
    // Interleaved float output of the resampler, shared by convertFrame and flushResampler.
    // bufferSize is the allocated size that av_fast_malloc keeps up to date.
    uint8_t* buffer = nullptr;
    unsigned int bufferSize = 0;
    // Input format, rate and layout of the current resampler. They are compared with each frame to
    // notice a change in the stream.
    int resamplerFormat = AV_SAMPLE_FMT_NONE;
    int resamplerRate = 0;
    AVChannelLayout resamplerLayout{};
    // Frames written to the target so far, checked against maxFrames.
    int64_t written = 0;
    double decodedBytes = 0.0;
    bool stopped = false;   // failed or cancelled: nothing more is written
    QString failure;
};
}  // namespace

// Installs the log callback for the whole process. Later calls do nothing, so functions that use
// FFmpeg can call this freely, from several threads too.
void initFfmpeg()
{
    std::call_once(ffmpegInitialised, []() {
        av_log_set_callback(ffmpegLogCallback);
        av_log_set_level(AV_LOG_DEBUG);
        av_log_set_flags(AV_LOG_SKIP_REPEATED);
    });
}

// Builds one message in the shared line buffer, prints it and passes it to the program's log.
// FFmpeg may send a line in several pieces, so the prefix is added only where a new line begins. A
// complete line equal to the one printed just before is dropped; the prefix contains the object's
// address, so equal texts from two objects both appear.
void ffmpegLogCallback(void* context, int level, const char* format, va_list arguments)
{
    if (level > AV_LOG_DEBUG || !format)
        return;
    // Called from C: nothing may be thrown back into FFmpeg.
    try {
        FfmpegLogState& state = logState();
        std::lock_guard<std::mutex> lock(state.mutex);

        char* line = state.line;
        line[0] = '\0';
        if (state.lineEnded && context) {
            // By FFmpeg's convention a logging object starts with a pointer to its AVClass, which
            // supplies the name for the prefix.
            const AVClass* avClass = *static_cast<const AVClass* const*>(context);
            if (avClass) {
                const char* name = avClass->item_name ? avClass->item_name(context) : avClass->class_name;
                std::snprintf(line, logLineSize, "[%s @ %p]", name ? name : "", context);
            }
        }
        const size_t used = std::strlen(line);
        va_list copy;
        // vsnprintf uses up the argument list it is given, so it works on a copy and the caller's
        // list stays usable.
        va_copy(copy, arguments);
        const int wanted = std::vsnprintf(line + used, logLineSize - used, format, copy);
        va_end(copy);
        const size_t length = std::strlen(line);
        // vsnprintf returns the length it wanted, not the length written. A prefix of 30 and a
        // message of 1000 characters need 1030, so the buffer keeps 1023 and the last of those
        // becomes the line end.
        if (wanted >= 0 && used + size_t(wanted) >= logLineSize && length > 0) {
            // Cut: end the line here, so the next message starts a new one.
            line[length - 1] = '\n';
        }
        state.lineEnded = length > 0 && line[length - 1] == '\n';

        if (state.lineEnded && std::strcmp(line, state.previous) == 0) {
            ++state.repeatCount;
            return;
        }
        if (state.repeatCount > 0)
            state.repeatCount = 0;
        std::fputs(line, stdout);
        // FFmpeg's texts (file names, tags) are UTF-8.
        if (Logger::detail::passesLevel(3))
            Logger::logMessageWide(trimWhitespace(QString::fromUtf8(line, int(length))));
        // The extra byte copies the terminating zero, which strcmp needs on the next call.
        std::memcpy(state.previous, line, length + 1);
    } catch (...) {
    }
}

void resetFfmpegLogStateForTesting()
{
    FfmpegLogState& state = logState();
    std::lock_guard<std::mutex> lock(state.mutex);
    state.lineEnded = true;
    state.repeatCount = 0;
    state.line[0] = '\0';
    state.previous[0] = '\0';
}

// --- FFmpegDecoder --------------------------------------------------------------

FFmpegDecoder::FFmpegDecoder()
{
    initFfmpeg();
}

FFmpegDecoder::~FFmpegDecoder()
{
    close();
}

// Releases everything and returns to the state before open; calling it again is harmless. The
// codec is a static description owned by FFmpeg, so its pointer is only cleared. lastError is left
// alone, because the failure path in openStreams sets it before closing.
void FFmpegDecoder::close()
{
    avcodec_free_context(&codecContext);
    codec = nullptr;
    if (formatContext)
        avformat_close_input(&formatContext);
    swr_free(&resampler);
    audioStream = -1;
    videoStream = -1;
}

// Length in seconds, or 0 when no file is open or the container gives no usable duration. FFmpeg
// counts it in microseconds, so 2500000 becomes 2.5.
double FFmpegDecoder::getDuration() const
{
    if (!formatContext || formatContext->duration == AV_NOPTS_VALUE || formatContext->duration <= 0)
        return 0.0;
    return double(formatContext->duration) / AV_TIME_BASE;
}

// Runs openStreams and turns an exception into a plain false with everything closed, so a failed
// open leaves no half-open file behind.
bool FFmpegDecoder::open(const char* path)
{
    lastError.clear();
    try {
        return openStreams(path);
    } catch (...) {
        close();
        lastError = QStringLiteral("unexpected error");
        Logger::logErrorNarrow("Could not open media file: unexpected error");
        return false;
    }
}

// Closes the previous file, then finds the streams and opens a decoder for the chosen one. Each
// step relies on the one before it, and every failure after the path check goes through fail,
// which also closes.
bool FFmpegDecoder::openStreams(const char* path)
{
    close();
    initFfmpeg();
    if (!path || !*path) {
        lastError = QStringLiteral("no path given");
        Logger::logErrorNarrow("Could not open media file: no path given");
        return false;
    }

    // Stores and logs the reason, closes and returns false. Only a negative code adds FFmpeg's
    // error text; 0 marks a reason that has no such code.
    auto fail = [&](const char* what, int code) {
        lastError = QString::fromUtf8(what);
        if (code < 0)
            lastError += QStringLiteral(" (") + errorText(code) + QLatin1Char(')');
        Logger::printMessage(1, "Could not open media file %s: %s", path, lastError);
        close();
        return false;
    };

    int result = avformat_open_input(&formatContext, path, nullptr, nullptr);
    if (result < 0) {
        formatContext = nullptr;
        return fail("not a readable media file", result);
    }
    result = avformat_find_stream_info(formatContext, nullptr);
    if (result < 0)
        return fail("no stream information", result);

    // The first audio stream and the first real video stream are taken, later ones ignored. The
    // upper bound keeps the index within the 32-bit signed fields, where -1 means not found.
    for (unsigned i = 0; i < formatContext->nb_streams && i < 0x7FFFFFFFu; ++i) {
        const AVStream* stream = formatContext->streams[i];
        const AVMediaType type = stream->codecpar->codec_type;
        if (type == AVMEDIA_TYPE_AUDIO && audioStream < 0)
            audioStream = int32_t(i);
        // A cover picture is not a video.
        if (type == AVMEDIA_TYPE_VIDEO && videoStream < 0 && !(stream->disposition & AV_DISPOSITION_ATTACHED_PIC))
            videoStream = int32_t(i);
    }
    // Without audio both numbers name the video stream, and that equality is the mark for a video
    // without sound. Video in stream 0 and audio in stream 1 give 1 and 0; a lone video gives 0
    // and 0. decodeToSoundFile refuses such a file by this test.
    if (audioStream < 0)
        audioStream = videoStream;
    if (audioStream < 0)
        return fail("neither audio nor video", 0);

    const AVStream* stream = formatContext->streams[audioStream];
    codec = avcodec_find_decoder(stream->codecpar->codec_id);
    if (!codec)
        return fail("no decoder for its codec", 0);
    codecContext = avcodec_alloc_context3(codec);
    if (!codecContext)
        return fail("out of memory", 0);
    result = avcodec_parameters_to_context(codecContext, stream->codecpar);
    if (result < 0)
        return fail("bad codec parameters", result);
    // Tells the decoder in which unit the packet timestamps count; the codec parameters do not
    // carry it.
    codecContext->pkt_timebase = stream->time_base;
    result = avcodec_open2(codecContext, codec, nullptr);
    if (result < 0)
        return fail("the decoder could not be opened", result);
    return true;
}

// Decodes the open file into a new WAV file at the source's sample rate. False means failure or
// cancellation, and lastError is empty after a cancellation. The run reads the input to its end
// and drains the decoder, so decoding again needs a new open.
bool FFmpegDecoder::decodeToSoundFile(const char* targetPath, WaveViewLoadListener* progress)
{
    lastError.clear();
    try {
        if (!formatContext || !codecContext || audioStream < 0) {
            lastError = QStringLiteral("no media file is open");
            Logger::logErrorNarrow("Cannot decode: no media file is open");
            return false;
        }
        if (audioStream == videoStream) {
            lastError = QStringLiteral("the file has no audio stream");
            Logger::logMessageNarrow("Cannot decode: the file has no audio stream");
            return false;
        }
        if (!targetPath || !*targetPath) {
            lastError = QStringLiteral("no target file given");
            Logger::logErrorNarrow("Cannot decode: no target file given");
            return false;
        }
        const QString targetName = pathText(targetPath);
        const int inChannels = codecContext->ch_layout.nb_channels;
        const int rate = codecContext->sample_rate;
        if (inChannels <= 0 || rate <= 0) {
            lastError = QStringLiteral("%1 channels at %2 Hz").arg(inChannels).arg(rate);
            Logger::printMessageW(1, QStringLiteral("Cannot decode into %s: %d channels at %d Hz"), targetName,
                                  inChannels, rate);
            return false;
        }
        Logger::printMessage(3, "converting file %s into %s. Duration: %f seconds",
                             formatContext->url ? formatContext->url : "", targetPath, getDuration());
        // Mono stays mono and everything wider becomes stereo, so a 5.1 source with 6 channels is
        // mixed down to 2.
        const int outChannels = std::min(inChannels, 2);
        AVChannelLayout outLayout{};
        av_channel_layout_default(&outLayout, outChannels);

        SoundFile target;
        std::memset(&target.info, 0, sizeof(target.info));
        target.info.samplerate = rate;
        target.info.channels = outChannels;
        target.info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
        // When opening fails there is no handle to ask, so the reason is read with a null handle,
        // for which libsndfile reports its last general error.
        if (!target.openNarrow(targetPath, SFM_WRITE)) {
            lastError = QStringLiteral("the file could not be created (") + QString::fromUtf8(sf_strerror(nullptr)) +
                        QLatin1Char(')');
            Logger::printMessageW(1, QStringLiteral("Could not create the file %s: %s"), targetName,
                                  QString::fromUtf8(sf_strerror(nullptr)));
            av_channel_layout_uninit(&outLayout);
            return false;
        }
        // Full-scale float samples must clip, not wrap to the opposite sign.
        sf_command(target.handle, SFC_SET_CLIPPING, nullptr, SF_TRUE);

        if (progress)
            progress->beginActionById(61);   // "Decoding compressed file"
        // Expected decoded size, from the stream's duration or, when the
        // container keeps the duration only for the whole file (Matroska),
        // from that one; 0 when neither is known.
        const AVStream* stream = formatContext->streams[audioStream];
        double seconds = 0.0;
        if (stream->duration != AV_NOPTS_VALUE && stream->duration > 0)
            seconds = double(stream->duration) * av_q2d(stream->time_base);
        else if (formatContext->duration != AV_NOPTS_VALUE && formatContext->duration > 0)
            seconds = double(formatContext->duration) / AV_TIME_BASE;
        // Uses the source's channel count and sample size, not those of the WAV file, because the
        // run counts bytes as they leave the decoder.
        double expectedBytes = seconds * inChannels * rate * av_get_bytes_per_sample(codecContext->sample_fmt);
        // Written as a negated comparison so that a value that is not a number is caught along
        // with zero and negative ones.
        if (!(expectedBytes > 0.0) || expectedBytes > 1e300)
            expectedBytes = 0.0;

        // A resampler left over from earlier would be drained into the new file on the first
        // frame, so the run has to start without one.
        swr_free(&resampler);
        bool complete;
        {
            // The inner block ends the run before the resampler and the layout it refers to are
            // released. The failure reason is copied out while the run still exists.
            DecodeRun run(resampler, target, outLayout, rate, progress, expectedBytes, targetName);
            complete = run.run(formatContext, codecContext, audioStream);
            lastError = run.failureReason();
        }
        swr_free(&resampler);
        av_channel_layout_uninit(&outLayout);

        // The file is closed even after a failed run. A close error sets lastError only if the run
        // itself was complete, so the first reason is not overwritten.
        if (target.close(false) != 0 && complete) {
            lastError = QStringLiteral("the file could not be finished");
            Logger::printMessageW(1, QStringLiteral("Could not finish the file %s"), targetName);
            complete = false;
        }
        // Removed after closing, so that a failed or cancelled conversion does not leave a partial
        // file that looks finished.
        if (!complete)
            QFile::remove(targetName);
        return complete;
    } catch (...) {
        lastError = QStringLiteral("unexpected error");
        Logger::logErrorNarrow("Decoding stopped by an unexpected error");
        return false;
    }
}

// Opens, probes or decodes, and closes in one call. hasVideo and duration may be null; they are
// filled once the file is open, even if decoding then fails, and stay untouched if opening fails.
// With probeOnly no file is written and the result tells whether this is a video without audio.
bool FFmpegDecoder::convertFile(const char* sourcePath, const char* targetPath, WaveViewLoadListener* progress,
                                bool* hasVideo, double* duration, bool probeOnly)
{
    try {
        initFfmpeg();
        if (!open(sourcePath))
            return false;
        if (duration)
            *duration = getDuration();
        if (hasVideo)
            *hasVideo = videoStream >= 0;
        // The result is taken before close, which resets the stream numbers and frees the
        // contexts.
        const bool result = probeOnly ? isVideoWithoutAudio() : decodeToSoundFile(targetPath, progress);
        close();
        return result;
    } catch (...) {
        close();
        Logger::logErrorNarrow("Conversion stopped by an unexpected error");
        return false;
    }
}

// --- Format names and diagnostics ------------------------------------------------

namespace
{
// Adds the extensions of FFmpeg's muxers and demuxers to the set without clearing it first.
void collectFormatNames(std::set<QString>& names)
{
    initFfmpeg();
    // Name -> extension list; a muxer and a demuxer of the same name count
    // once, the muxer first.
    std::map<std::string, const char*> formats;
    void* iterator = nullptr;
    while (const AVOutputFormat* format = av_muxer_iterate(&iterator)) {
        if (format->name && std::strcmp(format->name, "000") > 0)
            formats.emplace(format->name, format->extensions);
    }
    // The iteration state belongs to one list, so it must be null again before the demuxers are
    // walked from their start.
    iterator = nullptr;
    while (const AVInputFormat* format = av_demuxer_iterate(&iterator)) {
        if (format->name && std::strcmp(format->name, "000") > 0)
            formats.emplace(format->name, format->extensions);
    }
    for (const auto& entry : formats) {
        if (!entry.second)
            continue;
        // FFmpeg keeps the extensions as one comma-separated text: "mov,mp4" adds mov and mp4.
        // Empty pieces are dropped.
        const QStringList pieces = QString::fromUtf8(entry.second).split(QLatin1Char(','), Qt::SkipEmptyParts);
        for (const QString& piece : pieces) {
            const QString extension = trimWhitespace(piece);
            if (!extension.isEmpty())
                names.insert(extension);
        }
    }
}
}  // namespace

// If an exception stops the listing, the names gathered up to then stay in the set.
void getFfmpegFormatNames(std::set<QString>& names)
{
    try {
        collectFormatNames(names);
    } catch (...) {
        Logger::logErrorNarrow("Could not list the media formats");
    }
}

namespace
{
std::string buildVersionReport()
{
    // FFmpeg packs a version into one number with major, minor and micro in successive bytes, so
    // 0x010203 is shown as 1.2.3.
    auto line = [](const char* name, unsigned version) {
        return std::string(name) + " version:  " + std::to_string((version >> 16) & 0xFF) + "."
               + std::to_string((version >> 8) & 0xFF) + "." + std::to_string(version & 0xFF) + "\n";
    };
    std::string report;
    report += line("avutil  ", avutil_version());
    report += line("avcodec ", avcodec_version());
    report += line("avformat", avformat_version());
    report += line("avfilter", avfilter_version());
    report += line("swscale ", swscale_version());
    const char* configuration = avformat_configuration();
    report += std::string("avformat config:  ") + (configuration ? configuration : "") + "\n";
    return report;
}
}  // namespace

std::string getFfmpegVersionReport()
{
    try {
        return buildVersionReport();
    } catch (...) {
        return std::string();
    }
}

// Returns the full path of a regular file named ffmpeg in the folder, or an empty text. A relative
// folder is refused because it would be resolved against the current folder, which can change
// while the program runs.
QString findFfmpegExecutableIn(const QString& folder)
{
    if (folder.isEmpty() || !QDir::isAbsolutePath(folder))
        return QString();
    const QFileInfo candidate(QDir(folder).absoluteFilePath(QStringLiteral("ffmpeg")));
    return candidate.isFile() ? candidate.absoluteFilePath() : QString();
}

QString findFfmpegExecutable()
{
    // Qt can tell the program's folder only while an application object exists. The empty result
    // then appears as "could not find" in the transcript.
    if (!QCoreApplication::instance())
        return QString();
    return findFfmpegExecutableIn(QCoreApplication::applicationDirPath());
}

namespace
{
// Starts the program without arguments and returns its quoted path, its error output and a note on
// how it ended. The call blocks: starting and finishing may each take timeoutMs, plus 5 seconds
// after a kill, so 30000 can add up to 65 seconds.
QString runAndTranscribe(const QString& program, int timeoutMs)
{
    if (program.isEmpty())
        return QStringLiteral("ERROR: could not find ffmpeg exe");

    QStringList transcript;
    transcript << QLatin1Char('"') + program + QLatin1Char('"');

    QProcess process;
    process.setProgram(program);
    process.setArguments(QStringList());
    // With the null device as input the program cannot wait for the keyboard. Its standard output
    // is discarded and only the error output is collected.
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
    process.start();
    if (!process.waitForStarted(timeoutMs)) {
        transcript << QStringLiteral("ERROR: could not start ffmpeg exe");
        return transcript.join(QLatin1Char('\n'));
    }
    const bool finished = process.waitForFinished(timeoutMs);
    if (!finished) {
        process.kill();
        // Waits for the killed process to end, so that its remaining output can be read and it is
        // not still running when the QProcess object is destroyed.
        process.waitForFinished(5000);
    }
    const QString errors = trimWhitespace(QString::fromUtf8(process.readAllStandardError()));
    if (!errors.isEmpty())
        transcript << errors;
    // The timeout is tested first, because a process killed above would otherwise be reported as
    // crashed. The exit code has a meaning only after a normal exit, so it comes last.
    if (!finished)
        transcript << QStringLiteral("Process did not finish within %1 ms").arg(timeoutMs);
    else if (process.exitStatus() != QProcess::NormalExit)
        transcript << QStringLiteral("Process crashed");
    else if (process.exitCode() != 0)
        transcript << QStringLiteral("Process returned ") + QString::number(process.exitCode());
    return transcript.join(QLatin1Char('\n'));
}
}  // namespace

QString runFfmpegExecutableAt(const QString& program, int timeoutMs)
{
    try {
        return runAndTranscribe(program, timeoutMs);
    } catch (...) {
        return QStringLiteral("ERROR: could not run ffmpeg exe");
    }
}

QString runFfmpegExecutable()
{
    return runFfmpegExecutableAt(findFfmpegExecutable(), 30000);
}
