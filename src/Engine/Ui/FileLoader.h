#pragma once
#include <QString>

namespace ImageProcessor {

// Opens a file by its name as a document, for code that knows only the
// name and nothing of the windows (implemented by the application object).
// A name that is no document (a settings or preset file) opens nothing.
//
// GUI thread only.
class FileLoader
{
public:
    virtual ~FileLoader() = default;
    virtual void loadFile(const QString& fileName) = 0;
};

} // namespace ImageProcessor
