// The signal engine's record: every value the per-sample chain keeps between frames.
//
// Field order and precision are part of the engine's definition: the biquads and the
// coefficient design run in double precision, everything else in single precision.
//
//   sampleRate      rate in Hz after the clamp in prepare(): 8000 .. 384000
//   target          parameter values the processor wants, written before every block
//   smoothed        values the chain uses; glide towards target with kSmooth (25 ms) and
//                   land on it exactly
//   highPass        18 Hz high-pass (Q 1/sqrt 2), left then right
//   mudBand         310 Hz peaking cut of -mudCutDb (Q 0.8)
//   presenceBand    2200 Hz peaking boost of 0 .. +1.8 dB (Q 0.65)
//   lp120, lp700    one-pole low-pass states at 120 Hz and 700 Hz
//   lpHigh          one-pole low-pass state at min(0.3 fs, 5000 Hz)
//   bandPower       smoothed mean squares of the full, low, mid and high signals (>= 0)
//   envFast/Slow    3 ms and 70 ms peak envelopes of the transient detector (>= 0)
//   lowCutDb        low-end reduction, 0 .. 4 dB
//   mudCutDb        mud band cut, 0 .. 3 dB
//   highCutDb       high band reduction, 0 .. 3 dB
//   peakCutDb       sample-peak control reduction, 0 dB or more
//   k*              one-pole coefficients 1 - exp(-1/(tau fs)), all in (0, 1)
//   meter*          block maxima; the caller clears them before each block
//   sampleCounter   frames since prepare(), wraps at 2^32; paces the band re-design
//   designed*       mud cut and presence key of the last band design; -1000 = none
#pragma once

#include <cstdint>

namespace quorvel {

// The ten values the engine reads, in parameter index order.
struct EngineParams
{
    float input = 0.0f;        // dB, -18 .. 18
    float improve = 45.0f;     // %
    float low = 35.0f;         // %
    float punch = 25.0f;       // %
    float clean = 35.0f;       // %
    float definition = 0.0f;   // %
    float character = 15.0f;   // %
    float mix = 100.0f;        // %
    float output = 0.0f;       // dB, -24 .. 6
    float bypass = 0.0f;       // 0 .. 1
};

constexpr uint32_t kEngineParamCount = 10;

// Members of EngineParams by parameter index, for code that walks the parameter table.
constexpr float EngineParams::* kEngineParamFields[kEngineParamCount] = {
    &EngineParams::input,      &EngineParams::improve,   &EngineParams::low,
    &EngineParams::punch,      &EngineParams::clean,     &EngineParams::definition,
    &EngineParams::character,  &EngineParams::mix,       &EngineParams::output,
    &EngineParams::bypass,
};

// One second-order section, transposed direct form II, a0 normalised to 1.
struct Biquad
{
    double b0 = 1.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0;
    double s1 = 0.0, s2 = 0.0;

    double step(const double x) noexcept
    {
        const double y = b0 * x + s1;
        s1 = b1 * x - a1 * y + s2;
        s2 = b2 * x - a2 * y;
        return y;
    }
};

struct EngineState
{
    double sampleRate = 48000.0;
    EngineParams target;
    EngineParams smoothed;
    Biquad highPass[2];
    Biquad mudBand[2];
    Biquad presenceBand[2];
    float lp120[2] = {};
    float lp700[2] = {};
    float lpHigh[2] = {};
    float bandPower[4] = {};
    float envFast = 0.0f;
    float envSlow = 0.0f;
    float lowCutDb = 0.0f;
    float mudCutDb = 0.0f;
    float highCutDb = 0.0f;
    float peakCutDb = 0.0f;
    float kSmooth = 0.0f;
    float k120 = 0.0f;
    float k700 = 0.0f;
    float kHigh = 0.0f;
    float kPower = 0.0f;
    float kFast = 0.0f;
    float kSlow = 0.0f;
    float kAttack = 0.0f;
    float kRelease = 0.0f;
    float kPeakRelease = 0.0f;
    float meterInPeak = 0.0f;
    float meterOutPeak = 0.0f;
    float meterPeakGr = 0.0f;
    float meterLowGr = 0.0f;
    uint32_t sampleCounter = 0;
    float designedMudCutDb = -1000.0f;
    float designedPresence = -1000.0f;
};

} // namespace quorvel
