// Loudness as listeners and the services they upload to measure it (EBU R 128, ITU-R
// BS.1770): integrated loudness, loudness range and true peak of one stream of frames,
// measured by libebur128. The renderer keeps one for its input and one for its output;
// it runs beside the render, never inside the processor.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace quorvel::render {

// One stream's figures. Silence (or a file too short for one 400 ms block) has no
// loudness: the loudness figures are then minus infinity and the range 0 LU.
struct LoudnessFigures
{
    double integratedLufs = -INFINITY;  // gated, over the whole stream
    double rangeLu = 0.0;               // loudness range (LRA)
    double truePeakDbtp = -INFINITY;    // oversampled peak, dB true peak
};

class LoudnessMeter
{
public:
    // Takes everything it needs here: add() allocates nothing.
    LoudnessMeter(uint32_t channels, int sampleRate, uint32_t maxBlockFrames);
    ~LoudnessMeter();
    LoudnessMeter(const LoudnessMeter&) = delete;
    LoudnessMeter& operator=(const LoudnessMeter&) = delete;

    // Interleaved frames, at most maxBlockFrames at a time. Samples that are not finite
    // count as silence, as the processor takes them.
    void add(const float* interleaved, uint32_t frames);

    LoudnessFigures figures() const;

    // The loudness of the last 3 s measured (EBU R 128's short-term loudness), LUFS; minus
    // infinity while that window is silent. Before 3 s, the window starts in silence.
    double shortTermLufs() const;

private:
    struct State;  // libebur128's state, which its header declares without a name
    std::unique_ptr<State> fState;
    uint32_t fChannels;
    std::vector<float> fFinite;  // a block with its non-finite samples made silent
};

// 20·log10 of a linear magnitude, minus infinity for 0.
double linearToDb(double linear);

} // namespace quorvel::render
