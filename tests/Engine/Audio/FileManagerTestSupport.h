#pragma once
// Shared pieces of the audio-store tests: a captured log, a stand-in for the
// application's message box, a store over a private temp folder and small
// sound-file fixtures.
#include "Support/AudioTestSupport.h"
#include "Audio/FileManager.h"
#include "Devices/DeviceOptionsManager.h"
#include "Platform/LogFile.h"
#include "TestSupport.h"
#include <QFile>
#include <QRegularExpression>
#include <QStringList>
#include <QTemporaryDir>
#include <QtEndian>
#include <cmath>
#include <memory>
#include <sndfile.h>
#include <vector>

namespace FileManagerTestSupport {

// Routes the program log into a file of its own for the scope and gives its
// entries (the text after the time stamp).
class LogCapture
{
public:
    explicit LogCapture(int level = 4)
    {
        LogFile::resetForTesting();
        path = dir.path() + QStringLiteral("/test.log");
        LogFile::instance()->open(path, level, true);
    }
    ~LogCapture() { LogFile::resetForTesting(); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    QStringList entries() const
    {
        LogFile::instance()->flush();
        // The level tag comes before the text.
        static const QRegularExpression tag(
            QStringLiteral("^(\\((NoLogging|Error|Warning|Message|Debug)\\) *|,Event,)"));
        QStringList lines;
        for (QString line : readLogEntries(path))
            lines << line.remove(tag);
        return lines;
    }
    bool contains(const QString& entry) const { return entries().contains(entry); }
    bool containsStart(const QString& start) const
    {
        for (const QString& line : entries())
            if (line.startsWith(start))
                return true;
        return false;
    }

private:
    QTemporaryDir dir;
    QString path;
};

// The application as the log sees it: collects what would be shown, with a
// string table whose text of id n is "Text n".
class ShownMessages : public Logger::AppBase
{
public:
    ShownMessages()
    {
        strings.textPrefix = QStringLiteral("Text ");
        Logger::setApplication(this);
    }
    ~ShownMessages() override { Logger::setApplication(nullptr); }
    QString loadString(int) override { return QString(); }
    void showMessage(const QString& text) override { shown << text; }

    QStringList shown;
    FakeStringTable strings;
};

// A store with device options and a private temp folder below a
// QTemporaryDir.
class StoreFixture
{
public:
    StoreFixture()
    {
        devices.inputSamplingRate2 = 44100;
        devices.inputBitDepthType = 0;
        devices.inputChannelFormat3 = 1;
        store = std::make_unique<FileManager>(&devices, nullptr);
        store->createTempFolder(baseFolder());
    }
    QString baseFolder() const { return dir.path() + QStringLiteral("/base/"); }
    QString file(const QString& name) const { return dir.path() + QLatin1Char('/') + name; }

    // Writes a fixture file and opens it as the document.
    bool openSignal(const QString& name, int format, int channels, int rate, const std::vector<float>& samples)
    {
        return AudioTestSupport::writeSoundFile(file(name), format, channels, rate, samples) &&
               store->openFile(file(name), false, nullptr, nullptr, nullptr);
    }

    QTemporaryDir dir;
    DeviceOptionsManager devices;
    std::unique_ptr<FileManager> store;
};

// readFloatFrames into a fresh vector (count x channels floats).
inline std::vector<float> readStore(FileManager& store, int32_t start, int32_t count, int channels,
                                    bool singleChannel = false, bool eggChannel = false)
{
    std::vector<float> out(static_cast<size_t>(count) * channels, -7.0f);
    store.readFloatFrames(out.data(), start, count, singleChannel, eggChannel);
    return out;
}

// Frames [first, first + count) of interleaved samples.
inline std::vector<float> framesOf(const std::vector<float>& samples, int channels, int32_t first, int32_t count)
{
    return std::vector<float>(samples.begin() + static_cast<long>(first) * channels,
                              samples.begin() + static_cast<long>(first + count) * channels);
}

// One channel of interleaved stereo samples.
inline std::vector<float> channelOf(const std::vector<float>& stereo, int channel)
{
    std::vector<float> out;
    for (size_t i = static_cast<size_t>(channel); i < stereo.size(); i += 2)
        out.push_back(stereo[i]);
    return out;
}

inline std::vector<float> mixOf(const std::vector<float>& stereo)
{
    std::vector<float> out;
    for (size_t i = 0; i + 1 < stereo.size(); i += 2)
        out.push_back((stereo[i] + stereo[i + 1]) * 0.5f);
    return out;
}

// All samples of a file in its own integer type (exact for PCM_32).
inline std::vector<int> readInts(const QString& path, SF_INFO* info = nullptr)
{
    SF_INFO local = {};
    SNDFILE* file = sf_open(QFile::encodeName(path).constData(), SFM_READ, &local);
    if (info)
        *info = local;
    if (!file)
        return {};
    std::vector<int> samples(static_cast<size_t>(local.frames) * local.channels);
    samples.resize(static_cast<size_t>(sf_readf_int(file, samples.data(), local.frames)) * local.channels);
    sf_close(file);
    return samples;
}

// Writes an 8 kHz 16-bit mono WAV of frames frames with a comment string,
// set before the audio or (commentFirst false) after it, which moves the
// comment's chunk to the other side of the data.
inline bool writeWavWithComment(const QString& path, const QByteArray& comment, int frames = 40,
                                bool commentFirst = true)
{
    SF_INFO info = {};
    info.samplerate = 8000;
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* file = sf_open(QFile::encodeName(path).constData(), SFM_WRITE, &info);
    if (!file)
        return false;
    if (commentFirst)
        sf_set_string(file, SF_STR_COMMENT, comment.constData());
    std::vector<short> samples(static_cast<size_t>(frames), 100);
    sf_writef_short(file, samples.data(), frames);
    if (!commentFirst)
        sf_set_string(file, SF_STR_COMMENT, comment.constData());
    return sf_close(file) == 0;
}

// Marker elements up to at least bytes bytes: a comment like the marker
// document of a session.
inline QByteArray markerLikeComment(int bytes)
{
    QByteArray text;
    for (int i = 0; text.size() < bytes; ++i)
        text += "<Marker id=\"" + QByteArray::number(i) + "\"/>";
    return text;
}

inline QByteArray readFileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline bool writeFileBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

}  // namespace FileManagerTestSupport
