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
