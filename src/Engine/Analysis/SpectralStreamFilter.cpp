#include "Analysis/SpectralStreamFilter.h"
#include "Analysis/SignalProcessing.h"
#include <fftw3.h>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>

namespace {

// FFTW's planner is not thread-safe: this filter's plans are made and
// destroyed under the one lock every FFT user of the process shares.
std::mutex& planMutex()
{
    return SignalProcessing::fftPlanMutex();
}

}  // namespace

SpectralStreamFilter::SpectralStreamFilter(int32_t sampleRate, int32_t fftSize)
    : sampleRate(std::max<int32_t>(1, sampleRate)), fftSize(std::max<int32_t>(4, fftSize + (fftSize & 1)))
{
    const int32_t bins = this->fftSize / 2 + 1;
    const double pi = 3.14159265358979323846;
    window.resize(static_cast<size_t>(this->fftSize));
    for (int32_t n = 0; n < this->fftSize; ++n)
        window[static_cast<size_t>(n)] = static_cast<float>(std::sin(pi * n / this->fftSize));
    mask.assign(static_cast<size_t>(bins), 1.0f);

    timeBuffer = static_cast<float*>(fftwf_malloc(sizeof(float) * static_cast<size_t>(this->fftSize)));
    fftwf_complex* spectrumBins = static_cast<fftwf_complex*>(fftwf_malloc(sizeof(fftwf_complex) * static_cast<size_t>(bins)));
    spectrum = spectrumBins;
    std::lock_guard<std::mutex> lock(planMutex());
    if (timeBuffer && spectrumBins) {
        forwardPlan = fftwf_plan_dft_r2c_1d(this->fftSize, timeBuffer, spectrumBins, FFTW_ESTIMATE);
        inversePlan = fftwf_plan_dft_c2r_1d(this->fftSize, spectrumBins, timeBuffer, FFTW_ESTIMATE);
    }
}

SpectralStreamFilter::~SpectralStreamFilter()
{
    {
        std::lock_guard<std::mutex> lock(planMutex());
        if (forwardPlan)
            fftwf_destroy_plan(static_cast<fftwf_plan>(forwardPlan));
        if (inversePlan)
            fftwf_destroy_plan(static_cast<fftwf_plan>(inversePlan));
    }
    fftwf_free(timeBuffer);
    fftwf_free(spectrum);
}

void SpectralStreamFilter::setBands(bool inclusiveBands, const BandList& list)
{
    inclusive = inclusiveBands;
    BandList sorted;
    sorted.reserve(list.size());
    for (const auto& band : list)
        sorted.emplace_back(std::min(band.first, band.second), std::max(band.first, band.second));
    std::sort(sorted.begin(), sorted.end());
    bands.clear();
    for (const auto& band : sorted) {
        if (!bands.empty() && band.first <= bands.back().second)
            bands.back().second = std::max(bands.back().second, band.second);
        else
            bands.push_back(band);
    }
    buildMask();
}

void SpectralStreamFilter::buildMask()
{
    if (bands.empty()) {
        std::fill(mask.begin(), mask.end(), 1.0f);
        return;
    }
    for (size_t k = 0; k < mask.size(); ++k) {
        const double frequency = static_cast<double>(k) * sampleRate / fftSize;
        bool inBand = false;
        for (const auto& band : bands) {
            if (frequency < band.first)
                break;
            if (frequency <= band.second) {
                inBand = true;
                break;
            }
        }
        mask[k] = inBand == inclusive ? 1.0f : 0.0f;
    }
}

float SpectralStreamFilter::binGain(int32_t bin) const
{
    if (bin < 0 || bin >= static_cast<int32_t>(mask.size()))
        return 0.0f;
    return mask[static_cast<size_t>(bin)];
}

void SpectralStreamFilter::filterSignal(const float* in, float* out, int32_t length)
{
    if (!in || !out || length <= 0)
        return;
    if (passesEverything()) {
        std::memcpy(out, in, sizeof(float) * static_cast<size_t>(length));
        return;
    }
    std::fill(out, out + length, 0.0f);
    if (!forwardPlan || !inversePlan)
        return;
    fftwf_complex* bins = static_cast<fftwf_complex*>(spectrum);
    const int32_t hop = getHopSize();
    const int32_t binCount = static_cast<int32_t>(mask.size());
    // FFTW does not scale: the round trip multiplies by fftSize.
    const float scale = 1.0f / static_cast<float>(fftSize);
    // The first frame starts one hop before the buffer, so that every sample
    // lies under two frames.
    for (int64_t frameStart = -hop; frameStart < length; frameStart += hop) {
        bool silent = true;
        for (int32_t n = 0; n < fftSize; ++n) {
            const int64_t index = frameStart + n;
            const float sample = index >= 0 && index < length ? in[index] : 0.0f;
            timeBuffer[n] = sample * window[static_cast<size_t>(n)];
            silent = silent && sample == 0.0f;
        }
        if (silent)
            continue;
        fftwf_execute(static_cast<fftwf_plan>(forwardPlan));
        for (int32_t k = 0; k < binCount; ++k) {
            const float gain = mask[static_cast<size_t>(k)] * scale;
            bins[k][0] *= gain;
            bins[k][1] *= gain;
        }
        fftwf_execute(static_cast<fftwf_plan>(inversePlan));
        const int64_t first = std::max<int64_t>(0, -frameStart);
        const int64_t last = std::min<int64_t>(fftSize, length - frameStart);
        for (int64_t n = first; n < last; ++n)
            out[frameStart + n] += timeBuffer[n] * window[static_cast<size_t>(n)];
    }
}
