#include "OptionPages/ColorSchemeLinkedColors.h"
#include <QVBoxLayout>

ColorSchemeLinkedColors::ColorSchemeLinkedColors(QWidget* parent) : QWidget(parent)
{
    setWindowTitle(tr("Linked UI Colors"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(&m_linkedColors);
}

// The tree is a member: it leaves the layout and the children before the
// widget's base goes.
ColorSchemeLinkedColors::~ColorSchemeLinkedColors() = default;
