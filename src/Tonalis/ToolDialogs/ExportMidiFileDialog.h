#pragma once
#include <QDialog>
#include <QString>

class QDialogButtonBox;
class QLineEdit;
class QPushButton;

// Asks for the MIDI file the slider tones are written to: a file-name field
// ("fileNameEdit"), a browse button ("browseButton") with a save dialog, and
// OK, which is enabled only while the field names a file. exec() answers 1
// when accepted.
//
// GUI thread only.
class ExportMidiFileDialog : public QDialog
{
    Q_OBJECT
public:
    explicit ExportMidiFileDialog(QWidget* parent);
    ~ExportMidiFileDialog() override;

    // The field's text, trimmed, with forward slashes.
    QString getFileName() const;

private slots:
    void browse();
    void updateOkButton();

private:
    QLineEdit* fileNameEdit = nullptr;
    QPushButton* browseButton = nullptr;
    QDialogButtonBox* buttons = nullptr;
};
