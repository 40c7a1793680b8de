/*
 * Edits one AmbitusData set in a property tree. buildTree copies the set into m_ambitusData and
 * ties its fields to properties through bindings that hold pointers to both; getAmbitusData runs
 * the bindings from property to field, updateValues from field to property. Because of these
 * pointers the range list must keep its storage while the bindings live. Which rows exist depends
 * on the display mode, the number of ranges and, in mode 0, their colour types; when these differ,
 * updateValues builds the tree anew.
 */
#include "Widgets/CustomizeAmbitusDataCtrl.h"
#include "Text/StringTable.h"
#include <QColor>
#include <QScopedValueRollback>
#include <QStringList>
#include <algorithm>

namespace {

// A tag of the given kind and index; index -1 gives the high half 0xFFFF.
CustomizeUIPropertyCtrl::PropertyId ambitusCtrlTag(int32_t kind, int32_t index)
{
    // The index fills the upper 16 bits and the kind the lower 16: index 3 gives 3 * 65536 =
    // 196608 plus the kind.
    return static_cast<int32_t>((static_cast<uint32_t>(index) << 16) | static_cast<uint32_t>(kind & 0xFFFF));
}

// What identifies a range of range type 2 before and after its recompute:
// the values the user gives it.
struct AmbitusCtrlRangeKey
{
    QString name;
    double period;
    int32_t octave;
    bool operator==(const AmbitusCtrlRangeKey& other) const
    {
        return name == other.name && period == other.period && octave == other.octave;
    }
};

std::vector<AmbitusCtrlRangeKey> ambitusCtrlRangeKeys(const Options::AmbitusData& set)
{
    std::vector<AmbitusCtrlRangeKey> keys;
    keys.reserve(set.ranges.size());
    for (const Options::AmbitusData::Range& range : set.ranges)
        keys.push_back({range.displayName, range.period, range.octave});
    return keys;
}

} // namespace

void CustomizeAmbitusDataCtrl::QStringPropertyDataBinding::readProperty()
{
    *m_field = m_property->value().toString();
}

void CustomizeAmbitusDataCtrl::QStringPropertyDataBinding::writeProperty() { m_property->setValue(*m_field); }

CustomizeAmbitusDataCtrl::CustomizeAmbitusDataCtrl(QWidget* parent) : CustomizeUIPropertyCtrl(parent) {}

CustomizeAmbitusDataCtrl::~CustomizeAmbitusDataCtrl() = default;

template <typename Binding, typename Field>
void CustomizeAmbitusDataCtrl::bind(Field* field, QtVariantProperty* property)
{
    // Without a property the field stays unbound and keeps the value it had in the set.
    if (!property)
        return;
    m_bindings.push_back(new Binding(field, property));
    // Writing at once replaces the value the property was created with, such as the black of the
    // colour rows.
    m_bindings.back()->writeProperty();
}

// The colour type selects one of three list entries, so a value outside 0 to 2 becomes
// OvertoneColor. updateValues does this before comparing shapes, so that an invalid type does not
// count as a difference from its replacement.
void CustomizeAmbitusDataCtrl::normalizeColorTypes(Options::AmbitusData& set)
{
    for (Options::AmbitusData::Range& range : set.ranges)
        if (range.color < 0 || range.color > 2)
            range.color = Options::AmbitusData::Range::OvertoneColor;
}

bool CustomizeAmbitusDataCtrl::sameShape(const Options::AmbitusData& a, const Options::AmbitusData& b)
{
    if (a.displayMode != b.displayMode || a.ranges.size() != b.ranges.size())
        return false;
    // Outside mode 0 a range's rows do not depend on its colour type, so equal mode and count are
    // enough. In mode 0 a custom colour adds a row.
    if (a.displayMode != 0)
        return true;
    for (size_t i = 0; i < a.ranges.size(); ++i)
        if (a.ranges[i].color != b.ranges[i].color)
            return false;
    return true;
}

QString CustomizeAmbitusDataCtrl::periodCaption(const Options::AmbitusData::Range& range)
{
    // A negative octave makes the value a frequency rather than a period.
    return StringTable::textOf(range.octave < 0 ? 144 : 543);
}

