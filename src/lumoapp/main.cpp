/*
 * Passes the command line straight to runLumoApp, whose result becomes the exit code.
 */
#include "Startup.h"

int main(int argc, char** argv)
{
    return runLumoApp(argc, argv);
}
