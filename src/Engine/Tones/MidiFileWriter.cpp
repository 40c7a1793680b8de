#include "Tones/MidiFileWriter.h"
#include "Text/Conversions.h"
#include "Util/Rounding.h"
#include <QFile>
#include <algorithm>
#include <cmath>

namespace Notara {

// ------------------------------------------------------------------ TrackList

TrackList::TrackList(int trackCount, int) : tracks(static_cast<size_t>(std::max(0, trackCount))) {}

MIDITrack* TrackList::getTrack(int index)
{
    return index >= 0 && index < getTrackCount() ? &tracks[static_cast<size_t>(index)] : nullptr;
}

const MIDITrack* TrackList::getTrack(int index) const
{
    return index >= 0 && index < getTrackCount() ? &tracks[static_cast<size_t>(index)] : nullptr;
}

// ----------------------------------------------------- MIDIFileReadMultiTrack

namespace {

bool isDataByte(int value)
{
    return value >= 0 && value <= 127;
}

void appendVariableLength(std::vector<uint8_t>& out, uint32_t value)
{
    uint8_t groups[5];
    int n = 0;
    do {
        groups[n++] = static_cast<uint8_t>(value & 0x7F);
        value >>= 7;
    } while (value != 0);
    while (n > 1)
        out.push_back(static_cast<uint8_t>(groups[--n] | 0x80));
    out.push_back(groups[0]);
}

void appendBigEndian(std::vector<uint8_t>& out, uint32_t value, int bytes)
{
    for (int i = bytes - 1; i >= 0; --i)
        out.push_back(static_cast<uint8_t>((value >> (8 * i)) & 0xFF));
}

std::vector<uint8_t> metaEvent(uint8_t type, const std::vector<uint8_t>& data)
{
    std::vector<uint8_t> bytes{0xFF, type};
    appendVariableLength(bytes, static_cast<uint32_t>(data.size()));
    bytes.insert(bytes.end(), data.begin(), data.end());
    return bytes;
}

} // namespace

MIDIFileReadMultiTrack::MIDIFileReadMultiTrack(TrackList& tracks) : tracks(tracks) {}

void MIDIFileReadMultiTrack::add(int32_t time, std::vector<uint8_t> bytes)
{
    MIDITrack* track = tracks.getTrack(current);
    if (!track)
        return;
    MIDITimedEvent event;
    event.time = std::max<int32_t>(0, time);
    event.bytes = std::move(bytes);
    track->push_back(std::move(event));
}

void MIDIFileReadMultiTrack::addMetaText(int32_t time, int type, const QString& text)
{
    const std::string narrow = toNarrowString(text);
    add(time, metaEvent(static_cast<uint8_t>(type & 0x7F), std::vector<uint8_t>(narrow.begin(), narrow.end())));
}

void MIDIFileReadMultiTrack::onTimeSignature(int32_t time, int numerator, int denominatorPower, int clocksPerClick,
                                             int thirtySecondsPerQuarter)
{
    add(time, metaEvent(0x58, {static_cast<uint8_t>(numerator), static_cast<uint8_t>(denominatorPower),
                               static_cast<uint8_t>(clocksPerClick), static_cast<uint8_t>(thirtySecondsPerQuarter)}));
}

void MIDIFileReadMultiTrack::onTempo(int32_t time, uint32_t microsecondsPerQuarter)
{
    uint32_t value = microsecondsPerQuarter == 0 ? 1 : std::min<uint32_t>(microsecondsPerQuarter, 0xFFFFFF);
    std::vector<uint8_t> data;
    appendBigEndian(data, value, 3);
    add(time, metaEvent(0x51, data));
}

void MIDIFileReadMultiTrack::addNoteOn(int32_t time, int key, int velocity)
{
    if (!isDataByte(key) || !isDataByte(velocity))
        return;
    add(time, {0x90, static_cast<uint8_t>(key), static_cast<uint8_t>(velocity)});
}

void MIDIFileReadMultiTrack::addNoteOff(int32_t time, int key, int velocity)
{
    if (!isDataByte(key) || !isDataByte(velocity))
        return;
    add(time, {0x80, static_cast<uint8_t>(key), static_cast<uint8_t>(velocity)});
}

int MIDIFileReadMultiTrack::centsToBend(double cents)
{
    if (!std::isfinite(cents))
        return 8192;
    // Beyond the bend range (two semitones) the value would spill into the
    // status bit; the bend stops at its ends instead.
    const double scaled = std::clamp(cents / 200.0 * 8191.0, -8192.0, 8191.0);
    return static_cast<int>(std::clamp<long>(8192 + roundHalfUp(scaled), 0, 16383));
}

void MIDIFileReadMultiTrack::addPitchBend(int32_t time, double cents)
{
    const int value = centsToBend(cents);
    add(time, {0xE0, static_cast<uint8_t>(value & 0x7F), static_cast<uint8_t>((value >> 7) & 0x7F)});
}

// --------------------------------------------------------------------- Streams

bool MIDIFileWriteStreamFile::write(const uint8_t* data, size_t count)
{
    if (failed || !file || !file->isOpen()) {
        failed = true;
        return false;
    }
    if (count == 0)
        return true;
    const qint64 written = file->write(reinterpret_cast<const char*>(data), static_cast<qint64>(count));
    if (written != static_cast<qint64>(count))
        failed = true;
    return !failed;
}

MIDIFileWriteStreamFileName::MIDIFileWriteStreamFileName(const QString& path) : owned(std::make_unique<QFile>(path))
{
    file = owned.get();
    if (path.isEmpty() || !owned->open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        failed = true;
        errorText = path.isEmpty() ? QStringLiteral("No file name given.") : owned->errorString();
    }
}

MIDIFileWriteStreamFileName::~MIDIFileWriteStreamFileName()
{
    close();
}

bool MIDIFileWriteStreamFileName::isOpen() const
{
    return owned && owned->isOpen();
}

bool MIDIFileWriteStreamFileName::close()
{
    if (!owned || !owned->isOpen())
        return !failed;
    if (!owned->flush()) {
        failed = true;
        errorText = owned->errorString();
    }
    owned->close();
    if (owned->error() != QFileDevice::NoError && !failed) {
        failed = true;
        errorText = owned->errorString();
    }
    return !failed;
}

// ----------------------------------------------------- MIDIFileWriteMultiTrack

MIDIFileWriteMultiTrack::MIDIFileWriteMultiTrack(const TrackList& tracks, MIDIFileWriteStream& stream)
    : tracks(tracks), stream(stream)
{
}

bool MIDIFileWriteMultiTrack::write(int trackCount, int division)
{
    trackCount = std::clamp(trackCount, 0, std::min(tracks.getTrackCount(), 0xFFFF));
    std::vector<uint8_t> header{'M', 'T', 'h', 'd'};
    appendBigEndian(header, 6, 4);
    appendBigEndian(header, trackCount > 0 ? 1 : 0, 2);
    appendBigEndian(header, static_cast<uint32_t>(trackCount), 2);
    appendBigEndian(header, static_cast<uint32_t>(division) & 0xFFFF, 2);
    if (!stream.write(header.data(), header.size()))
        return false;

    for (int t = 0; t < trackCount; ++t) {
        MIDITrack events = *tracks.getTrack(t);
        // A delta time cannot be negative: an event added after a later one
        // takes its place by time; equal times keep the order they came in.
        std::stable_sort(events.begin(), events.end(),
                         [](const MIDITimedEvent& a, const MIDITimedEvent& b) { return a.time < b.time; });
        std::vector<uint8_t> body;
        int32_t lastTime = 0;
        uint8_t runningStatus = 0;
        for (const MIDITimedEvent& event : events) {
            if (event.bytes.empty())
                continue;
            appendVariableLength(body, static_cast<uint32_t>(event.time - lastTime));
            lastTime = event.time;
            const uint8_t status = event.bytes[0];
            if (status >= 0xF0) {
                // Meta and system events end running status.
                runningStatus = 0;
                body.insert(body.end(), event.bytes.begin(), event.bytes.end());
            } else if (status == runningStatus) {
                body.insert(body.end(), event.bytes.begin() + 1, event.bytes.end());
            } else {
                runningStatus = status;
                body.insert(body.end(), event.bytes.begin(), event.bytes.end());
            }
        }
        body.insert(body.end(), {0x00, 0xFF, 0x2F, 0x00});
        std::vector<uint8_t> chunk{'M', 'T', 'r', 'k'};
        appendBigEndian(chunk, static_cast<uint32_t>(body.size()), 4);
        chunk.insert(chunk.end(), body.begin(), body.end());
        if (!stream.write(chunk.data(), chunk.size()))
            return false;
    }
    return !stream.hasError();
}

} // namespace Notara

