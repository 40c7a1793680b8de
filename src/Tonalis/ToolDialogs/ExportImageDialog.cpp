/*
 * Lets the user choose the part of the window to picture and the image file's name and folder, and
 * turns this into the stored export options. The widgets hold the input and imageData is the
 * working record: OnInitDialog fills it from the stored options, readExportArea renews its area
 * from the widgets, and storeSettings writes it back. Changes of the area go through
 * updateOriginalSize, which shows the size and has the view draw an outline. setView has to come
 * before OnInitDialog, which already uses the view and the session. Both export buttons read,
 * check and store before they accept, and exportRequested tells them apart.
 */
#include "ToolDialogs/ExportImageDialog.h"
#include "Engine/AppEngine.h"
#include "Sessions/FileSession.h"
#include "Settings/HotkeyTable.h"
#include "Shell/ProfileSections.h"
#include "Shell/WebHelp.h"
#include "ToolDialogs/ExportHotkeyDialog.h"
#include "ToolDialogs/ExportNames.h"
#include "ToolDialogs/ScreenCapture.h"
#include "ToolDialogs/WindowPartNames.h"
#include "ToolDialogs/WindowSizeDialog.h"
#include "Ui/MainView.h"
#include "Window/MultiOpenGLMdiParentWindow.h"
#include <QCheckBox>
#include <QCloseEvent>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGuiApplication>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// The bit of each window part in the chosen-parts word, by part index.
constexpr int partMasks[windowPartCount] = {0x1,   0x2,   0x4,   0x8,       0x10,      0x20,   0x40,    0x80,      0x100,
                                            0x200, 0x400, 0x80000, 0x800, 0x1000000, 0x2000000, 0x4000, 0x10000, 0x4000000};

// Empty when the screenshot command has no key. The constructor uses it for a button text, and the
// hotkey export asks again at the click.
QString screenshotKeyText()
{
    const QKeySequence key = HotkeyTable::getInstance().getKey(HotkeyTable::screenshotCommand, 0);
    return key.toString(QKeySequence::NativeText);
}

QPushButton* makeLinkButton(const QString& text, const QString& name, QWidget* parent)
{
    auto* button = new QPushButton(text, parent);
    button->setObjectName(name);
    button->setFlat(true);
    QFont bold = button->font();
    bold.setBold(true);
    button->setFont(bold);
    return button;
}

// Returns 0 without a primary screen; fitFieldsToTheirTexts then sets no upper limit and
// centerDialog moves to the left edge.
int availableScreenWidth()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry().width() : 0;
}

} // namespace

// Part indexes in the order of the list's rows. They must stay below windowPartCount: a row for
// any other index would get the mask 0, and ticking it would choose nothing.
const int ExportImageDialog::offeredParts[9] = {13, 14, 17, 3, 7, 0, 1, 15, 16};

// The bit cannot be computed from the index: part 3 has 0x8, but part 11 has 0x80000 and part 13
// has 0x1000000. An index outside the table gives 0, which adds nothing to a chosen-parts word.
int ExportImageDialog::windowPartMask(int part)
{
    return part >= 0 && part < windowPartCount ? partMasks[part] : 0;
}

// Returns a reference into the current engine's options, so assigning to the result changes the
// options themselves. There must be a current engine, as the pointer is used untested.
Options::ImageExportOptions& ExportImageDialog::storedOptions()
{
    return AppEngine::getCurrent()->getImageExportOptions();
}

