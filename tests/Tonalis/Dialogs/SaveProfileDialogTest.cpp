#include "Dialogs/SaveProfileDialog.h"
#include "Settings/SettingsSchema.h"
#include "Support/TestScreenshots.h"
#include "Tonalis/DocumentView/ModalDialogTestSupport.h"
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// The dialog with the application's part recorded instead of done.
class RecordingSaveProfileDialog : public SaveProfileDialog
{
public:
    using SaveProfileDialog::SaveProfileDialog;

    struct Capture
    {
        QString name;     // the profile captured into
        int64_t included; // its sections at that moment
    };
    std::vector<Capture> captures;
    int savedFiles = 0;
    QStringList helpTopics;

protected:
    void captureApplicationSettings(SettingsSchema& profile) override
    {
        captures.push_back({getWorkingCopy().currentName, profile.included});
        EXPECT_EQ(&profile, getWorkingCopy().currentSchema);
    }
    void saveUserSettingsFile() override { ++savedFiles; }
    void showHelpTopic(const QString& topic) override { helpTopics << topic; }
};

// The process-wide profile store with the test's own profiles: "Shipped"
// (read-only, two sections, one with a stored text), "Mine" (current,
// writable, marked default), "Secret" (hidden). Given back after.
class SaveProfileDialogTest : public testing::Test
{
protected:
    void SetUp() override
    {
        saved = getSettingsSchemaManager();
        fill();
    }

    void TearDown() override { getSettingsSchemaManager() = saved; }

    // The test's profiles, afresh.
    static void fill()
    {
        SettingsSchemaManager& store = getSettingsSchemaManager();
        store.schemas.clear();
        store.displayNames.clear();
        store.hiddenNames = {QStringLiteral("Secret")};
        store.categoryOrder.clear();

        SettingsSchema shipped;
        shipped.readOnly = true;
        shipped.category = "Voice";
        shipped.description = "Factory voice";
        shipped.included = (int64_t(1) << 0) | (int64_t(1) << 2);
        shipped.contentDescription[0] = "Linear, 50 Hz to 5 kHz";
        shipped.tag = "{shipped}";
        store.schemas["Shipped"] = shipped;

        SettingsSchema mine;
        mine.isDefault = true;
        mine.category = "Own";
        mine.description = "My voice";
        mine.included = int64_t(1) << 7;
        mine.tag = "{mine}";
        store.schemas["Mine"] = mine;

        SettingsSchema secret;
        secret.category = "Own";
        store.schemas["Secret"] = secret;
        store.setCurrentSchema(QStringLiteral("Mine"));
    }

    static SettingsSchemaManager& store() { return getSettingsSchemaManager(); }

    static QStringList rowTexts(const QListWidget& list)
    {
        QStringList texts;
        for (int i = 0; i < list.count(); ++i)
            texts << list.item(i)->text();
        return texts;
    }

    static QList<int> checkedSections(const QListWidget& list)
    {
        QList<int> sections;
        for (int i = 0; i < list.count(); ++i) {
            if (list.item(i)->checkState() == Qt::Checked)
                sections << list.item(i)->data(Qt::UserRole).toInt();
        }
        return sections;
    }

    // A user's pick of the profile's row in the combo.
    static void pick(SaveProfileDialog& dialog, const QString& name)
    {
        const int row = dialog.schemeList->findData(name, SchemaEditorRoles::SchemaName);
        ASSERT_GE(row, 0) << name.toStdString();
        dialog.schemeList->setCurrentIndex(row);
        emit dialog.schemeList->activated(row);
    }

    static void saveScreenshot(QWidget& widget, const QString& name)
    {
        QCoreApplication::processEvents();
        saveTestScreenshot(widget, name);
    }

    SettingsSchemaManager saved;
};

const QStringList allSectionTitles{"Time Zoom",          "Inner Window Layout", "Analyzer Settings",
                                   "Analyzer View",      "Spectrum Colormap",   "Frequency Scale",
                                   "Rulers and Filters", "Slider Settings",     "Slider Layout",
                                   "Fundamental Ranges", "Analysis View",       "Fonts and Colors"};

