#include "ToolDialogs/WindowPartNames.h"
#include <QCoreApplication>
#include <QTranslator>
#include <gtest/gtest.h>

namespace {

TEST(WindowPartNamesTest, EveryIndexHasItsName)
{
    // Index 4 and 9 are one word each: the export dialog shows them so.
    const char* const expected[windowPartCount] = {
        "Piano",           "Staff View",      "Time Scale", "Timeline",        "WaveViewScale", "Intensity Scale",
        "Frequency Scale", "Waveform",        "Analyzer Window", "ToolBar",    "Status Bar",    "Amplitude Scale",
        "Video",           "Spectrogram",     "Spectrum",   "EGG",             "EGG History",   "Scales",
    };
    for (int index = 0; index < windowPartCount; ++index) {
        SCOPED_TRACE(index);
        EXPECT_EQ(getWindowPartName(index), QString::fromLatin1(expected[index]));
    }
}

// Translates the part names of the "WindowTable" context into German.
class GermanPartNames : public QTranslator
{
public:
    bool isEmpty() const override { return false; }
    QString translate(const char* context, const char* source, const char*, int) const override
    {
        if (qstrcmp(context, "WindowTable") != 0)
            return QString();
        if (qstrcmp(source, "Piano") == 0)
            return QStringLiteral("Klavier");
        if (qstrcmp(source, "Waveform") == 0)
            return QStringLiteral("Wellenform");
        return QString();
    }
};

TEST(WindowPartNamesTest, NamesKeepTheLanguageOfTheFirstCall)
{
    const QString piano = getWindowPartName(0);
    const QString waveform = getWindowPartName(7);

    GermanPartNames german;
    ASSERT_TRUE(QCoreApplication::installTranslator(&german));
    // The translation is there for whoever asks now...
    EXPECT_EQ(WindowTable::tr("Piano"), QStringLiteral("Klavier"));
    // ...but the names were made once, before the change.
    EXPECT_EQ(getWindowPartName(0), piano);
    EXPECT_EQ(getWindowPartName(7), waveform);
    QCoreApplication::removeTranslator(&german);
}

} // namespace
