/*
 * Connects the profile combo with the stored settings and copies the engine's present values into
 * the window's widgets. A choice in the combo runs from OnSelectProfile through
 * applySettingsProfile to the application, then brings up a message that OnResetProfile takes down
 * again. The value refresh methods go the other way: they read the engine and set widgets with
 * signals blocked, so a refresh is not taken for user input. Without an engine they leave the
 * widgets as they are. commitChangeNumSliders writes a new slider count into the engine and then
 * notifies its listeners.
 */
#include "MainWindow/MainWindow.h"
#include "Analysis/LinLogConverter.h"
#include "Dialogs/ProfileManagerDlg.h"
#include "Dialogs/SaveProfileDialog.h"
#include "Engine/AppEngine.h"
#include "Sessions/FileSession.h"
#include "Shell/QuillonApp.h"
#include "Tones/SliderData.h"
#include "ViewWidgets/FontStyleComboBox.h"
#include "ViewWidgets/NumericEditButton.h"
#include "ViewWidgets/NumericEditSpinBox.h"
#include "ViewWidgets/TnSlider.h"
#include "Widgets/ProfileList.h"
#include "Widgets/SlidersSpinBox.h"
#include <QAction>
#include <QFontMetrics>
#include <QSignalBlocker>
#include <QTimer>
#include <QWhatsThis>

namespace {

// The blocker puts the widget's former signal state back on return, so calls may nest. A null
// widget is skipped, which lets callers pass guarded pointers without a test.
template <typename Widget, typename Value>
void setSilently(Widget* widget, Value value)
{
    if (!widget)
        return;
    const QSignalBlocker blocker(widget);
    widget->setValue(value);
}

} // namespace

// ---------------------------------------------------------------- profiles

void MainWindow::OnSelectProfile()
{
    if (!profileCombo)
        return;
    bool openManager = false;
    int index = 0;
    // Three outcomes: a profile to apply, a request for the manager, or neither, in which case
    // nothing changes.
    SettingsSchema* profile = ProfileList::getSelectedProfile(profileNames, profileCombo, openManager, index);
    if (profile) {
        applySettingsProfile(*profile);
        // Applying may have rebuilt the tool bars, and the combo with them.
        if (profileCombo) {
            setComboIndexSilently(profileCombo, index);
            // Posted, so the message reads the combo's text and position only after the current
            // event has been handled.
            QTimer::singleShot(0, this, &MainWindow::OnProfileMessage);
        }
    } else if (openManager) {
        ProfileManagerDlg dialog(this);
        dialog.exec();
        // The combo leaves the entry that opened the manager before the names are read again,
        // because the refresh keeps the current index.
        setComboIndexSilently(profileCombo, 0);
        OnUpdateSelectProfile();
    }
}

void MainWindow::applySettingsProfile(SettingsSchema& profile)
{
    if (CQuillonApp* application = CQuillonApp::instance())
        application->applySettingsSchema(profile);
}

void MainWindow::OnProfileMessage()
{
    if (!profileCombo)
        return;
    const QString name = profileCombo->currentText().trimmed();
    const QString text = tr("The profile '%1' was applied.").arg(name);
    const QRect area = profileCombo->rect();
    const QFontMetrics metrics(profileCombo->font());
    // Centred just below the combo: at a height of 24 and a line spacing of 15, bottom() is 23 and
    // y becomes 23 + 5 = 28.
    const QPoint position(area.center().x(), area.bottom() + metrics.lineSpacing() / 3);
    QWhatsThis::showText(profileCombo->mapToGlobal(position), text, this);
    // OnResetProfile undoes both the flag and the timer; a second message while the timer runs
    // starts the wait over.
    resetProfileOnClick = true;
    profileMessageTimer.start();
}

void MainWindow::OnResetProfile()
{
    resetProfileOnClick = false;
    if (!profileCombo)
        return;
    profileMessageTimer.stop();
    setComboIndexSilently(profileCombo, 0);
    QWhatsThis::hideText();
}

