#include "Ambitus/MusicFont.h"
#include <QFontDatabase>

// The resource lives in the static views library: it must be initialised
// by name, and only from outside any namespace.
static void initMusicFontResource()
{
    Q_INIT_RESOURCE(Fughetta);
}

bool MusicFont::registerMusicFont()
{
    // A failed attempt (no application yet) is tried again next time.
    static int fontId = -1;
    if (fontId < 0) {
        initMusicFontResource();
        fontId = QFontDatabase::addApplicationFont(QStringLiteral(":/fonts/Fughetta.ttf"));
    }
    return fontId >= 0;
}
