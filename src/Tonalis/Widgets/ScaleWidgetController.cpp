/*
 * Keeps two note combos, two spin boxes and two slider buttons in step with the ends of one
 * frequency axis. User input goes through the spin boxes: a note choice writes its frequencies
 * there, a button passes its value to its box, and applyScale reads the boxes, sets the axis and
 * shows what the axis made of them. The commit signal follows, so listeners find the axis already
 * changed. The converter has to be set before setupControls, which fills the widgets first and
 * connects them after.
 */
#include "Widgets/ScaleWidgetController.h"
#include "Analysis/FrequencyConversion.h"
#include "Analysis/LinLogConverter.h"
#include "Engine/AppEngine.h"
#include "Settings/ColorTable.h"
#include "ViewWidgets/NumericEditButton.h"
#include <QColor>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFont>
#include <QSignalBlocker>
#include <algorithm>
#include <array>
#include <cmath>

namespace {

constexpr double scaleLowestHz = 1.0;
constexpr double scaleHighestHz = 100000.0;
constexpr int scaleBandCount = 11;

// The frequency of the note at a position of the note list in the current
// tuning; 0 outside the list.
double scaleNoteFrequency(int listIndex)
{
    const FrequencyConverter& notes = FrequencyConverter::instance();
    // The bound check also covers a combo without a current row, whose index is -1. The 0 returned
    // then is raised to 1 Hz by the spin box's own range.
    if (listIndex < 0 || listIndex >= int(notes.naturalNotesDescending.size()))
        return 0.0;
    return notes.noteFrequency(notes.naturalNotesDescending[size_t(listIndex)]);
}

// The spin boxes show whole Hz of the axis's ends.
double scaleShownHz(double hz)
{
    // lrint rounds exact halves to the even number in the default mode, so the small addend tips
    // them upwards: 440.5 would give 440 and now gives 441.
    return double(std::lrint(hz + 1e-11));
}

QColor scaleGradientColour(uint32_t high, uint32_t low, float t)
{
    // Packed colours: red in the low byte, then green, then blue.
    const auto channel = [t](uint32_t from, uint32_t to, int shift) {
        const double a = double((from >> shift) & 0xFFu);
        const double b = double((to >> shift) & 0xFFu);
        return int(a + (b - a) * double(t) + 0.5);
    };
    return QColor(channel(high, low, 0), channel(high, low, 8), channel(high, low, 16));
}

} // namespace

ScaleWidgetController::ScaleWidgetController(QObject* parent, QComboBox* minNoteCombo, QComboBox* maxNoteCombo,
                                             QDoubleSpinBox* minFreqSpin, NumericEditButton* minFreqButton,
                                             QDoubleSpinBox* maxFreqSpin, NumericEditButton* maxFreqButton)
    : QObject(parent), m_minNoteCombo(minNoteCombo), m_maxNoteCombo(maxNoteCombo), m_minFreqButton(minFreqButton),
      m_maxFreqButton(maxFreqButton), m_minFreqSpin(minFreqSpin), m_maxFreqSpin(maxFreqSpin)
{
}

void ScaleWidgetController::fillNoteCombo(QComboBox* combo, int index)
{
    if (!combo)
        return;
    // Clearing and refilling move the current index; unblocked, a connected combo would run
    // onChangeScaleCombo and alter the axis.
    const QSignalBlocker blocker(combo);
    const uint32_t high = ColorTable::getColor(ColorTable::NoteComboHigh);
    const uint32_t low = ColorTable::getColor(ColorTable::NoteComboLow);
    std::array<QColor, scaleBandCount> bands;
    // Even bands take the colours at k/11, so band 0 is the pure high colour and band 10, at
    // 10/11, stops just short of the low one.
    for (int k = 0; k < scaleBandCount; ++k)
        bands[size_t(k)] = k % 2 != 0 ? QColor(Qt::white)
                                      : scaleGradientColour(high, low, float(k) * (1.0f / float(scaleBandCount)));

    QFont bold = combo->font();
    bold.setBold(true);
    const FrequencyConverter& notes = FrequencyConverter::instance();
    combo->clear();
    int band = 0;
    for (int32_t note : notes.naturalNotesDescending) {
        combo->addItem(notes.getNoteName(note));
        const int row = combo->count() - 1;
        combo->setItemData(row, bands[size_t(std::min(std::max(band, 0), scaleBandCount - 1))], Qt::BackgroundRole);
        // A band ends with its C.
        if (note % 12 == 0) {
            combo->setItemData(row, bold, Qt::FontRole);
            // Counted up after the row is coloured, so going down 62, 60, 59 the C at 60 still has
            // the upper colour and 59 starts the next.
            ++band;
        }
    }
    if (index >= 0)
        combo->setCurrentIndex(index);
}

