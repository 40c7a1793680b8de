#pragma once
#include "Settings/LoadableFromXML.h"
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <cstdint>
#include <map>
#include <vector>

// Where one dock window of the main window was and how it was shown.
struct AuxWindowData
{
    // The rectangle in the parent's coordinates: right = left + width,
    // bottom = top + height.
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
    bool isFloating = false;
    bool isVisible = false;
    bool isTabified = false;    // shares its place with other docks as tabs
    float relPosX = 0.0f;       // kept and written back only
    float relPosY = 0.0f;
    float relWidth = 0.0f;      // fractions of the main window's width and height
    float relHeight = 0.0f;
    int32_t zIndex = 0;         // kept and written back only
    int32_t dockArea = 2;       // 1 left, 2 right, 4 top, 8 bottom

    // The rectangle at position with that size, each pair of edges ordered.
    void setRect(const QPoint& position, const QSize& size);
    // A rectangle at (left, top) of width right - left and height
    // bottom - top (limited to what an int holds).
    QRect toRect() const;
};

namespace Options {

// The dock windows of the main window by object name (element
// "AuxWindowLayout", one "AuxWindowData" child per dock).
class AuxWindowLayout : public LoadableFromXML
{
public:
    // Ordered by UTF-16 code units.
    using DockMap = std::map<QString, AuxWindowData>;

    AuxWindowLayout();
    ~AuxWindowLayout() override;

    // Replaces the docks by the element's children (whatever their names),
    // keyed by their "name"; a later child of the same name reads over the
    // same entry.
    void read(AdvXMLParser::Element& element) override;
    // Appends one "AuxWindowData" child per dock; children already there stay.
    void write(AdvXMLParser::Element& element) override;
    QString getElementName() const override;

    // The dock's entry, or a shared entry with the defaults (nothing is added).
    const AuxWindowData& find(const QString& name) const;
    // The dock's entry, created with the defaults when missing.
    AuxWindowData& getOrAdd(const QString& name);

    DockMap docks;
};

// Which items of each property tree of the options pages were expanded and
// where the tree was scrolled (element "ExpansionState2").
class ExpansionState : public LoadableFromXML
{
public:
    // One tree: states by item position (1 expanded, 0 collapsed).
    class Node : public LoadableFromXML
    {
    public:
        // The largest item index a tree may remember; a file that names a
        // higher one does not make the list grow to it.
        static constexpr int32_t maxIndex = 65535;

        Node();
        ~Node() override;

        // Empties the states (scrollPos stays unless the element has one)
        // and fills them from the attributes "n<index>" of the first "Nodes"
        // child; positions it does not name are 1.
        void read(AdvXMLParser::Element& element) override;
        // "scrollPos" and a new "Nodes" child, its attributes from the last
        // index down to 0.
        void write(AdvXMLParser::Element& element) override;

        // Grows the list with 1s up to the index and stores the value there.
        // A negative index, or one above maxIndex, is ignored.
        void setState(int32_t index, int32_t value);
        // The state at the index, or -1 when the list does not reach it.
        int32_t getState(int32_t index) const;

        std::vector<int32_t> states;
        int32_t scrollPos = 0;
    };

    using TreeMap = std::map<QString, Node>;

    ExpansionState();
    ~ExpansionState() override;

    // Replaces the trees by the element's children (whatever their names),
    // keyed by their "name".
    void read(AdvXMLParser::Element& element) override;
    // Appends one "Node" child per tree, in name order.
    void write(AdvXMLParser::Element& element) override;
    QString getElementName() const override;

    // The tree's node, created empty when missing.
    Node& getNode(const QString& name);

    TreeMap trees;
};

} // namespace Options

// One remembered marker search.
struct SearchTerm
{
    QString term;
    uint32_t flags = 0;  // bits 0 and 1 of SearchHistoryData::flags
};

// The marker search: recent terms, the current search flags and which kinds
// of markers are shown (element "SearchTerms").
class SearchHistoryData : public LoadableFromXML
{
public:
    // Bits of flags (and of a term's flags, which keep bits 0 and 1 only).
    enum Flags : uint32_t {
        SearchDescriptions = 1,  // neither search bit set also searches the descriptions
        SearchFilePaths = 2,
        ShowCurrentFileOnly = 4,
        ShowOpenFiles = 8        // neither show bit set: all files
    };
    // Bits of types, by marker kind.
    enum TypeBits : uint32_t {
        Kind0Markers = 1,
        PointMarkers = 2,  // kind 5
        Takes = 4,         // kind 1
        AllMarkerTypes = 7
    };
    static constexpr int maxTerms = 50;

    SearchHistoryData();
    ~SearchHistoryData() override;

    // "flags" and "types" (kept when absent); the terms are replaced by the
    // "Term" children.
    void read(AdvXMLParser::Element& element) override;
    void write(AdvXMLParser::Element& element) override;
    QString getElementName() const override;

    // Records a search (text not empty): a term that one starts with the
    // last one replaces it; a term already held moves to the end; the list
    // keeps the 50 most recent terms, the newest last.
    void addTerm(const QString& text, uint32_t flags);

    // 0 current file, 1 open files, 2 all files.
    int showFilesMode() const;
    // The flags bits of a mode: 4 for 0, 8 for 1, 0 otherwise.
    static uint32_t showFilesBits(int mode);
    void setShowFilesMode(int mode);

    // 0 when the text is empty; otherwise 3 both bits 0 and 1, 1 only bit 0,
    // 2 only bit 1, 0 neither.
    static int searchScope(uint32_t flags, const QString& text);

    // Any of the three types bits set.
    bool hasVisibleMarkerTypes() const;
    // The types bit of the kind (0, 1 and 5); true for any other kind.
    bool isMarkerTypeVisible(int kind) const;
    // 1, 4 or 2 for the kinds 0, 1 and 5; 0 otherwise.
    static uint32_t markerTypeBit(int kind);
    void setMarkerTypeBits(uint32_t mask, bool on);
    // Clears all three bits when any is set, otherwise sets all three.
    void toggleAllMarkerTypes();

    std::vector<SearchTerm> terms;
    uint32_t flags = 0;
    uint32_t types = AllMarkerTypes;
};
