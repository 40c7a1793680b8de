/*
 * Synthesises audio test signals and stores them as FLAC files in a folder. Most generators build
 * a whole signal as a vector of doubles, which writeMono or writeStereo passes to a FlacFile; the
 * two-tone file is streamed in blocks instead. The square waves go through a private engine and
 * file session, because they carry markers and a description. Generators get their length from
 * framesFor, which applies a limit shared by the whole process, so the limit must be set before
 * writeAll runs; the square-wave file does not use it.
 */
#include "Engine/TestSignalWriter.h"
#include "Analysis/FrequencyConversion.h"
#include "Analysis/SignalProcessing.h"
#include "Analysis/WaveViewModelInput.h"
#include "Audio/DataSources.h"
#include "Audio/FileManager.h"
#include "Audio/SoundFile.h"
#include "Devices/DeviceOptionsManager.h"
#include "Engine/AppEngine.h"
#include "Platform/FileUtils.h"
#include "Sessions/FileSession.h"
#include "Tones/ToneSources.h"
#include <QFileInfo>
#include <QLocale>
#include <QTemporaryDir>
#include <sndfile.h>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numeric>
#include <vector>

namespace {

constexpr int32_t standardRate = 44100;
constexpr double pi = 3.14159265358979323846;

// Zero means no limit. Set through setLengthLimitForTesting and read by framesFor.
double lengthLimitSeconds = 0.0;

// Number of frames in the given time after the limit: 60 s at 44100 Hz gives 2646000, or 22050
// under a limit of 0.5 s. The result must fit 32 bits, which at 44100 Hz allows about 48695 s.
int32_t framesFor(double seconds, int32_t rate)
{
    if (lengthLimitSeconds > 0.0)
        seconds = std::min(seconds, lengthLimitSeconds);
    // The small addend tips an exact half of a small product upwards: 2.5 becomes 3, where lrint's
    // default rounding to even would give 2.
    return static_cast<int32_t>(std::lrint(rate * seconds + 1e-11));
}

double noteNearest(double hz)
{
    return FrequencyConverter::standardTuningInstance().snapToNoteFrequency(hz);
}

// A 16-bit FLAC file written from interleaved samples in -1..1. One that
// cannot be created takes the writes and drops them.
class FlacFile
{
public:
    FlacFile(const QString& path, int channels, int32_t rate)
    {
        // libsndfile needs rate, channel count and format filled in before a file is opened for
        // writing.
        file.info.samplerate = rate;
        file.info.channels = channels;
        file.info.format = SF_FORMAT_FLAC | SF_FORMAT_PCM_16;
        file.open(path, SFM_WRITE);
    }
    bool isOpen() const { return file.isOpen(); }
    void write(const double* samples, int32_t frames)
    {
        // The count is in frames, not values: n stereo frames consume 2n doubles from samples.
        if (file.isOpen() && frames > 0)
            sf_writef_double(file.handle, samples, frames);
    }

private:
    SoundFile file;
};

void writeMono(const QString& path, const std::vector<double>& samples, int32_t rate = standardRate)
{
    // The temporary writer is destroyed at the end of this statement, straight after its single
    // write.
    FlacFile(path, 1, rate).write(samples.data(), static_cast<int32_t>(samples.size()));
}

void writeStereo(const QString& path, const std::vector<double>& left, const std::vector<double>& right)
{
    // The shorter channel sets the length, so neither vector is read past its end. Left {a, b} and
    // right {c, d} are stored as a, c, b, d.
    const size_t frames = std::min(left.size(), right.size());
    std::vector<double> both(2 * frames);
    for (size_t i = 0; i < frames; ++i) {
        both[2 * i] = left[i];
        both[2 * i + 1] = right[i];
    }
    FlacFile(path, 2, standardRate).write(both.data(), static_cast<int32_t>(frames));
}

// Adds one tone to mix through scratch (of mix's size); a tone the
// generation refuses (at or above half the rate) adds nothing.
void addTone(std::vector<double>& mix, std::vector<double>& scratch, double magnitude, double relativeFrequency,
             double phase)
{
    const int n = static_cast<int>(mix.size());
    if (SignalProcessing::tone(scratch.data(), n, magnitude, relativeFrequency, phase))
        SignalProcessing::add(scratch.data(), mix.data(), n);
}

// Scales samples so that the largest absolute value becomes peak (silence
// stays silent).
void scaleToPeak(std::vector<double>& samples, double peak)
{
    // Finds the largest magnitude first, then applies one gain to all samples: a largest value of
    // 0.25 and a peak of 1 give a gain of 4. Testing for zero avoids dividing by it for silent or
    // empty input.
    double largest = 0.0;
    for (double value : samples)
        largest = std::max(largest, std::abs(value));
    if (largest > 0.0)
        SignalProcessing::multiplyC(peak / largest, samples.data(), static_cast<int>(samples.size()));
}

void printComponent(double hz, double decibels)
{
    std::printf("%.3fHz: %g decibel\n", hz, decibels);
}

// ---------------------------------------------------------------- the files

void writeTwoTones(const QString& path)
{
    const int32_t frames = framesFor(60.0, standardRate);
    FlacFile out(path, 2, standardRate);
    if (!out.isOpen())
        return;
    // Working in blocks bounds the memory used. The full 2646000 frames take ten blocks of 256000
    // and a last one of 86000, for which just the first n entries of the buffers are used.
    constexpr int32_t block = 256000;
    std::vector<double> left(block), right(block), both(2 * block);
    // Kept outside the loop so that each block can take up the phase where the previous one ended;
    // restarting at 0 would put a click at the block borders.
    double leftPhase = 0.0;
    double rightPhase = 0.0;
    for (int32_t done = 0; done < frames; done += block) {
        const int32_t n = std::min(block, frames - done);
        // Frequencies are passed as cycles per sample, hence the division by the rate.
        SignalProcessing::tone(left.data(), n, 0.8, 220.0 / standardRate, leftPhase);
        SignalProcessing::tone(right.data(), n, 0.8, 330.0 / standardRate, rightPhase);
        for (int32_t i = 0; i < n; ++i) {
            both[2 * i] = left[i];
            both[2 * i + 1] = right[i];
        }
        out.write(both.data(), n);
    }
    std::printf("created %s\n", qPrintable(path));
}

// 32 harmonics of 110 Hz falling by 6 dB each, optionally with a chirp up
// and the same chirp down; the average scaled to a peak of 1.
std::vector<double> harmonicWaves(bool withChirps)
{
    const int32_t frames = framesFor(30.0, standardRate);
    std::vector<double> mix(frames, 0.0), scratch(frames);
    constexpr int harmonics = 32;
    for (int i = 0; i < harmonics; ++i) {
        const double hz = (i + 1) * 110.0;
        // Works out to -6 dB times i: 110 Hz at 0 dB, 220 Hz at -6 dB (a factor of about 0.501),
        // down to 3520 Hz at -186 dB. The start phases are staggered too, from 0 to about 3.0
        // radians.
        const double decibels = -192.0 * i / harmonics;
        printComponent(hz, decibels);
        addTone(mix, scratch, std::pow(10.0, decibels * 0.05), hz / standardRate, i * 3.1 / harmonics);
    }
    int components = harmonics;
    if (withChirps) {
        SignalProcessing::chirp(scratch.data(), frames, 0.8);
        SignalProcessing::add(scratch.data(), mix.data(), frames);
        // Turns the buffer round in place, so the upward chirp must have been added to the mix
        // before this.
        std::reverse(scratch.begin(), scratch.end());
        SignalProcessing::add(scratch.data(), mix.data(), frames);
        components += 2;
    }
    SignalProcessing::divideC(static_cast<double>(components), mix.data(), frames);
    // Fixes the final level: whatever the divisor above, 32 or 34, a mix that is not silent ends
    // with a peak of 1.
    scaleToPeak(mix, 1.0);
    return mix;
}

// 120 sine bursts, one every quarter second, every fourth one high. A burst
// runs its length and then on to where the sine changes sign, so that it
// ends without a step.
std::vector<double> clickTrack(double clickSeconds)
{
    const int32_t frames = framesFor(30.0, standardRate);
    std::vector<double> track(frames, 0.0);
    const double high = noteNearest(1246.0);
    const double low = noteNearest(831.0);
    // Computed without framesFor, so a length limit cuts the track but does not shorten the
    // bursts: 0.01 s is 441 samples.
    const int32_t burst = static_cast<int32_t>(std::lrint(clickSeconds * standardRate + 1e-11));
    for (int32_t click = 0; click < 120; ++click) {
        // 11025 samples are a quarter second at 44100 Hz, so 120 clicks fill exactly 30 s. On a
        // shortened track the clicks that start past its end write nothing.
        const int32_t start = click * 11025;
        const double step = 2.0 * pi * (click % 4 == 0 ? high : low) / standardRate;
        double last = 0.0;
        for (int32_t k = 0; start + k < frames; ++k) {
            const double value = 0.9 * std::sin(k * step);
            // Past the nominal length the sine runs on for at most half a cycle, about 27 samples
            // at 831 Hz. The first sample with the other sign is not stored, so the zeros of the
            // track follow directly.
            if (k >= burst && (value < 0.0) != (last < 0.0))
                break;
            track[start + k] = value;
            last = value;
        }
    }
    return track;
}

void writeCrossingFrequencies(const QString& leftPath, const QString& rightPath, const QString& mergedPath)
{
    const int32_t frames = framesFor(60.0, standardRate);
    std::vector<double> steady(frames);
    double phase = 0.0;
    SignalProcessing::tone(steady.data(), frames, 0.9, 440.0 / standardRate, phase);

    // A sweep from just below to just above 440 Hz.
    const double from = noteNearest(415.0);
    const double to = noteNearest(466.0);
    std::vector<double> sweep(frames);
    double p = 0.0;
    for (int32_t i = 0; i < frames; ++i) {
        sweep[i] = 0.9 * std::sin(p);
        // The phase is summed step by step because the frequency changes with each sample; halfway
        // through, the step matches the mean of the two notes. Computing the sine from time
        // multiplied by the current frequency would sweep too far.
        p += 2.0 * pi / standardRate * (from + static_cast<double>(i) / frames * (to - from));
        // Wrapping keeps the phase small and precise without changing the sine. One subtraction is
        // enough, as a step is far below a full turn.
        if (p >= 2.0 * pi)
            p -= 2.0 * pi;
    }
    writeMono(leftPath, steady);
    writeMono(rightPath, sweep);
    writeStereo(mergedPath, steady, sweep);
}

// A smooth falling sawtooth: q is the phase in cycles, its step grows by
// stepGrowth after each sample.
std::vector<double> sawtooth(double seconds, double startStep, double endStep)
{
    const int32_t frames = framesFor(seconds, standardRate);
    std::vector<double> wave(frames);
    // Spreads the change evenly over the samples: from 110 to 440 Hz in 120 s the step grows by
    // about 1.4e-9 cycles each time, and equal steps give a constant pitch. The test avoids
    // dividing by zero for an empty wave.
    const double stepGrowth = frames > 0 ? (endStep - startStep) / frames : 0.0;
    double q = 0.0;
    double step = startStep;
    for (int32_t i = 0; i < frames; ++i) {
        // a1 supplies the slope and a2 the jump, flipping sign at whole values of q. Together they
        // fall from roughly 0.4 to -0.4 within each cycle and pass through 0 at whole q. The
        // factor 0.99 rounds the corners of the slope, and 0.01 sets how steep the jump is.
        const double a1 = std::acos(0.99 * std::sin((2.0 * q - 1.0) * pi / 2.0));
        const double a2 = std::atan(std::sin(pi * q) / 0.01);
        wave[i] = (1.0 - (2.0 * a2 / pi) * (1.0 - 2.0 * a1 / pi)) * 0.5 - 0.5;
        q += step;
        // Both terms repeat after two cycles.
        if (q >= 2.0)
            q -= 2.0;
        step += stepGrowth;
    }
    return wave;
}

// Every harmonic of fundamental Hz up to half the rate at equal magnitude,
// averaged and scaled to a peak of -0.1 dB. All of them start at phase 0
// and repeat after rate / gcd(rate, fundamental) samples, and so does
// their sum: one such period is computed and repeated.
std::vector<double> equalIntensityHarmonics(int32_t rate, int32_t fundamental)
{
    const int32_t frames = framesFor(30.0, rate);
    // For 44100 Hz and a fundamental of 40 Hz, 22050 / 40 is 551.25, so 551 harmonics are used and
    // the highest lies at 22040 Hz.
    const int count = static_cast<int>(std::lrint(std::floor(rate * 0.5 / fundamental) + 1e-11));
    // 44100 and 40 share the divisor 20, giving 2205 samples, two whole cycles of 40 Hz; 96000 and
    // 10 give 9600. Thus hundreds of tones are computed over a short span instead of 30 s.
    const int32_t period = rate / std::gcd(rate, fundamental);
    const int32_t span = std::min(frames, period);
    std::vector<double> mix(span, 0.0), scratch(span);
    for (int i = 0; i < count; ++i) {
        const double hz = static_cast<double>(i + 1) * fundamental;
        printComponent(hz, 0.0);
        addTone(mix, scratch, 1.0, hz / rate, 0.0);
    }
    SignalProcessing::divideC(static_cast<double>(count), mix.data(), span);
    // -0.1 dB as a factor: 10 to the power of -0.1 / 20, about 0.989.
    scaleToPeak(mix, std::pow(10.0, -0.005));
    std::vector<double> wave(frames);
    // The last copy is cut to what is left. With no frames the span is 0 as well, but the loop is
    // then not entered.
    for (int32_t done = 0; done < frames; done += span)
        std::copy_n(mix.begin(), std::min(span, frames - done), wave.begin() + done);
    return wave;
}

// ---------------------------------------------------------------- square waves

struct SquarePart
{
    // A linear factor, which must be above zero because the label takes its logarithm.
    double amplitude;
    double frequency;
    double ratio;
    // Handed to the generator's setSawtooth, while the label shows it as "Smooth".
    bool smooth;
};

// The loop in fillSquareParts counts to 10 and writeSquareWaves reserves 50 s, 5 s for each part;
// a change in the number of entries must be carried to both.
constexpr SquarePart squareParts[] = {
    {0.25, 110.0, 0.5, false}, {0.5, 110.0, 0.5, false}, {0.25, 110.0, 0.1, false}, {0.5, 110.0, 0.7, false},
    {0.25, 50.0, 0.5, false},  {0.25, 100.0, 0.5, false}, {0.25, 200.0, 0.5, false}, {0.5, 110.0, 0.01, true},
    {0.5, 110.0, 0.1, true},   {0.5, 110.0, 0.2, true},
};

QString squarePartLabel(int number, const SquarePart& part)
{
    // Numbers in the marker text follow the user's system locale, so the decimal separator can
    // differ between machines.
    const QLocale locale = QLocale::system();
    const QString lineBreak = QStringLiteral("\r\n");
    // Rounded to whole decibels: 0.5 gives -6 and 0.25 gives -12.
    const long decibels = std::lrint(20.0 * std::log10(part.amplitude) + 1e-11);
    return QStringLiteral("Part ") + locale.toString(number) + lineBreak + QStringLiteral("Frequency: ") +
           locale.toString(part.frequency, 'f', 2) + QStringLiteral(" Hz") + lineBreak +
           QStringLiteral("Intensity: ") + locale.toString(static_cast<qlonglong>(decibels)) +
           QStringLiteral(" dB") + lineBreak + QStringLiteral("Phase Ratio: ") +
           locale.toString(part.ratio, 'f', 2) + lineBreak + QStringLiteral("Smooth: ") +
           (part.smooth ? QStringLiteral("yes") : QStringLiteral("no")) + lineBreak;
}

// Writes the parts into the session's file, each with a marker over it.
void fillSquareParts(FileSession& session, SoundFile& file)
{
    // The parts follow the file's own rate, so that they land every 5 s
    // whatever rate a new file gets.
    const int32_t rate = file.info.samplerate > 0 ? file.info.samplerate : standardRate;
    const int channels = std::max(1, file.info.channels);
    // Each part sounds for 4 s of its 5 s slot; the last second keeps the silence inserted
    // earlier.
    const int32_t partFrames = 4 * rate;
    std::vector<float> samples(partFrames);
    std::vector<float> frames(static_cast<size_t>(partFrames) * channels);
    for (int g = 0; g < 10; ++g) {
        const SquarePart& part = squareParts[g];
        // A new generator for each part, so no state is carried over from the one before.
        SignalGenerator generator;
        generator.setFormat(rate, 0);
        generator.init(part.frequency, part.ratio);
        generator.setAmplitude(part.amplitude);
        generator.setSawtooth(part.smooth);
        generator.render(samples.data(), partFrames);
        // Copies the mono sample into each channel of its frame.
        for (int32_t i = 0; i < partFrames; ++i)
            std::fill_n(frames.begin() + static_cast<size_t>(i) * channels, channels, samples[i]);

        const int32_t start = g * 5 * rate;
        // sf_seek returns the new position, or -1 on failure. Samples are written just when the
        // file really stands at the part's start, so a failed seek cannot overwrite another part.
        if (sf_seek(file.handle, start, SEEK_SET) == start)
            file.writef_float(frames.data(), partFrames);
        // addMarker is given no range of its own, so the selection has to be placed over the part
        // first.
        session.getWaveViewModelInput()->setSelection(FrameRange(start, start + partFrames), 0, 0);
        session.addMarker(false, -1, squarePartLabel(g + 1, part));
    }
    // Comes after the last write, so that the header matches the data before the file is flushed
    // to disk.
    file.updateHeader();
    sf_write_sync(file.handle);
}

// Made through a document of an engine of its own (never started, so no
// audio device is opened): the markers go into the file as a saved
// document's do.
void writeSquareWaves(const QString& path)
{
    installDefaultRecordingDestinationCreator();
    // The document's working file lives in a folder that outlives the
    // engine only by a moment.
    QTemporaryDir workFolder;
    AppEngine engine;
    engine.createImplementation(false);
    if (workFolder.isValid())
        engine.getDeviceOptionsManager().recordingTempFolder = workFolder.filePath(QStringLiteral("TnTemp/"));
    FileSession* session = engine.createFileSession(false, nullptr);
    session->initNewFile();
    // Lays down the full length first, ten slots of 5 s, so that the parts can be written into
    // existing frames. The save that follows stores the document under path before its sound file
    // is fetched.
    session->insertSilence(50.0);
    session->saveFile(path, nullptr);
    session->setFileDescription(QStringLiteral("Various square wave test signals"));
    RecordingDestination* store = session->getFileManager();
    SoundFile* file = store ? store->getLoadedSoundFile() : nullptr;
    if (file && file->isOpen()) {
        fillSquareParts(*session, *file);
        // Saved a second time because the samples, markers and description came after the first
        // save. If the sound file is not open, the result of the first save is left in place.
        session->saveFile(path, nullptr);
    }
    engine.closeFileSession(session);
}

}  // namespace

