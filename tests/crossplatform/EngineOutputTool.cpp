// The engine's output as raw numbers, to compare the Windows and the Linux build on one
// signal. Files hold interleaved stereo 32-bit floats in the machine's (little-endian) order.
//
//   hestran-engine-output-tool beat FILE                  the demo beat, 48 kHz
//   hestran-engine-output-tool process SETTINGS IN OUT [BLOCK]
//                                                         IN through the engine at 48 kHz in
//                                                         blocks of BLOCK (512); SETTINGS is
//                                                         default, full (every amount at 100,
//                                                         hot) or automated (controls moved
//                                                         mid-file)
//   hestran-engine-output-tool compare A B TOLERANCE      the largest difference; exit 1 when
//                                                         it is above TOLERANCE
//   hestran-engine-output-tool paths                      the engine paths this build holds and
//                                                         this processor runs, one a line
//   hestran-engine-output-tool path                       the path process() runs (the widest,
//                                                         or the one HESTRAN_ENGINE_PATH names)
// The input is read from a file so that both builds process the very same samples.
#include "dsp/Engine.hpp"
#include "dsp/EnginePath.hpp"
#include "tests/crossplatform/RawFloats.hpp"
#include "tools/render/DemoBeat.hpp"

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace quorvel;
using crossplatform::readFloats;
using crossplatform::writeFloats;

constexpr uint32_t kDefaultBlock = 512;
constexpr uint32_t kLargestBlock = 8192;
constexpr double kRate = 48000.0;

// A target that automation sets at the first block starting at or after frame.
struct TargetChange
{
    size_t frame;
    float EngineParams::* field;
    float value;
};

bool settingsNamed(const char* name, EngineParams& params, float& inputGain, std::vector<TargetChange>& changes)
{
    params = EngineParams{};
    inputGain = 1.0f;
    changes.clear();
    if (std::strcmp(name, "default") == 0)
        return true;
    if (std::strcmp(name, "full") == 0)
    {
        // The worst case of the benchmark: every amount at 100, the signal 12 dB hotter.
        params.improve = params.low = params.punch = params.clean = params.definition = params.character = 100.0f;
        inputGain = 3.98f;
        return true;
    }
    if (std::strcmp(name, "automated") == 0)
    {
        // The defaults with controls moved during playback: every value glides, and each glide
        // ends on its target, the bypass included.
        changes = {{48000, &EngineParams::bypass, 1.0f},    {144000, &EngineParams::bypass, 0.0f},
                   {144000, &EngineParams::output, -3.5f},  {240000, &EngineParams::mix, 60.0f},
                   {240000, &EngineParams::improve, 80.0f}, {312000, &EngineParams::mix, 100.0f}};
        return true;
    }
    std::fprintf(stderr, "unknown settings %s (default, full or automated)\n", name);
    return false;
}

int processFile(const char* settings, const char* inPath, const char* outPath, const uint32_t block)
{
    EngineParams params;
    float gain = 1.0f;
    std::vector<TargetChange> changes;
    std::vector<float> interleaved;
    if (!settingsNamed(settings, params, gain, changes) || !readFloats(inPath, interleaved))
        return 2;
    const size_t frames = interleaved.size() / 2;
    std::vector<float> left(frames), right(frames);
    for (size_t i = 0; i < frames; ++i)
    {
        left[i] = interleaved[2 * i] * gain;
        right[i] = interleaved[2 * i + 1] * gain;
    }

    EngineState engine;
    engine.target = params;
    prepare(engine, kRate);
    std::vector<float> outLeft(frames), outRight(frames);
    size_t nextChange = 0;
    for (size_t start = 0; start < frames; start += block)
    {
        for (; nextChange < changes.size() && changes[nextChange].frame <= start; ++nextChange)
            engine.target.*changes[nextChange].field = changes[nextChange].value;
        const uint32_t count = static_cast<uint32_t>(std::min<size_t>(block, frames - start));
        const float* ins[2] = {left.data() + start, right.data() + start};
        float* outs[2] = {outLeft.data() + start, outRight.data() + start};
        process(engine, ins, outs, count, 2);
    }

    std::vector<float> out(frames * 2);
    for (size_t i = 0; i < frames; ++i)
    {
        out[2 * i] = outLeft[i];
        out[2 * i + 1] = outRight[i];
    }
    return writeFloats(outPath, out) ? 0 : 1;
}

