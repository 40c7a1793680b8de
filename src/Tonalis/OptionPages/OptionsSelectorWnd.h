#pragma once
#include "OptionPages/OptionsSelectorEntry.h"
#include <QList>
#include <QListWidget>

class OptionsSelectorDelegate;

// The page list on the left of the options sheet: one row per page, an
// icon and the page title on a dark background, painted entirely by
// OptionsSelectorDelegate. The sheet connects currentRowChanged(int) to its
// page stack. No scroll bars: the list is made tall enough for every row
// and wide enough for the widest title.
class OptionsSelectorWnd : public QListWidget
{
    Q_OBJECT
public:
    explicit OptionsSelectorWnd(QWidget* parent);

    // Called once, after the sheet made its pages: one row per entry, in
    // order; minimum height for every row; fixed width for the widest title
    // in the row font (replacing any fixed width set before).
    void setEntries(const QList<OptionsSelectorEntry>& entries);

    // Also used as the list background (palette role Base).
    static QColor backgroundColor();

private:
    QList<OptionsSelectorEntry> m_entries;
    OptionsSelectorDelegate* m_delegate = nullptr;
};
