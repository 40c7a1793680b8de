// Converting a 10-minute MP3 into the conversion cache against the ffmpeg
// tool decoding the same file into a WAV file, measured in one run so that
// the ratio does not depend on the machine. Prints its figures with the
// target; exits 0 whatever the figures (1 when a fixture cannot be made).
#include "Audio/FileConverterCache.h"
#include "Options/QuillonOptions.h"
#include "TimingSupport.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>
#include <QTemporaryDir>

#include <cstdio>

namespace {

bool runFfmpeg(const QStringList& arguments)
{
    QProcess process;
    process.setProgram(QStringLiteral("ffmpeg"));
    process.setArguments(QStringList{"-nostdin", "-loglevel", "error", "-y"} + arguments);
    process.setStandardInputFile(QProcess::nullDevice());
    process.start();
    if (!process.waitForFinished(300000)) {
        process.kill();
        process.waitForFinished();
        return false;
    }
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

}  // namespace

using namespace TimingSupport;

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (QStandardPaths::findExecutable(QStringLiteral("ffmpeg")).isEmpty()) {
        std::printf("the ffmpeg tool is needed for the fixture and the baseline\n");
        return 1;
    }
    QTemporaryDir dir;
    const QString mp3 = dir.path() + "/in.mp3";
    // Ten minutes of stereo at 44.1 kHz, 128 kbit/s.
    if (!runFfmpeg({"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=44100:duration=600", "-f", "lavfi", "-i",
                    "anoisesrc=color=pink:sample_rate=44100:duration=600:amplitude=0.2", "-filter_complex",
                    "[0:a][1:a]amerge=inputs=2[a]", "-map", "[a]", "-c:a", "libmp3lame", "-b:a", "128k", mp3})) {
        std::printf("could not make the MP3 fixture\n");
        return 1;
    }

    Options::QuillonOptions options(false);
    const int repetitions = 3;
    bool ok = true;
    int run = 0;
    const double cached = bestSeconds(repetitions, [&]() {
        // A fresh index and folder every time, so that every run converts.
        const QString folder = dir.path() + "/cache" + QString::number(run++) + "/";
        FileConverterCache cache(&options, folder + "Cache.xml");
        cache.setBaseFolder(folder);
        QString converted;
        uint8_t hasVideo = 0;
        return cache.convertFile(mp3, converted, nullptr, &hasVideo) && QFileInfo(converted).size() > 0;
    }, ok);
    const double tool = bestSeconds(repetitions, [&]() {
        return runFfmpeg({"-i", mp3, dir.path() + "/out.wav"});
    }, ok);

    report("convert 10-minute MP3 into the cache vs ffmpeg -i in.mp3 out.wav", cached, tool, 1.2, 9, 3);
    if (!ok)
        std::printf("a conversion failed\n");
    return 0;
}
