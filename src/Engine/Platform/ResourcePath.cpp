/*
 * Joins a resource name to the program's folder and tests the disk on each call, keeping no state.
 */
#include "Platform/ResourcePath.h"
#include "Platform/FileUtils.h"
#include <QCoreApplication>
#include <QDateTime>
#include <QFileInfo>

QString getProgramFolder()
{
    QString folder;
    // applicationDirPath() needs the application object; before there is one, the /proc/self/exe
    // link is resolved to the executable instead.
    if (QCoreApplication::instance())
        folder = QCoreApplication::applicationDirPath();
    else
        folder = QFileInfo(QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath()).absolutePath();
    return withTrailingBackslash(toNativePath(folder));
}

QString findResourcePath(const QString& programFolder, const QString& name)
{
    const QString runtimePath = programFolder + name;
    if (QFileInfo::exists(runtimePath))
        return runtimePath;
    // With programFolder "/work/build/bin/" this reaches "/work/Resources/" + name; the joins are
    // plain, so the folder must end with a slash.
    const QString developmentPath = programFolder + QStringLiteral("../../Resources/") + name;
    if (QFileInfo::exists(developmentPath))
        return developmentPath;
    const QString message = QStringLiteral("TnGetResourcePath: Could not find exact match for resource '") + name
                            + QStringLiteral("', returning runtime path '") + runtimePath
                            + QStringLiteral(" anyway.");
    // Passed as an argument, since a percent sign in the name would otherwise be read as a format.
    qWarning("%s", qUtf8Printable(message));
    return runtimePath;
}

QString TnGetResourcePath(const QString& name)
{
    return findResourcePath(getProgramFolder(), name);
}

QString getResourcePathString(const QString& name)
{
    return TnGetResourcePath(name);
}

qint64 currentTimeMs()
{
    return QDateTime::currentMSecsSinceEpoch();
}
