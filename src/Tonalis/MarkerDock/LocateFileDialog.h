#pragma once
#include <QDialog>
#include <memory>

class QDialogButtonBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QToolButton;
namespace Ui {
class LocateFileDialog;
}

// Asks what to do about a marked file that is no longer where the marker
// database has it: delete its markers from the database, or give its new
// location. It only collects the choice and the path, checking the path as
// it is typed: OK takes an absolute path to a regular file that the
// database does not know yet. The caller acts on the answer. GUI thread
// only.
class LocateFileDialog : public QDialog
{
    Q_OBJECT
public:
    // Starts with the new location chosen and the field empty.
    LocateFileDialog(const QString& fullPath, const QString& fileName, QWidget* parent = nullptr);
    ~LocateFileDialog() override;

    QPushButton* okButton() const { return okButtonPtr; }

public slots:
    // A folder chooser; the picked folder joined with the file's name
    // becomes the new location.
    void OnClickedBrowseButton();
    void OnBnClickedRadioAction();
    void OnBnClickedRadioActionRemove();
    void OnEnChangeNewLocation();

private:
    void enableLocationControls(bool enable);
    void onChoiceChanged();

    std::unique_ptr<Ui::LocateFileDialog> ui;

public:
    // The form's widgets by their object names. After Accepted the caller
    // reads m_deleteRadio and, when it is not checked, m_newLocationCtrl.
    QLabel* m_topMessage;
    QLineEdit* m_originalLocation;
    QRadioButton* m_deleteRadio;
    QRadioButton* m_newRadio;
    QLineEdit* m_newLocationCtrl;
    QToolButton* m_browseButton;
    QLabel* m_fileExistsWarningCtrl;
    QDialogButtonBox* buttonBox;

private:
    QPushButton* okButtonPtr;
    QString fileName;
};
