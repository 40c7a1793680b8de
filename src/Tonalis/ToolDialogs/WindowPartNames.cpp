#include "ToolDialogs/WindowPartNames.h"
#include <QStringList>

namespace {

// In window-part order; the image export's area list and its bit masks
// address the parts by these indices.
const char* const partNames[windowPartCount] = {
    QT_TRANSLATE_NOOP("WindowTable", "Piano"),
    QT_TRANSLATE_NOOP("WindowTable", "Staff View"),
    QT_TRANSLATE_NOOP("WindowTable", "Time Scale"),
    QT_TRANSLATE_NOOP("WindowTable", "Timeline"),
    QT_TRANSLATE_NOOP("WindowTable", "WaveViewScale"),
    QT_TRANSLATE_NOOP("WindowTable", "Intensity Scale"),
    QT_TRANSLATE_NOOP("WindowTable", "Frequency Scale"),
    QT_TRANSLATE_NOOP("WindowTable", "Waveform"),
    QT_TRANSLATE_NOOP("WindowTable", "Analyzer Window"),
    QT_TRANSLATE_NOOP("WindowTable", "ToolBar"),
    QT_TRANSLATE_NOOP("WindowTable", "Status Bar"),
    QT_TRANSLATE_NOOP("WindowTable", "Amplitude Scale"),
    QT_TRANSLATE_NOOP("WindowTable", "Video"),
    QT_TRANSLATE_NOOP("WindowTable", "Spectrogram"),
    QT_TRANSLATE_NOOP("WindowTable", "Spectrum"),
    QT_TRANSLATE_NOOP("WindowTable", "EGG"),
    QT_TRANSLATE_NOOP("WindowTable", "EGG History"),
    QT_TRANSLATE_NOOP("WindowTable", "Scales"),
};

} // namespace

QString getWindowPartName(int index)
{
    // Filled once, in the language of that moment, and kept.
    static const QStringList names = [] {
        QStringList list;
        for (const char* name : partNames)
            list.append(WindowTable::tr(name));
        return list;
    }();
    Q_ASSERT(index >= 0 && index < windowPartCount);
    return names.value(index);
}
