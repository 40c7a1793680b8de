#pragma once
#include "Util/FrameRange.h"
#include <QDateTime>
#include <QDateTimeEdit>
#include <QDialog>
#include <memory>

class FileSession;
namespace Ui {
class SetSelectionDialog;
}

// A time field that keeps its current section when it gets the focus back
// (a plain one selects its first section).
class QDateTimeEdit2 : public QDateTimeEdit
{
    Q_OBJECT

public:
    explicit QDateTimeEdit2(QWidget* parent = nullptr) : QDateTimeEdit(parent) {}

protected:
    void focusInEvent(QFocusEvent* event) override;
};

// Start, end and length of a file's time selection as hours, minutes,
// seconds and milliseconds. Every change is applied at once, so the views
// follow while the user types; OK keeps the selection and puts the time
// cursor at its start, Cancel gives back the selection the dialog found.
//
// The fields show a duration as a time of day after midnight in UTC, so a
// day on which local clocks change does not shift them by an hour.
class SetSelectionDialog : public QDialog
{
    Q_OBJECT

public:
    SetSelectionDialog(FileSession* session, QWidget* parent);
    ~SetSelectionDialog() override;

    QDateTimeEdit* startField() const;
    QDateTimeEdit* endField() const;
    QDateTimeEdit* lengthField() const;

    // Makes the document views show this dialog for their set-selection
    // command.
    static void install();

public slots:
    void OnInitDialog();
    void OnChangeSelStart();
    void OnChangeSelEnd();
    void OnChangeSelLength();
    virtual void OnOK();
    virtual void OnCancel();

private:
    double fieldSeconds(const QDateTimeEdit* field) const;
    void showSeconds(QDateTimeEdit* field, double seconds) const;
    int32_t toFrames(double seconds) const;
    void applySelection(double start, double end) const;

    std::unique_ptr<Ui::SetSelectionDialog> ui;
    FileSession* session = nullptr;
    FrameRange originalSelection{0, 0};
    QDateTime baseTime;
};

// Makes the document views show their dialogs: set selection and insert
// silence. The window that hosts the views calls it once.
void installDocumentViewDialogs();
