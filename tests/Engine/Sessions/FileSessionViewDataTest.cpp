/*
 * Checks the state a session's view keeps for its window: the running id, the placement, the
 * cursor listeners, the two frequency axes and the links between its view model inputs. The views
 * are built with three null constructor arguments, so nothing else of the program has to run. Two
 * test doubles replace the surroundings: a document view that counts layout calls and returns a
 * preset answer, and a listener that writes each call into a shared log. That listener can also
 * unregister another one from inside its callback, which puts the notification loop under a
 * changing list.
 */
#include "Sessions/FileSessionViewData.h"
#include "Analysis/WaveViewModelInput.h"
#include "Analysis/FreqViewModelInput.h"
#include "Ui/MainView.h"
#include <QString>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace {

TEST(FileSessionViewDataTest, IdsFollowCreationAndAreNeverGivenTwice)
{
    // Held by pointer so that both views can be destroyed before the third is made. Their ids must
    // stay used up: after firstId and firstId + 1 the next view gets firstId + 2.
    auto first = std::make_unique<FileSessionViewData>(nullptr, nullptr, nullptr);
    auto second = std::make_unique<FileSessionViewData>(nullptr, nullptr, nullptr);
    // Only distances from this id are checked, because views made by other tests in the same
    // process may already have moved the counter on.
    const int32_t firstId = first->getId();
    EXPECT_EQ(second->getId(), firstId + 1);
    first.reset();
    second.reset();
    FileSessionViewData later(nullptr, nullptr, nullptr);
    EXPECT_EQ(later.getId(), firstId + 2);
}

TEST(FileSessionViewDataTest, InitialPlacementAndWindowNumber)
{
    FileSessionViewData view(nullptr, nullptr, nullptr);
    EXPECT_TRUE(view.getWindowFlag());
    EXPECT_TRUE(view.getWindowFlag2());
    EXPECT_EQ(view.getWindowPlacementIndex(), 0);
    EXPECT_EQ(view.getWindowNumber(), 0);
    EXPECT_TRUE(view.getWindowGeometry().isNull());
    EXPECT_EQ(view.getMainView(), nullptr);
    EXPECT_EQ(view.getAnimationIndex(), -1);
}

TEST(FileSessionViewDataTest, SetWindowPlacementTellsWhetherAnythingChanged)
{
    const QRect start(10, 20, 300, 200);
    struct Case
    {
        const char* what;
        QRect rect;
        bool flag1;
        bool flag2;
        int32_t index;
        bool changed;
    };
    const Case cases[] = {
        {"the same values", start, true, true, 1, false},
        {"another rectangle", QRect(10, 20, 301, 200), true, true, 1, true},
        {"no longer current", start, false, true, 1, true},
        {"scale hidden", start, true, false, 1, true},
        {"another position", start, true, true, 2, true},
    };
    for (const Case& c : cases) {
        FileSessionViewData view(nullptr, nullptr, nullptr);
        // Every case starts from a fresh view brought to the same placement. This first call must
        // report a change, since a new view has a null rectangle and index 0.
        ASSERT_TRUE(view.setWindowPlacement(start, true, true, 1));
        EXPECT_EQ(view.setWindowPlacement(c.rect, c.flag1, c.flag2, c.index), c.changed) << c.what;
        EXPECT_EQ(view.getWindowGeometry(), c.rect) << c.what;
        EXPECT_EQ(view.getWindowFlag(), c.flag1) << c.what;
        EXPECT_EQ(view.getWindowFlag2(), c.flag2) << c.what;
        EXPECT_EQ(view.getWindowPlacementIndex(), c.index) << c.what;
    }
}

// A document view that answers the layout call with what it is told to and
// counts the calls.
class LayoutCountingView : public MainView
{
public:
    int32_t getScalePartsExtent(bool) const override { return 0; }
    bool updateLayout(bool force, bool flag1, bool, int32_t) override
    {
        ++calls;
        // Both conditions go into one value, so a single check shows that the layout was forced
        // and that the window was passed as the current one.
        lastForce = force && flag1;
        return answer;
    }
    int calls = 0;
    bool lastForce = false;
    bool answer = false;
};

