/*
 * Works out the folder and file name of an exported picture. The recording counts only when its
 * flag is set and a session exists; otherwise the stored value is used. Both naming routes end in
 * bareExportName, which drops any folder part.
 */
#include "ToolDialogs/ExportNames.h"
#include "Audio/DataSources.h"
#include "Options/QuillonOptions.h"
#include "Platform/FileUtils.h"
#include "Sessions/FileSession.h"
#include <QDir>

QString bareExportName(const QString& name)
{
    // Without a slash lastIndexOf gives -1, so mid(0) keeps the whole name; "a/b.png" gives
    // "b.png" and "a/" gives an empty name.
    const QString bare = name.mid(name.lastIndexOf(QLatin1Char('/')) + 1);
    if (bare == QLatin1String(".") || bare == QLatin1String(".."))
        return QString();
    return bare;
}

QString makeExportFolder(const FileSession* session, const QString& exportPath, bool useRecordingFolder)
{
    if (!useRecordingFolder || !session)
        return exportPath;
    const QString soundFile = session->getFilePath();
    if (!soundFile.isEmpty())
        return QDir::toNativeSeparators(getParentFolder(soundFile));
    const Options::QuillonOptions* options = session->getOptions();
    return options ? options->defaultRecordingFolder : exportPath;
}

QString makeExportFileName(const FileSession* session, const QString& baseName, bool useRecordingFilename,
                       const QString& extension)
{
    if (!useRecordingFilename || !session)
        return bareExportName(baseName);
    const QString display = session->getDisplayName();
    const QString file = session->getFileName();
    RecordingDestination* store = session->getFileManager();
    // A null store takes the replacement route below.
    if (display == file && store && !store->needsSaveAs())
        return bareExportName(display + QLatin1Char('.') + extension);
    return bareExportName(replaceSuffix(file, extension));
}
