#include "OptionPages/OptionsPage.h"
#include <QElapsedTimer>
#include <QEvent>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>
#include <vector>

namespace {

// Records when each OnOK ran, in ms on the test's clock.
class ApplyRecordingPage : public OptionsPage
{
public:
    explicit ApplyRecordingPage(const QElapsedTimer& clock) : OptionsPage(nullptr), clock(clock) {}
    void OnOK() override { applied.push_back(clock.elapsed()); }

    const QElapsedTimer& clock;
    std::vector<qint64> applied;
};

}  // namespace

// While a page fills its own controls it is unarmed: such a change is no
// edit, emits nothing and schedules no apply.
TEST(OptionsPageTest, AnUnarmedEditEmitsNothingAndStartsNoTimer)
{
    QElapsedTimer clock;
    clock.start();
    ApplyRecordingPage page(clock);
    QSignalSpy modified(&page, &OptionsPage::modified);
    page.SetModified();
    EXPECT_FALSE(page.isModified());
    EXPECT_FALSE(page.isApplyPending());
    EXPECT_EQ(modified.count(), 0);
    // Time itself is tested: the apply delay runs out with nothing applied.
    QTest::qWait(600);
    EXPECT_TRUE(page.applied.empty());
}

// A burst of armed edits applies once, half a second after the last one:
// every edit restarts the count and says modified() again.
TEST(OptionsPageTest, ABurstOfArmedEditsAppliesOnceAfterTheLastEdit)
{
    QElapsedTimer clock;
    clock.start();
    ApplyRecordingPage page(clock);
    page.arm();
    QSignalSpy modified(&page, &OptionsPage::modified);
    std::vector<qint64> edits;
    for (int i = 0; i < 3; ++i) {
        // Time itself: the edits come closer together than the apply delay.
        if (i > 0)
            QTest::qWait(300);
        edits.push_back(clock.elapsed());
        page.SetModified();
    }
    EXPECT_TRUE(page.isModified());
    EXPECT_EQ(modified.count(), 3) << "each edit says so, also on a modified page";
    // A machine that stalled for the whole apply delay between two edits
    // would rightly have applied in between; that says nothing here.
    const bool gapsShort = edits[1] - edits[0] < 450 && edits[2] - edits[1] < 450;
    if (gapsShort)
        EXPECT_TRUE(page.applied.empty()) << "the first edit's count was not restarted";
    QTRY_COMPARE_WITH_TIMEOUT(static_cast<int>(page.applied.size()), 1, 10000);
    // Qt's coarse timers may fire up to 5 % early.
    EXPECT_GE(page.applied.front() - edits[2], 475);
    if (gapsShort)
        EXPECT_GE(page.applied.front() - edits[0], 1075) << "edits at 0, 300, 600 ms apply after 1100 ms";
    // Time itself is tested: a further apply delay passes without a second apply.
    QTest::qWait(700);
    EXPECT_EQ(page.applied.size(), 1u) << "one apply for the burst";
    EXPECT_TRUE(page.isModified()) << "only the page's OnOK clears the flag";
}

TEST(OptionsPageTest, TheApplySlotAppliesAtOnceAndLanguageChangesAreRelayed)
{
    QElapsedTimer clock;
    clock.start();
    ApplyRecordingPage page(clock);
    page.OnApplyTimer();
    EXPECT_EQ(page.applied.size(), 1u);

    QSignalSpy language(&page, &OptionsPage::languageChanged);
    QEvent fontChange(QEvent::FontChange);
    QCoreApplication::sendEvent(&page, &fontChange);
    EXPECT_EQ(language.count(), 0);
    QEvent languageChange(QEvent::LanguageChange);
    QCoreApplication::sendEvent(&page, &languageChange);
    EXPECT_EQ(language.count(), 1);
}

TEST(OptionsPageTest, PaddingALabelTwiceAppendsFourSpaces)
{
    QLabel label(QStringLiteral("Input"));
    OptionsPage::padLabel(&label);
    EXPECT_EQ(label.text(), QStringLiteral("Input  "));
    OptionsPage::padLabel(&label);
    EXPECT_EQ(label.text(), QStringLiteral("Input    "));
}
