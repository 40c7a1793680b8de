#pragma once
#include "Audio/SoundFile.h"
#include <QString>
#include <cstdint>

// One source file of an audio store: the file the user opened, the
// recording temp file, or a temp file written by an edit or a paste.
struct SourceFile
{
    QString path;            // empty for a record never opened
    SoundFile file;          // main handle: writes, analysis reads, copies, compaction
    SoundFile playbackFile;  // read-only handle used only by the audio thread
    uint8_t persistent = 0;  // the user owns it: never compacted in place
    uint8_t deleteOnClose = 0;
    uint8_t converted = 0;   // a conversion-cache copy of the opened file

    SourceFile() = default;
    SourceFile(const SourceFile&) = delete;
    SourceFile& operator=(const SourceFile&) = delete;
    ~SourceFile() { reset(); }

    // Closes both handles; deletes the file when it was a temp file that was
    // open; empties path and flags (persistent stays).
    void reset();
};