const QStringList& TestSignalWriter::fileNames()
{
    // Built on the first call and kept for the rest of the program, so the returned reference
    // stays valid.
    static const QStringList names = {
        QStringLiteral("01_scale.flac"),
        QStringLiteral("01a_sineWaves_Stereo.flac"),
        QStringLiteral("02a_varyIntensity.flac"),
        QStringLiteral("02b_varyFrequencyAndIntensity.flac"),
        QStringLiteral("03_harmonicWaves.flac"),
        QStringLiteral("03a_harmonicWavesJaehne.flac"),
        QStringLiteral("04a_clickTrack10.flac"),
        QStringLiteral("04b_clickTrack20.flac"),
        QStringLiteral("05a_crossingFrequenciesLeft.flac"),
        QStringLiteral("05b_crossingFrequenciesRight.flac"),
        QStringLiteral("05c_crossingFrequenciesMerged.flac"),
        QStringLiteral("06_squareWaves.flac"),
        QStringLiteral("07a_sawtooth_flat.flac"),
        QStringLiteral("07b_sawtooth_rising.flac"),
        QStringLiteral("08a_equal_intensity_harmonics_40.flac"),
        QStringLiteral("08b_equal_intensity_harmonics_10.flac"),
    };
    return names;
}

// Stops at the first name that is missing; a folder bearing one of the names does not count as a
// file.
bool TestSignalWriter::allFilesExist(const QString& folder)
{
    const QString base = withTrailingBackslash(folder);
    for (const QString& name : fileNames()) {
        if (!QFileInfo(base + name).isFile())
            return false;
    }
    return true;
}

