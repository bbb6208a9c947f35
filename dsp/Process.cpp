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
#include "dsp/PowerOfTenLanes.hpp"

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

    // The same for four values at once: four repeats of the last one cost a comparison, anything
    // else goes through the four-lane 10^x.
    void four(const float* const exponents, float* const values) noexcept
    {
        if (lanes::allEqual(lanes::load(exponents), fExponent))
        {
            lanes::store(values, lanes::splat(fValue));
            return;
        }
        const float last = exponents[3];
        fastmath::powerOfTenLanes(exponents, values);
        fExponent = last;
        fValue = values[3];
    }

private:
    float fExponent = std::numeric_limits<float>::quiet_NaN();
    float fValue = 1.0f;
};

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

// The frames go in runs that end before the next re-design frame (32 at most, a multiple of
// four), each in passes over the whole run (see process()).
constexpr uint32_t kRunFrames = 32;

// What the passes of one run hand on to each other; index j is frame j of the run, and the
// pairs are (left, right). The arrays of 10^x arguments are filled up to a multiple of four
// and the saturator's arguments up to an even count, so that the four-lane functions read
// and write whole groups; the values past the run's end are never used.
struct RunValues
{
    uint32_t length = 0;
    bool anyCharacter = false;
    // the sanitised inputs (step 2), left then right
    float dry[2][kRunFrames];
    // from the detectors (steps 5 to 11)
    float conditioned[kRunFrames][2];
    float lowBand[kRunFrames][2];
    float highBand[kRunFrames][2];
    float twiceLowBand[kRunFrames][2];
    float lowExponent[kRunFrames], highExponent[kRunFrames], punchExponent[kRunFrames];
    float gainOutput[kRunFrames];
    float charAmount[kRunFrames];
    float wetShare[kRunFrames];
    // from the gains (step 11) and the saturator (step 12)
    float gainLow[kRunFrames], gainHigh[kRunFrames], gainPunch[kRunFrames], gainPost[kRunFrames];
    float saturated[kRunFrames][2];
    // from the filters and the peak control (steps 13 to 16), left then right
    float wet[2][kRunFrames];
    float peakExponent[kRunFrames], gainPeak[kRunFrames];
};

// What the chain takes from the smoothed values alone (steps 3, 8, 11 and 17). They move
// only while the values glide, so once the smoothing has settled for the block they are
// worked out no more.
struct ParamValues
{
    float gainIn = 1.0f, improve01 = 0.0f, charAmount = 0.0f, gainOutput = 1.0f, wetShare = 0.0f;
    Float4 targetScale = lanes::splat(0.0f);  // (unused, low, clean, clean)
};

// Everything the chain carries from one run to the next within a block, in lanes: loaded
// from the record when the block starts and stored back when it ends.
//
// One-pole states: (lp120 left, right, lp700 left, right) and (lpHigh left, right, unused,
// unused); the band powers (full, low, mid, high); the reductions (unused, low, mud, high),
// in the lanes of the band power each follows.
struct ChainLanes
{
    BiquadLanes highPass, mudBand, presenceBand;
    Float4 lowPasses, highCorner, bandPower, cuts;
    const Float4 kLowPasses, kHighCorner, kPower, kAttack, kRelease;
    Pow10 inputGain, outputGain, lowGain, highGain, punchGain, peakGain;
    ParamValues params;
    bool settled = false;

    explicit ChainLanes(const EngineState& s) noexcept
        : highPass(s.highPass),
          mudBand(s.mudBand),
          presenceBand(s.presenceBand),
          lowPasses(lanes::make(s.lp120[0], s.lp120[1], s.lp700[0], s.lp700[1])),
          highCorner(lanes::make(s.lpHigh[0], s.lpHigh[1], 0.0f, 0.0f)),
          bandPower(lanes::make(s.bandPower[0], s.bandPower[1], s.bandPower[2], s.bandPower[3])),
          cuts(lanes::make(0.0f, s.lowCutDb, s.mudCutDb, s.highCutDb)),
          kLowPasses(lanes::make(s.k120, s.k120, s.k700, s.k700)),
          kHighCorner(lanes::splat(s.kHigh)),
          kPower(lanes::splat(s.kPower)),
          kAttack(lanes::splat(s.kAttack)),
          kRelease(lanes::splat(s.kRelease))
    {
    }