TEST(FileSessionViewDataTest, TheDocumentViewIsLaidOutOnlyForAChangeOfTheCurrentWindow)
{
    const QRect start(0, 0, 200, 100);
    FileSessionViewData view(nullptr, nullptr, nullptr);
    LayoutCountingView mainView;
    // Placed before the document view is attached and with the first flag false, so the counter
    // still stands at 0 when the checks begin.
    view.setWindowPlacement(start, false, true, 0);
    view.setMainView(&mainView);

    EXPECT_FALSE(view.setWindowPlacement(start, false, true, 0)) << "nothing changed";
    EXPECT_TRUE(view.setWindowPlacement(QRect(0, 0, 201, 100), false, true, 0)) << "changed, not current";
    EXPECT_EQ(mainView.calls, 0);

    // Current and changed: the view's answer is the result.
    EXPECT_FALSE(view.setWindowPlacement(start, true, true, 0));
    EXPECT_EQ(mainView.calls, 1);
    EXPECT_TRUE(mainView.lastForce);
    mainView.answer = true;
    // Only the index differs here, 0 to 1, and that is enough for a second layout call. The answer
    // is now true, so the result has to follow it.
    EXPECT_TRUE(view.setWindowPlacement(start, true, true, 1));
    EXPECT_EQ(mainView.calls, 2);
    EXPECT_FALSE(view.setWindowPlacement(start, true, true, 1)) << "unchanged: the view is not asked";
    EXPECT_EQ(mainView.calls, 2);
}

class RecordingCursorListener : public UICursorListener
{
public:
    RecordingCursorListener(std::string name, std::vector<std::string>& calls) : name(std::move(name)), calls(calls) {}
    void onCursorChanged(int32_t what, double frequency, int32_t pixel, double value) override
    {
        // QString prints doubles without trailing zeros: 2.0 appears as "2", while 446.25 keeps
        // its fraction. The expected strings below depend on this.
        const QString text = QStringLiteral(":%1,%2,%3,%4").arg(what).arg(frequency).arg(pixel).arg(value);
        calls.push_back(name + text.toStdString());
        // The call is logged before the removal, so a listener that changes the list still leaves
        // its own entry.
        if (removeOnCall)
            removeOnCall->removeUICursorListener(toRemove);
    }
    std::string name;
    // A reference, so several listeners write into one log and the order of the entries is the
    // order of the calls. The vector has to outlive the listeners.
    std::vector<std::string>& calls;
    // Null means that the listener only records. When it is set, toRemove names the listener to
    // take out.
    FileSessionViewData* removeOnCall = nullptr;
    UICursorListener* toRemove = nullptr;
};

TEST(FileSessionViewDataTest, CursorListenersInRegistrationOrderWithoutTheSender)
{
    std::vector<std::string> calls;
    RecordingCursorListener a("a", calls), b("b", calls), c("c", calls);
    FileSessionViewData view(nullptr, nullptr, nullptr);
    view.addUICursorListener(&a);
    view.addUICursorListener(&b);
    view.addUICursorListener(&a);   // listed already
    view.addUICursorListener(&c);

    // b is the sender and is left out. a is called once although it was added twice, and it keeps
    // its first place.
    view.notifyViewListeners(&b, 1, 2.0, 3, 4);
    EXPECT_EQ(calls, (std::vector<std::string>{"a:1,2,3,4", "c:1,2,3,4"}));

    calls.clear();
    view.notifyViewListeners(nullptr, 5, 6.0, 7, 8);
    EXPECT_EQ(calls, (std::vector<std::string>{"a:5,6,7,8", "b:5,6,7,8", "c:5,6,7,8"}));

    // Both doubles arrive whole: a frequency and a level in dB.
    calls.clear();
    view.notifyViewListeners(&a, 20, 446.25, -1, -23.5);
    EXPECT_EQ(calls, (std::vector<std::string>{"b:20,446.25,-1,-23.5", "c:20,446.25,-1,-23.5"}));

    calls.clear();
    view.removeUICursorListener(&a);
    view.removeUICursorListener(&a);   // not listed: nothing
    view.notifyViewListeners(nullptr, 0, 0.0, 0, 0);
    EXPECT_EQ(calls, (std::vector<std::string>{"b:0,0,0,0", "c:0,0,0,0"}));
}

