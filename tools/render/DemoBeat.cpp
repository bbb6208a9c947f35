/*
 * Synthesises a short drum and chord loop and returns it as interleaved stereo floats.
 * makeDemoBeat places kicks, snares, hats and pad notes on a grid of sixteenths, and each voice
 * adds its samples to one StereoBuffer in double precision. The snares and hats draw from a single
 * Noise generator, so the order in which they are called is part of the sound. At the end one
 * common scale brings the loudest sample to kDemoPeak.
 */
#include "tools/render/DemoBeat.hpp"

#include <algorithm>
#include <cmath>

namespace quorvel::render {

namespace {

constexpr double kRate = kDemoSampleRate;
constexpr double kPi = 3.14159265358979323846;
// One step is a sixth of a second, so a bar of 16 lasts about 2.67 s and the three bars 8 s.
constexpr double kSixteenth = 60.0 / 90.0 / 4.0;  // seconds per sixteenth note at 90 BPM
constexpr int kStepsPerBar = 16;
constexpr int kBars = 3;

// xorshift32: a fixed sequence on every platform and library version.
class Noise
{
public:
    double next() noexcept
    {
        fState ^= fState << 13;
        fState ^= fState >> 17;
        fState ^= fState << 5;
        // Read as a signed number and divided by 2 to the 31st, the state gives values from -1 to
        // just below 1.
        return static_cast<int32_t>(fState) / 2147483648.0;
    }

private:
    // Must not be zero: the shifts and xors would then return zero for ever.
    uint32_t fState = 0x51764873u;
};

struct StereoBuffer
{
    std::vector<double> left = std::vector<double>(kDemoFrames, 0.0);
    std::vector<double> right = std::vector<double>(kDemoFrames, 0.0);

