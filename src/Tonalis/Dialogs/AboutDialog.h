#pragma once
#include <QDialog>
#include <QPixmap>
#include <QPropertyAnimation>
#include <QString>
#include <QTextBrowser>

// A read-only text browser that scrolls its text slowly by itself: 2 s
// after it is made, its scroll bar runs from 0 to 1000 (clamped to the bar's
// maximum) in 30 s. Pressing the scroll bar or turning the wheel over the
// text stops the scrolling for good.
class AutoscrollTextBrowser : public QTextBrowser
{
    Q_OBJECT

public:
    explicit AutoscrollTextBrowser(QWidget* parent);

    static constexpr int startDelayMs = 2000;
    static constexpr int durationMs = 30000;
    static constexpr int endValue = 1000;

    const QPropertyAnimation& getAnimation() const { return animation; }

public slots:
    void scrollbarPressed();

protected:
    void wheelEvent(QWheelEvent* event) override;

private:
    QPropertyAnimation animation;
};

// "About Larkspire Video Pro": a fixed-size dialog whose face is its
// background picture (drawn for twice the nominal size, so it stays sharp on
// a screen scaled by two), with the credits in a half-transparent,
// frameless, scrolling browser in its middle.
class CAboutDlg : public QDialog
{
    Q_OBJECT

public:
    explicit CAboutDlg(QWidget* parent);

    // The credits text with every "APP_NAME", "BUILD_DATE" and "FONT_SIZE"
    // (case-sensitive) replaced by the program's name, the build date in
    // the default locale's long date format and "8.0".
    static QString fillPlaceholders(QString text);

    const QPixmap& getBackground() const { return background; }
    AutoscrollTextBrowser* getBrowser() const { return browser; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPixmap background;
    AutoscrollTextBrowser* browser;
};
