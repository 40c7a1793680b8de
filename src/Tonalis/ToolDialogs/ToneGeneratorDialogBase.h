#pragma once
#include "Tones/ToneGeneratorOptions.h"
#include "ToolDialogs/ToneGeneratorDialog.h"
#include "ToolDialogs/ToneGeneratorDialog2.h"
#include "ToolDialogs/ToneGeneratorDialog3.h"
#include "ToolDialogs/ToneGeneratorWindowLinks.h"
#include "ViewWidgets/FontStyleComboBox.h"
#include "ViewWidgets/SchemaEditorBase.h"
#include <QDateTime>
#include <QDialog>
#include <memory>

class AppEngine;
class QMainWindow;

namespace Ui {
class ToneGeneratorDialogBase;
}

// The modeless "Generate Sound" window: the three pages of the engine's
// tone-generator options in tabs, the profile panel (this class is the
// tone-generator host of the preset editor), transparency, a small
// playback toolbar, the sound's duration and Generate, Undo and Help.
//
// Who writes what: the duration, the transparency settings and the play
// flag reach their records at once; the page controls only in storeData
// (Generate, Save, close) and through the pages' own immediate updates.
// The profile panel edits a copy of the stored profiles, which replaces
// them only on Save; loading a profile replaces the engine's options.
//
// Lifetime: at most one exists (getToneGeneratorWindow); it deletes itself
// when closed (Qt::WA_DeleteOnClose) and its destructor clears the
// pointer. The constructor shows the dialog and stages its first layout
// through queued calls, which are dropped when the dialog is gone first;
// the slots are connected when the staging ends (isLayoutStaged).
//
// The engine is the current AppEngine at construction (with an
// implementation); it must outlive the dialog. GUI thread only.
class ToneGeneratorDialogBase
    : public QDialog,
      public SchemaEditorBase<Options::ToneGeneratorOptions, FontStyleComboBox, ToneGeneratorSchemaManager>
{
    Q_OBJECT
public:
    using Editor = SchemaEditorBase<Options::ToneGeneratorOptions, FontStyleComboBox, ToneGeneratorSchemaManager>;

    // The links' actions go into the playback toolbar (null ones are
    // left out); the icon and the vowel-chart command go to page 3.
    ToneGeneratorDialogBase(QWidget* parent, const ToneGeneratorWindowLinks& links);
    ~ToneGeneratorDialogBase() override;

    // Fills every page from the options and shows the duration (truncated
    // to whole milliseconds, at least 1 ms), without the edit's signals.
    void loadData();
    // Writes every page's controls, the duration and the play flag into
    // the records.
    void storeData();

    // True once the staged first layout has run and the slots are
    // connected.
    bool isLayoutStaged() const { return layoutStaged; }
    // The duration edit's time of a duration of zero (today, 00:00 UTC:
    // no daylight-saving shift lies between it and any duration).
    const QDateTime& getZeroTime() const { return zeroTime; }

    ToneGeneratorDialog& getPage1() { return page1; }
    ToneGeneratorDialog2& getPage2() { return page2; }
    ToneGeneratorDialog3& getPage3() { return page3; }
    const Ui::ToneGeneratorDialogBase& form() const { return *ui; }

public slots:
    void onClickGenerate();
    void onClickUndo();
    void onChangeApplyFormants(bool isChecked);
    void setWindowTransparency(int value);
    void onClickEnableTransparency(bool on);
    void onChangeDuration();
    void onShowHelp();

    // The profile panel.
    void OnCbnSelchangeScheme();
    void onClickApplyProfile();
    void OnBnClickedSaveSchemeAs();
    void OnBnClickedDeleteScheme();
    void OnBnClickedReadOnly();

protected:
    void closeEvent(QCloseEvent* event) override;
    // Shows where the window was put: the dialog's own re-centring on its
    // parent is not run.
    void showEvent(QShowEvent* event) override;
    void enterEvent(QEvent* event) override;

    // Loads the profile into the engine's options (asking first when both
    // bring resonances) and shows it on every page.
    void applySchema(Options::ToneGeneratorOptions* record) override;
    void onSchemaModified() override {}
    // A profile's description is drawn after its name.
    void decorateItem(int row, const QString& name, const Options::ToneGeneratorOptions& record) override;

private:
    static AppEngine& engine();
    // One step of the staged layout: shows tab `step` (fixing the sizes of
    // the tab shown before) and queues the next step; after the last tab
    // the dialog takes its opacity, tab and play flag and connects its
    // slots.
    void stageLayout(int step);
    void finishConstruction();
    void buildPlaybackToolbar(const ToneGeneratorWindowLinks& links);
    void setUpProfilePanelWidth();
    void wireProfilePanel();
    // Save, Delete and Read-only as the current profile allows; with no
    // profile shown (the "Saved Profiles" row) Delete and Read-only are
    // off, as they would act on a profile the list does not show.
    void showProfileButtonStates();
    double durationFromEdit() const;
    double transparencyOpacity() const;

    QDateTime zeroTime;
    Options::ToneGeneratorOptions* options;
    std::unique_ptr<Ui::ToneGeneratorDialogBase> ui;
    ToneGeneratorDialog page1;
    ToneGeneratorDialog2 page2;
    ToneGeneratorDialog3 page3;
    QMainWindow* toolbarWindow = nullptr;
    bool layoutStaged = false;
};

// The one tone-generator window, or null while there is none.
ToneGeneratorDialogBase* getToneGeneratorWindow();
