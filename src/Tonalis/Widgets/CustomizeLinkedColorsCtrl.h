#pragma once
#include "Settings/ColorTable.h"
#include "Widgets/CustomizeUIPropertyCtrl.h"
#include <QColor>
#include <array>
#include <functional>

// The tree of the interface colours a colour map overrides: one group per
// category entry of a colour table and one colour row per other entry, each
// showing the colour map's own (linked) colour where it has one and the
// table's (base) colour where the linked entry holds ColorTable::unsetColor.
//
// A row is "modified" while it holds a linked colour of its own: the
// linked table gave it one, or the user chose one. getLinkedColors
// writes exactly those rows; every other entry is written unset, so an
// entry the user never touched keeps following the interface colours.
//
// Each entry is a colour property (tagged with the PropertyId kind 1 and
// the entry's index in the high half). The user edits it in place: the
// editor's button opens the colour chooser (a colour dialog unless
// replaced), or the red, green and blue rows below it. A new colour marks
// the row modified and is told to the client once. Colours are packed RGB,
// red in the low byte.
//
// GUI thread only.
class CustomizeLinkedColorsCtrl : public CustomizeUIPropertyCtrl
{
    Q_OBJECT
public:
    // Asks the user for a colour starting at color; true with color set
    // when one was chosen, false when cancelled. parent is the control.
    using ColorChooser = std::function<bool(QColor& color, QWidget* parent)>;

    explicit CustomizeLinkedColorsCtrl(QWidget* parent = nullptr);
    ~CustomizeLinkedColorsCtrl() override;

    // Rebuilds the tree from copies of both tables (the categories are
    // base's) and marks the control initialised. No client call.
    void buildTree(const ColorTable::ColorTableInstance& base, const ColorTable::ColorTableInstance& linked);
    // Keeps the rows and shows the colours of the new pair (copied); the
    // modified flags follow the new linked table. The manager's signals
    // blocked, no client call.
    void updateValues(const ColorTable::ColorTableInstance& base, const ColorTable::ColorTableInstance& linked);
    // Each entry of out := the row's colour when the row is modified (it
    // held a linked colour at the last build or refresh, or the user gave
    // it one), else ColorTable::unsetColor (headings included).
    void getLinkedColors(ColorTable::ColorTableInstance& out) const;

    // The colour property of the entry; null for a heading, an index
    // outside 0-101 or before the first build.
    QtVariantProperty* getColorRow(int index) const;
    // The packed colour the row shows; 0 when there is no row.
    uint32_t getShownColor(int index) const;
    bool isRowModified(int index) const;

    // Opens the colour chooser on the entry's row, as the button of the
    // row's editor does.
    void editColor(int index);
    // Replaces the colour dialog, of editColor and of the editors (tests
    // answer it this way); an empty function brings the dialog back.
    void setColorChooser(ColorChooser chooser);

    // A colour the user gave an entry marks it modified, then the client
    // is told.
    void OnPropertyChanged(QtProperty* property, const QVariant& value) override;

private:
    // The entry a property of this tree shows; -1 for none.
    int entryOf(const QtProperty* property) const;
    void showColor(int index);

    std::array<QtVariantProperty*, ColorTable::numEntries> m_colorProperties{};
    // Per entry the colour value shown as it came (a linked value read
    // from a settings text keeps its top byte).
    std::array<uint32_t, ColorTable::numEntries> m_shownValues{};
    ColorTable::ColorTableInstance m_baseColors;
    ColorTable::ColorTableInstance m_linkedColors;
    ColorChooser m_colorChooser;
};
