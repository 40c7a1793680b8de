/*
 * Exercises single Line objects, the RulerData list that holds them and the cache of ruler label
 * texts. A Line derives its note, cents and label from a frequency, while its draw colour also
 * depends on the shared LinePlayState and on ColorTable. RulerData keeps its lines by value and
 * points at the selected one, so the list tests add, remove, move, sort, copy or convert lines and
 * then check where that pointer ends up. The reference pitch and the play state are global to the
 * process, so two small guard objects change them for one scope and put them back.
 */
#include "Analysis/Line.h"
#include "../Settings/SettingsTestSupport.h"
#include "Analysis/FrequencyConversion.h"
#include "Settings/ColorTable.h"
#include "Settings/FontTable.h"
#include <gtest/gtest.h>
#include <cmath>

namespace {

// Sets the application-wide reference pitch for one test and gives the
// converter back as it was.
class ReferencePitch
{
public:
    // The old pitch is saved in the initialiser list, before the body overwrites it. The guard
    // works on the one shared converter, so two of them must end in reverse order of creation, as
    // nested scopes do.
    explicit ReferencePitch(double hz) : saved(FrequencyConverter::instance().a1Freq)
    {
        FrequencyConverter::instance().a1Freq = hz;
        // Assigning a1Freq changes just the number. The rebuild follows so that the converter's
        // tables are made from the new pitch.
        FrequencyConverter::instance().rebuildTables();
    }
    // Running in a destructor, the restore also happens when a failed ASSERT returns from the test
    // early.
    ~ReferencePitch()
    {
        FrequencyConverter::instance().a1Freq = saved;
        FrequencyConverter::instance().rebuildTables();
    }

private:
    double saved;
};

// The shared play highlights for one test, back to their resting state
// afterwards.
class PlayHighlights
{
public:
    // Sets both flags at once, so a test states the whole highlight state and does not depend on
    // what ran before it.
    PlayHighlights(bool selected, bool currentLine) { LinePlayState::setHighlights(selected, currentLine); }
    ~PlayHighlights()
    {
        LinePlayState::setHighlights(false, false);
        // Tests that draw a play number advance a shared counter; the reset lets the next test
        // start from the first number again.
        LinePlayState::resetPlayNumber();
    }
};

// Builds a visible line with a label and no ambitus range. The number counts from 0, while the
// label shows it from 1.
Line labelledLine(float hz, bool showNumber, int number = 0)
{
    // The fill 0x111111 and the draw colour 0x222222 are the values the colour test expects back
    // when no state overrides them.
    return Line(number, hz, true, true, false, 0x111111u, 0x222222u, -1, 0.0f, showNumber);
}

// Takes the values in list order, so one comparison checks the content, the order and the length
// of the list together.
std::vector<float> valuesOf(const RulerData& rulers)
{
    std::vector<float> values;
    for (const Line& line : rulers.lines) values.push_back(line.value);
    return values;
}

// Puts lines at the given pixels on one axis and leaves their pixels on the other axis at 0. The
// pixels should ascend, like the values, for the search by pixel to make sense.
RulerData rulersAtPixels(std::initializer_list<int> pixels, int axis)
{
    RulerData rulers;
    // Values rise by 100 per line, so the sorted insertion puts each new ruler last and
    // lines.back() is the one just added. With falling values the pixel would go to the wrong
    // line.
    float value = 100.0f;
    for (int pixel : pixels) {
        rulers.addRuler(value);
        rulers.lines.back().axisPixel[axis] = pixel;
        value += 100.0f;
    }
    return rulers;
}

} // namespace

