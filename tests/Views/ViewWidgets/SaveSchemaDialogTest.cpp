/*
 * Checks a dialog that asks for a profile's name and for whether to rename or copy it. Three flags
 * given to the constructor decide which controls appear and what is chosen at first; the tests
 * read the result from the form's widgets and from saveAction, which is 1 for rename and 2 for
 * copy. Most checks need no open dialog. The last test runs exec() and works through answers
 * queued beforehand, because exec() does not return until the dialog is closed.
 */
#include "ViewWidgets/SaveSchemaDialog.h"
#include "ModalAnswerTestSupport.h"
#include "WidgetTestSupport.h"
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Whether the dialog's control would be seen once the dialog is.
bool shownIn(const SaveSchemaDialog& dialog, const QWidget* widget)
{
    // isVisible() would be false for the controls of a dialog that is not open yet; isVisibleTo()
    // tells whether they would show along with it.
    return widget->isVisibleTo(&dialog);
}

void clickOk(SaveSchemaDialog& dialog)
{
    // A real click, so that the dialog's own handling of OK runs, including its refusal to close.
    dialog.form().buttonBox->button(QDialogButtonBox::Ok)->click();
}

} // namespace

TEST(SaveSchemaDialogTest, ChoicesFollowWhatTheCallerOffers)
{
    struct Case
    {
        const char* what;
        bool allowOverwrite, offerRenameOrCopy, showDetails;
        bool renameChecked;
        int action;
        bool actionsShown, overwriteShown, overwriteChecked, detailsShown;
    };
    // The second flag decides about the choice of action: without it the group is hidden and
    // copying is preselected, so the action is 2 at once. The first flag shows the overwrite box,
    // which then starts checked, and the third shows description and category.
    const Case cases[] = {
        {"flat, editable", false, true, false, true, 1, true, false, false, false},
        {"categorised, editable", false, true, true, true, 1, true, false, false, true},
        {"protected: copy only", false, false, true, false, 2, false, false, false, true},
        {"overwrite offered", true, true, false, true, 1, true, true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SaveSchemaDialog dialog(QStringLiteral("Alto"), QStringLiteral("Low female voice"),
                                QStringLiteral("Female voices"), c.allowOverwrite, c.offerRenameOrCopy, c.showDetails);
        const SaveSchemaDialogForm& form = dialog.form();
        EXPECT_EQ(dialog.objectName(), QStringLiteral("SaveSchemaDialogForm"));
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Save Profile"));
        EXPECT_FALSE(dialog.windowFlags() & Qt::WindowContextHelpButtonHint);
        EXPECT_EQ(form.m_renameAction->isChecked(), c.renameChecked);
        // The two buttons exclude each other, so exactly one of them is checked at the start.
        EXPECT_EQ(form.m_copyAction->isChecked(), !c.renameChecked);
        EXPECT_EQ(dialog.saveAction, c.action);
        EXPECT_EQ(shownIn(dialog, form.m_groupBox), c.actionsShown);
        EXPECT_EQ(shownIn(dialog, form.overwritePanel), c.overwriteShown);
        EXPECT_EQ(shownIn(dialog, form.m_overwriteExistingControl), c.overwriteShown);
        EXPECT_EQ(form.m_overwriteExistingControl->isEnabled(), c.overwriteShown);
        EXPECT_EQ(dialog.isOverwriteChecked(), c.overwriteChecked);
        // The name row always; description and category only with details.
        EXPECT_TRUE(shownIn(dialog, form.label_2));
        EXPECT_TRUE(shownIn(dialog, form.m_schemaName));
        // The casts give the list elements of different widget classes one common type, which the
        // loop needs.
        for (const QWidget* detail : {static_cast<const QWidget*>(form.m_descriptionLabel),
                                      static_cast<const QWidget*>(form.m_schemaDescription),
                                      static_cast<const QWidget*>(form.m_categoryLabel),
                                      static_cast<const QWidget*>(form.m_category)})
            EXPECT_EQ(shownIn(dialog, detail), c.detailsShown) << detail->objectName().toStdString();
        EXPECT_EQ(dialog.getSchemaName(), QStringLiteral("Alto"));
        EXPECT_EQ(form.m_schemaName->selectedText(), QStringLiteral("Alto")) << "typing replaces the name";
        // With the details hidden the getter returns an empty string, although the constructor was
        // given a text; the same holds for the category.
        EXPECT_EQ(dialog.getDescription(), c.detailsShown ? QStringLiteral("Low female voice") : QString());
        EXPECT_EQ(dialog.getCategory(), c.detailsShown ? QStringLiteral("Female voices") : QString());

        if (c.offerRenameOrCopy) {
            // Copy is clicked first: in the cases with this choice Rename is already checked, so
            // clicking it first would change nothing.
            form.m_copyAction->click();
            EXPECT_EQ(dialog.saveAction, 2);
            form.m_renameAction->click();
            EXPECT_EQ(dialog.saveAction, 1);
        }
    }
}

TEST(SaveSchemaDialogTest, FormCarriesItsTextsAndTitleModes)
{
    SaveSchemaDialog dialog(QStringLiteral("x"), QString(), QString(), true, true, true);
    const SaveSchemaDialogForm& form = dialog.form();
    EXPECT_EQ(form.label_2->text(), QStringLiteral("Name:"));
    EXPECT_EQ(form.m_descriptionLabel->text(), QStringLiteral("Description:"));
    EXPECT_EQ(form.m_categoryLabel->text(), QStringLiteral("Category:"));
    EXPECT_EQ(form.m_overwriteExistingControl->text(), QStringLiteral("overwrite existing"));
    EXPECT_EQ(form.m_groupBox->title(), QStringLiteral("Save Action"));
    EXPECT_EQ(form.m_renameAction->text(), QStringLiteral("Rename"));
    EXPECT_EQ(form.m_copyAction->text(), QStringLiteral("Copy"));
    // Looks the parts up by object name, layouts included, so renaming one in the form breaks this
    // test even if the dialog looks the same.
    for (const char* name : {"verticalLayout_3", "formLayout", "verticalLayout_2", "verticalLayout", "buttonBox",
                             "m_schemaName", "m_overwriteExistingControl", "overwritePanel"})
        EXPECT_NE(dialog.findChild<QObject*>(QString::fromLatin1(name)), nullptr) << name;
    EXPECT_EQ(form.m_schemaName->minimumWidth(), 325);

    // Either mode replaces the title "Save Profile" that the constructor sets.
    dialog.setTitleMode(true);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Create New Profile"));
    dialog.setTitleMode(false);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Rename / Copy Profile"));
}

TEST(SaveSchemaDialogTest, WithoutRenameTheDialogShrinksToItsContents)
{
    SaveSchemaDialog offering(QStringLiteral("Alto"), QString(), QString(), false, true, false);
    SaveSchemaDialog copyOnly(QStringLiteral("Standard"), QString(), QString(), false, false, false);
    offering.show();
    copyOnly.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&offering));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&copyOnly));
    // Heights depend on font and style, so the dialogs are compared with each other: the one
    // without the action group has to be lower, not just have an empty space.
    EXPECT_LT(copyOnly.height(), offering.height());
    EXPECT_GE(offering.height(), 192);
    WidgetTestSupport::saveScreenArea(copyOnly.frameGeometry(), QStringLiteral("SaveSchemaDialog-copy-only"));
}

