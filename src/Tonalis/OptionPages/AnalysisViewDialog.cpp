/*
 * Carries edits of the analysis controls into the engine's analysis record, loads chosen presets
 * into that record, and shows the HTML report that results. An edit passes from its control
 * through engineForEdits to the analysis; storeAndRerun then copies the record into the presets
 * and asks the session's adapter for a new report. A chosen preset arrives in applySchema, which
 * fills the record, then the controls, then reruns the report. The presets exist twice, in the
 * shared store and in workingCopy, and an edit updates both because the copy is later written back
 * over the store.
 */
#include "OptionPages/AnalysisViewDialog.h"
#include "Engine/AppEngine.h"
#include "Markers/FileMarker.h"
#include "OptionPages/OptionIcons.h"
#include "Sessions/FileSession.h"
#include "Sessions/FileSessionOperation.h"
#include "Widgets/IconTiles.h"
#include <QAction>
#include <QSignalBlocker>

namespace {

AnalysisViewDialog* theAnalysisPanel = nullptr;

// Every window of the engine lets go of the panel.
class DetachAnalysisPanel final : public FileSessionOperation
{
public:
    explicit DetachAnalysisPanel(AnalysisViewBase* view) : view(view) {}
    void apply(FileSession& session) override { session.detachAnalysisView(view); }

private:
    AnalysisViewBase* view;
};

const QString analysisSortStripPath = QStringLiteral(":/res/analysisView@2x.png");
const QString analysisDisplayStripPath = QStringLiteral(":/res/hiresSliders@2x.png");
// Each sort icon is 327 pixels of the strip wide, the strip's height high.
constexpr int analysisSortIconWidth = 327;
// The sort buttons are as much wider than square as their icons.
constexpr double analysisSortIconAspect = 327.0 / 256.0;
constexpr int analysisNoteNameTile = 4;
constexpr int analysisFrequencyTile = 5;
constexpr int analysisSharpTile = 6;

} // namespace

AnalysisViewDialog::AnalysisViewDialog(QWidget* parent)
    : QWidget(parent), Editor(getAnalysisViewSchemaManager(), nullptr)
{
    setupUi(this);
    // The list exists only since setupUi, so the editor base was built with null and gets it now.
    setCombo(schemeList);
    m_analysisOutput->setLineWrapMode(QTextEdit::NoWrap);
    if (AppEngine* handle = engine()) {
        handle->addFileMarkerListener(this);
        // Remembered for the destructor: an engine that appears later never had this listener
        // added.
        registered = true;
    }
    theAnalysisPanel = this;
    OnInitDialog();
}

AnalysisViewDialog::~AnalysisViewDialog()
{
    // A panel built after this one has taken the pointer over; then it must stay.
    if (theAnalysisPanel == this)
        theAnalysisPanel = nullptr;
    AppEngine* handle = engine();
    if (!handle)
        return;
    if (registered)
        handle->removeFileMarkerListener(this);
    // The windows' report adapters would otherwise keep reporting to a panel
    // that is gone (the main window goes before the files it leaves open).
    DetachAnalysisPanel detach(this);
    handle->applyToFileSessions(detach);
}

AnalysisViewDialog* AnalysisViewDialog::getInstance()
{
    return theAnalysisPanel;
}

// Folds two cases into one null, no engine and an engine without implementation, so callers need a
// single test.
AppEngine* AnalysisViewDialog::engine()
{
    AppEngine* handle = AppEngine::getCurrent();
    return handle && handle->hasImplementation() ? handle : nullptr;
}

// A non-null result means the engine's analysis exists too; the edit slots rely on it and
// dereference getAnalysisViewAdapter() without another check.
AppEngine* AnalysisViewDialog::engineForEdits()
{
    AppEngine* handle = engine();
    if (!handle || !handle->getAnalysisViewAdapter() || !handle->hasActiveFileSession())
        return nullptr;
    return handle;
}

