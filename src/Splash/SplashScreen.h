#pragma once
#include <QPropertyAnimation>
#include <QSplashScreen>

class QPixmap;

// The borderless splash window of "Lumo startup": the picture scaled into
// the whole window, half the picture's size at 96 dots per inch scaled by
// DpiScale, centred in the primary screen's available area. It starts
// invisible (windowOpacity 0): fadeIn() brings it to 1 over a second,
// fadeOut() takes it from the opacity of the moment to 0 over a second, and
// the end of the fade-out quits the application.
//
// GUI thread only, except fadeOutSignal(), which any thread may emit: it
// reaches fadeOut() queued, in the window's thread.
//
// The picture belongs to the caller and must outlive the window.
class SplashScreen : public QSplashScreen
{
    Q_OBJECT
public:
    static constexpr int fadeDurationMs = 1000;

    explicit SplashScreen(const QPixmap& picture);

    void fadeIn();
    bool isFadingOut() const { return fadeOutAnimation.state() == QAbstractAnimation::Running; }

signals:
    void fadeOutSignal();

public slots:
    void fadeOut();
    void onHideAnimationFinished();

protected:
    bool event(QEvent* event) override;

private:
    QPropertyAnimation fadeOutAnimation;
    QPropertyAnimation fadeInAnimation;
    const QPixmap& picture;
};