void ScaleWidgetController::initScaleMinMax()
{
    for (NumericEditButton* button : {m_minFreqButton.data(), m_maxFreqButton.data()}) {
        if (!button)
            continue;
        // Logarithmic before the range: the range is laid out by the mode.
        button->setLogarithmic(true);
        button->setRange(scaleLowestHz, scaleHighestHz);
    }
    for (QDoubleSpinBox* box : {m_minFreqSpin.data(), m_maxFreqSpin.data()}) {
        if (box) {
            const QSignalBlocker blocker(box);
            box->setRange(scaleLowestHz, scaleHighestHz);
        }
    }
    if (!m_converter)
        return;
    const auto show = [](QDoubleSpinBox* box, NumericEditButton* button, double hz) {
        if (box) {
            const QSignalBlocker blocker(box);
            box->setValue(scaleShownHz(hz));
        }
        if (button)
            button->setValue(scaleShownHz(hz));
    };
    show(m_minFreqSpin, m_minFreqButton, m_converter->requiredMin);
    show(m_maxFreqSpin, m_maxFreqButton, m_converter->requiredMax);
    fillNoteCombo(m_minNoteCombo, m_converter->lowerNoteListIndex());
    fillNoteCombo(m_maxNoteCombo, m_converter->upperNoteListIndex());
}

void ScaleWidgetController::setupControls()
{
    // Filling comes before the connections, so the values set on the buttons here can't reach the
    // slots and commit a range nobody chose.
    initScaleMinMax();
    for (QDoubleSpinBox* box : {m_minFreqSpin.data(), m_maxFreqSpin.data()}) {
        if (!box)
            continue;
        const QSignalBlocker blocker(box);
        box->setSuffix(tr(" Hz"));
        box->setButtonSymbols(QAbstractSpinBox::NoButtons);
        // Decimals reround range and value; both are whole already.
        box->setDecimals(0);
    }

    const auto spinChanged = qOverload<double>(&QDoubleSpinBox::valueChanged);
    const auto comboChanged = qOverload<int>(&QComboBox::currentIndexChanged);
    if (m_maxNoteCombo)
        connect(m_maxNoteCombo, comboChanged, this, &ScaleWidgetController::OnCbnSelchangeNoteMax);
    if (m_minNoteCombo)
        connect(m_minNoteCombo, comboChanged, this, &ScaleWidgetController::OnCbnSelchangeNoteMin);
    // A two-way link that comes to rest by itself: QDoubleSpinBox::setValue signals just when the
    // value really changes, so an echo of the same number ends there.
    const auto link = [spinChanged](QDoubleSpinBox* box, NumericEditButton* button) {
        if (!box || !button)
            return;
        connect(box, spinChanged, button, &NumericEditButton::setValue);
        connect(button, &NumericEditButton::valueChanged, box, &QDoubleSpinBox::setValue);
    };
    // Linked before the slots below are connected: Qt calls slots in the order of connection, so a
    // dragged button has already written its value to the box when applyScale reads it.
    link(m_minFreqSpin, m_minFreqButton);
    link(m_maxFreqSpin, m_maxFreqButton);
    if (m_minFreqSpin)
        connect(m_minFreqSpin, &QAbstractSpinBox::editingFinished, this, &ScaleWidgetController::OnEnKillfocusScaleMin);
    if (m_maxFreqSpin)
        connect(m_maxFreqSpin, &QAbstractSpinBox::editingFinished, this, &ScaleWidgetController::OnEnKillfocusScaleMax);
    // A drag on a slider button ends without an editing signal of the box.
    if (m_minFreqButton)
        connect(m_minFreqButton, &NumericEditButton::valueChanged, this, &ScaleWidgetController::OnEnKillfocusScaleMin);
    if (m_maxFreqButton)
        connect(m_maxFreqButton, &NumericEditButton::valueChanged, this, &ScaleWidgetController::OnEnKillfocusScaleMax);
}