void CustomizeAmbitusDataCtrl::buildTree(const Options::AmbitusData& set, const QString& presetName)
{
    // The former value returns at the end, so when updateValues calls this function the flag stays
    // set until that one ends too.
    QScopedValueRollback<bool> updating(m_updating, true);
    clearProperties();
    clearBindings();
    m_rangeGroups.clear();
    m_rangeNameProperties.clear();
    m_periodProperties.clear();
    m_presetGroup = nullptr;

    // The bindings take addresses inside this copy, not in the caller's set, so it must be filled
    // before the first bind.
    m_ambitusData = set;
    Options::AmbitusData& data = m_ambitusData;
    const int32_t mode = data.displayMode;

    m_presetGroup = addGroupProperty(nullptr, presetName);
    bind<QStringPropertyDataBinding>(&data.category, addValueProperty(m_presetGroup, 536, data.category));
    bind<QStringPropertyDataBinding>(&data.description, addValueProperty(m_presetGroup, 545, data.description));
    QtVariantProperty* rangeType =
        addEnumProperty(m_presetGroup, StringTable::textOf(531),
                        {StringTable::textOf(532), StringTable::textOf(533), StringTable::textOf(535)}, data.displayMode);
    // rebuildKind marks the properties whose value decides which rows exist: this one and, in mode
    // 0, each range's colour type.
    setPropertyId(rangeType, ambitusCtrlTag(rebuildKind, -1));
    bind<IntPropertyDataBinding>(&data.displayMode, rangeType);
    bind<BoolPropertyDataBinding>(&data.displayVoiceRanges,
                                  addValueProperty(m_presetGroup, 537, data.displayVoiceRanges));
    bind<BoolPropertyDataBinding>(&data.displayNoteLines, addValueProperty(m_presetGroup, 538, data.displayNoteLines));
    if (mode == 1 || mode == 2) {
        bind<DoublePropertyDataBinding>(&data.centRadius, addValueProperty(m_presetGroup, 539, data.centRadius));
        bind<BoolPropertyDataBinding>(&data.repeatAllOctaves,
                                      addValueProperty(m_presetGroup, 540, data.repeatAllOctaves));
        bind<BoolPropertyDataBinding>(&data.showCentDistOnLabels,
                                      addValueProperty(m_presetGroup, 541, data.showCentDistOnLabels));
    }

    normalizeColorTypes(data);
    for (size_t i = 0; i < data.ranges.size(); ++i) {
        Options::AmbitusData::Range& range = data.ranges[i];
        const int32_t index = static_cast<int32_t>(i);
        QtVariantProperty* group = addGroupProperty(m_presetGroup, range.displayName);
        setPropertyId(group, index);
        m_rangeGroups.push_back(group);

        QtVariantProperty* name = addValueProperty(group, 522, range.displayName);
        bind<QStringPropertyDataBinding>(&range.displayName, name);
        m_rangeNameProperties.push_back(name);

        if (mode == 0) {
            QtVariantProperty* colorType =
                addEnumProperty(group, StringTable::textOf(523),
                                {StringTable::textOf(529), StringTable::textOf(528), StringTable::textOf(530)},
                                range.color);
            setPropertyId(colorType, ambitusCtrlTag(rebuildKind, index));
            bind<IntPropertyDataBinding>(&range.color, colorType);
        }
        if (mode == 1 || mode == 2 || range.color == Options::AmbitusData::Range::CustomColor) {
            QtVariantProperty* color = addValueProperty(group, mode == 0 ? 530 : 542, QColor(Qt::black));
            setPropertyId(color, ambitusCtrlTag(colorKind, index));
            bind<ColorPropertyDataBinding>(&range.customColor, color);
            if (mode == 2) {
                // Derived from the centre on every read-back: an edit could
                // not stay, so the row only shows it.
                color->setEnabled(false);
                for (QtProperty* part : color->subProperties())
                    part->setEnabled(false);
            }
        }

        if (mode == 0) {
            bind<DoublePropertyDataBinding>(&range.outerEnd, addValueProperty(group, 527, range.outerEnd));
            bind<DoublePropertyDataBinding>(&range.innerEnd, addValueProperty(group, 525, range.innerEnd));
            bind<DoublePropertyDataBinding>(&range.innerStart, addValueProperty(group, 524, range.innerStart));
            bind<DoublePropertyDataBinding>(&range.outerStart, addValueProperty(group, 526, range.outerStart));
        } else if (mode == 1) {
            bind<DoublePropertyDataBinding>(&range.center, addValueProperty(group, 144, range.center));
        } else if (mode == 2) {
            QtVariantProperty* period = addValueProperty(group, periodCaption(range), range.period);
            bind<DoublePropertyDataBinding>(&range.period, period);
            m_periodProperties.push_back(period);
            bind<IntPropertyDataBinding>(&range.octave, addValueProperty(group, 544, static_cast<int>(range.octave)));
        }
    }

    // Called last, when the rows and bindings are complete, and with m_updating still set.
    if (m_client)
        m_client->OnRebuildPropertyControl();
}

