/*
 * Tests deleting, exporting, importing and saving profiles through the manager dialog and the save
 * dialog, both of which work on one process-wide store. The fixture puts three known profiles into
 * that store, with "Other" as the current one, and restores the former content afterwards. Tests
 * press the dialog's buttons and then read the store directly, since the changes are there as soon
 * as the click returns. File dialogs and message boxes are answered by an Answerer that must be
 * given its answers before the click that opens them.
 */
#include "Dialogs/ProfileManagerDlg.h"
#include "Dialogs/SaveProfileDialog.h"
#include "Settings/SettingsSchema.h"
#include "Tonalis/DocumentView/ModalDialogTestSupport.h"
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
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
        // Taken before anything is cleared, as TearDown assigns this copy back to the store.
        saved = getSettingsSchemaManager();
        SettingsSchemaManager& store = getSettingsSchemaManager();
        store.schemas.clear();
        // The current profile is held as a pointer to a map entry, which clear() has just
        // destroyed.
        store.currentSchema = nullptr;
        store.currentName.clear();
        SettingsSchema shipped;
        shipped.isDefault = true;
        store.schemas["Shipped"] = shipped;
        SettingsSchema own;
        store.schemas["Own"] = own;
        SettingsSchema other;
        store.schemas["Other"] = other;
        // Comes after the profiles are added, because it picks one of them by name.
        store.setCurrentSchema(QStringLiteral("Other"));
    }

    void TearDown() override { getSettingsSchemaManager() = saved; }

    static void select(ProfileManagerDlg& dialog, const QString& name)
    {
        const QList<QListWidgetItem*> found = dialog.getList()->findItems(name, Qt::MatchExactly);
        // Ends this helper only. The caller goes on with the former selection, so a wrong name
        // also makes its later checks fail.
        ASSERT_EQ(found.size(), 1);
        dialog.getList()->setCurrentItem(found.front());
    }

    SettingsSchemaManager saved;
};

TEST_F(ProfileDialogsTest, TheManagerDeletesOnlyUsersProfilesAndKeepsTheCurrentOne)
{
    ProfileManagerDlg dialog;
    EXPECT_EQ(dialog.getList()->count(), 3);
    // "Shipped" is marked as a default profile, and that alone turns the delete button off here.
    select(dialog, "Shipped");
    EXPECT_FALSE(dialog.getDeleteButton()->isEnabled());
    select(dialog, "Own");
    ASSERT_TRUE(dialog.getDeleteButton()->isEnabled());
    // click() runs the handler to its end, and no Answerer is waiting: deleting a profile asks no
    // question.
    dialog.getDeleteButton()->click();
    SettingsSchemaManager& store = getSettingsSchemaManager();
    EXPECT_EQ(store.schemas.count(QStringLiteral("Own")), 0u);
    EXPECT_EQ(dialog.getList()->count(), 2);
    EXPECT_EQ(store.currentName, "Other");
    // Compares addresses: the current pointer must still lead to the entry in the store's own map
    // after another entry was erased.
    EXPECT_EQ(store.currentSchema, &store.schemas["Other"]);
    QDir().mkpath(QStringLiteral(LUMO_TEST_RESULTS_DIR));
    dialog.grab().save(QStringLiteral(LUMO_TEST_RESULTS_DIR "/ProfileManagerDlg.png"));
}