// The index counts semitones from C0, so A4 is 4 * 12 + 9 = 57. The cents are 1200 * log2(hz /
// note): 453.2 Hz lies 51.17 cents above A4, past the midpoint of 50, and so counts as note 58 at
// 51.17 - 100 = -48.83.
TEST(LineTest, NoteAndCentsInStandardTuning)
{
    struct Case
    {
        float hz;
        int noteIndex;
        float cents;
    };
    const Case cases[] = {
        {440.0f, 57, 0.0f},
        {446.0f, 57, 23.44f},
        {452.0f, 57, 46.58f},
        {453.2f, 58, -48.83f},
        {261.6256f, 48, 0.0f},
        // No note: the deviation would be infinite or not a number.
        {0.0f, 0, 0.0f},
        {-3.0f, 0, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hz);
        // The short and the long constructor are both checked, since they must agree on the note
        // whatever label is asked for.
        const Line plain(c.hz);
        EXPECT_EQ(plain.noteIndex, c.noteIndex);
        EXPECT_NEAR(plain.cents, c.cents, 0.01);
        const Line labelled = labelledLine(c.hz, true);
        EXPECT_EQ(labelled.noteIndex, c.noteIndex);
        EXPECT_NEAR(labelled.cents, c.cents, 0.01);
    }
}

TEST(LineTest, PlainAndLabelledLinesCarryTheirFields)
{
    // A line made from a frequency alone is invisible and unlabelled, which is the state rulers
    // are added in and resetTo returns to.
    const Line plain(440.0f);
    EXPECT_EQ(plain.number, 0);
    EXPECT_EQ(plain.value, 440.0f);
    EXPECT_EQ(plain.fillColor, 0u);
    EXPECT_EQ(plain.drawColor, 0u);
    EXPECT_TRUE(plain.label.isEmpty());
    EXPECT_FALSE(plain.visible);
    EXPECT_FALSE(plain.selected);
    EXPECT_FALSE(plain.currentLine);
    EXPECT_FALSE(plain.marked);
    // 0 stands for a line that has not been played; the play counter starts at 1, so the two
    // cannot match.
    EXPECT_EQ(plain.playId, 0u);
    EXPECT_EQ(plain.axisPixel[0], 0);
    EXPECT_EQ(plain.axisPixel[1], 0);

    // The third argument asks for the label. E5 is 659.26 Hz in standard tuning, so 660 Hz is 1.96
    // cents sharp and the label rounds this to +2ct.
    const Line tone(2, 660.0f, true, true, true, 0x111111u, 0x222222u, 3, -12.5f, true);
    EXPECT_EQ(tone.number, 2);
    EXPECT_EQ(tone.fillColor, 0x111111u);
    EXPECT_EQ(tone.drawColor, 0x222222u);
    EXPECT_TRUE(tone.fullLabel);
    EXPECT_EQ(tone.rangeIndex, 3);
    EXPECT_EQ(tone.rangeCents, -12.5f);
    EXPECT_TRUE(tone.visible);
    // Partial number 2 is the third partial; no ambitus data, so no range.
    EXPECT_EQ(tone.label, QStringLiteral(" 3: E5+2ct (660Hz) "));

    // Without the label flag the text stays empty even though the number is asked for, and the
    // line is still visible.
    const Line unlabelled(2, 660.0f, false, true, true, 0, 0, -1, 0.0f, true);
    EXPECT_TRUE(unlabelled.visible);
    EXPECT_TRUE(unlabelled.label.isEmpty());
}

// The label follows the user's reference pitch; the note and cents stay in
// standard tuning.
TEST(LineTest, LabelUsesTheUsersReferenceWhileCentsStayStandard)
{
    // Against 442 Hz the tone of 440 Hz is 1200 * log2(440 / 442) = -7.85 cents, shown as -8ct.
    // The guard must exist before the line is made, because the label is built from the pitch in
    // force.
    ReferencePitch reference(442.0);
    const Line line = labelledLine(440.0f, false);
    EXPECT_EQ(line.noteIndex, 57);
    EXPECT_EQ(line.cents, 0.0f);
    EXPECT_EQ(line.label, QStringLiteral(" A4-8ct "));
    EXPECT_EQ(Line(440.0f).cents, 0.0f);
}

