#pragma once
#include <QWidget>

// A small frameless tool window that hosts one widget and keeps it at its
// own size (a floating tool bar, say). It takes no focus and casts no
// shadow. GUI thread only.
class TopLevelWidgetContainer : public QWidget
{
    Q_OBJECT
public:
    explicit TopLevelWidgetContainer(QWidget* parent = nullptr);

    // The widget becomes the container's child (and is deleted with it),
    // placed at the container's origin at its size.
    void setContent(QWidget* widget);
    QWidget* getContent() const { return content; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* content = nullptr;
};
