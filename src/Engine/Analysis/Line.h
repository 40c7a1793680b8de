#pragma once
#include "Analysis/DeviceContext.h"
#include "Settings/LoadableFromXML.h"
#include <QFont>
#include <QPoint>
#include <QStaticText>
#include <QString>
#include <cstdint>
#include <map>
#include <vector>

namespace Options {
class AmbitusData;
}

// Base of the line records the views draw and pick.
class BaseLine
{
public:
    virtual ~BaseLine();
};

// One marked frequency (or amplitude) drawn across a view: a ruler the user
// placed, an overtone or undertone line of a tone, a line of the slider set.
// noteIndex and cents always refer to standard tuning (A4 = 440 Hz) so that
// MIDI notes and pitch bends made from them do not move with the user's
// reference pitch; the label follows the user's reference and notation.
class Line : public BaseLine
{
public:
    // A line with its own colours (fillColor the line's, drawColor its
    // label background); visible, with a full label. With withLabel the
    // label is built (see formatLineLabel) from the number, the value and
    // the voice range that ambitus holds at rangeIndex (no range suffix
    // without it).
    Line(int32_t number, float value, bool withLabel, bool showNoteName, bool showHz, uint32_t fillColor,
         uint32_t drawColor, int32_t rangeIndex, float rangeCents, bool showNumber,
         const Options::AmbitusData* ambitus = nullptr);
    // A plain line: number 0, colours 0, no label, not visible.
    explicit Line(float value);
    Line(const Line&) = default;
    Line& operator=(const Line&) = default;
    ~Line() override;

    // Takes over selected and marked (the matching flag) from the other
    // line when both carry the same number (the same partial of a rebuilt
    // tone); nothing else, so a rebuilt line keeps its new colours and label.
    void copyStateFrom(const Line& other);
    void setSelected(bool flag) { selected = flag; }
    // Makes line a plain line of that value whose pixel on axis (0 or 1;
    // another axis sets no pixel) is pixel.
    static void resetTo(Line& line, float value, int axis, int32_t pixel);

    // The line colour: the colour table's matching-line colour when marked,
    // else fillColor.
    uint32_t getFillColor() const;
    // The label colour: the colour table's playing colour while the line
    // sounds (selected while the selection sounds, the current line while
    // the current line sounds, or its playId is the current play number;
    // see LinePlayState), else the selected colour when selected, else
    // drawColor.
    uint32_t getDrawColor() const;

    bool selected = false;
    int32_t number = 0;     // harmonic number, negative for undertones; 0 for rulers
    float value = 0.0f;     // Hz, or the amplitude of an amplitude ruler
    int32_t noteIndex = 0;  // nearest note in standard tuning
    float cents = 0.0f;     // deviation from that note; 0 when the value has no note
    uint32_t fillColor = 0;   // the line's own colour
    uint32_t drawColor = 0;   // the label background
    int32_t rangeIndex = -1;  // voice range matched by the line, for the label
    float rangeCents = 0.0f;
    QString label;
    bool visible = false;
    // The label shows everything asked for; false: the number only.
    bool fullLabel = true;
    // The line is the set's current line (the one the keyboard moves and
    // that sounds on its own).
    bool currentLine = false;
    uint32_t playId = 0;    // play number stamped when the line's tone sounded
    int32_t axisPixel[2] = {0, 0};  // pixel on axis 0 and axis 1, written by the views
    // Per view (0 or 1): the label box as last laid out, and where the
    // label's image went in that view's label atlas.
    DeviceContext::Rect labelRect[2];
    QPoint atlasPosition;
    bool marked = false;    // the matching flag: near a line of another slider

private:
    friend class RulerData;  // moveLine changes a ruler's value in place
    void setValueAndNote(float v);
};

// The slider set's play highlights, shared by every view that draws lines:
// whether selected lines (the selection sounds) and the current line (it
// sounds on its own) show in the playing colour, and the current play
// number. The slider set writes them when
// it draws and when tones start or stop; it advances the play number each
// time it plays the tones of a time position and stamps it on the lines it
// played. The number starts at 1, so a line that never sounded (playId 0)
// is never taken for a played one.
class LinePlayState
{
public:
    static bool highlightsSelectedLines();
    static bool highlightsHoveredLines();
    static void setHighlights(bool selectedLines, bool hoveredLines);
    static uint32_t currentPlayNumber();
    // Advances the play number and returns the new one.
    static uint32_t nextPlayNumber();
    // Back to 1, when the slider set clears its line states.
    static void resetPlayNumber();
};

// A list of ruler lines kept sorted by value, with at most one selected
// line. selectedLine points into lines; every operation here keeps it on
// the same line (or clears it when that line goes).
class RulerData : public LoadableFromXML
{
public:
    RulerData();
    RulerData(const RulerData& other);
    RulerData& operator=(const RulerData& other);
    ~RulerData() override;

    // Adds a plain line of that value; the list stays sorted.
    void addRuler(float value);
    // Removes every line and the selection.
    void clearLines();
    // Removes that line (a pointer into lines; anything else is ignored).
    // The others keep their order.
    void removeLine(const Line* line);
    // Sorts lines by value, ascending.
    void sortLines();
    // Appends plain lines of value 0 until the list holds count lines (a
    // longer list stays as it is); the selection stays on its line. The list
    // is not re-sorted: the caller gives the new lines their values and then
    // calls sortLines.
    void growTo(size_t count);
    // A step of a ruler drag: that line (a pointer into lines; anything
    // else is ignored) takes value, with its note and cents, and its pixel
    // on axis (0 or 1; another axis sets no pixel) becomes coordinate. The
    // rest of the line stays, and the list is not re-sorted: the drag's end
    // calls sortLines.
    void moveLine(Line* line, int axis, int32_t coordinate, float value);
    // The line whose pixel on axis (0 or 1) is nearest to coordinate, when
    // it lies within pickDistance pixels; else null. The walk stops at the
    // first line farther away than the one before, so the lines must be in
    // order along the axis (as sorted lines are on a frequency axis).
    // Callers pass the shared pick distance of the slider settings
    // ("hitTolerancePx").
    Line* findLineNear(int32_t coordinate, int axis, double pickDistance);
    // Switches the values between decibels and linear amplitude; a value
    // with no finite counterpart (0 has no level) keeps its number.
    void setDecibels(bool flag);

    // One "Ruler" child per line, its value in "f". Reading replaces the
    // lines: a "Ruler" without a usable "f" repeats the value before it (0
    // for the first).
    void read(AdvXMLParser::Element& element) override;
    void write(AdvXMLParser::Element& element) override;
    // "Rulers"; the slider set stores its amplitude rulers under a name of
    // its own.
    QString getElementName() const override;

    std::vector<Line> lines;
    Line* selectedLine = nullptr;
    bool decibels = false;

private:
    // Index of a pointer into lines, or -1 for anything else.
    int indexOf(const Line* line) const;
    // Index of the selected line, or -1.
    int selectedIndex() const;
};

// The rich-text labels of the ruler numbers, f with subscript R and the
// number, made once per number. Each view or dialog that draws ruler labels
// owns one; its texts belong to the thread that draws with them.
class RulerLabelCache
{
public:
    const QStaticText& get(int n);
    // The same label followed by ": ".
    const QStaticText& getWithColon(int n);

private:
    std::map<int, QStaticText> plain;
    std::map<int, QStaticText> withColon;
};

// The font for ruler labels: the scales font of the font table at 1.2
// times its size.
void setScaledLabelFont(QFont& font);