    void save(EngineState& s) const noexcept
    {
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
};

float sanitise(const float sample) noexcept
{
    if (!std::isfinite(sample))
        return 0.0f;
    return std::max(-16.0f, std::min(sample, 16.0f));
}

Float4 sanitise(const Float4 samples) noexcept
{
    return lanes::maxOf(lanes::splat(-16.0f), lanes::minOf(lanes::finiteOrZero(samples), lanes::splat(16.0f)));
}

// 2. read and sanitise both inputs of every frame of the run, four frames at a time; no
// output of the run is written before the last pass. 4. the input meter, before the input
// gain.
inline void readInputs(EngineState& s, const float* const in0, const float* const in1, const uint32_t runStart,
                       RunValues& run) noexcept
{
    Float4 peak = lanes::splat(0.0f);
    uint32_t j = 0;
    for (; j + 4 <= run.length; j += 4)
    {
        const Float4 left = sanitise(lanes::load(in0 + runStart + j));
        const Float4 right = sanitise(lanes::load(in1 + runStart + j));
        lanes::store(run.dry[0] + j, left);
        lanes::store(run.dry[1] + j, right);
        peak = lanes::maxOf(lanes::maxOf(peak, lanes::absOf(left)), lanes::absOf(right));
    }
    float largest = lanes::largest(peak);
    for (; j < run.length; ++j)
    {
        run.dry[0][j] = sanitise(in0[runStart + j]);
        run.dry[1][j] = sanitise(in1[runStart + j]);
        largest = std::max(largest, std::max(std::fabs(run.dry[0][j]), std::fabs(run.dry[1][j])));
    }
    s.meterInPeak = std::max(s.meterInPeak, largest);
}

// Steps 1, 3 and 5 to 11 of every frame of the run but the powers of ten that no later step of the
// same pass needs, which step 11 computes for the whole run afterwards. The re-design
// (step 9) can only fall on the run's first frame.
inline void detectRun(EngineState& s, ChainLanes& c, RunValues& run) noexcept
{
    const Float4 half = lanes::splat(0.5f);
    const Float4 shareStart = lanes::make(0.0f, 0.38f, 0.18f, 0.1f);
    const Float4 shareSlope = lanes::make(0.0f, 12.0f, 18.0f, 20.0f);
    const Float4 amountCeiling = lanes::make(0.0f, 4.0f, 3.0f, 3.0f);
    const Float4 zero = lanes::splat(0.0f);
    const Float4 percent = lanes::splat(0.01f);
    const Float4 two = lanes::splat(2.0f);
    EngineParams& sm = s.smoothed;

    // 9. the re-design falls on frames 0, 32, 64 ... since prepare, which only the run's
    // first frame can be
    const bool redesignFirst = (s.sampleCounter & 31u) == 0;
    s.sampleCounter += run.length;

    bool anyCharacter = false;
    for (uint32_t j = 0; j < run.length; ++j)
    {
        // 1. parameter smoothing; the targets hold still within a block, so once a step
        // moves nothing the rest of the block needs none, nor the values taken from them
        if (!c.settled)
        {
            c.settled = !smoothParams(sm, s.target, s.kSmooth);
            ParamValues& p = c.params;
            p.gainIn = c.inputGain(0.05f * sm.input);
            p.improve01 = sm.improve * 0.01f;
            p.targetScale = lanes::make(0.0f, sm.low, sm.clean, sm.clean);
            p.charAmount = (p.improve01 * sm.character) * 0.01f;
            p.gainOutput = c.outputGain(0.05f * sm.output);
            p.wetShare = (sm.mix * 0.01f) * (1.0f - sm.bypass);
        }
        const ParamValues& p = c.params;

        // 3. input gain (2 and 4 came before, in readInputs)
        const float gainIn = p.gainIn;
        const float improve01 = p.improve01;
        const Float4 dry = lanes::make(run.dry[0][j], run.dry[1][j], 0.0f, 0.0f);

        // 5. 18 Hz high-pass, blended in by improve; 6. band split
        const Float4 gained = lanes::splat(gainIn) * dry;
        const Float4 hp = lanes::narrow(c.highPass.step(lanes::widen(gained)));
        const Float4 conditioned = gained + lanes::splat(improve01) * (hp - gained);

        c.highCorner = c.highCorner + c.kHighCorner * (conditioned - c.highCorner);
        c.lowPasses = c.lowPasses + c.kLowPasses * (lanes::lowHalves(conditioned, conditioned) - c.lowPasses);
        // (low left, low right, 700 Hz left - low left, 700 Hz right - low right)
        const Float4 lowAndMid = c.lowPasses - lanes::lowHalves(zero, c.lowPasses);
        const Float4 highBand = conditioned - c.highCorner;

        // 7. linked band powers: (full, low, mid, high) of the left and of the right channel
        const Float4 fullAndLow = lanes::lowHalves(conditioned, lowAndMid);  // c0 c1 l0 l1
        const Float4 midAndHigh = lanes::highThenLow(lowAndMid, highBand);  // m0 m1 h0 h1
        const Float4 left = lanes::evenLanes(fullAndLow, midAndHigh);
        const Float4 right = lanes::oddLanes(fullAndLow, midAndHigh);
        const Float4 meanSquare = half * (left * left + right * right);
        c.bandPower = c.bandPower + c.kPower * (meanSquare - c.bandPower);

        // 8. reduction targets and their ballistics (lane 0 is unused)
        const float full = lanes::first(c.bandPower) + 1e-10f;
        const Float4 share = c.bandPower / lanes::splat(full);
        const Float4 amount = lanes::maxOf(zero, lanes::minOf((share - shareStart) * shareSlope, amountCeiling));
        const Float4 scaled = amount * lanes::splat(improve01);
        const Float4 target = scaled * p.targetScale * percent;
        c.cuts = c.cuts + lanes::selectGreater(target, c.cuts, c.kAttack, c.kRelease) * (target - c.cuts);
        float cut[4];
        lanes::store(cut, c.cuts);
        s.lowCutDb = cut[1];
        s.mudCutDb = cut[2];
        s.highCutDb = cut[3];

        // 9. re-design, before the bands filter this frame
        if (j == 0 && redesignFirst)
        {
            designBandFilters(s);
            c.highPass.loadCoefficients(s.highPass);
        }

        lanes::storeFirstTwo(run.conditioned[j], conditioned);
        lanes::storeFirstTwo(run.lowBand[j], lowAndMid);
        lanes::storeFirstTwo(run.twiceLowBand[j], two * lowAndMid);
        lanes::storeFirstTwo(run.highBand[j], highBand);

        // 10. linked transient detector
        const float pk = std::max(std::fabs(run.conditioned[j][0]), std::fabs(run.conditioned[j][1]));
        s.envFast = s.envFast + s.kFast * (pk - s.envFast);
        s.envSlow = s.envSlow + s.kSlow * (pk - s.envSlow);
        const float transient =
            std::max(0.0f, std::min((s.envFast - s.envSlow) / (s.envSlow + 0.01f), 1.0f));
        const float punchDb = (((2.0f * transient) * improve01) * sm.punch) * 0.01f;
        run.punchExponent[j] = 0.05f * punchDb;

        // 11. derived gains (their powers of ten come after the run), character amount, and
        // the share of the processed signal for step 17
        run.lowExponent[j] = -0.05f * s.lowCutDb;
        run.highExponent[j] = -0.05f * s.highCutDb;
        run.charAmount[j] = p.charAmount;
        anyCharacter |= p.charAmount != 0.0f;
        run.gainOutput[j] = p.gainOutput;
        run.wetShare[j] = p.wetShare;

        // 18. (part) the low reduction's meter
        s.meterLowGr = std::max(s.meterLowGr, s.lowCutDb);
    }
    run.anyCharacter = anyCharacter;
}

// Fills exponents past the run's end up to a multiple of four with the last real one, so that
// a run of repeats stays one.
inline void padToFour(float (&exponents)[kRunFrames], const uint32_t length) noexcept
{
    for (uint32_t j = length; j % 4 != 0; ++j)
        exponents[j] = exponents[length - 1];
}

// 11. (the powers) low and high reduction gains, punch gain, output gain times punch gain.
// The frames are independent here, four to a call.
inline void deriveGains(ChainLanes& c, RunValues& run) noexcept
{
    padToFour(run.lowExponent, run.length);
    padToFour(run.highExponent, run.length);
    padToFour(run.punchExponent, run.length);
    for (uint32_t j = 0; j < run.length; j += 4)
    {
        c.lowGain.four(run.lowExponent + j, run.gainLow + j);
        c.highGain.four(run.highExponent + j, run.gainHigh + j);
        c.punchGain.four(run.punchExponent + j, run.gainPunch + j);
    }
    for (uint32_t j = 0; j < run.length; ++j)
        run.gainPost[j] = run.gainOutput[j] * run.gainPunch[j];
}

// 12. (the saturator) tanh of twice the low band, two frames of two channels per four-lane
// call. With no character anywhere in the run it is not needed.
inline void saturateLows(RunValues& run) noexcept
{
    if (!run.anyCharacter)
        return;
    if (run.length % 2 != 0)
        run.twiceLowBand[run.length][0] = run.twiceLowBand[run.length][1] = 0.5f;
    for (uint32_t j = 0; j < run.length; j += 2)
        fastmath::hyperbolicTangentLanes(run.twiceLowBand[j], run.saturated[j]);
}

// Steps 12 to 16 of every frame of the run, up to the peak control's reduction; its gain is
// computed for the whole run afterwards.
inline void shapeRun(EngineState& s, ChainLanes& c, RunValues& run) noexcept
{
    c.mudBand.loadCoefficients(s.mudBand);
    c.presenceBand.loadCoefficients(s.presenceBand);
    for (uint32_t j = 0; j < run.length; ++j)
    {
        // 12. low sum: low-end reduction plus the saturated-lows colour. With no character
        // the term is exactly 0 and the saturator need not run.
        const float charAmount = run.charAmount[j];
        const Float4 low = lanes::loadFirstTwo(run.lowBand[j]);
        Float4 characterTerm = lanes::splat(0.0f);
        if (charAmount != 0.0f)
        {
            const Float4 sat = lanes::splat(0.5f) * lanes::loadFirstTwo(run.saturated[j]);
            const Float4 lowSat = lanes::splat(charAmount) * (sat - low) + low;
            characterTerm = lanes::splat(0.7f * charAmount) * (lowSat - low);
        }
        const Float4 lowShaped =
            (characterTerm + lanes::splat(run.gainLow[j] - 1.0f) * low) + lanes::loadFirstTwo(run.conditioned[j]);

        // 13. mud band, then presence band
        const Double2 mudShaped = c.mudBand.step(lanes::widen(lowShaped));
        const Float4 presenceShaped = lanes::narrow(c.presenceBand.step(lanes::widen(lanes::narrow(mudShaped))));

        // 14. high band reduction, on the high band of the conditioned signal; 15. output
        // gain and punch
        const Float4 highShaped =
            lanes::splat(run.gainHigh[j] - 1.0f) * lanes::loadFirstTwo(run.highBand[j]) + presenceShaped;
        const Float4 wet = lanes::splat(run.gainPost[j]) * highShaped;
        float w[4];
        lanes::store(w, wet);
        run.wet[0][j] = w[0];
        run.wet[1][j] = w[1];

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
        run.peakExponent[j] = -0.05f * s.peakCutDb;

        // 18. (part) the peak reduction's meter
        s.meterPeakGr = std::max(s.meterPeakGr, s.peakCutDb);
    }
}

// 16. (the power) the peak control's gain, four frames to a call.
inline void peakGains(ChainLanes& c, RunValues& run) noexcept
{
    padToFour(run.peakExponent, run.length);
    for (uint32_t j = 0; j < run.length; j += 4)
        c.peakGain.four(run.peakExponent + j, run.gainPeak + j);
}

// 17. mix with the dry input, bypass, write and output meter, for every frame of the run,
// four frames of a channel at a time.
inline void mixChannel(const RunValues& run, const int ch, float* const out, float& peak) noexcept
{
    const float* const dry = run.dry[ch];
    const float* const wet = run.wet[ch];
    Float4 largest = lanes::splat(0.0f);
    uint32_t j = 0;
    for (; j + 4 <= run.length; j += 4)
    {
        const Float4 d = lanes::load(dry + j);
        const Float4 mixed = (lanes::load(wet + j) * lanes::load(run.gainPeak + j) - d) * lanes::load(run.wetShare + j) + d;
        lanes::store(out + j, mixed);
        largest = lanes::maxOf(largest, lanes::absOf(mixed));
    }
    peak = std::max(peak, lanes::largest(largest));
    for (; j < run.length; ++j)
    {
        const float mixed = (wet[j] * run.gainPeak[j] - dry[j]) * run.wetShare[j] + dry[j];
        out[j] = mixed;
        peak = std::max(peak, std::fabs(mixed));
    }
}

inline void mixRun(EngineState& s, const RunValues& run, float* const out0, float* const out1,
                   const uint32_t runStart) noexcept
{
    float peak = s.meterOutPeak;
    mixChannel(run, 0, out0 + runStart, peak);
    if (out1 != nullptr)
        mixChannel(run, 1, out1 + runStart, peak);
    s.meterOutPeak = peak;
}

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

    ChainLanes chain(s);

    // The frames go in runs that end before the next re-design frame, each in passes: the
    // inputs and their meter (steps 2 and 4), the detectors of every frame (steps 1 to 11), the gains (step 11's powers of ten) and the
    // saturator (step 12's tanh), in which frames are independent and go four lanes at a time,
    // the filters and the peak control (steps 12 to 16), the peak gains (step 16's power of
    // ten), then the mix (step 17). Each frame still gets exactly its own values, and every
    // input of the run is read before any of its outputs is written, so aliased buffers stay
    // safe.
    RunValues run;
    for (uint32_t runStart = 0; runStart < frames; runStart += run.length)
    {
        run.length = std::min(frames - runStart, kRunFrames - (s.sampleCounter & (kRunFrames - 1)));
        readInputs(s, in0, in1, runStart, run);
        detectRun(s, chain, run);
        deriveGains(chain, run);
        saturateLows(run);
        shapeRun(s, chain, run);
        peakGains(chain, run);
        mixRun(s, run, out0, out1, runStart);
    }

    chain.save(s);
}

} // namespace quorvel
