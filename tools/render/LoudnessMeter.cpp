/*
 * Passes a stream block by block to libebur128 and turns the library's answers into figures. Each
 * block goes through one buffer, sized at construction, where non-finite samples become zero
 * before the library sees them. The readers query the state built up so far, and a loudness query
 * that fails or gives no finite value leaves the silent default.
 */
#include "tools/render/LoudnessMeter.hpp"

#include <ebur128.h>

#include <algorithm>
#include <cmath>
#include <new>

namespace quorvel::render {

namespace {

// The loudness range's mode includes the short-term loudness (EBUR128_MODE_S).
constexpr int kModes = EBUR128_MODE_I | EBUR128_MODE_LRA | EBUR128_MODE_S | EBUR128_MODE_TRUE_PEAK;

} // namespace

struct LoudnessMeter::State
{
    ebur128_state* measure;

    explicit State(ebur128_state* made) : measure(made)
    {
        // ebur128_init returns null on failure; throwing here means no meter exists without a
        // state.
        if (measure == nullptr)
            throw std::bad_alloc();
    }
    ~State() { ebur128_destroy(&measure); }
    State(const State&) = delete;
    State& operator=(const State&) = delete;
};

LoudnessMeter::LoudnessMeter(const uint32_t channels, const int sampleRate, const uint32_t maxBlockFrames)
    : fState(std::make_unique<State>(ebur128_init(channels, static_cast<unsigned long>(sampleRate), kModes))),
      fChannels(channels),
      fFinite(static_cast<size_t>(maxBlockFrames) * channels)
{
}

// Defined here because unique_ptr needs the complete State to delete it.
LoudnessMeter::~LoudnessMeter() = default;

void LoudnessMeter::add(const float* const interleaved, const uint32_t frames)
{
    const size_t samples = static_cast<size_t>(frames) * fChannels;
    // One NaN would make every figure NaN; the processor hears it as silence, so does this.
    for (size_t i = 0; i < samples; ++i)
        fFinite[i] = std::isfinite(interleaved[i]) ? interleaved[i] : 0.0f;
    // The library counts frames, not samples: 512 stereo frames are 1024 floats in the buffer.
    ebur128_add_frames_float(fState->measure, fFinite.data(), frames);
}

LoudnessFigures LoudnessMeter::figures() const
{
    LoudnessFigures figures;
    double value = 0.0;
    if (ebur128_loudness_global(fState->measure, &value) == EBUR128_SUCCESS && std::isfinite(value))
        figures.integratedLufs = value;
    if (ebur128_loudness_range(fState->measure, &value) == EBUR128_SUCCESS && std::isfinite(value))
        figures.rangeLu = value;
    // Linear peak of the loudest channel: with 0.5 and 0.25 the figure is 20·log10(0.5), about
    // -6.02 dB.
    double peak = 0.0;
    for (uint32_t c = 0; c < fChannels; ++c)
        if (ebur128_true_peak(fState->measure, c, &value) == EBUR128_SUCCESS)
            peak = std::max(peak, value);
    figures.truePeakDbtp = linearToDb(peak);
    return figures;
}

double LoudnessMeter::shortTermLufs() const
{
    double value = 0.0;
    if (ebur128_loudness_shortterm(fState->measure, &value) == EBUR128_SUCCESS && std::isfinite(value))
        return value;
    return -INFINITY;
}

double linearToDb(const double linear)
{
    return linear > 0.0 ? 20.0 * std::log10(linear) : -INFINITY;
}

} // namespace quorvel::render
