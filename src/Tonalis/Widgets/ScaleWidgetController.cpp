#include "Widgets/ScaleWidgetController.h"
#include "Analysis/FrequencyConversion.h"
#include "Analysis/LinLogConverter.h"
#include "Util/Rounding.h"
#include "ViewWidgets/NumericEditButton.h"
#include "ViewWidgets/NumericEditSpinBox.h"
#include <QComboBox>
#include <QSignalBlocker>
#include <QStringList>

namespace {

constexpr double lowestHz = 1.0;
constexpr double highestHz = 100000.0;

double naturalNoteFrequency(int listIndex)
{
    const FrequencyConverter& notes = FrequencyConverter::instance();
    if (listIndex < 0 || listIndex >= int(notes.naturalNotesDescending.size()))
        return 0.0;
    return notes.noteFrequency(notes.naturalNotesDescending[size_t(listIndex)]);
}

} // namespace

ScaleWidgetController::ScaleWidgetController(QObject* parent, QComboBox* noteMin, QComboBox* noteMax,
                                             NumericEditSpinBox* scaleMinSpin, NumericEditButton* scaleMinButton,
                                             NumericEditSpinBox* scaleMaxSpin, NumericEditButton* scaleMaxButton)
    : QObject(parent), noteMinCombo(noteMin), noteMaxCombo(noteMax), scaleMinSpinBox(scaleMinSpin),
      scaleMinButton(scaleMinButton), scaleMaxSpinBox(scaleMaxSpin), scaleMaxButton(scaleMaxButton)
{
}

QStringList ScaleWidgetController::noteNames()
{
    const FrequencyConverter& notes = FrequencyConverter::instance();
    QStringList names;
    for (int32_t note : notes.naturalNotesDescending)
        names << notes.getNoteName(note);
    return names;
}

void ScaleWidgetController::init()
{
    for (NumericEditButton* button : {scaleMinButton.data(), scaleMaxButton.data()}) {
        if (!button)
            continue;
        button->setLogarithmic(true);
        button->setRange(lowestHz, highestHz);
    }
    for (NumericEditSpinBox* box : {scaleMinSpinBox.data(), scaleMaxSpinBox.data()}) {
        if (!box)
            continue;
        const QSignalBlocker blocker(box);
        box->setDecimals(0);
        box->setRange(lowestHz, highestHz);
        box->setSuffix(QStringLiteral(" Hz"));
    }
    const QStringList names = noteNames();
    for (QComboBox* combo : {noteMinCombo.data(), noteMaxCombo.data()}) {
        if (!combo)
            continue;
        const QSignalBlocker blocker(combo);
        combo->clear();
        combo->addItems(names);
    }
    onChangeScaleText();

    const auto link = [](NumericEditSpinBox* box, NumericEditButton* button) {
        if (!box || !button)
            return;
        connect(button, &NumericEditButton::valueChanged, box, &QDoubleSpinBox::setValue);
        connect(box, qOverload<double>(&QDoubleSpinBox::valueChanged), button, &NumericEditButton::setValue);
    };
    link(scaleMinSpinBox, scaleMinButton);
    link(scaleMaxSpinBox, scaleMaxButton);
    if (noteMinCombo)
        connect(noteMinCombo, qOverload<int>(&QComboBox::activated), this, &ScaleWidgetController::onNoteMinChosen);
    if (noteMaxCombo)
        connect(noteMaxCombo, qOverload<int>(&QComboBox::activated), this, &ScaleWidgetController::onNoteMaxChosen);
    if (scaleMinSpinBox)
        connect(scaleMinSpinBox, &QAbstractSpinBox::editingFinished, this, &ScaleWidgetController::onScaleMinEdited);
    if (scaleMaxSpinBox)
        connect(scaleMaxSpinBox, &QAbstractSpinBox::editingFinished, this, &ScaleWidgetController::onScaleMaxEdited);
    // A drag on a slider button ends without an editing signal of the box.
    if (scaleMinButton)
        connect(scaleMinButton, &NumericEditButton::valueChanged, this, &ScaleWidgetController::onScaleMinEdited);
    if (scaleMaxButton)
        connect(scaleMaxButton, &NumericEditButton::valueChanged, this, &ScaleWidgetController::onScaleMaxEdited);
}

void ScaleWidgetController::onChangeScaleText()
{
    if (!converter)
        return;
    const auto show = [](NumericEditSpinBox* box, NumericEditButton* button, double hz) {
        const double shown = double(roundHalfUp(hz));
        if (box) {
            const QSignalBlocker blocker(box);
            box->setValue(shown);
        }
        if (button) {
            const QSignalBlocker blocker(button);
            button->setValue(shown);
        }
    };
    show(scaleMinSpinBox, scaleMinButton, converter->requiredMin);
    show(scaleMaxSpinBox, scaleMaxButton, converter->requiredMax);
    const auto choose = [](QComboBox* combo, int index) {
        if (!combo || index < 0 || index >= combo->count())
            return;
        const QSignalBlocker blocker(combo);
        combo->setCurrentIndex(index);
    };
    choose(noteMinCombo, converter->lowerNoteListIndex());
    choose(noteMaxCombo, converter->upperNoteListIndex());
}

void ScaleWidgetController::onNoteMinChosen(int index)
{
    if (converter)
        applyRange(naturalNoteFrequency(index), converter->requiredMax);
}

void ScaleWidgetController::onNoteMaxChosen(int index)
{
    if (converter)
        applyRange(converter->requiredMin, naturalNoteFrequency(index));
}

void ScaleWidgetController::onScaleMinEdited()
{
    if (converter && scaleMinSpinBox)
        applyRange(scaleMinSpinBox->value(), converter->requiredMax);
}

void ScaleWidgetController::onScaleMaxEdited()
{
    if (converter && scaleMaxSpinBox)
        applyRange(converter->requiredMin, scaleMaxSpinBox->value());
}

void ScaleWidgetController::applyRange(double min, double max)
{
    // A lowest note above the highest one (or a value of neither) would
    // turn the axis round; the widgets show the range that stays instead.
    if (!(min > 0.0 && min < max)) {
        onChangeScaleText();
        return;
    }
    if (min == converter->requiredMin && max == converter->requiredMax)
        return;
    converter->setRange(min, max, converter->adjustPianoKeys);
    onChangeScaleText();
    emit commitScaleChange();
}
