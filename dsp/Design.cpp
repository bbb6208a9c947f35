// Sample-rate preparation and the coefficient design of the three biquad pairs.
#include "dsp/Engine.hpp"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace quorvel {
namespace {

double clampSampleRate(const double rate) noexcept
{
    // A rate out of range falls back to 48000 instead of the nearest limit: 400000 gives 48000,
    // not 384000.
    return (std::isfinite(rate) && rate >= 8000.0 && rate <= 384000.0) ? rate : 48000.0;
}

// One-pole coefficient for a time constant in seconds.
float onePoleForTime(const double seconds, const double fs) noexcept
{
    // After the given time a step has covered about 63 % of its way. For 0.025 s at 48000 Hz,
    // 1/(0.025 * 48000) = 1/1200, so the coefficient is about 0.00083.
    return static_cast<float>(1.0 - std::exp(-1.0 / (seconds * fs)));
}

// Gives both channels the same coefficients and leaves s1 and s2 alone, so a re-design in
// mid-signal carries on from the running filter memory.
void setPair(Biquad (&pair)[2], const double b0, const double b1, const double b2,
             const double a1, const double a2) noexcept
{
    for (Biquad& section : pair)
    {
        section.b0 = b0;
        section.b1 = b1;
        section.b2 = b2;
        section.a1 = a1;
        section.a2 = a2;
    }
}

// Peaking section; at gainDb 0 the gain A is exactly 1, so b0 = 1, b1 = a1, b2 = a2.
void designPeaking(Biquad (&pair)[2], const double omega, const double qDivisor,
                   const double gainDb) noexcept
{
    // The divisor is 2Q: 1.6 stands for Q 0.8 and 1.3 for Q 0.65.
    const double alpha = std::sin(omega) / qDivisor;
    // Dividing by 40 makes A the square root of the linear gain, because the centre gain is A
    // squared. For -3 dB, A is about 0.841 and the centre gain about 0.708.
    const double gainA = std::pow(10.0, gainDb / 40.0);
    const double a0 = 1.0 + alpha / gainA;
    const double b0 = (1.0 + alpha * gainA) / a0;
    const double b1 = -2.0 * std::cos(omega) / a0;
    const double b2 = (1.0 - alpha * gainA) / a0;
    const double a2 = (1.0 - alpha / gainA) / a0;
    setPair(pair, b0, b1, b2, b1, a2);
}

} // namespace

void prepare(EngineState& s, const double sampleRate) noexcept
{
    const double fs = clampSampleRate(sampleRate);
    s.sampleRate = fs;

    s.kSmooth = onePoleForTime(0.025, fs);
    // These three use 1 - exp(-2 pi f / fs), with 2 pi already multiplied in for 120 and 700 Hz.
    // At 48000 Hz k120 is about 0.0156.
    s.k120 = static_cast<float>(1.0 - std::exp(-753.9822368616 / fs));
    s.k700 = static_cast<float>(1.0 - std::exp(-4398.229715026 / fs));
    // The 0.3 fs limit takes over below about 16667 Hz and keeps the corner under half the rate:
    // at 8000 Hz it is 2400 Hz.
    s.kHigh = static_cast<float>(1.0 - std::exp(-6.28318530718 * std::min(0.3 * fs, 5000.0) / fs));
    s.kPower = onePoleForTime(0.12, fs);
    s.kFast = onePoleForTime(0.003, fs);
    s.kSlow = onePoleForTime(0.07, fs);
    s.kAttack = onePoleForTime(0.015, fs);
    s.kRelease = onePoleForTime(0.25, fs);
    s.kPeakRelease = onePoleForTime(0.15, fs);

    // A new rate or an activate starts from the current values, with no glide.
    s.smoothed = s.target;

    for (int ch = 0; ch < 2; ++ch)
    {
        s.lp120[ch] = 0.0f;
        s.lp700[ch] = 0.0f;
        s.lpHigh[ch] = 0.0f;
    }
    std::fill(std::begin(s.bandPower), std::end(s.bandPower), 0.0f);
    s.envFast = s.envSlow = 0.0f;
    s.lowCutDb = s.mudCutDb = s.highCutDb = s.peakCutDb = 0.0f;

    // Only the filter memories are cleared here; the coefficients are replaced by the design call
    // at the end.
    for (Biquad* pair : {s.highPass, s.mudBand, s.presenceBand})
        for (int ch = 0; ch < 2; ++ch)
            pair[ch].s1 = pair[ch].s2 = 0.0;

    s.meterInPeak = s.meterOutPeak = s.meterPeakGr = s.meterLowGr = 0.0f;
    s.sampleCounter = 0;

    // Force the design below, whatever the last one was.
    s.designedMudCutDb = -1000.0f;
    s.designedPresence = -1000.0f;
    // Has to come last, as it reads the sample rate, smoothed values and mud cut set above.
    designBandFilters(s);
}

void designBandFilters(EngineState& s) noexcept
{
    const float imp = s.smoothed.improve;
    const float def = s.smoothed.definition;
    const float cut = s.mudCutDb;
    // Two percentages scaled to 0 .. 1: improve 45 and definition 50 give 0.225.
    const float presenceKey = (imp * def) * 0.0001f;

    // Both tests are false for a NaN difference, which therefore never skips.
    if (std::fabs(s.designedMudCutDb - cut) < 0.001f && std::fabs(s.designedPresence - presenceKey) < 0.0001f)
        return;

    // The keys are those of the last design, not the last call, so slow drift adds up instead of
    // being skipped forever. A cut creeping by 0.0004 dB per call triggers a design on the third
    // call.
    s.designedMudCutDb = cut;
    s.designedPresence = presenceKey;

    const double fs = s.sampleRate;

    {
        // 2 pi times 18 Hz over the rate. This section depends on the rate alone, so later designs
        // at the same rate give it the same coefficients.
        const double omega = 113.09733552924 / fs;
        const double alpha = std::sin(omega) / 1.41421356237;
        const double cosOmega = std::cos(omega);
        const double a0 = 1.0 + alpha;
        const double b0 = 0.5 * (1.0 + cosOmega) / a0;
        const double b1 = -(1.0 + cosOmega) / a0;
        const double a1 = -2.0 * cosOmega / a0;
        const double a2 = (1.0 - alpha) / a0;
        // b0 also serves as b2, and b1 is -2 * b0, so the numerator sums to zero and a constant
        // offset is blocked.
        setPair(s.highPass, b0, b1, b0, a1, a2);
    }

    // The cut is kept as a positive number of dB, hence the minus sign.
    designPeaking(s.mudBand, 310.0 * 6.28318530718 / fs, 1.6, -static_cast<double>(cut));

    // Amounts to 1.8 dB times the presence key: 0.225 gives about 0.405 dB, and both controls at
    // 100 give 1.8 dB.
    const float presenceDb = (((imp * 0.01f) * 1.8f) * def) * 0.01f;
    designPeaking(s.presenceBand, 2200.0 * 6.28318530718 / fs, 1.3, static_cast<double>(presenceDb));
}

} // namespace quorvel
