#include "Analysis/AnalyzerDisplayMode.h"

namespace AnalyzerDisplayModes {

namespace {

// The mode classes keep their constructors protected so that nobody else
// makes a second object; these leaf types exist only to build the one each.
template <typename Mode>
struct SharedMode final : Mode
{
    SharedMode() {}
};

} // namespace

const DisplayNoAnalyzer& DisplayNoAnalyzer::instance()
{
    static const SharedMode<DisplayNoAnalyzer> mode;
    return mode;
}

const DisplaySpectrum& DisplaySpectrum::instance()
{
    static const SharedMode<DisplaySpectrum> mode;
    return mode;
}

const DisplaySpectrogram& DisplaySpectrogram::instance()
{
    static const SharedMode<DisplaySpectrogram> mode;
    return mode;
}

const DisplaySpectrogramAndSpectrum& DisplaySpectrogramAndSpectrum::instance()
{
    static const SharedMode<DisplaySpectrogramAndSpectrum> mode;
    return mode;
}

} // namespace AnalyzerDisplayModes

const AnalyzerDisplayMode* AnalyzerDisplayMode::fromType(int32_t type)
{
    using namespace AnalyzerDisplayModes;
    switch (type) {
    case 1: return &DisplaySpectrum::instance();
    case 2: return &DisplaySpectrogram::instance();
    case 3: return &DisplaySpectrogramAndSpectrum::instance();
    default: return &DisplayNoAnalyzer::instance();
    }
}