// Builds and connects the widgets; their contents come later, from OnInitDialog.
ExportImageDialog::ExportImageDialog(QWidget* parent, MultiOpenGLMdiParentWindow* glArea) : QDialog(parent)
{
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    setWindowTitle(tr("Export Screenshot"));
    setModal(true);

    auto* area = new QGroupBox(tr("Export Area"), this);
    // The two radio buttons share a parent and so exclude each other, which lets readExportArea
    // tell the mode from this one alone.
    entireWindow = new QRadioButton(tr("entire window"), area);
    entireWindow->setObjectName(QStringLiteral("m_exportEntireWindowControl"));
    selectedViews = new QRadioButton(tr("selected views:"), area);
    selectedViews->setObjectName(QStringLiteral("m_exportSelectedViewsControl"));
    areaList = new QListWidget(area);
    areaList->setObjectName(QStringLiteral("m_exportAreasControl"));
    // No scroll bar is needed because OnInitDialog makes the list as high as all its rows.
    areaList->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    QPushButton* all = makeLinkButton(tr("All"), QStringLiteral("m_checkAllLabel"), area);
    QPushButton* none = makeLinkButton(tr("None"), QStringLiteral("m_checkNoneLabel"), area);
    sizeField = new QLineEdit(area);
    sizeField->setObjectName(QStringLiteral("m_originalSizeControl"));
    sizeField->setReadOnly(true);

    auto* check = new QHBoxLayout;
    check->addWidget(new QLabel(tr("Check:"), area));
    check->addWidget(all);
    check->addWidget(none);
    check->addStretch(1);
    auto* setSize = new QPushButton(tr("Set size..."), area);
    setSize->setObjectName(QStringLiteral("m_setSizeControl"));
    auto* size = new QHBoxLayout;
    size->addWidget(new QLabel(tr("Image Size:"), area));
    size->addWidget(sizeField, 1);
    size->addWidget(setSize);
    auto* areaColumn = new QVBoxLayout(area);
    areaColumn->addWidget(entireWindow);
    areaColumn->addWidget(selectedViews);
    areaColumn->addWidget(areaList);
    areaColumn->addLayout(check);
    areaColumn->addLayout(size);

    auto* output = new QGroupBox(tr("Output Image File"), this);
    folderField = new QLineEdit(output);
    folderField->setObjectName(QStringLiteral("m_outputFolderControl"));
    folderButton = new QPushButton(tr("..."), output);
    folderButton->setObjectName(QStringLiteral("m_selectOutputFolderControl"));
    useRecordingFolder = new QCheckBox(tr("use location of current recording"), output);
    useRecordingFolder->setObjectName(QStringLiteral("m_useRecordingFolderControl"));
    nameField = new QLineEdit(output);
    nameField->setObjectName(QStringLiteral("m_imageNameCtrl"));
    nameButton = new QPushButton(tr("..."), output);
    nameButton->setObjectName(QStringLiteral("m_selectFilenameControl"));
    useRecordingName = new QCheckBox(tr("use name of current recording"), output);
    useRecordingName->setObjectName(QStringLiteral("m_useFilenameControl"));
    auto* grid = new QGridLayout(output);
    grid->addWidget(new QLabel(tr("Output Folder:"), output), 0, 0);
    grid->addWidget(folderField, 0, 1);
    grid->addWidget(folderButton, 0, 2);
    grid->addWidget(useRecordingFolder, 1, 1);
    grid->addWidget(new QLabel(tr("Filename:"), output), 3, 0);
    grid->addWidget(nameField, 3, 1);
    grid->addWidget(nameButton, 3, 2);
    grid->addWidget(useRecordingName, 4, 1);

    // No Cancel: Escape and the close button end the dialog.
    buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Yes | QDialogButtonBox::Help, this);
    buttons->button(QDialogButtonBox::Ok)->setText(tr("Export Now"));
    const QString key = screenshotKeyText();
    buttons->button(QDialogButtonBox::Yes)->setText(tr("Export with Hotkey (%1)").arg(key.isEmpty() ? tr("none") : key));

    auto* column = new QVBoxLayout(this);
    column->addWidget(area);
    column->addWidget(output);
    column->addWidget(buttons);
    resize(833, 455);

    // The button box's own accept and reject are not connected: both export
    // buttons check the input before the dialog ends.
    connect(buttons->button(QDialogButtonBox::Ok), &QPushButton::clicked, this, &ExportImageDialog::OnBnClickedOk);
    connect(buttons->button(QDialogButtonBox::Yes), &QPushButton::clicked, this,
            &ExportImageDialog::OnBnClickedExportwithhotkey);
    // textChanged also fires when code sets the text, unlike the clicked signals used for the
    // boxes and radio buttons. setFieldText therefore raises a flag that the change slots test.
    connect(nameField, &QLineEdit::textChanged, this, &ExportImageDialog::OnEnChangeImagename);
    connect(nameField, &QLineEdit::editingFinished, this, &ExportImageDialog::OnEnKillfocusImagename);
    connect(folderField, &QLineEdit::textChanged, this, &ExportImageDialog::OnEnChangeOutputfolder);
    connect(areaList, &QListWidget::itemClicked, this, &ExportImageDialog::OnNMClickExportAreas);
    connect(entireWindow, &QRadioButton::clicked, this, &ExportImageDialog::updateOriginalSize);
    connect(selectedViews, &QRadioButton::clicked, this, &ExportImageDialog::updateOriginalSize);
    connect(all, &QPushButton::clicked, this, &ExportImageDialog::OnBnClickedSelectAll);
    connect(none, &QPushButton::clicked, this, &ExportImageDialog::OnBnClickedSelectNone);
    connect(folderButton, &QPushButton::clicked, this, &ExportImageDialog::OnBnClickedSelectOutputfolder);
    connect(nameButton, &QPushButton::clicked, this, &ExportImageDialog::OnBnClickedSelectOutputFile);
    connect(useRecordingName, &QCheckBox::clicked, this, &ExportImageDialog::refreshImageName);
    connect(useRecordingFolder, &QCheckBox::clicked, this, &ExportImageDialog::refreshOutputFolder);
    connect(setSize, &QPushButton::clicked, this, &ExportImageDialog::OnBnClickedSetwindowsize);
    connect(buttons, &QDialogButtonBox::helpRequested, this, &ExportImageDialog::OnShowHelp);
    // The size shown follows the window while the dialog is open: the GL
    // area reports every new size it lays its panes out for.
    if (glArea)
        connect(glArea, &MultiOpenGLMdiParentWindow::resized, this, &ExportImageDialog::updateOriginalSize);
}

