// Time of one apply of the "Analyzer Settings" page (OnOK of a modified
// page) against the engine work it asks for alone (initializeAnalyzers,
// then commitScaleChange), measured in one run. The real engine holds four
// open sessions of a minute of mono 44.1 kHz each, the last one active; the
// page sits in a stand-in sheet, shown, armed. Before each apply the page's
// spectrum averaging changes (300 ms, 400 ms, ... outside the timing), so
// that every apply is a modified one; the baseline's applies follow the
// same record. Both sides let the events they post run inside their timing.
// Five rounds run both back to back; prints the medians per apply, their
// ranges, and the median and range of the rounds' ratios with its target,
// and exits 0 whatever they are (1 when the apply does not reach the
// record). Beside them, the engine work alone after the record's averaging
// changed as the apply changes it, and the apply's ratio to that: what is
// left of the gap is the page's own; and the ratio of the apply without
// the repaint of the page it posts (the call alone) to the baseline. Runs
// offscreen unless QT_QPA_PLATFORM says otherwise.
//   AnalyzerApplyTiming
#include "TimingSupport.h"
#include "WidgetTimingSupport.h"

#include "Devices/DeviceOptionsManager.h"
#include "Engine/AppEngine.h"
#include "Engine/AppEngineImplementation.h"
#include "Engine/AppEngineState.h"
#include "OptionPages/AnalyzerInputOptionsDialog.h"
#include "OptionPages/DeviceOptionsDialogParent.h"
#include "Options/QuillonOptions.h"
#include "Sessions/FileSession.h"
#include "Shell/StringTableQt.h"
#include "Ui/MainApp.h"
#include "ViewWidgets/NumericEditSpinBox.h"

#include <QApplication>
#include <QLocale>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

using WidgetTimingSupport::BenchApp;

using TimingSupport::Figures;
using TimingSupport::figuresOf;

constexpr int sessions = 4;
constexpr int rate = 44100;
constexpr int seconds = 60;
constexpr int rounds = 5;
constexpr double target = 1.2;
// Applies a round, enough for a round of a few tenths of a second.
constexpr int appliesPerRound = 50;

// The options sheet's part the page uses: the engine's device options and
// an edited copy of them that no one edits.
class BenchSheet : public QWidget, public DeviceOptionsDialogParent
{
public:
    explicit BenchSheet(DeviceOptionsManager& engineOptions) : engineOptions(engineOptions), edited(engineOptions) {}
    DeviceOptionsManager* getDeviceOptions() override { return &engineOptions; }
    DeviceOptionsManager* getEditedDeviceOptions() override { return &edited; }
    void commitDeviceChange(bool, const QString*) override { ++commits; }
    void notifyDeviceListeners(DeviceOptionsDialogListener*) override {}

    DeviceOptionsManager& engineOptions;
    DeviceOptionsManager edited;
    int commits = 0;
};

// The averaging duration of apply number i, in ms: never the one before.
double durationOf(int i)
{
    return 300.0 + 100.0 * (i % 2);
}

} // namespace

