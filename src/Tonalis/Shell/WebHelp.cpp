/*
 * Resolves a help topic to a page on disk and hands that page to the desktop. helpPagePath tests
 * the topic against a fixed list and then compares real paths, and showWebHelp opens a page only
 * when a path comes back. resetHelpFile stands apart from this: it just logs whether a compiled
 * help file exists.
 */
#include "Shell/WebHelp.h"
#include "Platform/LogFile.h"
#include "Platform/ResourcePath.h"
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QUrl>

const QStringList& webHelpTopics()
{
    static const QStringList topics = {
        // Main menu
        QStringLiteral("index.html"),
        QStringLiteral("main_quickstart.html"),
        // Pages of the options sheet
        QStringLiteral("main_recording_settings.html"),
        QStringLiteral("main_playback_settings.html"),
        QStringLiteral("main_analyzer_settings.html"),
        QStringLiteral("main_analyzer_output.html"),
        QStringLiteral("main_egg_display.html"),
        QStringLiteral("main_colormap_editor.html"),
        QStringLiteral("main_scale_settings.html"),
        QStringLiteral("main_note_sliders.html"),
        QStringLiteral("main_ambitus.html"),
        QStringLiteral("main_navigation.html"),
        QStringLiteral("main_keyboard_shortcuts.html"),
        QStringLiteral("main_fonts_and_colors.html"),
        QStringLiteral("main_advanced_settings.html"),
        // Dialogs
        QStringLiteral("main_ui_soundgenerator.html"),
        QStringLiteral("main_profile-manager.html"),
        QStringLiteral("main_export_images.html"),
    };
    return topics;
}

QString helpPagePath(const QString& webhelpEnFolder, const QString& topic)
{
    if (!webHelpTopics().contains(topic))
        return QString();
    // The list holds plain relative names; these checks keep it that way
    // should a name be added carelessly.
    if (topic.contains(QLatin1String("..")) || topic.contains(QLatin1Char(':')) || topic.contains(QLatin1Char('\\'))
        || QDir::isAbsolutePath(topic))
        return QString();

    // canonicalFilePath resolves links and gives an empty text for a path that does not exist, so
    // a missing help folder refuses every topic here.
    const QString folder = QFileInfo(webhelpEnFolder).canonicalFilePath();
    if (folder.isEmpty())
        return QString();
    const QFileInfo page(folder + QLatin1Char('/') + topic);
    const QString pagePath = page.canonicalFilePath();
    // Both paths are canonical, so a link shows its real target in this comparison. The slash
    // after the folder matters: without it "/r/en2/a.html" would count as inside "/r/en".
    if (pagePath.isEmpty() || !QFileInfo(pagePath).isFile() || !pagePath.startsWith(folder + QLatin1Char('/')))
        return QString();
    return pagePath;
}

bool showWebHelp(const QString& topic)
{
    // Always the English pages, whatever the display language.
    const QString path = helpPagePath(getResourcePathString(QStringLiteral("webhelp/en")), topic);
    if (path.isEmpty()) {
        Logger::printMessage(2, "Help topic '%s' was refused", topic);
        return false;
    }
    // fromLocalFile treats the text as a path, so a "#" or "%" in a folder name is not read as URL
    // syntax.
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

void resetHelpFile(const QString& programFolder, const QLocale& locale)
{
    // Compares the language without the country, so en_US and en_GB both take the English file.
    const QString name = locale.language() == QLocale::English ? QStringLiteral("TonalisEN.chm")
                                                                 : QStringLiteral("TonalisDE.chm");
    const QString path = programFolder.endsWith(QLatin1Char('/')) ? programFolder + name
                                                                  : programFolder + QLatin1Char('/') + name;
    if (QFileInfo::exists(path))
        Logger::printMessage(3, "Helpfile was set to %s", path);
}
