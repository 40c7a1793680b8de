/*
 * Checks that a SliderDataCache survives the way to XML text and back. A cache is filled from text
 * or by hand, written out and read into a second, fresh cache, whose entries are then compared
 * with what went in. One test counts entries, the other looks inside a fixed and a temporal entry.
 */
#include "Tones/SliderData.h"
#include "Xml/AdvXMLParser.h"
#include "Settings/SettingsTestSupport.h"
#include <gtest/gtest.h>

namespace {

class SliderDataCacheTest : public SettingsFileFixture
{
};

} // namespace

TEST_F(SliderDataCacheTest, AppendsEverySliderDataChild)
{
    // Other has to be skipped: three of the four children are SliderData, hence the size 3 below.
    const QString text = QStringLiteral(
        "<SliderDataCache><SliderData/><Other/><SliderData/><SliderData/></SliderDataCache>");
    SliderDataCache cache;
    EXPECT_EQ(cache.getElementName(), QStringLiteral("SliderDataCache"));
    EXPECT_TRUE(cache.entries.empty());
    ASSERT_TRUE(cache.loadFromText(text));
    EXPECT_EQ(cache.entries.size(), 3u);
    // Loading appends and does not clear, so the same text a second time gives 3 + 3 = 6.
    ASSERT_TRUE(cache.loadFromText(text));
    EXPECT_EQ(cache.entries.size(), 6u);

    // Written once per entry; writing again into the same element does not
    // pile up earlier children.
    AdvXMLParser::Document document(cache.getElementName());
    cache.write(*document.getRoot());
    // The root holds six children by now; if the next write kept them, it would end at 6 + 2 = 8
    // instead of 2.
    cache.entries.resize(2);
    cache.write(*document.getRoot());
    EXPECT_EQ(childElementNames(*document.getRoot()), QStringList({"SliderData", "SliderData"}));

    QString out;
    cache.writeToText(out, false);
    SliderDataCache back;
    ASSERT_TRUE(back.loadFromText(out));
    EXPECT_EQ(back.entries.size(), 2u);
}

TEST_F(SliderDataCacheTest, EachEntryKeepsItsOwnSlidersAndMode)
{
    SliderData::resetProcessState();
    SliderDataCache cache;
    cache.entries.push_back(std::make_unique<SliderData>());
    cache.entries.push_back(std::make_unique<SliderData>());
    SliderData& fixed = *cache.entries[0];
    fixed.fixedSliders.assign(2, Slider());
    fixed.fixedSliders[0].fundamental = 440.0f;
    fixed.fixedSliders[0].end = 1.0f;
    fixed.fixedSliders[1].begin = 1.0f;
    fixed.fixedSliders[1].end = 2.0f;
    // The list was filled directly, so count has to be set by hand to match it.
    fixed.count = 2;
    SliderData& temporal = *cache.entries[1];
    temporal.temporal = true;
    temporal.sliders.assign(1, Slider());
    temporal.sliders[0].begin = 3.0f;
    temporal.sliders[0].end = 4.5f;
    temporal.count = 1;

    QString out;
    cache.writeToText(out, true);
    SliderDataCache back;
    ASSERT_TRUE(back.loadFromText(out));
    ASSERT_EQ(back.entries.size(), 2u);
    EXPECT_FALSE(back.entries[0]->temporal);
    EXPECT_EQ(back.entries[0]->count, 2);
    ASSERT_EQ(back.entries[0]->fixedSliders.size(), 2u);
    EXPECT_EQ(back.entries[0]->fixedSliders[0].fundamental, 440.0f);
    EXPECT_TRUE(back.entries[1]->temporal);
    ASSERT_EQ(back.entries[1]->sliders.size(), 1u);
    EXPECT_EQ(back.entries[1]->sliders[0].end, 4.5f);
    EXPECT_TRUE(back.entries[1]->fixedSliders.empty());
    SliderData::resetProcessState();
}
