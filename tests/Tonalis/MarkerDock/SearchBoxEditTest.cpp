#include "MarkerDock/SearchBoxEdit.h"
#include "Options/QuillonOptions.h"
#include "Support/EngineTestSupport.h"
#include "Views/ViewWidgets/WidgetTestSupport.h"
#include <QCheckBox>
#include <QElapsedTimer>
#include <QListView>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

using WidgetTestSupport::waitFor;

namespace {

// Stands in for the marker dock: records every call, and records each
// search in the history as the dock's refresh does.
class RecordingClient final : public SearchBoxEdit::Client
{
public:
    RecordingClient(SearchBoxEdit& box, SearchHistoryData& history) : box(box), history(history) {}

    void onRecentSearchChosen(const QString& text, int flags) override
    {
        chosen.push_back(text.toStdString() + "/" + std::to_string(flags));
    }
    void onChangeFlags(SearchHistoryData::Flags flags) override { flagChanges.push_back(int(flags)); }
    void onChangeFilter(int) override {}
    void onSearchText(const QString& text) override
    {
        searches.push_back(text.toStdString());
        searchTimes.push_back(clock.elapsed());
        if (!text.isEmpty())
            history.addTerm(text, uint32_t(box.searchFlags()));
    }

    SearchBoxEdit& box;
    SearchHistoryData& history;
    std::vector<std::string> searches;
    std::vector<qint64> searchTimes;
    std::vector<std::string> chosen;
    std::vector<int> flagChanges;
    QElapsedTimer clock;
};

class SearchBoxEditTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        engine = EngineTestSupport::makeEngine(dir.path());
    }

    // The window's going moves the focus, which finishes editing: the
    // client must be detached first, as the dock does.
    void TearDown() override
    {
        if (box)
            box->setClient(nullptr);
    }

    SearchHistoryData& history() { return engine->getOptions().getSearchHistory(); }

    // The box in a shown, active window, with the recording client.
    void makeBox()
    {
        window = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(window.get());
        box = new SearchBoxEdit(window.get());
        layout->addWidget(box);
        layout->addStretch();
        window->resize(260, 120);
        client = std::make_unique<RecordingClient>(*box, history());
        client->clock.start();
        box->setClient(client.get());
        window->show();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }

    QStringList rows() const
    {
        QStringList texts;
        for (int row = 0; row < box->getPopup()->model->rowCount(); ++row)
            texts << box->getPopup()->model->index(row, 0).data().toString();
        return texts;
    }

    QTemporaryDir dir;
    std::unique_ptr<AppEngine> engine;
    std::unique_ptr<QWidget> window;
    SearchBoxEdit* box = nullptr;
    std::unique_ptr<RecordingClient> client;
};

} // namespace

// Three quick keys give one search a second after the last one; three slow
// keys give three searches, which the history keeps as one entry, the
// longest text.
TEST_F(SearchBoxEditTest, SearchesOneSecondAfterTheLastKey)
{
    makeBox();
    QTest::keyClicks(box, QStringLiteral("abc"));
    const qint64 lastKey = client->clock.elapsed();
    // Time itself is tested: no search before the delay has run out.
    QTest::qWait(800);
    // A loaded machine may overrun the wait past the delay; then the
    // search time below is what shows that it did not come early.
    if (client->clock.elapsed() - lastKey < 950)
        EXPECT_TRUE(client->searches.empty());
    ASSERT_TRUE(waitFor([this] { return !client->searches.empty(); }));
    EXPECT_EQ(client->searches, std::vector<std::string>({"abc"}));
    EXPECT_GE(client->searchTimes[0] - lastKey, 990);
    EXPECT_LT(client->searchTimes[0] - lastKey, 1600);
    // Time itself is tested: a second delay passes without another search.
    QTest::qWait(1200);
    EXPECT_EQ(client->searches.size(), 1u) << "the timer fires once";

    box->clear();
    history().terms.clear();
    client->searches.clear();
    ASSERT_TRUE(waitFor([this] { return !client->searches.empty(); })) << "the search of the cleared box";
    client->searches.clear();
    for (const char* key : {"x", "y", "z"}) {
        QTest::keyClicks(box, QString::fromLatin1(key));
        const size_t before = client->searches.size();
        ASSERT_TRUE(waitFor([&] { return client->searches.size() > before; })) << key;
    }
    EXPECT_EQ(client->searches, std::vector<std::string>({"x", "xy", "xyz"}));
    ASSERT_EQ(history().terms.size(), 1u);
    EXPECT_EQ(history().terms[0].term, QStringLiteral("xyz"));
    // The search just made is listed; the pop-up opened to show it.
    EXPECT_TRUE(box->getPopup()->isVisible());
    EXPECT_EQ(rows(), QStringList({"xyz"}));
}