TEST_F(SaveProfileDialogTest, OpensOnAFreshUserProfileNameWithEveryOfferedSectionTicked)
{
    RecordingSaveProfileDialog dialog;
    EXPECT_EQ(dialog.getNameEdit()->text(), "User Profile");
    EXPECT_EQ(rowTexts(*dialog.m_properties), allSectionTitles);
    EXPECT_EQ(checkedSections(*dialog.m_properties), (QList<int>{1, 3, 12, 2, 4, 0, 11, 9, 10, 13, 14, 7}));
    // The current profile is the one being composed; hidden ones are not offered.
    EXPECT_EQ(dialog.getWorkingCopy().currentName, "Mine");
    EXPECT_EQ(dialog.getComposedProfile().description, "My voice");
    EXPECT_EQ(dialog.schemeList->findData(QStringLiteral("Secret"), SchemaEditorRoles::SchemaName), -1);
    EXPECT_EQ(dialog.schemeList->itemData(dialog.schemeList->findData(QStringLiteral("Shipped"),
                                                                      SchemaEditorRoles::SchemaName),
                                          SchemaEditorRoles::Description)
                  .toString(),
              "Factory voice");

    // The form.
    EXPECT_EQ(dialog.windowTitle(), "Save Profile");
    EXPECT_FALSE(dialog.windowFlags() & Qt::WindowContextHelpButtonHint);
    EXPECT_TRUE(dialog.schemeList->isEditable());
    EXPECT_EQ(dialog.schemeList->toolTip(), "Enter a new profile name, or select an existing profile to overwrite it.");
    EXPECT_EQ(dialog.m_advancedButton->text(), "Advanced Profile Settings...");
    EXPECT_EQ(dialog.buttonBox->button(QDialogButtonBox::Save)->text(), "Write application settings to profile..");
    EXPECT_NE(dialog.buttonBox->button(QDialogButtonBox::Help), nullptr);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    EXPECT_FALSE(dialog.helpButtonMacContainer->isVisible());
    saveScreenshot(dialog, QStringLiteral("SaveProfileDialog"));
    dialog.buttonBox->button(QDialogButtonBox::Help)->click();
    EXPECT_EQ(dialog.helpTopics, QStringList{"main_profile-manager.html"});
    EXPECT_EQ(dialog.savedFiles, 0);

    // A profile of that name makes the field start on the numbered name.
    store().schemas["User Profile"] = SettingsSchema();
    const RecordingSaveProfileDialog second;
    EXPECT_EQ(second.getNameEdit()->text(), "User Profile1");
}

TEST_F(SaveProfileDialogTest, PickingAReadOnlyProfileOffersItsNumberedNameAndSavingCreatesItQuietly)
{
    ModalDialogs::Answerer answers;
    answers.box(QMessageBox::Ok);
    RecordingSaveProfileDialog dialog;
    pick(dialog, "Shipped");
    EXPECT_EQ(dialog.getNameEdit()->text(), "Shipped1");
    // The rows show the picked profile's sections and their stored text.
    EXPECT_EQ(checkedSections(*dialog.m_properties), (QList<int>{2, 0}));
    EXPECT_EQ(dialog.m_properties->item(5)->text(), "Frequency Scale: Linear, 50 Hz to 5 kHz");
    EXPECT_EQ(dialog.m_properties->item(3)->text(), "Analyzer View");

    dialog.OnBnClickedWriteSettingsToProfile();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_FALSE(dialog.m_openAdvanced);
    // Only the success box: no name conflict was there.
    ASSERT_EQ(answers.shown.size(), 1u) << ModalDialogs::describe(answers.shown);
    EXPECT_EQ(answers.shown[0].title, "Success");
    EXPECT_EQ(answers.shown[0].text, "The current application settings were saved into the profile\n\"Shipped1\".");

    ASSERT_EQ(store().schemas.count(QStringLiteral("Shipped1")), 1u);
    const SettingsSchema& created = store().schemas.at(QStringLiteral("Shipped1"));
    EXPECT_EQ(created.included, (int64_t(1) << 0) | (int64_t(1) << 2));
    EXPECT_EQ(created.category, "Voice");
    EXPECT_FALSE(created.readOnly);
    // A profile of its own: exporting it and importing it again must not
    // find the one it was made from.
    EXPECT_NE(created.tag, "{shipped}");
    EXPECT_FALSE(created.tag.isEmpty());
    const SettingsSchema& original = store().schemas.at(QStringLiteral("Shipped"));
    EXPECT_TRUE(original.readOnly);
    EXPECT_EQ(original.tag, "{shipped}");
    EXPECT_EQ(store().currentName, "Shipped1");
    ASSERT_EQ(dialog.captures.size(), 1u);
    EXPECT_EQ(dialog.captures[0].name, "Shipped1");
    EXPECT_EQ(dialog.captures[0].included, created.included);
    EXPECT_EQ(dialog.savedFiles, 1);
}