// ------------------------------------------------------------------- export

namespace {

int32_t secondsToTicks(float seconds)
{
    if (!std::isfinite(seconds) || seconds <= 0.0f)
        return 0;
    return static_cast<int32_t>(std::min<long>(roundHalfUp(static_cast<double>(seconds) * 100.0), INT32_MAX / 2));
}

// The three events of one line; a line outside the MIDI key range writes
// nothing at all (not even its bend).
void addLine(Notara::MIDIFileReadMultiTrack& sink, const MidiExportLine& line, int32_t t0, int32_t t1,
             bool withPitchBend)
{
    const int64_t key = static_cast<int64_t>(line.noteIndex) + 12;
    if (key < 0 || key > 127)
        return;
    if (withPitchBend)
        sink.addPitchBend(t0, line.cents);
    sink.addNoteOn(t0, static_cast<int>(key), 127);
    sink.addNoteOff(t1, static_cast<int>(key), 64);
}

} // namespace

bool exportSliderMidiFile(const QString& path, const std::vector<MidiExportSlider>& sliders, bool withPitchBend,
                          bool withOvertones, QString* errorText)
{
    Notara::TrackList tracks(64, 255);
    Notara::MIDIFileReadMultiTrack sink(tracks);

    sink.setCurrentTrack(0);
    sink.addMetaText(0, 4, QStringLiteral("control track"));
    sink.addMetaText(0, 2, QStringLiteral("Tonalis"));
    sink.onTimeSignature(0, 4, 2, 18, 8);
    sink.onTempo(0, 1000000);
    sink.endTrack();

    const int fundamentalTrack = withOvertones ? 2 : 1;
    if (withOvertones) {
        sink.setCurrentTrack(1);
        sink.addMetaText(0, 4, QStringLiteral("overtones"));
    }
    sink.setCurrentTrack(fundamentalTrack);
    sink.addMetaText(0, 4, QStringLiteral("fundamental"));

    for (const MidiExportSlider& slider : sliders) {
        const int32_t t0 = secondsToTicks(slider.startSeconds);
        const int32_t t1 = secondsToTicks(slider.endSeconds);
        sink.setCurrentTrack(fundamentalTrack);
        addLine(sink, slider.fundamental, t0, t1, withPitchBend);
        if (withOvertones && slider.hasSelectedLine) {
            sink.setCurrentTrack(1);
            addLine(sink, slider.selectedLine, t0, t1, withPitchBend);
        }
    }
    sink.endTrack();

    Notara::MIDIFileWriteStreamFileName stream(path);
    if (!stream.isOpen()) {
        if (errorText)
            *errorText = QStringLiteral("Cannot create the MIDI file '%1': %2").arg(path, stream.getErrorText());
        return false;
    }
    Notara::MIDIFileWriteMultiTrack writer(tracks, stream);
    const bool written = writer.write(withOvertones ? 3 : 2, 100);
    const bool closed = stream.close();
    if (!written || !closed) {
        if (errorText)
            *errorText = QStringLiteral("Cannot write the MIDI file '%1': %2")
                             .arg(path, stream.getErrorText().isEmpty() ? QStringLiteral("the data could not be written")
                                                                        : stream.getErrorText());
        return false;
    }
    return true;
}
