/*
 * Turns a block of EGG samples into the four figures of one history column. The array overload
 * calls the record overload and flattens its result in field order, while the proxy forwards
 * sample reads with the channel flag fixed.
 */
#include "Analysis/EggHistoryAnalyzer.h"
#include "Options/AnalyzerData.h"

void EggFileManagerProxy::readFloatFrames(float* out, int32_t start, int32_t count, bool singleChannel, bool)
{
    source->readFloatFrames(out, start, count, singleChannel, true);
}

EggHistoryAnalyzer::EggHistoryAnalyzer() : model(nullptr) {}

EggHistoryAnalyzer::~EggHistoryAnalyzer() = default;

bool EggHistoryAnalyzer::init(int32_t rate, const Options::AnalyzerData& analyzerData)
{
    return model.init(rate, analyzerData);
}

void EggHistoryAnalyzer::analyzeRange(const float* input, float* output, FrequencyAxisResampler&)
{
    EggHistoryValues values;
    analyzeRange(input, values);
    output[0] = values.fundamental;
    output[1] = values.contactQuotient;
    output[2] = values.closingPhase;
    output[3] = values.openingPhase;
}

void EggHistoryAnalyzer::analyzeRange(const float* input, EggHistoryValues& result)
{
    // Clear the record first, so that a null input, an unconfigured model or a failed analysis
    // leaves zeros and not the previous column's values.
    result = EggHistoryValues();
    if (!input || model.getBlockLength() <= 0)
        return;
    model.setSamples(input);
    if (!model.analyze())
        return;
    result.fundamental = static_cast<float>(model.getPitch().frequency);
    result.contactQuotient = model.getContactQuotient();
    result.closingPhase = model.getClosingPhaseWrapped();
    result.openingPhase = model.getOpeningPhase();
}