void MainWindow::OnUpdateSelectProfile()
{
    if (!profileCombo)
        return;
    auto* styled = qobject_cast<FontStyleComboBox*>(profileCombo.data());
    if (!styled)
        return;
    // Read before the list object works on the combo and clamped afterwards: index 5 with 4 rows
    // left becomes 3, and -1 becomes 0.
    const int index = profileCombo->currentIndex();
    {
        const ProfileList list(styled);
        profileNames = list.getRowNames();
    }
    setComboIndexSilently(profileCombo, index == -1 ? 0 : std::min(index, profileCombo->count() - 1));
}

void MainWindow::OnToolsManageprofiles()
{
    ProfileManagerDlg dialog(this);
    dialog.exec();
    setComboIndexSilently(profileCombo, 0);
    OnUpdateSelectProfile();
}

void MainWindow::OnToolsSaveprofile()
{
    bool manage = false;
    {
        SaveProfileDialog dialog(this);
        dialog.exec();
        // Copied out because the save dialog is destroyed at the end of this block, before the
        // manager opens.
        manage = dialog.m_openAdvanced;
    }
    if (manage) {
        ProfileManagerDlg dialog(this);
        dialog.exec();
    }
    setComboIndexSilently(profileCombo, 0);
    OnUpdateSelectProfile();
}

// ---------------------------------------------------------------- value refresh

void MainWindow::OnUpdateNumSliders()
{
    AppEngine* handle = engine();
    if (!handle)
        return;
    const SliderData& set = handle->getCurrentSliderData();
    const int max = set.maxSliders;
    if (numSlidersSpinBox) {
        const QSignalBlocker blocker(numSlidersSpinBox.data());
        numSlidersSpinBox->setValue(set.count);
        numSlidersSpinBox->setRange(0, max);
    }
    if (numSlidersButton) {
        const QSignalBlocker blocker(numSlidersButton.data());
        numSlidersButton->setRange(0, max);
    }
}

void MainWindow::OnUpdateNoteCombos()
{
    AppEngine* handle = engine();
    if (!handle)
        return;
    const LinLogConverter& axis = handle->getLinLogConverter();
    setComboIndexSilently(noteMinCombo, axis.lowerNoteListIndex());
    setComboIndexSilently(noteMaxCombo, axis.upperNoteListIndex());
}

void MainWindow::OnUpdateScaleSpinBoxes()
{
    AppEngine* handle = engine();
    if (!handle)
        return;
    const LinLogConverter& axis = handle->getLinLogConverter();
    if (scaleMinBox) {
        setSilently(scaleMinButton.data(), axis.requiredMin);
        setSilently(scaleMinSpinBox.data(), axis.requiredMin);
    }
    if (scaleMaxBox) {
        setSilently(scaleMaxButton.data(), axis.requiredMax);
        setSilently(scaleMaxSpinBox.data(), axis.requiredMax);
    }
}

void MainWindow::OnUpdateBrightnessContrastSliders()
{
    AppEngine* handle = engine();
    if (!handle)
        return;
    const Options::AnalyzerData& analyzer = handle->getOptions().analyzerData;
    // The slider holds the negated top, so a top of -20 puts it at 20.
    setSilently(dynRangeTopSlider.data(), -int(analyzer.colorMapTop));
    setSilently(outputZoomSlider.data(), int(analyzer.colorMapRange));
    // No value signal got out of the blocked sliders, so the labels are refreshed by an explicit
    // call.
    updateSliderLabels();
}

void MainWindow::commitChangeNumSliders(double n)
{
    QAction* fix = getActionFromID(ActionID::ID_TOOLBAR_FIXSLIDERSONSCREEN);
    if (fix && !fix->isChecked())
        MainWindowBase::OnToolbarFixslidersonscreen();
    AppEngine* handle = engine();
    if (!handle)
        return;
    // The cast drops a fraction: 12.7 gives 12 sliders.
    handle->getCurrentSliderData().setNumSliders(int32_t(n));
    if (handle->hasActiveFileSession()) {
        if (const FileSession* session = handle->getActiveFileSession())
            session->refreshMainView();
    }
    handle->notifyAppEngineListeners();
}
