#pragma once
#include <QPixmap>
#include <QWidget>
#include <memory>

class ColorSchemeDialog;
namespace Ui {
class ColorSchemeSettingsPage;
}

// The "Settings" tab of the colour-map page: the displayed dynamic range
// (brightness, the level drawn at full colour, and contrast, the width of
// the range below it, both in dB; brightness may follow the loudest part
// of the active file instead) and the tools that rearrange the control
// points. The tab only holds the controls: its slots forward to the page,
// which owns the tab and applies what they change.
//
// The controls are loaded from the options record before their signals
// are connected, so building the tab changes nothing.
//
// GUI thread only.
class ColorSchemeSettingsPage : public QWidget
{
    Q_OBJECT
public:
    // page is told of every change; not owned.
    ColorSchemeSettingsPage(ColorSchemeDialog* page, QWidget* parent = nullptr);
    ~ColorSchemeSettingsPage() override;

    // The level of the loudest part of the active file in dB; 0 without an
    // active file.
    static double currentPeakDb();

    // The tab's controls (their object names are the form's).
    Ui::ColorSchemeSettingsPage& form() const { return *ui; }

    // The brightness shown before "use current peak" took it over, restored
    // when it is switched off (whole dB).
    int m_savedBrightness = 0;
    QPixmap m_brightnessIcon;
    QPixmap m_contrastIcon;

public slots:
    virtual void OnInitDialog();
    void OnBnClickedUsecurrentpeak();
    void OnBnClickedInterpolateColors();
    // Passes the spin box that sent the change.
    void OnEditSpinChange();
    void OnBnClickedSpaceEvenly();
    void OnBnClickedReverseOrder();

private:
    std::unique_ptr<Ui::ColorSchemeSettingsPage> ui;
    ColorSchemeDialog* m_page;
};
