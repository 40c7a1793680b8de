/*
 * Stores the two counts only; after setSize the number of entries may differ from size until the
 * next fill.
 */
#include "Settings/LinearMapping.h"

ColorLookupTable::ColorLookupTable(int32_t size, int32_t floorCount)
    : size(size), floorCount(floorCount)
{
}

ColorLookupTable::~ColorLookupTable() = default;

void ColorLookupTable::setSize(int32_t newSize, int32_t newFloorCount)
{
    size = newSize;
    floorCount = newFloorCount;
}
