#include "Widgets/ProfileList.h"
#include "Settings/SettingsSchema.h"
#include <QComboBox>
#include <QStandardItemModel>
#include <gtest/gtest.h>

namespace {

// The process-wide profile store with profiles of the test's own.
class ProfileListTest : public testing::Test
{
protected:
    void SetUp() override
    {
        saved = getSettingsSchemaManager();
        SettingsSchemaManager& store = getSettingsSchemaManager();
        store.schemas.clear();
        store.hiddenNames = {QStringLiteral("Hidden one")};
        store.categoryOrder = QStringList{"Speech"};
        store.currentSchema = nullptr;
        store.currentName.clear();
        add("Bass", "Voice");
        add("Lecture", "Speech");
        add("Hidden one", "Speech");
        add("Loose", "");
        SettingsSchema invisible;
        invisible.isVisible = false;
        invisible.category = "Speech";
        store.schemas["Invisible"] = invisible;
    }

    void TearDown() override { getSettingsSchemaManager() = saved; }

    static void add(const char* name, const char* category)
    {
        SettingsSchema profile;
        profile.category = category;
        getSettingsSchemaManager().schemas[name] = profile;
    }

    SettingsSchemaManager saved;
    QComboBox box;
};

TEST_F(ProfileListTest, GroupsVisibleProfilesByCategoryInTheStoresOrder)
{
    const ProfileList list(&box);
    QStringList texts;
    for (int i = 0; i < box.count(); ++i)
        texts << box.itemText(i).trimmed();
    const QString uncategorized = getSettingsSchemaManager().getCategoryOrUncategorized(SettingsSchema());
    // The ordered category first, the rest by name.
    QStringList expected{"Profiles", "Speech", "Lecture"};
    QStringList rest{"Voice", uncategorized};
    std::sort(rest.begin(), rest.end());
    for (const QString& category : rest) {
        expected << category;
        expected << (category == "Voice" ? "Bass" : "Loose");
    }
    expected << "Manage Profiles...";
    EXPECT_EQ(texts, expected);
    EXPECT_EQ(list.getNames().size(), box.count() - 2);
    // Headers cannot be picked.
    auto* model = qobject_cast<QStandardItemModel*>(box.model());
    ASSERT_NE(model, nullptr);
    EXPECT_FALSE(model->item(1)->flags() & Qt::ItemIsSelectable);
}

TEST_F(ProfileListTest, TheSelectedItemGivesItsProfileOrTheManagerOrNothing)
{
    const ProfileList list(&box);
    SettingsSchemaManager& store = getSettingsSchemaManager();
    struct Case
    {
        int index;
        SettingsSchema* expected;
        bool openManager;
    };
    const Case cases[] = {
        {0, nullptr, false},                             // the resting entry
        {1, nullptr, false},                             // a header
        {2, &store.schemas["Lecture"], false},           // a profile
        {box.count() - 1, nullptr, true},                // the manage entry
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        box.setCurrentIndex(c.index);
        bool openManager = !c.openManager;
        int index = -2;
        EXPECT_EQ(ProfileList::getSelectedSchema(list.getNames(), &box, openManager, index), c.expected);
        EXPECT_EQ(openManager, c.openManager);
        EXPECT_EQ(index, c.index);
    }
    // Without the stored name on the item the parallel list names it.
    box.setCurrentIndex(2);
    box.setItemData(2, QVariant(), ProfileList::NameRole);
    bool openManager = false;
    int index = 0;
    EXPECT_EQ(ProfileList::getSelectedSchema(list.getNames(), &box, openManager, index), &store.schemas["Lecture"]);
    // A name the store lost gives none.
    store.schemas.erase(QStringLiteral("Lecture"));
    EXPECT_EQ(ProfileList::getSelectedSchema(list.getNames(), &box, openManager, index), nullptr);
    EXPECT_FALSE(openManager);
    EXPECT_EQ(ProfileList::getSelectedSchema(list.getNames(), nullptr, openManager, index), nullptr);
}

} // namespace
