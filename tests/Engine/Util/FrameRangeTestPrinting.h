#pragma once
#include "Util/FrameRange.h"
#include <ostream>

// gtest prints ranges as {start, end} in failure messages.
inline void PrintTo(const FrameRange& r, std::ostream* os)
{
    *os << '{' << r.start << ", " << r.end << '}';
}
