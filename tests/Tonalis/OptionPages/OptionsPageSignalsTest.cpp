/*
 * Pins down how OptionsPage reacts to edits, a direct apply and incoming events, through a
 * subclass whose OnOK does nothing but count. Signal spies and that counter show the outcome. The
 * tests never run the event loop, so a pending apply cannot fire midway, and the one apply counted
 * comes from calling the slot directly.
 */
#include "OptionPages/OptionsPage.h"
#include <QCoreApplication>
#include <QEvent>
#include <QMetaObject>
#include <QSignalSpy>
#include <gtest/gtest.h>

namespace {

// A page that counts its applies.
class SignalsTestOptionsPage : public OptionsPage
{
public:
    SignalsTestOptionsPage() : OptionsPage(nullptr) {}
    void OnOK() override { ++applies; }
    int applies = 0;
};

TEST(OptionsPageSignalsTest, EveryArmedEditSignalsAgainAndLeavesOneApplyPending)
{
    SignalsTestOptionsPage page;
    page.arm();
    QSignalSpy modified(&page, &OptionsPage::modified);
    for (int edit = 1; edit <= 3; ++edit) {
        page.SetModified();
        // The spy's count is cumulative, so it must equal the number of edits made so far.
        EXPECT_EQ(modified.count(), edit) << "a page modified already signals again";
        EXPECT_TRUE(page.isModified());
        EXPECT_TRUE(page.isApplyPending());
    }
    EXPECT_EQ(page.applies, 0) << "nothing applies before the timer";

    // Once the page cleared its flag, the next edit marks it again; the
    // arming stays.
    page.clearModified();
    EXPECT_FALSE(page.isModified());
    page.SetModified();
    EXPECT_TRUE(page.isModified());
    EXPECT_TRUE(page.isArmed());
    // Three edits in the loop and one after the clearing make four, so clearModified itself must
    // not emit this signal.
    EXPECT_EQ(modified.count(), 4);
}

TEST(OptionsPageSignalsTest, TheApplyTimerSlotAppliesAtOnce)
{
    SignalsTestOptionsPage page; // unarmed: the slot does not ask
    page.OnApplyTimer();
    EXPECT_EQ(page.applies, 1);
    EXPECT_FALSE(page.isApplyPending());
}

TEST(OptionsPageSignalsTest, OnlyALanguageChangeSignalsLanguageChanged)
{
    struct Case
    {
        QEvent::Type type;
        int signalled;
    };
    const Case cases[] = {
        {QEvent::LanguageChange, 1}, {QEvent::FontChange, 0},  {QEvent::LocaleChange, 0},
        {QEvent::StyleChange, 0},    {QEvent::EnabledChange, 0}, {QEvent::PaletteChange, 0},
    };
    for (const Case& c : cases) {
        // A fresh page and spy for each event type keep one case's signals out of the next count.
        SignalsTestOptionsPage page;
        QSignalSpy changed(&page, &OptionsPage::languageChanged);
        QEvent event(c.type);
        // Delivery is synchronous, so the event can live on the stack and the count is final on
        // the next line.
        QCoreApplication::sendEvent(&page, &event);
        EXPECT_EQ(changed.count(), c.signalled) << "event type " << int(c.type);
        EXPECT_FALSE(page.isModified());
    }
}

TEST(OptionsPageSignalsTest, ProtocolOperationsAreSlotsAControlCanConnectTo)
{
    // Pages connect change signals straight to these, by name too.
    const QMetaObject& meta = OptionsPage::staticMetaObject;
    // indexOfSlot matches the full signature and returns -1 for an unknown one, so renaming a slot
    // or giving it a parameter fails here.
    for (const char* slot : {"OnOK()", "OnKillActive()", "OnCancel()", "OnApplyTimer()", "SetModified()"})
        EXPECT_GE(meta.indexOfSlot(slot), 0) << slot;
}

} // namespace