ExportImageDialog::~ExportImageDialog()
{
    // Deleting the focused name field ends its editing, and its slot would
    // then run on a dialog that is half destroyed.
    nameField->disconnect(this);
    folderField->disconnect(this);
    // An outline drawn while the dialog was open would otherwise stay in the view. The view must
    // still exist at this point.
    hideOutline();
}

// Neither object is owned, and either may be null: without a view there is no outline and no size
// of selected views, and without a session the stored audio file path is empty.
void ExportImageDialog::setView(MainView* activeView, const FileSession* activeSession)
{
    view = activeView;
    session = activeSession;
}

// Fills the widgets from the stored options. The rows must be ticked before updateOriginalSize
// runs, because that rebuilds sourceWindows from the ticks; with an empty list the stored choice
// of parts would be lost.
void ExportImageDialog::OnInitDialog()
{
    const Options::ImageExportOptions& options = storedOptions();
    // A copy, so what the user changes stays out of the stored options until storeSettings runs.
    imageData = options.templateData;
    (imageData.sourceMode == 1 ? selectedViews : entireWindow)->setChecked(true);

    areaList->clear();
    for (int part : offeredParts) {
        auto* item = new QListWidgetItem(getWindowPartName(part), areaList);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        // A stored word of 0x88, for example, ticks the rows of parts 3 (0x8) and 7 (0x80).
        item->setCheckState((imageData.sourceWindows & windowPartMask(part)) != 0 ? Qt::Checked : Qt::Unchecked);
        // The row carries its own mask, so readExportArea needs no way back from the row to the
        // part index.
        item->setData(Qt::UserRole, windowPartMask(part));
    }

    // Kept beside the fields, because a ticked box can fill a field with the recording's folder or
    // name and a later refresh needs the stored values again.
    storedExportPath = options.exportPath;
    storedBaseName = imageData.baseName;
    useRecordingName->setChecked(imageData.useRecordingFilename);
    useRecordingFolder->setChecked(imageData.useRecordingFolder);
    refreshOutputFolder();
    refreshImageName();
    updateOriginalSize();

    const QString name = nameField->text();
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    // Selects the name without its extension, so that typing replaces just that: in "take1.png"
    // the dot is at 5 and "take1" is selected. A name without a dot (-1) or with its only dot in
    // front (0) is left unselected.
    if (dot > 0) {
        nameField->setSelection(0, dot);
        nameField->setFocus(Qt::OtherFocusReason);
    }
    if (areaList->count() > 0)
        areaList->setFixedHeight((areaList->sizeHintForRow(0) + 1) * areaList->count());
    // Comes after the list's height is fixed, since the layout's hint includes it. From here on
    // only the width can change.
    setFixedHeight(layout()->sizeHint().height());
    fitFieldsToTheirTexts();
    // Once shown: the window manager may place the dialog when it maps it.
    QTimer::singleShot(0, this, &ExportImageDialog::centerDialog);
}