// The number decides whether state is carried over. Selection and mark follow a line of the same
// number even when its frequency has changed, here from 220 to 330 Hz.
TEST(LineTest, CopyStateFromTakesSelectionOnlyFromTheSameNumber)
{
    Line source = labelledLine(220.0f, true, 3);
    source.selected = true;
    source.marked = true;
    source.currentLine = true;

    Line same = labelledLine(330.0f, true, 3);
    same.copyStateFrom(source);
    EXPECT_TRUE(same.selected);
    EXPECT_TRUE(same.marked);
    // The current-line flag and the value belong to the receiving line and are not copied.
    EXPECT_FALSE(same.currentLine);
    EXPECT_EQ(same.value, 330.0f);

    // With number 4 against 3 nothing is taken over, so the flags keep their initial false.
    Line other = labelledLine(330.0f, true, 4);
    other.copyStateFrom(source);
    EXPECT_FALSE(other.selected);
    EXPECT_FALSE(other.marked);

    // The state goes both ways: an unselected line of the same number
    // clears the flags.
    source.copyStateFrom(labelledLine(1.0f, true, 3));
    EXPECT_FALSE(source.selected);
    EXPECT_FALSE(source.marked);
}

// Every field that could survive from earlier use is given a value first, so a reset that forgot
// one of those checked would show. 880 Hz is one octave above A4, hence index 57 + 12 = 69.
TEST(LineTest, ResetToMakesAPlainLineWithOnePixel)
{
    for (int axis : {0, 1}) {
        SCOPED_TRACE(axis);
        Line line = labelledLine(440.0f, true, 5);
        line.selected = true;
        line.marked = true;
        line.playId = 9;
        line.axisPixel[0] = 11;
        line.axisPixel[1] = 22;
        Line::resetTo(line, 880.0f, axis, 123);
        EXPECT_EQ(line.value, 880.0f);
        EXPECT_EQ(line.noteIndex, 69);
        EXPECT_EQ(line.number, 0);
        EXPECT_TRUE(line.label.isEmpty());
        EXPECT_FALSE(line.visible);
        EXPECT_FALSE(line.selected);
        EXPECT_FALSE(line.marked);
        EXPECT_EQ(line.playId, 0u);
        EXPECT_EQ(line.fillColor, 0u);
        EXPECT_EQ(line.axisPixel[axis], 123);
        // The pixel of the other axis goes back to 0 as well; an old position left there could be
        // picked by a later search.
        EXPECT_EQ(line.axisPixel[1 - axis], 0);
    }
    Line line(100.0f);
    Line::resetTo(line, 200.0f, 2, 55);  // no such axis: no pixel set
    EXPECT_EQ(line.value, 200.0f);
    EXPECT_EQ(line.axisPixel[0], 0);
    EXPECT_EQ(line.axisPixel[1], 0);
}

// The draw colour is chosen by priority: playing, then selected, then the line's own. A line
// counts as playing through its play number, or through a highlight flag that matches its own
// selected or current state.
TEST(LineTest, Colours)
{
    const uint32_t selectedColour = ColorTable::getColor(ColorTable::Selected);
    const uint32_t playingColour = ColorTable::getColor(ColorTable::Playing);
    const uint32_t matchingColour = ColorTable::getColor(ColorTable::MatchingLine);
    const uint32_t own = 0x222222u;
    // If two of these colours were equal, the cases below could pass with the wrong branch taken,
    // so the test stops here in that case.
    ASSERT_NE(selectedColour, playingColour);
    ASSERT_NE(selectedColour, own);
    ASSERT_NE(playingColour, own);

    struct Case
    {
        const char* what;
        bool selected;
        bool currentLine;
        bool highlightSelected;
        bool highlightCurrentLine;
        bool playedNow;
        uint32_t expected;
    };
    const Case cases[] = {
        {"idle", false, false, true, true, false, own},
        {"selected", true, false, false, false, false, selectedColour},
        {"selected, selected lines play-highlighted", true, false, true, false, false, playingColour},
        {"selected, only the current line play-highlighted", true, false, false, true, false, selectedColour},
        {"current line, current line play-highlighted", false, true, false, true, false, playingColour},
        {"current line, only the selection play-highlighted", false, true, true, false, false, own},
        {"played at the current play number", false, false, false, false, true, playingColour},
        {"selected and played", true, false, false, false, true, playingColour},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The guard is made afresh for each case, and its destructor resets the play number, so a
        // number drawn in one case cannot reach the next.
        PlayHighlights highlights(c.highlightSelected, c.highlightCurrentLine);
        Line line = labelledLine(440.0f, true);
        line.selected = c.selected;
        line.currentLine = c.currentLine;
        // nextPlayNumber advances the counter and returns the new value, so the line's number
        // equals the current one when its colour is read.
        if (c.playedNow) line.playId = LinePlayState::nextPlayNumber();
        EXPECT_EQ(line.getDrawColor(), c.expected);
    }

    Line line = labelledLine(440.0f, true);
    EXPECT_EQ(line.getFillColor(), 0x111111u);
    // A mark changes the fill and leaves the draw colour to the rules above.
    line.marked = true;
    EXPECT_EQ(line.getFillColor(), matchingColour);
}

