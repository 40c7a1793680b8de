#pragma once
#include "Devices/DeviceOptionsManager.h"
#include "Engine/EngineListeners.h"
#include "OptionPages/DeviceOptionsDialogParent.h"
#include "OptionPages/OptionsSelectorEntry.h"
#include <QDialog>
#include <QList>
#include <functional>
#include <map>
#include <vector>

class AnalyzerInputOptionsDialog;
class AnalyzerViewSettingsParent;
class AppEngine;
class ColorSchemeDialog;
class CustomizeAmbitusViewDialog;
class CustomizeFontsAndColorsDialog;
class CustomizeHotkeysDialog;
class CustomizeOtherDialog;
class NavigationOptionsDialog;
class OptionsPage;
class OptionsSelectorWnd;
class PlaybackSettingsDialog;
class QStackedWidget;
class RecordingSettingsDialog;
class ScaleOptionsDialog;
class SliderOptionsDialog;

// The modal "Options" dialog: twelve option pages in a stack, a list of
// them on the left, OK and Help below.
//
// Pages write the engine's option records themselves, half a second after
// their last edit; closing the sheet (OK, the title bar or Escape) clears
// the focus, then asks each page in stack order OnKillActive and runs its
// OnOK. A page that refuses keeps the sheet open: the pages before it have
// applied, those after it are not asked, and the geometry is not stored.
// Once closed, the geometry is in the Qt settings (group "optionsDialog",
// key "geometry"); the destructor stores the page shown in the options'
// "lastOptionsPage" and saves the user settings.
//
// The device pages edit one working copy of the engine's device options,
// which commitDeviceChange pushes into the engine. When the engine tells of
// a device change (also while a commit closes the MIDI devices), the
// working copy becomes a fresh copy of the engine's record and the device
// pages refill their lists.
//
// GUI thread only, the engine's device-change calls included.
class OptionsSheet : public QDialog, public DeviceOptionsDialogParent, public DeviceChangeListener
{
    Q_OBJECT
public:
    // The start page the main window asks for.
    enum PageID {
        LastShownPage = 0,  // the options' "lastOptionsPage"
        RecordingPage = 1,
        PlaybackPage = 2,
        AnalyzerSettingsPage = 3,
        AnalyzerViewPage = 4,
        ColormapEditorPage = 5,
        ScalePage = 6,
        NoteSlidersPage = 7,
        KeyboardShortcutsPage = 8,
        FontsAndColorsPage = 9,
        FundamentalRangesPage = 10,
        AdvancedSettingsPage = 11,
        VowelChartOptionsPage = 12,  // advanced settings, scrolled to the vowel chart's options
        NavigationPage = 13,
    };

    OptionsSheet(const QString& title, QWidget* parent, PageID pageToShow);
    ~OptionsSheet() override;

    // DeviceOptionsDialogParent
    DeviceOptionsManager* getDeviceOptions() override { return m_engineDeviceOptions; }
    DeviceOptionsManager* getEditedDeviceOptions() override { return &m_editedDeviceOptions; }
    void commitDeviceChange(bool withRecordingFormat, const QString* recordingTempFolder) override;
    void notifyDeviceListeners(DeviceOptionsDialogListener* sender) override;

    // DeviceChangeListener: both arguments are ignored.
    void onDeviceChange(bool initial, int reason) override;

    QStackedWidget* getStack() const { return m_stack; }
    OptionsSelectorWnd* getSelector() const { return m_selector; }
    const std::vector<OptionsPage*>& getPages() const { return m_pages; }
    AnalyzerViewSettingsParent* getAnalyzerViewPage() const { return m_analyzerViewPage; }
    CustomizeOtherDialog* getAdvancedSettingsPage() const { return m_advancedSettingsPage; }

    // What saves the user settings file when a sheet goes, and what opens
    // a help topic ("main_....html"). By default the application's
    // saveUserSettings (nothing without an application object) and the web
    // help; an empty function restores the default.
    using UserSettingsSaver = std::function<void()>;
    using HelpOpener = std::function<bool(const QString& topic)>;
    static void setUserSettingsSaver(UserSettingsSaver saver);
    static void setHelpOpener(HelpOpener opener);

public slots:
    // The sheet keeps no modified state of its own.
    void SetModified() {}
    // Opens the help topic of the page shown.
    void OnShowHelp();
    // Escape: the same path as closing, so that edits younger than the
    // pages' apply timers are applied and a refusing page keeps the sheet.
    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void buildForm(PageID pageToShow);
    template <class Page, class Argument>
    void addPage(Page*& member, int id, const char* iconName, Argument argument);

    AppEngine& m_engine;
    DeviceOptionsManager* m_engineDeviceOptions;
    DeviceOptionsManager m_editedDeviceOptions;
    std::vector<DeviceOptionsDialogListener*> m_deviceListeners;
    std::map<int, int> m_pageIndexById;
    QList<OptionsSelectorEntry> m_entries;
    OptionsSelectorWnd* m_selector = nullptr;
    QStackedWidget* m_stack = nullptr;
    std::vector<OptionsPage*> m_pages;
    // Owned; deleted in the reverse of this order.
    PlaybackSettingsDialog* m_playbackPage = nullptr;
    RecordingSettingsDialog* m_recordingPage = nullptr;
    AnalyzerInputOptionsDialog* m_analyzerSettingsPage = nullptr;
    AnalyzerViewSettingsParent* m_analyzerViewPage = nullptr;
    ScaleOptionsDialog* m_scalePage = nullptr;
    SliderOptionsDialog* m_sliderPage = nullptr;
    CustomizeHotkeysDialog* m_hotkeysPage = nullptr;
    CustomizeFontsAndColorsDialog* m_fontsAndColorsPage = nullptr;
    CustomizeAmbitusViewDialog* m_ambitusPage = nullptr;
    CustomizeOtherDialog* m_advancedSettingsPage = nullptr;
    ColorSchemeDialog* m_colorSchemePage = nullptr;
    NavigationOptionsDialog* m_navigationPage = nullptr;
};
