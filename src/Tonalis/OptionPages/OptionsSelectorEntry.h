#pragma once
#include <QString>

// One row of the options sheet's page list.
struct OptionsSelectorEntry
{
    QString iconPath;             // drawn while the row is not selected
    QString highlightedIconPath;  // drawn in the selected row
    QString title;                // the page's window title
};
