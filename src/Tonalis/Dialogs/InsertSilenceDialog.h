#pragma once
#include <QDate>
#include <QDateTime>
#include <QDialog>
#include <memory>

class FileSession;

namespace Ui {
class InsertSilenceDialog;
}

// Asks how much silence the Edit menu's insert-silence command inserts at
// the cursor, offering the duration used last ("insertSilenceLength"). OK
// inserts it into the session as one undoable edit and remembers it; Cancel
// changes nothing. Durations run from 0 to 23h59m59s.999.
//
// The edit shows the duration as a time of day counted from midnight. Both
// are in UTC: a local midnight on a day the clocks change would make the
// hours around the change count one hour more or less.
class InsertSilenceDialog : public QDialog
{
    Q_OBJECT

public:
    // session (not owned) holds the options and takes the silence; without
    // one the dialog starts at zero and OK changes nothing.
    InsertSilenceDialog(FileSession* session, QWidget* parent);
    // The same, counting from midnight of baseDay instead of today.
    InsertSilenceDialog(FileSession* session, QWidget* parent, const QDate& baseDay);
    ~InsertSilenceDialog() override;

public slots:
    void OnOK();

private:
    std::unique_ptr<Ui::InsertSilenceDialog> ui;
    FileSession* session;
    // Midnight (UTC) of the day the duration counts from.
    QDateTime baseTime;
};
