// A second instance of the program as far as the log is concerned: opens the
// log at argv[1] (level 3, appending), writes argv[2] and exits. With a third
// argument it then prints "ready" and keeps the log for that many
// milliseconds before exiting.
#include "Platform/LogFile.h"
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s logPath text [holdMs]\n", argv[0]);
        return 2;
    }
    LogFile* log = LogFile::instance();
    log->open(QString::fromLocal8Bit(argv[1]), 3, false);
    log->write(3, QString::fromLocal8Bit(argv[2]));
    if (argc > 3) {
        std::printf("%s\n", log->hasFile() ? "ready" : "refused");
        std::fflush(stdout);
        std::this_thread::sleep_for(std::chrono::milliseconds(std::atoi(argv[3])));
    }
    return log->hasFile() ? 0 : 1;
}
