#pragma once
#include <QString>

// The sixteen sections a settings profile can include. Section i is bit
// 2^i of a profile's "included" set; its attribute name keys the section's
// entry in a "ContentDescription" element and its text id names it in the
// user interface. The text ids do not follow the section order.
namespace SettingsSections {

struct Section
{
    int index;
    const char* attributeName;
    int textId;
};

constexpr int count = 16;

// String-table text standing for four or more sections ("many components").
constexpr int manyComponentsTextId = 65;
// String-table text under which a scheme embedded in a profile is stored
// ("Imported Profile").
constexpr int importedProfileTextId = 64;

// The section of the index (0 to count - 1); the index is not range-checked.
const Section& get(int index);

// The section's attribute name, for example "timeZoom" for 1; an empty text
// for an index outside 0 to count - 1.
QString attributeName(int index);

// The section's string-table id, or -1 for an index outside 0 to count - 1.
int textId(int index);

// The index of the section with that attribute name, or -1.
int indexOf(const QString& attributeName);

} // namespace SettingsSections
