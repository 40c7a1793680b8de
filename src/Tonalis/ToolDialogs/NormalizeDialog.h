#pragma once
#include <QDialog>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>

class FileSession;
class QComboBox;
class QLabel;
class QLineEdit;

namespace Ui {
class NormalizeDialog;
}

// Asks for the level the loudest sample of a range is brought to, showing
// the range and its present peak level. The range is the session's
// selection, or the whole file without one; the document view runs the
// dialog only when the range holds frames, and after Accepted asks the
// session to normalize to getTargetLevelDb().
//
// The proposals are the fixed levels -0.1, -0.5, -1, -2 and -3 dB and the
// level accepted last (the options record's normalizeToDB), each written
// "%.1f dB" with a "." whatever the locale, listed in plain character order
// without duplicates; the stored level is selected. Accepting reads the
// number at the start of the chosen text back (C locale) and keeps it in
// the main options record as the next proposal. A stored level that is not
// a finite number is not proposed; the default -0.5 is selected instead.
//
// GUI thread only. The session must outlive the dialog; without a session
// the range is empty and the current maximum is not measured.
class NormalizeDialog : public QDialog
{
    Q_OBJECT

public:
    NormalizeDialog(FileSession* session, QWidget* parent);
    ~NormalizeDialog() override;

    // The range, in frames.
    int32_t getRangeStart() const { return rangeStart; }
    int32_t getRangeEnd() const { return rangeEnd; }
    // The target peak level, in dB (0 is full scale): the stored proposal
    // until the dialog is accepted, then the chosen one.
    double getTargetLevelDb() const { return targetLevelDb; }

    // "%.1f dB" of a level, always with a "." (minus infinity gives "-inf dB").
    static QString formatLevel(double dB);
    // The proposal texts for a stored level, in the order listed.
    static QStringList proposals(double storedDb);
    // The decimal number at the start of a text, read in the C locale; 0
    // when it starts with none.
    static double leadingNumber(const QString& text);

    QLabel* getTimeRangeLabel() const;
    QLineEdit* getCurrentAmplitudeCtrl() const;
    QComboBox* getNewAmplitudeCtrl() const;

protected:
    // Fills the range label, the current maximum and the proposals.
    virtual void OnInitDialog();

protected slots:
    // Takes the chosen level; connected to accepted().
    virtual void OnOK();

private:
    std::unique_ptr<Ui::NormalizeDialog> ui;
    FileSession* session = nullptr;
    int32_t rangeStart = 0;
    int32_t rangeEnd = 0;
    double targetLevelDb = -0.5;
};