TEST(SaveSchemaDialogTest, SaveWithoutAnActionWarnsAndStaysOpen)
{
    SaveSchemaDialog dialog(QStringLiteral("Alto"), QStringLiteral("Low female voice"), QStringLiteral("Female voices"),
                            true, true, true);
    // Has to exist and have its steps queued before exec(), which blocks until the dialog closes.
    // The steps are used in order: the dialog itself first, then the warning it opens.
    ModalAnswers::Answerer answers;
    // The steps store what they see in these locals, and the checks follow after exec(). The start
    // values are chosen so that a step that did not run makes the checks fail.
    bool focusedOnName = false;
    bool openAfterWarning = false;
    QString warningTitle, warningText;
    int warningButtons = 0;
    answers.thenAs<SaveSchemaDialog>([&](SaveSchemaDialog& shown) {
        const SaveSchemaDialogForm& form = shown.form();
        // The focus arrives with the window's activation, which can come later than the step,
        // hence the wait.
        focusedOnName = WidgetTestSupport::waitFor([&] { return QApplication::focusWidget() == form.m_schemaName; });
        WidgetTestSupport::saveScreenArea(shown.frameGeometry(), QStringLiteral("SaveSchemaDialog-full"));
        // Neither action chosen: only possible when the buttons stop
        // excluding each other, but the dialog must not take it as one.
        for (QRadioButton* button : {form.m_renameAction, form.m_copyAction}) {
            // Has to come before the unchecking, since an exclusive group does not let its checked
            // button be switched off.
            button->setAutoExclusive(false);
            button->setChecked(false);
        }
        // Opens the warning, which runs an event loop of its own; the second step answers it
        // there. The click returns after the box has closed, so the next line sees the state after
        // the warning.
        clickOk(shown);
        openAfterWarning = shown.isVisible();
        // With an action chosen the second OK is accepted and ends exec().
        form.m_copyAction->click();
        clickOk(shown);
    });
    answers.thenAs<QMessageBox>([&](QMessageBox& box) {
        warningTitle = box.windowTitle();
        warningText = box.text();
        warningButtons = int(box.buttons().size());
        box.button(QMessageBox::Ok)->click();
    });
    ASSERT_EQ(dialog.exec(), QDialog::Accepted);
    EXPECT_TRUE(answers.allAnswered());
    EXPECT_EQ(answers.unexpected, 0);
    EXPECT_TRUE(focusedOnName);
    EXPECT_EQ(warningTitle, QStringLiteral("Error"));
    EXPECT_EQ(warningText, QStringLiteral("Please select a Save Action before trying to save the new profile."));
    EXPECT_EQ(warningButtons, 1);
    EXPECT_TRUE(openAfterWarning);
    // The action is the one clicked after the warning, and the refused attempt has not touched the
    // overwrite box.
    EXPECT_EQ(dialog.saveAction, 2);
    EXPECT_TRUE(dialog.isOverwriteChecked());
}
