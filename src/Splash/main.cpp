/*
 * Process entry that hands over to helperMain and returns its exit code.
 */
#include "HelperMain.h"

int main(int argc, char** argv)
{
    return helperMain(argc, argv);
}
