#pragma once
#include <QString>
#include <cstdint>
#include <vector>

// Takes that a crashed instance left in the recording temporary folder. The
// next start clears that folder; before it does, every take holding at least
// one frame moves to a folder the user keeps (under a name of its own) with
// its header mended, so that nothing recorded is lost.

// One take that was kept: where it is now and how many frames it opens with.
struct RecoveredRecording
{
    QString path;
    int64_t frames = 0;
};

// Moves every take below tempFolder (regular files of this user only; links
// are not followed) that opens with at least one frame after its header is
// mended into targetFolder, which is made private when missing. Logs each
// take it keeps. Returns them in the order found. Nothing is moved when
// tempFolder does not exist or targetFolder cannot be made.
std::vector<RecoveredRecording> recoverRecordings(const QString& tempFolder, const QString& targetFolder);

// A WAV file whose data chunk is its last chunk gets the sizes of what it
// holds: the data chunk's size becomes the whole frames present after it,
// and the RIFF size follows. A recorder that died between writing samples
// and updating the header leaves too small a size, or 0. Returns false when
// the file is no RIFF/WAVE file, the data chunk is not last, or it cannot be
// written; true when the header is right (mended or not).
bool mendWaveHeaderSizes(const QString& path);