TEST(FileSessionViewDataTest, ListenerRemovedDuringANotificationIsNotCalled)
{
    std::vector<std::string> calls;
    RecordingCursorListener a("a", calls), b("b", calls);
    FileSessionViewData view(nullptr, nullptr, nullptr);
    view.addUICursorListener(&a);
    view.addUICursorListener(&b);
    // a was registered first, so it removes b before the notification reaches it. A loop over a
    // plain copy of the list would still call b.
    a.removeOnCall = &view;
    a.toRemove = &b;
    view.notifyViewListeners(nullptr, 1, 1.0, 1, 1);
    EXPECT_EQ(calls, (std::vector<std::string>{"a:1,1,1,1"}));
}

TEST(FileSessionViewDataTest, AxesTakeAScaleButKeepTheirOwnPixels)
{
    FileSessionViewData view(nullptr, nullptr, nullptr);
    view.getLinLogConverter(0).setPixelExtent(240.0);
    view.getLinLogConverter(1).setPixelExtent(80.0);
    EXPECT_EQ(&view.getLinLogConverter(7), &view.getLinLogConverter(0));

    LinLogConverter scale;
    scale.setRange(200.0, 3000.0, false);
    // Differs from both 240 and 80, so a pixel extent taken over from the scale would show at
    // once.
    scale.setPixelExtent(999.0);
    // Starts from no pending change, so the level of 0 checked below shows that setting the scale
    // requests no update of the frequency model.
    view.getFreqViewModelInput().clearPendingChanges();
    view.setFrequencyScale(scale);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(view.getLinLogConverter(i).requiredMin, 200.0) << i;
        EXPECT_EQ(view.getLinLogConverter(i).requiredMax, 3000.0) << i;
    }
    EXPECT_EQ(view.getLinLogConverter(0).pixelExtent, 240.0);
    EXPECT_EQ(view.getLinLogConverter(1).pixelExtent, 80.0);
    EXPECT_EQ(view.getFreqViewModelInput().updateLevel, 0);

    // The first argument belongs to axis 0, the second to axis 1. Both mixed combinations are
    // tried, so swapped axes or a flag that is never reset would fail.
    view.setFrequencyAxisFlag(true, false);
    EXPECT_TRUE(view.getLinLogConverter(0).vertical);
    EXPECT_FALSE(view.getLinLogConverter(1).vertical);
    view.setFrequencyAxisFlag(false, true);
    EXPECT_FALSE(view.getLinLogConverter(0).vertical);
    EXPECT_TRUE(view.getLinLogConverter(1).vertical);
}

TEST(FileSessionViewDataTest, TheWaveInputsMoveTheWindowsFrequencyModel)
{
    FileSessionViewData view(nullptr, nullptr, nullptr);
    // Compared by address: both wave inputs must refer to the very frequency input this view hands
    // out, since an equal copy would not move with it.
    EXPECT_EQ(view.getWaveViewModelInput().getFreqModel(), &view.getFreqViewModelInput());
    EXPECT_EQ(view.getLinkedWaveViewModelInput().getFreqModel(), &view.getFreqViewModelInput());
    EXPECT_EQ(view.getWaveViewModelInput().getLinked(), &view.getLinkedWaveViewModelInput());
}

} // namespace
