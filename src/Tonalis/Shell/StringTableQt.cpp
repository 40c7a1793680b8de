#include "Shell/StringTableQt.h"
#include "Settings/LoadableFromXML.h"
#include "Shell/StringTexts.h"
#include "Text/Format.h"
#include <QCoreApplication>

namespace {

// What a lookup outside the table yields: callers pass only ids the table
// holds, but a wrong id must not read past the vector.
const QString& missingEntry()
{
    static const QString empty;
    return empty;
}

} // namespace

StringTableQt::StringTableQt()
{
    setInstance(this);
    initTexts();
}

StringTableQt::~StringTableQt()
{
    if (getInstance() == this)
        setInstance(nullptr);
}

const QString* StringTableQt::getEntry(int id) const
{
    if (id < 0 || id >= texts.size())
        return &missingEntry();
    return &texts.at(id);
}

void StringTableQt::getText(int id, QString& out) const
{
    out = *getEntry(id);
}

void StringTableQt::getTextW(int id, QString& out) const
{
    out = *getEntry(id);
}

void StringTableQt::formatTextW(int id, QString& out, FormatArgs args) const
{
    out = formatPrintf(*getEntry(id), args);
}

void StringTableQt::formatText(int id, QString& out, FormatArgs args) const
{
    // The program's formatter takes narrow texts for %s as UTF-8, which is
    // the Qt convention; the table's texts use no length modifiers, where the
    // two conventions would differ.
    out = formatPrintf(*getEntry(id), args);
}

QString StringTableQt::emptyText() const
{
    return QString();
}

QString StringTableQt::translateUserContent(const QString& text)
{
    // While user settings are read over the defaults, names pass through
    // untouched so that what is stored stays what the file holds.
    if (LoadableFromXML::isOverlayMode())
        return text;

    const auto found = userContentTranslations.constFind(text);
    const QString translation = found != userContentTranslations.constEnd() ? found.value() : QString();

    const auto queried = queriedIndex.constFind(text);
    if (queried == queriedIndex.constEnd()) {
        queriedIndex.insert(text, queriedUserContent.size());
        queriedUserContent.append(UserContentQuery(text, translation));
    } else {
        queriedUserContent[queried.value()].second = translation;
    }

    // An empty translation would blank the name; it counts as none.
    return translation.isEmpty() ? text : translation;
}

void StringTableQt::initTexts()
{
    texts.clear(); // keeps the capacity, so a refill does not reallocate
    texts.reserve(stringTextCount);
    for (int id = 0; id < stringTextCount; ++id)
        texts.append(QCoreApplication::translate("StringTableQt", stringTextSource(id)));
}

void StringTableQt::setUserContentTranslations(const QHash<QString, QString>& translations)
{
    userContentTranslations = translations;
}
