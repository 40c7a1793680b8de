#pragma once
#include "Options/ImageExportOptions.h"
#include <QDialog>
#include <QString>

class FileSession;
class MainView;
class MultiOpenGLMdiParentWindow;
class QCheckBox;
class QDialogButtonBox;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QRadioButton;

// "Export Screenshot": what an image export of the main window captures
// (the entire window or chosen parts of the document view), the folder and
// file name of the picture, and whether it is made now or later with the
// screenshot key. The choices go into the engine's image export options;
// the main window does the capture.
//
// The opener sets the view, calls OnInitDialog and runs the dialog; after
// an accepted run isExportRequested tells whether to export at once.
// "Export Now" and "Export with Hotkey" store after checking the input;
// the hotkey route then confirms in "Export with Hotkey", whose cursor box
// is stored however that closes;
// the window's close button stores without checking; Escape stores nothing.
//
// GUI thread only; needs the current engine.
class ExportImageDialog : public QDialog
{
    Q_OBJECT

public:
    // glArea: the main window's OpenGL area (may be null); the size shown
    // follows each new layout it reports.
    explicit ExportImageDialog(QWidget* parent, MultiOpenGLMdiParentWindow* glArea = nullptr);
    ~ExportImageDialog() override;

    // The active document view and its session (either may be null: then
    // nothing is outlined and no name comes from a recording).
    void setView(MainView* view, const FileSession* session);
    // Fills the controls from the stored options.
    virtual void OnInitDialog();
    bool isExportRequested() const { return exportRequested; }

    // The window parts the area list offers, in its order, and the bit of a
    // part in the chosen-parts word.
    static const int offeredParts[9];
    static int windowPartMask(int part);

public slots:
    void OnBnClickedOk();
    void OnBnClickedExportwithhotkey();
    void OnEnChangeImagename();
    void OnEnChangeOutputfolder();
    void OnNMClickExportAreas(QListWidgetItem* item);
    void OnBnClickedSelectAll();
    void OnBnClickedSelectNone();
    void OnBnClickedSelectOutputfolder();
    void OnBnClickedSelectOutputFile();
    void OnEnKillfocusImagename() { checkImageFileExtension(); }
    // Asks for a size and gives it to the main window's frame (entire
    // window) or to the chosen parts, the window growing or shrinking
    // around them. The size field follows when the GL area is laid out anew.
    void OnBnClickedSetwindowsize();
    void OnShowHelp();
    // Horizontally centred on the primary screen's available width; the
    // vertical position stays.
    void centerDialog();
    void refreshImageName();
    void refreshOutputFolder();
    void updateOriginalSize();
    // Raises the dialog over the bounding rectangle it just showed.
    void keepAboveBoundingRect();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void readExportArea();
    // A name without a suffix gets ".png"; true for "png" and "jpg",
    // otherwise a warning and false.
    bool checkImageFileExtension();
    bool validateInput();
    void storeSettings();
    // The folder and file-name fields are at least as wide as the wider
    // text and a "W", as far as the dialog then still fits the screen.
    void fitFieldsToTheirTexts();
    void setFieldText(QLineEdit* field, const QString& text);
    void hideOutline();
    static Options::ImageExportOptions& storedOptions();

    Options::ImageData imageData;
    QString storedExportPath;
    QString storedBaseName;
    bool settingFieldText = false;
    bool exportRequested = true;
    MainView* view = nullptr;
    const FileSession* session = nullptr;

    QRadioButton* entireWindow = nullptr;
    QRadioButton* selectedViews = nullptr;
    QListWidget* areaList = nullptr;
    QLineEdit* sizeField = nullptr;
    QLineEdit* folderField = nullptr;
    QPushButton* folderButton = nullptr;
    QCheckBox* useRecordingFolder = nullptr;
    QLineEdit* nameField = nullptr;
    QPushButton* nameButton = nullptr;
    QCheckBox* useRecordingName = nullptr;
    QDialogButtonBox* buttons = nullptr;
};
