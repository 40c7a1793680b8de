#pragma once
#include <QDialog>
#include <QString>

class QCheckBox;
class QLabel;

// "Export with Hotkey": tells the user that the export settings were saved
// and which key now takes a picture, and asks whether the mouse pointer is
// drawn into those pictures. The opener sets the key text and the box,
// runs the dialog and reads the box back whatever the dialog's result.
//
// GUI thread only.
class ExportHotkeyDialog : public QDialog
{
    Q_OBJECT

public:
    explicit ExportHotkeyDialog(QWidget* parent);
    ~ExportHotkeyDialog() override;

    // The key's name in the message ("%1" of its text).
    void setHotkeyText(const QString& text);
    bool getCaptureCursor() const;
    void setCaptureCursor(bool capture);

private:
    QLabel* message = nullptr;
    QCheckBox* captureCursor = nullptr;
};
