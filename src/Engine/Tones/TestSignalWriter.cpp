/*
 * Both functions ignore the folder: nothing is written and success is always reported.
 */
#include "Tones/TestSignalWriter.h"

void TestSignalWriter::writeAll(const QString& folder)
{
    (void)folder;
}

bool TestSignalWriter::allFilesExist(const QString& folder)
{
    (void)folder;
    return true;
}
