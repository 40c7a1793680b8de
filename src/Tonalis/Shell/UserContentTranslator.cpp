/*
 * Turns a line-based text of name pairs into a lookup table and answers name lookups from it. A
 * load cuts the text into lines, splits them into fields and keeps the lines that give two;
 * lookups note their outcome in a second map, which the next load empties along with the first.
 */
#include "Shell/UserContentTranslator.h"
#include "Platform/FileUtils.h"
#include <QStringList>

namespace {

// The non-empty fields of one line (see the file format in the header).
QStringList splitFields(const QString& line)
{
    QStringList fields;
    QString field;
    bool quoted = false;
    // Empty fields vanish here, so "a,b",c gives the two fields a,b and c: the comma after the
    // closing quote finishes an empty field.
    const auto finishField = [&]() {
        if (!field.isEmpty())
            fields.append(field);
        field.clear();
    };
    for (const QChar c : line) {
        if (quoted) {
            if (c == QLatin1Char('"')) {
                finishField();
                quoted = false;
            } else {
                field += c;
            }
        } else if (c == QLatin1Char(',')) {
            finishField();
        } else if (c == QLatin1Char('"')) {
            finishField();
            quoted = true;
        } else {
            field += c;
        }
    }
    // A quote left open runs to the end of the line.
    finishField();
    return fields;
}

bool isLineBreak(QChar c)
{
    return c == QLatin1Char('\r') || c == QLatin1Char('\n');
}

} // namespace

bool UserContentTranslator::loadFromFile(const QString& path, const QString* childName)
{
    Q_UNUSED(childName);
    translations.clear();
    queried.clear();

    QString text;
    readTextFile(path, text);

    const int size = text.size();
    int pos = 0;
    while (pos < size) {
        while (pos < size && isLineBreak(text.at(pos)))
            ++pos;
        const int start = pos;
        while (pos < size && !isLineBreak(text.at(pos)))
            ++pos;
        // True when the text ends in line breaks: start is then the size, and the outer loop ends.
        if (pos == start)
            continue;
        const QStringList fields = splitFields(text.mid(start, pos - start));
        if (fields.size() == 2)
            translations.insert(fields.at(0), fields.at(1));
    }
    return true;
}

QString UserContentTranslator::translateUserText(const QString& text)
{
    if (LoadableFromXML::isOverlayMode())
        return text;
    const auto found = translations.constFind(text);
    if (found == translations.constEnd()) {
        // An empty value can only mean "no translation", because splitFields keeps no empty field
        // and so no stored translation is empty.
        queried.insert(text, QString());
        return text;
    }
    queried.insert(text, found.value());
    return found.value();
}

void UserContentTranslator::read(AdvXMLParser::Element&)
{
}

void UserContentTranslator::write(AdvXMLParser::Element&)
{
}
