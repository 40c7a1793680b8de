#pragma once
#include "OptionPages/OptionsPage.h"
#include <memory>

class QString;
namespace Ui {
class NavigationOptionsForm;
}

// The options page "Selection": how the mouse selects and points in the
// analysis views. Two switches of the main options record, "lockSelection2"
// (setting a selection needs the Control key) and "enableHoverCursor" (the
// spectrum follows the mouse), and a group that only explains the keyboard
// modifiers of a click.
//
// Unlike most pages, OnOK writes both switches every time it runs (after
// an edit and when the sheet closes), whether or not the page was
// modified, and never clears the flag. As the lock switch is also a
// checkable action of the main window, OnOK then asks that window, when
// one is registered (ActionsHost), to refresh its actions.
//
// The switches are loaded before their signals are connected, and the
// sheet arms the page after building it, so construction never marks it
// modified. Without an engine the page shows the record's defaults and
// OnOK writes nothing.
//
// GUI thread only.
class NavigationOptionsDialog : public OptionsPage
{
    Q_OBJECT
public:
    explicit NavigationOptionsDialog(QWidget* parent);
    ~NavigationOptionsDialog() override;

public slots:
    void OnOK() override;
    // The hidden help link's target; only logs "learn more".
    void onClickLearnMore(const QString& link);

private:
    std::unique_ptr<Ui::NavigationOptionsForm> ui;
};
