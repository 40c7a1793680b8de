#pragma once
#include <QString>
#include <string>

// The comment string (the INFO list's "ICMT" entry) of a RIFF/WAVE file, as
// the raw bytes the file holds (the store writes UTF-8), without trailing
// NULs; empty when the file is no WAVE file or has no comment. The chunks are
// walked directly: the sound-file library drops comments of 2,048 bytes and
// more when it reads a file, and a session's marker document easily grows
// past that. Every chunk size is checked against its container and the file,
// so a damaged header never makes the reader go past the end.
std::string readWaveComment(const QString& path);

// Makes text the comment of the RIFF/WAVE file at path (an empty text
// removes it), written straight into the file for the same reason: the
// library also writes no comment beyond about 50 kB, and it rewrites a file
// it has open read-write with only the comment it read. Call it once no
// handle of the library has the file open for writing.
// The samples and every chunk before them stay byte for byte. After them
// the chunks stay in their order, except that the entries of the INFO lists
// other than comments go into one list at the end, with the new comment
// last; the RIFF size is set to the new length. False, with the reason in
// failure, when the text is larger than readWaveComment reads, the file is
// no WAVE file whose data size matches the samples it holds, or a write
// fails (the samples are written before the comment, so they are whole even
// then).
bool writeWaveComment(const QString& path, const std::string& text, QString* failure = nullptr);
