// The fast engine against the reference chain (tests/dsp/reference): over a battery of
// signals, settings, automation, block sizes and rates, every output sample and the whole
// record after every block must be the same bytes.
#include "plugin/ParamSpecs.hpp"
#include "tests/dsp/EngineHarness.hpp"
#include "tests/dsp/reference/ReferenceProcess.hpp"
#include "tools/render/DemoBeat.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace quorvel::test {
namespace {

// Tests here build Case values from generated signals and settings and pass them to
// expectSameBytes, which does the checking. It prepares two records with the same targets, gives
// both the same block boundaries and target changes, and compares raw bytes after each block, so
// an error in the state is caught even before it reaches the output. Randomness comes from Noise
// alone, with fixed seeds, so a failing case replays exactly. Changing the number or order of
// draws changes the battery.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

struct Signal
{
    std::vector<float> left, right;
};

// Our own generator, so the battery is the same everywhere.
class Noise
{
public:
    // The odd multiplier gives different seeds different states modulo 2^32 and puts neighbours
    // such as 10 and 11 far apart.
    explicit Noise(uint32_t seed) : fState(seed * 2654435761u + 1u) {}
    // Steps the state modulo 2^32, reads it as signed and scales it by 2^-31. The range is [-1, 1]
    // with both ends included, since the largest states round up to 2^31 as a float.
    float next()
    {
        fState = fState * 1664525u + 1013904223u;
        return static_cast<float>(static_cast<int32_t>(fState)) * (1.0f / 2147483648.0f);
    }
    // The high half of the 64-bit product is a value from 0 to n - 1: a state of 2^31 with n = 8
    // gives 4. It rests on the high bits, which vary better than the low ones in this kind of
    // generator. The state is shared with next(), so an extra call to either shifts all later
    // values.
    uint32_t below(uint32_t n)
    {
        fState = fState * 1664525u + 1013904223u;
        return static_cast<uint32_t>((static_cast<uint64_t>(fState) * n) >> 32);
    }

private:
    uint32_t fState;
};

Signal demoBeat(float gain = 1.0f)
{
    const std::vector<float> interleaved = render::makeDemoBeat();
    Signal s;
    // Samples alternate left, right. Testing i + 1 drops a last sample without a partner and copes
    // with an empty beat.
    for (size_t i = 0; i + 1 < interleaved.size(); i += 2)
    {
        s.left.push_back(gain * interleaved[i]);
        s.right.push_back(gain * interleaved[i + 1]);
    }
    return s;
}

Signal noise(size_t frames, float amplitude, uint32_t seed)
{
    Noise n(seed);
    Signal s;
    for (size_t i = 0; i < frames; ++i)
    {
        s.left.push_back(amplitude * n.next());
        s.right.push_back(amplitude * n.next());
    }
    return s;
}

// Exponential sweep from 20 Hz to just below half the rate, left and right a quarter
// period apart.
Signal sweep(size_t frames, double fs, float amplitude)
{
    Signal s;
    const double f0 = 20.0, f1 = 0.49 * fs;
    const double duration = static_cast<double>(frames) / fs;
    // Growth rate that takes f0 to f1 over the duration: 36000 frames at 48000 Hz give ln(23520 /
    // 20) / 0.75, about 9.43 per second. frames must be above 0, or the duration divides by zero.
    const double rate = std::log(f1 / f0) / duration;
    for (size_t i = 0; i < frames; ++i)
    {
        const double t = static_cast<double>(i) / fs;
        // This is the integral of the rising frequency. Multiplying the momentary frequency by t
        // instead would make the pitch climb too fast.
        const double phase = 2.0 * kPi * f0 * (std::exp(rate * t) - 1.0) / rate;
        s.left.push_back(amplitude * static_cast<float>(std::sin(phase)));
        s.right.push_back(amplitude * static_cast<float>(std::cos(phase)));
    }
    return s;
}

// Full-scale noise bursts and clicks with silence between them, then a long silence.
Signal burstsThenSilence(size_t burstFrames, size_t silenceFrames, uint32_t seed)
{
    Noise n(seed);
    Signal s;
    for (size_t i = 0; i < burstFrames; ++i)
    {
        const bool on = (i / 2000) % 2 == 0;
        // A click is heard only where the burst is off: those at 3000 and 6000 sound, those at 0,
        // 9000 and 12000 fall inside bursts.
        const float click = (i % 3000 == 0) ? 1.0f : 0.0f;
        // Random signs hold the left at full scale while the right varies in level, so the linked
        // detectors see unequal channels.
        s.left.push_back(on ? (n.next() < 0.0f ? -1.0f : 1.0f) : click);
        s.right.push_back(on ? n.next() : -click);
    }
    s.left.resize(burstFrames + silenceFrames, 0.0f);
    s.right.resize(burstFrames + silenceFrames, 0.0f);
    return s;
}

// Music with every kind of bad sample sprinkled in.
Signal badSamples(uint32_t seed)
{
    Signal s = noise(60000, 0.5f, seed);
    const float bad[] = {kNaN, -kNaN, kInf, -kInf, 1e30f, -1e30f, 20.0f, -17.0f, 16.0f,
                         std::numeric_limits<float>::max(), std::numeric_limits<float>::denorm_min(),
                         -1e-40f, 0.0f, -0.0f};
    // Places may repeat, so at most 3000 samples are replaced.
    Noise n(seed + 7);
    for (int k = 0; k < 3000; ++k)
    {
        const size_t at = n.below(static_cast<uint32_t>(s.left.size()));
        const float value = bad[n.below(sizeof bad / sizeof bad[0])];
        (n.below(2) ? s.left : s.right)[at] = value;
    }
    // A stretch of huge values, the largest the chain can be driven with.
    for (size_t i = 30000; i < 34000; ++i)
    {
        // The chain clamps these to 16 and -16, a full swing on every frame, while the right dips
        // to -16 only on each seventh. Bad samples placed here earlier are overwritten.
        s.left[i] = (i % 2) ? 1e38f : -1e38f;
        s.right[i] = (i % 7) ? 16.0f : -16.0f;
    }
    return s;
}

// program must be below kProgramCount; nothing here checks it. Column j of the program table must
// belong to field j, or values land in the wrong controls.
EngineParams programParams(uint32_t program)
{
    EngineParams p;
    for (uint32_t j = 0; j < kEngineParamCount; ++j)
        p.*kEngineParamFields[j] = kFactoryPrograms[program][j];
    return p;
}

// With improve at 100 the reference's improve01 is 1, so it scales no reduction down, and a
// nonzero character makes the tanh path run.
EngineParams fullTreatment()
{
    EngineParams p;
    p.improve = p.low = p.punch = p.clean = p.definition = p.character = 100.0f;
    return p;
}

// Any value of each control's range, the ends more often than the rest.
EngineParams randomParams(Noise& n)
{
    EngineParams p;
    for (uint32_t j = 0; j < kEngineParamCount; ++j)
    {
        const ParamSpec& spec = kParamSpecs[j];
        // Picks 0, 1 and 2 give the minimum, maximum and default; the other five interpolate with
        // u in [0, 1]. Both draws are made whatever the pick, so each control uses up exactly two.
        const uint32_t pick = n.below(8);
        const float u = 0.5f * (n.next() + 1.0f);
        p.*kEngineParamFields[j] = pick == 0   ? spec.minimum
                                   : pick == 1 ? spec.maximum
                                   : pick == 2 ? spec.defaultValue
                                               : spec.minimum + u * (spec.maximum - spec.minimum);
    }
    return p;
}

enum class Blocks { Fixed, Random };

// The tests fill this by position, so a field inserted in the middle would shift the arguments of
// existing cases.
struct Case
{
    std::string name;
    Signal signal;
    double rate = 48000.0;
    EngineParams params;
    uint32_t channels = 2;
    Blocks blocks = Blocks::Fixed;
    uint32_t blockSize = 512;  // the fixed size, or the largest random one
    bool automate = false;     // new random targets at some block starts
    bool inPlace = false;      // outputs written over the inputs
    // Drives the block sizes and automated targets, not the signal, which is built beforehand.
    uint32_t seed = 1;
};

// Runs both chains over the case; fails at the first block whose output or record differs.
void expectSameBytes(const Case& c)
{
    SCOPED_TRACE(c.name);
    EngineState fast, reference;
    fast.target = reference.target = c.params;
    prepare(fast, c.rate);
    prepare(reference, c.rate);
    // Compares the records before any audio, so a later difference comes from processing. On
    // failure the function returns here.
    ASSERT_TRUE(sameBytes(fast, reference));

    Noise n(c.seed);
    const size_t frames = c.signal.left.size();
    // In-place runs overwrite these copies, while the reference keeps reading the untouched
    // signal.
    std::vector<float> fastLeft(c.signal.left), fastRight(c.signal.right);
    std::vector<float> outLeft(frames), outRight(frames), refLeft(frames), refRight(frames);
    size_t block = 0;
    for (size_t start = 0; start < frames; ++block)
    {
        // Random sizes run from 1 to blockSize. A fixed size must be at least 1, or start would
        // never advance.
        const uint32_t size = c.blocks == Blocks::Fixed ? c.blockSize : 1 + n.below(c.blockSize);
        const uint32_t count = static_cast<uint32_t>(std::min<size_t>(size, frames - start));
        // About one block in four gets new targets. One draw is assigned to both records; two
        // calls would give them different settings.
        if (c.automate && n.below(4) == 0)
            fast.target = reference.target = randomParams(n);
        // The chain only raises the meters, so without this reset a wrong block peak could hide
        // under an earlier, larger one.
        fast.meterInPeak = fast.meterOutPeak = fast.meterPeakGr = fast.meterLowGr = 0.0f;
        reference.meterInPeak = reference.meterOutPeak = reference.meterPeakGr = reference.meterLowGr = 0.0f;

        const float* refIns[2] = {c.signal.left.data() + start, c.signal.right.data() + start};
        float* refOuts[2] = {refLeft.data() + start, refRight.data() + start};
        reference::referenceProcess(reference, refIns, refOuts, count, c.channels);

        if (c.inPlace)
        {
            float* buffers[2] = {fastLeft.data() + start, fastRight.data() + start};
            process(fast, buffers, buffers, count, c.channels);
        }
        else
        {
            const float* ins[2] = {c.signal.left.data() + start, c.signal.right.data() + start};
            float* outs[2] = {outLeft.data() + start, outRight.data() + start};
            process(fast, ins, outs, count, c.channels);
        }
        const float* gotLeft = (c.inPlace ? fastLeft : outLeft).data() + start;
        const float* gotRight = (c.inPlace ? fastRight : outRight).data() + start;
        // memcmp tells 0 from -0 and accepts NaNs with equal bits, where == would do the opposite.
        const bool sameLeft = std::memcmp(gotLeft, refLeft.data() + start, count * sizeof(float)) == 0;
        // With one channel the reference leaves the right output unwritten, so there is nothing to
        // compare.
        const bool sameRight = c.channels < 2 ||
                               std::memcmp(gotRight, refRight.data() + start, count * sizeof(float)) == 0;
        if (!sameLeft || !sameRight || !sameBytes(fast, reference))
        {
            // Finds the first differing frame for the message. When only the record differs, this
            // runs up to count and is not reported.
            size_t at = 0;
            while (at < count && std::memcmp(gotLeft + at, refLeft.data() + start + at, sizeof(float)) == 0 &&
                   (c.channels < 2 || std::memcmp(gotRight + at, refRight.data() + start + at, sizeof(float)) == 0))
                ++at;
            FAIL() << "block " << block << " (frames " << start << " .. " << start + count << "): "
                   << (sameLeft && sameRight ? "output the same, record differs"
                                             : "output differs from frame " + std::to_string(start + at));
        }
        start += count;
    }
}

TEST(Oracle, DemoBeatAtEveryProgram)
{
    const Signal beat = demoBeat();
    for (uint32_t program = 0; program < kProgramCount; ++program)
        expectSameBytes({"demo beat, program " + std::to_string(program), beat, 48000.0, programParams(program)});
    // A gain of 3.98 is 20·log10(3.98), about 12 dB, which pushes the peak control harder.
    expectSameBytes({"demo beat +12 dB, every amount at 100", demoBeat(3.98f), 48000.0, fullTreatment()});
    Case inPlace{"demo beat, in place, random blocks", beat, 44100.0, fullTreatment(), 2, Blocks::Random, 4096};
    inPlace.inPlace = true;
    expectSameBytes(inPlace);
}

TEST(Oracle, NoiseSweepsAndBurstsAtEveryRate)
{
    const double rates[] = {8000.0, 11025.0, 22050.0, 44100.0, 48000.0, 88200.0, 96000.0, 176400.0, 192000.0, 384000.0};
    uint32_t seed = 10;
    for (const double rate : rates)
    {
        // Three quarters of a second: 6000 frames at 8000 Hz, 288000 at 384000 Hz.
        const size_t frames = static_cast<size_t>(rate * 0.75);
        const std::string at = " at " + std::to_string(static_cast<int>(rate)) + " Hz";
        expectSameBytes({"noise" + at, noise(frames, 0.7f, seed), rate, fullTreatment(), 2, Blocks::Random, 4096, false, false, seed});
        expectSameBytes({"sweep" + at, sweep(frames, rate, 0.9f), rate, EngineParams{}, 2, Blocks::Random, 1024, false, false, seed + 1});
        Noise n(seed);
        expectSameBytes({"bursts, random settings" + at, burstsThenSilence(frames / 2, frames / 2, seed), rate, randomParams(n), 2, Blocks::Random, 600, true, false, seed + 2});
        // Each rate uses seed to seed + 2, so steps of 3 keep the cases from sharing seeds.
        seed += 3;
    }
}

TEST(Oracle, LongSilenceAfterBurstsReachesTheFixedPoints)
{
    // 30 s of silence: every release decays to 0 (through the flushed subnormal range) and
    // every smoothed value settles.
    const double rate = 8000.0;
    // The reference redesigns its band filters on every 32nd frame since prepare, so these blocks
    // each start on a redesign; the random sizes of the next case move the boundaries off it.
    expectSameBytes({"30 s of silence after bursts, every amount at 100",
                     burstsThenSilence(8000, 8000 * 30, 3), rate, fullTreatment(), 2, Blocks::Fixed, 32});
    EngineParams hot = fullTreatment();
    hot.input = 18.0f;
    hot.output = 6.0f;
    expectSameBytes({"the same, hottest gains, mix 50", burstsThenSilence(8000, 8000 * 30, 4), rate, hot, 2, Blocks::Random, 4096});
}

TEST(Oracle, BadSamplesAndOneChannel)
{
    EngineParams hot = fullTreatment();
    hot.input = 18.0f;
    hot.output = 6.0f;
    expectSameBytes({"NaN, infinity and huge samples", badSamples(5), 48000.0, hot, 2, Blocks::Random, 256, false, false, 5});
    expectSameBytes({"NaN, infinity and huge samples, default settings", badSamples(6), 96000.0, EngineParams{}, 2, Blocks::Random, 4096, false, false, 6});
    expectSameBytes({"one channel", demoBeat(2.0f), 48000.0, fullTreatment(), 1, Blocks::Random, 700, true, false, 7});
    // Blocks of one frame compare the record after every sample.
    Case monoInPlace{"one channel, in place", badSamples(8), 22050.0, hot, 1, Blocks::Fixed, 1};
    monoInPlace.inPlace = true;
    expectSameBytes(monoInPlace);
}

TEST(Oracle, RandomSettingsAutomationBlockSizesAndRates)
{
    Noise n(99);
    const Signal beat = demoBeat();
    for (uint32_t k = 0; k < 24; ++k)
    {
        // below(376001) reaches 376000, so both 8000 and 384000 Hz can occur.
        const double rate = 8000.0 + static_cast<double>(n.below(376001));
        // Every third case stays at 64 frames or fewer, which makes boundaries and target changes
        // frequent.
        const uint32_t largest = k % 3 == 0 ? 1 + n.below(64) : 1 + n.below(4096);
        Signal part;
        const size_t start = n.below(static_cast<uint32_t>(beat.left.size() / 2));
        // next() spans [-1, 1], so the gain lies between 0.25 and 4.25.
        const float gain = 0.25f + 4.0f * 0.5f * (n.next() + 1.0f);
        for (size_t i = start; i < start + 48000 && i < beat.left.size(); ++i)
        {
            part.left.push_back(gain * beat.left[i]);
            part.right.push_back(gain * beat.right[i]);
        }
        // The two remainders overlap: k = 0 and k = 20 run one channel in place.
        expectSameBytes({"random case " + std::to_string(k) + " at " + std::to_string(rate) + " Hz",
                         part, rate, randomParams(n), k % 4 != 0 ? 2u : 1u, Blocks::Random, largest, true, k % 5 == 0, 100 + k});
    }
    // Rates the engine replaces by 48000.
    for (const double rate : {0.0, -44100.0, 7999.9, 384000.5, std::numeric_limits<double>::quiet_NaN()})
        expectSameBytes({"unusable rate " + std::to_string(rate), noise(20000, 0.5f, 9), rate, fullTreatment(), 2, Blocks::Random, 4096});
}

} // namespace
} // namespace quorvel::test
