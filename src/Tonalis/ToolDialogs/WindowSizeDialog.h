#pragma once
#include <QDialog>
#include <memory>

namespace Ui {
class SetWindowSizeDialog;
}

// Asks for the pixel size the image export gives the window: HD, Full HD or
// a custom width and height. It starts with the export options' last
// requested size; OK stores the two fields there. The export reads the
// chosen size with getWidth and getHeight afterwards.
//
// The radio buttons follow the fields: a typed 1920 x 1080 checks Full HD,
// any size but the two named ones checks Custom. Custom brings back the
// size typed last (or the stored one), which HD and Full HD leave alone.
class SetWindowSizeDialog : public QDialog
{
    Q_OBJECT

public:
    explicit SetWindowSizeDialog(QWidget* parent);
    ~SetWindowSizeDialog() override;

    // The fields as numbers; 0 for a text that is not one.
    int getWidth() const;
    int getHeight() const;

public slots:
    // Starts again from the stored size. Always false.
    bool OnInitDialog();
    void OnBnClickedRadioResolution();
    void OnBnClickedRadioResolutionCustom();
    void OnBnClickedRadioResolutionFullhd();
    void OnEnChangeHeight();
    void OnEnChangeWidth();
    void OnOK();

private:
    // The fields get the stored size, the width field the focus with its
    // text selected, and the matching radio button its check.
    void showStoredSize();
    // Fills both fields without running their change handlers.
    void setFieldsSilently(int width, int height);
    void checkMatchingRadio();

    std::unique_ptr<Ui::SetWindowSizeDialog> ui;
    // The size typed last, for the Custom button.
    int customWidth = 0;
    int customHeight = 0;
};