// Gives both fields one minimum width that shows the longer of the two texts, cut down where the
// dialog would become wider than the screen.
void ExportImageDialog::fitFieldsToTheirTexts()
{
    // Laid out at the dialog's present size although it is not shown yet,
    // so that the fields have the widths the user will see: a hidden
    // widget lays out its own children only once it is shown.
    layout()->activate();
    layout()->setGeometry(rect());
    for (QWidget* child : findChildren<QWidget*>()) // parents before their children
        if (child->layout())
            child->layout()->setGeometry(child->rect());
    // What the dialog needs beside a field at the least: the other columns
    // may need a little more at their own minimum than they have now.
    const int aroundAtLeast = layout()->totalMinimumSize().width()
                              - std::max(folderField->minimumSizeHint().width(), nameField->minimumSizeHint().width());

    // One set of metrics serves both fields, which holds as long as they use the same font.
    const QFontMetrics metrics(folderField->font());
    const int widestText = std::max(metrics.horizontalAdvance(folderField->text()),
                                    metrics.horizontalAdvance(nameField->text()));
    // The text's width leaves out the field's frame and margins; the extra "W" gives room for
    // them.
    int minimum = widestText + metrics.horizontalAdvance(QLatin1Char('W'));
    // The dialog around the fields must still fit on the screen.
    const int around = std::max(width() - std::max(folderField->width(), nameField->width()), aroundAtLeast);
    // Example: with a widest text of 500 and a "W" of 12, minimum is 512. If 233 is needed around
    // the field and the screen offers 700, then 233 + 512 = 745 is too wide and minimum drops to
    // 467.
    const int available = availableScreenWidth();
    if (available > 0 && around + minimum > available)
        minimum = std::max(0, available - around);
    folderField->setMinimumWidth(minimum);
    nameField->setMinimumWidth(minimum);
}

// Changes only the horizontal place and keeps the y the window already has. On a screen 1920 wide,
// a dialog of 833 goes to (1920 - 833) / 2 = 543; one wider than the screen starts at 0 instead of
// a negative x.
void ExportImageDialog::centerDialog()
{
    move(std::max(0, (availableScreenWidth() - width()) / 2), y());
}

// Brings the area part of imageData up to date: mode, window frame and chosen parts. It leaves ecx
// and ecy alone; those are set in updateOriginalSize. Callers that test or use the area run this
// first.
void ExportImageDialog::readExportArea()
{
    imageData.sourceMode = entireWindow->isChecked() ? 0 : 1;
    const QRect frame = ScreenCapture::windowFrameBounds(parentWidget());
    imageData.x = frame.x();
    imageData.y = frame.y();
    imageData.cx = frame.width();
    imageData.cy = frame.height();
    // Collected in both modes, so the ticks are kept even when the entire window is exported.
    // Ticked rows for parts 0 and 1 give 0x1 | 0x2 = 0x3.
    int chosen = 0;
    for (int row = 0; row < areaList->count(); ++row) {
        const QListWidgetItem* item = areaList->item(row);
        if (item->checkState() == Qt::Checked)
            chosen |= item->data(Qt::UserRole).toInt();
    }
    imageData.sourceWindows = chosen;
}

