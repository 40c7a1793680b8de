/*
 * Turns a range and a stored level into the dialog's texts and turns the chosen text back into a
 * number. The constructor copies the range and the stored level out of the session before
 * OnInitDialog formats them. On acceptance OnOK parses the selected proposal into targetLevelDb
 * and writes it to an options record. formatLevel writes the selected text as well as the list
 * entries, so the lookup by text succeeds.
 */
#include "ToolDialogs/NormalizeDialog.h"
#include "Analysis/WaveViewModelInput.h"
#include "Audio/PeakPyramid.h"
#include "Engine/AppEngine.h"
#include "Options/QuillonOptions.h"
#include "Sessions/FileSession.h"
#include "Util/FrameNumberFormatter.h"
#include "ui_NormalizeDialog.h"
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <cmath>
#include <set>

namespace {

// What the dialog proposes when no usable level is stored.
constexpr double defaultNormalizeLevelDb = -0.5;

// The room the time texts of the range label get.
constexpr int normalizeTimeTextCapacity = 80;
constexpr int normalizeTimeDecimals = 3;

} // namespace

// The members are filled before OnInitDialog, which shows them. Called from a constructor, that
// virtual call runs this class's version, never a subclass's override.
NormalizeDialog::NormalizeDialog(FileSession* session, QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::NormalizeDialog>()), session(session)
{
    if (session) {
        const FrameRange range = session->getSelectionOrFileRange();
        rangeStart = range.start;
        rangeEnd = range.end;
        if (const Options::QuillonOptions* options = session->getOptions())
            targetLevelDb = options->normalizeToDB;
    }
    ui->setupUi(this);
    OnInitDialog();
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
}

// Defaulted here because the unique_ptr must see the complete Ui class to delete it.
NormalizeDialog::~NormalizeDialog() = default;

QLabel* NormalizeDialog::getTimeRangeLabel() const { return ui->m_timeRangeLabel; }
QLineEdit* NormalizeDialog::getCurrentAmplitudeCtrl() const { return ui->m_currentAmplitudeCtrl; }
QComboBox* NormalizeDialog::getNewAmplitudeCtrl() const { return ui->m_newAmplitudeCtrl; }

QString NormalizeDialog::formatLevel(double dB)
{
    // QString::asprintf writes numbers in the C locale.
    return QString::asprintf("%.1f dB", dB);
}

QStringList NormalizeDialog::proposals(double storedDb)
{
    // Plain character order, as the texts compare.
    std::set<QString> texts;
    // The set sorts and drops duplicates: a stored -0.5 adds nothing, while -12 gives "-12.0 dB",
    // which lands between "-1.0 dB" and "-2.0 dB".
    for (double dB : {-0.1, -0.5, -1.0, -2.0, -3.0})
        texts.insert(formatLevel(dB));
    if (std::isfinite(storedDb))
        texts.insert(formatLevel(storedDb));
    return QStringList(texts.begin(), texts.end());
}

double NormalizeDialog::leadingNumber(const QString& text)
{
    // For "-0.5 dB" the scan stops at the space and converts "-0.5". "-inf dB" leaves just "-",
    // whose conversion fails and yields 0.
    int end = 0;
    if (end < text.size() && (text[end] == QLatin1Char('-') || text[end] == QLatin1Char('+')))
        ++end;
    while (end < text.size() && (text[end].isDigit() || text[end] == QLatin1Char('.')))
        ++end;
    bool ok = false;
    const double value = QLocale::c().toDouble(text.leftRef(end), &ok);
    return ok ? value : 0.0;
}

void NormalizeDialog::OnInitDialog()
{
    if (session) {
        const WaveViewModelInput* wave = session->getWaveViewModelInput();
        const double secondsPerFrame = wave ? wave->secondsPerFrame : session->getSecondsPerFrame();
        const FrameNumberFormatter& formatter = session->getTimeFormatter();
        QString start;
        QString end;
        formatter.format(start, normalizeTimeTextCapacity, normalizeTimeDecimals, rangeStart * secondsPerFrame, false);
        formatter.format(end, normalizeTimeTextCapacity, normalizeTimeDecimals, rangeEnd * secondsPerFrame, true);
        ui->m_timeRangeLabel->setText(tr("Normalizing time range %1 to %2.").arg(start, end));

        // A silent range has no level: minus infinity, which the session
        // then leaves alone.
        const PeakPyramid* peaks = session->getPeakData();
        // A peak of 0.5 shows as "-6.0 dB", since 20 * log10(0.5) is about -6.02.
        const float peak = peaks && rangeStart < rangeEnd ? peaks->getMaxAbsAmplitude({rangeStart, rangeEnd}) : 0.0f;
        ui->m_currentAmplitudeCtrl->setText(formatLevel(20.0 * std::log10(double(peak))));
    }

    const bool usable = std::isfinite(targetLevelDb);
    ui->m_newAmplitudeCtrl->addItems(proposals(targetLevelDb));
    ui->m_newAmplitudeCtrl->setCurrentIndex(
        ui->m_newAmplitudeCtrl->findText(formatLevel(usable ? targetLevelDb : defaultNormalizeLevelDb)));

    connect(this, &QDialog::accepted, this, &NormalizeDialog::OnOK);
}

void NormalizeDialog::OnOK()
{
    // The text holds one decimal, so a stored -0.54, listed as "-0.5 dB", comes back as -0.5.
    targetLevelDb = leadingNumber(ui->m_newAmplitudeCtrl->currentText());
    AppEngine* engine = AppEngine::getCurrent();
    // The engine's record is preferred; the session's is the fallback when no engine is running.
    Options::QuillonOptions* options =
        engine && engine->hasImplementation() ? &engine->getOptions() : (session ? session->getOptions() : nullptr);
    if (options)
        options->normalizeToDB = targetLevelDb;
}