// A line is drawn as playing while its playId equals the current number. Starting a new play thus
// ends the highlight of the older lines without visiting them.
TEST(LineTest, PlayNumberMarksOnlyTheLatestPlay)
{
    PlayHighlights highlights(false, false);
    // The exact numbers below need a known start: after the reset the current number is 1, and the
    // first one drawn is 2.
    LinePlayState::resetPlayNumber();
    EXPECT_EQ(LinePlayState::currentPlayNumber(), 1u);
    // A line that never sounded is not taken for a played one.
    Line never(300.0f);
    never.drawColor = 0x010203u;
    EXPECT_EQ(never.getDrawColor(), 0x010203u);

    Line played(300.0f);
    played.drawColor = 0x010203u;
    played.playId = LinePlayState::nextPlayNumber();
    EXPECT_EQ(played.playId, 2u);
    EXPECT_EQ(played.getDrawColor(), ColorTable::getColor(ColorTable::Playing));
    // The counter goes on to 3, so the line with number 2 falls back to its own colour.
    LinePlayState::nextPlayNumber();
    EXPECT_EQ(played.getDrawColor(), 0x010203u);
}

TEST(RulerDataTest, StartsEmpty)
{
    const RulerData rulers;
    EXPECT_TRUE(rulers.lines.empty());
    EXPECT_EQ(rulers.selectedLine, nullptr);
    EXPECT_FALSE(rulers.decibels);
}

TEST(RulerDataTest, AddedRulersStaySortedAndTheSelectionFollowsItsLine)
{
    RulerData rulers;
    rulers.addRuler(800.0f);
    // The pointer is taken while 800 is the single line. Later insertions shift that line to index
    // 4, behind 50, 100, 200 and 400.
    rulers.selectedLine = &rulers.lines[0];
    // Each addition may move the list; the selection must not be left
    // pointing into the old storage or at another line.
    for (float hz : {200.0f, 400.0f, 100.0f, 1600.0f, 900.0f, 50.0f}) rulers.addRuler(hz);
    EXPECT_EQ(valuesOf(rulers), (std::vector<float>{50, 100, 200, 400, 800, 900, 1600}));
    ASSERT_NE(rulers.selectedLine, nullptr);
    // Comparing addresses proves that the pointer lies in the present storage; the value check
    // after it proves that it is the right line.
    EXPECT_EQ(rulers.selectedLine, &rulers.lines[4]);
    EXPECT_EQ(rulers.selectedLine->value, 800.0f);
    for (const Line& line : rulers.lines) EXPECT_FALSE(line.visible);
}

// Growing appends plain lines of 0 behind the others, unsorted, and never
// shortens; the selection keeps pointing at its own line in the new storage.
TEST(RulerDataTest, GrowToAppendsPlainLinesAndKeepsTheSelection)
{
    // The count is the wanted total, not the number of lines to add: {100, 200} grown to 5 gains
    // three lines, and three lines grown to 2 stay three.
    struct Case
    {
        std::vector<float> lines;
        int selected;  // -1 none
        size_t count;
        std::vector<float> grown;
    };
    const Case cases[] = {
        {{}, -1, 2, {0, 0}},
        {{500}, 0, 2, {500, 0}},
        {{100, 200}, 1, 5, {100, 200, 0, 0, 0}},
        {{100, 200, 300}, 2, 2, {100, 200, 300}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.lines.size() << " to " << c.count);
        RulerData rulers;
        for (float hz : c.lines) rulers.addRuler(hz);
        rulers.lines.shrink_to_fit();  // so that growing has to move the list
        if (c.selected >= 0) rulers.selectedLine = &rulers.lines[static_cast<size_t>(c.selected)];
        rulers.growTo(c.count);
        EXPECT_EQ(valuesOf(rulers), c.grown);
        if (c.selected < 0) {
            EXPECT_EQ(rulers.selectedLine, nullptr);
        } else {
            EXPECT_EQ(rulers.selectedLine, &rulers.lines[static_cast<size_t>(c.selected)]);
        }
        // Starts behind the original lines, so it looks at the appended ones.
        for (size_t i = c.lines.size(); i < rulers.lines.size(); ++i) EXPECT_FALSE(rulers.lines[i].visible);
    }
}

