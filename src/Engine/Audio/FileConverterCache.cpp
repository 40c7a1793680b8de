#include "Audio/FileConverterCache.h"

bool FileConverterCache::convertFile(FileConverterCache*, const QString&, QString& convertedPath,
                                     WaveViewLoadListener*, uint8_t*, std::string*, double*)
{
    convertedPath.clear();
    return false;
}
