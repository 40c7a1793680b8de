#pragma once
#include "Settings/ColorTable.h"
#include "Settings/FontTable.h"
#include "Widgets/CustomizeUIPropertyCtrl.h"
#include <array>

// The tree of one font-and-colour preset: a group "Fonts" with the ten
// font slots, then a group "Colors" holding the colour table's entries
// under its own category groups. An ordinary entry is a colour row, a line
// entry a colour row followed by its thickness row (the entry's caption
// with "Thickness" appended, no space), a switch entry a check box (checked
// when the low byte of its value is not 0). Every row is numbered in that
// order, so the remembered expansion state of one build fits the next;
// colour, thickness and font rows are built collapsed.
//
// No bindings: the rows sit in fixed slots indexed like the tables, and
// values are copied in (buildTree, updateValues) and out (getSchema) here.
// Colours are packed RGB, red in the low byte; font sizes are kept as
// floating point sizes, so a fractional size survives the tree.
//
// The owning page hears of each user edit through its Client; building and
// refreshing raise m_updating, so they are never reported.
//
// GUI thread only.
class CustomizeFontsAndColorsCtrl : public CustomizeUIPropertyCtrl
{
    Q_OBJECT
public:
    explicit CustomizeFontsAndColorsCtrl(QWidget* parent = nullptr);
    ~CustomizeFontsAndColorsCtrl() override;

    // Replaces the tree by one showing a copy of schema.
    void buildTree(const FontAndColorSchema& schema);
    // Keeps the rows (captions, structure, expansion) and shows the values
    // of schema, copied.
    void updateValues(const FontAndColorSchema& schema);
    // Writes every value the tree shows into out: colours, thicknesses,
    // switches (1 checked, 0 not) and fonts (family, floating point size,
    // bold). Entries and slots without a row keep out's values.
    void getSchema(FontAndColorSchema& out) const;

    // The rows of an entry or font slot; null where it has none (or the
    // index is outside the table).
    QtVariantProperty* getColorRow(int index) const;
    QtVariantProperty* getThicknessRow(int index) const;
    QtVariantProperty* getFlagRow(int index) const;
    QtVariantProperty* getFontRow(int slot) const;

private:
    void addFontProperty(QtProperty* fonts, int slot);
    QtVariantProperty* addColorProperty(QtProperty* parent, int index);
    void addColorAndThicknessProperties(QtProperty* parent, int index);
    void clearPropertySlots();
    // Collapses the row the property has just been given.
    void collapseFirstItem(QtProperty* property);

    std::array<QtVariantProperty*, ColorTable::numEntries> m_colorProperties{};
    std::array<QtVariantProperty*, ColorTable::numEntries> m_thicknessProperties{};
    std::array<QtVariantProperty*, ColorTable::numEntries> m_flagProperties{};
    std::array<QtVariantProperty*, FontTable::numFonts> m_fontProperties{};
    FontAndColorSchema m_schema;
};
