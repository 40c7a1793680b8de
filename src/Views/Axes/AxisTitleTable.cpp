#include "Axes/AxisLabelPainter.h"
#include <QObject>
#include <QStringList>

namespace {

struct TitleSource
{
    const char* title;
    const char* probe;
};

// By title index; the owners' indices are fixed, so rows are only added at
// the end.
const TitleSource sources[AxisTitleTable::numTitles] = {
    {QT_TR_NOOP("Time (s)"), "00.000"},
    {QT_TR_NOOP("Time (m:s)"), "00:00.000"},
    {QT_TR_NOOP("Time (h:m:s)"), "10:00:00.000"},
    {QT_TR_NOOP("Frequency (Hz)"), "200000"},
    {QT_TR_NOOP("Intensity (dB)"), "-144"},
    {QT_TR_NOOP("dB"), "-144"},
    {QT_TR_NOOP("Amplitude"), "-1.00"},
    {QT_TR_NOOP("First Resonance Frequency"), "9999"},
    {QT_TR_NOOP("Second Resonance Frequency"), "9999"},
    {QT_TR_NOOP("Time (ms)"), "00000.00"},
    {QT_TR_NOOP("Contact Quotient"), "1.00"},
};

AxisTitle* rows()
{
    static AxisTitle table[AxisTitleTable::numTitles];
    return table;
}

// The words of a title: split at runs of blanks, each trimmed of blanks,
// tabs and line ends; nothing empty is kept.
QStringList wordsOf(const QString& title)
{
    QStringList words;
    for (const QString& part : title.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        QString word = part;
        int from = 0;
        int to = word.size();
        const auto isTrimmed = [](QChar c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
        while (from < to && isTrimmed(word.at(from)))
            ++from;
        while (to > from && isTrimmed(word.at(to - 1)))
            --to;
        if (to > from)
            words.append(word.mid(from, to - from));
    }
    return words;
}

AxisTitle rowFor(const TitleSource& source)
{
    AxisTitle row;
    row.full = QObject::tr(source.title);
    row.probe = QString::fromLatin1(source.probe);
    const QStringList words = wordsOf(row.full);
    if (words.size() < 2) {
        row.first = row.full;
        return row;
    }
    row.first = words.at(0);
    row.second = words.at(1);
    if (words.size() > 2)
        row.third = words.at(2);
    row.unit = row.second;
    row.unit.remove(QLatin1Char('(')).remove(QLatin1Char(')'));
    return row;
}

} // namespace

const AxisTitle& AxisTitleTable::title(int index)
{
    static const AxisTitle none;
    return index >= 0 && index < numTitles ? rows()[index] : none;
}

void AxisTitleTable::build(bool force)
{
    if (!force && !rows()[0].full.isEmpty())
        return;
    // Every part of every row is replaced, so a rebuild for another
    // language keeps none of the old language's words.
    for (int i = 0; i < numTitles; ++i)
        rows()[i] = rowFor(sources[i]);
}
