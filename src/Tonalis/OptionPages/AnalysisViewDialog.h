#pragma once
#include "Analysis/AnalysisView.h"
#include "Engine/EngineListeners.h"
#include "Ui/MainAppWindow.h"
#include "ViewWidgets/FontStyleComboBox.h"
#include "ViewWidgets/SchemaEditorBase.h"
#include "ui_AnalysisViewDialog.h"
#include <QWidget>

class AppEngine;
class QAction;

// The analysis dock's panel: the report of the active window's current
// analysis and the analysis settings (most peaks, lowest level, order),
// with the analysis-view presets above them. It is the program's one
// analysis view: the document windows attach it to their sessions, whose
// report adapters ask it whether it is shown and hand it their reports.
//
// It keeps no settings of its own. An edit (with an active session and a
// current analysis) goes into the engine's analysis record through the
// analysis, then into the current preset of the process-wide store, and the
// active window's report runs again; without either an edit changes
// nothing but the control. Choosing a preset makes it the store's current
// one, copies it into the engine's record, reloads the controls (without
// their signals) and runs the report again.
//
// Lifetime: the sessions' report adapters keep a plain pointer to the
// panel; when it goes it detaches itself from every session of the current
// engine. GUI thread only.
class AnalysisViewDialog : public QWidget,
                           public SchemaEditorBase<AnalysisViewData, FontStyleComboBox, AnalysisViewSchemaManager>,
                           public CustomUIListener,
                           public AnalysisViewBase,
                           public FileMarkerListener,
                           public Ui::AnalysisViewDialog
{
    Q_OBJECT
public:
    using Editor = SchemaEditorBase<AnalysisViewData, FontStyleComboBox, AnalysisViewSchemaManager>;

    // Builds the form, joins the current engine's marker listeners and
    // becomes the process-wide panel. Going, it leaves the listeners and
    // every session's report.
    explicit AnalysisViewDialog(QWidget* parent = nullptr);
    ~AnalysisViewDialog() override;

    // The one panel, or null before it is built and after it is gone.
    static AnalysisViewDialog* getInstance();

    // The three display buttons run these actions (the main window's "Show
    // Note Name", "Show Frequency", "Use Sharp Accidental"); a null action
    // leaves its button as it is.
    void setDisplayActions(QAction* noteName, QAction* frequency, QAction* sharpAccidental);

    // AnalysisViewBase: the widget's visible state (false while its dock is
    // hidden); the report's HTML replaces the output's text.
    bool isVisible() const override;
    void showReport(const QString& html, const QString& extra) override;

    // CustomUIListener: the presets are listed anew from the store.
    void onCustomUIChanged() override;

    // FileMarkerListener: a marker made current that is marked for
    // comparison becomes the report's subject while the panel is shown.
    void onMarkersChanged() override {}
    void onMarkerEdited(const FileMarker&) override {}
    void onCurrentMarkerChanged(int64_t markerId, bool focusDescription) override;

public slots:
    bool OnInitDialog();
    void OnCbnSelchangeSchemelist();
    void OnEditSpinChange();
    // Sort by frequency, sort by level.
    void OnBnClickedButton1();
    void OnBnClickedButton2();

protected:
    // The store takes the working copy; a preset chosen after start-up is
    // loaded into the engine's record, the controls and the report.
    void applySchema(AnalysisViewData* record) override;
    void onSchemaModified() override {}
    // The preset's description, when it has one, beside its name.
    void decorateItem(int row, const QString& name, const AnalysisViewData& record) override;

private:
    // The engine while it has an implementation, else null.
    static AppEngine* engine();
    // The engine while it has a current analysis and an active session.
    static AppEngine* engineForEdits();
    // Ranges, values and sort buttons from the current analysis, without
    // their signals.
    void loadControls();
    void setDisplayIcons();
    // The engine's record into the current preset (store and working copy),
    // then the active window's report again.
    void storeAndRerun(AppEngine& handle);
    static void rerunReport(AppEngine& handle);

    bool registered = false;
    bool initialised = false;
};
