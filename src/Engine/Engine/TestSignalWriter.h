#pragma once
#include <QString>
#include <QStringList>

// The sample sound files the program offers in the user's folder: pure and
// mixed tones, harmonic series, click tracks, sweeps, square, pulse and
// sawtooth waves, computed here. Three names of the list (the scale and the
// two intensity files) come from the shipped resources instead.
//
// Every file written directly is a 16-bit FLAC file. Nothing is reported: a
// file that cannot be written is passed over and the next one follows.
class TestSignalWriter
{
public:
    // The names every complete sample folder holds, in a fixed order.
    static const QStringList& fileNames();
    // Whether every listed name exists as a file in the folder (contents are
    // not looked at).
    static bool allFilesExist(const QString& folder);
    // Writes the test signals into the folder, made when missing. The
    // two-tone stereo file and the two sawtooth files are kept when they
    // exist; all others are written anew. Switches the program's note names
    // to the English notation.
    static void writeAll(const QString& folder);

    // Cuts every directly written file to at most this many seconds (0: the
    // full lengths), so that tests can run the whole writer quickly. The
    // square-wave file keeps its layout.
    static void setLengthLimitForTesting(double seconds);
};
