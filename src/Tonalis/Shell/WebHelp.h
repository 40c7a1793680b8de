#pragma once
#include <QLocale>
#include <QString>
#include <QStringList>

// The program's help: pages of the English web help in the resources folder
// ("webhelp/en/"), opened with the system's handler for local files.
//
// Only the pages the program links to are opened, and only when the file is
// really inside the help folder: a topic is never a free path, so that a
// bad caller cannot have the system open an arbitrary file or URL.

// The topics the program's help commands and dialogs ask for.
const QStringList& webHelpTopics();

// The absolute path of the topic's page below the folder, or an empty text
// when the topic is refused: not one of webHelpTopics(), holding "..", a
// scheme or an absolute path, or naming no regular file inside the folder
// (a link that leads out of it counts as outside).
QString helpPagePath(const QString& webhelpEnFolder, const QString& topic);

// Opens the topic's page of the resources' "webhelp/en/" folder through
// QDesktopServices::openUrl. False when the topic is refused or the system
// could not open the page.
bool showWebHelp(const QString& topic);

// Looks up the compiled help file of the language in the program folder:
// "TonalisEN.chm" for English, "TonalisDE.chm" for every other language. When
// it exists, "Helpfile was set to <path>" is logged. The file is not opened;
// help is shown through the web help pages.
void resetHelpFile(const QString& programFolder, const QLocale& locale);