TEST_F(SaveProfileDialogTest, ATypedNameCreatesOverwritesOrIsRenamedExactlyByItsLetters)
{
    struct Case
    {
        const char* picked;  // the profile picked before typing, if any
        const char* typed;
        const char* stored;  // the profile written
        bool conflict;       // the "Profile Name Conflict" box came
        size_t profiles;     // the store's size afterwards (three before)
    };
    const Case cases[] = {
        {nullptr, "Fresh", "Fresh", false, 4},
        {nullptr, "Mine", "Mine", false, 3},       // writable: overwritten
        {"Shipped", "Mine", "Mine", false, 3},     // with what the picked one held
        {nullptr, "mine", "mine", false, 4},       // another name
        {nullptr, "Shipped", "Shipped1", true, 4}, // read-only: renamed
        {"Shipped", "Shipped", "Shipped1", true, 4},
        {nullptr, "shipped", "shipped", false, 4},
        {nullptr, "  Fresh ", "Fresh", false, 4},  // the blanks are not part of the name
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        fill();
        ModalDialogs::Answerer answers;
        if (c.conflict)
            answers.box(QMessageBox::Ok);
        answers.box(QMessageBox::Ok);
        RecordingSaveProfileDialog dialog;
        if (c.picked)
            pick(dialog, QString::fromUtf8(c.picked));
        // Only the time zoom and the fonts and colours.
        for (int i = 0; i < dialog.m_properties->count(); ++i) {
            const int section = dialog.m_properties->item(i)->data(Qt::UserRole).toInt();
            dialog.m_properties->item(i)->setCheckState(section == 1 || section == 7 ? Qt::Checked : Qt::Unchecked);
        }
        dialog.getNameEdit()->setText(QString::fromUtf8(c.typed));
        dialog.OnBnClickedWriteSettingsToProfile();
        EXPECT_EQ(dialog.result(), QDialog::Accepted);

        ASSERT_EQ(answers.shown.size(), c.conflict ? 2u : 1u) << ModalDialogs::describe(answers.shown);
        if (c.conflict) {
            EXPECT_EQ(answers.shown[0].title, "Profile Name Conflict");
            EXPECT_EQ(answers.shown[0].text, "A read-only profile already exists with the name 'Shipped'. Your "
                                             "profile will be automatically renamed to 'Shipped1'.");
        }
        EXPECT_EQ(store().schemas.size(), c.profiles);
        const QString stored = QString::fromUtf8(c.stored);
        ASSERT_EQ(store().schemas.count(stored), 1u);
        const SettingsSchema& written = store().schemas.at(stored);
        EXPECT_EQ(written.included, (int64_t(1) << 1) | (int64_t(1) << 7));
        EXPECT_FALSE(written.readOnly);
        EXPECT_FALSE(written.isDefault);
        // What the last picked profile (at first the current one) held
        // comes along.
        EXPECT_EQ(written.description, c.picked ? "Factory voice" : "My voice");
        // An overwritten profile keeps its tag, a new one has its own.
        if (stored == "Mine")
            EXPECT_EQ(written.tag, "{mine}");
        else
            EXPECT_TRUE(written.tag != "{mine}" && written.tag != "{shipped}" && !written.tag.isEmpty())
                << written.tag.toStdString();
        EXPECT_EQ(store().currentName, stored);
        ASSERT_EQ(dialog.captures.size(), 1u);
        EXPECT_EQ(dialog.captures[0].name, stored);
        // The read-only profile is never written.
        EXPECT_TRUE(store().schemas.at(QStringLiteral("Shipped")).readOnly);
        EXPECT_EQ(store().schemas.at(QStringLiteral("Shipped")).included, (int64_t(1) << 0) | (int64_t(1) << 2));
    }
}

