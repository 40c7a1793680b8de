/*
 * Paints a strip of a preset's colours into the rows of a combo box. For a row whose stored name
 * is found in the manager, the map is copied, expanded into a table with one entry per pixel
 * column, and drawn as filled columns one pixel wide.
 */
#include "Widgets/ColorSchemeCombo.h"
#include "Platform/DpiScale.h"
#include "Settings/ColorTable.h"
#include <QPainter>

ColorSchemeCombo::ColorSchemeCombo(QWidget* parent)
    : FontStyleComboBox(parent), previewWidth(DpiScale::instance()->scaleXInt(150)), lookupTable(4096, 96)
{
}

ColorSchemeCombo::~ColorSchemeCombo() = default;

void ColorSchemeCombo::paintItemPreview(QPainter* painter, const QStyleOptionViewItem& option,
                                        const QModelIndex& index)
{
    DpiScale* dpi = DpiScale::instance();
    const int topMargin = dpi->scaleYInt(2);
    const int heightMargin = dpi->scaleYInt(4);
    if (!presetManager)
        return;
    const auto found = presetManager->schemas.find(index.data(presetNameRole).toString());
    if (found == presetManager->schemas.end())
        return;

    // A copy: the fill sorts the points and rebuilds the map's cache.
    scratchMap = found->second;
    lookupTable.setSize(previewWidth, 0);
    scratchMap.fillLookupTable(lookupTable, ColorTable::getColor(ColorTable::Background), 0.0f);
    const QRect& row = option.rect;
    // QRect::right() is left + width - 1: in a row starting at 0 and 300 wide, a 150 pixel strip
    // covers columns 149 to 298.
    const int left = row.right() - previewWidth;
    for (int i = 0; i < previewWidth && i < static_cast<int>(lookupTable.entries.size()); ++i) {
        const ColorLookupTable::Entry& entry = lookupTable.entries[static_cast<size_t>(i)];
        painter->fillRect(left + i, row.top() + topMargin, 1, row.height() - heightMargin,
                          QColor(entry.red, entry.green, entry.blue));
    }
}
