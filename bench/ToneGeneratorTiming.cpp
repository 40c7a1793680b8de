// The tone generator's partial sum against a bare loop in the same run: a
// constant 100 Hz with 100 harmonics at half intensity per octave, 10 s at
// 44.1 kHz, summed by the generator's oscillator bank and by a loop that
// adds the same 100 sines per sample with std::sin (phases kept in
// [0, 2 pi)). Both sums must agree to 1e-6 of their peak.
#include "TimingSupport.h"
#include "Tones/SoundGeneratorState.h"

#include <cmath>
#include <cstdio>
#include <vector>

namespace {

constexpr double twoPi = 6.283185307179586476925286766559;
constexpr int32_t rate = 44100;
constexpr double seconds = 10.0;
// The highest partial lies at 100 * 100 Hz = 10 kHz, below half the sample rate (22050 Hz), so
// every sine in the sum can be represented.
constexpr int partials = 100;
constexpr double fundamental = 100.0;
constexpr int rounds = 5;

Options::ToneGeneratorOptions parameters()
{
    // These settings and bareSum describe one signal twice: a change to the pitch, the number of
    // harmonics or the amplitude law here needs the same change there, or the final comparison
    // fails.
    Options::ToneGeneratorOptions p;
    p.fundamentalType = Options::ToneGeneratorOptions::ConstantPitch;
    p.fundamentalFrom = fundamental;
    p.overtoneNumberType = Options::ToneGeneratorOptions::SpecifyAmount;
    p.numHarmonics = partials;
    p.overtoneAmplitudeType = Options::ToneGeneratorOptions::HalfPerOctave;
    p.duration = seconds;
    return p;
}

// The same sum, sample by sample.
void bareSum(std::vector<double>& out)
{
    const int32_t n = static_cast<int32_t>(out.size());
    std::vector<double> phase(partials, 0.0);
    std::vector<double> step(partials);
    std::vector<double> amplitude(partials);
    for (int k = 0; k < partials; ++k) {
        // Phase advance per sample in radians: about 0.0142 for the first partial and 1.42 for the
        // hundredth.
        step[static_cast<size_t>(k)] = fundamental * (k + 1) * (twoPi / rate);
        // Half per octave means 1 / harmonic number: harmonics 1, 2, 4 and 8 get 1, 0.5, 0.25 and
        // 0.125.
        amplitude[static_cast<size_t>(k)] = 1.0 / (k + 1);
    }
    for (int32_t i = 0; i < n; ++i) {
        double sum = 0.0;
        for (int k = 0; k < partials; ++k) {
            double& p = phase[static_cast<size_t>(k)];
            // The sine is taken before the phase advances, so every partial starts at phase 0 and
            // the first sample is 0.
            sum += amplitude[static_cast<size_t>(k)] * std::sin(p);
            p += step[static_cast<size_t>(k)];
            // One subtraction is enough, because even the largest step is far below a full turn.
            if (p >= twoPi)
                p -= twoPi;
        }
        out[static_cast<size_t>(i)] = sum;
    }
}

}  // namespace

int main()
{
    const Options::ToneGeneratorOptions p = parameters();
    const int32_t samples = SoundGeneratorState::sampleCountFor(seconds, rate);
    std::vector<double> bare(static_cast<size_t>(samples));
    std::vector<double> generated;
    std::vector<double> bareTimes, generatorTimes, ratios;
    for (int round = 0; round < rounds; ++round) {
        // Each round renders with a fresh state, and renderGeneratedSound runs before the clock
        // starts, so only the partial sum is timed.
        SoundGeneratorState state;
        state.renderGeneratedSound(p, rate, 0);

        auto begin = std::chrono::steady_clock::now();
        bareSum(bare);
        const double b = TimingSupport::secondsSince(begin);

        begin = std::chrono::steady_clock::now();
        const int32_t count = state.renderPartials(SoundGeneratorState::ProgressReporter());
        const double g = TimingSupport::secondsSince(begin);

        // Equal counts make the timings comparable and also guarantee that generated has an entry
        // for every index of bare in the comparison below.
        if (count != samples || state.partialCount - state.firstAmplitudeIndex != partials) {
            std::printf("the generator rendered %d samples of %d partials, not %d of %d\n", count,
                        state.partialCount - state.firstAmplitudeIndex, samples, partials);
            return 1;
        }
        // Overwritten each round, so the comparison sees the output of the last one.
        generated.assign(state.output.begin(), state.output.begin() + count);
        bareTimes.push_back(b);
        generatorTimes.push_back(g);
        // Baseline over generator, the inverse of TimingSupport's ratios: 0.4 s bare against 0.2 s
        // gives 2.0, and higher is better.
        ratios.push_back(b / g);
    }

    double peak = 0.0;
    double worst = 0.0;
    for (size_t i = 0; i < bare.size(); ++i) {
        peak = std::max(peak, std::fabs(bare[i]));
        worst = std::max(worst, std::fabs(bare[i] - generated[i]));
    }
    const bool same = worst <= 1e-6 * peak;

    const double work = static_cast<double>(samples) * partials;
    const double g = TimingSupport::median(generatorTimes);
    const double b = TimingSupport::median(bareTimes);
    const double ratio = TimingSupport::median(ratios);
    std::printf("Partial sum, %d harmonics of %.0f Hz, %.0f s at %d Hz (median of %d rounds)\n", partials,
                fundamental, seconds, rate, rounds);
    std::printf("  oscillator bank (renderPartials)  %11.6f s  %8.1f M partial-samples/s\n", g, work / g * 1e-6);
    std::printf("  bare std::sin loop                %11.6f s  %8.1f M partial-samples/s\n", b, work / b * 1e-6);
    std::printf("  throughput ratio bank / bare      %.2f (target >= 0.8) %s\n", ratio,
                ratio >= 0.8 ? "ok" : "UNDER TARGET");
    std::printf("  real-time factor                  %.1f x (%d partials)\n", seconds / g, partials);
    std::printf("  largest difference                %.3g of peak %.6f (limit 1e-6 of it) %s\n", worst, peak,
                same ? "ok" : "DIFFERENT");
    // Only the agreement of the sums decides the exit code here; a missed throughput target is
    // just printed.
    return same ? 0 : 1;
}
