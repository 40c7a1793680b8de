#pragma once
#include <QString>
#include <cstdint>
#include <string>

class WaveViewLoadListener;

// The cache of converted copies of files that libsndfile cannot open
// directly (compressed audio, video). For now only the entry the audio store
// calls; until conversion is available it converts nothing.
class FileConverterCache
{
public:
    // Converts path (when needed) into a cached file that libsndfile can
    // open and returns its path in convertedPath; hasVideo is set when the
    // source holds a video stream, markerText receives the source's comment
    // text (UTF-8) and duration its length in seconds. False when no usable
    // copy exists.
    static bool convertFile(FileConverterCache* cache, const QString& path, QString& convertedPath,
                            WaveViewLoadListener* progress, uint8_t* hasVideo, std::string* markerText,
                            double* duration);
};
