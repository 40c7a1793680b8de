// Feeds arbitrary bytes, as a media file, to the FFmpeg import: the decoder
// opens it, picks its stream and decodes it into a WAV file, as the
// conversion cache does for files libsndfile cannot read.
//
// Promises checked: a conversion that fails leaves no target file; one that
// succeeds leaves a 16-bit WAV file of one or two channels at a positive
// rate that libsndfile reads to its end; the probe alone never decodes.
#include "Audio/FFmpegDecoder.h"
#include "Audio/SoundFile.h"
#include "FuzzSupport.h"
#include <QFile>
#include <cstddef>
#include <cstdint>
#include <vector>

using FuzzSupport::finding;

namespace {

bool samplesBeginWithStreamSignature(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray head = file.read(4096);
    const int data = head.indexOf("data");
    if (data < 0 || head.size() < data + 12)
        return false;
    const QByteArray first = head.mid(data + 8, 4);
    return first == "OggS" || first == "wvpk";
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzSupport::startTarget("FFmpegImportFuzz");
    initFfmpeg();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString source = FuzzSupport::writeInput(QStringLiteral("media"), data, size);
    const QString target = FuzzSupport::tempPath(QStringLiteral("decoded.wav"));
    const QByteArray sourceName = QFile::encodeName(source);
    const QByteArray targetName = QFile::encodeName(target);

    FFmpegDecoder decoder;
    bool hasVideo = false;
    double duration = -1.0;
    decoder.convertFile(sourceName.constData(), targetName.constData(), nullptr, &hasVideo, &duration, true);
    if (QFile::exists(target))
        finding("the probe wrote a target file");
    if (decoder.isOpen())
        finding("the decoder is still open after a conversion");

    const bool converted = decoder.convertFile(sourceName.constData(), targetName.constData(), nullptr, &hasVideo,
                                               &duration);
    if (!converted) {
        if (QFile::exists(target))
            finding("a failed conversion left its target file");
    } else {
        SoundFile file;
        if (!file.open(target, SFM_READ)) {
            // libsndfile refuses a WAV file whose samples happen to begin
            // with the signature of a compressed stream ("OggS", "wvpk"): a
            // limit of the library, not of the conversion.
            if (!samplesBeginWithStreamSignature(target))
                finding("a converted file that libsndfile cannot open");
        } else {
            if (file.info.format != (SF_FORMAT_WAV | SF_FORMAT_PCM_16) || file.info.channels < 1
                || file.info.channels > 2 || file.info.samplerate <= 0)
                finding("a converted file that is not 16-bit WAV of one or two channels");
            std::vector<short> buffer(4096 * 2);
            sf_count_t total = 0;
            for (sf_count_t got; (got = file.readf_short(buffer.data(), 4096)) > 0;)
                total += got;
            if (total != file.info.frames)
                finding("a converted file whose frames do not read to the end");
        }
    }
    FuzzSupport::clearTempFolder();
    return 0;
}
