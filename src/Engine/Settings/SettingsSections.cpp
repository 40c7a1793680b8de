/*
 * Keeps one constant table of the settings sections and answers lookups on it. Most lookups go
 * from a section number to its data; indexOf goes the other way, from name to number.
 */
#include "Settings/SettingsSections.h"

namespace SettingsSections {

namespace {

// The entry at position i must carry index i: lookups by number use the position, while indexOf
// returns the stored index.
const Section sections[count] = {
    {0, "frequencyScale", 66},
    {1, "timeZoom", 67},
    {2, "analyzerDisplayType", 68},
    {3, "innerWindowLayout", 69},
    {4, "colorMap", 72},
    {5, "toolbars", 70},
    {6, "allUserSettings", 71},
    {7, "uiFontsAndColors", 73},
    {8, "keyboardShortcuts", 74},
    {9, "sliderSettings", 75},
    {10, "sliderLayout", 76},
    {11, "rulersAndFilters", 77},
    {12, "analyzerSettings", 78},
    {13, "fundamentalRanges", 79},
    {14, "analysisView", 80},
    {15, "auxWindowLayout", 81},
};

} // namespace

const Section& get(int index)
{
    return sections[index];
}

QString attributeName(int index)
{
    if (index < 0 || index >= count) return QString();
    return QString::fromLatin1(sections[index].attributeName);
}

int textId(int index)
{
    if (index < 0 || index >= count) return -1;
    return sections[index].textId;
}

int indexOf(const QString& name)
{
    for (const Section& s : sections) {
        if (name == QLatin1String(s.attributeName)) return s.index;
    }
    return -1;
}

} // namespace SettingsSections
