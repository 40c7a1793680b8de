/*
 * Builds the option pages around one index shared by the stack, the list, the page vector and the
 * values of the id map, and leads them from filling to closing. The constructor calls
 * updateOptionsFromEngine, builds the pages and then arms them; closing applies them in turn, and
 * the destructor records the page shown before it saves. Meanwhile the device pages share
 * m_editedDeviceOptions, which commitDeviceChange compares with the engine's record and carries
 * over in a fixed order. Saving and help go through replaceable functions that fall back to the
 * application's own.
 */
#include "OptionPages/OptionsSheet.h"
#include "Engine/AppEngine.h"
#include "Input/CursorManager.h"
#include "OptionPages/AnalyzerInputOptionsDialog.h"
#include "OptionPages/AnalyzerViewSettingsParent.h"
#include "OptionPages/ColorSchemeDialog.h"
#include "OptionPages/CustomizeAmbitusViewDialog.h"
#include "OptionPages/CustomizeFontsAndColorsDialog.h"
#include "OptionPages/CustomizeHotkeysDialog.h"
#include "OptionPages/CustomizeOtherDialog.h"
#include "OptionPages/NavigationOptionsDialog.h"
#include "OptionPages/OptionIcons.h"
#include "OptionPages/OptionsSelectorWnd.h"
#include "OptionPages/PlaybackSettingsDialog.h"
#include "OptionPages/RecordingSettingsDialog.h"
#include "OptionPages/ScaleOptionsDialog.h"
#include "OptionPages/SliderOptionsDialog.h"
#include "Options/QuillonOptions.h"
#include "Shell/QuillonApp.h"
#include "Shell/WebHelp.h"
#include <QApplication>
#include <QCloseEvent>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QSettings>
#include <QStackedWidget>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

const char* const sheetSettingsGroup = "optionsDialog";
const char* const sheetGeometryKey = "geometry";

// Help topics by page id; 12 (the vowel-chart options) has none, 4 (the
// analyzer view) depends on its tab.
const char* sheetHelpTopic(int id)
{
    switch (id) {
    case OptionsSheet::RecordingPage: return "main_recording_settings";
    case OptionsSheet::PlaybackPage: return "main_playback_settings";
    case OptionsSheet::AnalyzerSettingsPage: return "main_analyzer_settings";
    case OptionsSheet::AnalyzerViewPage: return "main_analyzer_output";
    case OptionsSheet::ColormapEditorPage: return "main_colormap_editor";
    case OptionsSheet::ScalePage: return "main_scale_settings";
    case OptionsSheet::NoteSlidersPage: return "main_note_sliders";
    case OptionsSheet::KeyboardShortcutsPage: return "main_keyboard_shortcuts";
    case OptionsSheet::FontsAndColorsPage: return "main_fonts_and_colors";
    case OptionsSheet::FundamentalRangesPage: return "main_ambitus";
    case OptionsSheet::AdvancedSettingsPage: return "main_advanced_settings";
    case OptionsSheet::NavigationPage: return "main_navigation";
    default: return nullptr;
    }
}

// A static inside the function is built on first use, so a saver can be set at any time, even
// during static initialisation. It starts empty, which the destructor takes as "use the
// application".
OptionsSheet::UserSettingsSaver& sheetUserSettingsSaver()
{
    static OptionsSheet::UserSettingsSaver saver;
    return saver;
}

OptionsSheet::HelpOpener& sheetHelpOpener()
{
    static OptionsSheet::HelpOpener opener;
    return opener;
}

// The sheet keeps the result as a reference and still writes to it in its destructor, so the
// engine must outlive the sheet.
AppEngine& sheetEngine()
{
    AppEngine* current = AppEngine::getCurrent();
    return current ? *current : AppEngine::getInstance();
}

}  // namespace

void OptionsSheet::setUserSettingsSaver(UserSettingsSaver saver)
{
    sheetUserSettingsSaver() = std::move(saver);
}

void OptionsSheet::setHelpOpener(HelpOpener opener)
{
    sheetHelpOpener() = std::move(opener);
}

