// Puts arbitrary bytes on the clipboard as "audio/wav" and pastes them as a
// session pastes into an empty document: the image is opened and checked,
// the store takes its format, its frames go into a new temp source, and the
// slider set and markers the comment carries are read and kept within the
// pasted frames.
//
// Promises checked: a refused image leaves the reader closed; an accepted
// one has the format the reader promises and no more frames than its bytes
// hold; the tag is the data's last 8 bytes; an integer image lands in the
// source sample for sample; every pasted marker lies inside the pasted
// frames.
#include "Audio/AudioClipboard.h"
#include "Audio/FileManager.h"
#include "Audio/SoundFile.h"
#include "FuzzSupport.h"
#include "Markers/FileMarker.h"
#include "Settings/Profile.h"
#include "Tones/SliderData.h"
#include "Xml/XmlParser.h"
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QtEndian>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <exception>
#include <vector>

using FuzzSupport::finding;

namespace {

FuzzSupport::DeviceFormat deviceFormat;

std::vector<int> readInts(SNDFILE* handle, int channels, sf_count_t frames)
{
    std::vector<int> out(static_cast<size_t>(frames) * static_cast<size_t>(channels));
    if (sf_seek(handle, 0, SEEK_SET) != 0 || sf_readf_int(handle, out.data(), frames) != frames)
        return {};
    return out;
}

// The slider set and markers of a comment, as the paste takes them.
void takeComment(const char* comment, int32_t frames)
{
    const QString text = QString::fromUtf8(comment);
    try {
        SliderData sliders;
        FileMarkerData copiedMarkers;
        Profile document;
        document.registerRecord(&sliders);
        document.registerRecord(&copiedMarkers);
        document.loadFromText(text);
        document.readRegisteredRecords(false);
        copiedMarkers.clampRanges(frames);
        SliderSetState state;
        sliders.getState(state);
        FileMarkerInfoList infos;
        copiedMarkers.copyToInfos(infos);
        for (const FileMarkerInfo& info : infos)
            if (info.range.start < 0 || info.range.start > info.range.end || info.range.end > frames)
                finding("a pasted marker outside the pasted frames");
        // An empty session also takes the mode, labels and slider part.
        SliderData target;
        SliderData::LoadSettingsProxy proxy(target, true);
        const QString element = proxy.getElementName();
        proxy.loadFromText(text, &element);
    } catch (const AdvXMLParser::ParsingException&) {
    } catch (const NMException&) {
    } catch (const std::exception&) {
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    FuzzSupport::startTarget("ClipboardPasteFuzz");
    FuzzSupport::useOffscreenPlatform();
    // Lives until the process ends: the clipboard belongs to it.
    static QGuiApplication* application = new QGuiApplication(*argc, *argv);
    (void)application;
    if (!QGuiApplication::clipboard())
        finding("no clipboard");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20))
        return 0;
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<int>(size));
    QMimeData* mime = new QMimeData;
    mime->setData(QLatin1String(ClipboardManager::mimeType), bytes);
    QGuiApplication::clipboard()->setMimeData(mime, QClipboard::Clipboard);

    const uint64_t expectedTag = size >= 8 ? qFromLittleEndian<quint64>(data + size - 8) : 0;
    uint64_t tag = 1;
    if (!ClipboardManager::hasClipboardAudio(&tag) || tag != expectedTag)
        finding("the clipboard's tag is not the last 8 bytes of its data");

    ClipboardReader reader;
    if (!ClipboardManager::openClipboardSoundFile(reader)) {
        if (reader.isOpen())
            finding("a refused image left the reader open");
        return 0;
    }
    if (reader.getTag() != expectedTag)
        finding("the reader's tag is not the last 8 bytes of its data");
    const SF_INFO& info = reader.getSoundFile().info;
    if (info.channels < 1 || info.channels > 2 || info.samplerate <= 0 || info.frames < 0 || info.frames > 0x7FFFFFFF)
        finding("an accepted image of a format the reader refuses");
    if (!ClipboardReader::isUsableImage(info, static_cast<int64_t>(size)))
        finding("an accepted image that is not usable");
    const int32_t frames = reader.getNumFrames();

    // Into an empty store: it takes the image's format and records into a
    // temp file; the frames go into a new source of that format.
    FileManager store(&deviceFormat, nullptr);
    store.createTempFolder(FuzzSupport::tempFolder());
    store.adoptSoundFileFormat(const_cast<SoundFile&>(reader.getSoundFile()));
    store.adoptCurrentFileFormat();
    if (!store.prepareRecordingFile() || !store.hasRecordingFile())
        return 0;
    const int32_t sourceId = store.createSourceFile();
    SoundFile* target = sourceId > 0 && store.hasSource(sourceId) ? store.getSourceSoundFile(sourceId) : nullptr;
    if (!target || !target->isOpen())
        return 0;
    if (reader.copyInto(*target)) {
        if (sf_seek(target->handle, 0, SEEK_END) != frames)
            finding("the pasted source does not hold the image's frames");
        if (isIntegerPcmSubtype(info.format) && isIntegerPcmSubtype(target->info.format)
            && FuzzSupport::sampleBytes(target->info.format) >= FuzzSupport::sampleBytes(info.format) && frames > 0) {
            const std::vector<int> image = readInts(reader.getSoundFile().handle, info.channels, frames);
            const std::vector<int> pasted = readInts(target->handle, info.channels, frames);
            if (!image.empty() && image != pasted)
                finding("the pasted integer samples differ from the image's");
        }
    }

    const char* comment = sf_get_string(reader.getSoundFile().handle, SF_STR_COMMENT);
    if (comment && *comment)
        takeComment(comment, frames);
    return 0;
}
