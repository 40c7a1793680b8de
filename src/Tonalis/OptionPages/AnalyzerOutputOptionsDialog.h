#pragma once
#include "OptionPages/OptionsPage.h"
#include <cstdint>
#include <functional>
#include <memory>

class QPixmap;
class QToolButton;
namespace Options {
class QuillonOptions;
}
namespace Ui {
class AnalyzerOutputOptionsForm;
}

// The tab "Acoustic" of the analyzer view page: which analysis panes the
// main view shows and what they hold (long-term view: spectrogram, pitch,
// piano, staff, orientation; short-term view: spectrum, average spectrum,
// pitch, piano, staff, orientation), the spectrum's drawing style and
// normalisation, and the pitch and cursor texts.
//
// Two kinds of control: the display toggles act at the click on the main
// options record (the record's own rules reconcile panes, pitch bits and
// orientations), reload every display box from the record and ask for
// update 3, without marking the tab modified; the spectrum type, the
// normalise box and the three text boxes only mark it, and OnOK (500 ms
// later, or from the page's OnOK) writes them and asks for update 4.
//
// Not one of the sheet's own pages: the tab arms itself when initialised.
// Without an engine the boxes show nothing checked and nothing is written.
//
// GUI thread only.
class AnalyzerOutputOptionsDialog : public OptionsPage
{
    Q_OBJECT
public:
    explicit AnalyzerOutputOptionsDialog(QWidget* parent = nullptr);
    ~AnalyzerOutputOptionsDialog() override;

    bool OnInitDialog();

public slots:
    void OnOK() override;

    void OnBnClicked();
    void OnBnClickedLongtermView();
    void OnBnClickedAnalyzerSpectrogram();
    void OnBnClickedPitchOnSpectrogram();
    void OnBnClickedPianoOnSpectrogram();
    void OnBnClickedStaffViewOnSpectrogram();
    void OnBnClickedShorttermView();
    void OnBnClickedAnalyzerSpectrum();
    void OnBnClickedAverageSpectrum();
    void OnBnClickedPitchOnSpectrum();
    void OnBnClickedPianoOnSpectrum();
    void OnBnClickedStaffViewOnSpectrum();
    void OnSpectrumTypeChanged();
    void OnBnClickedNormalizeSpectrum();
    void OnBnClickedSpectrogramOrientation();
    void OnBnClickedSpectrumOrientation();

private:
    static constexpr int spectrumTypeCount = 5;

    void loadDisplayState();
    void loadSpectrumType();
    void updateViewIcons();
    // Every display toggle: the operation on the main options record, then
    // the boxes show the reconciled record and the views are asked to
    // update (level 3).
    void toggleDisplay(const std::function<void(Options::QuillonOptions&)>& operation);

    std::unique_ptr<Ui::AnalyzerOutputOptionsForm> ui;
    std::unique_ptr<QPixmap> viewIcons;
    int32_t spectrumTypeValues[spectrumTypeCount];
    QToolButton* spectrumTypeButtons[spectrumTypeCount];
};