// The three initialisers build on each other: the engine gives the pointer to its device options,
// and the working copy is made from that pointer. Members are initialised in the order of their
// declaration, so the header must keep these three in this order.
OptionsSheet::OptionsSheet(const QString& title, QWidget* parent, PageID pageToShow)
    : QDialog(parent), m_engine(sheetEngine()), m_engineDeviceOptions(&m_engine.getDeviceOptionsManager()),
      m_editedDeviceOptions(*m_engineDeviceOptions)
{
    CursorManager::setCursor(0);
    // Has to run before buildForm, whose pages and list entries refer to pictures of this bundle.
    registerOptionIcons();
    m_stack = new QStackedWidget(this);
    setWindowTitle(title);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    m_engine.updateOptionsFromEngine();
    buildForm(pageToShow);
    // Only now: what the pages did while they filled their controls is no edit.
    for (OptionsPage* page : m_pages)
        page->arm();
    // Only a starting size: showEvent replaces it when a stored geometry exists.
    resize(minimumSize());
}

OptionsSheet::~OptionsSheet()
{
    // Read before the pages are deleted, because a deleted page leaves the stack and the current
    // index changes with it. It must also precede the saver, so that the saved settings hold the
    // new value.
    m_engine.getOptions().lastOptionsPage = m_stack->currentIndex();
    if (const UserSettingsSaver& saver = sheetUserSettingsSaver())
        saver();
    else if (CQuillonApp* app = CQuillonApp::instance())
        app->saveUserSettings();
    // Deleting a page takes it out of its Qt parent, so the stack does not delete it again. Doing
    // it here lets the pages go while the sheet's members still exist.
    delete m_navigationPage;
    delete m_colorSchemePage;
    delete m_advancedSettingsPage;
    delete m_ambitusPage;
    delete m_fontsAndColorsPage;
    delete m_hotkeysPage;
    delete m_sliderPage;
    delete m_scalePage;
    delete m_analyzerViewPage;
    delete m_analyzerSettingsPage;
    delete m_recordingPage;
    delete m_playbackPage;
}

// Adds the page at the same index to the stack, m_pages and m_entries, and notes that index under
// the page's id. Ids and indices are different numbers: KeyboardShortcutsPage has id 8 but index
// 9, FundamentalRangesPage id 10 but index 7. The title is read from the finished page, so its
// constructor must have set it.
template <class Page, class Argument>
void OptionsSheet::addPage(Page*& member, int id, const char* iconName, Argument argument)
{
    const int index = m_stack->count();
    m_pageIndexById[id] = index;
    member = new Page(argument);
    m_stack->addWidget(member);
    m_pages.push_back(member);
    const QString icon = QStringLiteral(":/res/icohd_") + QLatin1String(iconName);
    m_entries.append({icon + QStringLiteral("_512@2x.png"), icon + QStringLiteral("_512_h@2x.png"),
                      member->windowTitle()});
    connect(member, &OptionsPage::modified, this, &OptionsSheet::SetModified);
}

