#include "Dialogs/ProfileManagerDlg.h"
#include "Dialogs/SaveProfileDialog.h"
#include "Settings/SettingsSchema.h"
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

class ProfileDialogsTest : public testing::Test
{
protected:
    void SetUp() override
    {
        saved = getSettingsSchemaManager();
        SettingsSchemaManager& store = getSettingsSchemaManager();
        store.schemas.clear();
        store.currentSchema = nullptr;
        store.currentName.clear();
        SettingsSchema shipped;
        shipped.isDefault = true;
        store.schemas["Shipped"] = shipped;
        SettingsSchema own;
        store.schemas["Own"] = own;
        SettingsSchema other;
        store.schemas["Other"] = other;
        store.setCurrentSchema(QStringLiteral("Other"));
    }

    void TearDown() override { getSettingsSchemaManager() = saved; }

    static void select(ProfileManagerDlg& dialog, const QString& name)
    {
        const QList<QListWidgetItem*> found = dialog.getList()->findItems(name, Qt::MatchExactly);
        ASSERT_EQ(found.size(), 1);
        dialog.getList()->setCurrentItem(found.front());
    }

    SettingsSchemaManager saved;
};

TEST_F(ProfileDialogsTest, TheManagerDeletesOnlyUsersProfilesAndKeepsTheCurrentOne)
{
    ProfileManagerDlg dialog;
    EXPECT_EQ(dialog.getList()->count(), 3);
    select(dialog, "Shipped");
    EXPECT_FALSE(dialog.getDeleteButton()->isEnabled());
    select(dialog, "Own");
    ASSERT_TRUE(dialog.getDeleteButton()->isEnabled());
    dialog.getDeleteButton()->click();
    SettingsSchemaManager& store = getSettingsSchemaManager();
    EXPECT_EQ(store.schemas.count(QStringLiteral("Own")), 0u);
    EXPECT_EQ(dialog.getList()->count(), 2);
    EXPECT_EQ(store.currentName, "Other");
    EXPECT_EQ(store.currentSchema, &store.schemas["Other"]);
    QDir().mkpath(QStringLiteral(LUMO_TEST_RESULTS_DIR));
    dialog.grab().save(QStringLiteral(LUMO_TEST_RESULTS_DIR "/ProfileManagerDlg.png"));
}

TEST_F(ProfileDialogsTest, SavingAddsAProfileUnderAFreeNameAndAnEmptyNameSavesNothing)
{
    SettingsSchemaManager& store = getSettingsSchemaManager();
    {
        SaveProfileDialog dialog;
        dialog.getNameEdit()->setText(QStringLiteral("   "));
        dialog.accept();
        EXPECT_EQ(dialog.result(), QDialog::Rejected);
        EXPECT_EQ(store.schemas.size(), 3u);
    }
    {
        SaveProfileDialog dialog;
        dialog.getNameEdit()->setText(QStringLiteral("Own"));
        dialog.accept();
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        EXPECT_FALSE(dialog.wantsProfileManager());
    }
    // The existing profile stays; the new one gets a numbered name.
    EXPECT_EQ(store.schemas.size(), 4u);
    EXPECT_EQ(store.schemas.count(QStringLiteral("Own1")), 1u);
    {
        SaveProfileDialog dialog;
        QPushButton* manage = dialog.findChild<QPushButton*>(QStringLiteral("ManageProfiles"));
        ASSERT_NE(manage, nullptr);
        manage->click();
        EXPECT_TRUE(dialog.wantsProfileManager());
        EXPECT_EQ(store.schemas.size(), 4u);
    }
}

} // namespace