// Enter searches at once. Blanks search with an empty text and open no
// pop-up; a text already listed does not open it either.
TEST_F(SearchBoxEditTest, EnterSearchesAtOnceAndBlanksSearchNothing)
{
    history().addTerm(QStringLiteral("listed"), 1);
    makeBox();
    box->getPopup()->loadHistoryAndShow();
    const struct {
        const char* text;
        const char* searched;
        bool popupShownBySearch;
    } cases[] = {
        {"   ", "", false},
        {" \t ", "", false},
        {"listed", "listed", false},
        {"new words", "new words", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        box->getPopup()->hide();
        client->searches.clear();
        box->setText(QString::fromLatin1(c.text));
        box->slotDoSearch();
        EXPECT_EQ(client->searches, std::vector<std::string>({c.searched}));
        EXPECT_EQ(box->getPopup()->isVisible(), c.popupShownBySearch);
    }

    // Enter: one search now, none when the delay would have run out; the
    // pop-up closes as editing finishes.
    box->getPopup()->hide();
    client->searches.clear();
    box->setFocus();
    box->clear();
    QTest::keyClicks(box, QStringLiteral("vowel"));
    QTest::keyClick(box, Qt::Key_Return);
    EXPECT_EQ(client->searches, std::vector<std::string>({"vowel"}));
    EXPECT_FALSE(box->getPopup()->isVisible());
    // Time itself is tested: the typing delay runs out without a second search.
    QTest::qWait(1200);
    EXPECT_EQ(client->searches.size(), 1u);
}

// At least one check box stays ticked; each change reports the flags.
TEST_F(SearchBoxEditTest, CheckBoxesKeepOneTickedAndReportTheFlags)
{
    makeBox();
    QCheckBox* texts = box->getPopup()->markerTexts;
    QCheckBox* names = box->getPopup()->fileNames;
    const struct {
        const char* name;
        bool texts, names;      // before
        bool clickTexts;        // else "File names" is clicked
        bool textsAfter, namesAfter;
        int flags;
    } cases[] = {
        {"untick texts, names unticked", true, false, true, false, true, 2},
        {"untick names, texts unticked", false, true, false, true, false, 1},
        {"tick names beside texts", true, false, false, true, true, 3},
        {"tick texts beside names", false, true, true, true, true, 3},
        {"untick texts beside names", true, true, true, false, true, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        {
            const QSignalBlocker a(texts), b(names);
            texts->setChecked(c.texts);
            names->setChecked(c.names);
        }
        client->flagChanges.clear();
        (c.clickTexts ? texts : names)->click();
        EXPECT_EQ(texts->isChecked(), c.textsAfter);
        EXPECT_EQ(names->isChecked(), c.namesAfter);
        EXPECT_EQ(client->flagChanges, std::vector<int>({c.flags}));
        EXPECT_EQ(box->searchFlags(), c.flags);
    }
}

// The pop-up's check boxes start from the newest search; while the box is
// hidden the flags are the newest search's.
TEST_F(SearchBoxEditTest, FlagsStartFromTheNewestSearch)
{
    const struct {
        const char* name;
        std::vector<SearchTerm> terms;
        bool texts, names;
        int hiddenFlags;
    } cases[] = {
        {"empty history", {}, true, true, 3},
        {"newest texts", {{"a", 2}, {"b", 1}}, true, false, 1},
        {"newest names", {{"a", 1}, {"b", 2}}, false, true, 2},
        {"newest both", {{"b", 3}}, true, true, 3},
        {"newest neither", {{"b", 0}}, true, false, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        history().terms = c.terms;
        SearchBoxEdit hidden(nullptr);
        EXPECT_EQ(hidden.getPopup()->markerTexts->isChecked(), c.texts);
        EXPECT_EQ(hidden.getPopup()->fileNames->isChecked(), c.names);
        EXPECT_EQ(hidden.searchFlags(), c.hiddenFlags);
    }
}

// The rows are the history newest first; choosing one restores its check
// boxes, puts its text in the box without starting a search and tells the
// client. A row chosen while the pop-up is hidden only sets the boxes.
TEST_F(SearchBoxEditTest, ChoosingARecentSearchRestoresItsFlags)
{
    history().terms = {{"alpha", 1}, {"beta", 2}, {"gamma", 3}};
    makeBox();
    box->setFocus();
    ASSERT_TRUE(waitFor([this] { return box->hasFocus(); }));
    // A click into the focused box opens the pop-up under it.
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(10, box->height() / 2));
    SearchListBox* popup = box->getPopup();
    ASSERT_TRUE(waitFor([popup] { return popup->isVisible(); }));
    EXPECT_EQ(popup->geometry().topLeft(), box->mapToGlobal(QPoint(0, box->height())));
    EXPECT_EQ(popup->width(), box->width());
    EXPECT_EQ(rows(), QStringList({"gamma", "beta", "alpha"}));
    // Painted now, before the screen is read.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(popup));
    window->repaint();
    popup->repaint();
    EXPECT_TRUE(WidgetTestSupport::saveScreenArea(
        QRect(window->mapToGlobal(QPoint(0, 0)), QSize(window->width(), box->height() + popup->height() + 20)),
        QStringLiteral("SearchBoxEdit-recentSearches")));

    // Hovering marks a row without choosing it.
    const QModelIndex alpha = popup->model->index(2, 0);
    popup->OnItemEntered(alpha);
    EXPECT_EQ(popup->list->currentIndex(), alpha);
    EXPECT_TRUE(client->chosen.empty());

    const QModelIndex beta = popup->model->index(1, 0);
    QTest::mouseClick(popup->list->viewport(), Qt::LeftButton, {}, popup->list->visualRect(beta).center());
    EXPECT_EQ(client->chosen, std::vector<std::string>({"beta/2"}));
    EXPECT_EQ(box->text(), QStringLiteral("beta"));
    EXPECT_FALSE(popup->isVisible());
    EXPECT_FALSE(popup->markerTexts->isChecked());
    EXPECT_TRUE(popup->fileNames->isChecked());
    // Time itself is tested: the typing delay runs out without a search.
    QTest::qWait(1200);
    EXPECT_TRUE(client->searches.empty()) << "choosing starts no delayed search";

    box->slotRecentSearchChosen(popup->model->index(0, 0));
    EXPECT_TRUE(popup->markerTexts->isChecked());
    EXPECT_TRUE(popup->fileNames->isChecked());
    EXPECT_EQ(box->text(), QStringLiteral("beta"));
    EXPECT_EQ(client->chosen.size(), 1u);
}

// While the pop-up is open the box keeps editing: its focus-out is
// swallowed, keys sent to the pop-up type into the box, a press on the
// box's clear button clears it, and a press outside both closes the
// pop-up.
TEST_F(SearchBoxEditTest, PopupKeepsTheBoxEditing)
{
    history().terms = {{"alpha", 1}};
    makeBox();
    box->setFocus();
    ASSERT_TRUE(waitFor([this] { return box->hasFocus(); }));
    box->setText(QStringLiteral("ab"));
    box->showPopup();
    SearchListBox* popup = box->getPopup();
    ASSERT_TRUE(waitFor([popup] { return popup->isVisible(); }));
    client->searches.clear();

    QFocusEvent focusOut(QEvent::FocusOut, Qt::PopupFocusReason);
    QCoreApplication::sendEvent(box, &focusOut);
    EXPECT_TRUE(client->searches.empty()) << "no editing-finished search";

    QTest::keyClick(popup, Qt::Key_C);
    QTest::keyClick(popup->list, Qt::Key_D);
    EXPECT_EQ(box->text(), QStringLiteral("abcd"));

    const QPoint clearButton = box->mapToGlobal(QPoint(box->width() - 12, box->height() / 2));
    QMouseEvent press(QEvent::MouseButtonPress, popup->mapFromGlobal(clearButton), clearButton, Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    EXPECT_TRUE(QCoreApplication::sendEvent(popup, &press));
    EXPECT_TRUE(box->text().isEmpty());
    EXPECT_TRUE(popup->isVisible());

    const QPoint outside = window->mapToGlobal(QPoint(window->width() - 5, window->height() - 5));
    QMouseEvent pressOutside(QEvent::MouseButtonPress, popup->mapFromGlobal(outside), outside, Qt::LeftButton,
                             Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(popup, &pressOutside);
    EXPECT_FALSE(popup->isVisible());
}

// "  <search Markers>" shows in the empty box without the focus, in the
// palette's dark colour; focus or a text hides it.
TEST_F(SearchBoxEditTest, PlaceholderOnlyWhenEmptyAndUnfocused)
{
    makeBox();
    auto* other = new QLineEdit(window.get());
    window->layout()->addWidget(other);
    other->show();
    QPalette palette = box->palette();
    palette.setColor(QPalette::Dark, QColor(255, 0, 255));
    box->setPalette(palette);
    const auto placeholderPixels = [this] {
        const QImage image = box->grab().toImage();
        int count = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                // Smoothed glyph edges blend the colour with the field's.
                const QColor c(image.pixel(x, y));
                count += c.red() > 160 && c.green() < 110 && c.blue() > 160;
            }
        return count;
    };
    other->setFocus();
    ASSERT_TRUE(waitFor([other] { return other->hasFocus(); }));
    const int unfocused = placeholderPixels();
    EXPECT_GT(unfocused, 20);
    WidgetTestSupport::saveScreenArea(QRect(window->mapToGlobal(QPoint(0, 0)), window->size()),
                                      QStringLiteral("SearchBoxEdit-placeholder"));

    box->setFocus();
    ASSERT_TRUE(waitFor([this] { return box->hasFocus(); }));
    EXPECT_EQ(placeholderPixels(), 0) << "focused";

    other->setFocus();
    ASSERT_TRUE(waitFor([other] { return other->hasFocus(); }));
    EXPECT_EQ(placeholderPixels(), unfocused);
    {
        const QSignalBlocker block(box);
        box->setText(QStringLiteral("x"));
    }
    EXPECT_EQ(placeholderPixels(), 0) << "with a text";
    EXPECT_EQ(box->tr("  <search Markers>"), QStringLiteral("  <search Markers>"));
}