void OptionsSheet::buildForm(PageID pageToShow)
{
    m_selector = new OptionsSelectorWnd(this);
    connect(m_selector, &QListWidget::currentRowChanged, m_stack, &QStackedWidget::setCurrentIndex);

    DeviceOptionsDialogParent* devices = this;
    // The order of these calls is the order of the list, of applying on close and of the stored
    // lastOptionsPage. Inserting or moving a page changes which page an already stored index
    // opens.
    addPage(m_recordingPage, RecordingPage, "record_opt", devices);
    addPage(m_playbackPage, PlaybackPage, "playback_opt", devices);
    addPage(m_analyzerSettingsPage, AnalyzerSettingsPage, "analyzer_opt", devices);
    QWidget* sheet = this;
    addPage(m_analyzerViewPage, AnalyzerViewPage, "analyzer_view", sheet);
    addPage(m_colorSchemePage, ColormapEditorPage, "colorscheme", sheet);
    addPage(m_scalePage, ScalePage, "scale", sheet);
    addPage(m_sliderPage, NoteSlidersPage, "notes", sheet);
    addPage(m_ambitusPage, FundamentalRangesPage, "ambitus", sheet);
    addPage(m_navigationPage, NavigationPage, "navigation", sheet);
    addPage(m_hotkeysPage, KeyboardShortcutsPage, "keyboard", sheet);
    addPage(m_fontsAndColorsPage, FontsAndColorsPage, "fonts", sheet);
    addPage(m_advancedSettingsPage, AdvancedSettingsPage, "advanced_settings", sheet);

    // Filled once the three pages exist; until then notifyDeviceListeners and onDeviceChange reach
    // no page.
    m_deviceListeners = {m_recordingPage, m_playbackPage, m_analyzerSettingsPage};

    int index = 0;
    if (pageToShow == LastShownPage) {
        // Only an edited settings file holds another value; it shows the first page.
        const int last = m_engine.getOptions().lastOptionsPage;
        index = last >= 0 && last < static_cast<int>(m_pages.size()) ? last : 0;
    } else if (pageToShow == VowelChartOptionsPage) {
        // VowelChartOptionsPage has no entry of its own in the map, so it borrows the index of the
        // advanced settings, 11.
        index = m_pageIndexById[AdvancedSettingsPage];
        m_advancedSettingsPage->scrollToVowelChartOptions();
    } else {
        auto found = m_pageIndexById.find(pageToShow);
        index = found != m_pageIndexById.end() ? found->second : 0;
    }
    m_stack->setCurrentIndex(index);
    // The rows must exist before setCurrentRow can select one. Its signal then sets the stack to
    // the index it already has.
    m_selector->setEntries(m_entries);
    m_selector->setCurrentRow(index);

    auto* pagesRow = new QHBoxLayout;
    pagesRow->addWidget(m_selector);
    pagesRow->addWidget(m_stack);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Help, this);
    // OK goes through close() and not accept(), so that closeEvent can ask and apply the pages.
    connect(buttons->button(QDialogButtonBox::Ok), &QAbstractButton::clicked, this, &QWidget::close);
    connect(buttons->button(QDialogButtonBox::Help), &QAbstractButton::clicked, this, &OptionsSheet::OnShowHelp);
    auto* layout = new QVBoxLayout;
    layout->addLayout(pagesRow);
    layout->addWidget(buttons);
    setLayout(layout);
    setSizeGripEnabled(true);
}

void OptionsSheet::OnShowHelp()
{
    const int index = m_stack->currentIndex();
    if (index < 0 || index >= static_cast<int>(m_pages.size()))
        return;
    QString topic;
    // Searches the map backwards, from the index shown to an id. Ids without an entry count as
    // index 0, which does no harm to the first page because RecordingPage, id 1, is met before
    // them. For the navigation page, index 8, ids 1 to 12 give other indices and 13 matches.
    for (int id = RecordingPage; id <= NavigationPage; ++id) {
        auto found = m_pageIndexById.find(id);
        if ((found != m_pageIndexById.end() ? found->second : 0) != index)
            continue;
        const char* name = sheetHelpTopic(id);
        if (!name)
            return;
        topic = QLatin1String(name);
        // The second tab of the analyzer view has a topic of its own, which replaces the one found
        // by id.
        if (id == AnalyzerViewPage && m_analyzerViewPage->getTabWidget()->currentIndex() == 1)
            topic = QStringLiteral("main_egg_display");
        break;
    }
    if (topic.isEmpty())
        return;
    topic += QStringLiteral(".html");
    if (const HelpOpener& opener = sheetHelpOpener())
        opener(topic);
    else
        showWebHelp(topic);
}

void OptionsSheet::reject()
{
    close();
}

