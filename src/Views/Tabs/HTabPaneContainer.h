#pragma once
#include <QWidget>

class PaneStackLayout;

// Holds the two panes' tab bars side by side under the panes tiled side by
// side, each bar as wide as its pane. The bars are only lent: the container
// takes them as children while it is active and gives them back (parent
// null) when it goes, so that they outlive it. GUI thread only.
class HTabPaneContainer : public QWidget
{
    Q_OBJECT
public:
    // Neither the layout nor the bars are owned; the layout must outlive
    // the container.
    HTabPaneContainer(PaneStackLayout& paneLayout, QWidget* leftBar, QWidget* rightBar);
    ~HTabPaneContainer() override;

    // True: takes both bars as children, fixes its height to the first
    // bar's and lays them out. False only clears the flag (the bars stay
    // where they are until someone else takes them).
    void setActive(bool on);
    bool isActive() const { return active; }
    // Places the bars over the two panes' widths, when the layout tiles
    // side by side; otherwise nothing.
    void layoutBars();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    PaneStackLayout* paneLayout;
    QWidget* leftBar;
    QWidget* rightBar;
    bool active = false;
};
