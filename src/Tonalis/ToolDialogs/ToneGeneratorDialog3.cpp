/*
 * Edits the resonances of a formant path node in nine rows, each with a check box, a frequency and
 * a bandwidth. Row edits go through storeResonanceRows into the options, and commit then informs
 * the engine. In the other direction loadData and showSelectedNode fill the rows from the options
 * without running the row handlers, so that showing a node does not store it. The row index equals
 * the index in the node's filter list, and the check marks decide how much of that list is
 * written.
 */
#include "ToolDialogs/ToneGeneratorDialog3.h"
#include "Analysis/Line.h"
#include "Engine/AppEngine.h"
#include "Options/FormantPathNode.h"
#include "Options/QuillonOptions.h"
#include "Sessions/FileSession.h"
#include "Settings/ColorTable.h"
#include "ToolDialogs/FormantPathTimeline2.h"
#include "ToolDialogs/SelectedPathNodeImage.h"
#include "Tones/SliderData.h"
#include "Tones/ToneGeneratorOptions.h"
#include "ViewWidgets/NumericEditButton.h"
#include "ViewWidgets/NumericEditSpinBox.h"
#include "ui_ToneGeneratorDialog3.h"
#include <QBuffer>
#include <QCheckBox>
#include <QDebug>
#include <QFontMetrics>
#include <QSignalBlocker>
#include <algorithm>
#include <cmath>

namespace {

// The bandwidth the formant player uses for a resonance whose bandwidth is
// 0, and the one "Set default bandwidth" gives every row.
constexpr double pageDefaultBandwidth = 50.0;

// Prefers the current engine and falls back to the shared instance when none is current.
AppEngine& pageEngine()
{
    AppEngine* current = AppEngine::getCurrent();
    return current ? *current : AppEngine::getInstance();
}

// Sets a box and its button without running the box's handlers.
void setQuietly(NumericEditSpinBox* box, double value)
{
    {
        // The block ends before the button is set. By then the box already holds the value, so a
        // button that passes it back changes nothing and valueChanged stays silent.
        const QSignalBlocker blocker(box);
        box->setValue(value);
    }
    // The silenced box cannot move its button, so that is done here, with the value the box
    // accepted after fitting it to its range.
    if (NumericEditButton* button = box->linkedButton())
        button->setValue(box->value());
}

// Keeps a widget's place in the layout while it is hidden.
void keepSpaceWhenHidden(QWidget* widget)
{
    // sizePolicy() returns a copy, so the changed policy has to be set again to take effect.
    QSizePolicy policy = widget->sizePolicy();
    policy.setRetainSizeWhenHidden(true);
    widget->setSizePolicy(policy);
}

}  // namespace

