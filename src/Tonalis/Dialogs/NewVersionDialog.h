#pragma once
#include <QDialog>
#include <QString>
#include <memory>

class CheckUpdateThread;
class QLabel;
class QPushButton;

// "Check for new version": asks the update helper through a check thread of
// its own and shows the outcome (a newer version, up to date, or that the
// check failed) with a link to the product's web site. An opener that knows
// a newer version already (the check after start-up) sets it before exec,
// and the dialog shows it without checking again.
//
// Versions are shown as plain text, never as markup. A result that comes
// after the dialog was hidden is dropped; closing the dialog during a check
// ends the helper rather than waiting for it.
class NewVersionDialog : public QDialog
{
    Q_OBJECT

public:
    explicit NewVersionDialog(QWidget* parent);
    ~NewVersionDialog() override;

    // The newer version to show instead of checking; call before exec.
    void setKnownVersion(const QString& version);
    QString getLatestVersion() const { return latestVersion; }
    bool isResultKnown() const { return resultKnown; }

    // Title "New version available" and both versions.
    void showVersions(const QString& ownVersion, const QString& newVersion);

    static const char* downloadPageAddress();
    static const char* homePageAddress();

public slots:
    // Starts the dialog's own check.
    void run();
    // Run from the event loop once the opener had its say: the known
    // version, or the check. Returns 1.
    int OnInitDialog();
    void handleVersionResult(int result, const QString& newVersion);

private:
    void showLink(const char* address, const QString& text);

    QLabel* m_status;
    QLabel* m_downloadLink;
    QPushButton* okButton;
    std::unique_ptr<CheckUpdateThread> thread;
    QString latestVersion;
    bool resultKnown = false;
};

// The notice of a newer version that the check after start-up found: the
// dialog with the version over the window, modal, only while the window
// exists and is visible.
void showNewVersionNoticeOver(QWidget* window, const QString& version);
