/*
 * Builds a small dialog in code and drives it from the event loop. The constructor only posts
 * OnInitDialog, which either shows a version set beforehand or posts run, and run starts the check
 * thread. The thread's answer comes back as a queued signal to handleVersionResult, which rewrites
 * the status text and the link. The known version is read in that first posted step, so
 * setKnownVersion has to come before control returns to the event loop.
 */
#include "Dialogs/NewVersionDialog.h"
#include "Shell/CheckUpdateThread.h"
#include <QBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

NewVersionDialog::NewVersionDialog(QWidget* parent)
    : QDialog(parent), m_status(new QLabel(this)), m_downloadLink(new QLabel(this)),
      okButton(new QPushButton(tr("OK"), this)), thread(std::make_unique<CheckUpdateThread>(false))
{
    setWindowTitle(tr("Check for new version"));
    resize(334, 136);
    m_status->setObjectName(QStringLiteral("m_status"));
    m_status->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_status->setWordWrap(true);
    m_status->setText(tr("<qt>Checking if a new version is available,<br/>please wait...</qt>"));
    m_downloadLink->setObjectName(QStringLiteral("m_downloadLink"));
    m_downloadLink->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_downloadLink->setWordWrap(false);
    m_downloadLink->setOpenExternalLinks(true);
    m_downloadLink->setText(tr("Download the new version from our web site."));
    // Stays hidden until showLink fills it, so the plain text set above is never shown as it
    // stands.
    m_downloadLink->hide();
    okButton->setObjectName(QStringLiteral("okButton"));

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(okButton);
    buttons->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_status, 1);
    layout->addWidget(m_downloadLink);
    layout->addLayout(buttons);

    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    connect(okButton, &QPushButton::clicked, this, &QDialog::accept);
    // Queued, so the handler runs from the dialog's own event loop whichever thread emits the
    // result. An answer still waiting when the dialog is destroyed is discarded by Qt.
    connect(thread.get(), &CheckUpdateThread::hasResult, this, &NewVersionDialog::handleVersionResult,
            Qt::QueuedConnection);
    // After the opener set a known version, before the first show.
    QTimer::singleShot(0, this, &NewVersionDialog::OnInitDialog);
}

// The thread's destructor ends a running helper and waits for its end.
NewVersionDialog::~NewVersionDialog() = default;

const char* NewVersionDialog::downloadPageAddress()
{
    // Product settings, deliberately not translatable texts: a translation
    // must not be able to send users elsewhere.
    return "https://www.larkspire-video.example/download/";
}

const char* NewVersionDialog::homePageAddress()
{
    return "https://www.larkspire-video.example/";
}

void NewVersionDialog::setKnownVersion(const QString& version)
{
    latestVersion = version;
    resultKnown = true;
}

void NewVersionDialog::showLink(const char* address, const QString& text)
{
    m_downloadLink->setTextFormat(Qt::RichText);
    // Both values go in through one arg call, which fills the two markers in a single pass, so a
    // percent sequence inside the address is left alone. Escaping keeps quotes and angle brackets
    // from breaking the tag.
    m_downloadLink->setText(QStringLiteral("<qt><a href=\"%1\">%2</a></qt>")
                                .arg(QString::fromLatin1(address).toHtmlEscaped(), text.toHtmlEscaped()));
    m_downloadLink->show();
}

int NewVersionDialog::OnInitDialog()
{
    if (resultKnown) {
        showVersions(CheckUpdateThread::programVersion(), latestVersion);
        showLink(downloadPageAddress(), tr("Download the new version from our web site."));
    } else {
        QTimer::singleShot(0, this, &NewVersionDialog::run);
    }
    return 1;
}

void NewVersionDialog::run()
{
    // A thread that has run once counts as finished, so calling run again neither repeats the
    // check nor starts a second one beside it.
    if (!thread->isRunning() && !thread->isFinished())
        thread->startThread();
}

void NewVersionDialog::showVersions(const QString& ownVersion, const QString& newVersion)
{
    setWindowTitle(tr("New version available"));
    m_status->setTextFormat(Qt::PlainText);
    m_status->setText(tr("Your version is %1.\n\nThe latest version is %2.").arg(ownVersion, newVersion));
}

void NewVersionDialog::handleVersionResult(int result, const QString& newVersion)
{
    if (!isVisible())
        return;
    switch (result) {
    case NewVersionChecker::NewerVersion:
        // resultKnown stays false here: it marks a version handed in by setKnownVersion, not one
        // found by the check.
        latestVersion = newVersion;
        showVersions(CheckUpdateThread::programVersion(), newVersion);
        showLink(downloadPageAddress(), tr("Download the new version from our web site."));
        break;
    case NewVersionChecker::UpToDate:
        m_status->setTextFormat(Qt::PlainText);
        m_status->setText(tr("You already have the latest version (%1).").arg(CheckUpdateThread::programVersion()));
        break;
    case NewVersionChecker::UnusableReply:
        showLink(homePageAddress(), tr("Please look for a new version on our web site."));
        m_status->setTextFormat(Qt::PlainText);
        m_status->setText(tr("There was a problem while checking for a new version.\n"
                             "Check your internet connection and try again."));
        break;
    default:
        break;
    }
}

void showNewVersionNoticeOver(QWidget* window, const QString& version)
{
    if (!window || !window->isVisible())
        return;
    NewVersionDialog dialog(window);
    dialog.setKnownVersion(version);
    // The zero timer set in the constructor first fires inside this loop, when the version above
    // is already in place.
    dialog.exec();
}
