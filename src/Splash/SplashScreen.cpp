#include "SplashScreen.h"
#include "Platform/DpiScale.h"
#include <QCoreApplication>
#include <QGuiApplication>
#include <QPaintEvent>
#include <QPainter>
#include <QScreen>
#include <QStyle>

SplashScreen::SplashScreen(const QPixmap& picture)
    : QSplashScreen(picture), fadeOutAnimation(this, "windowOpacity"), fadeInAnimation(this, "windowOpacity"),
      picture(picture)
{
    fadeOutAnimation.setDuration(fadeDurationMs);
    fadeOutAnimation.setEndValue(0.0);
    fadeInAnimation.setDuration(fadeDurationMs);
    fadeInAnimation.setStartValue(0.0);
    fadeInAnimation.setEndValue(1.0);
    setWindowOpacity(0.0);
    connect(&fadeOutAnimation, &QPropertyAnimation::finished, this, &SplashScreen::onHideAnimationFinished);
    // Emitted by the watcher thread: queued, so the animation starts here.
    connect(this, &SplashScreen::fadeOutSignal, this, &SplashScreen::fadeOut, Qt::QueuedConnection);

    // Half the picture's pixels (it is drawn for twice the design size).
    DpiScale* scale = DpiScale::instance();
    const QSize size(scale->scaleXInt(picture.width() / 2), scale->scaleYInt(picture.height() / 2));
    QRect area(QPoint(0, 0), size);
    if (QScreen* screen = QGuiApplication::primaryScreen())
        area = QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, size, screen->availableGeometry());
    setFixedSize(size);
    setGeometry(area);
}

void SplashScreen::fadeIn()
{
    fadeInAnimation.start();
}

void SplashScreen::fadeOut()
{
    if (isFadingOut())
        return;
    // Both would drive the opacity at once; the fade-out wins from where the
    // fade-in got to.
    fadeInAnimation.stop();
    fadeOutAnimation.start();
}

void SplashScreen::onHideAnimationFinished()
{
    QCoreApplication::quit();
}

bool SplashScreen::event(QEvent* event)
{
    if (event->type() != QEvent::Paint)
        return QSplashScreen::event(event);
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    painter.drawPixmap(rect(), picture);
    return true;
}
