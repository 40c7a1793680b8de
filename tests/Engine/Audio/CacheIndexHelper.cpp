// A second program instance for the conversion-cache tests: reserves cache
// files through the shared index while the test does the same.
//
//   CacheIndexHelper <index path> <base folder> <key prefix> <count>
//
// Reserves <count> keys "<prefix><i>" one after the other and writes one byte
// into every reserved file, as a finished conversion would. Prints "READY"
// before the first step. Exit code 0 when every step got a file, 1 when one
// did not, 2 for bad arguments.
#include "Audio/FileConverterCache.h"
#include <QCoreApplication>
#include <QFile>
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 5)
        return 2;
    const QString indexPath = QString::fromLocal8Bit(argv[1]);
    const QString baseFolder = QString::fromLocal8Bit(argv[2]);
    const QString prefix = QString::fromLocal8Bit(argv[3]);
    const int count = std::atoi(argv[4]);
    if (count <= 0)
        return 2;

    FileConverterCache cache(nullptr, indexPath);
    cache.setBaseFolder(baseFolder);
    cache.setMaxEntries(100000);
    std::printf("READY\n");
    std::fflush(stdout);

    int failures = 0;
    for (int i = 0; i < count; ++i) {
        QString path;
        bool isNew = true;
        if (!cache.getCacheFileName(prefix + QString::number(i), path, isNew)) {
            ++failures;
            continue;
        }
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write("x", 1) != 1)
            ++failures;
    }
    return failures == 0 ? 0 : 1;
}
