#pragma once
#include <QDoubleSpinBox>

class NumericEditButton;

// A spin box with a unit suffix that works with a NumericEditButton beside
// it: once linked, each mirrors the other's value. The text cursor never
// enters the suffix and a double-click selects just the number. Enabling,
// showing, hiding and the tool tip carry over to the button. GUI thread
// only.
class NumericEditSpinBox : public QDoubleSpinBox
{
    Q_OBJECT
public:
    // The unit suffixes linkButton chooses from; other kinds leave the
    // suffix as it is.
    enum Kind { NoUnit = 0, Hertz = 1, Percent = 2, Decibel = 3, Cent = 4 };

    explicit NumericEditSpinBox(QWidget* parent = nullptr);

    // Links both ways and sets up range, value, decimals, step and suffix;
    // the button's slider then moves in steps of step, logarithmically when
    // asked. The button is not owned.
    void linkButton(NumericEditButton* button, double min, double max, double value, int kind, int decimals,
                    double step, bool logarithmic);
    NumericEditButton* linkedButton() const { return button; }

    void setEnabled(bool on);
    void setToolTip(const QString& text);
    void setVisible(bool visible) override;

public slots:
    void cursorPositionChanged();
    // A value from the button's slider, in steps.
    void setValueFromButton(double value);
    void sendValueToButton(double value);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    // The length of the text before the suffix.
    int numberLength() const;

    NumericEditButton* button = nullptr;
};
