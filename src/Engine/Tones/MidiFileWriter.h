#pragma once
#include <QString>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class QFile;

// A small Standard MIDI File library: tracks of timed events, a sink that
// appends events to them and a writer of format-1 files.
namespace Notara {

// One event: its time in ticks and its bytes as they stand in the file
// (status byte first; a meta event as FF, type, length, data).
struct MIDITimedEvent
{
    int32_t time = 0;
    std::vector<uint8_t> bytes;

    bool isMeta() const { return !bytes.empty() && bytes[0] == 0xFF; }
};

using MIDITrack = std::vector<MIDITimedEvent>;

// A fixed number of tracks, empty at first.
class TrackList
{
public:
    // maxEventsHint is kept for the callers' sake; a track grows as needed.
    TrackList(int trackCount, int maxEventsHint);

    int getTrackCount() const { return static_cast<int>(tracks.size()); }
    // Null for an index outside the list.
    MIDITrack* getTrack(int index);
    const MIDITrack* getTrack(int index) const;

private:
    std::vector<MIDITrack> tracks;
};

// Appends events to the current track of a track list; without a current
// track (or for one outside the list) events are dropped. Every channel
// event goes to MIDI channel 1 (status nibble 0).
class MIDIFileReadMultiTrack
{
public:
    explicit MIDIFileReadMultiTrack(TrackList& tracks);

    void setCurrentTrack(int index) { current = index; }
    // No current track afterwards. The file's end-of-track event is the
    // writer's.
    void endTrack() { current = -1; }
    int getCurrentTrack() const { return current; }

    // A meta text of that type (1 text, 2 copyright, 3 name, 4 instrument...),
    // Latin-1 ('?' for what it lacks).
    void addMetaText(int32_t time, int type, const QString& text);
    void onTimeSignature(int32_t time, int numerator, int denominatorPower, int clocksPerClick,
                         int thirtySecondsPerQuarter);
    // 0 microseconds is taken as 1.
    void onTempo(int32_t time, uint32_t microsecondsPerQuarter);
    // Keys and velocities outside 0..127 do not make an event (they would
    // read as status bytes).
    void addNoteOn(int32_t time, int key, int velocity);
    void addNoteOff(int32_t time, int key, int velocity);
    // 8192 + cents / 200 x 8191 rounded half up, kept within 0..16383.
    void addPitchBend(int32_t time, double cents);

    // The 14-bit bend value addPitchBend writes.
    static int centsToBend(double cents);

private:
    void add(int32_t time, std::vector<uint8_t> bytes);

    TrackList& tracks;
    int current = -1;
};

// Where the writer's bytes go.
class MIDIFileWriteStream
{
public:
    virtual ~MIDIFileWriteStream() = default;
    // False once anything failed; nothing more is written then.
    virtual bool write(const uint8_t* data, size_t count) = 0;
    virtual bool hasError() const = 0;
};

// Into a file opened by the caller.
class MIDIFileWriteStreamFile : public MIDIFileWriteStream
{
public:
    explicit MIDIFileWriteStreamFile(QFile& file) : file(&file) {}
    bool write(const uint8_t* data, size_t count) override;
    bool hasError() const override { return failed; }

protected:
    MIDIFileWriteStreamFile() = default;
    QFile* file = nullptr;
    bool failed = false;
};

// Opens (creates or truncates) its file by name and closes it when
// destroyed. A failed open leaves the stream in error with the reason in
// getErrorText.
class MIDIFileWriteStreamFileName : public MIDIFileWriteStreamFile
{
public:
    explicit MIDIFileWriteStreamFileName(const QString& path);
    ~MIDIFileWriteStreamFileName() override;
    MIDIFileWriteStreamFileName(const MIDIFileWriteStreamFileName&) = delete;
    MIDIFileWriteStreamFileName& operator=(const MIDIFileWriteStreamFileName&) = delete;

    bool isOpen() const;
    // Flushes and closes; false when the last bytes could not be written.
    bool close();
    QString getErrorText() const { return errorText; }

private:
    std::unique_ptr<QFile> owned;
    QString errorText;
};

// Writes format 1: the "MThd" chunk, then one "MTrk" chunk for each of the
// first trackCount tracks of the list, with variable-length delta times,
// running status and a closing end-of-track event.
class MIDIFileWriteMultiTrack
{
public:
    MIDIFileWriteMultiTrack(const TrackList& tracks, MIDIFileWriteStream& stream);
    // False when the stream reported an error. Within a track the events
    // keep the order they were added in among equal times; an event added
    // with an earlier time than one before it moves back to its place, as a
    // delta time cannot be negative.
    bool write(int trackCount, int division);

private:
    const TrackList& tracks;
    MIDIFileWriteStream& stream;
};

} // namespace Notara

// What the MIDI export needs of one slider line: its note index (0 = C0,
// 57 = A4; MIDI key = index + 12) and its deviation from the tempered pitch.
struct MidiExportLine
{
    int32_t noteIndex = 0;
    float cents = 0.0f;
};

// What the MIDI export needs of one slider.
struct MidiExportSlider
{
    float startSeconds = 0.0f;
    float endSeconds = 0.0f;
    MidiExportLine fundamental;
    // Set when the slider's selected line is not the fundamental and exists.
    bool hasSelectedLine = false;
    MidiExportLine selectedLine;
};

// Writes the sliders' tones as a Standard MIDI File at 100 ticks per quarter
// note and 1 s per quarter note (one tick is 10 ms): a control track, with
// overtones an "overtones" track of the selected lines, and the
// "fundamental" track. Lines whose MIDI key lies outside 0..127 are left
// out. False (with the reason in errorText when given) when the file cannot
// be created or written.
bool exportSliderMidiFile(const QString& path, const std::vector<MidiExportSlider>& sliders, bool withPitchBend,
                          bool withOvertones, QString* errorText = nullptr);
