#include "Dialogs/ProfileManagerDlg.h"
#include "Settings/SettingsSchema.h"
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

ProfileManagerDlg::ProfileManagerDlg(QWidget* parent)
    : QDialog(parent), list(new QListWidget(this)), deleteButton(new QPushButton(tr("&Delete"), this))
{
    setWindowTitle(tr("Manage Profiles"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    setModal(true);
    list->setObjectName(QStringLiteral("ProfileNames"));
    deleteButton->setObjectName(QStringLiteral("DeleteProfile"));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    buttons->addButton(deleteButton, QDialogButtonBox::ActionRole);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(list);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(deleteButton, &QPushButton::clicked, this, &ProfileManagerDlg::deleteSelected);
    connect(list, &QListWidget::currentRowChanged, this, &ProfileManagerDlg::updateButtons);
    fill();
}

void ProfileManagerDlg::fill()
{
    list->clear();
    SettingsSchemaManager& store = getSettingsSchemaManager();
    for (const auto& entry : store.schemas) {
        auto* item = new QListWidgetItem(store.getDisplayName(entry.first), list);
        item->setData(Qt::UserRole, entry.first);
    }
    updateButtons();
}

void ProfileManagerDlg::updateButtons()
{
    const QListWidgetItem* item = list->currentItem();
    SettingsSchemaManager& store = getSettingsSchemaManager();
    const auto found = item ? store.schemas.find(item->data(Qt::UserRole).toString()) : store.schemas.end();
    deleteButton->setEnabled(found != store.schemas.end() && !SettingsSchemaManager::isReadOnly(found->second)
                             && !SettingsSchemaManager::isDefaultSchema(found->second));
}

void ProfileManagerDlg::deleteSelected()
{
    const QListWidgetItem* item = list->currentItem();
    if (!item)
        return;
    SettingsSchemaManager& store = getSettingsSchemaManager();
    // The store deletes only its current profile; the one that was current
    // stays so when it is another.
    const QString previous = store.currentName;
    const QString name = item->data(Qt::UserRole).toString();
    store.setCurrentSchema(name);
    store.deleteCurrentSchema(false);
    if (previous != name)
        store.setCurrentSchema(previous);
    fill();
}
