#pragma once
#include <QDialog>

class QListWidget;
class QPushButton;

// The profile manager: the profiles of the process-wide profile store by
// name, one of them deletable at a time (read-only and shipped profiles
// stay). Modal, without the context-help button.
class ProfileManagerDlg : public QDialog
{
    Q_OBJECT

public:
    explicit ProfileManagerDlg(QWidget* parent = nullptr);

    QListWidget* getList() const { return list; }
    QPushButton* getDeleteButton() const { return deleteButton; }

public slots:
    // Deletes the chosen profile when the store allows it, then lists again.
    void deleteSelected();

private:
    void fill();
    void updateButtons();

    QListWidget* list;
    QPushButton* deleteButton;
};