bool AnalysisViewDialog::OnInitDialog()
{
    // While false, applySchema leaves the engine's record and the controls alone if filling the
    // list reaches it.
    initialised = false;
    // Taken before the list is filled, because applySchema assigns this copy to the whole store: a
    // stale one would wipe out newer presets.
    workingCopy = getAnalysisViewSchemaManager();
    fillSchemaCombo(true);

    registerOptionIcons();
    const QPixmap strip = loadIconTiles(analysisSortStripPath);
    const QSize size = m_sortFrequencyButton->iconSize();
    // The product is cut to whole pixels: an icon width of 32 gives 32 * 327 / 256 = 40.875, so
    // 40.
    const QSize sortSize(static_cast<int>(size.width() * analysisSortIconAspect), size.height());
    m_sortFrequencyButton->setIconSize(sortSize);
    m_sortIntensityButton->setIconSize(sortSize);
    m_sortFrequencyButton->setIcon(iconFromRange(strip, analysisSortIconWidth, analysisSortIconWidth));
    m_sortIntensityButton->setIcon(iconFromRange(strip, 0, analysisSortIconWidth));
    for (QToolButton* button : {m_sortFrequencyButton, m_sortIntensityButton}) {
        button->setAutoRaise(true);
        // Needed before loadControls, since setChecked does nothing on a button that is not
        // checkable.
        button->setCheckable(true);
    }
    setDisplayIcons();

    // Linked before the values go in, so that each shows the other's range.
    m_param0->linkButton(m_param0Btn, m_param0->minimum(), m_param0->maximum(), m_param0->value(),
                         NumericEditSpinBox::NoUnit, 0, 1.0, false);
    m_param1->linkButton(m_param1Btn, m_param1->minimum(), m_param1->maximum(), m_param1->value(),
                         NumericEditSpinBox::NoUnit, 0, 1.0, false);
    loadControls();

    // Connected after the values are in: loading them triggers nothing.
    connect(m_param0, QOverload<double>::of(&QDoubleSpinBox::valueChanged), this,
            &AnalysisViewDialog::OnEditSpinChange, Qt::UniqueConnection);
    // A unique connection is not made twice, so running this slot again does not double the
    // reactions to an edit.
    connect(m_param1, QOverload<double>::of(&QDoubleSpinBox::valueChanged), this,
            &AnalysisViewDialog::OnEditSpinChange, Qt::UniqueConnection);
    connect(schemeList, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &AnalysisViewDialog::OnCbnSelchangeSchemelist, Qt::UniqueConnection);
    // clicked, not toggled: setChecked emits no clicked, so loadControls and the other sort button
    // can change the state without starting an edit.
    connect(m_sortFrequencyButton, &QToolButton::clicked, this, &AnalysisViewDialog::OnBnClickedButton1,
            Qt::UniqueConnection);
    connect(m_sortIntensityButton, &QToolButton::clicked, this, &AnalysisViewDialog::OnBnClickedButton2,
            Qt::UniqueConnection);
    initialised = true;
    return true;
}

void AnalysisViewDialog::setDisplayIcons()
{
    const QPixmap strip = loadIconTiles(analysisDisplayStripPath);
    const struct
    {
        QToolButton* button;
        int tile;
    } buttons[] = {{m_displayNoteNameButton, analysisNoteNameTile},
                   {m_displayFrequencyButton, analysisFrequencyTile},
                   {m_sharpAccidentalButton, analysisSharpTile}};
    for (const auto& entry : buttons) {
        entry.button->setIcon(iconFromTile(strip, entry.tile));
        entry.button->setAutoRaise(true);
        // setDefaultAction also takes over whether the action is checkable, so this is set again
        // after the actions go in.
        entry.button->setCheckable(true);
    }
}

void AnalysisViewDialog::setDisplayActions(QAction* noteName, QAction* frequency, QAction* sharpAccidental)
{
    const QSize size = m_displayNoteNameButton->iconSize();
    const struct
    {
        QToolButton* button;
        QAction* action;
    } buttons[] = {{m_displayNoteNameButton, noteName},
                   {m_displayFrequencyButton, frequency},
                   {m_sharpAccidentalButton, sharpAccidental}};
    for (const auto& entry : buttons) {
        if (entry.action)
            entry.button->setDefaultAction(entry.action);
        entry.button->setIconSize(size);
    }
    // The action brings its own icon and text; the panel shows its tiles.
    setDisplayIcons();
}

void AnalysisViewDialog::loadControls()
{
    AppEngine* handle = engine();
    AnalysisTypes::AnalysisType* analysis = handle ? handle->getAnalysisViewAdapter() : nullptr;
    if (!analysis)
        return;
    int32_t min[2] = {0, 0};
    int32_t max[2] = {0, 0};
    const bool hasRange[2] = {analysis->getParam0Range(min[0], max[0]), analysis->getParam1Range(min[1], max[1])};
    const int32_t values[2] = {analysis->getParam0(), analysis->getParam1()};
    NumericEditSpinBox* const boxes[2] = {m_param0, m_param1};
    NumericEditButton* const buttons[2] = {m_param0Btn, m_param1Btn};
    for (int i = 0; i < 2; ++i) {
        // An unblocked setValue would reach OnEditSpinChange, which writes the value back, saves
        // it in the preset and reruns the report.
        const QSignalBlocker boxBlocker(boxes[i]);
        const QSignalBlocker buttonBlocker(buttons[i]);
        // Without a range of the analysis the form's range stays.
        if (hasRange[i]) {
            // Range before value, because setValue clamps: with an old maximum of 50, a value of
            // 80 would be shown as 50.
            boxes[i]->setRange(min[i], max[i]);
            buttons[i]->setRange(min[i], max[i]);
        }
        boxes[i]->setValue(values[i]);
        // Reads the box back, so the button gets the value after clamping and rounding.
        buttons[i]->setValue(boxes[i]->value());
    }
    const QSignalBlocker frequencyBlocker(m_sortFrequencyButton);
    const QSignalBlocker intensityBlocker(m_sortIntensityButton);
    m_sortFrequencyButton->setChecked(analysis->getFlag0());
    m_sortIntensityButton->setChecked(analysis->getFlag1());
}

