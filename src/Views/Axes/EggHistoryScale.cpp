/*
 * Fills in fields of ScaleWindow once, at construction, and overrides nothing, so painting and
 * input handling stay with the base class.
 */
#include "Axes/EggHistoryScale.h"

namespace {

// "Contact Quotient" in the title table.
constexpr int contactQuotientTitle = 10;

} // namespace

EggHistoryScale::EggHistoryScale(FileSession* session, MultiOpenGLWindow* parent, int id)
    : ScaleWindow(session, nullptr, nullptr, WaitStateIndex, parent, id)
{
    horizontal = false;
    rangeFrom = 0.0;
    rangeTo = 1.0;
    painter.timeAxis = false;
    painter.titleIndex = contactQuotientTitle;
}
