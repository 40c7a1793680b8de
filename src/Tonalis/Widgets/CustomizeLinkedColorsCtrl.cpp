#include "Widgets/CustomizeLinkedColorsCtrl.h"
#include "Text/StringTable.h"
#include <QColorDialog>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QScopedValueRollback>
#include <QSignalBlocker>

namespace {

// Item data of column 1: the row's colour value as it came (a linked value
// read from a settings text keeps its top byte) and whether the row holds a
// linked colour of its own.
constexpr int colorValueRole = Qt::UserRole + 1;
constexpr int colorModifiedRole = Qt::UserRole + 2;

uint32_t packQColor(const QColor& color)
{
    return static_cast<uint32_t>(color.red()) | (static_cast<uint32_t>(color.green()) << 8) |
           (static_cast<uint32_t>(color.blue()) << 16);
}

QString linkedEntryCaption(const ColorTable::ColorTableInstance& table, int index)
{
    if (const StringTable* strings = StringTable::getInstance()) {
        QString text;
        strings->getText(table.nameIds[index], text);
        return text;
    }
    return ColorTable::getEntryName(index);
}

// A swatch of the colour in a dark frame, the size of the tree's icons.
QIcon colorSwatch(const QColor& color, const QSize& size)
{
    QPixmap swatch(size);
    swatch.fill(color);
    QPainter painter(&swatch);
    painter.setPen(QColor(64, 64, 64));
    painter.drawRect(0, 0, size.width() - 1, size.height() - 1);
    return QIcon(swatch);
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
    connect(this, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* row, int) {
        for (int i = 0; i < ColorTable::numEntries; ++i)
            if (row && m_colorProperties[i] == row) {
                editColor(i);
                return;
            }
    });
}

CustomizeLinkedColorsCtrl::~CustomizeLinkedColorsCtrl() = default;

void CustomizeLinkedColorsCtrl::setColorTables(const ColorTable::ColorTableInstance& base,
                                               const ColorTable::ColorTableInstance& linked)
{
    QScopedValueRollback<bool> updating(m_updating, true);
    clearProperties();
    m_colorProperties.fill(nullptr);
    m_baseColors = base;
    m_linkedColors = linked;
    QTreeWidgetItem* group = nullptr;
    for (int i = 0; i < ColorTable::numEntries; ++i) {
        if (m_baseColors.isHeading(i)) {
            group = addGroupProperty(nullptr, linkedEntryCaption(m_baseColors, i));
            continue;
        }
        QTreeWidgetItem* row = addValueProperty(group, linkedEntryCaption(m_baseColors, i));
        m_colorProperties[i] = row;
        showColor(i);
        row->setExpanded(false);
    }
    setInitialized();
}

void CustomizeLinkedColorsCtrl::refreshColors(const ColorTable::ColorTableInstance& base,
                                              const ColorTable::ColorTableInstance& linked)
{
    QScopedValueRollback<bool> updating(m_updating, true);
    const QSignalBlocker blocker(this);
    m_baseColors = base;
    m_linkedColors = linked;
    // The tree's own signals (itemChanged and the like) stay quiet; its
    // model still tells the view, which draws the new colours.
    for (int i = 0; i < ColorTable::numEntries; ++i)
        showColor(i);
}

void CustomizeLinkedColorsCtrl::writeLinkedColors(ColorTable::ColorTableInstance& linked) const
{
    for (int i = 0; i < ColorTable::numEntries; ++i) {
        const QTreeWidgetItem* row = m_colorProperties[i];
        linked.setColor(i, row && row->data(1, colorModifiedRole).toBool()
                               ? row->data(1, colorValueRole).toUInt()
                               : ColorTable::unsetColor);
    }
}

QTreeWidgetItem* CustomizeLinkedColorsCtrl::getColorRow(int index) const
{
    return index >= 0 && index < ColorTable::numEntries ? m_colorProperties[index] : nullptr;
}

uint32_t CustomizeLinkedColorsCtrl::getShownColor(int index) const
{
    const QTreeWidgetItem* row = getColorRow(index);
    return row ? row->data(1, colorValueRole).toUInt() & 0xFFFFFFu : 0u;
}

bool CustomizeLinkedColorsCtrl::isRowModified(int index) const
{
    const QTreeWidgetItem* row = getColorRow(index);
    return row && row->data(1, colorModifiedRole).toBool();
}

void CustomizeLinkedColorsCtrl::editColor(int index)
{
    if (!getColorRow(index))
        return;
    const uint32_t shown = getShownColor(index);
    QColor color = ColorTable::toQColor(shown);
    // The dialog runs its own event loop, in which the control may go or
    // its tree be rebuilt: the row is looked up again afterwards.
    QPointer<CustomizeLinkedColorsCtrl> alive(this);
    const bool chosen = m_colorChooser(color, this);
    if (!alive || !chosen || !color.isValid())
        return;
    QTreeWidgetItem* row = getColorRow(index);
    const uint32_t packed = packQColor(color);
    if (!row || packed == getShownColor(index))
        return;
    setRowColor(row, packed, true);
    notifyPropertyChanged(row, ColorTable::toQColor(packed));
}

void CustomizeLinkedColorsCtrl::setColorChooser(ColorChooser chooser)
{
    m_colorChooser = chooser ? std::move(chooser) : ColorChooser(chooseWithColorDialog);
}

void CustomizeLinkedColorsCtrl::showColor(int index)
{
    QTreeWidgetItem* row = m_colorProperties[index];
    if (!row)
        return;
    const uint32_t linked = m_linkedColors.getColor(index);
    const bool ownColor = linked != ColorTable::unsetColor;
    setRowColor(row, ownColor ? linked : m_baseColors.getColor(index), ownColor);
}

void CustomizeLinkedColorsCtrl::setRowColor(QTreeWidgetItem* row, uint32_t value, bool modified)
{
    const QColor color = ColorTable::toQColor(value);
    row->setData(1, colorValueRole, value);
    row->setData(1, colorModifiedRole, modified);
    row->setIcon(1, colorSwatch(color, iconSize().isValid() ? iconSize() : QSize(16, 16)));
    row->setText(1, QStringLiteral("[%1, %2, %3]").arg(color.red()).arg(color.green()).arg(color.blue()));
    // A row with a colour of its own stands out, as in the other trees.
    QFont font = row->font(0);
    font.setBold(modified);
    row->setFont(0, font);
    row->setFont(1, font);
}
