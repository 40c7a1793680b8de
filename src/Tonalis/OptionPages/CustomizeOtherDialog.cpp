/*
 * Runs a property tree that edits live settings, with no working copy in between. An edit only
 * marks the page modified; OnOK then has the tree write its values, and afterwards notifies the
 * listeners and the engine. ShellOwner answers the tree's questions about language and tool bars,
 * so it has to be set before the tree is built.
 */
#include "OptionPages/CustomizeOtherDialog.h"
#include "Engine/AppEngine.h"
#include "Options/AuxWindowLayout.h"
#include "Options/QuillonOptions.h"
#include "Shell/LanguageManager.h"
#include "Shell/MainWindowToolBars.h"
#include "Ui/MainAppWindow.h"
#include "Util/ListenerList.h"
#include <QTimer>

namespace {

// Falls back to the AppEngine instance when no engine is current, so callers always have one to
// work with.
AppEngine& advancedPageEngine()
{
    AppEngine* current = AppEngine::getCurrent();
    return current ? *current : AppEngine::getInstance();
}

// The remembered expansion of this page's tree.
const QString advancedPageTree = QStringLiteral("Other");

} // namespace

// The shell's part of the tree: the process-wide language choice (none
// while there is no language manager) and the main window's tool bars.
class CustomizeOtherDialog::ShellOwner final : public CustomizeOtherOptionsCtrl::Owner
{
public:
    QStringList getLanguageNames() const override
    {
        const LanguageManager* manager = LanguageManager::instance();
        return manager ? manager->getLanguageNames() : QStringList();
    }
    // Returns -1 when there is no language manager, matching the empty name list, so no index
    // points at a missing entry.
    int getLanguageIndex() const override
    {
        const LanguageManager* manager = LanguageManager::instance();
        return manager ? manager->getLanguageIndex() : -1;
    }
    void setLanguageIndex(int index) override
    {
        if (LanguageManager* manager = LanguageManager::instance())
            manager->setLanguageIndex(index);
    }
    void rebuildToolBars() override { rebuildMainWindowToolBars(); }
};

CustomizeOtherDialog::CustomizeOtherDialog(QWidget* parent)
    : OptionsPage(parent), m_shellOwner(std::make_unique<ShellOwner>())
{
    setupUi(this);
    setWindowTitle(tr("Advanced Settings"));
    m_propertyControl->setClient(this);
    m_propertyControl->setOwner(m_shellOwner.get());
    initTree();
}

// The tree goes with the form's widgets, before the owner it points at.
CustomizeOtherDialog::~CustomizeOtherDialog()
{
    // Members are destroyed before the QWidget base deletes its children, so m_shellOwner would be
    // gone while the tree still exists; clearing both pointers first prevents calls into either.
    m_propertyControl->setOwner(nullptr);
    m_propertyControl->setClient(nullptr);
}

void CustomizeOtherDialog::initTree()
{
    m_propertyControl->buildProperties();
    m_propertyControl->restoreExpansionState(
        advancedPageEngine().getOptions().getExpansionState().getNode(advancedPageTree));
    m_propertyControl->setInitialized();
}

bool CustomizeOtherDialog::OnInitDialog()
{
    initTree();
    return true;
}

void CustomizeOtherDialog::OnOK()
{
    if (isModified()) {
        AppEngine& engine = advancedPageEngine();
        // The settings must be written before the notification, so that listeners reading them see
        // the new values.
        m_propertyControl->applyChanges();
        CustomUIListener::notifyAll(engine.getCustomUIListeners());
        engine.requestUpdate(3);
    }
    saveExpansionState();
    clearModified();
}

void CustomizeOtherDialog::OnCancel()
{
    saveExpansionState();
}

void CustomizeOtherDialog::OnPropertyChanged(CustomizeUIPropertyCtrl::QtProperty* property, const QVariant& value)
{
    Q_UNUSED(property);
    Q_UNUSED(value);
    SetModified();
}

void CustomizeOtherDialog::scrollToVowelChartOptions()
{
    // A zero timeout queues the call behind the pending events. With the tree as context object,
    // Qt drops the call if the tree is destroyed first.
    QTimer::singleShot(0, m_propertyControl, &CustomizeOtherOptionsCtrl::onScrollToVowelChartOptions);
}

void CustomizeOtherDialog::saveExpansionState()
{
    m_propertyControl->saveExpansionState(
        advancedPageEngine().getOptions().getExpansionState().getNode(advancedPageTree));
}
