/*
 * Builds the names from literals and asks Qt for the runtime folder on each call, so separate
 * processes of one user get equal results.
 */
#include "Platform/ProgramIdentity.h"
#include <QCoreApplication>
#include <QStandardPaths>

QString programNameText()
{
    return QStringLiteral("Larkspire Video Pro");
}

QString makerNameText()
{
    return QStringLiteral("Brannock Software");
}

void setProgramIdentity()
{
    // These setters are static, so this may run before the application object exists.
    QCoreApplication::setApplicationName(programNameText());
    QCoreApplication::setOrganizationName(makerNameText());
    QCoreApplication::setOrganizationDomain(QStringLiteral("brannock-software.example"));
}

QString mainWindowShownServerName()
{
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (runtime.isEmpty())
        return QString();
    return runtime + QStringLiteral("/BE9CD044-439E-4c84-9BEE-357BC9726D85");
}
