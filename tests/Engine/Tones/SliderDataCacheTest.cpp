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
    const QString text = QStringLiteral(
        "<SliderDataCache><SliderData/><Other/><SliderData/><SliderData/></SliderDataCache>");
    SliderDataCache cache;
    EXPECT_EQ(cache.getElementName(), QStringLiteral("SliderDataCache"));
    EXPECT_TRUE(cache.entries.empty());
    ASSERT_TRUE(cache.loadFromText(text));
    EXPECT_EQ(cache.entries.size(), 3u);
    ASSERT_TRUE(cache.loadFromText(text));
    EXPECT_EQ(cache.entries.size(), 6u);

    // Written once per entry; writing again into the same element does not
    // pile up earlier children.
    AdvXMLParser::Document document(cache.getElementName());
    cache.write(*document.getRoot());
    cache.entries.resize(2);
    cache.write(*document.getRoot());
    EXPECT_EQ(childElementNames(*document.getRoot()), QStringList({"SliderData", "SliderData"}));

    QString out;
    cache.writeToText(out, false);
    SliderDataCache back;
    ASSERT_TRUE(back.loadFromText(out));
    EXPECT_EQ(back.entries.size(), 2u);
}