TEST_F(ProfileDialogsTest, TheManagerExportsTheChosenProfileAndImportsItBackReadOnly)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("Own.tnpr"));
    SettingsSchemaManager& store = getSettingsSchemaManager();
    // Bits 1, 3 and 12, which is 2 + 8 + 4096 = 4106. After the import they must come back as the
    // three section names checked near the end of this test.
    store.schemas["Own"].included = (int64_t(1) << 1) | (int64_t(1) << 3) | (int64_t(1) << 12);
    store.schemas["Own"].tag = QStringLiteral("own-tag");

    ProfileManagerDlg dialog;
    dialog.show();
    {
        // Without a chosen profile there is nothing to export.
        dialog.getList()->setCurrentRow(-1);
        EXPECT_FALSE(dialog.getExportButton()->isEnabled());
        ModalDialogs::Answerer answers;
        // Called directly because click() does nothing on a disabled button, and the handler must
        // cope without a selection by itself.
        dialog.OnBnClickedExporttofile();
        EXPECT_TRUE(answers.shown.empty()) << ModalDialogs::describe(answers.shown);
    }
    select(dialog, "Own");
    {
        ModalDialogs::Answerer answers;
        // A null file name stands for a cancelled file dialog.
        answers.file(QString());
        dialog.getExportButton()->click();
        EXPECT_FALSE(QFile::exists(file)) << "a cancelled dialog writes nothing";
    }
    {
        ModalDialogs::Answerer answers;
        answers.file(file);
        // The callback runs while the box is open, the one moment at which it can be photographed.
        answers.box(QMessageBox::Ok, [] {
            if (QWidget* box = QApplication::activeModalWidget())
                box->grab().save(QStringLiteral(LUMO_TEST_RESULTS_DIR "/ProfileManagerDlg-exported.png"));
        });
        dialog.getExportButton()->click();
        ASSERT_EQ(answers.shown.size(), 2u) << ModalDialogs::describe(answers.shown);
        EXPECT_EQ(answers.shown[0].kind, QStringLiteral("file"));
        EXPECT_EQ(answers.shown[0].title, QStringLiteral("Export File"));
        EXPECT_EQ(answers.shown[1].title, QStringLiteral("Success"));
        EXPECT_EQ(answers.shown[1].text,
                  QStringLiteral("The profile \"Own\" was written to the file\n\"%1\".").arg(file));
        ASSERT_TRUE(QFile::exists(file));
    }

    // With the profile gone from the store, whatever the import brings back must come from the
    // file.
    dialog.getDeleteButton()->click();
    ASSERT_EQ(store.schemas.count(QStringLiteral("Own")), 0u);
    {
        ModalDialogs::Answerer answers;
        answers.file(file);
        answers.box(QMessageBox::Ok);
        dialog.getImportButton()->click();
        ASSERT_EQ(answers.shown.size(), 2u) << ModalDialogs::describe(answers.shown);
        EXPECT_EQ(answers.shown[0].title, QStringLiteral("Import File"));
        EXPECT_EQ(answers.shown[1].text, QStringLiteral("Successfully imported the profile\n\"Own\"."));
    }
    ASSERT_EQ(store.schemas.count(QStringLiteral("Own")), 1u);
    const SettingsSchema& imported = store.schemas.at(QStringLiteral("Own"));
    // The exported profile was editable, so the read-only mark is set by the import. It is also
    // the reason why the delete button is off at the end.
    EXPECT_TRUE(imported.readOnly);
    EXPECT_EQ(imported.tag, QStringLiteral("own-tag"));
    EXPECT_EQ(imported.getCategoryOrSections(), QStringLiteral("Time Zoom+Inner Window Layout+Analyzer Settings"));
    // "Other" was current until now, so importing also switches the current profile.
    EXPECT_EQ(store.currentName, QStringLiteral("Own"));
    ASSERT_NE(dialog.getList()->currentItem(), nullptr);
    EXPECT_EQ(dialog.getList()->currentItem()->text(), QStringLiteral("Own"));
    EXPECT_FALSE(dialog.getDeleteButton()->isEnabled());
    QDir().mkpath(QStringLiteral(LUMO_TEST_RESULTS_DIR));
    dialog.grab().save(QStringLiteral(LUMO_TEST_RESULTS_DIR "/ProfileManagerDlg-imported.png"));
}

TEST_F(ProfileDialogsTest, SavingAddsAProfileUnderAFreeNameAndAnEmptyNameSavesNothing)
{
    SettingsSchemaManager& store = getSettingsSchemaManager();
    {
        SaveProfileDialog dialog;
        dialog.getNameEdit()->setText(QStringLiteral("   "));
        dialog.accept();
        // Rejected is also the result a QDialog starts with, so this alone does not tell whether
        // the dialog closed; together with the unchanged count it shows that blanks were not
        // accepted as a name.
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
    // "Own" is taken, so the copy becomes "Own1" and the store grows from three profiles to four.
    EXPECT_EQ(store.schemas.count(QStringLiteral("Own1")), 1u);
    {
        SaveProfileDialog dialog;
        QPushButton* manage = dialog.findChild<QPushButton*>(QStringLiteral("ManageProfiles"));
        ASSERT_NE(manage, nullptr);
        // This way out asks for the manager and saves nothing, which leaves the count at four.
        manage->click();
        EXPECT_TRUE(dialog.wantsProfileManager());
        EXPECT_EQ(store.schemas.size(), 4u);
    }
}

} // namespace