// Builds the rows, fills them with default resonances and connects the signals last. Until then no
// box can store into the options.
ToneGeneratorDialog3::ToneGeneratorDialog3(QWidget* parent, Options::ToneGeneratorOptions* options,
                                           const QIcon& nodeToolIcon, std::function<void()> showVowelChart)
    : QWidget(parent), options(options), ui(std::make_unique<Ui::ToneGeneratorDialog3>()),
      showVowelChart(std::move(showVowelChart))
{
    ui->setupUi(this);
    keepSpaceWhenHidden(ui->m_selectedNodeLabel);
    // showSelectedNode hides the image when no node is selected. The kept space stops the controls
    // around it from moving.
    keepSpaceWhenHidden(ui->m_selectedNodeImage);

    ui->m_formantPathTimeline->relayout();
    ui->m_formantPathTimeline->scene()->update();
    ui->m_formantPathTimeline->setToolTip(timelineToolTip(nodeToolIcon));

    ui->m_editSpinTransitionSmoothness->linkButton(ui->m_editSpinTransitionSmoothnessBtn, 0, 100,
                                                   options->transitionFraction, NumericEditSpinBox::Percent, 0, 1,
                                                   false);
    // Between 2 and 9 rows can be shown. The start value of 5 has to agree with the setVisibleRows
    // call further down, which shows the same number without asking this box.
    ui->m_editSpinNumResonances->linkButton(ui->m_editSpinNumResonancesBtn, 2, rowCount, 5,
                                            NumericEditSpinBox::NoUnit, 0, 1, false);
    ui->m_applyFormantFilter->setChecked(options->applyFormantFilter);

    // The order in these arrays is the row order. Position 0 holds the F1 controls and pairs with
    // filters[0], so a swapped entry would store one resonance in another's place.
    frequencyBoxes = {ui->m_editSpinF1, ui->m_editSpinF2, ui->m_editSpinF3, ui->m_editSpinF4, ui->m_editSpinF5,
                      ui->m_editSpinF6, ui->m_editSpinF7, ui->m_editSpinF8, ui->m_editSpinF9};
    bandwidthBoxes = {ui->m_editSpinBandF1, ui->m_editSpinBandF2, ui->m_editSpinBandF3,
                      ui->m_editSpinBandF4, ui->m_editSpinBandF5, ui->m_editSpinBandF6,
                      ui->m_editSpinBandF7, ui->m_editSpinBandF8, ui->m_editSpinBandF9};
    checkBoxes = {ui->m_checkF1, ui->m_checkF2, ui->m_checkF3, ui->m_checkF4, ui->m_checkF5,
                  ui->m_checkF6, ui->m_checkF7, ui->m_checkF8, ui->m_checkF9};
    const std::array<NumericEditButton*, rowCount> frequencyButtons = {
        ui->m_editSpinF1Btn, ui->m_editSpinF2Btn, ui->m_editSpinF3Btn, ui->m_editSpinF4Btn, ui->m_editSpinF5Btn,
        ui->m_editSpinF6Btn, ui->m_editSpinF7Btn, ui->m_editSpinF8Btn, ui->m_editSpinF9Btn};
    const std::array<NumericEditButton*, rowCount> bandwidthButtons = {
        ui->m_editSpinBandF1Btn, ui->m_editSpinBandF2Btn, ui->m_editSpinBandF3Btn,
        ui->m_editSpinBandF4Btn, ui->m_editSpinBandF5Btn, ui->m_editSpinBandF6Btn,
        ui->m_editSpinBandF7Btn, ui->m_editSpinBandF8Btn, ui->m_editSpinBandF9Btn};
    for (int row = 0; row < rowCount; ++row) {
        frequencyBoxes[row]->linkButton(frequencyButtons[row], 20, 20000, 110, NumericEditSpinBox::Hertz, 0, 1, true);
        bandwidthBoxes[row]->linkButton(bandwidthButtons[row], 1, 1000, 100, NumericEditSpinBox::Hertz, 0, 1, true);
    }

    // The rows start with the settings' default resonances; the check boxes
    // follow the number of resonances below.
    const std::vector<ResonanceFilter>& defaults = pageEngine().getOptions().getDefaultFormantNode().filters;
    // At most nine defaults fit. With four of them, rows 0 to 3 are filled and the others keep the
    // values given to linkButton above.
    const int defaultCount = static_cast<int>(std::min<size_t>(defaults.size(), rowCount));
    for (int row = 0; row < defaultCount; ++row) {
        setQuietly(frequencyBoxes[row], defaults[static_cast<size_t>(row)].frequency);
        const double bandwidth = defaults[static_cast<size_t>(row)].bandwidth;
        setQuietly(bandwidthBoxes[row], bandwidth > 0.0 ? bandwidth : pageDefaultBandwidth);
    }
    // Shown, not stored: loadData shows the options as they are.
    setVisibleRows(5, true);

    connect(ui->m_showVowelChartButton, &QPushButton::clicked, this, &ToneGeneratorDialog3::onClickShowVowelChart);
    connect(ui->m_showAllRulers, &QPushButton::clicked, this, &ToneGeneratorDialog3::onClickShowAllRulers);
    connect(ui->m_setDefaultBandwith, &QPushButton::clicked, this, &ToneGeneratorDialog3::onClickSetDefaultBandwidth);
    connect(ui->m_formantPathTimeline, &GraphWidget::selectedNodeChanged, this,
            &ToneGeneratorDialog3::onChangeSelectedFormantPathNode);
    // Number boxes signal on every change of value, including one made by code, which is why
    // loading uses setQuietly. The check boxes use clicked, which setChecked does not raise.
    for (int row = 0; row < rowCount; ++row) {
        connect(frequencyBoxes[row], QOverload<double>::of(&QDoubleSpinBox::valueChanged), this,
                &ToneGeneratorDialog3::onChangeFormantValue);
        connect(bandwidthBoxes[row], QOverload<double>::of(&QDoubleSpinBox::valueChanged), this,
                &ToneGeneratorDialog3::onChangeFormantValue);
        connect(checkBoxes[row], &QCheckBox::clicked, this, &ToneGeneratorDialog3::onChangeFormantValue);
    }
    connect(ui->m_editSpinTransitionSmoothness, QOverload<double>::of(&QDoubleSpinBox::valueChanged), this,
            &ToneGeneratorDialog3::onChangeSmoothnessValue);
    connect(ui->m_editSpinNumResonances, QOverload<double>::of(&QDoubleSpinBox::valueChanged), this,
            &ToneGeneratorDialog3::onChangeNumVisibleResonances);
}

