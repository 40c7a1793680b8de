#include "ToolDialogs/ToneGeneratorDialog2.h"

// Stand-in until the page is built.
ToneGeneratorDialog2::ToneGeneratorDialog2(QWidget* parent, Options::ToneGeneratorOptions* options)
    : QWidget(parent), options(options)
{
}

ToneGeneratorDialog2::~ToneGeneratorDialog2() = default;

void ToneGeneratorDialog2::loadData() {}

void ToneGeneratorDialog2::storeData() {}