// Removing an earlier line shifts the selected one down by a slot, removing a later one leaves it
// in place, and removing the selected line itself clears the selection.
TEST(RulerDataTest, RemoveLineKeepsOrderAndSelection)
{
    struct Case
    {
        const char* what;
        size_t removed;
        size_t selected;
        std::vector<float> left;
        float selectedValue;  // 0: no selection left
    };
    const Case cases[] = {
        {"before the selection", 0, 2, {200, 300, 400}, 300},
        {"after the selection", 3, 1, {100, 200, 300}, 200},
        {"the selected line", 1, 1, {100, 300, 400}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RulerData rulers;
        for (float hz : {100.0f, 200.0f, 300.0f, 400.0f}) rulers.addRuler(hz);
        rulers.selectedLine = &rulers.lines[c.selected];
        rulers.removeLine(&rulers.lines[c.removed]);
        EXPECT_EQ(valuesOf(rulers), c.left);
        if (c.selectedValue == 0) {
            EXPECT_EQ(rulers.selectedLine, nullptr);
        } else {
            ASSERT_NE(rulers.selectedLine, nullptr);
            // Compared by value because the index may have changed: after 100 is removed, 300 sits
            // at index 1 instead of 2.
            EXPECT_EQ(rulers.selectedLine->value, c.selectedValue);
        }
    }

    // A line of another list, and null, are not in this one.
    RulerData rulers;
    rulers.addRuler(100.0f);
    RulerData other;
    // The foreign line has the same 100 Hz as the one in the list. That the list keeps its line
    // shows that removal goes by address and not by value.
    other.addRuler(100.0f);
    rulers.removeLine(&other.lines[0]);
    rulers.removeLine(nullptr);
    EXPECT_EQ(rulers.lines.size(), 1u);

    rulers.selectedLine = &rulers.lines[0];
    rulers.clearLines();
    EXPECT_TRUE(rulers.lines.empty());
    EXPECT_EQ(rulers.selectedLine, nullptr);
}

// Dragging changes a value without sorting, so that the pointer held by the drag stays valid;
// sortLines is the separate last step. Axis 2 does not exist: the value still moves, but no pixel
// does.
TEST(RulerDataTest, MoveLineChangesOneLineInPlace)
{
    for (int axis : {0, 1, 2}) {
        SCOPED_TRACE(axis);
        RulerData rulers;
        for (float hz : {100.0f, 200.0f, 300.0f, 400.0f}) rulers.addRuler(hz);
        Line& dragged = rulers.lines[1];
        dragged.axisPixel[0] = 11;
        dragged.axisPixel[1] = 22;
        dragged.currentLine = true;
        rulers.selectedLine = &dragged;

        rulers.moveLine(&dragged, axis, 77, 450.0f);
        // Out of order until the drag ends; the selection is still the line.
        EXPECT_EQ(valuesOf(rulers), (std::vector<float>{100, 450, 300, 400}));
        ASSERT_EQ(rulers.selectedLine, &rulers.lines[1]);
        // A fresh line of 450 Hz gives the expected note and cents, about 38.9 above A4. This
        // shows that moving derives both anew from the new value.
        const Line expected(450.0f);
        EXPECT_EQ(dragged.noteIndex, expected.noteIndex);
        EXPECT_FLOAT_EQ(dragged.cents, expected.cents);
        EXPECT_NE(dragged.cents, 0.0f);
        EXPECT_TRUE(dragged.currentLine);
        EXPECT_EQ(dragged.axisPixel[0], axis == 0 ? 77 : 11);
        EXPECT_EQ(dragged.axisPixel[1], axis == 1 ? 77 : 22);

        rulers.sortLines();
        EXPECT_EQ(valuesOf(rulers), (std::vector<float>{100, 300, 400, 450}));
        ASSERT_NE(rulers.selectedLine, nullptr);
        // After sorting, dragged still refers to slot 1, which now holds 300. The moved line has
        // to be reached through selectedLine.
        EXPECT_EQ(rulers.selectedLine->value, 450.0f);
    }

    // An amplitude of 0 has no note; a line of another list, and null, are
    // not moved.
    RulerData rulers;
    rulers.addRuler(0.5f);
    rulers.moveLine(&rulers.lines[0], 0, 5, 0.0f);
    // The logarithm of 0 would be infinite, so the cents are checked to be 0, as for a line built
    // from 0.
    EXPECT_EQ(rulers.lines[0].value, 0.0f);
    EXPECT_EQ(rulers.lines[0].cents, 0.0f);
    RulerData other;
    other.addRuler(0.25f);
    rulers.moveLine(&other.lines[0], 0, 9, 1.0f);
    rulers.moveLine(nullptr, 0, 9, 1.0f);
    EXPECT_EQ(rulers.lines[0].value, 0.0f);
    EXPECT_EQ(rulers.lines[0].axisPixel[0], 5);
    EXPECT_EQ(other.lines[0].value, 0.25f);
}

// selectedLine points into the object's own list. A plain member copy would leave the copy
// pointing at the source's lines, so copying and assigning have to redirect it to the same index.
TEST(RulerDataTest, CopiesSelectTheirOwnLines)
{
    RulerData rulers;
    for (float hz : {100.0f, 200.0f, 300.0f}) rulers.addRuler(hz);
    rulers.selectedLine = &rulers.lines[1];
    rulers.decibels = true;

    const RulerData copy(rulers);
    ASSERT_NE(copy.selectedLine, nullptr);
    EXPECT_EQ(copy.selectedLine, &copy.lines[1]);
    EXPECT_TRUE(copy.decibels);

    RulerData assigned;
    assigned.addRuler(5.0f);
    assigned.selectedLine = &assigned.lines[0];
    assigned = rulers;
    ASSERT_NE(assigned.selectedLine, nullptr);
    EXPECT_EQ(assigned.selectedLine, &assigned.lines[1]);
    EXPECT_EQ(valuesOf(assigned), valuesOf(rulers));

    RulerData unselected;
    unselected.addRuler(1.0f);
    // Assigning from a list without a selection must also clear the old one, which would otherwise
    // point at a line that has been replaced.
    assigned = unselected;
    EXPECT_EQ(assigned.selectedLine, nullptr);
}

// The nearest line counts if its distance is at most the pick distance, limit included: 48 finds
// 50 at a distance of 2.0 but not of 1.0. At 71 the distances are 21 and 19, so 90 wins; at 69
// they are 19 and 21, so 50 does.
TEST(RulerDataTest, FindLineNear)
{
    struct Case
    {
        const char* what;
        int coordinate;
        double pickDistance;
        int expectedPixel;  // -1: none
    };
    const Case cases[] = {
        {"near the middle line", 48, 2.0, 50},
        {"just out of reach", 48, 1.0, -1},
        {"exactly on the first line", 10, 0.0, 10},
        {"past the last line", 95, 5.0, 90},
        {"between two lines, nearer the later", 71, 20.0, 90},
        {"between two lines, nearer the earlier", 69, 20.0, 50},
        {"far before every line", -500, 3.0, -1},
    };
    for (int axis : {0, 1}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.what << " on axis " << axis);
            RulerData rulers = rulersAtPixels({10, 50, 90}, axis);
            const Line* found = rulers.findLineNear(c.coordinate, axis, c.pickDistance);
            if (c.expectedPixel < 0) {
                EXPECT_EQ(found, nullptr);
            } else {
                ASSERT_NE(found, nullptr);
                EXPECT_EQ(found->axisPixel[axis], c.expectedPixel);
            }
        }
    }

    RulerData rulers = rulersAtPixels({10, 50, 90}, 0);
    // The other axis's pixels are all 0.
    EXPECT_EQ(rulers.findLineNear(48, 1, 3.0), nullptr);
    // Axis numbers outside 0 and 1 give null instead of reading beyond the two pixels of a line.
    EXPECT_EQ(rulers.findLineNear(48, 2, 3.0), nullptr);
    EXPECT_EQ(rulers.findLineNear(48, -1, 3.0), nullptr);
    EXPECT_EQ(RulerData().findLineNear(0, 0, 100.0), nullptr);

    // Lines at one pixel: the walk goes on while the distance stays, so the
    // last of them is found.
    RulerData twins = rulersAtPixels({50, 50}, 0);
    EXPECT_EQ(twins.findLineNear(50, 0, 1.0), &twins.lines[1]);

    // Pixels at the ends of the integer range do not overflow the distance.
    RulerData extremes = rulersAtPixels({INT32_MIN, INT32_MAX}, 0);
    EXPECT_EQ(extremes.findLineNear(INT32_MAX, 0, 1.0), nullptr);
}

