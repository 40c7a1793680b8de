/*
 * Shows the about window: a picture filling the dialog, with a translucent credits page on top
 * that scrolls by itself. The dialog takes its fixed size from the picture, places the browser by
 * shares of that size and gives it the credits once their placeholders are filled in. The browser
 * animates its own scroll bar after a delay, until the user takes over with the slider or the
 * wheel.
 */
#include "Dialogs/AboutDialog.h"
#include "Platform/DpiScale.h"
#include <QDate>
#include <QDebug>
#include <QFile>
#include <QLocale>
#include <QPainter>
#include <QScrollBar>
#include <QTextStream>
#include <QTimer>

// The background and the credits are a resource bundle of their own, made
// at build time; registering it here spares every program's main a call.
static void registerAboutPage()
{
    // The static runs the lambda once, however many dialogs are made. The function stays outside
    // the namespaces because Q_INIT_RESOURCE does not work inside one.
    static const bool registered = [] {
        Q_INIT_RESOURCE(AboutPage);
        return true;
    }();
    (void)registered;
}

namespace {

const QString programName = QStringLiteral("Larkspire Video Pro");
const QDate buildDate(2019, 4, 30);

QString readCredits()
{
    QFile file(QStringLiteral(":/res/credits-en.html"));
    // A resource that cannot be opened gives an empty page rather than an error.
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    QTextStream in(&file);
    // Without this the stream would decode by the system's locale.
    in.setCodec("UTF-8");
    return in.readAll();
}

} // namespace

// ---------------------------------------------------------------- AutoscrollTextBrowser

AutoscrollTextBrowser::AutoscrollTextBrowser(QWidget* parent) : QTextBrowser(parent)
{
    connect(verticalScrollBar(), &QScrollBar::sliderPressed, this, &AutoscrollTextBrowser::scrollbarPressed);
    animation.setTargetObject(verticalScrollBar());
    animation.setPropertyName("value");
    animation.setStartValue(0);
    // A scroll bar holds its value to its own range, so this fixed end need not match the page's
    // height.
    animation.setEndValue(endValue);
    animation.setDuration(durationMs);
    // A stop before the start does not keep it from starting: only a stop
    // while it runs is for good.
    QTimer::singleShot(startDelayMs, this, [this] { animation.start(); });
}

void AutoscrollTextBrowser::scrollbarPressed()
{
    animation.stop();
}

void AutoscrollTextBrowser::wheelEvent(QWheelEvent* event)
{
    // Stopped first, or the animation's next step would overwrite the position the wheel scrolls
    // to.
    animation.stop();
    QTextEdit::wheelEvent(event);
}

// ---------------------------------------------------------------- CAboutDlg

CAboutDlg::CAboutDlg(QWidget* parent) : QDialog(parent)
{
    registerAboutPage();
    setWindowTitle(tr("About %1").arg(programName));

    DpiScale& scale = *DpiScale::instance();
    background.load(QStringLiteral(":/res/lumo-pro-dlg@2x.jpg"));
    background.setDevicePixelRatio(scale.getFactorX());
    // width() counts the picture's own pixels whatever its device-pixel ratio; half of them is the
    // design size that DpiScale scales.
    const int width = scale.scaleXInt(background.width() / 2);
    const int height = scale.scaleYInt(background.height() / 2);
    setFixedSize(width, height);
    qDebug() << "background bitmap scale: " << background.devicePixelRatio();

    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);

    browser = new AutoscrollTextBrowser(this);
    browser->setReadOnly(true);
    // For a 1000 x 600 dialog this gives w = 930, h = 384, x = 35 and y = 108 * 1.12, cut to 120:
    // centred across, and a little below the middle.
    const int w = static_cast<int>(width * 0.93);
    const int h = static_cast<int>(height * 0.64);
    const int x = (width - w) / 2;
    const int y = static_cast<int>(((height - h) / 2) * 1.12);
    browser->setGeometry(x, y, w, h);
    browser->setHtml(fillPlaceholders(readCredits()));

    browser->setWindowFlags(browser->windowFlags() | Qt::FramelessWindowHint);
    browser->setFrameShape(QFrame::NoFrame);
    // The viewport paints the page's background, so its palette is the one to change. Alpha 220 of
    // 255 lets the picture show through faintly.
    QPalette palette = browser->viewport()->palette();
    QColor base = palette.color(QPalette::Base);
    base.setAlpha(220);
    palette.setColor(QPalette::Base, base);
    browser->viewport()->setPalette(palette);
    browser->setOpenExternalLinks(true);
}

// Works on its own copy of the text. The replacements run one after another over the whole text,
// so an inserted value must not contain a later placeholder. The date follows the user's locale,
// and FONT_SIZE becomes "8.0".
QString CAboutDlg::fillPlaceholders(QString text)
{
    text.replace(QStringLiteral("APP_NAME"), programName);
    text.replace(QStringLiteral("BUILD_DATE"), QLocale().toString(buildDate, QLocale::LongFormat));
    text.replace(QStringLiteral("FONT_SIZE"), QString::number(8.0, 'f', 1));
    return text;
}

void CAboutDlg::paintEvent(QPaintEvent* event)
{
    QWidget::paintEvent(event);
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // Drawing into rect() stretches the picture to the dialog's size; the browser, a child widget,
    // is painted over it afterwards.
    painter.drawPixmap(rect(), background);
}
