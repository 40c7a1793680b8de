// Writes the seed corpora of the fuzz targets with the program's own
// writers: sound files written through SoundFile and saved by the store
// with their marker documents, marker and settings documents, a marker
// database, clipboard images made by the copy, compressed files from the
// exporters and peak files.
//
//   MakeSeeds <folder>   -> <folder>/<Target>/<seed> for every target
//
// Seeds already there are replaced; nothing else in the folders is touched.
#include "Audio/AudioClipboard.h"
#include "Audio/ExportEncoders.h"
#include "Audio/FileManager.h"
#include "Audio/PeakPyramid.h"
#include "Audio/SoundFile.h"
#include "FuzzSupport.h"
#include "Markers/FileMarker.h"
#include "Sessions/MarkerDatabase.h"
#include "SettingsRecords.h"
#include "Settings/Profile.h"
#include "Tones/SliderData.h"
#include "Util/Exceptions.h"
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QMimeData>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <vector>

// Qt's offscreen platform keeps its screen objects until after the
// leak check at exit; the writers' own leaks are the unit tests' business.
extern "C" const char* __asan_default_options()
{
    // AddressSanitizer calls this hook while it starts up, before main runs, so the option holds
    // for the whole process.
    return "detect_leaks=0";
}

namespace {

// Set once by main before the first seed is written; writeSeed builds every target path from it.
QString outputFolder;
// Goes up only after a seed has been written in full, and main prints it at the end.
int written = 0;

// Ends the whole run with status 1, so callers need no error path after it. Seeds written before
// the failure stay in the output folder.
[[noreturn]] void fail(const QString& what)
{
    std::fprintf(stderr, "MakeSeeds: %s\n", qPrintable(what));
    std::exit(1);
}

void writeSeed(const char* target, const char* name, const QByteArray& bytes)
{
    // An empty seed is an error here. This also catches a clipboard without data, for which
    // clipboardSeeds passes an empty array.
    if (bytes.isEmpty())
        fail(QStringLiteral("the seed %1/%2 came out empty").arg(QLatin1String(target), QLatin1String(name)));
    const QString folder = outputFolder + QLatin1Char('/') + QLatin1String(target);
    QFile file(folder + QLatin1Char('/') + QLatin1String(name));
    // mkpath also succeeds when the folder exists. Truncate matters when a seed replaces a longer
    // one, whose tail would otherwise remain, and the byte count catches a short write.
    if (!QDir().mkpath(folder) || !file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        fail(QStringLiteral("cannot write ") + file.fileName());
    ++written;
}

void writeSeedFile(const char* target, const char* name, const QString& path)
{
    writeSeed(target, name, FuzzSupport::readFile(path));
}

// A sound file of the format with a tone and a little noise, through the
// program's libsndfile wrapper.
QString writeSoundFile(const char* name, int format, int channels, int rate, int32_t frames)
{
    const QString path = FuzzSupport::tempPath(QLatin1String(name));
    SoundFile file;
    // libsndfile takes rate, channels and format from this structure when it opens a file for
    // writing, so they must be set before open.
    file.info.samplerate = rate;
    file.info.channels = channels;
    file.info.format = format;
    if (!file.open(path, SFM_WRITE))
        fail(QStringLiteral("cannot write ") + path);
    // Interleaved samples: one value per channel for each frame, so 400 stereo frames take 800
    // floats.
    std::vector<float> samples(static_cast<size_t>(frames) * static_cast<size_t>(channels));
    uint32_t noise = 1;
    for (size_t i = 0; i < samples.size(); ++i) {
        // A linear congruential generator with a fixed start, so the noise is the same at every
        // run. It relies on unsigned arithmetic wrapping at 32 bits.
        noise = noise * 1664525u + 1013904223u;
        // Integer division turns the sample index into a frame index: in stereo, samples 4 and 5
        // both belong to frame 2.
        const double frame = static_cast<double>(i / static_cast<size_t>(channels));
        // Channel 0 gets the base tone and channel 1 twice its frequency, so the channels differ.
        // The shifted noise is below 2^24, which maps it to -1 up to just under 1; the first
        // value, 1015568748, gives about -0.53. Tone and noise together stay within 0.65, so
        // integer formats do not clip.
        samples[i] = static_cast<float>(0.6 * std::sin(frame * 0.07 * (1 + i % channels))
                                        + 0.05 * (static_cast<double>(noise >> 8) / 8388608.0 - 1.0));
    }
    // The count returned is in frames, not samples. Closing is checked too, because a file is
    // complete only once it has been closed.
    if (file.writef_float(samples.data(), frames) != frames || file.close(true) != 0)
        fail(QStringLiteral("cannot write ") + path);
    return path;
}

// The markers of a session over a file of that many frames.
void fillMarkers(FileMarkerData& list, int32_t frames, int rate, int extraLength)
{
    // Marker times are given in seconds, so the frame they fall on depends on the rate: 0.01 s is
    // frame 80 at 8000 Hz and about frame 110 at 11025 Hz.
    const double secondsPerFrame = 1.0 / rate;
    list.createWholeFileMarker(frames, 0);
    list.addMarker(0.01, 0.02, secondsPerFrame, QStringLiteral("take 1\tfirst try"), -5, 0);
    // Start and end are equal, which makes this a point and not a range.
    list.addMarker(0.025, 0.025, secondsPerFrame, QStringLiteral("point"), 0x3366CC, 0);
    // The end is the length of the file in seconds, 0.075 for 600 frames at 8000 Hz. The
    // description carries a line break and non-ASCII letters, and extraLength pads it with that
    // many x characters to make the document longer.
    list.addMarker(0.03, frames * secondsPerFrame, secondsPerFrame,
                   QStringLiteral("range \u00e4\u4e2d\nsecond line") + QString(extraLength, QLatin1Char('x')), -1, 0);
}

// A save header as a session writes it, with fixed values so that the seeds
// are the same at every run.
void fillHeader(FileMarkerDBXMLContent& header)
{
    header.tag = QStringLiteral("{0f1e2d3c-4b5a-4978-8695-a4b3c2d1e0f9}");
    header.computer = QStringLiteral("host");
    header.user = QStringLiteral("user");
    header.saveTime = 1765843200;
}

// The document a session saves into its sound file: slider set and markers.
QString sessionDocument(int32_t frames, int rate, int extraLength = 0)
{
    SliderData sliders;
    FileMarkerData markers;
    // The header is tied to the list when it is constructed, so the list must exist first. Only
    // the list is handed to settingsDocumentText below.
    FileMarkerDBXMLContent header(&markers);
    fillHeader(header);
    fillMarkers(markers, frames, rate, extraLength);
    return FuzzSupport::settingsDocumentText({&sliders, &markers});
}

// The store is given the address of devices, so callers declare the device format before the store
// and it is destroyed after it.
std::unique_ptr<FileManager> openStore(const QString& path, const FuzzSupport::DeviceFormat& devices)
{
    auto store = std::make_unique<FileManager>(&devices, nullptr);
    store->createTempFolder(FuzzSupport::tempFolder());
    if (!store->openFile(path, false, nullptr, nullptr, nullptr))
        fail(QStringLiteral("the store cannot open ") + path);
    return store;
}

// The file saved by the store as WAV, with the marker document when given.
QString saveThroughStore(const QString& source, const char* name, const QString* markerText)
{
    FuzzSupport::DeviceFormat devices;
    std::unique_ptr<FileManager> store = openStore(source, devices);
    const QString path = FuzzSupport::tempPath(QLatin1String(name));
    if (!store->saveAsWav(path, nullptr, markerText))
        fail(QStringLiteral("the store cannot save ") + path);
    return path;
}

void soundFileSeeds()
{
    const QString mono = writeSoundFile("mono16.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 8000, 600);
    // Frames and rate must match the sound file above, so that the last marker ends exactly at its
    // end, frame 600.
    const QString document = sessionDocument(600, 8000);
    const QString saved = saveThroughStore(mono, "mono16-markers.wav", &document);
    writeSeedFile("SoundFileOpenFuzz", "mono16-markers.wav", saved);
    writeSeedFile("SoundFileOpenFuzz", "stereo24.wav",
                  writeSoundFile("stereo24.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_24, 2, 22050, 400));
    writeSeedFile("SoundFileOpenFuzz", "float.wav", writeSoundFile("float.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 1, 44100, 300));
    writeSeedFile("SoundFileOpenFuzz", "wavex16.wav",
                  writeSoundFile("wavex16.wav", SF_FORMAT_WAVEX | SF_FORMAT_PCM_16, 2, 16000, 300));
    writeSeedFile("SoundFileOpenFuzz", "u8.wav", writeSoundFile("u8.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_U8, 1, 8000, 700));
    // The seed name ends in .wav, but the bytes are those of the AU file, copied unchanged.
    writeSeedFile("SoundFileOpenFuzz", "au16.wav", writeSoundFile("au16.au", SF_FORMAT_AU | SF_FORMAT_PCM_16, 1, 8000, 300));

    writeSeedFile("WaveCommentFuzz", "short-comment.wav", saved);
    // Longer than the 2,048 bytes the library keeps of a comment when it
    // reads a file. Written in one pass, as the store writes it: a handle
    // opened on the file again for reading and writing would drop it.
    const QString longPath = FuzzSupport::tempPath(QStringLiteral("long-comment.wav"));
    {
        // The inner block destroys the SoundFile before the finished file is read back as a seed.
        SoundFile file;
        file.info.samplerate = 8000;
        file.info.channels = 1;
        file.info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
        std::vector<short> samples(600);
        for (size_t i = 0; i < samples.size(); ++i)
            samples[i] = static_cast<short>(i * 53);
        // The 3000 padding characters alone take the comment past 2,048 bytes. The array is kept
        // in a variable because sf_set_string gets a pointer into it.
        const QByteArray comment = sessionDocument(600, 8000, 3000).toUtf8();
        // The order matters: the comment is set after the samples and before the close, so
        // libsndfile writes it behind the audio data. The first step that fails skips the rest.
        if (!file.open(longPath, SFM_WRITE) || file.writef_short(samples.data(), 600) != 600
            || sf_set_string(file.handle, SF_STR_COMMENT, comment.constData()) != 0 || file.close(true) != 0)
            fail(QStringLiteral("cannot write ") + longPath);
    }
    writeSeedFile("WaveCommentFuzz", "long-comment.wav", longPath);
    writeSeedFile("WaveCommentFuzz", "no-comment.wav", writeSoundFile("plain.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 8000, 100));
}

void markerXmlSeeds()
{
    FileMarkerData markers;
    FileMarkerDBXMLContent header(&markers);
    fillHeader(header);
    // 48000 is the file length MarkerXmlFuzz assumes, so the last marker ends exactly on the limit
    // it checks.
    fillMarkers(markers, 48000, 8000, 0);
    writeSeed("MarkerXmlFuzz", "embedded.xml", FuzzSupport::settingsDocumentText({&markers}).toUtf8());
    QString record;
    // The list's own saved form, with "FileMarkers" as root, in contrast to the settings document
    // around it in the other two seeds.
    markers.writeToText(record, true);
    writeSeed("MarkerXmlFuzz", "record.xml", record.toUtf8());
    writeSeed("MarkerXmlFuzz", "session.xml", sessionDocument(48000, 8000).toUtf8());
}

void clipboardSeeds()
{
    struct Image
    {
        const char* name;
        int format;
        int channels;
        // Length of the copied range; the source file is made 200 frames longer.
        int32_t frames;
        bool comment;
    };
    const Image images[] = {
        {"mono16-sliders-markers.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 500, true},
        {"stereo-float.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 2, 300, false},
        {"mono24-sliders-markers.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_24, 1, 300, true},
    };
    FuzzSupport::DeviceFormat devices;
    for (const Image& image : images) {
        // The copy starts at frame 100 and stops 100 frames before the end: for 500 frames the
        // source has 700 and the range is 100 to 600. The image is thus a real cut, and the marker
        // document is made for the cut's length.
        const QString source = writeSoundFile(image.name, image.format, image.channels, 11025, image.frames + 200);
        std::unique_ptr<FileManager> store = openStore(source, devices);
        const QByteArray comment = sessionDocument(image.frames, 11025).toUtf8();
        uint64_t tag = 0;
        if (!ClipboardManager::copyToClipboard(store.get(), FrameRange(100, 100 + image.frames), &tag,
                                               image.comment ? comment.constData() : nullptr))
            fail(QStringLiteral("cannot copy to the clipboard"));
        // The clipboard owns this object and may return null, which becomes an empty array and so
        // ends the run in writeSeed.
        const QMimeData* mime = QGuiApplication::clipboard()->mimeData(QClipboard::Clipboard);
        writeSeed("ClipboardPasteFuzz", image.name, mime ? mime->data(QLatin1String(ClipboardManager::mimeType)) : QByteArray());
    }
}

void profileSeeds()
{
    const auto save = [](const char* name, const std::function<void(SettingsRecords&, Profile&)>& fill) {
        // The profile is given pointers to these records, so they are declared first and outlive
        // it.
        SettingsRecords records;
        Profile profile;
        fill(records, profile);
        // Puts the registered records into the profile's document, which has to happen before the
        // document is saved.
        profile.writeRegisteredRecords(true, true);
        const QString path = FuzzSupport::tempPath(QLatin1String(name));
        try {
            profile.saveToFile(path);
        } catch (const NMException& error) {
            fail(error.getMessage());
        }
        writeSeedFile("ProfileFuzz", name, path);
    };
    save("all-defaults.xml", [](SettingsRecords& records, Profile& profile) { records.registerAll(profile); });
    save("markers-ambitus.xml", [](SettingsRecords& records, Profile& profile) {
        fillMarkers(records.markers, 48000, 8000, 0);
        // Just these two records are registered, so the file leaves out the sections of the
        // others.
        profile.registerRecord(&records.markers);
        profile.registerRecord(&records.ambitus);
        profile.name = QStringLiteral("Small");
        profile.included = 5;
    });
}

void markerDatabaseSeeds()
{
    const QString path = FuzzSupport::tempPath(QStringLiteral("markers.db"));
    {
        // The inner block closes the database before its file is read as a seed.
        MarkerDatabase db;
        if (!db.open(path))
            fail(QStringLiteral("cannot make the marker database"));
        // The first entry has the path and length that MarkerDatabaseFuzz registers, so the target
        // finds that file already known, with markers. The second gives it markers of a file it
        // does not register.
        const struct
        {
            QString path;
            int32_t frames;
        } files[] = {{FuzzSupport::markerDatabaseSoundPath(), FuzzSupport::markerDatabaseFrames},
                     {QStringLiteral("/nonexistent/lumo-fuzz/other take.wav"), 20000}};
        for (const auto& file : files) {
            QString xml;
            int64_t id = db.registerFile(file.path, FuzzSupport::markerDatabaseRate, file.frames, &xml, false);
            FileMarkerData list(db.getIdCounters());
            FileMarkerDBXMLContent header(&list);
            fillHeader(header);
            fillMarkers(list, file.frames, FuzzSupport::markerDatabaseRate, 0);
            // saveFileAndMarkers reports success through this flag alone, so it must be cleared
            // first or the check below would prove nothing.
            list.setSaved(false);
            QString headerText;
            header.writeToText(headerText, true);
            db.saveFileAndMarkers(id, file.path, FuzzSupport::markerDatabaseRate, file.frames, headerText, list);
            if (!list.isSaved())
                fail(QStringLiteral("cannot save markers into the database"));
        }
    }
    writeSeedFile("MarkerDatabaseFuzz", "two-files.db", path);
}

void ffmpegSeeds()
{
    const int32_t frames = 2000;
    const QString source = writeSoundFile("ffmpeg-source.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 22050, frames);
    writeSeedFile("FFmpegImportFuzz", "mono16.wav", source);
    SoundFile file;
    if (!file.open(source, SFM_READ))
        fail(QStringLiteral("cannot read ") + source);
    SoundFileReader reader(file);
    const QString comment = QStringLiteral("<Tonalis/>");
    const struct
    {
        const char* name;
        // exportOgg makes both files; false selects FLAC.
        bool vorbis;
    } encodings[] = {{"vorbis.ogg", true}, {"flac.flac", false}};
    for (const auto& encoding : encodings) {
        // The reader is shared by the exports, and each one reads it from the beginning, so it
        // must be rewound before every use.
        reader.rewind();
        const QString path = FuzzSupport::tempPath(QLatin1String(encoding.name));
        if (!exportOgg(path, reader, frames, encoding.vorbis, 0.2, nullptr, &comment))
            fail(QStringLiteral("cannot export ") + path);
        writeSeedFile("FFmpegImportFuzz", encoding.name, path);
    }
    // MP3 only where the encoder library is installed.
    if (loadLameLibrary()) {
        reader.rewind();
        const QString path = FuzzSupport::tempPath(QStringLiteral("lame.mp3"));
        // Unlike the other exports, a failure here only leaves the seed out, so the number of
        // seeds can differ between machines.
        if (exportMp3(path, reader, frames, 1, nullptr))
            writeSeedFile("FFmpegImportFuzz", "lame.mp3", path);
    }
}

void peakFileSeeds()
{
    FuzzSupport::DeviceFormat devices;
    // At least one block of every level, one level-0 block, none.
    for (const int32_t frames : {70000, 300, 0}) {
        const QString name = QStringLiteral("peaks-%1").arg(frames);
        // Stays null for 0 frames: the pyramid then has no source, yet must still build and write
        // a peak file. Declared before the pyramid, which holds a plain pointer to it.
        std::unique_ptr<FileManager> store;
        if (frames > 0)
            store = openStore(writeSoundFile(qPrintable(name + QStringLiteral(".wav")), SF_FORMAT_WAV | SF_FORMAT_PCM_16,
                                             1, 8000, frames),
                              devices);
        PeakPyramid pyramid(store.get());
        const QString path = FuzzSupport::tempPath(name + QStringLiteral(".peaks"));
        if (!pyramid.build(nullptr) || !pyramid.writePeakFile(path))
            fail(QStringLiteral("cannot write ") + path);
        writeSeedFile("PeakFileFuzz", qPrintable(name + QStringLiteral(".peaks")), path);
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: MakeSeeds <folder>\n");
        return 2;
    }
    FuzzSupport::setTargetName("MakeSeeds");
    // Qt chooses its platform when the application object is constructed, so this must come before
    // it. The clipboard seeds need that object to exist.
    FuzzSupport::useOffscreenPlatform();
    QGuiApplication app(argc, argv);
    outputFolder = QFile::decodeName(argv[1]);

    soundFileSeeds();
    markerXmlSeeds();
    clipboardSeeds();
    profileSeeds();
    markerDatabaseSeeds();
    ffmpegSeeds();
    peakFileSeeds();
    std::printf("MakeSeeds: %d seeds in %s\n", written, argv[1]);
    return 0;
}
