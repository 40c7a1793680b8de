#include "Views/ViewWidgets/WidgetTestSupport.h"
#include "Widgets/ColorPanelButton.h"
#include <QAction>
#include <QApplication>
#include <QColorDialog>
#include <QDir>
#include <QHBoxLayout>
#include <QImage>
#include <QMenu>
#include <QPainter>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <functional>

using WidgetTestSupport::waitFor;

namespace {

struct CountingClient : ColorPanelButton::Client
{
    void onColorChanged() override { ++calls; }
    int calls = 0;
};

// Red, green and blue tiles of 16 pixels: add marker, thumb up, thumb down.
QPixmap makeStrip(int tiles)
{
    QImage strip(16 * tiles, 16, QImage::Format_RGB32);
    const QColor colors[] = {Qt::red, Qt::green, Qt::blue};
    QPainter painter(&strip);
    for (int i = 0; i < tiles; ++i)
        painter.fillRect(16 * i, 0, 16, 16, colors[i % 3]);
    return QPixmap::fromImage(strip);
}

constexpr int packedButtonColour(int r, int g, int b)
{
    return r | (g << 8) | (b << 16);
}

// Polls for the pop-up menu and then for a modal colour dialog, acting on
// each once it shows (while the button blocks in their event loops).
class MenuAnswer
{
public:
    MenuAnswer(QString entry, std::function<void(QColorDialog&)> dialogStep)
        : entry(std::move(entry)), dialogStep(std::move(dialogStep))
    {
        QObject::connect(&timer, &QTimer::timeout, [this] { poll(); });
        timer.start(15);
    }

    QStringList menuTexts;
    bool dialogSeen = false;
    QString dialogTitle;

private:
    void poll()
    {
        if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget()); menu && menuTexts.isEmpty()) {
            QAction* wanted = nullptr;
            for (QAction* action : menu->actions()) {
                menuTexts << action->text();
                if (action->text() == entry)
                    wanted = action;
            }
            if (wanted)
                wanted->trigger();
            menu->close();
            return;
        }
        if (auto* dialog = qobject_cast<QColorDialog*>(QApplication::activeModalWidget()); dialog && !dialogSeen) {
            dialogSeen = true;
            dialogTitle = dialog->windowTitle();
            dialogStep(*dialog);
            timer.stop();
        }
    }

    QString entry;
    std::function<void(QColorDialog&)> dialogStep;
    QTimer timer;
};

} // namespace

// Each menu entry gives its colour and kind and tells the client once; a
// cancelled colour dialog or a dismissed menu changes nothing and tells no
// one. The custom colour starts the dialog at the shown colour.
TEST(ColorPanelButtonTest, MenuChoicesSetColourAndKindAndTellTheClient)
{
    QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs, true);
    const int start = packedButtonColour(0, 0, 255);
    const struct {
        const char* name;
        const char* entry;   // menu entry to trigger, "" for none
        bool acceptDialog;
        int color;
        int kind;
        int calls;
    } cases[] = {
        {"thumb up", "Thumb Up", false, -3, 3, 1},
        {"thumb down", "Thumb Down", false, -4, 4, 1},
        {"custom colour", "Custom Color", true, packedButtonColour(10, 20, 30), 0, 1},
        {"custom colour cancelled", "Custom Color", false, start, 1, 0},
        {"menu dismissed", "", false, start, 1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CountingClient client;
        QWidget window;
        ColorPanelButton button(&client, &window);
        button.setTileStrip(makeStrip(3));
        button.setColor(start, 1);
        window.resize(80, 40);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

        QColor dialogStart;
        MenuAnswer answer(QString::fromLatin1(c.entry), [&](QColorDialog& dialog) {
            dialogStart = dialog.currentColor();
            if (c.acceptDialog) {
                dialog.setCurrentColor(QColor(10, 20, 30));
                dialog.accept();
            } else {
                dialog.reject();
            }
        });
        QTest::mouseClick(&button, Qt::LeftButton);

        EXPECT_EQ(answer.menuTexts, QStringList({"Custom Color", "Thumb Up", "Thumb Down"}));
        EXPECT_EQ(button.getColor(), c.color);
        EXPECT_EQ(button.getKind(), c.kind);
        EXPECT_EQ(client.calls, c.calls);
        const bool customChosen = QString::fromLatin1(c.entry) == QLatin1String("Custom Color");
        EXPECT_EQ(answer.dialogSeen, customChosen);
        if (customChosen) {
            EXPECT_EQ(dialogStart, QColor(0, 0, 255));
            EXPECT_EQ(answer.dialogTitle, QStringLiteral("Custom Color"));
        }
    }
}

// The swatch fills itself with the background colour and draws the sign
// of its kind in the middle: the colour sign of an ordinary kind, the
// thumb tiles of the strip, nothing for a thumb the strip has no tile for.
TEST(ColorPanelButtonTest, PaintsTheSignOfItsKindOverTheBackground)
{
    const int background = packedButtonColour(0x10, 0x20, 0x30);
    const int purple = packedButtonColour(200, 0, 200);
    const struct {
        const char* name;
        int color;
        int kind;
        int tiles;
        QColor centre;
    } cases[] = {
        {"range marker", purple, 0, 3, QColor(200, 0, 200)},
        {"take", purple, 1, 3, QColor(200, 0, 200)},
        {"point", purple, 5, 3, QColor(200, 0, 200)},
        {"thumb up", -3, 3, 3, QColor(Qt::green)},
        {"thumb down", -4, 4, 3, QColor(Qt::blue)},
        {"thumb down, strip of two tiles", -4, 4, 2, QColor(0x10, 0x20, 0x30)},
        {"no strip", -3, 3, 0, QColor(0x10, 0x20, 0x30)},
    };
    QWidget row;
    auto* layout = new QHBoxLayout(&row);
    std::vector<ColorPanelButton*> shown;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ColorPanelButton button(nullptr, nullptr);
        button.setBackgroundColor(background);
        button.setTileStrip(c.tiles ? makeStrip(c.tiles) : QPixmap());
        button.setColor(c.color, c.kind);
        button.resize(button.sizeHint());
        const QImage image = button.grab().toImage();
        ASSERT_FALSE(image.isNull());
        EXPECT_EQ(QColor(image.pixel(image.width() / 2, image.height() / 2)), c.centre);
        EXPECT_EQ(QColor(image.pixel(0, 0)), QColor(0x10, 0x20, 0x30));

        auto* copy = new ColorPanelButton(nullptr, &row);
        copy->setBackgroundColor(background);
        copy->setTileStrip(c.tiles ? makeStrip(c.tiles) : QPixmap());
        copy->setColor(c.color, c.kind);
        layout->addWidget(copy);
    }
    auto* wholeFile = new ColorPanelButton(nullptr, &row);
    wholeFile->setBackgroundColor(background);
    wholeFile->setColor(0, 2);
    layout->addWidget(wholeFile);
    row.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&row));
    QDir().mkpath(QStringLiteral(LUMO_TEST_RESULTS_DIR));
    EXPECT_TRUE(row.grab().save(QStringLiteral(LUMO_TEST_RESULTS_DIR "/ColorPanelButton-kinds.png")));
}
