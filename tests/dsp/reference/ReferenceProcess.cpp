// The engine's chain as it was first written: one plain pass per frame, every 10^x, log10
// and tanh from the C library; since then a glide also lands on its target where a step no
// longer moves it. The fast engine in dsp/ must give the same bytes (output and record) for
// every input; the oracle test and the benchmarks run both side by side.
//
// The chain: smoothing, input stage, band detectors and reductions, punch,
// character and presence, output gain, the -6 dBFS sample-peak control, mix and meters.
#include "tests/dsp/reference/ReferenceProcess.hpp"

#include "dsp/DenormalGuard.hpp"
#include "dsp/Engine.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

// The chain's bytes are those it gives with Debian 12's C library. mingw-w64's library
// rounds differently, so the Windows build's reference takes the engine's own functions,
// which give the Linux library's bits (shown over every float by the Linux build's tests):
// there the oracle still proves the fast engine's arithmetic, and the cross-platform
// comparison proves the bytes.
#ifdef HESTRAN_REFERENCE_OWN_MATH
#include "dsp/HyperbolicTangent.hpp"
#include "dsp/Logarithm.hpp"
#include "dsp/PowerOfTen.hpp"
#endif

namespace quorvel::reference {
namespace {

#ifdef HESTRAN_REFERENCE_OWN_MATH
float libraryPowerOfTen(const float x) noexcept { return fastmath::powerOfTen(x); }
float libraryLog10(const float x) noexcept { return fastmath::logarithmTen(x); }
float libraryTanh(const float x) noexcept { return fastmath::hyperbolicTangent(x); }
#else
float libraryPowerOfTen(const float x) noexcept { return std::pow(10.0f, x); }
float libraryLog10(const float x) noexcept { return std::log10(x); }
float libraryTanh(const float x) noexcept { return std::tanh(x); }
#endif

// 10^x for a value that mostly repeats from one frame to the next (a settled gain, a
// reduction at rest). Same result as calling pow every time; it only skips the repeats.
class Pow10
{
public:
    float operator()(const float exponent) noexcept
    {
        if (!(exponent == fExponent))
        {
            fExponent = exponent;
            fValue = libraryPowerOfTen(exponent);
        }
        return fValue;
    }

private:
    float fExponent = std::numeric_limits<float>::quiet_NaN();
    float fValue = 1.0f;
};

float sanitise(const float sample) noexcept
{
    if (!std::isfinite(sample))
        return 0.0f;
    return std::max(-16.0f, std::min(sample, 16.0f));
}

float clampTo(const float value, const float lo, const float hi) noexcept
{
    return std::max(lo, std::min(value, hi));
}

// Fast attack when the target rises above the value, slow release otherwise.
float follow(const float value, const float target, const float kAttack, const float kRelease) noexcept
{
    if (target > value)
        return value + kAttack * (target - value);
    return value + kRelease * (target - value);
}

// A step that rounds away to nothing short of the target lands on the target.
void smoothParams(EngineParams& smoothed, const EngineParams& target, const float k) noexcept
{
    for (const auto field : kEngineParamFields)
    {
        const float stepped = smoothed.*field + k * (target.*field - smoothed.*field);
        if (stepped == smoothed.*field && stepped != target.*field)
            smoothed.*field = target.*field;
        else
            smoothed.*field = stepped;
    }
}

} // namespace

void referenceProcess(EngineState& s, const float* const* const inputs, float* const* const outputs,
             const uint32_t frames, const uint32_t channels) noexcept
{
    if (frames == 0)
        return;

    const DenormalGuard denormalGuard;

    const bool stereoIn = channels >= 2;
    const uint32_t outChannels = stereoIn ? 2 : 1;
    const float* const in0 = inputs[0];
    const float* const in1 = stereoIn ? inputs[1] : inputs[0];

    Pow10 inputGain, punchGain, lowGain, highGain, outputGain, peakGain;
    EngineParams& sm = s.smoothed;

    for (uint32_t i = 0; i < frames; ++i)
    {
        // 1. parameter smoothing
        smoothParams(sm, s.target, s.kSmooth);

        // 2. read both inputs before any output of this frame is written (buffers may alias)
        const float dry[2] = {sanitise(in0[i]), sanitise(in1[i])};

        // 3. input gain
        const float gainIn = inputGain(0.05f * sm.input);
        const float improve01 = sm.improve * 0.01f;

        // 4. input meter, before the input gain
        s.meterInPeak = std::max(s.meterInPeak, std::max(std::fabs(dry[0]), std::fabs(dry[1])));

        // 5. 18 Hz high-pass, blended in by improve; 6. band split
        float conditioned[2], lowBand[2], midBand[2], highBand[2];
        for (int ch = 0; ch < 2; ++ch)
        {
            const float gained = gainIn * dry[ch];
            const float hp = static_cast<float>(s.highPass[ch].step(static_cast<double>(gained)));
            const float cond = gained + improve01 * (hp - gained);
            conditioned[ch] = cond;

            s.lpHigh[ch] = s.lpHigh[ch] + s.kHigh * (cond - s.lpHigh[ch]);
            s.lp120[ch] = s.lp120[ch] + s.k120 * (cond - s.lp120[ch]);
            s.lp700[ch] = s.lp700[ch] + s.k700 * (cond - s.lp700[ch]);
            lowBand[ch] = s.lp120[ch];
            midBand[ch] = s.lp700[ch] - s.lp120[ch];
            highBand[ch] = cond - s.lpHigh[ch];
        }

        // 7. linked band powers
        const float* const bands[4] = {conditioned, lowBand, midBand, highBand};
        for (int j = 0; j < 4; ++j)
        {
            const float* const b = bands[j];
            const float meanSquare = 0.5f * (b[0] * b[0] + b[1] * b[1]);
            s.bandPower[j] = s.bandPower[j] + s.kPower * (meanSquare - s.bandPower[j]);
        }

        // 8. reduction targets and their ballistics
        const float full = s.bandPower[0] + 1e-10f;
        const float mudAmount = clampTo((s.bandPower[2] / full - 0.18f) * 18.0f, 0.0f, 3.0f);
        const float highAmount = clampTo((s.bandPower[3] / full - 0.1f) * 20.0f, 0.0f, 3.0f);
        const float lowAmount = clampTo((s.bandPower[1] / full - 0.38f) * 12.0f, 0.0f, 4.0f);
        const float mudTarget = ((mudAmount * improve01) * sm.clean) * 0.01f;
        const float highTarget = (sm.clean * (highAmount * improve01)) * 0.01f;
        const float lowTarget = (sm.low * (lowAmount * improve01)) * 0.01f;
        s.mudCutDb = follow(s.mudCutDb, mudTarget, s.kAttack, s.kRelease);
        s.highCutDb = follow(s.highCutDb, highTarget, s.kAttack, s.kRelease);
        s.lowCutDb = follow(s.lowCutDb, lowTarget, s.kAttack, s.kRelease);

        // 9. re-design on frames 0, 32, 64 ... since prepare, before the bands filter this frame
        const uint32_t counter = s.sampleCounter++;
        if ((counter & 31u) == 0)
            designBandFilters(s);

        // 10. linked transient detector
        const float pk = std::max(std::fabs(conditioned[0]), std::fabs(conditioned[1]));
        s.envFast = s.envFast + s.kFast * (pk - s.envFast);
        s.envSlow = s.envSlow + s.kSlow * (pk - s.envSlow);
        const float transient = clampTo((s.envFast - s.envSlow) / (s.envSlow + 0.01f), 0.0f, 1.0f);
        const float punchDb = (((2.0f * transient) * improve01) * sm.punch) * 0.01f;
        const float gainPunch = punchGain(0.05f * punchDb);

        // 11. derived gains
        const float gainLow = lowGain(-0.05f * s.lowCutDb);
        const float gainHigh = highGain(-0.05f * s.highCutDb);
        const float charAmount = (improve01 * sm.character) * 0.01f;
        const float gainPost = outputGain(0.05f * sm.output) * gainPunch;

        float wet[2];
        for (int ch = 0; ch < 2; ++ch)
        {
            // 12. low sum: low-end reduction plus the saturated-lows colour. With no
            // character the term is exactly 0 and the saturator need not run.
            float characterTerm = 0.0f;
            if (charAmount != 0.0f)
            {
                const float sat = 0.5f * libraryTanh(2.0f * lowBand[ch]);
                const float lowSat = charAmount * (sat - lowBand[ch]) + lowBand[ch];
                characterTerm = (0.7f * charAmount) * (lowSat - lowBand[ch]);
            }
            const float lowShaped = (characterTerm + (gainLow - 1.0f) * lowBand[ch]) + conditioned[ch];

            // 13. mud band, then presence band
            const float mudShaped = static_cast<float>(s.mudBand[ch].step(static_cast<double>(lowShaped)));
            const float presenceShaped =
                static_cast<float>(s.presenceBand[ch].step(static_cast<double>(mudShaped)));

            // 14. high band reduction, on the high band of the conditioned signal
            const float highShaped = (gainHigh - 1.0f) * highBand[ch] + presenceShaped;

            // 15. output gain and punch
            wet[ch] = gainPost * highShaped;
        }

        // 16. linked sample-peak control at -6 dBFS: instant attack, 150 ms release
        const float wetPeak = std::max(std::fabs(wet[0]), std::fabs(wet[1]));
        const float overDb = std::max(20.0f * libraryLog10(std::max(wetPeak, 3.16228e-5f)) + 6.0f, 0.0f);
        if (overDb > s.peakCutDb)
            s.peakCutDb = overDb;
        else
            s.peakCutDb = s.peakCutDb + s.kPeakRelease * (overDb - s.peakCutDb);
        const float gainPeak = peakGain(-0.05f * s.peakCutDb);

        // 17. mix with the dry input, bypass, write and output meter
        const float wetShare = (sm.mix * 0.01f) * (1.0f - sm.bypass);
        for (uint32_t ch = 0; ch < outChannels; ++ch)
        {
            const float out = (wet[ch] * gainPeak - dry[ch]) * wetShare + dry[ch];
            outputs[ch][i] = out;
            s.meterOutPeak = std::max(s.meterOutPeak, std::fabs(out));
        }

        // 18. reduction meters
        s.meterPeakGr = std::max(s.meterPeakGr, s.peakCutDb);
        s.meterLowGr = std::max(s.meterLowGr, s.lowCutDb);
    }
}

} // namespace quorvel::reference
