// The dialog answerer itself: a typed name must be what the dialog answers,
// also when the dialog still has the file it was opened on selected and its
// name field has no focus (as on a loaded X server, where the focus comes
// late). Otherwise a Save As test saves over the old file now and then.
#include "Tonalis/DocumentView/ModalDialogTestSupport.h"
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QPushButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

TEST(ModalDialogAnswererTest, TypedNameWinsOverTheSelectedRowWithoutFocus)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    for (const char* name : {"old.wav", "other.wav"}) {
        QFile file(folder.filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }

    QFileDialog dialog(nullptr, QStringLiteral("Save As"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setDirectory(folder.path());
    dialog.selectFile(QStringLiteral("old.wav"));
    // What a late focus leaves: the row selected, the name field unfocused.
    QPushButton elsewhere(&dialog);
    dialog.show();
    ModalDialogs::waitForOpenedFileSelection(dialog);
    auto* list = dialog.findChild<QAbstractItemView*>(QStringLiteral("listView"));
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(list->selectionModel()->hasSelection()) << "the opened file's row is selected";
    elsewhere.setFocus();

    const QString typed = QDir(folder.path()).filePath(QStringLiteral("new.wav"));
    // Cancels a question whether to replace old.wav, should one come.
    ModalDialogs::Answerer answers;
    ModalDialogs::typeAndAccept(dialog, typed);
    EXPECT_TRUE(answers.shown.empty()) << ModalDialogs::describe(answers.shown);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.selectedFiles(), QStringList{typed});
}

} // namespace
