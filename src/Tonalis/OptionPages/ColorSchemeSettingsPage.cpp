/*
 * Loads the dynamic-range controls from the options and passes the user's changes on to the page.
 * Set-up writes the values first and connects the signals last, so loading calls none of the
 * page's slots. Afterwards each slot forwards to the page method of the same name, which reads the
 * controls back through form(); the tab itself writes no options.
 */
#include "OptionPages/ColorSchemeSettingsPage.h"
#include "Engine/AppEngine.h"
#include "Options/QuillonOptions.h"
#include "OptionPages/ColorSchemeDialog.h"
#include "Sessions/FileSession.h"
#include "Text/StringTable.h"
#include "Widgets/IconTiles.h"
#include "ui_ColorSchemeSettingsPage.h"
#include <QFontMetrics>
#include <cmath>

namespace {

AppEngine& settingsTabEngine()
{
    AppEngine* current = AppEngine::getCurrent();
    return current ? *current : AppEngine::getInstance();
}

// The tiles of the calibration strip shown beside the two labels.
constexpr int brightnessTile = 1;
constexpr int contrastTile = 2;
constexpr int tilePixels = 256;

// The spin boxes' unit.
QString decibelSuffix()
{
    return StringTable::textOf(547, QStringLiteral(" dB"));
}

} // namespace

ColorSchemeSettingsPage::ColorSchemeSettingsPage(ColorSchemeDialog* page, QWidget* parent)
    : QWidget(parent), ui(std::make_unique<Ui::ColorSchemeSettingsPage>()), m_page(page)
{
    ui->setupUi(this);
    OnInitDialog();
}

ColorSchemeSettingsPage::~ColorSchemeSettingsPage() = default;

// Without an active file session, or when its pointer is null, the result is 0 dB, which is also
// the upper limit given to the brightness box.
double ColorSchemeSettingsPage::currentPeakDb()
{
    AppEngine& engine = settingsTabEngine();
    if (!engine.hasActiveFileSession())
        return 0.0;
    FileSession* session = engine.getActiveFileSession();
    return session ? session->getMaxLevelDb() : 0.0;
}

// Called from the constructor, where a virtual call runs this class's version even if a derived
// class overrides it.
void ColorSchemeSettingsPage::OnInitDialog()
{
    Options::QuillonOptions& options = settingsTabEngine().getOptions();
    const Options::AnalyzerData& analyzer = options.analyzerData;
    ui->m_useCurrentPeak->setChecked(options.useCurrentPeakAsColorMapTop);

    // The links mirror each box and its button both ways; the values follow.
    const QString suffix = decibelSuffix();
    ui->m_colorMapTop->linkButton(ui->m_colorMapTopBtn, -100.0, 0.0, analyzer.colorMapTop,
                                  NumericEditSpinBox::NoUnit, 0, 1.0, false);
    ui->m_colorMapTop->setSuffix(suffix);
    // Taken from the options before the peak can replace the box's value, so that switching the
    // peak off has a level to return to.
    m_savedBrightness = static_cast<int>(analyzer.colorMapTop);
    // Sets the same state as the page's OnBnClickedUsecurrentpeak, which cannot run here because
    // the check box is not connected yet. Keep the two in step.
    if (ui->m_useCurrentPeak->isChecked()) {
        ui->m_colorMapTop->setValue(currentPeakDb());
        ui->m_colorMapTop->setReadOnly(true);
        ui->m_colorMapTopBtn->setEnabled(false);
    } else {
        ui->m_colorMapTop->setValue(m_savedBrightness);
    }

    ui->m_colorMapRange->linkButton(ui->m_colorMapRangeBtn, 5.0, 200.0, analyzer.colorMapRange,
                                    NumericEditSpinBox::NoUnit, 0, 1.0, false);
    ui->m_colorMapRange->setSuffix(suffix);

    registerIconStrips();
    const QPixmap strip = loadIconTiles(QStringLiteral(":/res/hiresCalibration@2x.png"));
    // The icons are as tall as a line of the label's text: a font height of 16 gives 16 by 16
    // pixels.
    const int side = QFontMetrics(ui->m_labelMax->font()).height();
    ui->m_labelMaxPixmap->setFixedSize(side, side);
    ui->m_labelRangePixmap->setFixedSize(side, side);
    // Takes the tile at its full 256 pixels and shrinks it smoothly to the label's size.
    const auto tileIcon = [&](int tile) {
        return iconFromTile(strip, tile)
            .pixmap(tilePixels, tilePixels)
            .scaled(side, side, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    };
    m_brightnessIcon = tileIcon(brightnessTile);
    m_contrastIcon = tileIcon(contrastTile);
    ui->m_labelMaxPixmap->setPixmap(m_brightnessIcon);
    ui->m_labelRangePixmap->setPixmap(m_contrastIcon);

    const auto spinChanged = QOverload<double>::of(&QDoubleSpinBox::valueChanged);
    connect(ui->m_colorMapTop, spinChanged, this, &ColorSchemeSettingsPage::OnEditSpinChange);
    connect(ui->m_colorMapRange, spinChanged, this, &ColorSchemeSettingsPage::OnEditSpinChange);
    connect(ui->m_useCurrentPeak, &QCheckBox::toggled, this,
            &ColorSchemeSettingsPage::OnBnClickedUsecurrentpeak);
    connect(ui->m_spaceEvenlyButton, &QPushButton::clicked, this,
            &ColorSchemeSettingsPage::OnBnClickedSpaceEvenly);
    connect(ui->m_reverseOrderButton, &QPushButton::clicked, this,
            &ColorSchemeSettingsPage::OnBnClickedReverseOrder);
    connect(ui->m_interpolateColorsCtrl, &QCheckBox::toggled, this,
            &ColorSchemeSettingsPage::OnBnClickedInterpolateColors);
}

// The toggled signal comes after the box has changed, so the page reads the new state from
// isChecked.
void ColorSchemeSettingsPage::OnBnClickedUsecurrentpeak()
{
    m_page->OnBnClickedUsecurrentpeak();
}

void ColorSchemeSettingsPage::OnBnClickedInterpolateColors()
{
    m_page->OnBnClickedInterpolateColors();
}

// Both boxes share this slot and sender() tells them apart. It is set only while a signal is being
// delivered; a direct call would pass null, which the page matches to neither box.
void ColorSchemeSettingsPage::OnEditSpinChange()
{
    m_page->OnEditSpinChange(qobject_cast<QDoubleSpinBox*>(sender()));
}

void ColorSchemeSettingsPage::OnBnClickedSpaceEvenly()
{
    m_page->OnBnClickedSpaceEvenly();
}

void ColorSchemeSettingsPage::OnBnClickedReverseOrder()
{
    m_page->OnBnClickedReverseOrder();
}