// Converts with 20 * log10(v) and back with 10^(v / 20), so 2.0 becomes 6.0206 dB. Sorting must
// follow the conversion: 0 keeps its number while 0.5 drops to -6.0206, which puts it in front.
TEST(RulerDataTest, SetDecibelsConvertsAndKeepsWhatHasNoLevel)
{
    RulerData rulers;
    for (float v : {2.0f, 0.0f, 0.5f, 1.0f}) rulers.addRuler(v);
    rulers.selectedLine = &rulers.lines[3];  // 2.0

    rulers.setDecibels(false);  // unchanged: nothing happens
    EXPECT_EQ(valuesOf(rulers), (std::vector<float>{0.0f, 0.5f, 1.0f, 2.0f}));

    rulers.setDecibels(true);
    EXPECT_TRUE(rulers.decibels);
    // 0 has no level and keeps its number; the list stays in order for
    // picking.
    ASSERT_EQ(rulers.lines.size(), 4u);
    EXPECT_NEAR(rulers.lines[0].value, -6.0206, 1e-4);
    EXPECT_EQ(rulers.lines[1].value, 0.0f);
    EXPECT_EQ(rulers.lines[2].value, 0.0f);
    EXPECT_NEAR(rulers.lines[3].value, 6.0206, 1e-4);
    ASSERT_NE(rulers.selectedLine, nullptr);
    EXPECT_NEAR(rulers.selectedLine->value, 6.0206, 1e-4);

    // A second conversion would turn the levels into something else, so a call with the present
    // state must leave the values alone.
    rulers.setDecibels(true);  // unchanged again
    EXPECT_NEAR(rulers.lines[0].value, -6.0206, 1e-4);

    // Clearing drops the lines but keeps the decibel state. The values added next therefore count
    // as levels, and setDecibels(false) has something to convert.
    rulers.clearLines();
    for (float v : {-6.0f, 0.0f, 20.0f, 1e6f}) rulers.addRuler(v);
    rulers.setDecibels(false);
    EXPECT_FALSE(rulers.decibels);
    ASSERT_EQ(rulers.lines.size(), 4u);
    EXPECT_NEAR(rulers.lines[0].value, 0.501187, 1e-6);
    EXPECT_EQ(rulers.lines[1].value, 1.0f);
    EXPECT_NEAR(rulers.lines[2].value, 10.0f, 1e-5);
    // 10^50000 is no float: the value stays.
    EXPECT_EQ(rulers.lines[3].value, 1e6f);
}

