/*
 * Shows a modal message with one check box and an OK button. The message is composed anew from the
 * key's name on each setHotkeyText, while the box's state lives in the widget itself, so it can
 * still be read after the dialog has closed.
 */
#include "ToolDialogs/ExportHotkeyDialog.h"
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

ExportHotkeyDialog::ExportHotkeyDialog(QWidget* parent) : QDialog(parent)
{
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    setWindowTitle(tr("Export with Hotkey"));
    setModal(true);

    message = new QLabel(this);
    message->setObjectName(QStringLiteral("m_messageLabel"));
    captureCursor = new QCheckBox(tr("include mouse cursor in capture"), this);
    captureCursor->setObjectName(QStringLiteral("m_captureCursorControl"));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    buttons->setCenterButtons(true);

    auto* column = new QVBoxLayout(this);
    column->addWidget(message);
    column->addWidget(captureCursor);
    column->addWidget(buttons);
    // Gives the label a text before any key is named; the parentheses stay empty until then.
    setHotkeyText(QString());
    resize(410, 95);

    // OK accepts; the check box keeps its state whatever the result is.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
}

ExportHotkeyDialog::~ExportHotkeyDialog() = default;

void ExportHotkeyDialog::setHotkeyText(const QString& text)
{
    message->setText(
        tr("Your settings have been saved.\nYou can now press (%1) whenever you want to capture a new image.").arg(text));
}

bool ExportHotkeyDialog::getCaptureCursor() const
{
    return captureCursor->isChecked();
}

void ExportHotkeyDialog::setCaptureCursor(bool capture)
{
    captureCursor->setChecked(capture);
}
