#pragma once
#include <QString>

// The version text of the sound-file library the program runs with (as the
// library itself reports it, e.g. "libsndfile-1.2.0"), for the start-up log.
// Callers need not include the library's own header.
QString getSoundFileLibraryVersion();
