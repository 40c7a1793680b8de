#pragma once
#include <QDialog>
#include <cstdint>

class FileSession;
class QDoubleSpinBox;

// Asks for the level the loudest sample of a range is brought to. The range
// is the session's selection, or the whole file without one; the document
// view runs the dialog only when the range holds frames.
class NormalizeDialog : public QDialog
{
    Q_OBJECT

public:
    NormalizeDialog(FileSession* session, QWidget* parent);

    // The range, in frames.
    int32_t getRangeStart() const { return rangeStart; }
    int32_t getRangeEnd() const { return rangeEnd; }
    // The chosen peak level, in dB (0 is full scale).
    double getTargetLevelDb() const;
    QDoubleSpinBox* getLevelBox() const { return level; }

private:
    int32_t rangeStart = 0;
    int32_t rangeEnd = 0;
    QDoubleSpinBox* level = nullptr;
};
