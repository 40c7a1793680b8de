#pragma once
#include <QTimer>
#include <QWidget>

class QLabel;

// The base of every page of the options sheet. Pages have no OK or Cancel
// of their own: an edit calls SetModified, which (once the page is armed)
// marks the page and restarts a 500 ms single-shot timer; when it fires,
// OnOK writes the page's controls into the option records. A burst of
// edits therefore gives one OnOK, half a second after the last one. The
// sheet also runs OnKillActive and then OnOK on every page when it closes,
// so an edit younger than the timer is still applied.
//
// Arming: a page starts unarmed, so the edits it makes while it fills its
// own controls do not count. The options sheet arms the pages it creates
// once they all exist; a page shown as a tab inside another page arms
// itself at the end of its initialisation. The flag never returns to false.
//
// GUI thread only; the timer fires there too.
class OptionsPage : public QWidget
{
    Q_OBJECT
public:
    explicit OptionsPage(QWidget* parent);
    ~OptionsPage() override;

    virtual bool isModified() const { return m_modified; }
    void clearModified() { m_modified = false; }
    bool isArmed() const { return m_armed; }
    void arm() { m_armed = true; }
    bool isApplyPending() const { return m_applyTimer.isActive(); }

    // Appends two spaces to the label's text.
    static void padLabel(QLabel* label);

    // Fraction of the page's width a preset side panel ("profilePanel")
    // takes on pages that have one.
    double m_profilePanelWidthRatio = 0.2;

public slots:
    // Writes the page's controls into the option records and tells the
    // engine or the views. Most pages do so only while modified and end
    // with clearModified.
    virtual void OnOK() = 0;
    // False keeps the sheet open (a value is not valid); asked only when
    // the sheet closes, never when the user switches pages.
    virtual bool OnKillActive() { return true; }
    virtual void OnCancel() {}
    virtual void OnApplyTimer() { OnOK(); }
    // Armed: marks the page, emits modified() (also when it was modified
    // already) and restarts the 500 ms count. Unarmed: nothing.
    virtual void SetModified();

signals:
    void modified();
    void languageChanged();

protected:
    void changeEvent(QEvent* event) override;

private:
    bool m_armed = false;
    bool m_modified = false;
    QTimer m_applyTimer;
};
