#pragma once
#include "Engine/AppEngine.h"
#include "Input/GuiController.h"
#include "Selection/SelectionStates.h"
#include "Waveform/WaveViewBase.h"
#include <QPoint>

// The state base of the waveform family's mouse tools (the waveform view's
// and the time ruler's): what the selection templates ask of their state,
// answered by the view the tool belongs to. Time runs along x.
template <class View>
class WaveformStateBase : public GuiState
{
public:
    WaveformStateBase(GuiControllerQt* controller, View* view) : GuiState(controller), view(view) {}

    void enter() override {}
    void leave(int) override {}

    virtual int timeCoordinate(QPoint point) const { return point.x(); }
    int32_t snapFrameAtPixel(int coordinate) const
    {
        const WaveViewModelInput* input = view->getInput();
        return input ? SelectionStates::selectionFrameAtPixel(input->frameMapping, coordinate) : 0;
    }
    double frameAtPixel(double coordinate) const { return view->frameAtPixel(coordinate); }
    double framesPerPixel() const { return view->framesPerPixel(); }
    FileSession* getSession() const { return view->getSession(); }
    void trackMouse(QPoint point, bool showHover) { view->trackMouse(point, showHover); }
    void clearHoverCursor()
    {
        if (AppEngine* engine = AppEngine::getCurrent())
            engine->resetFrequencyViewCursor();
    }
    void placeTimeCursor(int modifiers, int coordinate, bool animate)
    {
        view->placeTimeCursor(modifiers, coordinate, animate);
    }
    void startAutoScrollTimer() { view->startAutoScrollTimer(); }
    void stopAutoScrollTimer() { view->stopAutoScrollTimer(); }
    View* getView() const { return view; }

protected:
    View* const view;
};

// A drag-select instance of the waveform family: the time axis is the
// view's width.
template <class State, int autoScroll, int modifyNearerEdge, int releasePlacesCursor>
class WaveformDragSelect : public DragSelectTempl<State, autoScroll, modifyNearerEdge, releasePlacesCursor>
{
public:
    using DragSelectTempl<State, autoScroll, modifyNearerEdge, releasePlacesCursor>::DragSelectTempl;

    int timeAxisLength() const override { return this->view->getWidth(); }
};
