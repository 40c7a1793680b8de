/*
 * Turns a list of sliders into a MIDI file in two stages. The sink first fills an in-memory track
 * list, each event going to the track last chosen with setCurrentTrack; only then is the file
 * opened and the finished tracks written into it. Times pass through secondsToTicks and the events
 * of a line through addLine. A failure to open, write or close gives false, with a text if the
 * caller passed a place for one.
 */
#include "Tones/MidiFileWriter.h"
#include "Util/Rounding.h"
#include <algorithm>
#include <cmath>

// ------------------------------------------------------------------- export

namespace {

int32_t secondsToTicks(float seconds)
{
    // NaN, infinite, zero and negative times all land on tick 0.
    if (!std::isfinite(seconds) || seconds <= 0.0f)
        return 0;
    // Rounds to the nearest tick, so 1.234 s gives 123; the cap keeps huge times within int32_t.
    return static_cast<int32_t>(std::min<long>(roundHalfUp(static_cast<double>(seconds) * 100.0), INT32_MAX / 2));
}

// The three events of one line; a line outside the MIDI key range writes
// nothing at all (not even its bend).
void addLine(Notara::MIDIFileReadMultiTrack& sink, const MidiExportLine& line, int32_t t0, int32_t t1,
             bool withPitchBend)
{
    // Computed in 64 bits so that adding 12 to an extreme index cannot overflow before the range
    // check.
    const int64_t key = static_cast<int64_t>(line.noteIndex) + 12;
    if (key < 0 || key > 127)
        return;
    // The bend shares its tick with the note-on and goes in first, so that the note starts at its
    // own pitch.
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
    // One second per quarter note belongs with the factor 100 in secondsToTicks and the 100 given
    // to write; changing one alone would stretch or squeeze the times.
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
    // Closed even after a failed write, and before the result is judged, since the last buffered
    // bytes may fail only here.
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