void OptionsSheet::closeEvent(QCloseEvent* event)
{
    // An editor still being typed in hands its value over as it loses the focus.
    if (QWidget* focused = QApplication::focusWidget())
        focused->clearFocus();
    // QDialog's own closeEvent is not called from here: it would call reject(), which leads back
    // to close().
    for (int i = 0; i < m_stack->count(); ++i) {
        auto* page = qobject_cast<OptionsPage*>(m_stack->widget(i));
        if (!page)
            continue;
        if (!page->OnKillActive()) {
            // An ignored event makes close() return false and leaves the sheet visible.
            event->ignore();
            return;
        }
        page->OnOK();
    }
    QSettings settings;
    settings.beginGroup(QLatin1String(sheetSettingsGroup));
    settings.setValue(QLatin1String(sheetGeometryKey), saveGeometry());
    event->accept();
}

void OptionsSheet::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    QSettings settings;
    settings.beginGroup(QLatin1String(sheetSettingsGroup));
    // Without a stored value, as on the first use, the size from the constructor stays.
    if (settings.contains(QLatin1String(sheetGeometryKey)))
        restoreGeometry(settings.value(QLatin1String(sheetGeometryKey), saveGeometry()).toByteArray());
}

// Carries the working copy into the engine, touching only devices whose index differs. A null
// recordingTempFolder leaves the engine's folder as it is, and the recording format is applied
// only on request.
void OptionsSheet::commitDeviceChange(bool withRecordingFormat, const QString* recordingTempFolder)
{
    DeviceOptionsManager& engineOptions = *m_engineDeviceOptions;
    engineOptions.midiVelocity = m_editedDeviceOptions.midiVelocity;
    if (recordingTempFolder)
        engineOptions.setRecordingTempFolder(*recordingTempFolder);
    // Taken before any device is changed, so that the last step can return the engine to it.
    AppEngineState* state = m_engine.getCurrentState();
    // Stands before the output device because the refresh described below replaces the whole
    // working copy, the edited format included.
    if (withRecordingFormat) {
        m_engine.applyRecordingFormat(m_editedDeviceOptions);
        engineOptions.inputChannelFormat3 = m_editedDeviceOptions.inputChannelFormat3;
    }
    // Closing the MIDI devices tells this sheet of a device change, which
    // refreshes the working copy from the engine before the MIDI choices
    // below are compared.
    if (m_editedDeviceOptions.outputDeviceIndex != engineOptions.outputDeviceIndex) {
        // Set before the MIDI devices are closed: the refresh then copies the new index back,
        // whereas the other order would bring back the old one and lose the choice.
        engineOptions.setOutputDevice(m_editedDeviceOptions.outputDeviceIndex);
        m_engine.closeMidiDevices();
    }
    // Remembered so that one restart serves both directions: if input and output changed, only the
    // output branch restarts; if only the input changed, the else branch does.
    bool midiInChanged = false;
    if (m_editedDeviceOptions.midiInDeviceIndex != engineOptions.midiInDeviceIndex) {
        engineOptions.selectMidiInDevice(m_editedDeviceOptions.midiInDeviceIndex);
        midiInChanged = true;
    }
    if (m_editedDeviceOptions.midiOutDeviceIndex != engineOptions.midiOutDeviceIndex) {
        engineOptions.selectMidiOutDevice(m_editedDeviceOptions.midiOutDeviceIndex);
        m_engine.restartMidiDevices();
    } else if (midiInChanged) {
        m_engine.restartMidiDevices();
    }
    m_engine.returnToState(state);
}

// The sender is left out because it made the change itself; a null sender means that all listeners
// are told.
void OptionsSheet::notifyDeviceListeners(DeviceOptionsDialogListener* sender)
{
    for (DeviceOptionsDialogListener* listener : m_deviceListeners)
        if (listener != sender)
            listener->onDeviceOptionsChanged();
}

void OptionsSheet::onDeviceChange(bool, int)
{
    // Copied first, so that a page calling getEditedDeviceOptions from its callback gets the new
    // record. Edits not yet committed are dropped by this.
    m_editedDeviceOptions = *m_engineDeviceOptions;
    for (DeviceOptionsDialogListener* listener : m_deviceListeners)
        listener->onPreliminaryChangeDeviceNumber();
}
