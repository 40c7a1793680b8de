/*
 * Paints one-line text strips into a bitmap, with a name at the left and a reading at the right.
 * renderBitmap clears the image and passes a painter to the subclass's drawText, which fetches the
 * session's options or short-term model at that moment. The audio and EGG strips listen to the
 * time ruler and the options from construction to destruction, and those callbacks ask for a
 * repaint.
 */
#include "Egg/StatusBarViews.h"
#include "Analysis/EggContactQuotient.h"
#include "Analysis/TimeRulerEventManager.h"
#include "Options/QuillonOptions.h"
#include "Sessions/FileSession.h"
#include "Settings/ColorTable.h"
#include "Settings/FontTable.h"
#include <QPainter>

namespace {

constexpr int scaleBackgroundEntry = 63;
constexpr int scaleTicksEntry = 66;

} // namespace

StatusBarView::StatusBarView(FileSession* session, MultiOpenGLWindow* parent, int id)
    : OpenGLBitmapChildWindow(parent, id), session(session)
{
    // The qualified call makes plain that a subclass override does not run from this constructor;
    // it only sets the font and pen.
    StatusBarView::onCustomUIChanged();
}

void StatusBarView::onCustomUIChanged()
{
    FontTable::getFont(fontSlot).applyToQFont(font, 1.0);
    pen.setColor(ColorTable::getQColor(scaleTicksEntry));
}

bool StatusBarView::renderBitmap()
{
    // While drawn is set the image stands as it is, and false tells the caller that nothing new
    // was painted.
    if (drawn)
        return false;
    // A null image has no pixels to paint on, so the request counts as done without a painter.
    if (image.isNull()) {
        drawn = true;
        return false;
    }
    image.fill(ColorTable::getQColor(scaleBackgroundEntry));
    QPainter painter(&image);
    painter.setFont(font);
    painter.setPen(pen);
    drawText(&painter);
    drawn = true;
    return true;
}

void StatusBarView::drawLeft(QPainter* painter, const QString& text) const
{
    painter->drawText(localRect, Qt::AlignLeft | Qt::AlignVCenter, text);
}

void StatusBarView::drawRight(QPainter* painter, const QString& text) const
{
    painter->drawText(localRect, Qt::AlignRight | Qt::AlignVCenter, text);
}

EggAudioStatusBarView::EggAudioStatusBarView(FileSession* session, MultiOpenGLWindow* parent, int id)
    : StatusBarView(session, parent, id)
{
    if (TimeRulerEventManager* ruler = session ? session->getTimeRulerEventManager() : nullptr)
        ruler->addTimeRulerListener(this);
    // Kept so that the destructor unregisters from the very object registered with here.
    listenedOptions = session ? session->getOptions() : nullptr;
    if (listenedOptions)
        listenedOptions->addOptionsChangeListener(this);
}

EggAudioStatusBarView::~EggAudioStatusBarView()
{
    if (listenedOptions)
        listenedOptions->removeOptionsChangeListener(this);
    if (TimeRulerEventManager* ruler = session ? session->getTimeRulerEventManager() : nullptr)
        ruler->removeTimeRulerListener(this);
}

QString AudioStatusBarView::leftText()
{
    return tr(" Audio");
}

QString AudioStatusBarView::rightText(double delayMs)
{
    return tr("Delay: %1 ms  ").arg(QString::number(delayMs, 'f', 2));
}

void AudioStatusBarView::drawText(QPainter* painter)
{
    drawLeft(painter, leftText());
    if (session)
        drawRight(painter, rightText(session->getOptions()->windowLayout.eggAudioDelay));
}

QString EggStatusBarView::leftText()
{
    return tr(" EGG");
}

QString EggStatusBarView::rightText(int cqMethod, double criterionLevel, int displayLength, float contactQuotient)
{
    // Without a period the reading is 0.00, whatever quotient the model still holds.
    const double quotient = displayLength < 1 ? 0.0 : contactQuotient;
    const QString level =
        cqMethod == 1 ? QString() : QStringLiteral("Criterion Level: %1  ").arg(QString::number(criterionLevel, 'f', 2));
    // Level 0.4 and quotient 0.51 read "Criterion Level: 0.40   Contact Quotient: 0.51"; with
    // method 1 the first part is empty.
    return tr("%1 Contact Quotient: %2  ").arg(level, QString::number(quotient, 'f', 2));
}

void EggStatusBarView::drawText(QPainter* painter)
{
    ShortTermWaveViewModelBase* model = session ? session->getShortTermWaveViewModel() : nullptr;
    if (!model)
        return;
    // The figures of the cursor's present position.
    model->update();
    drawLeft(painter, leftText());
    const Options::LmOptions& egg = session->getOptions()->analyzerData.eggOptions;
    drawRight(painter, rightText(egg.cqMethod, egg.criterionLevel, model->getDisplayLength(),
                                 model->getContactQuotient()));
}
