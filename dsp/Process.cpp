// The per-frame chain: smoothing, input stage, band detectors and reductions, punch,
// character and presence, output gain, the -6 dBFS sample-peak control, mix and meters.
//
// Both channels go through the filters, the one-pole bands and the band powers as two
// lanes of the same arithmetic (Lanes.hpp), and the four band powers and reductions as
// four lanes; every lane does the scalar chain's operations in the scalar chain's order, so
// the bytes are those of the plain chain kept in tests/dsp/reference, which the tests
// compare with. 10^x, log10 and tanh are the engine's own (bit for bit the C library's),
// and three exact shortcuts skip work whose result is known (ExactShortcuts.hpp).
#include "dsp/DenormalGuard.hpp"
#include "dsp/Engine.hpp"
#include "dsp/ExactShortcuts.hpp"
#include "dsp/HyperbolicTangentLanes.hpp"
#include "dsp/Lanes.hpp"
#include "dsp/Logarithm.hpp"
#include "dsp/PowerOfTen.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace quorvel {
namespace {

using lanes::Double2;
using lanes::Float4;

// 10^x for a value that mostly repeats from one frame to the next (a settled gain, a
// reduction at rest). Same result as computing it every time; it only skips the repeats
// and the arguments whose power is exactly 1.
class Pow10
{
public:
    float operator()(const float exponent) noexcept
    {
        if (!(exponent == fExponent))
        {
            fExponent = exponent;
            fValue = (exponent >= fastmath::kPowerOfTenIsOneLowest && exponent <= fastmath::kPowerOfTenIsOneHighest)
                         ? 1.0f
                         : fastmath::powerOfTen(exponent);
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

// One step of a value gliding towards its target. Close to the target a step can round
// away to nothing and leave the value a little short of it for ever (at 48 kHz a bypass
// 3.6e-5 short of 1, a mix of 99.995): a step that no longer moves the value lands on the
// target instead. A step that reaches the target's value by itself is left as it is, so
// every glide that ends on its own, and every value that holds still, keeps its bits.
float glideStep(const float value, const float target, const float k) noexcept
{
    const float next = value + k * (target - value);
    if (next == value && !(next == target))
        return target;
    return next;
}

// One step of the ten smoothed values; false when none of them moved, which makes this
// block's targets their fixed point: every further step would give the same bits.
bool smoothParams(EngineParams& smoothed, const EngineParams& target, const float k) noexcept
{
    bool moved = false;
    for (const auto field : kEngineParamFields)
    {
        const float before = smoothed.*field;
        const float after = glideStep(before, target.*field, k);
        moved |= fastmath::bitsOf(after) != fastmath::bitsOf(before);
        smoothed.*field = after;
    }
    return moved;
}

// A pair of biquads (left, right) as two lanes, transposed direct form II.
struct BiquadLanes
{
    Double2 b0, b1, b2, a1, a2, s1, s2;

    explicit BiquadLanes(const Biquad (&pair)[2]) noexcept
        : s1(lanes::make(pair[0].s1, pair[1].s1)), s2(lanes::make(pair[0].s2, pair[1].s2))
    {
        loadCoefficients(pair);
    }

    void loadCoefficients(const Biquad (&pair)[2]) noexcept
    {
        b0 = lanes::make(pair[0].b0, pair[1].b0);
        b1 = lanes::make(pair[0].b1, pair[1].b1);
        b2 = lanes::make(pair[0].b2, pair[1].b2);
        a1 = lanes::make(pair[0].a1, pair[1].a1);
        a2 = lanes::make(pair[0].a2, pair[1].a2);
    }

    void saveState(Biquad (&pair)[2]) const noexcept
    {
        double first[2], second[2];
        lanes::store(first, s1);
        lanes::store(second, s2);
        pair[0].s1 = first[0];
        pair[1].s1 = first[1];
        pair[0].s2 = second[0];
        pair[1].s2 = second[1];
    }

    Double2 step(const Double2 x) noexcept
    {
        const Double2 y = b0 * x + s1;
        s1 = b1 * x - a1 * y + s2;
        s2 = b2 * x - a2 * y;
        return y;
    }
};

// The frames of one run (see process()) and what the later passes need of each.
constexpr uint32_t kRunFrames = 32;

struct FrameValues
{
    float dry[2], cond[2], low[2], high[2];
    float gainLow, gainHigh, charAmount, gainPost, wetShare;
};

} // namespace

void process(EngineState& s, const float* const* const inputs, float* const* const outputs,
             const uint32_t frames, const uint32_t channels) noexcept
{
    if (frames == 0)
        return;

    const DenormalGuard denormalGuard;

    const bool stereoIn = channels >= 2;
    const float* const in0 = inputs[0];
    const float* const in1 = stereoIn ? inputs[1] : inputs[0];
    float* const out0 = outputs[0];
    float* const out1 = stereoIn ? outputs[1] : nullptr;

    Pow10 inputGain, punchGain, lowGain, highGain, outputGain, peakGain;
    EngineParams& sm = s.smoothed;
    bool settled = false;

    BiquadLanes highPass(s.highPass), mudBand(s.mudBand), presenceBand(s.presenceBand);

    // One-pole states in lanes: (lp120 left, right, lp700 left, right) and (lpHigh left,
    // right, unused, unused); the band powers (full, low, mid, high); the reductions
    // (unused, low, mud, high), in the lanes of the band power each follows.
    Float4 lowPasses = lanes::make(s.lp120[0], s.lp120[1], s.lp700[0], s.lp700[1]);
    Float4 highCorner = lanes::make(s.lpHigh[0], s.lpHigh[1], 0.0f, 0.0f);
    Float4 bandPower = lanes::make(s.bandPower[0], s.bandPower[1], s.bandPower[2], s.bandPower[3]);
    Float4 cuts = lanes::make(0.0f, s.lowCutDb, s.mudCutDb, s.highCutDb);
    const Float4 kLowPasses = lanes::make(s.k120, s.k120, s.k700, s.k700);
    const Float4 kHighCorner = lanes::splat(s.kHigh);
    const Float4 kPower = lanes::splat(s.kPower);
    const Float4 kAttack = lanes::splat(s.kAttack);
    const Float4 kRelease = lanes::splat(s.kRelease);
    const Float4 half = lanes::splat(0.5f);
    const Float4 shareStart = lanes::make(0.0f, 0.38f, 0.18f, 0.1f);
    const Float4 shareSlope = lanes::make(0.0f, 12.0f, 18.0f, 20.0f);
    const Float4 amountCeiling = lanes::make(0.0f, 4.0f, 3.0f, 3.0f);
    const Float4 zero = lanes::splat(0.0f);
    const Float4 percent = lanes::splat(0.01f);

    // The frames go in runs that end before the next re-design frame (32 at most), in three
    // passes: the detectors and gains of every frame of the run (steps 1 to 11, the
    // re-design included, which can only fall on the run's first frame), the saturator of
    // all of them (frames are independent there, two frames of two channels per four-lane
    // call), then the filters, peak control and mix (steps 12 to 18). Each frame still gets
    // exactly its own values, and every input of the run is read before any of its outputs
    // is written, so aliased buffers stay safe.
    FrameValues run[kRunFrames];
    float saturated[kRunFrames][2];
    for (uint32_t runStart = 0; runStart < frames;)
    {
        const uint32_t runLength = std::min(frames - runStart, kRunFrames - (s.sampleCounter & (kRunFrames - 1)));
        bool anyCharacter = false;

        for (uint32_t j = 0; j < runLength; ++j)
        {
            const uint32_t i = runStart + j;
            FrameValues& f = run[j];
            // 1. parameter smoothing; the targets hold still within a block, so once a step
            // moves nothing the rest of the block needs none
            if (!settled)
                settled = !smoothParams(sm, s.target, s.kSmooth);

            // 2. read both inputs before any output of this frame is written (buffers may alias)
            const float dry0 = sanitise(in0[i]);
            const float dry1 = sanitise(in1[i]);
            const Float4 dry = lanes::make(dry0, dry1, 0.0f, 0.0f);

            // 3. input gain
            const float gainIn = inputGain(0.05f * sm.input);
            const float improve01 = sm.improve * 0.01f;

            // 4. input meter, before the input gain
            s.meterInPeak = std::max(s.meterInPeak, std::max(std::fabs(dry0), std::fabs(dry1)));

            // 5. 18 Hz high-pass, blended in by improve; 6. band split
            const Float4 gained = lanes::splat(gainIn) * dry;
            const Float4 hp = lanes::narrow(highPass.step(lanes::widen(gained)));
            const Float4 conditioned = gained + lanes::splat(improve01) * (hp - gained);

            highCorner = highCorner + kHighCorner * (conditioned - highCorner);
            lowPasses = lowPasses + kLowPasses * (lanes::lowHalves(conditioned, conditioned) - lowPasses);
            // (low left, low right, 700 Hz left - low left, 700 Hz right - low right)
            const Float4 lowAndMid = lowPasses - lanes::lowHalves(zero, lowPasses);
            const Float4 highBand = conditioned - highCorner;

            // 7. linked band powers: (full, low, mid, high) of the left and of the right channel
            const Float4 fullAndLow = lanes::lowHalves(conditioned, lowAndMid);  // c0 c1 l0 l1
            const Float4 midAndHigh = lanes::highThenLow(lowAndMid, highBand);  // m0 m1 h0 h1
            const Float4 left = lanes::evenLanes(fullAndLow, midAndHigh);
            const Float4 right = lanes::oddLanes(fullAndLow, midAndHigh);
            const Float4 meanSquare = half * (left * left + right * right);
            bandPower = bandPower + kPower * (meanSquare - bandPower);

            // 8. reduction targets and their ballistics (lane 0 is unused)
            const float full = lanes::first(bandPower) + 1e-10f;
            const Float4 share = bandPower / lanes::splat(full);
            const Float4 amount = lanes::maxOf(zero, lanes::minOf((share - shareStart) * shareSlope, amountCeiling));
            const Float4 scaled = amount * lanes::splat(improve01);
            const Float4 target = scaled * lanes::make(0.0f, sm.low, sm.clean, sm.clean) * percent;
            cuts = cuts + lanes::selectGreater(target, cuts, kAttack, kRelease) * (target - cuts);
            float cut[4];
            lanes::store(cut, cuts);
            s.lowCutDb = cut[1];
            s.mudCutDb = cut[2];
            s.highCutDb = cut[3];

            // 9. re-design on frames 0, 32, 64 ... since prepare, before the bands filter this frame
            const uint32_t counter = s.sampleCounter++;
            if ((counter & 31u) == 0)
            {
                designBandFilters(s);
                highPass.loadCoefficients(s.highPass);
            }

            float cond[4], bands[4];
            lanes::store(cond, conditioned);
            lanes::store(bands, lowAndMid);

            // 10. linked transient detector
            const float pk = std::max(std::fabs(cond[0]), std::fabs(cond[1]));
            s.envFast = s.envFast + s.kFast * (pk - s.envFast);
            s.envSlow = s.envSlow + s.kSlow * (pk - s.envSlow);
            const float transient =
                std::max(0.0f, std::min((s.envFast - s.envSlow) / (s.envSlow + 0.01f), 1.0f));
            const float punchDb = (((2.0f * transient) * improve01) * sm.punch) * 0.01f;
            const float gainPunch = punchGain(0.05f * punchDb);

            // 11. derived gains
            const float gainLow = lowGain(-0.05f * s.lowCutDb);
            const float gainHigh = highGain(-0.05f * s.highCutDb);
            const float charAmount = (improve01 * sm.character) * 0.01f;
            const float gainPost = outputGain(0.05f * sm.output) * gainPunch;

            // what the later passes need of this frame
            f.dry[0] = dry0;
            f.dry[1] = dry1;
            f.cond[0] = cond[0];
            f.cond[1] = cond[1];
            f.low[0] = bands[0];
            f.low[1] = bands[1];
            float hb[4];
            lanes::store(hb, highBand);
            f.high[0] = hb[0];
            f.high[1] = hb[1];
            f.gainLow = gainLow;
            f.gainHigh = gainHigh;
            f.charAmount = charAmount;
            anyCharacter |= charAmount != 0.0f;
            f.gainPost = gainPost;
            f.wetShare = (sm.mix * 0.01f) * (1.0f - sm.bypass);

            // 18. (part) the low reduction's meter
            s.meterLowGr = std::max(s.meterLowGr, s.lowCutDb);
        }

        if (anyCharacter)
        {
            for (uint32_t j = 0; j < runLength; j += 2)
            {
                const uint32_t pair = std::min(2u, runLength - j);
                float twiceLow[4];
                for (uint32_t k = 0; k < pair; ++k)
                {
                    twiceLow[2 * k] = 2.0f * run[j + k].low[0];
                    twiceLow[2 * k + 1] = 2.0f * run[j + k].low[1];
                }
                float tanhOfTwiceLow[4];
                fastmath::hyperbolicTangentLanes(twiceLow, tanhOfTwiceLow, static_cast<int>(2 * pair));
                for (uint32_t k = 0; k < pair; ++k)
                {
                    saturated[j + k][0] = tanhOfTwiceLow[2 * k];
                    saturated[j + k][1] = tanhOfTwiceLow[2 * k + 1];
                }
            }
        }

        mudBand.loadCoefficients(s.mudBand);
        presenceBand.loadCoefficients(s.presenceBand);
        for (uint32_t j = 0; j < runLength; ++j)
        {
            const uint32_t i = runStart + j;
            const FrameValues& f = run[j];
            // 12. low sum: low-end reduction plus the saturated-lows colour. With no character
            // the term is exactly 0 and the saturator need not run.
            float characterTerm[2] = {0.0f, 0.0f};
            if (f.charAmount != 0.0f)
            {
                for (int ch = 0; ch < 2; ++ch)
                {
                    const float low = f.low[ch];
                    const float sat = 0.5f * saturated[j][ch];
                    const float lowSat = f.charAmount * (sat - low) + low;
                    characterTerm[ch] = (0.7f * f.charAmount) * (lowSat - low);
                }
            }
            const Float4 lowShaped = (lanes::make(characterTerm[0], characterTerm[1], 0.0f, 0.0f) +
                                      lanes::splat(f.gainLow - 1.0f) * lanes::make(f.low[0], f.low[1], 0.0f, 0.0f)) +
                                     lanes::make(f.cond[0], f.cond[1], 0.0f, 0.0f);

            // 13. mud band, then presence band
            const Double2 mudShaped = mudBand.step(lanes::widen(lowShaped));
            const Float4 presenceShaped = lanes::narrow(presenceBand.step(lanes::widen(lanes::narrow(mudShaped))));

            // 14. high band reduction, on the high band of the conditioned signal; 15. output
            // gain and punch
            const Float4 highShaped =
                lanes::splat(f.gainHigh - 1.0f) * lanes::make(f.high[0], f.high[1], 0.0f, 0.0f) + presenceShaped;
            const Float4 wet = lanes::splat(f.gainPost) * highShaped;
            float w[4];
            lanes::store(w, wet);

            // 16. linked sample-peak control at -6 dBFS: instant attack, 150 ms release. Below
            // the level where the excess starts it is exactly 0 and needs no logarithm.
            const float wetPeak = std::max(std::fabs(w[0]), std::fabs(w[1]));
            float overDb = 0.0f;
            if (!(wetPeak < fastmath::kPeakExcessStarts))
                overDb = std::max(20.0f * fastmath::logarithmTen(std::max(wetPeak, 3.16228e-5f)) + 6.0f, 0.0f);
            if (overDb > s.peakCutDb)
                s.peakCutDb = overDb;
            else
                s.peakCutDb = s.peakCutDb + s.kPeakRelease * (overDb - s.peakCutDb);
            const float gainPeak = peakGain(-0.05f * s.peakCutDb);

            // 17. mix with the dry input, bypass, write and output meter
            const Float4 dry = lanes::make(f.dry[0], f.dry[1], 0.0f, 0.0f);
            const Float4 out = (wet * lanes::splat(gainPeak) - dry) * lanes::splat(f.wetShare) + dry;
            float o[4];
            lanes::store(o, out);
            out0[i] = o[0];
            s.meterOutPeak = std::max(s.meterOutPeak, std::fabs(o[0]));
            if (out1 != nullptr)
            {
                out1[i] = o[1];
                s.meterOutPeak = std::max(s.meterOutPeak, std::fabs(o[1]));
            }

            // 18. (the rest) the peak reduction's meter
            s.meterPeakGr = std::max(s.meterPeakGr, s.peakCutDb);
        }
        runStart += runLength;
    }

    highPass.saveState(s.highPass);
    mudBand.saveState(s.mudBand);
    presenceBand.saveState(s.presenceBand);
    float low[4], high[4], power[4];
    lanes::store(low, lowPasses);
    lanes::store(high, highCorner);
    lanes::store(power, bandPower);
    for (int ch = 0; ch < 2; ++ch)
    {
        s.lp120[ch] = low[ch];
        s.lp700[ch] = low[2 + ch];
        s.lpHigh[ch] = high[ch];
    }
    for (int j = 0; j < 4; ++j)
        s.bandPower[j] = power[j];
}

} // namespace quorvel
