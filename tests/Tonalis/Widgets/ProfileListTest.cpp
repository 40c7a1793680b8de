#include "Widgets/ProfileList.h"
#include "Settings/SettingsSchema.h"
#include "ViewWidgets/FontStyleComboBox.h"
#include <QColor>
#include <QFont>
#include <gtest/gtest.h>

namespace {

// The process-wide profile store emptied for the test, given back after.
class ProfileListTest : public testing::Test
{
protected:
    void SetUp() override
    {
        saved = getSettingsSchemaManager();
        SettingsSchemaManager& store = getSettingsSchemaManager();
        store.schemas.clear();
        store.displayNames.clear();
        store.hiddenNames.clear();
        store.categoryOrder.clear();
        store.currentSchema = nullptr;
        store.currentName.clear();
    }

    void TearDown() override { getSettingsSchemaManager() = saved; }

    static SettingsSchema& add(const QString& name, const QString& category, int64_t sections = 0)
    {
        SettingsSchema profile;
        profile.category = category;
        profile.included = sections;
        SettingsSchema& stored = getSettingsSchemaManager().schemas[name];
        stored = profile;
        return stored;
    }

    QStringList texts() const
    {
        QStringList result;
        for (int i = 0; i < box.count(); ++i)
            result << box.itemText(i);
        return result;
    }

    // The choice of row r as the main window makes it.
    SettingsSchema* pick(const std::vector<QString>& rowNames, int r, bool& manageChosen, int& row)
    {
        box.setCurrentIndex(r);
        return ProfileList::getSelectedProfile(rowNames, &box, manageChosen, row);
    }

    SettingsSchemaManager saved;
    FontStyleComboBox box;
};

TEST_F(ProfileListTest, ProfilesAreGroupedBetweenTheTitleRowAndTheManageRow)
{
    SettingsSchemaManager& store = getSettingsSchemaManager();
    store.categoryOrder = QStringList{"Speech"};
    store.hiddenNames = {QStringLiteral("Quiet"), QStringLiteral("Speech")};
    add("Bass", "Voice").description = "Low voices\nand more";
    add("Lecture", "Speech").readOnly = true;
    add("Quiet", "Speech");
    // Without a category: the sections name the group, or "uncategorized".
    add("Loose", "");
    add("Two", "", 0b11);
    add("Five", "", 0b11111);

    const ProfileList list(&box);
    EXPECT_EQ(texts(), (QStringList{"Settings Profiles", "Speech", "  Lecture", "  Quiet",
                                    "Frequency Scale+Time Zoom", "  Two", "Voice", "  Bass", "many components",
                                    "  Five", "uncategorized", "  Loose", "Manage Profiles"}));

    // Only profiles can be chosen.
    for (int row : {0, 1, 4, 6, 8, 10})
        EXPECT_TRUE(box.itemData(row, SchemaEditorRoles::NotSelectable).toBool()) << row;
    for (int row : {2, 3, 5, 7, 9, 11, 12})
        EXPECT_FALSE(box.itemData(row, SchemaEditorRoles::NotSelectable).toBool()) << row;
    EXPECT_FALSE(box.itemData(0, Qt::UserRole).isValid());
    EXPECT_TRUE(box.itemData(2, Qt::FontRole).value<QFont>().bold());
    EXPECT_FALSE(box.itemData(3, Qt::FontRole).value<QFont>().bold());
    EXPECT_EQ(box.itemData(7, SchemaEditorRoles::Description).toString(), "Low voices");
    EXPECT_FALSE(box.itemData(2, SchemaEditorRoles::Description).isValid());
    EXPECT_EQ(box.itemData(12, Qt::BackgroundRole).value<QColor>(), QColor(200, 200, 200));
    EXPECT_EQ(box.itemData(12, Qt::ForegroundRole).value<QColor>(), QColor(Qt::black));

    // Combo row r is row name r - 1.
    const std::vector<QString>& names = list.getRowNames();
    ASSERT_EQ(int(names.size()), box.count() - 2);
    for (int row = 1; row + 1 < box.count(); ++row) {
        const QString shown = box.itemData(row, SchemaEditorRoles::SchemaName).toString();
        EXPECT_EQ(names[size_t(row - 1)], shown.isEmpty() ? box.itemText(row) : shown) << row;
    }

    // Filling chose a profile in the list's own copy only.
    EXPECT_TRUE(store.currentName.isEmpty());
    EXPECT_EQ(store.currentSchema, nullptr);
}

TEST_F(ProfileListTest, EachRowGivesItsProfileTheManagerOrNothing)
{
    add("Alto", "Voice");
    add("Lecture", "Speech");
    SettingsSchemaManager& store = getSettingsSchemaManager();
    std::vector<QString> names;
    {
        const ProfileList list(&box);
        names = list.getRowNames();
    }
    // Speech, Lecture, Voice, Alto between the fixed rows.
    ASSERT_EQ(box.count(), 6);
    struct Case
    {
        int row;
        SettingsSchema* expected;
        bool manageChosen;
        int rowOut; // -7: left as the caller had it
    };
    const Case cases[] = {
        {0, nullptr, false, -7},                  // the title row
        {1, nullptr, false, -7},                  // a header
        {2, &store.schemas["Lecture"], false, 2}, // a profile
        {4, &store.schemas["Alto"], false, 4},
        {5, nullptr, true, 5},                    // "Manage Profiles"
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        bool manageChosen = !c.manageChosen;
        int row = -7;
        EXPECT_EQ(pick(names, c.row, manageChosen, row), c.expected);
        EXPECT_EQ(manageChosen, c.manageChosen);
        EXPECT_EQ(row, c.rowOut);
    }

    // A row without its name falls back on the kept row names.
    box.setItemData(4, QVariant(), SchemaEditorRoles::SchemaName);
    bool manageChosen = false;
    int row = 0;
    EXPECT_EQ(pick(names, 4, manageChosen, row), &store.schemas["Alto"]);
    // A profile deleted since the refill gives none.
    store.schemas.erase(QStringLiteral("Alto"));
    EXPECT_EQ(pick(names, 4, manageChosen, row), nullptr);
    EXPECT_FALSE(manageChosen);
    EXPECT_EQ(ProfileList::getSelectedProfile(names, nullptr, manageChosen, row), nullptr);
}

TEST_F(ProfileListTest, WithoutProfilesOnlyTheFixedRowsAreThereAndNeitherGivesAProfile)
{
    std::vector<QString> names{QStringLiteral("stale")};
    {
        const ProfileList list(&box);
        names = list.getRowNames();
    }
    EXPECT_EQ(texts(), (QStringList{"Settings Profiles", "Manage Profiles"}));
    EXPECT_TRUE(names.empty());
    bool manageChosen = true;
    int row = -1;
    EXPECT_EQ(pick(names, 0, manageChosen, row), nullptr);
    EXPECT_FALSE(manageChosen);
    EXPECT_EQ(pick(names, 1, manageChosen, row), nullptr);
    EXPECT_TRUE(manageChosen);
    // A second list over the same combo replaces the rows.
    add("Alto", "Voice");
    const ProfileList again(&box);
    EXPECT_EQ(texts(), (QStringList{"Settings Profiles", "Voice", "  Alto", "Manage Profiles"}));
}

} // namespace