// Defined here, where the Ui class is complete, as the unique_ptr needs that to delete it.
ToneGeneratorDialog3::~ToneGeneratorDialog3() = default;

// Draws the icon at the height of a text line and embeds it in the tool tip as base64 PNG data, so
// no image file or resource name is needed.
QString ToneGeneratorDialog3::timelineToolTip(const QIcon& nodeToolIcon) const
{
    const int side = QFontMetrics(font()).height();
    QByteArray png;
    // With a null icon the array stays empty and the text is shown without a picture.
    if (!nodeToolIcon.isNull()) {
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        nodeToolIcon.pixmap(QSize(side, side)).save(&buffer, "PNG");
    }
    return tr("<p>Create resonance path nodes on the <b>Vowel Chart</b> to see them here.</p>"
              "<p>Click on the <img src=\"data:image/png;base64, %0\"/> icon and then on the Vowel Chart to create "
              "new nodes.</p><p>Click on a node and then set its resonances.</p>")
        .arg(QString::fromLatin1(png.toBase64()));
}

void ToneGeneratorDialog3::loadData()
{
    {
        // Blocked so that showing the stored flag does not count as a change for anything
        // connected to the box.
        const QSignalBlocker blocker(ui->m_applyFormantFilter);
        ui->m_applyFormantFilter->setChecked(options->applyFormantFilter);
    }
    // Needed although showSelectedNode also loads rows: without a selected node that method
    // returns early, and the rows would keep their old contents.
    loadResonanceRows(options->getCurrentNodeFilters());
    ui->m_formantPathTimeline->relayout();
    showSelectedNode();
}

// Shows the first n rows, then hides and unchecks the others. With n = 5 rows 0 to 4 stay and rows
// 5 to 8 go. The unchecking matters because storeResonanceRows goes by the check marks and would
// otherwise store a hidden row as enabled. Nothing is written to the options here.
void ToneGeneratorDialog3::setVisibleRows(int n, bool checkShown)
{
    for (int row = 0; row < rowCount; ++row) {
        const bool shown = row < n;
        {
            const QSignalBlocker blocker(checkBoxes[row]);
            if (!shown)
                checkBoxes[row]->setChecked(false);
            else if (checkShown)
                checkBoxes[row]->setChecked(true);
        }
        // Only visibility changes. The frequency and bandwidth of a hidden row survive and are
        // there when the row is shown again.
        checkBoxes[row]->setVisible(shown);
        frequencyBoxes[row]->setVisible(shown);
        bandwidthBoxes[row]->setVisible(shown);
    }
}

