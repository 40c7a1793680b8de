#include "Audio/SourceFile.h"
#include "Platform/FileUtils.h"

void SourceFile::reset()
{
    const bool wasOpen = file.isOpen();
    file.close(true);
    playbackFile.close(true);
    // Only a temp file this record really held is removed: a record that
    // never opened its path may name a file that is not ours.
    if (deleteOnClose && wasOpen && !path.isEmpty())
        removeFile(path);
    path.clear();
    deleteOnClose = 0;
    converted = 0;
}