void TestSignalWriter::writeAll(const QString& folder)
{
    // This converter is shared by the process, and its notation stays English after the call.
    FrequencyConverter& converter = FrequencyConverter::instance();
    converter.setNotation(FrequencyConverter::English);
    converter.rebuildTables();

    const QString base = withTrailingBackslash(folder);
    createFolderForFile(base);
    // Guards the two-tone file and both sawtooth files, which are kept if present; the others are
    // written anew on each call.
    const auto missing = [&](const char* name) { return !QFileInfo::exists(base + QLatin1String(name)); };

    if (missing("01a_sineWaves_Stereo.flac"))
        writeTwoTones(base + QStringLiteral("01a_sineWaves_Stereo.flac"));
    writeMono(base + QStringLiteral("03_harmonicWaves.flac"), harmonicWaves(false));
    writeMono(base + QStringLiteral("03a_harmonicWavesJaehne.flac"), harmonicWaves(true));
    writeMono(base + QStringLiteral("04a_clickTrack10.flac"), clickTrack(0.01));
    writeMono(base + QStringLiteral("04b_clickTrack20.flac"), clickTrack(0.02));
    writeCrossingFrequencies(base + QStringLiteral("05a_crossingFrequenciesLeft.flac"),
                             base + QStringLiteral("05b_crossingFrequenciesRight.flac"),
                             base + QStringLiteral("05c_crossingFrequenciesMerged.flac"));
    writeSquareWaves(base + QStringLiteral("06_squareWaves.flac"));
    if (missing("07a_sawtooth_flat.flac"))
        writeMono(base + QStringLiteral("07a_sawtooth_flat.flac"),
                  sawtooth(30.0, 110.0 / standardRate, 110.0 / standardRate));
    if (missing("07b_sawtooth_rising.flac"))
        writeMono(base + QStringLiteral("07b_sawtooth_rising.flac"),
                  sawtooth(120.0, 110.0 / standardRate, 440.0 / standardRate));
    writeMono(base + QStringLiteral("08a_equal_intensity_harmonics_40.flac"),
              equalIntensityHarmonics(standardRate, 40));
    // The rate is given twice, for the synthesis and for the file header. The two must agree, or
    // the tones would play at the wrong pitch.
    writeMono(base + QStringLiteral("08b_equal_intensity_harmonics_10.flac"), equalIntensityHarmonics(96000, 10),
              96000);
}

void TestSignalWriter::setLengthLimitForTesting(double seconds)
{
    // Zero, negative values and NaN all fail the comparison and switch the limit off.
    lengthLimitSeconds = seconds > 0.0 ? seconds : 0.0;
}
