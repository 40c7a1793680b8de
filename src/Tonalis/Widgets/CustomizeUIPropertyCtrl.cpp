#include "Widgets/CustomizeUIPropertyCtrl.h"
#include <QHeaderView>
#include <QScrollBar>
#include <QTimer>
#include <QTreeWidgetItemIterator>

namespace {

// Item data of column 0: the row's number and whether it is a group.
constexpr int propertyNumberRole = Qt::UserRole + 1;
constexpr int groupPropertyRole = Qt::UserRole + 2;

} // namespace

CustomizeUIPropertyCtrl::CustomizeUIPropertyCtrl(QWidget* parent) : QTreeWidget(parent)
{
    setColumnCount(2);
    setHeaderLabels({tr("Property"), tr("Value")});
    // Caption and value share the width equally.
    header()->setSectionResizeMode(QHeaderView::Stretch);
    setRootIsDecorated(true);
    setAlternatingRowColors(false);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::SingleSelection);
    connect(this, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* current, QTreeWidgetItem*) { onCurrentItemChanged(current); });
}

CustomizeUIPropertyCtrl::~CustomizeUIPropertyCtrl()
{
    // The rows go with the tree's base, after this part of the control: the
    // current row changing on the way out must not reach it.
    disconnect(this, &QTreeWidget::currentItemChanged, this, nullptr);
}

int CustomizeUIPropertyCtrl::getPropertyNumber(const QTreeWidgetItem* row)
{
    const QVariant number = row ? row->data(0, propertyNumberRole) : QVariant();
    return number.isValid() ? number.toInt() : -1;
}

bool CustomizeUIPropertyCtrl::isGroupProperty(const QTreeWidgetItem* row)
{
    return row && row->data(0, groupPropertyRole).toBool();
}

void CustomizeUIPropertyCtrl::restoreExpansionState(Options::ExpansionState::Node& node)
{
    for (QTreeWidgetItemIterator it(this); *it; ++it) {
        QTreeWidgetItem* row = *it;
        const int number = getPropertyNumber(row);
        if (number < 0)
            continue;
        const int32_t state = node.getState(number);
        row->setExpanded(state >= 0 ? state != 0 : isGroupProperty(row));
    }
    m_scrollPos = node.scrollPos;
    verticalScrollBar()->setValue(m_scrollPos);
    // The scroll range follows the rows just expanded only once the tree
    // has laid them out, which it does from the event loop.
    QTimer::singleShot(0, this, &CustomizeUIPropertyCtrl::OnUpdateScrollPos);
}

void CustomizeUIPropertyCtrl::saveExpansionState(Options::ExpansionState::Node& node)
{
    for (QTreeWidgetItemIterator it(this); *it; ++it) {
        const int number = getPropertyNumber(*it);
        if (number >= 0)
            node.setState(number, (*it)->isExpanded() ? 1 : 0);
    }
    node.scrollPos = verticalScrollBar()->value();
}

void CustomizeUIPropertyCtrl::OnUpdateScrollPos()
{
    verticalScrollBar()->setValue(m_scrollPos);
}

QTreeWidgetItem* CustomizeUIPropertyCtrl::addGroupProperty(QTreeWidgetItem* parent, const QString& caption)
{
    auto* row = new QTreeWidgetItem(QStringList{caption});
    row->setData(0, groupPropertyRole, true);
    placeRow(parent, row);
    // A header: the caption across both columns on a darker ground.
    row->setFirstColumnSpanned(true);
    row->setBackground(0, palette().brush(QPalette::Midlight));
    return row;
}

QTreeWidgetItem* CustomizeUIPropertyCtrl::addValueProperty(QTreeWidgetItem* parent, const QString& caption)
{
    auto* row = new QTreeWidgetItem(QStringList{caption, QString()});
    placeRow(parent, row);
    return row;
}

void CustomizeUIPropertyCtrl::placeRow(QTreeWidgetItem* parent, QTreeWidgetItem* row)
{
    row->setData(0, propertyNumberRole, m_nextPropertyNumber++);
    if (parent)
        parent->addChild(row);
    else
        addTopLevelItem(row);
}

void CustomizeUIPropertyCtrl::clearProperties()
{
    clear();
    m_nextPropertyNumber = 0;
}

void CustomizeUIPropertyCtrl::notifyPropertyChanged(QTreeWidgetItem* row, const QVariant& value)
{
    if (!m_updating && m_client)
        m_client->OnPropertyChanged(row, value);
}

void CustomizeUIPropertyCtrl::onCurrentItemChanged(QTreeWidgetItem* current)
{
    if (!m_updating && m_client)
        m_client->OnSelectionChanged(current);
}
