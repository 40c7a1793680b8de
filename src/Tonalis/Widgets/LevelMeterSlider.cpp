#include "Widgets/LevelMeterSlider.h"
#include "Devices/DeviceOptionsManager.h"
#include "Engine/AppEngine.h"
#include "Options/QuillonOptions.h"
#include "Platform/DpiScale.h"
#include "Text/Format.h"
#include "Util/Rounding.h"
#include <QContextMenuEvent>
#include <QHoverEvent>
#include <QLinearGradient>
#include <QMenu>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionSlider>
#include <algorithm>
#include <cmath>

namespace {

// The tip's template as the source has it.
const char* const volumeTemplate = QT_TRANSLATE_NOOP("LevelMeterSlider", "Input Volume for '%1': %.0f%%");

// Stands for the device name while the number is formatted: a character
// no text holds, so the formatter reads nothing of the name's place and
// the name itself never goes through it.
const QChar namePlace(0xFDD0);

// A translation keeps the source's one number conversion and its one
// device name, and asks for nothing else: anything else would take values
// the code does not give. "%%" is a plain percent sign.
bool keepsTheSourcesPlaceholders(QString text)
{
    if (text.contains(namePlace))
        return false;
    text.remove(QStringLiteral("%%"));
    if (text.count(QStringLiteral("%1")) != 1 || text.count(QStringLiteral("%.0f")) != 1)
        return false;
    text.remove(QStringLiteral("%1"));
    text.remove(QStringLiteral("%.0f"));
    return !text.contains(QLatin1Char('%'));
}

// The template with its "%1" (not a "%%" followed by a 1) turned into
// namePlace.
QString placeName(const QString& format)
{
    QString out;
    for (int i = 0; i < format.size(); ++i) {
        const QChar c = format.at(i);
        const QChar next = i + 1 < format.size() ? format.at(i + 1) : QChar();
        if (c == QLatin1Char('%') && next == QLatin1Char('%')) {
            out += QStringLiteral("%%");
            ++i;
        } else if (c == QLatin1Char('%') && next == QLatin1Char('1')) {
            out += namePlace;
            ++i;
        } else {
            out += c;
        }
    }
    return out;
}

} // namespace

LevelMeterSlider::LevelMeterSlider(QWidget* parent) : TnSlider(parent)
{
    DpiScale& dpi = *DpiScale::instance();
    inset = int(dpi.scaleX(1));
    setOrientation(Qt::Horizontal);
    setMaximumWidth(int(dpi.scaleX(160)));
    // Hover events tell when the pointer enters or leaves the handle.
    setAttribute(Qt::WA_Hover);
    connect(this, &TnSlider::updateLabel, this, &LevelMeterSlider::onUpdateSliderLabel);
    connect(this, &QAbstractSlider::rangeChanged, this, &LevelMeterSlider::onRangeChanged);
    AppEngine* handle = AppEngine::getCurrent();
    if (handle && handle->hasImplementation()) {
        handle->addLevelMeterListener(this);
        registeredEngine = handle;
    }
}

LevelMeterSlider::~LevelMeterSlider()
{
    if (AppEngine* handle = engine())
        handle->removeLevelMeterListener(this);
}

AppEngine* LevelMeterSlider::engine() const
{
    AppEngine* handle = registeredEngine;
    return handle && AppEngine::isAlive(handle) && handle->hasImplementation() ? handle : nullptr;
}

void LevelMeterSlider::onInputLevel(float newLevel, float newPeak)
{
    level = newLevel;
    peak = newPeak;
    int frequency = 10;
    if (AppEngine* handle = engine())
        frequency = std::clamp(int(handle->getOptions().levelMeterUpdateFreq), 1, 10);
    if (repaintClock.isValid() && repaintClock.elapsed() < 1000 / frequency)
        return;
    update();
    repaintClock.start();
}

double LevelMeterSlider::levelPosition(double amplitude, double span)
{
    // log10 of 0 is -inf, which max() turns into the left end.
    const double decibels = amplitude > 0.0 ? 20.0 * std::log10(amplitude) : -HUGE_VAL;
    return std::max(decibels + 60.0, 0.0) / 60.0 * span;
}

int LevelMeterSlider::barHeight() const
{
    return int(roundHalfUp(height() * 7.0 / 11.0));
}

int LevelMeterSlider::barTop() const
{
    return (height() - barHeight()) / 2;
}

QRect LevelMeterSlider::levelBarRect() const
{
    const double span = width() - 2 * inset;
    return QRect(inset, barTop(), int(levelPosition(level, span) + inset), barHeight());
}

QRect LevelMeterSlider::peakMarkRect() const
{
    if (!(peak > level))
        return QRect();
    const double span = width() - 2 * inset;
    const int markWidth = DpiScale::instance()->scaleXInt(3);
    const int x = int(roundHalfUp(levelPosition(peak, span) + inset));
    return QRect(x - markWidth, barTop(), markWidth, barHeight());
}

