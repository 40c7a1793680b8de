// Records into an audio store until it is killed: the test kills it with
// SIGKILL and checks what the recording temp file holds.
//
//   RecordingCrashHelper <base folder> <frames per block>
//
// Prints "FILE <path>" once the recording file exists, then after every
// completed append the number of appends done so far, one per line. Gives up
// (exit code 3) after 4000 blocks so that a test that never kills it cannot
// fill the disk.
#include "Audio/FileManager.h"
#include "Devices/DeviceOptionsManager.h"
#include <QCoreApplication>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>
#include <vector>

namespace
{
// The same formula as the test's: 16-bit stereo, frame f, channel c.
short sampleAt(long frame, int channel)
{
    return static_cast<short>(((frame * 37 + channel * 1001) % 20000) - 10000);
}
}

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 3)
        return 2;
    const QString base = QString::fromLocal8Bit(argv[1]);
    const int framesPerBlock = std::atoi(argv[2]);
    if (framesPerBlock <= 0)
        return 2;

    DeviceOptionsManager devices;
    devices.inputSamplingRate2 = 44100;
    devices.inputBitDepthType = 0;
    devices.inputChannelFormat3 = 1;
    FileManager store(&devices, nullptr);
    store.createTempFolder(base);
    if (!store.prepareRecordingFile())
        return 4;
    std::printf("FILE %s\n", store.getRecordingSource().path.toLocal8Bit().constData());
    std::fflush(stdout);

    std::vector<short> block(static_cast<size_t>(framesPerBlock) * 2);
    long frame = 0;
    for (int appends = 1; appends <= 4000; ++appends) {
        for (int i = 0; i < framesPerBlock; ++i, ++frame) {
            block[static_cast<size_t>(2 * i)] = sampleAt(frame, 0);
            block[static_cast<size_t>(2 * i + 1)] = sampleAt(frame, 1);
        }
        AppendResult result;
        store.appendRecordedData(block.data(), framesPerBlock * 4, &result);
        if (result.appendedFrames != framesPerBlock)
            return 5;
        std::printf("%d\n", appends);
        std::fflush(stdout);
        ::usleep(500);
    }
    return 3;
}
