/*
 * Checks the frame range value type and its list form against tables of worked cases. A range runs
 * from start up to but not including end, which is why touching ranges share no frame and start
 * equal to end is empty. The operations change their object or write to output parameters, so the
 * loops work on copies and usually fill the outputs beforehand with values the call has to
 * overwrite. Single ranges come first, then their XML form, then lists, which build on the same
 * containment and splitting rules. Two list tests also compare random input with a simple model
 * that tracks individual frames.
 */
#include "Util/FrameRange.h"
#include "TestSupport.h"
#include "Xml/AdvXMLParser.h"
#include "../Settings/SettingsTestSupport.h"
#include "Util/FrameRangeTestPrinting.h"
#include <QMetaType>
#include <QVariant>
#include <gtest/gtest.h>
#include <ostream>
#include <random>
#include <vector>

namespace {

using R = FrameRange;

// ---- single ranges ----

TEST(FrameRangeTest, MovesAndShifts)
{
    // One table shape serves three operations; arg is the target frame for the two moves and an
    // unused 0 for shiftToNonNegative.
    struct Case
    {
        const char* what;
        R range;
        int32_t arg;
        R expected;
    };
    const Case moveStart[] = {
        {"moveStartTo keeps the length", {10, 20}, 35, {35, 45}},
        {"moveStartTo raises a negative frame to 0", {10, 20}, -5, {0, 10}},
        {"moveStartTo of a point", {7, 7}, 3, {3, 3}},
    };
    for (const Case& c : moveStart) {
        R r = c.range;
        r.moveStartTo(c.arg);
        EXPECT_EQ(r, c.expected) << c.what;
    }
    // Unlike moveStartTo, this move lets the start go negative: the length 10 is kept, so an end
    // of 5 gives 5 - 10 = -5. A caller that needs a start of 0 or more has to call
    // shiftToNonNegative afterwards.
    const Case moveEnd[] = {
        {"moveEndTo keeps the length without clamping", {10, 20}, 5, {-5, 5}},
        {"moveEndTo forward", {10, 20}, 100, {90, 100}},
    };
    for (const Case& c : moveEnd) {
        R r = c.range;
        r.moveEndTo(c.arg);
        EXPECT_EQ(r, c.expected) << c.what;
    }
    // Only the start is guaranteed to be non-negative afterwards. For {-2, -8} the signed length
    // is -6, so the start becomes 0 and the end stays below it at -6; the range is not put in
    // order on the way.
    const Case nonNegative[] = {
        {"a negative start moves to 0 keeping the length", {-5, 5}, 0, {0, 10}},
        {"a non-negative range stays", {3, 5}, 0, {3, 5}},
        {"an inverted range below 0 keeps its signed length", {-2, -8}, 0, {0, -6}},
    };
    for (const Case& c : nonNegative) {
        R r = c.range;
        r.shiftToNonNegative();
        EXPECT_EQ(r, c.expected) << c.what;
    }

    R r(1, 4);
    // Comparing addresses proves that shift returns the object itself and not a copy, so chained
    // calls keep changing the same range.
    R& same = r.shift(-3);
    EXPECT_EQ(&same, &r);
    EXPECT_EQ(r, R(-2, 1));
}

// centerOn returns the centre the range had before the move and shifts by the difference to the
// new one. For {0, 9} the centre 4.5 becomes 5, the shift is 100 - 5 = 95 and the result {95,
// 104}. The negative case matters too: truncation would turn 4.5 into 4, and rounding away from
// zero would turn -4.5 into -5, so only rounding upward passes both.
TEST(FrameRangeTest, CenterOnRoundsHalvesUp)
{
    struct Case
    {
        R range;
        int32_t frame;
        int32_t oldCentre;
        R expected;
    };
    const Case cases[] = {
        {{0, 9}, 100, 5, {95, 104}},   // centre 4.5 goes up
        {{0, 10}, 100, 5, {95, 105}},
        {{-9, 0}, 0, -4, {-5, 4}},     // -4.5 goes up too
        {{3, 3}, 10, 3, {10, 10}},
    };
    for (const Case& c : cases) {
        R r = c.range;
        EXPECT_EQ(r.centerOn(c.frame), c.oldCentre);
        EXPECT_EQ(r, c.expected);
    }
}

// normalize swaps the ends only when they are inverted. unite takes the smaller start and the
// larger end, so frames that were in neither range, such as 5 to 19 here, become part of the
// result.
TEST(FrameRangeTest, NormalizeAndUnite)
{
    R inverted(9, 2);
    inverted.normalize();
    EXPECT_EQ(inverted, R(2, 9));
    R ordered(2, 9);
    ordered.normalize();
    EXPECT_EQ(ordered, R(2, 9));

    R hull(0, 5);
    hull.unite(R(20, 30));   // across the gap
    EXPECT_EQ(hull, R(0, 30));
    R inner(0, 50);
    inner.unite(R(10, 20));
    EXPECT_EQ(inner, R(0, 50));
}

// contains answers two questions at once: the return value says whether the other range lies
// wholly inside, and the flag reports a partial overlap. The two are never both true in this
// table.
TEST(FrameRangeTest, ContainsAndIntersect)
{
    struct Case
    {
        R range;
        R other;
        bool contains;
        bool overlaps;
        R intersection;
    };
    // An intersection without a shared frame is written as {0, 0}, not as an empty range at the
    // place of contact. That is why the point {5, 5} counts as contained in {0, 10} and still
    // intersects to {0, 0}.
    const Case cases[] = {
        {{0, 10}, {10, 20}, false, false, {0, 0}},   // touching shares no frame
        {{10, 20}, {0, 10}, false, false, {0, 0}},
        {{0, 10}, {0, 0}, true, false, {0, 0}},      // the empty range at 0 is inside
        {{0, 10}, {2, 8}, true, false, {2, 8}},
        {{0, 10}, {0, 10}, true, false, {0, 10}},
        {{0, 10}, {5, 15}, false, true, {5, 10}},
        {{5, 15}, {0, 10}, false, true, {5, 10}},
        {{0, 10}, {20, 30}, false, false, {0, 0}},
        {{0, 10}, {-5, 20}, false, true, {0, 10}},
        {{0, 10}, {5, 5}, true, false, {0, 0}},      // a point inside: contained, no intersection
    };
    for (const Case& c : cases) {
        // Starting from the opposite of the expected value exposes a call that returns without
        // setting the flag.
        bool overlaps = !c.overlaps;
        EXPECT_EQ(c.range.contains(c.other, &overlaps), c.contains) << c.range.toString().toStdString()
                                                                    << " contains " << c.other.toString().toStdString();
        if (c.contains)
            EXPECT_FALSE(overlaps) << "a contained range reports no overlap";
        else
            EXPECT_EQ(overlaps, c.overlaps) << c.range.toString().toStdString() << " / "
                                            << c.other.toString().toStdString();
        // The flag is optional; passing null must not change the answer.
        EXPECT_EQ(c.range.contains(c.other, nullptr), c.contains);

        // The value 99 cannot come from any case, so an expected {0, 0} has to be written by the
        // call and cannot be left over.
        R out(99, 99);
        c.range.intersect(c.other, out);
        EXPECT_EQ(out, c.intersection);
        R viaFree(99, 99);
        // The free function must agree with the member and return its first argument by reference,
        // which the address comparison checks.
        EXPECT_EQ(&intersectFrameRanges(viaFree, c.range, c.other), &viaFree);
        EXPECT_EQ(viaFree, c.intersection);
    }
}

// split cuts other at the borders of the cutter into the shared part and the pieces on either
// side. Without keepOrder, an empty before takes over the piece from after, so a caller finds a
// single remainder in before. Cutting {10, 30} with {10, 20} leaves nothing in front, so {20, 30}
// lands in before and after becomes {0, 0}; with keepOrder it stays in after.
TEST(FrameRangeTest, Split)
{
    struct Case
    {
        R cutter;
        R other;
        bool keepOrder;
        R inside;
        R before;
        R after;
    };
    const Case cases[] = {
        {{0, 10}, {30, 40}, true, {0, 0}, {0, 0}, {30, 40}},    // wholly after, order kept
        {{0, 10}, {30, 40}, false, {0, 0}, {30, 40}, {0, 0}},
        {{30, 40}, {0, 10}, true, {0, 0}, {0, 10}, {0, 0}},     // wholly before
        {{10, 20}, {0, 30}, false, {10, 20}, {0, 10}, {20, 30}},
        {{10, 20}, {0, 30}, true, {10, 20}, {0, 10}, {20, 30}},
        {{10, 20}, {10, 30}, false, {10, 20}, {20, 30}, {0, 0}}, // the tail moves into before
        {{10, 20}, {10, 30}, true, {10, 20}, {0, 0}, {20, 30}},
        {{10, 20}, {0, 15}, false, {10, 15}, {0, 10}, {0, 0}},
        {{10, 20}, {12, 18}, false, {12, 18}, {0, 0}, {0, 0}},
        {{0, 10}, {10, 20}, true, {0, 0}, {0, 0}, {10, 20}},    // touching counts as after
    };
    for (const Case& c : cases) {
        // Outputs start at {-1, -1} because {0, 0} is a real result here: it stands for a missing
        // piece and has to be written explicitly.
        R inside(-1, -1), before(-1, -1), after(-1, -1);
        c.cutter.split(c.other, inside, before, after, c.keepOrder);
        const std::string what = c.cutter.toString().toStdString() + " cuts " + c.other.toString().toStdString()
                                 + (c.keepOrder ? " keeping order" : "");
        EXPECT_EQ(inside, c.inside) << what;
        EXPECT_EQ(before, c.before) << what;
        EXPECT_EQ(after, c.after) << what;
    }
}

// Input and output may be the same object, so the split has to finish reading other before its
// first write changes it. Writing inside early would turn {0, 30} into {10, 20} and lose both
// outer pieces.
TEST(FrameRangeTest, SplitMayWriteIntoItsInput)
{
    const R cutter(10, 20);
    R range(0, 30);
    R before, after;
    cutter.split(range, range, before, after, false);
    EXPECT_EQ(range, R(10, 20));
    EXPECT_EQ(before, R(0, 10));
    EXPECT_EQ(after, R(20, 30));

    R other(15, 30);
    int32_t offset = 0;
    // The arguments are crossed on purpose to overlap the input with a different output: the local
    // named before receives the shared part {15, 20}, while other receives the outer piece. That
    // piece is the tail {20, 30}, moved forward because nothing lies in front of the cutter.
    cutter.splitWithOffset(other, before, offset, other, after);
    EXPECT_EQ(before, R(15, 20));
    EXPECT_EQ(offset, -5);
    EXPECT_EQ(other, R(20, 30));
    EXPECT_EQ(after, R(0, 0));
}

// The offset is the cutter's start minus the start of other: 10 - 0 = 10 when other begins
// earlier, 10 - 15 = -5 when it begins inside. With no shared frame it is 0 and not the plain
// difference, so {30, 40} gives 0 rather than -20. The pieces are placed as split does without
// keepOrder.
TEST(FrameRangeTest, SplitWithOffset)
{
    struct Case
    {
        R cutter;
        R other;
        R inside;
        int32_t offset;
        R before;
        R after;
    };
    const Case cases[] = {
        {{10, 20}, {0, 30}, {10, 20}, 10, {0, 10}, {20, 30}},
        {{10, 20}, {15, 30}, {15, 20}, -5, {20, 30}, {0, 0}},   // after moves into before
        {{10, 20}, {0, 15}, {10, 15}, 10, {0, 10}, {0, 0}},
        {{10, 20}, {12, 18}, {12, 18}, -2, {0, 0}, {0, 0}},
        {{10, 20}, {30, 40}, {0, 0}, 0, {30, 40}, {0, 0}},
        {{10, 20}, {0, 5}, {0, 0}, 0, {0, 5}, {0, 0}},
    };
    for (const Case& c : cases) {
        R inside(-1, -1), before(-1, -1), after(-1, -1);
        // An arbitrary start value, so that the expected 0 for separate ranges must really be
        // stored.
        int32_t offset = 12345;
        c.cutter.splitWithOffset(c.other, inside, offset, before, after);
        const std::string what = c.cutter.toString().toStdString() + " cuts " + c.other.toString().toStdString();
        EXPECT_EQ(inside, c.inside) << what;
        EXPECT_EQ(offset, c.offset) << what;
        EXPECT_EQ(before, c.before) << what;
        EXPECT_EQ(after, c.after) << what;
    }
}

// The result is the frames found in exactly one of the two ranges, as at most two pieces. If the
// first piece is empty, the second moves into its place and {0, 0} is left behind. For two equal
// ranges {0, 10} the piece that moves is itself empty, {10, 10}, and it is not reset to {0, 0};
// test such a result with isEmpty instead of comparing it with the empty range.
TEST(FrameRangeTest, SymmetricDifference)
{
    struct Case
    {
        R a;
        R b;
        R first;
        R second;
    };
    const Case cases[] = {
        {{0, 10}, {5, 8}, {0, 5}, {8, 10}},
        {{0, 10}, {0, 5}, {5, 10}, {0, 0}},
        {{0, 10}, {0, 10}, {10, 10}, {0, 0}},   // the moved piece keeps its value
        {{0, 10}, {5, 15}, {0, 5}, {10, 15}},
        {{0, 10}, {20, 30}, {0, 10}, {20, 30}}, // disjoint: both whole
        {{0, 0}, {20, 30}, {20, 30}, {0, 0}},
    };
    for (const Case& c : cases) {
        R first(-1, -1), second(-1, -1);
        symmetricDifferenceOfFrameRanges(c.a, c.b, first, second);
        EXPECT_EQ(first, c.first) << c.a.toString().toStdString() << " ^ " << c.b.toString().toStdString();
        EXPECT_EQ(second, c.second) << c.a.toString().toStdString() << " ^ " << c.b.toString().toStdString();
    }
}

// Ordering goes by start first and by end for equal starts. An inverted range counts as empty just
// like a point, although the two do not compare equal.
TEST(FrameRangeTest, OrderEqualityAndEmptiness)
{
    EXPECT_TRUE(R(1, 5) < R(2, 3));
    EXPECT_TRUE(R(1, 3) < R(1, 5));
    EXPECT_FALSE(R(1, 5) < R(1, 5));
    EXPECT_TRUE(R(1, 5) != R(1, 6));
    EXPECT_TRUE(R(4, 4).isEmpty());
    EXPECT_TRUE(R(5, 4).isEmpty());
    EXPECT_FALSE(R(4, 5).isEmpty());
    EXPECT_EQ(emptyFrameRange(), R(0, 0));
    // Both calls must give the same shared object, not two equal copies.
    EXPECT_EQ(&emptyFrameRange(), &emptyFrameRange());
    // These two are checked while compiling, so an added field or a user-written copy constructor
    // stops the build instead of failing at run time.
    static_assert(sizeof(FrameRange) == 8, "an 8-byte value");
    static_assert(std::is_trivially_copyable<FrameRange>::value, "copied as bytes");
}

// The text shows the stored numbers unchanged: an inverted range is not put in order, and both
// limits of int32_t print in full.
TEST(FrameRangeTest, TextForm)
{
    EXPECT_EQ(R(3, -1).toString(), QStringLiteral("[3,-1]"));
    EXPECT_EQ(R(44100, 88200).toString(), QStringLiteral("[44100,88200]"));
    EXPECT_EQ(R(INT32_MIN, INT32_MAX).toString(), QStringLiteral("[-2147483648,2147483647]"));
}

// ---- XML ----

TEST(FrameRangeTest, ReadsAndWritesXmlAttributes)
{
    struct Case
    {
        const char* text;
        R expected;
    };
    // Number parsing is lenient: text without a leading number reads as 0, "5x" reads as 5, and
    // values outside int32_t are limited to the nearest end of its range. None of these is
    // reported as an error.
    const Case cases[] = {
        {"<Marker start=\"12\" end=\"40\"/>", {12, 40}},
        {"<Marker start=\"-3\"/>", {-3, 99}},      // absent end stays
        {"<Marker end=\"7\"/>", {11, 7}},          // absent start stays
        {"<Marker/>", {11, 99}},
        {"<Marker start=\"abc\" end=\"5x\"/>", {0, 5}},
        {"<Marker start=\"99999999999\" end=\"-99999999999\"/>", {INT32_MAX, INT32_MIN}},
    };
    for (const Case& c : cases) {
        auto document = parse(QString::fromLatin1(c.text));
        ASSERT_TRUE(document && document->getRoot()) << c.text;
        // 11 and 99 are the values that must survive when an attribute is absent, so reading acts
        // as an update of the existing range.
        R r(11, 99);
        r.readFromXML(*document->getRoot());
        EXPECT_EQ(r, c.expected) << c.text;
    }

    // Writing sets the two attributes, replacing existing values.
    auto document = parse(QStringLiteral("<Marker end=\"1\" color=\"-2\">text</Marker>"));
    ASSERT_TRUE(document && document->getRoot());
    AdvXMLParser::Element& element = *document->getRoot();
    R(-5, 2000000000).writeToXML(element);
    // The old end is replaced instead of being added a second time, color is left untouched and
    // the absent start is created.
    EXPECT_EQ(attributesOf(element), (AttributeList{{"end", "2000000000"}, {"color", "-2"}, {"start", "-5"}}));
    R back(0, 0);
    back.readFromXML(element);
    EXPECT_EQ(back, R(-5, 2000000000));
}

TEST(FrameRangeTest, XmlNumbersIgnoreTheLocale)
{
    // The locale stays active until the end of the test, so the writing below runs under it.
    // Seven-digit numbers are used because German grouping would show up in them, as in 1.234.567.
    // GTEST_SKIP leaves the test where the locale is absent.
    ThreadLocaleScope german("de_DE.UTF-8");
    if (!german.isValid())
        GTEST_SKIP() << "de_DE.UTF-8 is not installed";
    AdvXMLParser::Document document(QStringLiteral("Marker"));
    R(1234567, -7654321).writeToXML(*document.getRoot());
    EXPECT_EQ(attributesOf(*document.getRoot()), (AttributeList{{"start", "1234567"}, {"end", "-7654321"}}));
}

// ---- lists ----

TEST(FrameRangeSetTest, Normalize)
{
    struct Case
    {
        const char* what;
        FrameRangeSet input;
        FrameRangeSet expected;
    };
    // Normalising sorts by start, drops points and joins what overlaps or touches. In the first
    // case {0, 5}, {3, 3}, {5, 10} loses its point and becomes {0, 10}. Ranges {0, 10} and {11,
    // 20} stay apart because frame 10 belongs to neither. Inverted entries take part in the
    // sorting but are otherwise passed through, so a normalised list can still contain them.
    const Case cases[] = {
        {"points go, touching ranges merge", {{5, 10}, {0, 5}, {3, 3}}, {{0, 10}}},
        {"an inverted entry survives", {{7, 3}}, {{7, 3}}},
        {"inverted entries are neither merged nor removed", {{20, 30}, {7, 3}, {0, 10}}, {{0, 10}, {7, 3}, {20, 30}}},
        {"overlaps and containment", {{10, 40}, {0, 12}, {15, 20}, {50, 60}}, {{0, 40}, {50, 60}}},
        {"duplicates", {{1, 2}, {1, 2}, {1, 2}}, {{1, 2}}},
        {"gaps stay", {{30, 40}, {0, 10}, {11, 20}}, {{0, 10}, {11, 20}, {30, 40}}},
        {"only points", {{1, 1}, {4, 4}}, {}},
        {"empty", {}, {}},
    };
    for (const Case& c : cases) {
        FrameRangeSet set = c.input;
        set.normalize();
        EXPECT_EQ(set, c.expected) << c.what;
    }
}

TEST(FrameRangeSetTest, PlainArrayForms)
{
    FrameRange array[] = {{5, 10}, {0, 5}, {3, 3}, {20, 25}, {22, 30}};
    FrameRange copy[5];
    // Both functions work in place, so the second one needs its own unsorted copy.
    std::copy(std::begin(array), std::end(array), copy);

    EXPECT_EQ(normalizeFrameRanges(array, 5), 2);
    EXPECT_EQ(array[0], R(0, 10));
    EXPECT_EQ(array[1], R(20, 30));

    // This form returns the same count but also sets the entries behind it to {0, 0}. For
    // normalizeFrameRanges nothing is checked past the count, so its callers should rely on the
    // returned number alone.
    EXPECT_EQ(normalizeFrameRangeArray(copy, 5), 2);
    const FrameRange expected[] = {{0, 10}, {20, 30}, {0, 0}, {0, 0}, {0, 0}};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(copy[i], expected[i]) << "entry " << i;

    // A length of 0 must give 0 even though the pointer leads to filled entries.
    EXPECT_EQ(normalizeFrameRanges(array, 0), 0);
}

TEST(FrameRangeSetTest, MergeWithoutSorting)
{
    struct Case
    {
        const char* what;
        FrameRangeSet input;
        FrameRangeSet expected;
    };
    // Here q is the entry that later ones are joined to. Because nothing is sorted, the result
    // depends on the order: {2, 4} would fit into {0, 5}, but {8, 9} comes first and ends the
    // walk, so it stays separate. An inverted entry does not end the walk, which is how {4, 6}
    // still reaches {0, 5} across {9, 1}. Sort the list first where a full merge is needed.
    const Case cases[] = {
        {"touching in order", {{0, 5}, {5, 10}}, {{0, 10}}},
        {"a later entry reaching back into q extends q's start", {{5, 10}, {0, 5}}, {{0, 10}}},
        {"a later entry wholly before q is left alone", {{5, 10}, {0, 3}}, {{5, 10}, {0, 3}}},
        {"the walk stops at the first entry past q", {{0, 5}, {8, 9}, {2, 4}}, {{0, 5}, {8, 9}, {2, 4}}},
        {"points and absorbed entries are removed in order", {{0, 5}, {2, 2}, {3, 8}, {20, 21}}, {{0, 8}, {20, 21}}},
        {"inverted entries are skipped", {{0, 5}, {9, 1}, {4, 6}}, {{0, 6}, {9, 1}}},
        {"a chain grows while walking", {{0, 2}, {2, 4}, {4, 6}, {6, 8}}, {{0, 8}}},
    };
    for (const Case& c : cases) {
        FrameRangeSet set = c.input;
        const size_t oldSize = set.size();
        // The pointer form cannot shrink its storage, so it gets a separate copy whose unused tail
        // can be inspected; mergeOverlapping works on the list and must leave just the counted
        // entries.
        FrameRangeSet raw = c.input;
        const int count = mergeFrameRanges(raw.data(), raw.data() + raw.size());
        EXPECT_EQ(count, static_cast<int>(c.expected.size())) << c.what;
        for (size_t i = static_cast<size_t>(count); i < oldSize; ++i)
            EXPECT_EQ(raw[i], R(0, 0)) << c.what << ": the vacated tail is cleared";
        set.mergeOverlapping();
        EXPECT_EQ(set, c.expected) << c.what;
    }
}

// findRange succeeds only if a single entry holds the whole range. A range reaching across a gap,
// such as {8, 22}, fails and reports an overlap instead.
TEST(FrameRangeSetTest, FindRange)
{
    const FrameRangeSet set = {{0, 10}, {20, 30}, {40, 41}};
    struct Case
    {
        R range;
        bool result;
        bool overlaps;
        // {-1, -1} is also the value set before the call, so it marks the cases where a failed
        // search must leave found untouched.
        R found;
    };
    const Case cases[] = {
        {{12, 15}, false, false, {-1, -1}},
        {{8, 22}, false, true, {-1, -1}},
        {{20, 25}, true, false, {20, 30}},
        {{0, 10}, true, false, {0, 10}},
        {{25, 30}, true, false, {20, 30}},
        {{25, 31}, false, true, {-1, -1}},
        {{10, 20}, false, false, {-1, -1}},    // exactly the gap: touches both, overlaps none
        {{-5, 1}, false, true, {-1, -1}},
        {{41, 50}, false, false, {-1, -1}},
        {{40, 40}, true, false, {40, 41}},    // a point at an entry's start
        {{30, 30}, true, false, {20, 30}},    // a point at an entry's end is contained, as contains() says
        {{15, 15}, false, false, {-1, -1}},   // a point in a gap
        {{5, 45}, false, true, {-1, -1}},
    };
    for (const Case& c : cases) {
        bool overlaps = !c.overlaps;
        R found(-1, -1);
        EXPECT_EQ(set.findRange(c.range, &overlaps, &found), c.result) << c.range.toString().toStdString();
        EXPECT_EQ(overlaps, c.overlaps) << c.range.toString().toStdString();
        EXPECT_EQ(found, c.found) << c.range.toString().toStdString();
        // Both outputs can be left out without affecting the answer.
        EXPECT_EQ(set.findRange(c.range), c.result);
    }
    // With no entries to look at, the flag must still be reset; it starts as true to show that.
    bool overlaps = true;
    EXPECT_FALSE(FrameRangeSet().findRange(R(0, 5), &overlaps));
    EXPECT_FALSE(overlaps);
}

TEST(FrameRangeSetTest, IntersectAndSubtract)
{
    const FrameRangeSet cover = {{0, 10}, {20, 30}};
    struct Case
    {
        const char* what;
        FrameRangeSet other;
        FrameRangeSet inside;
        FrameRangeSet outside;
    };
    // The cover splits other into what it holds and what it lacks. In the case of touching outside
    // pieces, {8, 12} leaves {10, 12} and {12, 22} leaves {12, 20}, and these join to {10, 20}
    // although the last argument is false; that argument concerns the inside list.
    const Case cases[] = {
        {"pieces of two entries and the gap between", {{5, 25}}, {{5, 10}, {20, 25}}, {{10, 20}}},
        {"whole entries before, between and after", {{-10, -5}, {12, 15}, {40, 50}}, {}, {{-10, -5}, {12, 15}, {40, 50}}},
        {"one piece over everything", {{-5, 35}}, {{0, 10}, {20, 30}}, {{-5, 0}, {10, 20}, {30, 35}}},
        {"several pieces inside one entry", {{1, 2}, {3, 4}, {22, 28}}, {{1, 2}, {3, 4}, {22, 28}}, {}},
        {"touching pieces of outside merge", {{8, 12}, {12, 22}}, {{8, 10}, {20, 22}}, {{10, 20}}},
        {"empty other", {}, {}, {}},
    };
    for (const Case& c : cases) {
        FrameRangeSet inside, outside;
        cover.intersectAndSubtract(c.other, inside, outside, false);
        EXPECT_EQ(inside, c.inside) << c.what;
        EXPECT_EQ(outside, c.outside) << c.what;
    }

    // Outputs are appended to; merge joins the inside pieces.
    FrameRangeSet inside = {{-100, -90}};
    FrameRangeSet outside = {{100, 110}};
    // The cover itself has touching entries, so {5, 15} is first cut at 10 into {5, 10} and {10,
    // 15}, and merging restores it. The outside piece {110, 120} even joins the {100, 110} that
    // was in the list before the call, so appended output may change an existing last entry.
    const FrameRangeSet adjacent = {{0, 10}, {10, 20}};
    adjacent.intersectAndSubtract(FrameRangeSet{{5, 15}, {110, 120}}, inside, outside, true);
    EXPECT_EQ(inside, (FrameRangeSet{{-100, -90}, {5, 15}}));
    EXPECT_EQ(outside, (FrameRangeSet{{100, 120}}));

    // An empty cover leaves everything outside.
    FrameRangeSet in2, out2;
    FrameRangeSet().intersectAndSubtract(FrameRangeSet{{3, 9}}, in2, out2, true);
    EXPECT_TRUE(in2.empty());
    EXPECT_EQ(out2, (FrameRangeSet{{3, 9}}));
}

// Random normalised lists checked against a frame-by-frame model: inside is
// exactly the common frames, outside exactly the frames of other that the
// cover lacks, and findRange agrees with a scan of every entry.
constexpr int span = 120;

TEST(FrameRangeSetTest, SetOperationsAgreeWithAFrameModel)
{
    // A fixed seed repeats the same sequence on each run, so the round number in a failure message
    // is enough to find the case again.
    std::mt19937 random(20240517);
    // Builds a sorted list of separate ranges inside 0 to span. Starts end at span - 1 and lengths
    // begin at 1, so limiting the end to span never produces a point.
    auto randomSet = [&random]() {
        std::uniform_int_distribution<int> count(0, 6), pos(0, span - 1), len(1, 25);
        FrameRangeSet set;
        for (int n = count(random); n > 0; --n) {
            const int s = pos(random);
            set.push_back(R(s, std::min(span, s + len(random))));
        }
        set.normalize();
        return set;
    };
    // Turns a list into one flag per frame. The index is not checked, so the ranges must lie
    // within 0 to span; inside and outside meet this because they are pieces of other.
    auto frames = [](const FrameRangeSet& set) {
        std::vector<bool> in(span, false);
        for (const R& r : set)
            for (int f = r.start; f < r.end; ++f)
                in[f] = true;
        return in;
    };
    for (int round = 0; round < 300; ++round) {
        const FrameRangeSet cover = randomSet();
        const FrameRangeSet other = randomSet();
        FrameRangeSet inside, outside;
        cover.intersectAndSubtract(other, inside, outside, true);
        const std::vector<bool> c = frames(cover), o = frames(other);
        std::vector<bool> wantIn(span), wantOut(span);
        for (int f = 0; f < span; ++f) {
            wantIn[f] = c[f] && o[f];
            wantOut[f] = o[f] && !c[f];
        }
        ASSERT_EQ(frames(inside), wantIn) << "round " << round;
        ASSERT_EQ(frames(outside), wantOut) << "round " << round;
        // If normalising changes nothing, the merged list was already sorted, without points and
        // without touching neighbours; the frame comparison alone would not notice a range left in
        // two parts.
        FrameRangeSet normalisedInside = inside;
        normalisedInside.normalize();
        EXPECT_EQ(inside, normalisedInside) << "merged inside is normalised, round " << round;

        // Probes may begin before 0 or run past span and may have length 0, which covers ranges
        // outside the list and single points.
        std::uniform_int_distribution<int> pos(-5, span + 5), len(0, 30);
        for (int probe = 0; probe < 10; ++probe) {
            const int s = pos(random);
            const R range(s, s + len(random));
            bool wantContained = false, wantOverlap = false;
            // The expected answer comes from asking every entry in turn, without relying on the
            // list being sorted.
            for (const R& e : cover) {
                bool ov = false;
                if (e.contains(range, &ov))
                    wantContained = true;
                wantOverlap = wantOverlap || ov;
            }
            bool overlaps = false;
            R found;
            ASSERT_EQ(cover.findRange(range, &overlaps, &found), wantContained) << range.toString().toStdString();
            // For a contained range the entry found must really hold it; the overlap flag is
            // compared with the scan only when nothing contains the range.
            if (wantContained)
                EXPECT_TRUE(found.contains(range));
            else
                EXPECT_EQ(overlaps, wantOverlap) << range.toString().toStdString();
        }
    }
}

TEST(FrameRangeSetTest, ClipOverlaps)
{
    struct Case
    {
        FrameRangeSet input;
        FrameRangeSet expected;
        bool gaps;
    };
    // Each start is raised to the end reached so far, and an entry that adds nothing beyond it is
    // dropped. In the first case {5, 8} disappears, {6, 20} becomes {10, 20}, and 25 lies past 20,
    // so a gap is reported. Touching results stay separate entries, unlike after normalize. The
    // inputs are all ordered by start.
    const Case cases[] = {
        {{{0, 10}, {5, 8}, {6, 20}, {25, 30}}, {{0, 10}, {10, 20}, {25, 30}}, true},
        {{{0, 10}, {10, 20}}, {{0, 10}, {10, 20}}, false},
        {{{0, 10}, {2, 5}, {3, 9}}, {{0, 10}}, false},
        {{{0, 10}, {0, 15}}, {{0, 10}, {10, 15}}, false},
        {{{0, 10}}, {{0, 10}}, false},
        {{}, {}, false},
    };
    for (const Case& c : cases) {
        FrameRangeSet out;
        EXPECT_EQ(c.input.clipOverlaps(out), c.gaps);
        EXPECT_EQ(out, c.expected);
    }
    // The list may be its own output.
    FrameRangeSet self = {{0, 10}, {5, 20}};
    EXPECT_FALSE(self.clipOverlaps(self));
    EXPECT_EQ(self, (FrameRangeSet{{0, 10}, {10, 20}}));
    // A single entry has nothing to clip, yet it must not be lost when source and output are the
    // same list.
    FrameRangeSet single = {{3, 4}};
    EXPECT_FALSE(single.clipOverlaps(single));
    EXPECT_EQ(single, (FrameRangeSet{{3, 4}}));
}

TEST(FrameRangeSetTest, RecordInsertedRange)
{
    // Insertion at or after the end moves nothing.
    int32_t total = 100;
    InsertedRangeTable table;
    recordInsertedRange(total, R(100, 150), table);
    EXPECT_EQ(total, 150);
    EXPECT_TRUE(table.empty());

    // A sequence of insertions, each in the coordinates after the previous one.
    struct Step
    {
        R range;
        int32_t total;
        InsertedRangeTable table;
    };
    // A pair holds an original position and the total shift from there on. In the third step the
    // insertion at 30 lies behind the pair {10, 13}, so its original position is 30 - 13 = 17 and
    // its shift 13 + 5 = 18. In the fourth, 8 is where original position 5 now sits (5 + 3), so
    // that pair grows by 2 along with those after it. Past the end the total grows by the length
    // alone: 120 + 10 = 130.
    const Step steps[] = {
        {{10, 20}, 110, {{10, 10}}},
        {{5, 8}, 113, {{5, 3}, {10, 13}}},
        {{30, 35}, 118, {{5, 3}, {10, 13}, {17, 18}}},
        {{8, 10}, 120, {{5, 5}, {10, 15}, {17, 20}}},        // at a pair's shifted position: reused
        {{200, 210}, 130, {{5, 5}, {10, 15}, {17, 20}}},     // after the end
    };
    // The steps build on one another, so total and table are reset here once and then carried
    // through the loop.
    total = 100;
    table.clear();
    for (const Step& s : steps) {
        recordInsertedRange(total, s.range, table);
        EXPECT_EQ(total, s.total) << s.range.toString().toStdString();
        EXPECT_EQ(table, s.table) << s.range.toString().toStdString();
    }
}

// The table maps every original position to where it ended up; check that
// against a model that really inserts frames.
TEST(FrameRangeSetTest, RecordInsertedRangeAgreesWithAModel)
{
    std::mt19937 random(7);
    for (int round = 0; round < 50; ++round) {
        std::vector<int> timeline(60);
        for (int i = 0; i < 60; ++i)
            timeline[i] = i;   // original positions; -1 marks inserted frames
        int32_t total = 60;
        InsertedRangeTable table;
        for (int step = 0; step < 8; ++step) {
            // The start is drawn from the current timeline, so an insertion can also fall among
            // frames inserted earlier, and it always lies before the end.
            std::uniform_int_distribution<int> at(0, total - 1), len(1, 9);
            const int s = at(random);
            const int l = len(random);
            timeline.insert(timeline.begin() + s, l, -1);
            recordInsertedRange(total, R(s, s + l), table);
            ASSERT_EQ(total, static_cast<int32_t>(timeline.size()));
        }
        for (int now = 0; now < static_cast<int>(timeline.size()); ++now) {
            const int original = timeline[now];
            if (original < 0)
                continue;
            int32_t offset = 0;
            // Shifts are cumulative, so the last pair at or below the position gives the whole
            // offset and nothing is added up. This needs pairs in ascending order: with {5, 3} and
            // {10, 13}, original position 12 is found at 25.
            for (const auto& pair : table)
                if (original >= pair.first)
                    offset = pair.second;
            ASSERT_EQ(original + offset, now) << "original position " << original << ", round " << round;
        }
    }
}

TEST(FrameRangeTest, MetaTypesAreRegistered)
{
    // Registering twice must do no harm, since several users may each ask for it.
    registerFrameRangeMetaTypes();
    registerFrameRangeMetaTypes();
    const int rangeType = QMetaType::type("FrameRange");
    const int setType = QMetaType::type("FrameRangeSet");
    EXPECT_NE(rangeType, QMetaType::UnknownType);
    EXPECT_NE(setType, QMetaType::UnknownType);
    // The type found by name at run time has to be the one the templates use, otherwise values
    // passed by name and by type would not match.
    EXPECT_EQ(rangeType, qMetaTypeId<FrameRange>());
    const QVariant v = QVariant::fromValue(FrameRangeSet{{1, 2}, {3, 4}});
    EXPECT_EQ(v.value<FrameRangeSet>(), (FrameRangeSet{{1, 2}, {3, 4}}));
}

} // namespace
