#include "Shell/StartFolders.h"
#include "Platform/FileUtils.h"
#include <QDir>
#include <QFileInfo>

namespace {

// A relative path would be taken from the working folder, the very folder
// the caller wants to avoid.
bool isFolder(const QString& path)
{
    const QFileInfo info(path);
    return !path.isEmpty() && info.isAbsolute() && info.isDir();
}

} // namespace

QString startFolderFor(const QStringList& preferred)
{
    for (const QString& folder : preferred) {
        const QString wanted = QDir::fromNativeSeparators(folder);
        if (isFolder(wanted))
            return QDir::cleanPath(wanted);
    }
    const QString documents = QDir::fromNativeSeparators(getDocumentsFolder());
    if (isFolder(documents))
        return QDir::cleanPath(documents);
    return QDir::homePath();
}