void LevelMeterSlider::paintLevelMeter(QPainter& painter)
{
    const int w = width();
    const int h = height();
    painter.setPen(QPen(outline, inset));
    painter.setRenderHint(QPainter::Antialiasing, true);
    const QRectF frame(0.5, 0.5, w - 1, h - 2);
    painter.setBrush(palette().brush(QPalette::Base));
    painter.drawRoundedRect(frame, 4, 4);
    painter.fillRect(QRect(0, barTop(), w, barHeight()), grooveBand);
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(frame, 4, 4);

    const double span = w - 2 * inset;
    QLinearGradient gradient(0, 0, span, 0);
    gradient.setColorAt(0.0, gradientStart);
    gradient.setColorAt(0.8, QColor(42, 242, 42));
    gradient.setColorAt(0.9, Qt::yellow);
    gradient.setColorAt(1.0, Qt::red);
    const QBrush brush(gradient);
    painter.fillRect(levelBarRect(), brush);
    const QRect mark = peakMarkRect();
    if (!mark.isNull())
        painter.fillRect(mark, brush);
}

void LevelMeterSlider::paintEvent(QPaintEvent*)
{
    ++paintCount;
    QPainter painter(this);
    paintLevelMeter(painter);
    painter.setRenderHint(QPainter::Antialiasing, false);

    QStyleOptionSlider option;
    initStyleOption(&option);
    option.subControls = QStyle::SC_SliderHandle;
    option.activeSubControls = QStyle::SC_None;
    if (isSliderDown()) {
        option.state |= QStyle::State_Sunken;
        option.activeSubControls = QStyle::SC_SliderHandle;
    }
    if (hovered)
        option.activeSubControls = QStyle::SC_SliderHandle;
    style()->drawComplexControl(QStyle::CC_Slider, &option, &painter, this);
}

QRect LevelMeterSlider::handleRect() const
{
    QStyleOptionSlider option;
    initStyleOption(&option);
    return style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, this);
}

bool LevelMeterSlider::event(QEvent* event)
{
    switch (event->type()) {
    case QEvent::HoverEnter:
    case QEvent::HoverLeave:
    case QEvent::HoverMove: {
        const auto* hover = static_cast<QHoverEvent*>(event);
        const bool inside = event->type() != QEvent::HoverLeave && handleRect().contains(hover->pos());
        if (inside != hovered) {
            hovered = inside;
            update();
        }
        break;
    }
    case QEvent::ContextMenu: {
        auto* menuEvent = static_cast<QContextMenuEvent*>(event);
        QMenu* menu = createContextMenu();
        const QAction* chosen = menu->exec(menuEvent->globalPos());
        const bool choseSomething = chosen != nullptr;
        const int choice = choseSomething ? chosen->data().toInt() : 0;
        delete menu;
        if (choseSomething)
            applyMenuChoice(choice);
        event->accept();
        return true;
    }
    default:
        break;
    }
    return TnSlider::event(event);
}

QMenu* LevelMeterSlider::createContextMenu()
{
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("LevelMeterMenu"));
    AppEngine* handle = engine();
    if (handle) {
        const DeviceOptionsManager& devices = handle->getDeviceOptionsManager();
        const int current = devices.getInputDeviceIndex();
        for (size_t i = 0; i < devices.inputDevices.size(); ++i) {
            // addAction would read an ampersand in a device's name as a
            // mnemonic: the name is shown as it is.
            QAction* entry = menu->addAction(QString(devices.inputDevices[i].name).replace(
                QLatin1Char('&'), QStringLiteral("&&")));
            entry->setCheckable(true);
            entry->setChecked(int(i) == current);
            entry->setData(int(i));
        }
    }
    menu->addSeparator();
    QAction* monitoring = menu->addAction(tr("Enable monitoring"));
    monitoring->setCheckable(true);
    monitoring->setChecked(handle && handle->getOptions().enableLevelMeter);
    monitoring->setData(monitoringEntry);
    return menu;
}

void LevelMeterSlider::applyMenuChoice(int choice)
{
    AppEngine* handle = engine();
    if (!handle)
        return;
    if (choice == monitoringEntry) {
        bool& enabled = handle->getOptions().enableLevelMeter;
        enabled = !enabled;
        level = 0.0f;
        handle->enableInputMonitoring();
        onInputLevel(0.0f, 0.0f);
        return;
    }
    const DeviceOptionsManager& devices = handle->getDeviceOptionsManager();
    if (choice >= 0 && size_t(choice) < devices.inputDevices.size() && choice != devices.getInputDeviceIndex())
        handle->changeInputDevice(choice);
}

void LevelMeterSlider::onUpdateSliderLabel()
{
    QString format = tr(volumeTemplate);
    if (!keepsTheSourcesPlaceholders(format))
        format = QString::fromUtf8(volumeTemplate);
    QString device;
    if (AppEngine* handle = engine())
        device = handle->getDeviceOptionsManager().getInputDeviceName();
    // The number first, by the program's formatter, with the name's place
    // held by a character the formatter passes; the name goes in last, as
    // plain text, so nothing in it is read as a conversion or placeholder.
    // (The "%1" itself must not reach the formatter: "%1d" would take the
    // number.)
    const double percent = maximum() != 0 ? double(value()) / maximum() * 100.0 : 0.0;
    QString text = formatW(placeName(format), percent);
    text.replace(namePlace, device);
    setTipText(text);
    setToolTip(text);
}

void LevelMeterSlider::onRangeChanged(int, int)
{
    update();
}

void LevelMeterSlider::onUpdateOptions()
{
    if (AppEngine* handle = engine())
        handle->enableInputMonitoring();
    onInputLevel(0.0f, 0.0f);
}
