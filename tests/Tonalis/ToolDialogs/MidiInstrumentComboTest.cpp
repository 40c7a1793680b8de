#include "ToolDialogs/MidiInstrumentCombo.h"
#include "Shell/StringTableQt.h"
#include <QColor>
#include <QComboBox>
#include <QFont>
#include <gtest/gtest.h>

namespace {

class CountingInstrumentParent : public MidiInstrumentComboParent
{
public:
    void instrumentChanged() override { ++changes; }
    void stopPreview(bool) override {}
    void setPreviewInstrument(bool, int) override {}
    void playPreviewNote(float) override {}
    float getPreviewPitch() override { return 0.0f; }
    int changes = 0;
};

TEST(MidiInstrumentComboTest, TheProgramChoosesItsInstrumentsRow)
{
    StringTableQt strings;
    struct Case
    {
        bool withSine;
        int program;
        const char* chosen;
    };
    const Case cases[] = {
        {true, -1, "Pure Sine Wave"},
        {true, 0, "Acoustic Grand Piano"},  // not the category row carrying 0 too
        {false, 0, "Acoustic Grand Piano"},
        {false, -1, "Piano"},  // no row matches: row 0
        {true, 56, "Trumpet"},
        {true, 127, "Gunshot"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "sine " << c.withSine << ", program " << c.program);
        MidiInstrumentCombo combo;
        combo.m_withSineEntry = c.withSine;
        CountingInstrumentParent parent;
        combo.m_parent = &parent;
        fillMidiInstrumentList(&combo, c.program);
        EXPECT_EQ(combo.count(), c.withSine ? 145 : 144);
        EXPECT_EQ(combo.currentText(), QLatin1String(c.chosen));
        EXPECT_EQ(parent.changes, 0) << "filling runs no handler";
        EXPECT_FALSE(combo.signalsBlocked());
        if (c.program >= 0)
            EXPECT_EQ(getSelectedMidiProgram(&combo), c.program);
    }
}

TEST(MidiInstrumentComboTest, SixteenBoldCategoriesTakeTheEightColoursTwice)
{
    StringTableQt strings;
    MidiInstrumentCombo combo;
    combo.m_withSineEntry = true;
    fillMidiInstrumentList(&combo, 0);
    EXPECT_EQ(getSelectedMidiProgram(&combo), 0);
    const QColor colours[8] = {{255, 255, 255}, {204, 255, 255}, {255, 204, 255}, {204, 204, 255},
                               {255, 255, 204}, {204, 255, 204}, {255, 204, 204}, {204, 204, 204}};
    EXPECT_EQ(combo.itemData(0, MidiInstrumentCombo::programRole).toInt(), -1);
    EXPECT_EQ(combo.itemData(0, Qt::BackgroundRole).value<QColor>(), QColor(0, 204, 0));
    int categories = 0;
    for (int row = 1; row < combo.count(); ++row) {
        const bool category = combo.itemData(row, MidiInstrumentCombo::categoryRole).toBool();
        EXPECT_EQ(category, (row - 1) % 9 == 0) << row;
        if (!category)
            continue;
        SCOPED_TRACE(combo.itemText(row).toStdString());
        EXPECT_TRUE(combo.itemData(row, Qt::FontRole).value<QFont>().bold());
        EXPECT_EQ(combo.itemData(row, Qt::BackgroundRole).value<QColor>(), colours[categories % 8]);
        EXPECT_EQ(combo.itemData(row, MidiInstrumentCombo::programRole).toInt(), 8 * categories)
            << "the program of the instrument after it";
        EXPECT_EQ(combo.itemData(row + 1, Qt::BackgroundRole), combo.itemData(row, Qt::BackgroundRole));
        ++categories;
    }
    EXPECT_EQ(categories, 16);
}

TEST(MidiInstrumentComboTest, ChoosingACategoryMovesToItsFirstInstrument)
{
    StringTableQt strings;
    MidiInstrumentCombo combo;
    CountingInstrumentParent parent;
    combo.m_parent = &parent;
    fillMidiInstrumentList(&combo, 0);
    combo.setCurrentIndex(combo.findText(QStringLiteral("Brass")));
    EXPECT_EQ(combo.currentText(), QStringLiteral("Trumpet"));
    EXPECT_EQ(getSelectedMidiProgram(&combo), 56);
    EXPECT_EQ(parent.changes, 1);

    // A box without program numbers answers with the row.
    QComboBox plain;
    plain.addItems({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
    plain.setCurrentIndex(2);
    EXPECT_EQ(getSelectedMidiProgram(&plain), 2);
}

}  // namespace
