#pragma once
#include "Tones/MidiFileEvents.h"
#include "Tones/MidiFileWrite.h"
#include "Tones/MidiFileWriteStream.h"
#include "Tones/MidiTrackList.h"
#include <QString>
#include <cstdint>
#include <vector>

// The MIDI export of a slider set's tones, written with the small Standard
// MIDI File library of namespace Notara: a sink that fills a track list,
// and a writer of format-1 files.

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