TEST_F(SaveProfileDialogTest, TheNameFieldIsTrimmedOnAPickAndNeverLeftBlank)
{
    RecordingSaveProfileDialog dialog;
    QLineEdit* edit = dialog.getNameEdit();
    // The rows are indented under their categories; the name is not.
    pick(dialog, "Mine");
    EXPECT_EQ(edit->text(), "Mine");
    EXPECT_EQ(dialog.getComposedProfile().tag, "{mine}");
    // A category header hands the pick to the profile below it.
    const int header = dialog.schemeList->findText(QStringLiteral("Voice"));
    ASSERT_GE(header, 0);
    dialog.schemeList->setCurrentIndex(header);
    emit dialog.schemeList->activated(header);
    EXPECT_EQ(dialog.schemeList->currentIndex(), header + 1);
    EXPECT_EQ(edit->text(), "Shipped1");
    EXPECT_EQ(dialog.getComposedProfile().tag, "{shipped}");
    for (const QString& blank : {QString(), QStringLiteral("   "), QStringLiteral("\t")}) {
        edit->setText(QStringLiteral("Something"));
        edit->setText(blank);
        EXPECT_EQ(edit->text(), "User Profile") << blank.size();
    }
    store().schemas["User Profile"] = SettingsSchema();
    RecordingSaveProfileDialog second;
    second.getNameEdit()->clear();
    EXPECT_EQ(second.getNameEdit()->text(), "User Profile1");
}

TEST_F(SaveProfileDialogTest, NoTickedRowStoresAProfileWithoutSections)
{
    ModalDialogs::Answerer answers;
    answers.box(QMessageBox::Ok);
    RecordingSaveProfileDialog dialog;
    for (int i = 0; i < dialog.m_properties->count(); ++i)
        dialog.m_properties->item(i)->setCheckState(Qt::Unchecked);
    // Unticking one row leaves the others as they are.
    dialog.m_properties->item(0)->setCheckState(Qt::Checked);
    dialog.m_properties->item(1)->setCheckState(Qt::Checked);
    EXPECT_EQ(checkedSections(*dialog.m_properties), (QList<int>{1, 3}));
    dialog.m_properties->item(0)->setCheckState(Qt::Unchecked);
    dialog.m_properties->item(1)->setCheckState(Qt::Unchecked);
    dialog.getNameEdit()->setText(QStringLiteral("Empty"));
    dialog.OnBnClickedWriteSettingsToProfile();
    ASSERT_EQ(store().schemas.count(QStringLiteral("Empty")), 1u);
    EXPECT_EQ(store().schemas.at(QStringLiteral("Empty")).included, 0);
    ASSERT_EQ(dialog.captures.size(), 1u);
    EXPECT_EQ(dialog.captures[0].included, 0);
}

TEST_F(SaveProfileDialogTest, AdvancedStoresWithoutCapturingAndAsksForTheManager)
{
    ModalDialogs::Answerer answers;
    RecordingSaveProfileDialog dialog;
    dialog.getNameEdit()->setText(QStringLiteral("Later"));
    dialog.m_advancedButton->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_TRUE(dialog.m_openAdvanced);
    EXPECT_TRUE(dialog.wantsProfileManager());
    EXPECT_TRUE(answers.shown.empty()) << ModalDialogs::describe(answers.shown);
    EXPECT_TRUE(dialog.captures.empty());
    EXPECT_EQ(dialog.savedFiles, 1);
    ASSERT_EQ(store().schemas.count(QStringLiteral("Later")), 1u);
    const SettingsSchema& later = store().schemas.at(QStringLiteral("Later"));
    EXPECT_EQ(later.included, ((int64_t(1) << 16) - 1) & ~((int64_t(1) << 5) | (int64_t(1) << 6) |
                                                          (int64_t(1) << 8) | (int64_t(1) << 15)));
    EXPECT_NE(later.tag, "{mine}");
    EXPECT_EQ(store().currentName, "Later");
}

TEST_F(SaveProfileDialogTest, EscapeChangesNothing)
{
    const SettingsSchemaManager before = store();
    RecordingSaveProfileDialog dialog;
    pick(dialog, "Shipped");
    dialog.getNameEdit()->setText(QStringLiteral("Never"));
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    QTest::keyClick(&dialog, Qt::Key_Escape);
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_FALSE(dialog.m_openAdvanced);
    EXPECT_EQ(dialog.savedFiles, 0);
    EXPECT_TRUE(dialog.captures.empty());
    EXPECT_EQ(store().schemas.size(), before.schemas.size());
    EXPECT_EQ(store().schemas.count(QStringLiteral("Never")), 0u);
    EXPECT_EQ(store().currentName, "Mine");
}

} // namespace