// Shows the size of the picture to come, records it in ecx and ecy, and moves the outline to
// match. For selected views without a view nothing can be measured, so the field and the recorded
// size stay as they were.
void ExportImageDialog::updateOriginalSize()
{
    readExportArea();
    if (imageData.sourceMode == 1) {
        if (!view)
            return;
        // Starts as a rectangle of 0 by 0, so if nothing is filled in the size reads "empty".
        QRect parts;
        view->getViewPartsRect(imageData.sourceWindows, &parts, nullptr);
        if (parts.width() < 1 || parts.height() < 1)
            sizeField->setText(tr("empty"));
        else
            sizeField->setText(QStringLiteral("%1x%2").arg(parts.width()).arg(parts.height()));
        imageData.ecx = parts.width();
        imageData.ecy = parts.height();
        view->drawBoundingRect(parts);
        keepAboveBoundingRect();
        return;
    }
    sizeField->setText(QStringLiteral("%1x%2").arg(imageData.cx).arg(imageData.cy));
    imageData.ecx = imageData.cx;
    imageData.ecy = imageData.cy;
    if (view)
        view->drawBoundingRect(QRect(imageData.x, imageData.y, imageData.cx, imageData.cy));
    keepAboveBoundingRect();
}

void ExportImageDialog::keepAboveBoundingRect()
{
    // The rectangle is stacked under the active modal dialog, which, right
    // after "Set size..." was accepted, can still be the size dialog: this
    // dialog would then lie under the rectangle it shows.
    if (isVisible())
        raise();
}

// Any click on a row switches to the selected views, even one beside the check box that changes no
// tick. setChecked emits no clicked signal, so the size has to be updated explicitly.
void ExportImageDialog::OnNMClickExportAreas(QListWidgetItem*)
{
    selectedViews->setChecked(true);
    updateOriginalSize();
}

void ExportImageDialog::OnBnClickedSelectAll()
{
    // Silences the list's own signals while its rows change; the size and the outline are worked
    // out once, after the last row.
    const QSignalBlocker blocker(areaList);
    for (int row = 0; row < areaList->count(); ++row)
        areaList->item(row)->setCheckState(Qt::Checked);
    selectedViews->setChecked(true);
    updateOriginalSize();
}

// Leaves the mode at selected views with no part chosen, a state that validateInput refuses until
// a row is ticked or the entire window is chosen.
void ExportImageDialog::OnBnClickedSelectNone()
{
    const QSignalBlocker blocker(areaList);
    for (int row = 0; row < areaList->count(); ++row)
        areaList->item(row)->setCheckState(Qt::Unchecked);
    selectedViews->setChecked(true);
    updateOriginalSize();
}

// Sets a text without it counting as the user's edit. textChanged arrives while setText is still
// running, so the flag covers the slot; without it a refresh would untick the very box that asked
// for it.
void ExportImageDialog::setFieldText(QLineEdit* field, const QString& text)
{
    settingFieldText = true;
    field->setText(text);
    settingFieldText = false;
}

// An edited name is no longer the recording's, so the box is cleared. This emits no clicked
// signal, so refreshImageName does not run and the edit stays in the field.
void ExportImageDialog::OnEnChangeImagename()
{
    if (!settingFieldText)
        useRecordingName->setChecked(false);
}

void ExportImageDialog::OnEnChangeOutputfolder()
{
    if (!settingFieldText)
        useRecordingFolder->setChecked(false);
}