int main(int argc, char** argv)
{
    WidgetTimingSupport::useOffscreenUnlessSet();
    QApplication application(argc, argv);
    WidgetTimingSupport::quietFigures();
    StringTableQt strings;

    QTemporaryDir dir;
    if (!dir.isValid()) {
        std::printf("cannot make the temp folder\n");
        return 0;
    }
    BenchApp app;
    auto engine = std::make_unique<AppEngine>();
    engine->createImplementation(false);
    engine->getDeviceOptionsManager().recordingTempFolder = dir.path() + QStringLiteral("/TnTemp/");
    engine->getOptions().fadeInOutTimeMs2 = 0;
    engine->setMainApp(&app);
    if (!engine->getImplementation()->switchToState(AppEngineState::WaitingType)) {
        std::printf("the engine does not wait\n");
        return 0;
    }
    for (int i = 0; i < sessions; ++i) {
        const QString path = dir.filePath(QStringLiteral("session%1.wav").arg(i));
        FileSession* session = TimingSupport::writeWav(path, seconds * rate, 1, rate)
                                   ? engine->createFileSession(false, nullptr)
                                   : nullptr;
        if (!session || !session->openFile(path, nullptr) || !engine->setActiveFileSession(session)) {
            std::printf("cannot open session %d\n", i);
            return 0;
        }
    }

    {
        BenchSheet sheet(engine->getDeviceOptionsManager());
        AnalyzerInputOptionsDialog page(&sheet);
        page.setParent(nullptr);
        page.resize(620, 640);
        page.show();
        QCoreApplication::processEvents();
        page.arm();
        auto* average = page.findChild<NumericEditSpinBox*>(QStringLiteral("m_avgSpectrumDuration"));
        if (!average) {
            std::printf("the page has no averaging control\n");
            return 1;
        }
        Options::AnalyzerData& record = engine->getOptions().analyzerData;

        int apply = 0;
        bool reached = true;
        double lastOwnPart = 0.0;
        // One modified apply of the page, timed without its edit.
        auto timedApply = [&] {
            average->setValue(durationOf(apply));
            if (!page.isModified())
                reached = false;
            // The edit's own repaint is no part of the apply.
            QCoreApplication::processEvents();
            const auto begin = std::chrono::steady_clock::now();
            page.OnOK();
            lastOwnPart = TimingSupport::secondsSince(begin);
            QCoreApplication::processEvents();
            const double elapsed = TimingSupport::secondsSince(begin);
            reached = reached && !page.isModified() && record.ltasDuration == durationOf(apply) / 1000.0;
            ++apply;
            return elapsed;
        };
        auto timedEngineWork = [&] {
            const auto begin = std::chrono::steady_clock::now();
            engine->initializeAnalyzers();
            engine->commitScaleChange();
            QCoreApplication::processEvents();
            return TimingSupport::secondsSince(begin);
        };
        // The same engine work after the record changed as an apply changes
        // it: how much of the gap is the change's, not the page's.
        int change = 0;
        auto timedEngineWorkOnChange = [&] {
            record.ltasDuration = durationOf(change++) / 1000.0;
            return timedEngineWork();
        };
        // Warm every path.
        timedApply();
        timedEngineWork();
        timedEngineWorkOnChange();

        std::vector<double> measured, baseline, ratios, changed, changedRatios, unpainted;
        for (int round = 0; round < rounds; ++round) {
            double b = 0.0;
            for (int i = 0; i < appliesPerRound; ++i)
                b += timedEngineWork();
            double c = 0.0;
            for (int i = 0; i < appliesPerRound; ++i)
                c += timedEngineWorkOnChange();
            double m = 0.0;
            double u = 0.0;
            for (int i = 0; i < appliesPerRound; ++i) {
                m += timedApply();
                u += lastOwnPart;
            }
            baseline.push_back(b / appliesPerRound);
            measured.push_back(m / appliesPerRound);
            ratios.push_back(m / b);
            changed.push_back(c / appliesPerRound);
            changedRatios.push_back(m / c);
            unpainted.push_back(u / b);
        }
        if (!reached) {
            std::printf("an apply did not reach the record\n");
            return 1;
        }
        if (sheet.commits != 0)
            std::printf("(the page committed the device options %d times)\n", sheet.commits);

        const Figures m = figuresOf(measured);
        const Figures b = figuresOf(baseline);
        const Figures r = figuresOf(ratios);
        const Figures c = figuresOf(changed);
        const Figures cr = figuresOf(changedRatios);
        const Figures ur = figuresOf(unpainted);
        std::printf("analyzer page apply, %d open sessions of %d s mono %d Hz, %d applies a round, %d rounds\n",
                    sessions, seconds, rate, appliesPerRound, rounds);
        std::printf("%-58s %9.3f ms/apply (range %.3f - %.3f)\n",
                    "baseline: initializeAnalyzers + commitScaleChange", b.median * 1e3, b.low * 1e3, b.high * 1e3);
        std::printf("%-58s %9.3f ms/apply (range %.3f - %.3f)\n", "AnalyzerInputOptionsDialog::OnOK, modified",
                    m.median * 1e3, m.low * 1e3, m.high * 1e3);
        std::printf("%-58s %9.2f (range %.2f - %.2f, target <= %.1f) %s\n", "ratio", r.median, r.low, r.high,
                    target, r.median <= target ? "ok" : "OVER TARGET");
        std::printf("%-58s %9.3f ms/apply (range %.3f - %.3f)\n", "beside it: the same after the apply's record change",
                    c.median * 1e3, c.low * 1e3, c.high * 1e3);
        std::printf("%-58s %9.2f (range %.2f - %.2f)\n", "OnOK against that", cr.median, cr.low, cr.high);
        std::printf("%-58s %9.2f (range %.2f - %.2f)\n", "OnOK without the repaint it posts, against the baseline",
                    ur.median, ur.low, ur.high);
    }
    engine->stopPlaybackAndRecording(false, true);
    engine->setMainApp(nullptr);
    return 0;
}
