#pragma once
#include "Widgets/CustomizeLinkedColorsCtrl.h"
#include <QWidget>

// The "Linked UI Colors" tab of the colour-map page: the linked-colour tree
// alone, filling the tab. The page sets the tree's client and tables.
class ColorSchemeLinkedColors : public QWidget
{
    Q_OBJECT
public:
    explicit ColorSchemeLinkedColors(QWidget* parent = nullptr);
    ~ColorSchemeLinkedColors() override;

    CustomizeLinkedColorsCtrl& getLinkedColorsCtrl() { return m_linkedColors; }

private:
    CustomizeLinkedColorsCtrl m_linkedColors;
};
