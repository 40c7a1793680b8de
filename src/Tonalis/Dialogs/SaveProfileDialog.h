#pragma once
#include <QDialog>

class QLineEdit;

// Saves the current settings as a new profile of the process-wide profile
// store under the name typed in; "Manage Profiles..." closes it asking for
// the profile manager instead. Modal, without the context-help button.
class SaveProfileDialog : public QDialog
{
    Q_OBJECT

public:
    explicit SaveProfileDialog(QWidget* parent = nullptr);

    // True when the dialog closed asking for the profile manager.
    bool wantsProfileManager() const { return openProfileManager; }
    QLineEdit* getNameEdit() const { return nameEdit; }

public slots:
    // Captures the settings under the name (made unique) and closes; an
    // empty name saves nothing.
    void accept() override;
    void openManager();

private:
    QLineEdit* nameEdit;
    bool openProfileManager = false;
};
