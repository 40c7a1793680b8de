/*
 * Checks a linear map between two intervals, which keeps the first interval's length, both centres
 * and a factor for each direction, and a colour table that gets its size before it has entries.
 */
#include "Settings/LinearMapping.h"
#include <gtest/gtest.h>

TEST(LinearMappingTest, NewMappingIsTheIdentityOnTheUnitInterval)
{
    const LinearMapping mapping;
    EXPECT_DOUBLE_EQ(mapping.extentA, 1.0);
    EXPECT_DOUBLE_EQ(mapping.centreA, 0.5);
    EXPECT_DOUBLE_EQ(mapping.forwardFactor, 1.0);
    EXPECT_DOUBLE_EQ(mapping.inverseFactor, 1.0);
    EXPECT_DOUBLE_EQ(mapping.centreB, 0.5);
    EXPECT_DOUBLE_EQ(mapping.map(0.25), 0.25);
    EXPECT_DOUBLE_EQ(mapping.unmap(0.25), 0.25);
}

TEST(LinearMappingTest, MapsBetweenTwoIntervalsBothWays)
{
    struct Case
    {
        double a1, b1, a2, b2, x, y;
    };
    // For 0..100 to 200..400 the centres are 50 and 300 and the factor is 2, so 150 gives 300 +
    // (150 - 50) * 2 = 500. The reversed row has factor -1: 0.5 - (0.25 - 0.5) = 0.75.
    const Case cases[] = {
        {0, 100, 200, 400, 50, 300},
        {0, 100, 200, 400, 0, 200},
        {0, 100, 200, 400, 100, 400},
        {0, 100, 200, 400, 150, 500}, // beyond the interval the line continues
        {0, 1, 1, 0, 0.25, 0.75},     // a reversed second interval
        {-10, 10, 0, 1, 5, 0.75},
    };
    for (const Case& c : cases) {
        const LinearMapping mapping(c.a1, c.b1, c.a2, c.b2);
        EXPECT_DOUBLE_EQ(mapping.map(c.x), c.y) << c.a1 << ".." << c.b1 << " x " << c.x;
        EXPECT_DOUBLE_EQ(mapping.unmap(c.y), c.x) << c.a1 << ".." << c.b1 << " y " << c.y;
    }

    // set() has to replace the identity's derived values too.
    LinearMapping mapping;
    mapping.set(0, 100, 200, 400);
    EXPECT_DOUBLE_EQ(mapping.extentA, 100.0);
    EXPECT_DOUBLE_EQ(mapping.centreA, 50.0);
    EXPECT_DOUBLE_EQ(mapping.forwardFactor, 2.0);
    EXPECT_DOUBLE_EQ(mapping.inverseFactor, 0.5);
    EXPECT_DOUBLE_EQ(mapping.centreB, 300.0);
}

TEST(LinearMappingTest, ColorLookupTableHasNoEntriesUntilFilled)
{
    ColorLookupTable table(4096, 96);
    EXPECT_EQ(table.size, 4096);
    EXPECT_EQ(table.floorCount, 96);
    EXPECT_TRUE(table.entries.empty());
    EXPECT_DOUBLE_EQ(table.mapping.map(0.25), 0.25);

    // A size of 300 does not mean that 300 entries exist.
    table.setSize(300, 0);
    EXPECT_EQ(table.getSize(), 300);
    EXPECT_EQ(table.getFloorCount(), 0);
    EXPECT_TRUE(table.entries.empty());
}