    void add(const size_t frame, const double sample, const double gainLeft, const double gainRight)
    {
        // Tails that run past the end of the loop, such as the last pad's release, are dropped
        // here, so the voices need no bounds checks of their own.
        if (frame < left.size())
        {
            left[frame] += sample * gainLeft;
            right[frame] += sample * gainRight;
        }
    }
};

size_t frameOfStep(const int step)
{
    // Rounds from the start of the piece, not step by step, so rounding errors do not add up. At
    // 48000 Hz step 7 is frame 56000.
    return static_cast<size_t>(std::lround(step * kSixteenth * kRate));
}

// Pitch falling from 155 Hz to 45 Hz, a long exponential tail, a little drive for weight.
// It stops (with a short fade) where the next kick starts, as an 808 voice is choked.
void addKick(StereoBuffer& mix, const size_t start, const size_t end, const double velocity)
{
    // end must not lie before start, since the difference is unsigned.
    const size_t length = std::min(end - start, static_cast<size_t>(1.6 * kRate));
    const size_t fade = static_cast<size_t>(0.004 * kRate);
    double phase = 0.0;
    for (size_t n = 0; n < length; ++n)
    {
        const double t = n / kRate;
        const double frequency = 45.0 + 110.0 * std::exp(-t / 0.035);
        // The phase is summed sample by sample because the frequency changes; sin(2 pi f t) with a
        // moving f would not follow the intended pitch.
        phase += 2.0 * kPi * frequency / kRate;
        const double attack = std::min(1.0, t / 0.001);
        // Written as n + fade because length - fade would wrap for a kick shorter than the fade.
        // Over the last 4 ms the factor falls in a straight line towards zero, which avoids a
        // click at the cut.
        const double release = n + fade > length ? static_cast<double>(length - n) / fade : 1.0;
        const double body = std::sin(phase) * std::exp(-t / 0.6) * attack * release;
        // Dividing by tanh(1.8) maps a body of 1 back to 1, so the drive changes the shape and not
        // the full-scale level.
        const double driven = std::tanh(1.8 * body) / std::tanh(1.8);
        mix.add(start + n, velocity * driven, 1.0, 1.0);
    }
}

// A tone body near 185 Hz and a brighter noise burst.
void addSnare(StereoBuffer& mix, Noise& noise, const size_t start, const double velocity)
{
    const size_t length = static_cast<size_t>(0.35 * kRate);
    double previous = 0.0;
    for (size_t n = 0; n < length; ++n)
    {
        const double t = n / kRate;
        const double white = noise.next();
        const double bright = white - 0.6 * previous;  // tilts the noise towards the highs
        previous = white;
        const double body = std::sin(2.0 * kPi * 185.0 * t) * std::exp(-t / 0.05);
        const double rattle = bright * std::exp(-t / 0.09);
        mix.add(start + n, velocity * (0.55 * body + 0.45 * rattle), 1.0, 0.95);
    }
}

// Differenced noise (high-passed), short; slightly to the right.
void addHat(StereoBuffer& mix, Noise& noise, const size_t start, const double velocity,
            const double decay)
{
    // Six decay times, where the envelope is down to about 0.25 %. A decay of 0.018 s gives 0.108
    // s.
    const size_t length = static_cast<size_t>(6.0 * decay * kRate);
    double previous = 0.0;
    for (size_t n = 0; n < length; ++n)
    {
        const double t = n / kRate;
        const double white = noise.next();
        // The half keeps the difference of two values between -1 and 1 within that range.
        const double hiss = 0.5 * (white - previous);
        previous = white;
        mix.add(start + n, velocity * hiss * std::exp(-t / decay), 0.8, 1.0);
    }
}

double midiToHz(const int note)
{
    // Note 69 is 440 Hz and twelve notes make an octave, so note 57 gives 220 Hz.
    return 440.0 * std::pow(2.0, (note - 69) / 12.0);
}

// Band-limited saw (eight harmonics), detuned a few cents apart between left and right,
// with a slow attack and a release into the next bar.
void addPadNote(StereoBuffer& mix, const int note, const size_t start, const size_t hold)
{
    const double release = 0.5;
    const size_t length = hold + static_cast<size_t>(release * kRate);
    const double base = midiToHz(note);
    // Four cents. Left is divided by it and right multiplied, which puts the sides eight cents
    // apart around the true pitch.
    const double detune = std::pow(2.0, 4.0 / 1200.0);
    for (size_t n = 0; n < length; ++n)
    {
        const double t = n / kRate;
        const double attack = std::min(1.0, t / 0.35);
        // Starts from 1 at the end of the hold, so there is no jump, and falls to about 2 % when
        // the half second is over.
        const double tail = n < hold ? 1.0 : std::exp(-(t - hold / kRate) / (release / 4.0));
        double left = 0.0, right = 0.0;
        for (int k = 1; k <= 8; ++k)
        {
            // The weights fall faster than a saw's 1/k: 0.8 for the first harmonic, 0.33 for the
            // second, 0.04 for the eighth.
            const double weight = 1.0 / (k * (1.0 + 0.25 * k));  // a darker saw
            left += weight * std::sin(2.0 * kPi * k * base / detune * t);
            right += weight * std::sin(2.0 * kPi * k * base * detune * t + 0.7 * k);
        }
        const double level = 0.05 * attack * tail;
        mix.add(start + n, level * left, 1.0, 0.0);
        mix.add(start + n, level * right, 0.0, 1.0);
    }
}

} // namespace

std::vector<float> makeDemoBeat()
{
    StereoBuffer mix;
    Noise noise;

    // One bar of sixteenths: a laid-back kick with a push before beat 3, snare on 2 and 4.
    constexpr int kKickSteps[] = {0, 7, 10};
    constexpr int kSnareSteps[] = {4, 12};
    // A zero only fills up the row and is skipped below. The bar number picks the row, so kBars
    // and the rows must match.
    constexpr int kChords[kBars][5] = {
        {57, 60, 64, 67, 71},  // A minor 9
        {53, 57, 60, 64, 0},   // F major 7
        {52, 55, 59, 62, 0},   // E minor 7
    };

    // Gathered over all bars first, so that the last kick of a bar also knows where the next one
    // starts and can end there.
    std::vector<int> kicks;
    for (int bar = 0; bar < kBars; ++bar)
        for (const int step : kKickSteps)
            kicks.push_back(bar * kStepsPerBar + step);
    for (size_t i = 0; i < kicks.size(); ++i)
    {
        const size_t start = frameOfStep(kicks[i]);
        const size_t end = i + 1 < kicks.size() ? frameOfStep(kicks[i + 1]) : kDemoFrames;
        // The full velocity falls on the first kick of each bar. The 3 is the number of entries in
        // kKickSteps and must change with it.
        addKick(mix, start, end, i % 3 == 0 ? 1.0 : 0.85);
    }

    for (int bar = 0; bar < kBars; ++bar)
    {
        const int first = bar * kStepsPerBar;
        for (const int step : kSnareSteps)
            addSnare(mix, noise, frameOfStep(first + step), 0.9);

        // Hats fall on the even steps, louder on each beat (0, 4, 8, 12). Step 14 gets five times
        // the decay and rings on.
        for (int step = 0; step < kStepsPerBar; step += 2)
            addHat(mix, noise, frameOfStep(first + step), step % 4 == 0 ? 0.5 : 0.32,
                   step == 14 ? 0.09 : 0.018);
        if (bar == kBars - 1)
            for (const int step : {13, 15})
                addHat(mix, noise, frameOfStep(first + step), 0.25, 0.015);

        const size_t barStart = frameOfStep(first);
        const size_t barLength = frameOfStep(kStepsPerBar);
        for (const int note : kChords[bar])
            if (note != 0)
                addPadNote(mix, note, barStart, barLength);
    }

    // One peak over both channels and one scale keep the left and right balance. A silent mix gets
    // scale 0 and avoids a division by zero.
    double peak = 0.0;
    for (size_t n = 0; n < kDemoFrames; ++n)
        peak = std::max({peak, std::fabs(mix.left[n]), std::fabs(mix.right[n])});
    const double scale = peak > 0.0 ? kDemoPeak / peak : 0.0;

    std::vector<float> interleaved(static_cast<size_t>(kDemoFrames) * kDemoChannels);
    for (size_t n = 0; n < kDemoFrames; ++n)
    {
        interleaved[2 * n] = static_cast<float>(mix.left[n] * scale);
        interleaved[2 * n + 1] = static_cast<float>(mix.right[n] * scale);
    }
    return interleaved;
}

} // namespace quorvel::render