// A missing, empty or unrepresentable f takes the value of the ruler before it in the text, not in
// the sorted list. In the second case 300 is repeated twice before 100 is read, and sorting comes
// after that.
TEST(RulerDataTest, ReadsRulerElements)
{
    struct Case
    {
        const char* what;
        QString text;
        std::vector<float> values;
    };
    const Case cases[] = {
        {"sorted on reading", "<Rulers><Ruler f=\"800\"/><Ruler f=\"200.5\"/><Ruler f=\"400\"/></Rulers>",
         {200.5f, 400.0f, 800.0f}},
        {"a ruler without f repeats the one before",
         "<Rulers><Ruler f=\"300\"/><Ruler/><Ruler f=\"\"/><Ruler f=\"100\"/></Rulers>", {100, 300, 300, 300}},
        {"a first ruler without f is at 0", "<Rulers><Ruler/><Ruler f=\"5\"/></Rulers>", {0, 5}},
        {"values that are no finite float repeat the one before",
         "<Rulers><Ruler f=\"7\"/><Ruler f=\"1e99\"/><Ruler f=\"-1e99\"/></Rulers>", {7, 7, 7}},
        {"other elements are not rulers", "<Rulers><Other f=\"1\"/><Ruler f=\"2\"/>text</Rulers>", {2}},
        {"no rulers", "<Rulers/>", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RulerData rulers;
        // The list starts with a selected line to show that reading replaces the content and
        // clears the selection.
        rulers.addRuler(1234.0f);
        rulers.selectedLine = &rulers.lines[0];
        readFrom(rulers, c.text);
        EXPECT_EQ(valuesOf(rulers), c.values);
        EXPECT_EQ(rulers.selectedLine, nullptr);
        for (const Line& line : rulers.lines) {
            EXPECT_FALSE(line.visible);
            EXPECT_EQ(line.number, 0);
        }
    }
}

// The three values are exact in binary, so both the text and the values read back can be compared
// without a tolerance.
TEST(RulerDataTest, WritesOneRulerPerLineAndReadsItBack)
{
    RulerData rulers;
    for (float v : {440.25f, 110.0f, 0.5f}) rulers.addRuler(v);
    const QString text = writeText(rulers);
    std::unique_ptr<AdvXMLParser::Document> document = parse(text);
    // The element belongs to the document, which must stay alive as long as root is used.
    const AdvXMLParser::Element& root = *document->getRoot();
    EXPECT_EQ(root.getName(), QStringLiteral("Rulers"));
    EXPECT_EQ(childElementNames(root), QStringList({"Ruler", "Ruler", "Ruler"}));
    // Decimal points whatever the locale.
    EXPECT_TRUE(text.contains(QStringLiteral("f=\"0.5\""))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("f=\"440.25\""))) << text.toStdString();

    RulerData again;
    ASSERT_TRUE(again.loadFromText(text));
    EXPECT_EQ(valuesOf(again), valuesOf(rulers));
}

