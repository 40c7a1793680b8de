// Writes the three sample files the program ships beside the test signals
// it computes at run time:
//
//   MakeShippedSamples FOLDER
//
// "01_scale.flac"                      a chromatic scale C3 ... C5 of 0.5 s sines
// "02a_varyIntensity.flac"             220 Hz falling evenly from 0 to -30 dB
// "02b_varyFrequencyAndIntensity.flac" 220 Hz rising to 440 Hz, with that fall
//
// Mono 16-bit FLAC at 44.1 kHz. Run at build time into the build's resource
// folder; nothing it makes is committed. Exit status 1 when a file could not
// be written.
#include "Analysis/FrequencyConversion.h"
#include "Analysis/SignalProcessing.h"
#include "Audio/SoundFile.h"
#include <QDir>
#include <QString>
#include <sndfile.h>
#include <cmath>
#include <cstdio>
#include <vector>

namespace {

constexpr int32_t rate = 44100;
constexpr double magnitude = 0.8;
constexpr double rampSeconds = 10.0;
constexpr double rampDecibels = -30.0;

bool writeFlac(const QString& path, const std::vector<double>& samples)
{
    SoundFile file;
    file.info.samplerate = rate;
    file.info.channels = 1;
    file.info.format = SF_FORMAT_FLAC | SF_FORMAT_PCM_16;
    if (!file.open(path, SFM_WRITE))
        return false;
    const sf_count_t frames = static_cast<sf_count_t>(samples.size());
    return sf_writef_double(file.handle, samples.data(), frames) == frames && file.close(true) == 0;
}

// Semitone after semitone, the phase carried from note to note so that the
// wave runs on without a step.
std::vector<double> chromaticScale()
{
    const FrequencyConverter& notes = FrequencyConverter::standardTuningInstance();
    const int c3 = notes.frequencyToNoteIndex(130.8128, false);
    const int noteFrames = rate / 2;
    std::vector<double> samples;
    std::vector<double> note(noteFrames);
    double phase = 0.0;
    for (int index = c3; index <= c3 + 24; ++index) {
        SignalProcessing::tone(note.data(), noteFrames, magnitude, notes.noteFrequency(index) / rate, phase);
        samples.insert(samples.end(), note.begin(), note.end());
    }
    return samples;
}

// A sine whose frequency goes from `from` to `to` Hz (evenly in pitch) and
// whose level falls evenly in decibels over the ramp.
std::vector<double> fallingTone(double from, double to)
{
    const int frames = static_cast<int>(rampSeconds * rate);
    std::vector<double> samples(frames);
    double phase = 0.0;
    for (int i = 0; i < frames; ++i) {
        const double t = static_cast<double>(i) / frames;
        samples[i] = magnitude * std::pow(10.0, rampDecibels * t / 20.0) * std::sin(phase);
        phase = std::fmod(phase + 2.0 * M_PI * from * std::pow(to / from, t) / rate, 2.0 * M_PI);
    }
    return samples;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    if (!QDir().mkpath(folder))
        return 1;
    const QString base = folder + QLatin1Char('/');
    const bool written = writeFlac(base + QStringLiteral("01_scale.flac"), chromaticScale()) &&
                         writeFlac(base + QStringLiteral("02a_varyIntensity.flac"), fallingTone(220.0, 220.0)) &&
                         writeFlac(base + QStringLiteral("02b_varyFrequencyAndIntensity.flac"),
                                   fallingTone(220.0, 440.0));
    return written ? 0 : 1;
}
