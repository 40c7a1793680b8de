/*
 * Shows a base and a linked colour table as one property tree, where a row carries the linked
 * colour if there is one and the base colour otherwise. buildTree creates the rows and
 * updateValues refills them; both copy the two tables and leave the rows to showColor. A user edit
 * arrives in OnPropertyChanged, which stores the packed colour and sets the row's modified flag,
 * and getLinkedColors later reads that flag to decide what to write out. m_updating is true while
 * the code itself changes rows, so those changes are not taken for edits.
 */
#include "Widgets/CustomizeLinkedColorsCtrl.h"
#include "Text/StringTable.h"
#include <QColorDialog>
#include <QPointer>
#include <QScopedValueRollback>
#include <QSignalBlocker>

namespace {

// The PropertyId kind of an entry's colour property; the entry's index is
// the high half.
constexpr int32_t linkedColorKind = 1;

// Alpha is dropped. Red 255, green 128, blue 0 gives 255 + 128 * 256 = 33023.
uint32_t packLinkedColor(const QColor& color)
{
    return static_cast<uint32_t>(color.red()) | (static_cast<uint32_t>(color.green()) << 8) |
           (static_cast<uint32_t>(color.blue()) << 16);
}

QString linkedEntryCaption(const ColorTable::ColorTableInstance& table, int index)
{
    return StringTable::textOf(table.nameIds[index], ColorTable::getEntryName(index));
}

bool chooseWithColorDialog(QColor& color, QWidget* parent)
{
    const QColor chosen = QColorDialog::getColor(color, parent);
    if (!chosen.isValid())
        return false;
    color = chosen;
    return true;
}

} // namespace

CustomizeLinkedColorsCtrl::CustomizeLinkedColorsCtrl(QWidget* parent)
    : CustomizeUIPropertyCtrl(parent), m_baseColors(), m_linkedColors(true), m_colorChooser(chooseWithColorDialog)
{
    editorFactory()->setColorDialog(m_colorChooser);
}

CustomizeLinkedColorsCtrl::~CustomizeLinkedColorsCtrl() = default;

void CustomizeLinkedColorsCtrl::buildTree(const ColorTable::ColorTableInstance& base,
                                               const ColorTable::ColorTableInstance& linked)
{
    QScopedValueRollback<bool> updating(m_updating, true);
    // The row pointers are dropped before clearProperties removes the properties, so entryOf
    // matches no property on its way out.
    m_colorProperties.fill(nullptr);
    m_shownValues.fill(0);
    clearProperties();
    m_baseColors = base;
    m_linkedColors = linked;
    QtProperty* group = nullptr;
    for (int i = 0; i < ColorTable::numEntries; ++i) {
        // A heading opens the group for the entries after it and keeps a null row pointer, which
        // the other methods read as "no row".
        if (m_baseColors.isHeading(i)) {
            group = addGroupProperty(nullptr, linkedEntryCaption(m_baseColors, i));
            continue;
        }
        QtVariantProperty* property =
            addValueProperty(group, linkedEntryCaption(m_baseColors, i), QColor(Qt::black));
        // Entry 5 gets 1 | (5 << 16) = 327681; entryOf takes the kind from the low 16 bits and the
        // index from the rest.
        setPropertyId(property, linkedColorKind | (i << 16));
        m_colorProperties[i] = property;
        showColor(i);
        const QList<QtBrowserItem*> rows = items(property);
        if (!rows.isEmpty())
            setExpanded(rows.first(), false);
    }
    setInitialized();
}

void CustomizeLinkedColorsCtrl::updateValues(const ColorTable::ColorTableInstance& base,
                                              const ColorTable::ColorTableInstance& linked)
{
    QScopedValueRollback<bool> updating(m_updating, true);
    const QSignalBlocker blocker(propertyManager());
    m_baseColors = base;
    m_linkedColors = linked;
    for (int i = 0; i < ColorTable::numEntries; ++i)
        showColor(i);
}