void CustomizeAmbitusDataCtrl::updateValues(const Options::AmbitusData& set)
{
    QScopedValueRollback<bool> updating(m_updating, true);
    Options::AmbitusData copy = set;
    normalizeColorTypes(copy);
    if (!m_presetGroup || !sameShape(copy, m_ambitusData)) {
        // The caption is copied out before buildTree clears the group that holds it. With no tree
        // yet it is empty.
        buildTree(copy, m_presetGroup ? m_presetGroup->propertyName() : QString());
        return;
    }
    // The bindings point into the range list: its storage must stay, only
    // the values change.
    std::vector<Options::AmbitusData::Range> ranges;
    ranges.swap(m_ambitusData.ranges);
    std::copy(copy.ranges.begin(), copy.ranges.end(), ranges.begin());
    // Emptied so that the assignment below copies only the other fields; the swap then puts the
    // old storage back with its new values. sameShape has ensured equal counts, so the copy above
    // stayed inside that storage.
    copy.ranges.clear();
    m_ambitusData = copy;
    m_ambitusData.ranges.swap(ranges);

    for (IAbstractPropertyDataBinding* binding : m_bindings)
        binding->writeProperty();
    // sameShape ignores the octave, but its sign picks the caption: going from 0 to -1 changes
    // text 543 to 144. The list is filled only in mode 2, one property per range in order.
    for (size_t i = 0; i < m_periodProperties.size() && i < m_ambitusData.ranges.size(); ++i)
        m_periodProperties[i]->setPropertyName(periodCaption(m_ambitusData.ranges[i]));
}

// Returns true if, in mode 2, updateRanges changed the sequence of names, periods and octaves. The
// properties are not rewritten here, so they keep showing the values from before until
// updateValues or buildTree runs.
bool CustomizeAmbitusDataCtrl::getAmbitusData(Options::AmbitusData& out)
{
    for (IAbstractPropertyDataBinding* binding : m_bindings)
        binding->readProperty();
    const bool sorts = m_ambitusData.displayMode == 2;
    const std::vector<AmbitusCtrlRangeKey> before =
        sorts ? ambitusCtrlRangeKeys(m_ambitusData) : std::vector<AmbitusCtrlRangeKey>();
    m_ambitusData.updateRanges(true);
    const bool reordered = sorts && !(ambitusCtrlRangeKeys(m_ambitusData) == before);
    out = m_ambitusData;
    // The captions come from the name properties, not from the ranges, whose order may have
    // changed, so each group's caption agrees with the name row inside it.
    for (QtVariantProperty* name : m_rangeNameProperties)
        if (QtProperty* group = findParentProperty(name))
            group->setPropertyName(name->value().toString());
    return reordered;
}

int CustomizeAmbitusDataCtrl::rangeIndexOfGroup(const QtProperty* property) const
{
    // The preset group is added without a parent, so the parent test excludes it.
    if (!property || !isGroupProperty(property) || !hasPropertyId(property) || !findParentProperty(property))
        return -1;
    PropertyId id = -1;
    getPropertyId(property, id);
    // The number alone is not enough: a tag with index 0 is just its kind and could equal a range
    // index, so the stored group must be this very property.
    if (id < 0 || static_cast<size_t>(id) >= m_rangeGroups.size() || m_rangeGroups[size_t(id)] != property)
        return -1;
    return id;
}
