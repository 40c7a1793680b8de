#pragma once
#include <cstdint>
#include <vector>

// Maps one interval linearly onto another and back. The mapping is kept as
// centres and factors so that both directions cost one multiply-add.
// An interval of zero length gives infinite or undefined factors; callers
// never set one up that way.
class LinearMapping
{
public:
    // The identity on [0, 1].
    LinearMapping() = default;
    // The mapping of [a1, b1] onto [a2, b2].
    LinearMapping(double a1, double b1, double a2, double b2) { set(a1, b1, a2, b2); }

    void set(double a1, double b1, double a2, double b2)
    {
        extentA = b1 - a1;
        centreA = (a1 + b1) / 2.0;
        centreB = (a2 + b2) / 2.0;
        forwardFactor = (b2 - a2) / (b1 - a1);
        inverseFactor = (b1 - a1) / (b2 - a2);
    }

    // A value of the first interval to the second.
    double map(double x) const { return (x - centreA) * forwardFactor + centreB; }
    // A value of the second interval back to the first.
    double unmap(double y) const { return (y - centreB) * inverseFactor + centreA; }

    double extentA = 1.0;       // length of the first interval
    double centreA = 0.5;       // centre of the first interval
    double forwardFactor = 1.0; // extentB / extentA
    double inverseFactor = 1.0; // extentA / extentB
    double centreB = 0.5;       // centre of the second interval
};

// The colours through which the spectrogram painters and the gradient editor
// turn a level into a colour. Filled by ColorGradientModel::fillLookupTable.
class ColorLookupTable
{
public:
    // One entry: red, green, blue, alpha, in this byte order.
    struct Entry
    {
        uint8_t red = 0;
        uint8_t green = 0;
        uint8_t blue = 0;
        uint8_t alpha = 0;
    };

    ColorLookupTable(int32_t size, int32_t floorCount);
    ~ColorLookupTable();

    // Stores both counts; the entries are rebuilt by the next fill.
    void setSize(int32_t size, int32_t floorCount);

    int32_t getSize() const { return size; }
    int32_t getFloorCount() const { return floorCount; }

    int32_t size;       // number of entries a fill makes
    int32_t floorCount; // leading entries that hold the floor colour
    std::vector<Entry> entries; // empty until the first fill
    LinearMapping mapping;
};

static_assert(sizeof(ColorLookupTable::Entry) == 4, "lookup entries are 4 bytes");
