#pragma once
// What the fuzz targets share: one private folder per process for the files
// they hand the readers, and the way a broken promise is reported.
#include "Audio/RecordingFormatSource.h"
#include <QByteArray>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <initializer_list>

class LoadableFromXML;

namespace FuzzSupport {

// Prints "<target>: <what>" and traps, so that libFuzzer keeps the input.
[[noreturn]] void finding(const char* what);

// The program's name in finding's messages ("fuzz" until set).
void setTargetName(const char* name);
// What every target's LLVMFuzzerInitialize does first: sets the name and
// the program log to warnings without a file, so that the lines the readers
// write about bad input are formatted (and that formatting fuzzed too) but
// nothing is written to disk.
void startTarget(const char* name);

// A folder (mode 0700) made on first use and removed with everything in it
// when the process ends normally; a crash leaves it for inspection.
const QString& tempFolder();
// tempFolder() + "/" + name.
QString tempPath(const QString& name);
// Writes the bytes to tempPath(name), replacing any file there; the path.
QString writeInput(const QString& name, const uint8_t* data, size_t size);
// Removes every file (and folder) inside tempFolder(), leaving it empty.
void clearTempFolder();

// The whole file, or an empty array when it cannot be read.
QByteArray readFile(const QString& path);

// Bytes per sample of the libsndfile subtypes whose samples have one fixed
// size (PCM, float, double, u-law, A-law); 0 for the others.
int sampleBytes(int format);

// The settings document a session embeds into the sound file it saves,
// holding the records given.
QString settingsDocumentText(std::initializer_list<LoadableFromXML*> records);

// Sets QT_QPA_PLATFORM=offscreen unless the environment names a platform.
void useOffscreenPlatform();

// The device options a store reads: 16-bit mono input at 44.1 kHz.
class DeviceFormat : public RecordingFormatSource
{
public:
    int32_t getInputSamplingRate() const override { return 44100; }
    int32_t getInputBitDepthType() const override { return 0; }
    int32_t getInputChannelFormat() const override { return 1; }
    bool isToneGeneratorInput() const override { return false; }
};

// The sound file the marker database seeds know, with its format: a fixed
// path, so that a seed's rows are found whatever the temp folder.
inline QString markerDatabaseSoundPath() { return QStringLiteral("/nonexistent/lumo-fuzz/take.wav"); }
constexpr int markerDatabaseRate = 8000;
constexpr int32_t markerDatabaseFrames = 48000;

} // namespace FuzzSupport
