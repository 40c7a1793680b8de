#pragma once
#include <QDialog>
#include <QString>
#include <memory>

class QCheckBox;
class QDialogButtonBox;
class QFormLayout;
class QGroupBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QVBoxLayout;

// The controls of the save-preset dialog, built in code with the object
// names its form gives them. The dialog owns it.
struct SaveSchemaDialogForm
{
    void setupUi(QDialog* dialog);
    // The texts, in the translation context "SaveSchemaDialogForm".
    void retranslateUi(QDialog* dialog);

    QVBoxLayout* verticalLayout_3 = nullptr;
    QFormLayout* formLayout = nullptr;
    QLabel* label_2 = nullptr;
    QLineEdit* m_schemaName = nullptr;
    QLabel* m_descriptionLabel = nullptr;
    QLineEdit* m_schemaDescription = nullptr;
    QLabel* m_categoryLabel = nullptr;
    QLineEdit* m_category = nullptr;
    QWidget* overwritePanel = nullptr;
    QVBoxLayout* verticalLayout_2 = nullptr;
    QCheckBox* m_overwriteExistingControl = nullptr;
    QGroupBox* m_groupBox = nullptr;
    QVBoxLayout* verticalLayout = nullptr;
    QRadioButton* m_renameAction = nullptr;
    QRadioButton* m_copyAction = nullptr;
    QDialogButtonBox* buttonBox = nullptr;
};

// The small modal dialog that asks for a preset's name (and, for
// categorised presets, its description and category) and whether the
// current preset is given that name (rename) or copied under it. It only
// collects the answers; the caller carries them out after an accepted
// dialog, reading saveAction and the texts. It does not check the name: an
// empty one comes back as entered. GUI thread only.
class SaveSchemaDialog : public QDialog
{
    Q_OBJECT
public:
    enum SaveAction
    {
        NoAction = 0,
        Rename = 1,
        Copy = 2
    };

    // Without offerRenameOrCopy only a copy is possible: "Copy" is chosen
    // and the choice is hidden. Without allowOverwrite the "overwrite
    // existing" box is hidden, off and disabled; with it, it shows ticked.
    // Without showDetails only the name row is shown.
    SaveSchemaDialog(const QString& name, const QString& description, const QString& category,
                     bool allowOverwrite, bool offerRenameOrCopy, bool showDetails, QWidget* parent = nullptr);
    ~SaveSchemaDialog() override;

    // Title "Create New Profile" (true) or "Rename / Copy Profile" (false);
    // without a call it stays "Save Profile".
    void setTitleMode(bool createNew);

    // The texts as the user left them.
    QString getSchemaName() const;
    QString getDescription() const;
    QString getCategory() const;
    bool isOverwriteChecked() const;

    const SaveSchemaDialogForm& form() const { return *ui; }

    // Rename or Copy; read by the caller after an accepted dialog.
    int saveAction = NoAction;

public slots:
    // OK: accepts when a save action is chosen; otherwise says so in a
    // warning box and stays open.
    void tryToSave();
    void OnBnClickedRename();
    void OnBnClickedSaveCopy();

protected:
    // Sets up the choices from the constructor's arguments; run by the
    // constructor.
    virtual void OnInitDialog();

private:
    std::unique_ptr<SaveSchemaDialogForm> ui;
    bool allowOverwrite = false;
    bool offerRenameOrCopy = false;
};
