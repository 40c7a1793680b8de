#pragma once
#include "Options/AmbitusData.h"
#include "Widgets/CustomizeUIPropertyCtrl.h"
#include <QString>
#include <vector>

// The property tree of one fundamental-range set: a group captioned with
// the preset's name holding the set's own settings, then one group per
// range (in range order) with its name, colour and bounds. Which rows a
// range shows follows the set's range type ("displayMode") and, for range
// type 0, the range's colour type:
//  - type 0: "Color Type", a "Custom Color" row only for colour type 2,
//    then "Outer End", "Inner End", "Inner Start", "Outer Start";
//  - type 1: "Color", "Frequency (Hz)" (the centre);
//  - type 2: "Color", shown read-only because it is derived from the
//    centre, then the period ("Frequency (Hz)" for a negative octave,
//    "Period plus octave" otherwise) and "Octave".
//
// The control works on its own copy of the set (ambitusData()); every
// editable row is bound to a field of that copy. The bindings point into
// the copy's range list, so updateValues keeps the rows only for a set of
// the same shape (range count, range type, colour types) and builds the
// tree again for any other.
//
// PropertyId tags (low 16 bits a kind, high 16 bits an index): "Range
// type" kind 8 index -1; a range's "Color Type" kind 8 index i; a range's
// colour row kind 1 index i; a range's group the plain number i. Kind 8
// marks the rows whose change needs a new tree.
//
// Owned by its page, which is its Client; GUI thread only. No Client call
// is made while the control builds or refreshes (m_updating).
class CustomizeAmbitusDataCtrl : public CustomizeUIPropertyCtrl
{
    Q_OBJECT
public:
    // Kinds of the PropertyId tags.
    static constexpr int32_t colorKind = 1;
    static constexpr int32_t rebuildKind = 8;

    explicit CustomizeAmbitusDataCtrl(QWidget* parent = nullptr);
    ~CustomizeAmbitusDataCtrl() override;

    // Replaces the whole tree with one of a copy of set, the top group
    // captioned presetName; ends by telling the client
    // (OnRebuildPropertyControl).
    void buildTree(const Options::AmbitusData& set, const QString& presetName);
    // Keeps the rows and shows the values of a copy of set; captions stay
    // (but the period row's follows the octave's sign). A set of another
    // shape is built instead, under the top group's caption.
    void updateValues(const Options::AmbitusData& set);
    // Collects the rows into the copy, recomputes the derived values with
    // each range's name taken from its display name, and copies the result
    // into out; every range group is retitled from its "Name" row. True
    // when the recompute put the ranges in another order (range type 2
    // sorts them), so the rows no longer show the ranges they were built
    // for and the tree must be built again.
    bool getAmbitusData(Options::AmbitusData& out);

    // The set as the tree shows it.
    const Options::AmbitusData& ambitusData() const { return m_ambitusData; }
    // Per range, in range order: its group and its "Name" row.
    const std::vector<QtVariantProperty*>& rangeGroups() const { return m_rangeGroups; }
    const std::vector<QtVariantProperty*>& rangeNameProperties() const { return m_rangeNameProperties; }
    // The range a property of this tree is the group of; -1 for any other.
    int rangeIndexOfGroup(const QtProperty* property) const;

    // A bound text field held as QString (the range set's texts).
    class QStringPropertyDataBinding : public AbstractPropertyDataBinding<QString>
    {
    public:
        using AbstractPropertyDataBinding::AbstractPropertyDataBinding;
        void readProperty() override;
        void writeProperty() override;
    };

private:
    // Range type 0..2 and the colour types that decide the rows; colour
    // types outside 0..2 count as 0.
    static bool sameShape(const Options::AmbitusData& a, const Options::AmbitusData& b);
    static void normalizeColorTypes(Options::AmbitusData& set);
    // The caption of a type-2 range's period row.
    static QString periodCaption(const Options::AmbitusData::Range& range);
    template <typename Binding, typename Field> void bind(Field* field, QtVariantProperty* property);

    Options::AmbitusData m_ambitusData;
    std::vector<QtVariantProperty*> m_rangeGroups;
    std::vector<QtVariantProperty*> m_rangeNameProperties;
    // Per range in range type 2, its period row; empty otherwise.
    std::vector<QtVariantProperty*> m_periodProperties;
    QtVariantProperty* m_presetGroup = nullptr;
};