// Fills the rows from a filter list that may be shorter or longer than nine entries; entries past
// the ninth are not shown. It can raise the number of shown rows but does not lower it.
void ToneGeneratorDialog3::loadResonanceRows(const std::vector<ResonanceFilter>& filters)
{
    const int m = static_cast<int>(std::min<size_t>(filters.size(), rowCount));
    // Stays -1 when no filter is enabled, so that last + 1 is 0 and the row count is left alone.
    int last = -1;
    for (int row = 0; row < m; ++row) {
        const ResonanceFilter& filter = filters[static_cast<size_t>(row)];
        setQuietly(frequencyBoxes[row], filter.frequency);
        // 0 is the player's default bandwidth; the box's minimum of 1 Hz
        // would otherwise be shown and stored by the next edit.
        setQuietly(bandwidthBoxes[row], filter.bandwidth > 0.0 ? filter.bandwidth : pageDefaultBandwidth);
        const QSignalBlocker blocker(checkBoxes[row]);
        checkBoxes[row]->setChecked(filter.enabled);
        if (filter.enabled)
            last = row;
    }
    // Rows without a filter lose only their check mark and keep their former numbers.
    for (int row = m; row < rowCount; ++row) {
        const QSignalBlocker blocker(checkBoxes[row]);
        checkBoxes[row]->setChecked(false);
    }
    // Enough rows to show the last enabled resonance. Only shown: the
    // node's disabled resonances stay disabled and nothing is written.
    if (ui->m_editSpinNumResonances->value() < last + 1)
        setQuietly(ui->m_editSpinNumResonances, last + 1);
    // If the box says 5 and the last enabled row is 6, it was just raised to 7 and rows 0 to 6
    // appear. Raising it quietly matters, since onChangeNumVisibleResonances would check every
    // shown row and store them. The tiny addition makes an exact half round up: lrint alone turns
    // 4.5 into 4.
    setVisibleRows(static_cast<int>(std::lrint(ui->m_editSpinNumResonances->value() + 1e-11)), false);
}

// Writes the rows up to the last checked one and disables the rest of the list. With rows 0, 1 and
// 3 checked, n is 4: entries 0 to 3 take the boxes' values, entry 2 as disabled, and entries from
// 4 on are only switched off.
void ToneGeneratorDialog3::storeResonanceRows()
{
    int lastChecked = -1;
    for (int row = 0; row < rowCount; ++row) {
        if (checkBoxes[row]->isChecked())
            lastChecked = row;
    }
    // With nothing checked this is 0, so no number is written and every filter is disabled.
    const size_t n = static_cast<size_t>(lastChecked + 1);
    std::vector<ResonanceFilter>& filters = options->getCurrentNodeFilters();
    // The list grows but is not shortened, which keeps the frequencies and bandwidths of entries
    // that are switched off.
    if (filters.size() < n)
        filters.resize(n);
    for (size_t i = 0; i < n; ++i) {
        filters[i].enabled = checkBoxes[i]->isChecked();
        filters[i].frequency = frequencyBoxes[i]->value();
        filters[i].bandwidth = bandwidthBoxes[i]->value();
    }
    for (size_t i = n; i < filters.size(); ++i)
        filters[i].enabled = false;
    // The default node takes over the resonances of whichever node was edited. The address test
    // skips the copy when the default node's own list was the one just written.
    if (&filters != &options->defaultNode.filters)
        options->defaultNode.filters = filters;
}

// Shows the selected node's colour, time, smoothness and resonances. The index comes from the
// options and is checked against the node list first.
void ToneGeneratorDialog3::showSelectedNode()
{
    const int index = options->selectedNodeIndex;
    const int count = static_cast<int>(options->nodes.size());
    // Covers both no selection and an index past the end, as with an empty node list. The rows
    // keep what they show.
    if (index < 0 || index >= count) {
        ui->m_selectedNodeImage->hide();
        ui->m_selectedNodeTime->hide();
        ui->m_editSpinTransitionSmoothness->setEnabled(false);
        return;
    }
    const FormantPathNode& node = options->nodes[static_cast<size_t>(index)];
    ui->m_selectedNodeImage->setColor(ColorTable::toQColor(node.color));
    // The fraction is relative to the whole tone: 0.25 of a duration of 4 seconds reads "1.00s".
    ui->m_selectedNodeTime->setText(QStringLiteral("%1s").arg(options->duration * node.timeFraction, 0, 'f', 2));
    // Not blocked, so a changed value runs onChangeSmoothnessValue, which writes it to the
    // selected node. The colour and time are read from the reference before this point.
    ui->m_editSpinTransitionSmoothness->setValue(node.smoothness);
    ui->m_selectedNodeImage->show();
    ui->m_selectedNodeTime->show();
    ui->m_selectedNodeImage->update();
    // The last node has no next node to move on to.
    ui->m_editSpinTransitionSmoothness->setEnabled(index < count - 1);
    // The smoothness handler may have run; the node is looked up again.
    loadResonanceRows(options->nodes[static_cast<size_t>(index)].filters);
}

