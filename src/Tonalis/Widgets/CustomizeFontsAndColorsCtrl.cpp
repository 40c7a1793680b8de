/*
 * Shows a font and colour preset as property rows and copies its values both ways through arrays
 * of row pointers indexed like the tables. buildTree creates the rows and fills the arrays,
 * updateValues pushes another schema into those same rows, and getSchema reads the rows back into
 * the caller's schema. A null pointer means the entry has no such row, so both copying directions
 * skip it, and before the first build neither touches a row. m_schema is the last schema handed
 * in; nothing here writes user edits into it, so current values come from getSchema alone.
 */
#include "Widgets/CustomizeFontsAndColorsCtrl.h"
#include "Text/StringTable.h"
#include <QColor>
#include <QFont>
#include <QScopedValueRollback>

namespace {

// Captions of the two top groups and of the thickness suffix.
constexpr int fontsGroupTextId = 520;
constexpr int colorsGroupTextId = 521;
constexpr int thicknessTextId = 179;

// Alpha is dropped, and an invalid colour gives 0, the same as black. Red 255, green 128, blue 0
// packs to 255 | 128 << 8 = 0x0080FF.
uint32_t fontsTreePackedColor(const QVariant& value)
{
    const QColor color = value.value<QColor>();
    if (!color.isValid())
        return 0;
    return static_cast<uint32_t>(color.red()) | (static_cast<uint32_t>(color.green()) << 8) |
           (static_cast<uint32_t>(color.blue()) << 16);
}

// Takes just family, size and weight from the spec; italic, underline and the rest keep QFont's
// defaults.
QFont fontsTreeFont(const FontTable::FontSpec& spec)
{
    QFont font;
    font.setFamily(spec.face);
    font.setPointSizeF(spec.size);
    font.setBold(spec.bold);
    return font;
}

} // namespace

CustomizeFontsAndColorsCtrl::CustomizeFontsAndColorsCtrl(QWidget* parent) : CustomizeUIPropertyCtrl(parent) {}

CustomizeFontsAndColorsCtrl::~CustomizeFontsAndColorsCtrl() = default;

void CustomizeFontsAndColorsCtrl::clearPropertySlots()
{
    m_colorProperties.fill(nullptr);
    m_thicknessProperties.fill(nullptr);
    m_flagProperties.fill(nullptr);
    m_fontProperties.fill(nullptr);
}

// Expansion belongs to the browser's item, not to the property, so this has an effect only after
// the property was added to the tree.
void CustomizeFontsAndColorsCtrl::collapseFirstItem(QtProperty* property)
{
    const QList<QtBrowserItem*> rows = items(property);
    if (!rows.isEmpty())
        setExpanded(rows.first(), false);
}

void CustomizeFontsAndColorsCtrl::buildTree(const FontAndColorSchema& schema)
{
    // The flag returns to its earlier value on exit, so a build started while it is already raised
    // does not lower it for the caller.
    QScopedValueRollback<bool> updating(m_updating, true);
    // The slots go first: the properties they point at are deleted next.
    clearPropertySlots();
    clearProperties();
    m_schema = schema;

    QtProperty* fonts = addGroupProperty(nullptr, StringTable::textOf(fontsGroupTextId));
    for (int slot = 0; slot < FontTable::numFonts; ++slot)
        addFontProperty(fonts, slot);

    QtProperty* colors = addGroupProperty(nullptr, StringTable::textOf(colorsGroupTextId));
    const ColorTable::ColorTableInstance& table = m_schema.colorTable;
    // Carried from entry to entry: a row joins the last heading met, so the table's order decides
    // the grouping.
    QtProperty* category = nullptr;
    for (int i = 0; i < ColorTable::numEntries; ++i) {
        if (table.isHeading(i)) {
            category = addGroupProperty(colors, StringTable::textOf(table.nameIds[i]));
            continue;
        }
        // Rows before the first heading stand at the top level.
        if (table.hasWidth(i)) {
            // Width is tested before switch, so an entry that reports both gets colour and
            // thickness rows and no check box.
            addColorAndThicknessProperties(category, i);
        } else if (table.isSwitch(i)) {
            m_flagProperties[i] = addValueProperty(category, StringTable::textOf(table.nameIds[i]), table.getFlag(i));
        } else {
            addColorProperty(category, i);
        }
    }
}

void CustomizeFontsAndColorsCtrl::addFontProperty(QtProperty* fonts, int slot)
{
    const FontTable::FontTableInstance& table = m_schema.fontTable;
    QtVariantProperty* property =
        addValueProperty(fonts, StringTable::textOf(table.nameIds[slot]), fontsTreeFont(table.fonts[slot]));
    m_fontProperties[slot] = property;
    collapseFirstItem(property);
}

