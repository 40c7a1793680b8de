#pragma once
#include "Ambitus/AmbitusBars.h"
#include "Ambitus/AmbitusPainter.h"
#include "Ambitus/AmbitusViewSizeCalculator.h"
#include "Input/GuiController.h"
#include "Options/AmbitusData.h"
#include "Options/QuillonOptions.h"
#include "Tones/ToneDispatcher.h"
#include "Ui/MainAppWindow.h"
#include "Ui/StatusbarSource.h"
#include "ViewWidgets/SchemaEditorBase.h"
#include "Window/OpenGLChildWindow.h"
#include <QString>
#include <QTimer>
#include <memory>

class FileSession;
class LinLogConverter;
class StatusbarInfo;
class TnSlider;
class TopLevelWidgetContainer;

// The pitch-range ("Staff") view: the ranges of the active fundamental-range
// profile as coloured bars beside a frequency axis shared with the frequency
// view, their labels, a grand staff in the music font and, drawn over it on
// every frame, the notes that sound. Pressing a playable bar (a range with a
// centre frequency) plays its tone while the button is held.
//
// The bars, staff and labels are painted into the bitmap when something
// changed (update); the sounding notes are the overlay. A small floating
// tool bar (the profile combo and, while the staff is shown, the
// transparency slider) appears while the pointer moves over the view and
// hides 2.5 s after it left.
//
// Whether the staff is shown and whether the ranges repeat in every octave
// are the active profile's displayNoteLines and repeatAllOctaves.
//
// The profile combo is the schema editor's, over a copy of the
// process-wide profile store; choosing a profile copies the store back,
// makes the chosen profile the active one and tells every customisation
// listener.
//
// GUI thread only; tone changes may come from any thread and are posted.
class AmbitusView : public OpenGLBitmapChildWindow,
                    public MidiInputSource,
                    public CustomUIListener,
                    public SchemaEditorBase<Options::AmbitusData, FontStyleComboBox, AmbitusSchemaManager>,
                    public StatusbarSource,
                    public Options::OptionsChangeListener,
                    public FileSessionManager::MainWindowListener
{
    Q_OBJECT

public:
    enum Cursor : int { ArrowCursor = 0, HandCursor = 10 };
    enum : int {
        contextMenuId = 2,
        trackIntervalMs = 100,
        hideDelayMs = 2500,
        descriptionRole = SchemaEditorRoles::Description,  // the combo row's description
        schemaNameRole = SchemaEditorRoles::SchemaName     // the combo row's profile name
    };

    AmbitusView(FileSession* session, int frequencyAxisIndex, MultiOpenGLWindow* parent, int id);
    ~AmbitusView() override;

    // ---- the child window
    bool wantsOverlayPass() const override { return true; }
    int getFrequencyAxisIndex() const override { return 0; }
    // Paints when the image is out of date; true only then.
    bool renderBitmap() override;
    // The sounding notes.
    void paintOverlay(QPainter* painter) override;
    // Paints again and places the tool bar.
    void resized(int width, int height) override;
    // The main window's "Staff View Context" menu at the event position.
    void contextMenuEvent(QContextMenuEvent* event) override;

    // ---- listeners
    // Any thread: posts doUpdateToneStatus.
    void onTonesChanged(ToneSelectionOwner* selectionOwner, TonePlayer::ToneGroup groupID) override;
    void onCustomUIChanged() override;
    StatusbarInfo& getStatusbarInfo() override;
    void fillStatusbar(StatusbarInfo& out) override;
    void onOptionsChanged() override { update(); }
    void onMainWindowMoved() override { hideAndPlaceToolbar(); }
    void onMainWindowEvent() override { hideAndPlaceToolbar(); }
    void onPopupMenuAboutToShow() override { hideAndPlaceToolbar(); }

    // ---- what the mouse states call
    // The cursor type at point (HandCursor on a playable bar, which bar is
    // set, else ArrowCursor); remembers the hovered frequency and label.
    int hitTest(QPoint point, const AmbitusBar** bar);
    void setViewCursor(int type);
    void showToolbar();
    void hideToolbar();
    void startTrackTimer();
    // Hands the view to the main window's status bar.
    void showReadout();
    void startTone(double hz);
    void stopTone(double hz);

    // ---- state tests and the document view read
    bool staffLinesShown() const;
    bool repeatsAllOctaves() const;
    int getTransparency() const;
    double getHoveredFrequency() const { return hoveredFrequency; }
    const QString& getHoveredLabel() const { return hoveredLabel; }
    GuiControllerQt& getController() { return controller; }
    AmbitusViewSizeCalculator& getSizeCalculator() { return sizeCalculator; }
    // Pixel height of the labels' font (font-table slot 3).
    int getLabelFontHeight() const { return labelFontHeight; }
    LinLogConverter* getConverter() const { return converter; }
    TopLevelWidgetContainer* getProfileContainer() const { return profileContainer; }
    TopLevelWidgetContainer* getSliderContainer() const { return sliderContainer; }
    FontStyleComboBox* getProfileCombo() const { return combo.data(); }
    TnSlider* getTransparencySlider() const { return slider; }
    QTimer& getTrackTimer() { return trackTimer; }
    QTimer& getHideTimer() { return hideTimer; }
    const AmbitusPainter::Colors& getColors() const { return colors; }
    // The profile store the combo works on.
    AmbitusSchemaManager& getWorkingCopy() { return workingCopy; }

    // Places the tool bar at the view's top-left corner on the screen.
    void placeToolbar();

public slots:
    void OnCbnSelchangeScheme();
    void transparencySliderChanged(int value);
    void onTrackMouseTimer();
    void onHideToolbarTimer();
    void doUpdateToneStatus(ToneSelectionOwner* selectionOwner, int groupID);

protected:
    // ---- the schema editor's hooks
    // The profile is drawn from the active one: nothing to show here.
    void applySchema(Options::AmbitusData*) override {}
    // After a profile was chosen: the store and the active profile follow.
    void onSchemaModified() override;
    // A profile's description goes with its row.
    void decorateItem(int row, const QString& name, const Options::AmbitusData& record) override;

private:
    Options::QuillonOptions& options() const;
    void loadColors();
    // The editor's copy of the store again, and the combo refilled.
    void reloadProfiles();
    void syncSliderToOptions();
    void hideAndPlaceToolbar();
    bool pointerInside() const;

    FileSession* session;
    LinLogConverter* converter;
    AmbitusViewSizeCalculator sizeCalculator;
    AmbitusPainter::Colors colors;
    int labelFontHeight = 0;
    TopLevelWidgetContainer* profileContainer = nullptr;
    TopLevelWidgetContainer* sliderContainer = nullptr;
    TnSlider* slider = nullptr;
    QTimer trackTimer;
    QTimer hideTimer;
    GuiControllerQt controller;
    double hoveredFrequency = 0.0;
    QString hoveredLabel;
    // The bars of the last hit test (the states keep a pointer into them
    // only while they handle one event).
    std::unique_ptr<AmbitusBars> hitBars;
    bool optionsListening = false;
};