int compareFiles(const char* pathA, const char* pathB, const char* toleranceText)
{
    std::setlocale(LC_NUMERIC, "C");
    char* end = nullptr;
    const double tolerance = std::strtod(toleranceText, &end);
    if (end == toleranceText || *end != '\0')
    {
        std::fprintf(stderr, "not a tolerance: %s\n", toleranceText);
        return 2;
    }
    std::vector<float> a, b;
    if (!readFloats(pathA, a) || !readFloats(pathB, b))
        return 2;
    if (a.size() != b.size() || a.empty())
    {
        std::fprintf(stderr, "%s holds %zu samples, %s %zu\n", pathA, a.size(), pathB, b.size());
        return 1;
    }
    double largest = 0.0;
    size_t where = 0;
    size_t differing = 0;
    for (size_t i = 0; i < a.size(); ++i)
    {
        if (!std::isfinite(a[i]) || !std::isfinite(b[i]))
        {
            std::fprintf(stderr, "sample %zu is not finite\n", i);
            return 1;
        }
        const double difference = std::fabs(static_cast<double>(a[i]) - static_cast<double>(b[i]));
        differing += difference > 0.0;
        if (difference > largest)
        {
            largest = difference;
            where = i;
        }
    }
    std::printf("largest difference %.3g at frame %zu (%s), %zu of %zu samples differ, tolerance %.3g\n",
                largest, where / 2, where % 2 == 0 ? "left" : "right", differing, a.size(), tolerance);
    return largest <= tolerance ? 0 : 1;
}

// Half a second of full-scale noise, then five and a half of digital silence: every filter and
// envelope state decays through the subnormal range, where only the processor's flush to
// zero keeps the output the same bytes on every system.
std::vector<float> burstThenSilence()
{
    const size_t loud = static_cast<size_t>(kRate / 2);
    std::vector<float> samples(static_cast<size_t>(kRate * 6.0) * 2, 0.0f);
    uint32_t state = 22222u;
    for (size_t i = 0; i < loud * 2; ++i)
    {
        state = state * 1664525u + 1013904223u;
        samples[i] = static_cast<float>(static_cast<int32_t>(state)) * (1.0f / 2147483648.0f);
    }
    return samples;
}

int listPaths()
{
    for (const EnginePath path : kEnginePaths)
        if (engineProcessPathAvailable(path))
            std::printf("%s\n", engineProcessPathName(path));
    return 0;
}

int usage(const char* program)
{
    std::fprintf(stderr,
                 "usage: %s beat|burst FILE\n"
                 "       %s process default|full|automated IN OUT [BLOCK]\n"
                 "       %s compare A B TOLERANCE\n"
                 "       %s paths|path\n",
                 program, program, program, program);
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::strcmp(argv[1], "beat") == 0)
        return writeFloats(argv[2], render::makeDemoBeat()) ? 0 : 1;
    if (argc == 3 && std::strcmp(argv[1], "burst") == 0)
        return writeFloats(argv[2], burstThenSilence()) ? 0 : 1;
    if ((argc == 5 || argc == 6) && std::strcmp(argv[1], "process") == 0)
    {
        uint32_t block = kDefaultBlock;
        if (argc == 6)
        {
            char* end = nullptr;
            const unsigned long asked = std::strtoul(argv[5], &end, 10);
            if (end == argv[5] || *end != '\0' || asked < 1 || asked > kLargestBlock)
            {
                std::fprintf(stderr, "not a block size from 1 to %u: %s\n", kLargestBlock, argv[5]);
                return 2;
            }
            block = static_cast<uint32_t>(asked);
        }
        return processFile(argv[2], argv[3], argv[4], block);
    }
    if (argc == 5 && std::strcmp(argv[1], "compare") == 0)
        return compareFiles(argv[2], argv[3], argv[4]);
    if (argc == 2 && std::strcmp(argv[1], "paths") == 0)
        return listPaths();
    if (argc == 2 && std::strcmp(argv[1], "path") == 0)
        return std::printf("%s\n", engineProcessPathName(engineProcessPath())) > 0 ? 0 : 1;
    return usage(argv[0]);
}
