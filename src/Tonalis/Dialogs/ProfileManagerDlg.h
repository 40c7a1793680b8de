#pragma once
#include <QDialog>

class QListWidget;
class QPushButton;

// The profile manager: the profiles of the process-wide profile store by
// name, one of them deletable at a time (read-only and shipped profiles
// stay), exported to or imported from a profile file. Modal, without the
// context-help button.
class ProfileManagerDlg : public QDialog
{
    Q_OBJECT

public:
    explicit ProfileManagerDlg(QWidget* parent = nullptr);

    QListWidget* getList() const { return list; }
    QPushButton* getDeleteButton() const { return deleteButton; }
    QPushButton* getExportButton() const { return exportButton; }
    QPushButton* getImportButton() const { return importButton; }

public slots:
    // Deletes the chosen profile when the store allows it, then lists again.
    void deleteSelected();
    // Asks for a file and writes the chosen profile to it
    // (ProfileFiles::exportProfileToFile); nothing without a chosen profile
    // or when the dialog is cancelled.
    void OnBnClickedExporttofile();
    // Asks for a profile file and imports it into the store
    // (ProfileFiles::importProfileFromFile with its message), then lists
    // again with the store's current profile chosen.
    void OnBnClickedImportfromfile();

private:
    void fill();
    void updateButtons();

    QListWidget* list;
    QPushButton* deleteButton;
    QPushButton* exportButton;
    QPushButton* importButton;
};