// Replaces whatever the field holds with a name for the box's present state; it runs when the
// dialog is filled and when the user clicks the box.
void ExportImageDialog::refreshImageName()
{
    setFieldText(nameField, makeExportFileName(session, storedBaseName, useRecordingName->isChecked(), QStringLiteral("png")));
}

void ExportImageDialog::refreshOutputFolder()
{
    setFieldText(folderField, makeExportFolder(session, storedExportPath, useRecordingFolder->isChecked()));
}

void ExportImageDialog::OnBnClickedSelectOutputfolder()
{
    // Qt returns the folder with forward slashes while the field shows native separators, so it is
    // converted before the comparison. Choosing the same folder again leaves the recording box as
    // it is.
    const QString chosen = QFileDialog::getExistingDirectory(this, tr("Select Folder"), folderField->text(),
                                                             QFileDialog::ShowDirsOnly);
    if (chosen.isEmpty() || QDir::toNativeSeparators(chosen) == folderField->text())
        return;
    folderField->setText(QDir::toNativeSeparators(chosen));
    useRecordingFolder->setChecked(false);
}

void ExportImageDialog::OnBnClickedSelectOutputFile()
{
    const QString chosen =
        QFileDialog::getSaveFileName(this, tr("Save As"), folderField->text(), tr("Images (*.png *.jpg)"));
    if (chosen.isEmpty())
        return;
    const QFileInfo file(chosen);
    // These texts are set without setFieldText, so they count as edits: a field whose text really
    // changes unticks its recording box.
    nameField->setText(file.fileName());
    folderField->setText(QDir::toNativeSeparators(file.absolutePath()));
    // Adds a missing extension or warns about a wrong one right away. The result is not needed
    // here, as validateInput checks again before an export.
    checkImageFileExtension();
}

// Completes or checks the name in the field: "shot" becomes "shot.png", "a.b.jpg" passes because
// the last suffix counts, and "shot.bmp" brings the warning. The comparison is case-sensitive.
bool ExportImageDialog::checkImageFileExtension()
{
    const QString name = nameField->text();
    if (!name.contains(QLatin1Char('.')) || QFileInfo(name).suffix().isEmpty()) {
        nameField->setText(name + QStringLiteral(".png"));
        return true;
    }
    const QString suffix = QFileInfo(name).suffix();
    if (suffix == QLatin1String("png") || suffix == QLatin1String("jpg"))
        return true;
    QMessageBox::warning(this, tr("Error"), tr("Please choose '.png' or '.jpg' as image file extension."));
    return false;
}

// Tests imageData for the area, so readExportArea must have run just before. The extension comes
// last because that check may change the name field, which earlier failures leave untouched.
bool ExportImageDialog::validateInput()
{
    if (folderField->text().isEmpty() || nameField->text().isEmpty()) {
        QMessageBox::warning(this, tr("Error"), tr("Please specify a folder for exporting images."));
        return false;
    }
    if (imageData.sourceMode == 1 && imageData.sourceWindows == 0) {
        QMessageBox::warning(this, tr("Error"), tr("Please select a window area to be exported."));
        return false;
    }
    return checkImageFileExtension();
}

// Works on a copy of the stored options and writes it back in one assignment at the end. It checks
// nothing itself; the export buttons call validateInput beforehand.
void ExportImageDialog::storeSettings()
{
    Options::ImageExportOptions copy = storedOptions();
    readExportArea();
    imageData.loadedAudioFile = session ? session->getFilePath() : QString();
    imageData.useRecordingFolder = useRecordingFolder->isChecked();
    imageData.useRecordingFilename = useRecordingName->isChecked();
    // The settings in force, so that the picture can be made again alike.
    registerProfileSections(imageData.profile, ProfileKind::ExportedImage);
    imageData.profile.writeRegisteredRecords(true, true);
    // With the box ticked the field shows the recording's folder, so the user's own stored path is
    // kept for the time the box is cleared. The base name below follows the same rule.
    if (!useRecordingFolder->isChecked())
        copy.exportPath = folderField->text();
    if (!useRecordingName->isChecked())
        imageData.baseName = bareExportName(nameField->text());
    // Uses the name in the field whether or not the box is ticked, so it can differ from baseName.
    imageData.resetOutputInstances(bareExportName(nameField->text()));
    // OnInitDialog starts from templateData, so this record is also what the dialog shows when it
    // is filled again.
    copy.templateData = imageData;
    copy.currentData = imageData;
    storedOptions() = copy;
}

