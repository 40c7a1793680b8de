#pragma once
#include "Axes/ScaleWindow.h"

// The vertical axis beside the EGG history: the contact quotient, 0 to 1,
// fixed. It cannot be dragged or wheeled and shows no readout.
//
// GUI thread only.
class EggHistoryScale : public ScaleWindow
{
public:
    EggHistoryScale(FileSession* session, MultiOpenGLWindow* parent, int id);
};
