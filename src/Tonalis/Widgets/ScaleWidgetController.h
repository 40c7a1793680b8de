#pragma once
#include <QObject>
#include <QPointer>

class LinLogConverter;
class NumericEditButton;
class NumericEditSpinBox;
class QComboBox;

// Ties the tool bar's frequency-range controls to one frequency axis: the
// lowest and highest note combos and the scale minimum and maximum (each a
// spin box with its slider button). A change in any of them moves the
// axis's range, refreshes the others and emits commitScaleChange; a change
// of the axis from elsewhere reaches the controls through onChangeScaleText.
//
// Every one of the six widgets must exist when it is made; they are held
// guarded, so a widget that went is skipped. GUI thread only.
class ScaleWidgetController : public QObject
{
    Q_OBJECT

public:
    ScaleWidgetController(QObject* parent, QComboBox* noteMin, QComboBox* noteMax, NumericEditSpinBox* scaleMinSpin,
                          NumericEditButton* scaleMinButton, NumericEditSpinBox* scaleMaxSpin,
                          NumericEditButton* scaleMaxButton);

    // The axis it works on; not owned, it must outlive the controller.
    void setConverter(LinLogConverter* axis) { converter = axis; }
    LinLogConverter* getConverter() const { return converter; }

    // Logarithmic buttons and spin boxes over 1 to 100000 Hz without
    // decimals, the note choices, the values from the axis, and the
    // connections among the widgets and to the controller.
    void init();

    // The natural notes the combos offer, highest first (the list the
    // axis's note positions count in).
    static QStringList noteNames();

signals:
    void commitScaleChange();

public slots:
    // Shows the axis's range in all six widgets, their signals blocked.
    void onChangeScaleText();

private slots:
    void onNoteMinChosen(int index);
    void onNoteMaxChosen(int index);
    void onScaleMinEdited();
    void onScaleMaxEdited();

private:
    // Moves the axis to min..max (ignored when not min < max), then the
    // widgets follow and the change is committed.
    void applyRange(double min, double max);

    QPointer<QComboBox> noteMinCombo;
    QPointer<QComboBox> noteMaxCombo;
    QPointer<NumericEditSpinBox> scaleMinSpinBox;
    QPointer<NumericEditButton> scaleMinButton;
    QPointer<NumericEditSpinBox> scaleMaxSpinBox;
    QPointer<NumericEditButton> scaleMaxButton;
    LinLogConverter* converter = nullptr;
};