void CustomizeLinkedColorsCtrl::getLinkedColors(ColorTable::ColorTableInstance& out) const
{
    for (int i = 0; i < ColorTable::numEntries; ++i) {
        const QtVariantProperty* property = m_colorProperties[i];
        // The stored value goes out unmasked, so a linked colour the user did not edit keeps the
        // top byte it came with.
        out.setColor(i, property && property->isModified() ? m_shownValues[i] : ColorTable::unsetColor);
    }
}

CustomizeLinkedColorsCtrl::QtVariantProperty* CustomizeLinkedColorsCtrl::getColorRow(int index) const
{
    return index >= 0 && index < ColorTable::numEntries ? m_colorProperties[index] : nullptr;
}

uint32_t CustomizeLinkedColorsCtrl::getShownColor(int index) const
{
    return getColorRow(index) ? m_shownValues[index] & 0xFFFFFFu : 0u;
}

bool CustomizeLinkedColorsCtrl::isRowModified(int index) const
{
    const QtVariantProperty* property = getColorRow(index);
    return property && property->isModified();
}

void CustomizeLinkedColorsCtrl::editColor(int index)
{
    if (!getColorRow(index))
        return;
    QColor color = ColorTable::toQColor(getShownColor(index));
    // The dialog runs its own event loop, in which the control may go or
    // its tree be rebuilt: the property is looked up again afterwards.
    QPointer<CustomizeLinkedColorsCtrl> alive(this);
    const bool chosen = m_colorChooser(color, this);
    if (!alive || !chosen || !color.isValid())
        return;
    // The new value takes the same path as an edit in the row, so OnPropertyChanged does the
    // marking. Choosing the colour already shown leaves the modified flag alone.
    if (QtVariantProperty* property = getColorRow(index))
        property->setValue(ColorTable::toQColor(packLinkedColor(color)));
}

void CustomizeLinkedColorsCtrl::setColorChooser(ColorChooser chooser)
{
    m_colorChooser = chooser ? std::move(chooser) : ColorChooser(chooseWithColorDialog);
    editorFactory()->setColorDialog(m_colorChooser);
}

void CustomizeLinkedColorsCtrl::OnPropertyChanged(QtProperty* property, const QVariant& value)
{
    const int index = entryOf(property);
    if (m_updating || index < 0)
        return;
    const uint32_t packed = packLinkedColor(value.value<QColor>());
    // Only the colour counts: a change of alpha alone changes nothing.
    if (packed == getShownColor(index))
        return;
    m_shownValues[index] = packed;
    {
        // A change notice raised by setModified stops at the m_updating test above instead of
        // being handled as a second edit.
        QScopedValueRollback<bool> updating(m_updating, true);
        property->setModified(true);
    }
    CustomizeUIPropertyCtrl::OnPropertyChanged(property, ColorTable::toQColor(packed));
}

int CustomizeLinkedColorsCtrl::entryOf(const QtProperty* property) const
{
    PropertyId id = -1;
    getPropertyId(property, id);
    if (id < 0 || (id & 0xFFFF) != linkedColorKind)
        return -1;
    const int index = id >> 16;
    // A matching id is not enough: the property must also be the row now stored for that index.
    return index < ColorTable::numEntries && m_colorProperties[index] == property ? index : -1;
}

void CustomizeLinkedColorsCtrl::showColor(int index)
{
    QtVariantProperty* property = m_colorProperties[index];
    if (!property)
        return;
    const uint32_t linked = m_linkedColors.getColor(index);
    const bool ownColor = linked != ColorTable::unsetColor;
    // The top byte stays in m_shownValues for getLinkedColors and is masked off for display.
    m_shownValues[index] = ownColor ? linked : m_baseColors.getColor(index);
    property->setValue(ColorTable::toQColor(m_shownValues[index] & 0xFFFFFFu));
    property->setModified(ownColor);
}
