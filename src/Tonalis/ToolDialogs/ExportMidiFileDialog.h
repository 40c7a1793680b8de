#pragma once
#include <QDialog>
#include <QString>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;

// "Export Midi File": the file the slider tones are written to and the two
// MIDI options of the main options record (midiExport: 0 the fundamental
// only, 1 with its overtones; midiExportRoundToPianoNotes). The file
// chooser opens by itself once the dialog runs, from a zero-delay timer;
// cancelling it, then or later from "...", rejects the whole dialog. The
// name field only shows the chosen path: it cannot be typed into.
//
// The options are read at construction and stored only when the dialog is
// accepted (Save); Cancel and a cancelled chooser leave them alone.
//
// The dialog is a top-level window of its own: the parent is not passed on.
// GUI thread only; needs the current engine for the options.
class ExportMidiFileDialog : public QDialog
{
    Q_OBJECT
public:
    explicit ExportMidiFileDialog(QWidget* parent);
    ~ExportMidiFileDialog() override;

    // The chosen path with forward slashes.
    QString getFileName() const;

public slots:
    void OnBnClickedSelectFile();
    void OnFileNameOK();

private:
    // The mode read at construction.
    int midiExport = 1;
    QLineEdit* fileNameEdit = nullptr;
    QPushButton* fileNameBrowse = nullptr;
    QComboBox* optionsList = nullptr;
    QCheckBox* roundToPianoNotes = nullptr;
};
