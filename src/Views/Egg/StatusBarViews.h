#pragma once
#include "Analysis/ViewListeners.h"
#include "Options/QuillonOptions.h"
#include "Ui/MainAppWindow.h"
#include "Window/OpenGLChildWindow.h"
#include <QFont>
#include <QPen>
#include <QString>

class FileSession;
class QPainter;

// The one-line text strips under the short-term views, painted with
// QPainter into the child's image: a name on the left, a reading on the
// right, both centred vertically, on the scale background.
//
// GUI thread only.
class StatusBarView : public OpenGLBitmapChildWindow, public CustomUIListener
{
    Q_OBJECT

public:
    // The "EGG Display" font.
    static constexpr int fontSlot = 9;

    StatusBarView(FileSession* session, MultiOpenGLWindow* parent, int id);

    // Paints the image when it is no longer valid; true when it did.
    bool renderBitmap() override;
    // Font and pen again.
    void onCustomUIChanged() override;
    virtual void drawText(QPainter* painter) = 0;

    const QFont& getFont() const { return font; }
    const QPen& getPen() const { return pen; }

protected:
    void drawLeft(QPainter* painter, const QString& text) const;
    void drawRight(QPainter* painter, const QString& text) const;

    FileSession* session;
    QFont font;
    QPen pen;
};

// The strips repaint whenever the session's time ruler has recomputed the
// wave-view range and moved the short-term model to the cursor, and
// whenever the options change: they show the delay, the criterion level
// and what was measured with it.
class EggAudioStatusBarView : public StatusBarView, public TimeRulerListener, public Options::OptionsChangeListener
{
    Q_OBJECT

public:
    EggAudioStatusBarView(FileSession* session, MultiOpenGLWindow* parent, int id);
    ~EggAudioStatusBarView() override;

    void onFullUpdate() override { onPartialUpdate(); }
    void onPartialUpdate() override { update(); }
    void onCursorMoved(int32_t, int32_t) override {}
    void onOptionsChanged() override { update(); }

private:
    Options::QuillonOptions* listenedOptions = nullptr;
};

// " Audio" and the audio-to-EGG delay.
class AudioStatusBarView : public EggAudioStatusBarView
{
    Q_OBJECT

public:
    using EggAudioStatusBarView::EggAudioStatusBarView;

    void drawText(QPainter* painter) override;
    static QString leftText();
    static QString rightText(double delayMs);
};

// " EGG" and the criterion level with the contact quotient of the current
// period; nothing while the session has no short-term model.
class EggStatusBarView : public EggAudioStatusBarView
{
    Q_OBJECT

public:
    using EggAudioStatusBarView::EggAudioStatusBarView;

    void drawText(QPainter* painter) override;
    static QString leftText();
    // cqMethod 1 uses no criterion level, so none is shown; displayLength
    // below 1 (no period found) shows a quotient of 0.
    static QString rightText(int cqMethod, double criterionLevel, int displayLength, float contactQuotient);
};
