#include "Dialogs/ProfileManagerDlg.h"
#include "Settings/SettingsSchema.h"
#include "Shell/ProfileFiles.h"
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QUrl>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

ProfileManagerDlg::ProfileManagerDlg(QWidget* parent)
    : QDialog(parent),
      list(new QListWidget(this)),
      deleteButton(new QPushButton(tr("&Delete"), this)),
      exportButton(new QPushButton(tr("&Export..."), this)),
      importButton(new QPushButton(tr("&Import..."), this))
{
    setWindowTitle(tr("Manage Profiles"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    setModal(true);
    list->setObjectName(QStringLiteral("ProfileNames"));
    deleteButton->setObjectName(QStringLiteral("DeleteProfile"));
    exportButton->setObjectName(QStringLiteral("ExportProfile"));
    importButton->setObjectName(QStringLiteral("ImportProfile"));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    buttons->addButton(deleteButton, QDialogButtonBox::ActionRole);
    buttons->addButton(exportButton, QDialogButtonBox::ActionRole);
    buttons->addButton(importButton, QDialogButtonBox::ActionRole);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(list);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(deleteButton, &QPushButton::clicked, this, &ProfileManagerDlg::deleteSelected);
    connect(exportButton, &QPushButton::clicked, this, &ProfileManagerDlg::OnBnClickedExporttofile);
    connect(importButton, &QPushButton::clicked, this, &ProfileManagerDlg::OnBnClickedImportfromfile);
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
    exportButton->setEnabled(found != store.schemas.end());
}

namespace {

QString askProfileFile(QWidget* parent, const QString& title, QFileDialog::AcceptMode mode)
{
    const QString filter = ProfileManagerDlg::tr("Tonalis Settings (*.tnpr *.tn);;All Files (*.*)");
    QFileDialog dialog(parent, title, QString(), filter);
    dialog.setAcceptMode(mode);
    dialog.setFileMode(mode == QFileDialog::AcceptSave ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    if (dialog.exec() != QDialog::Accepted)
        return QString();
    const QList<QUrl> urls = dialog.selectedUrls();
    return urls.isEmpty() ? QString() : urls.first().toLocalFile();
}

} // namespace

void ProfileManagerDlg::OnBnClickedExporttofile()
{
    const QListWidgetItem* item = list->currentItem();
    SettingsSchemaManager& store = getSettingsSchemaManager();
    const QString name = item ? item->data(Qt::UserRole).toString() : QString();
    if (store.schemas.find(name) == store.schemas.end())
        return;
    const QString path = askProfileFile(this, tr("Export File"), QFileDialog::AcceptSave);
    if (path.isEmpty())
        return;
    // The dialog ran its own event loop: the profile is looked up again.
    const auto found = store.schemas.find(name);
    if (found != store.schemas.end())
        ProfileFiles::exportProfileToFile(found->second, name, path, this);
}

void ProfileManagerDlg::OnBnClickedImportfromfile()
{
    const QString path = askProfileFile(this, tr("Import File"), QFileDialog::AcceptOpen);
    if (path.isEmpty())
        return;
    SettingsSchemaManager& store = getSettingsSchemaManager();
    ProfileFiles::importProfileFromFile(path, store, true);
    fill();
    for (int row = 0; row < list->count(); ++row)
        if (list->item(row)->data(Qt::UserRole).toString() == store.currentName)
            list->setCurrentRow(row);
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