CustomizeFontsAndColorsCtrl::QtVariantProperty* CustomizeFontsAndColorsCtrl::addColorProperty(QtProperty* parent,
                                                                                           int index)
{
    const ColorTable::ColorTableInstance& table = m_schema.colorTable;
    QtVariantProperty* property = addValueProperty(parent, StringTable::textOf(table.nameIds[index]),
                                                   ColorTable::toQColor(table.getColor(index)));
    m_colorProperties[index] = property;
    collapseFirstItem(property);
    return property;
}

void CustomizeFontsAndColorsCtrl::addColorAndThicknessProperties(QtProperty* parent, int index)
{
    addColorProperty(parent, index);
    const ColorTable::ColorTableInstance& table = m_schema.colorTable;
    // Widening float to double is exact, so the cast itself does not alter the width; getSchema
    // narrows it again.
    QtVariantProperty* thickness =
        addValueProperty(parent, StringTable::textOf(table.nameIds[index]) + StringTable::textOf(thicknessTextId),
                         static_cast<double>(table.getWidth(index)));
    m_thicknessProperties[index] = thickness;
    collapseFirstItem(thickness);
}

// The slots filled at build time decide which rows get a value, not the headings or entry kinds of
// the new table. A schema with a different layout therefore needs buildTree.
void CustomizeFontsAndColorsCtrl::updateValues(const FontAndColorSchema& schema)
{
    QScopedValueRollback<bool> updating(m_updating, true);
    m_schema = schema;
    const ColorTable::ColorTableInstance& table = m_schema.colorTable;
    for (int i = 0; i < ColorTable::numEntries; ++i) {
        if (m_colorProperties[i])
            m_colorProperties[i]->setValue(ColorTable::toQColor(table.getColor(i)));
        if (m_thicknessProperties[i])
            m_thicknessProperties[i]->setValue(static_cast<double>(table.getWidth(i)));
        if (m_flagProperties[i])
            m_flagProperties[i]->setValue(table.getFlag(i));
    }
    for (int slot = 0; slot < FontTable::numFonts; ++slot)
        if (m_fontProperties[slot])
            m_fontProperties[slot]->setValue(fontsTreeFont(m_schema.fontTable.fonts[slot]));
}

// Reads the rows themselves rather than m_schema, which still holds the values last passed in. The
// caller should fill out beforehand, because entries without a row are not written.
void CustomizeFontsAndColorsCtrl::getSchema(FontAndColorSchema& out) const
{
    ColorTable::ColorTableInstance& table = out.colorTable;
    for (int i = 0; i < ColorTable::numEntries; ++i) {
        // Separate tests rather than an else chain, because a line entry has both a colour and a
        // thickness row.
        if (m_colorProperties[i])
            table.setColor(i, fontsTreePackedColor(m_colorProperties[i]->value()));
        if (m_thicknessProperties[i])
            table.setWidth(i, static_cast<float>(m_thicknessProperties[i]->value().toDouble()));
        if (m_flagProperties[i])
            table.setFlag(i, m_flagProperties[i]->value().toBool());
    }
    for (int slot = 0; slot < FontTable::numFonts; ++slot)
        if (m_fontProperties[slot])
            out.fontTable.setFromQFont(slot, m_fontProperties[slot]->value().value<QFont>());
}

CustomizeFontsAndColorsCtrl::QtVariantProperty* CustomizeFontsAndColorsCtrl::getColorRow(int index) const
{
    // The range is checked before the array is read; a heading is within range but its slot was
    // never filled, so it gives null too.
    return index >= 0 && index < ColorTable::numEntries ? m_colorProperties[index] : nullptr;
}

CustomizeFontsAndColorsCtrl::QtVariantProperty* CustomizeFontsAndColorsCtrl::getThicknessRow(int index) const
{
    return index >= 0 && index < ColorTable::numEntries ? m_thicknessProperties[index] : nullptr;
}

CustomizeFontsAndColorsCtrl::QtVariantProperty* CustomizeFontsAndColorsCtrl::getFlagRow(int index) const
{
    return index >= 0 && index < ColorTable::numEntries ? m_flagProperties[index] : nullptr;
}

CustomizeFontsAndColorsCtrl::QtVariantProperty* CustomizeFontsAndColorsCtrl::getFontRow(int slot) const
{
    return slot >= 0 && slot < FontTable::numFonts ? m_fontProperties[slot] : nullptr;
}