void ScaleWidgetController::applyScale(bool alignPianoKeyBoundaries, bool useSliderValue)
{
    if (!m_converter)
        return;
    // These defaults stand for an end whose spin box is gone, and for both ends when there is no
    // usable engine.
    double lower = m_converter->requiredMin;
    double upper = m_converter->requiredMax;
    if (useSliderValue) {
        // Both boxes are read even if just one was edited, so the axis takes the whole Hz shown
        // for the other end as well.
        if (m_minFreqSpin)
            lower = m_minFreqSpin->value();
        if (m_maxFreqSpin)
            upper = m_maxFreqSpin->value();
    } else if (AppEngine* engine = AppEngine::getCurrent(); engine && engine->hasImplementation()) {
        const LinLogConverter& engineAxis = engine->getLinLogConverter();
        lower = engineAxis.requiredMin;
        upper = engineAxis.requiredMax;
    }
    // A reload of the range the axis holds already (the tool bar's own axis
    // is the engine's) leaves it as it is: setting it again would drop its
    // piano-key alignment.
    if (useSliderValue || lower != m_converter->requiredMin || upper != m_converter->requiredMax)
        m_converter->setRange(lower, upper, alignPianoKeyBoundaries);

    // Shown from the axis and not from lower and upper, since setRange may have swapped or aligned
    // the ends.
    const auto show = [](QDoubleSpinBox* box, double hz) {
        if (box) {
            const QSignalBlocker blocker(box);
            box->setValue(hz);
        }
    };
    show(m_minFreqSpin, m_converter->requiredMin);
    show(m_maxFreqSpin, m_converter->requiredMax);
    const auto choose = [](QComboBox* combo, int index) {
        if (combo) {
            const QSignalBlocker blocker(combo);
            combo->setCurrentIndex(std::max(index, 0));
        }
    };
    choose(m_minNoteCombo, m_converter->lowerNoteListIndex());
    choose(m_maxNoteCombo, m_converter->upperNoteListIndex());
}

void ScaleWidgetController::onChangeScaleCombo()
{
    if (!m_minNoteCombo || !m_maxNoteCombo)
        return;
    // Both rows are read before a box is written, as applyScale reselects the combos and may be
    // reached through a button's signal.
    const int a = m_minNoteCombo->currentIndex();
    const int b = m_maxNoteCombo->currentIndex();
    // The list runs highest first: the larger index is the lower note.
    int lo = std::max(a, b);
    int hi = std::min(a, b);
    // The same note twice, say row 20, gives lo 19 and hi 20: the note and its upper neighbour.
    // Row 0 has nothing above it, so it gives 0 and 1. Either way lo is then the higher note, and
    // setRange puts the ends in order.
    if (lo == hi) {
        if (lo > 0)
            --lo;
        else
            ++hi;
    }
    // Not blocked: the buttons follow the boxes.
    if (m_minFreqSpin)
        m_minFreqSpin->setValue(scaleShownHz(scaleNoteFrequency(lo)));
    if (m_maxFreqSpin)
        m_maxFreqSpin->setValue(scaleShownHz(scaleNoteFrequency(hi)));
    // Applied after both boxes are set, so the aligned range is the one that stands when the
    // commit goes out.
    applyScale(true, true);
    emit commitScaleChange();
}

void ScaleWidgetController::OnCbnSelchangeNoteMin()
{
    onChangeScaleCombo();
}

void ScaleWidgetController::OnCbnSelchangeNoteMax()
{
    onChangeScaleCombo();
}

void ScaleWidgetController::OnEnKillfocusScaleMin()
{
    // Typed or dragged values skip the piano-key alignment, which would move them.
    applyScale(false, true);
    emit commitScaleChange();
}

void ScaleWidgetController::OnEnKillfocusScaleMax()
{
    applyScale(false, true);
    emit commitScaleChange();
}

void ScaleWidgetController::onChangeScaleText(bool commit, bool useSliderValue)
{
    applyScale(false, useSliderValue);
    if (commit)
        emit commitScaleChange();
}
