// Runs the program's start-up function in this process, as the program's
// main does, and prints its whole return value on the standard output: the
// process exit value keeps only its low byte (231158 leaves 246).
//   StartupCallHelper [ARG...]   (the arguments go to the start-up function)
#include "Startup.h"

#include <cstdio>

int main(int argc, char** argv)
{
    const int result = runLumoApp(argc, argv);
    std::printf("%d\n", result);
    return 0;
}