// QWidget's isVisible is not virtual, so this override gives callers that hold an AnalysisViewBase
// the widget's state.
bool AnalysisViewDialog::isVisible() const
{
    return QWidget::isVisible();
}

void AnalysisViewDialog::showReport(const QString& html, const QString& extra)
{
    (void)extra;
    m_analysisOutput->setHtml(html);
}

void AnalysisViewDialog::onCustomUIChanged()
{
    if (!combo)
        return;
    // The copy is renewed along with the list; otherwise the next applySchema would put the old
    // presets back into the store.
    workingCopy = getAnalysisViewSchemaManager();
    fillSchemaCombo(true);
}

void AnalysisViewDialog::onCurrentMarkerChanged(int64_t markerId, bool focusDescription)
{
    (void)focusDescription;
    AppEngine* handle = engine();
    if (!isVisible() || !handle || !handle->hasActiveFileSession())
        return;
    FileSession* session = handle->getActiveFileSession();
    if (!session)
        return;
    const FileMarker* marker = session->getFileMarkerData().findMarkerById(markerId);
    if (!marker || !marker->comparisonSelected)
        return;
    // The session's adapter makes reports, whereas the engine's function of the same name yields
    // the analysis whose settings are edited.
    if (AnalysisViewAdapter* adapter = session->getAnalysisViewAdapter())
        adapter->showMarkerAnalysis(*marker);
}

void AnalysisViewDialog::OnCbnSelchangeSchemelist()
{
    onSchemaSelected(false);
}

void AnalysisViewDialog::OnEditSpinChange()
{
    AppEngine* handle = engineForEdits();
    // sender() is null when the slot is called directly, not by a signal; such a call changes
    // nothing.
    auto* box = qobject_cast<QDoubleSpinBox*>(sender());
    if (!handle || !box)
        return;
    AnalysisTypes::AnalysisType& analysis = *handle->getAnalysisViewAdapter();
    // The parameters are whole numbers: the cast drops a fraction, so 12.9 would be stored as 12.
    if (box == m_param0)
        analysis.setParam0(static_cast<int32_t>(box->value()));
    else if (box == m_param1)
        analysis.setParam1(static_cast<int32_t>(box->value()));
    storeAndRerun(*handle);
}

void AnalysisViewDialog::OnBnClickedButton1()
{
    AppEngine* handle = engineForEdits();
    if (!handle)
        return;
    // clicked arrives after the button has changed, so isChecked is the new state. The other
    // button then gets the opposite: releasing this one presses that one.
    handle->getAnalysisViewAdapter()->setFlag0(m_sortFrequencyButton->isChecked());
    m_sortIntensityButton->setChecked(!m_sortFrequencyButton->isChecked());
    storeAndRerun(*handle);
}

void AnalysisViewDialog::OnBnClickedButton2()
{
    AppEngine* handle = engineForEdits();
    if (!handle)
        return;
    handle->getAnalysisViewAdapter()->setFlag1(m_sortIntensityButton->isChecked());
    m_sortFrequencyButton->setChecked(!m_sortIntensityButton->isChecked());
    storeAndRerun(*handle);
}

void AnalysisViewDialog::storeAndRerun(AppEngine& handle)
{
    AnalysisViewSchemaManager& store = getAnalysisViewSchemaManager();
    const AnalysisViewData& record = handle.getAnalysisViewData();
    // Without a current preset the edit stays in the engine's record alone.
    if (store.currentSchema) {
        *store.currentSchema = record;
        // The working copy replaces the store at the next choice of a
        // preset: it must not bring the edited preset's old values back.
        auto it = workingCopy.schemas.find(store.currentName);
        if (it != workingCopy.schemas.end())
            it->second = record;
    }
    rerunReport(handle);
}

void AnalysisViewDialog::rerunReport(AppEngine& handle)
{
    // Tested here again because applySchema comes without the checks of engineForEdits.
    if (!handle.hasActiveFileSession())
        return;
    FileSession* session = handle.getActiveFileSession();
    if (AnalysisViewAdapter* adapter = session ? session->getAnalysisViewAdapter() : nullptr)
        adapter->rerunAll();
}

void AnalysisViewDialog::applySchema(AnalysisViewData* record)
{
    getAnalysisViewSchemaManager() = workingCopy;
    // At start-up the engine's record was loaded from the current preset
    // already; later choices load it here.
    AppEngine* handle = engine();
    if (initialised && record && handle) {
        // The controls are loaded from the analysis, which works on this record, so the record has
        // to be filled before loadControls.
        handle->getAnalysisViewData() = *record;
        loadControls();
        rerunReport(*handle);
    }
    update();
}

void AnalysisViewDialog::decorateItem(int row, const QString& name, const AnalysisViewData& record)
{
    (void)name;
    if (!record.description.isEmpty())
        combo->setItemData(row, record.description, SchemaEditorRoles::Description);
}