// A second request must return the same object, which the address comparison shows. The labels
// with and without a colon are kept apart, so asking for one does not alter the other.
TEST(RulerLabelCacheTest, MakesEachLabelOnce)
{
    RulerLabelCache cache;
    const QStaticText& three = cache.get(3);
    EXPECT_EQ(three.text(), QStringLiteral("<i>f</i><sub>R3</sub>"));
    EXPECT_EQ(three.textFormat(), Qt::RichText);
    EXPECT_EQ(three.performanceHint(), QStaticText::AggressiveCaching);
    EXPECT_EQ(&cache.get(3), &three);

    const QStaticText& colon = cache.getWithColon(3);
    EXPECT_EQ(colon.text(), QStringLiteral("<i>f</i><sub>R3</sub>: "));
    EXPECT_EQ(colon.textFormat(), Qt::RichText);
    EXPECT_EQ(&cache.getWithColon(3), &colon);

    EXPECT_EQ(cache.get(12).text(), QStringLiteral("<i>f</i><sub>R12</sub>"));
    EXPECT_EQ(cache.get(-1).text(), QStringLiteral("<i>f</i><sub>R-1</sub>"));
    // Asked for again after other numbers, including a negative one, label 3 still has its own
    // text.
    EXPECT_EQ(cache.get(3).text(), QStringLiteral("<i>f</i><sub>R3</sub>"));
}

TEST(RulerLabelCacheTest, ScaledLabelFontIsTheScalesFontEnlarged)
{
    const FontTable::FontSpec& scales = FontTable::getFont(FontTable::Scales);
    // The font starts with another face, another size and italics, so each property checked below
    // must have been set by the call and not merely left alone.
    QFont font(QStringLiteral("Courier"), 30);
    font.setItalic(true);
    setScaledLabelFont(font);
    EXPECT_EQ(font.family(), scales.face);
    EXPECT_DOUBLE_EQ(font.pointSizeF(), scales.size * 1.2);
    EXPECT_EQ(font.bold(), scales.bold);
    EXPECT_FALSE(font.italic());
}