void ExportImageDialog::hideOutline()
{
    if (view)
        view->hideBoundingRect();
}

// The order matters: the area is read before it is checked, and the options and exportRequested
// are set before accept, which emits its signals at once. A failed check leaves the dialog open
// and the stored options unchanged.
void ExportImageDialog::OnBnClickedOk()
{
    readExportArea();
    if (!validateInput())
        return;
    storeSettings();
    hideOutline();
    exportRequested = true;
    accept();
}

void ExportImageDialog::OnBnClickedExportwithhotkey()
{
    if (screenshotKeyText().isEmpty()) {
        QMessageBox::warning(this, tr("No Hotkey set"),
                             tr("No Screenshot Hotkey has been set. You cannot setup a hotkey screenshot until set "
                                "one in Options -> Keyboard Shortcuts."));
        return;
    }
    readExportArea();
    if (!validateInput())
        return;
    storeSettings();
    hideOutline();
    // Marks that this way of ending asks for no picture now.
    exportRequested = false;
    accept();

    const QString key = screenshotKeyText();
    // This dialog is already hidden by accept, so the confirmation belongs to the parent window.
    // Its exec blocks inside this slot, so this object must live until the confirmation is closed.
    ExportHotkeyDialog confirmation(parentWidget());
    confirmation.setCaptureCursor(storedOptions().captureCursor);
    confirmation.setHotkeyText(key.isEmpty() ? tr("none") : key);
    confirmation.exec();
    // Kept whichever way the confirmation was closed.
    storedOptions().captureCursor = confirmation.getCaptureCursor();
}

// Resizes the main window so that the exported area gets the wanted size. The size field is not
// set here; when a GL area was given, its resized signal brings the new size back through
// updateOriginalSize.
void ExportImageDialog::OnBnClickedSetwindowsize()
{
    SetWindowSizeDialog sizeDialog(this);
    if (sizeDialog.exec() != QDialog::Accepted)
        return;
    const int width = sizeDialog.getWidth();
    const int height = sizeDialog.getHeight();
    QWidget* main = parentWidget() ? parentWidget()->window() : nullptr;
    // A field that holds no positive number names no size.
    if (!main || width < 1 || height < 1)
        return;
    readExportArea();
    if (imageData.sourceMode == 0) {
        // For the entire window the size is that of its frame, which also moves to the position 0,
        // 0.
        ScreenCapture::setWindowFrameBounds(main, QRect(0, 0, width, height));
        return;
    }
    if (!view)
        return;
    // Example: the window is 1200 by 800, the parts 900 by 600 and 1000 by 700 is wanted. The
    // window becomes 1000 + 1200 - 900 = 1300 by 700 + 800 - 600 = 900.
    QRect parts;
    view->getViewPartsRect(imageData.sourceWindows, &parts, nullptr);
    // The window grows or shrinks by what the chosen parts lack.
    if (parts.width() > 0 && parts.height() > 0)
        main->resize(width + main->width() - parts.width(), height + main->height() - parts.height());
}

void ExportImageDialog::OnShowHelp()
{
    showWebHelp(QStringLiteral("main_export_images.html"));
}

// Closing the window keeps the choices as well, without the checks of the export buttons. They are
// stored before the base class handles the event and ends the dialog.
void ExportImageDialog::closeEvent(QCloseEvent* event)
{
    storeSettings();
    QDialog::closeEvent(event);
}
