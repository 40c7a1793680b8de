/*
 * Asks libsndfile itself for its version text; no open file is needed.
 */
#include "Audio/SoundFileLibrary.h"
#include <sndfile.h>

QString getSoundFileLibraryVersion()
{
    char buffer[128] = {};
    sf_command(nullptr, SFC_GET_LIB_VERSION, buffer, sizeof(buffer) - 1);
    return QString::fromLatin1(buffer);
}
