#include "Widgets/ProfileList.h"
#include "Settings/SettingsSchema.h"
#include <QComboBox>
#include <QFont>
#include <QSignalBlocker>
#include <QStandardItemModel>
#include <map>
#include <vector>

ProfileList::ProfileList(QComboBox* box)
{
    if (!box)
        return;
    const QSignalBlocker blocker(box);
    box->clear();
    box->addItem(tr("Profiles"));

    SettingsSchemaManager& store = getSettingsSchemaManager();
    // Categories in the store's order first, the rest by name.
    std::map<QString, std::vector<QString>> byCategory;
    for (const auto& entry : store.schemas) {
        if (!entry.second.isVisible || !store.isNotHidden(entry.first))
            continue;
        byCategory[store.getCategoryOrUncategorized(entry.second)].push_back(entry.first);
    }
    QStringList categories;
    for (const QString& category : store.categoryOrder) {
        if (byCategory.count(category) && !categories.contains(category))
            categories << category;
    }
    for (const auto& entry : byCategory) {
        if (!categories.contains(entry.first))
            categories << entry.first;
    }

    auto* model = qobject_cast<QStandardItemModel*>(box->model());
    for (const QString& category : categories) {
        box->addItem(category);
        const int header = box->count() - 1;
        box->setItemData(header, true, HeaderRole);
        if (model) {
            QStandardItem* item = model->item(header);
            item->setFlags(item->flags() & ~(Qt::ItemIsSelectable | Qt::ItemIsEnabled));
            QFont font = box->font();
            font.setBold(true);
            item->setFont(font);
        }
        names << QString();
        for (const QString& name : byCategory[category]) {
            box->addItem(QStringLiteral("  ") + store.getDisplayName(name));
            box->setItemData(box->count() - 1, name, NameRole);
            names << name;
        }
    }
    box->addItem(tr("Manage Profiles..."));
}

SettingsSchema* ProfileList::getSelectedSchema(const QStringList& names, QComboBox* box, bool& openManager,
                                               int& index)
{
    openManager = false;
    index = box ? box->currentIndex() : -1;
    if (!box || index <= 0)
        return nullptr;
    if (box->itemData(index, HeaderRole).toBool())
        return nullptr;
    if (index - 1 >= names.size()) {
        openManager = true;
        return nullptr;
    }
    QString name = box->itemData(index, NameRole).toString();
    if (name.isEmpty())
        name = names.at(index - 1);
    SettingsSchemaManager& store = getSettingsSchemaManager();
    const auto found = store.schemas.find(name);
    return found == store.schemas.end() ? nullptr : &found->second;
}