// Call this after the options are written, so that the engine is told of a change they already
// contain.
void ToneGeneratorDialog3::commit()
{
    pageEngine().commitFormantNodeChange(this, false, false, true);
}

void ToneGeneratorDialog3::onChangeFormantValue()
{
    storeResonanceRows();
    commit();
}

// Only loads the rows. Storing first would write the rows of the node shown before into the newly
// selected one.
void ToneGeneratorDialog3::onChangeSelectedFormantPathNode()
{
    qDebug() << "ToneGeneratorDialog3::onChangeSelectedFormantPathNode";
    showSelectedNode();
    commit();
}

void ToneGeneratorDialog3::onChangeSmoothnessValue(double value)
{
    qDebug() << "ToneGeneratorDialog3::onChangeSmoothnessValue" << value;
    // Without a selected node the value is dropped.
    if (FormantPathNode* node = options->getSelectedNode())
        node->smoothness = value;
}

// Checks every shown row, including one the user had unchecked, and stores the result. Going from
// 5 to 7 enables rows 5 and 6 with the numbers their boxes hold. Going down to 3 disables the
// entries from index 3 on but leaves them in the list.
void ToneGeneratorDialog3::onChangeNumVisibleResonances(double numResonances)
{
    setVisibleRows(static_cast<int>(std::lrint(numResonances + 1e-11)), true);
    storeResonanceRows();
}

// Includes hidden rows. Each box whose value changes signals by itself, so onChangeFormantValue
// stores and commits once per changed box; a box already at 50 stays silent.
void ToneGeneratorDialog3::onClickSetDefaultBandwidth()
{
    for (int row = 0; row < rowCount; ++row) {
        if (frequencyBoxes[row]->value() > 0.0)
            bandwidthBoxes[row]->setValue(pageDefaultBandwidth);
    }
}

// Puts one frequency ruler on each resonance up to the last enabled one, disabled ones in between
// included. Existing rulers are reused: with three rulers and five resonances, the first three are
// moved and two are added. Rulers beyond that number keep their frequency.
void ToneGeneratorDialog3::onClickShowAllRulers()
{
    AppEngine& handle = pageEngine();
    if (!handle.hasActiveFileSession())
        return;
    FileSession* session = handle.getActiveFileSession();
    if (!session)
        return;
    SliderData& sliders = session->getSliderData();
    RulerData& rulers = sliders.frequencyRulers;
    // Brings the filter list in line with the boxes before the rulers are placed from it.
    storeResonanceRows();
    const std::vector<ResonanceFilter>& filters = options->getCurrentNodeFilters();
    size_t k = 0;
    for (size_t i = 0; i < filters.size(); ++i) {
        if (filters[i].enabled)
            k = i + 1;
    }
    // New rulers start at 0 and get their real frequency in the next loop. That loop pairs ruler i
    // with filter i, so the sorting has to wait until all of them have moved.
    while (rulers.lines.size() < k)
        rulers.addRuler(0.0f);
    for (size_t i = 0; i < k; ++i)
        rulers.moveLine(&rulers.lines[i], -1, 0, static_cast<float>(filters[i].frequency));
    // The ruler list is kept in order of frequency.
    rulers.sortLines();
    sliders.changed = true;
    commit();
}

void ToneGeneratorDialog3::onClickShowVowelChart()
{
    // The callback comes from the constructor and may be empty; calling an empty std::function
    // would throw.
    if (showVowelChart)
        showVowelChart();
}

// Shows the options again whatever the flag says; the rulers themselves are not read back into the
// rows.
void ToneGeneratorDialog3::onChangeRulers(bool)
{
    qDebug() << "ToneGeneratorDialog3::onChangeRulers";
    loadData();
}

QCheckBox* ToneGeneratorDialog3::getApplyFormantFilterBox() const
{
    return ui->m_applyFormantFilter;
}

FormantPathTimeline2* ToneGeneratorDialog3::getTimeline() const
{
    return ui->m_formantPathTimeline;
}
